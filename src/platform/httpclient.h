#pragma once

#include "platform/canceltoken.h"
#include "platform/clock.h"
#include "platform/contentrange.h"
#include "platform/result.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

namespace corvane::platform {

namespace curl {
class CurlJob;
enum class JobEvent;
} // namespace curl

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// Asked before a redirect is followed, with the address it leads to: none to go on, or why that
// address is refused.
using RedirectCheck = std::function<std::optional<QString>(const QUrl &next)>;

// What to ask for. Only http and https URLs are sent.
//
// Content encoding: Qt adds "Accept-Encoding" itself and then decompresses the body; a header set
// by hand turns that off and hands over the encoded bytes. So an Accept-Encoding in headers is
// dropped. A transfer whose byte counts must match the server's (ranges, resumable downloads,
// length checks) sets identityEncoding; a request with a range always asks for identity.
struct HttpRequest {
    enum class FileMode {
        Truncate, // the file is replaced by the body
        Append,   // the body goes after what the file holds (resume with rangeStart = file size)
        AtOffset, // the body is written from fileOffset on, the rest of the file kept (one part of many);
                  // a 206's length, up to the range asked for, is reserved on disk before its first byte,
                  // and a body that runs past that range writes none of the bytes beyond it and fails
                  // with RangeMismatch (the file's bytes after the range belong to other parts)
    };

    QUrl url;
    QByteArray method = "GET";
    HttpHeaders headers;
    QByteArray body;

    // "Range: bytes=rangeStart-rangeEnd" when rangeStart >= 0 (rangeEnd < 0: to the end).
    qint64 rangeStart = -1;
    qint64 rangeEnd = -1;

    // Until the response head arrives (after each redirect too); and then the longest gap between
    // two pieces of the body. Neither caps a long transfer that keeps moving. <= 0: no limit.
    int connectTimeoutMs = 15000;
    int idleTimeoutMs = 30000;
    // Redirects followed before giving up; 0: a redirect is handed back as the response.
    int maxRedirects = 5;
    // Judges every address a redirect leads to before anything is sent there; a refusal ends the
    // request with RedirectRefused and the refusal's words (null: the redirect rules alone decide).
    RedirectCheck mayRedirectTo;
    bool http2Allowed = true;
    bool identityEncoding = false;

    // Stream the body of a 2xx answer to this file instead of memory (other answers stay in memory,
    // the first 64 KiB, so an error page never lands in the file). The file is opened when the head
    // arrives. With a range: a 206 must start at rangeStart (else RangeMismatch, nothing written);
    // a 200 means the server ignored the range, which in Append and Truncate mode rewrites the file
    // from the start (response.rangeIgnored) and in AtOffset mode fails with RangeIgnored, unless
    // wholeBodyFile is set: then that 200's whole body is written anew to wholeBodyFile.
    QString saveToFile;
    FileMode fileMode = FileMode::Truncate;
    qint64 fileOffset = 0;
    QString wholeBodyFile;

    // A body kept in memory that would pass this many bytes is not kept: the transfer fails at once
    // (Network, "Response body larger than N bytes"), at the head when its stated length is past it,
    // and response.bodyBytes counts what came, so
    // isBodyTooLarge() tells. < 0: no limit. Either way the network stack holds at most a small
    // read buffer ahead of the caller, so a server that never stops fills no more than the limit.
    // Every in-memory body has kDefaultMaxBodyBytes unless its caller names its own: more than any
    // page, answer or list the program reads whole. A body streamed to a file has none.
    static constexpr qint64 kDefaultMaxBodyBytes = 64LL * 1024 * 1024;
    qint64 maxBodyBytes = kDefaultMaxBodyBytes;

    CancelToken cancel;
};

// The answer. Head fields are filled when headersReceived() is emitted, before any of the body.
// Every status is a response, not an error: the caller decides what a 404 or a 503 means.
struct HttpResponse {
    int status = 0;
    QByteArray reason;
    QUrl url; // after redirects
    HttpHeaders headers;
    qint64 contentLength = -1; // -1 when the server sent none
    std::optional<HttpContentRange> contentRange;
    bool acceptsRanges = false; // "Accept-Ranges: bytes"
    bool rangeIgnored = false;  // a range was asked and the whole body came (200)
    bool http2 = false;
    int redirects = 0;
    QByteArray body;      // in memory (empty for a body streamed to the file)
    qint64 bodyBytes = 0; // body bytes received (in memory or written to the file)

    // First value of a header, the name compared case-insensitively; empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool isSuccess() const { return status >= 200 && status < 300; }
};

struct HttpError {
    enum class Code {
        InvalidRequest, // not an http(s) URL, CR, LF or NUL in a header, a file that cannot be opened ...
        Cancelled,      // the cancel token fired; message is its reason
        ConnectTimeout, // no response head in time
        IdleTimeout,    // the body stopped moving for too long
        TooManyRedirects,
        InsecureRedirect, // https to http, or to another scheme
        RedirectRefused,  // the request's mayRedirectTo refused where a redirect led
        RangeMismatch,    // a 206 that does not start where asked, or (AtOffset) runs past the range
        RangeIgnored,     // a 200 to a range request in AtOffset mode
        Network,          // refused, reset, closed mid-body, TLS ...
        HostNotFound,     // the host name did not resolve
        File,             // the file could not be written
    };
    // What broke under a Network failure, as each backend tells it (Other for the rest and for
    // every other code).
    enum class Transport {
        Other,
        Refused,  // nobody accepted the connection
        Reset,    // the peer reset the connection
        Closed,   // the peer closed it before the answer was whole
        TimedOut, // a socket operation timed out below the client's own time-outs
        Tls,      // the TLS handshake or the certificate failed
    };
    Code code = Code::Network;
    // The technical detail, for logs and failure reports only: a screen shows the words of the code
    // (and transport) from the catalogs.
    QString message;
    // What had arrived before the failure: status 0 when no head came; bodyBytes already written.
    int status = 0;
    qint64 bodyBytes = 0;
    Transport transport = Transport::Other;
};

using HttpResult = Result<HttpResponse, HttpError>;

// One request in flight, made by HttpClient::start(). Emits headersReceived() once the final
// response head is in (redirects followed), progress() as the body arrives, finished() exactly once.
// The caller owns it (a parent, or deleteLater() after finished()).
class HttpTransfer : public QObject {
    Q_OBJECT
public:
    ~HttpTransfer() override;

    const HttpRequest &request() const { return m_request; }
    const HttpResponse &response() const { return m_response; }
    bool hasHeaders() const { return m_hasHeaders; }
    bool isFinished() const { return m_finished; }
    // Meaningful once finished.
    HttpResult result() const;
    // The in-memory body ran (or its stated length was) past request().maxBodyBytes and was stopped there.
    bool isBodyTooLarge() const
    {
        return m_request.maxBodyBytes >= 0 && m_request.saveToFile.isEmpty()
               && (m_response.bodyBytes > m_request.maxBodyBytes || statesBodyPastLimit());
    }

    // Reports the body bytes brought so far that the last progress left out (a body streamed to a
    // file reports at most every kFileProgressMs): the bytes the file holds when the program quits.
    void reportHeldProgress();

    // Stops the transfer; it finishes with Cancelled and this reason (no-op once finished).
    void cancel(const QString &reason = QStringLiteral("Cancelled"));

    // Resumes when finished (at once when it already is).
    QCoro::Task<HttpResult> waitForFinished();

signals:
    void headersReceived();
    void progress(qint64 received, qint64 total);
    void finished();

private:
    friend class HttpClient;
    HttpTransfer(QNetworkAccessManager *manager, bool curlFiles, HttpRequest request, QObject *parent);
    void begin();
    void send(const QUrl &url, const QByteArray &method, const QByteArray &body, const HttpHeaders &headers);
    void sendWithCurl(const QUrl &wireUrl, const QByteArray &method, const HttpHeaders &headers);
    void handleCurlEvent(curl::JobEvent event);
    void handleCurlDone();
    void handleMetaData();
    void handleHead(int status, const QByteArray &reason, const HttpHeaders &headers, bool http2);
    // The head says a body past request().maxBodyBytes follows (an answer to HEAD, a 204 or a 304
    // has none, whatever length it names).
    bool statesBodyPastLimit() const { return bodyFollows() && m_response.contentLength > m_request.maxBodyBytes; }
    // A limited in-memory body follows the head, whatever length it names.
    bool bodyFollows() const
    {
        const int status = m_response.status;
        return m_request.maxBodyBytes >= 0 && m_request.method != "HEAD" && status >= 200 && status != 204 && status != 304;
    }
    void handleReadyRead();
    void handleReplyFinished();
    void handleReplyError();
    void handleWatchdog();
    void armWatchdog(qint64 limitMs);
    bool openFile();
    void followRedirect(int status, const QByteArray &location);
    bool rangeAnswerFits(int status);
    bool consume(const QByteArray &data);
    void reportProgress(bool force);
    void fail(HttpError::Code code, const QString &message, HttpError::Transport transport = HttpError::Transport::Other);
    // The body ran past the range of an AtOffset file (see HttpRequest::FileMode).
    void failPastRange();
    void finish();
    void releaseReply();
    // The client is closing with the application: the transfer lets go of its connection and never
    // finishes (nothing is left to tell at that point).
    void abandon();

    // Gone once the client has closed.
    QPointer<QNetworkAccessManager> m_manager;
    bool m_curlFiles = false;
    std::shared_ptr<curl::CurlJob> m_job;
    HttpRequest m_request;
    HttpResponse m_response;
    std::optional<HttpError> m_error;
    QPointer<QNetworkReply> m_reply;
    HttpHeaders m_currentHeaders;
    QUrl m_currentUrl;
    QByteArray m_currentMethod;
    QByteArray m_currentBody;
    std::unique_ptr<QFile> m_file;
    bool m_toFile = false;
    // The most body bytes the file takes (-1: no limit): one part of many never writes past its range.
    qint64 m_fileLimit = -1;
    bool m_hasHeaders = false;
    bool m_finished = false;
    qint64 m_lastActivityMs = 0;
    // A body streamed to a file reports progress at most every kFileProgressMs (and once at the end).
    QElapsedTimer m_progressTimer;
    qint64 m_progressSent = -1;
    qint64 m_limitMs = 0;
    TimerHandle m_watchdog;
};

// The program's HTTP client over QNetworkAccessManager: time-outs that run on Clock, cancel tokens,
// redirects followed by our own rules (a limit, never from https to http, Authorization, Cookie and
// Proxy-Authorization dropped when the origin - scheme, host or port - changes), streaming to a
// file, byte ranges. Cookies are the caller's business: nothing is stored or added behind its back.
// Service clients, the download engine and the extractors use it; tests point it at
// ScriptedHttpServer through ServiceHosts.
//
// Every client closes as the application object is destroyed, before it stops delivering events,
// whoever owns the client (a static, a singleton that lives for the process): its transfers are
// dropped unfinished and its manager goes, and with it the manager's network thread. A thread left
// running then would deliver events while QCoreApplication tears down under it. A closed client
// fails whatever is started on it.
class HttpClient : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(QObject *parent = nullptr);
    ~HttpClient() override;

    // Starts the request; the returned transfer belongs to parent (or to the caller when null).
    HttpTransfer *start(HttpRequest request, QObject *parent = nullptr);
    // The whole exchange as one coroutine: the response (any status) or the error.
    QCoro::Task<HttpResult> fetch(HttpRequest request);

    // Null once closed.
    QNetworkAccessManager *networkAccessManager() const { return m_manager; }
    bool isClosed() const { return !m_manager; }
    // Every running transfer reports the bytes its last progress left out (see
    // HttpTransfer::reportHeldProgress), so a caller storing progress at the quit stores the last.
    void reportHeldProgress();

    // Who moves the bytes of a GET streamed to a file: libcurl on a worker thread of its own (the
    // default), or QNetworkAccessManager like every other request. The rules are the same either
    // way. CORVANE_FILE_TRANSFER=qt in the environment picks the second for every new client.
    enum class FileBackend { Curl,
                             Qt };
    FileBackend fileBackend() const { return m_fileBackend; }
    void setFileBackend(FileBackend backend) { m_fileBackend = backend; }

    // The test host map, for every client in the process (a service's own client included). While
    // any entry is set, a request to a mapped host goes over plain http to that port on 127.0.0.1,
    // with the host it was meant for in kOriginalHostHeader; one to a host mapped to fail, or to any
    // other host but a loopback one, fails as a lookup would. The URL, its scheme and the redirect
    // rules stay those of the request as made. Off unless a test sets it.
    static constexpr const char *kOriginalHostHeader = "X-Corvane-Original-Host";
    static void mapTestHost(const QString &host, quint16 port);
    static void failTestHostLookup(const QString &host);
    static void clearTestHostMap();

private:
    static void bookClosing();
    static void closeAll();
    void close();

    QNetworkAccessManager *m_manager;
    FileBackend m_fileBackend = FileBackend::Curl;
    // Started here and maybe still running: what close() drops.
    QList<QPointer<HttpTransfer>> m_transfers;
};

} // namespace corvane::platform
