/*
 * Hands the one background video from layer to layer and starts, stops and retries the player
 * behind it. While a layer is mounted, a change of theme, local file, ticker or app state leads to
 * refreshVideoOwner, which picks the owner and queues a sync on the winner and a release on the
 * loser. Those jobs run one at a time per layer in runJobs, and each compares its number with
 * m_generation before it touches the player. The layer list and the owner are process-wide and
 * have no lock, so all layers have to live on one thread.
 */
#include "home/backgroundmedialayerstate.h"

#include "home/logging.h"
#include "platform/desktoplayers.h"
#include "platform/lifecycle.h"
#include "platform/mediaplayer.h"
#include "platform/videoplayer.h"
#include "uikit/qmltables.h"

#include <QFileInfo>
#include <QTimer>

namespace corvane::home {

namespace {

// Every mounted layer, oldest first, and the one that owns the video.
QList<QPointer<BackgroundMediaLayerState>> &layers()
{
    // Weak pointers, so a destroyed layer reads as null here until refreshVideoOwner drops the
    // entry.
    static QList<QPointer<BackgroundMediaLayerState>> list;
    return list;
}
QPointer<BackgroundMediaLayerState> &owner()
{
    static QPointer<BackgroundMediaLayerState> state;
    return state;
}

constexpr int kMaxRetries = 2;
constexpr qint64 kRetryStepMs = 2000;

} // namespace

BackgroundMediaLayerState *BackgroundMediaLayerState::videoOwner()
{
    return owner().data();
}

int BackgroundMediaLayerState::mountedLayers()
{
    int count = 0;
    for (const auto &l : layers())
        if (l && l->m_mounted)
            ++count;
    return count;
}

BackgroundMediaLayerState::BackgroundMediaLayerState(BackgroundVideo video, platform::Lifecycle &lifecycle, QObject *parent)
    : QObject(parent)
    , m_video(std::move(video))
    , m_lifecycle(&lifecycle)
{
}

// The engine calls this before it sets properties from QML, so the back-end and the lifecycle are
// in place when mount() needs them.
void BackgroundMediaLayerView::classBegin()
{
    take(uikit::tableOf<BackgroundVideo>(*this), uikit::tableOf<platform::DesktopLayers>(*this).lifecycle);
}

BackgroundMediaLayerState::~BackgroundMediaLayerState()
{
    dispose();
}

QObject *BackgroundMediaLayerState::controllerObject() const
{
    return m_controller.get();
}

// Themes are compared by id alone, so other fields changed under the same id are not taken over.
void BackgroundMediaLayerState::setTheme(const BgTheme &theme)
{
    if (theme.id == m_theme.id)
        return;
    m_theme = theme;
    emit inputsChanged();
    handleInputsUpdated();
}

// An address that is not a local file becomes an empty path, which sends resolvedVideoSource back
// to the theme's own address.
void BackgroundMediaLayerState::setLocalFileUrl(const QUrl &url)
{
    setLocalFile(url.isLocalFile() ? url.toLocalFile() : QString());
}

void BackgroundMediaLayerState::setLocalFile(const QString &path)
{
    if (path == m_localFile)
        return;
    m_localFile = path;
    emit inputsChanged();
    handleInputsUpdated();
}

void BackgroundMediaLayerState::setTickerEnabled(bool enabled)
{
    if (enabled == m_tickerEnabled)
        return;
    m_tickerEnabled = enabled;
    emit tickerEnabledChanged();
    // canOwnVideo reads the flag, so turning it off gives up the video. Before mount() the value
    // is only stored.
    if (m_mounted)
        refreshVideoOwner();
}

void BackgroundMediaLayerState::setAppResumed(bool resumed)
{
    if (resumed == m_appResumed)
        return;
    m_appResumed = resumed;
    emit appResumedChanged();
}

QString BackgroundMediaLayerState::resolvedVideoSource() const
{
    // Empty for every layer but the owner, so comparing a job's source with this result also
    // detects lost ownership.
    if (!m_theme.hasVideo() || !isVideoOwner())
        return {};
    if (!m_localFile.isEmpty() && QFileInfo::exists(m_localFile))
        return m_localFile;
    return m_theme.videoUrl;
}

void BackgroundMediaLayerState::mount()
{
    if (m_mounted || m_disposed)
        return;
    m_mounted = true;
    if (m_lifecycle) {
        m_appResumed = !m_lifecycle->inBackground();
        // Leaving the app releases the video; coming back gives it to the newest visible layer.
        connect(m_lifecycle, &platform::Lifecycle::suspended, this, [this] {
            setAppResumed(false);
            refreshVideoOwner();
        });
        connect(m_lifecycle, &platform::Lifecycle::resumed, this, [this] {
            setAppResumed(true);
            refreshVideoOwner();
        });
    }
    // Being last in the list makes this the first layer refreshVideoOwner asks.
    layers().append(this);
    refreshVideoOwner();
}

void BackgroundMediaLayerState::handleInputsUpdated()
{
    if (!m_mounted)
        return;
    // Does nothing when the owner stays the same, so a new source for the current owner is queued
    // below. If ownership was gained just now, m_requestedSource already matches and no second job
    // is added.
    refreshVideoOwner();
    // For instance the download finished and the local file now exists.
    if (isVideoOwner() && resolvedVideoSource() != m_requestedSource)
        scheduleVideoSync();
}

void BackgroundMediaLayerState::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    const bool wasMounted = m_mounted;
    m_mounted = false;
    // Clearing m_jobs does not reach a job that is already suspended, because runJobs has moved it
    // out of the queue. The new number tells that job to stop when it resumes.
    ++m_generation;
    m_retryTimer.cancel();
    m_jobs.clear();
    layers().removeAll(this);
    // Cleared before refreshVideoOwner, which then sees no previous owner and queues no release
    // here; the player is disposed of directly below.
    if (owner() == this)
        owner() = nullptr;
    if (wasMounted)
        refreshVideoOwner();
    if (m_lifecycle)
        disconnect(m_lifecycle, nullptr, this, nullptr);
    disposeController(takeController());
}

void BackgroundMediaLayerState::refreshVideoOwner()
{
    auto &list = layers();
    // With destroyed and unmounted entries gone, the loop can dereference whatever is left.
    list.removeIf([](const QPointer<BackgroundMediaLayerState> &l) { return !l || !l->m_mounted; });
    BackgroundMediaLayerState *next = nullptr;
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (list.at(i)->canOwnVideo()) {
            next = list.at(i);
            break;
        }
    }
    BackgroundMediaLayerState *previous = owner();
    if (next == previous)
        return;
    // Has to come before the scheduling: scheduleVideoSync asks resolvedVideoSource, which is
    // empty until the layer is the owner.
    owner() = next;
    if (previous && previous->m_mounted) {
        previous->scheduleVideoRelease();
        emit previous->videoOwnerChanged();
    }
    if (next) {
        next->scheduleVideoSync();
        emit next->videoOwnerChanged();
    }
}

void BackgroundMediaLayerState::scheduleVideoSync()
{
    const QString source = resolvedVideoSource();
    // A new source starts with a full set of retries. A retry of the same source keeps its count,
    // or the limit would never be reached.
    if (source != m_requestedSource) {
        m_retryTimer.cancel();
        m_retryCount = 0;
    }
    const int number = ++m_generation;
    m_requestedSource = source;
    enqueue([this, source, number] { return syncVideo(source, number); });
}

void BackgroundMediaLayerState::scheduleVideoRelease()
{
    m_retryTimer.cancel();
    const int number = ++m_generation;
    // With the source forgotten, winning the video back later counts as a new source and resets
    // the retries.
    m_requestedSource.clear();
    enqueue([this, number] { return releaseVideo(number); });
}

void BackgroundMediaLayerState::enqueue(std::function<QCoro::Task<>()> job)
{
    // A QCoro task runs at once up to its first suspension, so on an idle layer the job may have
    // done its work before this returns.
    m_jobs.push_back(std::move(job));
    if (!m_running)
        runJobs();
}

QCoro::Task<> BackgroundMediaLayerState::runJobs()
{
    // One job after another; a failing job never breaks the chain.
    QPointer<BackgroundMediaLayerState> self(this);
    // The layer can be destroyed while a job is suspended, so self is tested before members are
    // used again.
    m_running = true;
    while (self && !m_jobs.empty()) {
        auto job = std::move(m_jobs.front());
        m_jobs.pop_front();
        try {
            co_await job();
        } catch (const std::exception &e) {
            qCDebug(lcHome) << "background video job failed:" << e.what();
        }
    }
    if (self)
        m_running = false;
}

std::unique_ptr<platform::VideoPlayer> BackgroundMediaLayerState::takeController()
{
    // The member is emptied before the signal, so a view that reads controller then gets null
    // while the old player still exists.
    std::unique_ptr<platform::VideoPlayer> old = std::move(m_controller);
    if (old)
        emit videoChanged();
    return old;
}

void BackgroundMediaLayerState::disposeController(std::unique_ptr<platform::VideoPlayer> player)
{
    if (!player)
        return;
    // Stopped now; deleted once the event loop is back, so that a call it is inside can unwind.
    player->pause();
    player.release()->deleteLater();
}

void BackgroundMediaLayerState::setVideoReady(bool ready)
{
    if (ready == m_videoReady)
        return;
    m_videoReady = ready;
    emit videoChanged();
}

void BackgroundMediaLayerState::safelyPlay(platform::VideoPlayer *player)
{
    if (!player)
        return;
    player->setVolume(0);
    if (!player->playing())
        player->play();
}

void BackgroundMediaLayerState::safelyPause(platform::VideoPlayer *player)
{
    if (player && player->playing())
        player->pause();
}

QCoro::Task<> BackgroundMediaLayerState::releaseVideo(int number)
{
    if (!m_mounted || number != m_generation)
        co_return;
    std::unique_ptr<platform::VideoPlayer> old = takeController();
    m_loadedSource.clear();
    setVideoReady(false);
    disposeController(std::move(old));
}

QCoro::Task<> BackgroundMediaLayerState::syncVideo(QString source, int number)
{
    QPointer<BackgroundMediaLayerState> self(this);
    if (!m_mounted || number != m_generation)
        co_return;
    // Same source and player: only match playing or paused to the flags, without opening the video
    // again.
    if (source == m_loadedSource && m_controller) {
        if (m_videoReady && m_tickerEnabled && m_appResumed)
            safelyPlay(m_controller.get());
        else if (m_videoReady)
            safelyPause(m_controller.get());
        co_return;
    }
    // The signals sent while the old player goes can change or dispose of this layer, so current()
    // is asked before a new one is made.
    std::unique_ptr<platform::VideoPlayer> old = takeController();
    m_loadedSource = source;
    setVideoReady(false);
    disposeController(std::move(old));
    // self is tested first, because the other checks read members of a layer that may be gone
    // after the wait.
    const auto current = [&]() {
        return self && m_mounted && number == m_generation && source == resolvedVideoSource();
    };
    // A layer that no engine started has no back-end: it shows its poster.
    if (source.isEmpty() || !current() || !m_video)
        co_return;

    platform::VideoPlayer *created = nullptr;
    bool ok = false;
    try {
        const platform::MediaSource media = (!m_localFile.isEmpty() && source == m_localFile)
                                                ? platform::MediaSource::file(source)
                                                : platform::MediaSource::network(QUrl(source));
        // A null player is turned into an exception, so it takes the same cleanup and retry path
        // as a failed start.
        std::unique_ptr<platform::VideoPlayer> player = m_video->makePlayer(media);
        if (!player)
            throw std::runtime_error("no video player");
        created = player.get();
        m_controller = std::move(player);
        emit videoChanged();
        // A failure while playing: back to the poster, and the retries of a failed start.
        connect(created, &platform::VideoPlayer::errorOccurred, this,
                [this, created](const QString &message) { handlePlaybackFailure(created, message); });
        created->setVolume(0);
        created->setLooping(true);
        const platform::Status loaded = co_await created->initialize();
        if (!self)
            co_return;
        if (!loaded)
            throw std::runtime_error(loaded.error().message.toStdString());
        created->setVolume(0);
        if (m_controller.get() != created || !current()) {
            if (m_controller.get() == created)
                disposeController(takeController());
            co_return;
        }
        if (m_tickerEnabled && m_appResumed)
            safelyPlay(created);
        // A start that works gives both retries back, so a later playback failure begins again
        // with the shorter wait.
        m_retryTimer.cancel();
        m_retryCount = 0;
        setVideoReady(true);
        ok = true;
    } catch (const std::exception &e) {
        if (self)
            qCDebug(lcHome) << "background video did not start:" << e.what();
    }
    if (ok || !self)
        co_return;
    if (created && m_controller.get() == created) {
        setVideoReady(false);
        disposeController(takeController());
    }
    // An overtaken job leaves the retry to the newer one.
    if (m_mounted && isVideoOwner() && number == m_generation && source == resolvedVideoSource())
        scheduleRetry(source);
}

void BackgroundMediaLayerState::handlePlaybackFailure(platform::VideoPlayer *player, const QString &message)
{
    // A late error from a replaced player must not tear down its successor.
    if (!player || m_controller.get() != player)
        return;
    qCDebug(lcHome) << "background video stopped:" << message;
    const QString source = m_loadedSource;
    setVideoReady(false);
    disposeController(takeController());
    m_loadedSource.clear();
    if (m_mounted && isVideoOwner() && source == resolvedVideoSource())
        scheduleRetry(source);
}

void BackgroundMediaLayerState::scheduleRetry(const QString &source)
{
    // Traced: the first failure finds 0 and waits 1 * 2000 ms, the second finds 1 and waits 2 *
    // 2000 ms, the third finds 2 and gives up, leaving the poster.
    if (m_retryCount >= kMaxRetries || !isVideoOwner() || !m_appResumed || !m_tickerEnabled)
        return;
    m_retryTimer.cancel();
    ++m_retryCount;
    m_retryTimer = platform::Clock::instance().singleShot(m_retryCount * kRetryStepMs, this, [this, source] {
        // Checked again on firing, since the source may have changed or another sync may have made
        // a player during the wait.
        if (m_mounted && source == resolvedVideoSource() && !m_controller)
            scheduleVideoSync();
    });
}

} // namespace corvane::home
