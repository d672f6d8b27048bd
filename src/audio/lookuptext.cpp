/*
 * Adapts ECMAScript-style patterns to Qt's expressions, tidies text with them, builds query
 * strings, and offers a capped GET and JSON decoding as coroutines. The text helpers keep no state
 * between calls apart from one compiled expression. getWithin ties the caller's stop, a size limit
 * and a deadline to a single transfer, and hands failures back as error values.
 */
#include "audio/lookuptext.h"

#include "platform/deadline.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <cmath>

namespace corvane::audio::lookup {

QRegularExpression ecmaRegex(const QString &pattern, bool caseInsensitive)
{
    QString translated;
    translated.reserve(pattern.size() + 64);
    bool inClass = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // A backslash at the very end has no partner, so it falls through and is copied like a
        // plain character.
        if (c == u'\\' && i + 1 < pattern.size()) {
            const QChar next = pattern.at(i + 1);
            if (next == u's' && !inClass) {
                translated += kSpace;
                ++i;
                continue;
            }
            if (next == u'S' && !inClass) {
                translated += kNonSpace;
                ++i;
                continue;
            }
            if (next == u's' && inClass) {
                // Inside a class: the members of kSpace without its brackets.
                translated += kSpace.sliced(1, kSpace.size() - 2);
                ++i;
                continue;
            }
            // Other escapes are copied as a pair, so their second character is not looked at
            // again: an escaped bracket does not open a class, and an escaped backslash followed
            // by "s" stays just that.
            translated += c;
            translated += next;
            ++i;
            continue;
        }
        if (c == u'[' && !inClass)
            inClass = true;
        else if (c == u']' && inClass)
            inClass = false;
        translated += c;
    }
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    if (caseInsensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    return QRegularExpression(translated, options);
}

QString spaced(QString text, const QRegularExpression &re) { return text.replace(re, QStringLiteral(" ")); }

QString collapse(const QString &text)
{
    static const QRegularExpression runs = ecmaRegex(QStringLiteral("\\s+"));
    QString out = text;
    return out.replace(runs, QStringLiteral(" ")).trimmed();
}

QString formQuery(const QList<std::pair<QString, QString>> &items)
{
    QString out;
    for (const auto &[key, value] : items) {
        // The pairs ("q", "a b") and ("n", "1") give q=a%20b&n=1. Since both sides are encoded, an
        // "&" or "=" inside a value cannot be taken for a separator.
        if (!out.isEmpty())
            out += u'&';
        out += QString::fromLatin1(QUrl::toPercentEncoding(key)) + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    return out;
}

QCoro::Task<platform::HttpResult> getWithin(platform::HttpClient &http, QUrl url, platform::HttpHeaders headers,
                                            int timeoutMs, QObject *context, qint64 maxBytes, platform::CancelToken stop)
{
    platform::HttpRequest request;
    request.url = std::move(url);
    request.headers = std::move(headers);
    // These limits cover single phases, and a reply that trickles in could stay under the idle
    // limit for long; the deadline below caps the whole exchange.
    request.connectTimeoutMs = timeoutMs;
    request.idleTimeoutMs = timeoutMs;
    // The request gets a token of its own. The caller's stop is forwarded to it, and the deadline
    // is given this token, not the caller's.
    platform::CancelToken token;
    request.cancel = token;
    platform::HttpTransfer *transfer = http.start(std::move(request));
    stop.onCancelled(transfer, [token](const QString &reason) mutable { token.cancel(reason); });
    // Shared with the progress handler: it keeps the cancel from being repeated, and tells a size
    // stop from other failures after the wait. A body of exactly maxBytes still passes.
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(transfer, &platform::HttpTransfer::progress, transfer, [transfer, maxBytes, tooLarge](qint64 received, qint64) {
        if (received > maxBytes && !*tooLarge) {
            *tooLarge = true;
            transfer->cancel(QStringLiteral("reply larger than %1 bytes").arg(maxBytes));
        }
    });
    QCoro::Task<platform::HttpResult> waiting = transfer->waitForFinished();
    std::optional<platform::HttpResult> result = co_await platform::withDeadline(std::move(waiting), timeoutMs, context, token);
    transfer->deleteLater();
    // Tested before the missing result, so an oversized reply is reported as such even if the wait
    // brought nothing back.
    if (*tooLarge)
        co_return platform::HttpError{platform::HttpError::Code::InvalidRequest,
                                      QStringLiteral("reply larger than %1 bytes").arg(maxBytes)};
    if (!result)
        co_return platform::HttpError{platform::HttpError::Code::ConnectTimeout,
                                      QStringLiteral("no answer within %1 ms").arg(timeoutMs)};
    co_return std::move(*result);
}

QCoro::Task<std::optional<QJsonDocument>> decodeJson(QByteArray body)
{
    // The lambda holds its own copy of the byte array, so the worker does not depend on the
    // coroutine's parameter.
    QFuture<std::optional<QJsonDocument>> decoding = QtConcurrent::run([body]() -> std::optional<QJsonDocument> {
        QJsonParseError error;
        QJsonDocument document = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError)
            return std::nullopt;
        return document;
    });
    std::optional<QJsonDocument> document = co_await decoding;
    co_return document;
}

// 2.5 becomes 3 and -2.5 becomes -3.
int roundHalfAway(double value) { return int(std::lround(value)); }

} // namespace corvane::audio::lookup
