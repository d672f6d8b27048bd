/*
 * Runs one online video from an already opened player until the page asks to be closed. start()
 * connects the lifecycle, picture-in-picture, preferred quality and captions; from then on the
 * player's changed signal leads to handlePlayerChanged(), which refreshes the error, wake lock,
 * separate sound and caption. Play and seek controls look at m_bg.videoParked first and go either
 * to the audio engine or to the active player. Quality choices and the retry end in
 * swapToStream(), which m_switching limits to one run at a time. Work that waits holds a QPointer
 * to the page and tests it together with m_open, because the page can close or be destroyed
 * meanwhile.
 */
#include "video/onlinevideopagestate.h"

#include "channels/channelnames.h"
#include "channels/methodchannel.h"
#include "platform/clockwait.h"
#include "platform/lifecycle.h"
#include "platform/messagebarhost.h"
#include "settings/browserprefs.h"
#include "video/logging.h"
#include "video/mediatext.h"
#include "video/onlineaudiosidecar.h"
#include "video/pipcontroller.h"
#include "video/playergesturestate.h"
#include "video/subtitlestyle.h"
#include "video/videoplaybacksettings.h"
#include "video/youtubesubtitleservice.h"

#include <QCoreApplication>

namespace corvane::video {

namespace {

// A page handed no video players makes none.
OnlineVideoPageState::Services withPlayers(OnlineVideoPageState::Services services)
{
    if (!services.createPlayer)
        services.createPlayer = platform::PlayerBackends::none().video;
    // Both pointers are required up front because playback() dereferences its pointer without a
    // test.
    if (!services.playback || !services.subtitleStyle)
        qFatal("an online video page was made without its playback options or subtitle style");
    return services;
}

// What a page handed no caption loader finds: nothing.
QCoro::Task<std::optional<std::pair<QString, CueList>>> noCaptions(QString, QString, platform::CancelToken) { co_return std::nullopt; }

} // namespace

// The sidecar is built from m_services, so m_services has to stay declared before m_sidecar in the
// class. The player is only stored here; its signals are connected in start().
OnlineVideoPageState::OnlineVideoPageState(Opened opened, Services services, QObject *parent)
    : QObject(parent)
    , m_services(withPlayers(std::move(services)))
    , m_sidecar(std::make_unique<OnlineAudioSidecar>(m_services.createAudioPlayer))
    , m_active(std::move(opened.player))
    , m_title(std::move(opened.title))
    , m_sourceUrl(std::move(opened.sourceUrl))
    , m_streamUrl(std::move(opened.streamUrl))
    , m_isYouTube(opened.isYouTube)
    , m_manifest(std::move(opened.manifest))
    , m_videoId(std::move(opened.videoId))
    , m_videoTitle(std::move(opened.videoTitle))
{
    if (!m_services.loadCaptions)
        m_services.loadCaptions = &noCaptions;
    connect(m_sidecar.get(), &OnlineAudioSidecar::playerChanged, this, &OnlineVideoPageState::soundPlayerChanged);
}

// The sidecar pointer is null once the destructor has reset it.
platform::MediaPlayer *OnlineVideoPageState::soundPlayer() const { return m_sidecar ? m_sidecar->player() : nullptr; }

// m_open goes first, so that callbacks set off by the steps below return early. A background
// session still active is stopped here as well, which covers a page destroyed without
// closeOnlinePlayer().
OnlineVideoPageState::~OnlineVideoPageState()
{
    m_open = false;
    m_captionCancel.cancel();
    disconnect(m_services.lifecycle, nullptr, this, nullptr);
    ++m_bg.generation;
    if (m_bg.active())
        BackgroundPlayBridge::stop().then([] {});
    m_hideTimer.cancel();
    m_lockHintTimer.cancel();
    m_sidecar.reset();
    removeBgPlayGuard();
    if (m_landscapeMode)
        setWindowFullScreen(false);
    // m_active is destroyed after this body but before the QObject base, so the connection would
    // still be live then. Cutting it keeps the player's last signals away from a half-destroyed
    // page.
    if (m_active)
        m_active->disconnect(this);
    if (m_wakeLockHeld)
        WakeLock::release();
    PlayerGestureState::resetBrightness();
}

VideoPlaybackSettings &OnlineVideoPageState::playback() const
{
    return *m_services.playback;
}

settings::BrowserPrefs &OnlineVideoPageState::prefs() const
{
    return m_services.prefs ? *m_services.prefs : settings::BrowserPrefs::instance();
}

void OnlineVideoPageState::updateWakeLock(bool on) { WakeLock::update(m_wakeLockHeld, on); }

QObject *OnlineVideoPageState::subtitleStyle() const { return m_services.subtitleStyle; }

void OnlineVideoPageState::showMessage(const QString &text, int durationMs)
{
    if (m_services.showMessage)
        m_services.showMessage(text, durationMs);
    else
        platform::MessageBarHost::instance().show(text, durationMs);
}

// A second call, or a page without a player, does nothing, so the connections below are made once.
void OnlineVideoPageState::start()
{
    if (m_started || !m_active)
        return;
    m_started = true;
    attach(m_active.get());
    // Background play starts as the preferences say and follows the app's lifecycle from here on.
    m_bg.on = prefs().videoBackgroundContinue();
    platform::Lifecycle &lifecycle = *m_services.lifecycle;
    // The page may be started while the app is already in the background, so the flag is taken
    // from the lifecycle's present state and not assumed.
    m_bg.appResumed = !lifecycle.inBackground();
    connect(&lifecycle, &platform::Lifecycle::suspended, this, [this] { didChangeAppLifecycleState(AppLifecycleState::Paused); });
    connect(&lifecycle, &platform::Lifecycle::resumed, this, [this] { didChangeAppLifecycleState(AppLifecycleState::Resumed); });
    m_active->play();
    updateWakeLock(true);
    startHide();
    // streamLabels is a CONSTANT property without a change signal, so the list has to be built
    // before QML reads it. Without a manifest it stays empty while m_currentStreamIndex is 0,
    // hence the size tests wherever the list is indexed.
    if (m_manifest)
        m_streams = OnlineStreams::buildStreamList(*m_manifest);
    QPointer<OnlineVideoPageState> self(this);
    if (PipController *pip = m_services.pip) {
        pip->isSupported().then([self](bool supported) {
            if (!self || !self->m_open || supported == self->m_pipSupported)
                return;
            self->m_pipSupported = supported;
            emit self->pipChanged();
        });
        pip->listenPipMode([self](bool inPip) {
            if (!self || !self->m_open)
                return;
            if (inPip != self->m_inPip) {
                self->m_inPip = inPip;
                emit self->pipChanged();
            }
            // A report that picture-in-picture is off also starts an initialised player that is
            // not playing, whether or not the mode has changed.
            if (!inPip && self->m_active && self->m_active->initialized() && !self->m_active->playing())
                self->m_active->play();
        });
    }
    // The preferred quality, once the page is up.
    platform::Clock::instance().singleShot(0, this, [self] {
        if (!self || !self->m_open)
            return;
        const std::optional<int> preferred =
            OnlineStreams::preferredStreamIndex(self->m_streams, self->m_isYouTube, self->playback().preferredQuality());
        // With four entries and entry 0 current, a preferred index of 2 switches. A preferred
        // index of 0, or none, keeps the player and only sees to the separate sound its entry may
        // need.
        if (preferred && *preferred != self->m_currentStreamIndex && *preferred < self->m_streams.size())
            self->swapToStream(*preferred, self->m_streams[*preferred]).then([] {});
        else if (self->m_currentStreamIndex < self->m_streams.size())
            self->m_sidecar->ensureFor(self->m_streams[self->m_currentStreamIndex], self->m_active.get(), self->m_playbackSpeed).then([] {});
    });
    autoLoadYouTubeCaptions().then([] {});
}

// Has to be called for each player that becomes m_active; swapToStream() disconnects the one
// before it.
void OnlineVideoPageState::attach(platform::VideoPlayer *player)
{
    connect(player, &platform::VideoPlayer::changed, this, &OnlineVideoPageState::handlePlayerChanged);
}

void OnlineVideoPageState::handlePlayerChanged()
{
    if (!m_open || !m_active)
        return;
    const bool error = m_active->hasError();
    if (error != m_playbackError) {
        m_playbackError = error;
        emit playbackErrorChanged();
    }
    // Until the player is initialised the wake lock stays as start() took it; afterwards it
    // follows the play state, so a pause gives it up.
    if (m_active->initialized())
        updateWakeLock(m_active->playing());
    m_sidecar->mirror();
    // Cue lookup takes microseconds: a position of 1500 ms is looked up as 1500000. With no cues
    // or an uninitialised player the text becomes empty, which clears a caption left on screen.
    setCaptionText(!m_captionCues.isEmpty() && m_active->initialized()
                       ? SubtitleFormats::currentText(m_captionCues, m_active->positionMs() * 1000, SubtitleFormats::Pick::First)
                       : QString());
}

// The 'g' format drops trailing zeros, so 1.0 comes out as "1" and gets ".0" added, giving "1.0x",
// while 1.25 gives "1.25x" directly.
QString OnlineVideoPageState::speedText() const
{
    QString text = QString::number(m_playbackSpeed, 'g', 6);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text + QLatin1Char('x');
}

QString OnlineVideoPageState::aspectMode() const
{
    // The number of names must match the modulus in cycleAspect(); an index beyond the list would
    // give an empty string.
    static const QStringList names{QStringLiteral("fit"), QStringLiteral("fill"), QStringLiteral("16:9"), QStringLiteral("4:3")};
    return names.value(m_aspectModeIndex);
}

QStringList OnlineVideoPageState::streamLabels() const
{
    QStringList out;
    for (const StreamOption &option : m_streams)
        out.append(option.label);
    return out;
}

QString OnlineVideoPageState::qualityLabel() const
{
    return m_currentStreamIndex >= 0 && m_currentStreamIndex < m_streams.size() ? m_streams[m_currentStreamIndex].label
                                                                                : mediaText("label_quality");
}

QString OnlineVideoPageState::preferredQuality() const { return playback().preferredQuality(); }

QString OnlineVideoPageState::fmtDur(qint64 ms) { return PlayerGestureState::fmt(ms); }

// --- controls -------------------------------------------------------------------------------------

void OnlineVideoPageState::togglePlay()
{
    // The parked test comes first because the parked player is muted and paused; the sound to
    // toggle is the audio engine's.
    if (m_bg.videoParked)
        BackgroundPlayBridge::toggleAudioPlay();
    else if (m_active && m_active->initialized()) {
        if (m_active->playing())
            m_active->pause();
        else
            m_active->play();
    }
    showControls();
}

void OnlineVideoPageState::seekRelative(qint64 offsetMs)
{
    // The offset is added to the position of the side that is heard. With the engine at 60000 and
    // an offset of -10000 the target is 50000, wherever the parked picture stands.
    if (m_bg.videoParked)
        seekOnlineBackgroundAndSync(BackgroundPlayBridge::audioPositionMs() + offsetMs).then([] {});
    else if (m_active && m_active->initialized())
        m_active->seekTo(m_active->positionMs() + offsetMs);
    showControls();
}

// Unlike seekRelative(), this leaves the controls and their hide timer alone.
void OnlineVideoPageState::seekTo(qint64 positionMs)
{
    if (m_bg.videoParked)
        seekOnlineBackgroundAndSync(positionMs).then([] {});
    else if (m_active && m_active->initialized())
        m_active->seekTo(positionMs);
}

void OnlineVideoPageState::cycleSpeed()
{
    int next = 0;
    for (int i = 0; i < int(std::size(kSpeeds)); ++i) {
        // Comparing doubles exactly works because m_playbackSpeed starts at 1.0 and is assigned
        // only from this table. At 2.0, the last of six, (5 + 1) % 6 gives 0 and the speed wraps
        // to 0.5.
        if (kSpeeds[i] == m_playbackSpeed)
            next = (i + 1) % int(std::size(kSpeeds));
    }
    m_playbackSpeed = kSpeeds[next];
    emit speedChanged();
    if (m_active)
        m_active->setSpeed(m_playbackSpeed);
    // The separate sound needs the same speed as the picture, or the two would drift apart.
    m_sidecar->setSpeed(m_playbackSpeed);
    showControls();
}

void OnlineVideoPageState::cycleAspect()
{
    m_aspectModeIndex = (m_aspectModeIndex + 1) % 4;
    emit aspectChanged();
    showControls();
    showMessage(mediaText("menu_aspect") + QStringLiteral(": ") + aspectMode(), 900);
}

// Signals only a real change, so repeated calls while the controls are shown cost QML nothing.
void OnlineVideoPageState::setControlsVisible(bool visible)
{
    if (visible == m_controlsVisible)
        return;
    m_controlsVisible = visible;
    emit controlsChanged();
}

void OnlineVideoPageState::startHide()
{
    // Each call restarts the countdown: controls shown at 0 s and touched again at 2 s hide at 5
    // s. The old timer is cancelled before the lock test, so none is left running on a locked
    // page.
    m_hideTimer.cancel();
    if (m_locked)
        return;
    m_hideTimer = platform::Clock::instance().singleShot(kHideControlsMs, this, [this] {
        if (m_open)
            setControlsVisible(false);
    });
}

void OnlineVideoPageState::flashLockHint()
{
    // A further tap during the hint starts its 1500 ms anew, as the first timer would otherwise
    // hide it early.
    m_lockHintTimer.cancel();
    m_lockHintVisible = true;
    emit controlsChanged();
    m_lockHintTimer = platform::Clock::instance().singleShot(kLockHintMs, this, [this] {
        if (!m_open)
            return;
        m_lockHintVisible = false;
        emit controlsChanged();
    });
}

void OnlineVideoPageState::showControls()
{
    // Every control action that ends here leaves the controls hidden on a locked page and shows
    // only the lock hint.
    if (m_locked) {
        flashLockHint();
        return;
    }
    setControlsVisible(true);
    startHide();
}

void OnlineVideoPageState::handleTap()
{
    if (m_controlsVisible && !m_locked)
        setControlsVisible(false);
    else
        showControls();
}

void OnlineVideoPageState::toggleLock()
{
    m_locked = !m_locked;
    if (m_locked) {
        m_hideTimer.cancel();
        // The field is set directly, so that the lock and the visibility reach QML in the one
        // signal below.
        m_controlsVisible = false;
    } else {
        m_controlsVisible = true;
        // m_locked must already be false here, since startHide() sets no timer on a locked page.
        startHide();
    }
    emit controlsChanged();
}

// --- streams --------------------------------------------------------------------------------------

void OnlineVideoPageState::chooseStream(int index)
{
    // The current entry is refused here, so reopening it is left to retryPlayback(), which calls
    // swapToStream() directly.
    if (index < 0 || index >= m_streams.size() || index == m_currentStreamIndex)
        return;
    swapToStream(index, m_streams[index]).then([] {});
}

void OnlineVideoPageState::choosePreferredQuality(const QString &value)
{
    // The setting is stored whether or not a stream changes, and the lookup below reads it back
    // from the settings object instead of using the argument.
    playback().setPreferredQuality(value);
    emit preferredQualityChanged();
    const std::optional<int> preferred = OnlineStreams::preferredStreamIndex(m_streams, m_isYouTube, playback().preferredQuality());
    if (preferred && *preferred != m_currentStreamIndex && *preferred < m_streams.size())
        swapToStream(*preferred, m_streams[*preferred]).then([] {});
}

// The entry is taken by value because the coroutine still needs it after its waits, when a
// reference into m_streams might no longer hold. The old player stays in m_active, muted and
// paused, until the new one has opened, so a failure can go back to it. A call during a running
// switch returns without effect.
QCoro::Task<> OnlineVideoPageState::swapToStream(int index, StreamOption option)
{
    if (m_switching || !m_active)
        co_return;
    m_switching = true;
    emit streamChanged();
    platform::VideoPlayer *old = m_active.get();
    const qint64 position = old->positionMs();
    const bool wasPlaying = old->playing();
    old->setVolume(0);
    old->pause();

    // Strict parsing makes a malformed URL invalid, where the tolerant mode would try to correct
    // it.
    m_pending = m_services.createPlayer(platform::MediaSource::network(QUrl(option.url, QUrl::StrictMode)));
    QPointer<OnlineVideoPageState> self(this);
    QString failure = QStringLiteral("no player");
    bool opened = false;
    if (m_pending) {
        QPointer<platform::VideoPlayer> pending(m_pending.get());
        // Opening gets 25 seconds. An empty result means the time ran out, while a status with an
        // error supplies the message shown to the viewer.
        auto initialising = platform::withTimeout(m_pending->initialize(), kSwitchTimeoutMs, this);
        const std::optional<platform::Status> status = co_await std::move(initialising);
        // The pending player is tested too, since it can be gone after the wait even when the page
        // is not.
        if (!self || !self->m_open || !pending)
            co_return;
        opened = status && status->ok();
        failure = !status ? QStringLiteral("timed out") : status->ok() ? QString()
                                                                       : status->error().message;
    }
    if (!opened) {
        m_switching = false;
        emit streamChanged();
        m_pending.reset();
        // old is a plain pointer, so it is compared with the active player before it is used.
        if (m_active.get() == old) {
            old->setVolume(1.0);
            if (wasPlaying)
                old->play();
        }
        showMessage(mediaText("quality_switch_failed") + QStringLiteral(": ") + failure, 4000);
        co_return;
    }
    // The new player takes over; the old one goes once the new one stands where it stood.
    std::unique_ptr<platform::VideoPlayer> previous = std::move(m_active);
    // Disconnected before the exchange, so that late changes of the old player do not run
    // handlePlayerChanged() against the new one.
    previous->disconnect(this);
    m_active = std::move(m_pending);
    attach(m_active.get());
    m_currentStreamIndex = index;
    m_streamUrl = option.url;
    // Index and URL are already updated when this signal goes out, and the old player is destroyed
    // only later, so QML bindings can move to the new pointer while the old one is still valid.
    emit playerChanged();
    m_active->seekTo(position);
    m_active->setSpeed(m_playbackSpeed);
    if (wasPlaying)
        m_active->play();
    previous.reset();
    m_switching = false;
    emit streamChanged();
    // A switch while the audio engine has the sound: the new player is parked like the old one.
    if (m_bg.videoParked) {
        m_active->setVolume(0);
        installBgPlayGuard();
    }
    // Called by hand because the connection reports only later changes; error, wake lock and
    // caption must match the new player now.
    handlePlayerChanged();
    // A video-only entry gets its sound from the sidecar; any other stops it. While parked the
    // restore sees to it.
    if (m_bg.videoParked)
        co_return;
    auto sounding = m_sidecar->ensureFor(option, m_active.get(), m_playbackSpeed);
    co_await std::move(sounding);
}

void OnlineVideoPageState::retryPlayback()
{
    if (m_switching)
        return;
    // The error is cleared before the switch, so the panel goes away while the stream is being
    // reopened. handlePlayerChanged() raises it again if the active player reports an error.
    if (m_playbackError) {
        m_playbackError = false;
        emit playbackErrorChanged();
    }
    // With an empty list, index 0 is out of range, so an unlabelled entry is made from m_streamUrl
    // and the same URL is opened again.
    const bool inList = m_currentStreamIndex >= 0 && m_currentStreamIndex < m_streams.size();
    swapToStream(inList ? m_currentStreamIndex : 0, inList ? m_streams[m_currentStreamIndex] : StreamOption{{}, m_streamUrl, false, {}, 0})
        .then([] {});
}

// --- captions -------------------------------------------------------------------------------------

void OnlineVideoPageState::setCaptionText(const QString &text)
{
    // handlePlayerChanged() calls this on each player change, so unchanged text must not send a
    // signal.
    if (text == m_captionText)
        return;
    m_captionText = text;
    emit captionChanged();
}

QCoro::Task<> OnlineVideoPageState::autoLoadYouTubeCaptions()
{
    if (!m_isYouTube)
        co_return;
    // The video id is preferred to the page address, and the video's own title to the page's. If
    // only a title is left, it serves as the lookup input too.
    const QString input = (!m_videoId.isEmpty() ? m_videoId : m_sourceUrl).trimmed();
    const QString title = (!m_videoTitle.isEmpty() ? m_videoTitle : m_title).trimmed();
    if (input.isEmpty() && title.isEmpty())
        co_return;
    QPointer<OnlineVideoPageState> self(this);
    auto loading = m_services.loadCaptions(title, input.isEmpty() ? title : input, m_captionCancel);
    const std::optional<std::pair<QString, CueList>> found = co_await std::move(loading);
    // An empty or failed lookup leaves captions that are already loaded in place.
    if (!found || !self || !self->m_open || found->second.isEmpty())
        co_return;
    self->m_captionCues = found->second;
    self->m_captionLabel = found->first;
    emit self->captionChanged();
    // Shows the cue for the present position at once, even when a paused player sends no change.
    self->handlePlayerChanged();
}

void OnlineVideoPageState::turnOffCaptions()
{
    // With the cues gone, later player changes keep the text empty; redetectCaptions() can load
    // them again.
    m_captionCues.clear();
    m_captionLabel.clear();
    m_captionText.clear();
    emit captionChanged();
}

// Does nothing on a page that is not YouTube's, as the loader returns at its first test.
void OnlineVideoPageState::redetectCaptions()
{
    autoLoadYouTubeCaptions().then([] {});
}

// --- download and closing -------------------------------------------------------------------------

QString OnlineVideoPageState::quickDownloadPlatform(const QString &url)
{
    static const std::pair<const char *, const char *> rows[] = {
        {"instagram.com", "instagram"},
        {"youtube.com", "youtube"},
        {"youtu.be", "youtube"},
        {"tiktok.com", "tiktok"},
        {"facebook.com", "facebook"},
        {"twitter.com", "x (twitter)"},
        {"x.com", "x (twitter)"},
        {"pinterest.com", "pinterest"},
        {"snapchat.com", "snapchat"},
        {"vimeo.com", "vimeo"},
        {"linkedin.com", "linkedin"},
        {"reddit.com", "reddit"},
    };
    const QString lower = url.toLower();
    // Rows are tried in order and the first domain found anywhere in the lower-cased URL decides,
    // so "YouTube.com" matches the "youtube.com" row.
    for (const auto &[domain, name] : rows) {
        if (lower.contains(QLatin1String(domain)))
            return QString::fromLatin1(name);
    }
    return QStringLiteral("web");
}

void OnlineVideoPageState::openDownload()
{
    // The URL and the opener are copied before close(), because closeRequested may lead to the
    // page being destroyed. For the same reason the timer below belongs to the application and
    // captures nothing of the page.
    const QString url = m_sourceUrl;
    const bool web = quickDownloadPlatform(url) == QLatin1String("web");
    std::function<void(const QString &)> open = web ? m_services.openInBrowser : m_services.openQuickDownload;
    close();
    // After the page has gone.
    platform::Clock::instance().singleShot(0, QCoreApplication::instance(), [open, url] {
        if (open)
            open(url);
        else
            qCInfo(lcVideo) << "no opener for the download action";
    });
}

void OnlineVideoPageState::setWindowFullScreen(bool on)
{
    if (m_services.setWindowFullScreen) {
        m_services.setWindowFullScreen(on);
        return;
    }
    // The reply is ignored: a host that does not carry out the request leaves the page's state as
    // it is.
    channels::ChannelRegistry::instance().invoke(channels::kWindowChromeChannel, QStringLiteral("setFullScreen"),
                                                 QVariantMap{{QStringLiteral("fullScreen"), on}},
                                                 [](const channels::MethodReply &) {});
}

void OnlineVideoPageState::setLandscapeMode(bool on)
{
    if (on == m_landscapeMode)
        return;
    m_landscapeMode = on;
    emit landscapeModeChanged();
}

void OnlineVideoPageState::toggleLandscape()
{
    setLandscapeMode(!m_landscapeMode);
    // Orientation requests mean nothing on the desktop; the window itself enters full screen.
    setWindowFullScreen(m_landscapeMode);
    showControls();
}

// A 1280 by 720 window turns landscape mode on, and a square one counts as upright and turns it
// off. Sizes of 0 or less are skipped, and a locked page or one in picture-in-picture keeps its
// mode.
void OnlineVideoPageState::maybeAutoRotate(double width, double height)
{
    if (!m_open || !playback().autoRotate() || m_locked || m_inPip || width <= 0 || height <= 0)
        return;
    // Only the page's own mode follows the window's shape; the window is left as it is.
    if (width > height && !m_landscapeMode)
        setLandscapeMode(true);
    else if (width <= height && m_landscapeMode)
        setLandscapeMode(false);
}

void OnlineVideoPageState::enterPiP()
{
    if (m_pipEntering || !m_active || !m_active->initialized() || !m_services.pip)
        return;
    const auto [width, height] = PipController::aspectRatio(m_active->pictureSize().width(), m_active->pictureSize().height());
    // Blocks a second request until the answer arrives. A successful answer does not set m_inPip;
    // that comes from the mode listener registered in start().
    m_pipEntering = true;
    emit pipChanged();
    QPointer<OnlineVideoPageState> self(this);
    m_services.pip->enterPiP(width, height, m_streamUrl, m_active->positionMs(), m_playbackSpeed, m_active->playing())
        .then([self](bool entered) {
            if (!self || !self->m_open)
                return;
            if (!entered)
                self->m_inPip = false;
            self->m_pipEntering = false;
            emit self->pipChanged();
        });
}

// Takes effect once. m_open is cleared before the signal, so callbacks arriving during the close
// return early, and the signal comes last because its receiver may destroy the page.
void OnlineVideoPageState::close()
{
    if (!m_open)
        return;
    m_open = false;
    m_hideTimer.cancel();
    m_lockHintTimer.cancel();
    emit closeRequested();
}

} // namespace corvane::video
