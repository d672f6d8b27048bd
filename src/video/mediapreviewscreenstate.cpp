#include "video/mediapreviewscreenstate.h"

#include "channels/channelnames.h"
#include "channels/methodchannel.h"
#include "i18n/catalogregistry.h"
#include "platform/clockwait.h"
#include "platform/lifecycle.h"
#include "platform/sharesheet.h"
#include "settings/browserprefs.h"
#include "platform/appnavigator.h"
#include "platform/messagebarhost.h"
#include "storage/filenaming.h"
#include "video/logging.h"
#include "video/mediatext.h"
#include "video/onlinevideopagestate.h"
#include "video/pipcontroller.h"
#include "video/playergesturestate.h"
#include "video/subtitlehubpagestate.h"
#include "video/install.h"
#include "video/subtitlestyle.h"
#include "video/videoplaybacksettings.h"

#include <QFileInfo>


#include <cmath>

namespace corvane::video {

namespace {

const QString &kNone = ViewerPlayers::kNone;
const QString &kFailed = ViewerPlayers::kFailed;

} // namespace

// --- MediaPageModel -----------------------------------------------------------------------------

void MediaPageModel::reset(const QStringList &paths, const QStringList &kinds)
{
    beginResetModel();
    m_rows.clear();
    for (qsizetype i = 0; i < paths.size(); ++i)
        m_rows.append({paths[i], kinds.value(i), kNone, nullptr});
    endResetModel();
    emit countChanged();
}

void MediaPageModel::setPage(int index, const QString &status, platform::VideoPlayer *player)
{
    if (index < 0 || index >= m_rows.size())
        return;
    Row &row = m_rows[index];
    if (row.status == status && row.player == player)
        return;
    row.status = status;
    row.player = player;
    const QModelIndex at = this->index(index);
    emit dataChanged(at, at, {StatusRole, PlayerRole});
}

int MediaPageModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant MediaPageModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case PathRole:
        return row.path;
    case KindRole:
        return row.kind;
    case StatusRole:
        return row.status;
    case PlayerRole:
        return QVariant::fromValue(static_cast<QObject *>(row.player.data()));
    default:
        return {};
    }
}

QHash<int, QByteArray> MediaPageModel::roleNames() const
{
    return {{PathRole, "path"}, {KindRole, "kind"}, {StatusRole, "status"}, {PlayerRole, "player"}};
}

// --- MediaPreviewScreenState --------------------------------------------------------------------

MediaPreviewScreenState::MediaPreviewScreenState(QObject *parent)
    : MediaPreviewScreenState(Services{}, parent)
{
}

MediaPreviewScreenState::MediaPreviewScreenState(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_controls([this] { return m_shown && currentKind() == QLatin1String("video"); })
    , m_subtitles({[this](const QString &text, int durationMs) { showMessage(text, durationMs); },
                   [this] { return m_pageList.files().value(currentIndex()); }})
    , m_online([this] {
        ViewerOnlinePlay::Hooks hooks;
        hooks.createPlayer = [this](const platform::MediaSource &source) { return m_services.createPlayer(source); };
        hooks.page = {.playback = m_services.playback, .prefs = m_services.prefs, .showMessage = m_services.showMessage, .loadCaptions = YouTubeSubtitleService::pageCaptions(m_services.captionSite)};
        hooks.openPage = m_services.openOnlinePage;
        hooks.makeSite = m_services.makeOnlineSite;
        hooks.shown = [this] { return m_shown; };
        return hooks;
    }())
    , m_background(m_bg, {[this] {
                              const platform::VideoPlayer *player = currentPlayer();
                              return player ? player->durationMs() : 0;
                          },
                          [this] { toggleBackgroundPlay(); }, [this](int step) { backgroundSkip(step); },
                          [this](qint64 positionMs) { seekBackgroundAudio(positionMs); }})
{
    connect(this, &MediaPreviewScreenState::backgroundPlayChanged, &m_background, &ViewerBackgroundPlay::refresh);
    connect(this, &MediaPreviewScreenState::parkedProgressChanged, &m_background, &ViewerBackgroundPlay::progressChanged);
    if (!m_services.createPlayer)
        m_services.createPlayer = &platform::VideoBackends::create;
    connect(&prefs(), &settings::BrowserPrefs::videoAutoplayNextChanged, this, &MediaPreviewScreenState::autoNextChanged);
    m_subtitles.setStyle([this]() -> QObject * {
        return m_services.subtitleStyle ? m_services.subtitleStyle : &SubtitleStyleService::instance();
    });
}

MediaPreviewScreenState::~MediaPreviewScreenState()
{
    // Closing: the background session, timers, the players, full-screen mode, the wake lock and
    // the brightness override.
    m_shown = false;
    disconnect(&platform::Lifecycle::instance(), nullptr, this, nullptr);
    ++m_bg.generation;
    if (m_bg.active())
        BackgroundPlayBridge::stop().then([] {});
    removeBgPlayGuard();
    m_controls.stop();
    m_subtitles.stop();
    m_players.clear(this);
    if (m_fullScreen)
        exitFullScreen();
    updateWakeLock(false);
    PipController::setPipActive(false);
    PlayerGestureState::resetBrightness();
}

settings::BrowserPrefs &MediaPreviewScreenState::prefs() const
{
    return m_services.prefs ? *m_services.prefs : settings::BrowserPrefs::instance();
}

void MediaPreviewScreenState::setFile(const QString &file)
{
    if (m_started || file == m_file)
        return;
    m_file = file;
    emit inputsChanged();
}

void MediaPreviewScreenState::setFilesValue(const QVariant &files)
{
    if (m_started)
        return;
    if (!files.isValid() || files.isNull()) {
        m_filesGiven = false;
        m_givenFiles.clear();
    } else {
        m_filesGiven = true;
        m_givenFiles = files.toStringList();
    }
    emit inputsChanged();
}

void MediaPreviewScreenState::setFiles(const QStringList &files) { setFilesValue(QVariant(files)); }

void MediaPreviewScreenState::setInitialIndex(int index)
{
    if (m_started || index == m_initialIndex)
        return;
    m_initialIndex = index;
    emit inputsChanged();
}

void MediaPreviewScreenState::setOnlineUrl(const QString &url)
{
    if (m_started || url == m_onlineUrl)
        return;
    m_onlineUrl = url;
    emit inputsChanged();
}

void MediaPreviewScreenState::start()
{
    if (m_started)
        return;
    m_started = true;
    m_shown = true;
    m_pageList.open(m_filesGiven ? m_givenFiles : QStringList{m_file}, m_initialIndex);
    emit pagesChanged();
    emit currentIndexChanged();
    // Background play starts as the preferences say and follows the app's lifecycle from here on.
    m_bg.on = prefs().videoBackgroundContinue();
    platform::Lifecycle &lifecycle = platform::Lifecycle::instance();
    m_bg.appResumed = !lifecycle.inBackground();
    connect(&lifecycle, &platform::Lifecycle::suspended, this, [this] { didChangeAppLifecycleState(AppLifecycleState::Paused); });
    connect(&lifecycle, &platform::Lifecycle::resumed, this, [this] { didChangeAppLifecycleState(AppLifecycleState::Resumed); });
    VideoPlaybackSettings &playback = m_services.playback ? *m_services.playback : VideoPlaybackSettings::instance();
    m_autoRotate = playback.autoRotate();
    initPage(currentIndex());
    m_controls.startHideTimer();
    static_cast<SubtitleStyleService *>(m_subtitles.style())->load().then([] {});
    // Picture-in-picture only where the host says it has it (this program's host does not).
    QPointer<MediaPreviewScreenState> self(this);
    PipController::isSupported().then([self](bool supported) {
        if (!self || !self->m_shown || supported == self->m_pipSupported)
            return;
        self->m_pipSupported = supported;
        emit self->pipChanged();
    });
    PipController::listenPipMode([self](bool inPip) {
        if (!self || !self->m_shown)
            return;
        if (self->m_inPip != inPip) {
            self->m_inPip = inPip;
            emit self->pipChanged();
        }
        if (!inPip) {
            if (platform::VideoPlayer *player = self->currentPlayer(); player && player->initialized() && !player->playing())
                player->play();
        }
    });
    // Opened for a URL: it plays at once, and the viewer, holding only its placeholder, goes when
    // the online page closes (after the error's message when there is one).
    if (!m_onlineUrl.isEmpty()) {
        platform::Clock::instance().singleShot(0, this, [self] {
            if (!self || !self->m_shown)
                return;
            self->playOnlineUrl(self->m_onlineUrl).then([self](std::optional<QString> error) {
                if (!self || !self->m_shown)
                    return;
                if (error)
                    self->showMessage(*error, 4000);
                if (self->m_pageList.files().size() == 1 && self->m_pageList.files().first().isEmpty())
                    self->close();
            });
        });
    }
    if (!m_pageList.files().isEmpty() && isAudio(m_pageList.files()[currentIndex()]))
        openAudioRedirect(currentIndex());
}

bool MediaPreviewScreenState::autoNext() const { return prefs().videoAutoplayNext(); }

void MediaPreviewScreenState::showMessage(const QString &text, int durationMs)
{
    if (m_services.showMessage)
        m_services.showMessage(text, durationMs);
    else
        platform::MessageBarHost::instance().show(text, durationMs);
}

// --- pages --------------------------------------------------------------------------------------

void MediaPreviewScreenState::setPageStatus(int index, const QString &status)
{
    m_pageList.setStatus(index, status, playerAt(index));
    if (index == currentIndex())
        emit currentPlayerChanged();
}

void MediaPreviewScreenState::initPage(int index)
{
    if (index < 0 || index >= m_pageList.files().size() || !isVideo(m_pageList.files()[index]) || m_players.isReady(index))
        return;
    initVideo(index, m_pageList.files()[index]).then([] {});
}

QCoro::Task<> MediaPreviewScreenState::initVideo(int index, QString path)
{
    QPointer<MediaPreviewScreenState> self(this);
    platform::VideoPlayer *player =
        co_await m_players.open(index, path, m_services.createPlayer, [this](int page, const QString &status) { setPageStatus(page, status); });
    if (!self || !player)
        co_return;
    player->setSpeed(m_controls.speed());
    // Only the current page plays; a page left while its player opened stays paused. While the
    // audio engine has the sound, the new current page is parked at once instead.
    if (index == currentIndex() && m_bg.videoParked) {
        player->setVolume(0);
        player->pause();
        updateWakeLock(false);
        syncParkedVideoToBackgroundPosition().then([] {});
        installBgPlayGuard();
    } else if (index == currentIndex()) {
        player->play();
        updateWakeLock(true);
        if (m_subtitles.cues().isEmpty())
            tryAttachCachedSubtitle(path).then([] {});
    }
    connect(player, &platform::VideoPlayer::changed, this, [this, index] { handlePlayerChanged(index); });
    connect(player, &platform::VideoPlayer::errorOccurred, this, [this, index](const QString &message) {
        qCWarning(lcVideo) << "video page" << index << "failed while playing:" << message;
        m_players.markFailed(index);
        setPageStatus(index, kFailed);
    });
}

void MediaPreviewScreenState::retry(int index)
{
    if (!m_players.forgetFailed(index))
        return;
    setPageStatus(index, kNone);
    initPage(index);
}

void MediaPreviewScreenState::handlePlayerChanged(int index)
{
    if (!m_shown)
        return;
    platform::VideoPlayer *player = playerAt(index);
    if (!player || !player->initialized())
        return;
    if (index == currentIndex())
        updateWakeLock(player->playing());
    if (index == currentIndex())
        m_subtitles.follow(player->positionMs());
    const qint64 duration = player->durationMs();
    const qint64 position = player->positionMs();
    if (duration > 0 && position < duration - kEndRearmMs && m_endHandledIndex == index)
        m_endHandledIndex = -1;
    // A parked video is held at the sound's place; the audio engine's queue does the advancing.
    if (duration > 0 && position >= duration && index == currentIndex() && m_endHandledIndex != index && !m_endHandling
        && !m_bg.videoParked) {
        m_endHandledIndex = index;
        platform::Clock::instance().singleShot(kEndDelayMs, this, [this, index] { handleVideoEnd(index); });
    }
}

void MediaPreviewScreenState::onPageChanged(int index)
{
    if (!m_shown || index < 0 || index >= m_pageList.files().size() || index == currentIndex())
        return;
    if (platform::VideoPlayer *leaving = playerAt(currentIndex()))
        leaving->pause();
    updateWakeLock(false);
    if (m_bg.videoParked) {
        // The audio engine plays the queue: a page turned by hand moves the queue there, one turned
        // to follow the queue only brings its video to the sound's place.
        removeBgPlayGuard();
        setPageCurrent(index);
        const std::optional<int> queueIndex = backgroundQueueIndexForFileIndex(index);
        if (!m_pageJumpFromAudio && queueIndex && *queueIndex != BackgroundPlayBridge::audioQueueIndex())
            skipParkedQueueTo(index, *queueIndex).then([] {});
        else
            syncParkedVideoToBackgroundPosition().then([] {});
        installBgPlayGuard();
        return;
    }
    setPageCurrent(index);
    if (platform::VideoPlayer *player = playerAt(index); player && player->initialized() && m_players.isReady(index)) {
        // A page the user comes back to plays again from its start.
        player->setSpeed(m_controls.speed());
        player->seekTo(0);
        player->play();
        updateWakeLock(true);
        tryAttachCachedSubtitle(m_pageList.files()[index]).then([] {});
    }
    if (isAudio(m_pageList.files()[index]))
        openAudioRedirect(index);
}

void MediaPreviewScreenState::setPageCurrent(int index)
{
    // Subtitles belong to the video they were attached to: the new page looks up its own.
    detachSubtitles();
    m_endHandledIndex = -1;
    m_pageList.setCurrentIndex(index);
    emit currentIndexChanged();
    emit currentPlayerChanged();
    initPage(index);
}

void MediaPreviewScreenState::goToPage(int index)
{
    if (!m_shown || index < 0 || index >= m_pageList.files().size() || index == currentIndex())
        return;
    onPageChanged(index);
    emit pageRequested(index, 300);
}

void MediaPreviewScreenState::handleVideoEnd(int index)
{
    if (!m_shown || index != currentIndex() || m_endHandling)
        return;
    if (!autoNext())
        return; // the video rests on its end
    const int next = nextPlayableIndex(index);
    if (next < 0)
        return;
    m_endHandling = true;
    if (m_shown && index == currentIndex())
        advanceToPage(next);
    m_endHandling = false;
}

void MediaPreviewScreenState::advanceToPage(int index)
{
    if (!m_shown || index < 0 || index >= m_pageList.files().size() || index == currentIndex())
        return;
    // The page right after animates there over 350 ms; any other is a jump.
    const int animateMs = index == currentIndex() + 1 ? 350 : 0;
    onPageChanged(index);
    emit pageRequested(index, animateMs);
}

void MediaPreviewScreenState::openAudioRedirect(int index)
{
    // While parked an audio page is the background audio page: the audio engine already plays it.
    if (!m_shown || m_redirected || m_bg.videoParked || index < 0 || index >= m_pageList.files().size() || !isAudio(m_pageList.files()[index]))
        return;
    m_redirected = true;
    QStringList audio;
    for (const QString &path : std::as_const(m_pageList.files())) {
        if (isAudio(path))
            audio.append(path);
    }
    const QString file = m_pageList.files()[index];
    const int start = qMax(0, int(audio.indexOf(file)));
    const QVariantMap properties{{QStringLiteral("file"), file},
                                 {QStringLiteral("playlist"), audio},
                                 {QStringLiteral("initialIndex"), start}};
    // After the current turn: the audio player takes the viewer's place on the navigator.
    QPointer<MediaPreviewScreenState> self(this);
    platform::Clock::instance().singleShot(0, this, [self, properties] {
        if (!self || !self->m_shown)
            return;
        platform::AppNavigator &navigator = platform::AppNavigator::instance();
        navigator.replace(QVariant(navigator.route(platform::Routes::audioPlayer)), properties);
    });
}

// --- app bar ------------------------------------------------------------------------------------

void MediaPreviewScreenState::setAutoNext(bool on)
{
    settings::BrowserPrefs &record = prefs();
    record.setVideoAutoplayNext(on);
    if (m_bg.videoParked)
        BackgroundPlayBridge::setAudioAutoAdvance(on);
    record.save();
}

void MediaPreviewScreenState::share()
{
    if (m_pageList.files().isEmpty())
        return;
    const QString path = m_pageList.files()[currentIndex()];
    const auto failed = [this] { showMessage(mediaText("share_failed"), 4000); };
    if (!QFileInfo(path).isFile()) {
        failed();
        return;
    }
    platform::ShareSheet &sheet = m_services.shareSheet ? *m_services.shareSheet : platform::ShareSheet::instance();
    QPointer<MediaPreviewScreenState> self(this);
    platform::ShareRequest request;
    request.files = {{path, {}}};
    sheet.share(request).then([self, failed](platform::ShareOutcome outcome) {
        if (self && self->m_shown && outcome == platform::ShareOutcome::Unavailable)
            failed();
    });
}

void MediaPreviewScreenState::close()
{
    if (!m_shown)
        return;
    emit closeRequested();
}

void MediaPreviewScreenState::handleBack()
{
    if (!m_shown)
        return;
    if (m_controls.unlock())
        return;
    leave().then([] {});
}

QCoro::Task<> MediaPreviewScreenState::leave()
{
    for (const auto &[index, player] : m_players.all())
        player->pause();
    QPointer<MediaPreviewScreenState> self(this);
    auto stopping = stopLocalBackgroundSessionOnExit();
    co_await std::move(stopping);
    if (!self)
        co_return;
    updateWakeLock(false);
    if (m_fullScreen)
        exitFullScreen();
    PipController::setPipActive(false);
    if (m_shown)
        emit closeRequested();
}

// --- controls -----------------------------------------------------------------------------------

void MediaPreviewScreenState::togglePlay()
{
    if (m_bg.videoParked) {
        BackgroundPlayBridge::toggleAudioPlay();
        m_controls.show();
        return;
    }
    platform::VideoPlayer *player = currentPlayer();
    if (player && player->initialized()) {
        if (player->playing()) {
            player->pause();
            updateWakeLock(false);
        } else {
            player->play();
            updateWakeLock(true);
        }
    }
    m_controls.show();
}

void MediaPreviewScreenState::seekRelative(qint64 offsetMs)
{
    if (m_bg.videoParked)
        seekBackgroundAndSync(BackgroundPlayBridge::audioPositionMs() + offsetMs).then([] {});
    else if (platform::VideoPlayer *player = currentPlayer(); player && player->initialized())
        player->seekTo(player->positionMs() + offsetMs);
    m_controls.show();
}

void MediaPreviewScreenState::seekTo(qint64 positionMs)
{
    if (m_bg.videoParked)
        seekBackgroundAndSync(positionMs).then([] {});
    else if (platform::VideoPlayer *player = currentPlayer(); player && player->initialized())
        player->seekTo(positionMs);
}

void MediaPreviewScreenState::cycleAspectRatio()
{
    m_controls.cycleAspectMode();
    m_controls.show();
    showMessage(mediaText("menu_aspect") + QStringLiteral(": ") + m_controls.aspectMode(), 1000);
}

void MediaPreviewScreenState::showSpeedDialog()
{
    m_speedDialogPlayer = currentPlayer();
    emit speedDialogRequested();
    m_controls.show();
}

void MediaPreviewScreenState::chooseSpeed(double speed)
{
    if (!m_controls.setSpeed(speed))
        return;
    if (m_speedDialogPlayer)
        m_speedDialogPlayer->setSpeed(speed);
}

void MediaPreviewScreenState::setFullScreen(bool on)
{
    if (on == m_fullScreen)
        return;
    m_fullScreen = on;
    emit fullScreenChanged();
}

void MediaPreviewScreenState::toggleFullScreen()
{
    setFullScreen(!m_fullScreen);
    // Orientation requests mean nothing on the desktop; the window itself enters full screen.
    if (m_fullScreen) {
        if (m_services.setWindowFullScreen)
            m_services.setWindowFullScreen(true);
        else
            channels::ChannelRegistry::instance().invoke(channels::kWindowChromeChannel, QStringLiteral("setFullScreen"),
                                                         QVariantMap{{QStringLiteral("fullScreen"), true}},
                                                         [](const channels::MethodReply &) {});
    } else {
        exitFullScreen();
    }
    m_controls.show();
}

void MediaPreviewScreenState::exitFullScreen()
{
    if (m_services.setWindowFullScreen)
        m_services.setWindowFullScreen(false);
    else
        channels::ChannelRegistry::instance().invoke(channels::kWindowChromeChannel, QStringLiteral("setFullScreen"),
                                                     QVariantMap{{QStringLiteral("fullScreen"), false}},
                                                     [](const channels::MethodReply &) {});
}

void MediaPreviewScreenState::maybeAutoRotate(double width, double height)
{
    if (!m_shown || !m_autoRotate || m_controls.locked() || m_inPip || width <= 0 || height <= 0)
        return;
    // Only the screen's own mode follows the window's shape; the window is left as it is.
    if (width > height && !m_fullScreen)
        setFullScreen(true);
    else if (width < height && m_fullScreen)
        setFullScreen(false);
}

// --- hooks of the online-video work -------------------------------------------------------------

void MediaPreviewScreenState::enterPiP()
{
    if (!m_shown || m_pageList.files().isEmpty())
        return;
    platform::VideoPlayer *player = currentPlayer();
    const bool ready = player && player->initialized();
    const auto [width, height] = ready ? PipController::aspectRatio(player->pictureSize().width(), player->pictureSize().height())
                                       : PipController::aspectRatio(0, 0);
    QPointer<MediaPreviewScreenState> self(this);
    PipController::enterPiP(width, height, m_pageList.files()[currentIndex()], ready ? player->positionMs() : 0, m_controls.speed(),
                            ready ? player->playing() : true)
        .then([self](bool entered) {
            if (entered || !self || !self->m_shown || !self->m_inPip)
                return;
            self->m_inPip = false;
            emit self->pipChanged();
        });
}

QCoro::Task<std::optional<QString>> MediaPreviewScreenState::playOnlineUrl(QString url)
{
    auto playing = m_online.play(std::move(url));
    co_return co_await std::move(playing);
}

void MediaPreviewScreenState::pickAndLoadSubtitle()
{
    m_controls.show();
    if (!m_shown || (m_hub && m_hub->isOpen()) || m_pageList.files().isEmpty() || !isVideo(m_pageList.files()[currentIndex()]))
        return;
    const QString video = m_pageList.files()[currentIndex()];
    const QString query = cleanMovieQuery(storage::FileNaming::baseNameOf(storage::FileNaming::fileNameOf(video)));
    QPointer<MediaPreviewScreenState> self(this);
    SubtitleHubCallbacks callbacks{.captionSite = m_services.captionSite};
    callbacks.onFile = [self](QString file) -> QCoro::Task<> {
        if (self) {
            auto loading = self->loadSubtitleFile(file);
            co_await std::move(loading);
        }
    };
    callbacks.onCues = [self, video](CueList cues, QString label) -> QCoro::Task<> {
        if (self)
            self->attachHubCues(video, std::move(cues), label);
        co_return;
    };
    callbacks.onClear = [self, video] {
        if (self)
            self->clearHubSubtitles(video);
    };
    auto *hub = new SubtitleHubPageState(video, query, m_subtitles.hasFile() || !m_subtitles.cues().isEmpty(), std::move(callbacks), this);
    m_hub = hub;
    hub->start();
    QPointer<SubtitleHubPageState> guard(hub);
    const auto closed = [guard] {
        if (guard)
            guard->deleteLater();
    };
    const bool shown = m_services.openSubtitleHub
                           ? m_services.openSubtitleHub(hub, closed)
                           : platform::AppNavigator::instance().pushRoute(subtitleHubRoute(), {{QStringLiteral("hub"), QVariant::fromValue<QObject *>(hub)}}, closed);
    if (!shown) {
        qCWarning(lcVideo) << "the subtitle hub could not be shown";
        hub->deleteLater();
    }
}

QCoro::Task<> MediaPreviewScreenState::loadSubtitleFile(QString path)
{
    auto loading = m_subtitles.loadFile(std::move(path));
    co_await std::move(loading);
}

void MediaPreviewScreenState::attachHubCues(const QString &videoPath, CueList cues, const QString &label)
{
    if (m_shown)
        m_subtitles.attachHubCues(videoPath, std::move(cues), label);
}

void MediaPreviewScreenState::clearHubSubtitles(const QString &videoPath)
{
    if (m_shown)
        m_subtitles.clearHub(videoPath);
}

void MediaPreviewScreenState::updateWakeLock(bool on) { WakeLock::update(m_wakeLockHeld, on); }

QCoro::Task<> MediaPreviewScreenState::tryAttachCachedSubtitle(QString videoPath)
{
    if (!m_shown)
        co_return;
    auto attaching = m_subtitles.attachCached(std::move(videoPath));
    co_await std::move(attaching);
}

} // namespace corvane::video
