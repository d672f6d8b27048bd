#pragma once

#include "videosite/errors.h"
#include "videosite/json.h"
#include "videosite/site.h"

#include "platform/canceltoken.h"
#include "platform/readstop.h"
#include "platform/clockdelay.h"
#include "platform/httpclient.h"
#include "platform/logging.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace corvane::videosite {

// The one HTTP client that every member of a Sorvex shares. Adds the site's default headers, turns
// error statuses into the exception family where asked, and refuses all work once closed; close()
// also cancels every request in flight.
class YoutubeHttpClient : public QObject {
    Q_OBJECT
public:
    // Bodies larger than this fail as malformed: no page or manifest of the site comes near it.
    static constexpr qint64 kBodyLimit = 64 * 1024 * 1024;

    explicit YoutubeHttpClient(std::unique_ptr<platform::HttpClient> inner, QObject *parent = nullptr);
    ~YoutubeHttpClient() override;

    // A client for one operation over this one's connection: it closes, with every request and
    // read it has in flight, when operation is cancelled or this client closes, and nothing else
    // closes with it. The run of failures that lengthens the retry pauses is this one's.
    std::unique_ptr<YoutubeHttpClient> forOperation(const platform::CancelToken &operation) const;

    bool isClosed() const { return m_closed; }
    void close();

    // The funnel: the closed check, the default headers, the log line, the exchange. A transfer
    // failure is a NetworkError; one caused by close() an HttpClientClosedException.
    // bodyLimit (at most kBodyLimit) is what this answer may take; past it a FormatError.
    QCoro::Task<platform::HttpResponse> send(platform::HttpRequest request, qint64 bodyLimit = kBodyLimit);

    QCoro::Task<platform::HttpResponse> get(const QUrl &url, const platform::HttpHeaders &headers = {}, bool validate = false);
    QCoro::Task<platform::HttpResponse> head(const QUrl &url, const platform::HttpHeaders &headers = {});
    QCoro::Task<platform::HttpResponse> post(const QUrl &url, const QByteArray &body, const platform::HttpHeaders &headers = {},
                                             qint64 bodyLimit = kBodyLimit);
    QCoro::Task<QString> getString(const QUrl &url, const platform::HttpHeaders &headers = {}, qint64 bodyLimit = kBodyLimit);
    QCoro::Task<QString> postString(const QUrl &url, const Json &body, const platform::HttpHeaders &headers = {});
    QCoro::Task<std::optional<qint64>> getContentLength(const QUrl &url);
    QCoro::Task<Json> sendPost(const Json &data, const platform::HttpHeaders &headers = {});
    QCoro::Task<Json> sendContinuation(const QString &token, const platform::HttpHeaders &headers = {});

    // Fails with the family member that the status (or the anti-abuse page) calls for.
    void validateResponse(const platform::HttpRequest &request, const platform::HttpResponse &response) const;

    // The fixed context of every browse request.
    static Json browseContext();
    static QString decodeBody(const platform::HttpResponse &response);

    const platform::CancelToken &closeToken() const { return m_closeToken; }
    // Stopped by close(): every read of an answer (a page parse, a manifest, a caption track) takes
    // it, so a client closed while one runs ends that read at once.
    const platform::ReadStop &readStop() const { return m_readStop; }

    // The pause before retrying after failure: 500 ms, but a host that cannot be reached (one
    // network failure after another, whichever operation met them) waits twice as long each time,
    // up to kLongestRetryPauseMs, so that nested and parallel retries never poll it. Any exchange
    // that completes ends the run of failures.
    static constexpr qint64 kRetryPauseMs = 500;
    static constexpr qint64 kLongestRetryPauseMs = 32000;
    qint64 retryPauseAfter(const std::exception_ptr &failure);

private:
    void checkOpen() const;

    YoutubeHttpClient(std::shared_ptr<platform::HttpClient> inner, std::nullptr_t);

    std::shared_ptr<platform::HttpClient> m_inner;
    platform::CancelToken m_closeToken;
    platform::ReadStop m_readStop;
    bool m_closed = false;
    // Shared with the operations' clients: one run of failures, whichever of them met it.
    std::shared_ptr<int> m_unreachableRun = std::make_shared<int>(0);
};

// Log lines live outside coroutines: GCC 12 cannot name the function inside one.
void logRetry(const std::exception_ptr &failure);
void logRequest(const platform::HttpRequest &request);

// Runs op, repeating recoverable failures within a budget of 5 (costs: request limit 2, fatal 3,
// unplayable 5, anything else recoverable 1) with the client's pauses (500 ms, longer for an
// unreachable host) on the installed Clock. A defect
// fails at once; a closed client turns the next recoverable failure into HttpClientClosedException;
// a spent budget rethrows the last failure as it was.
template <typename T>
QCoro::Task<T> retry(YoutubeHttpClient *client, std::function<QCoro::Task<T>()> op)
{
    int budget = 5;
    for (;;) {
        std::exception_ptr failure;
        try {
            QCoro::Task<T> attempt = op();
            T value = co_await attempt;
            co_return value;
        } catch (const HttpClientClosedException &) {
            // The client may have gone with its owner while the attempt ran: nothing of it is touched.
            throw;
        } catch (...) {
            failure = std::current_exception();
        }
        const int cost = retryCostOf(failure);
        if (cost < 0)
            std::rethrow_exception(failure);
        if (client->isClosed())
            throw HttpClientClosedException();
        logRetry(failure);
        budget -= cost;
        if (budget <= 0)
            std::rethrow_exception(failure);
        platform::ClockDelay pause{client->retryPauseAfter(failure), client, client->closeToken()};
        co_await pause;
    }
}

} // namespace corvane::videosite
