/*
 * Sends a request and walks its redirects in one coroutine loop. A pass sends the current hop,
 * awaits its transfer and either ends with a result or takes the redirect through the hop limit,
 * the redirect rules and mayReach, in that order, before the next pass sends it. The deadline is
 * set once, ahead of the loop, while the byte limit starts anew with each transfer.
 */
#include "extensions/extensionfetch.h"

#include "browser/logging.h"
#include "platform/clock.h"
#include "platform/httpredirect.h"

#include <memory>

namespace corvane::extensions {

namespace {

// Leaves the deletion to the event loop, because the coroutine may be resumed from inside one of
// the transfer's own signals, where deleting the sender at once would pull it from under its
// caller.
struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

platform::HttpError errorOf(platform::HttpError::Code code, const QString &message)
{
    platform::HttpError error;
    error.code = code;
    error.message = message;
    return error;
}

} // namespace

QCoro::Task<ExtensionFetchResult> fetchCheckingEachHop(platform::HttpClient &http, platform::HttpRequest request, ReachCheck mayReach,
                                                       ExtensionFetchLimits limits)
{
    // The client hands every redirect back; the hops are ours to judge and follow.
    const int hopLimit = request.maxRedirects;
    request.maxRedirects = 0;
    platform::CancelToken cancel = request.cancel;
    QObject scope;
    platform::TimerHandle deadline;
    // Zero is a real deadline here; a negative value sets no timer. The timer cancels through the
    // request's own token, and its reason is the caller's timeoutReason.
    if (limits.wholeMs >= 0) {
        deadline = platform::Clock::instance().singleShot(limits.wholeMs, &scope, [cancel, reason = limits.timeoutReason]() mutable {
            cancel.cancel(reason);
        });
    }
    platform::RedirectHop hop{request.url, request.method, request.body, request.headers};
    for (int hops = 0;; ++hops) {
        request.url = hop.url;
        request.method = hop.method;
        request.body = hop.body;
        request.headers = hop.headers;
        std::unique_ptr<platform::HttpTransfer, DeleteLater> transfer(http.start(request));
        platform::HttpTransfer *raw = transfer.get();
        // Shared by the progress handler and the coroutine, so that after the wait a cancel for
        // size can be told from any other failure.
        auto tooLarge = std::make_shared<bool>(false);
        if (limits.maxBytes >= 0) {
            QObject::connect(raw, &platform::HttpTransfer::progress, raw, [raw, tooLarge, max = limits.maxBytes](qint64 received, qint64) {
                // Stops reading past the limit instead of holding the whole body first.
                if (received > max && !*tooLarge) {
                    *tooLarge = true;
                    raw->cancel(QStringLiteral("too-large"));
                }
            });
        }
        auto finishing = raw->waitForFinished();
        platform::HttpResult result = co_await finishing;
        if (*tooLarge)
            co_return ExtensionFetchResult{std::move(result), true, raw->response().status, false};
        if (!result)
            co_return ExtensionFetchResult{std::move(result)};
        const platform::HttpResponse &response = result.value();
        const QByteArray location = response.header("Location");
        if (!platform::isRedirect(response.status, location))
            co_return ExtensionFetchResult{std::move(result)};
        // With a limit of 2, the redirects met at hops 0 and 1 are followed and a third one fails;
        // with 0 the first redirect is already an error.
        if (hops >= hopLimit)
            co_return ExtensionFetchResult{errorOf(platform::HttpError::Code::TooManyRedirects,
                                                   QStringLiteral("More than %1 redirects").arg(hopLimit))};
        const std::optional<platform::RedirectHop> next = platform::nextRedirectHop(hop, response.status, location);
        if (!next)
            co_return ExtensionFetchResult{errorOf(platform::HttpError::Code::InsecureRedirect,
                                                   QStringLiteral("Refused redirect to another scheme"))};
        if (const std::optional<QString> refusal = mayReach(next->url)) {
            qCInfo(lcBrowser).noquote() << "[ExtFetch] redirect refused:" << next->url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery).toString();
            // The refused flag lets the caller tell this from an InvalidRequest error of the
            // client itself.
            co_return ExtensionFetchResult{errorOf(platform::HttpError::Code::InvalidRequest, *refusal), false, 0, true};
        }
        hop = *next;
    }
}

} // namespace corvane::extensions
