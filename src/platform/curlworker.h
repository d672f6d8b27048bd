#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

// The libcurl side of HttpClient's file transfers. Internal to the platform layer: HttpTransfer
// makes one CurlJob per request it sends (a redirect is a new job) and keeps every rule of its own
// (redirects, ranges, files, time-outs) on its thread; the worker only moves bytes.
namespace corvane::platform::curl {

// What the worker reports to the job's owner, on the owner's thread.
enum class JobEvent { Head, Progress, Done };

// One request on the worker thread. The owner fills the request fields, submits it, and from then
// on talks to it only through resume() and stop(); the worker talks back through posted events.
class CurlJob : public std::enable_shared_from_this<CurlJob> {
public:
    // The request, set before submit() and never changed after.
    QByteArray url;
    QByteArray method = "GET"; // GET or HEAD
    QList<QByteArray> headerLines; // "Name: value"
    QByteArray acceptEncoding;     // empty: none offered (identity); else offered and decoded
    bool http2Allowed = true;

    // Owner side. The head is read once the Head event has come.
    struct Head {
        int status = 0;
        QByteArray reason;
        QList<std::pair<QByteArray, QByteArray>> headers;
        bool http2 = false;
    };
    Head head() const;
    // The body from here on goes to fd (-1: the first memoryLimit bytes are kept in memory). Until
    // this is called no body byte is taken from the connection.
    void resume(int fd, qint64 memoryLimit);
    // When this returns, the worker writes nothing more for this job and posts no further event.
    void stop();
    qint64 bodyBytes() const { return m_bytes.load(); }
    QByteArray memoryBody() const;
    // After Done: 0 on success, else curl's code; writeErrno when writing the file failed.
    int resultCode() const { return m_result; }
    QByteArray errorText() const { return m_errorText; }
    int writeErrno() const { return m_writeErrno; }

    // Events go to handler, called on owner's thread while owner lives.
    void setOwner(QObject *owner, std::function<void(JobEvent)> handler);

    // Worker side (curl's callbacks).
    size_t onHeader(const char *data, size_t length);
    size_t onBody(const char *data, size_t length);
    void onDone(int code, const char *text);
    // Reports bytes not reported yet once the interval allows; true while some remain unreported.
    bool flushProgress();

    // The worker's own: the easy handle, its header list and error text buffer.
    void *easy = nullptr;
    void *headerList = nullptr;
    char errorBuffer[256] = {};
    bool pausedOnBody = false;
    // The worker thread the job runs on, set by submit().
    void *worker = nullptr;

private:
    // With m_mutex held.
    void postLocked(JobEvent event);
    void postProgressLocked(qint64 nowMs);

    // m_mutex guards the state both threads read; m_writeMutex is held while body bytes are
    // written, and only the worker and stop() take it, so that a write that blocks (a stalled
    // disk) never holds up the owner's thread. Order: m_writeMutex before m_mutex.
    mutable std::mutex m_mutex;
    mutable std::mutex m_writeMutex;
    QObject *m_owner = nullptr;
    std::function<void(JobEvent)> m_handler;
    std::atomic<bool> m_stopped{false};
    // With m_writeMutex held.
    bool m_resumed = false;
    int m_fd = -1;
    qint64 m_memoryLimit = 0;
    QByteArray m_memory;
    Head m_head;
    Head m_building;
    bool m_headDone = false;
    std::atomic<qint64> m_bytes{0};
    std::atomic<bool> m_progressPending{false};
    qint64 m_progressAtMs = -1;
    qint64 m_progressBytes = 0;
    int m_result = 0;
    int m_writeErrno = 0;
    QByteArray m_errorText;
};

// Hands the job to a worker thread (started on first use): an idle one, else a new one up to six,
// else the least busy.
void submit(const std::shared_ptr<CurlJob> &job);

} // namespace corvane::platform::curl
