/*
 * Mirrors the engine's current item, playing state and times for a now-playing view, and passes
 * the view's controls on to the engine. The constructor takes a first copy of the times and the
 * active flag, and the engine's signals then keep those copies current. Title, artist and artwork
 * are not copied as text: their getters read the engine's feed on each call, and itemChanged tells
 * the view when to ask again.
 */
#include "library/nowplayingsidepanelstate.h"

#include "library/librarytiles.h"

#include "audio/audiomanager.h"
#include "library/audioplayerscreenstate.h"
#include "library/detachedtask.h"
#include "library/logging.h"
#include "library/miniplayerstate.h"
#include "platform/appnavigator.h"
#include "platform/clocktext.h"

namespace corvane::library {

namespace {

audio::AudioManager *engine() { return audio::AudioManager::exists() ? &audio::AudioManager::instance() : nullptr; }

} // namespace

NowPlayingSidePanelState::NowPlayingSidePanelState(QObject *parent)
    : QObject(parent)
{
    audio::AudioManager *manager = engine();
    if (!manager)
        return;
    // The signals connected below report only later changes, so playback already in progress has
    // to be read here once. An unknown duration becomes 0, which fraction() treats as no progress.
    m_active = manager->activity().playbackActive();
    m_positionMs = manager->position();
    m_durationMs = manager->durationClip().effectiveDurationValue().value_or(0);
    connect(manager, &audio::AudioManager::currentItemChanged, this, &NowPlayingSidePanelState::itemChanged);
    connect(manager, &audio::AudioManager::playbackActiveChanged, this, [this](bool active) {
        // Only a real flip reaches the view; a repeated report of the same state emits nothing.
        if (m_active == active)
            return;
        m_active = active;
        emit activeChanged();
    });
    connect(manager, &audio::AudioManager::positionChanged, this, [this](qint64 ms) {
        // A negative position counts as the start, so -1 is stored as 0 and neither the text nor
        // the fraction sees it.
        m_positionMs = std::max<qint64>(0, ms);
        emit timesChanged();
    });
    connect(manager, &audio::AudioManager::durationChanged, this, [this](qint64 ms) {
        m_durationMs = std::max<qint64>(0, ms);
        emit timesChanged();
    });
}

bool NowPlayingSidePanelState::hasItem() const
{
    const audio::AudioManager *manager = engine();
    return manager && manager->feed().currentItem().has_value();
}

QString NowPlayingSidePanelState::title() const
{
    const audio::AudioManager *manager = engine();
    // Blank: the view shows its unknown-track text.
    return manager && manager->feed().currentItem() ? manager->feed().currentItem()->title.trimmed() : QString();
}

QString NowPlayingSidePanelState::artist() const
{
    const audio::AudioManager *manager = engine();
    return manager && manager->feed().currentItem() ? manager->feed().currentItem()->artist.trimmed() : QString();
}

// Although const, each call replaces the held picture m_art, which is why that member is mutable.
// The picture must be fetched before artSourceFor, since the returned address is made from it.
QString NowPlayingSidePanelState::artSource() const
{
    const audio::AudioManager *manager = engine();
    if (!manager || !manager->feed().currentItem())
        return {};
    // The picture stays held while the panel shows it.
    uikit::PictureProvider::attachFor(this);
    const QString uri = manager->feed().currentItem()->artUri.toString();
    m_art = AudioPlayerScreenState::artPictureFor(manager->feed().currentArtBytes(), uri);
    return AudioPlayerScreenState::artSourceFor(m_art, uri);
}

double NowPlayingSidePanelState::fraction() const
{
    if (m_durationMs <= 0)
        return 0.0;
    // 30,000 ms of 120,000 ms gives 0.25; a position reported beyond the duration stays at 1.
    return std::clamp(double(m_positionMs) / double(m_durationMs), 0.0, 1.0);
}

void NowPlayingSidePanelState::previous()
{
    if (audio::AudioManager *manager = engine())
        detach(manager->runner().skipToPrevious(), "a now-playing control");
}

void NowPlayingSidePanelState::playPause()
{
    audio::AudioManager *manager = engine();
    if (!manager)
        return;
    // The branch follows the last reported state, and m_active is not changed here: it flips when
    // the engine reports back. play() hands back a task, which is detached because no caller waits
    // for it.
    if (m_active)
        manager->pause();
    else
        detach(manager->play(), "a now-playing control");
}

void NowPlayingSidePanelState::next()
{
    if (audio::AudioManager *manager = engine())
        detach(manager->runner().skipToNext(), "a now-playing control");
}

void NowPlayingSidePanelState::openFullPlayer()
{
    const audio::AudioManager *manager = engine();
    if (manager && manager->feed().currentItem())
        openPlayerOnPlayback();
}

QString NowPlayingSidePanelState::fmt(qint64 ms) { return platform::clockText(ms, platform::ClockMinutes::Unpadded); }

} // namespace corvane::library
