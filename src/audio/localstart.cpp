/*
 * Opens a local file on the player in up to three ways, and restarts a file at a position when
 * asked. Both coroutines compare the generation they were given with the hooks' current one, so
 * that a load which has been overtaken does not start playback: start throws for it, while reload
 * ends without an error. The hooks hear of the file before the first attempt, and again once an
 * attempt has opened it.
 */
#include "audio/localstart.h"

#include "audio/audiomanagerinternal.h"
#include "platform/clockwait.h"

#include <QFileInfo>
#include <QPointer>

namespace corvane::audio {

using platform::MediaSource;

namespace {

constexpr qint64 kRestartPauseMs = 250;
// The time-out message in reload spells this limit out as 6 s, so the two have to change together.
constexpr qint64 kLocalReloadMs = 6000;

} // namespace

LocalStart::LocalStart(platform::MediaPlayer &player, const PlayQueue &queue, PlaybackHooks hooks, QObject *context)
    : m_player(player)
    , m_queue(queue)
    , m_hooks(std::move(hooks))
    , m_context(context)
{
}

MediaSource LocalStart::sourceForAttempt(int attempt, const QString &file)
{
    switch (attempt) {
    case 1:
        return MediaSource::file(file, MediaSource::Kind::FilePath);
    case 2:
        return MediaSource::file(file, MediaSource::Kind::FileUrl);
    default:
        return MediaSource::file(file, MediaSource::Kind::FileDemuxer);
    }
}

void LocalStart::throwIfStale(int generation) const
{
    if (generation != m_hooks.loadGeneration())
        throw StaleAudioLoadException();
}

QCoro::Task<void> LocalStart::start(QString file, int generation, qint64 startMs)
{
    m_hooks.showFile(file);
    // Tested after showFile, so the hook has already been given the file when a missing one fails
    // the load, but the player has not been touched yet.
    if (file.isEmpty() || !QFileInfo::exists(file))
        throw AudioError(QStringLiteral("No such file: ") + file);

    co_await platform::nextTurn(m_context);
    QString lastError;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (attempt > 1) {
            co_await platform::nextTurn(m_context);
            // Attempt 2 waits 200 ms and attempt 3 waits 400 ms, so a load that fails three times
            // spends 600 ms in these pauses.
            co_await platform::afterMs(attempt == 2 ? 200 : 400, m_context);
            // A stop or a newer load during the pause leaves the player alone from here on.
            throwIfStale(generation);
        }
        co_await m_player.stop();
        throwIfStale(generation);
        const MediaSource source = sourceForAttempt(attempt, file);
        const platform::Status opened = co_await m_player.load(source, startMs);
        throwIfStale(generation);
        if (!opened.ok()) {
            lastError = opened.error().message;
            qCWarning(lcAudio).noquote() << "local-file load attempt" << attempt << "failed for" << file << ":" << lastError;
            // A failed open is what leads to the next attempt; an exception, such as the stale
            // one, leaves the coroutine at once.
            continue;
        }
        co_await detail::forceStartPosition(m_player, startMs);
        throwIfStale(generation);
        m_hooks.enhanceFile(file);
        if (const std::optional<LibraryTrack> track = m_queue.currentTrack())
            m_hooks.applyKnownLength(*track);
        m_hooks.clipToFileHeader(file);
        // Comes last, so the position has been forced and the length and clipping hooks have run
        // before playback begins.
        m_player.play();
        co_return;
    }
    // Reached after three failed opens: the message is that of attempt 3, and the earlier ones are
    // found in the log.
    throw AudioError(lastError);
}

QCoro::Task<void> LocalStart::reload(QString file, qint64 positionMs, int generation)
{
    QPointer<QObject> context(m_context);
    co_await m_player.stop();
    co_await platform::afterMs(kRestartPauseMs, m_context);
    // The context is tested first, so the hooks are not called once it is gone.
    if (!context || m_hooks.stopRequested() || generation != m_hooks.loadGeneration())
        co_return;
    QCoro::Task<platform::Status> opening = m_player.load(MediaSource::file(file), positionMs);
    const std::optional<platform::Status> loaded = co_await platform::withTimeout(std::move(opening), kLocalReloadMs, m_context);
    if (!loaded)
        throw AudioError(QStringLiteral("the file did not open within 6 s"));
    if (!loaded->ok())
        throw AudioError(loaded->error().message);
    // Opening can take seconds, in which a stop or a newer load may have come, so both are tested
    // again before playing.
    if (generation == m_hooks.loadGeneration() && !m_hooks.stopRequested())
        m_player.play();
    else
        co_await m_player.stop();
}

} // namespace corvane::audio
