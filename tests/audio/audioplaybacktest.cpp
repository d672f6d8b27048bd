/*
 * Plays generated tones through a real libmpv player and checks, from recorded signals, which
 * items become current, when playback ends or repeats, and how a failure and a crossfade show. The
 * tones are made once for the whole run, while each test gets its own preferences, paths and
 * engine, taken down again before the next. Playback moves on in the event loop, so a test
 * attaches its spies, starts the runner and then polls with the QTRY macros until the expected
 * state is reached. The spies have to be attached before the start, because the first index is
 * part of the expected lists.
 */
#include "audio/audiomanager.h"
#include "platform/mpvmediaplayer.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "support/quiethttp.h"
#include "support/mediafixtures.h"
#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using audio::AudioManager;
using audio::AudioRepeatMode;
using platform::ProcessingState;

// The engine on the real libmpv back-end (silent output) with three generated tones of 1 s.
class AudioPlaybackTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void playsInOrderAndStopsAfterTheLast();
    void repeatAllWrapsToTheFirst();
    void repeatOneRestartsTheSameItem();
    void missingMiddleFileIsSkippedWithOneLoggedFailure();
    void onlineTrackCrossfadesIntoTheNext();

private:
    QList<int> indexes(const QSignalSpy &spy) const;
    QString m_dir;
    // Paths in the order 440, 660, 880 Hz. The position here is the index the tests expect, and
    // the path is compared with the current item's id.
    QStringList m_tones;
    // The engine gets raw pointers to the preferences and the paths. Members are destroyed in
    // reverse order, so these two must stay declared above the engine.
    std::unique_ptr<platform::PrefsStore> m_prefs;
    std::unique_ptr<platform::Paths> m_paths;
    std::unique_ptr<AudioManager> m_manager;
};

void AudioPlaybackTest::initTestCase()
{
    // libmpv starts only under the "C" numeric locale.
    platform::useCNumericLocale();
    m_dir = testsupport::makeScratchDir(QStringLiteral("playback"));
    for (int frequency : {440, 660, 880}) {
        const QString tone = m_dir + QStringLiteral("/tone %1.mp3").arg(frequency);
        // A failed check here ends the set-up, and QtTest then runs none of the tests, so no test
        // meets a missing tone.
        QVERIFY(testsupport::makeTone(tone, 1.0, frequency));
        m_tones.append(tone);
    }
}

void AudioPlaybackTest::init()
{
    // The pattern matches a warning with any text at all. Qt drops such patterns after each test
    // function, so the call belongs here and not in the one-time set-up. A test that expects a
    // warning has to announce it with ignoreMessage.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    m_prefs = std::make_unique<platform::PrefsStore>();
    m_paths = std::make_unique<platform::Paths>(m_dir);
    AudioManager::Services services{.http = testsupport::quietHttp()};
    services.createPlayer = [](const platform::PlayerBuffering &buffering) -> std::unique_ptr<platform::MediaPlayer> {
        // mpv's null output makes no sound but still keeps playback time, so a 1 s tone takes
        // about a second to end and the waits below measure real progress.
        return std::make_unique<platform::MpvMediaPlayer>(platform::MpvMediaPlayer::Options{buffering, QStringLiteral("null")});
    };
    services.prefs = m_prefs.get();
    services.paths = m_paths.get();
    // No catalogue here: the tones have no artist to look up, and nothing may leave the machine.
    services.fetchTrackDurationScored = [](const QString &, const QString &) -> QCoro::Task<std::optional<audio::TrackDurationLookup>> {
        co_return std::nullopt;
    };
    services.fetchArtwork = [](const QString &, const QString &) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; };
    services.cachedArtworkFile = [](const QString &, const QString &) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    m_manager = std::make_unique<AudioManager>(services);
    // Ordinary advances here; the crossfade has its own test.
    m_manager->modes().setAutoMix(false);
}

// Only the engine goes here. The objects it points to live on until init() replaces them, by which
// time nothing uses the old ones.
void AudioPlaybackTest::cleanup() { m_manager.reset(); }

// Takes the first argument of each emission as a number, so it serves both currentIndexChanged and
// advanceFailed. An empty spy gives an empty list.
QList<int> AudioPlaybackTest::indexes(const QSignalSpy &spy) const
{
    QList<int> out;
    for (const QList<QVariant> &args : spy)
        out.append(args.first().toInt());
    return out;
}

void AudioPlaybackTest::playsInOrderAndStopsAfterTheLast()
{
    QSignalSpy index(m_manager.get(), &AudioManager::currentIndexChanged);
    QSignalSpy failed(m_manager.get(), &AudioManager::advanceFailed);
    m_manager->runner().playPlaylist(m_tones, 0);
    QTRY_COMPARE_WITH_TIMEOUT(indexes(index), QList<int>({0, 1, 2}), 15000);
    // The index list can be complete before the third tone has played out, so the end needs a wait
    // of its own.
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->player().processingState(), ProcessingState::Completed, 15000);
    QVERIFY(!m_manager->playing());
    QTest::qWait(500); // quiet window: nothing comes after the last
    QCOMPARE(indexes(index), QList<int>({0, 1, 2}));
    QCOMPARE(failed.count(), 0);
    QCOMPARE(m_manager->feed().currentItem()->id, m_tones.at(2));
}

void AudioPlaybackTest::repeatAllWrapsToTheFirst()
{
    m_manager->modes().setRepeatMode(AudioRepeatMode::All);
    QSignalSpy index(m_manager.get(), &AudioManager::currentIndexChanged);
    // Starting at 1 separates two kinds of wrap: 1, 2, 0 goes back to the head of the list,
    // whereas a return to the starting item would give 1, 2, 1.
    m_manager->runner().playPlaylist(m_tones, 1);
    QTRY_COMPARE_WITH_TIMEOUT(indexes(index), QList<int>({1, 2, 0}), 15000);
    // A moving position shows that the wrapped item is really playing and that more than the index
    // has changed.
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->playing() && m_manager->position() > 200, 15000);
    QCOMPARE(m_manager->player().processingState(), ProcessingState::Ready);
}

void AudioPlaybackTest::repeatOneRestartsTheSameItem()
{
    m_manager->modes().setRepeatMode(AudioRepeatMode::One);
    QSignalSpy index(m_manager.get(), &AudioManager::currentIndexChanged);
    QSignalSpy states(m_manager.get(), &AudioManager::playerStateChanged);
    m_manager->runner().playPlaylist(m_tones, 0);
    // Two ends of the same item, each followed by play from the start.
    const auto completions = [&states] {
        int count = 0;
        // The processing state is the second argument of playerStateChanged. The whole record is
        // counted anew on each poll.
        for (const QList<QVariant> &args : states)
            count += args.at(1).value<ProcessingState>() == ProcessingState::Completed ? 1 : 0;
        return count;
    };
    // At least two, not exactly two: the item goes on repeating, and a poll may come after a third
    // end.
    QTRY_VERIFY_WITH_TIMEOUT(completions() >= 2, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->playing() && m_manager->position() > 100, 15000);
    // A restart of the same item reports no new index, so the single 0 from the start is all there
    // is.
    QCOMPARE(indexes(index), QList<int>({0}));
    QCOMPARE(m_manager->player().processingState(), ProcessingState::Ready);
}

void AudioPlaybackTest::missingMiddleFileIsSkippedWithOneLoggedFailure()
{
    // Nothing creates the middle path, so opening index 1 fails while its neighbours play.
    const QStringList files{m_tones.at(0), m_dir + QStringLiteral("/deleted.mp3"), m_tones.at(2)};
    QSignalSpy index(m_manager.get(), &AudioManager::currentIndexChanged);
    QSignalSpy failed(m_manager.get(), &AudioManager::advanceFailed);
    // This must come before playback, or init()'s rule would turn the expected warning into a
    // failure. One call covers one message, and the test also fails if that message never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("auto-advance to index 1 failed \\(No such file")));
    m_manager->runner().playPlaylist(files, 0);
    // Index 0 is reported again between the start and the skip to 2. The missing item is never
    // reported as current; its index 1 shows only in advanceFailed.
    QTRY_COMPARE_WITH_TIMEOUT(indexes(index), QList<int>({0, 0, 2}), 15000);
    QCOMPARE(indexes(failed), QList<int>({1}));
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->player().processingState(), ProcessingState::Completed, 15000);
    QCOMPARE(m_manager->feed().currentItem()->id, m_tones.at(2));
}

void AudioPlaybackTest::onlineTrackCrossfadesIntoTheNext()
{
    // A 4 s tone served on loopback: it is within its last 10 s from the start, so the next item
    // fades in on the second player and is then handed back to the main player.
    const QString tone = m_dir + QStringLiteral("/online.m4a");
    QVERIFY(testsupport::makeTone(tone, 4.0, 550, {QStringLiteral("-c:a"), QStringLiteral("aac")}));
    QFile file(tone);
    QVERIFY(file.open(QIODevice::ReadOnly));
    testsupport::ScriptedHttpServer server;
    QVERIFY(server.listen());
    server.serve("/online.m4a", testsupport::ScriptedResponse::ok(file.readAll(), "audio/mp4"));
    m_manager->modes().setAutoMix(true);
    const audio::LibraryTrack online = audio::LibraryTrack::directUrl(server.url("/online.m4a").toString());
    const audio::LibraryTrack next = audio::LibraryTrack::local(m_tones.at(0));
    QSignalSpy index(m_manager.get(), &AudioManager::currentIndexChanged);
    // The spy watches the second player from before the start, so its first recorded change is the
    // one that begins the fade.
    QSignalSpy fadePlaying(&m_manager->crossfade().fadePlayer(), &platform::MediaPlayer::playingChanged);
    m_manager->runner().playTracks({online, next}, 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->playing() && m_manager->position() > 300, 15000);
    // A player may fetch one file in several requests, so only a lower bound can be checked.
    QVERIFY(server.requestCount("/online.m4a") >= 1);
    // The next item plays on the second player first.
    QTRY_VERIFY_WITH_TIMEOUT(!fadePlaying.isEmpty() && fadePlaying.first().first().toBool(), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->playQueue().currentIndex(), 1, 15000);
    // The checks that follow describe the state after the handoff; made earlier, they could still
    // see both players at work.
    QTRY_VERIFY_WITH_TIMEOUT(!m_manager->crossfade().handoffActive(), 15000);
    QCOMPARE(index.last().first().toInt(), 1);
    QCOMPARE(m_manager->feed().currentItem()->id, next.id());
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->player().playing() && m_manager->crossfade().fadePlayer().processingState() == ProcessingState::Idle, 15000);
    // The main player must come out of the fade at full volume, or whatever plays after it would
    // be too quiet.
    QCOMPARE(m_manager->player().volume(), 1.0);
}

QTEST_GUILESS_MAIN(AudioPlaybackTest)
#include "audioplaybacktest.moc"
