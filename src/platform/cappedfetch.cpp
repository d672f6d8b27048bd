#include "platform/cappedfetch.h"

#include "platform/wholeanswer.h"

#include <memory>

namespace corvane::platform {

std::shared_ptr<bool> capBody(HttpTransfer *transfer, qint64 maxBytes)
{
    auto tooLarge = std::make_shared<bool>(false);
    // A length declared past the cap stops at the head, before any of the body.
    QObject::connect(transfer, &HttpTransfer::headersReceived, transfer, [transfer, maxBytes, tooLarge] {
        if (transfer->response().contentLength > maxBytes && !*tooLarge) {
            *tooLarge = true;
            transfer->cancel(QStringLiteral("the answer is larger than %1 KiB").arg(maxBytes >> 10));
        }
    });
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
    // The client itself keeps no piece that would pass the cap: it stops at the first, unstored.
    // The cap named here stands in for the client's default, above or below it.
    if (request.saveToFile.isEmpty() && maxBytes >= 0
        && (request.maxBodyBytes < 0 || request.maxBodyBytes > maxBytes || request.maxBodyBytes == HttpRequest::kDefaultMaxBodyBytes))
        request.maxBodyBytes = maxBytes;
    HttpTransfer *transfer = http.start(std::move(request));
    // Let go of after the finishing signal has returned.
    const auto later = [](HttpTransfer *t) { t->deleteLater(); };
    std::unique_ptr<HttpTransfer, decltype(later)> owner(transfer, later);
    const std::shared_ptr<bool> tooLarge = capBody(transfer, maxBytes);
    limitWholeAnswer(transfer);
    auto waiting = transfer->waitForFinished();
    HttpResult result = co_await std::move(waiting);
    // An answer that keeps trickling past the deadline did not come in time, as one that stalled:
    // a timeout, never taken for the asker's own cancel.
    if (!result && wholeAnswerTimedOut(*transfer)) {
        HttpError error = result.error();
        error.code = HttpError::Code::IdleTimeout;
        result = HttpResult(error);
    }
    co_return CappedFetch{std::move(result), *tooLarge || transfer->isBodyTooLarge()};
}

} // namespace corvane::platform
