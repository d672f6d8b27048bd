#pragma once

#include "desktop/desktopshortcutservice.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace corvane::desktop {

// The shortcut editor's list: the actions grouped by category in table order, each with its
// effective binding ("Disabled" when it has none); change, reset one, reset all. Follows every
// change of the bindings.
class KeyboardShortcutsPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // [{category: "Tabs", rows: [{id, label, bound, display}]}]
    Q_PROPERTY(QVariantList sections READ sections NOTIFY sectionsChanged)
public:
    explicit KeyboardShortcutsPageState(QObject *parent = nullptr);
    void setService(DesktopShortcutService *service);
    DesktopShortcutService *service() const { return m_service; }

    QVariantList sections() const;
    Q_INVOKABLE void resetAction(const QString &id);
    Q_INVOKABLE void resetAll();
    Q_INVOKABLE QString labelOf(const QString &id) const;

signals:
    void sectionsChanged();

private:
    DesktopShortcutService *m_service = nullptr;
};

// The recorder dialog's state for one action: each key-down builds a candidate from the key and
// the modifiers held; one with a modifier, or a function key alone, that no other action uses
// becomes the pending binding. Esc (with any modifiers) cancels.
class ShortcutRecorderState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString actionId READ actionId WRITE setActionId NOTIFY actionIdChanged)
    Q_PROPERTY(QString title READ title NOTIFY actionIdChanged)
    Q_PROPERTY(bool hasPending READ hasPending NOTIFY pendingChanged)
    Q_PROPERTY(QString pendingLabel READ pendingLabel NOTIFY pendingChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY pendingChanged)
public:
    explicit ShortcutRecorderState(QObject *parent = nullptr);
    void setService(DesktopShortcutService *service) { m_service = service; }

    QString actionId() const { return m_actionId; }
    void setActionId(const QString &id);
    QString title() const;
    bool hasPending() const { return m_pending.has_value(); }
    QString pendingLabel() const { return m_pending ? m_pending->displayLabel() : QString(); }
    QString errorText() const { return m_error; }
    std::optional<DesktopShortcutBinding> pending() const { return m_pending; }

    // One key event (Qt key, Qt::KeyboardModifiers); every event counts as handled.
    Q_INVOKABLE void handleKey(int key, int modifiers, bool isPress, bool isAutoRepeat);
    // Stores the pending binding (nothing pending: nothing).
    Q_INVOKABLE bool save();

signals:
    void actionIdChanged();
    void pendingChanged();
    void cancelled();

private:
    DesktopShortcutService *m_service;
    QString m_actionId;
    std::optional<DesktopShortcutBinding> m_pending;
    QString m_error;
};

} // namespace corvane::desktop
