/*
 * Runs the library's search sheet, its page's online play and the player's share action against a
 * music service that the tests script. init() builds a new engine, preferences, music table and
 * QML engine for each run, and cleanup() takes them down in turn. A search made through m_music
 * records its query and then hangs until answer() completes it, so a test decides when and in
 * which order searches finish. Most sheet tests fill m_hits, build a sheet, call edit() and
 * submit(), then answer() and compare what the sheet shows. Time passes only through run(), which
 * lets typing pauses be checked to the millisecond.
 */
#include "audio/fakeaudioengine.h"
#include "library/audiolibrarypagestate.h"
#include "library/librarysearchsheetstate.h"
#include "library/onlinesearchhistory.h"
#include "library/audioplayerscreenstate.h"
#include "library/urlaudiodownloader.h"
#include "platform/clockwait.h"
#include "support/recommendationhosts.h"
#include "support/quietviews.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using audio::YouTubeMusicSearchResult;
using library::LibrarySearchSheetState;
using audio::LibraryTrack;

namespace {

// A search hit made from its id alone: hit("a1") is titled "Song a1", by "Artist", without a
// thumbnail and 200000 ms long. Tests that care about length or picture change those fields or
// build their own result.
YouTubeMusicSearchResult hit(const QString &id)
{
    return {id, QStringLiteral("Song ") + id, QStringLiteral("Artist"), QStringLiteral("https://video.test/watch?v=") + id,
            std::nullopt, 200000};
}

} // namespace

// Lets QTest::addColumn and QFETCH carry an optional length through QVariant. It has to stand at
// global scope and before the first use of the type as a column.
Q_DECLARE_METATYPE(std::optional<qint64>)

// The library's search sheet over a scripted music search in virtual time, and the page's online
// play: the seed alone, then its radio.
class LibrarySearchSheetTest : public QObject, private testsupport::FakeAudioEngine {
    Q_OBJECT
private slots:
    // Qt Test calls init() before and cleanup() after each test function, and again for each data
    // row. All of them run on one object of this class, so members keep their values unless init()
    // resets them.
    void init();
    void cleanup();
    void typingSearchesAfterThePause();
    void shownQueryIsNotFetchedAgain();
    void lateAnswerIsDropped();
    void failureKeepsTheHits();
    // A slot ending in _data fills the rows for the test of the same name, which then runs once
    // per row and reads its values with QFETCH.
    void failureWithoutHitsShowsTheError_data();
    void failureWithoutHitsShowsTheError();
    void suggestions();
    void offlineMatchesEveryWord();
    void hitsBecomeRecentQueries();
    void radioFollowsTheSeed_data();
    void radioFollowsTheSeed();
    void downloadRingTurnsIntoShare();
    void hitBecomesAVideoSiteTrack();
    void historyEntryWhoseFileIsGone();
    void eachEngineSearchesWithItsOwnMusic();
    void resultRowSubtitle_data();
    void resultRowSubtitle();

private:
    void customize(audio::AudioManager::Services &services) override;
    // The state as the views' engine makes it: it reaches the engine's table, over m_music.
    void madeByTheViews(QObject &state) { QQmlEngine::setContextForObject(&state, m_views->rootContext()); }
    // Answers the oldest pending search for query: its hits, or a failure.
    void answer(const QString &query, bool ok = true);

    // A search that was sent and not yet answered. The completion is a copy of the one the search
    // coroutine waits on; completing this copy wakes that coroutine, with 1 for success and 0 for
    // failure.
    struct Pending {
        QString query;
        platform::Completion<int> done;
    };
    // Optional, so that init() can build it anew for each run with lambdas bound to this object.
    std::optional<library::OnlineMusic> m_music;
    // The play history the pages' radio weighs artists by, over the test's preferences.
    std::optional<library::LibraryService> m_library;
    std::optional<library::PlayHistoryService> m_history;
    // The player's sleep timer, as the program's (outlives the engines).
    audio::SleepTimerService m_sleepTimer;
    // Its root context is what madeByTheViews() gives to a state; the tables of views and stores
    // are attached to this engine.
    std::unique_ptr<QQmlEngine> m_views;
    // Searches in the order they were sent, which is what lets answer() pick the oldest.
    QList<Pending> m_pending;
    // Every query that reached m_music, answered or not. Comparing the whole list proves both that
    // a search was sent and that no extra one was.
    QStringList m_queries;
    // Scripted hits by exact query text, case included. A query without an entry still succeeds,
    // with an empty list.
    QHash<QString, QList<YouTubeMusicSearchResult>> m_hits;
    QList<YouTubeMusicSearchResult> m_radio;
    // Chooses which exception a failed answer throws: the video site's extraction error when true,
    // a plain runtime error when false.
    bool m_extractionFailure = false;
    int m_radioCalls = 0;
    // While empty, the radio answers at once. A test that wants to act before the answer must fill
    // it before the radio is asked for, then complete it.
    std::optional<platform::Completion<int>> m_radioGate;
};

void LibrarySearchSheetTest::customize(audio::AudioManager::Services &services)
{
    // Each link resolves to the same stream address, title and artist with no network involved;
    // only the link itself is passed through.
    services.resolve = [](const QString &link) -> QCoro::Task<audio::ResolvedAudio> {
        co_return audio::ResolvedAudio{QStringLiteral("https://cdn.test/a.m4a"), link, QStringLiteral("Song"),
                                       QStringLiteral("Artist"), std::nullopt, true, 200000};
    };
}

void LibrarySearchSheetTest::init()
{
    // Every sheet asks for the for-you feed to be rebuilt from its recent queries.
    testsupport::closeRecommendationHosts();
    startEngine(QStringLiteral("librarysearch"));
    // The store is registered as a plain pointer, so cleanup() has to clear it before the engine
    // is stopped.
    platform::PrefsStore::setInstance(m_prefs.get());
    m_pending.clear();
    m_queries.clear();
    m_hits.clear();
    m_radio.clear();
    m_radioCalls = 0;
    m_extractionFailure = false;
    m_radioGate.reset();
    m_music.emplace(library::OnlineMusic{
        .search = [this](QString query) -> QCoro::Task<QList<YouTubeMusicSearchResult>> {
            // Recorded before the wait, so a test can see that a search was sent while it is still
            // unanswered.
            m_queries.append(query);
            platform::Completion<int> done;
            // The copy goes into m_pending before the coroutine suspends; otherwise answer() would
            // find nothing to complete.
            m_pending.append({query, done});
            auto wait = done.wait();
            const int ok = co_await wait;
            if (!ok) {
                // Read when the answer comes, not when the search is sent, so the flag may be set
                // at any time before answer().
                if (m_extractionFailure)
                    throw audio::YouTubeExtractionException(QStringLiteral("down"));
                throw std::runtime_error("offline");
            }
            // Hits are also looked up only after the answer, by the query this coroutine was
            // started with.
            co_return m_hits.value(query);
        },
        .radio = [this](QHash<QString, double>, QString, QString, QString) -> QCoro::Task<QList<YouTubeMusicSearchResult>> {
            // Counted before the gate, so a test can check that the radio was asked for while its
            // answer is held back.
            ++m_radioCalls;
            if (m_radioGate) {
                auto wait = m_radioGate->wait();
                co_await wait;
            }
            co_return m_radio;
        },
        .warm = [](QStringList) {},
    });
    m_library.emplace(*m_prefs, [] {});
    m_history.emplace(*m_prefs, [] {});
    m_views = std::make_unique<QQmlEngine>();
    library::attachViews(*m_views, {.siteIcon = [](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; }, .music = *m_music, .lyrics = testsupport::noLyrics(), .artwork = testsupport::noArtwork(), .links = testsupport::noLinks(), .recommendations = testsupport::quietRecommendations(), .tags = testsupport::quietTags()});
    // The downloader is a child of the QML engine and is deleted with it, so nothing here has to
    // keep or free it.
    library::attachStores(*m_views, {.library = *m_library, .history = *m_history, .downloader = *new library::UrlAudioDownloader({}, m_views.get()), .sleepTimer = m_sleepTimer});
}

void LibrarySearchSheetTest::cleanup()
{
    // The QML engine goes first because its tables were built from the history, library and music
    // reset after it.
    m_views.reset();
    m_history.reset();
    m_library.reset();
    m_music.reset();
    platform::PrefsStore::setInstance(nullptr);
    stopEngine();
}

// Looks from the front of m_pending, so of two searches for the same text the one sent first is
// answered first. Without a matching search the test is marked as failed, but QFAIL returns only
// from this helper and the calling test goes on.
void LibrarySearchSheetTest::answer(const QString &query, bool ok)
{
    for (qsizetype i = 0; i < m_pending.size(); ++i) {
        if (m_pending.at(i).query == query) {
            // Taken out of the list before it is completed: waking the search may lead to another
            // one being appended, and the same entry must not be answered twice.
            platform::Completion<int> done = m_pending.takeAt(i).done;
            done.complete(ok ? 1 : 0);
            return;
        }
    }
    QFAIL("no such search pending");
}

// The pause counts from the last edit. "ab" is typed, "abba" follows 200 ms later, and 429 ms
// after that nothing has been sent although 629 ms have passed since "ab". One more millisecond
// makes 430 since "abba", and only that text is searched.
void LibrarySearchSheetTest::typingSearchesAfterThePause()
{
    LibrarySearchSheetState sheet(*m_music, testsupport::quietRecommendations());
    sheet.edit(QStringLiteral("a"));
    // Far longer than the typing pause, so a search that was merely delayed would have shown up.
    run(2000);
    QCOMPARE(m_queries, QStringList()); // one character sends nothing
    QVERIFY(sheet.typeAheadSuggestions().isEmpty());
    sheet.edit(QStringLiteral("ab"));
    run(200);
    sheet.edit(QStringLiteral("abba"));
    run(429);
    QCOMPARE(m_queries, QStringList());
    run(1);
    QCOMPARE(m_queries, QStringList{QStringLiteral("abba")});
    // Nobody has answered the search, so the sheet must still be waiting.
    QVERIFY(sheet.loading());
}

void LibrarySearchSheetTest::shownQueryIsNotFetchedAgain()
{
    m_hits.insert(QStringLiteral("abba"), {hit(QStringLiteral("a1")), hit(QStringLiteral("a2"))});
    LibrarySearchSheetState sheet(*m_music, testsupport::quietRecommendations());
    sheet.edit(QStringLiteral("abba"));
    sheet.submit();
    // No time is run between submit() and this answer: submitting sends the search at once,
    // without the typing pause, or there would be nothing pending here.
    answer(QStringLiteral("abba"));
    QCOMPARE(sheet.resultCount(), 2);
    QVERIFY(!sheet.loading());
    // Three ways to ask again for the text already shown: submitting it, picking it as a recent
    // query, and going offline and back.
    sheet.submit();
    sheet.runRecentQuery(QStringLiteral("abba"));
    sheet.setMode(LibrarySearchSheetState::Offline);
    sheet.setMode(LibrarySearchSheetState::Online); // held hits of an unchanged text
    // Outlasts the 430 ms pause, so a search scheduled by any of the steps above would have
    // reached m_queries by now.
    run(1000);
    QCOMPARE(m_queries, QStringList{QStringLiteral("abba")});
    QCOMPARE(sheet.resultCount(), 2);
}

// Both searches are pending at once and are answered in reverse order. The two queries have
// different numbers of hits, so if the late answer for "abba" won, the sheet would show one hit,
// "old", instead of two starting with "q1".
void LibrarySearchSheetTest::lateAnswerIsDropped()
{
    m_hits.insert(QStringLiteral("abba"), {hit(QStringLiteral("old"))});
    m_hits.insert(QStringLiteral("queen"), {hit(QStringLiteral("q1")), hit(QStringLiteral("q2"))});
    LibrarySearchSheetState sheet(*m_music, testsupport::quietRecommendations());
    sheet.edit(QStringLiteral("abba"));
    sheet.submit();
    sheet.edit(QStringLiteral("queen"));
    sheet.submit();
    answer(QStringLiteral("queen"));
    answer(QStringLiteral("abba")); // the older query answers last
    QCOMPARE(sheet.resultCount(), 2);
    QCOMPARE(sheet.onlineVisibleTracks().first().ref, QStringLiteral("q1"));
    QVERIFY(!sheet.loading());
}

// The one hit left at the end belongs to "abba": a failed search for "abba gold" neither clears
// the list nor leaves the sheet loading.
void LibrarySearchSheetTest::failureKeepsTheHits()
{
    m_hits.insert(QStringLiteral("abba"), {hit(QStringLiteral("a1"))});
    LibrarySearchSheetState sheet(*m_music, testsupport::quietRecommendations());
    sheet.edit(QStringLiteral("abba"));
    sheet.submit();
    answer(QStringLiteral("abba"));
    sheet.edit(QStringLiteral("abba gold"));
    sheet.submit();
    answer(QStringLiteral("abba gold"), false);
    QCOMPARE(sheet.resultCount(), 1);
    QVERIFY(!sheet.loading());
}

void LibrarySearchSheetTest::failureWithoutHitsShowsTheError_data()
{
    // The column decides the exception type through m_extractionFailure. The sheet words its
    // message by that type; the exceptions' own texts, "down" and "offline", are not what the user
    // sees.
    QTest::addColumn<bool>("extraction");
    QTest::addColumn<QString>("message");
    QTest::addRow("connection") << false << QStringLiteral("Search failed. Check your connection and try again.");
    QTest::addRow("the video site") << true << QStringLiteral("YouTube is temporarily unavailable. Please try again later.");
}

void LibrarySearchSheetTest::failureWithoutHitsShowsTheError()
{
    QFETCH(bool, extraction);
    QFETCH(QString, message);
    m_extractionFailure = extraction;
    LibrarySearchSheetState sheet(*m_music, testsupport::quietRecommendations());
    sheet.edit(QStringLiteral("abba"));
    sheet.submit();
    // The first search of this sheet fails, so there are no earlier hits to fall back on and the
    // error is shown.
    answer(QStringLiteral("abba"), false);
    QCOMPARE(sheet.resultCount(), 0);
    QCOMPARE(sheet.error(), message);
}

void LibrarySearchSheetTest::suggestions()
{
    // Pushed before the sheet is built, so that it starts with them, the newest first.
    library::OnlineSearchHistory::push(*m_prefs, QStringLiteral("abba"));
    library::OnlineSearchHistory::push(*m_prefs, QStringLiteral("Abba gold"));
    LibrarySearchSheetState sheet(*m_music, testsupport::quietRecommendations());
    QCOMPARE(sheet.recentQueries(), (QStringList{QStringLiteral("Abba gold"), QStringLiteral("abba")}));
    sheet.edit(QStringLiteral("abba"));
    // Recent queries containing the text come first, whatever their case, so "Abba gold" matches
    // "abba". The recent query equal to the typed text is left out, since it would suggest nothing
    // new. Six fixed endings added to the text follow.
    QCOMPARE(sheet.typeAheadSuggestions(),
             (QStringList{QStringLiteral("Abba gold"), QStringLiteral("abba official audio"), QStringLiteral("abba lyrics"),
                          QStringLiteral("abba live"), QStringLiteral("abba remix"), QStringLiteral("abba playlist"),
                          QStringLiteral("abba album")}));
}

void LibrarySearchSheetTest::offlineMatchesEveryWord()
{
    LibrarySearchSheetState sheet(*m_music, testsupport::quietRecommendations());
    // The files are given to the sheet by the test, so no disk is read and the paths need not
    // exist.
    sheet.setMode(LibrarySearchSheetState::Offline);
    sheet.setOfflineFiles({QStringLiteral("/m/Live/The Beat.mp3"), QStringLiteral("/m/beat.mp3"),
                           QStringLiteral("/m/LIVE beat remix.flac"), QStringLiteral("/m/other.mp3")});
    sheet.edit(QStringLiteral("  "));
    QCOMPARE(sheet.offlineMatches(), QStringList()); // a blank query is the empty view, not the list
    sheet.edit(QStringLiteral("beat live"));
    // Words may stand in any order and case, and folder names count: "/m/Live/The Beat.mp3" has
    // "live" only in its folder. "/m/beat.mp3" lacks "live" and drops out. Matches keep the order
    // of the file list.
    QCOMPARE(sheet.offlineMatches(), (QStringList{QStringLiteral("/m/Live/The Beat.mp3"), QStringLiteral("/m/LIVE beat remix.flac")}));
    run(1000);
    QCOMPARE(m_queries, QStringList()); // offline sends nothing
}

void LibrarySearchSheetTest::hitsBecomeRecentQueries()
{
    // Leaves q0 to q7 in the history, q7 newest.
    for (int i = 0; i < 8; ++i)
        library::OnlineSearchHistory::push(*m_prefs, QStringLiteral("q%1").arg(i));
    m_hits.insert(QStringLiteral("Q3"), {hit(QStringLiteral("x"))});
    LibrarySearchSheetState sheet(*m_music, testsupport::quietRecommendations());
    sheet.edit(QStringLiteral("Q3"));
    sheet.submit();
    answer(QStringLiteral("Q3"));
    const QStringList recent = sheet.recentQueries();
    // "Q3" replaces "q3" because recent queries are compared without case: eight entries, less
    // one, plus one, are eight again. The new spelling moves to the front, both in the sheet and
    // in the stored history.
    QCOMPARE(recent.size(), 8);
    QCOMPARE(recent.first(), QStringLiteral("Q3"));
    QVERIFY(!recent.contains(QStringLiteral("q3")));
    QCOMPARE(library::OnlineSearchHistory::read(*m_prefs).first(), QStringLiteral("Q3"));
    // A search without hits changes neither.
    sheet.edit(QStringLiteral("nothing"));
    sheet.submit();
    // Succeeds with an empty list, as m_hits has no entry for it.
    answer(QStringLiteral("nothing"));
    QCOMPARE(sheet.recentQueries(), recent);
}

void LibrarySearchSheetTest::radioFollowsTheSeed_data()
{
    QTest::addColumn<bool>("skipFirst");
    QTest::addRow("the radio follows the seed") << false;
    QTest::addRow("a skip before the answer leaves the queue alone") << true;
}

// The third of five hits plays alone; its radio comes after it, each track once, never the seed.
void LibrarySearchSheetTest::radioFollowsTheSeed()
{
    QFETCH(bool, skipFirst);
    QList<LibraryTrack> hits;
    for (int i = 0; i < 5; ++i)
        hits.append(library::trackFromYouTubeSearchResult(hit(QStringLiteral("h%1").arg(i))));
    // Put into the radio on purpose, to check that the track already playing is not queued a
    // second time.
    m_radio.append(hit(QStringLiteral("h2"))); // the seed itself
    // Nineteen entries over fifteen ids: r0 to r14, then r0 to r3 again.
    for (int i = 0; i < 19; ++i)
        m_radio.append(hit(QStringLiteral("r%1").arg(i % 15))); // with repeats
    // Holds the radio back, so the queue can be looked at before the answer arrives.
    m_radioGate.emplace();
    library::AudioLibraryPageState page;
    madeByTheViews(page);
    auto outcome = testsupport::watch(page.startOnlineRadioQueue(hits.at(2)));
    // Enough time for the seed to start. The queue holds it alone and the radio has been asked for
    // once, which shows that play does not wait for the radio.
    run(3000);
    QCOMPARE(m_manager->playQueue().length(), 1);
    QCOMPARE(m_manager->playQueue().currentTrack()->id(), QStringLiteral("yt:h2"));
    QCOMPARE(m_radioCalls, 1);
    if (skipFirst) {
        // Another track takes over the queue while the radio is still pending. The answer then
        // belongs to a seed that is no longer playing and must not be added behind h4.
        m_manager->runner().playTracks({hits.at(4)}, 0);
        run(3000);
        QCOMPARE(m_manager->playQueue().currentTrack()->id(), QStringLiteral("yt:h4"));
    }
    m_radioGate->complete(1);
    run(0);
    // The operation has to finish in both rows, also when its radio is thrown away.
    QVERIFY(outcome->done);
    if (skipFirst) {
        QCOMPARE(m_manager->playQueue().length(), 1);
        return;
    }
    const QList<LibraryTrack> queue = m_manager->playQueue().tracks();
    // The radio's 20 entries hold 15 different tracks besides the seed, and the seed itself makes
    // 16.
    QCOMPARE(queue.size(), 16);
    QCOMPARE(queue.first().id(), QStringLiteral("yt:h2"));
    QSet<QString> ids;
    for (const LibraryTrack &track : queue)
        ids.insert(track.id());
    // As many different ids as entries, so no track is queued twice.
    QCOMPARE(ids.size(), 16);
}

// The player's last action for an online track: download; while its offline download runs, the
// ring; once the result arrives with a file, share.
void LibrarySearchSheetTest::downloadRingTurnsIntoShare()
{
    library::UrlAudioDownloader downloader({.prefs = m_prefs.get()});
    // Attached again over the tables from init(), so that the player listens to this downloader,
    // whose signals the test sends. It must happen before the player state is made.
    library::attachStores(*m_views, {.library = *m_library, .history = *m_history, .downloader = downloader, .sleepTimer = m_sleepTimer});
    const LibraryTrack track = library::trackFromYouTubeSearchResult(hit(QStringLiteral("dl")));
    m_manager->runner().playTracks({track}, 0);
    run(3000);
    QCOMPARE(m_manager->playQueue().currentTrack()->id(), track.id());
    library::AudioPlayerScreenState player;
    madeByTheViews(player);
    // Called by hand because the state is built in C++; a QML engine calls it only for objects it
    // creates from QML.
    player.componentComplete();
    run(0);
    QCOMPARE(player.shareAction(), int(library::AudioPlayerScreenState::DownloadTrack));
    // The signals are emitted directly, so no download runs; the player reacts to them alone. Its
    // action is compared as an int because the property carries the enum that way.
    emit downloader.progressed({track.id(), 0.2, library::DownloadStage::Downloading});
    QCOMPARE(player.shareAction(), int(library::AudioPlayerScreenState::Downloading));
    QCOMPARE(player.shareTrackId(), track.id());
    const QString saved = file(QStringLiteral("saved.m4a"));
    // Success together with a path is what turns the ring into sharing, and the path given here is
    // the one offered for the track.
    emit downloader.finished({track.id(), true, saved});
    QCOMPARE(player.shareAction(), int(library::AudioPlayerScreenState::ShareFile));
    QCOMPARE(player.currentShareableLocalPath(track).value_or(QString()), saved);
    // A failed download goes back to the download action.
    const LibraryTrack other = library::trackFromYouTubeSearchResult(hit(QStringLiteral("other")));
    emit downloader.progressed({other.id(), 0.0, library::DownloadStage::Resolving});
    emit downloader.finished({other.id(), false, QString()});
    // This track is not the one playing, so the check asks for its path by track instead of
    // reading the player's action.
    QCOMPARE(player.currentShareableLocalPath(other), std::nullopt);
}

// A hit turns into a video-site track of its id, title, author, thumbnail and length; the row
// links only a web picture.
void LibrarySearchSheetTest::hitBecomesAVideoSiteTrack()
{
    YouTubeMusicSearchResult full{QStringLiteral("v1"), QStringLiteral("Song"), QStringLiteral("Band"),
                                  QStringLiteral("https://www.youtube.com/watch?v=v1"), QStringLiteral("https://i.test/v1.jpg"), 187999};
    const LibraryTrack track = library::trackFromYouTubeSearchResult(full);
    QCOMPARE(track.kind, audio::LibraryTrackKind::Youtube);
    // The id is the video's id with the prefix "yt:", while ref keeps the bare one.
    QCOMPARE(track.id(), QStringLiteral("yt:v1"));
    QCOMPARE(track.ref, QStringLiteral("v1"));
    QCOMPARE(track.title, std::optional<QString>(QStringLiteral("Song")));
    QCOMPARE(track.artist, std::optional<QString>(QStringLiteral("Band")));
    QCOMPARE(track.artworkUrl, std::optional<QString>(QStringLiteral("https://i.test/v1.jpg")));
    QCOMPARE(track.durationMs, std::optional<qint64>(187999));
    YouTubeMusicSearchResult bare = full;
    bare.thumbnailUrl.reset();
    bare.durationMs.reset();
    // Missing length and picture stay missing; they do not become zero or an empty string.
    QCOMPARE(library::trackFromYouTubeSearchResult(bare).durationMs, std::optional<qint64>());
    QCOMPARE(library::trackFromYouTubeSearchResult(bare).artworkUrl, std::optional<QString>());
    // None of these is a web address with a host: two have other schemes, one has no host and one
    // is empty. Each gives an empty string, which leaves the row without a picture.
    for (const QString &link : {QStringLiteral("file:///etc/passwd"), QStringLiteral("javascript:x"), QStringLiteral("https:///nohost"),
                                QString()})
        QCOMPARE(LibrarySearchSheetState::webAddress(link), QString());
    // The scheme is matched without case and comes back in lower case.
    QCOMPARE(LibrarySearchSheetState::webAddress(QStringLiteral("HTTPS://i.test/a.jpg")), QStringLiteral("https://i.test/a.jpg"));
}

void LibrarySearchSheetTest::resultRowSubtitle_data()
{
    QTest::addColumn<std::optional<qint64>>("duration");
    QTest::addColumn<QString>("subtitle");
    QTest::addRow("no length: the author alone") << std::optional<qint64>() << QStringLiteral("Artist");
    // Seconds are cut, not rounded: 59999 ms is 59 whole seconds and must not read 1:00.
    QTest::addRow("under a minute") << std::optional<qint64>(59999) << QStringLiteral("Artist · 0:59");
    // 187000 ms is 187 seconds, that is 3 minutes and 7 seconds; the seconds are padded to two
    // digits, the leading minutes are not.
    QTest::addRow("minutes without a leading zero") << std::optional<qint64>(187000) << QStringLiteral("Artist · 3:07");
    // 3723 seconds are 3600 + 120 + 3. Once there are hours, the minutes are padded as well.
    QTest::addRow("62 minutes 3 seconds") << std::optional<qint64>(3723000) << QStringLiteral("Artist · 1:02:03");
}

void LibrarySearchSheetTest::resultRowSubtitle()
{
    QFETCH(std::optional<qint64>, duration);
    QFETCH(QString, subtitle);
    YouTubeMusicSearchResult one = hit(QStringLiteral("d1"));
    one.durationMs = duration;
    m_hits.insert(QStringLiteral("len"), {one});
    LibrarySearchSheetState sheet(*m_music, testsupport::quietRecommendations());
    sheet.edit(QStringLiteral("len"));
    sheet.submit();
    answer(QStringLiteral("len"));
    QCOMPARE(sheet.resultRows().size(), 1);
    // Rows reach the views as maps read by key, so the key names checked here are part of what the
    // views depend on.
    const QVariantMap row = sheet.resultRows().first().toMap();
    QCOMPARE(row.value(QStringLiteral("subtitle")).toString(), subtitle);
    QCOMPARE(row.value(QStringLiteral("trackId")).toString(), QStringLiteral("yt:d1"));
}

// A recent play whose file was deleted is searched online by its title and artist (and played
// from the first hit); one with neither searches nothing.
void LibrarySearchSheetTest::historyEntryWhoseFileIsGone()
{
    library::AudioLibraryPageState page;
    madeByTheViews(page);
    LibraryTrack gone = LibraryTrack::local(QStringLiteral("/nowhere/gone.mp3"));
    gone.title = QStringLiteral(" Tune ");
    gone.artist = QStringLiteral("Band");
    auto played = testsupport::watch(page.playHistoryTrack(gone));
    run(0);
    // The title is trimmed before it is joined with the artist: " Tune " and "Band" make "Tune
    // Band".
    QCOMPARE(m_queries, QStringList{QStringLiteral("Tune Band")});
    LibraryTrack bare = LibraryTrack::local(QStringLiteral("/nowhere/bare.mp3"));
    bare.title = QStringLiteral("  ");
    auto nothing = testsupport::watch(page.playHistoryTrack(bare));
    run(0);
    // A blank title and no artist leave no text to search for, so the call ends by itself without
    // an answer.
    QVERIFY(nothing->done);
    QCOMPARE(m_queries, QStringList{QStringLiteral("Tune Band")});
    // No hits are scripted for this text, so the search succeeds empty and the call finishes with
    // nothing to play.
    answer(QStringLiteral("Tune Band"));
    run(0);
    QVERIFY(played->done);
}

// Two engines (two windows) with two tables: the page each makes searches with its own engine's
// music, whatever the other attached later.
void LibrarySearchSheetTest::eachEngineSearchesWithItsOwnMusic()
{
    // Declared before the engine whose search lambda refers to it, so it outlives that lambda.
    QStringList otherQueries;
    QQmlEngine other;
    library::attachViews(other, {.siteIcon = [](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; },
                                 .music = {.search = [&otherQueries](QString query) -> QCoro::Task<QList<YouTubeMusicSearchResult>> {
                                               // Unlike the search from init(), this one answers at
                                               // once and without hits, so it needs no answer().
                                               otherQueries.append(query);
                                               co_return {};
                                           },
                                           .radio = m_music->radio,
                                           .warm = [](QStringList) {}},
                                 .lyrics = testsupport::noLyrics(),
                                 .artwork = testsupport::noArtwork(),
                                 .links = testsupport::noLinks(),
                                 .recommendations = testsupport::quietRecommendations(),
                                 .tags = testsupport::quietTags()});
    library::AudioLibraryPageState here;
    madeByTheViews(here);
    library::AudioLibraryPageState there;
    // The context decides which engine's table the page uses; it has to be set before the page is
    // asked to play.
    QQmlEngine::setContextForObject(&there, other.rootContext());
    LibraryTrack gone = LibraryTrack::local(QStringLiteral("/nowhere/gone.mp3"));
    gone.title = QStringLiteral("Tune");
    auto elsewhere = testsupport::watch(there.playHistoryTrack(gone));
    run(0);
    QVERIFY(elsewhere->done);
    QCOMPARE(otherQueries, QStringList{QStringLiteral("Tune")});
    // The first page's music has seen nothing yet, although both pages exist and the other one has
    // already searched.
    QVERIFY(m_queries.isEmpty());
    auto played = testsupport::watch(here.playHistoryTrack(gone));
    run(0);
    QCOMPARE(m_queries, QStringList{QStringLiteral("Tune")});
    QCOMPARE(otherQueries, QStringList{QStringLiteral("Tune")});
    answer(QStringLiteral("Tune"));
    run(0);
    QVERIFY(played->done);
}

// Runs the tests under a QCoreApplication, without a GUI. The class is declared in a .cpp file, so
// its moc output has to be included below it.
QTEST_GUILESS_MAIN(LibrarySearchSheetTest)
#include "librarysearchsheettest.moc"
