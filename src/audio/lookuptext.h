#pragma once

#include "platform/httpclient.h"

#include <QJsonDocument>
#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>

// What the catalogue, lyrics and link services share: their text rules in the manner of the
// catalogues' own (ECMAScript) expressions, and one capped GET.
namespace corvane::audio::lookup {

// An ECMAScript "\s": any Unicode white space (a PCRE "\s" without Unicode properties sees ASCII only).
inline constexpr QLatin1StringView kSpace{
    "[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]"};
inline constexpr QLatin1StringView kNonSpace{
    "[^\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]"};

// The pattern with every "\s" and "\S" read as ECMAScript reads them; caseless when asked.
QRegularExpression ecmaRegex(const QString &pattern, bool caseInsensitive = false);
// Every match replaced by one space.
QString spaced(QString text, const QRegularExpression &re);
// Runs of white space as one space, trimmed.
QString collapse(const QString &text);

// k=v&k=v with every key and value percent-encoded as UTF-8 (a space as %20).
QString formQuery(const QList<std::pair<QString, QString>> &items);

// The most of a reply body a lookup reads into memory.
inline constexpr qint64 kMaxReplyBytes = 4 * 1024 * 1024;

// One GET whose whole exchange, head and body, is capped at timeoutMs of the clock and its body
// at maxBytes. A time-out comes back as a ConnectTimeout error, a longer body as InvalidRequest.
QCoro::Task<platform::HttpResult> getWithin(platform::HttpClient &http, QUrl url, platform::HttpHeaders headers,
                                            int timeoutMs, QObject *context, qint64 maxBytes = kMaxReplyBytes,
                                            platform::CancelToken stop = {});

// A reply body decoded as JSON on a worker thread; none when it is not JSON.
QCoro::Task<std::optional<QJsonDocument>> decodeJson(QByteArray body);

// Round half away from zero.
int roundHalfAway(double value);

} // namespace corvane::audio::lookup
