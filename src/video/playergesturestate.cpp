#include "video/playergesturestate.h"

#include "platform/clocktext.h"
#include "platform/desktoplayers.h"
#include "platform/ffmpegrunner.h"
#include "uikit/qmltables.h"
#include "video/logging.h"

#include <cmath>

namespace corvane::video {

namespace {

constexpr qint64 kTapSeekStepMs = 10000;
constexpr int kTapSeekHudMs = 700;
constexpr int kLevelHudHideMs = 600;
constexpr double kBoostSpeed = 2.0;
// A drag across the whole window moves this far.
constexpr double kScrubSpanMs = 240000.0;
constexpr qint64 kBucketMs = 2000;

const QString kMinus = QStringLiteral("\u2212");

QCoro::Task<std::optional<QByteArray>> extractWithFfmpeg(const platform::FfmpegRunner *ffmpeg, QString path, qint64 positionMs)
{
    platform::FfmpegRequest request;
    request.arguments = {QStringLiteral("-ss"), QString::number(double(positionMs) / 1000.0, 'f', 3),
                         QStringLiteral("-i"), path,
                         QStringLiteral("-frames:v"), QStringLiteral("1"),
                         // At most 320 wide, the height following the aspect (never upscaled).
                         QStringLiteral("-vf"), QStringLiteral("scale='min(320,iw)':-2"),
                         QStringLiteral("-q:v"), QStringLiteral("10"),
                         QStringLiteral("-f"), QStringLiteral("image2pipe"),
                         QStringLiteral("-c:v"), QStringLiteral("mjpeg"),
                         QStringLiteral("pipe:1")};
    request.timeout = std::chrono::seconds(15);
    request.maxOutputBytes = 4 * 1024 * 1024;
    const platform::FfmpegResult result = co_await ffmpeg->run(request);
    if (!result.ok() || result.output.isEmpty()) {
        qCDebug(lcVideo) << "preview frame failed:" << result.errorText;
        co_return std::nullopt;
    }
    co_return result.output;
}

} // namespace

PlayerGestureState::PlayerGestureState(QObject *parent)
    : QObject(parent)
{
}

PlayerGestureState::FrameExtractor PlayerGestureState::ffmpegExtractor(const platform::FfmpegRunner &ffmpeg)
{
    return [runner = &ffmpeg](QString path, qint64 positionMs) { return extractWithFfmpeg(runner, std::move(path), positionMs); };
}

PlayerGestureState::~PlayerGestureState()
{
    m_tapSeekTimer.cancel();
    m_hudHideTimer.cancel();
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

void PlayerGestureState::setVideoPath(const QString &path)
{
    if (path == m_videoPath)
        return;
    m_videoPath = path;
    emit videoPathChanged();
}

platform::VideoPlayer *PlayerGestureState::initializedPlayer() const
{
    return m_player && m_player->initialized() ? m_player.data() : nullptr;
}

void PlayerGestureState::onTap() { emit tapped(); }

void PlayerGestureState::onDoubleTap(double x, double windowWidth)
{
    if (!m_enabled)
        return;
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
    // Taps in the same direction while the HUD shows add up.
    m_tapSeekSeconds = m_tapSeekVisible && forward == m_tapSeekForward ? m_tapSeekSeconds + 10 : 10;
    m_tapSeekForward = forward;
    m_tapSeekVisible = true;
    emit tapSeekChanged();
    m_tapSeekTimer.cancel();
    m_tapSeekTimer = platform::Clock::instance().singleShot(kTapSeekHudMs, this, [this] {
        m_tapSeekVisible = false;
        emit tapSeekChanged();
    });
}

QString PlayerGestureState::tapSeekText() const
{
    return (m_tapSeekForward ? QStringLiteral("+") : kMinus) + QString::number(m_tapSeekSeconds) + QStringLiteral(" s");
}

bool PlayerGestureState::inDeadZone(double y, double windowHeight) const
{
    return y < m_topDeadZone || y > windowHeight - m_bottomDeadZone;
}

void PlayerGestureState::onHorizontalStart(double y, double windowHeight)
{
    platform::VideoPlayer *player = initializedPlayer();
    if (!m_enabled || !player || player->durationMs() <= 0 || inDeadZone(y, windowHeight)) {
        m_mode = DragMode::None;
        emit seekChanged();
        return;
    }
    m_mode = DragMode::Seek;
    m_seekStartMs = m_seekTargetMs = player->positionMs();
    m_seekDurationMs = player->durationMs();
    clearPreview();
    emit seekChanged();
}

void PlayerGestureState::onHorizontalUpdate(double dx, double windowWidth)
{
    if (m_mode != DragMode::Seek || windowWidth <= 0)
        return;
    const qint64 offset = qint64(std::lround(dx / windowWidth * kScrubSpanMs));
    m_seekTargetMs = qBound<qint64>(0, m_seekTargetMs + offset, m_seekDurationMs);
    emit seekChanged();
    requestPreviewFrame(m_seekTargetMs);
}

void PlayerGestureState::onHorizontalEnd()
{
    if (m_mode != DragMode::Seek) {
        m_mode = DragMode::None;
        emit seekChanged();
        return;
    }
    m_mode = DragMode::None;
    emit seekToRequested(m_seekTargetMs);
    emit interaction();
    clearPreview();
    emit seekChanged();
}

void PlayerGestureState::onHorizontalCancel()
{
    m_mode = DragMode::None;
    emit seekChanged();
}

QString PlayerGestureState::seekDeltaText() const
{
    const qint64 delta = m_seekTargetMs - m_seekStartMs;
    return (delta < 0 ? kMinus : QStringLiteral("+")) + fmt(std::abs(delta));
}

QString PlayerGestureState::seekPositionText() const
{
    return fmt(m_seekTargetMs) + QStringLiteral(" / ") + fmt(m_seekDurationMs);
}

void PlayerGestureState::clearPreview()
{
    m_previewFrame.clear();
    m_previewBucket = -1;
    emit previewChanged();
}

QString PlayerGestureState::previewSource() const
{
    if (m_previewFrame.isEmpty())
        return {};
    return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(m_previewFrame.toBase64());
}

void PlayerGestureState::requestPreviewFrame(qint64 targetMs)
{
    if (m_videoPath.isEmpty())
        return;
    const int bucket = int(qMax<qint64>(0, targetMs) / kBucketMs);
    if (bucket == m_previewBucket)
        return;
    m_wantedBucket = bucket;
    if (!m_extract && qmlEngine(this))
        m_extract = ffmpegExtractor(uikit::tableOf<platform::DesktopLayers>(*this).ffmpeg);
    if (m_previewBusy || !m_extract)
        return;
    m_previewBusy = true;
    generateWantedPreview().then([] {});
}

QCoro::Task<> PlayerGestureState::generateWantedPreview()
{
    // One extraction at a time; while it runs only the latest wish is kept.
    QPointer<PlayerGestureState> self(this);
    while (m_wantedBucket && *m_wantedBucket != m_previewBucket) {
        const int bucket = *m_wantedBucket;
        const std::optional<QByteArray> frame = co_await m_extract(m_videoPath, qint64(bucket) * kBucketMs);
        if (!self)
            co_return;
        if (m_mode != DragMode::Seek)
            break;
        if (!frame) {
            m_wantedBucket.reset();
            break;
        }
        m_previewFrame = *frame;
        m_previewBucket = bucket;
        emit previewChanged();
    }
    m_previewBusy = false;
}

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
    if (m_speedBeforeBoost >= kBoostSpeed)
        return;
    setSpeed(kBoostSpeed);
    m_boosting = true;
    emit boostChanged();
}

void PlayerGestureState::onLongPressEnd() { endBoost(); }

void PlayerGestureState::endBoost()
{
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
        m_mode = DragMode::None;
        emit seekChanged();
        return;
    }
    m_mode = DragMode::Volume;
    m_levelAtStart = m_soundPlayer ? m_soundPlayer->volume() : player->volume();
    m_dragAccumulated = 0;
    emit seekChanged();
}

void PlayerGestureState::onVerticalUpdate(double dy, double windowHeight)
{
    if (m_mode != DragMode::Volume || windowHeight <= 0)
        return;
    m_dragAccumulated += dy;
    m_level = qBound(0.0, m_levelAtStart - m_dragAccumulated / (0.8 * windowHeight), 1.0);
    m_levelHudVisible = true;
    m_levelIsBrightness = false;
    m_hudHideTimer.cancel();
    emit levelChanged();
    if (m_soundPlayer)
        m_soundPlayer->setVolume(m_level);
    else if (m_player)
        m_player->setVolume(m_level);
}

void PlayerGestureState::onVerticalEnd()
{
    m_mode = DragMode::None;
    emit seekChanged();
    m_hudHideTimer.cancel();
    m_hudHideTimer = platform::Clock::instance().singleShot(kLevelHudHideMs, this, [this] {
        m_levelHudVisible = false;
        emit levelChanged();
    });
}

QString PlayerGestureState::fmt(qint64 ms) { return platform::clockText(ms, platform::ClockMinutes::Padded); }

} // namespace corvane::video
