/*
 * Holds the QML files shown in the root element's places and sends the caption buttons' actions to
 * the host. A changed place reaches QML through slotsChanged(), while a button starts a coroutine
 * whose errors leave it as exceptions.
 */
#include "shell/shellslots.h"

#include "channels/channelnames.h"
#include "channels/methodchannel.h"
#include "platform/zone.h"

#include <QJSEngine>

#include <stdexcept>

namespace corvane::shell {

ShellSlots::ShellSlots(QObject *parent)
    : QObject(parent)
    , m_mainNavigation(QStringLiteral("qrc:/Corvane/Shell/MainNavigationPlaceholder.qml"))
{
}

ShellSlots *ShellSlots::create(QQmlEngine *engine, QJSEngine *)
{
    // Reads the table left by attachShellSlots(), which therefore has to run before QML first uses
    // this singleton.
    ShellSlots *places = &uikit::engineTable<ShellViews>(*engine, "ShellSlots").shellSlots;
    // Keeps the QML engine from deleting an object that C++ owns.
    QJSEngine::setObjectOwnership(places, QJSEngine::CppOwnership);
    return places;
}

void ShellSlots::set(QUrl &slot, const QUrl &url)
{
    // All places share one signal, so each change makes QML read every bound place again.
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

// `method` is taken by value so that it outlives the co_await, when the caller's temporary is
// gone.
QCoro::Task<> chromeCall(QString method)
{
    const channels::MethodReply reply =
        co_await channels::ChannelRegistry::instance().call(channels::kWindowChromeChannel, method);
    if (reply.kind == channels::MethodReply::Kind::NotImplemented)
        throw std::runtime_error(QStringLiteral("window chrome %1: not implemented").arg(method).toStdString());
    if (!reply.isSuccess())
        throw std::runtime_error(QStringLiteral("window chrome %1: %2 %3").arg(method, reply.code, reply.message).toStdString());
}

} // namespace

void WindowChrome::minimize() { platform::Zone::spawn(chromeCall(QStringLiteral("minimize"))); }
void WindowChrome::toggleMaximize() { platform::Zone::spawn(chromeCall(QStringLiteral("toggleMaximize"))); }
void WindowChrome::close() { platform::Zone::spawn(chromeCall(QStringLiteral("close"))); }

} // namespace corvane::shell
