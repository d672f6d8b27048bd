/*
 * Sends named calls to the host over two channels and awaits each reply. The caption actions share
 * chromeCall(), which turns a bad reply into an exception, while the default-browser calls absorb
 * failures, so their callers need no try block.
 */
#include "desktop/windowswindowchrome.h"

#include "channels/channelnames.h"
#include "channels/methodchannel.h"
#include "desktop/logging.h"

namespace corvane::desktop {

namespace {

// Both parameters are taken by value so that the coroutine's frame owns them; references to the
// callers' temporaries would dangle once it suspends.
QCoro::Task<> chromeCall(QString method, QVariant arguments = {})
{
    const channels::MethodReply reply =
        co_await channels::ChannelRegistry::instance().call(channels::kWindowChromeChannel, method, arguments);
    // Tested before the general failure so that the error text names this case instead of a code
    // and message.
    if (reply.kind == channels::MethodReply::Kind::NotImplemented)
        throw WindowChromeError(QStringLiteral("window chrome %1: not implemented").arg(method).toStdString());
    if (!reply.isSuccess())
        throw WindowChromeError(QStringLiteral("window chrome %1: %2 %3").arg(method, reply.code, reply.message).toStdString());
}

} // namespace

QCoro::Task<> WindowsWindowChrome::minimize() { return chromeCall(QStringLiteral("minimize")); }
QCoro::Task<> WindowsWindowChrome::toggleMaximize() { return chromeCall(QStringLiteral("toggleMaximize")); }
QCoro::Task<> WindowsWindowChrome::setFullScreen(bool on)
{
    // Hands on chromeCall()'s task without awaiting it, so a failure surfaces where the caller
    // awaits.
    return chromeCall(QStringLiteral("setFullScreen"), QVariantMap{{QStringLiteral("fullScreen"), on}});
}
QCoro::Task<> WindowsWindowChrome::close() { return chromeCall(QStringLiteral("close")); }

QCoro::Task<bool> DefaultBrowserService::isDefault()
{
    try {
        const channels::MethodReply reply =
            co_await channels::ChannelRegistry::instance().call(channels::kDefaultsChannel, QStringLiteral("isDefaultBrowser"));
        // An empty (null) answer, or one that is not a bool, reads as false.
        co_return reply.isSuccess() && reply.value.typeId() == QMetaType::Bool &&reply.value.toBool();
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<> DefaultBrowserService::requestDefault()
{
    try {
        const channels::MethodReply reply = co_await channels::ChannelRegistry::instance().call(
            channels::kDefaultsChannel, QStringLiteral("requestDefaultBrowser"));
        // A refusal in the reply is only logged; a thrown error ends in the handler below.
        if (!reply.isSuccess())
            qCDebug(lcDesktop) << "default-browser request not done:" << reply.code << reply.message;
    } catch (...) {
        // The answer is not used; a failure changes nothing for the caller.
    }
}

} // namespace corvane::desktop
