#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// The libcurl side of HttpClient's file transfers. Internal to the platform layer: HttpTransfer
// makes one CurlJob per request it sends (a redirect is a new job) and keeps every rule of its own
// (redirects, ranges, files, time-outs) on its thread; the worker only moves bytes.
namespace corvane::platform::curl {

// What the worker reports to the job's owner, on the owner's thread.
enum class JobEvent { Head,
                      Progress,
                      Done };

// One request on the worker thread. The owner fills the request fields, submits it, and from then
// on talks to it only through resume() and stop(); the worker talks back through posted events.
class CurlJob : public std::enable_shared_from_this<CurlJob> {
public:
    ~CurlJob();

    // The request, set before submit() and never changed after.
    QByteArray url;
    QByteArray method = "GET";     // GET or HEAD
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
    // The body from here on goes to fd (-1: the first memoryLimit bytes are kept in memory), at most
    // fileLimit bytes of it (-1: all): the first byte past that is written nowhere and ends the job
    // (pastLimit). Until this is called no body byte is taken from the connection.
    void resume(int fd, qint64 memoryLimit, qint64 fileLimit = -1);
    // When this returns, the worker writes nothing more for this job and posts no further event.
    void stop();
    qint64 bodyBytes() const { return m_bytes.load(); }
    // The bytes the file holds: waits for a write in progress, whose bytes reach the file before
    // its count does (for a caller that stores the count, at the quit; a stalled disk holds it up).
    qint64 writtenBytes() const;
    QByteArray memoryBody() const;
    // After Done: 0 on success, else curl's code; writeErrno when writing the file failed.
    int resultCode() const { return m_result; }
    QByteArray errorText() const { return m_errorText; }
    int writeErrno() const { return m_writeErrno; }
    bool pastLimit() const { return m_pastLimit.load(); }

    // Events go to handler, called on owner's thread while owner lives.
    void setOwner(QObject *owner, std::function<void(JobEvent)> handler);

    // Worker side (curl's callbacks).
    size_t onHeader(const char *data, size_t length);
    size_t onBody(const char *data, size_t length);
    void onDone(int code, const char *text);
    // Reports bytes not reported yet once the interval allows; true while some remain unreported.
    bool flushProgress();
    // Hands a block that is only partly filled, once it has waited a little, to an idle writer;
    // true while bytes received are still waiting for one.
    bool flushWrites();
    // Once curl is done with the job: the bytes received are written (or dropped, when stopped),
    // and then, with a code of 0 or more, Done is told.
    void endWrites(int code, const char *text);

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

    // Bytes for the file: curl's thread copies each read into a block and goes on receiving while
    // the job's writer thread writes the blocks in order, so the socket and the disk each keep a
    // core busy instead of taking turns on one.
    struct Block {
        std::unique_ptr<char[]> data;
        size_t size = 0;
    };
    size_t queueForFile(const char *data, size_t length);
    void commitCurrentLocked();
    void writeBlocks();
    bool writeToFile(const char *data, size_t length);

    // With m_blocksMutex held, apart from m_current, which only curl's thread touches.
    std::mutex m_blocksMutex;
    std::condition_variable m_blocksChanged;
    std::deque<Block> m_filled;
    std::vector<Block> m_spare;
    Block m_current;
    qint64 m_currentSinceMs = 0;
    int m_blocksMade = 0;
    size_t m_roomWanted = 0; // what a paused connection's read needs
    bool m_writesEnding = false;
    int m_doneCode = -1;
    QByteArray m_doneText;
    std::atomic<bool> m_writerIdle{false};
    std::atomic<bool> m_writeFailed{false};
    std::thread m_writer;

    // m_mutex guards the state both threads read; m_writeMutex is held while body bytes are
    // written, and only the worker, the writer, stop() and writtenBytes() take it, so that a write
    // that blocks (a stalled disk) holds up the owner's thread only where it asks for that. Order: m_writeMutex before m_mutex;
    // m_blocksMutex is never held with either.
    mutable std::mutex m_mutex;
    mutable std::mutex m_writeMutex;
    QObject *m_owner = nullptr;
    std::function<void(JobEvent)> m_handler;
    std::atomic<bool> m_stopped{false};
    // Set once, with m_writeMutex held; curl's thread reads them without it.
    std::atomic<bool> m_resumed{false};
    std::atomic<bool> m_toFile{false};
    // With m_writeMutex held. m_fileLock is taken inside it, by the write alone.
    int m_fd = -1;
    std::shared_ptr<std::mutex> m_fileLock;
    qint64 m_fileLimit = -1;
    std::atomic<bool> m_pastLimit{false};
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

// Hands the job to a worker thread (started on first use): an idle one, else a new one up to three,
// else the least busy.
void submit(const std::shared_ptr<CurlJob> &job);

} // namespace corvane::platform::curl
