/*
 * Moves a playing video's sound to the application's audio engine and back. Tracks built from
 * files or links go through playOn(), which turns a refusal into an empty pointer, so that both
 * ways of starting fail without an exception. While the video is parked, its change signal
 * triggers the muting and pausing, and the timeline is read from the engine. The session adds the
 * flags, the generation counter and the shared restore that let a switch-off, an exit and a
 * running restore meet in order. A missing engine reads as not playing, at position 0, with an
 * empty queue.
 */
#include "video/backgroundplaybridge.h"

#include "audio/audiomanager.h"
#include "i18n/mediastrings.h"
#include "platform/videoplayer.h"
#include "storage/filenaming.h"
#include "video/logging.h"
#include "videosite/site.h"

#include <QUrl>
#include <QUrlQuery>

namespace corvane::video {

namespace {

const QString kBackgroundArtist = QStringLiteral("Background play");

// Asks exists() first, so that a mere query or a stop does not go to instance() when there is no
// manager. Callers must test the result for null.
audio::AudioManager *engine() { return audio::AudioManager::exists() ? &audio::AudioManager::instance() : nullptr; }

// The tracks on the audio engine from position (ms; 0: the start): the engine when it took them,
// none when it is missing or refused.
QCoro::Task<QPointer<audio::AudioManager>> playOn(QList<audio::LibraryTrack> tracks, int startIndex,
                                                  audio::QueueRunner::TrackOptions options, qint64 positionMs)
{
    // The manager can be destroyed while playTracks() is awaited. The QPointer then turns null,
    // and the caller receives an empty pointer instead of a dangling one.
    QPointer<audio::AudioManager> manager(engine());
    if (!manager)
        co_return QPointer<audio::AudioManager>();
    // Zero and negative positions leave initialPositionMs as the options came in.
    if (positionMs > 0)
        options.initialPositionMs = positionMs;
    try {
        auto playing = manager->runner().playTracks(std::move(tracks), startIndex, options);
        co_await std::move(playing);
    } catch (const std::exception &e) {
        qCInfo(lcVideo).noquote() << "background play not started:" << QString::fromUtf8(e.what());
        co_return QPointer<audio::AudioManager>();
    }
    co_return manager;
}

} // namespace

QString BackgroundPlayBridge::titleOf(const QString &file)
{
    return storage::FileNaming::baseNameOf(storage::FileNaming::fileNameOf(file));
}

audio::LibraryTrack BackgroundPlayBridge::trackForLocalFile(const QString &file, const QString &title)
{
    audio::LibraryTrack track = audio::LibraryTrack::local(file);
    track.title = title;
    track.artist = kBackgroundArtist;
    return track;
}

audio::LibraryTrack BackgroundPlayBridge::trackForOnlineSource(bool isYouTube, const QString &pageUrl,
                                                               const QString &streamUrl, const QString &title)
{
    if (isYouTube) {
        // A link flagged as YouTube from which no id can be read is not refused: it falls through
        // to the direct track below.
        const std::optional<QString> id = extractYouTubeId(pageUrl);
        if (id && !id->isEmpty())
            return audio::LibraryTrack::youtube(*id, title, QStringLiteral("YouTube"),
                                                videosite::site::imageUrl(QStringLiteral("/vi/%1/hqdefault.jpg").arg(*id)));
    }
    // The page address serves only when there is no stream address. The host of the one chosen
    // becomes the artist line, and the fixed label steps in when it has none.
    const QString ref = streamUrl.isEmpty() ? pageUrl : streamUrl;
    const QString host = QUrl(ref, QUrl::TolerantMode).host();
    return audio::LibraryTrack::directUrl(ref, title, host.isEmpty() ? kBackgroundArtist : host);
}

std::optional<QString> BackgroundPlayBridge::extractYouTubeId(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::TolerantMode);
    if (!url.isValid() || text.trimmed().isEmpty())
        return std::nullopt;
    // Empty parts are skipped, so "/shorts/abc/" gives "shorts" and "abc" and a trailing slash
    // does not count as a segment.
    const QStringList segments = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString host = url.host().toLower();
    const QString shortHost = videosite::site::shortLinkHost().toLower();
    // The dot in front of the suffix lets subdomains match but not a longer name that merely ends
    // the same way. An empty short host is ruled out first, since it would equal the empty host of
    // plain text such as "abc" and return that text as an id.
    if (!shortHost.isEmpty() && (host == shortHost || host.endsWith(QLatin1Char('.') + shortHost))) {
        if (segments.isEmpty())
            return std::nullopt;
        return segments.first();
    }
    // The "v" parameter is tried before the shorts path, so it wins when a link has both.
    const QString v = QUrlQuery(url).queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded);
    if (!v.isEmpty())
        return v;
    if (segments.size() >= 2 && segments.first() == QLatin1String("shorts"))
        return segments.at(1);
    return std::nullopt;
}

QCoro::Task<QPointer<audio::AudioManager>> BackgroundPlayBridge::startLocalQueue(QStringList files, int startIndex, bool autoAdvance,
                                                                                 qint64 positionMs)
{
    if (files.isEmpty())
        co_return QPointer<audio::AudioManager>();
    QList<audio::LibraryTrack> tracks;
    // One track per file in the same order, so that startIndex and the notification's playlist
    // point at the same entries as the queue.
    for (const QString &file : std::as_const(files))
        tracks.append(trackForLocalFile(file, titleOf(file)));
    audio::QueueRunner::TrackOptions options;
    options.strictOrder = true;
    options.autoAdvance = autoAdvance;
    options.forceQueueReload = true;
    // With three files an index of 7 becomes 2 and -1 becomes 0. The empty list has returned
    // above, so the upper bound is at least 0. The size is read from files because tracks is moved
    // from in the same call.
    auto playing = playOn(std::move(tracks), qBound(0, startIndex, int(files.size()) - 1), options, positionMs);
    QPointer<audio::AudioManager> manager = co_await std::move(playing);
    if (!manager)
        co_return QPointer<audio::AudioManager>();
    // Set only once the engine has taken the queue, so a refused start leaves the notification's
    // playlist alone.
    manager->setMediaPreviewNotificationPlaylist(files);
    co_return manager;
}

QCoro::Task<bool> BackgroundPlayBridge::start(audio::LibraryTrack track, QString notificationUrl, qint64 positionMs)
{
    auto playing = playOn({track}, 0, {}, positionMs);
    QPointer<audio::AudioManager> manager = co_await std::move(playing);
    if (!manager)
        co_return false;
    if (!notificationUrl.isEmpty())
        manager->setMediaPreviewNotificationUrl(notificationUrl);
    co_return true;
}

QCoro::Task<> BackgroundPlayBridge::stop()
{
    audio::AudioManager *manager = engine();
    if (!manager)
        co_return;
    // The failure ends here: endOnExit() awaits this and must still get to its wait for a running
    // restore.
    try {
        auto stopping = manager->stop();
        co_await std::move(stopping);
    } catch (const std::exception &e) {
        qCDebug(lcVideo).noquote() << "background stop:" << QString::fromUtf8(e.what());
    }
}

void BackgroundPlayBridge::holdParked(platform::VideoPlayer &player)
{
    if (!player.initialized())
        return;
    // A player already silent and paused gets no call. guard() runs this from the player's own
    // changed signal, and unconditional calls could signal their way back in here.
    if (player.volume() > 0)
        player.setVolume(0);
    if (player.playing())
        player.pause();
}

QCoro::Task<> BackgroundPlayBridge::syncToAudioPosition(QPointer<platform::VideoPlayer> player, std::function<bool()> stillParked)
{
    if (!player || !player->initialized())
        co_return;
    // A duration of 0 counts as unknown and sets no upper limit. With a duration of 90000 a
    // position of 95000 seeks to 90000.
    qint64 position = qMax<qint64>(0, audioPositionMs());
    const qint64 duration = player->durationMs();
    if (duration > 0 && position > duration)
        position = duration;
    player->setVolume(0);
    player->pause();
    auto seeking = player->seek(position);
    const platform::Status sought = co_await std::move(seeking);
    // All three can change during the seek. Without the stillParked() test the last pause would
    // stop a video that has been given back to the user meanwhile.
    if (!player || !sought.ok() || !stillParked())
        co_return;
    player->pause();
}

bool BackgroundPlayBridge::audioPlaying()
{
    audio::AudioManager *manager = engine();
    return manager && manager->playing();
}

qint64 BackgroundPlayBridge::audioPositionMs()
{
    audio::AudioManager *manager = engine();
    return manager ? manager->position() : 0;
}

std::optional<qint64> BackgroundPlayBridge::audioDurationMs()
{
    audio::AudioManager *manager = engine();
    return manager ? manager->durationClip().effectiveDurationValue() : std::nullopt;
}

int BackgroundPlayBridge::audioQueueIndex()
{
    audio::AudioManager *manager = engine();
    return manager ? manager->playQueue().currentIndex() : 0;
}

int BackgroundPlayBridge::audioQueueLength()
{
    audio::AudioManager *manager = engine();
    return manager ? manager->playQueue().length() : 0;
}

void BackgroundPlayBridge::toggleAudioPlay()
{
    audio::AudioManager *manager = engine();
    if (!manager)
        return;
    if (manager->playing()) {
        manager->pause();
        return;
    }
    // The manager is a parameter and not a capture: parameters are copied into the coroutine's
    // frame, while captures would die with this temporary lambda at the first suspension. Nobody
    // awaits the task, so exceptions are caught inside.
    [](QPointer<audio::AudioManager> manager) -> QCoro::Task<> {
        try {
            auto playing = manager->play();
            co_await std::move(playing);
        } catch (const std::exception &e) {
            qCInfo(lcVideo).noquote() << "background audio did not play:" << QString::fromUtf8(e.what());
        }
    }(manager);
}

QCoro::Task<> BackgroundPlayBridge::seekAudio(qint64 positionMs)
{
    audio::AudioManager *manager = engine();
    if (!manager)
        co_return;
    auto seeking = manager->seek(positionMs);
    co_await std::move(seeking);
}

qint64 BackgroundPlayBridge::parkedDurationMs(qint64 videoDurationMs)
{
    // An engine duration of 0 is treated like none: with a video of 60000 ms the timeline then
    // shows 60000.
    const std::optional<qint64> duration = audioDurationMs();
    return duration && *duration > 0 ? *duration : videoDurationMs;
}

qint64 BackgroundPlayBridge::parkedPositionMs(qint64 videoDurationMs)
{
    const qint64 position = qMax<qint64>(0, audioPositionMs());
    const qint64 duration = parkedDurationMs(videoDurationMs);
    // Without a known duration the position passes uncapped: 5000 stays 5000 instead of collapsing
    // to 0.
    return duration > 0 ? qMin(position, duration) : position;
}

QString BackgroundPlayBridge::switchMessage(bool on)
{
    return i18n::MediaPlayerStrings::get(on ? QStringLiteral("bg_play_enabled") : QStringLiteral("bg_play_stopped"));
}

void BackgroundSession::guard(QObject *owner, platform::VideoPlayer *controller, std::function<void()> progress)
{
    // The earlier guard goes first; otherwise a second call would leave two sets of connections
    // and run progress twice for each signal.
    disconnectGuard();
    if (controller) {
        guardedController = controller;
        // The lambda holds a raw this and the session is no QObject. The owner's end cuts the
        // connection, the session's own end does not, so the session must stay in place while the
        // guard stands.
        controllerGuard = QObject::connect(controller, &platform::VideoPlayer::changed, owner, [this] {
            if (videoParked && guardedController)
                BackgroundPlayBridge::holdParked(*guardedController);
        });
    }
    audio::AudioManager *manager = engine();
    if (!manager)
        return;
    // These are made without a controller too. progress is not told which of the three changed, so
    // it has to read the state anew.
    audioSubscriptions = {
        QObject::connect(manager, &audio::AudioManager::playingChanged, owner, progress),
        QObject::connect(manager, &audio::AudioManager::positionChanged, owner, progress),
        QObject::connect(manager, &audio::AudioManager::durationChanged, owner, progress),
    };
}

QCoro::Task<> BackgroundSession::restoreOnce(QPointer<QObject> owner, std::function<QCoro::Task<>()> restore)
{
    if (restoreInFlight) {
        // Copied out of the member, because the running restore resets the member before it
        // completes. The restore passed by this caller is not run.
        const platform::SharedCompletion<bool> running = *restoreInFlight;
        auto waiting = running.wait();
        co_await waiting;
        co_return;
    }
    platform::SharedCompletion<bool> done;
    // Stored before restore() is called, since a coroutine runs at once up to its first suspension
    // and a call arriving by then must find it.
    restoreInFlight = done;
    auto restoring = restore();
    co_await std::move(restoring);
    // Once the owner has gone its session may not be touched, but done is a local and can still
    // release the waiters. The comparison leaves a newer completion in place.
    if (owner && restoreInFlight && *restoreInFlight == done)
        restoreInFlight.reset();
    done.complete(true);
}

QCoro::Task<bool> BackgroundSession::flipSwitch(QPointer<QObject> owner, std::function<QCoro::Task<>()> restore)
{
    on = !on;
    if (!on) {
        // Raised before the restore is awaited, so that a handoff resuming in that time already
        // sees the change.
        ++generation;
        if (active()) {
            auto restoring = restore();
            co_await std::move(restoring);
        }
    }
    co_return !owner.isNull();
}

QCoro::Task<> BackgroundSession::endOnExit(QPointer<QObject> owner)
{
    on = false;
    ++generation;
    // Read before the flags are cleared, as active() is computed from them: asked later it would
    // be false and the engine would play on.
    const bool wasActive = active();
    videoParked = false;
    autoStarted = false;
    audioTookOver = false;
    // Cut before the engine stops, so that its last signals do not run progress for a screen being
    // left.
    disconnectGuard();
    if (wasActive) {
        auto stopping = BackgroundPlayBridge::stop();
        co_await std::move(stopping);
    }
    if (owner && restoreInFlight) {
        const platform::SharedCompletion<bool> running = *restoreInFlight;
        auto waiting = running.wait();
        co_await waiting;
    }
}

void BackgroundSession::disconnectGuard()
{
    QObject::disconnect(controllerGuard);
    controllerGuard = {};
    guardedController.clear();
    for (const QMetaObject::Connection &c : std::as_const(audioSubscriptions))
        QObject::disconnect(c);
    audioSubscriptions.clear();
}

} // namespace corvane::video
