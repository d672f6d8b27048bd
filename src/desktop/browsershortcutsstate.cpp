#include "desktop/browsershortcutsstate.h"

#include "desktop/desktopshortcutservice.h"
#include "desktop/macosappmenubridge.h"
#include "desktop/tasks.h"

#include <QKeySequence>

namespace corvane::desktop {

BrowserShortcutsState::BrowserShortcutsState(QObject *parent)
    : QObject(parent)
{
    setService(&DesktopShortcutService::instance());
}

void BrowserShortcutsState::setService(DesktopShortcutService *service)
{
    if (m_service == service)
        return;
    if (m_service)
        disconnect(m_service, nullptr, this, nullptr);
    m_service = service;
    if (m_service)
        connect(m_service, &DesktopShortcutService::changed, this, &BrowserShortcutsState::handleBindingsChanged);
    emit activatorsChanged();
}

void BrowserShortcutsState::handleBindingsChanged()
{
    MacOsAppMenuBridge::instance().syncShortcuts();
    emit activatorsChanged();
}

QVariantList BrowserShortcutsState::activators() const
{
    QVariantList out;
    if (!m_service)
        return out;
    for (const DesktopShortcutService::Activator &a : m_service->activators()) {
        const QKeyCombination combination(Qt::KeyboardModifiers(a.modifiers), Qt::Key(a.qtKey));
        out.append(QVariantMap{{QStringLiteral("sequence"), QKeySequence(combination).toString(QKeySequence::PortableText)},
                               {QStringLiteral("action"), a.actionId}});
    }
    return out;
}

void BrowserShortcutsState::trigger(const QString &action)
{
    detach(MacOsAppMenuBridge::instance().dispatch(action), "a shortcut command");
}

} // namespace corvane::desktop
