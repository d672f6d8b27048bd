#pragma once

#include "platform/clock.h"
#include "platform/videoplayer.h"
#include "video/backgroundplaybridge.h"
#include "video/subtitlecues.h"
#include "video/onlinevideoresolver.h"
#include "video/subtitlehubpagestate.h"
#include "video/viewerbackgroundplay.h"
#include "video/viewercontrols.h"
#include "video/vieweronlineplay.h"
#include "video/viewersubtitles.h"
#include "video/videoviews.h"
#include "video/viewerpages.h"
#include "video/viewerplayers.h"

#include <QAbstractListModel>
#include <QHash>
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
class ShareSheet;
}
namespace corvane::settings {
class BrowserPrefs;
}

namespace corvane::video {

class VideoPlaybackSettings;
class SubtitleStyleService;
class OnlineVideoPageState;

// The viewer's pages for its page view: each file with its kind and, for a video page, the state
// of its player (none, opening, ready, failed) and the player itself.
class MediaPageModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { PathRole = Qt::UserRole + 1,
                KindRole,
                StatusRole,
                PlayerRole };

    explicit MediaPageModel(QObject *parent = nullptr)
        : QAbstractListModel(parent)
    {
    }

    void reset(const QStringList &paths, const QStringList &kinds);
    void setPage(int index, const QString &status, platform::VideoPlayer *player);
    QString status(int index) const { return m_rows.value(index).status; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    struct Row {
        QString path;
        QString kind;
        QString status = QStringLiteral("none");
        QPointer<platform::VideoPlayer> player;
    };
    QList<Row> m_rows;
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
    Q_PROPERTY(corvane::video::MediaPageModel *pages READ pages CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY pagesChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(QString currentKind READ currentKind NOTIFY currentIndexChanged)
    Q_PROPERTY(QString title READ title NOTIFY currentIndexChanged)
    Q_PROPERTY(int dotCount READ dotCount NOTIFY pagesChanged)
    Q_PROPERTY(corvane::platform::VideoPlayer *currentPlayer READ currentPlayer NOTIFY currentPlayerChanged)
    // The controls: shown or hidden, the lock and its hint, the aspect mode and the speed.
    Q_PROPERTY(corvane::video::ViewerControls *controls READ controls CONSTANT)
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY fullScreenChanged)
    Q_PROPERTY(bool inPip READ inPip NOTIFY pipChanged)
    Q_PROPERTY(bool pipSupported READ pipSupported NOTIFY pipChanged)
    Q_PROPERTY(bool autoNext READ autoNext NOTIFY autoNextChanged)
    // Background play: the switch, the parked video and the audio engine's side while parked.
    Q_PROPERTY(corvane::video::ViewerBackgroundPlay *background READ background CONSTANT)
    // Play from a URL: the sheet, the resolution under way and its error.
    Q_PROPERTY(corvane::video::ViewerOnlinePlay *online READ online CONSTANT)
    // The subtitles of the video on screen, the line shown and the style it is drawn with.
    Q_PROPERTY(corvane::video::ViewerSubtitles *subtitles READ subtitles CONSTANT)
public:
    // What the viewer uses of the rest of the program; empty fields take the installed ones.
    struct Services {
        platform::VideoPlayerFactory createPlayer;
        settings::BrowserPrefs *prefs = nullptr;
        VideoPlaybackSettings *playback = nullptr;
        SubtitleStyleService *subtitleStyle = nullptr;
        platform::ShareSheet *shareSheet = nullptr;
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
    static constexpr int kOnlineInitTimeoutMs = ViewerOnlinePlay::kInitTimeoutMs;

    static constexpr int kHideControlsMs = ViewerControls::kHideMs;
    static constexpr int kLockHintMs = ViewerControls::kLockHintMs;
    static constexpr qint64 kSeekStepMs = 10000;
    static constexpr qint64 kEndRearmMs = 2000;
    static constexpr int kEndDelayMs = 600;

    explicit MediaPreviewScreenState(QObject *parent = nullptr);
    explicit MediaPreviewScreenState(Services services, QObject *parent = nullptr);
    ~MediaPreviewScreenState() override;

    void classBegin() override { m_online.setPageOpeners(uikit::tableOf<VideoViews>(*this)); }
    void componentComplete() override { start(); }
    // The screen's start, once the opener's values are in (QML: on completion).
    void start();

    QString file() const { return m_file; }
    void setFile(const QString &file);
    QVariant filesValue() const { return m_filesGiven ? QVariant(m_givenFiles) : QVariant(); }
    void setFilesValue(const QVariant &files);
    void setFiles(const QStringList &files);
    int initialIndex() const { return m_initialIndex; }
    void setInitialIndex(int index);
    QString onlineUrl() const { return m_onlineUrl; }
    void setOnlineUrl(const QString &url);

    // The pages and the players (their owners).
    MediaPageModel *pages() const { return m_pageList.model(); }
    QStringList fileList() const { return m_pageList.files(); }
    int count() const { return m_pageList.count(); }
    int currentIndex() const { return m_pageList.currentIndex(); }
    QString currentKind() const { return m_pageList.currentKind(); }
    QString title() const { return m_pageList.title(); }
    int dotCount() const { return m_pageList.dotCount(); }
    platform::VideoPlayer *currentPlayer() const { return playerAt(currentIndex()); }
    corvane::platform::VideoPlayer *playerAt(int index) const { return m_players.at(index); }
    QString pageStatus(int index) const { return m_pageList.status(index); }
    ViewerControls *controls() { return &m_controls; }
    const ViewerControls &controls() const { return m_controls; }
    bool fullScreen() const { return m_fullScreen; }
    bool inPip() const { return m_inPip; }
    bool pipSupported() const { return m_pipSupported; }
    bool autoNext() const;
    bool backgroundPlayOn() const { return m_bg.on; }
    bool backgroundToggleBusy() const { return m_bg.toggleBusy; }
    bool videoParked() const { return m_bg.videoParked; }
    bool autoBackgroundStarted() const { return m_bg.autoStarted; }
    bool audioTookOver() const { return m_bg.audioTookOver; }
    int handoffGeneration() const { return m_bg.generation; }
    ViewerBackgroundPlay *background() { return &m_background; }
    bool parkedPlaying() const { return m_background.playing(); }
    qint64 parkedPositionMs() const { return m_background.positionMs(); }
    qint64 parkedDurationMs() const { return m_background.durationMs(); }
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
    int nextPlayableIndex(int index) const { return m_pageList.nextPlayableIndex(index); }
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
    Q_INVOKABLE void toggleFullScreen();
    void exitFullScreen();
    // The window's size changed (and once after the first frame).
    Q_INVOKABLE void maybeAutoRotate(double width, double height);

    // Background play: the app leaving the front hands the playing video to the audio engine as
    // the queue of the viewer's playable files; coming back takes it back where the sound is.
    void didChangeAppLifecycleState(AppLifecycleState state);
    QCoro::Task<> autoStartBackgroundPlay();
    QCoro::Task<> restoreFromAutoBackground();
    void installBgPlayGuard();
    void removeBgPlayGuard();
    QCoro::Task<> syncParkedVideoToBackgroundPosition();
    QCoro::Task<> seekBackgroundAndSync(qint64 positionMs);
    // The app bar's switch: allows the next handoff, or ends the one under way.
    void toggleBackgroundPlay();
    QCoro::Task<> toggleBackgroundPlaySession();
    QCoro::Task<> stopLocalBackgroundSessionOnExit();
    // The background audio page's controls (the audio engine's queue).
    void backgroundSkip(int step);
    // A drag of a parked timeline: the audio engine only; the release goes through seekTo.
    void seekBackgroundAudio(qint64 positionMs);

    // Play from a URL (ViewerOnlinePlay): the resolution that opens the online page and waits
    // until it has closed (an error text, or none).
    QCoro::Task<std::optional<QString>> playOnlineUrl(QString url);
    OnlineVideoPageState *onlinePage() const { return m_online.page(); }
    // Picture-in-picture and the wake lock, over the host's channels (PipController, WakeLock).
    Q_INVOKABLE void enterPiP();
    void updateWakeLock(bool on);
    bool wakeLockHeld() const { return m_wakeLockHeld; }

    // The subtitles button: the subtitle hub for the video on screen. The hub it opened (null once
    // it has closed).
    Q_INVOKABLE void pickAndLoadSubtitle();
    SubtitleHubPageState *subtitleHub() const { return m_hub; }
    // The subtitles of the video on screen (ViewerSubtitles).
    QCoro::Task<> loadSubtitleFile(QString path);
    void attachHubCues(const QString &videoPath, CueList cues, const QString &label);
    void clearHubSubtitles(const QString &videoPath);
    static QString cleanMovieQuery(const QString &baseName) { return ViewerSubtitles::cleanMovieQuery(baseName); }
    QCoro::Task<> tryAttachCachedSubtitle(QString videoPath);
    void attachSubtitles(const QString &file, CueList cues) { m_subtitles.attach(file, std::move(cues)); }
    void detachSubtitles() { m_subtitles.detach(); }

    static bool isVideo(const QString &path) { return ViewerPages::isVideo(path); }
    static bool isAudio(const QString &path) { return ViewerPages::isAudio(path); }
    // "video", "audio" or "image", by the path's ending.
    static QString kindOf(const QString &path) { return ViewerPages::kindOf(path); }
    QStringList backgroundPlayableFiles() const { return m_pageList.playableFiles(); }
    std::optional<int> backgroundQueueIndexForFileIndex(int index) const { return m_pageList.queueIndexOf(index); }
    std::optional<int> fileIndexForBackgroundQueueIndex(int queueIndex) const { return m_pageList.pageOfQueueIndex(queueIndex); }
    Q_INVOKABLE static QUrl fileUrl(const QString &path) { return QUrl::fromLocalFile(path); }

signals:
    void inputsChanged();
    void pagesChanged();
    void currentIndexChanged();
    void currentPlayerChanged();
    void fullScreenChanged();
    void pipChanged();
    void autoNextChanged();
    void backgroundPlayChanged();
    void parkedProgressChanged();
    // The page view should show this page, animated over animateMs (0: a jump).
    void pageRequested(int index, int animateMs);
    void speedDialogRequested();
    void closeRequested();

private:
    QCoro::Task<> initVideo(int index, QString path);
    QCoro::Task<> runRestore();
    QCoro::Task<> skipParkedQueueTo(int pageIndex, int queueIndex);
    QCoro::Task<> leave();
    void followAudioQueue(int queueIndex);
    void setPageCurrent(int index);
    void handlePlayerChanged(int index);
    void setPageStatus(int index, const QString &status);
    void setFullScreen(bool on);
    void showMessage(const QString &text, int durationMs);
    settings::BrowserPrefs &prefs() const;

    Services m_services;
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
    bool m_fullScreen = false;
    int m_endHandledIndex = -1;
    bool m_endHandling = false;
    bool m_inPip = false;
    bool m_pipSupported = false;
    bool m_wakeLockHeld = false;
    bool m_autoRotate = true;
    BackgroundSession m_bg;
    // The page view turns to follow the audio queue: the page change must not move the queue.
    bool m_pageJumpFromAudio = false;
    bool m_redirected = false;
    QPointer<platform::VideoPlayer> m_speedDialogPlayer;

    QPointer<SubtitleHubPageState> m_hub;
    ViewerSubtitles m_subtitles;
    ViewerOnlinePlay m_online;
    ViewerBackgroundPlay m_background;
};

} // namespace corvane::video
