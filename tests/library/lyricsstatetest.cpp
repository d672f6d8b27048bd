#include "audio/audiometadataservice.h"
#include "audio/fakeaudioengine.h"
#include "audio/librarytrack.h"
#include "i18n/applocale.h"
#include "library/libraryviews.h"
#include "library/lyricsstate.h"
#include "platform/clockwait.h"
#include "platform/httpclient.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"
#include "support/scriptedhttpserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using audio::AudioLyricsResult;
using audio::SyncedLyricLine;
using library::LyricsLookupState;
using library::SyncedLyricsViewState;

namespace {

// One lookup the state asked for, answered when the test says so.
struct AskedLookup {
    QString artist;
    QString title;
    std::optional<qint64> durationMs;
    bool force = false;
    platform::SharedCompletion<AudioLyricsResult> answer;
};

AudioLyricsResult synced(const QList<qint64> &times)
{
    AudioLyricsResult result;
    result.title = QStringLiteral("Tune (Live)");
    for (qint64 time : times)
        result.syncedLines.append(SyncedLyricLine{time, QStringLiteral("line %1").arg(time)});
    return result;
}

} // namespace

// The lyrics views' lookups and following rules: lookups answered by the test, the engine on
// scripted players for its duration events, virtual time for the pause after a hand scroll.
class LyricsStateTest : public QObject, private testsupport::FakeAudioEngine {
    Q_OBJECT
private slots:
    void init()
    {
        startEngine(QStringLiteral("lyrics"));
        m_asked.clear();
    }
    void cleanup() { stopEngine(); }
    void activeLine_data();
    void activeLine();
    void durationEventsLookUpAgainPastFiveSeconds();
    void panelLooksUpAgainForANewTrack();
    void whatTheResultShows_data();
    void whatTheResultShows();
    void sourceLineReadsInTheUsersLanguage();
    void onlyTheLatestLookupIsShown();
    void handScrollPausesFollowing();
    void tappedLineSeeksAndFollowsAgain();
    void lockedSongIsNotLookedUp();
    void libraryTrackIsAskedByItsTags_data();
    void libraryTrackIsAskedByItsTags();
    void sharedLookupStopsWhenItsLastScreenGoes_data();
    void sharedLookupStopsWhenItsLastScreenGoes();
    void aScreenStillWaitingKeepsTheSharedLookup();

private:
    std::unique_ptr<LyricsLookupState> start(const QString &title, const QString &artist, qint64 durationMs, bool follows);

    QList<std::shared_ptr<AskedLookup>> m_asked;
};

namespace {

// The real lyrics service over a lyrics database on loopback whose first answer is held.
struct HeldLyricsServer {
    testsupport::ScriptedHttpServer server;
    platform::PrefsStore prefs;
    platform::HttpClient http;
    std::unique_ptr<audio::AudioLyricsService> service;
    std::shared_ptr<testsupport::ResponseGate> gate = std::make_shared<testsupport::ResponseGate>();

    bool start()
    {
        if (!server.listen())
            return false;
        platform::ServiceHosts::instance().setBaseUrl(QString::fromLatin1(audio::AudioLyricsService::kLrclibService),
                                                      server.url("/"));
        service = std::make_unique<audio::AudioLyricsService>(http, &prefs);
        auto held = testsupport::ScriptedResponse::ok("[]", "application/json");
        held.gate = gate;
        server.enqueue("/api/get", held);
        server.serve("/api/search", testsupport::ScriptedResponse::ok("[]", "application/json"));
        return true;
    }
};

// A lyrics view as the screens make it, asking the service the program hands it.
std::unique_ptr<LyricsLookupState> realState(audio::AudioLyricsService &service, const QString &title, bool follows)
{
    auto state = std::make_unique<LyricsLookupState>(library::lyricsOf(service).function());
    state->setTitle(title);
    state->setArtist(QStringLiteral("Band"));
    state->setFollowsTrack(follows);
    state->componentComplete();
    return state;
}

} // namespace

std::unique_ptr<LyricsLookupState> LyricsStateTest::start(const QString &title, const QString &artist, qint64 durationMs,
                                                          bool follows)
{
    auto state = std::make_unique<LyricsLookupState>();
    state->setLookup([this](QString artist, QString title, std::optional<qint64> durationMs, bool force,
                            platform::CancelToken) -> QCoro::Task<AudioLyricsResult> {
        auto asked = std::make_shared<AskedLookup>(AskedLookup{artist, title, durationMs, force, {}});
        m_asked.append(asked);
        co_return co_await asked->answer.wait();
    });
    state->setTitle(title);
    state->setArtist(artist);
    state->setDurationMs(durationMs);
    state->setFollowsTrack(follows);
    state->componentComplete();
    return state;
}

void LyricsStateTest::activeLine_data()
{
    QTest::addColumn<QList<qint64>>("times");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<int>("active");
    const QList<qint64> three{10000, 12500, 15000};
    QTest::addRow("no lines") << QList<qint64>{} << qint64(50000) << -1;
    QTest::addRow("9.6 s: none yet") << three << qint64(9600) << -1;
    QTest::addRow("9.7 s: the first, 300 ms early") << three << qint64(9700) << 0;
    QTest::addRow("12.2 s: the second") << three << qint64(12200) << 1;
    QTest::addRow("12.1 s: still the first") << three << qint64(12100) << 0;
    QTest::addRow("20 s: the last") << three << qint64(20000) << 2;
    QTest::addRow("one line, on its time") << QList<qint64>{4000} << qint64(3700) << 0;
}

void LyricsStateTest::activeLine()
{
    QFETCH(QList<qint64>, times);
    QFETCH(qint64, position);
    QFETCH(int, active);
    QCOMPARE(SyncedLyricsViewState::activeIndexFor(times, position), active);
}

// Opened without a duration: 0 is ignored, 183 s looks up, 185 s is within 5 s of it, 200 s looks
// up again; the engine's own events reach the state.
void LyricsStateTest::durationEventsLookUpAgainPastFiveSeconds()
{
    std::unique_ptr<LyricsLookupState> sheet = start(QStringLiteral("Tune"), QStringLiteral("Band"), 0, false);
    for (qint64 seconds : {0, 183, 185, 200})
        emit m_manager->durationChanged(seconds * 1000);
    emit m_manager->durationChanged(-1); // unknown again
    QList<std::optional<qint64>> durations;
    for (const auto &asked : std::as_const(m_asked)) {
        durations.append(asked->durationMs);
        QCOMPARE(asked->title, QStringLiteral("Tune"));
        QCOMPARE(asked->artist, QStringLiteral("Band"));
        QVERIFY(!asked->force);
    }
    QCOMPARE(durations, (QList<std::optional<qint64>>{std::nullopt, 183000, 200000}));

    // Opened with a known duration: jitter of 5 s starts nothing.
    sheet.reset();
    m_asked.clear();
    std::unique_ptr<LyricsLookupState> known = start(QStringLiteral("Tune"), QStringLiteral("Band"), 183000, false);
    emit m_manager->durationChanged(188000);
    QCOMPARE(m_asked.size(), 1);
    QCOMPARE(m_asked.at(0)->durationMs, std::optional<qint64>(183000));
}

// The panel follows the player: "A"/"BC" then "AB"/"C" is another track (the keys differ); the
// same title and artist again start nothing. The sheet keeps what it was opened with.
void LyricsStateTest::panelLooksUpAgainForANewTrack()
{
    QVERIFY(LyricsLookupState::fetchKey(QStringLiteral("A"), QStringLiteral("BC"))
            != LyricsLookupState::fetchKey(QStringLiteral("AB"), QStringLiteral("C")));
    std::unique_ptr<LyricsLookupState> panel = start(QStringLiteral("A"), QStringLiteral("BC"), 0, true);
    panel->setDurationMs(240000);
    panel->setTitle(QStringLiteral("AB"));
    panel->setArtist(QStringLiteral("C"));
    QTRY_COMPARE(m_asked.size(), 2);
    QCOMPARE(m_asked.at(1)->title, QStringLiteral("AB"));
    QCOMPARE(m_asked.at(1)->artist, QStringLiteral("C"));
    QCOMPARE(m_asked.at(1)->durationMs, std::optional<qint64>(240000));
    // A change there and back before the queued check: the same track, nothing new.
    panel->setTitle(QStringLiteral("X"));
    panel->setTitle(QStringLiteral("AB"));
    QCoreApplication::processEvents();
    QCOMPARE(m_asked.size(), 2);

    std::unique_ptr<LyricsLookupState> sheet = start(QStringLiteral("A"), QStringLiteral("BC"), 0, false);
    sheet->setTitle(QStringLiteral("Other"));
    QCoreApplication::processEvents();
    QCOMPARE(m_asked.size(), 3);
}

void LyricsStateTest::whatTheResultShows_data()
{
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("instrumental");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<bool>("hasSynced");
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("label");
    const QString lrclib = QStringLiteral("Lyrics from LRCLIB");
    QTest::addRow("failed lookup") << true << false << QString() << false << int(LyricsLookupState::Failed) << QString();
    QTest::addRow("instrumental wins over lyrics") << false << true << QStringLiteral("la") << true
                                                   << int(LyricsLookupState::Instrumental) << QString();
    QTest::addRow("synced and plain: synced") << false << false << QStringLiteral("la") << true
                                              << int(LyricsLookupState::Synced) << lrclib;
    QTest::addRow("plain only") << false << false << QStringLiteral("la la") << false << int(LyricsLookupState::Plain) << lrclib;
    QTest::addRow("blank plain, no lines: not found") << false << false << QStringLiteral("  \n ") << false
                                                      << int(LyricsLookupState::NotFound) << QString();
}

void LyricsStateTest::whatTheResultShows()
{
    QFETCH(bool, fails);
    QFETCH(bool, instrumental);
    QFETCH(QString, plain);
    QFETCH(bool, hasSynced);
    QFETCH(int, view);
    QFETCH(QString, label);
    std::unique_ptr<LyricsLookupState> sheet = start(QStringLiteral("Tune"), QStringLiteral("Band"), 0, false);
    QCOMPARE(sheet->view(), int(LyricsLookupState::Loading));
    AudioLyricsResult result = hasSynced ? synced({1000}) : AudioLyricsResult{};
    result.isInstrumental = instrumental;
    result.plainLyrics = plain;
    if (fails)
        m_asked.at(0)->answer.fail(std::make_exception_ptr(std::runtime_error("unreachable")));
    else
        m_asked.at(0)->answer.complete(result);
    QCOMPARE(sheet->view(), view);
    QCOMPARE(sheet->providerLabel(), label);
    // The card falls back to the title the sheet was opened with.
    QCOMPARE(sheet->resultTitle(), hasSynced && !fails ? QStringLiteral("Tune (Live)") : QStringLiteral("Tune"));
    QCOMPARE(sheet->resultArtist(), QStringLiteral("Band"));
}

// The line naming where the lyrics come from is the catalog's, in the user's language, and an open
// sheet follows a change of language.
void LyricsStateTest::sourceLineReadsInTheUsersLanguage()
{
    i18n::AppLocaleSource &locale = i18n::AppLocaleSource::instance();
    const i18n::AppLocale before = locale.locale();
    const auto restore = qScopeGuard([&] { locale.setLocale(before); });
    locale.setLocale(i18n::AppLocale(QStringLiteral("de")));
    std::unique_ptr<LyricsLookupState> sheet = start(QStringLiteral("Tune"), QStringLiteral("Band"), 0, false);
    m_asked.at(0)->answer.complete(synced({1000}));
    QCOMPARE(sheet->providerLabel(), QStringLiteral("Songtext von LRCLIB"));
    QSignalSpy changed(sheet.get(), &LyricsLookupState::providerLabelChanged);
    locale.setLocale(i18n::AppLocale(QStringLiteral("ar")));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(sheet->providerLabel(), QStringLiteral("الكلمات من LRCLIB"));
}

// Retry while a lookup runs replaces it: the forced lookup's answer is shown and the first one,
// arriving later, is dropped; a lookup still running when the view goes is simply not shown.
void LyricsStateTest::onlyTheLatestLookupIsShown()
{
    std::unique_ptr<LyricsLookupState> sheet = start(QStringLiteral("Tune"), QStringLiteral("Band"), 0, false);
    sheet->retry();
    QCOMPARE(m_asked.size(), 2);
    QVERIFY(m_asked.at(1)->force);
    AudioLyricsResult plain;
    plain.plainLyrics = QStringLiteral("forced words");
    m_asked.at(1)->answer.complete(plain);
    QCOMPARE(sheet->view(), int(LyricsLookupState::Plain));
    m_asked.at(0)->answer.complete(synced({1000, 2000}));
    QCOMPARE(sheet->view(), int(LyricsLookupState::Plain));
    QCOMPARE(sheet->plainLyrics(), QStringLiteral("forced words"));

    sheet->retry();
    QCOMPARE(sheet->view(), int(LyricsLookupState::Loading));
    sheet.reset();
    m_asked.last()->answer.complete(plain); // nothing left to show it
}

// A hand scroll stops following; a second scroll within 2.5 s restarts the wait; 2.5 s after the
// last one the list scrolls back to the active line although it has not changed. The view's own
// animation never counts as a hand scroll. A row near the top scrolls to 0, not below.
void LyricsStateTest::handScrollPausesFollowing()
{
    SyncedLyricsViewState view;
    QSignalSpy scrolls(&view, &SyncedLyricsViewState::scrollRequested);
    view.setLines({QVariantMap{{QStringLiteral("timeMs"), 10000}, {QStringLiteral("text"), QStringLiteral("a")}},
                   QVariantMap{{QStringLiteral("timeMs"), 12500}, {QStringLiteral("text"), QString()}},
                   QVariantMap{{QStringLiteral("timeMs"), 15000}, {QStringLiteral("text"), QStringLiteral("c")}}});
    view.setPositionMs(10000);
    QCOMPARE(scrolls.size(), 1);
    QCOMPARE(scrolls.at(0).at(0).toInt(), 0);
    view.setPositionMs(10500); // the same line: no new scroll
    QCOMPARE(scrolls.size(), 1);

    view.setAutoScrolling(true);
    view.onUserScroll();
    QVERIFY(!view.userScrolling());
    view.setAutoScrolling(false);

    view.onUserScroll();
    QVERIFY(view.userScrolling());
    view.setPositionMs(12400); // the empty line turns active, but following is paused
    QCOMPARE(view.activeIndex(), 1);
    QCOMPARE(scrolls.size(), 1);
    run(2000);
    view.onUserScroll(); // again within the pause
    run(2000);
    QVERIFY(view.userScrolling());
    QCOMPARE(scrolls.size(), 1);
    run(500);
    QVERIFY(!view.userScrolling());
    QCOMPARE(scrolls.size(), 2);
    QCOMPARE(scrolls.at(1).at(0).toInt(), 1);

    QCOMPARE(SyncedLyricsViewState::scrollTarget(40, 0, 600), 0.0);
    QCOMPARE(SyncedLyricsViewState::scrollTarget(400, 100, 500), 310.0);
}

// A tap on a past line ends the pause at once and seeks to the line; the list follows from there.
void LyricsStateTest::tappedLineSeeksAndFollowsAgain()
{
    SyncedLyricsViewState view;
    QSignalSpy scrolls(&view, &SyncedLyricsViewState::scrollRequested);
    QSignalSpy seeks(&view, &SyncedLyricsViewState::seekRequested);
    view.setLines({QVariantMap{{QStringLiteral("timeMs"), 1000}}, QVariantMap{{QStringLiteral("timeMs"), 5000}}});
    view.setPositionMs(6000);
    view.onUserScroll();
    view.tapLine(0);
    QVERIFY(!view.userScrolling());
    QCOMPARE(seeks.size(), 1);
    QCOMPARE(seeks.at(0).at(0).toLongLong(), qint64(1000));
    view.setPositionMs(1000);
    QCOMPARE(scrolls.last().at(0).toInt(), 0);
    run(3000); // the cancelled pause does not fire
    QCOMPARE(scrolls.size(), 2);
    view.tapLine(7); // no such line
    QCOMPARE(seeks.size(), 1);
}

// A song played from a locked file's viewing copy: its title and artist go to no lyrics service,
// and the panel shows that none were found; a song from the Audio folder is looked up.
void LyricsStateTest::lockedSongIsNotLookedUp()
{
    platform::Paths::setInstance(m_paths.get());
    const auto uninstall = qScopeGuard([] { platform::Paths::setInstance(nullptr); });
    const QString viewing = m_paths->tempRoot().value() + QStringLiteral("/locked-view-1/Band - Secret.mp3");
    QVERIFY(QDir().mkpath(QFileInfo(viewing).absolutePath()));
    {
        QFile f(viewing);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    testsupport::watch(m_manager->runner().playPlaylist({viewing}, 0));
    run(0);
    QCOMPARE(m_manager->playQueue().currentFile(), std::optional<QString>(viewing));
    std::unique_ptr<LyricsLookupState> panel = start(QStringLiteral("Secret"), QStringLiteral("Band"), 0, true);
    QCoreApplication::processEvents();
    QCOMPARE(m_asked.size(), 0);
    QCOMPARE(panel->view(), int(LyricsLookupState::NotFound));

    const QString saved = file(QStringLiteral("Band - Open.mp3"));
    m_tags.insert(saved, audio::AudioMetadata{QStringLiteral("Open"), QStringLiteral("Band"), std::nullopt, std::nullopt});
    testsupport::watch(m_manager->runner().playPlaylist({saved}, 0));
    run(0);
    panel->setTitle(QStringLiteral("Open"));
    QTRY_VERIFY(!m_asked.isEmpty());
    // Once its tags are read, the saved song is asked about by them; the locked one never.
    for (const std::shared_ptr<AskedLookup> &asked : std::as_const(m_asked)) {
        QCOMPARE(asked->title, QStringLiteral("Open"));
        QCOMPARE(asked->artist, QStringLiteral("Band"));
    }
}

// A local file played from the library: its title and artist tags are asked about; a file without
// tags is not looked up by its name.
void LyricsStateTest::libraryTrackIsAskedByItsTags_data()
{
    QTest::addColumn<bool>("tagged");
    QTest::addRow("tagged") << true;
    QTest::addRow("untagged") << false;
}

void LyricsStateTest::libraryTrackIsAskedByItsTags()
{
    QFETCH(bool, tagged);
    const QString song = file(QStringLiteral("Band - Tune.mp3"));
    audio::FileTags tags;
    tags.readable = true;
    if (tagged) {
        tags.title = QStringLiteral("Paper Boats");
        tags.artist = QStringLiteral("Nova Reyes");
    }
    m_tags.insert(song, audio::AudioMetadataService::combine(song, tags));
    testsupport::watch(m_manager->runner().playTracks({audio::LibraryTrack::local(song)}, 0));
    run(0);
    const QString title = tagged ? QStringLiteral("Paper Boats") : QStringLiteral("Tune");
    const QString artist = tagged ? QStringLiteral("Nova Reyes") : QStringLiteral("Band");
    QTRY_VERIFY2(m_manager->feed().currentItem() && m_manager->feed().currentItem()->artist == artist,
                 qPrintable(m_manager->feed().currentItem() ? m_manager->feed().currentItem()->title + u'/' + m_manager->feed().currentItem()->artist : QStringLiteral("none")));
    std::unique_ptr<LyricsLookupState> panel = start(title, artist, 0, true);
    QCoreApplication::processEvents();
    if (!tagged) {
        QCOMPARE(m_asked.size(), 0);
        QCOMPARE(panel->view(), int(LyricsLookupState::NotFound));
        return;
    }
    QCOMPARE(m_asked.size(), 1);
    QCOMPARE(m_asked.first()->title, title);
    QCOMPARE(m_asked.first()->artist, artist);
}

QTEST_GUILESS_MAIN(LyricsStateTest)
#include "lyricsstatetest.moc"

void LyricsStateTest::sharedLookupStopsWhenItsLastScreenGoes_data()
{
    QTest::addColumn<bool>("songChanges");
    QTest::addRow("the screens close") << false;
    QTest::addRow("the last screen's song changes") << true;
}

// The sheet and the panel share one lookup of a song: the first to leave leaves it running, and
// when the last one leaves (closed, or moved on to a song whose lyrics are kept) its request is
// dropped, so the server sees the connection close, and nothing more is asked for that song.
void LyricsStateTest::sharedLookupStopsWhenItsLastScreenGoes()
{
    QFETCH(bool, songChanges);
    HeldLyricsServer lyrics;
    QVERIFY(lyrics.start());
    AudioLyricsResult kept = AudioLyricsResult::empty(QStringLiteral("Band"), audio::AudioLyricsStatus::Loaded,
                                                      QStringLiteral("Other Tune"));
    kept.plainLyrics = QStringLiteral("kept words");
    lyrics.prefs.setString(audio::AudioLyricsService::cacheKey(QStringLiteral("Other Tune"), QStringLiteral("Band")),
                           QString::fromUtf8(QJsonDocument(kept.toJson(QDateTime::currentMSecsSinceEpoch())).toJson()));
    std::unique_ptr<LyricsLookupState> sheet = realState(*lyrics.service, QStringLiteral("Tune"), false);
    std::unique_ptr<LyricsLookupState> panel = realState(*lyrics.service, QStringLiteral("Tune"), true);
    QTRY_COMPARE(lyrics.server.requests().size(), 1);
    QCOMPARE(lyrics.server.openConnections(), 1);
    sheet.reset();
    QCoreApplication::processEvents();
    QCOMPARE(lyrics.server.openConnections(), 1);
    if (songChanges) {
        panel->setTitle(QStringLiteral("Other Tune"));
        QTRY_COMPARE(panel->view(), int(LyricsLookupState::Plain));
    } else {
        panel.reset();
    }
    QTRY_COMPARE(lyrics.server.openConnections(), 0);
    QVERIFY(!lyrics.gate->isOpen());
    QCOMPARE(lyrics.server.requests().size(), 1);
}

// One screen leaving while another still waits: the lookup runs on to its end and the one still
// there shows what it found.
void LyricsStateTest::aScreenStillWaitingKeepsTheSharedLookup()
{
    HeldLyricsServer lyrics;
    QVERIFY(lyrics.start());
    std::unique_ptr<LyricsLookupState> sheet = realState(*lyrics.service, QStringLiteral("Tune"), false);
    std::unique_ptr<LyricsLookupState> panel = realState(*lyrics.service, QStringLiteral("Tune"), true);
    QTRY_COMPARE(lyrics.server.requests().size(), 1);
    sheet.reset();
    lyrics.gate->open();
    QTRY_COMPARE(panel->view(), int(LyricsLookupState::NotFound));
    QVERIFY(lyrics.server.requests().size() > 1);
}
