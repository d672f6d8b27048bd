#include "shell/shellslots.h"

#include "shell/zone.h"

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

namespace {

WindowChrome::Actions &chromeActions()
{
    static WindowChrome::Actions actions;
    return actions;
}

void run(const std::function<QCoro::Task<>()> &action)
{
    if (action)
        Zone::spawn(action());
}

} // namespace

void WindowChrome::setActions(Actions actions) { chromeActions() = std::move(actions); }

void WindowChrome::minimize() { run(chromeActions().minimize); }
void WindowChrome::toggleMaximize() { run(chromeActions().toggleMaximize); }
void WindowChrome::close() { run(chromeActions().close); }

} // namespace corvane::shell
