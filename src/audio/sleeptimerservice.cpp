/*
 * Pauses playback on one of two triggers: a countdown re-armed by one-second shots, or a watch on
 * the audio manager's signals. Both start by calling cancel(), which drops the earlier trigger,
 * and both end in fire(). Change signals go out only when a value differs.
 */
#include "audio/sleeptimerservice.h"

#include "audio/audiomanager.h"

namespace corvane::audio {

SleepTimerService::SleepTimerService(QObject *parent)
    : QObject(parent)
{
}

SleepTimerService::~SleepTimerService() { m_ticker.cancel(); }

void SleepTimerService::setRemaining(std::optional<qint64> remainingMs)
{
    if (remainingMs == m_remainingMs)
        return;
    const bool wasActive = isActive();
    m_remainingMs = remainingMs;
    emit remainingChanged();
    if (wasActive != isActive())
        emit activeChanged();
}

void SleepTimerService::setEndOfTrack(bool on)
{
    if (on == m_endOfTrack)
        return;
    const bool wasActive = isActive();
    m_endOfTrack = on;
    emit endOfTrackChanged();
    if (wasActive != isActive())
        emit activeChanged();
}

void SleepTimerService::start(qint64 durationMs)
{
    cancel();
    m_endsAt = platform::Clock::instance().now().addMSecs(durationMs);
    setRemaining(durationMs);
    m_ticker = platform::Clock::instance().singleShot(1000, this, [this] { tick(); });
}

void SleepTimerService::tick()
{
    if (!m_endsAt)
        return;
    // Time left is measured to the fixed end, so late shots add no drift: a 90000 ms timer whose
    // first shot comes at 1200 ms shows 88800.
    const qint64 left = platform::Clock::instance().now().msecsTo(*m_endsAt);
    if (left <= 0) {
        fire();
        return;
    }
    setRemaining(left);
    m_ticker = platform::Clock::instance().singleShot(1000, this, [this] { tick(); });
}

void SleepTimerService::startEndOfTrack()
{
    cancel();
    // A throw here comes before the flag is set, so the mode stays off, with the earlier timer
    // already cancelled.
    AudioManager &manager = AudioManager::instance();
    setEndOfTrack(true);
    m_indexWatch = connect(&manager, &AudioManager::currentIndexChanged, this, [this](int) { fire(); });
    m_stateWatch = connect(&manager, &AudioManager::playerStateChanged, this, [this](bool, platform::ProcessingState state) {
        if (state == platform::ProcessingState::Completed)
            fire();
    });
}

void SleepTimerService::cancel()
{
    m_ticker.cancel();
    m_ticker = {};
    disconnect(m_indexWatch);
    disconnect(m_stateWatch);
    m_endsAt.reset();
    setRemaining(std::nullopt);
    setEndOfTrack(false);
}

void SleepTimerService::fire()
{
    // Dropping the watches first keeps a state change caused by the pause from firing again.
    cancel();
    AudioManager::instance().pause();
}

} // namespace corvane::audio
