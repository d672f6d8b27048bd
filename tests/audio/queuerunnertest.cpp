/*
 * Runs a queue runner over a real play queue, session and feed, while the engine side is a set of
 * lambdas that append a short text to one shared list. A test starts a queue, which empties that
 * list, then sets the state it wants, calls the runner and lets the coroutines run by advancing
 * the virtual clock by zero. What the runner did is then read from the list, in order, and from
 * the queue, the session and the feed. The runner and the lambdas share the queue and session by
 * reference, so a test can change either between two calls.
 */
#include "audio/fakeaudioengine.h"
#include "audio/nowplayingfeed.h"
#include "audio/queuerunner.h"

#include <QSet>
#include <QTest>

using namespace corvane;
using audio::AudioError;
using audio::AudioRepeatMode;
using audio::NowPlayingArt;
using audio::NowPlayingFeed;
using audio::PlaybackSession;
using audio::PlayQueue;
using audio::QueueRunner;
using platform::FakeMediaPlayer;

using testsupport::watch;

namespace {

// The answer of an edit started without waiting, once it has one.
std::shared_ptr<std::optional<bool>> answer(QCoro::Task<bool> task)
{
    // Both the coroutine and the caller own the result, so it can be written after this function
    // has returned. It stays empty until the edit ends, which tells an edit still running from one
    // that answered false.
    auto out = std::make_shared<std::optional<bool>>();
    // Task and result are passed as parameters, not captured: parameters are kept in the
    // coroutine's own frame, while captures would go with the temporary lambda at the end of this
    // statement.
    [](QCoro::Task<bool> task, std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<void> {
        *out = co_await std::move(task);
    }(std::move(task), out);
    return out;
}

} // namespace

// The runs through the play queue on their own, over an engine that only notes what it is asked and
// fails the loads a test names: the rollback of a failed choice, the auto-advance past items that do
// not start, the end of an item and the edits, each published through the feed.
class QueueRunnerTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void failedChoicePutsTheQueueAndTheTargetBack();
    void autoAdvance_data();
    void autoAdvance();
    void endOfAnItem_data();
    void endOfAnItem();
    void editsArePublished();

private:
    QueueRunner::Engine engine();
    QStringList files(int count) const;
    // Starts a file queue at index with every load succeeding, and forgets what was asked.
    void startQueue(int count, int index);
    void run() { m_clock->advance(0); }

    std::unique_ptr<platform::FakeClock> m_clock;
    std::shared_ptr<FakeMediaPlayer::Script> m_script;
    std::unique_ptr<FakeMediaPlayer> m_player;
    std::unique_ptr<platform::Paths> m_paths;
    std::unique_ptr<QObject> m_context;
    std::unique_ptr<NowPlayingArt> m_art;
    std::unique_ptr<NowPlayingFeed> m_feed;
    std::unique_ptr<QueueRunner> m_runner;
    PlayQueue m_queue;
    PlaybackSession m_session;
    // Positions in the queue, not files: a load fails by its index whichever list is queued at
    // that moment.
    QSet<int> m_failing;
    bool m_crossfadeBusy = false;
    QStringList m_asked;
};

// Runs before each test and each data row. The fixture object is the same for all of them, so the
// queue, the session and the flags must be put back here or they would carry over.
void QueueRunnerTest::init()
{
    m_clock = std::make_unique<platform::FakeClock>();
    m_script = std::make_shared<FakeMediaPlayer::Script>();
    m_player = std::make_unique<FakeMediaPlayer>(m_script, audio::AudioManager::mainPlayerBuffering());
    m_paths = std::make_unique<platform::Paths>(testsupport::makeScratchDir(QStringLiteral("queuerunner")));
    m_context = std::make_unique<QObject>();
    NowPlayingArt::Sources sources;
    sources.paths = m_paths.get();
    m_art = std::make_unique<NowPlayingArt>(sources, m_context.get());
    // Assigned in place, since the feed and the runner made below are given these same objects.
    m_queue = PlayQueue();
    m_session = PlaybackSession();
    m_feed = std::make_unique<NowPlayingFeed>(*m_player, m_queue, *m_art, [] { return std::optional<qint64>(); });
    m_runner = std::make_unique<QueueRunner>(*m_player, m_queue, *m_feed, m_session, engine());
    m_failing.clear();
    m_crossfadeBusy = false;
    m_asked.clear();
}

// Takes things down in the reverse order of init, so that each object goes before the ones it was
// given: the runner before the feed, the feed before the art and the player.
void QueueRunnerTest::cleanup()
{
    m_runner.reset();
    m_feed.reset();
    m_art.reset();
    m_context.reset();
    m_player.reset();
    m_clock.reset();
}

QueueRunner::Engine QueueRunnerTest::engine()
{
    QueueRunner::Engine e;
    // Raises the flag that marks a choice as loading. The runner has to lower it again when the
    // choice ends, because onComplete asks for nothing while it is set.
    e.beginSwitch = [this]() -> QCoro::Task<void> {
        m_asked.append(QStringLiteral("switch"));
        m_session.explicitSelectionSwitching = true;
        co_return;
    };
    // The note is made before the failure is decided, so failed loads are listed too. These
    // coroutines may capture the fixture because the runner keeps the lambdas for as long as it
    // lives.
    e.loadAndPlay = [this](std::optional<qint64>) -> QCoro::Task<void> {
        const int index = m_queue.currentIndex();
        m_asked.append(QStringLiteral("load %1").arg(index));
        if (m_failing.contains(index))
            throw AudioError(QStringLiteral("cannot open"));
        co_return;
    };
    e.seek = [this](qint64 positionMs) -> QCoro::Task<platform::Status> {
        m_asked.append(QStringLiteral("seek %1").arg(positionMs));
        co_return platform::Status();
    };
    e.play = [this]() -> QCoro::Task<void> {
        m_asked.append(QStringLiteral("play"));
        co_return;
    };
    // Leaves no note, so the exact comparisons of the list are not affected by it.
    e.setResolving = [](bool) {};
    // Reads the index at the time of the call, so after a rollback it shows the restored index.
    e.indexChanged = [this] { m_asked.append(QStringLiteral("index %1").arg(m_queue.currentIndex())); };
    // The index comes from the runner here, since the queue may already stand elsewhere: after a
    // rolled-back choice it is at 1 while the failure names 0.
    e.advanceFailed = [this](int index) { m_asked.append(QStringLiteral("failed %1").arg(index)); };
    e.crossfadeBusy = [this] { return m_crossfadeBusy; };
    e.clearHandoff = [this] { m_asked.append(QStringLiteral("clear handoff")); };
    return e;
}

QStringList QueueRunnerTest::files(int count) const
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(QStringLiteral("/music/%1.mp3").arg(i));
    return out;
}

// Mark failing indexes only after this call, or the starting load itself could fail. Emptying the
// list at the end lets a test compare just what its own step caused.
void QueueRunnerTest::startQueue(int count, int index)
{
    auto outcome = watch(m_runner->playPlaylist(files(count), index));
    run();
    QVERIFY(outcome->done);
    QVERIFY(outcome->error.isEmpty());
    m_asked.clear();
}

void QueueRunnerTest::failedChoicePutsTheQueueAndTheTargetBack()
{
    startQueue(3, 1);
    // Set to values a newly chosen list would not have, so that a session put back can be told
    // from one that was merely reset.
    m_session.mediaPreviewUrl = QStringLiteral("https://media.example/preview");
    m_session.autoAdvanceEnabled = false;
    // Index 0 is the first file of the new list. The old queue stood at 1, so the restored
    // position differs from the failed one.
    m_failing.insert(0);
    const QStringList other{QStringLiteral("/other/a.mp3"), QStringLiteral("/other/b.mp3")};
    auto outcome = watch(m_runner->playPlaylist(other, 0));
    run();
    QVERIFY(outcome->done);
    QCOMPARE(outcome->error, QStringLiteral("cannot open"));
    // The order matters: the old queue is back before anything is announced, so the index reads 1,
    // and the failure of index 0 is reported last.
    QCOMPARE(m_asked, QStringList({QStringLiteral("switch"), QStringLiteral("load 0"), QStringLiteral("index 1"),
                                   QStringLiteral("failed 0")}));
    QCOMPARE(m_queue.files(), files(3));
    QCOMPARE(m_queue.currentIndex(), 1);
    // The feed must be published again as well: 3 records of the old list, not the 2 of the
    // refused one.
    QCOMPARE(m_feed->queue().size(), 3);
    QCOMPARE(m_feed->currentItem()->id, NowPlayingArt::minimalItem(files(3).at(1)).id);
    QCOMPARE(m_feed->playbackState().queueIndex, 1);
    QCOMPARE(m_session.mediaPreviewUrl, std::optional<QString>(QStringLiteral("https://media.example/preview")));
    QVERIFY(!m_session.autoAdvanceEnabled);
    // The load threw after the flag was raised, so this shows that it is lowered on the failing
    // path too.
    QVERIFY(!m_session.explicitSelectionSwitching);
}

void QueueRunnerTest::autoAdvance_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("failing");
    QTest::addColumn<AudioRepeatMode>("repeat");
    QTest::addColumn<QStringList>("loads");
    // Each failed jump is reported, and a give-up once more at its end.
    QTest::addColumn<QStringList>("failures");
    const auto loads = [](QList<int> indexes) {
        QStringList out;
        for (int i : indexes)
            out.append(QStringLiteral("load %1").arg(i));
        return out;
    };
    const auto failed = [](QList<int> indexes) {
        QStringList out;
        for (int i : indexes)
            out.append(QStringLiteral("failed %1").arg(i));
        return out;
    };
    // Each row starts at index 0, so the first jump goes to 1.
    QTest::addRow("next item") << 3 << QList<int>{} << AudioRepeatMode::Off << loads({1}) << QStringList{};
    QTest::addRow("past one that fails") << 4 << QList<int>{1} << AudioRepeatMode::Off << loads({1, 2}) << failed({1});
    // Index 1 is the last of two and fails. With no next item the run ends there, and the failure
    // is reported once.
    QTest::addRow("end of the queue") << 2 << QList<int>{1} << AudioRepeatMode::Off << loads({1}) << failed({1});
    // With repeat on, the step after index 1 is index 0, which loads, so the run ends after one
    // failure.
    QTest::addRow("repeat all wraps") << 2 << QList<int>{1} << AudioRepeatMode::All << loads({1, 0}) << failed({1});
    const QList<int> ten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Indexes 1 to 11 would all fail, but after ten failed loads the run stops and 11 is never
    // tried. The list ends with 10 twice: once for its own failure and once for giving up.
    QTest::addRow("gives up after ten") << 12 << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11} << AudioRepeatMode::Off
                                        << loads(ten) << failed({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10});
}

void QueueRunnerTest::autoAdvance()
{
    QFETCH(int, count);
    QFETCH(QList<int>, failing);
    QFETCH(AudioRepeatMode, repeat);
    QFETCH(QStringList, loads);
    QFETCH(QStringList, failures);
    startQueue(count, 0);
    m_queue.setRepeatMode(repeat);
    for (int index : failing)
        m_failing.insert(index);
    m_runner->onComplete();
    run();
    // Loads and failures are compared apart, so how the two interleave is not checked here.
    QCOMPARE(m_asked.filter(QStringLiteral("load ")), loads);
    QCOMPARE(m_asked.filter(QStringLiteral("failed ")), failures);
}

void QueueRunnerTest::endOfAnItem_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("asked");
    // A plain advance announces the new index only after its load has succeeded.
    const QStringList next{QStringLiteral("switch"), QStringLiteral("clear handoff"), QStringLiteral("load 1"),
                           QStringLiteral("index 1")};
    // The empty state matches none of the names the test compares with, so every obstacle is off.
    QTest::addRow("walks on") << QString() << next;
    // The same item starts over by a seek to 0 and a play, with no switch and no new load.
    QTest::addRow("repeat one") << QStringLiteral("repeat one") << QStringList{QStringLiteral("seek 0"), QStringLiteral("play")};
    QTest::addRow("stopped") << QStringLiteral("stopped") << QStringList{};
    QTest::addRow("crossfade busy") << QStringLiteral("crossfade") << QStringList{};
    QTest::addRow("a choice is loading") << QStringLiteral("switching") << QStringList{};
    QTest::addRow("auto-advance off") << QStringLiteral("no advance") << QStringList{};
}

void QueueRunnerTest::endOfAnItem()
{
    QFETCH(QString, state);
    QFETCH(QStringList, asked);
    startQueue(3, 0);
    if (state == u"repeat one")
        m_queue.setRepeatMode(AudioRepeatMode::One);
    // Each flag is assigned both ways, so only the one the row names holds the advance back. This
    // has to follow startQueue, whose own switch raises one of them.
    m_session.stopRequested = state == u"stopped";
    m_crossfadeBusy = state == u"crossfade";
    m_session.explicitSelectionSwitching = state == u"switching";
    m_session.autoAdvanceEnabled = state != u"no advance";
    m_runner->onComplete();
    run();
    QCOMPARE(m_asked, asked);
}

void QueueRunnerTest::editsArePublished()
{
    int queueSignals = 0;
    connect(m_feed.get(), &NowPlayingFeed::queueChanged, this, [&queueSignals] { ++queueSignals; });
    // Nothing queued: the file plays on its own.
    auto started = answer(m_runner->playNextFile(QStringLiteral("/music/alone.mp3")));
    run();
    QCOMPARE(*started, std::optional<bool>(true));
    QCOMPARE(m_asked.filter(QStringLiteral("load ")), QStringList{QStringLiteral("load 0")});
    QCOMPARE(m_feed->queue().size(), 1);
    m_asked.clear();
    // Added at the end: one more record, no load.
    queueSignals = 0;
    auto added = answer(m_runner->addFileToQueue(QStringLiteral("/music/later.mp3")));
    run();
    QCOMPARE(*added, std::optional<bool>(true));
    QCOMPARE(m_asked, QStringList{});
    // One edit gives one signal. The counter was set to 0 before the edit, so earlier publishing
    // is not counted.
    QCOMPARE(queueSignals, 1);
    QCOMPARE(m_feed->queue().size(), 2);
    QCOMPARE(m_feed->queue().last().id, NowPlayingArt::minimalItem(QStringLiteral("/music/later.mp3")).id);
    // Moved in front of the playing one: the index follows it.
    auto moved = watch(m_runner->moveQueueItem(1, 0));
    run();
    QVERIFY(moved->done);
    // The queue was alone, later with index 0 playing. Moving 1 to 0 makes it later, alone, so the
    // playing file is now at 1, and the only thing asked is the new index, with no load.
    QCOMPARE(m_queue.currentIndex(), 1);
    QCOMPARE(m_feed->playbackState().queueIndex, 1);
    QCOMPARE(m_asked, QStringList{QStringLiteral("index 1")});
}

QTEST_GUILESS_MAIN(QueueRunnerTest)
#include "queuerunnertest.moc"
