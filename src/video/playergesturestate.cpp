/*
 * Turns raw pointer gestures into seeks, speed changes and volume changes for a playing video. A
 * drag is a small state machine: its start handler checks the conditions and sets m_mode, the
 * updates act only in the matching mode, and the end handler returns it to None. The numbers of a
 * drag are kept by the scrub and level helpers, which start from the player's current values. The
 * long-press boost runs outside m_mode and keeps its own flag and the speed to restore.
 */
#include "video/playergesturestate.h"

#include "platform/clocktext.h"
#include "platform/desktoplayers.h"
#include "uikit/qmltables.h"

namespace corvane::video {

namespace {

// Derived from the tap helper's step, so the seek sent to the screen follows the same constant.
constexpr qint64 kTapSeekStepMs = GestureTapSeek::kStepSeconds * 1000;
constexpr double kBoostSpeed = 2.0;

} // namespace

PlayerGestureState::PlayerGestureState(QObject *parent)
    : QObject(parent)
{
}

PlayerGestureState::~PlayerGestureState()
{
    // A boost never outlives the layer.
    endBoost();
}

void PlayerGestureState::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged();
}

void PlayerGestureState::setPlayer(platform::VideoPlayer *player)
{
    if (player == m_player)
        return;
    m_player = player;
    emit playerChanged();
}

void PlayerGestureState::setSoundPlayer(platform::MediaPlayer *player)
{
    if (player == m_soundPlayer)
        return;
    m_soundPlayer = player;
    emit soundPlayerChanged();
}

// The path is stored in the scrub helper, whose return value decides whether the change is
// announced.
void PlayerGestureState::setVideoPath(const QString &path)
{
    if (m_scrub.setVideoPath(path))
        emit videoPathChanged();
}

// Gives null both for a player that isn't initialized and for one already deleted, which the
// QPointer notices, so callers need a single test.
platform::VideoPlayer *PlayerGestureState::initializedPlayer() const
{
    return m_player && m_player->initialized() ? m_player.data() : nullptr;
}

// Emits modeChanged on each call, even when the mode stays the same.
void PlayerGestureState::setMode(DragMode mode)
{
    m_mode = mode;
    // A preview still being made for a scrub that is over is dropped.
    if (mode != DragMode::Seek)
        m_scrub.stop();
    emit modeChanged();
}

void PlayerGestureState::onTap() { emit tapped(); }

void PlayerGestureState::onDoubleTap(double x, double windowWidth)
{
    if (!m_enabled)
        return;
    // In a window 900 wide, x below 300 seeks back and x above 600 seeks forward; 300 and 600
    // themselves belong to the middle.
    if (x < windowWidth / 3.0) {
        doubleTapSeek(false);
    } else if (x > 2.0 * windowWidth / 3.0) {
        doubleTapSeek(true);
    } else {
        emit togglePlayRequested();
        emit interaction();
    }
}

void PlayerGestureState::doubleTapSeek(bool forward)
{
    emit seekRelativeRequested(forward ? kTapSeekStepMs : -kTapSeekStepMs);
    emit interaction();
    m_tapSeek.add(forward);
}

// With the default margins and a window 800 high, drags starting from 72 to 668 are accepted, both
// ends included.
bool PlayerGestureState::inDeadZone(double y, double windowHeight) const
{
    return y < m_topDeadZone || y > windowHeight - m_bottomDeadZone;
}

void PlayerGestureState::onHorizontalStart(double y, double windowHeight)
{
    platform::VideoPlayer *player = initializedPlayer();
    // Without a known duration there is no range to scrub in. A refused start sets None, so the
    // updates and the end of that drag do nothing.
    if (!m_enabled || !player || player->durationMs() <= 0 || inDeadZone(y, windowHeight)) {
        setMode(DragMode::None);
        return;
    }
    // Started before the mode changes, so whoever reacts to modeChanged finds the scrub already at
    // the player's position.
    m_scrub.begin(player->positionMs(), player->durationMs());
    // A layer QML made takes its engine's runner for its previews.
    if (!m_scrub.hasFrameExtractor() && !videoPath().isEmpty() && qmlEngine(this))
        m_scrub.setFrameExtractor(GestureScrub::ffmpegExtractor(uikit::tableOf<platform::DesktopLayers>(*this).ffmpeg));
    setMode(DragMode::Seek);
}

void PlayerGestureState::onHorizontalUpdate(double dx, double windowWidth)
{
    if (m_mode == DragMode::Seek)
        m_scrub.move(dx, windowWidth);
}

void PlayerGestureState::onHorizontalEnd()
{
    // Must be read before setMode() resets it. That call also stops the scrub, so stop() has to
    // leave the target intact for targetMs() below.
    const bool seeking = m_mode == DragMode::Seek;
    setMode(DragMode::None);
    if (!seeking)
        return;
    emit seekToRequested(m_scrub.targetMs());
    emit interaction();
    m_scrub.clearPreview();
}

// Leaves the drag without emitting a seek, so playback stays where it was.
void PlayerGestureState::onHorizontalCancel() { setMode(DragMode::None); }

// Exactly one side applies the speed: the screen through the signal, or this object directly. In
// the direct case nothing happens without an initialized player.
void PlayerGestureState::setSpeed(double speed)
{
    if (m_screenSetsSpeed)
        emit speedRequested(speed);
    else if (platform::VideoPlayer *player = initializedPlayer())
        player->setSpeed(speed);
}

void PlayerGestureState::onLongPressStart()
{
    platform::VideoPlayer *player = initializedPlayer();
    if (!m_enabled || !player || !player->playing())
        return;
    m_speedBeforeBoost = player->speed();
    // A player already at 2.0 or faster is left alone, since the boost would slow it or change
    // nothing. One at 1.5 goes to 2.0 and returns to 1.5 on release.
    if (m_speedBeforeBoost >= kBoostSpeed)
        return;
    setSpeed(kBoostSpeed);
    m_boosting = true;
    emit boostChanged();
}

void PlayerGestureState::onLongPressEnd() { endBoost(); }

void PlayerGestureState::endBoost()
{
    // The release of a press that never started a boost ends here, so it can't overwrite the
    // player's speed.
    if (!m_boosting)
        return;
    setSpeed(m_speedBeforeBoost);
    m_boosting = false;
    emit boostChanged();
}

void PlayerGestureState::onVerticalStart(double, double)
{
    // Vertical drags set the player's volume; the desktop has no application brightness.
    platform::VideoPlayer *player = initializedPlayer();
    if (!m_enabled || !player) {
        setMode(DragMode::None);
        return;
    }
    // Starts from the volume of the player that is heard, the same one onVerticalUpdate() sets, so
    // the drag doesn't begin with a jump.
    m_level.begin(m_soundPlayer ? m_soundPlayer->volume() : player->volume());
    setMode(DragMode::Volume);
}

void PlayerGestureState::onVerticalUpdate(double dy, double windowHeight)
{
    // Drops updates of a refused drag, and those with no window height to measure the movement
    // against.
    if (m_mode != DragMode::Volume || windowHeight <= 0)
        return;
    const double volume = m_level.move(dy, windowHeight);
    if (m_soundPlayer)
        m_soundPlayer->setVolume(volume);
    else if (m_player)
        m_player->setVolume(volume);
}

void PlayerGestureState::onVerticalEnd()
{
    setMode(DragMode::None);
    m_level.end();
}

QString PlayerGestureState::fmt(qint64 ms) { return platform::clockText(ms, platform::ClockMinutes::Padded); }

} // namespace corvane::video
