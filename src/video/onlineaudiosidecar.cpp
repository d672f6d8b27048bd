/*
 * Plays a separate audio stream beside a video-only one and keeps the two in step. ensureFor()
 * loads a player, seeks it to the video's position and installs it only if nothing stopped or
 * restarted the sidecar during either wait. From then on a repeating timer runs syncOnce(), which
 * corrects the position and detects stalls, while mirror() copies play and pause. stop() ends all
 * of this and also clears the way for a new start.
 */
#include "video/onlineaudiosidecar.h"

#include "platform/videoplayer.h"
#include "video/logging.h"
#include "video/onlinestreams.h"

namespace corvane::video {

OnlineAudioSidecar::OnlineAudioSidecar(platform::MediaPlayerFactory factory, QObject *parent)
    : QObject(parent)
    , m_factory(std::move(factory))
{
    if (!m_factory)
        m_factory = platform::PlayerBackends::none().audio;
}

OnlineAudioSidecar::~OnlineAudioSidecar() { stop(); }

void OnlineAudioSidecar::stop()
{
    ++m_generation;
    m_timer.cancel();
    m_url.clear();
    m_stalled = false;
    // Moved into a local first, so player() is already null when playerChanged is emitted; the old
    // player is destroyed after that.
    if (std::unique_ptr<platform::MediaPlayer> player = std::move(m_player)) {
        player->pause();
        emit playerChanged();
    }
}

QCoro::Task<> OnlineAudioSidecar::ensureFor(StreamOption option, platform::VideoPlayer *video, double speed)
{
    if (!video || !option.videoOnly || option.audioUrl.isEmpty()) {
        stop();
        co_return;
    }
    m_video = video;
    if (m_player && m_url == option.audioUrl) {
        auto syncing = syncOnce();
        co_await std::move(syncing);
        co_return;
    }
    stop();
    // Read after stop() has bumped it: a later stop or start changes m_generation, and the check
    // after each wait then drops this player, which the coroutine still owns.
    const quint64 generation = m_generation;
    std::unique_ptr<platform::MediaPlayer> made = m_factory(platform::PlayerBuffering{});
    if (!made)
        co_return;
    QPointer<OnlineAudioSidecar> self(this);
    QPointer<platform::MediaPlayer> player(made.get());
    auto loading = made->load(platform::MediaSource::network(QUrl(option.audioUrl, QUrl::StrictMode)));
    const platform::Status loaded = co_await std::move(loading);
    // self is tested first because the sidecar may be gone after the wait, and m_generation is its
    // member.
    if (!self || !player || generation != m_generation || !m_video)
        co_return;
    if (!loaded.ok()) {
        qCInfo(lcVideo).noquote() << "no audio for the video-only stream:" << loaded.error().message;
        co_return;
    }
    made->setSpeed(speed);
    auto seeking = made->seek(m_video->positionMs());
    co_await std::move(seeking);
    if (!self || !player || generation != m_generation || !m_video)
        co_return;
    if (m_video->playing())
        made->play();
    m_player = std::move(made);
    m_url = option.audioUrl;
    m_lastVideoMs = m_video->positionMs();
    m_lastProgressAt = platform::Clock::instance().nowMs();
    m_video->setVolume(0);
    emit playerChanged();
    scheduleSync();
}

void OnlineAudioSidecar::scheduleSync()
{
    m_timer.cancel();
    m_timer = platform::Clock::instance().singleShot(kSyncMs, this, [this] {
        syncOnce().then([] {});
        if (m_player)
            scheduleSync();
    });
}

QCoro::Task<> OnlineAudioSidecar::syncOnce()
{
    if (!m_player || !m_video || !m_video->initialized())
        co_return;
    const qint64 videoMs = m_video->positionMs();
    const qint64 drift = qAbs(videoMs - m_player->positionMs());
    const qint64 now = platform::Clock::instance().nowMs();
    if (!m_video->playing() || videoMs != m_lastVideoMs) {
        m_lastVideoMs = videoMs;
        m_lastProgressAt = now;
        // Cleared before synchronise(), because mirror() does not restart the audio while it is
        // set.
        m_stalled = false;
        synchronise(videoMs, drift);
    } else if (now - m_lastProgressAt <= kStallMs) {
        // If the video last moved at the tick at 0 ms, the ticks at 1000 and 2000 still land here,
        // and the one at 3000 pauses the audio.
        synchronise(videoMs, drift);
    } else {
        // The video says it plays but stands still: it is buffering, and the audio waits for it.
        m_stalled = true;
        if (m_player->playing())
            m_player->pause();
    }
    co_return;
}

void OnlineAudioSidecar::synchronise(qint64 videoMs, qint64 drift)
{
    mirror();
    // Video at 10000 and audio at 9650 drift by 350, so the audio seeks; a drift of exactly 300 is
    // left alone.
    if (drift > kMaxDriftMs)
        m_player->seek(videoMs).then([](platform::Status) {});
}

void OnlineAudioSidecar::mirror()
{
    if (!m_player || !m_video || !m_video->initialized())
        return;
    // A stalled video's changes restart nothing: the next sync that sees it move does.
    if (m_video->playing() && !m_player->playing() && !m_stalled)
        m_player->play();
    else if (!m_video->playing() && m_player->playing())
        m_player->pause();
}

void OnlineAudioSidecar::setSpeed(double speed)
{
    if (m_player)
        m_player->setSpeed(speed);
}

} // namespace corvane::video
