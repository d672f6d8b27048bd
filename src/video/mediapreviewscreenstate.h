#pragma once

#include "platform/clock.h"
#include "platform/lifecycle.h"
#include "platform/videoplayer.h"
#include "video/backgroundplaybridge.h"
#include "video/subtitlecues.h"
#include "video/onlinevideoresolver.h"
#include "video/pipcontroller.h"
#include "video/subtitlehubpagestate.h"
#include "video/viewerbackgroundplay.h"
#include "video/viewerhandoff.h"
#include "video/viewerwindow.h"
#include "video/viewercontrols.h"
#include "video/vieweronlineplay.h"
#include "video/viewersubtitles.h"
#include "video/videoviews.h"
#include "video/viewerpages.h"
#include "video/viewerplayers.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>

namespace corvane::platform {
class FilePicker;
class HttpClient;
class SecureStore;
class ShareSheet;
}
namespace corvane::settings {
class BrowserPrefs;
}

namespace corvane::video {

class VideoPlaybackSettings;
class SubtitleStyleService;
class OnlineVideoPageState;
class PipController;

// What the viewer uses of the rest of the program; empty fields take the installed ones.
struct MediaPreviewServices {
    // The players of the videos and of the online page's separate sound (empty: none; a viewer
    // QML makes plays on its engine's, platform::DesktopLayers::players).
    platform::VideoPlayerFactory createPlayer;
    platform::MediaPlayerFactory createAudioPlayer;
    settings::BrowserPrefs *prefs = nullptr;
    // The program's playback options and subtitle style: a viewer made in C++ is handed both, one
    // QML makes takes its engine's (VideoViews).
    VideoPlaybackSettings *playback = nullptr;
    SubtitleStyleService *subtitleStyle = nullptr;
    // The share sheet, the subtitle hub's file dialog and the client of the hub's searches and the
    // captions (null: the engine's, platform::DesktopLayers).
    platform::ShareSheet *shareSheet = nullptr;
    platform::FilePicker *filePicker = nullptr;
    platform::HttpClient *http = nullptr;
    // Where the subtitle hub's search key is kept (null: the engine's, platform::DesktopLayers).
    platform::SecureStore *secrets = nullptr;
    // Where the app stands with the user, which background play follows (null: the engine's,
    // platform::DesktopLayers).
    platform::Lifecycle *lifecycle = nullptr;
    // The program's picture-in-picture (null: none; a viewer QML makes takes its engine's,
    // VideoViews::pip).
    PipController *pip = nullptr;
    // A message for the bar and how long it stays (empty: the app's message bars).
    std::function<void(const QString &text, int durationMs)> showMessage;
    // Full screen for the window (empty: the host's window-chrome channel).
    std::function<void(bool on)> setWindowFullScreen;
    // Shows the subtitle hub, false when it could not (empty: its route on the app navigator); the viewer deletes it once closed.
    std::function<bool(SubtitleHubPageState *hub, std::function<void()> closed)> openSubtitleHub;
    // Shows the online video page the same way (empty: its route on the app navigator).
    std::function<bool(OnlineVideoPageState *page, std::function<void()> closed)> openOnlinePage;
    // The video-site clients of a resolution (empty: the program's own) and of the hub's and the page's captions.
    OnlineVideoSiteFactory makeOnlineSite;
    CaptionSiteFactory captionSite = &makeSorvexCaptionSite;
};

// The full-screen media viewer's state: an ordered list of files shown as swiped pages (a video
// page plays its file, an image page shows the picture, an audio page hands over to the audio
// player), one player per visited video page that plays only while its page is current, the
// controls with their hide timer, the lock, the aspect modes, the speed, full-screen mode, the
// automatic advance after a video ends, back handling, sharing and the subtitles attached to the
// current video (from the subtitle cache). Opened by the gallery, the locked folder and share intake
// through the route "/media-viewer" with file, files and initialIndex.
class MediaPreviewScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString file READ file WRITE setFile NOTIFY inputsChanged)
    // A list of paths; undefined (or never set) means: the one file.
    Q_PROPERTY(QVariant files READ filesValue WRITE setFilesValue NOTIFY inputsChanged)
    Q_PROPERTY(int initialIndex READ initialIndex WRITE setInitialIndex NOTIFY inputsChanged)
    Q_PROPERTY(QString onlineUrl READ onlineUrl WRITE setOnlineUrl NOTIFY inputsChanged)
    // The pages: the page on screen, its kind, the title, the dots and the page view's rows.
    Q_PROPERTY(corvane::video::ViewerPages *pages READ pages CONSTANT)
    // The controls: shown or hidden, the lock and its hint, the aspect mode and the speed.
    Q_PROPERTY(corvane::video::ViewerControls *controls READ controls CONSTANT)
    // Full screen and picture-in-picture.
    Q_PROPERTY(corvane::video::ViewerWindow *window READ window CONSTANT)
    Q_PROPERTY(bool autoNext READ autoNext NOTIFY autoNextChanged)
    // Background play: the switch, the parked video and the audio engine's side while parked.
    Q_PROPERTY(corvane::video::ViewerBackgroundPlay *background READ background CONSTANT)
    // Play from a URL: the sheet, the resolution under way and its error.
    Q_PROPERTY(corvane::video::ViewerOnlinePlay *online READ online CONSTANT)
    // The subtitles of the video on screen, the line shown and the style it is drawn with.
    Q_PROPERTY(corvane::video::ViewerSubtitles *subtitles READ subtitles CONSTANT)
public:
    using Services = MediaPreviewServices;
    static constexpr int kOnlineInitTimeoutMs = ViewerOnlinePlay::kInitTimeoutMs;

    static constexpr int kHideControlsMs = ViewerControls::kHideMs;
    static constexpr int kLockHintMs = ViewerControls::kLockHintMs;
    static constexpr qint64 kSeekStepMs = 10000;
    static constexpr qint64 kEndRearmMs = 2000;
    static constexpr int kEndDelayMs = 600;

    explicit MediaPreviewScreenState(QObject *parent = nullptr);
    explicit MediaPreviewScreenState(Services services, QObject *parent = nullptr);
    ~MediaPreviewScreenState() override;

    void classBegin() override;
    void componentComplete() override { start(); }
    // The screen's start, once the opener's values are in (QML: on completion).
    void start();

    QString file() const { return m_file; }
    void setFile(const QString &file);
    QVariant filesValue() const { return m_filesGiven ? QVariant(m_givenFiles) : QVariant(); }
    void setFilesValue(const QVariant &files);
    void setFiles(const QStringList &files) { setFilesValue(QVariant(files)); }
    int initialIndex() const { return m_initialIndex; }
    void setInitialIndex(int index);
    QString onlineUrl() const { return m_onlineUrl; }
    void setOnlineUrl(const QString &url);

    // The pages and the players (their owners).
    ViewerPages *pages() { return &m_pageList; }
    const ViewerPages &pages() const { return m_pageList; }
    QStringList fileList() const { return m_pageList.files(); }
    int currentIndex() const { return m_pageList.currentIndex(); }
    platform::VideoPlayer *currentPlayer() const { return playerAt(currentIndex()); }
    corvane::platform::VideoPlayer *playerAt(int index) const { return m_players.at(index); }
    QString pageStatus(int index) const { return m_pageList.status(index); }
    ViewerControls *controls() { return &m_controls; }
    const ViewerControls &controls() const { return m_controls; }
    ViewerWindow *window() { return &m_window; }
    bool autoNext() const;
    // The background session (ViewerHandoff) and what the view reads of it.
    const BackgroundSession &handoff() const { return m_handoff.session(); }
    bool backgroundPlayOn() const { return handoff().on; }
    bool backgroundToggleBusy() const { return handoff().toggleBusy; }
    bool videoParked() const { return handoff().videoParked; }
    bool autoBackgroundStarted() const { return handoff().autoStarted; }
    bool audioTookOver() const { return handoff().audioTookOver; }
    ViewerBackgroundPlay *background() { return &m_background; }
    // The app bar's switch: allows the next handoff, or ends the one under way.
    void toggleBackgroundPlay() { m_handoff.toggle(); }
    ViewerSubtitles *subtitles() { return &m_subtitles; }
    ViewerOnlinePlay *online() { return &m_online; }
    int endHandledIndex() const { return m_endHandledIndex; }

    // Pages.
    void initPage(int index);
    // The page view finished a page change (a swipe, an arrow, an advance).
    Q_INVOKABLE void onPageChanged(int index);
    // An arrow: the neighbour, animated over 300 ms.
    Q_INVOKABLE void goToPage(int index);
    void handleVideoEnd(int index);
    void advanceToPage(int index);
    Q_INVOKABLE void retry(int index);
    // An audio page came into view: the audio player takes the viewer's place.
    Q_INVOKABLE void openAudioRedirect(int index);

    // App bar.
    Q_INVOKABLE void setAutoNext(bool on);
    Q_INVOKABLE void share();
    // The back arrow: closes at once.
    Q_INVOKABLE void close();
    // A back request (Escape, the mouse's back button): unlocks first, then closes.
    Q_INVOKABLE void handleBack();

    // Controls of the current video page.
    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void seekRelative(qint64 offsetMs);
    Q_INVOKABLE void seekTo(qint64 positionMs);
    Q_INVOKABLE void cycleAspectRatio();
    Q_INVOKABLE void showSpeedDialog();
    // A row of the speed dialog: the screen's speed, and the player's that was current when it opened.
    Q_INVOKABLE void chooseSpeed(double speed);

    // The app left the front or came back: the background session and picture-in-picture follow.
    void didChangeAppLifecycleState(AppLifecycleState state);

    // Play from a URL (ViewerOnlinePlay): the resolution that opens the online page and waits
    // until it has closed (an error text, or none).
    QCoro::Task<std::optional<QString>> playOnlineUrl(QString url) { return m_online.play(std::move(url)); }
    OnlineVideoPageState *onlinePage() const { return m_online.page(); }
    // The wake lock, over the host's channel (WakeLock).
    void updateWakeLock(bool on) { WakeLock::update(m_wakeLockHeld, on); }
    bool wakeLockHeld() const { return m_wakeLockHeld; }

    // The subtitles button: the subtitle hub for the video on screen. The hub it opened (null once
    // it has closed).
    Q_INVOKABLE void pickAndLoadSubtitle();
    SubtitleHubPageState *subtitleHub() const { return m_hub; }
    // The subtitles of the video on screen (ViewerSubtitles).
    QCoro::Task<> loadSubtitleFile(QString path) { return m_subtitles.loadFile(std::move(path)); }
    static QString cleanMovieQuery(const QString &baseName) { return ViewerSubtitles::cleanMovieQuery(baseName); }
    QCoro::Task<> tryAttachCachedSubtitle(QString videoPath);

signals:
    void inputsChanged();
    void autoNextChanged();
    void backgroundPlayChanged();
    // The page view should show this page, animated over animateMs (0: a jump).
    void pageRequested(int index, int animateMs);
    void speedDialogRequested();
    void closeRequested();

private:
    QCoro::Task<> initVideo(int index, QString path);
    QCoro::Task<> leave();
    void setPageCurrent(int index);
    void handlePlayerChanged(int index);
    void setPageStatus(int index, const QString &status);
    void showMessage(const QString &text, int durationMs);
    settings::BrowserPrefs &prefs() const;

    Services m_services;
    // The lifecycle followed since start.
    QPointer<platform::Lifecycle> m_lifecycle;
    bool m_started = false;
    bool m_shown = false;
    QString m_file;
    QStringList m_givenFiles;
    bool m_filesGiven = false;
    int m_initialIndex = 0;
    QString m_onlineUrl;

    ViewerPages m_pageList;
    ViewerPlayers m_players;
    ViewerControls m_controls;
    int m_endHandledIndex = -1;
    bool m_endHandling = false;
    bool m_wakeLockHeld = false;
    bool m_redirected = false;
    QPointer<platform::VideoPlayer> m_speedDialogPlayer;

    QPointer<SubtitleHubPageState> m_hub;
    ViewerSubtitles m_subtitles;
    ViewerOnlinePlay m_online;
    ViewerHandoff m_handoff;
    ViewerWindow m_window;
    ViewerBackgroundPlay m_background;
};

} // namespace corvane::video
