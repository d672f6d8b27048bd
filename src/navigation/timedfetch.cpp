/*
 * Starts a request, puts an optional size cap and an overall timer on its transfer, then suspends
 * until the transfer finishes or is cancelled.
 */
#include "navigation/timedfetch.h"

#include "platform/cappedfetch.h"

#include <memory>

namespace corvane::navigation {

QCoro::Task<platform::HttpResult> fetchWithin(platform::HttpClient &http, platform::HttpRequest request,
                                              qint64 limitMs, qint64 maxBytes)
{
    request.connectTimeoutMs = int(limitMs);
    request.idleTimeoutMs = int(limitMs);
    // deleteLater leaves the deletion to the event loop, after any signal handler of the transfer
    // that is still running.
    std::unique_ptr<platform::HttpTransfer, void (*)(platform::HttpTransfer *)> transfer(
        http.start(std::move(request)), [](platform::HttpTransfer *t) { t->deleteLater(); });
    platform::HttpTransfer *t = transfer.get();
    if (maxBytes >= 0)
        platform::capBody(t, maxBytes);
    // The idle timeout alone is not enough: a body trickling in steadily never idles, yet must end
    // at limitMs.
    platform::TimerHandle limit =
        platform::Clock::instance().singleShot(limitMs, t, [t] { t->cancel(QStringLiteral("Time limit reached")); });
    platform::HttpResult result = co_await t->waitForFinished();
    limit.cancel();
    co_return result;
}

} // namespace corvane::navigation
