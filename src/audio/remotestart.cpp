/*
 * Starts an online track and watches that it really sounds. A start looks for a downloaded copy
 * first, then opens a stream from a prefetched or newly resolved link, and turns to fetching the
 * whole file when the stream stalls or cannot be opened. The load generation from the hooks ties
 * the steps together: after a wait the code compares it and drops out once a newer load has begun.
 * A guard timer restarts a stream that claims to play without moving, and the prefetch fills the
 * link table that later starts take from.
 */
#include "audio/remotestart.h"

#include "audio/audiomanagerinternal.h"
#include "audio/videositedomains.h"
#include "platform/clockwait.h"
#include "platform/httpclient.h"
#include "platform/logging.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace corvane::audio {

using detail::describe;
using detail::detach;
using detail::isStale;
using detail::seconds;
using platform::MediaPlayer;
using platform::MediaSource;
using platform::ProcessingState;

namespace {

constexpr qint64 kResolveMs = 35000;
constexpr qint64 kAttemptMs = 25000;
// The race limit also bounds the second attempt: it joins at 7 s and the race ends at 30 s, so it
// gets at most 23 s of its own 25 s.
constexpr qint64 kAttemptBDelayMs = 7000;
constexpr qint64 kRaceMs = 30000;
constexpr qint64 kHedgeMs = 1500;
// playPreparedRemote spends these in turn, 4 s for progress, 3 s for readiness and 3 s for
// progress again, so a silent stream is given up after about 10 s.
constexpr qint64 kFirstAudibleMs = 4000;
constexpr qint64 kReadyMs = 3000;
constexpr qint64 kSecondAudibleMs = 3000;
constexpr qint64 kSlowStartMs = 17000;
// Longer than those 10 s of waiting, so the guard judges a stream after the normal start has had
// its chance.
constexpr qint64 kGuardMs = 15000;
constexpr qint64 kRestartPauseMs = 250;
constexpr qint64 kLocalReloadMs = 6000;
constexpr int kDownloadConnectMs = 30000;
// How far the position must move before a stream counts as audible: a start at 30000 ms needs
// 30700 ms.
constexpr qint64 kAudibleStepMs = 700;
constexpr qint64 kPrefetchResolveMs = 30000;
constexpr qint64 kPrefetchWindowMs = 30LL * 60 * 1000;

// Why a fallback download failed, in the terms its handling needs.
class DownloadFailure : public std::exception {
public:
    // The kind decides what follows a failure: FileClosed ends quietly, ExpiredUrl earns one retry
    // with a new link, and Other is reported as a failed start.
    enum class Kind {
        FileClosed, // the file could not be written (superseded, disk trouble)
        ExpiredUrl, // the stream URL's signature ran out: 403, 410, or the connection dropped
        Other,
    };
    DownloadFailure(Kind kind, QString message)
        : m_kind(kind)
        , m_text(message.toUtf8())
    {
    }
    Kind kind() const { return m_kind; }
    const char *what() const noexcept override { return m_text.constData(); }

private:
    Kind m_kind;
    // Holds the UTF-8 bytes that what() points into, so the pointer stays valid as long as the
    // exception object does.
    QByteArray m_text;
};

// Rethrows the stored exception to learn its type, so the pointer must not be null. Exceptions of
// other types, such as an AudioError from opening the file, count as Other and get no retry.
DownloadFailure::Kind downloadFailureKind(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const DownloadFailure &e) {
        return e.kind();
    } catch (...) {
        return DownloadFailure::Kind::Other;
    }
}

// Two ways of setting one stream, raced: the first that opens wins.
struct SourceRace {
    platform::Completion<std::optional<QString>> done; // none: opened; else the last error
    // Attempts that have failed so far; the race is lost at the second one.
    int failures = 0;
    platform::TimerHandle attemptB;
    platform::TimerHandle overall;

    // Cancels both timers, so a second attempt that has not begun yet stays away once the stream
    // is open.
    void succeed()
    {
        attemptB.cancel();
        overall.cancel();
        done.complete(std::nullopt);
    }
    void fail(const QString &error)
    {
        // The first failure is just counted and its text dropped. If attempt A fails at 2 s, the
        // race stays open until attempt B has had its turn from 7 s on, and B's error is the one
        // reported.
        if (++failures < 2)
            return;
        attemptB.cancel();
        overall.cancel();
        done.complete(error);
    }
};

// Runs beside its caller without being awaited, so it takes its arguments by value and shares
// ownership of the race. The player is held through a QPointer because it may be deleted before
// the attempt gets its turn.
QCoro::Task<void> runSourceAttempt(QPointer<MediaPlayer> player, MediaSource source, qint64 startMs, std::shared_ptr<SourceRace> race,
                                   QObject *context, bool logFailure)
{
    if (!player) {
        race->fail(QStringLiteral("the player is gone"));
        co_return;
    }
    QCoro::Task<platform::Status> loading = player->load(std::move(source), startMs);
    const std::optional<platform::Status> status = co_await platform::withTimeout(std::move(loading), kAttemptMs, context);
    // An empty optional means the time ran out, while a status that is not ok carries the player's
    // own error.
    if (status && status->ok()) {
        race->succeed();
        co_return;
    }
    const QString error = status ? status->error().message : QStringLiteral("no answer within 25 s");
    // An attempt that fails after the race was decided is not worth a warning.
    if (logFailure && !race->done.isComplete())
        qCWarning(lcAudio).noquote() << "setAudioSource attempt failed:" << error;
    race->fail(error);
}

} // namespace

// The player and the queue are kept by reference and must outlive this object.
RemoteStart::RemoteStart(MediaPlayer &player, const PlayQueue &queue, Sources sources, PlaybackHooks hooks, QObject *context)
    : m_player(player)
    , m_queue(queue)
    , m_sources(std::move(sources))
    , m_hooks(std::move(hooks))
    , m_context(context)
{
}

// The guard's callback uses this object, so it must not fire after the object is gone.
RemoteStart::~RemoteStart() { m_remoteStartGuardTimer.cancel(); }

// A newer load can begin during any co_await, so the loading steps repeat this check afterwards,
// before they touch the player or the hooks. The exception unwinds the old load, and callers tell
// it from a real error with isStale.
void RemoteStart::throwIfStale(int generation) const
{
    if (generation != m_hooks.loadGeneration())
        throw StaleAudioLoadException();
}

// --- Links, headers and the download cache ---

QString RemoteStart::sourceUrlForRemoteTrack(const LibraryTrack &track)
{
    // For this kind the reference is turned into a watch link; for the other kinds it is used as
    // the link itself.
    if (track.kind == LibraryTrackKind::Youtube)
        return VideoSiteDomains::watchUrl(track.ref);
    return track.ref;
}

platform::HttpHeaders RemoteStart::remoteHeadersFor(const QString &streamUrl)
{
    // A link that strict parsing rejects has an empty host and gets no special headers.
    const QString host = QUrl(streamUrl, QUrl::StrictMode).host().toLower();
    const auto &site = VideoSiteDomains::kTable;
    if (!host.isEmpty() && (host.contains(site.streamDomain) || host.contains(site.mainDomain) || host.contains(site.imageDomain)))
        return {{"User-Agent", "com.google.android.apps.youtube.vr.oculus/1.56.21 (Linux; U; Android 12; GB) gzip"},
                {"Accept", "*/*"},
                {"Connection", "keep-alive"}};
    return {};
}

quint64 RemoteStart::stableTrackHash(const QString &trackId)
{
    // FNV-1a over the id's UTF-8 bytes: the same number in every run and on every platform.
    quint64 hash = 14695981039346656037ULL;
    for (const char byte : trackId.toUtf8()) {
        // The cast to an unsigned byte matters where char is signed: 0xC3, the first byte of an
        // accented e, would otherwise widen to a number with all its upper bits set and change the
        // hash. The multiplication wraps at 64 bits, as the algorithm expects.
        hash ^= quint64(quint8(byte));
        hash *= 1099511628211ULL;
    }
    return hash;
}

// The hash written in decimal gives a valid file name whatever characters the id contains. Copies
// are found again by this name alone, so a change to the hash or the folder would leave the
// existing ones unused.
QString RemoteStart::audioCacheFileFor(const QString &trackId) const
{
    return m_sources.paths->appDataDir() + QStringLiteral("/yt_audio_cache/") + QString::number(stableTrackHash(trackId))
           + QStringLiteral(".m4a");
}

// The size must exceed the minimum, so an empty or very small file is treated as missing and
// fetched again.
bool RemoteStart::isCachedAudioFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > kCachedAudioMinBytes;
}

// --- Stream operations ---

QCoro::Task<ResolvedAudio> RemoteStart::resolveWithin(QString link, qint64 timeoutMs)
{
    QCoro::Task<ResolvedAudio> resolving = m_sources.resolve(link);
    std::optional<ResolvedAudio> resolved = co_await platform::withTimeout(std::move(resolving), timeoutMs, m_context);
    // No value means the time ran out; an error of the resolver itself passes through as its own
    // exception.
    if (!resolved)
        throw AudioError(QStringLiteral("resolving the link took longer than %1 s").arg(timeoutMs / 1000));
    co_return *resolved;
}

// Returns once one of two attempts has opened the stream, and throws the last error when both fail
// or the race limit is reached. The caller must check the load generation afterwards, because that
// is not done here.
QCoro::Task<void> RemoteStart::setRemoteUrl(MediaPlayer &player, QString streamUrl, qint64 startMs)
{
    const platform::HttpHeaders headers = remoteHeadersFor(streamUrl);
    startMs = qMax<qint64>(0, startMs);
    const QUrl url(streamUrl, QUrl::StrictMode);
    // The wait can outlast the player, so it is reached through a QPointer from here on.
    QPointer<MediaPlayer> target(&player);
    auto race = std::make_shared<SourceRace>();
    race->overall = platform::Clock::instance().singleShot(kRaceMs, m_context, [race] {
        race->attemptB.cancel();
        race->done.complete(QStringLiteral("the source could not be set within 30 s"));
    });
    // Attempt A starts playing as soon as it can; the preloading attempt B only joins after 7 s.
    race->attemptB = platform::Clock::instance().singleShot(kAttemptBDelayMs, m_context, [this, target, url, headers, startMs, race] {
        if (!race->done.isComplete())
            runSourceAttempt(target, MediaSource::network(url, headers, true), startMs, race, m_context, false);
    });
    // Not awaited on purpose: the attempt runs on while this coroutine waits for the outcome of
    // the race.
    runSourceAttempt(target, MediaSource::network(url, headers, false), startMs, race, m_context, true);
    const std::optional<QString> error = co_await race->done.wait();
    // A value is the error text; an empty optional means that the stream is open.
    if (error)
        throw AudioError(*error);
    if (target)
        co_await detail::forceStartPosition(*target, startMs);
}

// True as soon as the position has moved far enough past the expected start, or the player has
// completed, which covers an item too short to move that far. Running out of time gives false, not
// an exception.
QCoro::Task<bool> RemoteStart::waitForAudibleProgress(MediaPlayer &player, qint64 expectedStartMs, qint64 timeoutMs)
{
    QPointer<MediaPlayer> target(&player);
    const auto advanced = [target, expectedStartMs] {
        return target
               && (target->processingState() == ProcessingState::Completed || target->positionMs() >= expectedStartMs + kAudibleStepMs);
    };
    // The signals report changes, so progress made before they are connected has to be noticed
    // here.
    if (advanced())
        co_return true;
    platform::Completion<bool> done;
    const QMetaObject::Connection moved = QObject::connect(&player, &MediaPlayer::positionChanged, m_context, [advanced, done](qint64) mutable {
        if (advanced())
            done.complete(true);
    });
    const QMetaObject::Connection ended = QObject::connect(&player, &MediaPlayer::processingStateChanged, m_context, [advanced, done](ProcessingState) mutable {
        if (advanced())
            done.complete(true);
    });
    platform::TimerHandle timer = platform::Clock::instance().singleShot(timeoutMs, m_context, [done]() mutable { done.complete(false); });
    const bool result = co_await done.wait();
    // The connections belong to the long-lived context, not to this call, so they would pile up
    // with each wait if they were not removed.
    timer.cancel();
    QObject::disconnect(moved);
    QObject::disconnect(ended);
    co_return result;
}

QCoro::Task<void> RemoteStart::waitUntilReady(MediaPlayer &player)
{
    // Completed counts as ready, since a very short item may be over before it is looked at.
    const auto ready = [](ProcessingState state) { return state == ProcessingState::Ready || state == ProcessingState::Completed; };
    if (ready(player.processingState()))
        co_return;
    platform::Completion<bool> done;
    const QMetaObject::Connection changed =
        QObject::connect(&player, &MediaPlayer::processingStateChanged, m_context, [ready, done](ProcessingState state) mutable {
            if (ready(state))
                done.complete(true);
        });
    platform::TimerHandle timer = platform::Clock::instance().singleShot(kReadyMs, m_context, [done]() mutable { done.complete(false); });
    const bool result = co_await done.wait();
    timer.cancel();
    QObject::disconnect(changed);
    // Unlike the wait for progress this one throws on timeout; playPreparedRemote catches that and
    // lets its last wait decide.
    if (!result)
        throw AudioError(QStringLiteral("the player was not ready within 3 s"));
}

// Starts an opened stream and tells whether it sounds. False stands for a stop, a deleted player
// or silence, so callers check the load generation before they act on it.
QCoro::Task<bool> RemoteStart::playPreparedRemote(MediaPlayer &player, LibraryTrack track, qint64 expectedStartMs)
{
    if (m_hooks.stopRequested())
        co_return false;
    QPointer<MediaPlayer> target(&player);
    player.setVolume(1);
    co_await detail::forceStartPosition(player, expectedStartMs);
    if (m_hooks.stopRequested() || !target)
        co_return false;
    if (!player.playing())
        player.play();
    // The guard reads the position and state of the main player, so it is not armed for another
    // one.
    if (&player == &m_player)
        startRemoteAudibilityGuard(track);
    const bool audible = co_await waitForAudibleProgress(player, expectedStartMs, kFirstAudibleMs);
    // A user who paused accounts for the missing progress, so this counts as a successful start
    // and sets off no fallback.
    if (audible || m_hooks.userPaused())
        co_return true;
    std::exception_ptr notReady;
    try {
        co_await waitUntilReady(player);
    } catch (...) {
        notReady = std::current_exception(); // the later wait decides
    }
    if (!target)
        co_return false;
    // Stop and pause are asked about again because seconds may have passed; without that the call
    // would override a pause made meanwhile.
    if (!m_hooks.stopRequested() && !m_hooks.userPaused() && !player.playing())
        player.play();
    const bool late = co_await waitForAudibleProgress(player, expectedStartMs, kSecondAudibleMs);
    co_return late;
}

// Kept for the recovery, which can reopen the same link without resolving it again.
void RemoteStart::rememberActiveRemote(const QString &trackId, const QString &streamUrl)
{
    m_activeRemoteTrackId = trackId;
    m_activeRemoteUrl = streamUrl;
}

void RemoteStart::clearActiveRemote()
{
    m_activeRemoteTrackId.reset();
    m_activeRemoteUrl.reset();
    // Resetting the attempts as well gives the next remote track its own retry.
    cancelRemoteStartGuard(true);
}

void RemoteStart::resetRemoteStartGuardForTrack(const QString &trackId)
{
    m_remoteStartGuardTimer.cancel();
    // A guard callback compares its own number with this one, so raising it disarms a callback
    // that the cancelled timer might still deliver.
    ++m_remoteStartGuardGeneration;
    m_remoteStartGuardTrackId = trackId;
    m_remoteStartGuardAttempts = 0;
    m_remoteStartGuardPositionMs = 0;
}

// Keeps the resolving state for a stream that is slow but may still come. The wait starts at the
// present position, so 700 ms of movement from here is enough.
void RemoteStart::clearResolvingWhenRemoteStarts(const QString &trackId)
{
    const qint64 fromMs = m_player.positionMs();
    detach(
        [this, trackId, fromMs]() -> QCoro::Task<void> {
            QPointer<QObject> self(m_context);
            co_await waitForAudibleProgress(m_player, fromMs, kSlowStartMs);
            // The result of the wait is not looked at: the state is cleared on progress and after
            // 17 s alike. If another track has become the active one, the state is that track's
            // and stays.
            if (self && m_activeRemoteTrackId == trackId)
                m_hooks.setResolving(false);
        },
        "the slow-start wait");
}

// --- Online start ---

QCoro::Task<void> RemoteStart::start(LibraryTrack track, int generation, qint64 startMs)
{
    // From here on the start position is never negative.
    startMs = qMax<qint64>(0, startMs);
    const QString trackId = track.id();
    // The track is shown before anything is loaded, so the display does not wait for the network.
    m_hooks.showTrack(track);
    resetRemoteStartGuardForTrack(trackId);
    if (co_await playCachedCopy(track, generation, startMs))
        co_return;

    m_hooks.setResolving(true);
    // Shared with the hedge's timer callback, which sets it when it begins a download. This
    // coroutine reads it later to avoid asking for a second one.
    auto hedgeStarted = std::make_shared<bool>(false);
    platform::TimerHandle hedge;
    std::exception_ptr failure;
    try {
        const Opened opened = co_await openStream(track, generation, startMs);
        throwIfStale(generation);
        rememberActiveRemote(trackId, opened.streamUrl);
        m_hooks.enhanceTrack(track);
        // A length reported with the link is preferred; without one the hook works from the track
        // instead.
        if (opened.sourceDurationMs) {
            const qint64 known = *opened.sourceDurationMs;
            m_hooks.clipToSourceLength(known, trackId);
        } else {
            m_hooks.applyKnownLength(track);
        }
        m_hooks.clipToCatalogue(track);
        // Armed after the stream has opened, so the 1.5 s measure the start of playback and not
        // the resolving.
        hedge = armHedge(track, generation, hedgeStarted, opened.streamUrl);

        const bool audible = co_await playPreparedRemote(m_player, track, startMs);
        // Cancelled before the check below can throw, as the outcome of the start is known by now.
        hedge.cancel();
        throwIfStale(generation);
        if (audible) {
            if (generation == m_hooks.loadGeneration())
                m_hooks.setResolving(false);
        } else {
            // Silence is no error here: the stream stays loaded and may still begin while the
            // download runs, and whichever is ready is used.
            clearResolvingWhenRemoteStarts(trackId);
            if (*hedgeStarted) {
                qCInfo(lcAudio) << "streaming stalled but parallel download hedge already in flight — not starting a second download.";
            } else {
                const QString url = opened.streamUrl;
                detach([this, generation, url, track] { return maybeFallbackToDownload(generation, url, track, false); }, "the download fallback");
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // An exception can leave the try block with the hedge still armed, and its download would then
    // compete with the one from fetchInstead.
    hedge.cancel();
    if (!failure)
        co_return;
    // C++ allows no co_await inside a catch handler, which is why the failure is stored first and
    // dealt with here.
    co_await fetchInstead(failure, track, generation);
}

// True means that the track plays from disk. False, for a missing or unplayable copy, sends the
// caller on to the stream, and a stale load leaves as an exception so that it does not go on to
// the network.
QCoro::Task<bool> RemoteStart::playCachedCopy(LibraryTrack track, int generation, qint64 startMs)
{
    // A copy downloaded earlier plays from disk, without any request.
    const QString cacheFile = audioCacheFileFor(track.id());
    if (!isCachedAudioFile(cacheFile))
        co_return false;
    const QString title = track.title.value_or(QString()).trimmed();
    std::exception_ptr failure;
    try {
        throwIfStale(generation);
        qCInfo(lcAudio).noquote() << QStringLiteral("cache HIT pre-resolve for \"%1\" — playing %2 bytes from disk")
                                         .arg(title)
                                         .arg(QFileInfo(cacheFile).size());
        co_await m_player.stop();
        throwIfStale(generation);
        m_hooks.clearDurationOverride();
        const platform::Status opened = co_await m_player.load(MediaSource::file(cacheFile), startMs);
        // Checked before the status, so that a load interrupted by a newer one counts as stale and
        // not as a broken file.
        throwIfStale(generation);
        if (!opened.ok())
            throw AudioError(opened.error().message);
        m_player.setVolume(1);
        m_player.play();
        if (generation == m_hooks.loadGeneration())
            m_hooks.setResolving(false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        m_hooks.enhanceTrack(track);
        m_hooks.applyKnownLength(track);
        m_hooks.clipToFileHeader(cacheFile);
        m_hooks.clipToCatalogue(track);
        co_return true;
    }
    // A newer load has taken over, so falling through to the remote path would disturb it.
    if (isStale(failure))
        std::rethrow_exception(failure);
    qCWarning(lcAudio).noquote() << QStringLiteral("cache pre-check failed (%1); continuing with remote path").arg(describe(failure));
    co_return false;
}

// Opens the stream in up to two rounds: first with a prefetched or resolved link, then with a
// newly resolved one. A failure in the second round goes to start(), which turns to the download.
QCoro::Task<RemoteStart::Opened> RemoteStart::openStream(LibraryTrack track, int generation, qint64 startMs)
{
    const QString trackId = track.id();
    const QString source = sourceUrlForRemoteTrack(track);
    Opened opened;
    if (const auto prefetched = m_prefetchedStreamUrls.constFind(trackId); prefetched != m_prefetchedStreamUrls.constEnd()) {
        opened.streamUrl = *prefetched;
        // A prefetched link is used once. Removing it before the attempt keeps a link that does
        // not work from being offered to the next start.
        m_prefetchedStreamUrls.remove(trackId);
        opened.sourceDurationMs = m_sources.cachedDurationFor(source);
    } else {
        const ResolvedAudio resolved = co_await resolveWithin(source, kResolveMs);
        throwIfStale(generation);
        opened.streamUrl = resolved.streamUrl;
        opened.sourceDurationMs = resolved.durationMs;
    }
    throwIfStale(generation);

    std::exception_ptr setFailure;
    try {
        co_await setRemoteUrl(m_player, opened.streamUrl, startMs);
        throwIfStale(generation);
        co_await primeRemoteStartBuffer();
        throwIfStale(generation);
    } catch (...) {
        setFailure = std::current_exception();
    }
    if (!setFailure)
        co_return opened;
    // A stale load must not resolve again or stop the player, which belongs to the newer load.
    if (isStale(setFailure))
        std::rethrow_exception(setFailure);
    qCWarning(lcAudio).noquote() << "cached remote load failed, resolving fresh:" << describe(setFailure);
    // Without this the source could answer with the same link that has just failed.
    m_sources.forget(source);
    const ResolvedAudio fresh = co_await resolveWithin(source, kResolveMs);
    throwIfStale(generation);
    co_await m_player.stop();
    opened.streamUrl = fresh.streamUrl;
    co_await setRemoteUrl(m_player, opened.streamUrl, startMs);
    throwIfStale(generation);
    co_await primeRemoteStartBuffer();
    throwIfStale(generation);
    co_return opened;
}

platform::TimerHandle RemoteStart::armHedge(const LibraryTrack &track, int generation, std::shared_ptr<bool> started, QString streamUrl)
{
    // The hedge: a stream not playing past 1 s at 1.5 s starts the download beside it.
    const QString trackId = track.id();
    return platform::Clock::instance().singleShot(kHedgeMs, m_context, [this, generation, trackId, track, started, streamUrl] {
        // The timer may fire after the user has moved on, so both the load and the queue's current
        // entry must still be the ones it was armed for.
        if (generation != m_hooks.loadGeneration() || !m_queue.currentMatchesId(trackId))
            return;
        if (m_player.playing() && m_player.positionMs() > 1000 && m_player.processingState() == ProcessingState::Ready)
            return;
        *started = true;
        const QString url = streamUrl;
        detach([this, generation, url, track] { return maybeFallbackToDownload(generation, url, track, false); }, "the download hedge");
    });
}

// Runs after a stream failed to open. When it gets a fresh link it returns normally, so start()
// counts as done and the download reports its own outcome through the hooks; otherwise the first
// failure is passed on.
QCoro::Task<void> RemoteStart::fetchInstead(std::exception_ptr failure, LibraryTrack track, int generation)
{
    if (isStale(failure)) {
        qCInfo(lcAudio).noquote() << QStringLiteral("remote load for %1 became stale; ignoring late result.").arg(track.id());
        std::rethrow_exception(failure);
    }
    // The stream could not be started: the whole file is fetched instead, from a fresh link.
    if (generation == m_hooks.loadGeneration())
        m_hooks.setResolving(false);
    std::optional<ResolvedAudio> fresh;
    try {
        fresh = co_await resolveWithin(sourceUrlForRemoteTrack(track), kResolveMs);
    } catch (...) {
        // The error of this second resolve is dropped, because the failure that led here tells the
        // caller more.
        fresh.reset();
    }
    if (!fresh || generation != m_hooks.loadGeneration())
        std::rethrow_exception(failure);
    const QString url = fresh->streamUrl;
    detach([this, generation, url, track] { return maybeFallbackToDownload(generation, url, track, false); }, "the download fallback");
}

// --- Download fallback ---

QCoro::Task<qint64> RemoteStart::downloadTrackAudio(QString streamUrl, QString trackId, QString cacheFile)
{
    if (const auto running = m_fallbackDownloads.constFind(trackId); running != m_fallbackDownloads.constEnd()) {
        const platform::SharedCompletion<qint64> shared = *running;
        const qint64 joined = co_await shared.wait();
        co_return joined;
    }
    platform::SharedCompletion<qint64> shared;
    // Registered before the transfer begins, so that a request made while it runs finds it and
    // does not write to the same .part file.
    m_fallbackDownloads.insert(trackId, shared);
    QPointer<QObject> self(m_context);
    platform::completeFrom(runDownload(streamUrl, cacheFile), shared);
    std::exception_ptr failure;
    qint64 bytes = 0;
    try {
        bytes = co_await shared.wait();
    } catch (...) {
        failure = std::current_exception();
    }
    // Removes the entry only if it is still this transfer's, and does so after a failure too; a
    // failed entry left behind would hand its old error to the retry.
    if (self && m_fallbackDownloads.value(trackId) == shared)
        m_fallbackDownloads.remove(trackId);
    if (failure)
        std::rethrow_exception(failure);
    co_return bytes;
}

QCoro::Task<qint64> RemoteStart::runDownload(QString streamUrl, QString cacheFile)
{
    // Written as .part and renamed when whole, so that a cut-short download never counts as cached.
    const QString part = cacheFile + QStringLiteral(".part");
    platform::HttpRequest request;
    request.url = QUrl(streamUrl, QUrl::StrictMode);
    request.headers = {{"User-Agent", "Mozilla/5.0 (Linux; Android 10) AppleWebKit/537.36"}};
    request.connectTimeoutMs = kDownloadConnectMs;
    request.saveToFile = part;
    request.identityEncoding = true;
    QCoro::Task<platform::HttpResult> fetching = m_sources.http->fetch(std::move(request));
    const platform::HttpResult result = co_await std::move(fetching);
    // Each failure after the fetch removes the partial file, so nothing of it is left for the next
    // try.
    const auto drop = [part] { QFile::remove(part); };
    if (!result.ok()) {
        drop();
        const platform::HttpError &error = result.error();
        if (error.code == platform::HttpError::Code::File)
            throw DownloadFailure(DownloadFailure::Kind::FileClosed, error.message);
        // A dropped connection or a host that is not found is handled like an expired link, which
        // gives it the one retry with a newly resolved address.
        if (error.code == platform::HttpError::Code::Network || error.code == platform::HttpError::Code::HostNotFound)
            throw DownloadFailure(DownloadFailure::Kind::ExpiredUrl, QStringLiteral("connection closed: ") + error.message);
        throw DownloadFailure(DownloadFailure::Kind::Other, error.message);
    }
    const int status = result.value().status;
    // Any 2xx answer is accepted. 403 and 410 mean that the link no longer works and a new one may
    // help, while a 404 or 500 ends the fallback.
    if (status < 200 || status > 299) {
        drop();
        throw DownloadFailure(status == 403 || status == 410 ? DownloadFailure::Kind::ExpiredUrl : DownloadFailure::Kind::Other,
                              QStringLiteral("Download HTTP %1").arg(status));
    }
    QFile written(part);
    if (!written.open(QIODevice::ReadOnly)) {
        drop();
        throw DownloadFailure(DownloadFailure::Kind::FileClosed, written.errorString());
    }
    // A playlist of segments is no audio file: keeping it would play as a broken track.
    const bool playlist = written.peek(16).trimmed().startsWith("#EXTM3U");
    const qint64 bytes = written.size();
    // Closed before the file is removed or renamed, which some platforms refuse while it is open.
    written.close();
    if (playlist) {
        drop();
        throw DownloadFailure(DownloadFailure::Kind::Other, QStringLiteral("the answer is an HLS playlist, not an audio file"));
    }
    // QFile::rename does not replace an existing file, so an old one, for example a copy too small
    // to count as cached, has to go first.
    QFile::remove(cacheFile);
    if (!QFile::rename(part, cacheFile)) {
        drop();
        throw DownloadFailure(DownloadFailure::Kind::FileClosed, QStringLiteral("the downloaded file could not be put in place"));
    }
    co_return bytes;
}

QCoro::Task<void> RemoteStart::switchToDownloadedFile(int generation, QString file, LibraryTrack track, bool afterDownload)
{
    co_await m_player.stop();
    // Stop and load both suspend, so the generation is checked after each, before this load
    // changes the player any further.
    throwIfStale(generation);
    m_hooks.clearDurationOverride();
    // No start position: playback starts again at 0:00.
    const platform::Status opened = co_await m_player.load(MediaSource::file(file), 0);
    throwIfStale(generation);
    if (!opened.ok())
        throw AudioError(opened.error().message);
    m_player.setVolume(1);
    // If the user paused during the download, the file is loaded but stays silent until play is
    // asked for.
    if (!m_hooks.userPaused())
        m_player.play();
    if (generation == m_hooks.loadGeneration())
        m_hooks.setResolving(false);
    m_hooks.applyKnownLength(track);
    m_hooks.clipToFileHeader(file);
    if (afterDownload) {
        const QString artist = track.artist.value_or(QString()).trimmed();
        const QString title = track.title.value_or(QString()).trimmed();
        const QString trackId = track.id();
        m_hooks.clipToCatalogue(track);
    }
}

// The common entry of the hedge, the fallback after a stall and the retry. It runs detached from
// the start, so it first checks that the track is still wanted, and it handles its failures here
// instead of throwing them.
QCoro::Task<void> RemoteStart::maybeFallbackToDownload(int generation, QString streamUrl, LibraryTrack track, bool isRetry)
{
    const QString trackId = track.id();
    const QString title = track.title.value_or(QString()).trimmed();
    if (generation != m_hooks.loadGeneration() || !m_queue.currentMatchesId(trackId))
        co_return;
    // The stream may have recovered between the decision and this point. More than 1 s of position
    // in the Ready state counts as playing, and the download is then not begun.
    if (m_player.playing() && m_player.positionMs() > 1000 && m_player.processingState() == ProcessingState::Ready) {
        qCInfo(lcAudio).noquote() << QStringLiteral("streaming recovered before fallback fired — skipping download (position %1s)")
                                         .arg(seconds(m_player.positionMs()));
        co_return;
    }
    qCInfo(lcAudio).noquote() << QStringLiteral("streaming stalled — falling back to download-and-play for \"%1\"").arg(title);
    m_hooks.setResolving(true);
    const QString cacheFile = audioCacheFileFor(trackId);
    platform::Paths::ensureDir(QFileInfo(cacheFile).absolutePath());

    QPointer<QObject> self(m_context);
    std::exception_ptr failure;
    try {
        co_await playDownloaded(generation, streamUrl, track, cacheFile);
    } catch (...) {
        failure = std::current_exception();
    }
    // The context may be gone after the wait, and no member may be used in that case. A stale load
    // ends without a word, since the newer one reports for itself.
    if (!failure || !self || isStale(failure))
        co_return;
    co_await handleFallbackFailure(failure, generation, track, isRetry);
}

QCoro::Task<void> RemoteStart::playDownloaded(int generation, QString streamUrl, LibraryTrack track, QString cacheFile)
{
    const QString trackId = track.id();
    const QString title = track.title.value_or(QString()).trimmed();
    QPointer<QObject> self(m_context);
    // An earlier hedge or fallback may have finished the file already, and it is then used without
    // a request.
    if (isCachedAudioFile(cacheFile)) {
        qCInfo(lcAudio).noquote() << QStringLiteral("cache HIT for \"%1\" — reusing %2 bytes from %3")
                                         .arg(title)
                                         .arg(QFileInfo(cacheFile).size())
                                         .arg(cacheFile);
        throwIfStale(generation);
        if (m_queue.currentMatchesId(trackId))
            co_await switchToDownloadedFile(generation, cacheFile, track, false);
    } else {
        const qint64 bytes = co_await downloadTrackAudio(streamUrl, trackId, cacheFile);
        // Checked before any member is used, because the download can outlast the object.
        if (!self)
            co_return;
        throwIfStale(generation);
        // The user has moved to another track, so the player is left alone.
        if (!m_queue.currentMatchesId(trackId)) {
            // The file stays for the next play of the track.
        } else if (m_player.playing() && m_player.processingState() == ProcessingState::Ready && m_player.positionMs() > 5000) {
            qCInfo(lcAudio).noquote()
                << QStringLiteral("streaming recovered DURING download — keeping streaming playback at %1s; cached %2 bytes will "
                                  "speed up the next play of this track.")
                       .arg(seconds(m_player.positionMs()))
                       .arg(bytes);
            // The stream has caught up and the file is not needed now, but the resolving state set
            // before the download still has to be cleared.
            if (generation == m_hooks.loadGeneration())
                m_hooks.setResolving(false);
        } else {
            qCInfo(lcAudio).noquote() << QStringLiteral("download complete (%1 bytes) — switching player to local file").arg(bytes);
            co_await switchToDownloadedFile(generation, cacheFile, track, true);
        }
    }
}

QCoro::Task<void> RemoteStart::handleFallbackFailure(std::exception_ptr failure, int generation, LibraryTrack track, bool isRetry)
{
    const QString trackId = track.id();
    QPointer<QObject> self(m_context);
    const DownloadFailure::Kind kind = downloadFailureKind(failure);
    // The file could not be written or put in place. A new link would not change that, so the
    // resolving state is cleared and no failed start is reported.
    if (kind == DownloadFailure::Kind::FileClosed) {
        qCWarning(lcAudio) << "download fallback aborted (file handle closed — likely superseded by newer track or hot reload)";
        if (generation == m_hooks.loadGeneration())
            m_hooks.setResolving(false);
        co_return;
    }
    // The retry passes isRetry as true, so a second expired link takes the other branch and the
    // chain ends there.
    if (kind == DownloadFailure::Kind::ExpiredUrl && !isRetry) {
        qCWarning(lcAudio).noquote() << QStringLiteral("download fallback failed with expired-URL signature (%1) — re-resolving and "
                                                       "retrying once")
                                            .arg(describe(failure));
        std::exception_ptr retryFailure;
        try {
            const QString source = sourceUrlForRemoteTrack(track);
            m_sources.forget(source);
            const ResolvedAudio fresh = co_await resolveWithin(source, kResolveMs);
            throwIfStale(generation);
            if (m_queue.currentMatchesId(trackId))
                co_await maybeFallbackToDownload(generation, fresh.streamUrl, track, true);
            // The nested call deals with its own failure, so nothing is left to report here.
            co_return;
        } catch (...) {
            retryFailure = std::current_exception();
        }
        if (!self || isStale(retryFailure))
            co_return;
        qCWarning(lcAudio).noquote() << "re-resolve retry failed:" << describe(retryFailure);
    } else {
        qCWarning(lcAudio).noquote() << "download fallback failed:" << describe(failure);
    }
    // After a newer load has begun, neither its resolving state nor its result may be touched.
    if (generation == m_hooks.loadGeneration()) {
        m_hooks.setResolving(false);
        m_hooks.startFailed();
    }
}

// --- Start guard ---

void RemoteStart::startRemoteAudibilityGuard(const LibraryTrack &track)
{
    if (track.isLocalFile())
        return;
    const QString trackId = track.id();
    // The count belongs to one track, so a different id starts again from zero.
    if (m_remoteStartGuardTrackId != trackId) {
        m_remoteStartGuardTrackId = trackId;
        m_remoteStartGuardAttempts = 0;
    }
    // A track gets one retry.
    if (m_remoteStartGuardAttempts >= 1)
        return;
    m_remoteStartGuardTimer.cancel();
    const int guardGeneration = ++m_remoteStartGuardGeneration;
    // The base for the later comparison, and also the position from which a retry restarts the
    // stream.
    m_remoteStartGuardPositionMs = m_player.positionMs();
    m_remoteStartGuardTimer = platform::Clock::instance().singleShot(
        kGuardMs, m_context, [this, guardGeneration, trackId] { handleRemoteStartGuard(guardGeneration, trackId); });
}

void RemoteStart::handleRemoteStartGuard(int guardGeneration, const QString &trackId)
{
    const std::optional<LibraryTrack> current = m_queue.currentTrack();
    // Each arming, reset and cancel raises the generation, so a callback with an older number has
    // nothing left to judge.
    if (guardGeneration != m_remoteStartGuardGeneration || !current)
        return;
    const LibraryTrack track = *current;
    // A paused player is silent for a good reason and must not be restarted.
    if (track.id() != trackId || track.isLocalFile() || !m_player.playing())
        return;
    // 700 ms of movement since arming proves the start: from 30000 ms to 30700 ms is enough. The
    // attempt count is kept.
    if (m_player.positionMs() - m_remoteStartGuardPositionMs >= kAudibleStepMs) {
        cancelRemoteStartGuard(false);
        return;
    }
    // Still buffering: the stream is on its way, not silent.
    if (m_player.processingState() != ProcessingState::Ready)
        return;
    // Counted before the restart, which arms the guard again through playPreparedRemote; the count
    // keeps that from going on without end.
    ++m_remoteStartGuardAttempts;
    qCWarning(lcAudio) << "remote stream did not become audible; retrying";
    if (m_hooks.stopRequested())
        return;
    const qint64 positionMs = m_remoteStartGuardPositionMs;
    const int generation = m_hooks.loadGeneration();
    // The lambda is itself a coroutine and is destroyed at the end of this statement. Its values
    // are therefore passed as parameters, which are copied into the coroutine's frame, while
    // captures would be gone at the first resume.
    [](RemoteStart *self, LibraryTrack track, qint64 positionMs, int generation) -> QCoro::Task<void> {
        std::exception_ptr failure;
        QCoro::Task<void> restarting = self->recoverRemoteTrack(track, positionMs, generation);
        try {
            co_await std::move(restarting);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            qCWarning(lcAudio).noquote() << "remote audibility retry failed:" << describe(failure);
    }(this, track, positionMs, generation);
}

// Disarms the guard. With resetAttempts the track is forgotten too, so its next start may retry
// again; without it a retry already used stays used.
void RemoteStart::cancelRemoteStartGuard(bool resetAttempts)
{
    m_remoteStartGuardTimer.cancel();
    ++m_remoteStartGuardGeneration;
    if (resetAttempts) {
        m_remoteStartGuardTrackId.reset();
        m_remoteStartGuardAttempts = 0;
        m_remoteStartGuardPositionMs = 0;
    }
}

// --- Recovery ---

QCoro::Task<void> RemoteStart::restartRemoteOnce(LibraryTrack track, QString streamUrl, qint64 positionMs, int generation)
{
    co_await setRemoteUrl(m_player, streamUrl, positionMs);
    co_await primeRemoteStartBuffer();
    if (m_hooks.stopRequested() || generation != m_hooks.loadGeneration()) {
        // The source opened above belongs to a start that nobody wants any more, so it is stopped
        // before the stale exception ends the recovery.
        co_await m_player.stop();
        throw StaleAudioLoadException();
    }
    // A later recovery of the track then begins with the link that has just opened.
    rememberActiveRemote(track.id(), streamUrl);
    const bool audible = co_await playPreparedRemote(m_player, track, 0);
    if (m_hooks.stopRequested() || generation != m_hooks.loadGeneration()) {
        co_await m_player.stop();
        throw StaleAudioLoadException();
    }
    if (audible)
        m_hooks.setResolving(false);
    else
        clearResolvingWhenRemoteStarts(track.id());
}

// Restarts a silent stream in up to two rounds, first with the link in use and then with a fresh
// one. Being stopped or overtaken ends it quietly, and a failure of the second round is passed on
// to the guard, which logs it.
QCoro::Task<void> RemoteStart::recoverRemoteTrack(LibraryTrack track, qint64 positionMs, int generation)
{
    const auto gone = [this, generation] { return m_hooks.stopRequested() || generation != m_hooks.loadGeneration(); };
    if (gone())
        co_return;
    QPointer<QObject> self(m_context);
    const QString trackId = track.id();
    const QString source = sourceUrlForRemoteTrack(track);
    std::exception_ptr failure;
    try {
        m_hooks.setResolving(true);
        co_await m_player.stop();
        co_await platform::afterMs(kRestartPauseMs, m_context);
        // The object is checked before gone(), because that lambda reaches the hooks through it.
        if (!self || gone())
            co_return;
        QString streamUrl;
        // The remembered link is used only for the same track; otherwise the address is resolved
        // as in a normal start.
        if (m_activeRemoteTrackId == trackId && m_activeRemoteUrl && !m_activeRemoteUrl->isEmpty()) {
            streamUrl = *m_activeRemoteUrl;
        } else {
            const ResolvedAudio resolved = co_await resolveWithin(source, kResolveMs);
            streamUrl = resolved.streamUrl;
        }
        if (!self || gone())
            co_return;
        co_await restartRemoteOnce(track, streamUrl, positionMs, generation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self || isStale(failure) || gone())
        co_return;
    std::exception_ptr second;
    try {
        // The link in use may be the cause, so the source has to forget it before it is asked
        // again.
        m_sources.forget(source);
        const ResolvedAudio fresh = co_await resolveWithin(source, kResolveMs);
        if (!self || gone())
            co_return;
        co_await m_player.stop();
        co_await restartRemoteOnce(track, fresh.streamUrl, positionMs, generation);
    } catch (...) {
        second = std::current_exception();
    }
    if (!second || !self || isStale(second))
        co_return;
    // Both rounds have failed, so the resolving state set at the beginning must not stay on.
    m_hooks.setResolving(false);
    qCWarning(lcAudio).noquote() << "remote recovery failed:" << describe(second);
    std::rethrow_exception(second);
}

// --- Prefetch ---

void RemoteStart::maybePrefetchNext(const QList<LibraryTrack> &tracks, int index, std::optional<qint64> durationMs)
{
    // The last track has no successor: with 5 tracks, index 4 ends here. A negative index is
    // turned away before it is used.
    if (tracks.isEmpty() || index < 0 || index + 1 >= tracks.size())
        return;
    const LibraryTrack next = tracks.at(index + 1);
    // A local file next: nothing to resolve, and the track after it is not looked at either.
    if (next.isLocalFile())
        return;
    // Without a length the remaining time is unknown, and a link fetched far too early could
    // expire before its use.
    if (!durationMs)
        return;
    const qint64 position = m_player.positionMs();
    const qint64 remaining = *durationMs - position;
    // With 40 minutes left nothing is fetched yet; at 30 minutes the window opens. A position past
    // the stated length gives a negative rest and is skipped.
    if (remaining < 0 || remaining > kPrefetchWindowMs)
        return;
    prefetchRemoteTrack(next, index + 1);
    const int after = index + 2;
    // From the middle of the track on, the one after next is fetched too: with 240000 ms this
    // begins at 120000 ms. Doubling the position avoids the rounding of a division.
    if (*durationMs > 0 && position * 2 >= *durationMs && after < tracks.size() && !tracks.at(after).isLocalFile())
        prefetchRemoteTrack(tracks.at(after), after);
}

void RemoteStart::prefetchRemoteTrack(const LibraryTrack &track, int index)
{
    const QString id = track.id();
    // This may be asked repeatedly while a track plays, so a link that is ready or on its way is
    // not requested again.
    if (track.isLocalFile() || m_prefetchedStreamUrls.contains(id) || m_prefetchInFlight.contains(id))
        return;
    // Marked before the task starts, so that a further call in the meantime sees it.
    m_prefetchInFlight.insert(id);
    detach([this, track, index] { return runPrefetch(track, index); }, "the prefetch");
}

QCoro::Task<void> RemoteStart::runPrefetch(LibraryTrack track, int index)
{
    QPointer<QObject> self(m_context);
    const QString id = track.id();
    std::exception_ptr failure;
    std::optional<ResolvedAudio> resolved;
    QCoro::Task<ResolvedAudio> resolving = m_sources.resolve(sourceUrlForRemoteTrack(track));
    try {
        resolved = co_await platform::withTimeout(std::move(resolving), kPrefetchResolveMs, m_context);
        if (!resolved)
            throw AudioError(QStringLiteral("resolving the link took longer than 30 s"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A failed prefetch is just logged, as the start of the track resolves the link itself when
    // none is stored.
    if (failure) {
        qCWarning(lcAudio).noquote() << QStringLiteral("prefetch failed for %1: %2").arg(id, describe(failure));
    } else if (index < m_queue.tracks().size() && m_queue.tracks().value(index).id() == id) {
        // Kept only while the queue still holds the track where it was.
        m_prefetchedStreamUrls.insert(id, resolved->streamUrl);
        // Hands the source the whole result as well, since openStream asks it for the cached
        // length when it takes a prefetched link.
        m_sources.prime(*resolved);
    }
    // Cleared after success and failure alike, or a track whose prefetch failed once would not be
    // tried again.
    m_prefetchInFlight.remove(id);
}

} // namespace corvane::audio
