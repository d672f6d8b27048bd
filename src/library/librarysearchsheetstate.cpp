/*
 * Drives the search sheet: text edits go through a debounce timer into an online search coroutine,
 * or filter the page's files directly when offline. An accepted answer replaces the hits, has
 * their links warmed and moves the query to the front of the recent ones, which feed both the
 * suggestions and the recommendation feed. Since an answer can arrive after the sheet has closed,
 * been reset or moved on to a newer query, each online search carries a shared alive flag and a
 * sequence number that it checks before it touches the sheet. Playing and saving are handed to the
 * library page, which is held weakly and may be null.
 */
#include "library/librarysearchsheetstate.h"

#include "i18n/mediastrings.h"
#include "library/recommendationfeed.h"
#include "library/audiolibrarypagestate.h"
#include "library/librarytiles.h"
#include "library/logging.h"
#include "library/onlinesearchhistory.h"
#include "platform/clocktext.h"
#include "platform/prefsstore.h"

#include <QRegularExpression>

namespace corvane::library {

namespace {

// Order matters: suggestions are filled from the front until the list is full, so the later
// suffixes are the first to drop out.
const QStringList kSuggestionSuffixes{QStringLiteral("official audio"), QStringLiteral("lyrics"), QStringLiteral("live"),
                                      QStringLiteral("remix"), QStringLiteral("playlist"), QStringLiteral("album")};

} // namespace

audio::LibraryTrack trackFromYouTubeSearchResult(const audio::YouTubeMusicSearchResult &result)
{
    return audio::LibraryTrack::youtube(result.videoId, result.title, result.author, result.thumbnailUrl, result.durationMs);
}

// Only a missing length gives an empty text; a length of zero is still formatted as a time.
QString LibrarySearchSheetState::formatDuration(std::optional<qint64> durationMs)
{
    return durationMs ? platform::clockText(*durationMs, platform::ClockMinutes::Unpadded) : QString();
}

QString LibrarySearchSheetState::webAddress(const QString &link)
{
    // Strict parsing rejects malformed text instead of repairing it. Together with the scheme and
    // host checks this keeps local file, qrc and relative links out of the rows' picture source.
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url.toString(QUrl::FullyEncoded);
}

// The returned functions keep a plain pointer to the service, so links must outlive every copy of
// the result.
OnlineMusic musicOf(audio::AudioUrlService &links)
{
    audio::AudioUrlService *service = &links;
    // The warming coroutine is a lambda without captures that takes the service and links as
    // parameters: parameters are copied into the coroutine frame, whereas captures would die with
    // the temporary lambda at the first suspension. Its failures are swallowed, because nobody
    // waits for the task and a link that was not warmed is no error for the search.
    return {.search = [service](QString query) { return service->searchYouTubeMusic(std::move(query)); },
            .radio = [service](QHash<QString, double> affinity, QString artist, QString title, QString seed) { return service->searchYouTubeMusicRadio(std::move(affinity), std::move(artist), std::move(title), std::move(seed)); },
            .warm = [service](QStringList links) { [](audio::AudioUrlService *warming, QStringList warmed) -> QCoro::Task<void> {
                                                       try {
                                                           auto warmingUp = warming->warm(std::move(warmed));
                                                           co_await std::move(warmingUp);
                                                       } catch (...) {
                                                       }
                                                   }(service, std::move(links)); }};
}

// Loads nothing yet: without a feed of its own the sheet has to find one through the QML engine,
// so the recent queries wait for classBegin().
LibrarySearchSheetState::LibrarySearchSheetState(QObject *parent)
    : QObject(parent)
{
}

LibrarySearchSheetState::LibrarySearchSheetState(OnlineMusic music, RecommendationFeed &recommendations, QObject *parent)
    : QObject(parent)
    , m_music(std::move(music))
    , m_recommendations(&recommendations)
{
    loadRecentQueries();
}

// Made by QML: its engine's feed is reachable from here on, before any of its properties is read.
void LibrarySearchSheetState::classBegin() { loadRecentQueries(); }

// Returns a copy, which lets a coroutine keep the functions in its own frame after the sheet is
// destroyed.
OnlineMusic LibrarySearchSheetState::music() const { return m_music ? *m_music : viewsOf(*this).music; }

RecommendationFeed &LibrarySearchSheetState::recommendationFeed() const
{
    return m_recommendations ? *m_recommendations : viewsOf(*this).recommendations;
}

LibrarySearchSheetState::~LibrarySearchSheetState()
{
    *m_alive = false;
    // The timer's callback uses this object, so it must not fire after destruction.
    m_debounce.cancel();
}

platform::PrefsStore &LibrarySearchSheetState::prefs() const { return platform::PrefsStore::instance(); }

void LibrarySearchSheetState::reset()
{
    // Answers still on their way belong to the earlier opening.
    *m_alive = false;
    // A fresh flag is needed because searches under way hold the old one, now false for good. The
    // sequence number is not set back, so numbers are not reused within one sheet.
    m_alive = std::make_shared<bool>(true);
    m_debounce.cancel();
    m_mode = Online;
    m_text.clear();
    m_loading = false;
    m_error.reset();
    m_lastOnlineQuery.clear();
    m_results.clear();
    loadRecentQueries();
}

void LibrarySearchSheetState::setPage(AudioLibraryPageState *page)
{
    if (m_page == page)
        return;
    m_page = page;
    emit pageChanged();
}

void LibrarySearchSheetState::setOfflineFiles(const QStringList &files)
{
    if (m_offlineFiles == files)
        return;
    m_offlineFiles = files;
    emit changed();
}

// There is no co_await here, and a QCoro task starts at once, so the queries are in place when the
// call returns. The constructor, classBegin() and reset() can therefore ignore the task.
QCoro::Task<void> LibrarySearchSheetState::loadRecentQueries()
{
    m_recentQueries = OnlineSearchHistory::read(prefs());
    emit changed();
    recommendationFeed().requestRefreshFromHistory(m_recentQueries, false);
    co_return;
}

QVariantList LibrarySearchSheetState::resultRows() const
{
    QVariantList rows;
    for (const audio::YouTubeMusicSearchResult &hit : m_results) {
        const QString length = formatDuration(hit.durationMs);
        // Rows keep the order of m_results, so a row's index can be passed straight to playHit(),
        // addHitToPlaylist() or addHitOffline(). A hit without a length shows just its author as
        // subtitle and has a durationMs of 0.
        rows.append(QVariantMap{{QStringLiteral("title"), hit.title},
                                {QStringLiteral("artist"), hit.author},
                                {QStringLiteral("subtitle"), length.isEmpty() ? hit.author : hit.author + QStringLiteral(" · ") + length},
                                {QStringLiteral("thumbnail"), webAddress(hit.thumbnailUrl.value_or(QString()))},
                                {QStringLiteral("trackId"), trackFromYouTubeSearchResult(hit).id()},
                                {QStringLiteral("durationMs"), hit.durationMs.value_or(0)}});
    }
    return rows;
}

void LibrarySearchSheetState::edit(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    if (m_mode == Online)
        queueOnlineSearch();
    emit changed();
}

void LibrarySearchSheetState::submit()
{
    // Offline matches are computed from the text whenever they are read, so there is no search to
    // start.
    if (m_mode != Online) {
        emit changed();
        return;
    }
    m_debounce.cancel();
    startOnlineSearch();
}

void LibrarySearchSheetState::queueOnlineSearch()
{
    // Each edit restarts the wait. With "ja" typed at 0 ms and "jaz" at 200 ms, the first timer is
    // dropped and one search for "jaz" starts at 630 ms.
    m_debounce.cancel();
    if (m_text.trimmed().size() >= 2) {
        m_debounce = platform::Clock::instance().singleShot(kDebounceMs, this, [this] { startOnlineSearch(); });
        return;
    }
    // Under two characters the old hits are cleared at once, and forgetting the last query lets
    // the same text be searched again later.
    m_loading = false;
    m_error.reset();
    m_results.clear();
    m_lastOnlineQuery.clear();
    emit changed();
}

QCoro::Task<void> LibrarySearchSheetState::runOnlineSearch()
{
    const QString q = m_text.trimmed();
    // A repeat of the last query is skipped while there are hits to show; with an empty list it
    // runs again.
    if (q.size() < 2 || (q == m_lastOnlineQuery && !m_results.isEmpty()))
        co_return;
    // Taking a new number makes every earlier search stale: if search 4 answers after search 5 has
    // started, it finds 5 here and drops its result.
    const int s = ++m_searchSeq;
    m_loading = true;
    m_error.reset();
    m_lastOnlineQuery = q;
    emit changed();
    // Copied into the frame before the first suspension, because m_alive itself cannot be read
    // once the sheet is gone.
    const std::shared_ptr<bool> alive = m_alive;
    const OnlineMusic music = this->music();
    QList<audio::YouTubeMusicSearchResult> hits;
    std::optional<QString> failure;
    try {
        auto searching = music.search(q);
        hits = co_await searching;
    } catch (const audio::YouTubeExtractionException &) {
        failure = i18n::AudioPlayerStrings::get(QStringLiteral("youtube_unavailable"));
    } catch (const std::exception &) {
        failure = i18n::AudioPlayerChromeStrings::get(QStringLiteral("online_search_error"));
    }
    // The sheet is gone, a newer search started, or the text changed since.
    if (!*alive || m_searchSeq != s)
        co_return;
    if (failure) {
        m_loading = false;
        m_error = failure;
        emit changed();
        co_return;
    }
    if (m_text.trimmed() != q)
        co_return;
    m_results = hits;
    m_loading = false;
    emit changed();
    QStringList links;
    for (const audio::YouTubeMusicSearchResult &hit : std::as_const(hits))
        links.append(hit.watchUrl);
    music.warm(links);
    if (hits.isEmpty())
        co_return;
    // Only queries that found something are remembered.
    OnlineSearchHistory::push(prefs(), q);
    // Rebuilds the list with the new query first and other spellings of it left out, up to
    // kMaxEntries. Searching "rock" over "Jazz", "Rock" gives "rock", "Jazz".
    QStringList recent{q};
    for (const QString &entry : std::as_const(m_recentQueries)) {
        if (recent.size() >= OnlineSearchHistory::kMaxEntries)
            break;
        if (entry.compare(q, Qt::CaseInsensitive) != 0)
            recent.append(entry);
    }
    m_recentQueries = recent;
    emit changed();
    recommendationFeed().requestRefreshFromHistory(recent, true);
}

void LibrarySearchSheetState::setMode(int mode)
{
    if (mode == m_mode || (mode != Online && mode != Offline))
        return;
    m_mode = mode;
    m_error.reset();
    // Text typed while offline has not been searched online, so the switch queues a search for it.
    if (m_mode == Online && m_text.trimmed().size() >= 2)
        queueOnlineSearch();
    emit changed();
}

void LibrarySearchSheetState::runRecentQuery(const QString &query)
{
    m_text = query;
    if (m_mode != Online) {
        m_mode = Online;
        m_error.reset();
    }
    emit changed();
    // Drops a search still waiting from earlier typing, since this one starts without the delay.
    m_debounce.cancel();
    startOnlineSearch();
}

void LibrarySearchSheetState::removeRecentQuery(const QString &query)
{
    OnlineSearchHistory::removeOne(prefs(), query);
    m_recentQueries.removeAll(query);
    emit changed();
}

void LibrarySearchSheetState::clearRecentQueries()
{
    OnlineSearchHistory::clear(prefs());
    m_recentQueries.clear();
    emit changed();
}

// Offers up to four recent queries containing the text, then fills up to eight with the text plus
// a suffix, ignoring case when it looks for duplicates. For "jazz" with "Jazz lyrics" and "jazz"
// in the history, the first is offered, the second equals the text and is skipped, and five
// suffixes follow without "lyrics", making six.
QStringList LibrarySearchSheetState::typeAheadSuggestions() const
{
    const QString q = m_text.trimmed();
    if (m_mode != Online || q.size() < 2)
        return {};
    const QString lower = q.toLower();
    QSet<QString> seen{lower};
    QStringList out;
    for (const QString &entry : m_recentQueries) {
        const QString key = entry.toLower();
        if (key.contains(lower) && !seen.contains(key)) {
            seen.insert(key);
            out.append(entry);
        }
        if (out.size() >= 4)
            break;
    }
    for (const QString &suffix : kSuggestionSuffixes) {
        if (out.size() >= 8)
            break;
        const QString candidate = q + QLatin1Char(' ') + suffix;
        if (!seen.contains(candidate.toLower())) {
            seen.insert(candidate.toLower());
            out.append(candidate);
        }
    }
    return out;
}

// Gives the lower-case file name, a space, then the whole lower-case path, so folder names match
// too: "C:\Music\Song.mp3" becomes "song.mp3 c:\music\song.mp3".
QString LibrarySearchSheetState::offlineSearchText(const QString &path)
{
    const QString lower = path.toLower();
    return lower.split(QLatin1Char('\\')).last() + QLatin1Char(' ') + lower;
}

QStringList LibrarySearchSheetState::offlineMatches() const
{
    const QString q = m_text.trimmed().toLower();
    if (q.isEmpty())
        return {};
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList words = q.split(space, Qt::SkipEmptyParts);
    QStringList out;
    for (const QString &file : m_offlineFiles) {
        const QString text = offlineSearchText(file);
        // Every word must occur, in any order and also inside longer words. An empty text has
        // already returned no matches, not all files.
        if (std::all_of(words.begin(), words.end(), [&](const QString &word) { return text.contains(word); }))
            out.append(file);
    }
    return out;
}

QVariantList LibrarySearchSheetState::recommendations() const { return AudioLibraryPageState::recommendationRows(recommendationFeed()); }

QList<audio::LibraryTrack> LibrarySearchSheetState::onlineVisibleTracks() const
{
    QList<audio::LibraryTrack> tracks;
    for (const audio::YouTubeMusicSearchResult &hit : m_results)
        tracks.append(trackFromYouTubeSearchResult(hit));
    return tracks;
}

void LibrarySearchSheetState::playHit(int index)
{
    const QList<audio::LibraryTrack> tracks = onlineVisibleTracks();
    if (tracks.isEmpty() || !m_page)
        return;
    // An index out of range is clamped, not refused: with five hits, -1 plays the first and 9 the
    // last. The other hit actions ignore such an index.
    m_page->playOnlineSearchTracks(tracks, qBound(0, index, int(tracks.size()) - 1));
}

void LibrarySearchSheetState::addHitToPlaylist(int index)
{
    if (m_page && index >= 0 && index < m_results.size())
        m_page->showSearchTrackPlaylistPicker(trackFromYouTubeSearchResult(m_results.at(index)));
}

void LibrarySearchSheetState::addHitOffline(int index)
{
    if (m_page && index >= 0 && index < m_results.size())
        m_page->addSearchTrackOffline(trackFromYouTubeSearchResult(m_results.at(index)));
}

void LibrarySearchSheetState::playOffline(int index)
{
    // The matches are worked out again here, so the index refers to the filter as it stands at the
    // moment of the call.
    const QStringList matches = offlineMatches();
    if (m_page && index >= 0 && index < matches.size())
        m_page->openPlayerOn(matches, index);
}

// The task is dropped, but its coroutine runs on by itself. The seed is taken by value there
// because the caller's string may be gone before the search answers.
void LibrarySearchSheetState::runRecommendationPlay(const QString &seed) { playRecommendation(seed); }

QCoro::Task<void> LibrarySearchSheetState::playRecommendation(QString seed)
{
    const QString text = seed.trimmed();
    if (text.isEmpty())
        co_return;
    // The sheet has closed: the page plays the hits and, when there are none, opens the search on
    // the seed again.
    const QPointer<AudioLibraryPageState> page = m_page;
    try {
        const OnlineMusic music = this->music();
        auto searching = music.search(text);
        const QList<audio::YouTubeMusicSearchResult> hits = co_await searching;
        if (hits.isEmpty()) {
            if (page)
                page->showLibrarySearchFor(text);
            co_return;
        }
        QList<audio::LibraryTrack> tracks;
        for (const audio::YouTubeMusicSearchResult &hit : hits)
            tracks.append(trackFromYouTubeSearchResult(hit));
        if (page)
            page->playOnlineSearchTracks(tracks, 0);
        // Goes to the store directly and uses no member, as the sheet may no longer exist after
        // the wait. A sheet still there picks the query up at its next reset().
        OnlineSearchHistory::push(platform::PrefsStore::instance(), text);
    } catch (const std::exception &e) {
        qCWarning(lcLibrary).noquote() << "[Recommendation] play failed:" << e.what() << "— falling back to search";
        if (page)
            page->showLibrarySearchFor(text);
    }
}

} // namespace corvane::library
