#include "platform/cappedfetch.h"

#include <memory>

namespace corvane::platform {

std::shared_ptr<bool> capBody(HttpTransfer *transfer, qint64 maxBytes)
{
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(transfer, &HttpTransfer::progress, transfer, [transfer, maxBytes, tooLarge](qint64 received, qint64) {
        if (received > maxBytes && !*tooLarge) {
            *tooLarge = true;
            transfer->cancel(QStringLiteral("the answer is larger than %1 KiB").arg(maxBytes >> 10));
        }
    });
    return tooLarge;
}

QCoro::Task<CappedFetch> fetchCapped(HttpClient &http, HttpRequest request, qint64 maxBytes)
{
    HttpTransfer *transfer = http.start(std::move(request));
    // Let go of after the finishing signal has returned.
    const auto later = [](HttpTransfer *t) { t->deleteLater(); };
    std::unique_ptr<HttpTransfer, decltype(later)> owner(transfer, later);
    const std::shared_ptr<bool> tooLarge = capBody(transfer, maxBytes);
    auto waiting = transfer->waitForFinished();
    HttpResult result = co_await std::move(waiting);
    co_return CappedFetch{std::move(result), *tooLarge};
}

QCoro::Task<CappedFetch> fetchCapped(HttpRequest request, qint64 maxBytes)
{
    auto fetching = fetchCapped(HttpClient::instance(), std::move(request), maxBytes);
    CappedFetch done = co_await std::move(fetching);
    co_return done;
}

} // namespace corvane::platform
