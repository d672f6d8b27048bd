/*
 * Starts a fresh engine for a test row, scripts how its fake players and tags answer through
 * m_script and m_tags, starts a queue through runner(), and then moves virtual time forward with
 * run(ms). Scripts, tags and stored preferences have to be in place before the play call or
 * makeManager() that reads them, and a run(0) normally follows watch() so that pending coroutine
 * steps can finish. Results are read from the queue and feed state, from signal spies, and from
 * the call logs of the main player, main(), and of the second one, m_made.at(1). The cover tests
 * near the end work with real files and a local HTTP server, so they poll in real time while
 * calling run(0) in between.
 */
#include "audio/audiometadataservice.h"
#include "audio/fakeaudioengine.h"
#include "audio/prebuffercache.h"
#include "audio/sleeptimerservice.h"
#include "audio/widgetaudiosyncservice.h"
#include "platform/datawipe.h"
#include "platform/httpclient.h"
#include "platform/securestore.h"
#include "storage/install.h"
#include "storage/storageservice.h"
#include "support/mediafixtures.h"
#include "support/recordingwidgetstore.h"
#include "support/scriptedhttpserver.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using audio::AudioManager;
using audio::AudioMetadata;
using audio::AudioRepeatMode;
using audio::MediaItem;
using audio::LibraryTrack;
using platform::FakeMediaPlayer;
using platform::MediaSource;
using platform::ProcessingState;

using testsupport::watch;

// The engine over scripted players in virtual time: loading and its retries, the duration clips,
// the queue rules (next, previous, shuffle, repeat, auto-advance, rollback) and the stored modes.
class AudioManagerTest : public QObject, private testsupport::FakeAudioEngine {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void effectiveDuration_data();
    void effectiveDuration();
    void overrideOnlyShrinks();
    void seekIsClamped_data();
    void seekIsClamped();
    void fileHeaderClip_data();
    void fileHeaderClip();
    void catalogueClip_data();
    void catalogueClip();
    void sourceLengthRefinedByTheShorterPlayer();
    void repeatOneRestartsEveryPassAtTheClip();
    void threeWaysOfOpeningAFile();
    void stopDuringThePauseBetweenAttemptsLeavesThePlayerAlone();
    void startIndexIsClamped_data();
    void startIndexIsClamped();
    void shufflePickAvoidsRecentItems();
    void previousRestartsFromFourSeconds_data();
    void previousRestartsFromFourSeconds();
    void previousAtTheStart_data();
    void previousAtTheStart();
    void endOfQueue_data();
    void endOfQueue();
    void autoAdvanceGivesUpAfterTenAttempts();
    void failedJumpRestoresTheQueue();
    void firstStartFailureKeepsTheNewQueue();
    void sameTrackShortcutKeepsTheQueue();
    void onlineTrackPlays();
    void stopKeepsTheQueueAndBlocksCompletion();
    void repeatCycleIsStored();
    void shuffleOffClearsTheHistory();
    void autoMixSwitchedOnOnce_data();
    void autoMixSwitchedOnOnce();
    void prebufferFolderIsPurgedUnderTheTempRoot();
    void publishedItemsAndControls();
    void sleepTimerCountsDownAndPauses();
    void sleepTimerAtTheEndOfTheTrack();
    void widgetTimes_data();
    void widgetTimes();
    void syncReachesTheWidgetStore();
    void crossfadeRamp_data();
    void crossfadeRamp();
    void crossfadeStartsInTheLastTenSeconds_data();
    void crossfadeStartsInTheLastTenSeconds();
    void crossfadeHandsTheNextItemToTheMainPlayer();
    void pauseDuringTheRampPausesBoth();
    void lastItemNeverCrossfades();
    void titleFromAWindowsPath();
    void moveQueueItem_data();
    void moveQueueItem();
    void queueAdditions();
    void artSourcesInOrder_data();
    void artSourcesInOrder();
    void catalogueIsAskedByTheTagsOnly_data();
    void catalogueIsAskedByTheTagsOnly();
    void playerErrorReloadsTheFile();
    void choiceDuringTheHandoffWins();
    void artChainOnRealFiles();
    void playedThenLockedSongLeavesNoCover();
    void missingArtLinkIsAskedAgain();
    void coversOfBeforeAreGoneAfterTheWipe();

private:
    void customize(AudioManager::Services &services) override;

    // What the stubbed length catalogue answers; while unset it knows no track.
    std::optional<audio::TrackDurationLookup> m_catalogue;
    // The picture the stubbed catalogue answers; while unset it has none.
    std::optional<QByteArray> m_catalogueArt;
    // Counts the calls of the artwork stub, so a test can tell "asked and got nothing" from "not
    // asked at all".
    int m_artLookups = 0;
    // What the catalogue was asked, as "artist|title".
    QStringList m_artAsked;
    // Counts the calls of the track length stub, separately from the artwork one.
    int m_lookups = 0;
    // The shuffle pick's draw while set; else the secure source.
    std::function<int(int count)> m_shuffleDraw;
    platform::HttpClient m_http;
    // Path of the image used as the last resort for a cover. It is empty unless a test sets it,
    // and it is read when an engine is built, not later.
    QString m_logoAsset;
};

// Qt Test calls this before each data row as well as before each plain test, so rows do not share
// an engine. The stub answers and counters are cleared before the engine starts, so it cannot pick
// up those of the previous row.
void AudioManagerTest::init()
{
    m_catalogue.reset();
    m_catalogueArt.reset();
    m_lookups = 0;
    m_artLookups = 0;
    m_artAsked.clear();
    m_shuffleDraw = nullptr;
    startEngine(QStringLiteral("audiomanager"));
}

// Qt Test runs this after a failed check too, so a QCOMPARE that returns early does not leave an
// engine running into the next row.
void AudioManagerTest::cleanup() { stopEngine(); }

// Supplies the services that would otherwise reach out of the test. The lambdas read the members
// at the time of the call, so a test may set m_catalogue, m_catalogueArt or m_shuffleDraw on a
// running engine. The logo path is different: it is copied here, so a changed m_logoAsset takes
// effect only after another makeManager().
void AudioManagerTest::customize(AudioManager::Services &services)
{
    services.http = &m_http;
    services.appLogoAsset = m_logoAsset;
    // The draw gets the number of candidates and returns a position among them, from 0 to count -
    // 1; bounded() leaves out its upper limit in the same way.
    services.shuffleDraw = [this](int count) {
        return m_shuffleDraw ? m_shuffleDraw(count) : int(QRandomGenerator::system()->bounded(quint32(count)));
    };
    // The body awaits nothing, so the references to artist and title are used up before the caller
    // goes on and cannot dangle.
    services.fetchArtwork = [this](const QString &artist, const QString &title) -> QCoro::Task<std::optional<QByteArray>> {
        ++m_artLookups;
        m_artAsked.append(artist + u'|' + title);
        co_return m_catalogueArt;
    };
    services.fetchTrackDurationScored = [this](const QString &, const QString &) -> QCoro::Task<std::optional<audio::TrackDurationLookup>> {
        ++m_lookups;
        co_return m_catalogue;
    };
}

void AudioManagerTest::effectiveDuration_data()
{
    QTest::addColumn<qint64>("playerMs");    // -1: the player knows none
    QTest::addColumn<qint64>("overrideMs");  // -1: none set
    QTest::addColumn<qint64>("effectiveMs"); // -1: none
    QTest::addRow("override shorter") << qint64(300000) << qint64(200000) << qint64(200000);
    QTest::addRow("no override") << qint64(300000) << qint64(-1) << qint64(300000);
    // Zero means "no override", not a track of no length, so the player's 300000 stands.
    QTest::addRow("zero override") << qint64(300000) << qint64(0) << qint64(300000);
    // With no length from the player there is nothing to compare against, and the override counts
    // alone.
    QTest::addRow("player unknown") << qint64(-1) << qint64(200000) << qint64(200000);
    // The shorter of the two wins: an override of 400000 over a 300000 track leaves 300000.
    QTest::addRow("override longer") << qint64(300000) << qint64(400000) << qint64(300000);
    QTest::addRow("neither") << qint64(-1) << qint64(-1) << qint64(-1);
}

// Checks how the player's length and the override combine into one length. m_script->fallback
// answers for files without an entry of their own in m_script->sources, and that is how the single
// file here gets its length.
void AudioManagerTest::effectiveDuration()
{
    QFETCH(qint64, playerMs);
    QFETCH(qint64, overrideMs);
    QFETCH(qint64, effectiveMs);
    m_script->fallback.durationMs = playerMs > 0 ? std::optional<qint64>(playerMs) : std::nullopt;
    watch(m_manager->runner().playPlaylist({file(QStringLiteral("a.mp3"))}, 0));
    run(0);
    QCOMPARE(main().processingState(), ProcessingState::Ready);
    // The spy starts after the load, so it records only what setting the override announces.
    QSignalSpy durations(m_manager.get(), &AudioManager::durationChanged);
    if (overrideMs >= 0)
        m_manager->durationClip().setDurationOverride(overrideMs);
    // An unknown length is an empty optional; value_or turns it into the -1 the data rows use for
    // "none".
    QCOMPARE(m_manager->durationClip().effectiveDurationValue().value_or(-1), effectiveMs);
    // The signal carries the resulting length, not the override handed in: 400000 over 300000
    // announces 300000. It also has to fire when the result stays the same, as with a zero
    // override, since last() needs at least one recorded signal.
    if (overrideMs >= 0)
        QCOMPARE(durations.last().first().toLongLong(), effectiveMs);
}

// Walks one override through its rules on a 300000 track: 200000 is taken, 250000 is ignored
// because it is longer than the one in force, 150000 is taken, and 0 removes it so that the full
// 300000 returns.
void AudioManagerTest::overrideOnlyShrinks()
{
    m_script->fallback.durationMs = 300000;
    watch(m_manager->runner().playPlaylist({file(QStringLiteral("a.mp3"))}, 0));
    run(0);
    m_manager->durationClip().setDurationOverride(200000);
    m_manager->durationClip().setDurationOverride(250000);
    QCOMPARE(m_manager->durationClip().effectiveDurationValue(), std::optional<qint64>(200000));
    m_manager->durationClip().setDurationOverride(150000);
    QCOMPARE(m_manager->durationClip().effectiveDurationValue(), std::optional<qint64>(150000));
    m_manager->durationClip().setDurationOverride(0);
    QCOMPARE(m_manager->durationClip().effectiveDurationValue(), std::optional<qint64>(300000));
    // Gives the next load an override to drop; without it the checks after the load would pass
    // even if overrides were carried over.
    m_manager->durationClip().setDurationOverride(100000);
    QSignalSpy durations(m_manager.get(), &AudioManager::durationChanged);
    // A new load starts without the override.
    watch(m_manager->runner().playPlaylist({file(QStringLiteral("b.mp3"))}, 0));
    run(0);
    QCOMPARE(m_manager->durationClip().effectiveDurationValue(), std::optional<qint64>(300000));
    // Between the two files the length is announced as -1, unknown, so a listener does not go on
    // showing the 100000 of the old one while the new one loads.
    QVERIFY(durations.contains(QList<QVariant>{qint64(-1)}));
    QCOMPARE(durations.last().first().toLongLong(), qint64(300000));
}

// A target is held between zero and the effective length, which is the clipped one when an
// override is set: 500000 on a 300000 track clipped to 200000 becomes 200000. With no known length
// there is no upper limit and the target goes through as given.
void AudioManagerTest::seekIsClamped_data()
{
    QTest::addColumn<qint64>("playerMs");
    QTest::addColumn<qint64>("overrideMs");
    QTest::addColumn<qint64>("targetMs");
    QTest::addColumn<qint64>("seekMs");
    QTest::addRow("below zero") << qint64(300000) << qint64(-1) << qint64(-3000) << qint64(0);
    QTest::addRow("past the clipped end") << qint64(300000) << qint64(200000) << qint64(500000) << qint64(200000);
    QTest::addRow("length unknown") << qint64(-1) << qint64(-1) << qint64(500000) << qint64(500000);
}

void AudioManagerTest::seekIsClamped()
{
    QFETCH(qint64, playerMs);
    QFETCH(qint64, overrideMs);
    QFETCH(qint64, targetMs);
    QFETCH(qint64, seekMs);
    m_script->fallback.durationMs = playerMs > 0 ? std::optional<qint64>(playerMs) : std::nullopt;
    watch(m_manager->runner().playPlaylist({file(QStringLiteral("a.mp3"))}, 0));
    run(0);
    if (overrideMs > 0)
        m_manager->durationClip().setDurationOverride(overrideMs);
    // Drops the calls made by loading, so the comparison below can demand that the seek is the
    // only call. No run() follows the seek, because the player is asked within the call itself.
    main().clearCalls();
    m_manager->seek(targetMs);
    QCOMPARE(main().calls(), QStringList{QStringLiteral("seek %1").arg(seekMs)});
}

// The limit is 1.2 times the length in the file's tags: 1.2 x 180000 = 216000. A measured length
// of exactly 216000 is already clipped, and 215000 is left alone.
void AudioManagerTest::fileHeaderClip_data()
{
    QTest::addColumn<qint64>("engineMs");
    QTest::addColumn<bool>("clipped");
    QTest::addRow("215 s is under 1.2 times 180 s") << qint64(215000) << false;
    QTest::addRow("216 s is clipped to 180 s") << qint64(216000) << true;
}

// Compares the length the player measures with the one read from the file, then checks that a
// clipped item really ends at its clip. Only the first file has a script of its own; the second
// uses the fallback.
void AudioManagerTest::fileHeaderClip()
{
    QFETCH(qint64, engineMs);
    QFETCH(bool, clipped);
    const QString first = file(QStringLiteral("long.mp3"));
    const QString second = file(QStringLiteral("next.mp3"));
    // The last value is the length from the file itself, 180 s, against which the player's figure
    // is judged.
    m_tags.insert(first, AudioMetadata{QStringLiteral("Long"), {}, std::nullopt, 180000});
    FakeMediaPlayer::SourceScript script;
    script.durationMs = engineMs;
    m_script->sources.insert(first, script);
    watch(m_manager->runner().playPlaylist({first, second}, 0));
    run(0);
    QCOMPARE(m_manager->durationClip().effectiveDurationValue(), std::optional<qint64>(clipped ? 180000 : engineMs));
    // The unclipped row has no early end to check, so it stops here.
    if (!clipped)
        return;
    QSignalSpy index(m_manager.get(), &AudioManager::currentIndexChanged);
    // The clip ends the item 200 ms before the clipped length, at 180000 - 200 = 179800. From
    // 179600 the first 100 ms reach 179700 and must change nothing; the next 100 ms reach 179800
    // and move the queue on.
    main().jumpTo(179600);
    run(100); // 179.7 s
    QCOMPARE(m_manager->playQueue().currentIndex(), 0);
    run(100); // 179.8 s: the clip ends the item like its natural end
    run(0);
    QCOMPARE(m_manager->playQueue().currentIndex(), 1);
    // One signal only: the clip must not fire again while the next item is loading, or the queue
    // would skip an item.
    QCOMPARE(index.count(), 1);
    QCOMPARE(main().loadedTarget(), second);
}

// The ratio is catalogue length over source length, and a small one means the source holds much
// more than the song. Each refused row fails one condition only, so it shows which rule refused
// it.
void AudioManagerTest::catalogueClip_data()
{
    QTest::addColumn<qint64>("sourceMs");
    QTest::addColumn<qint64>("catalogueMs");
    QTest::addColumn<int>("score");
    QTest::addColumn<qint64>("effectiveMs");
    QTest::addColumn<int>("lookups");
    QTest::addRow("ratio 0.33 under 0.55: clipped") << qint64(600000) << qint64(200000) << 120 << qint64(200000) << 1;
    QTest::addRow("ratio 0.875 over 0.65: skipped") << qint64(240000) << qint64(210000) << 150 << qint64(240000) << 1;
    QTest::addRow("score 99: skipped") << qint64(600000) << qint64(200000) << 99 << qint64(600000) << 1;
    // Ratio 40000 / 80000 = 0.5 and score 200 would both pass, so the short source alone keeps the
    // catalogue from being asked. The last column is 0 here to tell this from an answer that was
    // fetched and then refused.
    QTest::addRow("80 s: not looked up") << qint64(80000) << qint64(40000) << 200 << qint64(80000) << 0;
    // The ratio, 29000 / 600000 or about 0.05, and the score would both allow a clip; the floor on
    // the catalogue's own length is what refuses it.
    QTest::addRow("catalogue under 30 s: skipped") << qint64(600000) << qint64(29000) << 200 << qint64(600000) << 1;
}

// Asks for the catalogue clip directly after the load. The stub answers whatever names it is
// given, so lengths and score alone decide the result.
void AudioManagerTest::catalogueClip()
{
    QFETCH(qint64, sourceMs);
    QFETCH(qint64, catalogueMs);
    QFETCH(int, score);
    QFETCH(qint64, effectiveMs);
    QFETCH(int, lookups);
    const QString song = file(QStringLiteral("video.mp4"));
    m_script->fallback.durationMs = sourceMs;
    m_catalogue = audio::TrackDurationLookup{catalogueMs, score, QStringLiteral("test catalogue")};
    watch(m_manager->runner().playPlaylist({song}, 0));
    run(0);
    m_manager->durationClip().maybeApplySoftDurationClip(QStringLiteral(" Artist "), song, QStringLiteral(" Song "));
    // The lookup is a coroutine, so its result is applied only once the pending steps have run.
    run(0);
    // The count covers the load and the direct request together: one lookup in total, or none for
    // the short source.
    QCOMPARE(m_lookups, lookups);
    QCOMPARE(m_manager->durationClip().effectiveDurationValue(), std::optional<qint64>(effectiveMs));
}

void AudioManagerTest::sourceLengthRefinedByTheShorterPlayer()
{
    const QString song = file(QStringLiteral("song.m4a"));
    m_script->fallback.durationMs = 150000;
    // A library track that claims 200 s, played from a file the player measures at 150 s.
    watch(m_manager->runner().playTracks({LibraryTrack::local(song, 200000)}, 0));
    run(0);
    run(1000);
    // Looks at the override itself. The effective length would be 150000 even with an override
    // left at 200000, since the shorter one wins, and so would prove nothing.
    QCOMPARE(m_manager->durationClip().durationOverride(), std::optional<qint64>(150000));
}

// An item clipped from 300 s to 180 s and repeated must go back to its start at the clip, not play
// on into the rest of the file.
void AudioManagerTest::repeatOneRestartsEveryPassAtTheClip()
{
    const QString song = file(QStringLiteral("padded.mp3"));
    m_tags.insert(song, AudioMetadata{QStringLiteral("Padded"), {}, std::nullopt, 180000});
    m_script->fallback.durationMs = 300000;
    m_manager->modes().setRepeatMode(AudioRepeatMode::One);
    watch(m_manager->runner().playPlaylist({song}, 0));
    run(0);
    QCOMPARE(m_manager->durationClip().effectiveDurationValue(), std::optional<qint64>(180000));
    // Two passes show that the end check works again after a restart. Each jump to 179600 plus 200
    // ms arrives at 179800, where the clip ends the item.
    for (int pass = 0; pass < 2; ++pass) {
        main().jumpTo(179600);
        run(200);
        // A position under one second means that playback began again from zero instead of running
        // past the clip.
        QVERIFY2(main().positionMs() < 1000, qPrintable(QString::number(main().positionMs())));
        QVERIFY(main().playing());
        // Plays a little of the new pass before the next jump, so that jump starts from ordinary
        // playback.
        run(1000);
    }
    QCOMPARE(m_manager->playQueue().currentIndex(), 0);
}

// Opening a file is tried as a path, then as a file URL, then through the demuxer, with a growing
// pause between tries. The script makes the first two kinds fail. The tries fall at 0, 200 and 600
// ms, so the checks at 100 and 250 ms find the task still waiting and the one at 650 ms finds it
// done.
void AudioManagerTest::threeWaysOfOpeningAFile()
{
    const QString song = file(QStringLiteral("stubborn.flac"));
    m_script->sources.insert(song, FakeMediaPlayer::SourceScript{180000, 0, 0, {MediaSource::Kind::FilePath, MediaSource::Kind::FileUrl}});
    auto outcome = watch(m_manager->runner().playPlaylist({song}, 0));
    run(100);
    QVERIFY(!outcome->done); // waiting 200 ms after the first failure
    run(150);
    QVERIFY(!outcome->done); // then 400 ms after the second
    run(400);
    QVERIFY(outcome->done);
    QVERIFY(outcome->error.isEmpty());
    // The number after @ in the log is the position the load starts from; here each try starts at
    // 0.
    QStringList loads = main().calls().filter(QStringLiteral("load "));
    QCOMPARE(loads, QStringList({QStringLiteral("load path %1 @0").arg(song),
                                 QStringLiteral("load fileurl %1 @0").arg(QUrl::fromLocalFile(song).toString()),
                                 QStringLiteral("load demuxer %1 @0").arg(song)}));
    QVERIFY(main().playing());

    // A file that no way opens fails with the last error, after three tries.
    m_script->sources[song].failingKinds.append(MediaSource::Kind::FileDemuxer);
    QSignalSpy failed(m_manager.get(), &AudioManager::advanceFailed);
    // Starting at index 1 shows that the failure signal names the item that failed; with index 0 a
    // wrong default would look right.
    outcome = watch(m_manager->runner().playPlaylist({song, song}, 1));
    // Longer than the 600 ms after which the last of the three tries is made.
    run(1000);
    QVERIFY(outcome->done);
    QCOMPARE(outcome->error, QStringLiteral("Source error: cannot open"));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().toInt(), 1);
}

// A stop in the pause between two tries must cancel the rest of the load. Only the plain path
// fails in the script, so a second try would succeed and start sound after the user asked for
// silence.
void AudioManagerTest::stopDuringThePauseBetweenAttemptsLeavesThePlayerAlone()
{
    const QString song = file(QStringLiteral("broken.mp3"));
    m_script->sources.insert(song, FakeMediaPlayer::SourceScript{180000, 0, 0, {MediaSource::Kind::FilePath}});
    QSignalSpy failed(m_manager.get(), &AudioManager::advanceFailed);
    auto outcome = watch(m_manager->runner().playPlaylist({song}, 0));
    // 100 ms lies within the 200 ms pause that follows the first failure.
    run(100);
    QCOMPARE(main().calls().filter(QStringLiteral("load ")).size(), 1);
    watch(m_manager->stop());
    run(0);
    // Whatever the stop itself asked of the player is dropped here, so the empty log below speaks
    // only of the time after it.
    main().clearCalls();
    // Long enough for both remaining tries, had they not been cancelled.
    run(2000);
    QVERIFY(outcome->done);
    // The load ends as overtaken rather than as failed, which is why no advanceFailed follows.
    QVERIFY(outcome->stale);
    QCOMPARE(main().calls(), QStringList());
    QCOMPARE(failed.count(), 0);
}

// An index outside the list moves to the nearest end: for three files, -5 becomes 0 and 99 becomes
// 2. An empty list has no valid index; -1 in the last column then stands for "queue and player
// untouched".
void AudioManagerTest::startIndexIsClamped_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("index");
    QTest::addRow("below zero") << 3 << -5 << 0;
    QTest::addRow("past the end") << 3 << 99 << 2;
    QTest::addRow("inside") << 3 << 1 << 1;
    QTest::addRow("empty list: nothing") << 0 << 0 << -1;
}

void AudioManagerTest::startIndexIsClamped()
{
    QFETCH(int, count);
    QFETCH(int, start);
    QFETCH(int, index);
    QStringList files;
    for (int i = 0; i < count; ++i)
        files.append(file(QStringLiteral("%1.mp3").arg(i)));
    watch(m_manager->runner().playPlaylist(files, start));
    run(0);
    if (index < 0) {
        QCOMPARE(m_manager->playQueue().length(), 0);
        QVERIFY(main().calls().isEmpty());
        return;
    }
    QCOMPARE(m_manager->playQueue().currentIndex(), index);
    QCOMPARE(main().loadedTarget(), files.at(index));
}

// Follows the shuffle pick with a scripted draw over four items. The current item and the recent
// ones are taken out first, and the draw then picks by position among those left, not by queue
// index: from candidates 2 and 3, draw 1 gives item 3.
void AudioManagerTest::shufflePickAvoidsRecentItems()
{
    QStringList files;
    for (int i = 0; i < 4; ++i)
        files.append(file(QStringLiteral("s%1.mp3").arg(i)));
    QList<int> drawCounts;
    // One value for each expected pick. takeFirst() must not be called on an empty list, so the
    // three skips may ask for no more than three draws.
    QList<int> draws{0, 1, 0};
    m_shuffleDraw = [&](int count) {
        drawCounts.append(count);
        return draws.takeFirst();
    };
    m_manager->modes().setShuffleEnabled(true);
    watch(m_manager->runner().playPlaylist(files, 0));
    run(0);
    watch(m_manager->runner().skipToNext()); // candidates 1, 2, 3: the first
    run(0);
    QCOMPARE(m_manager->playQueue().currentIndex(), 1);
    watch(m_manager->runner().skipToNext()); // window 2 excludes 0 and 1: candidates 2, 3
    run(0);
    QCOMPARE(m_manager->playQueue().currentIndex(), 3);
    // The history holds the items that were left, oldest first, and not the one playing now.
    QCOMPARE(m_manager->playQueue().shuffleHistory(), QList<int>({0, 1}));
    watch(m_manager->runner().skipToNext()); // at 3 with history [0, 1]: only 2 is left
    run(0);
    QCOMPARE(m_manager->playQueue().currentIndex(), 2);
    // The draw is asked even when a single candidate remains, hence the final 1.
    QCOMPARE(drawCounts, QList<int>({3, 2, 1}));

    // Two items: always the other one.
    m_shuffleDraw = [](int count) { return count - 1; };
    watch(m_manager->runner().playPlaylist(files.mid(0, 2), 0));
    run(0);
    for (int expected : {1, 0, 1}) {
        watch(m_manager->runner().skipToNext());
        run(0);
        QCOMPARE(m_manager->playQueue().currentIndex(), expected);
    }
}

void AudioManagerTest::previousRestartsFromFourSeconds_data()
{
    QTest::addColumn<qint64>("positionMs");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("restarted");
    QTest::addRow("3.9 s: the previous item") << qint64(3900) << 0 << false;
    QTest::addRow("4.0 s: the same item again") << qint64(4000) << 1 << true;
}

// Going back early in an item changes to the previous one; from four seconds on, 4000 ms included,
// it rewinds the same one.
void AudioManagerTest::previousRestartsFromFourSeconds()
{
    QFETCH(qint64, positionMs);
    QFETCH(int, index);
    QFETCH(bool, restarted);
    watch(m_manager->runner().playPlaylist({file(QStringLiteral("a.mp3")), file(QStringLiteral("b.mp3"))}, 1));
    run(0);
    main().jumpTo(positionMs);
    main().clearCalls();
    watch(m_manager->runner().skipToPrevious());
    run(0);
    QCOMPARE(m_manager->playQueue().currentIndex(), index);
    // The two outcomes exclude each other: a rewind is a seek to zero without any load, and a
    // change of item is a load without that seek.
    QCOMPARE(main().calls().contains(QStringLiteral("seek 0")), restarted);
    QCOMPARE(main().calls().filter(QStringLiteral("load ")).isEmpty(), restarted);
}

void AudioManagerTest::previousAtTheStart_data()
{
    QTest::addColumn<int>("repeat");
    QTest::addColumn<int>("index");
    QTest::addRow("repeat off: nothing") << int(AudioRepeatMode::Off) << 0;
    QTest::addRow("repeat all: the last item") << int(AudioRepeatMode::All) << 2;
}

// Going back from the first item of three wraps to index 2 only when the whole queue repeats.
void AudioManagerTest::previousAtTheStart()
{
    QFETCH(int, repeat);
    QFETCH(int, index);
    m_manager->modes().setRepeatMode(AudioRepeatMode(repeat));
    watch(m_manager->runner().playPlaylist({file(QStringLiteral("a.mp3")), file(QStringLiteral("b.mp3")), file(QStringLiteral("c.mp3"))}, 0));
    run(0);
    watch(m_manager->runner().skipToPrevious());
    run(0);
    QCOMPARE(m_manager->playQueue().currentIndex(), index);
}

// The queue starts at its last item, index 1 of two, and what follows the natural end depends on
// the repeat mode alone.
void AudioManagerTest::endOfQueue_data()
{
    QTest::addColumn<int>("repeat");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("playing");
    QTest::addRow("repeat off: nothing plays next") << int(AudioRepeatMode::Off) << 1 << false;
    QTest::addRow("repeat all: back to the first") << int(AudioRepeatMode::All) << 0 << true;
    QTest::addRow("repeat one: the same item again") << int(AudioRepeatMode::One) << 1 << true;
}

void AudioManagerTest::endOfQueue()
{
    QFETCH(int, repeat);
    QFETCH(int, index);
    QFETCH(bool, playing);
    m_script->fallback.durationMs = 10000;
    m_manager->modes().setRepeatMode(AudioRepeatMode(repeat));
    QSignalSpy failed(m_manager.get(), &AudioManager::advanceFailed);
    watch(m_manager->runner().playPlaylist({file(QStringLiteral("a.mp3")), file(QStringLiteral("b.mp3"))}, 1));
    run(0);
    // Runs exactly to the end of the 10 s item; the 300 ms after it leave room for the end to be
    // handled and a next item to start.
    run(10000);
    run(300);
    QCOMPARE(m_manager->playQueue().currentIndex(), index);
    QCOMPARE(main().playing(), playing);
    // At most about 300 ms have passed since the end, so a position under a second shows a start
    // from the beginning.
    if (playing)
        QVERIFY(main().positionMs() < 1000);
    // Running out of items with repeat off is a normal end and must not be reported as a failure.
    QCOMPARE(failed.count(), 0);
}

// Auto-advance skips items that cannot start, but gives up after ten in a row so that a folder of
// missing files is not walked without limit. Twelve bad items are used so that the limit, not the
// end of the queue, stops it.
void AudioManagerTest::autoAdvanceGivesUpAfterTenAttempts()
{
    // The first item plays to its end; the twelve after it cannot be started.
    QStringList files{file(QStringLiteral("plays.mp3"))};
    for (int i = 1; i <= 12; ++i)
        files.append(file(QStringLiteral("gone%1.mp3").arg(i), false));
    m_script->fallback.durationMs = 6000;
    QSignalSpy failed(m_manager.get(), &AudioManager::advanceFailed);
    watch(m_manager->runner().playPlaylist(files, 0));
    run(0);
    // Qt Test fails the test if a message announced this way does not arrive, so these lines check
    // that the warnings are written. They must come before the run that produces them.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("gave up after 10 failed attempts")));
    for (int i = 1; i <= 10; ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("auto-advance to index %1 failed").arg(i)));
    run(6000);
    run(100);
    QList<int> indexes;
    for (const QList<QVariant> &args : failed)
        indexes.append(args.first().toInt());
    // Ten failures name indexes 1 to 10, and the closing report on giving up repeats the last one.
    // The queue itself then goes back to item 0, the last that played.
    QCOMPARE(indexes, QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10}));
    QCOMPARE(m_manager->playQueue().currentIndex(), 0);
}

// A jump to a missing file while a queue is playing must leave the queue as it was before: the
// same three tracks, index 1 and the second track on display.
void AudioManagerTest::failedJumpRestoresTheQueue()
{
    const QList<LibraryTrack> tracks{LibraryTrack::local(file(QStringLiteral("one.mp3"))),
                                     LibraryTrack::local(file(QStringLiteral("two.mp3"))),
                                     LibraryTrack::local(file(QStringLiteral("three.mp3"), false))};
    watch(m_manager->runner().playTracks(tracks, 1));
    run(0);
    QCOMPARE(m_manager->playQueue().currentIndex(), 1);
    QSignalSpy failed(m_manager.get(), &AudioManager::advanceFailed);
    QSignalSpy index(m_manager.get(), &AudioManager::currentIndexChanged);
    auto outcome = watch(m_manager->runner().skipToIndex(2));
    run(0);
    QVERIFY(outcome->done);
    QVERIFY(outcome->error.startsWith(QStringLiteral("No such file")));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().toInt(), 2);
    QCOMPARE(m_manager->playQueue().currentIndex(), 1);
    // The restored index is announced too, so a listener that followed the jump to 2 comes back to
    // 1.
    QCOMPARE(index.last().first().toInt(), 1);
    QCOMPARE(m_manager->playQueue().tracks().size(), 3);
    QCOMPARE(m_manager->feed().currentItem()->id, tracks.at(1).id());
    // Shown but silent: the switch stopped the player and the rollback does not restart it.
    QCOMPARE(main().processingState(), ProcessingState::Idle);
}

// Here the very first start fails, and there is no earlier queue to restore. The new queue stays,
// pointing at the missing file, and that file is what the feed shows.
void AudioManagerTest::firstStartFailureKeepsTheNewQueue()
{
    const QString gone = file(QStringLiteral("gone.mp3"), false);
    QSignalSpy failed(m_manager.get(), &AudioManager::advanceFailed);
    auto outcome = watch(m_manager->runner().playPlaylist({file(QStringLiteral("ok.mp3")), gone}, 1));
    run(0);
    QVERIFY(!outcome->error.isEmpty());
    QCOMPARE(m_manager->playQueue().length(), 2);
    QCOMPARE(m_manager->playQueue().currentIndex(), 1);
    QCOMPARE(m_manager->feed().currentItem()->id, gone);
    QCOMPARE(failed.count(), 1);
}

// Asking for the track that is already playing only moves its position. The one-track list passed
// in does not replace the two-track queue unless a reload is forced.
void AudioManagerTest::sameTrackShortcutKeepsTheQueue()
{
    const LibraryTrack a = LibraryTrack::local(file(QStringLiteral("a.mp3")));
    const LibraryTrack b = LibraryTrack::local(file(QStringLiteral("b.mp3")));
    watch(m_manager->runner().playTracks({a, b}, 1));
    run(0);
    // Moves away from the start, so the item is well under way when it is asked for again.
    run(2000);
    main().clearCalls();
    QSignalSpy index(m_manager.get(), &AudioManager::currentIndexChanged);
    audio::QueueRunner::TrackOptions options;
    options.initialPositionMs = 30000;
    watch(m_manager->runner().playTracks({b}, 0, options));
    run(0);
    QCOMPARE(m_manager->playQueue().length(), 2);
    // The index is announced once although it does not change, so a listener still gets an answer
    // to the request.
    QCOMPARE(index.count(), 1);
    QCOMPARE(main().calls(), QStringList{QStringLiteral("seek 30000")});
    // With a reload the given list replaces the queue.
    options.forceQueueReload = true;
    watch(m_manager->runner().playTracks({b}, 0, options));
    run(0);
    QCOMPARE(m_manager->playQueue().length(), 1);
    // The log was last cleared before the shortcut, so this one load belongs to the forced reload
    // and the shortcut made none.
    QCOMPARE(main().calls().filter(QStringLiteral("load ")).size(), 1);
}

void AudioManagerTest::onlineTrackPlays()
{
    // A direct link resolves to itself and streams; it moves on its own, so no download starts.
    const QString link = QStringLiteral("https://cdn.example/a.mp3");
    m_script->fallback.durationMs = 60000;
    auto outcome = watch(m_manager->runner().playTracks({LibraryTrack::directUrl(link)}, 0));
    run(0);
    run(3000);
    QVERIFY(outcome->done);
    QCOMPARE(outcome->error, QString());
    QVERIFY(main().playing());
    // The stream has to move on its own within these three seconds; a position past one second
    // shows that it did.
    QVERIFY(main().positionMs() > 1000);
    QCOMPARE(main().calls().filter(QStringLiteral("load ")).size(), 1);
    QVERIFY(main().calls().filter(QStringLiteral("load ")).first().contains(link));
    QCOMPARE(m_manager->remote().activeRemoteUrl().value_or(QString()), link);
    // A bare link carries no names, so a general title is shown with the host of the link as the
    // artist.
    QCOMPARE(m_manager->feed().currentItem()->title, QStringLiteral("Online audio"));
    QCOMPARE(m_manager->feed().currentItem()->artist, QStringLiteral("cdn.example"));
}

void AudioManagerTest::stopKeepsTheQueueAndBlocksCompletion()
{
    m_script->fallback.durationMs = 5000;
    watch(m_manager->runner().playPlaylist({file(QStringLiteral("a.mp3")), file(QStringLiteral("b.mp3"))}, 0));
    run(0);
    // A copy, because the feed is asked again after the stop and the two are compared.
    const MediaItem item = *m_manager->feed().currentItem();
    watch(m_manager->stop());
    run(0);
    QVERIFY(m_manager->session().stopRequested);
    QCOMPARE(m_manager->playQueue().length(), 2);
    QCOMPARE(m_manager->playQueue().currentIndex(), 0);
    QCOMPARE(m_manager->feed().currentItem()->id, item.id);
    QCOMPARE(m_manager->feed().playbackState().processingState, ProcessingState::Idle);
    // Stands for an end-of-track event that arrives after the stop. It must not start the next
    // item, or playback would resume by itself.
    m_manager->runner().onComplete();
    run(1000);
    QCOMPARE(m_manager->playQueue().currentIndex(), 0);
    // The single load is the one from the start, so neither the stop nor the late event opened
    // anything.
    QVERIFY(main().calls().filter(QStringLiteral("load ")).size() == 1);
    watch(m_manager->play());
    // The flag is already down when play() returns, with no run() needed; from then on the end of
    // an item counts again.
    QVERIFY(!m_manager->session().stopRequested);
}

// The cycle goes off, all, one and back to off, and each step is written to the preferences under
// its own word.
void AudioManagerTest::repeatCycleIsStored()
{
    QSignalSpy modes(m_manager.get(), &AudioManager::repeatModeChanged);
    QStringList stored;
    for (int i = 0; i < 3; ++i) {
        m_manager->modes().cycleRepeatMode();
        stored.append(m_prefs->getString(audio::PlaybackModes::kRepeatModeKey).value_or(QString()));
    }
    QCOMPARE(stored, QStringList({QStringLiteral("all"), QStringLiteral("one"), QStringLiteral("off")}));
    QCOMPARE(modes.count(), 3);
    // The mode is already off, so setting it again sends no signal.
    m_manager->modes().setRepeatMode(AudioRepeatMode::Off);
    QCOMPARE(modes.count(), 3);
    // The next engine starts with what was stored.
    m_manager->modes().cycleRepeatMode();
    // Replaces m_manager with one that reads the same preferences. Spies set on the old engine say
    // nothing about the new one.
    makeManager();
    QCOMPARE(m_manager->playQueue().repeatMode(), AudioRepeatMode::All);
    QCOMPARE(m_manager->feed().playbackState().repeatMode, AudioRepeatMode::All);
}

void AudioManagerTest::shuffleOffClearsTheHistory()
{
    QStringList files{file(QStringLiteral("a.mp3")), file(QStringLiteral("b.mp3")), file(QStringLiteral("c.mp3"))};
    m_manager->modes().setShuffleEnabled(true);
    watch(m_manager->runner().playPlaylist(files, 0));
    run(0);
    // The draw is left random here; whichever item it picks, one item has been left and the
    // history has length 1.
    watch(m_manager->runner().skipToNext());
    run(0);
    QCOMPARE(m_manager->playQueue().shuffleHistory().size(), 1);
    QSignalSpy shuffle(m_manager.get(), &AudioManager::shuffleChanged);
    m_manager->modes().setShuffleEnabled(false);
    QVERIFY(m_manager->playQueue().shuffleHistory().isEmpty());
    QCOMPARE(m_prefs->getBool(audio::PlaybackModes::kShuffleKey), std::optional<bool>(false));
    // With the key removed, any write by the second call would bring it back, so its absence
    // proves that an unchanged value is not stored again.
    m_prefs->remove(audio::PlaybackModes::kShuffleKey);
    m_manager->modes().setShuffleEnabled(false);
    QCOMPARE(shuffle.count(), 1);
    QVERIFY(!m_prefs->contains(audio::PlaybackModes::kShuffleKey)); // unchanged: nothing written
}

// The v3 key records that automatic mixing has been switched on once for this user. Without it a
// stored "off" is replaced by "on"; with it the stored choice is respected.
void AudioManagerTest::autoMixSwitchedOnOnce_data()
{
    QTest::addColumn<bool>("v3Written");
    QTest::addColumn<bool>("autoMix");
    QTest::addRow("without the v3 key: on") << false << true;
    QTest::addRow("after the switch-on: as stored") << true << false;
}

// Both preferences are set by hand and a second engine is then built to read them. The record is
// written in both cases, so a user who switches mixing off afterwards keeps it off.
void AudioManagerTest::autoMixSwitchedOnOnce()
{
    QFETCH(bool, v3Written);
    QFETCH(bool, autoMix);
    m_prefs->setBool(audio::PlaybackModes::kAutoMixKey, false);
    if (v3Written)
        m_prefs->setBool(audio::PlaybackModes::kAutoMixDefaultOnKey, true);
    else
        m_prefs->remove(audio::PlaybackModes::kAutoMixDefaultOnKey);
    makeManager();
    QCOMPARE(m_manager->crossfade().enabled(), autoMix);
    QCOMPARE(m_prefs->getBool(audio::PlaybackModes::kAutoMixKey), std::optional<bool>(autoMix));
    QCOMPARE(m_prefs->getBool(audio::PlaybackModes::kAutoMixDefaultOnKey), std::optional<bool>(true));
}

void AudioManagerTest::prebufferFolderIsPurgedUnderTheTempRoot()
{
    const QString dir = audio::prebufferDir(*m_paths);
    // The slash is part of the comparison so that a sibling folder whose name merely begins like
    // the temporary root does not pass.
    QVERIFY(dir.startsWith(m_paths->tempRoot().valueOr({}) + QLatin1Char('/')));
    QFile left(dir + QStringLiteral("/left.part"));
    QVERIFY(left.open(QIODevice::WriteOnly));
    left.close();
    QDir().mkpath(dir + QStringLiteral("/sub"));
    // Building an engine is what empties the folder, so the leftover has to be written before
    // this.
    makeManager();
    QVERIFY(!QFile::exists(dir + QStringLiteral("/left.part")));
    QVERIFY(QFileInfo(dir + QStringLiteral("/sub")).isDir()); // only plain files directly inside
}

// Checks what the feed shows for a file. The queue entry takes its title from the file name,
// losing the extension and the hash tag and turning underscores and hyphens into spaces, while the
// current item takes title, artist and picture from the tags.
void AudioManagerTest::publishedItemsAndControls()
{
    const QString song = file(QStringLiteral("My_Song-Name #viral (Official).mp3"));
    m_tags.insert(song, AudioMetadata{QStringLiteral("Tagged title"), QStringLiteral("Tagged artist"), QByteArray("art"), std::nullopt});
    QSignalSpy items(m_manager.get(), &AudioManager::currentItemChanged);
    watch(m_manager->runner().playPlaylist({song, file(QStringLiteral("b.mp3"))}, 0));
    run(0);
    QCOMPARE(m_manager->feed().queue().size(), 2);
    QCOMPARE(m_manager->feed().queue().first().title, QStringLiteral("My Song Name (Official)"));
    QCOMPARE(m_manager->feed().queue().first().extras.value(QStringLiteral("kind")).toString(), QStringLiteral("file"));
    QVERIFY(items.count() >= 2); // the minimal item, then the full one
    QCOMPARE(m_manager->feed().currentItem()->title, QStringLiteral("Tagged title"));
    QCOMPARE(m_manager->feed().currentItem()->artist, QStringLiteral("Tagged artist"));
    QCOMPARE(m_manager->feed().currentArtBytes(), std::optional<QByteArray>("art"));
    const QList<audio::PlaybackControl> controls = m_manager->feed().playbackState().controls;
    // While playing, the middle control is Pause. Next is offered because a second item follows;
    // Previous is missing because this is the first item and repeat is off.
    QCOMPARE(controls.at(1), audio::PlaybackControl::Pause);
    QVERIFY(controls.contains(audio::PlaybackControl::Next));
    QVERIFY(!controls.contains(audio::PlaybackControl::Previous));

    // The item for an online track can be built from the track alone, with a general title and an
    // id that names its source before the track's own id.
    const MediaItem online = audio::NowPlayingArt::minimalItemForTrack(LibraryTrack::youtube(QStringLiteral("vid")));
    QCOMPARE(online.title, QStringLiteral("YouTube audio"));
    QCOMPARE(online.id, QStringLiteral("yt:vid"));
    QCOMPARE(online.extras.value(QStringLiteral("kind")).toString(), QStringLiteral("youtube"));
}

// The track lasts an hour, so only the timer can silence it within the five minutes counted here.
void AudioManagerTest::sleepTimerCountsDownAndPauses()
{
    m_script->fallback.durationMs = 3600000;
    watch(m_manager->runner().playPlaylist({file(QStringLiteral("a.mp3"))}, 0));
    run(0);
    audio::SleepTimerService timer;
    timer.start(10000);
    timer.start(5 * 60000); // a new countdown replaces the first
    // An exact comparison is possible because the countdown follows virtual time.
    QCOMPARE(timer.remainingMs(), 300000);
    QVERIFY(timer.isActive());
    run(2000);
    QCOMPARE(timer.remainingMs(), 298000);
    // Stops one second short of the end: 2000 + 297000 = 299000 of 300000 ms. Playback must still
    // be going, which also shows that the first, 10 s countdown is gone.
    run(298000 - 1000);
    QVERIFY(main().playing());
    run(1000);
    QVERIFY(!main().playing());
    QVERIFY(!timer.isActive());
    // -1 means that no countdown is running; zero is not used for that.
    QCOMPARE(timer.remainingMs(), -1);
    // Cancelling while off tells nobody.
    QSignalSpy changes(&timer, &audio::SleepTimerService::activeChanged);
    timer.cancel();
    QCOMPARE(changes.count(), 0);
}

// In this mode the timer has no remaining time, only the condition that the current track ends.
void AudioManagerTest::sleepTimerAtTheEndOfTheTrack()
{
    m_script->fallback.durationMs = 60000;
    watch(m_manager->runner().playPlaylist({file(QStringLiteral("a.mp3")), file(QStringLiteral("b.mp3"))}, 0));
    run(0);
    audio::SleepTimerService timer;
    timer.start(600000);
    timer.startEndOfTrack(); // ends the countdown
    QCOMPARE(timer.remainingMs(), -1);
    QVERIFY(timer.endOfTrack());
    watch(m_manager->runner().skipToNext());
    run(0);
    QCOMPARE(m_manager->playQueue().currentIndex(), 1);
    // Leaving the track by a skip counts as its end: the queue moves to the second item, but it
    // stays silent, and the timer is used up.
    QVERIFY(!main().playing());
    QVERIFY(!timer.isActive());
}

// Seconds are cut off, not rounded, so 999 ms still reads 00:00. Minutes run past 59 without an
// hour field, and a negative time reads as zero.
void AudioManagerTest::widgetTimes_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::addRow("999 ms") << qint64(999) << QStringLiteral("00:00");
    QTest::addRow("65,000 ms") << qint64(65000) << QStringLiteral("01:05");
    QTest::addRow("100 minutes") << qint64(6000000) << QStringLiteral("100:00");
    QTest::addRow("negative") << qint64(-5) << QStringLiteral("00:00");
}

void AudioManagerTest::widgetTimes()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(audio::WidgetAudioSyncService::formatMs(ms), text);
}

using corvane::testsupport::RecordingWidgetStore;

void AudioManagerTest::syncReachesTheWidgetStore()
{
    m_script->fallback.durationMs = 200000;
    m_tags.insert(file(QStringLiteral("b.mp3")), audio::AudioMetadata{QStringLiteral("Paper Boats"), QStringLiteral("Nova Reyes")});
    watch(m_manager->runner().playPlaylist({file(QStringLiteral("a.mp3")), file(QStringLiteral("b.mp3"))}, 1));
    run(0);
    // 65 s in, which the widget's position label has to show as 01:05.
    run(65000);
    RecordingWidgetStore store;
    // The service is shared by the whole process and keeps a pointer to this local store, so the
    // pointer has to be taken back before the store goes away.
    audio::WidgetAudioSyncService::instance().setStore(&store);
    auto synced = watch(audio::WidgetAudioSyncService::syncManually());
    run(0);
    // Done before the first check, because a failed check returns from the function and would
    // leave the pointer to a destroyed object.
    audio::WidgetAudioSyncService::instance().setStore(nullptr);
    QVERIFY(synced->done);
    QCOMPARE(store.saved.value(QStringLiteral("audio_artist")).toString(), QStringLiteral("Nova Reyes"));
    // Item 1 of two with repeat off has a previous item but no next one.
    QCOMPARE(store.saved.value(QStringLiteral("audio_has_prev")).toBool(), true);
    QCOMPARE(store.saved.value(QStringLiteral("audio_has_next")).toBool(), false);
    QCOMPARE(store.saved.value(QStringLiteral("audio_duration_ms")).toLongLong(), 200000);
    QCOMPARE(store.saved.value(QStringLiteral("audio_position_label")).toString(), QStringLiteral("01:05"));
}

// Steps times interval gives the time that remains: 50 x 200 = 10000, 25 x 40 = 1000 and 1 x 30 =
// 30, so the volume arrives as the item ends. With nothing left both values stay at 1, so there is
// still one step and no timer of zero length.
void AudioManagerTest::crossfadeRamp_data()
{
    QTest::addColumn<qint64>("remainingMs");
    QTest::addColumn<int>("steps");
    QTest::addColumn<qint64>("intervalMs");
    QTest::addRow("10 s") << qint64(10000) << 50 << qint64(200);
    QTest::addRow("1 s") << qint64(1000) << 25 << qint64(40);
    QTest::addRow("30 ms") << qint64(30) << 1 << qint64(30);
    QTest::addRow("nothing left") << qint64(0) << 1 << qint64(1);
}

void AudioManagerTest::crossfadeRamp()
{
    QFETCH(qint64, remainingMs);
    QFETCH(int, steps);
    QFETCH(qint64, intervalMs);
    // The outer parentheses are needed because QCOMPARE is a macro and would take the comma inside
    // the braces as the start of another argument.
    QCOMPARE(audio::Crossfade::crossfadeRamp(remainingMs), (audio::Crossfade::RampPlan{steps, intervalMs}));
}

// After 10 s of playing, the 20000 ms item has exactly 10000 ms left and the fade starts; at 20001
// ms there are 10001 ms left and it does not yet.
void AudioManagerTest::crossfadeStartsInTheLastTenSeconds_data()
{
    QTest::addColumn<qint64>("durationMs");
    QTest::addColumn<bool>("started");
    QTest::addRow("10 s left") << qint64(20000) << true;
    QTest::addRow("a moment more than 10 s left") << qint64(20001) << false;
}

void AudioManagerTest::crossfadeStartsInTheLastTenSeconds()
{
    QFETCH(qint64, durationMs);
    QFETCH(bool, started);
    m_script->fallback.durationMs = durationMs;
    watch(m_manager->runner().playPlaylist({file(QStringLiteral("a.mp3")), file(QStringLiteral("b.mp3"))}, 0));
    run(0);
    run(10000);
    QCOMPARE(main().positionMs(), 10000);
    // The index is that of the item being faded out, and -1 while no fade has begun.
    QCOMPARE(m_manager->crossfade().startedForIndex() == 0, started);
    // The second player gets the next file when the fade starts and not before, so its log
    // mentions that file in the first row only.
    QCOMPARE(!m_made.at(1)->calls().filter(QStringLiteral("b.mp3")).isEmpty(), started);
}

// Follows a whole crossfade of a 20 s item. At 10 s the second player starts the next item under
// the first one; when the ramp is over, the main player loads that item itself, takes over the
// position, and the second player is let go.
void AudioManagerTest::crossfadeHandsTheNextItemToTheMainPlayer()
{
    m_script->fallback.durationMs = 20000;
    const QString b = file(QStringLiteral("b.mp3"));
    QSignalSpy index(m_manager.get(), &AudioManager::currentIndexChanged);
    watch(m_manager->runner().playPlaylist({file(QStringLiteral("a.mp3")), b}, 0));
    run(0);
    // 100 ms into the fade, which begins at 10 s.
    run(10100);
    QVERIFY(m_manager->crossfade().running());
    QVERIFY(m_made.at(1)->playing());
    // Half-way through the ramp both are audible, the next item growing louder.
    run(5000);
    // The wide ranges check that both volumes are on their way without fixing the exact shape of
    // the curve.
    QVERIFY(m_made.at(1)->volume() > 0.5 && m_made.at(1)->volume() < 0.9);
    QVERIFY(main().volume() > 0.3 && main().volume() < 0.8);
    // Brings the total to 21.1 s, past the end of the first item and the handoff that follows it.
    run(6000);
    QCOMPARE(m_manager->playQueue().currentIndex(), 1);
    QCOMPARE(index.last().first().toInt(), 1);
    QVERIFY(!m_manager->crossfade().handoffActive());
    QVERIFY(main().calls().filter(QStringLiteral("load ")).last().contains(b));
    QVERIFY(main().playing());
    // The fade has lowered the main player's volume, so it has to be put back for the item it
    // takes over.
    QCOMPARE(main().volume(), 1.0);
    QCOMPARE(m_made.at(1)->processingState(), ProcessingState::Idle);
    // The main player carries on where the second one had got to, not from the start.
    QVERIFY(main().positionMs() > 9000);
}

// A pause two seconds into the ramp has to hold both players, since either one left running would
// still be heard.
void AudioManagerTest::pauseDuringTheRampPausesBoth()
{
    m_script->fallback.durationMs = 20000;
    watch(m_manager->runner().playPlaylist({file(QStringLiteral("a.mp3")), file(QStringLiteral("b.mp3"))}, 0));
    run(0);
    run(12000);
    QVERIFY(m_manager->crossfade().running());
    m_manager->pause();
    QVERIFY(!main().playing());
    QVERIFY(!m_made.at(1)->playing());
    const qint64 fadeAt = m_made.at(1)->positionMs();
    run(3000);
    // The pause freezes the second player where it was, and the fade counts as running still, so
    // play() continues it instead of starting it anew.
    QCOMPARE(m_made.at(1)->positionMs(), fadeAt);
    QVERIFY(m_manager->crossfade().running());
    watch(m_manager->play());
    run(0);
    QVERIFY(main().playing());
    QVERIFY(m_made.at(1)->playing());
    // The first item had 8 s left at the pause, so 10 s are enough to reach its end and complete
    // the handoff.
    run(10000);
    QCOMPARE(m_manager->playQueue().currentIndex(), 1);
}

// With repeat all there is an item to go to after the last one, but the wrap to the start is made
// without a fade.
void AudioManagerTest::lastItemNeverCrossfades()
{
    m_script->fallback.durationMs = 15000;
    m_manager->modes().setRepeatMode(AudioRepeatMode::All);
    watch(m_manager->runner().playPlaylist({file(QStringLiteral("a.mp3")), file(QStringLiteral("b.mp3"))}, 1));
    run(0);
    // One second before the end, well within the last ten seconds, so a fade that was going to
    // happen would have started.
    run(14000);
    QVERIFY(!m_manager->crossfade().running());
    QCOMPARE(m_manager->crossfade().startedForIndex(), -1);
    QVERIFY(m_made.at(1)->calls().filter(QStringLiteral("load ")).isEmpty());
}

// Backslashes have to be taken as separators on any platform, or the drive and folder would end up
// in the title.
void AudioManagerTest::titleFromAWindowsPath()
{
    QCOMPARE(audio::NowPlayingArt::minimalItem(QStringLiteral("C:\\Music\\My_Song-Name #viral (Official).mp3")).title,
             QStringLiteral("My Song Name (Official)"));
}

// The target is a gap between items, counted before the item is taken out, so it may equal the
// length. Moving 0 to gap 3 of three puts the item last, at index 2; moving 1 to gap 1 or gap 2
// leaves it where it is.
void AudioManagerTest::moveQueueItem_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<int>("current"); // the playing item starts at index 0; -1: nothing announced
    QTest::addRow("0 to 3 of three") << 3 << 0 << 3 << QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")} << 2;
    QTest::addRow("2 to 0") << 3 << 2 << 0 << QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")} << 1;
    QTest::addRow("a queue of one") << 1 << 0 << 1 << QStringList{QStringLiteral("a")} << -1;
    QTest::addRow("from = to") << 3 << 1 << 1 << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")} << -1;
    QTest::addRow("from = to - 1") << 3 << 1 << 2 << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")} << -1;
}

// Moves an item while index 0 is playing and checks that the current index follows that item to
// its new place. A move that changes nothing sends no signal at all.
void AudioManagerTest::moveQueueItem()
{
    QFETCH(int, length);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, order);
    QFETCH(int, current);
    QStringList files;
    for (int i = 0; i < length; ++i)
        files.append(file(QString(QChar(u'a' + i)) + QStringLiteral(".mp3")));
    watch(m_manager->runner().playPlaylist(files, 0));
    run(0);
    QSignalSpy index(m_manager.get(), &AudioManager::currentIndexChanged);
    QSignalSpy queue(m_manager.get(), &AudioManager::queueChanged);
    watch(m_manager->runner().moveQueueItem(from, to));
    run(0);
    QStringList got;
    for (const QString &path : m_manager->playQueue().files())
        got.append(QFileInfo(path).completeBaseName());
    QCOMPARE(got, order);
    if (current < 0) {
        QCOMPARE(index.count(), 0);
        QCOMPARE(queue.count(), 0);
    } else {
        QCOMPARE(m_manager->playQueue().currentIndex(), current);
        QCOMPARE(index.last().first().toInt(), current);
    }
    // The one load is from the start of playback: reordering must not interrupt the sound.
    QCOMPARE(main().calls().filter(QStringLiteral("load ")).size(), 1);
}

void AudioManagerTest::queueAdditions()
{
    const LibraryTrack a = LibraryTrack::local(file(QStringLiteral("a.mp3")));
    const LibraryTrack b = LibraryTrack::local(file(QStringLiteral("b.mp3")));
    const LibraryTrack online = LibraryTrack::directUrl(QStringLiteral("https://cdn.example/x.mp3"));
    // A file added beside an online track is refused.
    watch(m_manager->runner().playTracks({a, online}, 0));
    run(0);
    // Starts as true so that the refusal below has to write false itself.
    bool added = true;
    // Turns a task that returns a bool into one without a result, which watch() takes, and stores
    // the answer in added. The inner coroutine gets its values as parameters, because these are
    // kept in its frame, while captures would vanish with the temporary lambda.
    const auto result = [&added](QCoro::Task<bool> task) {
        return [](QCoro::Task<bool> task, bool *out) -> QCoro::Task<void> { *out = co_await std::move(task); }(std::move(task), &added);
    };
    watch(result(m_manager->runner().addFileToQueue(file(QStringLiteral("c.mp3")))));
    run(0);
    QVERIFY(!added);
    QCOMPARE(m_manager->playQueue().tracks().size(), 2);
    // Local tracks only: the queue becomes a file queue with the new file at its end, still playing.
    watch(m_manager->runner().playTracks({a, b}, 0, {.forceQueueReload = true}));
    run(0);
    const int loads = int(main().calls().filter(QStringLiteral("load ")).size());
    watch(result(m_manager->runner().addFileToQueue(file(QStringLiteral("c.mp3")))));
    run(0);
    QVERIFY(added);
    QVERIFY(!m_manager->playQueue().hasTracks());
    QCOMPARE(m_manager->playQueue().files(), (QStringList{a.ref, b.ref, file(QStringLiteral("c.mp3"))}));
    // Turning the track queue into a file queue must not open the playing item again, so the
    // number of loads stays the same.
    QCOMPARE(main().calls().filter(QStringLiteral("load ")).size(), loads);
    QVERIFY(main().playing());
    // An online track cannot go next in a file queue.
    watch(result(m_manager->runner().playNextTrack(online)));
    run(0);
    // The variable was true from the addition before, so false can only come from this refusal.
    QVERIFY(!added);
}

// Each row removes the source that won the row before, so the next one in line has to answer: tag
// picture, then an image file next to the song, then the catalogue.
void AudioManagerTest::artSourcesInOrder_data()
{
    QTest::addColumn<bool>("tag");
    QTest::addColumn<bool>("sidecar");
    QTest::addColumn<bool>("catalogue");
    QTest::addColumn<QByteArray>("art");
    QTest::addRow("tag picture first") << true << true << true << QByteArray("tag");
    QTest::addRow("then the sidecar image") << false << true << true << QByteArray("sidecar");
    QTest::addRow("then the catalogue") << false << false << true << QByteArray("catalogue");
    QTest::addRow("none") << false << false << false << QByteArray();
}

void AudioManagerTest::artSourcesInOrder()
{
    QFETCH(bool, tag);
    QFETCH(bool, sidecar);
    QFETCH(bool, catalogue);
    QFETCH(QByteArray, art);
    const QString song = file(QStringLiteral("Nova Reyes - Paper Boats.mp3"));
    // The title tag is set in all rows, since without a title from the tags the catalogue is not
    // asked and its row could not succeed.
    AudioMetadata tags{QStringLiteral("Nova Reyes - Paper Boats"), QString()};
    if (tag)
        tags.picture = QByteArray("tag");
    m_tags.insert(song, tags);
    if (sidecar) {
        // The image shares the song's base name. Its scope ends before the lookup, so the file is
        // closed and its bytes are written out by then.
        QFile image(m_dir + QStringLiteral("/Nova Reyes - Paper Boats.png"));
        QVERIFY(image.open(QIODevice::WriteOnly));
        image.write("sidecar");
    }
    if (catalogue)
        m_catalogueArt = QByteArray("catalogue");
    std::optional<QByteArray> got;
    // The lambda takes all it needs as parameters and captures nothing, because it is destroyed at
    // the end of this statement while its coroutine may still be running.
    watch([](AudioManager *manager, QString file, std::optional<QByteArray> *out) -> QCoro::Task<void> {
        *out = co_await manager->art().extractArt(file);
    }(m_manager.get(), song, &got));
    run(0);
    // The row without any source expects an empty array, which is what a missing picture is turned
    // into here.
    QCOMPARE(got.value_or(QByteArray()), art);
}

void AudioManagerTest::catalogueIsAskedByTheTagsOnly_data()
{
    QTest::addColumn<QString>("titleTag");
    QTest::addColumn<QString>("artistTag");
    QTest::addColumn<QStringList>("asked");
    QTest::addRow("no tags") << QString() << QString() << QStringList();
    // The hyphen is this test's own mark for tags that cannot be read; it is not passed on as a
    // title.
    QTest::addRow("unreadable tags") << QStringLiteral("-") << QString() << QStringList();
    QTest::addRow("an artist tag only") << QString() << QStringLiteral("Nova Reyes") << QStringList();
    // A title is enough to ask, with the artist left empty; an artist without a title is not.
    QTest::addRow("a title tag only") << QStringLiteral("Paper Boats") << QString() << QStringList{QStringLiteral("|Paper Boats")};
    QTest::addRow("both tags") << QStringLiteral("Paper Boats") << QStringLiteral("Nova Reyes")
                               << QStringList{QStringLiteral("Nova Reyes|Paper Boats")};
}

// The file name says "Band - Tune": the catalogue hears only what the tags say, never the name.
void AudioManagerTest::catalogueIsAskedByTheTagsOnly()
{
    QFETCH(QString, titleTag);
    QFETCH(QString, artistTag);
    QFETCH(QStringList, asked);
    const QString song = file(QStringLiteral("Band - Tune.mp3"));
    audio::FileTags read;
    read.readable = titleTag != QStringLiteral("-");
    if (!titleTag.isEmpty() && read.readable)
        read.title = titleTag;
    if (!artistTag.isEmpty())
        read.artist = artistTag;
    // Goes through the real merging of path and tags, so a title derived from the file name would
    // be present in the result and would show up in the question if it were used there.
    m_tags.insert(song, audio::AudioMetadataService::combine(song, read));
    std::optional<QByteArray> got;
    watch([](AudioManager *manager, QString file, std::optional<QByteArray> *out) -> QCoro::Task<void> {
        *out = co_await manager->art().extractArt(file);
    }(m_manager.get(), song, &got));
    run(0);
    QCOMPARE(m_artAsked, asked);
}

// An error in the middle of playback opens the file again at the place where it broke off, after a
// short pause. Errors that arrive during that pause are part of the same recovery.
void AudioManagerTest::playerErrorReloadsTheFile()
{
    const QString song = file(QStringLiteral("song.mp3"));
    watch(m_manager->runner().playPlaylist({song}, 0));
    run(0);
    run(30000);
    // Read before the failure, as the load that follows has to name this very position.
    const qint64 at = main().positionMs();
    QVERIFY(at >= 29000);
    main().clearCalls();
    main().failPlayback(QStringLiteral("decoder lost"));
    run(0);
    // A second error while the first is being recovered from starts nothing more.
    main().failPlayback(QStringLiteral("decoder lost again"));
    // No load has been made 200 ms after the error and one has been made by 300 ms, so the pause
    // ends between the two.
    run(200);
    QCOMPARE(main().calls().filter(QStringLiteral("load ")).size(), 0);
    run(100);
    QCOMPARE(main().calls().filter(QStringLiteral("load ")), QStringList{QStringLiteral("load path %1 @%2").arg(song).arg(at)});
    QVERIFY(main().playing());
    run(2000);
    // Two more seconds add no second load, so the error that came during the pause was not queued
    // for later.
    QCOMPARE(main().calls().filter(QStringLiteral("load ")).size(), 1);

    // After a stop an error is not recovered from.
    watch(m_manager->stop());
    run(0);
    main().clearCalls();
    main().failPlayback(QStringLiteral("late error"));
    run(1000);
    QCOMPARE(main().calls().filter(QStringLiteral("load ")).size(), 0);
    QVERIFY(!main().playing());
}

// A jump made while the main player is still loading the next item of a crossfade has to win over
// that load, whichever finishes first.
void AudioManagerTest::choiceDuringTheHandoffWins()
{
    m_script->fallback.durationMs = 20000;
    const QString b = file(QStringLiteral("b.mp3"));
    const QString c = file(QStringLiteral("c.mp3"));
    // The next item opens slowly, so the handoff is still loading it when the user picks another.
    m_script->sources[b].loadMs = 1500;
    watch(m_manager->runner().playPlaylist({file(QStringLiteral("a.mp3")), b, c}, 0));
    run(0);
    int waited = 0;
    // Steps forward in small pieces until the handoff is under way. The 1500 ms load leaves plenty
    // of 100 ms steps in which to catch it, and the limit keeps a handoff that does not come from
    // hanging the test.
    while (!m_manager->crossfade().handoffActive() && waited < 30000) {
        run(100);
        waited += 100;
    }
    QVERIFY(m_manager->crossfade().handoffActive());
    auto choice = watch(m_manager->runner().skipToIndex(2));
    // Longer than the slow load, so its late end falls inside this time and would disturb the
    // chosen item if it were still listened to.
    run(5000);
    QVERIFY(choice->done);
    QCOMPARE(choice->error, QString());
    QCOMPARE(m_manager->playQueue().currentIndex(), 2);
    QVERIFY(!m_manager->crossfade().handoffActive());
    // The chosen item is opened once, from its start; the abandoned handoff loads nothing more.
    QCOMPARE(main().calls().filter(QStringLiteral("load ")).filter(c), QStringList{QStringLiteral("load path %1 @0").arg(c)});
    QVERIFY(main().calls().filter(QStringLiteral("load ")).last().contains(c));
    QVERIFY(main().playing());
    // The interrupted fade had turned the main player down, and the chosen item has to be heard at
    // full volume.
    QCOMPARE(main().volume(), 1.0);
    QVERIFY(!m_made.at(1)->playing());
}

// Real files: a video's own frame comes before a sidecar image, and a file with no picture
// anywhere gets the app's logo, copied under the private temporary root.
void AudioManagerTest::artChainOnRealFiles()
{
    // Set before the engine is rebuilt below, because the path is taken over when the services are
    // filled in.
    m_logoAsset = m_dir + QStringLiteral("/logo-asset.png");
    const QByteArray logo = testsupport::solidPng(qRgb(10, 20, 200));
    {
        // The inner scope closes the file, so the whole image is on disk before the engine can
        // read it.
        QFile asset(m_logoAsset);
        QVERIFY(asset.open(QIODevice::WriteOnly));
        asset.write(logo);
    }
    makeManager();
    const QString clip = m_dir + QStringLiteral("/clip.mp4");
    QVERIFY(testsupport::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("color=c=red:size=160x120:rate=10:duration=1"), QStringLiteral("-pix_fmt"),
                                    QStringLiteral("yuv420p"), clip}));
    {
        QFile image(m_dir + QStringLiteral("/clip.png"));
        QVERIFY(image.open(QIODevice::WriteOnly));
        image.write("sidecar");
    }
    std::optional<QByteArray> frame;
    // A separate flag, because an empty frame is also a possible result and could not be told from
    // a lookup that is still going on.
    bool done = false;
    watch([](AudioManager *manager, QString file, std::optional<QByteArray> *out, bool *done) -> QCoro::Task<void> {
        *out = co_await manager->art().extractArt(file);
        *done = true;
    }(m_manager.get(), clip, &frame, &done));
    // Extracting a frame is real work that virtual time does not cover, so this waits in real
    // time. The comma expression runs the pending steps first and then tests the flag; its
    // parentheses keep the macro from splitting it.
    QTRY_VERIFY_WITH_TIMEOUT((run(0), done), 20000);
    QVERIFY(frame && !frame->isEmpty());
    QVERIFY(*frame != QByteArray("sidecar"));
    const QImage picture = QImage::fromData(*frame);
    QVERIFY(!picture.isNull());
    const QColor middle = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    // The limits are loose because video encoding shifts the colours a little; a clearly red
    // middle is enough to know the video's own frame.
    QVERIFY2(middle.red() > 180 && middle.green() < 80, qPrintable(middle.name()));

    const QString bare = m_dir + QStringLiteral("/bare.ogg");
    QVERIFY(testsupport::makeTone(bare, 0.5));
    std::optional<MediaItem> item;
    watch([](AudioManager *manager, QString file, std::optional<MediaItem> *out) -> QCoro::Task<void> {
        *out = co_await manager->art().buildItem(file);
    }(m_manager.get(), bare, &item));
    // The sound file has neither a picture of its own nor an image beside it, so the logo is what
    // is left.
    QTRY_VERIFY_WITH_TIMEOUT((run(0), item.has_value()), 20000);
    const QString cover = item->artUri.toLocalFile();
    QCOMPARE(QFileInfo(cover).fileName(), QStringLiteral("notif_app_logo.png"));
    // The cover has to be a copy in the temporary root and not the asset's own path; the bytes are
    // compared below.
    QCOMPARE(QFileInfo(cover).absolutePath(), QFileInfo(m_paths->tempRoot().value()).absoluteFilePath());
    QFile copy(cover);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), logo);
    // The test object outlives this function and init() does not touch this member, so it is
    // cleared for the later tests that expect an engine without a logo.
    m_logoAsset.clear();
}

namespace {
// Lists the files at any depth, hidden ones included, so that a leftover cannot escape the checks
// below. A folder that does not exist gives an empty list, the same as an empty one.
QStringList filesUnder(const QString &dir)
{
    QStringList found;
    for (QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories); it.hasNext();)
        found.append(it.next());
    return found;
}
} // namespace

// A song played from the Audio folder has its cover cached under the cache folder, readable by the
// user alone, and nothing in the documents folder. Moved into the locked folder (by the storage
// service's delete road) its cover goes; played again from its viewing copy, no cover is written
// anywhere and no catalogue is asked for one.
void AudioManagerTest::playedThenLockedSongLeavesNoCover()
{
    storage::StorageService storage(*m_paths, *m_prefs);
    const QString song = m_paths->audioDir() + QStringLiteral("/Nova Reyes - Paper Boats.mp3");
    {
        QFile f(song);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not really audio");
    }
    m_tags.insert(song, AudioMetadata{QStringLiteral("Paper Boats"), QStringLiteral("Nova Reyes"), QByteArray("cover-bytes"), std::nullopt});
    // Builds the item for a path and waits for it in real time. After ten seconds it gives back an
    // empty optional with a warning, and the caller's check then fails.
    const auto build = [this](const QString &path) {
        std::optional<MediaItem> item;
        watch([](AudioManager *manager, QString file, std::optional<MediaItem> *out) -> QCoro::Task<void> {
            *out = co_await manager->art().buildItem(file);
        }(m_manager.get(), path, &item));
        if (!QTest::qWaitFor([&] { return (run(0), item.has_value()); }, 10000))
            qWarning("the item was not built in time");
        return item;
    };
    const std::optional<MediaItem> played = build(song);
    QVERIFY(played);
    const QString cover = played->artUri.toLocalFile();
    QCOMPARE(QFileInfo(cover).absolutePath(), m_paths->cacheDir() + QStringLiteral("/audio_art_by_path"));
    QFile cached(cover);
    QVERIFY(cached.open(QIODevice::ReadOnly));
    QCOMPARE(cached.readAll(), QByteArray("cover-bytes"));
    // In Qt's permission flags the last two hex digits stand for group and others, so the mask
    // 0x77 covers read, write and execute for both. The folder is checked in the same way.
    QCOMPARE(int(QFileInfo(cover).permissions() & 0x0077), 0); // nothing for group or others
    QCOMPARE(int(QFileInfo(QFileInfo(cover).absolutePath()).permissions() & 0x0077), 0);
    QCOMPARE(filesUnder(m_paths->userDocumentsDir()), QStringList());

    // Deleting goes through the storage service and not the player, yet the cover kept for that
    // path has to go with the song.
    QVERIFY(storage.deleteFile(song).ok());
    QCOMPARE(filesUnder(m_paths->cacheDir() + QStringLiteral("/audio_art_by_path")), QStringList());

    const QString viewing = m_paths->tempRoot().value() + QStringLiteral("/locked-view-1/Nova Reyes - Paper Boats.mp3");
    QVERIFY(QDir().mkpath(QFileInfo(viewing).absolutePath()));
    {
        QFile f(viewing);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not really audio");
    }
    // The catalogue has a picture ready and both tags are filled in, so a lookup would succeed. An
    // empty cover therefore means that none was made, which the count confirms.
    m_catalogueArt = QByteArray("catalogue-cover");
    m_tags.insert(viewing, AudioMetadata{QStringLiteral("Paper Boats"), QStringLiteral("Nova Reyes"), std::nullopt, std::nullopt});
    const std::optional<MediaItem> locked = build(viewing);
    QVERIFY(locked);
    QVERIFY(locked->artUri.isEmpty()); // no logo asset in this engine: no cover at all
    QCOMPARE(m_artLookups, 0);
    QCOMPARE(filesUnder(m_paths->cacheDir() + QStringLiteral("/audio_art_by_path")), QStringList());
    QCOMPARE(filesUnder(m_paths->cacheDir() + QStringLiteral("/thumbnails")), QStringList());
    QCOMPARE(filesUnder(m_paths->userDocumentsDir()), QStringList());
}

// A track's picture link that answers 404 is not remembered: the next time asks again, and once
// it serves a picture that is kept.
void AudioManagerTest::missingArtLinkIsAskedAgain()
{
    testsupport::ScriptedHttpServer server;
    QVERIFY(server.listen());
    server.serve("/cover.jpg", testsupport::ScriptedResponse::withStatus(404));
    const QString link = server.url("/cover.jpg").toString();
    // Fetches the link and waits for the answer. The outer optional says whether the call finished
    // in time, the inner one whether there is a picture, so a timeout is not mistaken for a miss.
    const auto ask = [&] {
        std::optional<std::optional<QUrl>> got;
        watch([](AudioManager *manager, QString link, std::optional<std::optional<QUrl>> *out) -> QCoro::Task<void> {
            *out = co_await manager->art().cacheRemoteArtwork(link);
        }(m_manager.get(), link, &got));
        if (!QTest::qWaitFor([&] { return (run(0), got.has_value()); }, 10000))
            got.reset();
        return got;
    };
    const auto first = ask();
    // Finished, but without a picture.
    QVERIFY(first && !*first);
    QCOMPARE(server.requestCount("/cover.jpg"), 1);
    const auto second = ask();
    QVERIFY(second && !*second);
    QCOMPARE(server.requestCount("/cover.jpg"), 2);
    server.serve("/cover.jpg", testsupport::ScriptedResponse::ok(testsupport::solidPng(qRgb(0, 200, 0)), "image/png"));
    const auto third = ask();
    QVERIFY(third && *third);
    QVERIFY(QFileInfo((*third)->toLocalFile()).size() > 0);
    // The same local file comes back and the count stays at 3, so this answer did not come from
    // the server.
    QCOMPARE(ask().value_or(std::nullopt), *third);
    QCOMPARE(server.requestCount("/cover.jpg"), 3);
}

// "Delete all data" while the player holds covers: a song played again shows the cover its file
// gives now, not the one remembered from before (nor is that one written back), and a track's
// picture link is fetched again rather than pointing at the copy the wipe removed.
void AudioManagerTest::coversOfBeforeAreGoneAfterTheWipe()
{
    platform::FakeSecureStore secrets;
    auto storage = storage::install(*m_paths, *m_prefs, secrets);
    const QString song = m_paths->audioDir() + QStringLiteral("/Nova Reyes - Paper Boats.mp3");
    {
        QFile f(song);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not really audio");
    }
    const auto build = [this](const QString &path) {
        std::optional<MediaItem> item;
        watch([](AudioManager *manager, QString file, std::optional<MediaItem> *out) -> QCoro::Task<void> {
            *out = co_await manager->art().buildItem(file);
        }(m_manager.get(), path, &item));
        if (!QTest::qWaitFor([&] { return (run(0), item.has_value()); }, 10000))
            qWarning("the item was not built in time");
        return item;
    };
    // Reads the bytes behind an item's cover. A missing item or an unreadable file gives an empty
    // array, so both show up as a failed comparison.
    const auto coverOf = [](const std::optional<MediaItem> &item) {
        QFile cover(item ? item->artUri.toLocalFile() : QString());
        return cover.open(QIODevice::ReadOnly) ? cover.readAll() : QByteArray();
    };
    testsupport::ScriptedHttpServer server;
    QVERIFY(server.listen());
    server.serve("/cover.jpg", testsupport::ScriptedResponse::ok(testsupport::solidPng(qRgb(0, 200, 0)), "image/png"));
    const QString link = server.url("/cover.jpg").toString();
    // Here a timeout and a missing picture both become an empty optional, since this test expects
    // a picture each time.
    const auto ask = [&] {
        std::optional<std::optional<QUrl>> got;
        watch([](AudioManager *manager, QString link, std::optional<std::optional<QUrl>> *out) -> QCoro::Task<void> {
            *out = co_await manager->art().cacheRemoteArtwork(link);
        }(m_manager.get(), link, &got));
        if (!QTest::qWaitFor([&] { return (run(0), got.has_value()); }, 10000))
            got.reset();
        return got.value_or(std::nullopt);
    };

    m_tags.insert(song, AudioMetadata{QStringLiteral("Paper Boats"), QStringLiteral("Nova Reyes"), QByteArray("cover of before"), std::nullopt});
    QCOMPARE(coverOf(build(song)), QByteArray("cover of before"));
    const std::optional<QUrl> fetched = ask();
    QVERIFY(fetched && QFileInfo(fetched->toLocalFile()).size() > 0);
    // Fixes the starting point: one request made and the picture kept, so a second request can
    // only be caused by the wipe.
    QCOMPARE(server.requestCount("/cover.jpg"), 1);

    // The folder is checked straight after the call with no run() in between, so the cached covers
    // have to be gone by the time it returns.
    platform::DataWipe::instance().announce();
    QCOMPARE(filesUnder(m_paths->cacheDir() + QStringLiteral("/audio_art_by_path")), QStringList());
    // The path stays the same and only the picture changes; a cover remembered by path would still
    // give the old bytes.
    m_tags.insert(song, AudioMetadata{QStringLiteral("Paper Boats"), QStringLiteral("Nova Reyes"), QByteArray("cover of now"), std::nullopt});
    QCOMPARE(coverOf(build(song)), QByteArray("cover of now"));
    const std::optional<QUrl> again = ask();
    QVERIFY(again);
    // The link has to lead to a file that exists now. A remembered address would still look valid
    // but point at a copy that has been removed.
    QVERIFY2(QFileInfo(again->toLocalFile()).size() > 0, qPrintable(again->toLocalFile()));
    QCOMPARE(server.requestCount("/cover.jpg"), 2);
}

// A plain core application is enough: it gives the event loop the waits depend on, and QImage
// works without a GUI. The generated moc code is included after the class because the class is
// declared in this source file and not in a header.
QTEST_GUILESS_MAIN(AudioManagerTest)
#include "audiomanagertest.moc"
