#pragma once

#include "platform/httpclient.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace corvane::filtering {

// Limits of one download held in memory. The HTTP client's own time-outs cover the wait for each
// reply head (per redirect) and the gaps in the body; headMs caps the way to the final reply head,
// redirects included, wholeMs the whole request (both on the Clock), and maxBytes the body. A
// request that runs out of time fails with ConnectTimeout, one whose body grows past maxBytes with
// Cancelled and tooLargeDetail (words for the log: what the user reads comes from the caller's key).
struct FetchLimits {
    qint64 headMs = 0;    // 0: none
    qint64 wholeMs = 0;   // 0: none
    qint64 maxBytes = -1; // < 0: none
    QString tooLargeDetail = QStringLiteral("The reply is too large");
    std::function<void(const platform::HttpResponse &head)> onHead;
    std::function<void(qint64 received, qint64 total)> onBody;
};

QCoro::Task<platform::HttpResult> boundedFetch(platform::HttpClient &http, platform::HttpRequest request, FetchLimits limits);

// A failed transfer as one line for the log and an install error's detail: time-outs say "timeout",
// network failures "connection".
QString failureDetail(const platform::HttpError &error);

// A body as text by the charset its Content-Type names (fallback when it names none or one we do
// not know). With strictUtf8, a UTF-8 body with a malformed sequence gives none.
std::optional<QString> decodeBody(const platform::HttpResponse &reply, const char *fallback, bool strictUtf8);

} // namespace corvane::filtering
