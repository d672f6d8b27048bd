#include "navigation/timedfetch.h"

#include <memory>

namespace corvane::navigation {

QCoro::Task<platform::HttpResult> fetchWithin(platform::HttpClient &http, platform::HttpRequest request,
                                              qint64 limitMs, qint64 maxBytes)
{
    request.connectTimeoutMs = int(limitMs);
    request.idleTimeoutMs = int(limitMs);
    std::unique_ptr<platform::HttpTransfer, void (*)(platform::HttpTransfer *)> transfer(
        http.start(std::move(request)), [](platform::HttpTransfer *t) { t->deleteLater(); });
    platform::HttpTransfer *t = transfer.get();
    platform::TimerHandle limit =
        platform::Clock::instance().singleShot(limitMs, t, [t] { t->cancel(QStringLiteral("Time limit reached")); });
    if (maxBytes >= 0) {
        QObject::connect(t, &platform::HttpTransfer::progress, t, [t, maxBytes](qint64 received, qint64) {
            if (received > maxBytes)
                t->cancel(QStringLiteral("The answer is larger than %1 bytes").arg(maxBytes));
        });
    }
    platform::HttpResult result = co_await t->waitForFinished();
    limit.cancel();
    co_return result;
}

} // namespace corvane::navigation
