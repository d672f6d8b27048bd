#pragma once

#include "platform/videoplayer.h"
#include "video/gesturelevel.h"
#include "video/gesturescrub.h"
#include "video/gesturetapseek.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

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
    Q_PROPERTY(DragMode mode READ mode NOTIFY modeChanged)
    // The horizontal scrub: its target, texts and preview frame.
    Q_PROPERTY(corvane::video::GestureScrub *scrub READ scrub CONSTANT)
    // The double taps' HUD.
    Q_PROPERTY(corvane::video::GestureTapSeek *tapSeek READ tapSeek CONSTANT)
    Q_PROPERTY(bool boosting READ boosting NOTIFY boostChanged)
    // The vertical drag's level and its HUD.
    Q_PROPERTY(corvane::video::GestureLevel *level READ level CONSTANT)
public:
    enum class DragMode { None,
                          Seek,
                          Volume,
                          Brightness };
    Q_ENUM(DragMode)

    using FrameExtractor = GestureScrub::FrameExtractor;

    explicit PlayerGestureState(QObject *parent = nullptr);
    ~PlayerGestureState() override;

    // Preview frames' maker (unset: a layer QML made takes its engine's runner at its first preview).
    void setFrameExtractor(FrameExtractor extractor) { m_scrub.setFrameExtractor(std::move(extractor)); }

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    platform::VideoPlayer *player() const { return m_player; }
    void setPlayer(platform::VideoPlayer *player);
    platform::MediaPlayer *soundPlayer() const { return m_soundPlayer; }
    void setSoundPlayer(platform::MediaPlayer *player);
    QString videoPath() const { return m_scrub.videoPath(); }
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

    DragMode mode() const { return m_mode; }
    GestureScrub *scrub() { return &m_scrub; }
    GestureTapSeek *tapSeek() { return &m_tapSeek; }
    bool boosting() const { return m_boosting; }
    double speedBeforeBoost() const { return m_speedBeforeBoost; }
    GestureLevel *level() { return &m_level; }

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
    void modeChanged();
    void boostChanged();

    void tapped();
    void interaction();
    void togglePlayRequested();
    void seekRelativeRequested(qint64 offsetMs);
    void seekToRequested(qint64 positionMs);
    void speedRequested(double speed);

private:
    platform::VideoPlayer *initializedPlayer() const;
    void setMode(DragMode mode);
    void setSpeed(double speed);
    void endBoost();

    bool m_enabled = true;
    QPointer<platform::VideoPlayer> m_player;
    QPointer<platform::MediaPlayer> m_soundPlayer;
    double m_topDeadZone = 72;
    double m_bottomDeadZone = 132;
    bool m_screenSetsSpeed = false;

    DragMode m_mode = DragMode::None;
    GestureScrub m_scrub;
    GestureTapSeek m_tapSeek;
    bool m_boosting = false;
    double m_speedBeforeBoost = 1.0;
    GestureLevel m_level;
};

} // namespace corvane::video
