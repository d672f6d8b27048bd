/*
 * Joins a media viewer's pages, players, controls, subtitles, window, online play and background
 * sound, mostly through callbacks that read the viewer's state when called. Inputs are taken until
 * start(), which opens the page list, follows the app's lifecycle and opens the current page. A
 * page turn runs through onPageChanged and setPageCurrent to initVideo, whose player then reports
 * to handlePlayerChanged for the wake lock, the subtitles and the advance at the end. While the
 * handoff is parked, play and seek calls go to the audio engine. Waits and delayed calls test that
 * the viewer still exists before using it.
 */
#include "video/mediapreviewscreenstate.h"

#include "i18n/catalogregistry.h"
#include "platform/clockwait.h"
#include "platform/desktoplayers.h"
#include "platform/filepicker.h"
#include "platform/lifecycle.h"
#include "platform/sharesheet.h"
#include "settings/browserprefs.h"
#include "platform/appnavigator.h"
#include "platform/messagebarhost.h"
#include "video/logging.h"
#include "video/mediatext.h"
#include "video/onlinevideopagestate.h"
#include "video/playergesturestate.h"
#include "video/subtitlehubpagestate.h"
#include "video/subtitlestyle.h"
#include "video/videoplaybacksettings.h"

#include <QFileInfo>


#include <cmath>

namespace corvane::video {

namespace {

const QString &kNone = ViewerPlayers::kNone;
const QString &kFailed = ViewerPlayers::kFailed;

// An opener's value: taken only before the screen starts, true when it changed.
template <typename T>
bool takeInput(bool started, T &field, const T &value)
{
    // After the start the page list is already built from these values, so a late change is
    // dropped. An equal value returns false too, which spares the setters a needless
    // inputsChanged.
    if (started || field == value)
        return false;
    field = value;
    return true;
}

} // namespace

namespace {

// A viewer handed no players makes none.
MediaPreviewScreenState::Services withPlayers(MediaPreviewScreenState::Services services)
{
    // With the factories of the "none" backends filled in, the code below can call both without
    // testing for an empty one.
    if (!services.createPlayer)
        services.createPlayer = platform::PlayerBackends::none().video;
    if (!services.createAudioPlayer)
        services.createAudioPlayer = platform::PlayerBackends::none().audio;
    return services;
}

// The client given, else the engine's that made the viewer.
platform::HttpClient &clientOf(const QObject &state, platform::HttpClient *given)
{
    // The engine's table is looked up only when no client was given, so a viewer with its own
    // client needs no engine for its requests.
    return given ? *given : uikit::tableOf<platform::DesktopLayers>(state).http;
}

// Replaces the factories the constructor filled in with the engine's. QML calls classBegin before
// it sets any property, so these parts are in place before start(). The online part copied some
// service pointers while it was being constructed, and is therefore handed the views separately.
void takeEngineParts(const QObject &state, MediaPreviewScreenState::Services &services, ViewerOnlinePlay &online)
{
    const platform::PlayerBackends &players = uikit::tableOf<platform::DesktopLayers>(state).players;
    const VideoViews views = uikit::tableOf<VideoViews>(state);
    services.createPlayer = players.video;
    services.createAudioPlayer = players.audio;
    services.pip = &views.pip;
    services.playback = &views.playback;
    services.subtitleStyle = &views.subtitleStyle;
    services.http = &uikit::tableOf<platform::DesktopLayers>(state).http;
    online.setPageOpeners(views);
}

} // namespace

// --- MediaPreviewScreenState --------------------------------------------------------------------

MediaPreviewScreenState::MediaPreviewScreenState(QObject *parent)
    : MediaPreviewScreenState(Services{}, parent)
{
}

// The parts get lambdas over this where a value can still change, as the services of a viewer made
// by QML do in classBegin. m_handoff works directly on m_pageList and m_players, so both have to
// live as long as it is in use.
MediaPreviewScreenState::MediaPreviewScreenState(Services services, QObject *parent)
    : QObject(parent)
    , m_services(withPlayers(std::move(services)))
    , m_controls([this] { return m_shown && m_pageList.currentKind() == QLatin1String("video"); })
    , m_subtitles({[this](const QString &text, int durationMs) { showMessage(text, durationMs); },
                   [this] { return m_pageList.files().value(currentIndex()); }})
    , m_online([this] {
        ViewerOnlinePlay::Hooks hooks;
        // The player factories are reached through m_services at each call, so those the engine
        // puts in later are the ones used. Fields assigned outright, such as prefs, openPage and
        // makeSite, keep the value they have at construction.
        hooks.createPlayer = [this](const platform::MediaSource &source) { return m_services.createPlayer(source); };
        hooks.page = {.createAudioPlayer = [this](const platform::PlayerBuffering &buffering) { return m_services.createAudioPlayer(buffering); },
                      .playback = m_services.playback,
                      .prefs = m_services.prefs,
                      .showMessage = m_services.showMessage,
                      // The client is the engine's once the engine has started the viewer.
                      .loadCaptions = [this](QString title, QString input, platform::CancelToken cancel) {
                          const PageCaptionLoader load = YouTubeSubtitleService::pageCaptions(clientOf(*this, m_services.http), m_services.captionSite);
                          return load(std::move(title), std::move(input), std::move(cancel)); },
                      .pip = m_services.pip,
                      .subtitleStyle = m_services.subtitleStyle};
        hooks.openPage = m_services.openOnlinePage;
        hooks.makeSite = m_services.makeOnlineSite;
        hooks.shown = [this] { return m_shown; };
        return hooks;
    }())
    , m_handoff(m_pageList, m_players, [this] {
        ViewerHandoff::Viewer viewer;
        viewer.shown = [this] { return m_shown; };
        viewer.autoNext = [this] { return autoNext(); };
        viewer.wakeLock = [this](bool on) { updateWakeLock(on); };
        viewer.showMessage = [this](const QString &text, int durationMs) { showMessage(text, durationMs); };
        // turnTo goes straight to setPageCurrent, without the pause, the wake lock and the parked
        // handling that follow gets from onPageChanged. Both then ask the view to move there with
        // no animation.
        viewer.turnTo = [this](int index) {
            setPageCurrent(index);
            emit pageRequested(index, 0);
        };
        viewer.follow = [this](int index) {
            onPageChanged(index);
            emit pageRequested(index, 0);
        };
        viewer.openVideo = [this](int index) { return initVideo(index, m_pageList.path(index)); };
        return viewer;
    }())
    , m_window({.shown = [this] { return m_shown; }, .locked = [this] { return m_controls.locked(); }, .currentPlayer = [this] { return currentPlayer(); }, .currentFile = [this]() -> std::optional<QString> { return m_pageList.files().isEmpty() ? std::nullopt : std::optional<QString>(m_pageList.path(currentIndex())); }, .speed = [this] { return m_controls.speed(); }, .touched = [this] { m_controls.show(); }, .setWindowFullScreen = m_services.setWindowFullScreen, .pip = [this] { return m_services.pip; }})
    , m_background(m_handoff.session(), {[this] {
                                             const platform::VideoPlayer *player = currentPlayer();
                                             return player ? player->durationMs() : 0;
                                         },
                                         [this] { m_handoff.toggle(); }, [this](int step) { m_handoff.skip(step); }, [this](qint64 positionMs) { m_handoff.seekAudio(positionMs); }})
{
    // Qt calls slots in the order they were connected, so m_background has refreshed itself before
    // backgroundPlayChanged reaches the viewer's own listeners.
    connect(&m_handoff, &ViewerHandoff::changed, &m_background, &ViewerBackgroundPlay::refresh);
    connect(&m_handoff, &ViewerHandoff::changed, this, &MediaPreviewScreenState::backgroundPlayChanged);
    connect(&m_handoff, &ViewerHandoff::progressChanged, &m_background, &ViewerBackgroundPlay::progressChanged);
    connect(&prefs(), &settings::BrowserPrefs::videoAutoplayNextChanged, this, &MediaPreviewScreenState::autoNextChanged);
    // Passed as a function because the style service of a viewer made by QML is set only in
    // classBegin, after this constructor has run.
    m_subtitles.setStyle([this]() -> QObject * { return m_services.subtitleStyle; });
}

// A viewer QML makes plays on its engine's players and asks its engine's picture-in-picture.
void MediaPreviewScreenState::classBegin() { takeEngineParts(*this, m_services, m_online); }

// m_shown falls first, so hooks that ask for it during the teardown find the viewer gone. The
// lifecycle is cut off before the parts go, so no pause or resume reaches a half-closed session.
// The handoff is disposed of while the players it refers to still exist.
MediaPreviewScreenState::~MediaPreviewScreenState()
{
    // Closing: the background session, timers, the players, full-screen mode, the wake lock and
    // the brightness override.
    m_shown = false;
    // Null when start() never ran, as nothing was connected then.
    if (m_lifecycle)
        disconnect(m_lifecycle, nullptr, this, nullptr);
    m_handoff.dispose();
    m_controls.stop();
    m_subtitles.stop();
    m_players.clear(this);
    m_window.end();
    updateWakeLock(false);
    PlayerGestureState::resetBrightness();
}

settings::BrowserPrefs &MediaPreviewScreenState::prefs() const
{
    // Given preferences take the place of the shared instance. Reading and writing both come
    // through here, so setAutoNext changes the same record that autoNext reads.
    return m_services.prefs ? *m_services.prefs : settings::BrowserPrefs::instance();
}

void MediaPreviewScreenState::setFile(const QString &file)
{
    if (takeInput(m_started, m_file, file))
        emit inputsChanged();
}

void MediaPreviewScreenState::setFilesValue(const QVariant &files)
{
    if (m_started)
        return;
    // Undefined or null means that no list was given, and start() then opens the single file. An
    // empty list is still a given one and opens a viewer without pages.
    if (!files.isValid() || files.isNull()) {
        m_filesGiven = false;
        m_givenFiles.clear();
    } else {
        m_filesGiven = true;
        m_givenFiles = files.toStringList();
    }
    emit inputsChanged();
}

void MediaPreviewScreenState::setInitialIndex(int index)
{
    if (takeInput(m_started, m_initialIndex, index))
        emit inputsChanged();
}

void MediaPreviewScreenState::setOnlineUrl(const QString &url)
{
    if (takeInput(m_started, m_onlineUrl, url))
        emit inputsChanged();
}

void MediaPreviewScreenState::start()
{
    if (m_started)
        return;
    // Set before the inputs are used: from here on the setters change nothing, and a second call
    // returns at once.
    m_started = true;
    m_shown = true;
    // With neither a list nor a file this makes one page with an empty path, the placeholder that
    // the online branch below looks for.
    m_pageList.open(m_filesGiven ? m_givenFiles : QStringList{m_file}, m_initialIndex);
    // Background play starts as the preferences say and follows the app's lifecycle from here on.
    platform::Lifecycle &lifecycle = m_services.lifecycle ? *m_services.lifecycle : uikit::tableOf<platform::DesktopLayers>(*this).lifecycle;
    m_lifecycle = &lifecycle;
    m_online.followLifecycle(lifecycle);
    // The handoff is told whether the app is in front right now, because the signals connected
    // next report only later changes.
    m_handoff.begin(prefs().videoBackgroundContinue(), !lifecycle.inBackground());
    connect(&lifecycle, &platform::Lifecycle::suspended, this, [this] { didChangeAppLifecycleState(AppLifecycleState::Paused); });
    connect(&lifecycle, &platform::Lifecycle::resumed, this, [this] { didChangeAppLifecycleState(AppLifecycleState::Resumed); });
    // A precondition of starting: playback settings and a subtitle style must be among the
    // services by now, as both are dereferenced here without a test.
    VideoPlaybackSettings &playback = *m_services.playback;
    initPage(currentIndex());
    m_controls.startHideTimer();
    static_cast<SubtitleStyleService *>(m_subtitles.style())->load().then([] {});
    m_window.begin(playback.autoRotate());
    QPointer<MediaPreviewScreenState> self(this);
    // Opened for a URL: it plays at once, and the viewer, holding only its placeholder, goes when
    // the online page closes (after the error's message when there is one).
    if (!m_onlineUrl.isEmpty()) {
        // The delay of 0 ms puts the request after start() has returned, so the opener can finish
        // its own set-up first.
        platform::Clock::instance().singleShot(0, this, [self] {
            if (!self || !self->m_shown)
                return;
            self->playOnlineUrl(self->m_onlineUrl).then([self](std::optional<QString> error) {
                if (!self || !self->m_shown)
                    return;
                if (error)
                    self->showMessage(*error, 4000);
                // Only a lone page with an empty path is the placeholder. A viewer opened with
                // real files as well as a URL stays on its files.
                if (self->m_pageList.files().size() == 1 && self->m_pageList.files().first().isEmpty())
                    self->close();
            });
        });
    }
    // The first page never passes through onPageChanged, so an audio file there needs its redirect
    // from here.
    if (!m_pageList.files().isEmpty() && ViewerPages::isAudio(m_pageList.files()[currentIndex()]))
        openAudioRedirect(currentIndex());
}

void MediaPreviewScreenState::didChangeAppLifecycleState(AppLifecycleState state)
{
    if (!m_shown)
        return;
    if (state == AppLifecycleState::Paused) {
        // The picture-in-picture state goes along with the pause, as the video may still be on
        // screen although the app is not in front.
        m_handoff.appPaused(m_window.inPip());
        return;
    }
    m_handoff.appResumed();
    m_window.resumed();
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
}

void MediaPreviewScreenState::initPage(int index)
{
    // Callers need not check first: an index outside the list, a page that is no video and a page
    // whose player is ready all end here.
    if (!m_pageList.contains(index) || !ViewerPages::isVideo(m_pageList.path(index)) || m_players.isReady(index))
        return;
    initVideo(index, m_pageList.files()[index]).then([] {});
}

// The path is taken by value because the coroutine goes on after its caller has returned. A
// reference into the page list could dangle across the wait.
QCoro::Task<> MediaPreviewScreenState::initVideo(int index, QString path)
{
    QPointer<MediaPreviewScreenState> self(this);
    platform::VideoPlayer *player =
        co_await m_players.open(index, path, m_services.createPlayer, [this](int page, const QString &status) { setPageStatus(page, status); });
    if (!self || !player)
        co_return;
    // The speed belongs to the viewer and not to one player, so a new player takes over what was
    // chosen on an earlier page.
    player->setSpeed(m_controls.speed());
    // Only the current page plays; a page left while its player opened stays paused. While the
    // audio engine has the sound, the new current page is parked at once instead.
    if (index == currentIndex() && m_handoff.parked()) {
        m_handoff.parkOpened(player);
    } else if (index == currentIndex()) {
        player->play();
        updateWakeLock(true);
        // Cues already there, attached while the player was opening, are not replaced by the
        // cached ones.
        if (m_subtitles.cues().isEmpty())
            tryAttachCachedSubtitle(path).then([] {});
    }
    // Connected only after play(), so a change signalled from inside that call is not heard here.
    // The wake lock set directly above does not depend on it.
    connect(player, &platform::VideoPlayer::changed, this, [this, index] { handlePlayerChanged(index); });
    connect(player, &platform::VideoPlayer::errorOccurred, this, [this, index](const QString &message) {
        qCWarning(lcVideo) << "video page" << index << "failed while playing:" << message;
        // The mark is what lets retry() act on this page: it returns at once when forgetFailed
        // finds nothing to forget.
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
    // Each opened page's player reports here, but only the current one may touch the wake lock or
    // move the subtitles. Otherwise the pause of a page being left could drop the lock that the
    // new page has just taken.
    if (index == currentIndex())
        updateWakeLock(player->playing());
    if (index == currentIndex())
        m_subtitles.follow(player->positionMs());
    const qint64 duration = player->durationMs();
    const qint64 position = player->positionMs();
    // An end counts once, until the position is back by more than kEndRearmMs before it. Seeking
    // back in a video of 60000 ms re-arms the advance below 60000 minus that margin, while small
    // shifts near the end do not.
    if (duration > 0 && position < duration - kEndRearmMs && m_endHandledIndex == index)
        m_endHandledIndex = -1;
    // A parked video is held at the sound's place; the audio engine's queue does the advancing.
    if (duration > 0 && position >= duration && index == currentIndex() && m_endHandledIndex != index && !m_endHandling
        && !m_handoff.parked()) {
        m_endHandledIndex = index;
        platform::Clock::instance().singleShot(kEndDelayMs, this, [this, index] { handleVideoEnd(index); });
    }
}

void MediaPreviewScreenState::onPageChanged(int index)
{
    // A repeated report of the current page ends here, so it neither pauses the video nor sends it
    // back to its start.
    if (!m_shown || index < 0 || index >= m_pageList.files().size() || index == currentIndex())
        return;
    // The player being left is looked up by the old index, so this has to happen before
    // setPageCurrent changes it.
    if (platform::VideoPlayer *leaving = playerAt(currentIndex()))
        leaving->pause();
    updateWakeLock(false);
    // While the sound is with the audio engine, the new page is neither played nor redirected
    // here. The handoff takes over the turn.
    if (m_handoff.parked()) {
        setPageCurrent(index);
        m_handoff.turnedWhileParked(index);
        return;
    }
    setPageCurrent(index);
    // A page that is not ready is left to initVideo, which setPageCurrent has just set going and
    // which plays it once opened if it is still current.
    if (platform::VideoPlayer *player = playerAt(index); player && player->initialized() && m_players.isReady(index)) {
        // A page the user comes back to plays again from its start.
        player->setSpeed(m_controls.speed());
        player->seekTo(0);
        player->play();
        updateWakeLock(true);
        tryAttachCachedSubtitle(m_pageList.files()[index]).then([] {});
    }
    if (ViewerPages::isAudio(m_pageList.path(index)))
        openAudioRedirect(index);
}

void MediaPreviewScreenState::setPageCurrent(int index)
{
    // Subtitles belong to the video they were attached to: the new page looks up its own.
    m_subtitles.detach();
    // Forgets the handled end, so a video that ran out before can advance again when the user
    // comes back to it.
    m_endHandledIndex = -1;
    // The index changes before initPage, because initVideo compares its page with the current one
    // to decide whether to play.
    m_pageList.setCurrentIndex(index);
    initPage(index);
}

void MediaPreviewScreenState::goToPage(int index)
{
    if (!m_shown || index < 0 || index >= m_pageList.files().size() || index == currentIndex())
        return;
    // The page is made current before the view is asked to move, so a later report of reaching it
    // falls under the same-index test in onPageChanged.
    onPageChanged(index);
    emit pageRequested(index, 300);
}

void MediaPreviewScreenState::handleVideoEnd(int index)
{
    // The call comes kEndDelayMs after the end was seen, and the user may have turned the page
    // since. The end of a page that was left moves nothing.
    if (!m_shown || index != currentIndex() || m_endHandling)
        return;
    if (!autoNext())
        return; // the video rests on its end
    // A negative result means that no playable page is left to go to, and the video then rests on
    // its end.
    const int next = m_pageList.nextPlayableIndex(index);
    if (next < 0)
        return;
    // Held during the turn because the pause and play inside it can signal player changes at once.
    // Those come back through handlePlayerChanged, which must not start another advance.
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
    if (!m_shown || m_redirected || m_handoff.parked() || !ViewerPages::isAudio(m_pageList.path(index)))
        return;
    // One redirect for each viewer: the replacement happens only in the delayed call, and a second
    // request before it would replace the navigator's page twice.
    m_redirected = true;
    QStringList audio;
    for (const QString &path : std::as_const(m_pageList.files())) {
        if (ViewerPages::isAudio(path))
            audio.append(path);
    }
    const QString file = m_pageList.files()[index];
    // The start is counted among the audio files alone. With the pages video, song A, song B,
    // opening page 2 gives the playlist A, B and the start 1. A file not found gives -1, which
    // becomes 0.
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
    // A queue already running in the audio engine was given this setting when it started, so the
    // change has to be passed on to it too.
    m_handoff.followAutoNext(on);
    record.save();
}

void MediaPreviewScreenState::share()
{
    if (m_pageList.files().isEmpty())
        return;
    const QString path = m_pageList.files()[currentIndex()];
    const auto failed = [this] { showMessage(mediaText("share_failed"), 4000); };
    // A path that is no existing file, such as one deleted since or the empty placeholder, gets
    // the message without the share sheet being opened.
    if (!QFileInfo(path).isFile()) {
        failed();
        return;
    }
    platform::ShareSheet &sheet = m_services.shareSheet ? *m_services.shareSheet : uikit::tableOf<platform::DesktopLayers>(*this).shareSheet;
    QPointer<MediaPreviewScreenState> self(this);
    platform::ShareRequest request;
    request.files = {{path, {}}};
    sheet.share(request).then([self, failed](platform::ShareOutcome outcome) {
        // failed holds a plain this, so it may run only after self has shown that the viewer still
        // exists. Of the outcomes only Unavailable is reported.
        if (self && self->m_shown && outcome == platform::ShareOutcome::Unavailable)
            failed();
    });
}

void MediaPreviewScreenState::close()
{
    if (!m_shown)
        return;
    // Only asks to be closed. The session, players and window are let go in the destructor, or
    // beforehand in leave().
    emit closeRequested();
}

void MediaPreviewScreenState::handleBack()
{
    if (!m_shown)
        return;
    // With locked controls the first back only unlocks them, and the next one leaves.
    if (m_controls.unlock())
        return;
    leave().then([] {});
}

QCoro::Task<> MediaPreviewScreenState::leave()
{
    // Every player, not just the current one, is paused before the wait, so no video plays on
    // while the background session is ending.
    for (const auto &[index, player] : m_players.all())
        player->pause();
    QPointer<MediaPreviewScreenState> self(this);
    auto stopping = m_handoff.endOnExit();
    co_await std::move(stopping);
    if (!self)
        co_return;
    updateWakeLock(false);
    m_window.end();
    if (m_shown)
        emit closeRequested();
}

// --- controls -----------------------------------------------------------------------------------

void MediaPreviewScreenState::togglePlay()
{
    // A parked video is muted and paused itself, so the button has to act on the sound the user
    // hears.
    if (m_handoff.parked()) {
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
    // The offset counts from the engine's position, since that is what is being heard. With the
    // sound at 30000 ms, a step of 10000 moves it to 40000 and the parked video follows.
    if (m_handoff.parked())
        m_handoff.seekAndSync(BackgroundPlayBridge::audioPositionMs() + offsetMs).then([] {});
    else if (platform::VideoPlayer *player = currentPlayer(); player && player->initialized())
        player->seekTo(player->positionMs() + offsetMs);
    m_controls.show();
}

void MediaPreviewScreenState::seekTo(qint64 positionMs)
{
    // Takes an absolute position and, unlike seekRelative, leaves the controls as they are.
    if (m_handoff.parked())
        m_handoff.seekAndSync(positionMs).then([] {});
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
    // The player is remembered when the dialog opens, so the choice goes to the video it was
    // opened for even if the page has turned. Other pages pick the speed up from m_controls when
    // they are opened or returned to.
    m_speedDialogPlayer = currentPlayer();
    emit speedDialogRequested();
    m_controls.show();
}

void MediaPreviewScreenState::chooseSpeed(double speed)
{
    // A speed that m_controls does not accept never reaches the player, so the two stay in
    // agreement.
    if (!m_controls.setSpeed(speed))
        return;
    if (m_speedDialogPlayer)
        m_speedDialogPlayer->setSpeed(speed);
}

void MediaPreviewScreenState::pickAndLoadSubtitle()
{
    m_controls.show();
    // One subtitle hub at a time, and only over a video page. m_hub keeps the last one opened, so
    // a closed hub does not block the next.
    if (!m_shown || (m_hub && m_hub->isOpen()) || !ViewerPages::isVideo(m_pageList.path(currentIndex())))
        return;
    platform::FilePicker &picker = m_services.filePicker ? *m_services.filePicker : uikit::tableOf<platform::DesktopLayers>(*this).filePicker;
    platform::SecureStore &secrets = m_services.secrets ? *m_services.secrets : uikit::tableOf<platform::DesktopLayers>(*this).secrets;
    m_hub = m_subtitles.openHub(m_pageList.path(currentIndex()), m_services.captionSite, picker, m_services.openSubtitleHub, this,
                                clientOf(*this, m_services.http), secrets, *m_services.subtitleStyle);
}

// Callers start this without waiting for it, so the path is a copy of its own that is moved on to
// the lookup.
QCoro::Task<> MediaPreviewScreenState::tryAttachCachedSubtitle(QString videoPath)
{
    if (!m_shown)
        co_return;
    auto attaching = m_subtitles.attachCached(std::move(videoPath));
    co_await std::move(attaching);
}

} // namespace corvane::video
