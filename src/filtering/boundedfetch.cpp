/*
 * Runs one HTTP transfer under two deadlines and a body cap, and turns its reply or failure into
 * text. The coroutine starts the transfer, ties the limits to its signals and to Clock timers,
 * then waits once for the end. A limit that is hit sets a shared flag and cancels the transfer;
 * after the wait the flags decide which error the caller gets. The two helpers work on a finished
 * result: one words an error for the log, the other decodes a body.
 */
#include "filtering/boundedfetch.h"

#include "platform/clock.h"

#include <QStringDecoder>

#include <memory>

namespace corvane::filtering {

namespace {
// The coroutine may end while the transfer is still emitting a signal, so the object is left to
// the event loop rather than deleted at once.
struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};
} // namespace

QCoro::Task<platform::HttpResult> boundedFetch(platform::HttpClient &http, platform::HttpRequest request, FetchLimits limits)
{
    // Its own cap (a package may be larger than the client's default) ends the body with its own words.
    if (limits.maxBytes >= 0 && request.maxBodyBytes == platform::HttpRequest::kDefaultMaxBodyBytes)
        request.maxBodyBytes = -1;
    std::unique_ptr<platform::HttpTransfer, DeleteLater> transfer(http.start(std::move(request)));
    platform::HttpTransfer *raw = transfer.get();
    // Shared, as the handlers copy their captures: what they set must be visible after the
    // co_await below.
    auto timedOut = std::make_shared<bool>(false);
    auto tooLarge = std::make_shared<bool>(false);
    platform::TimerHandle headDeadline;
    if (limits.headMs > 0) {
        headDeadline = platform::Clock::instance().singleShot(limits.headMs, raw, [raw, timedOut, ms = limits.headMs] {
            *timedOut = true;
            raw->cancel(QStringLiteral("No reply within %1 s").arg(ms / 1000));
        });
    }
    QObject::connect(raw, &platform::HttpTransfer::headersReceived, raw, [raw, headDeadline, onHead = limits.onHead]() mutable {
        headDeadline.cancel();
        if (onHead)
            onHead(raw->response());
    });
    QObject::connect(raw, &platform::HttpTransfer::progress, raw,
                     [raw, tooLarge, max = limits.maxBytes, text = limits.tooLargeDetail, onBody = limits.onBody](qint64 received,
                                                                                                                  qint64 total) {
                         // A body of exactly max bytes passes: with max 1000, 1000 received go on
                         // to onBody and 1001 cancel.
                         if (max >= 0 && received > max) {
                             *tooLarge = true;
                             raw->cancel(text);
                             return;
                         }
                         if (onBody)
                             onBody(received, total);
                     });
    platform::TimerHandle deadline;
    if (limits.wholeMs > 0) {
        deadline = platform::Clock::instance().singleShot(limits.wholeMs, raw, [raw, timedOut, ms = limits.wholeMs] {
            *timedOut = true;
            raw->cancel(QStringLiteral("The request took longer than %1 s").arg(ms / 1000));
        });
    }
    platform::HttpResult result = co_await raw->waitForFinished();
    deadline.cancel();
    headDeadline.cancel();
    // A transfer that succeeded keeps its reply even if a flag was set, and a failure that no
    // limit caused goes out unchanged.
    if (result.ok() || !(*timedOut || *tooLarge))
        co_return result;
    platform::HttpError error = result.error();
    // Only the time-out needs a code of its own; a body over the cap keeps the error its cancel
    // produced.
    if (*timedOut)
        error.code = platform::HttpError::Code::ConnectTimeout;
    co_return error;
}

QString failureDetail(const platform::HttpError &error)
{
    switch (error.code) {
    case platform::HttpError::Code::ConnectTimeout:
        return QStringLiteral("Connection timeout: ") + error.message;
    case platform::HttpError::Code::IdleTimeout:
        return QStringLiteral("Read timeout: ") + error.message;
    case platform::HttpError::Code::Network:
    case platform::HttpError::Code::HostNotFound:
        return QStringLiteral("Connection failed: ") + error.message;
    default:
        return error.message;
    }
}

std::optional<QString> decodeBody(const platform::HttpResponse &reply, const char *fallback, bool strictUtf8)
{
    QByteArray charset = fallback;
    const QByteArray contentType = reply.header("Content-Type");
    for (const QByteArray &part : contentType.split(';')) {
        const QByteArray item = part.trimmed();
        // The name matches in any case and the value loses its quotes: Charset="UTF-8" gives
        // UTF-8. When several are named, the last one wins.
        if (item.toLower().startsWith("charset="))
            charset = item.mid(8).trimmed().replace('"', "");
    }
    std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForName(charset.constData());
    if (!encoding)
        encoding = QStringConverter::encodingForName(fallback);
    const QStringConverter::Encoding chosen = encoding.value_or(QStringConverter::Latin1);
    QStringDecoder decoder(chosen, QStringDecoder::Flag::Stateless);
    // Decoding happens on the conversion to QString, so hasError() is to be asked only after this
    // line. Stateless makes a sequence cut off at the body's end an error too.
    QString text = decoder(reply.body);
    if (strictUtf8 && decoder.hasError() && chosen == QStringConverter::Utf8)
        return std::nullopt;
    return text;
}

} // namespace corvane::filtering
