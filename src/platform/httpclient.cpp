#include "platform/httpclient.h"

#include "platform/curlworker.h"
#include "platform/hostnames.h"
#include "platform/httpredirect.h"
#include "platform/logging.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>

#include <QCoroSignal>

#include <curl/curl.h>

#include <algorithm>
#include <fcntl.h>
#include <cstring>
#include <mutex>
#include <utility>

namespace corvane::platform {

namespace {
// Every client alive, and whether closing them is booked with the current application object.
std::mutex g_clientsMutex;
QList<HttpClient *> g_clients;
bool g_closeBooked = false;
constexpr qint64 kErrorBodyLimit = 64 * 1024;
// What a reply streamed to a file may hold before Qt stops reading the socket: without a bound a
// fast server fills memory with the body whenever the disk or the event loop falls behind. Qt
// keeps up to about this much in each of its layers (socket, HTTP thread, reply) for every
// connection, so six parts hold some twenty times it: at 2 MiB a six-part download grew to 75 MiB
// over its first gigabyte; at 256 KiB it stays near 25 MiB at any size, as fast as before.
constexpr qint64 kStreamReadBuffer = 256 * 1024;
// Listeners of a file download want a count to show, not one signal per socket read.
constexpr qint64 kFileProgressMs = 100;

bool sameName(const QByteArray &a, const char *b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Test host map: host (lower case) to a loopback port, or 0 for a lookup that fails.
QHash<QString, quint16> &testHosts()
{
    static QHash<QString, quint16> hosts;
    return hosts;
}

bool isHttp(const QUrl &url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
           && !url.host().isEmpty();
}

// A libcurl failure as its code and what broke under it, with the detail in the words the Qt
// backend logs for the same failure, so a log reads the same whichever backend moved the bytes.
struct CurlFailure {
    HttpError::Code code = HttpError::Code::Network;
    HttpError::Transport transport = HttpError::Transport::Other;
    QString detail;
};

CurlFailure curlFailure(int code, const QByteArray &detail, const QString &host)
{
    using Transport = HttpError::Transport;
    const QString said = QString::fromUtf8(detail);
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return {HttpError::Code::HostNotFound, Transport::Other, QStringLiteral("Host %1 not found").arg(host)};
    case CURLE_COULDNT_CONNECT:
        return {HttpError::Code::Network, Transport::Refused, QStringLiteral("Connection refused")};
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        if (detail.contains("reset"))
            return {HttpError::Code::Network, Transport::Reset, QStringLiteral("Connection reset by peer")};
        return {HttpError::Code::Network, Transport::Closed, QStringLiteral("Connection closed")};
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
        return {HttpError::Code::Network, Transport::Closed, QStringLiteral("Connection closed")};
    case CURLE_OPERATION_TIMEDOUT:
        return {HttpError::Code::Network, Transport::TimedOut, QStringLiteral("Socket operation timed out")};
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return {HttpError::Code::Network, Transport::Tls, QStringLiteral("SSL handshake failed: %1").arg(said)};
    default:
        return {HttpError::Code::Network, Transport::Other, said};
    }
}

// What broke under a Qt network error (a reset is told only in the socket's words).
HttpError::Transport qtTransport(QNetworkReply::NetworkError error, const QString &detail)
{
    using Transport = HttpError::Transport;
    if (detail.contains(QLatin1String("reset"), Qt::CaseInsensitive))
        return Transport::Reset;
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return Transport::Refused;
    case QNetworkReply::RemoteHostClosedError:
        return Transport::Closed;
    case QNetworkReply::TimeoutError:
        return Transport::TimedOut;
    case QNetworkReply::SslHandshakeFailedError:
        return Transport::Tls;
    default:
        return Transport::Other;
    }
}

bool isHeaderText(const QByteArray &text)
{
    return !text.contains('\r') && !text.contains('\n') && !text.contains('\0');
}

// A field name as HTTP allows it: one or more token characters.
bool isFieldName(const QByteArray &name)
{
    static const QByteArray punctuation("!#$%&'*+-.^_`|~");
    if (name.isEmpty())
        return false;
    for (const char c : name) {
        if (!(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9') && !punctuation.contains(c))
            return false;
    }
    return true;
}

// Qt's parser reads no field of a head with more fields than this (and libcurl's takes any number).
constexpr qsizetype kMaxResponseFields = 100;

// The fields of a head as both backends can hand them over from a server that sends anything, or
// nullopt for a head to refuse. Qt's parser drops every field of a head it cannot read (a line
// without a colon, a name with a space, more than kMaxResponseFields fields, a field over about
// 100 KiB) and hands over the answer without them, Location, Content-Type and Content-Length
// included; libcurl refuses most of those heads itself. So a head is refused when one of its names
// is no token, a value holds a NUL, or it has too many fields; a field whose value holds a CR or
// LF is left out (but for the LF that joins Set-Cookie fields), so no value can pass for a field
// of its own.
std::optional<HttpHeaders> soundFields(const HttpHeaders &raw)
{
    if (raw.size() > kMaxResponseFields)
        return std::nullopt;
    HttpHeaders fields;
    for (const auto &[name, value] : raw) {
        if (!isFieldName(name) || value.contains('\0'))
            return std::nullopt;
        // Both backends hand several Set-Cookie fields over as one value joined by LF (no field of
        // its own can hold one); any other value with a line break is left out.
        const bool joinedCookies = sameName(name, "Set-Cookie") && !value.contains('\r');
        if (!isHeaderText(value) && !joinedCookies)
            continue;
        fields.append({name, value});
    }
    return fields;
}

// The length the Content-Length fields of a head state: -1 when there is none, kUnreadableLength
// when it cannot be read (no decimal digits, a sign, past qint64, or several fields or a list that
// disagree; the same value repeated is that value).
constexpr qint64 kUnreadableLength = -2;
qint64 statedLength(const HttpHeaders &headers)
{
    qint64 length = -1;
    for (const auto &[name, value] : headers) {
        if (!sameName(name, "Content-Length"))
            continue;
        for (const QByteArray &item : value.split(',')) {
            const QByteArray digits = item.trimmed();
            const bool decimal = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
            bool ok = false;
            const qint64 one = decimal ? digits.toLongLong(&ok) : -1;
            if (!ok || (length >= 0 && one != length))
                return kUnreadableLength;
            length = one;
        }
    }
    return length;
}

// The blocks of a part are reserved before its first byte: the file system then maps them in one
// go, where each write would otherwise reserve its own. A file system that can't reserve, or a
// full disk, leaves it to the writes, which report what goes wrong.
void reserveSpace(int fd, qint64 offset, qint64 length)
{
#ifdef Q_OS_LINUX
    if (fd >= 0 && offset >= 0 && length > 0)
        (void)::fallocate(fd, FALLOC_FL_KEEP_SIZE, offset, length);
#else
    Q_UNUSED(fd)
    Q_UNUSED(offset)
    Q_UNUSED(length)
#endif
}
} // namespace

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

HttpClient::HttpClient(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
    // Redirects are ours to follow (see HttpTransfer::handleMetaData), and nothing is cached.
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_manager->setCache(nullptr);
    if (qEnvironmentVariable("CORVANE_FILE_TRANSFER").compare(QLatin1String("qt"), Qt::CaseInsensitive) == 0)
        m_fileBackend = FileBackend::Qt;
    {
        std::lock_guard lock(g_clientsMutex);
        g_clients.append(this);
    }
    bookClosing();
}

void HttpClient::bookClosing()
{
    // A post routine runs first thing in ~QCoreApplication, while events are still delivered;
    // the application's children and the statics go only after it has stopped delivering them.
    std::lock_guard lock(g_clientsMutex);
    if (!g_closeBooked && QCoreApplication::instance()) {
        g_closeBooked = true;
        qAddPostRoutine(&HttpClient::closeAll);
    }
}

HttpClient::~HttpClient()
{
    {
        std::lock_guard lock(g_clientsMutex);
        g_clients.removeOne(this);
    }
}

void HttpClient::closeAll()
{
    QList<HttpClient *> clients;
    {
        std::lock_guard lock(g_clientsMutex);
        g_closeBooked = false;
        clients = g_clients;
    }
    for (HttpClient *client : std::as_const(clients)) {
        // A client on a thread of its own is closed by its owner, on that thread.
        if (client->thread() != QThread::currentThread())
            continue;
        client->close();
    }
}

void HttpClient::close()
{
    if (!m_manager)
        return;
    for (const QPointer<HttpTransfer> &transfer : std::as_const(m_transfers)) {
        if (transfer)
            transfer->abandon();
    }
    m_transfers.clear();
    // Deleting the manager stops its network thread and waits for it.
    delete std::exchange(m_manager, nullptr);
}

void HttpClient::reportHeldProgress()
{
    // A copy: a report may start or end transfers.
    const QList<QPointer<HttpTransfer>> transfers = m_transfers;
    for (const QPointer<HttpTransfer> &transfer : transfers) {
        if (transfer)
            transfer->reportHeldProgress();
    }
}

void HttpClient::mapTestHost(const QString &host, quint16 port) { testHosts().insert(host.toLower(), port); }

void HttpClient::failTestHostLookup(const QString &host) { testHosts().insert(host.toLower(), 0); }

void HttpClient::clearTestHostMap() { testHosts().clear(); }

HttpTransfer *HttpClient::start(HttpRequest request, QObject *parent)
{
    auto *transfer = new HttpTransfer(m_manager, m_fileBackend == FileBackend::Curl, std::move(request), parent);
    if (m_manager) {
        bookClosing(); // a client made before the application object
        m_transfers.removeIf([](const QPointer<HttpTransfer> &t) { return !t || t->isFinished(); });
        m_transfers.append(transfer);
    }
    transfer->begin();
    return transfer;
}

QCoro::Task<HttpResult> HttpClient::fetch(HttpRequest request)
{
    // deleteLater: the coroutine resumes inside the transfer's own finished() emission.
    std::unique_ptr<HttpTransfer, void (*)(HttpTransfer *)> transfer(start(std::move(request)),
                                                                     [](HttpTransfer *t) { t->deleteLater(); });
    co_return co_await transfer->waitForFinished();
}

HttpTransfer::HttpTransfer(QNetworkAccessManager *manager, bool curlFiles, HttpRequest request, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
    , m_curlFiles(curlFiles)
    , m_request(std::move(request))
{
}

HttpTransfer::~HttpTransfer()
{
    m_watchdog.cancel();
    releaseReply();
}

HttpResult HttpTransfer::result() const
{
    if (m_error)
        return *m_error;
    return m_response;
}

QCoro::Task<HttpResult> HttpTransfer::waitForFinished()
{
    if (!m_finished)
        co_await qCoro(this, &HttpTransfer::finished);
    co_return result();
}

void HttpTransfer::cancel(const QString &reason)
{
    if (!m_finished)
        fail(HttpError::Code::Cancelled, reason);
}

void HttpTransfer::begin()
{
    QString invalid;
    if (!isHttp(m_request.url)) {
        invalid = QStringLiteral("Not an http or https URL");
    } else {
        // A line break in a header would end it early and start one the caller never wrote.
        for (const auto &[name, value] : std::as_const(m_request.headers)) {
            if (!isHeaderText(name) || !isHeaderText(value)) {
                invalid = QStringLiteral("A header holds a line break or a NUL: %1").arg(QString::fromLatin1(name.toPercentEncoding()));
                break;
            }
        }
    }
    if (!invalid.isEmpty()) {
        // Reported from the event loop, so the caller has connected to finished() by then.
        m_error = HttpError{HttpError::Code::InvalidRequest, invalid, 0, 0};
        m_finished = true;
        QTimer::singleShot(0, this, [this] { emit finished(); });
        return;
    }
    m_request.cancel.onCancelled(this, [this](const QString &reason) {
        // A token cancelled before the start is reported like any other cancel, from the event loop.
        if (!m_reply && !m_job && !m_finished) {
            QTimer::singleShot(0, this, [this, reason] { cancel(reason); });
            return;
        }
        cancel(reason);
    });
    if (m_finished || m_request.cancel.isCancelled())
        return;

    HttpHeaders headers;
    for (const auto &header : std::as_const(m_request.headers)) {
        if (sameName(header.first, "Accept-Encoding")) {
            qCWarning(lcPlatform) << "Dropping a hand-set Accept-Encoding; use identityEncoding";
            continue;
        }
        if (sameName(header.first, "Range") && m_request.rangeStart >= 0)
            continue;
        headers.append(header);
    }
    if (m_request.rangeStart >= 0) {
        QByteArray range = "bytes=" + QByteArray::number(m_request.rangeStart) + '-';
        if (m_request.rangeEnd >= 0)
            range += QByteArray::number(m_request.rangeEnd);
        headers.emplaceBack("Range", range);
    }
    if (m_request.identityEncoding || m_request.rangeStart >= 0)
        headers.emplaceBack("Accept-Encoding", "identity");
    send(m_request.url, m_request.method.toUpper(), m_request.body, headers);
}

void HttpTransfer::send(const QUrl &url, const QByteArray &method, const QByteArray &body, const HttpHeaders &headers)
{
    releaseReply();
    m_currentUrl = url;
    m_currentHeaders = headers;
    m_currentMethod = method;
    m_currentBody = body;
    m_response.url = url;

    QUrl wireUrl = url;
    HttpHeaders wireHeaders = headers;
    if (!testHosts().isEmpty()) {
        const QString host = url.host().toLower();
        const auto route = testHosts().constFind(host);
        if (route != testHosts().constEnd() && route.value() != 0) {
            wireUrl.setScheme(QStringLiteral("http"));
            wireUrl.setHost(QStringLiteral("127.0.0.1"));
            wireUrl.setPort(route.value());
            wireHeaders.emplaceBack(HttpClient::kOriginalHostHeader, url.host().toUtf8());
        } else if (route != testHosts().constEnd() || !isLoopbackHost(host)) {
            // From the event loop, as a real lookup failure would come, after the caller connected.
            QTimer::singleShot(0, this, [this, host] {
                fail(HttpError::Code::HostNotFound, QStringLiteral("Host %1 not found").arg(host));
            });
            return;
        }
    }

    if (!m_manager) {
        QTimer::singleShot(0, this, [this] { fail(HttpError::Code::Network, QStringLiteral("The HTTP client is closed")); });
        return;
    }

    if (m_curlFiles && !m_request.saveToFile.isEmpty() && method == "GET" && body.isEmpty()) {
        sendWithCurl(wireUrl, method, wireHeaders);
        return;
    }

    QNetworkRequest request(wireUrl);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, m_request.http2Allowed);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    for (const auto &[name, value] : std::as_const(wireHeaders))
        request.setRawHeader(name, value);

    if (method == "GET" && body.isEmpty())
        m_reply = m_manager->get(request);
    else if (method == "HEAD")
        m_reply = m_manager->head(request);
    else
        m_reply = m_manager->sendCustomRequest(request, method, body);
    // Bounded whatever the destination: the stack stops reading the connection while this much
    // waits for the thread that owns the transfer, so a busy thread never lets an endless answer
    // pile up in memory below it.
    m_reply->setReadBufferSize(kStreamReadBuffer);

    connect(m_reply, &QNetworkReply::metaDataChanged, this, &HttpTransfer::handleMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpTransfer::handleReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &HttpTransfer::handleReplyFinished);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &HttpTransfer::handleReplyError);
    connect(m_reply, &QNetworkReply::uploadProgress, this,
            [this] { m_lastActivityMs = Clock::instance().nowMs(); });
    armWatchdog(m_request.connectTimeoutMs);
}

void HttpTransfer::sendWithCurl(const QUrl &wireUrl, const QByteArray &method, const HttpHeaders &headers)
{
    auto job = std::make_shared<curl::CurlJob>();
    job->url = wireUrl.toEncoded(QUrl::RemoveFragment);
    job->method = method;
    job->http2Allowed = m_request.http2Allowed;
    const auto given = [&headers](const char *name) {
        return std::any_of(headers.begin(), headers.end(), [name](const auto &header) { return sameName(header.first, name); });
    };
    for (const auto &[name, value] : headers)
        job->headerLines.append(name + ": " + value);
    // The request carries what the other backend's would: its defaults where the caller set none,
    // its offer of compressed bodies (decoded before they reach the file) unless identity was
    // asked, and the no-cache fields of a request that always goes to the network.
    if (!given("Accept-Encoding"))
        job->acceptEncoding = "zstd, br, gzip, deflate";
    if (!given("Connection"))
        job->headerLines.append("Connection: Keep-Alive");
    if (!given("Cache-Control"))
        job->headerLines.append("Cache-Control: no-cache");
    if (!given("Pragma"))
        job->headerLines.append("Pragma: no-cache");
    if (!given("Accept-Language")) {
        const QString locale = QLocale::system().name().replace(QLatin1Char('_'), QLatin1Char('-'));
        const QString language = locale == QLatin1String("C")              ? QStringLiteral("en,*")
                                 : locale.startsWith(QLatin1String("en-")) ? locale + QStringLiteral(",*")
                                                                           : locale + QStringLiteral(",en,*");
        job->headerLines.append("Accept-Language: " + language.toLatin1());
    }
    if (!given("User-Agent"))
        job->headerLines.append("User-Agent: Mozilla/5.0");
    job->setOwner(this, [this](curl::JobEvent event) { handleCurlEvent(event); });
    m_job = job;
    curl::submit(job);
    armWatchdog(m_request.connectTimeoutMs);
}

void HttpTransfer::handleCurlEvent(curl::JobEvent event)
{
    if (m_finished || !m_job)
        return;
    switch (event) {
    case curl::JobEvent::Head: {
        const std::shared_ptr<curl::CurlJob> job = m_job;
        const curl::CurlJob::Head head = job->head();
        handleHead(head.status, head.reason, head.headers, head.http2);
        // Judged (and the caller told) before the first byte is taken: only now does the body flow.
        if (!m_finished && m_job == job)
            job->resume(m_toFile ? m_file->handle() : -1, kErrorBodyLimit, m_toFile ? m_fileLimit : -1);
        break;
    }
    case curl::JobEvent::Progress:
        m_response.bodyBytes = m_job->bodyBytes();
        m_lastActivityMs = Clock::instance().nowMs();
        reportProgress(false);
        break;
    case curl::JobEvent::Done:
        handleCurlDone();
        break;
    }
}

void HttpTransfer::handleCurlDone()
{
    const std::shared_ptr<curl::CurlJob> job = m_job;
    m_response.bodyBytes = job->bodyBytes();
    if (m_hasHeaders && !m_toFile)
        m_response.body = job->memoryBody();
    if (job->pastLimit()) {
        failPastRange();
        return;
    }
    if (job->writeErrno() != 0) {
        fail(HttpError::Code::File, QStringLiteral("Cannot write %1: %2")
                                        .arg(m_request.saveToFile, QString::fromLocal8Bit(strerror(job->writeErrno()))));
        return;
    }
    if (job->resultCode() != CURLE_OK) {
        const CurlFailure failure = curlFailure(job->resultCode(), job->errorText(), m_currentUrl.host());
        fail(failure.code, failure.detail, failure.transport);
        return;
    }
    if (!m_hasHeaders) {
        fail(HttpError::Code::Network, QStringLiteral("No HTTP response"));
        return;
    }
    reportProgress(true);
    if (m_finished)
        return;
    if (m_file && !m_file->flush()) {
        fail(HttpError::Code::File, QStringLiteral("Cannot write %1: %2").arg(m_request.saveToFile, m_file->errorString()));
        return;
    }
    finish();
}

void HttpTransfer::armWatchdog(qint64 limitMs)
{
    m_watchdog.cancel();
    m_limitMs = limitMs;
    m_lastActivityMs = Clock::instance().nowMs();
    if (limitMs > 0)
        m_watchdog = Clock::instance().singleShot(limitMs, this, [this] { handleWatchdog(); });
}

void HttpTransfer::handleWatchdog()
{
    if (m_finished)
        return;
    // One timer for the whole transfer: data only stamps the time, and the timer, when it fires,
    // either finds a gap as long as the limit or sleeps for what is left of it.
    const qint64 quiet = Clock::instance().nowMs() - m_lastActivityMs;
    if (quiet >= m_limitMs) {
        if (m_hasHeaders)
            fail(HttpError::Code::IdleTimeout, QStringLiteral("No data for %1 ms").arg(m_limitMs));
        else
            fail(HttpError::Code::ConnectTimeout, QStringLiteral("No response within %1 ms").arg(m_limitMs));
        return;
    }
    m_watchdog = Clock::instance().singleShot(m_limitMs - quiet, this, [this] { handleWatchdog(); });
}

void HttpTransfer::handleMetaData()
{
    if (m_finished || m_hasHeaders || !m_reply)
        return;
    const QVariant statusAttribute = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid())
        return;
    handleHead(statusAttribute.toInt(), m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray(),
               m_reply->rawHeaderPairs(), m_reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool());
}

void HttpTransfer::handleHead(int status, const QByteArray &reason, const HttpHeaders &rawHeaders, bool http2)
{
    // A status outside 100-599 is no HTTP answer, whatever else the head says.
    if (status < 100 || status > 599) {
        fail(HttpError::Code::Network, QStringLiteral("Invalid HTTP status %1").arg(status));
        return;
    }
    const std::optional<HttpHeaders> sound = soundFields(rawHeaders);
    // An HTTP/1 head Qt read no field of is one it could not read: every answer we meet has some.
    if (!sound || (m_reply && !http2 && rawHeaders.isEmpty())) {
        fail(HttpError::Code::Network, QStringLiteral("Malformed response head"));
        return;
    }
    const HttpHeaders &headers = *sound;
    QByteArray location;
    for (const auto &[name, value] : headers) {
        if (sameName(name, "Location")) {
            location = value;
            break;
        }
    }

    if (isRedirect(status, location) && m_request.maxRedirects > 0) {
        followRedirect(status, location);
        return;
    }

    m_hasHeaders = true;
    m_response.status = status;
    m_response.reason = reason;
    m_response.url = m_currentUrl;
    m_response.headers = headers;
    m_response.http2 = http2;
    const qint64 length = statedLength(headers);
    m_response.contentLength = qMax<qint64>(length, -1);
    m_response.acceptsRanges = m_response.header("Accept-Ranges").trimmed().compare("bytes", Qt::CaseInsensitive) == 0;
    if (status == 206 || status == 416)
        m_response.contentRange = parseContentRange(m_response.header("Content-Range"));

    if (!rangeAnswerFits(status))
        return;
    m_toFile = !m_request.saveToFile.isEmpty() && m_response.isSuccess();
    if (m_toFile && !openFile())
        return;
    // A body kept in memory whose stated length is past its limit is refused before any of it; so is
    // one whose stated length cannot be read, which would otherwise be read on to the limit.
    if (m_request.saveToFile.isEmpty() && statesBodyPastLimit()) {
        fail(HttpError::Code::Network, QStringLiteral("Response body larger than %1 bytes").arg(m_request.maxBodyBytes));
        return;
    }
    if (m_request.saveToFile.isEmpty() && length == kUnreadableLength && bodyFollows()) {
        fail(HttpError::Code::Network, QStringLiteral("Unreadable Content-Length \"%1\"")
                                           .arg(QString::fromLatin1(m_response.header("Content-Length").left(64))));
        return;
    }

    armWatchdog(m_request.idleTimeoutMs);
    emit headersReceived();
}

// A redirect the request allows: the next hop is sent, or the transfer fails when the hop is one
// too many, leaves a secure scheme or is refused by the caller.
void HttpTransfer::followRedirect(int status, const QByteArray &location)
{
    if (m_response.redirects >= m_request.maxRedirects) {
        fail(HttpError::Code::TooManyRedirects,
             QStringLiteral("More than %1 redirects").arg(m_request.maxRedirects));
        return;
    }
    const std::optional<RedirectHop> hop =
        nextRedirectHop({m_currentUrl, m_currentMethod, m_currentBody, m_currentHeaders}, status, location);
    if (!hop) {
        fail(HttpError::Code::InsecureRedirect, QStringLiteral("Refused redirect to another scheme"));
        return;
    }
    if (m_request.mayRedirectTo) {
        if (const std::optional<QString> refusal = m_request.mayRedirectTo(hop->url)) {
            fail(HttpError::Code::RedirectRefused, *refusal);
            return;
        }
    }
    ++m_response.redirects;
    send(hop->url, hop->method, hop->body, hop->headers);
}

// A range request's answer: a 206 must start where the range did, and a 200 (the whole body)
// may not be written at an offset of a file. False when the transfer failed.
bool HttpTransfer::rangeAnswerFits(int status)
{
    const bool askedRange = m_request.rangeStart >= 0;
    if (askedRange && status == 206
        && (!m_response.contentRange || m_response.contentRange->first != m_request.rangeStart)) {
        fail(HttpError::Code::RangeMismatch,
             QStringLiteral("Asked for bytes from %1, got \"%2\"")
                 .arg(m_request.rangeStart)
                 .arg(QString::fromLatin1(m_response.header("Content-Range"))));
        return false;
    }
    if (askedRange && status == 200) {
        m_response.rangeIgnored = true;
        if (!m_request.saveToFile.isEmpty() && m_request.fileMode == HttpRequest::FileMode::AtOffset
            && m_request.wholeBodyFile.isEmpty()) {
            fail(HttpError::Code::RangeIgnored, QStringLiteral("The server ignored the range"));
            return false;
        }
    }
    return true;
}

bool HttpTransfer::openFile()
{
    HttpRequest::FileMode mode = m_request.fileMode;
    QString path = m_request.saveToFile;
    if (m_response.rangeIgnored && mode == HttpRequest::FileMode::Append)
        mode = HttpRequest::FileMode::Truncate;
    if (m_response.rangeIgnored && mode == HttpRequest::FileMode::AtOffset) {
        path = m_request.wholeBodyFile;
        mode = HttpRequest::FileMode::Truncate;
    }
    m_file = std::make_unique<QFile>(path);
    bool ok = false;
    switch (mode) {
    case HttpRequest::FileMode::Truncate:
        ok = m_file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
        break;
    case HttpRequest::FileMode::Append:
        ok = m_file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
        break;
    case HttpRequest::FileMode::AtOffset:
        ok = m_file->open(QIODevice::ReadWrite | QIODevice::Unbuffered) && m_file->seek(m_request.fileOffset);
        break;
    }
    if (!ok) {
        fail(HttpError::Code::File, QStringLiteral("Cannot write %1: %2").arg(path, m_file->errorString()));
        return false;
    }
    // One part of many: the length the answer names, but never more than the range asked for,
    // whatever a server claims; and no byte past that range, which is another part's.
    if (mode == HttpRequest::FileMode::AtOffset && m_request.rangeStart >= 0 && m_request.rangeEnd >= m_request.rangeStart) {
        m_fileLimit = m_request.rangeEnd - m_request.rangeStart + 1;
        if (m_response.contentLength > 0)
            reserveSpace(m_file->handle(), m_request.fileOffset, qMin(m_response.contentLength, m_fileLimit));
    }
    return true;
}

bool HttpTransfer::consume(const QByteArray &data)
{
    if (data.isEmpty())
        return true;
    if (m_toFile && m_fileLimit >= 0 && m_response.bodyBytes + data.size() > m_fileLimit) {
        const qint64 room = m_fileLimit - m_response.bodyBytes;
        if (room > 0 && m_file->write(data.constData(), room) == room)
            m_response.bodyBytes += room;
        failPastRange();
        return false;
    }
    if (m_toFile) {
        if (m_file->write(data) != data.size()) {
            fail(HttpError::Code::File, QStringLiteral("Cannot write %1: %2").arg(m_request.saveToFile, m_file->errorString()));
            return false;
        }
    } else if (m_request.saveToFile.isEmpty()) {
        if (m_request.maxBodyBytes >= 0 && m_response.bodyBytes + data.size() > m_request.maxBodyBytes) {
            m_response.bodyBytes += data.size();
            fail(HttpError::Code::Network, QStringLiteral("Response body larger than %1 bytes").arg(m_request.maxBodyBytes));
            return false;
        }
        m_response.body += data;
    } else if (m_response.body.size() < kErrorBodyLimit) {
        m_response.body += data.left(kErrorBodyLimit - m_response.body.size());
    }
    m_response.bodyBytes += data.size();
    m_lastActivityMs = Clock::instance().nowMs();
    reportProgress(false);
    return !m_finished;
}

void HttpTransfer::reportProgress(bool force)
{
    if (m_progressSent == m_response.bodyBytes)
        return;
    // In memory every piece is reported: callers cap bodies by it.
    if (m_toFile && !force && m_progressTimer.isValid() && m_progressTimer.elapsed() < kFileProgressMs)
        return;
    m_progressTimer.start();
    m_progressSent = m_response.bodyBytes;
    emit progress(m_response.bodyBytes, m_response.contentLength);
}

void HttpTransfer::reportHeldProgress()
{
    if (m_finished || !m_hasHeaders)
        return;
    // libcurl writes the file on its own thread: its count is ahead of its last event, and a write
    // in progress may have reached the file before its count.
    if (m_job)
        m_response.bodyBytes = m_job->writtenBytes();
    reportProgress(true);
}

void HttpTransfer::handleReadyRead()
{
    if (m_finished || !m_reply)
        return;
    if (!m_hasHeaders)
        handleMetaData();
    if (!m_hasHeaders || m_finished)
        return;
    consume(m_reply->readAll());
}

void HttpTransfer::handleReplyFinished()
{
    if (m_finished || !m_reply)
        return;
    QNetworkReply *reply = m_reply;
    if (!m_hasHeaders)
        handleMetaData();
    if (m_finished || m_reply != reply)
        return; // failed, or a redirect replaced the reply
    if (m_hasHeaders && !consume(m_reply->readAll()))
        return;
    if (m_hasHeaders) {
        reportProgress(true);
        if (m_finished)
            return;
    }

    const QNetworkReply::NetworkError error = m_reply->error();
    // Qt reports 4xx and 5xx as errors; for us they are answers (the status says what happened). An
    // error under another status is the body's own (Qt stops inflating one that grows past its
    // ratio guard, a "decompression bomb"): that answer failed, it is not an empty one.
    const bool httpStatusOnly = m_hasHeaders && m_response.status >= 400
                                && ((error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
                                    || (error >= QNetworkReply::ProtocolUnknownError && error <= QNetworkReply::UnknownServerError
                                        && error != QNetworkReply::ProtocolFailure && error != QNetworkReply::ProtocolUnknownError));
    if (error != QNetworkReply::NoError && !httpStatusOnly) {
        const QString detail = m_reply->errorString();
        fail(error == QNetworkReply::HostNotFoundError ? HttpError::Code::HostNotFound : HttpError::Code::Network, detail,
             error == QNetworkReply::HostNotFoundError ? HttpError::Transport::Other : qtTransport(error, detail));
        return;
    }
    if (!m_hasHeaders) {
        fail(HttpError::Code::Network, QStringLiteral("No HTTP response"));
        return;
    }
    if (m_file) {
        if (!m_file->flush()) {
            fail(HttpError::Code::File, QStringLiteral("Cannot write %1: %2").arg(m_request.saveToFile, m_file->errorString()));
            return;
        }
        m_file->close();
    }
    finish();
}

void HttpTransfer::handleReplyError()
{
    // Qt does not always follow an error with finished(): a body inflated past its ratio guard late in
    // a long answer reports its error and then nothing, so the transfer would wait for its watchdog.
    // The answer is taken as it stands on the next turn (finished() may still come first, and a
    // status of 4xx or 5xx stays an answer whose body is read to its end).
    if (m_finished || !m_reply || (m_hasHeaders && m_response.status >= 400))
        return;
    QTimer::singleShot(0, this, [this, reply = QPointer<QNetworkReply>(m_reply)] {
        if (reply && m_reply == reply)
            handleReplyFinished();
    });
}

void HttpTransfer::failPastRange()
{
    fail(HttpError::Code::RangeMismatch,
         QStringLiteral("The answer runs past bytes %1-%2").arg(m_request.rangeStart).arg(m_request.rangeEnd));
}

void HttpTransfer::fail(HttpError::Code code, const QString &message, HttpError::Transport transport)
{
    if (m_finished)
        return;
    if (m_job) {
        // The count the error gives is what the file holds: nothing is written after this.
        m_job->stop();
        m_response.bodyBytes = m_job->bodyBytes();
    }
    // Qt's error texts quote the whole URL; the message ends up in logs and failure reports.
    const QString text = code == HttpError::Code::Cancelled ? message : redactUrlsInText(message);
    m_error = HttpError{code, text, m_response.status, m_response.bodyBytes, transport};
    if (code != HttpError::Code::Cancelled)
        qCDebug(lcPlatform) << "HTTP transfer failed:" << redactUrlForLog(m_response.url) << text;
    finish();
}

void HttpTransfer::finish()
{
    m_finished = true;
    m_watchdog.cancel();
    releaseReply();
    if (m_file) {
        m_file->close();
    }
    emit finished();
}

void HttpTransfer::abandon()
{
    m_watchdog.cancel();
    releaseReply();
}

void HttpTransfer::releaseReply()
{
    if (m_job) {
        m_job->stop();
        m_job.reset();
    }
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    if (reply->isRunning())
        reply->abort();
    reply->deleteLater();
}

} // namespace corvane::platform
