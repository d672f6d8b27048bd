#include "shell/shellslots.h"

#include "channels/channelnames.h"
#include "channels/methodchannel.h"
#include "shell/zone.h"

#include <QJSEngine>

namespace corvane::shell {

namespace {

QCoro::Task<> chromeCall(QString method)
{
    const auto reply = co_await channels::ChannelRegistry::instance().call(channels::kWindowChromeChannel, method);
    if (!reply.isSuccess())
        throw ShellError(QStringLiteral("window chrome call %1 failed: %2 %3").arg(method, reply.code, reply.message));
}

} // namespace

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

void WindowChrome::minimize() { Zone::spawn(chromeCall(QStringLiteral("minimize"))); }
void WindowChrome::toggleMaximize() { Zone::spawn(chromeCall(QStringLiteral("toggleMaximize"))); }
void WindowChrome::close() { Zone::spawn(chromeCall(QStringLiteral("close"))); }

} // namespace corvane::shell
