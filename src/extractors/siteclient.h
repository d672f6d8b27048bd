#pragma once

#include "platform/canceltoken.h"
#include "platform/html.h"
#include "platform/httpclient.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>

namespace corvane::extractors {

// A failure inside an extractor. Extractors throw it (or let HttpFailure through) from their own
// steps and catch it where their rules say so; the attempt loop catches what gets past them.
class ExtractionError : public std::exception {
public:
    explicit ExtractionError(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toUtf8())
    {
    }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A failure of the HTTP client: no answer (time-out, lookup, reset, cancel), or an answer whose status
// the request refused. status is 0 when no answer came.
class HttpFailure : public ExtractionError {
public:
    HttpFailure(platform::HttpError::Code code, int status, QString message,
                platform::HttpError::Transport transport = platform::HttpError::Transport::Other)
        : ExtractionError(std::move(message))
        , m_code(code)
        , m_status(status)
        , m_transport(transport)
    {
    }
    platform::HttpError::Code code() const { return m_code; }
    int status() const { return m_status; }
    platform::HttpError::Transport transport() const { return m_transport; }
    // The client's failure as a whole: what a screen words by its code.
    platform::HttpError httpError() const
    {
        platform::HttpError error{m_code, message(), m_status};
        error.transport = m_transport;
        return error;
    }
    bool isCancelled() const { return m_code == platform::HttpError::Code::Cancelled; }

private:
    platform::HttpError::Code m_code;
    int m_status;
    platform::HttpError::Transport m_transport;
};

// One request of an extractor: the headers are laid over the client's default set (a header of the
// same name, in any case, replaces the default one in its place), and the answer's status must pass
// acceptStatus (2xx when none is given).
struct SiteRequest {
    QUrl url;
    QByteArray method = "GET";
    platform::HttpHeaders headers;
    QByteArray body;
    std::function<bool(int status)> acceptStatus;
};

// The extraction service's HTTP client: one set of default headers that the attempt loop rotates,
// the service's time-outs and redirect limit on every request, a cap on bodies read into memory, and
// close(), after which nothing more is sent and requests in flight stop.
class SiteClient : public QObject {
    Q_OBJECT
public:
    static constexpr int kConnectTimeoutMs = 20000;
    static constexpr int kReceiveTimeoutMs = 40000;
    static constexpr int kMaxRedirects = 6;
    // Pages, playlists and API answers are read into memory up to this size.
    static constexpr qint64 kBodyLimit = 32 * 1024 * 1024;

    explicit SiteClient(QObject *parent = nullptr);
    // Stops the page parses under way, so that a parse whose owner went ends at once with its helper.
    ~SiteClient() override;

    void setDefaultHeaders(platform::HttpHeaders headers) { m_defaultHeaders = std::move(headers); }
    const platform::HttpHeaders &defaultHeaders() const { return m_defaultHeaders; }

    // extra laid over base: same names (compared without case) replaced in place, others appended.
    static platform::HttpHeaders mergeHeaders(platform::HttpHeaders base, const platform::HttpHeaders &extra);

    // The request as it goes out: the defaults under its headers, the service's time-outs and redirect
    // limit. Accept-Encoding is left to the HTTP client, which asks for what it can decompress.
    platform::HttpRequest prepare(platform::HttpRequest request) const;
    // Starts a prepared request; the transfer belongs to parent (or the caller). A body kept in memory
    // that passes kBodyLimit stops the transfer (see isTooLarge); close() stops every transfer.
    platform::HttpTransfer *start(const platform::HttpRequest &request, QObject *parent = nullptr);
    static bool isTooLarge(const platform::HttpTransfer &transfer);

    // One whole exchange; throws HttpFailure when no answer came, the body was too large or the
    // status was refused.
    QCoro::Task<platform::HttpResponse> send(SiteRequest request);

    // The failure a finished transfer's result stands for (no answer, too large, refused status), or
    // none when the answer is usable.
    static std::optional<HttpFailure> failureOf(const platform::HttpTransfer &transfer,
                                                const std::function<bool(int)> &acceptStatus = {});

    void close();
    bool isClosed() const { return m_closed; }
    // Handed to the page parses of the service's readers: stopParses() and close() stop them, and
    // their helper with what it holds.
    const platform::HtmlParseStop &parseStop() const { return m_parseStop; }
    // Handed to the readers of answers (JSON) on workers: stopParses(), close() and the client's
    // end stop them, and what they built is dropped.
    const platform::CancelToken &readStop() const { return m_readStop; }
    // Stops the page parses and answer reads under way; those started afterwards get a new stop.
    void stopParses();

private:
    platform::HttpClient *m_http;
    platform::HttpHeaders m_defaultHeaders;
    platform::CancelToken m_closeToken;
    platform::HtmlParseStop m_parseStop;
    platform::CancelToken m_readStop;
    QList<QPointer<platform::HttpTransfer>> m_live;
    bool m_closed = false;
};

} // namespace corvane::extractors
