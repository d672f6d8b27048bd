#pragma once

#include "platform/canceltoken.h"
#include "platform/clock.h"
#include "platform/videoplayer.h"
#include "video/backgroundplaybridge.h"
#include "video/onlinestreams.h"
#include "video/subtitlecues.h"
#include "video/youtubesubtitleservice.h"
#include "videosite/streams.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace corvane::platform {
class Lifecycle;
}

namespace corvane::settings {
class BrowserPrefs;
}

namespace corvane::video {

class SubtitleStyleService;
class VideoPlaybackSettings;
class OnlineAudioSidecar;
class PipController;

// The online video page's state: the player that the viewer's resolution handed over (the page owns
// it, and the one a quality switch puts in its place), the controls and their timers, the lock, the
// aspect modes and speed steps, the quality list with the preferred quality and the switch between
// streams, the error panel's retry, the video site's captions and the download action. Made by the
// media viewer and handed to OnlineVideoPage.qml; it closes the page by closeRequested. Background
// play follows the lifecycle the viewer hands it (Services::lifecycle, which every page is given).
class OnlineVideoPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the media viewer")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString sourceUrl READ sourceUrl CONSTANT)
    Q_PROPERTY(bool isYouTube READ isYouTube CONSTANT)
    Q_PROPERTY(corvane::platform::VideoPlayer *player READ player NOTIFY playerChanged)
    // The separate audio player while a video-only stream plays (the one that is heard), else null.
    Q_PROPERTY(corvane::platform::MediaPlayer *soundPlayer READ soundPlayer NOTIFY soundPlayerChanged)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY controlsChanged)
    Q_PROPERTY(bool locked READ locked NOTIFY controlsChanged)
    Q_PROPERTY(bool lockHintVisible READ lockHintVisible NOTIFY controlsChanged)
    Q_PROPERTY(double playbackSpeed READ playbackSpeed NOTIFY speedChanged)
    Q_PROPERTY(QString speedText READ speedText NOTIFY speedChanged)
    Q_PROPERTY(QString aspectMode READ aspectMode NOTIFY aspectChanged)
    Q_PROPERTY(QString captionText READ captionText NOTIFY captionChanged)
    Q_PROPERTY(bool hasCaptions READ hasCaptions NOTIFY captionChanged)
    Q_PROPERTY(QString captionLabel READ captionLabel NOTIFY captionChanged)
    Q_PROPERTY(QStringList streamLabels READ streamLabels CONSTANT)
    Q_PROPERTY(int currentStreamIndex READ currentStreamIndex NOTIFY streamChanged)
    Q_PROPERTY(QString qualityLabel READ qualityLabel NOTIFY streamChanged)
    Q_PROPERTY(bool switchingStream READ switchingStream NOTIFY streamChanged)
    Q_PROPERTY(bool playbackError READ playbackError NOTIFY playbackErrorChanged)
    Q_PROPERTY(QString preferredQuality READ preferredQuality NOTIFY preferredQualityChanged)
    Q_PROPERTY(bool pipSupported READ pipSupported NOTIFY pipChanged)
    Q_PROPERTY(bool pipEntering READ pipEntering NOTIFY pipChanged)
    Q_PROPERTY(bool inPip READ inPip NOTIFY pipChanged)
    Q_PROPERTY(bool landscapeMode READ landscapeMode NOTIFY landscapeModeChanged)
    Q_PROPERTY(bool backgroundPlayOn READ backgroundPlayOn NOTIFY backgroundPlayChanged)
    Q_PROPERTY(bool backgroundToggleBusy READ backgroundToggleBusy NOTIFY backgroundPlayChanged)
    Q_PROPERTY(bool videoParked READ videoParked NOTIFY backgroundPlayChanged)
    // The audio engine's side while parked: play state, position and duration.
    Q_PROPERTY(bool parkedPlaying READ parkedPlaying NOTIFY parkedProgressChanged)
    Q_PROPERTY(qint64 parkedPositionMs READ parkedPositionMs NOTIFY parkedProgressChanged)
    Q_PROPERTY(qint64 parkedDurationMs READ parkedDurationMs NOTIFY parkedProgressChanged)
    // The subtitle style the caption overlay draws with (SubtitleStyleService).
    Q_PROPERTY(QObject *subtitleStyle READ subtitleStyle CONSTANT)
public:
    static constexpr int kHideControlsMs = 3000;
    static constexpr int kLockHintMs = 1500;
    static constexpr int kSwitchTimeoutMs = 25000;
    static constexpr double kSpeeds[] = {0.5, 0.75, 1.0, 1.25, 1.5, 2.0};

    struct Services {
        platform::VideoPlayerFactory createPlayer{};      // the video's players (empty: none)
        platform::MediaPlayerFactory createAudioPlayer{}; // its separate sound's (empty: none)
        VideoPlaybackSettings *playback = nullptr;        // required (made without it, the page ends the program)
        settings::BrowserPrefs *prefs = nullptr;
        std::function<void(const QString &text, int durationMs)> showMessage{};
        std::function<void(bool on)> setWindowFullScreen{}; // full screen (empty: the host's window-chrome channel)
        // The download action's two ways (empty: none, and the action only closes the page).
        std::function<void(const QString &url)> openInBrowser{};
        std::function<void(const QString &url)> openQuickDownload{};
        // Video-site captions (empty: none are found; the viewer hands YouTubeSubtitleService's).
        PageCaptionLoader loadCaptions{};
        platform::Lifecycle *lifecycle = nullptr;
        PipController *pip = nullptr;                  // the viewer's picture-in-picture (null: none, unsupported)
        SubtitleStyleService *subtitleStyle = nullptr; // the viewer's, required as playback is
    };
    struct Opened {
        std::unique_ptr<platform::VideoPlayer> player;
        QString title;
        QString sourceUrl;
        QString streamUrl;
        bool isYouTube = false;
        std::optional<videosite::StreamManifest> manifest;
        QString videoId;
        QString videoTitle;
    };

    OnlineVideoPageState(Opened opened, Services services, QObject *parent = nullptr);
    ~OnlineVideoPageState() override;

    // Playback starts, the quality list is built, the preferred quality and the captions follow.
    void start();

    QString title() const { return m_title; }
    QString sourceUrl() const { return m_sourceUrl; }
    QString streamUrl() const { return m_streamUrl; }
    bool isYouTube() const { return m_isYouTube; }
    platform::VideoPlayer *player() const { return m_active.get(); }
    platform::MediaPlayer *soundPlayer() const;
    bool controlsVisible() const { return m_controlsVisible; }
    bool locked() const { return m_locked; }
    bool lockHintVisible() const { return m_lockHintVisible; }
    double playbackSpeed() const { return m_playbackSpeed; }
    QString speedText() const;
    QString aspectMode() const;
    QString captionText() const { return m_captionText; }
    bool hasCaptions() const { return !m_captionCues.isEmpty(); }
    QString captionLabel() const { return m_captionLabel; }
    const QList<StreamOption> &streams() const { return m_streams; }
    QStringList streamLabels() const;
    int currentStreamIndex() const { return m_currentStreamIndex; }
    QString qualityLabel() const;
    bool switchingStream() const { return m_switching; }
    bool playbackError() const { return m_playbackError; }
    QString preferredQuality() const;
    bool pipSupported() const { return m_pipSupported; }
    bool pipEntering() const { return m_pipEntering; }
    bool inPip() const { return m_inPip; }
    bool landscapeMode() const { return m_landscapeMode; }
    QObject *subtitleStyle() const;
    bool isOpen() const { return m_open; }
    OnlineAudioSidecar *sidecar() const { return m_sidecar.get(); }
    bool backgroundPlayOn() const { return m_bg.on; }
    bool backgroundToggleBusy() const { return m_bg.toggleBusy; }
    bool videoParked() const { return m_bg.videoParked; }
    bool autoBackgroundStarted() const { return m_bg.autoStarted; }
    bool audioTookOver() const { return m_bg.audioTookOver; }
    bool wakeLockHeld() const { return m_wakeLockHeld; }
    bool parkedPlaying() const { return BackgroundPlayBridge::audioPlaying(); }
    qint64 parkedPositionMs() const;
    qint64 parkedDurationMs() const;

    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void seekRelative(qint64 offsetMs);
    Q_INVOKABLE void seekTo(qint64 positionMs);
    Q_INVOKABLE void cycleSpeed();
    Q_INVOKABLE void cycleAspect();
    Q_INVOKABLE void toggleLock();
    Q_INVOKABLE void showControls();
    // A tap on the picture: hides shown controls, else shows them.
    Q_INVOKABLE void handleTap();
    // A row of the quality sheet: the entry that plays only closes it.
    Q_INVOKABLE void chooseStream(int index);
    Q_INVOKABLE void choosePreferredQuality(const QString &value);
    Q_INVOKABLE void retryPlayback();
    Q_INVOKABLE void openDownload();
    Q_INVOKABLE void turnOffCaptions();
    Q_INVOKABLE void redetectCaptions();
    Q_INVOKABLE void close();
    // The back button: ends a background session, then closes (once).
    Q_INVOKABLE void closeOnlinePlayer();
    // Landscape mode: on the desktop the window goes full screen and back.
    Q_INVOKABLE void toggleLandscape();
    // The window's size changed (and once after the first frame): a wide window is landscape.
    Q_INVOKABLE void maybeAutoRotate(double width, double height);
    // Picture-in-picture over the host's channel (PipController); nothing while it is being entered.
    Q_INVOKABLE void enterPiP();
    Q_INVOKABLE static QString fmtDur(qint64 ms);

    // Replaces the active player by one on the entry's URL, keeping position, speed and play state.
    QCoro::Task<> swapToStream(int index, StreamOption option);
    QCoro::Task<> autoLoadYouTubeCaptions();

    // Background play: the app leaving the front hands the playing video to the audio engine as
    // one track; coming back takes it back where the sound is.
    void didChangeAppLifecycleState(AppLifecycleState state);
    QCoro::Task<> autoStartOnlineBackground();
    QCoro::Task<> startOnlineBackgroundHandoff();
    QCoro::Task<> restoreOnlineFromBackground();
    void installBgPlayGuard();
    void removeBgPlayGuard();
    QCoro::Task<> syncOnlinePreviewToBackgroundPosition();
    QCoro::Task<> seekOnlineBackgroundAndSync(qint64 positionMs);
    // The app bar's headset button.
    Q_INVOKABLE void toggleBackgroundPlay();
    QCoro::Task<> toggleBackgroundPlaySession();
    QCoro::Task<> stopOnlineBackgroundSessionOnExit();
    // A drag of the parked timeline: the audio engine only; the release goes through seekTo.
    Q_INVOKABLE void seekBackgroundAudio(qint64 positionMs);
    // The quick downloader's platform name of a URL, "web" for none of them.
    static QString quickDownloadPlatform(const QString &url);

signals:
    void playerChanged();
    void soundPlayerChanged();
    void controlsChanged();
    void speedChanged();
    void aspectChanged();
    void captionChanged();
    void streamChanged();
    void playbackErrorChanged();
    void preferredQualityChanged();
    void pipChanged();
    void landscapeModeChanged();
    void backgroundPlayChanged();
    void parkedProgressChanged();
    void closeRequested();

private:
    void attach(platform::VideoPlayer *player);
    void handlePlayerChanged();
    void startHide();
    void flashLockHint();
    void setControlsVisible(bool visible);
    void setCaptionText(const QString &text);
    void showMessage(const QString &text, int durationMs);
    void setLandscapeMode(bool on);
    void setWindowFullScreen(bool on);
    VideoPlaybackSettings &playback() const;
    settings::BrowserPrefs &prefs() const;
    QCoro::Task<> runRestore();
    QCoro::Task<> closeAfterSession();
    void updateWakeLock(bool on);

    Services m_services;
    std::unique_ptr<OnlineAudioSidecar> m_sidecar;
    std::unique_ptr<platform::VideoPlayer> m_active;
    // The player a switch is opening; the page owns it until it takes over or is dropped.
    std::unique_ptr<platform::VideoPlayer> m_pending;
    QString m_title;
    QString m_sourceUrl;
    QString m_streamUrl;
    bool m_isYouTube = false;
    std::optional<videosite::StreamManifest> m_manifest;
    QString m_videoId;
    QString m_videoTitle;
    bool m_open = true;
    // The default caption lookup's: the page's end stops what it still asks and reads.
    platform::CancelToken m_captionCancel;
    bool m_started = false;
    bool m_controlsVisible = true;
    bool m_locked = false;
    bool m_lockHintVisible = false;
    platform::TimerHandle m_hideTimer;
    platform::TimerHandle m_lockHintTimer;
    double m_playbackSpeed = 1.0;
    int m_aspectModeIndex = 0;
    CueList m_captionCues;
    QString m_captionText;
    QString m_captionLabel;
    QList<StreamOption> m_streams;
    int m_currentStreamIndex = 0;
    bool m_switching = false;
    bool m_playbackError = false;
    bool m_wakeLockHeld = false;
    bool m_pipSupported = false;
    bool m_pipEntering = false;
    bool m_inPip = false;
    bool m_landscapeMode = false;
    BackgroundSession m_bg;
    // The back button is closing the page.
    bool m_closing = false;
};

} // namespace corvane::video
