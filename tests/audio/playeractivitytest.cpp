#include "audio/fakeaudioengine.h"
#include "audio/playeractivity.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using audio::PlayerActivity;
using platform::FakeMediaPlayer;
using platform::MediaSource;
using platform::ProcessingState;

// What the screens follow of the main player, over a scripted player in virtual time: the end of a
// resolution once playback is under way, and each value published once per change however often
// the player repeats itself.
class PlayerActivityTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void resolvingEndsOncePlaybackRuns_data();
    void resolvingEndsOncePlaybackRuns();
    void eachChangeOnce();

private:
    // Loads a file (ready, not playing) and, when asked, plays it without moving the clock on.
    void load(bool play)
    {
        [](FakeMediaPlayer &player) -> QCoro::Task<void> {
            auto loading = player.load(MediaSource::file(QStringLiteral("/music/a.mp3")));
            co_await loading;
        }(*m_player);
        m_clock->advance(0);
        QCOMPARE(m_player->processingState(), ProcessingState::Ready);
        if (play)
            m_player->play();
    }

    std::unique_ptr<platform::FakeClock> m_clock;
    std::shared_ptr<FakeMediaPlayer::Script> m_script;
    std::unique_ptr<FakeMediaPlayer> m_player;
    std::unique_ptr<PlayerActivity> m_activity;
};

void PlayerActivityTest::init()
{
    m_clock = std::make_unique<platform::FakeClock>();
    m_script = std::make_shared<FakeMediaPlayer::Script>();
    m_player = std::make_unique<FakeMediaPlayer>(m_script, audio::AudioManager::mainPlayerBuffering());
    m_activity = std::make_unique<PlayerActivity>(*m_player);
}

void PlayerActivityTest::cleanup()
{
    m_activity.reset();
    m_player.reset();
    m_clock.reset();
}

void PlayerActivityTest::resolvingEndsOncePlaybackRuns_data()
{
    QTest::addColumn<bool>("play");
    QTest::addColumn<qint64>("positionMs");
    QTest::addColumn<bool>("stillResolving");
    QTest::addRow("playing past 700 ms") << true << qint64(701) << false;
    QTest::addRow("playing at 700 ms") << true << qint64(700) << true;
    QTest::addRow("paused past 700 ms") << false << qint64(5000) << true;
}

void PlayerActivityTest::resolvingEndsOncePlaybackRuns()
{
    QFETCH(bool, play);
    QFETCH(qint64, positionMs);
    QFETCH(bool, stillResolving);
    load(play);
    m_activity->setResolving(true);
    QVERIFY(!m_activity->playbackActive());
    QSignalSpy resolving(m_activity.get(), &PlayerActivity::resolvingChanged);
    QSignalSpy active(m_activity.get(), &PlayerActivity::playbackActiveChanged);
    emit m_player->positionChanged(positionMs);
    QCOMPARE(m_activity->resolving(), stillResolving);
    QCOMPARE(resolving.count(), stillResolving ? 0 : 1);
    QCOMPARE(m_activity->playbackActive(), play && !stillResolving);
    QCOMPARE(active.count(), play && !stillResolving ? 1 : 0);
}

void PlayerActivityTest::eachChangeOnce()
{
    load(true);
    QVERIFY(m_activity->playbackActive());
    QSignalSpy playing(m_activity.get(), &PlayerActivity::playingChanged);
    QSignalSpy state(m_activity.get(), &PlayerActivity::playerStateChanged);
    QSignalSpy processing(m_activity.get(), &PlayerActivity::processingStateChanged);
    QSignalSpy length(m_activity.get(), &PlayerActivity::playerDurationChanged);
    QSignalSpy active(m_activity.get(), &PlayerActivity::playbackActiveChanged);

    // The player repeats what it said before: nothing is published again.
    emit m_player->playingChanged(true);
    emit m_player->processingStateChanged(ProcessingState::Ready);
    emit m_player->durationChanged(*m_player->durationMs());
    QCOMPARE(playing.count() + state.count() + processing.count() + length.count() + active.count(), 0);

    // A length of 0 and an unknown one are the same: no length, said once.
    emit m_player->durationChanged(0);
    emit m_player->durationChanged(-1);
    QCOMPARE(length.count(), 1);

    // A real change: published once, with the state beside it.
    m_player->pause();
    emit m_player->playingChanged(false);
    QCOMPARE(playing.count(), 1);
    QCOMPARE(playing.first().first().toBool(), false);
    QCOMPARE(state.count(), 1);
    QCOMPARE(active.count(), 1);
    QCOMPARE(active.first().first().toBool(), false);
    QCOMPARE(processing.count(), 0);
}

QTEST_GUILESS_MAIN(PlayerActivityTest)
#include "playeractivitytest.moc"
