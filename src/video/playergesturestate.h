#pragma once

#include "platform/clock.h"
#include "platform/videoplayer.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace corvane::platform {
class FfmpegRunner;
}

namespace corvane::video {

// The state and arithmetic of the gesture surface laid over a playing video (the viewer's video
// pages, the online page): tap, double tap on the side thirds (seek ±10 s, repeated taps add up) or
// the middle (play or pause), horizontal drag to scrub with preview frames, long press for double
// speed, vertical drag for the volume. The view (PlayerGestureLayer.qml) feeds it positions in
// window coordinates and draws its HUDs; actions leave through the *Requested signals so the screen
// can redirect them, except the speed and volume, which it sets on the player itself.
class PlayerGestureState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(corvane::platform::VideoPlayer *player READ player WRITE setPlayer NOTIFY playerChanged)
    // The player that is heard when it is not the video's own (the online page's separate audio):
    // the volume drag reads and sets it instead.
    Q_PROPERTY(corvane::platform::MediaPlayer *soundPlayer READ soundPlayer WRITE setSoundPlayer NOTIFY soundPlayerChanged)
    Q_PROPERTY(QString videoPath READ videoPath WRITE setVideoPath NOTIFY videoPathChanged)
    Q_PROPERTY(double topDeadZone MEMBER m_topDeadZone NOTIFY deadZonesChanged)
    Q_PROPERTY(double bottomDeadZone MEMBER m_bottomDeadZone NOTIFY deadZonesChanged)
    // True when the screen sets the boost's speeds itself (speedRequested); false: the layer does.
    Q_PROPERTY(bool screenSetsSpeed MEMBER m_screenSetsSpeed NOTIFY screenSetsSpeedChanged)
    Q_PROPERTY(DragMode mode READ mode NOTIFY seekChanged)
    Q_PROPERTY(qint64 seekStartMs READ seekStartMs NOTIFY seekChanged)
    Q_PROPERTY(qint64 seekTargetMs READ seekTargetMs NOTIFY seekChanged)
    Q_PROPERTY(qint64 seekDurationMs READ seekDurationMs NOTIFY seekChanged)
    Q_PROPERTY(QString seekDeltaText READ seekDeltaText NOTIFY seekChanged)
    Q_PROPERTY(QString seekPositionText READ seekPositionText NOTIFY seekChanged)
    Q_PROPERTY(QString previewSource READ previewSource NOTIFY previewChanged)
    Q_PROPERTY(int previewBucket READ previewBucket NOTIFY previewChanged)
    Q_PROPERTY(bool tapSeekVisible READ tapSeekVisible NOTIFY tapSeekChanged)
    Q_PROPERTY(bool tapSeekForward READ tapSeekForward NOTIFY tapSeekChanged)
    Q_PROPERTY(int tapSeekSeconds READ tapSeekSeconds NOTIFY tapSeekChanged)
    Q_PROPERTY(QString tapSeekText READ tapSeekText NOTIFY tapSeekChanged)
    Q_PROPERTY(bool boosting READ boosting NOTIFY boostChanged)
    Q_PROPERTY(double level READ level NOTIFY levelChanged)
    Q_PROPERTY(bool levelHudVisible READ levelHudVisible NOTIFY levelChanged)
    Q_PROPERTY(bool levelIsBrightness READ levelIsBrightness NOTIFY levelChanged)
public:
    enum class DragMode { None,
                          Seek,
                          Volume,
                          Brightness };
    Q_ENUM(DragMode)

    // One JPEG of the file at a position, at most 320 wide; nothing when it cannot be made.
    using FrameExtractor = std::function<QCoro::Task<std::optional<QByteArray>>(QString path, qint64 positionMs)>;

    explicit PlayerGestureState(QObject *parent = nullptr);
    ~PlayerGestureState() override;

    // Preview frames' maker (unset: a layer QML made takes its engine's runner at its first preview).
    void setFrameExtractor(FrameExtractor extractor) { m_extract = std::move(extractor); }
    static FrameExtractor ffmpegExtractor(const platform::FfmpegRunner &ffmpeg);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    platform::VideoPlayer *player() const { return m_player; }
    void setPlayer(platform::VideoPlayer *player);
    platform::MediaPlayer *soundPlayer() const { return m_soundPlayer; }
    void setSoundPlayer(platform::MediaPlayer *player);
    QString videoPath() const { return m_videoPath; }
    void setVideoPath(const QString &path);

    Q_INVOKABLE void onTap();
    // x: the double tap's position across the window; width: the window's width.
    Q_INVOKABLE void onDoubleTap(double x, double windowWidth);
    Q_INVOKABLE void doubleTapSeek(bool forward);
    // y: where the drag started down the window; height: the window's height.
    Q_INVOKABLE void onHorizontalStart(double y, double windowHeight);
    Q_INVOKABLE void onHorizontalUpdate(double dx, double windowWidth);
    Q_INVOKABLE void onHorizontalEnd();
    Q_INVOKABLE void onHorizontalCancel();
    Q_INVOKABLE bool inDeadZone(double y, double windowHeight) const;
    Q_INVOKABLE void onLongPressStart();
    Q_INVOKABLE void onLongPressEnd();
    Q_INVOKABLE void onVerticalStart(double y, double windowHeight);
    Q_INVOKABLE void onVerticalUpdate(double dy, double windowHeight);
    Q_INVOKABLE void onVerticalEnd();

    void requestPreviewFrame(qint64 targetMs);

    DragMode mode() const { return m_mode; }
    qint64 seekStartMs() const { return m_seekStartMs; }
    qint64 seekTargetMs() const { return m_seekTargetMs; }
    qint64 seekDurationMs() const { return m_seekDurationMs; }
    QString seekDeltaText() const;
    QString seekPositionText() const;
    QByteArray previewFrame() const { return m_previewFrame; }
    QString previewSource() const;
    int previewBucket() const { return m_previewBucket; }
    bool previewBusy() const { return m_previewBusy; }
    bool tapSeekVisible() const { return m_tapSeekVisible; }
    bool tapSeekForward() const { return m_tapSeekForward; }
    int tapSeekSeconds() const { return m_tapSeekSeconds; }
    QString tapSeekText() const;
    bool boosting() const { return m_boosting; }
    double speedBeforeBoost() const { return m_speedBeforeBoost; }
    double level() const { return m_level; }
    bool levelHudVisible() const { return m_levelHudVisible; }
    bool levelIsBrightness() const { return m_levelIsBrightness; }

    // mm:ss below an hour, h:mm:ss from one; negative counts as zero.
    Q_INVOKABLE static QString fmt(qint64 ms);
    // Drops an application-level brightness override; the desktop has none to drop.
    static void resetBrightness() {}

signals:
    void enabledChanged();
    void playerChanged();
    void soundPlayerChanged();
    void videoPathChanged();
    void deadZonesChanged();
    void screenSetsSpeedChanged();
    void seekChanged();
    void previewChanged();
    void tapSeekChanged();
    void boostChanged();
    void levelChanged();

    void tapped();
    void interaction();
    void togglePlayRequested();
    void seekRelativeRequested(qint64 offsetMs);
    void seekToRequested(qint64 positionMs);
    void speedRequested(double speed);

private:
    platform::VideoPlayer *initializedPlayer() const;
    void setSpeed(double speed);
    void clearPreview();
    void endBoost();
    QCoro::Task<> generateWantedPreview();

    bool m_enabled = true;
    QPointer<platform::VideoPlayer> m_player;
    QPointer<platform::MediaPlayer> m_soundPlayer;
    QString m_videoPath;
    double m_topDeadZone = 72;
    double m_bottomDeadZone = 132;
    bool m_screenSetsSpeed = false;
    FrameExtractor m_extract;

    DragMode m_mode = DragMode::None;
    qint64 m_seekStartMs = 0;
    qint64 m_seekTargetMs = 0;
    qint64 m_seekDurationMs = 0;
    QByteArray m_previewFrame;
    int m_previewBucket = -1;
    std::optional<int> m_wantedBucket;
    bool m_previewBusy = false;

    int m_tapSeekSeconds = 0;
    bool m_tapSeekForward = true;
    bool m_tapSeekVisible = false;
    platform::TimerHandle m_tapSeekTimer;

    bool m_boosting = false;
    double m_speedBeforeBoost = 1.0;

    double m_levelAtStart = 0.5;
    double m_dragAccumulated = 0;
    double m_level = 0.5;
    bool m_levelHudVisible = false;
    bool m_levelIsBrightness = false;
    platform::TimerHandle m_hudHideTimer;
};

} // namespace corvane::video
