#include "shell/shellslots.h"

#include "desktop/windowswindowchrome.h"
#include "platform/zone.h"

#include <QJSEngine>

namespace corvane::shell {

ShellSlots::ShellSlots(QObject *parent)
    : QObject(parent)
    , m_mainNavigation(QStringLiteral("qrc:/Corvane/Shell/MainNavigationPlaceholder.qml"))
{
}

ShellSlots &ShellSlots::instance()
{
    static ShellSlots instanceSlots;
    return instanceSlots;
}

ShellSlots *ShellSlots::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void ShellSlots::set(QUrl &slot, const QUrl &url)
{
    if (slot == url)
        return;
    slot = url;
    emit slotsChanged();
}

void ShellSlots::setMainNavigation(const QUrl &url) { set(m_mainNavigation, url); }
void ShellSlots::setShortcutHost(const QUrl &url) { set(m_shortcutHost, url); }
void ShellSlots::setFloatingAssistant(const QUrl &url) { set(m_floatingAssistant, url); }
void ShellSlots::setFloatingQuickDownloader(const QUrl &url) { set(m_floatingQuickDownloader, url); }
void ShellSlots::setDialogHost(const QUrl &url) { set(m_dialogHost, url); }

void WindowChrome::minimize() { platform::Zone::spawn(desktop::WindowsWindowChrome::minimize()); }
void WindowChrome::toggleMaximize() { platform::Zone::spawn(desktop::WindowsWindowChrome::toggleMaximize()); }
void WindowChrome::close() { platform::Zone::spawn(desktop::WindowsWindowChrome::close()); }

} // namespace corvane::shell
