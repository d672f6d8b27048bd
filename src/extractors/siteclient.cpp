/*
 * Sends the extractors' HTTP requests through one shared HttpClient and turns each finished
 * transfer into a response or a thrown HttpFailure. send() runs the whole path: prepare() sets
 * headers and limits, start() launches and tracks the transfer, and failureOf() judges how it
 * ended. Code that calls start() itself should pass a request through prepare() first, since
 * start() adds only the body limit, the whole-answer limit and the closed-state token. m_closed
 * and m_live connect the calls: close() sets the flag once and cancels what is still tracked.
 */
#include "extractors/siteclient.h"

#include "platform/logging.h"
#include "platform/wholeanswer.h"

#include <memory>
#include <utility>

namespace corvane::extractors {

namespace {
const QString kClosedReason = QStringLiteral("The extraction service was closed");

bool sameName(const QByteArray &a, const QByteArray &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
} // namespace

SiteClient::SiteClient(QObject *parent)
    : QObject(parent)
    , m_http(new platform::HttpClient(this))
{
}

SiteClient::~SiteClient()
{
    m_closed = true;
    m_parseStop.stop();
    m_readStop.cancel(kClosedReason);
}

platform::HttpHeaders SiteClient::mergeHeaders(platform::HttpHeaders base, const platform::HttpHeaders &extra)
{
    // Names already in base keep their spelling and place, and repeated names in base all get the
    // new value. If extra repeats a name, its last value wins: base {A:1} with extra {a:2, B:3,
    // b:4} gives {A:2, B:4}.
    for (const auto &[name, value] : extra) {
        bool replaced = false;
        for (auto &entry : base) {
            if (sameName(entry.first, name)) {
                entry.second = value;
                replaced = true;
            }
        }
        if (!replaced)
            base.emplaceBack(name, value);
    }
    return base;
}

platform::HttpRequest SiteClient::prepare(platform::HttpRequest request) const
{
    platform::HttpHeaders headers = mergeHeaders(m_defaultHeaders, request.headers);
    // The client sets it and decompresses; one set by hand would hand over the encoded bytes.
    headers.removeIf([](const auto &header) { return sameName(header.first, "Accept-Encoding"); });
    request.headers = headers;
    // These three overwrite whatever the request carried, so a caller cannot choose its own limits
    // through prepare().
    request.connectTimeoutMs = kConnectTimeoutMs;
    request.idleTimeoutMs = kReceiveTimeoutMs;
    request.maxRedirects = kMaxRedirects;
    return request;
}

platform::HttpTransfer *SiteClient::start(const platform::HttpRequest &request, QObject *parent)
{
    platform::HttpRequest outgoing = request;
    if (m_closed)
        outgoing.cancel = m_closeToken; // reported as a cancel from the event loop
    // Checked as each piece arrives, before it is kept: the body never grows past the limit.
    if (outgoing.saveToFile.isEmpty())
        outgoing.maxBodyBytes = kBodyLimit;
    platform::HttpTransfer *transfer = m_http->start(outgoing, parent);
    // Pruning on each start keeps the list from growing with every request; the QPointer is null
    // once an owner has deleted its transfer.
    m_live.removeIf([](const QPointer<platform::HttpTransfer> &live) { return live.isNull() || live->isFinished(); });
    m_live.append(transfer);
    if (outgoing.saveToFile.isEmpty())
        platform::limitWholeAnswer(transfer);
    return transfer;
}

bool SiteClient::isTooLarge(const platform::HttpTransfer &transfer) { return transfer.isBodyTooLarge(); }

std::optional<HttpFailure> SiteClient::failureOf(const platform::HttpTransfer &transfer,
                                                 const std::function<bool(int)> &acceptStatus)
{
    // Both limits are tested before the plain result, so a transfer that ran into one is reported
    // with that reason.
    if (isTooLarge(transfer))
        return HttpFailure(platform::HttpError::Code::Network, transfer.response().status,
                           QStringLiteral("Response body larger than %1 bytes").arg(kBodyLimit));
    const platform::HttpResult result = transfer.result();
    if (platform::wholeAnswerTimedOut(transfer))
        return HttpFailure(platform::HttpError::Code::IdleTimeout, transfer.response().status,
                           QStringLiteral("No whole answer within %1 ms").arg(platform::wholeAnswerMs()));
    if (!result)
        return HttpFailure(result.error().code, result.error().status, result.error().message, result.error().transport);
    const int status = result->status;
    // A given acceptStatus replaces the 2xx rule entirely: one that accepts only 404 refuses 200.
    // A refused 404 is reported with code Network and status 404.
    const bool accepted = acceptStatus ? acceptStatus(status) : result->isSuccess();
    if (!accepted)
        return HttpFailure(platform::HttpError::Code::Network, status,
                           QStringLiteral("Status %1 from %2").arg(status).arg(platform::redactUrlForLog(result->url)));
    return std::nullopt;
}

QCoro::Task<platform::HttpResponse> SiteClient::send(SiteRequest request)
{
    // Thrown inside a coroutine, this reaches the caller when it awaits the task.
    if (m_closed)
        throw HttpFailure(platform::HttpError::Code::Cancelled, 0, kClosedReason);
    platform::HttpRequest outgoing;
    outgoing.url = request.url;
    outgoing.method = request.method;
    outgoing.headers = request.headers;
    outgoing.body = request.body;
    // The transfer has no parent, so this pointer owns it on every way out, throws included.
    // Deletion waits for the event loop because the coroutine may resume from inside the
    // transfer's own signal.
    std::unique_ptr<platform::HttpTransfer, void (*)(platform::HttpTransfer *)> transfer(
        start(prepare(outgoing)), [](platform::HttpTransfer *t) { t->deleteLater(); });
    auto waiting = transfer->waitForFinished();
    co_await waiting;
    if (std::optional<HttpFailure> failure = failureOf(*transfer, request.acceptStatus))
        throw *failure;
    co_return transfer->response();
}

void SiteClient::stopParses()
{
    m_parseStop.stop();
    m_parseStop = platform::HtmlParseStop();
    m_readStop.cancel(QStringLiteral("stopped"));
    m_readStop = platform::CancelToken();
}

void SiteClient::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_closeToken.cancel(kClosedReason);
    m_parseStop.stop();
    m_readStop.cancel(kClosedReason);
    // The list is detached first because a cancel may run code that calls start(), which edits
    // m_live. With m_closed already set, such a request gets the cancelled token.
    const auto live = std::exchange(m_live, {});
    for (const QPointer<platform::HttpTransfer> &transfer : live) {
        if (transfer)
            transfer->cancel(kClosedReason);
    }
}

} // namespace corvane::extractors
