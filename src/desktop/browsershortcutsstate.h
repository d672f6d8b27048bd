#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace corvane::desktop {

class DesktopPageCommands;
class DesktopShortcutService;

// The key layer of the user's bindings, around every screen: one activator per bound action
// (its key sequence, exact modifiers, key-down only), rebuilt on every change of the bindings. A
// focused field that takes a key for its own editing keeps it. A fired activator hands its action
// to the command road without waiting.
class BrowserShortcutsState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // [{sequence: "Ctrl+T", sequences: ["Ctrl+T"], action: "new_tab"}, ...]; sequences holds every
    // key that fires the action (the binding first).
    Q_PROPERTY(QVariantList activators READ activators NOTIFY activatorsChanged)
public:
    // Made by QML: runs its bindings through the commands of its engine's table (CommandViews),
    // taken as the engine starts it (classBegin).
    explicit BrowserShortcutsState(QObject *parent = nullptr);
    // Made in C++: through commands.
    explicit BrowserShortcutsState(DesktopPageCommands &commands, QObject *parent = nullptr);

    void classBegin() override;
    void componentComplete() override {}
    // Tests give a service of their own.
    void setService(DesktopShortcutService *service);

    QVariantList activators() const;
    Q_INVOKABLE void trigger(const QString &action);

signals:
    void activatorsChanged();

private:
    void handleBindingsChanged();
    DesktopShortcutService *m_service = nullptr;
    // Set by the constructor that takes it, or by classBegin.
    DesktopPageCommands *m_commands = nullptr;
};

} // namespace corvane::desktop
