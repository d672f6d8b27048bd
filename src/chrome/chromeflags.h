#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace corvane::chrome {

// The chrome's process-wide flags: whether the active tab is private (no web suggestions then),
// whether an address field is being edited, whether the bottom navigation's dock is parked at an
// edge, and the focus requests of the "focus address" command.
class ChromeFlags : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool privateTabActive READ privateTabActive WRITE setPrivateTabActive NOTIFY privateTabActiveChanged)
    Q_PROPERTY(bool isUrlBarEditing READ isUrlBarEditing WRITE setUrlBarEditing NOTIFY isUrlBarEditingChanged)
    Q_PROPERTY(bool isDockCollapsed READ isDockCollapsed WRITE setDockCollapsed NOTIFY isDockCollapsedChanged)
    Q_PROPERTY(int focusRequestToken READ focusRequestToken NOTIFY focusRequestTokenChanged)
public:
    static ChromeFlags &instance();
    static ChromeFlags *create(QQmlEngine *, QJSEngine *);

    bool privateTabActive() const { return m_private; }
    void setPrivateTabActive(bool active);
    bool isUrlBarEditing() const { return m_editing; }
    void setUrlBarEditing(bool editing);
    bool isDockCollapsed() const { return m_dockCollapsed; }
    void setDockCollapsed(bool collapsed);
    int focusRequestToken() const { return m_focusToken; }
    // Every address bar that is on screen and not covered takes the focus.
    Q_INVOKABLE void requestDesktopFocus();

signals:
    void privateTabActiveChanged();
    void isUrlBarEditingChanged();
    void isDockCollapsedChanged();
    void focusRequestTokenChanged();

private:
    explicit ChromeFlags(QObject *parent)
        : QObject(parent)
    {
    }
    bool m_private = false;
    bool m_editing = false;
    bool m_dockCollapsed = false;
    int m_focusToken = 0;
};

} // namespace corvane::chrome
