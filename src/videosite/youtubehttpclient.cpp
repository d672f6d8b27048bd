/*
 * Carries the site's HTTP traffic over one shared platform client. The request methods all end in
 * send(), which completes the headers, ties the request to the close token, caps the body and
 * turns transfer failures into exceptions; status checks, decoding and retries are layered on top
 * by the methods that want them. Closing sets a flag, stops running reads and cancels requests, in
 * that order. Clients made for single operations have their own closing state but share the
 * connection and the count of network failures.
 */
#include "videosite/youtubehttpclient.h"

#include "videosite/offthread.h"

#include "platform/httpbodytext.h"
#include "platform/logging.h"
#include "platform/wholeanswer.h"

#include <algorithm>

namespace corvane::videosite {

namespace {
// Each applies only when the request has no header of that name. A caller's cookie header
// therefore replaces the default one whole; the two are not merged.
const std::pair<QByteArray, QByteArray> kDefaultHeaders[] = {
    {"user-agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/96.0.4664.18 Safari/537.36"},
    {"cookie", "CONSENT=YES+cb"},
    {"accept", "text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,image/apng,*/*;q=0.8,application/signed-exchange;v=b3;q=0.9"},
    {"accept-language", "en-US,en;q=0.5"},
};

// Header names are compared without case, so a caller's "User-Agent" keeps the default
// "user-agent" from being added as a second one.
bool hasHeader(const platform::HttpHeaders &headers, const QByteArray &name)
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Cookie values are replaced by a marker to keep them out of the log; the header's name still
// shows that one was sent.
QString headersForLog(const platform::HttpHeaders &headers)
{
    QStringList parts;
    for (const auto &[name, value] : headers) {
        const bool secret = name.compare("cookie", Qt::CaseInsensitive) == 0;
        parts << QString::fromLatin1(name) + QStringLiteral(": ") + (secret ? QStringLiteral("<hidden>") : QString::fromLatin1(value));
    }
    return parts.join(QStringLiteral(", "));
}
} // namespace

void logRetry(const std::exception_ptr &failure)
{
    qCWarning(lcVideoSiteRetry).noquote() << "Retrying after exception:" << platform::redactUrlsInText(failureLogLine(failure));
}

void logRequest(const platform::HttpRequest &request)
{
    qCDebug(lcVideoSiteHttp).noquote() << "Sending request:" << requestText(request);
    qCDebug(lcVideoSiteHttp).noquote() << "Request headers:" << headersForLog(request.headers);
}

YoutubeHttpClient::YoutubeHttpClient(std::unique_ptr<platform::HttpClient> inner, QObject *parent)
    : QObject(parent)
    , m_inner(std::move(inner))
{
    // The shared pointer owns the client from here on; a QObject parent left in place would delete
    // it a second time.
    if (m_inner)
        m_inner->setParent(nullptr);
    else
        m_inner = std::make_unique<platform::HttpClient>();
}

// The nullptr_t argument only tells this overload from the public constructor. The connection is
// shared with the other holders, so its parent is left alone.
YoutubeHttpClient::YoutubeHttpClient(std::shared_ptr<platform::HttpClient> inner, std::nullptr_t)
    : m_inner(std::move(inner))
{
}

YoutubeHttpClient::~YoutubeHttpClient() { close(); }

// The view has its own close token and read stop, so closing it does not reach this client. Asked
// of a closed client, it comes back already closed.
std::unique_ptr<YoutubeHttpClient> YoutubeHttpClient::forOperation(const platform::CancelToken &operation) const
{
    std::unique_ptr<YoutubeHttpClient> view(new YoutubeHttpClient(m_inner, nullptr));
    // Shares the counter by pointer, so a failure met by one operation lengthens the next pause of
    // the others too.
    view->m_unreachableRun = m_unreachableRun;
    YoutubeHttpClient *const closing = view.get();
    // Each fires at once when its token is cancelled already.
    m_closeToken.onCancelled(closing, [closing](const QString &) { closing->close(); });
    operation.onCancelled(closing, [closing](const QString &) { closing->close(); });
    return view;
}

// The flag is set before the token is cancelled because cancelling can wake requests in send(),
// which tell a close from a network failure by that flag. It also makes a second or nested call do
// nothing.
void YoutubeHttpClient::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_readStop.stop();
    m_closeToken.cancel(QStringLiteral("The video-site client was closed"));
}

// Failure must hold an exception, since it is rethrown to learn its type. Failures other than
// NetworkError pause 500 ms and leave the run as it is.
qint64 YoutubeHttpClient::retryPauseAfter(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const NetworkError &) {
        // The old count sets the pause: 500, 1000, 2000 ms and so on, reaching 32000 at the
        // seventh failure (500 shifted by 6). The count keeps growing, but the cap of 6 keeps the
        // shift in range.
        const int doublings = std::min((*m_unreachableRun)++, 6);
        return std::min(kRetryPauseMs << doublings, kLongestRetryPauseMs);
    } catch (...) {
        return kRetryPauseMs;
    }
}

void YoutubeHttpClient::checkOpen() const
{
    if (m_closed)
        throw HttpClientClosedException();
}

// Takes the request by value, so the headers, token and limits set here stay out of the caller's
// copy.
QCoro::Task<platform::HttpResponse> YoutubeHttpClient::send(platform::HttpRequest request, qint64 bodyLimit)
{
    const qint64 limit = std::min(bodyLimit, kBodyLimit);
    checkOpen();
    for (const auto &[name, value] : kDefaultHeaders) {
        if (!hasHeader(request.headers, name))
            request.headers.emplaceBack(name, value);
    }
    // Replaces whatever token the caller put in the request: cancelling goes through the client,
    // which is why an operation gets a client of its own.
    request.cancel = m_closeToken;
    // The site's own redirects (consent, anti-abuse pages) are part of the answer.
    request.maxRedirects = 5;
    logRequest(request);
    // The client keeps no piece that would pass the limit (it stops at it), and refuses a length
    // stated past the limit at the head, before any of the body.
    request.maxBodyBytes = limit;
    // Deletion is left to the event loop, as this coroutine may be resumed from inside a call of
    // the transfer itself.
    std::unique_ptr<platform::HttpTransfer, void (*)(platform::HttpTransfer *)> transfer(
        m_inner->start(request), [](platform::HttpTransfer *t) { t->deleteLater(); });
    platform::limitWholeAnswer(transfer.get());
    const platform::HttpResult result = co_await transfer->waitForFinished();
    // The order of these checks picks the exception. A close, an oversized body and a timeout may
    // each also show as a failed result, so they are tested before the general NetworkError.
    if (m_closed)
        throw HttpClientClosedException();
    if (transfer->isBodyTooLarge())
        throw FormatError(QStringLiteral("Response body larger than %1 bytes").arg(limit));
    if (platform::wholeAnswerTimedOut(*transfer))
        throw NetworkError(platform::HttpError{platform::HttpError::Code::IdleTimeout,
                                               QStringLiteral("No whole answer within %1 ms").arg(platform::wholeAnswerMs())});
    // Past this check the host has answered, so the run of network failures ends even for a 500
    // status. Statuses are not judged here.
    if (!result)
        throw NetworkError(result.error());
    *m_unreachableRun = 0;
    platform::HttpResponse response = *result;
    co_return response;
}

// Returns without a verdict once the client is closed. By the costs given for retry(), a budget of
// 5 allows five attempts on a 5xx, three on a request limit (5, 3, 1, then spent) and two on a
// fatal status.
void YoutubeHttpClient::validateResponse(const platform::HttpRequest &request, const platform::HttpResponse &response) const
{
    if (m_closed)
        return;
    // The answer of a redirected request says where it ended: the anti-abuse page is a redirect target.
    const QUrl where = response.url.isEmpty() ? request.url : response.url;
    const QString domain = site::antiAbuseDomain();
    const QString host = where.host().toLower();
    if (!domain.isEmpty() && host.endsWith(u'.' + domain.toLower()) && where.path().startsWith(QLatin1String("/sorry/")))
        throw RequestLimitExceededException(request, response);
    if (response.status >= 500)
        throw TransientFailureException(request, response);
    // Must precede the 400 check, which would otherwise report 429 as fatal.
    if (response.status == 429)
        throw RequestLimitExceededException(request, response);
    if (response.status >= 400)
        throw FatalFailureException(request, response);
}

// Without validate, an error status comes back as an ordinary response for the caller to judge.
QCoro::Task<platform::HttpResponse> YoutubeHttpClient::get(const QUrl &url, const platform::HttpHeaders &headers, bool validate)
{
    platform::HttpRequest request;
    request.url = url;
    request.headers = headers;
    // send() fails when the client was closed while the answer was on its way.
    const platform::HttpResponse response = co_await send(request);
    if (validate)
        validateResponse(request, response);
    co_return response;
}

QCoro::Task<platform::HttpResponse> YoutubeHttpClient::head(const QUrl &url, const platform::HttpHeaders &headers)
{
    platform::HttpRequest request;
    request.url = url;
    request.method = "HEAD";
    request.headers = headers;
    // send() fails when the client was closed while the answer was on its way.
    const platform::HttpResponse response = co_await send(request);
    co_return response;
}

// Returns the answer whatever its status; only transfer failures, a close or an oversized body
// throw.
QCoro::Task<platform::HttpResponse> YoutubeHttpClient::post(const QUrl &url, const QByteArray &body, const platform::HttpHeaders &headers,
                                                            qint64 bodyLimit)
{
    platform::HttpRequest request;
    request.url = url;
    request.method = "POST";
    request.body = body;
    request.headers = headers;
    // send() fails when the client was closed while the answer was on its way.
    const platform::HttpResponse response = co_await send(request, bodyLimit);
    co_return response;
}

QString YoutubeHttpClient::decodeBody(const platform::HttpResponse &response) { return platform::httpBodyText(response); }

QCoro::Task<QString> YoutubeHttpClient::getString(const QUrl &url, const platform::HttpHeaders &headers, qint64 bodyLimit)
{
    platform::HttpRequest request;
    request.url = url;
    request.headers = headers;
    // send() fails when the client was closed while the answer was on its way.
    const platform::HttpResponse response = co_await send(request, bodyLimit);
    // Checked before decoding, so an error page is thrown as a failure and never returned as text.
    validateResponse(request, response);
    co_return decodeBody(response);
}

QCoro::Task<QString> YoutubeHttpClient::postString(const QUrl &url, const Json &body, const platform::HttpHeaders &headers)
{
    platform::HttpRequest request;
    request.url = url;
    request.method = "POST";
    request.body = encodeJson(body).toUtf8();
    request.headers = headers;
    // send() fails when the client was closed while the answer was on its way.
    const platform::HttpResponse response = co_await send(request, kMaxJsonBytes);
    validateResponse(request, response);
    co_return decodeBody(response);
}

// A value that is not a whole number, an empty one included, gives nullopt. A failed request still
// throws.
QCoro::Task<std::optional<qint64>> YoutubeHttpClient::getContentLength(const QUrl &url)
{
    const platform::HttpResponse response = co_await head(url);
    bool ok = false;
    const qint64 length = response.header("content-length").trimmed().toLongLong(&ok);
    co_return ok ? std::optional<qint64>(length) : std::nullopt;
}

Json YoutubeHttpClient::browseContext()
{
    Json client = Json::object();
    client["browserName"] = "Chrome";
    client["browserVersion"] = "105.0.0.0";
    client["clientFormFactor"] = "UNKNOWN_FORM_FACTOR";
    client["clientName"] = "WEB";
    client["clientVersion"] = "2.20220921.00.00";
    Json context = Json::object();
    context["client"] = client;
    return context;
}

QCoro::Task<Json> YoutubeHttpClient::sendPost(const Json &data, const platform::HttpHeaders &headers)
{
    Json payload = Json::object();
    payload["context"] = browseContext();
    // Copied after the context, so a "context" key in data would replace the fixed one.
    for (auto it = data.begin(); it != data.end(); ++it)
        payload[it.key()] = it.value();
    QUrl url = site::webUrl(QStringLiteral("/youtubei/v1/browse"));
    url.setQuery(QStringLiteral("key=") + site::browseKey());
    // A lambda coroutine reads its captures from the closure, not from its own frame. The
    // std::function that retry() holds keeps the closure alive across every suspension.
    const std::function<QCoro::Task<Json>()> attempt = [this, payload, url, headers]() -> QCoro::Task<Json> {
        const platform::HttpResponse response = co_await post(url, encodeJson(payload).toUtf8(), headers, kMaxJsonBytes);
        // The worker gets copies of the response and the stop, so it reads no member of this
        // client while it decodes.
        const platform::ReadStop stop = m_readStop;
        QCoro::Task<Json> reading = readOffThread(stop, m_closeToken, [response, stop] { return decodeJson(decodeBody(response), stop); });
        const Json decoded = co_await reading;
        // Thrown inside the attempt, so retryCostOf() decides whether the request is repeated. The
        // HTTP status is not looked at; the answer is judged by its decoded form.
        if (!decoded.is_object())
            throw StateError(QStringLiteral("The browse answer is not a JSON object"));
        co_return decoded;
    };
    QCoro::Task<Json> retried = retry<Json>(this, attempt);
    auto awaited = co_await retried;
    co_return awaited;
}

// The token is the only key added to the fixed context; retries and decoding are those of
// sendPost().
QCoro::Task<Json> YoutubeHttpClient::sendContinuation(const QString &token, const platform::HttpHeaders &headers)
{
    Json data = Json::object();
    data["continuation"] = toStd(token);
    auto awaited = co_await sendPost(data, headers);
    co_return awaited;
}

} // namespace corvane::videosite
