#include "platform/curlworker.h"

#include <QMetaObject>

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace corvane::platform::curl {

namespace {

// What one read from the connection may bring.
constexpr long kReceiveBuffer = 1024 * 1024;
// A file's bytes wait for its writer in up to kBlocks blocks of kBlockBytes: enough for the
// socket to keep going while a write takes its time, and 2 MiB a transfer at most. Six parts of
// one file take turns in its lock; fewer, larger writes hand it over less often.
constexpr size_t kBlockBytes = 512 * 1024;
constexpr int kBlocks = 4;
// A read that fits in the blocks but the one being filled: a connection that waits for this much
// room always gets it once the writer has caught up.
constexpr size_t kPauseLimit = (kBlocks - 1) * kBlockBytes;
// How long the bytes of a block that is not full may wait for more before they are written.
constexpr qint64 kPartialBlockMs = 10;
// Listeners want a count to show, not one event per read.
constexpr qint64 kProgressMs = 100;

// Writers into one file take turns here: the kernel lets one buffered write into a file go at a
// time anyway, and six parts' threads that meet in its lock spin there, at a core's cost, instead of
// sleeping. One lock per file (by its device and inode), so a write that stalls holds up no other
// file's; anything but a regular file (a pipe) gets none.
std::shared_ptr<std::mutex> fileWriteLock(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    static std::mutex guard;
    static std::map<std::pair<dev_t, ino_t>, std::weak_ptr<std::mutex>> locks;
    std::lock_guard held(guard);
    std::erase_if(locks, [](const auto &entry) { return entry.second.expired(); });
    std::weak_ptr<std::mutex> &known = locks[{info.st_dev, info.st_ino}];
    std::shared_ptr<std::mutex> lock = known.lock();
    if (!lock) {
        lock = std::make_shared<std::mutex>();
        known = lock;
    }
    return lock;
}

qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool startsWithNoCase(const QByteArray &line, const char *prefix)
{
    return line.startsWith(prefix) || line.toLower().startsWith(QByteArray(prefix).toLower());
}

// libcurl is opened by the first file transfer, not linked: a run that moves no file never loads it,
// nor what it brings along (GnuTLS, LDAP, RTMP, SSH), whose constructors run as they load: a few
// MiB of a start that had no use for them.
struct Library {
    CURLcode (*globalInit)(long) = nullptr;
    CURLM *(*multiInit)() = nullptr;
    CURLMcode (*multiCleanup)(CURLM *) = nullptr;
    CURLMcode (*multiWakeup)(CURLM *) = nullptr;
    CURLMcode (*multiPerform)(CURLM *, int *) = nullptr;
    CURLMsg *(*multiInfoRead)(CURLM *, int *) = nullptr;
    CURLMcode (*multiPoll)(CURLM *, curl_waitfd *, unsigned int, int, int *) = nullptr;
    CURLMcode (*multiAddHandle)(CURLM *, CURL *) = nullptr;
    CURLMcode (*multiRemoveHandle)(CURLM *, CURL *) = nullptr;
    CURL *(*easyInit)() = nullptr;
    CURLcode (*easySetopt)(CURL *, CURLoption, ...) = nullptr;
    CURLcode (*easyGetinfo)(CURL *, CURLINFO, ...) = nullptr;
    void (*easyCleanup)(CURL *) = nullptr;
    CURLcode (*easyPause)(CURL *, int) = nullptr;
    const char *(*easyStrerror)(CURLcode) = nullptr;
    curl_slist *(*slistAppend)(curl_slist *, const char *) = nullptr;
    void (*slistFreeAll)(curl_slist *) = nullptr;
    // Why it could not be used; empty once every function was found and curl set itself up.
    QByteArray failure;
};

const Library &library()
{
    static const Library loaded = [] {
        Library lib;
        void *handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char *why = dlerror();
            lib.failure = QByteArray("libcurl could not be loaded: ") + (why ? why : "not found");
            return lib;
        }
        const auto take = [&lib, handle](auto &slot, const char *name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(handle, name));
            if (!slot && lib.failure.isEmpty())
                lib.failure = QByteArray("libcurl has no ") + name;
        };
        take(lib.globalInit, "curl_global_init");
        take(lib.multiInit, "curl_multi_init");
        take(lib.multiCleanup, "curl_multi_cleanup");
        take(lib.multiWakeup, "curl_multi_wakeup");
        take(lib.multiPerform, "curl_multi_perform");
        take(lib.multiInfoRead, "curl_multi_info_read");
        take(lib.multiPoll, "curl_multi_poll");
        take(lib.multiAddHandle, "curl_multi_add_handle");
        take(lib.multiRemoveHandle, "curl_multi_remove_handle");
        take(lib.easyInit, "curl_easy_init");
        take(lib.easySetopt, "curl_easy_setopt");
        take(lib.easyGetinfo, "curl_easy_getinfo");
        take(lib.easyCleanup, "curl_easy_cleanup");
        take(lib.easyPause, "curl_easy_pause");
        take(lib.easyStrerror, "curl_easy_strerror");
        take(lib.slistAppend, "curl_slist_append");
        take(lib.slistFreeAll, "curl_slist_free_all");
        if (lib.failure.isEmpty() && lib.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            lib.failure = "libcurl could not set itself up";
        // Never closed: the pointers are used for the rest of the run.
        return lib;
    }();
    return loaded;
}

size_t headerCallback(char *data, size_t size, size_t count, void *job)
{
    return static_cast<CurlJob *>(job)->onHeader(data, size * count);
}

size_t bodyCallback(char *data, size_t size, size_t count, void *job)
{
    return static_cast<CurlJob *>(job)->onBody(data, size * count);
}

// One thread with one multi handle: connections to a host are kept and reused by the jobs it
// runs, and no job waits on the owner's event loop to move its bytes.
class Worker {
public:
    Worker()
    {
        m_multi = library().multiInit();
        m_thread = std::thread([this] { run(); });
    }

    ~Worker()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        library().multiWakeup(m_multi);
        m_thread.join();
        library().multiCleanup(m_multi);
    }

    enum class Command { Add,
                         Remove,
                         Resume };

    // Jobs handed to this worker and not ended yet.
    std::atomic<int> load{0};

    void queue(Command command, std::shared_ptr<CurlJob> job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_commands.emplace_back(command, std::move(job));
        }
        library().multiWakeup(m_multi);
    }

private:
    void run()
    {
        for (;;) {
            std::deque<std::pair<Command, std::shared_ptr<CurlJob>>> commands;
            {
                std::lock_guard lock(m_mutex);
                if (m_quit)
                    break;
                commands.swap(m_commands);
            }
            for (auto &[command, job] : commands) {
                switch (command) {
                case Command::Add:
                    add(job);
                    break;
                case Command::Remove:
                    remove(job, -1, nullptr);
                    break;
                case Command::Resume:
                    if (job->easy && job->pausedOnBody) {
                        job->pausedOnBody = false;
                        library().easyPause(static_cast<CURL *>(job->easy), CURLPAUSE_CONT);
                    }
                    break;
                }
            }
            int running = 0;
            library().multiPerform(m_multi, &running);
            int left = 0;
            while (CURLMsg *message = library().multiInfoRead(m_multi, &left)) {
                if (message->msg != CURLMSG_DONE)
                    continue;
                CurlJob *raw = nullptr;
                library().easyGetinfo(message->easy_handle, CURLINFO_PRIVATE, &raw);
                const CURLcode code = message->data.result;
                for (const auto &job : m_jobs) {
                    if (job.get() == raw) {
                        remove(job, code, job->errorBuffer[0] ? job->errorBuffer : library().easyStrerror(code));
                        break;
                    }
                }
            }
            // Bytes that came after the last report are reported once the interval is over, also
            // when nothing more arrives (a stall shows the count it stalled at).
            bool unreported = false;
            bool unwritten = false;
            for (const auto &job : m_jobs) {
                unreported = job->flushProgress() || unreported;
                unwritten = job->flushWrites() || unwritten;
            }
            // An idle worker sleeps until a command wakes it; bytes held back for a busy writer
            // are looked at again soon.
            const int waitMs = unwritten ? 5 : unreported   ? int(kProgressMs)
                                           : m_jobs.empty() ? 3600 * 1000
                                                            : 1000;
            library().multiPoll(m_multi, nullptr, 0, waitMs, nullptr);
        }
        for (const auto &job : std::unordered_set(m_jobs))
            remove(job, -1, nullptr);
    }

    void add(const std::shared_ptr<CurlJob> &job)
    {
        const Library &lib = library();
        CURL *easy = lib.easyInit();
        job->easy = easy;
        curl_slist *headers = nullptr;
        bool acceptGiven = false;
        for (const QByteArray &line : std::as_const(job->headerLines)) {
            headers = lib.slistAppend(headers, line.constData());
            acceptGiven = acceptGiven || startsWithNoCase(line, "accept:");
        }
        // curl offers "Accept: */*" of its own; the request goes out with the caller's headers only.
        if (!acceptGiven)
            headers = lib.slistAppend(headers, "Accept:");
        job->headerList = headers;
        lib.easySetopt(easy, CURLOPT_URL, job->url.constData());
        lib.easySetopt(easy, CURLOPT_PRIVATE, job.get());
        lib.easySetopt(easy, CURLOPT_ERRORBUFFER, job->errorBuffer);
        lib.easySetopt(easy, CURLOPT_HTTPHEADER, headers);
        lib.easySetopt(easy, CURLOPT_HEADERFUNCTION, headerCallback);
        lib.easySetopt(easy, CURLOPT_HEADERDATA, job.get());
        lib.easySetopt(easy, CURLOPT_WRITEFUNCTION, bodyCallback);
        lib.easySetopt(easy, CURLOPT_WRITEDATA, job.get());
        lib.easySetopt(easy, CURLOPT_NOSIGNAL, 1L);
        // Redirects, time-outs and cookies are the transfer's own business; nothing from the
        // environment (proxies, .netrc) changes where the request goes or what it carries.
        lib.easySetopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        lib.easySetopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        lib.easySetopt(easy, CURLOPT_PROXY, "");
        lib.easySetopt(easy, CURLOPT_NETRC, long(CURL_NETRC_IGNORED));
        lib.easySetopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        lib.easySetopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        lib.easySetopt(easy, CURLOPT_BUFFERSIZE, kReceiveBuffer);
        lib.easySetopt(easy, CURLOPT_HTTP_VERSION,
                       job->http2Allowed ? long(CURL_HTTP_VERSION_2TLS) : long(CURL_HTTP_VERSION_1_1));
        if (!job->acceptEncoding.isEmpty())
            lib.easySetopt(easy, CURLOPT_ACCEPT_ENCODING, job->acceptEncoding.constData());
        if (job->method == "HEAD")
            lib.easySetopt(easy, CURLOPT_NOBODY, 1L);
        m_jobs.insert(job);
        lib.multiAddHandle(m_multi, easy);
    }

    // Ends the job's handle: with a code when curl finished it (reported), -1 when it was stopped.
    void remove(const std::shared_ptr<CurlJob> &job, int code, const char *text)
    {
        if (!m_jobs.count(job))
            return;
        const Library &lib = library();
        auto *easy = static_cast<CURL *>(job->easy);
        lib.multiRemoveHandle(m_multi, easy);
        lib.easyCleanup(easy);
        lib.slistFreeAll(static_cast<curl_slist *>(job->headerList));
        job->easy = nullptr;
        job->headerList = nullptr;
        // Done is told once the file holds every byte received, by the job's writer when it has
        // one, so that a slow disk never holds up this thread's other transfers.
        job->endWrites(code, text);
        m_jobs.erase(job);
        --load;
    }

    CURLM *m_multi = nullptr;
    std::thread m_thread;
    std::mutex m_mutex;
    bool m_quit = false;
    std::deque<std::pair<Command, std::shared_ptr<CurlJob>>> m_commands;
    std::unordered_set<std::shared_ptr<CurlJob>> m_jobs; // the worker's own
};

// Receiving is the kernel's copying. Up to three threads receive for every transfer and reuse
// their connections: the six of a six-part transfer share them two by two, since a thread for
// each made them compete for the memory bus and cost more CPU for the same bytes. Each transfer
// writes its file on a thread of its own, and a transfer whose file can't keep up pauses its
// connection, so a stalled disk holds up only its own transfer.
class Pool {
public:
    static constexpr std::size_t kMaxWorkers = 3;

    Worker *pick()
    {
        std::lock_guard lock(m_mutex);
        Worker *best = nullptr;
        for (const auto &worker : workers) {
            if (worker->load == 0) {
                best = worker.get();
                break;
            }
            if (!best || worker->load < best->load)
                best = worker.get();
        }
        if ((!best || best->load > 0) && workers.size() < kMaxWorkers) {
            workers.push_back(std::make_unique<Worker>());
            best = workers.back().get();
        }
        ++best->load;
        return best;
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Worker>> workers;
};

Pool &pool()
{
    static Pool instance;
    return instance;
}

} // namespace

void submit(const std::shared_ptr<CurlJob> &job)
{
    if (const QByteArray &failure = library().failure; !failure.isEmpty()) {
        job->endWrites(CURLE_FAILED_INIT, failure.constData());
        return;
    }
    Worker *chosen = pool().pick();
    job->worker = chosen;
    chosen->queue(Worker::Command::Add, job);
}

CurlJob::Head CurlJob::head() const
{
    std::lock_guard lock(m_mutex);
    return m_head;
}

qint64 CurlJob::writtenBytes() const
{
    std::lock_guard writing(m_writeMutex);
    return m_bytes.load();
}

QByteArray CurlJob::memoryBody() const
{
    std::lock_guard lock(m_writeMutex);
    return m_memory;
}

void CurlJob::setOwner(QObject *owner, std::function<void(JobEvent)> handler)
{
    std::lock_guard lock(m_mutex);
    m_owner = owner;
    m_handler = std::move(handler);
}

void CurlJob::resume(int fd, qint64 memoryLimit, qint64 fileLimit)
{
    {
        std::lock_guard lock(m_writeMutex);
        if (m_stopped || m_resumed)
            return;
        m_fd = fd;
        m_fileLock = fd >= 0 ? fileWriteLock(fd) : nullptr;
        m_fileLimit = fileLimit;
        m_memoryLimit = memoryLimit;
        m_toFile = fd >= 0;
        m_resumed = true;
    }
    static_cast<Worker *>(worker)->queue(Worker::Command::Resume, shared_from_this());
}

void CurlJob::stop()
{
    {
        // Waits for a write in progress: after this no byte of this job reaches the file.
        std::lock_guard writing(m_writeMutex);
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            return;
        m_stopped = true;
        m_owner = nullptr;
        m_fd = -1;
    }
    {
        // Wakes curl's thread if it waits for a free block.
        std::lock_guard blocks(m_blocksMutex);
    }
    m_blocksChanged.notify_all();
    static_cast<Worker *>(worker)->queue(Worker::Command::Remove, shared_from_this());
}

void CurlJob::postLocked(JobEvent event)
{
    if (m_stopped || !m_owner)
        return;
    // Runs on the owner's thread, and not at all once the owner is gone (its posted events go
    // with it); a job stopped in the meantime reports nothing.
    QMetaObject::invokeMethod(
        m_owner,
        [self = shared_from_this(), event] {
            std::function<void(JobEvent)> handler;
            {
                std::lock_guard lock(self->m_mutex);
                if (self->m_stopped)
                    return;
                if (event == JobEvent::Progress)
                    self->m_progressPending = false;
                handler = self->m_handler;
            }
            handler(event);
        },
        Qt::QueuedConnection);
}

size_t CurlJob::onHeader(const char *data, size_t length)
{
    std::lock_guard lock(m_mutex);
    if (m_stopped)
        return 0;
    if (m_headDone)
        return length; // trailers
    QByteArray line(data, qsizetype(length));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.startsWith("HTTP/")) {
        // A status line starts each answer (an interim 1xx one among them).
        m_building = Head{};
        m_building.http2 = line.startsWith("HTTP/2");
        const QList<QByteArray> parts = line.split(' ');
        m_building.status = parts.value(1).toInt();
        const qsizetype reasonAt = line.indexOf(' ', line.indexOf(' ') + 1);
        if (reasonAt > 0)
            m_building.reason = line.mid(reasonAt + 1);
        return length;
    }
    if (line.isEmpty()) {
        if (m_building.status < 200)
            return length; // the end of an interim answer; the real one follows
        m_head = m_building;
        m_headDone = true;
        postLocked(JobEvent::Head);
        return length;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return length;
    const QByteArray name = line.left(colon).trimmed();
    const QByteArray value = line.mid(colon + 1).trimmed();
    // Repeated fields read as one, as the other backend hands them over.
    for (auto &[known, text] : m_building.headers) {
        if (known.compare(name, Qt::CaseInsensitive) == 0) {
            text += (name.compare("set-cookie", Qt::CaseInsensitive) == 0 ? "\n" : ", ") + value;
            return length;
        }
    }
    m_building.headers.emplaceBack(name, value);
    return length;
}

size_t CurlJob::onBody(const char *data, size_t length)
{
    if (m_stopped || m_writeFailed)
        return 0;
    if (!m_resumed) {
        // Nothing is written before the owner has judged the head.
        pausedOnBody = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // A file's bytes are queued without the write lock, which the writer holds while it writes.
    if (m_toFile)
        return queueForFile(data, length);
    std::lock_guard writing(m_writeMutex);
    if (m_stopped)
        return 0;
    if (m_memory.size() < m_memoryLimit)
        m_memory.append(data, qsizetype(qMin<qint64>(qint64(length), m_memoryLimit - m_memory.size())));
    m_bytes += qint64(length);
    std::lock_guard lock(m_mutex);
    postProgressLocked(steadyMs());
    return length;
}

size_t CurlJob::queueForFile(const char *data, size_t length)
{
    {
        std::lock_guard lock(m_blocksMutex);
        if (m_stopped || m_writeFailed)
            return 0;
        const size_t free = m_spare.size() + size_t(kBlocks - m_blocksMade);
        const size_t room = (m_current.data ? kBlockBytes - m_current.size : 0) + free * kBlockBytes;
        // The connection rests until the writer has made room; the writer wakes it.
        if (room < length && length <= kPauseLimit) {
            m_roomWanted = length;
            pausedOnBody = true;
            return CURL_WRITEFUNC_PAUSE;
        }
    }
    // Only a read larger than a paused connection could ever get room for waits here.
    size_t done = 0;
    while (done < length) {
        if (!m_current.data) {
            std::unique_lock lock(m_blocksMutex);
            m_blocksChanged.wait(lock, [this] {
                return !m_spare.empty() || m_blocksMade < kBlocks || m_stopped || m_writeFailed;
            });
            if (m_stopped || m_writeFailed)
                return 0;
            if (!m_spare.empty()) {
                m_current = std::move(m_spare.back());
                m_spare.pop_back();
            } else {
                m_current.data.reset(new char[kBlockBytes]);
                ++m_blocksMade;
            }
            m_current.size = 0;
            if (!m_writer.joinable())
                m_writer = std::thread([this] { writeBlocks(); });
        }
        const size_t take = std::min(kBlockBytes - m_current.size, length - done);
        std::memcpy(m_current.data.get() + m_current.size, data + done, take);
        m_current.size += take;
        done += take;
        // A full block goes at once; what a slow stream leaves in one goes from flushWrites().
        if (m_current.size == kBlockBytes) {
            std::lock_guard lock(m_blocksMutex);
            commitCurrentLocked();
        } else if (m_current.size == take) {
            m_currentSinceMs = steadyMs();
        }
    }
    return length;
}

void CurlJob::commitCurrentLocked()
{
    m_filled.push_back(std::move(m_current));
    m_current = Block{};
    m_blocksChanged.notify_all();
}

bool CurlJob::flushWrites()
{
    if (m_current.size == 0)
        return false;
    // A block that fills as fast as the writer writes is left to fill: many small writes cost
    // more than the wait.
    if (!m_writerIdle || steadyMs() - m_currentSinceMs < kPartialBlockMs)
        return true;
    std::lock_guard lock(m_blocksMutex);
    commitCurrentLocked();
    return false;
}

void CurlJob::writeBlocks()
{
    std::unique_lock lock(m_blocksMutex);
    for (;;) {
        m_writerIdle = m_filled.empty();
        m_blocksChanged.wait(lock, [this] { return !m_filled.empty() || m_writesEnding; });
        if (m_filled.empty())
            break;
        m_writerIdle = false;
        Block block = std::move(m_filled.front());
        m_filled.pop_front();
        lock.unlock();
        writeToFile(block.data.get(), block.size);
        lock.lock();
        block.size = 0;
        m_spare.push_back(std::move(block));
        m_blocksChanged.notify_all();
        if (m_roomWanted > 0 && (m_spare.size() + size_t(kBlocks - m_blocksMade)) * kBlockBytes >= m_roomWanted) {
            m_roomWanted = 0;
            if (std::shared_ptr<CurlJob> self = weak_from_this().lock()) {
                lock.unlock();
                static_cast<Worker *>(worker)->queue(Worker::Command::Resume, std::move(self));
                lock.lock();
            }
        }
    }
    const int code = m_doneCode;
    const QByteArray text = m_doneText;
    lock.unlock();
    if (code >= 0)
        onDone(code, text.isNull() ? nullptr : text.constData());
}

bool CurlJob::writeToFile(const char *data, size_t length)
{
    std::lock_guard writing(m_writeMutex);
    // A stopped job's blocks are dropped: after stop() nothing reaches the file.
    if (m_stopped || m_fd < 0 || m_writeFailed)
        return false;
    bool past = false;
    if (m_fileLimit >= 0 && m_bytes.load() + qint64(length) > m_fileLimit) {
        // Only what fits; the rest is another's, and the job ends here.
        length = size_t(qMax<qint64>(0, m_fileLimit - m_bytes.load()));
        past = true;
    }
    {
        std::unique_lock<std::mutex> file;
        if (m_fileLock)
            file = std::unique_lock(*m_fileLock);
        size_t done = 0;
        while (done < length) {
            const ssize_t wrote = ::write(m_fd, data + done, length - done);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0) {
                m_writeErrno = wrote < 0 ? errno : ENOSPC;
                m_writeFailed = true;
                return false;
            }
            done += size_t(wrote);
        }
    }
    m_bytes += qint64(length);
    if (past) {
        m_pastLimit = true;
        m_writeFailed = true;
        return false;
    }
    std::lock_guard lock(m_mutex);
    postProgressLocked(steadyMs());
    return true;
}

void CurlJob::endWrites(int code, const char *text)
{
    if (!m_writer.joinable()) {
        if (code >= 0)
            onDone(code, text);
        return;
    }
    std::lock_guard lock(m_blocksMutex);
    if (m_current.size > 0)
        commitCurrentLocked();
    m_doneCode = code;
    m_doneText = text ? QByteArray(text) : QByteArray();
    m_writesEnding = true;
    m_blocksChanged.notify_all();
}

CurlJob::~CurlJob()
{
    if (!m_writer.joinable())
        return;
    {
        std::lock_guard lock(m_blocksMutex);
        m_writesEnding = true;
    }
    m_blocksChanged.notify_all();
    if (m_writer.get_id() == std::this_thread::get_id())
        m_writer.detach();
    else
        m_writer.join();
}

void CurlJob::postProgressLocked(qint64 nowMs)
{
    if (m_progressPending || m_bytes == m_progressBytes)
        return;
    if (m_progressAtMs >= 0 && nowMs - m_progressAtMs < kProgressMs)
        return;
    m_progressAtMs = nowMs;
    m_progressBytes = m_bytes;
    m_progressPending = true;
    postLocked(JobEvent::Progress);
}

bool CurlJob::flushProgress()
{
    std::lock_guard lock(m_mutex);
    if (m_stopped)
        return false;
    postProgressLocked(steadyMs());
    return m_bytes != m_progressBytes;
}

void CurlJob::onDone(int code, const char *text)
{
    std::lock_guard lock(m_mutex);
    m_result = code;
    m_errorText = text ? QByteArray(text) : QByteArray();
    postLocked(JobEvent::Done);
}

} // namespace corvane::platform::curl
