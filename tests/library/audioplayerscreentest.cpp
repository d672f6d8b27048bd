/*
 * Runs the full-screen player's state object, and the QML screens, sheets and mini bar around it,
 * on an audio engine whose players are scripted and whose clock is virtual. Cases about the state
 * alone build it with open(); cases about views go through loadQml() or showScreen(), and all
 * three routes attach stores made by storesFor(). run() moves the engine's virtual time, while the
 * QTRY macros wait in real time for views and network, so a condition that needs both calls run(0)
 * inside the macro. m_downloader and m_lyrics are read while a screen's engine is being set up, so
 * a case sets them before showScreen().
 */
#include "audio/fakeaudioengine.h"
#include "channels/methodchannel.h"
#include "i18n/applocale.h"
#include "library/audioplayerscreenstate.h"
#include "library/install.h"
#include "library/lyricsstate.h"
#include "library/sleeptimersheetstate.h"
#include "library/trackartprovider.h"
#include "library/urlaudiodownloader.h"
#include "platform/clockwait.h"
#include "library/playerqueuemodel.h"
#include "audio/sleeptimerservice.h"
#include "library/libraryservice.h"
#include "library/mediasyncservice.h"
#include "platform/messagebarhost.h"
#include "platform/pingate.h"
#include "platform/securestore.h"
#include "storage/privatevaultstore.h"
#include "storage/storageservice.h"
#include "storage/screens.h"

#include "audio/audiolyricsservice.h"
#include "audio/widgetaudiosyncservice.h"
#include "platform/httpclient.h"
#include "platform/servicehosts.h"
#include "support/awaittask.h"
#include "support/recordingwidgetstore.h"
#include "support/quickitems.h"
#include "support/quietviews.h"
#include "support/scriptedhttpserver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>


using namespace corvane;
using audio::AudioManager;
using audio::AudioMetadata;
using library::AudioPlayerScreenState;
using platform::FakeMediaPlayer;

namespace {

using testsupport::findItem;

} // namespace

// The full-screen player's state over the engine on scripted players (virtual time), and its
// views under the test display.
class AudioPlayerScreenTest : public QObject, private testsupport::FakeAudioEngine {
    Q_OBJECT
private slots:
    // Qt Test calls this once before the first case, and init() and cleanup() around each case;
    // for a case with a data table that means around each row, so no row sees the engine or
    // library of the row before it.
    void initTestCase();
    void init();
    void cleanup();
    void nowPlayingFormKeepsTheQueueAndPosition();
    void emptyFileStartsNothing();
    // Qt Test pairs a slot ending in _data with the slot of the same name without the ending and
    // runs the latter once per row. The pairing is by name alone, so the two have to be renamed
    // together.
    void startIndexFollowsTheChosenFile_data();
    void startIndexFollowsTheChosenFile();
    void missingFiles_data();
    void missingFiles();
    void engineMissingShowsItsError();
    void friendlyError_data();
    void friendlyError();
    void speedCycle();
    void relativeSeekClamps_data();
    void relativeSeekClamps();
    void wideWindows_data();
    void wideWindows();
    void dashTitleShowsTheFileName();
    void skipButtonsEnable_data();
    void skipButtonsEnable();
    void skipShowsTheLoaderUntilPlaybackOrFiveSeconds();
    void sameNameSameAccent();
    void artworkSources_data();
    void artworkSources();
    void failedStartLaterShowsARetryBar();
    void widgetToldOfASongWithoutArt();
    void favouriteOfLocalAndOnlineItems();
    void heartFollowsTheLibraryOnEveryScreen();
    void wakeLockAcquiredAndReleased();
    void loaderBarsAtTheStart();
    void failedHttpsArtShowsTheGeneratedCover();
    void screenShowsTheTrack();
    void miniPlayerBarStopsAndStays();
    void fileSizes_data();
    void fileSizes();
    void moveToLocked_data();
    void moveToLocked();
    void moveToLockedAsksForAPinFirst();
    void sleepTimerSheetMarks();
    void queueRowsFollowTheEngine();
    void optionsSheetOpensTheQueue();
    void addToPlaylistSheetFromTheActionRow();
    void lyricsSheetShowsWhatTheServerSent();
    void lyricsPanelSendsOnlyTheTags_data();
    void lyricsPanelSendsOnlyTheTags();
    void largeScreenLayoutIsStored();
    void waitingDownloadSpinsOnTheDownloadButton();

private:
    // An engine: the player takes its tables, as one QML makes does.
    std::unique_ptr<AudioPlayerScreenState> open(const QString &file, std::optional<QStringList> list, int index,
                                                 QQmlEngine *engine = nullptr);
    // Returns null when the source does not load, after printing the component's errors. The
    // caller owns the object, which has to go before m_engine does; a local pointer in a test is
    // gone by the time cleanup() runs.
    std::unique_ptr<QObject> loadQml(const QByteArray &qml);
    // The test's library and download queue, with a play history of the engine's own.
    library::LibraryStores storesFor(QQmlEngine &engine);
    // The player screen on one file, shown in the window.
    // stores: the saved files and locked folder the screen's engine hands its views (none: the quiet ones).
    std::unique_ptr<QObject> showScreen(QQuickWindow &window, const QString &song, std::optional<storage::StorageStores> stores = std::nullopt);

    // The stores of each engine are built from this object, so init() makes it before any engine
    // is set up and cleanup() drops it after both engines.
    std::unique_ptr<library::LibraryService> m_library;
    // The player's sleep timer, as the program's (outlives the engines).
    audio::SleepTimerService m_sleepTimer;
    // The engine behind loadQml() and showScreen(). Each call to either replaces it and destroys
    // the one before, so a test that shows two screens in turn lets the first page go before it
    // asks for the second.
    std::unique_ptr<QQmlEngine> m_engine;
    // The engine of the states a test makes itself, as the screen's QML would.
    std::unique_ptr<QQmlEngine> m_stateEngine;
    // The offline download queue the screens shown follow (none: the engine's idle one).
    library::UrlAudioDownloader *m_downloader = nullptr;
    // The lyrics the screens shown ask (none: lyrics are never found).
    std::optional<library::LyricsLookup> m_lyrics;
};

// The expected texts in these tests are English unless a row says otherwise, so the locale is
// pinned here and does not depend on the machine. The cases that switch the language put English
// back with a scope guard.
void AudioPlayerScreenTest::initTestCase()
{
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en")));
}

void AudioPlayerScreenTest::init()
{
    // A QML warning (a binding to a missing property, a type that did not load) is a failure.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^qrc:")));
    // A wide player shows the inline lyrics, which look them up: a closed port on this machine
    // unless a test serves them.
    platform::ServiceHosts::instance().setBaseUrl(QString::fromLatin1(audio::AudioLyricsService::kLrclibService),
                                                  QUrl(QStringLiteral("http://127.0.0.1:9")));
    startEngine(QStringLiteral("player"));
    // Code that reaches the preferences through the shared instance and code that is handed
    // m_prefs directly must see the same values, as largeScreenLayoutIsStored() does when it reads
    // back what the player's layout menu wrote.
    platform::PrefsStore::setInstance(m_prefs.get());
    m_library = std::make_unique<library::LibraryService>(*m_prefs, [] {});
}

void AudioPlayerScreenTest::cleanup()
{
    // Both QML engines go first, since their stores were built from the library and used with the
    // audio engine that are dropped below. m_downloader is only cleared and not deleted: it points
    // at a local of the test that has just returned.
    m_engine.reset();
    m_stateEngine.reset();
    m_downloader = nullptr;
    stopEngine();
    m_library.reset();
}

// Makes a state in C++ the way QML would: context first, then the properties, then
// componentComplete(), then one turn of the audio engine so that the start it asks for has taken
// effect when the caller looks. Without an engine argument the state joins the shared
// m_stateEngine.
std::unique_ptr<AudioPlayerScreenState> AudioPlayerScreenTest::open(const QString &file, std::optional<QStringList> list, int index,
                                                                    QQmlEngine *engine)
{
    auto state = std::make_unique<AudioPlayerScreenState>();
    if (!engine) {
        // Made on first use and kept until cleanup(), so that two states opened in one case share
        // an engine and its stores, as heartFollowsTheLibraryOnEveryScreen() needs. A case with
        // stores of its own passes its own engine, as moveToLocked() does.
        if (!m_stateEngine) {
            m_stateEngine = std::make_unique<QQmlEngine>();
            testsupport::attachQuietViews(*m_stateEngine);
            library::attachStores(*m_stateEngine, storesFor(*m_stateEngine));
        }
        engine = m_stateEngine.get();
    }
    // An object made in C++ has no QML context, and qmlEngine() finds nothing for it until one is
    // set. It is set before componentComplete(), so the state can reach the engine's stores from
    // the moment it starts.
    QQmlEngine::setContextForObject(state.get(), engine->rootContext());
    state->setFile(file);
    // An absent list leaves the property untouched, as a screen opened with a file alone does.
    // That is a different case from an empty list, which emptyFileStartsNothing() passes on
    // purpose.
    if (list)
        state->setPlaylist(*list);
    state->setInitialIndex(index);
    // Playback starts from here and not from the setters, so the file, the list and the index all
    // have to be in place first. run(0) then handles what is already due without moving the
    // virtual clock on.
    state->componentComplete();
    run(0);
    return state;
}

library::LibraryStores AudioPlayerScreenTest::storesFor(QQmlEngine &engine)
{
    // Starts from the quiet stores and puts in the test's library and sleep timer, so a heart or a
    // playlist made through a view can be checked on m_library. The play history stays the quiet
    // one, and so does the downloader unless a case has set m_downloader.
    library::LibraryStores quiet = testsupport::quietLibraryStores(engine);
    return {.library = *m_library, .history = quiet.history, .downloader = m_downloader ? *m_downloader : quiet.downloader, .sleepTimer = m_sleepTimer};
}

std::unique_ptr<QObject> AudioPlayerScreenTest::loadQml(const QByteArray &qml)
{
    m_engine = std::make_unique<QQmlEngine>();
    // The program's QML modules are compiled in as resources, so an import such as Corvane.Library
    // is found only when the resource root is on the import path.
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    testsupport::attachQuietViews(*m_engine);
    library::attachStores(*m_engine, storesFor(*m_engine));
    QQmlComponent component(m_engine.get());
    // Inline source has no address of its own. With this one, warnings about it begin with "qrc:",
    // which is the start that the pattern in init() looks for, so a broken binding in a test's
    // snippet fails the case too.
    component.setData(qml, QUrl(QStringLiteral("qrc:/test.qml")));
    std::unique_ptr<QObject> object(component.create());
    if (!object)
        qWarning() << component.errors();
    return object;
}

// Builds the real player page on a fresh engine, puts it in the window and waits until the window
// is exposed. It returns null when the page does not load or the window does not appear, so a
// caller checks the page before using it. An empty song leaves file and playlist unset, and the
// page shows what the engine already plays.
std::unique_ptr<QObject> AudioPlayerScreenTest::showScreen(QQuickWindow &window, const QString &song, std::optional<storage::StorageStores> stores)
{
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    testsupport::attachQuietViews(*m_engine);
    // Attached after the quiet views, so that the caller's vault and storage are the last ones set
    // on this engine.
    if (stores)
        storage::attachStores(*m_engine, *stores);
    library::attachStores(*m_engine, storesFor(*m_engine));
    // The views handed over replace the earlier set as a whole, so they start from the quiet ones
    // and differ only in the lyrics lookup.
    if (m_lyrics) {
        library::LibraryViews views = testsupport::quietLibraryViews();
        views.lyrics = *m_lyrics;
        library::attachViews(*m_engine, views);
    }
    QQmlComponent component(m_engine.get(), library::audioPlayerScreenPage());
    // No song: the screen opens on what the engine already plays.
    const QVariantMap properties = song.isEmpty()
                                       ? QVariantMap{{QStringLiteral("initialIndex"), 0}}
                                       : QVariantMap{{QStringLiteral("file"), song}, {QStringLiteral("playlist"), QStringList{song}}, {QStringLiteral("initialIndex"), 0}};
    // The initial properties are in place before the page completes. Set afterwards, they would
    // come too late for the state, which starts playing at its completion.
    std::unique_ptr<QObject> page(component.createWithInitialProperties(properties));
    auto *item = qobject_cast<QQuickItem *>(page.get());
    if (!item) {
        qWarning() << component.errorString();
        return nullptr;
    }
    // This is visual parenting only: the returned pointer still owns the page. The tests that call
    // this declare the window before the page, so the page is destroyed first.
    item->setParentItem(window.contentItem());
    item->setSize(window.size());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return nullptr;
    // Exposure is waited for in real time, during which the virtual clock stands still. This turn
    // lets the engine carry out what the page asked for while it loaded.
    run(0);
    return page;
}

void AudioPlayerScreenTest::nowPlayingFormKeepsTheQueueAndPosition()
{
    // The middle file of three and a position away from zero are chosen so that a wrongly
    // restarted queue would show: it would fall back to index 0 or to 0 ms.
    const QStringList files{file(QStringLiteral("a.mp3")), file(QStringLiteral("b.mp3")), file(QStringLiteral("c.mp3"))};
    m_manager->runner().playPlaylist(files, 1);
    run(0);
    main().jumpTo(30000);
    // Forgets the calls made by starting and seeking, so that the empty list expected below means
    // that opening the screen made no call to the player at all: no load, no seek, no pause.
    main().clearCalls();
    // As the mini player opens it: the engine's file, its snapshot and its index.
    auto state = open(*m_manager->playQueue().currentFile(), m_manager->playQueue().files(), m_manager->playQueue().currentIndex());
    QCOMPARE(main().calls(), QStringList());
    QCOMPARE(m_manager->position(), qint64(30000));
    QCOMPARE(m_manager->playQueue().currentIndex(), 1);
    // The position counts from one, so index 1 of three files reads "2 / 3".
    QCOMPARE(state->queuePosition(), QStringLiteral("2 / 3"));
    QVERIFY(!state->hasError());

    // A one-file list while that file plays inside a longer queue replaces the queue.
    auto single = open(files.at(1), QStringList{files.at(1)}, 0);
    // The same file is playing, but the list differs from the engine's queue, so the list wins:
    // three entries become one. The calls were still empty at this point, so the single load
    // counted below belongs to this second opening.
    QCOMPARE(m_manager->playQueue().length(), 1);
    QCOMPARE(main().calls().filter(QStringLiteral("load ")).size(), 1);
}

void AudioPlayerScreenTest::emptyFileStartsNothing()
{
    // The list is given but empty, and the file is empty too. That is not an error: the state
    // makes no call to the player and waits, and it shows itself busy meanwhile.
    auto state = open(QString(), QStringList(), 0);
    QVERIFY(!state->hasError());
    QVERIFY(main().calls().isEmpty());
    QVERIFY(state->busy()); // waiting for a queue
    m_manager->runner().playPlaylist({file(QStringLiteral("later.mp3"))}, 0);
    // The queue arrives from elsewhere, not through the state. The busy mark has to end by itself
    // once something plays, without the screen being opened again.
    run(100);
    QVERIFY(!state->busy());
}

void AudioPlayerScreenTest::startIndexFollowsTheChosenFile_data()
{
    QTest::addColumn<QList<bool>>("exists");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("startedFile"); // place in the list the screen was opened with
    // The index is clamped before use: 7 in a list of five becomes 4, and -3 becomes 0.
    // startedFile counts in the full list, so in the second row f1 is expected, although it is the
    // first of the two files that exist.
    QTest::addRow("index 7 of 5 files: the fifth") << QList<bool>{true, true, true, true, true} << 7 << 4;
    QTest::addRow("the chosen file plays although an earlier one is gone") << QList<bool>{false, true, true} << 1 << 1;
    // Here f2 is chosen but gone. The files left are f0 and f1, and the index 2 clamped into those
    // two places gives 1, so f1 plays.
    QTest::addRow("a missing chosen file: the index clamped into what is left")
        << QList<bool>{true, true, false} << 2 << 1;
    QTest::addRow("negative index: the first") << QList<bool>{true, true} << -3 << 0;
}

void AudioPlayerScreenTest::startIndexFollowsTheChosenFile()
{
    QFETCH(QList<bool>, exists);
    QFETCH(int, index);
    QFETCH(int, startedFile);
    QStringList files;
    for (qsizetype i = 0; i < exists.size(); ++i)
        files.append(file(QStringLiteral("f%1.mp3").arg(i), exists.at(i)));
    // The opening file is the one at the clamped index, whether it exists or not, as a caller with
    // a stale list would pass it. qBound keeps 7 at 4 and -3 at 0 for the first and last rows.
    const QString opener = files.value(qBound(0, index, int(files.size()) - 1));
    auto state = open(opener, files, index);
    QVERIFY(!state->hasError());
    QCOMPARE(m_manager->playQueue().currentFile(), std::optional<QString>(files.at(startedFile)));
    QCOMPARE(main().loadedTarget(), files.at(startedFile));
    // Missing files are dropped from the state's own list, so {false, true, true} leaves two
    // entries even though three were passed.
    QCOMPARE(state->workingList().size(), exists.count(true));
}

void AudioPlayerScreenTest::missingFiles_data()
{
    QTest::addColumn<bool>("enginePlays");
    QTest::addColumn<QString>("error");
    QTest::addRow("nothing plays: the error view") << false << "Could not play this file.\nClick Retry to try again.";
    QTest::addRow("something else plays: it stays") << true << "";
}

void AudioPlayerScreenTest::missingFiles()
{
    QFETCH(bool, enginePlays);
    QFETCH(QString, error);
    // What the engine does beforehand decides the outcome: with a song already playing, a list of
    // missing files changes nothing and raises no error; with nothing playing, the error view has
    // to appear.
    if (enginePlays) {
        m_manager->runner().playPlaylist({file(QStringLiteral("other.mp3"))}, 0);
        run(0);
    }
    // Both names are made with false, so the list holds no file that could be started and clamping
    // the index cannot rescue the start.
    const QStringList gone{file(QStringLiteral("gone1.mp3"), false), file(QStringLiteral("gone2.mp3"), false)};
    auto state = open(gone.first(), gone, 0);
    QCOMPARE(state->hasError(), !error.isEmpty());
    QCOMPARE(state->errorMessage(), error);
    // Retry runs the start again and keeps the message while nothing can play.
    state->startPlayback();
    run(0);
    QCOMPARE(state->errorMessage(), error);
}

void AudioPlayerScreenTest::engineMissingShowsItsError()
{
    // Takes the engine away altogether, which is not the same as an engine that cannot start a
    // file. The state still has to get through its completion, a retry and its colour without one.
    m_manager.reset();
    auto state = open(file(QStringLiteral("a.mp3")), std::nullopt, 0);
    QVERIFY(state->hasError());
    QCOMPARE(state->errorMessage(), QStringLiteral("Audio service failed to start.\nPlease restart the app."));
    // A retry cannot bring an engine back, so the error stays on the screen.
    state->startPlayback();
    QVERIFY(state->hasError());
    // The accent needs no engine: it comes from the opening file.
    QCOMPARE(state->accentColor(), AudioPlayerScreenState::accentColorFor(QStringLiteral("a.mp3")));
}

// A message that begins with the mark "de:" asks for the German text. friendlyError() takes the
// language from the mark and cuts it off before comparing, so no extra column is needed.
void AudioPlayerScreenTest::friendlyError_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("message");
    const QString notFound = QStringLiteral("File not found.\nIt may have been moved or deleted.");
    const QString format = QStringLiteral("Unsupported audio format.\nTry opening with an external app.");
    const QString other = QStringLiteral("Could not play this file.\nClick Retry to try again.");
    // The input is the engine's own wording, and it is sorted by the words found in it. Two
    // phrases lead to the missing-file message, and the words for format, codec and source lead to
    // the format message, even when the cause was a refused request such as 403.
    QTest::addRow("no such file") << "No such file: /m/a.mp3" << notFound;
    QTest::addRow("not found") << "Input file not found" << notFound;
    QTest::addRow("format") << "unrecognized file format" << format;
    QTest::addRow("codec") << "no codec for stream" << format;
    QTest::addRow("source error") << "Source error: cannot open" << format;
    QTest::addRow("data source") << "DataSourceException: 403" << format;
    // The search for words heeds upper and lower case, so "FORMAT" is not taken for "format" and
    // ends in the general message.
    QTest::addRow("case matters") << "FORMAT" << other;
    QTest::addRow("no files") << "No audio files found." << other;
    // The engine's words stay English; the message is in the app's language.
    QTest::addRow("German: not found") << "Input file not found" << QStringLiteral("de:Datei nicht gefunden.\nSie wurde möglicherweise verschoben oder gelöscht.");
    QTest::addRow("German: format") << "no codec for stream" << QStringLiteral("de:Nicht unterstütztes Audioformat.\nVersuchen Sie, die Datei mit einer anderen App zu öffnen.");
    QTest::addRow("German: other") << "FORMAT" << QStringLiteral("de:Diese Datei konnte nicht abgespielt werden.\nKlicken Sie auf „Erneut versuchen“, um es erneut zu versuchen.");
}

void AudioPlayerScreenTest::friendlyError()
{
    QFETCH(QString, error);
    QFETCH(QString, message);
    const bool german = message.startsWith(QLatin1String("de:"));
    i18n::AppLocaleSource::instance().setLocaleTag(german ? QStringLiteral("de") : QStringLiteral("en"));
    // A failed comparison returns from the function at once, so the language is put back by a
    // guard and not by a last line that might not be reached.
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocaleTag(QStringLiteral("en")); });
    // mid(3) drops the three characters of the "de:" mark.
    QCOMPARE(AudioPlayerScreenState::friendlyError(error), german ? message.mid(3) : message);
}

void AudioPlayerScreenTest::speedCycle()
{
    m_manager->runner().playPlaylist({file(QStringLiteral("a.mp3"))}, 0);
    run(0);
    // Set before the state is opened, so the first text shows whether the state reads the engine's
    // speed or assumes the usual 1.0.
    m_manager->setSpeed(0.75);
    auto state = open(*m_manager->playQueue().currentFile(), m_manager->playQueue().files(), 0);
    QCOMPARE(state->speedText(), QStringLiteral("0.75x")); // the engine's speed, not 1.0
    QStringList shown;
    // Five steps from 0.75 go through 1.0, 1.25, 1.5 and 2.0 and then wrap round to 0.5, which
    // covers the turn at the top of the range.
    for (int i = 0; i < 5; ++i) {
        state->cycleSpeed();
        shown.append(state->speedText());
    }
    QCOMPARE(shown, QStringList({QStringLiteral("1.0x"), QStringLiteral("1.25x"), QStringLiteral("1.5x"), QStringLiteral("2.0x"),
                                 QStringLiteral("0.5x")}));
    QCOMPARE(m_manager->speed(), 0.5);
    // 1.1 is not one of the cycle's speeds. The next one is then the first of the cycle, 0.5, and
    // not the nearest higher speed, 1.25.
    QCOMPARE(AudioPlayerScreenState::nextSpeed(1.1), 0.5);
}

void AudioPlayerScreenTest::relativeSeekClamps_data()
{
    QTest::addColumn<qint64>("durationMs"); // -1: unknown
    QTest::addColumn<qint64>("positionMs");
    QTest::addColumn<qint64>("deltaMs");
    QTest::addColumn<qint64>("targetMs");
    // The target is clamped at both ends: 4000 - 10000 would be -6000 and becomes 0, and 175000 +
    // 10000 would be 185000 and becomes the length, 180000. Without a known length there is no
    // upper end, so 5000 + 10000 stays 15000.
    QTest::addRow("-10 s at 0:04") << qint64(180000) << qint64(4000) << qint64(-10000) << qint64(0);
    QTest::addRow("+10 s at 2:55 of 3:00") << qint64(180000) << qint64(175000) << qint64(10000) << qint64(180000);
    QTest::addRow("+10 s without a length") << qint64(-1) << qint64(5000) << qint64(10000) << qint64(15000);
}

void AudioPlayerScreenTest::relativeSeekClamps()
{
    QFETCH(qint64, durationMs);
    QFETCH(qint64, positionMs);
    QFETCH(qint64, deltaMs);
    QFETCH(qint64, targetMs);
    // The row's -1 turns into "no length" here. The script is changed before the file is loaded,
    // so the player reports this length, or none, for the song under test.
    m_script->fallback.durationMs = durationMs > 0 ? std::optional<qint64>(durationMs) : std::nullopt;
    m_manager->runner().playPlaylist({file(QStringLiteral("a.mp3"))}, 0);
    run(0);
    auto state = open(*m_manager->playQueue().currentFile(), m_manager->playQueue().files(), 0);
    // Paused, so that the position stays exactly where jumpTo() puts it; the calls are cleared
    // after both steps, which leaves the relative seek as the only call to compare.
    m_manager->pause();
    main().jumpTo(positionMs);
    main().clearCalls();
    state->seekRelative(deltaMs);
    QCOMPARE(main().calls(), QStringList{QStringLiteral("seek %1").arg(targetMs)});
    // The seek's position event ends the pending state.
    QVERIFY(!state->seekPending());
}

void AudioPlayerScreenTest::wideWindows_data()
{
    QTest::addColumn<QSizeF>("window");
    QTest::addColumn<bool>("wide");
    // The rows pin down two conditions together: the window is wider than it is high, and it is at
    // least 600 high. 900x1200 fails the first, 1000x590 fails the second, 599x599 fails both, and
    // 700x650 meets both although it is small.
    QTest::addRow("1280x720 desktop") << QSizeF(1280, 720) << true;
    QTest::addRow("900x1200: not wider than high") << QSizeF(900, 1200) << false;
    QTest::addRow("1000x590: below 600 high") << QSizeF(1000, 590) << false;
    QTest::addRow("700x650 tablet") << QSizeF(700, 650) << true;
    QTest::addRow("599x599") << QSizeF(599, 599) << false;
}

void AudioPlayerScreenTest::wideWindows()
{
    QFETCH(QSizeF, window);
    QFETCH(bool, wide);
    // The rule is a static function of two numbers, so it is checked here without a window;
    // screenShowsTheTrack() checks that the page itself follows it.
    QCOMPARE(AudioPlayerScreenState::isWideTablet(window.width(), window.height()), wide);
}

void AudioPlayerScreenTest::dashTitleShowsTheFileName()
{
    const QString song = file(QStringLiteral("song.MP3"));
    // A lone dash is a tag that says nothing. The artist carries blanks at both ends to show that
    // the subtitle is trimmed.
    m_tags.insert(song, AudioMetadata{QStringLiteral("—"), QStringLiteral(" Someone "), std::nullopt, std::nullopt});
    auto state = open(song, std::nullopt, 0);
    // The engine's item keeps the dash; it is the state that replaces it with the file name,
    // without the extension even when that is in capitals, so "song.MP3" reads "song".
    QCOMPARE(m_manager->feed().currentItem()->title, QStringLiteral("—"));
    QCOMPARE(state->trackTitle(), QStringLiteral("song"));
    QCOMPARE(state->trackSubtitle(), QStringLiteral("Someone"));
    QCOMPARE(state->queuePosition(), QString()); // one item: no position
}

void AudioPlayerScreenTest::skipButtonsEnable_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<bool>("shuffle");
    QTest::addColumn<int>("repeat");
    QTest::addColumn<qint64>("positionMs");
    QTest::addColumn<bool>("back");
    QTest::addColumn<bool>("forward");
    // Going back means either an earlier item or the start of the current one, and the latter is
    // offered from 4 s on: 3900 ms gives no button, 4000 ms does. Repeat all makes both directions
    // possible even with one item, and shuffle does so with two.
    QTest::addRow("one item, at the start") << 1 << false << 0 << qint64(0) << false << false;
    QTest::addRow("one item, 3.9 s played") << 1 << false << 0 << qint64(3900) << false << false;
    QTest::addRow("one item, 4 s played") << 1 << false << 0 << qint64(4000) << true << false;
    QTest::addRow("one item, repeat all") << 1 << false << 1 << qint64(0) << true << true;
    QTest::addRow("shuffle, two items") << 2 << true << 0 << qint64(0) << true << true;
    QTest::addRow("first of three") << 3 << false << 0 << qint64(0) << false << true;
}

void AudioPlayerScreenTest::skipButtonsEnable()
{
    QFETCH(int, items);
    QFETCH(bool, shuffle);
    QFETCH(int, repeat);
    QFETCH(qint64, positionMs);
    QFETCH(bool, back);
    QFETCH(bool, forward);
    QStringList files;
    for (int i = 0; i < items; ++i)
        files.append(file(QStringLiteral("s%1.mp3").arg(i)));
    // Shuffle and repeat are set before the screen opens, so the queue starts under them. The
    // row's repeat number is cast straight to the enumeration, where 0 is off and 1 is repeat all.
    m_manager->modes().setShuffleEnabled(shuffle);
    m_manager->modes().setRepeatMode(audio::AudioRepeatMode(repeat));
    auto state = open(files.first(), files, 0);
    // Paused before the jump, so that playing time cannot carry 3900 ms over the 4000 ms limit.
    m_manager->pause();
    main().jumpTo(positionMs);
    QCOMPARE(state->canGoBack(), back);
    QCOMPARE(state->canGoForward(), forward);
}

void AudioPlayerScreenTest::skipShowsTheLoaderUntilPlaybackOrFiveSeconds()
{
    // A skip that never leads anywhere: the end of a one-item queue.
    auto state = open(file(QStringLiteral("only.mp3")), std::nullopt, 0);
    // Lets the first start settle and then pauses, so the loader is known to be off and whatever
    // shows afterwards comes from the skip.
    run(1000);
    m_manager->pause();
    QVERIFY(!state->playBusy());
    state->onSkipNext();
    QVERIFY(state->skipPending());
    QVERIFY(state->playBusy());
    // At 4900 ms of virtual time the loader must still be there; the 100 ms that follow make 5000
    // ms and end it. The two checks hold the limit from both sides, so a shorter or a longer
    // timeout would fail here.
    run(4900);
    QVERIFY(state->skipPending());
    run(100); // the next item never started: the loader goes after 5 s
    QVERIFY(!state->skipPending());
}

void AudioPlayerScreenTest::sameNameSameAccent()
{
    // The colour depends on the last part of the path alone, so a song keeps its colour when it
    // moves to another folder. Both the slash and the backslash count as separators, whatever
    // system this runs on.
    const QColor a = AudioPlayerScreenState::accentColorFor(QStringLiteral("/music/one/song.mp3"));
    QCOMPARE(AudioPlayerScreenState::accentColorFor(QStringLiteral("/downloads/two/song.mp3")), a);
    QCOMPARE(AudioPlayerScreenState::accentColorFor(QStringLiteral("C:\\Music\\song.mp3")), a);
    QVERIFY(AudioPlayerScreenState::accentColorFor(QStringLiteral("/music/one/other.mp3")) != a);
    QCOMPARE(AudioPlayerScreenState::coverSecondColor(QStringLiteral("/x/song.mp3")),
             AudioPlayerScreenState::coverSecondColor(QStringLiteral("/y/song.mp3")));
    // The hue comes from the first two bytes of the name's MD5: saturation 0.65, value 0.90.
    const QByteArray digest = QCryptographicHash::hash("song.mp3", QCryptographicHash::Md5);
    // Two bytes add up to at most 510, so the remainder matters: a sum of 400 gives the hue 40.
    // The casts are needed because char may be signed, and a byte above 127 would otherwise count
    // as negative.
    QCOMPARE(a.hsvHue(), (quint8(digest.at(0)) + quint8(digest.at(1))) % 360);
    // QColor keeps its components as 16-bit whole numbers, so 0.65 does not come back exactly;
    // rounding to per cent makes the comparison steady.
    QCOMPARE(qRound(a.hsvSaturationF() * 100), 65);
    QCOMPARE(qRound(a.valueF() * 100), 90);
    // An online track's empty path still has a colour.
    QVERIFY(AudioPlayerScreenState::accentColorFor(QString()).isValid());
}

void AudioPlayerScreenTest::artworkSources_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("source");
    // Held art is served by the picture provider under the digest of its bytes.
    const QString held = QStringLiteral("image://picture/")
                         + QString::fromLatin1(QCryptographicHash::hash("PNG", QCryptographicHash::Sha256).toHex());
    QTest::addRow("held art wins") << QByteArray("PNG") << "https://art.example/c.jpg" << held;
    // An artwork file (a downloaded cover) is read and decoded by the picture provider too.
    const QString file = QStringLiteral("image://picture/")
                         + QString::fromLatin1(QCryptographicHash::hash("file\n/tmp/c.jpg", QCryptographicHash::Sha256).toHex());
    // The digest is taken over the word "file", a line break and the path, and not over the file's
    // content, so the file need not exist for the address to be formed.
    QTest::addRow("file URI") << QByteArray() << "file:///tmp/c.jpg" << file;
    QTest::addRow("https URI") << QByteArray() << "https://art.example/c.jpg"
                               << "https://art.example/c.jpg";
    // An empty source tells the view to draw the generated cover. Schemes other than file and
    // https, text that is no address, and no art at all end the same way.
    QTest::addRow("other scheme: the cover") << QByteArray() << "ftp://art.example/c.jpg"
                                             << "";
    QTest::addRow("not a URI: the cover") << QByteArray() << "::"
                                          << "";
    QTest::addRow("nothing: the cover") << QByteArray() << ""
                                        << "";
}

void AudioPlayerScreenTest::artworkSources()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, uri);
    QFETCH(QString, source);
    // Empty bytes in a row stand for "no held art" and are passed as an absent value. The picture
    // is made first and the source is then chosen from it and the address, which is how held art
    // can win over an https address.
    const uikit::Picture held = AudioPlayerScreenState::artPictureFor(bytes.isEmpty() ? std::nullopt : std::optional<QByteArray>(bytes), uri);
    QCOMPARE(AudioPlayerScreenState::artSourceFor(held, uri), source);
}

void AudioPlayerScreenTest::failedStartLaterShowsARetryBar()
{
    const QStringList files{file(QStringLiteral("a.mp3")), file(QStringLiteral("b.mp3")), file(QStringLiteral("c.mp3"))};
    auto state = open(files.first(), files, 0);
    // The file goes only after the screen has opened, so the state's list was complete at the
    // start and the failure comes later, during a skip.
    QVERIFY(QFile::remove(files.at(1)));
    platform::MessageBarHost &bars = platform::MessageBarHost::instance();
    m_manager->runner().skipToIndex(1);
    run(0);
    QVERIFY(bars.shown());
    QCOMPARE(bars.text(), QStringLiteral("Couldn't continue playback"));
    QCOMPARE(bars.actionLabel(), QStringLiteral("Retry"));
    // The failed skip leaves the queue at the item it had, and does not stay on the one that could
    // not be started.
    QCOMPARE(m_manager->playQueue().currentIndex(), 0);
    file(QStringLiteral("b.mp3")); // the file is back
    bars.triggerAction();          // Retry moves on to the next item
    run(0);
    QCOMPARE(m_manager->playQueue().currentIndex(), 1);
    // The retry carries on towards the item after the current one: index 1, which can now be
    // loaded, and not a second start of index 0.
    QCOMPARE(main().loadedTarget(), files.at(1));
}

using corvane::testsupport::RecordingWidgetStore;

// A song with a cover, then one without (the app's logo stands in for its art): the audio widget
// is told of the second, with no art, and keeps nothing of the first.
void AudioPlayerScreenTest::widgetToldOfASongWithoutArt()
{
    const QStringList files{file(QStringLiteral("covered.mp3")), file(QStringLiteral("bare.mp3"))};
    m_tags.insert(files.at(0), AudioMetadata{QStringLiteral("Covered"), QStringLiteral("Ann"), QByteArray("\x89PNG\r\n\x1a\n cover"), std::nullopt});
    m_tags.insert(files.at(1), AudioMetadata{QStringLiteral("Bare"), QStringLiteral("Ben"), std::nullopt, std::nullopt});
    auto state = open(files.first(), files, 0);
    QCOMPARE(m_manager->playQueue().currentIndex(), 0);
    RecordingWidgetStore store;
    // Hooked up only after the first song has started, so the two fields of that song are written
    // by hand below as leftovers to be replaced. The guard is declared after the store and so runs
    // before the store is destroyed, which keeps the shared service from holding a dead pointer.
    audio::WidgetAudioSyncService::instance().setStore(&store);
    const auto unhooked = qScopeGuard([] { audio::WidgetAudioSyncService::instance().setStore(nullptr); });
    store.saved.insert(QStringLiteral("audio_artist"), QStringLiteral("Ann"));
    store.saved.insert(QStringLiteral("audio_artwork_path"), QStringLiteral("/old/widget_current_art.jpg"));
    m_manager->runner().skipToIndex(1);
    run(0);
    QCOMPARE(m_manager->playQueue().currentIndex(), 1);
    // The feed does give the bare song an art address, that of the app's logo. The widget must not
    // get it: its artwork path has to end up empty.
    QVERIFY(m_manager->feed().isAppLogoArt(m_manager->feed().currentItem()->artUri));
    QCOMPARE(store.saved.value(QStringLiteral("audio_artist")).toString(), QStringLiteral("Ben"));
    // A removed entry and an entry holding an empty text both read as empty here, so either way of
    // clearing the old path is accepted.
    QCOMPARE(store.saved.value(QStringLiteral("audio_artwork_path")).toString(), QString());
}

void AudioPlayerScreenTest::favouriteOfLocalAndOnlineItems()
{
    const QString song = file(QStringLiteral("fav.mp3"));
    auto state = open(song, std::nullopt, 0);
    QVERIFY(!state->isFavourite());
    state->toggleFavourite();
    QVERIFY(state->isFavourite());
    QVERIFY(m_library->isFavouritePath(song));
    // The state is let go before makeManager() replaces the engine it has been following.
    state.reset();
    makeManager(); // an engine whose first start is the online track, so no earlier queue comes back

    // An online item is hearted as its track, never under an empty path.
    const audio::LibraryTrack online = audio::LibraryTrack::directUrl(QStringLiteral("https://cdn.example/a.mp3"));
    m_manager->runner().playTracks({online}, 0);
    run(0);
    auto nowPlaying = open(QString(), std::nullopt, 0);
    // An online track has no file, so its path is empty. Keyed by that path, one heart would cover
    // the online items together; the checks below make sure that it is kept for the track itself.
    QCOMPARE(nowPlaying->currentPlayablePath(), QString());
    nowPlaying->toggleFavourite();
    QVERIFY(nowPlaying->isFavourite());
    QVERIFY(m_library->isFavourite(online));
    QVERIFY(!m_library->isFavouritePath(QString()));
}

// Two player screens over one library: a heart set on one shows on the other, which is told once;
// a heart taken off in the library itself (the library screen's tile) goes from both.
void AudioPlayerScreenTest::heartFollowsTheLibraryOnEveryScreen()
{
    const QString song = file(QStringLiteral("both.mp3"));
    // Both states come from open() without an engine of their own, so they share m_stateEngine and
    // are built on the same m_library. They talk to each other only through that library.
    auto first = open(song, std::nullopt, 0);
    auto second = open(song, std::nullopt, 0);
    QVERIFY(!second->isFavourite());
    // Counts what the second screen announces about a change that was made elsewhere. One signal
    // per change is required: one after the heart is set, two in all after it is taken off.
    QSignalSpy secondTold(second.get(), &AudioPlayerScreenState::favouriteChanged);
    first->toggleFavourite();
    QVERIFY(first->isFavourite());
    QVERIFY(second->isFavourite());
    QCOMPARE(secondTold.size(), 1);
    // The call returns the new state, so false means that the heart is off now. It goes past both
    // screens, as a tap in the library list would.
    QVERIFY(!m_library->toggleFavouritePath(song));
    QVERIFY(!first->isFavourite());
    QVERIFY(!second->isFavourite());
    QCOMPARE(secondTold.size(), 2);
}

void AudioPlayerScreenTest::wakeLockAcquiredAndReleased()
{
    // The handler below keeps a reference to this list and answers each call with success, so the
    // list records the order in which the state asks for the lock and gives it back.
    QStringList calls;
    channels::ChannelRegistry::instance().setHandler(QStringLiteral("com.tarnwick.corvane/wakelock"),
                                                     [&calls](const channels::MethodCall &call, const channels::Responder &responder) {
                                                         calls.append(call.method);
                                                         responder.success();
                                                     });
    auto state = open(file(QStringLiteral("a.mp3")), std::nullopt, 0);
    QCOMPARE(calls, QStringList{QStringLiteral("acquire")});
    // Destroying the state is what releases the lock. There is no separate stop call, so a screen
    // that is closed cannot leave the device awake.
    state.reset();
    QCOMPARE(calls, QStringList({QStringLiteral("acquire"), QStringLiteral("release")}));
    // Without a handler (the desktop host) the calls fail quietly.
    channels::ChannelRegistry::instance().setHandler(QStringLiteral("com.tarnwick.corvane/wakelock"), nullptr);
    // There is no result to compare here: the point is that opening and closing a player goes
    // through when the channel has no one to answer.
    auto quiet = open(file(QStringLiteral("b.mp3")), std::nullopt, 0);
    quiet.reset();
}

void AudioPlayerScreenTest::loaderBarsAtTheStart()
{
    // With running off and t at 0 the animation stands still, which makes the bar heights fixed
    // numbers that can be compared.
    auto loader = loadQml("import QtQuick\nimport Corvane.Library\n"
                          "EqualizerLoader { size: 100; running: false; t: 0 }\n");
    QVERIFY(loader);
    QList<int> heights;
    for (int i = 0; i < 4; ++i) {
        QQuickItem *bar = findItem(qobject_cast<QQuickItem *>(loader.get()), QStringLiteral("equalizerBar%1").arg(i));
        QVERIFY(bar);
        heights.append(qRound(bar->height()));
        QCOMPARE(bar->width(), 15.0);
    }
    // For a size of 100 the four bars stand at different heights at t 0, so the loader does not
    // begin as a flat row. The heights are rounded to whole pixels and the width of each bar is
    // 15.
    QCOMPARE(heights, QList<int>({65, 92, 99, 80}));
    QCOMPARE(qobject_cast<QQuickItem *>(loader.get())->implicitWidth(), 100.0);
    // A size of 0, as during a layout that has not settled yet, has to give bars of no height and
    // not a negative or undefined one.
    loader->setProperty("size", 0);
    QCOMPARE(findItem(qobject_cast<QQuickItem *>(loader.get()), QStringLiteral("equalizerBar2"))->height(), 0.0);
}

void AudioPlayerScreenTest::failedHttpsArtShowsTheGeneratedCover()
{
    // Announced before the load, since the refused connection is reported as a QML warning and
    // init() turns those into failures. An announced message that does not come fails the case as
    // well, so this also proves that the connection was tried.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("ArtworkPicture.qml.*Connection refused")));
    auto picture = loadQml("import QtQuick\nimport Corvane.Library\n"
                           "ArtworkPicture { width: 100; height: 100; file: '/m/song.mp3'; "
                           "source: 'https://127.0.0.1:1/cover.png' }\n");
    QVERIFY(picture);
    auto *image = picture->findChild<QQuickItem *>(QStringLiteral("artworkImage"));
    // The refusal comes from the real network stack, which the virtual clock does not drive, so
    // this waits in real time with a generous limit.
    QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), 3 /* Image.Error */, 15000);
    QVERIFY(picture->property("showsCover").toBool());
    auto *cover = picture->findChild<QQuickItem *>(QStringLiteral("generatedCover"));
    QVERIFY(cover && cover->isVisible());
    QCOMPARE(cover->property("accent").value<QColor>(), AudioPlayerScreenState::accentColorFor(QStringLiteral("/m/song.mp3")));
}

void AudioPlayerScreenTest::screenShowsTheTrack()
{
    const QString song = file(QStringLiteral("Band - Tune.mp3"));
    // The tags are put in before the screen opens, because the engine reads them when it starts
    // the song. The title is tried repeatedly below, as it reaches the view through bindings.
    m_tags.insert(song, AudioMetadata{QStringLiteral("Tune"), QStringLiteral("Band"), std::nullopt, std::nullopt});
    QQuickWindow window;
    window.resize(1280, 720);
    std::unique_ptr<QObject> page = showScreen(window, song);
    QVERIFY(page);
    QTRY_COMPARE(page->findChild<QQuickItem *>(QStringLiteral("trackTitle"))->property("text").toString(), QStringLiteral("Tune"));
    QCOMPARE(page->findChild<QQuickItem *>(QStringLiteral("trackSubtitle"))->property("text").toString(), QStringLiteral("Band"));
    // 1280x720 meets the rule tested in wideWindows(), so the page must have chosen its wide
    // layout by itself.
    QVERIFY(page->property("wide").toBool());
    QCOMPARE(page->findChild<QQuickItem *>(QStringLiteral("speedLabel"))->property("text").toString(), QStringLiteral("1.0x"));
    QVERIFY(!page->findChild<QQuickItem *>(QStringLiteral("playerError"))->isVisible());
}

// The library page's bar: nothing before a load; then the item with its controls; close stops
// and the bar stays with a play button that plays again; a swipe down hides it.
void AudioPlayerScreenTest::miniPlayerBarStopsAndStays()
{
    const QString song = file(QStringLiteral("Band - Tune.mp3"));
    m_tags.insert(song, AudioMetadata{QStringLiteral("Tune"), QStringLiteral("Band"), std::nullopt, std::nullopt});
    std::unique_ptr<QObject> object = loadQml("import QtQuick\nimport Corvane.Library\nMiniPlayer { width: 400; dark: true }");
    auto *mini = qobject_cast<QQuickItem *>(object.get());
    QVERIFY(mini);
    QQuickWindow window;
    window.resize(400, 200);
    mini->setParentItem(window.contentItem());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The bar takes no room while nothing has been loaded; the library page can keep it in place
    // without a gap.
    QCOMPARE(mini->height(), 0.0);

    // A second file is queued so that the skip button has somewhere to go and is active.
    m_manager->runner().playPlaylist({song, file(QStringLiteral("b.mp3"))}, 0);
    run(0);
    QTRY_VERIFY(mini->height() > 50);
    QTRY_COMPARE(testsupport::findItem(mini, QStringLiteral("miniPlayerTitle"))->property("text").toString(), QStringLiteral("Tune"));
    QCOMPARE(testsupport::findItem(mini, QStringLiteral("miniPlayerArtist"))->property("text").toString(), QStringLiteral("Band"));
    QQuickItem *playPause = testsupport::findItem(mini, QStringLiteral("miniPlayPause"));
    QCOMPARE(playPause->property("codePoint").toInt(), 0xe034); // pause while playing
    QVERIFY(testsupport::findItem(mini, QStringLiteral("miniSkipNext"))->property("active").toBool());

    // Closing stops playback but does not hide the bar. The height is checked again below, and the
    // button that showed pause now shows play and starts the same queue again.
    testsupport::click(&window, testsupport::findItem(mini, QStringLiteral("miniClose")));
    run(0);
    QTRY_VERIFY(!m_manager->playing());
    QTRY_COMPARE(playPause->property("codePoint").toInt(), 0xe037); // play
    QVERIFY(mini->height() > 50);
    testsupport::click(&window, playPause);
    run(0);
    QTRY_VERIFY(m_manager->playing());

    // Dragged down past 40 % of the card: gone, and playback stops.
    QQuickItem *card = testsupport::findItem(mini, QStringLiteral("miniPlayerCard"));
    // The press point lies on the artwork, away from the buttons, so that the gesture is taken as
    // a drag and not as a click on a control. It is mapped to the scene because mouse events are
    // sent in window coordinates.
    const QPoint start = card->mapToScene(QPointF(28, 20)).toPoint(); // on the artwork
    // The pointer goes down in ten steps of 5 px and is let go at 50 px. The steps give the drag
    // handler a movement to follow; a press and a release far apart would not be a drag.
    QTest::mousePress(&window, Qt::LeftButton, {}, start);
    for (int dy = 5; dy <= 50; dy += 5)
        QTest::mouseMove(&window, start + QPoint(0, dy));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, start + QPoint(0, 50));
    run(0);
    QTRY_COMPARE(mini->height(), 0.0);
    QVERIFY(!m_manager->playing());
}

void AudioPlayerScreenTest::fileSizes_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    // The limit itself still belongs to the smaller unit: 1048576 / 1024 reads 1024.0 KB with one
    // decimal, while one byte more reads 1.00 MB with two. 1536 / 1024 gives 1.5, written 1,5
    // where the language uses a comma.
    QTest::addRow("exactly 1 MiB reads in KB") << QStringLiteral("en") << qint64(1048576) << QStringLiteral("1024.0 KB");
    QTest::addRow("one byte more reads in MB") << QStringLiteral("en") << qint64(1048577) << QStringLiteral("1.00 MB");
    QTest::addRow("small") << QStringLiteral("en") << qint64(1536) << QStringLiteral("1.5 KB");
    // The language's decimal sign and its own unit names.
    QTest::addRow("French MB") << QStringLiteral("fr") << qint64(1048577) << QStringLiteral("1,00 Mo");
    QTest::addRow("German KB") << QStringLiteral("de") << qint64(1536) << QStringLiteral("1,5 KB");
    QTest::addRow("Russian KB") << QStringLiteral("ru") << qint64(1536) << QStringLiteral("1,5 КБ");
}

void AudioPlayerScreenTest::fileSizes()
{
    QFETCH(QString, locale);
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    {
        // The inner block ends the language change before the checks that follow it, since the
        // "Loading…" text at the end is expected in English.
        i18n::AppLocaleSource::instance().setLocaleTag(locale);
        const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocaleTag(QStringLiteral("en")); });
        QCOMPARE(AudioPlayerScreenState::sizeText(bytes), text);
    }
    QCOMPARE(AudioPlayerScreenState::subjectName(QStringLiteral("no-slash.mp3")), QStringLiteral("no-slash.mp3"));
    QCOMPARE(AudioPlayerScreenState::subjectName(QStringLiteral("/a/b/song.mp3")), QStringLiteral("song.mp3"));
    // An empty path stands for details that are not there yet, so the text is the waiting one and
    // not a size of zero.
    QCOMPARE(AudioPlayerScreenState::fileInfoText(QString()), QStringLiteral("Loading…"));
}

void AudioPlayerScreenTest::moveToLocked_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("playing");
    QTest::addColumn<bool>("deleteFails");
    QTest::addColumn<int>("nextPlaying"); // -1: the player closes
    QTest::addColumn<bool>("online");     // an online track waits at the end of the engine's queue
    // Both numbers name the files by the digit they were made with, not by their place in the
    // shortened list. When song1 leaves, song2 slides to place 1, and nextPlaying 2 still means
    // song2; when the last file leaves, the place is clamped and song1 plays.
    QTest::addRow("the middle file: the next one plays") << 3 << 1 << false << 2 << false;
    QTest::addRow("the last position: the new last file plays") << 3 << 2 << false << 1 << false;
    QTest::addRow("the only file: the player closes") << 1 << 0 << false << -1 << false;
    QTest::addRow("the original cannot be deleted: the same file plays on") << 3 << 1 << true << 1 << false;
    QTest::addRow("a mixed queue: the online track stays queued") << 3 << 1 << false << 2 << true;
    QTest::addRow("a mixed queue, the move fails: the whole queue plays on") << 3 << 1 << true << 1 << true;
}

// The playing file goes into the locked folder; the player goes on with the files that are left,
// closes after the last, and keeps the same file at its place when the move fails.
void AudioPlayerScreenTest::moveToLocked()
{
    QFETCH(int, files);
    QFETCH(int, playing);
    QFETCH(bool, deleteFails);
    QFETCH(int, nextPlaying);
    QFETCH(bool, online);
    // Each of these is built on those above it, so the vault, which comes last, is destroyed
    // first. The order of the declarations has to stay like this.
    storage::StorageService storage(*m_paths, *m_prefs);
    platform::FakeSecureStore secrets;
    platform::PinGate gate(*m_prefs, secrets);
    // Without a PIN nothing may be moved, which moveToLockedAsksForAPinFirst() covers, so one is
    // set up before the move is tried.
    QVERIFY(testsupport::awaitTask(gate.setUp(QStringLiteral("2468"))).ok());
    storage::PrivateVaultStore vault(*m_paths, *m_prefs, secrets, gate, storage);
    QDir().mkpath(m_paths->audioDir());
    QStringList list;
    for (int i = 0; i < files; ++i) {
        QFile f(m_paths->audioDir() + QStringLiteral("/song%1.mp3").arg(i));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("ID3 audio");
        f.close();
        // Enters the file as a download of the app, so the storage service knows the file that the
        // move is about to take away.
        storage.insertDownloadedFile(f.fileName());
        list.append(f.fileName());
    }
    if (deleteFails) {
        // Makes each attempt to delete an original fail, which is the step where the move has to
        // be undone. The three warnings this causes are announced below, and the case fails if one
        // of them does not come.
        storage.setFileRemover([](const QString &) { return false; });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not delete")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not delete the original")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("move to the locked folder failed")));
    }
    // A closed port on this machine: the online track is only queued, never loaded.
    const audio::LibraryTrack stream = audio::LibraryTrack::directUrl(QStringLiteral("http://127.0.0.1:9/stream.mp3"));
    if (online) {
        // The engine plays the files as tracks, so the online one can join the same queue.
        QList<audio::LibraryTrack> tracks;
        for (const QString &path : std::as_const(list))
            tracks.append(audio::LibraryTrack::local(path));
        m_manager->runner().playTracks(tracks, playing);
        // The comma expression moves the virtual engine on at each attempt; without run(0) inside
        // the macro, real time would pass and the engine would stand still.
        QTRY_VERIFY((run(0), m_manager->playing()));
        QVERIFY(m_manager->playQueue().hasTracks());
    }
    // The case has a vault of its own, so the state gets an engine with those stores attached and
    // does not use the shared one. The state is declared later and is therefore destroyed before
    // this engine.
    QQmlEngine engine;
    library::attachStores(engine, storesFor(engine));
    storage::attachStores(engine, {.storage = storage, .vault = vault});
    auto state = open(list.at(playing), list, playing, &engine);
    QVERIFY(m_manager->playing());
    if (online) {
        // Added after the screen has opened, so the engine's queue is one entry longer than the
        // list the state was given. A state that rebuilt the queue from its own list alone would
        // lose this track.
        m_manager->runner().addTrackToQueue(stream);
        run(0);
        QCOMPARE(m_manager->playQueue().length(), files + 1);
    }
    // A position that no fresh start would have. When the move fails, the file has to go on from
    // 42000 ms and not from the beginning.
    main().jumpTo(42000);
    QSignalSpy closes(state.get(), &AudioPlayerScreenState::closeRequested);
    platform::MessageBarHost &bars = platform::MessageBarHost::instance();
    state->moveToLocked();
    // Waits for the end of the move and for its message together. The move runs as a task of its
    // own, and the engine has to be kept going meanwhile.
    QTRY_VERIFY((run(0), !state->moving() && !bars.text().isEmpty()));
    if (deleteFails) {
        QCOMPARE(bars.text(), QStringLiteral("Failed to move file to locked folder"));
        QCOMPARE(bars.tone(), platform::MessageBarHost::Tone::Error);
        QVERIFY(QFile::exists(list.at(playing)));
        QCOMPARE(state->workingList(), list);
        // The failure is not allowed to leave the player stopped: the same file plays again, at
        // the same index and position, and the list is unchanged.
        QTRY_VERIFY((run(0), m_manager->playing()));
        QCOMPARE(m_manager->playQueue().currentFile().value_or(QString()), list.at(playing));
        QCOMPARE(m_manager->playQueue().currentIndex(), playing);
        QCOMPARE(m_manager->position(), qint64(42000));
        if (online) {
            // The queue is restored as tracks and not as file paths, so the online entry is back
            // at its end with the same id.
            QCOMPARE(m_manager->playQueue().tracks().size(), files + 1);
            QCOMPARE(m_manager->playQueue().tracks().last().id(), stream.id());
        }
        return;
    }
    QCOMPARE(bars.text(), QStringLiteral("File moved to Locked Folder"));
    QCOMPARE(bars.tone(), platform::MessageBarHost::Tone::Success);
    QVERIFY(!QFile::exists(list.at(playing)));
    QCOMPARE(vault.lockedFiles().size(), 1);
    // From here on the list is what the player should have left. Only the moved file is missing
    // from it, and the order of the others is kept.
    list.removeAt(playing);
    QCOMPARE(state->workingList(), list);
    // Once the last file has gone there is nothing left to show, so the state asks its screen to
    // close, exactly once; in the other rows it must not ask at all.
    if (nextPlaying < 0) {
        QCOMPARE(closes.size(), 1);
    } else {
        QCOMPARE(closes.size(), 0);
        QTRY_VERIFY((run(0), m_manager->playing()));
        QCOMPARE(m_manager->playQueue().currentFile().value_or(QString()), m_paths->audioDir() + QStringLiteral("/song%1.mp3").arg(nextPlaying));
    }
    if (online) {
        // The moved file left the queue; the online track is still in it, after the files.
        const QList<audio::LibraryTrack> queue = m_manager->playQueue().tracks();
        // The queue held the files plus the online track; with one file gone its length equals the
        // original number of files. For three files that is 4 - 1 = 3.
        QCOMPARE(queue.size(), files);
        QCOMPARE(queue.last().id(), stream.id());
        for (const audio::LibraryTrack &track : queue)
            QVERIFY(track.ref != m_paths->audioDir() + QStringLiteral("/song%1.mp3").arg(playing));
    }
    bars.dismiss();
}

// Before any PIN exists the player keeps the file and goes on playing it; it says why and asks
// its screen to set a PIN up, and the move asked again afterwards goes through.
void AudioPlayerScreenTest::moveToLockedAsksForAPinFirst()
{
    storage::StorageService storage(*m_paths, *m_prefs);
    platform::FakeSecureStore secrets;
    platform::PinGate gate(*m_prefs, secrets);
    // The vault is made over a gate that has no PIN yet, which is the one difference from the
    // set-up of moveToLocked().
    storage::PrivateVaultStore vault(*m_paths, *m_prefs, secrets, gate, storage);
    QDir().mkpath(m_paths->audioDir());
    QFile f(m_paths->audioDir() + QStringLiteral("/private song.mp3"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("ID3 audio");
    f.close();
    storage.insertDownloadedFile(f.fileName());
    QQuickWindow window;
    window.resize(1280, 720);
    // The screen and the locked folder's PIN set-up it opens take the test's vault and its gate.
    std::unique_ptr<QObject> page = showScreen(window, f.fileName(), storage::StorageStores{.storage = storage, .vault = vault});
    QVERIFY(page);
    // The page makes its own state, so it is taken from the page's property; a state made with
    // open() would not have the screen that answers the request for a PIN.
    auto *state = qobject_cast<AudioPlayerScreenState *>(page->property("playerState").value<QObject *>());
    QVERIFY(state);
    QTRY_VERIFY((run(0), m_manager->playing()));
    // The spy is in place before the move is asked for, so the request is counted even if it comes
    // at once.
    QSignalSpy asked(state, &AudioPlayerScreenState::pinSetupRequested);
    platform::MessageBarHost &bars = platform::MessageBarHost::instance();
    state->moveToLocked();
    QTRY_VERIFY((run(0), asked.count() == 1));
    QCOMPARE(bars.text(), QStringLiteral("Set up a PIN first: nothing moves into the Locked Folder without one"));
    QVERIFY(QFile::exists(f.fileName()));
    // The refusal comes before anything is touched: the file is still in its folder, the vault is
    // empty, and the song plays on.
    QVERIFY(vault.lockedFiles().isEmpty());
    QVERIFY(m_manager->playing());
    QCOMPARE(m_manager->playQueue().currentFile().value_or(QString()), f.fileName());
    // Dismissed so that the first message is not mistaken for the arrival of the second, which the
    // wait further down looks for.
    bars.dismiss();

    // The screen's PIN set-up, then the move it asks for again.
    const auto shown = [&](const char *name) {
        return findItem(window.contentItem(), QString::fromLatin1(name), [](QQuickItem *i) { return i->isVisible(); });
    };
    QTRY_VERIFY(shown("setupPinField") != nullptr);
    shown("setupPinField")->setProperty("text", QStringLiteral("2468"));
    shown("setupPinAgainField")->setProperty("text", QStringLiteral("2468"));
    // Raises the button's signal directly. This tests what the form does with the two matching
    // entries, not where the button lies.
    QVERIFY(QMetaObject::invokeMethod(shown("setupPinSubmit"), "clicked"));
    // The test does not call moveToLocked() a second time. The file disappears because the screen
    // repeats the move once the PIN has been accepted.
    QTRY_VERIFY((run(0), !QFile::exists(f.fileName())));
    QTRY_VERIFY((run(0), !state->moving() && !bars.text().isEmpty()));
    QCOMPARE(bars.text(), QStringLiteral("File moved to Locked Folder"));
    QCOMPARE(vault.lockedFiles().size(), 1);
    // Shows that the form worked on the gate and the store made by this test, and not on a gate of
    // its own.
    QCOMPARE(secrets.entries().value(platform::PinGate::kPinKey), QStringLiteral("2468"));
    bars.dismiss();
}

// The sheet's marks read the timer when it is made: off when none runs, none during a countdown,
// end of track while that mode is on; the timed rows come from one catalog text.
void AudioPlayerScreenTest::sleepTimerSheetMarks()
{
    audio::SleepTimerService &timer = m_sleepTimer;
    // The timer is a member that init() does not reset, so each case that uses it clears it first
    // and leaves it cleared.
    timer.cancel();
    // Makes a new sheet at each call, because a sheet reads its marks when it is made and an old
    // one would not show the current state.
    const auto marks = [&timer] {
        QList<bool> out;
        library::SleepTimerSheetState sheet(timer);
        for (const QVariant &row : sheet.rows())
            out.append(row.toMap().value(QStringLiteral("selected")).toBool());
        return out;
    };
    {
        library::SleepTimerSheetState sheet(timer);
        QStringList labels;
        for (const QVariant &row : sheet.rows())
            labels.append(row.toMap().value(QStringLiteral("label")).toString());
        QCOMPARE(labels, (QStringList{QStringLiteral("Off"), QStringLiteral("5 min"), QStringLiteral("15 min"),
                                      QStringLiteral("30 min"), QStringLiteral("45 min"), QStringLiteral("60 min"),
                                      QStringLiteral("End of track")}));
        sheet.choose(0); // harmless with nothing running
    }
    QCOMPARE(marks(), (QList<bool>{true, false, false, false, false, false, false}));
    // Row 3 is 30 minutes in the list above. The sheet is a temporary and is gone after this line,
    // while the countdown goes on, since it belongs to the timer and not to the sheet.
    library::SleepTimerSheetState(timer).choose(3);
    QCOMPARE(timer.remainingMs(), qint64(30 * 60 * 1000));
    // No row is marked during a countdown, not even the one that was chosen: the time left is
    // shown as a text, here "30:00".
    QCOMPARE(marks(), (QList<bool>{false, false, false, false, false, false, false}));
    library::SleepTimerSheetState running(timer);
    QCOMPARE(running.remainingText(), QStringLiteral("30:00"));
    running.choose(6); // end of track replaces the countdown
    QVERIFY(timer.endOfTrack());
    // -1 stands for no countdown. End of track and a timed stop exclude each other, so choosing
    // one clears the other; the choice of 5 minutes below checks the opposite direction.
    QCOMPARE(timer.remainingMs(), qint64(-1));
    QCOMPARE(marks(), (QList<bool>{false, false, false, false, false, false, true}));
    running.choose(1);
    QVERIFY(!timer.endOfTrack());
    QCOMPARE(timer.remainingMs(), qint64(5 * 60 * 1000));
    timer.cancel();
}

// The queue list: a row per entry, the playing one marked; a drop hands the engine the insertion
// index and the playing row stays marked where it went; a tap plays the row.
void AudioPlayerScreenTest::queueRowsFollowTheEngine()
{
    const QStringList files{file(QStringLiteral("a.mp3")), file(QStringLiteral("b.mp3")), file(QStringLiteral("c.mp3"))};
    // The model is made without being handed a queue: it follows the engine, so playing a list on
    // the runner fills it and an order changed through it is read back from the engine.
    library::PlayerQueueModel queue;
    // Checks the model after each change that it announces, so a row moved without the proper
    // signals fails here even if the final order is right.
    QAbstractItemModelTester tester(&queue, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(queue.countText(), QStringLiteral("Your queue is empty"));
    m_manager->runner().playPlaylist(files, 0);
    run(0);
    QCOMPARE(queue.count(), 3);
    QCOMPARE(queue.countText(), QStringLiteral("Up next · 3"));
    // Reads the mark of each row through the model's role, as a view would; exactly one true is
    // expected whenever something is queued.
    const auto current = [&] {
        QList<bool> marks;
        for (int row = 0; row < queue.rowCount(); ++row)
            marks.append(queue.index(row).data(library::PlayerQueueModel::CurrentRole).toBool());
        return marks;
    };
    QCOMPARE(current(), (QList<bool>{true, false, false}));
    // The playing row dropped after the last: insertion index 3, counted before its removal.
    queue.move(0, 3);
    run(0);
    // Taking a from [a, b, c] and dropping it behind the last entry gives [b, c, a]. Index 3 is
    // valid although the last row is 2, because it names a gap between rows and not a row.
    QCOMPARE(m_manager->playQueue().files(), (QStringList{files.at(1), files.at(2), files.at(0)}));
    QCOMPARE(current(), (QList<bool>{false, false, true}));
    QCOMPARE(queue.index(2).data(library::PlayerQueueModel::TitleRole).toString(), QStringLiteral("a"));
    queue.move(1, 1); // the same place: nothing
    run(0);
    QCOMPARE(m_manager->playQueue().files(), (QStringList{files.at(1), files.at(2), files.at(0)}));
    // A tap goes by the row now shown. Row 0 holds b after the move, so b plays and not a, which
    // was first when the queue was made.
    queue.jumpTo(0);
    run(0);
    QCOMPARE(current(), (QList<bool>{true, false, false}));
    QCOMPARE(m_manager->playQueue().currentFile().value_or(QString()), files.at(1));
}

// The player's options sheet names the file, switches auto mix both ways, and leads to the queue.
void AudioPlayerScreenTest::optionsSheetOpensTheQueue()
{
    const QString song = file(QStringLiteral("Band - Tune.mp3"));
    QQuickWindow window;
    window.resize(800, 720);
    std::unique_ptr<QObject> page = showScreen(window, song);
    QVERIFY(page);
    // From here on the sheets are used as a person would use them, with clicks at the items'
    // places, so an item that is covered by another would fail the case.
    testsupport::click(&window, page->findChild<QQuickItem *>(QStringLiteral("optionsButton")));
    QQuickItem *subject = nullptr;
    // The item is looked up again at each attempt, since the contents of the sheet may not exist
    // before it is opened. Visibility is a separate condition, because an item can exist while its
    // sheet is still hidden.
    QTRY_VERIFY((subject = testsupport::findItem(window.contentItem(), QStringLiteral("optionsSubject"))) && subject->isVisible());
    QCOMPARE(subject->property("text").toString(), QStringLiteral("Band - Tune.mp3"));
    QVERIFY(m_manager->crossfade().enabled());
    QQuickItem *autoMixSwitch = testsupport::findItem(window.contentItem(), QStringLiteral("autoMixSwitch"));
    // A tap anywhere on the row switches auto mix, and so does a tap on the switch itself below.
    // Both go through the engine, and the switch shows the engine's value.
    testsupport::click(&window, testsupport::findItem(window.contentItem(), QStringLiteral("optionAutoMix")));
    QTRY_VERIFY(!m_manager->crossfade().enabled());
    QTRY_VERIFY(!autoMixSwitch->property("checked").toBool()); // the switch follows the engine
    testsupport::click(&window, autoMixSwitch);
    QTRY_VERIFY(m_manager->crossfade().enabled());
    testsupport::click(&window, testsupport::findItem(window.contentItem(), QStringLiteral("optionQueue")));
    QQuickItem *count = nullptr;
    QTRY_VERIFY((count = testsupport::findItem(window.contentItem(), QStringLiteral("queueCount"))) && count->isVisible());
    QCOMPARE(count->property("text").toString(), QStringLiteral("Up next · 1"));
    QTRY_VERIFY(!subject->isVisible()); // the options sheet closed first
    auto *queueSheet = page->findChild<QObject *>(QStringLiteral("queueSheet"));
    // Closed by a call and then waited for, so that the sheet no longer covers the sleep timer
    // button that is clicked next.
    QVERIFY(QMetaObject::invokeMethod(queueSheet, "close"));
    QTRY_VERIFY(!queueSheet->property("visible").toBool());

    // The sleep timer: a choice starts it and the action row shows what is left.
    m_sleepTimer.cancel();
    testsupport::click(&window, page->findChild<QQuickItem *>(QStringLiteral("sleepTimerButton")));
    QQuickItem *thirty = nullptr;
    // A width above zero means that the row has been laid out; the wait for "opened" after it lets
    // the opening movement end before the choice is made.
    QTRY_VERIFY((thirty = testsupport::findItem(window.contentItem(), QStringLiteral("sleepOption3"))) && thirty->isVisible()
                && thirty->width() > 0);
    QTRY_VERIFY(page->findChild<QObject *>(QStringLiteral("sleepTimerSheet"))->property("opened").toBool());
    // The page and the test share m_sleepTimer through storesFor(), so the choice can be read
    // straight from the timer: 30 * 60 * 1000 ms.
    QVERIFY(QMetaObject::invokeMethod(thirty, "clicked"));
    QTRY_COMPARE(m_sleepTimer.remainingMs(), qint64(30 * 60 * 1000));
    QTRY_COMPARE(page->findChild<QQuickItem *>(QStringLiteral("sleepTimerRemaining"))->property("text").toString(),
                 QStringLiteral("30:00"));
    QTRY_VERIFY(!thirty->isVisible());
    // The timer outlives this case and its engines, so a countdown left running could stop
    // playback in a later one.
    m_sleepTimer.cancel();
}

// The action row's playlist button opens the sheet for the playing file: with no playlists the
// hint shows; a new playlist receives the file and is listed checked; a tap on it takes the file
// out again and the sheet stays open.
void AudioPlayerScreenTest::addToPlaylistSheetFromTheActionRow()
{
    const QString song = file(QStringLiteral("Band - Tune.mp3"));
    QQuickWindow window;
    window.resize(700, 900); // tall: no side panel behind the sheet
    std::unique_ptr<QObject> page = showScreen(window, song);
    QVERIFY(page);
    testsupport::click(&window, page->findChild<QQuickItem *>(QStringLiteral("addToPlaylistButton")));
    QQuickItem *hint = nullptr;
    QTRY_VERIFY((hint = testsupport::findItem(window.contentItem(), QStringLiteral("noPlaylistsHint"))) && hint->isVisible()
                && hint->width() > 0);
    auto *sheet = page->findChild<QObject *>(QStringLiteral("addToPlaylistSheet"));
    // The sheet has to know the playing file before a playlist is chosen, since a new playlist
    // receives this path.
    QCOMPARE(sheet->property("trackPath").toString(), song);
    QTRY_VERIFY(sheet->property("opened").toBool());
    testsupport::click(&window, testsupport::findItem(window.contentItem(), QStringLiteral("newPlaylistEntry")));
    QQuickItem *field = testsupport::findItem(window.contentItem(), QStringLiteral("playlistNameField"));
    QTRY_VERIFY(field->isVisible());
    QVERIFY(!hint->isVisible());
    // The blanks around the name are meant to be there: the stored name is expected without them.
    field->setProperty("text", QStringLiteral("  Gym "));
    testsupport::click(&window, testsupport::findItem(window.contentItem(), QStringLiteral("confirmCreate")));
    QTRY_COMPARE(m_library->playlists().size(), 1);
    QCOMPARE(m_library->playlists().at(0).name, QStringLiteral("Gym"));
    // Creating a playlist from this sheet also puts the file into it, with no second tap needed.
    QCOMPARE(m_library->playlists().at(0).trackPaths(), QStringList{song});
    QCOMPARE(platform::MessageBarHost::instance().text(), QStringLiteral("Playlist created"));
    QTRY_VERIFY(!field->isVisible());
    QQuickItem *row = nullptr;
    QTRY_VERIFY((row = testsupport::findItem(window.contentItem(), QStringLiteral("playlistRow0"))) && row->isVisible());
    QCOMPARE(testsupport::findItem(row, QStringLiteral("playlistRowCount"))->property("text").toString(), QStringLiteral("1 track"));
    QVERIFY(testsupport::findItem(row, QStringLiteral("playlistRowMark"))->property("checked").toBool());
    testsupport::click(&window, row);
    // A tap on a checked row takes the file out. The playlist itself stays, now empty.
    QTRY_VERIFY(m_library->playlists().at(0).tracks.isEmpty());
    QCOMPARE(platform::MessageBarHost::instance().text(), QStringLiteral("Removed from playlist"));
    // The row is looked up afresh at each attempt and the earlier pointer is not reused, as a list
    // may replace its delegates when the data behind it changes.
    QTRY_VERIFY(!testsupport::findItem(window.contentItem(), QStringLiteral("playlistRow0"))
                     ->findChild<QQuickItem *>(QStringLiteral("playlistRowMark"))
                     ->property("checked")
                     .toBool());
    QVERIFY(sheet->property("opened").toBool());
    platform::MessageBarHost::instance().dismiss();
}

// The lyrics sheet over the lyrics database faked on loopback: an answer that is not JSON and one
// far past the size cap both end as "No lyrics found"; a synced record then shows its lines, and
// a tapped line seeks the engine to it.
void AudioPlayerScreenTest::lyricsSheetShowsWhatTheServerSent()
{
    testsupport::ScriptedHttpServer server;
    QVERIFY(server.listen());
    // Replaces the closed port that init() has set. It needs no undoing here, because init() sets
    // the address again before the next case.
    platform::ServiceHosts::instance().setBaseUrl(QString::fromLatin1(audio::AudioLyricsService::kLrclibService), server.url("/"));
    platform::HttpClient http;
    // Its remembered outcomes in a store of its own: a lookup an earlier test's screen started (against
    // the closed port) may still end during this one and remember its failure in the shared store.
    platform::PrefsStore lyricsPrefs;
    audio::AudioLyricsService lyrics(http, &lyricsPrefs);
    // The screens shown from here on ask this service.
    m_lyrics = library::lyricsOf(lyrics);
    // The lookup refers to the service, which is a local of this test. The guard is declared after
    // the service and so runs first, and no later screen can ask a service that is gone.
    const auto resetService = qScopeGuard([this] { m_lyrics.reset(); });
    // Both answers arrive with a status of success and differ only in what is wrong with them:
    // JSON that breaks off in the middle, and a web page in place of JSON. Neither may show as an
    // error or as lyrics.
    server.serve("/api/get", testsupport::ScriptedResponse::ok("{\"syncedLyrics\": [00:01", "application/json"));
    server.serve("/api/search", testsupport::ScriptedResponse::ok("<html>busy</html>", "text/html"));

    const QString song = file(QStringLiteral("Band - Tune.mp3"));
    m_tags.insert(song, AudioMetadata{QStringLiteral("Tune"), QStringLiteral("Band"), std::nullopt, std::nullopt});
    QQuickWindow window;
    window.resize(700, 900); // tall: no side panel behind the sheet
    std::unique_ptr<QObject> page = showScreen(window, song);
    QVERIFY(page);
    QTRY_COMPARE(page->findChild<QQuickItem *>(QStringLiteral("trackTitle"))->property("text").toString(), QStringLiteral("Tune"));
    testsupport::click(&window, page->findChild<QQuickItem *>(QStringLiteral("lyricsButton")));
    QQuickItem *header = nullptr;
    QTRY_VERIFY((header = testsupport::findItem(window.contentItem(), QStringLiteral("lyricsHeaderLine"))) && header->isVisible());
    QCOMPARE(header->property("text").toString(), QStringLiteral("Band · Tune"));
    // Returns an empty text while the notice is missing or hidden, so waiting for its wording also
    // waits for it to be seen.
    const auto noticeTitle = [&] {
        QQuickItem *title = testsupport::findItem(window.contentItem(), QStringLiteral("lyricsNoticeTitle"));
        return title && title->isVisible() ? title->property("text").toString() : QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(noticeTitle(), QStringLiteral("No lyrics found"), 15000);
    QVERIFY(server.requestCount("/api/get") >= 1);

    // A body far past the cap: cut off, found nothing.
    auto huge = testsupport::ScriptedResponse::ok(QByteArray(64 * 1024, ' '), "application/json");
    huge.repeatBodyTo = qint64(64) * 1024 * 1024;
    server.serve("/api/get", huge);
    server.serve("/api/search", huge);
    server.clearRequests();
    testsupport::click(&window, testsupport::findItem(window.contentItem(), QStringLiteral("lyricsRetry")));
    // The notice already reads "No lyrics found" from the first round, so its text alone proves
    // nothing. The requests were cleared before the click, and a new one has to come in before the
    // notice is looked at again.
    QTRY_VERIFY_WITH_TIMEOUT(server.requestCount("/api/get") >= 1, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(noticeTitle(), QStringLiteral("No lyrics found"), 15000);

    // A complete record with both plain and timed lyrics. The timed lines stand at 1 s and 3 s, so
    // a tap on the second has a target that can be told from the start of the song.
    const QByteArray record = QJsonDocument(QJsonObject{{QStringLiteral("trackName"), QStringLiteral("Tune")},
                                                        {QStringLiteral("artistName"), QStringLiteral("Band")},
                                                        {QStringLiteral("albumName"), QStringLiteral("Live")},
                                                        {QStringLiteral("duration"), 200},
                                                        {QStringLiteral("plainLyrics"), QStringLiteral("first\nsecond")},
                                                        {QStringLiteral("syncedLyrics"), QStringLiteral("[00:01.00]first\n[00:03.00]second")}})
                                  .toJson();
    server.serve("/api/get", testsupport::ScriptedResponse::ok(record, "application/json"));
    // The sheet is still open, and the refresh has to ask the server again and not repeat the
    // remembered failure.
    testsupport::click(&window, testsupport::findItem(window.contentItem(), QStringLiteral("lyricsRefresh")));
    QQuickItem *second = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((second = testsupport::findItem(window.contentItem(), QStringLiteral("lyricLine1"))) && second->isVisible(),
                             15000);
    QCOMPARE(testsupport::findItem(second, QStringLiteral("lyricLineText"))->property("text").toString(), QStringLiteral("second"));
    testsupport::click(&window, second);
    run(0);
    // The second line is stamped 00:03.00, so the engine has to stand at 3000 ms.
    QTRY_COMPARE(m_manager->position(), qint64(3000));
}

// The wide player's lyrics panel over the lyrics database faked on loopback: what it asks carries
// the song's title and artist tags, never the file's name standing in for a missing one. A file
// with no title tag is not looked up at all; one with a title but no artist tag is asked by its
// title alone.
void AudioPlayerScreenTest::lyricsPanelSendsOnlyTheTags_data()
{
    QTest::addColumn<QString>("titleTag");
    QTest::addColumn<QString>("artistTag");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("sent");
    // The header may fall back on the parts of the file name, while the request may not: "Band"
    // and "Tune" are shown here, but nothing is sent. An empty last column means that no request
    // is expected.
    QTest::addRow("no tags") << QString() << QString() << QStringLiteral("Band · Tune") << QString();
    // The single hyphen is a mark for the test, not a title: it makes the tags count as
    // unreadable. The long dash two rows further down is a real title tag that says nothing.
    QTest::addRow("unreadable tags") << QStringLiteral("-") << QString() << QStringLiteral("Band · Tune") << QString();
    QTest::addRow("a blank title tag") << QStringLiteral(" \t ") << QString() << QStringLiteral("Band · Tune") << QString();
    QTest::addRow("a dash for a title") << QStringLiteral("—") << QString() << QStringLiteral("Band · Band - Tune") << QString();
    QTest::addRow("an artist tag only") << QString() << QStringLiteral("Nova Reyes") << QStringLiteral("Nova Reyes · Tune") << QString();
    QTest::addRow("a title tag only") << QStringLiteral("Paper Boats") << QString() << QStringLiteral("Band · Paper Boats")
                                      << QStringLiteral("Paper Boats");
    // The last column is one text that has to appear among the values sent. Here it is the artist,
    // since the row before it already covers the title.
    QTest::addRow("both tags") << QStringLiteral("Paper Boats") << QStringLiteral("Nova Reyes")
                               << QStringLiteral("Nova Reyes · Paper Boats") << QStringLiteral("Nova Reyes");
}

void AudioPlayerScreenTest::lyricsPanelSendsOnlyTheTags()
{
    QFETCH(QString, titleTag);
    QFETCH(QString, artistTag);
    QFETCH(QString, header);
    QFETCH(QString, sent);
    testsupport::ScriptedHttpServer server;
    QVERIFY(server.listen());
    platform::ServiceHosts::instance().setBaseUrl(QString::fromLatin1(audio::AudioLyricsService::kLrclibService), server.url("/"));
    platform::HttpClient http;
    platform::PrefsStore lyricsPrefs;
    audio::AudioLyricsService lyrics(http, &lyricsPrefs);
    // The screens shown from here on ask this service.
    m_lyrics = library::lyricsOf(lyrics);
    const auto resetService = qScopeGuard([this] { m_lyrics.reset(); });
    // The server finds nothing in either place, so a lookup that is made runs through both its
    // requests and ends as not found, the same end as for a song that is not looked up.
    server.serve("/api/get", testsupport::ScriptedResponse::withStatus(404));
    server.serve("/api/search", testsupport::ScriptedResponse::ok("[]", "application/json"));

    // The file name says "Band - Tune"; the tags as the tag reader would give them.
    const QString song = file(QStringLiteral("Band - Tune.mp3"));
    audio::FileTags tags;
    // Only the fields that a row fills are set. A tag that is absent is thereby kept apart from
    // one that is there but blank, like the row with blanks and a tab.
    tags.readable = titleTag != QStringLiteral("-");
    if (!titleTag.isEmpty() && tags.readable)
        tags.title = titleTag;
    if (!artistTag.isEmpty())
        tags.artist = artistTag;
    // The tags go through the program's own combining step and are not written as finished
    // metadata, because that step is where the file name comes in for missing tags.
    m_tags.insert(song, audio::AudioMetadataService::combine(song, tags));

    QQuickWindow window;
    window.resize(1280, 720);
    std::unique_ptr<QObject> page = showScreen(window, song);
    QVERIFY(page);
    QQuickItem *panel = nullptr;
    QTRY_VERIFY((panel = testsupport::findItem(window.contentItem(), QStringLiteral("inlinePlayerLyrics"))) && panel->isVisible());
    // The panel's own lookup object is read, so the header and the outcome are those of the view
    // on the screen.
    auto *lookup = panel->property("lookup").value<QObject *>();
    QVERIFY(lookup);
    QTRY_COMPARE(lookup->property("headerLine").toString(), header);
    // Only rows that expect a request wait for one. The others go straight on to the outcome, and
    // the check below finds that no values were sent.
    if (!sent.isEmpty())
        QTRY_VERIFY_WITH_TIMEOUT(!server.requests().isEmpty(), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(lookup->property("view").toInt(), int(library::LyricsLookupState::NotFound), 15000);
    run(0);

    // Collects the parameters of all the requests as "name=value". They are decoded first, so that
    // a title with a space can be compared as it is written in the table.
    QStringList values;
    for (const testsupport::RecordedRequest &request : server.requests()) {
        const QUrl asked(QString::fromLatin1(request.path));
        for (const auto &[name, value] : QUrlQuery(asked).queryItems(QUrl::FullyDecoded))
            values.append(name + u'=' + value);
    }
    if (sent.isEmpty()) {
        QVERIFY2(values.isEmpty(), qPrintable(values.join(QStringLiteral(", "))));
        return;
    }
    QVERIFY2(values.join(u'\n').contains(sent), qPrintable(values.join(QStringLiteral(", "))));
    for (const QString &value : std::as_const(values)) {
        // "Band" and "Tune" occur in the file name and in none of the tags, so finding either in a
        // value would mean that the file name had been sent.
        QVERIFY2(!value.contains(QStringLiteral("Band")) && !value.contains(QStringLiteral("Tune")), qPrintable(value));
        // Besides the words themselves, the kinds of values are limited to title, artist, length
        // and a free search. A new parameter has to be added here on purpose.
        QVERIFY2(value.startsWith(QStringLiteral("track_name=")) || value.startsWith(QStringLiteral("artist_name="))
                     || value.startsWith(QStringLiteral("duration=")) || value.startsWith(QStringLiteral("q=")),
                 qPrintable(value));
    }
}

// Nothing stored: a wide player shows the lyrics panel on the left (where the text starts). "Player
// only" stores "off" and no side, then "Panel on right" stores "right"; the next player shows no
// panel, and the queue then sits on the right. A tall window has no menu and no panel.
void AudioPlayerScreenTest::largeScreenLayoutIsStored()
{
    const QString song = file(QStringLiteral("Band - Tune.mp3"));
    QQuickWindow window;
    window.resize(1280, 720);
    {
        // The page lives in an inner block, so it is destroyed before the next showScreen()
        // replaces the QML engine that it came from. The preferences stay, and that is what the
        // second player reads.
        std::unique_ptr<QObject> page = showScreen(window, song);
        QVERIFY(page);
        auto *panel = page->findChild<QQuickItem *>(QStringLiteral("playerSidePanel"));
        QTRY_VERIFY(panel->isVisible());
        QCOMPARE(panel->x(), 0.0);
        QTRY_VERIFY(testsupport::findItem(panel, QStringLiteral("inlinePlayerLyrics")));
        QQuickItem *column = page->findChild<QQuickItem *>(QStringLiteral("playerColumn"));
        QCOMPARE(column->x(), panel->width());
        QCOMPARE(panel->width() + column->width(), 1280.0);
        // The panel takes 5 of 11 parts of the width: 1280 * 5 / 11 is about 581.8. A difference
        // of less than one pixel is allowed for rounding, while the two widths together must make
        // exactly 1280.
        QVERIFY(qAbs(panel->width() - 1280.0 * 5 / 11) < 1);
        auto *button = page->findChild<QQuickItem *>(QStringLiteral("layoutMenuButton"));
        QVERIFY(button->isVisible());
        // Opens the menu with a real click, waits until the entry has been laid out, and raises
        // its signal. The signal alone does not close the menu, so it is closed by hand and waited
        // for; otherwise it would lie over the button at the next choice.
        const auto choose = [&](const char *name) {
            testsupport::click(&window, button);
            QQuickItem *entry = nullptr;
            QTRY_VERIFY((entry = testsupport::findItem(window.contentItem(), QString::fromLatin1(name))) && entry->isVisible()
                        && entry->width() > 0);
            QVERIFY(QMetaObject::invokeMethod(entry, "triggered"));
            auto *menu = page->findChild<QObject *>(QStringLiteral("layoutMenu"));
            QVERIFY(QMetaObject::invokeMethod(menu, "close"));
            QTRY_VERIFY(!menu->property("visible").toBool());
        };
        choose("layoutPlayerOnly");
        QTRY_VERIFY(!panel->isVisible());
        QCOMPARE(column->width(), 1280.0);
        // A side never chosen is not written, so that it keeps following the language.
        QCOMPARE(m_prefs->getString(QStringLiteral("audio_player_large_screen_panel_v1")), std::optional<QString>(QStringLiteral("off")));
        QCOMPARE(m_prefs->getString(QStringLiteral("audio_player_large_screen_panel_side_v1")), std::optional<QString>());
        choose("layoutPanelRight");
        // Choosing a side while the panel is off stores the side only. It does not bring the panel
        // back, now or for the next player.
        QCOMPARE(m_prefs->getString(QStringLiteral("audio_player_large_screen_panel_v1")), std::optional<QString>(QStringLiteral("off")));
        QCOMPARE(m_prefs->getString(QStringLiteral("audio_player_large_screen_panel_side_v1")),
                 std::optional<QString>(QStringLiteral("right")));
        QVERIFY(!panel->isVisible());
    }
    {
        std::unique_ptr<QObject> page = showScreen(window, song);
        auto *panel = page->findChild<QQuickItem *>(QStringLiteral("playerSidePanel"));
        QVERIFY(!panel->isVisible());
        auto *state = qobject_cast<AudioPlayerScreenState *>(page->property("playerState").value<QObject *>());
        QVERIFY(state);
        // Choosing the queue turns the panel on again. It appears on the right, since the side
        // stored by the first player still holds.
        state->applyLargeScreenLayout(AudioPlayerScreenState::LayoutQueue);
        QTRY_VERIFY(panel->isVisible());
        QCOMPARE(panel->x() + panel->width(), 1280.0);
        QQuickItem *count = nullptr;
        QTRY_VERIFY((count = testsupport::findItem(panel, QStringLiteral("inlineQueueCount"))));
        QCOMPARE(count->property("text").toString(), QStringLiteral("Up next · 1"));
        // A stored value that is no value's name falls back to lyrics on the side the text starts on.
        m_prefs->setString(QStringLiteral("audio_player_large_screen_panel_v1"), QString());
        m_prefs->setString(QStringLiteral("audio_player_large_screen_panel_side_v1"), QStringLiteral("middle"));
        // Reads the preferences again at once, which saves opening a third player just to see how
        // unknown values are taken.
        state->loadLargeScreenLayout();
        QCOMPARE(state->largeScreenPanel(), int(AudioPlayerScreenState::PanelLyrics));
        QCOMPARE(state->largeScreenPanelSide(), int(AudioPlayerScreenState::SideLeading));
    }
    // 700x900 is higher than wide, so the layout choice does not apply: neither the menu button
    // nor the panel may show, whatever is stored.
    QQuickWindow tall;
    tall.resize(700, 900);
    std::unique_ptr<QObject> page = showScreen(tall, song);
    QVERIFY(!page->findChild<QQuickItem *>(QStringLiteral("layoutMenuButton"))->isVisible());
    QVERIFY(!page->findChild<QQuickItem *>(QStringLiteral("playerSidePanel"))->isVisible());
}

// Expands to the main() that runs the slots. It needs only the class declaration, so a method may
// be defined after it.
QTEST_MAIN(AudioPlayerScreenTest)
// The download button of an online track: tapped while five other downloads run, the track waits
// with no progress of its own, and the button shows a spinning ring instead of an empty slot.
void AudioPlayerScreenTest::waitingDownloadSpinsOnTheDownloadButton()
{
    // Starts over with a new engine, so that the online track played below is the first thing it
    // starts.
    makeManager();
    // Holds the downloads back. Each resolve waits for this to be completed, so the five in front
    // stay busy for as long as the test wants, without any network.
    platform::Completion<int> held;
    library::UrlAudioDownloader downloader(
        {.prefs = m_prefs.get(), .resolve = [&held](QString) -> QCoro::Task<audio::ResolvedAudio> {
             auto wait = held.wait();
             co_await wait;
             // Once released, a held download ends with an error and not with an address, so it
             // does not go on to fetch anything.
             throw std::runtime_error("released");
         }});
    m_downloader = &downloader;
    // Runs before the completion and the downloader are destroyed, as it is declared after them.
    // The waiting coroutines refer to both, so they have to be let go and given a turn to end
    // first.
    auto reset = qScopeGuard([&] {
        held.complete(0);
        run(0);
    });
    // Five downloads fill the places that may run at the same time, which leaves the next one
    // waiting in line.
    for (int i = 0; i < 5; ++i)
        downloader.enqueueTrack(audio::LibraryTrack::directUrl(QStringLiteral("http://127.0.0.1:9/busy%1.mp3").arg(i)));
    run(0);
    const audio::LibraryTrack online = audio::LibraryTrack::directUrl(QStringLiteral("http://127.0.0.1:9/tune.mp3"));
    m_manager->runner().playTracks({online}, 0);
    run(0);

    QQuickWindow window;
    window.resize(1280, 720);
    // With an empty song the page gets no file and no list, and shows the online track that the
    // engine already plays.
    std::unique_ptr<QObject> page = showScreen(window, QString());
    QVERIFY(page);
    QQuickItem *button = page->findChild<QQuickItem *>(QStringLiteral("shareAction"));
    QQuickItem *ring = page->findChild<QQuickItem *>(QStringLiteral("shareActionRing"));
    QVERIFY(button && ring);
    QTRY_VERIFY(button->isVisible());
    QVERIFY(!ring->isVisible());
    testsupport::click(&window, button);
    run(0);
    // A waiting track has no progress entry at all, which is not the same as a progress of zero.
    // The ring has to spin in that case and not stand at an empty mark.
    QVERIFY(!downloader.progressFor(online.id()));
    QTRY_VERIFY(ring->isVisible());
    QVERIFY(!button->isVisible());
    QVERIFY(ring->property("progressState").value<QObject *>()->property("spinning").toBool());
}

#include "audioplayerscreentest.moc"
