#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace corvane::desktop {

class DesktopShortcutService;

// The key layer of the user's bindings, around every screen: one activator per bound action
// (its key sequence, exact modifiers, key-down only), rebuilt on every change of the bindings. A
// focused field that takes a key for its own editing keeps it. A fired activator hands its action
// to the command bridge without waiting.
class BrowserShortcutsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // [{sequence: "Ctrl+T", sequences: ["Ctrl+T"], action: "new_tab"}, ...]; sequences holds every
    // key that fires the action (the binding first).
    Q_PROPERTY(QVariantList activators READ activators NOTIFY activatorsChanged)
public:
    explicit BrowserShortcutsState(QObject *parent = nullptr);
    // Tests give a service of their own.
    void setService(DesktopShortcutService *service);

    QVariantList activators() const;
    Q_INVOKABLE void trigger(const QString &action);

signals:
    void activatorsChanged();

private:
    void handleBindingsChanged();
    DesktopShortcutService *m_service = nullptr;
};

} // namespace corvane::desktop
