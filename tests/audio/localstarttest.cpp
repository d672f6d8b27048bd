/*
 * Runs LocalStart against a fake player whose script says which kinds of source fail, and checks
 * the loads the player received and the hooks that were called. An operation is a coroutine begun
 * through watch(); the test then moves the fake clock with run() and reads the outcome. LocalStart
 * asks for the load generation and the stop flag through the hooks, so a test imitates a newer
 * load or a stop by changing m_generation or m_stopRequested between two runs. QTest calls init()
 * and cleanup() around each row, so nothing carries over.
 */
#include "audio/fakeaudioengine.h"
#include "audio/localstart.h"

#include <QTest>

using namespace corvane;
using audio::LocalStart;
using audio::PlaybackHooks;
using audio::PlayQueue;
using platform::FakeMediaPlayer;
using platform::MediaSource;

using testsupport::watch;

// The start of a file on the disk on its own, over a scripted player in virtual time: the three ways
// of opening a file, the follow-ups of a start, a newer load that takes over and the reload after a
// player error.
class LocalStartTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensTheFile_data();
    void opensTheFile();
    void newerLoadLeavesThePlayerAlone();
    void reloadAtThePosition_data();
    void reloadAtThePosition();

private:
    PlaybackHooks hooks();
    // run(120) advances by 50, 50 and 20, then by zero; run(0) still makes that last call.
    void run(qint64 ms)
    {
        for (qint64 done = 0; done < ms; done += 50)
            m_clock->advance(qMin<qint64>(50, ms - done));
        m_clock->advance(0);
    }
    // The file is empty, which is enough because the fake player goes by its script. QFile closes
    // it when it leaves the scope.
    QString file(const QString &name)
    {
        const QString path = m_dir + QLatin1Char('/') + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        return path;
    }

    std::unique_ptr<platform::FakeClock> m_clock;
    // Shared with the player, so sources that a test adds after init() still take effect.
    std::shared_ptr<FakeMediaPlayer::Script> m_script;
    std::unique_ptr<FakeMediaPlayer> m_player;
    std::unique_ptr<QObject> m_context;
    PlayQueue m_queue;
    QString m_dir;
    // The number the hooks report as current. A start is handed the value of the moment and
    // becomes stale once the two differ.
    int m_generation = 1;
    bool m_stopRequested = false;
    // What the start asked of the engine, in order.
    QStringList m_asked;
};

void LocalStartTest::init()
{
    m_clock = std::make_unique<platform::FakeClock>();
    m_script = std::make_shared<FakeMediaPlayer::Script>();
    m_player = std::make_unique<FakeMediaPlayer>(m_script, audio::AudioManager::mainPlayerBuffering());
    m_context = std::make_unique<QObject>();
    m_queue = PlayQueue();
    m_dir = testsupport::makeScratchDir(QStringLiteral("localstart"));
    m_generation = 1;
    m_stopRequested = false;
    m_asked.clear();
}

// The context goes first and the clock last, so the player and the context do not outlive the
// clock they run on.
void LocalStartTest::cleanup()
{
    m_context.reset();
    m_player.reset();
    m_clock.reset();
}

// The lambdas read the members when called, not when built, so a change in the middle of a load is
// seen. The other hooks only log a word, which makes their order testable.
PlaybackHooks LocalStartTest::hooks()
{
    PlaybackHooks h;
    h.loadGeneration = [this] { return m_generation; };
    h.stopRequested = [this] { return m_stopRequested; };
    h.showFile = [this](const QString &) { m_asked.append(QStringLiteral("show")); };
    h.enhanceFile = [this](const QString &) { m_asked.append(QStringLiteral("record")); };
    // No expected list contains this word, so a call here would fail opensTheFile().
    h.applyKnownLength = [this](const audio::LibraryTrack &) { m_asked.append(QStringLiteral("known length")); };
    h.clipToFileHeader = [this](const QString &) { m_asked.append(QStringLiteral("header clip")); };
    return h;
}

// The ways are tried in the order path, file URL, demuxer, and the failing kinds decide how far a
// start gets.
void LocalStartTest::opensTheFile_data()
{
    QTest::addColumn<QList<MediaSource::Kind>>("failing");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QStringList>("kinds"); // the loads, by kind
    QTest::addColumn<bool>("starts");
    using K = MediaSource::Kind;
    QTest::addRow("by its path") << QList<K>{} << true << QStringList{QStringLiteral("path")} << true;
    QTest::addRow("by the demuxer, third") << QList<K>{K::FilePath, K::FileUrl} << true
                                           << QStringList{QStringLiteral("path"), QStringLiteral("fileurl"), QStringLiteral("demuxer")}
                                           << true;
    QTest::addRow("no way opens it") << QList<K>{K::FilePath, K::FileUrl, K::FileDemuxer} << true
                                     << QStringList{QStringLiteral("path"), QStringLiteral("fileurl"), QStringLiteral("demuxer")}
                                     << false;
    // The empty list of loads means that a missing file is noticed before the player is asked for
    // anything.
    QTest::addRow("missing file") << QList<K>{} << false << QStringList{} << false;
}

void LocalStartTest::opensTheFile()
{
    QFETCH(QList<MediaSource::Kind>, failing);
    QFETCH(bool, exists);
    QFETCH(QStringList, kinds);
    QFETCH(bool, starts);
    const QString song = exists ? file(QStringLiteral("song.flac")) : m_dir + QStringLiteral("/gone.flac");
    FakeMediaPlayer::SourceScript script;
    script.failingKinds = failing;
    // The script is keyed by path, so one entry covers all three ways of opening the same file.
    m_script->sources.insert(song, script);
    LocalStart start(*m_player, m_queue, hooks(), m_context.get());
    // The coroutine works on the local start object, so it has to finish before this method
    // returns.
    auto outcome = watch(start.start(song, m_generation, 5000));
    run(1000);
    QVERIFY(outcome->done);
    QStringList loaded;
    // A logged call looks like "load path /dir/song.flac @5000"; the second word is the kind.
    for (const QString &call : m_player->calls().filter(QStringLiteral("load ")))
        loaded.append(call.section(QLatin1Char(' '), 1, 1));
    QCOMPARE(loaded, kinds);
    QCOMPARE(outcome->error.isEmpty(), starts);
    QCOMPARE(m_player->playing(), starts);
    if (starts) {
        QCOMPARE(m_asked, QStringList({QStringLiteral("show"), QStringLiteral("record"), QStringLiteral("header clip")}));
        // The last load is the one that worked, so the position must survive the failed tries. The
        // text is cut at the first @, so the scratch path must not contain one.
        QCOMPARE(m_player->calls().filter(QStringLiteral("load ")).last().section(QLatin1Char('@'), 1), QStringLiteral("5000"));
    } else {
        // The file is shown before it is opened; the other follow-ups wait until a way has worked.
        QCOMPARE(m_asked, QStringList{QStringLiteral("show")});
    }
    if (!exists)
        QVERIFY(outcome->error.startsWith(QStringLiteral("No such file")));
}

void LocalStartTest::newerLoadLeavesThePlayerAlone()
{
    const QString song = file(QStringLiteral("stubborn.flac"));
    FakeMediaPlayer::SourceScript script;
    // Only the first way fails, so without the newer load the second would reach the player. That
    // gives the empty call list below its meaning.
    script.failingKinds = {MediaSource::Kind::FilePath};
    m_script->sources.insert(song, script);
    LocalStart start(*m_player, m_queue, hooks(), m_context.get());
    auto outcome = watch(start.start(song, m_generation, 0));
    run(50); // the first way failed; the pause before the second runs
    QVERIFY(!outcome->done);
    ++m_generation;
    // Forgets the first try, so that only calls made after the takeover are compared.
    m_player->clearCalls();
    run(1000);
    QVERIFY(outcome->done);
    // The start ends with StaleAudioLoadException, which watch() records as stale and not as an
    // error.
    QVERIFY(outcome->stale);
    QCOMPARE(m_player->calls(), QStringList{});
}

void LocalStartTest::reloadAtThePosition_data()
{
    QTest::addColumn<bool>("stopDuringPause");
    QTest::addColumn<bool>("newerLoad");
    QTest::addColumn<bool>("reloads");
    QTest::addRow("reloads and plays") << false << false << true;
    QTest::addRow("a stop comes first") << true << false << false;
    QTest::addRow("a newer load comes first") << false << true << false;
}

void LocalStartTest::reloadAtThePosition()
{
    QFETCH(bool, stopDuringPause);
    QFETCH(bool, newerLoad);
    QFETCH(bool, reloads);
    const QString song = file(QStringLiteral("song.flac"));
    LocalStart start(*m_player, m_queue, hooks(), m_context.get());
    auto outcome = watch(start.reload(song, 42000, m_generation));
    // Must stay shorter than the pause, or the changes below would come too late to matter.
    run(100); // stopped; the pause before the reload runs
    QVERIFY(!outcome->done);
    m_stopRequested = stopDuringPause;
    if (newerLoad)
        ++m_generation;
    run(1000);
    QVERIFY(outcome->done);
    // Being overtaken by a stop or a newer load is no failure, so all three rows expect an empty
    // error.
    QVERIFY(outcome->error.isEmpty());
    const QStringList loads = m_player->calls().filter(QStringLiteral("load "));
    // Exactly one load is expected, by path and at the old position of 42000 ms.
    QCOMPARE(loads, reloads ? QStringList{QStringLiteral("load path %1 @42000").arg(song)} : QStringList{});
    QCOMPARE(m_player->playing(), reloads);
}

QTEST_GUILESS_MAIN(LocalStartTest)
#include "localstarttest.moc"
