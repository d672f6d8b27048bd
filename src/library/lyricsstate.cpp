/*
 * Turns the playing song's title, artist and duration into one lyrics lookup at a time, and turns
 * a playback position into the line to highlight and scroll to. In LyricsLookupState, input,
 * duration and item changes meet in fetch(), which cancels the lookup before it, resets the result
 * and sets the view from the answer, provided no later fetch() has begun. Before
 * componentComplete() nothing is looked up. SyncedLyricsViewState shares no state with it:
 * setLines() and setPositionMs() both run update(), which moves the active index and may ask the
 * view to scroll.
 */
#include "library/lyricsstate.h"

#include "audio/audiomanager.h"
#include "i18n/applocale.h"
#include "i18n/catalogregistry.h"
#include "library/libraryviews.h"
#include "library/logging.h"
#include "platform/paths.h"

#include <QDir>

#include <algorithm>

namespace corvane::library {

using audio::AudioLyricsResult;

LyricsLookup lyricsOf(audio::AudioLyricsService &service)
{
    return [&service](QString artist, QString title, std::optional<qint64> durationMs, bool force, platform::CancelToken gone) {
        return service.fetchLyrics(std::move(artist), std::move(title), durationMs, force, std::move(gone));
    };
}

LyricsLookupState::LyricsLookupState(QObject *parent)
    : LyricsLookupState(Lookup{}, parent)
{
}

LyricsLookupState::LyricsLookupState(Lookup lookup, QObject *parent)
    : QObject(parent)
    , m_lookup(std::move(lookup))
{
    // The source's line is in the user's language, and follows it when it changes.
    connect(this, &LyricsLookupState::resultChanged, this, &LyricsLookupState::providerLabelChanged);
    connect(&i18n::AppLocaleSource::instance(), &i18n::AppLocaleSource::localeChanged, this, &LyricsLookupState::providerLabelChanged);
}

void LyricsLookupState::classBegin()
{
    // A lookup given by the constructor or setLookup() stays; the engine's table is asked only
    // when there is none.
    if (!m_lookup)
        m_lookup = viewsOf(*this).lyrics.function();
}

LyricsLookupState::~LyricsLookupState()
{
    // Tells the lookup under way that nobody waits for it. Its coroutine may still resume later,
    // and then finds its QPointer null.
    m_waiting.cancel();
    QObject::disconnect(m_durationConnection);
    QObject::disconnect(m_itemConnection);
}

void LyricsLookupState::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit inputsChanged();
    handleInputs();
}

void LyricsLookupState::setArtist(const QString &artist)
{
    if (artist == m_artist)
        return;
    m_artist = artist;
    emit inputsChanged();
    handleInputs();
}

// Starts no lookup itself: the value is read at componentComplete() and when handleInputs() sees a
// new track.
void LyricsLookupState::setDurationMs(qint64 ms)
{
    if (ms == m_inputDurationMs)
        return;
    m_inputDurationMs = ms;
    emit inputsChanged();
}

void LyricsLookupState::setFollowsTrack(bool follows)
{
    if (follows == m_followsTrack)
        return;
    m_followsTrack = follows;
    emit inputsChanged();
}

void LyricsLookupState::componentComplete()
{
    // From here on input and duration events may start lookups; those during QML's property setup
    // are covered by the one fetch() below.
    m_started = true;
    m_key = fetchKey(m_title, m_artist);
    if (m_inputDurationMs > 0)
        m_lookupDurationMs = m_inputDurationMs;
    fetch(false);
    if (audio::AudioManager::exists()) {
        m_durationConnection = connect(&audio::AudioManager::instance(), &audio::AudioManager::durationChanged, this,
                                       &LyricsLookupState::handleDuration);
        m_itemConnection = connect(&audio::AudioManager::instance(), &audio::AudioManager::currentItemChanged, this,
                                   &LyricsLookupState::handleItem);
    }
}

void LyricsLookupState::handleInputs()
{
    if (!m_started || !m_followsTrack)
        return;
    // Title and artist arrive one after the other when the player moves on: one lookup for both.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Runs after both setters have returned. If title and artist each queued a call, the
            // first sees both new values and stores their key, so the second finds the key
            // unchanged and stops.
            const QString key = fetchKey(m_title, m_artist);
            if (key == m_key)
                return;
            m_key = key;
            // An unknown duration clears the old track's, so the next positive one from the engine
            // starts a lookup instead of being compared with the wrong song.
            m_lookupDurationMs = m_inputDurationMs > 0 ? std::optional<qint64>(m_inputDurationMs) : std::nullopt;
            fetch(false);
        },
        Qt::QueuedConnection);
}

void LyricsLookupState::handleDuration(qint64 durationMs)
{
    if (!m_started || durationMs <= 0)
        return;
    // Compared with the duration last looked up with, not the last one reported. After a lookup
    // with 200000 ms, 205000 is ignored and 205001 starts a new one; with no duration yet, any
    // positive one does.
    if (m_lookupDurationMs && qAbs(*m_lookupDurationMs - durationMs) <= kDurationSlackMs)
        return;
    m_lookupDurationMs = durationMs;
    fetch(false);
}

bool LyricsLookupState::titleIsFileName(const QString &title)
{
    const audio::AudioManager &manager = audio::AudioManager::instance();
    const std::optional<QString> file = manager.playQueue().currentFile();
    // An online track's title is its catalogue's.
    if (!file || !QDir::isAbsolutePath(*file))
        return false;
    const std::optional<audio::MediaItem> &item = manager.feed().currentItem();
    // The feed's item does not describe the playing file yet, so its tags cannot vouch for the
    // title.
    if (!item || item->extras.value(QStringLiteral("filePath")).toString() != *file)
        return true;
    return item->titleFromFileName() || item->title.trimmed() != title.trimmed();
}

void LyricsLookupState::handleItem()
{
    // After the screens have taken the new item's title.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Asked again when the queued call runs, since the title may still be the file's name.
            // fetch() sets the held flag anew, so a released lookup is not sent twice.
            if (m_started && m_heldForTags && !titleIsFileName(m_title))
                fetch(false);
        },
        Qt::QueuedConnection);
}

void LyricsLookupState::retry()
{
    if (m_started)
        fetch(true);
}

void LyricsLookupState::fetch(bool force)
{
    // Raised before the early return below too, so an older answer cannot replace the NotFound
    // shown for a held or locked track.
    const int generation = ++m_generation;
    // The lookup before this one is no longer waited for here.
    m_waiting.cancel();
    m_waiting = platform::CancelToken();
    m_result.reset();
    // The lyrics shown are the playing song's: a locked one's title and artist are not sent out, nor
    // a file's name standing in for a missing title or artist tag.
    m_heldForTags = false;
    QString artist = m_artist;
    if (audio::AudioManager::exists()) {
        audio::AudioManager &manager = audio::AudioManager::instance();
        const std::optional<QString> file = manager.playQueue().currentFile();
        const bool locked = file && platform::Paths::instance().keepsNoTraces(*file);
        // A locked file is never marked as held, or handleItem() would keep trying to send its
        // lookup.
        m_heldForTags = !locked && titleIsFileName(m_title);
        if (locked || m_heldForTags) {
            m_view = NotFound;
            emit resultChanged();
            return;
        }
        const std::optional<audio::MediaItem> &item = manager.feed().currentItem();
        // Clears just the copy that is sent; the artist property and the header line keep the
        // name.
        if (item && item->artistFromFileName())
            artist.clear();
    }
    m_view = Loading;
    emit resultChanged();
    // The coroutine takes all it needs as parameters, which live in its frame. Captures would
    // dangle after the first suspension, as the lambda object is gone once this statement ends.
    [](QPointer<LyricsLookupState> self, int generation, QCoro::Task<AudioLyricsResult> lookup) -> QCoro::Task<void> {
        std::optional<AudioLyricsResult> result;
        try {
            result = co_await std::move(lookup);
        } catch (const std::exception &e) {
            qCWarning(lcLibrary) << "lyrics lookup failed:" << e.what();
        }
        // A later lookup, or a view that has gone, drops this answer.
        if (!self || self->m_generation != generation)
            co_return;
        // Still empty after an exception, which is what tells Failed apart from an answer without
        // lyrics.
        self->m_result = result;
        if (!result)
            self->m_view = Failed;
        else if (result->isInstrumental)
            self->m_view = Instrumental;
        else if (result->hasSyncedLyrics())
            self->m_view = Synced;
        else if (result->hasPlainLyrics())
            self->m_view = Plain;
        else
            self->m_view = NotFound;
        emit self->resultChanged();
    }(this, generation, m_lookup(artist, m_title, m_lookupDurationMs, force, m_waiting));
}

QString LyricsLookupState::resultTitle() const
{
    return m_result && !m_result->title.isEmpty() ? m_result->title : m_title;
}

QString LyricsLookupState::resultArtist() const
{
    return m_result && !m_result->artist.isEmpty() ? m_result->artist : m_artist;
}

QVariantList LyricsLookupState::lines() const
{
    QVariantList out;
    if (!m_result)
        return out;
    for (const audio::SyncedLyricLine &line : m_result->syncedLines)
        out.append(QVariantMap{{QStringLiteral("timeMs"), line.timeMs}, {QStringLiteral("text"), line.text}});
    return out;
}

QString LyricsLookupState::providerLabel() const { return m_result ? lyricsProviderLabel(*m_result) : QString(); }

QString LyricsLookupState::headerLine() const
{
    const QString artist = m_artist.trimmed();
    return artist.isEmpty() ? m_title : artist + QStringLiteral(" · ") + m_title;
}

// The separator keeps different pairs apart: "ab" with "c" and "a" with "bc" would otherwise give
// the same key.
QString LyricsLookupState::fetchKey(const QString &title, const QString &artist) { return title + QChar(u'\0') + artist; }

QString LyricsLookupState::lyricsProviderLabel(const AudioLyricsResult &result)
{
    if (result.isInstrumental || (!result.hasSyncedLyrics() && result.plainLyrics.trimmed().isEmpty()))
        return {};
    return i18n::catalogText(QStringLiteral("audio_player_chrome"), QStringLiteral("lyrics_provider"), {{QStringLiteral("provider"), QStringLiteral("LRCLIB")}});
}

SyncedLyricsViewState::SyncedLyricsViewState(QObject *parent)
    : QObject(parent)
{
}

SyncedLyricsViewState::~SyncedLyricsViewState() { m_resume.cancel(); }

void SyncedLyricsViewState::setLines(const QVariantList &lines)
{
    m_lineValues = lines;
    m_times.clear();
    for (const QVariant &line : lines)
        m_times.append(line.toMap().value(QStringLiteral("timeMs")).toLongLong());
    // The same index in new lyrics is another line, so it must be able to request a scroll again.
    m_lastScrolled = -1;
    emit linesChanged();
    update();
}

void SyncedLyricsViewState::setPositionMs(qint64 ms)
{
    if (ms == m_positionMs)
        return;
    m_positionMs = ms;
    emit positionMsChanged();
    update();
}

void SyncedLyricsViewState::setAutoScrolling(bool on)
{
    if (on == m_autoScrolling)
        return;
    m_autoScrolling = on;
    emit autoScrollingChanged();
}

// Binary search for the last time not after the position plus the lead; times must be ascending.
// With times 1000, 4000 and 9000, position 3700 gives t = 4000 and index 1, while 3699 gives index
// 0. Of equal times the last one wins.
int SyncedLyricsViewState::activeIndexFor(const QList<qint64> &times, qint64 positionMs)
{
    if (times.isEmpty())
        return -1;
    const qint64 t = positionMs + kLeadMs;
    if (t < times.first())
        return -1;
    int low = 0;
    int high = int(times.size()) - 1;
    int answer = 0;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        if (times.at(middle) > t) {
            high = middle - 1;
        } else {
            answer = middle;
            low = middle + 1;
        }
    }
    return answer;
}

double SyncedLyricsViewState::scrollTarget(double rowTop, double contentY, double viewHeight)
{
    // Puts the row's top 38% down the view, but never scrolls above the list's start. With rowTop
    // 500, contentY 200 and viewHeight 600 the target is 700 - 228 = 472.
    return std::max(rowTop + contentY - 0.38 * viewHeight, 0.0);
}

void SyncedLyricsViewState::update()
{
    const int active = activeIndexFor(m_times, m_positionMs);
    if (active != m_activeIndex) {
        m_activeIndex = active;
        emit activeIndexChanged();
    }
    // Called even when the index has not changed, because m_lastScrolled may have been reset
    // since.
    maybeScrollTo(active);
}

void SyncedLyricsViewState::maybeScrollTo(int index)
{
    // While the listener scrolls, the index is not recorded as scrolled to, so following can still
    // go there afterwards.
    if (index == m_lastScrolled || index < 0 || m_userScrolling)
        return;
    m_lastScrolled = index;
    emit scrollRequested(index);
}

void SyncedLyricsViewState::setUserScrolling(bool on)
{
    if (on == m_userScrolling)
        return;
    m_userScrolling = on;
    emit userScrollingChanged();
}

void SyncedLyricsViewState::onUserScroll()
{
    if (m_autoScrolling)
        return;
    setUserScrolling(true);
    // Each notification restarts the wait, so the pause counts from the last one: scrolls at 0 and
    // 1000 ms resume following at 3500 ms.
    m_resume.cancel();
    m_resume = platform::Clock::instance().singleShot(kResumeMs, this, [this] {
        setUserScrolling(false);
        // Back to the active line even when it has not changed meanwhile.
        m_lastScrolled = -1;
        maybeScrollTo(m_activeIndex);
    });
}

void SyncedLyricsViewState::tapLine(int index)
{
    if (index < 0 || index >= m_times.size())
        return;
    // Without this the pending timer would fire later and request another scroll.
    m_resume.cancel();
    setUserScrolling(false);
    // No scroll is requested here; the next position change runs update(), which then scrolls even
    // to an unchanged active line.
    m_lastScrolled = -1;
    emit seekRequested(m_times.at(index));
}

} // namespace corvane::library
