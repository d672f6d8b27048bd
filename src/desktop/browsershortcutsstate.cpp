/*
 * Turns the shortcut service's bindings into key sequences for QML and runs the action of the one
 * that fired. activators builds its list afresh on each read, and activatorsChanged tells the view
 * to read again after a change of the bindings or of the service. trigger uses m_commands
 * unchecked, so the commands must have been set before the first key fires.
 */
#include "desktop/browsershortcutsstate.h"

#include "desktop/desktopcommands.h"
#include "desktop/desktopshortcutservice.h"
#include "desktop/tasks.h"
#include "uikit/qmltables.h"

#include <QKeySequence>

namespace corvane::desktop {

BrowserShortcutsState::BrowserShortcutsState(QObject *parent)
    : QObject(parent)
{
    setService(&DesktopShortcutService::instance());
}

BrowserShortcutsState::BrowserShortcutsState(DesktopPageCommands &commands, QObject *parent)
    : BrowserShortcutsState(parent)
{
    m_commands = &commands;
}

void BrowserShortcutsState::classBegin() { m_commands = &uikit::tableOf<CommandViews>(*this).commands; }

void BrowserShortcutsState::setService(DesktopShortcutService *service)
{
    if (m_service == service)
        return;
    // Without this the previous service would go on announcing its changes here.
    if (m_service)
        disconnect(m_service, nullptr, this, nullptr);
    m_service = service;
    if (m_service)
        connect(m_service, &DesktopShortcutService::changed, this, &BrowserShortcutsState::handleBindingsChanged);
    emit activatorsChanged();
}

void BrowserShortcutsState::handleBindingsChanged()
{
    emit activatorsChanged();
}

QVariantList BrowserShortcutsState::activators() const
{
    QVariantList out;
    if (!m_service)
        return out;
    const auto text = [](int modifiers, int key) {
        return QKeySequence(QKeyCombination(Qt::KeyboardModifiers(modifiers), Qt::Key(key))).toString(QKeySequence::PortableText);
    };
    for (const DesktopShortcutService::Activator &a : m_service->activators()) {
        const QString sequence = text(a.modifiers, a.qtKey);
        QStringList sequences{sequence};
        // "=" and "+" share a key: with Shift held (or on a keypad) the key comes as "+".
        if (a.qtKey == Qt::Key_Equal && !(a.modifiers & Qt::ShiftModifier)) {
            // Ctrl with "=" ends up with "Ctrl+=", "Ctrl++" and "Ctrl+Shift++". A binding that
            // already holds Shift keeps its single sequence.
            sequences.append(text(a.modifiers, Qt::Key_Plus));
            sequences.append(text(a.modifiers | Qt::ShiftModifier, Qt::Key_Plus));
        }
        out.append(QVariantMap{{QStringLiteral("sequence"), sequence},
                               {QStringLiteral("sequences"), sequences},
                               {QStringLiteral("action"), a.actionId}});
    }
    return out;
}

void BrowserShortcutsState::trigger(const QString &action)
{
    // The lambda has to take its values as parameters: they are kept in the coroutine's frame,
    // while captures would die with the temporary lambda at the end of this statement.
    detach([](DesktopPageCommands *commands, QString action) -> QCoro::Task<> { co_await commands->dispatch(std::move(action)); }(m_commands, action),
           "a shortcut command");
}

} // namespace corvane::desktop
