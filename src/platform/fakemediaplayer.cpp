/*
 * Plays scripted sources on the installed Clock without decoding anything. load() looks up the
 * source's script, copies its traits into members and takes the state through Loading to Ready,
 * Buffering or back to Idle. From Ready, a chain of one-shot ticks moves the position until a
 * pause, a stall or the end. m_loadSeq ties delayed steps to the load that began them, so load()
 * and stop() both raise it. Players of one factory share the Script and its load counts.
 */
#include "platform/fakemediaplayer.h"

#include "platform/clockwait.h"

namespace corvane::platform {

namespace {
QString kindName(MediaSource::Kind kind)
{
    switch (kind) {
    case MediaSource::Kind::FilePath:
        return QStringLiteral("path");
    case MediaSource::Kind::FileUrl:
        return QStringLiteral("fileurl");
    case MediaSource::Kind::FileDemuxer:
        return QStringLiteral("demuxer");
    case MediaSource::Kind::Url:
        return QStringLiteral("url");
    }
    return {};
}
} // namespace

const FakeMediaPlayer::SourceScript &FakeMediaPlayer::Script::forTarget(const QString &target) const
{
    const auto it = sources.constFind(target);
    return it == sources.constEnd() ? fallback : *it;
}

FakeMediaPlayer::FakeMediaPlayer(std::shared_ptr<Script> script, PlayerBuffering buffering, QObject *parent)
    : MediaPlayer(parent)
    , m_script(std::move(script))
    , m_buffering(buffering)
{
}

FakeMediaPlayer::~FakeMediaPlayer() { m_tick.cancel(); }

MediaPlayerFactory FakeMediaPlayer::factory(std::shared_ptr<Script> script, QList<QPointer<FakeMediaPlayer>> *made)
{
    // made may be null; otherwise the list must outlive the factory, which keeps the bare pointer.
    // Its entries turn null as players are destroyed.
    return [script, made](const PlayerBuffering &buffering) -> std::unique_ptr<MediaPlayer> {
        auto player = std::make_unique<FakeMediaPlayer>(script, buffering);
        if (made)
            made->append(player.get());
        return player;
    };
}

VideoPlayerFactory FakeMediaPlayer::videoFactory(std::shared_ptr<Script> script, QList<QPointer<VideoPlayer>> *made)
{
    return [script, made](const MediaSource &source) -> std::unique_ptr<VideoPlayer> {
        auto player = std::make_unique<VideoPlayer>(std::make_unique<FakeMediaPlayer>(script, PlayerBuffering{}), source);
        if (made)
            made->append(player.get());
        return player;
    };
}

void FakeMediaPlayer::setState(ProcessingState state)
{
    if (state == m_state)
        return;
    // Stored before the signals, so a slot that reads processingState() sees the new value.
    m_state = state;
    emit processingStateChanged(state);
    emit playbackEvent();
}

void FakeMediaPlayer::setPlaying(bool playing)
{
    if (playing == m_playing)
        return;
    m_playing = playing;
    emit playingChanged(playing);
    emit playbackEvent();
}

QCoro::Task<Status> FakeMediaPlayer::load(MediaSource source, qint64 startMs)
{
    const QString target = source.kind == MediaSource::Kind::FileUrl || source.kind == MediaSource::Kind::Url
                               ? source.url.toString()
                               : source.path;
    // Logged before the refusal check, so a refused load shows in calls() too.
    m_calls.append(QStringLiteral("load %1 %2 @%3").arg(kindName(source.kind), target).arg(startMs));
    if (const QString refusal = source.refusal(); !refusal.isEmpty())
        co_return Error{Error::Code::Invalid, refusal};
    // An earlier load still waiting now finds another number and ends as Cancelled. A refused
    // source returns above this, so the current one plays on.
    const quint64 seq = ++m_loadSeq;
    m_tick.cancel();
    m_target = target;
    m_positionMs = qMax<qint64>(0, startMs);
    if (m_durationMs) {
        m_durationMs.reset();
        // -1 tells listeners that the length is unknown.
        emit durationChanged(-1);
    }
    setState(ProcessingState::Loading);
    // File sources are scripted by their path, however they are opened.
    const QString scriptKey = source.kind == MediaSource::Kind::Url ? target : source.path;
    // A copy, because the shared script may change while this coroutine waits.
    const SourceScript script = m_script->forTarget(scriptKey);
    // Counted before the wait, so a load replaced midway uses up a number too. With failFirstLoads
    // 2, loads 1 and 2 fail and load 3 succeeds.
    const int loadNumber = ++m_script->loads[scriptKey];
    if (script.loadMs > 0)
        co_await afterMs(script.loadMs, this);
    // State and target now belong to the newer load or to stop(), so nothing is touched here.
    if (seq != m_loadSeq)
        co_return Error{Error::Code::Cancelled, QStringLiteral("replaced by a newer load")};
    if (script.failAll || script.failingKinds.contains(source.kind) || loadNumber <= script.failFirstLoads) {
        m_target.clear();
        setState(ProcessingState::Idle);
        co_return Error{Error::Code::Io, script.error};
    }
    m_scriptDurationMs = script.durationMs;
    m_silent = script.silent;
    m_stallAtMs = script.stallAtMs;
    m_videoSize = script.videoSize;
    // m_durationMs stays empty until the length may be known. With durationMs 180000 and
    // durationAfterMs 500, the source is ready without a length and 180000 is announced 500 ms
    // later, unless a load or stop came between.
    if (script.durationAfterMs <= 0) {
        m_durationMs = script.durationMs;
        if (m_durationMs)
            emit durationChanged(*m_durationMs);
    } else {
        Clock::instance().singleShot(script.durationAfterMs, this, [this, seq] {
            if (seq != m_loadSeq || !m_scriptDurationMs)
                return;
            m_durationMs = m_scriptDurationMs;
            emit durationChanged(*m_durationMs);
            emit playbackEvent();
        });
    }
    // A start at or past the stall point never gets to Ready: with stallAtMs 5000, a load from
    // 6000 goes straight to Buffering.
    setState(m_stallAtMs && m_positionMs >= *m_stallAtMs ? ProcessingState::Buffering : ProcessingState::Ready);
    emit positionChanged(m_positionMs);
    // play() may have come before or during the load, when it could only set m_playing; the ticks
    // begin here.
    if (m_playing)
        scheduleTick();
    co_return Status();
}

QCoro::Task<void> FakeMediaPlayer::stop()
{
    m_calls.append(QStringLiteral("stop"));
    // Drops a load still waiting and a length still to be announced.
    ++m_loadSeq;
    m_tick.cancel();
    m_target.clear();
    m_silent = false;
    m_stallAtMs.reset();
    m_videoSize = {};
    setPlaying(false);
    if (m_durationMs) {
        m_durationMs.reset();
        emit durationChanged(-1);
    }
    setState(ProcessingState::Idle);
    co_return;
}

void FakeMediaPlayer::play()
{
    m_calls.append(QStringLiteral("play"));
    setPlaying(true);
    // In other states only the wish to play is kept; load() or a seek() back from the end starts
    // the ticks.
    if (m_state == ProcessingState::Ready)
        scheduleTick();
}

void FakeMediaPlayer::pause()
{
    m_calls.append(QStringLiteral("pause"));
    m_tick.cancel();
    setPlaying(false);
}

QCoro::Task<Status> FakeMediaPlayer::seek(qint64 positionMs)
{
    m_calls.append(QStringLiteral("seek %1").arg(positionMs));
    if (m_state == ProcessingState::Idle || m_state == ProcessingState::Loading)
        co_return Error{Error::Code::Invalid, QStringLiteral("nothing is loaded")};
    // The upper bound applies only once the length is known: in a source of 180000 ms, 200000
    // becomes 180000 and -5 becomes 0.
    m_positionMs = qMax<qint64>(0, positionMs);
    if (m_durationMs)
        m_positionMs = qMin(m_positionMs, *m_durationMs);
    // Going back from the end makes the source playable again; a seek to the very end leaves it
    // Completed.
    if (m_state == ProcessingState::Completed && (!m_durationMs || m_positionMs < *m_durationMs))
        setState(ProcessingState::Ready);
    emit positionChanged(m_positionMs);
    emit playbackEvent();
    if (m_playing && m_state == ProcessingState::Ready)
        scheduleTick();
    co_return Status();
}

void FakeMediaPlayer::setVolume(double volume)
{
    m_calls.append(QStringLiteral("volume %1").arg(volume));
    m_volume = qBound(0.0, volume, 1.0);
}

void FakeMediaPlayer::setSpeed(double speed)
{
    m_calls.append(QStringLiteral("speed %1").arg(speed));
    // Zero or a negative speed is logged but the former speed stays, so the position never runs
    // backwards or stands still through it.
    if (speed > 0)
        m_speed = speed;
    emit playbackEvent();
}

// Unlike seek(), this is not logged, has no upper bound and leaves the state alone; the next tick
// deals with the end. From 179950 of 180000, a tick of 100 ms at speed 1 lands on 180000 and
// completes.
void FakeMediaPlayer::jumpTo(qint64 ms)
{
    m_positionMs = qMax<qint64>(0, ms);
    emit positionChanged(m_positionMs);
}

void FakeMediaPlayer::failPlayback(const QString &message)
{
    m_tick.cancel();
    emit errorOccurred(message);
}

void FakeMediaPlayer::scheduleTick()
{
    // At most one tick is pending. Without this, a second play() would start a second chain and
    // double the pace.
    m_tick.cancel();
    m_tick = Clock::instance().singleShot(m_tickMs, this, [this] { tick(); });
}

void FakeMediaPlayer::tick()
{
    if (!m_playing || m_state != ProcessingState::Ready)
        return;
    if (m_silent) {
        scheduleTick();
        return;
    }
    // A tick of 100 ms at speed 1.5 moves the position by 150 ms.
    m_positionMs += qint64(double(m_tickMs) * m_speed);
    if (m_stallAtMs && m_positionMs >= *m_stallAtMs) {
        // The position rests exactly on the stall point, and the chain ends because no new tick is
        // scheduled.
        m_positionMs = *m_stallAtMs;
        emit positionChanged(m_positionMs);
        setState(ProcessingState::Buffering);
        return;
    }
    if (m_durationMs && m_positionMs >= *m_durationMs) {
        m_positionMs = *m_durationMs;
        emit positionChanged(m_positionMs);
        // Like the real player: paused at the end, the source still loaded.
        setPlaying(false);
        setState(ProcessingState::Completed);
        return;
    }
    emit positionChanged(m_positionMs);
    emit playbackEvent();
    scheduleTick();
}

} // namespace corvane::platform
