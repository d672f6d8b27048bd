/*
 * Feeds the now-playing bars from the audio manager: its signals are cached or passed on as the
 * bar's own change signals, and button, seek and swipe calls go back to it as detached tasks. The
 * bar looks the manager up at construction and does nothing without one. The mini player adds
 * visibility on top, sharing its dismissal in the main navigation through one process-wide link
 * object. The home pill is plain geometry: window size and inset give drag ranges, and drags move
 * an offset.
 */
#include "library/miniplayerstate.h"

#include "audio/audiomanager.h"
#include "library/audioplayerscreenstate.h"
#include "library/detachedtask.h"
#include "platform/appnavigator.h"

#include <QQmlEngine>

#include <cmath>

namespace corvane::library {

namespace {

// Asks exists() first, so instance() is reached only for a manager already there; callers take
// null as nothing to play.
audio::AudioManager *engine() { return audio::AudioManager::exists() ? &audio::AudioManager::instance() : nullptr; }

// A seek the control does not wait for; its status is the engine's business.
void detachSeek(QCoro::Task<platform::Status> seek)
{
    // The task is a parameter of the lambda, not a capture: parameters move into the coroutine
    // frame, while captures would die with the temporary lambda before the seek ends.
    detach([](QCoro::Task<platform::Status> seek) -> QCoro::Task<void> { co_await std::move(seek); }(std::move(seek)),
           "a now-playing seek");
}

} // namespace

MiniPlayerLink &MiniPlayerLink::instance()
{
    static MiniPlayerLink *link = new MiniPlayerLink; // lives for the process
    return *link;
}

MiniPlayerLink *MiniPlayerLink::create(QQmlEngine *, QJSEngine *)
{
    MiniPlayerLink *link = &instance();
    // Without this the QML engine could take ownership and delete the object, leaving the static
    // pointer in instance() dangling.
    QQmlEngine::setObjectOwnership(link, QQmlEngine::CppOwnership);
    return link;
}

void MiniPlayerLink::setMainNavDismissed(bool dismissed)
{
    if (m_mainNavDismissed == dismissed)
        return;
    m_mainNavDismissed = dismissed;
    emit mainNavDismissedChanged();
}

void MiniPlayerLink::setAnchor(QObject *anchor)
{
    if (m_anchor == anchor)
        return;
    // Has to come before the swap, or the old anchor's later destruction would still announce a
    // change.
    if (m_anchor)
        disconnect(m_anchor, nullptr, this, nullptr);
    m_anchor = anchor;
    if (anchor)
        connect(anchor, &QObject::destroyed, this, [this] { emit anchorChanged(); });
    emit anchorChanged();
}

// Only the current anchor can release itself: if A was replaced by B, a late release from A leaves
// B in place.
void MiniPlayerLink::releaseAnchor(QObject *anchor)
{
    if (m_anchor == anchor)
        setAnchor(nullptr);
}

NowPlayingBarState::NowPlayingBarState(QObject *parent)
    : QObject(parent)
    , m_mgr(engine())
{
    if (!m_mgr)
        return;
    // The signals below tell only later changes, so a bar made in mid-track takes its first values
    // from here.
    const platform::MediaPlayer &player = m_mgr->player();
    m_playing = m_mgr->playing();
    m_processingState = int(player.processingState());
    m_positionMs = std::max<qint64>(0, m_mgr->position());
    // An unknown duration is kept as 0, for which progressOf() gives 0.0.
    m_durationMs = std::max<qint64>(0, m_mgr->durationClip().effectiveDurationValue().value_or(0));
    connect(m_mgr, &audio::AudioManager::currentItemChanged, this, &NowPlayingBarState::itemChanged);
    connect(m_mgr, &audio::AudioManager::playerStateChanged, this, [this](bool playing, platform::ProcessingState state) {
        m_playing = playing;
        m_processingState = int(state);
        emit stateChanged();
    });
    // Resolving is not cached: busy() reads it live, so passing the signal on is enough.
    connect(m_mgr, &audio::AudioManager::resolvingChanged, this, &NowPlayingBarState::stateChanged);
    // A moved index and a changed queue both affect canPrevious() and canNext(), hence the one
    // shared signal.
    connect(m_mgr, &audio::AudioManager::currentIndexChanged, this, &NowPlayingBarState::queueChanged);
    connect(m_mgr, &audio::AudioManager::queueChanged, this, &NowPlayingBarState::queueChanged);
    connect(m_mgr, &audio::AudioManager::shuffleChanged, this, &NowPlayingBarState::modesChanged);
    connect(m_mgr, &audio::AudioManager::repeatModeChanged, this, &NowPlayingBarState::modesChanged);
    connect(m_mgr, &audio::AudioManager::positionChanged, this, [this](qint64 ms) {
        m_positionMs = std::max<qint64>(0, ms);
        emit progressChanged();
    });
    connect(m_mgr, &audio::AudioManager::durationChanged, this, [this](qint64 ms) {
        m_durationMs = std::max<qint64>(0, ms);
        emit progressChanged();
    });
}

// Covers both a missing manager and a missing item; the getters below dereference currentItem()
// only after it.
bool NowPlayingBarState::hasItem() const { return m_mgr && m_mgr->feed().currentItem().has_value(); }

QString NowPlayingBarState::itemId() const { return hasItem() ? m_mgr->feed().currentItem()->id : QString(); }

QString NowPlayingBarState::title() const
{
    const QString title = hasItem() ? m_mgr->feed().currentItem()->title : QString();
    // Trimming only tests for blankness: a title of spaces becomes the dash, while " Song " is
    // returned with its spaces.
    return title.trimmed().isEmpty() ? QStringLiteral("—") : title;
}

QString NowPlayingBarState::artist() const { return hasItem() ? m_mgr->feed().currentItem()->artist : QString(); }

QString NowPlayingBarState::artSource() const
{
    if (!hasItem())
        return {};
    // The artwork file stays held while the bar shows it.
    uikit::PictureProvider::attachFor(this);
    const QString uri = m_mgr->feed().currentItem()->artUri.toString();
    m_art = AudioPlayerScreenState::artPictureFor(std::nullopt, uri);
    return AudioPlayerScreenState::artSourceFor(m_art, uri);
}

QString NowPlayingBarState::artAddress(const QString &uri) { return AudioPlayerScreenState::artSourceFor({}, uri); }

// Resolving counts even during playback; loading and buffering count only while not playing.
bool NowPlayingBarState::busy() const
{
    if (!m_mgr)
        return false;
    const auto state = platform::ProcessingState(m_processingState);
    return m_mgr->activity().resolving()
           || (!m_playing && (state == platform::ProcessingState::Loading || state == platform::ProcessingState::Buffering));
}

bool NowPlayingBarState::canPrevious() const { return m_mgr && m_mgr->playQueue().currentIndex() > 0; }

// Repeat mode plays no part: of three items, index 1 has a next one and index 2 has none, even
// when repeating.
bool NowPlayingBarState::canNext() const { return m_mgr && m_mgr->playQueue().currentIndex() < m_mgr->playQueue().length() - 1; }

bool NowPlayingBarState::shuffleEnabled() const { return m_mgr && m_mgr->playQueue().shuffleEnabled(); }

int NowPlayingBarState::repeatMode() const { return m_mgr ? int(m_mgr->playQueue().repeatMode()) : 0; }

void NowPlayingBarState::togglePlayPause()
{
    if (!m_mgr)
        return;
    if (m_mgr->playing())
        m_mgr->pause();
    else
        detach(m_mgr->play(), "a now-playing control");
}

void NowPlayingBarState::previous()
{
    if (canPrevious())
        detach(m_mgr->runner().skipToPrevious(), "a now-playing control");
}

void NowPlayingBarState::next()
{
    if (canNext())
        detach(m_mgr->runner().skipToNext(), "a now-playing control");
}

void NowPlayingBarState::rewind()
{
    if (m_mgr)
        detachSeek(m_mgr->rewind());
}

void NowPlayingBarState::fastForward()
{
    if (m_mgr)
        detachSeek(m_mgr->fastForward());
}

void NowPlayingBarState::toggleShuffle()
{
    if (m_mgr)
        m_mgr->modes().setShuffleEnabled(!m_mgr->playQueue().shuffleEnabled());
}

void NowPlayingBarState::cycleRepeatMode()
{
    if (m_mgr)
        m_mgr->modes().cycleRepeatMode();
}

void NowPlayingBarState::stop()
{
    if (m_mgr)
        detach(m_mgr->stop(), "a now-playing stop");
}

void NowPlayingBarState::seekAt(double x, double width)
{
    if (!m_mgr)
        return;
    if (const std::optional<qint64> target = seekTargetFor(x, width, m_mgr->durationClip().effectiveDurationValue().value_or(0)))
        detachSeek(m_mgr->seek(*target));
}

std::optional<qint64> NowPlayingBarState::seekTargetFor(double x, double width, qint64 durationMs)
{
    // Written as a negation so that a NaN width is refused too.
    if (!(width > 0) || durationMs <= 0)
        return std::nullopt;
    // A click at 50 of 200 in a 180000 ms track gives 45000; x below 0 gives 0, and x past the
    // width gives 180000.
    return qint64(std::llround(double(durationMs) * std::clamp(x / width, 0.0, 1.0)));
}

void NowPlayingBarState::openFullPlayer()
{
    if (hasItem())
        openPlayerOnPlayback();
}

bool NowPlayingBarState::finishSwipe(double distance, double velocity)
{
    // Either measure is enough: distance 10 at velocity -800 passes on speed, yet goes to the
    // previous item because the distance is positive. True is returned only when a skip was
    // started.
    if (!m_mgr || !(std::abs(distance) > 50 || std::abs(velocity) > 600))
        return false;
    // The distance decides the direction, not the velocity.
    if (distance >= 0) {
        if (!canPrevious())
            return false;
        detach(m_mgr->runner().skipToPrevious(), "a swipe to the previous item");
    } else {
        if (!canNext())
            return false;
        detach(m_mgr->runner().skipToNext(), "a swipe to the next item");
    }
    return true;
}

double NowPlayingBarState::progressOf(qint64 positionMs, qint64 durationMs)
{
    if (durationMs < 1)
        return 0.0;
    return std::clamp(double(positionMs) / double(durationMs), 0.0, 1.0);
}

MiniPlayerState::MiniPlayerState(QObject *parent)
    : NowPlayingBarState(parent)
{
    connect(this, &NowPlayingBarState::itemChanged, this, [this] {
        // A dismissed bar comes back with another item.
        if (m_dismissed && itemId() != m_dismissedId)
            m_dismissed = false;
        // Sent even when nothing had been dismissed, since shown() also depends on there being an
        // item.
        emit visibilityChanged();
    });
    connect(&MiniPlayerLink::instance(), &MiniPlayerLink::mainNavDismissedChanged, this, &MiniPlayerState::visibilityChanged);
}

void MiniPlayerState::setInMainNavigation(bool on)
{
    if (m_inMainNavigation == on)
        return;
    m_inMainNavigation = on;
    emit visibilityChanged();
}

bool MiniPlayerState::shown() const
{
    if (!hasItem())
        return false;
    // The main navigation uses the shared dismissal, other places this object's own flag.
    if (m_inMainNavigation)
        return !MiniPlayerLink::instance().mainNavDismissed();
    return !m_dismissed;
}

void MiniPlayerState::close()
{
    if (m_inMainNavigation)
        MiniPlayerLink::instance().dismissMainNav();
    else
        stop();
}

void MiniPlayerState::dismiss()
{
    if (!hasItem())
        return;
    // Here only the bar goes away; playback is not stopped.
    if (m_inMainNavigation) {
        MiniPlayerLink::instance().dismissMainNav();
        return;
    }
    // The id is read before stop(), which may take the item away; it is what a later item is
    // compared with to bring the bar back.
    m_dismissed = true;
    m_dismissedId = itemId();
    emit visibilityChanged();
    stop();
}

void DraggableHomeAudioPillState::setWindowWidth(double w)
{
    if (m_w == w)
        return;
    m_w = w;
    rebuild();
}

void DraggableHomeAudioPillState::setWindowHeight(double h)
{
    if (m_h == h)
        return;
    m_h = h;
    rebuild();
}

void DraggableHomeAudioPillState::setTopInset(double t)
{
    if (m_top == t)
        return;
    m_top = t;
    rebuild();
}

double DraggableHomeAudioPillState::widthFor(double w)
{
    // The smallest of three limits: a window of 300 gives 276 (the margin), 320 gives 292, 400
    // gives 344 (86 percent) and 500 gives 390.
    return std::min({std::max(w - 24, 0.0), std::max(292.0, 0.86 * w), 390.0});
}

void DraggableHomeAudioPillState::rebuild()
{
    // The offset runs to either side of 0, so half the free width counts: a pill of 344 in a
    // window of 400 leaves 28 - 8 = 20. Windows too small give 0, not a negative range.
    m_rangeX = std::max((m_w - pillWidth()) / 2 - 8, 0.0);
    m_rangeY = std::max(m_h - pillHeight() - m_top - 150, 0.0);
    emit geometryChanged();
}

void DraggableHomeAudioPillState::drag(double dx, double dy)
{
    m_x = clampX(m_x + dx);
    m_y = clampY(m_y + dy);
    emit geometryChanged();
}

void DraggableHomeAudioPillState::finishDrag(double velocityX)
{
    if (m_rangeX <= 0)
        return;
    // A slow release near the middle stays put: with a range of 20, that is up to 9 either way at
    // a speed of 500 or less. An offset of 5 flung at -800 heads for -20 instead.
    if (std::abs(m_x) <= 0.45 * m_rangeX && std::abs(velocityX) <= 500)
        return;
    // A fast fling wins over the position.
    const double side = std::abs(velocityX) > 500 ? (velocityX < 0 ? -1 : 1) : (m_x < 0 ? -1 : 1);
    m_x = clampX(side * m_rangeX);
    m_y = clampY(m_y);
    emit geometryChanged();
}

void DraggableHomeAudioPillState::toggleExpanded()
{
    // The stored offset is clamped with the ranges of the last build, before the flip.
    m_x = clampX(m_x);
    m_y = clampY(m_y);
    // Flipped before rebuild(), so the pill size asked for there is that of the new state.
    m_expanded = !m_expanded;
    rebuild();
}

void openPlayerOnPlayback()
{
    const audio::AudioManager *manager = engine();
    if (!manager)
        return;
    // A queue with tracks sends an empty file and playlist, leaving just the index; a plain file
    // queue sends its current file and whole list too.
    const bool tracks = manager->playQueue().hasTracks();
    const QString file = tracks ? QString() : manager->playQueue().currentFile().value_or(QString());
    const QStringList playlist = tracks ? QStringList() : manager->playQueue().files();
    platform::AppNavigator::instance().pushRoute(platform::Routes::audioPlayer, {{QStringLiteral("file"), file},
                                                                                 {QStringLiteral("playlist"), playlist},
                                                                                 {QStringLiteral("initialIndex"), manager->playQueue().currentIndex()}});
}

} // namespace corvane::library
