/*
 * Checks PlaybackModes over a real queue, crossfade and now-playing feed, with fake players
 * underneath. A test writes preferences, calls load() or a setter, and then looks where the modes
 * end up: auto-mix in the crossfade, shuffle and repeat in the queue and in the published state.
 * Signal spies count the announcements. The modes object refers to members of the fixture, so it
 * must be gone before cleanup() runs; as a local of the test method it is.
 */
#include "audio/crossfade.h"
#include "audio/fakeaudioengine.h"
#include "audio/nowplayingfeed.h"
#include "audio/playbackmodes.h"
#include "audio/remotestart.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using audio::AudioRepeatMode;
using audio::PlaybackModes;
using platform::FakeMediaPlayer;

// The modes the preferences keep, on their own over a queue, a crossfade on scripted players and the
// published state: what a start-up reads, what each change stores and announces.
class PlaybackModesTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startUpReadsTheStoredModes_data();
    void startUpReadsTheStoredModes();
    void changesAreStoredOnce();

private:
    // Builds the object without loading, so that a test can attach its spies before load()
    // announces anything.
    std::unique_ptr<PlaybackModes> makeModes();

    std::unique_ptr<platform::FakeClock> m_clock;
    std::unique_ptr<platform::PrefsStore> m_prefs;
    std::unique_ptr<platform::Paths> m_paths;
    std::shared_ptr<FakeMediaPlayer::Script> m_script;
    std::unique_ptr<QObject> m_context;
    std::unique_ptr<FakeMediaPlayer> m_main;
    // Not owned: the crossfade holds the player, and this pointer is valid only until cleanup()
    // resets m_crossfade.
    FakeMediaPlayer *m_fade = nullptr;
    // Held by value and overwritten in init(), so its address stays the same for the objects that
    // refer to it.
    audio::PlayQueue m_queue;
    std::unique_ptr<audio::RemoteStart> m_remote;
    std::unique_ptr<audio::Crossfade> m_crossfade;
    std::unique_ptr<audio::NowPlayingArt> m_art;
    std::unique_ptr<audio::NowPlayingFeed> m_feed;
};

// The order follows the references: the remote start needs the player and the queue, the crossfade
// needs those and the remote start, and the feed needs the art.
void PlaybackModesTest::init()
{
    m_clock = std::make_unique<platform::FakeClock>();
    m_prefs = std::make_unique<platform::PrefsStore>();
    m_paths = std::make_unique<platform::Paths>(testsupport::makeScratchDir(QStringLiteral("playbackmodes")));
    m_script = std::make_shared<FakeMediaPlayer::Script>();
    m_context = std::make_unique<QObject>();
    m_main = std::make_unique<FakeMediaPlayer>(m_script, audio::AudioManager::mainPlayerBuffering());
    auto fade = std::make_unique<FakeMediaPlayer>(m_script, audio::AudioManager::fadePlayerBuffering());
    // Taken before the move below, after which fade is null.
    m_fade = fade.get();
    m_queue = audio::PlayQueue();
    // Default sources and hooks are enough, because no test here starts a track.
    m_remote = std::make_unique<audio::RemoteStart>(*m_main, m_queue, audio::RemoteStart::Sources{}, audio::PlaybackHooks{},
                                                    m_context.get());
    m_crossfade = std::make_unique<audio::Crossfade>(*m_main, std::move(fade), m_queue, *m_remote, audio::PlaybackHooks{},
                                                     audio::Crossfade::Gate{}, m_context.get());
    audio::NowPlayingArt::Sources sources;
    sources.paths = m_paths.get();
    m_art = std::make_unique<audio::NowPlayingArt>(sources, m_context.get());
    // The last argument is a function that returns an optional number; here it is always empty.
    m_feed = std::make_unique<audio::NowPlayingFeed>(*m_main, m_queue, *m_art, [] { return std::optional<qint64>(); });
}

// Runs against the order of init(), so that each object goes before those it refers to. The
// preferences, paths and script stay until the next init() replaces them.
void PlaybackModesTest::cleanup()
{
    m_feed.reset();
    m_art.reset();
    m_crossfade.reset();
    m_remote.reset();
    m_main.reset();
    m_context.reset();
    m_clock.reset();
}

std::unique_ptr<PlaybackModes> PlaybackModesTest::makeModes()
{
    return std::make_unique<PlaybackModes>(*m_prefs, m_queue, *m_crossfade, *m_feed);
}

// The first four columns are what the preferences hold before the start, the last two what load()
// must make of them. Shuffle needs no column of its own for the result, as it is expected back
// unchanged.
void PlaybackModesTest::startUpReadsTheStoredModes_data()
{
    QTest::addColumn<bool>("switchedOnBefore"); // the once-only switch-on has run
    QTest::addColumn<bool>("storedAutoMix");
    QTest::addColumn<QString>("storedRepeat"); // empty: none stored
    QTest::addColumn<bool>("storedShuffle");
    QTest::addColumn<bool>("autoMix");
    QTest::addColumn<AudioRepeatMode>("repeat");
    // Auto-mix is stored as off, yet it comes up on, because the switch-on has not run. The next
    // row stores the same value with the switch-on done, and it stays off.
    QTest::addRow("first run: auto-mix on") << false << false << QString() << false << true << AudioRepeatMode::Off;
    QTest::addRow("auto-mix as the user left it") << true << false << QString() << false << false << AudioRepeatMode::Off;
    QTest::addRow("repeat one, shuffled") << true << true << QStringLiteral("one") << true << true << AudioRepeatMode::One;
    // "twice" is no known mode, so repeat falls back to off and the start-up goes on.
    QTest::addRow("an unknown repeat name: off") << true << true << QStringLiteral("twice") << false << true
                                                 << AudioRepeatMode::Off;
}

void PlaybackModesTest::startUpReadsTheStoredModes()
{
    QFETCH(bool, switchedOnBefore);
    QFETCH(bool, storedAutoMix);
    QFETCH(QString, storedRepeat);
    QFETCH(bool, storedShuffle);
    QFETCH(bool, autoMix);
    QFETCH(AudioRepeatMode, repeat);
    // For a first run the key is left out altogether, not written as false.
    if (switchedOnBefore)
        m_prefs->setBool(PlaybackModes::kAutoMixDefaultOnKey, true);
    m_prefs->setBool(PlaybackModes::kAutoMixKey, storedAutoMix);
    // An absent key and an unknown name are separate cases, so nothing is written for the empty
    // string.
    if (!storedRepeat.isEmpty())
        m_prefs->setString(PlaybackModes::kRepeatModeKey, storedRepeat);
    m_prefs->setBool(PlaybackModes::kShuffleKey, storedShuffle);
    auto modes = makeModes();
    // The spies must be in place before load(), since they count only signals sent after they were
    // attached.
    QSignalSpy autoMixSignals(modes.get(), &PlaybackModes::autoMixChanged);
    QSignalSpy shuffleSignals(modes.get(), &PlaybackModes::shuffleChanged);
    QSignalSpy repeatSignals(modes.get(), &PlaybackModes::repeatModeChanged);
    modes->load();
    QCOMPARE(m_crossfade->enabled(), autoMix);
    QCOMPARE(m_queue.shuffleEnabled(), storedShuffle);
    QCOMPARE(m_queue.repeatMode(), repeat);
    QCOMPARE(m_feed->playbackState().shuffleAll, storedShuffle);
    QCOMPARE(m_feed->playbackState().repeatMode, repeat);
    // Holds for every row: load() leaves the mark behind, so the switch-on cannot override the
    // user's choice a second time.
    QCOMPARE(m_prefs->getBool(PlaybackModes::kAutoMixDefaultOnKey), std::optional<bool>(true));
    // Only what differs from the defaults (auto-mix on, no shuffle, no repeat) is announced.
    QCOMPARE(autoMixSignals.size(), autoMix ? 0 : 1);
    QCOMPARE(shuffleSignals.size(), storedShuffle ? 1 : 0);
    // An unknown stored name ends as off, which is the default, so that row expects no signal
    // either.
    QCOMPARE(repeatSignals.size(), repeat == AudioRepeatMode::Off ? 0 : 1);
}

void PlaybackModesTest::changesAreStoredOnce()
{
    auto modes = makeModes();
    // Leaves auto-mix on, since nothing is stored yet; the switch-off further down is then a real
    // change. The spies come after it, so that they count only the setters.
    modes->load();
    QSignalSpy autoMixSignals(modes.get(), &PlaybackModes::autoMixChanged);
    QSignalSpy shuffleSignals(modes.get(), &PlaybackModes::shuffleChanged);
    QSignalSpy published(m_feed.get(), &audio::NowPlayingFeed::playbackStateChanged);
    modes->setShuffleEnabled(true);
    // Repeats the value already set: it must neither signal nor publish again, so both counts
    // below stay at 1.
    modes->setShuffleEnabled(true);
    QCOMPARE(shuffleSignals.size(), 1);
    // Checked before the repeat mode is cycled, as those changes go to the same published state.
    QCOMPARE(published.size(), 1);
    QCOMPARE(m_prefs->getBool(PlaybackModes::kShuffleKey), std::optional<bool>(true));
    QStringList stored;
    // Three steps go once round from off: all, one, off. The value is read back from the
    // preferences after each step, and off is stored as a name and not by removing the key.
    for (int i = 0; i < 3; ++i) {
        modes->cycleRepeatMode();
        stored.append(m_prefs->getString(PlaybackModes::kRepeatModeKey).value_or(QString()));
    }
    QCOMPARE(stored, QStringList({QStringLiteral("all"), QStringLiteral("one"), QStringLiteral("off")}));
    // Switched off, the second player is silenced and stopped.
    m_fade->clearCalls();
    modes->setAutoMix(false);
    modes->setAutoMix(false);
    // No virtual time passes, so the second player has to stop at once and not at the end of a
    // fade.
    m_clock->advance(0);
    QCOMPARE(autoMixSignals.size(), 1);
    QVERIFY(!m_crossfade->enabled());
    QCOMPARE(m_prefs->getBool(PlaybackModes::kAutoMixKey), std::optional<bool>(false));
    QVERIFY(m_fade->calls().contains(QStringLiteral("stop")));
}

QTEST_GUILESS_MAIN(PlaybackModesTest)
#include "playbackmodestest.moc"
