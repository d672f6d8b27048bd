/*
 * Sends a viewer of local files or an online video page to the background and back, and checks
 * whether the video or the audio engine is playing, at which position and volume, and with which
 * queue. init() builds fresh services, openViewer() or openOnline() puts the page under test on
 * top of them, and suspend() and resume() change the fake lifecycle. Two scripts shape the fakes:
 * m_videoScript drives the videos' players, while the inherited m_script drives the sound's, so
 * one side can fail or load slowly while the other works. Time moves by run(ms); run(0) lets
 * pending work settle without advancing playback, which is why several positions are compared
 * exactly.
 */
#include "audio/fakeaudioengine.h"
#include "platform/appnavigator.h"
#include "platform/lifecycle.h"
#include "settings/browserprefs.h"
#include "video/backgroundplaybridge.h"
#include "video/mediapreviewscreenstate.h"
#include "video/onlinevideopagestate.h"
#include "video/subtitlestyle.h"
#include "video/videoplaybacksettings.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using namespace corvane::video;
using audio::LibraryTrackKind;
using platform::FakeMediaPlayer;

// Background play over the audio engine on scripted players, in virtual time, driven by a fake
// lifecycle: the handoff of the viewer's playable files and of an online page's one track, the
// parked video's guard, page following, the switch, and the way back where the sound has got to.
class BackgroundPlayTest : public QObject, private testsupport::FakeAudioEngine {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void videoIds_data();
    void videoIds();
    void handoffQueuesThePlayableFilesFromTheCurrentVideo_data();
    void handoffQueuesThePlayableFilesFromTheCurrentVideo();
    void focusLossAloneChangesNothing();
    void noHandoff_data();
    void noHandoff();
    void resumeBeforeTheQueueStartsStopsAndRestores();
    void failedHandoffIsUndoneSilently();
    void takingBack_data();
    void takingBack();
    void theGuardKeepsAParkedVideoSilent();
    void pagesFollowTheQueueAndHandTurnsMoveIt();
    void switchOffWhileParked();
    void backRequestEndsTheSession();
    void onlineHandoffAndBack_data();
    void onlineHandoffAndBack();
    void onlineBackButtonEndsTheSession();

private:
    // Online tracks play their link as it is.
    void customize(audio::AudioManager::Services &services) override
    {
        // The link comes back unchanged in the first two fields, so the tests can compare a queue
        // entry with the stream address they passed in. The coroutine awaits nothing, so no lookup
        // delays the start of the sound.
        services.resolve = [](const QString &link) -> QCoro::Task<audio::ResolvedAudio> {
            co_return audio::ResolvedAudio{link, link, QStringLiteral("Clip"), QStringLiteral("cdn"), std::nullopt, false, std::nullopt};
        };
    }
    MediaPreviewScreenState &openViewer(const QStringList &names, int index);
    OnlineVideoPageState &openOnline(const QString &sourceUrl, const QString &streamUrl, bool isYouTube);
    // The second flag is what starts a handoff: focusLossAloneChangesNothing() sends false, false
    // first and sees no change. run(0) then settles the handoff, so callers can check the parked
    // state at once.
    void suspend()
    {
        m_lifecycle->setState(false, true);
        run(0);
    }
    // Settles the way back without moving the clock, so a position read straight afterwards is
    // still the one the sound handed over.
    void resume()
    {
        m_lifecycle->setState(true, false);
        run(0);
    }
    QString inDir(const QString &name) const { return m_dir + QLatin1Char('/') + name; }
    // Keeps the queue's own order, so comparing the result checks order and content together.
    QStringList queueRefs() const
    {
        QStringList out;
        for (const audio::LibraryTrack &t : m_manager->playQueue().tracks())
            out.append(t.ref);
        return out;
    }

    // Members are destroyed in reverse order, so the two pages at the end go before the lifecycle,
    // preferences and styles they were given as raw pointers. Keep new services above the pages.
    std::unique_ptr<platform::FakeLifecycle> m_lifecycle;
    std::unique_ptr<platform::PrefsStore> m_store;
    std::unique_ptr<settings::BrowserPrefs> m_browserPrefs;
    std::unique_ptr<VideoPlaybackSettings> m_playback;
    std::unique_ptr<SubtitleStyleService> m_style;
    std::shared_ptr<FakeMediaPlayer::Script> m_videoScript;
    // The entries are guarded pointers: one turns null when its player is destroyed, so a test can
    // notice a lost player rather than read a dangling one.
    QList<QPointer<platform::VideoPlayer>> m_videos;
    // Each entry is the text and its duration joined by a bar, such as "Background play
    // stopped|2000", so one comparison covers both.
    QStringList m_messages;
    std::unique_ptr<MediaPreviewScreenState> m_viewer;
    std::unique_ptr<OnlineVideoPageState> m_page;
};

void BackgroundPlayTest::initTestCase()
{
    // Static because setInstance() gets its address, which has to stay valid after this function
    // returns and through the tests that follow.
    static platform::Paths paths(testsupport::makeScratchDir(QStringLiteral("bgplay-app")));
    platform::Paths::setInstance(&paths);
    platform::AppNavigator::instance().registerRoute(platform::Routes::audioPlayer, QUrl(QStringLiteral("qrc:/audio.qml")));
}

void BackgroundPlayTest::init()
{
    // The engine is started again for each test, so a queue or session left by one row does not
    // reach the next.
    startEngine(QStringLiteral("bgplay"));
    m_lifecycle = std::make_unique<platform::FakeLifecycle>();
    m_store = std::make_unique<platform::PrefsStore>();
    m_browserPrefs = std::make_unique<settings::BrowserPrefs>(m_store.get());
    m_playback = std::make_unique<VideoPlaybackSettings>(m_store.get());
    m_style = std::make_unique<SubtitleStyleService>(m_store.get());
    m_videoScript = std::make_shared<FakeMediaPlayer::Script>();
    // A video lasts 60 seconds. The 90000 row of takingBack_data() relies on being beyond this,
    // and the other seeks in the tests stay inside it.
    m_videoScript->fallback.durationMs = 60000;
    m_videos.clear();
    m_messages.clear();
}

void BackgroundPlayTest::cleanup()
{
    // The pages go first, while the lifecycle and the engine still exist, and run(0) lets work
    // they left pending finish before the engine stops. Stopping the engine first would leave that
    // work without it.
    m_viewer.reset();
    m_page.reset();
    run(0);
    stopEngine();
}

// The viewer is built over real paths made from the names, with index counting in the full list,
// pictures included. The returned reference belongs to m_viewer, so it ends with the next
// openViewer() or with cleanup().
MediaPreviewScreenState &BackgroundPlayTest::openViewer(const QStringList &names, int index)
{
    QStringList paths;
    for (const QString &name : names)
        paths.append(file(name));
    MediaPreviewScreenState::Services s;
    s.http = &testsupport::quietHttp();
    // The script is shared, not copied, and the list collects the players made from it, including
    // ones for pages other than the current one.
    s.createPlayer = FakeMediaPlayer::videoFactory(m_videoScript, &m_videos);
    s.prefs = m_browserPrefs.get();
    s.playback = m_playback.get();
    s.subtitleStyle = m_style.get();
    s.showMessage = [this](const QString &text, int ms) { m_messages.append(text + u'|' + QString::number(ms)); };
    s.setWindowFullScreen = [](bool) {};
    s.lifecycle = m_lifecycle.get();
    m_viewer = std::make_unique<MediaPreviewScreenState>(s);
    // The file, the list and the index are set before start(), so the viewer opens on the wanted
    // page. An index outside the list would give an empty path here, since value() falls back to
    // an empty string.
    m_viewer->setFile(paths.value(index));
    m_viewer->setFiles(paths);
    m_viewer->setInitialIndex(index);
    m_viewer->start();
    run(0);
    return *m_viewer;
}

// Unlike the viewer, the online page receives a player that already exists. It is made and
// initialised here and then moved into the page, which leaves the local struct without a player.
OnlineVideoPageState &BackgroundPlayTest::openOnline(const QString &sourceUrl, const QString &streamUrl, bool isYouTube)
{
    OnlineVideoPageState::Opened opened;
    opened.player = FakeMediaPlayer::videoFactory(m_videoScript, &m_videos)(platform::MediaSource::network(QUrl(streamUrl)));
    // Nobody awaits this task, so an empty continuation takes its result. The run(0) after it lets
    // the initialisation finish before the page gets the player.
    opened.player->initialize().then([](platform::Status) {});
    run(0);
    opened.title = QStringLiteral("A Clip");
    opened.sourceUrl = sourceUrl;
    opened.streamUrl = streamUrl;
    opened.isYouTube = isYouTube;
    OnlineVideoPageState::Services s;
    s.createPlayer = FakeMediaPlayer::videoFactory(m_videoScript, &m_videos);
    s.playback = m_playback.get();
    s.subtitleStyle = m_style.get();
    s.prefs = m_browserPrefs.get();
    s.showMessage = [this](const QString &text, int ms) { m_messages.append(text + u'|' + QString::number(ms)); };
    s.setWindowFullScreen = [](bool) {};
    // No captions are found for any video, so loading them adds neither text nor waiting to these
    // tests.
    s.loadCaptions = [](QString, QString, platform::CancelToken) -> QCoro::Task<std::optional<std::pair<QString, CueList>>> { co_return std::nullopt; };
    s.lifecycle = m_lifecycle.get();
    m_page = std::make_unique<OnlineVideoPageState>(std::move(opened), s);
    m_page->start();
    run(0);
    return *m_page;
}

// The rows walk down a chain of fallbacks. A usable id gives a YouTube track with the id as its
// reference; without one the reference is the stream, and without a stream it is the page address.
// The artist is then the host of that reference, or "Background play" when it has no host.
void BackgroundPlayTest::videoIds_data()
{
    QTest::addColumn<QString>("pageUrl");
    QTest::addColumn<QString>("streamUrl");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("ref");
    QTest::addColumn<QString>("artist");
    const int youtube = int(LibraryTrackKind::Youtube);
    const int direct = int(LibraryTrackKind::DirectUrl);
    const QString stream = QStringLiteral("https://cdn.media.test/v/clip.mp4");
    // The query is not part of the id: from /aB3_dE5-gH7?t=4 just the path segment is expected.
    QTest::addRow("short link") << "https://youtu.be/aB3_dE5-gH7?t=4" << stream << "aB3_dE5-gH7" << youtube << "aB3_dE5-gH7"
                                << "YouTube";
    QTest::addRow("short link host's subdomain") << "https://www.youtu.be/xyz" << stream << "xyz" << youtube << "xyz"
                                                 << "YouTube";
    // The id is found by its parameter name, not its place: list=L comes first and is passed over.
    QTest::addRow("a v parameter") << "https://www.youtube.com/watch?list=L&v=Q1w2e3" << stream << "Q1w2e3" << youtube << "Q1w2e3"
                                   << "YouTube";
    QTest::addRow("shorts") << "https://youtube.com/shorts/S9s8" << stream << "S9s8" << youtube << "S9s8"
                            << "YouTube";
    // In this row and the next two the address has the right shape but the id is missing. That
    // must count as no id, or the track would carry an empty reference.
    QTest::addRow("shorts without an id") << "https://youtube.com/shorts" << stream << QString() << direct << stream << "cdn.media.test";
    QTest::addRow("an empty short link") << "https://youtu.be/" << stream << QString() << direct << stream << "cdn.media.test";
    QTest::addRow("an empty v") << "https://www.youtube.com/watch?v=" << stream << QString() << direct << stream << "cdn.media.test";
    QTest::addRow("no stream: the page, by its host") << "https://youtube.com/feed" << QString() << QString() << direct
                                                      << "https://youtube.com/feed"
                                                      << "youtube.com";
    QTest::addRow("no host at all") << "clip" << QString() << QString() << direct << "clip"
                                    << "Background play";
}

void BackgroundPlayTest::videoIds()
{
    QFETCH(QString, pageUrl);
    QFETCH(QString, streamUrl);
    QFETCH(QString, id);
    QFETCH(int, kind);
    QFETCH(QString, ref);
    QFETCH(QString, artist);
    // value_or() folds a missing id into an empty string, so the empty id in a row means that
    // nothing was extracted.
    QCOMPARE(BackgroundPlayBridge::extractYouTubeId(pageUrl).value_or(QString()), id);
    const audio::LibraryTrack track = BackgroundPlayBridge::trackForOnlineSource(true, pageUrl, streamUrl, QStringLiteral("T"));
    QCOMPARE(int(track.kind), kind);
    QCOMPARE(track.ref, ref);
    QCOMPARE(track.title.value_or(QString()), QStringLiteral("T"));
    QCOMPARE(track.artist.value_or(QString()), artist);
    // The thumbnail address is built from the id, so a direct track, which has none, must leave
    // the artwork unset rather than hold a broken link.
    if (kind == int(LibraryTrackKind::Youtube))
        QVERIFY(track.artworkUrl.value_or(QString()).endsWith(QStringLiteral("/vi/%1/hqdefault.jpg").arg(id)));
    else
        QVERIFY(!track.artworkUrl);
    // A page that is not the video site's never gives a video-site track.
    QCOMPARE(int(BackgroundPlayBridge::trackForOnlineSource(false, pageUrl, streamUrl, QStringLiteral("T")).kind),
             int(LibraryTrackKind::DirectUrl));
}

void BackgroundPlayTest::handoffQueuesThePlayableFilesFromTheCurrentVideo_data()
{
    QTest::addColumn<bool>("autoplayNext");
    QTest::addRow("auto-advance on") << true;
    QTest::addRow("auto-advance off") << false;
}

// Five files are opened at index 4. The two pictures drop out and the song stays, so the queue is
// One, Song, Two, and the current video moves from index 4 in the viewer to index 2 in the queue.
void BackgroundPlayTest::handoffQueuesThePlayableFilesFromTheCurrentVideo()
{
    QFETCH(bool, autoplayNext);
    m_browserPrefs->setVideoAutoplayNext(autoplayNext);
    MediaPreviewScreenState &viewer =
        openViewer({QStringLiteral("a.png"), QStringLiteral("One.mp4"), QStringLiteral("Song.mp3"), QStringLiteral("b.jpg"),
                    QStringLiteral("Two.mp4")},
                   4);
    // The guarded pointer follows the same player through the handoff, so the later checks are
    // about this video and not a replacement.
    QPointer<platform::VideoPlayer> video = viewer.currentPlayer();
    QVERIFY(video && video->playing());
    run(1500);
    const qint64 position = video->positionMs();
    // Allows for coarse position steps: after 1500 ms the video must report at least 1400. This
    // also shows that the handoff below starts from a place other than zero.
    QVERIFY(position >= 1400);

    suspend();
    QCOMPARE(queueRefs(), (QStringList{inDir(QStringLiteral("One.mp4")), inDir(QStringLiteral("Song.mp3")), inDir(QStringLiteral("Two.mp4"))}));
    // The title is the file name without its extension. The artist is the same fallback text an
    // online source without a host gets.
    QCOMPARE(m_manager->playQueue().tracks().at(0).title.value_or(QString()), QStringLiteral("One"));
    QCOMPARE(m_manager->playQueue().tracks().at(0).artist.value_or(QString()), QStringLiteral("Background play"));
    QCOMPARE(m_manager->playQueue().currentIndex(), 2);
    QCOMPARE(m_manager->session().autoAdvanceEnabled, autoplayNext);
    QVERIFY(m_manager->playQueue().strictOrder());
    // The session keeps the same list as the queue, so the pictures are missing from it too.
    QCOMPARE(m_manager->session().mediaPreviewPlaylist, queueRefs());
    QCOMPARE(main().loadedTarget(), inDir(QStringLiteral("Two.mp4")));
    // The sound has to start where the video stopped. A start from the beginning would be off by
    // about 1500 ms, far outside the 100 allowed.
    QVERIFY(qAbs(m_manager->position() - position) <= 100);
    QVERIFY(m_manager->playing());
    // The video is parked: silent, still, and the engine has taken over.
    QCOMPARE(video->volume(), 0.0);
    QVERIFY(!video->playing());
    QVERIFY(viewer.videoParked());
    QVERIFY(viewer.audioTookOver());
    // The lock goes with the moving picture: it is released although the sound plays on.
    QVERIFY(!viewer.wakeLockHeld());
    QVERIFY(m_messages.isEmpty());
    // The auto-next switch, changed while parked, reaches the queue.
    viewer.setAutoNext(!autoplayNext);
    QCOMPARE(m_manager->session().autoAdvanceEnabled, !autoplayNext);
}

void BackgroundPlayTest::focusLossAloneChangesNothing()
{
    MediaPreviewScreenState &viewer = openViewer({QStringLiteral("v.mp4")}, 0);
    QPointer<platform::VideoPlayer> video = viewer.currentPlayer();
    run(500);
    // Both flags false means the window has lost focus but is still in view, as when another
    // window is in front. The video must keep playing with its sound.
    m_lifecycle->setState(false, false);
    run(500);
    QVERIFY(video->playing());
    QCOMPARE(video->volume(), 1.0);
    QVERIFY(!viewer.videoParked());
    QVERIFY(m_manager->playQueue().tracks().isEmpty());
    // Minimised after the focus went: now it hands off.
    m_lifecycle->setState(false, true);
    run(0);
    QVERIFY(viewer.videoParked());
    QCOMPARE(m_manager->playQueue().tracks().size(), 1);
}

// Each row blocks the handoff by one cause alone, so a failure points to the condition that broke.
void BackgroundPlayTest::noHandoff_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("pauseFirst");
    QTest::addColumn<bool>("switchOff");
    QTest::addColumn<bool>("storedOff");
    QTest::addRow("a paused video") << QStringList{QStringLiteral("v.mp4")} << true << false << false;
    QTest::addRow("an image page") << QStringList{QStringLiteral("p.png"), QStringLiteral("v.mp4")} << false << false << false;
    QTest::addRow("background play switched off") << QStringList{QStringLiteral("v.mp4")} << false << true << false;
    QTest::addRow("background play off in the settings") << QStringList{QStringLiteral("v.mp4")} << false << false << true;
}

void BackgroundPlayTest::noHandoff()
{
    QFETCH(QStringList, files);
    QFETCH(bool, pauseFirst);
    QFETCH(bool, switchOff);
    QFETCH(bool, storedOff);
    // Pins the default. The other tests expect a handoff without switching it on, and the rows
    // here switch it off from this state.
    QVERIFY(m_browserPrefs->videoBackgroundContinue());
    if (storedOff)
        m_browserPrefs->setVideoBackgroundContinue(false);
    MediaPreviewScreenState &viewer = openViewer(files, 0);
    // The stored setting was written before the viewer opened, so this checks that the viewer
    // starts from it.
    QCOMPARE(viewer.backgroundPlayOn(), !storedOff);
    if (switchOff) {
        viewer.toggleBackgroundPlay();
        run(0);
        QVERIFY(!viewer.backgroundPlayOn());
        QCOMPARE(m_messages, QStringList{QStringLiteral("Background play stopped|2000")});
    }
    // The video starts playing when the viewer opens, so one toggle pauses it.
    if (pauseFirst)
        viewer.togglePlay();
    run(500);
    suspend();
    QVERIFY(m_manager->playQueue().tracks().isEmpty());
    QVERIFY(!viewer.videoParked());
    QVERIFY(!viewer.autoBackgroundStarted());
    QVERIFY(!viewer.wakeLockHeld());
    // Volume tells a plain pause from parking: a parked video is at 0.0, while these are stopped
    // with their volume untouched. A player already destroyed fails the check.
    for (const QPointer<platform::VideoPlayer> &video : std::as_const(m_videos)) {
        QVERIFY(video && !video->playing());
        QCOMPARE(video->volume(), 1.0);
    }
}

void BackgroundPlayTest::resumeBeforeTheQueueStartsStopsAndRestores()
{
    // Slows down the sound's player, not the video's. As suspend() does not advance time, resume()
    // arrives with the 2000 ms load still under way.
    m_script->fallback.loadMs = 2000;
    MediaPreviewScreenState &viewer = openViewer({QStringLiteral("v.mp4")}, 0);
    QPointer<platform::VideoPlayer> video = viewer.currentPlayer();
    run(1000);
    suspend();
    QVERIFY(viewer.autoBackgroundStarted());
    // The video is silenced as soon as the handoff begins, before there is any sound to replace
    // it.
    QCOMPARE(video->volume(), 0.0);
    resume();
    // Runs past the 2000 ms load, so a load that finished late and started the sound after the
    // return would show up here.
    run(3000);
    QVERIFY(!m_manager->playing());
    QVERIFY(!viewer.videoParked());
    QVERIFY(!viewer.autoBackgroundStarted());
    QVERIFY(!viewer.audioTookOver());
    QVERIFY(video->playing());
    QCOMPARE(video->volume(), 1.0);
    QVERIFY(viewer.wakeLockHeld());
}

void BackgroundPlayTest::failedHandoffIsUndoneSilently()
{
    // The failure is on the engine's side; the video itself opens and plays normally.
    m_script->fallback.failAll = true;
    MediaPreviewScreenState &viewer = openViewer({QStringLiteral("v.mp4")}, 0);
    QPointer<platform::VideoPlayer> video = viewer.currentPlayer();
    run(500);
    suspend();
    // The engine tries the file more than once before it gives up.
    QTRY_VERIFY((run(500), !viewer.autoBackgroundStarted()));
    QVERIFY(!viewer.videoParked());
    QVERIFY(!viewer.autoBackgroundStarted());
    QCOMPARE(video->volume(), 1.0);
    // Out of sight it does not play on; nothing is said.
    QVERIFY(!video->playing());
    QVERIFY(m_messages.isEmpty());
    // The guard went with the session: the user's play is not undone.
    resume();
    // Calls the player directly, past the viewer's controls, because that is the path a leftover
    // guard would block.
    video->play();
    QVERIFY(video->playing());
}

// An expected value of -1 means that no seek takes place and the video stays where it was parked.
// The last row needs it because 90000 lies beyond the 60000 ms video.
void BackgroundPlayTest::takingBack_data()
{
    QTest::addColumn<qint64>("jumpTo");
    QTest::addColumn<bool>("pauseSound");
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<bool>("playing");
    QTest::addRow("at the sound's position, playing") << qint64(20000) << false << qint64(20000) << true;
    QTest::addRow("the sound paused from outside stays paused") << qint64(20000) << true << qint64(20000) << false;
    QTest::addRow("the sound past the video's end: no seek") << qint64(90000) << true << qint64(-1) << false;
}

// Parks the video after three seconds, moves the sound elsewhere and comes back. Whether the video
// plays on depends on whether the sound was playing at that moment, not on the video's state
// before the handoff.
void BackgroundPlayTest::takingBack()
{
    QFETCH(qint64, jumpTo);
    QFETCH(bool, pauseSound);
    QFETCH(qint64, expected);
    QFETCH(bool, playing);
    MediaPreviewScreenState &viewer = openViewer({QStringLiteral("v.mp4")}, 0);
    QPointer<platform::VideoPlayer> video = viewer.currentPlayer();
    run(3000);
    suspend();
    // The fallback position is read once the video is still, so it holds the exact place a return
    // without a seek must show.
    const qint64 parkedAt = video->positionMs();
    main().jumpTo(jumpTo);
    if (pauseSound)
        m_manager->pause();
    run(0);
    resume();
    run(0);
    // An exact comparison works because only run(0) follows the jump, so neither side has played
    // on.
    QCOMPARE(video->positionMs(), expected < 0 ? parkedAt : expected);
    QCOMPARE(video->playing(), playing);
    QCOMPARE(video->volume(), 1.0);
    QVERIFY(!m_manager->playing());
    QVERIFY(!viewer.videoParked());
    // The lock comes back with playback alone: a video returned paused must not keep the screen
    // awake.
    QCOMPARE(viewer.wakeLockHeld(), playing);
}

void BackgroundPlayTest::theGuardKeepsAParkedVideoSilent()
{
    MediaPreviewScreenState &viewer = openViewer({QStringLiteral("v.mp4")}, 0);
    QPointer<platform::VideoPlayer> video = viewer.currentPlayer();
    run(500);
    suspend();
    // Sets the volume on the player itself, not through the viewer. The guard answers within the
    // call, so no run() is needed before the check.
    video->setVolume(0.8);
    QCOMPARE(video->volume(), 0.0);
    video->play();
    QVERIFY(!video->playing());
    // The controls act on the sound instead.
    viewer.togglePlay();
    QVERIFY(!m_manager->playing());
    QVERIFY(!video->playing());
    viewer.togglePlay();
    run(0);
    QVERIFY(m_manager->playing());
    viewer.seekTo(30000);
    run(0);
    QVERIFY(qAbs(m_manager->position() - 30000) <= 100);
    // The parked video is moved along with the sound, so its picture is already in the right place
    // when the app returns.
    QCOMPARE(video->positionMs(), m_manager->position());
    viewer.seekRelative(-10000);
    run(0);
    // 30000 less 10000 gives 20000. The wider margin leaves room for a relative seek starting from
    // a slightly moved position.
    QVERIFY(qAbs(m_manager->position() - 20000) <= 200);
    QCOMPARE(video->positionMs(), m_manager->position());
    QVERIFY(!video->playing());
}

// The picture makes the two numberings differ: viewer pages 0, 2 and 3 are queue entries 0, 1 and
// 2. Following in either direction has to translate the index, and must not send the change back
// to the side it came from.
void BackgroundPlayTest::pagesFollowTheQueueAndHandTurnsMoveIt()
{
    MediaPreviewScreenState &viewer =
        openViewer({QStringLiteral("one.mp4"), QStringLiteral("pic.png"), QStringLiteral("two.mp4"), QStringLiteral("three.mp4")}, 0);
    // Created after the viewer has opened, so the count of one below covers just the queue's move.
    QSignalSpy requested(&viewer, &MediaPreviewScreenState::pageRequested);
    run(500);
    suspend();
    // The queue goes two items on while the app is away: the viewer follows without moving it.
    m_manager->runner().skipToIndex(2);
    run(0);
    QCOMPARE(viewer.currentIndex(), 3);
    QCOMPARE(requested.size(), 1);
    QCOMPARE(requested.first().at(0).toInt(), 3);
    // Still 2 after the viewer has followed. Had the page change been sent back as if made by
    // hand, the queue could have been moved again.
    QCOMPARE(m_manager->playQueue().currentIndex(), 2);
    // This page was first shown while parked, so its player must load and yet stay silent and
    // still.
    QPointer<platform::VideoPlayer> third = viewer.currentPlayer();
    QVERIFY(third && third->initialized());
    QCOMPARE(third->volume(), 0.0);
    QVERIFY(!third->playing());

    // A page turned by hand moves the queue there, and its video comes to the sound's place.
    viewer.onPageChanged(2);
    run(0);
    // Viewer page 2 is two.mp4, which is entry 1 in the queue because pic.png is not counted.
    QCOMPARE(m_manager->playQueue().currentIndex(), 1);
    QCOMPARE(main().loadedTarget(), inDir(QStringLiteral("two.mp4")));
    main().jumpTo(4000);
    run(0);
    QPointer<platform::VideoPlayer> second = viewer.currentPlayer();
    QVERIFY(second && second->initialized());
    QCOMPARE(second->volume(), 0.0);
    QVERIFY(!second->playing());

    resume();
    run(0);
    // Coming back keeps the page reached in the background, not the one open when the app left.
    QCOMPARE(viewer.currentIndex(), 2);
    QVERIFY(second->playing());
    QVERIFY(qAbs(second->positionMs() - 4000) <= 200);
    QCOMPARE(second->volume(), 1.0);
    // The page parked on the way has its sound back for later.
    QCOMPARE(third->volume(), 1.0);
}

// Covers the switch in both directions: off while parked gives the sound back at once, off keeps
// later trips from handing off, and on again has no effect until the next trip.
void BackgroundPlayTest::switchOffWhileParked()
{
    MediaPreviewScreenState &viewer = openViewer({QStringLiteral("v.mp4"), QStringLiteral("s.mp3")}, 0);
    QPointer<platform::VideoPlayer> video = viewer.currentPlayer();
    run(500);
    suspend();
    main().jumpTo(7000);
    run(0);
    // Despite its name, this spy counts backgroundPlayChanged, the signal expected when the switch
    // moves.
    QSignalSpy busy(&viewer, &MediaPreviewScreenState::backgroundPlayChanged);
    viewer.toggleBackgroundPlay();
    run(0);
    QVERIFY(!viewer.backgroundPlayOn());
    QVERIFY(!viewer.backgroundToggleBusy());
    QVERIFY(!viewer.videoParked());
    QVERIFY(!m_manager->playing());
    // No resume() has come yet: turning the switch off by hand restarts the video even though the
    // lifecycle still says background.
    QVERIFY(video->playing());
    QVERIFY(qAbs(video->positionMs() - 7000) <= 200);
    QCOMPARE(m_messages, QStringList{QStringLiteral("Background play stopped|2000")});
    QVERIFY(!busy.isEmpty());
    // Switched off, a later trip to the background only pauses the video.
    resume();
    QVERIFY(video->playing());
    suspend();
    QVERIFY(!viewer.videoParked());
    QVERIFY(!video->playing());
    // Switched on again: only the next trip hands off.
    resume();
    viewer.toggleBackgroundPlay();
    run(0);
    QCOMPARE(m_messages.last(), QStringLiteral("Background play enabled|2000"));
    QVERIFY(!viewer.videoParked());
    // The last trip paused the video, and a paused video is not handed off, so it must be playing
    // before the next suspend().
    video->play();
    suspend();
    QVERIFY(viewer.videoParked());
    // And the second trip comes back as the first did.
    resume();
    QVERIFY(!viewer.videoParked());
    QVERIFY(video->playing());
    QCOMPARE(video->volume(), 1.0);
}

// Leaving the viewer ends the sound too. closeRequested is merely a signal here and nothing
// destroys the viewer, so its state can still be checked afterwards.
void BackgroundPlayTest::backRequestEndsTheSession()
{
    MediaPreviewScreenState &viewer = openViewer({QStringLiteral("v.mp4")}, 0);
    run(500);
    suspend();
    QVERIFY(m_manager->playing());
    QSignalSpy closed(&viewer, &MediaPreviewScreenState::closeRequested);
    viewer.handleBack();
    run(0);
    QCOMPARE(closed.size(), 1);
    QVERIFY(!m_manager->playing());
    QVERIFY(!viewer.videoParked());
    // The exit also turns the switch off, so the viewer left behind cannot start another handoff.
    QVERIFY(!viewer.backgroundPlayOn());
    // Coming back after the exit hands nothing back.
    QPointer<platform::VideoPlayer> video = viewer.currentPlayer();
    resume();
    QVERIFY(!video->playing());
}

// A sound at zero is treated as having no position to give. The video would otherwise jump to its
// start, so -1 again stands for its own position.
void BackgroundPlayTest::onlineHandoffAndBack_data()
{
    QTest::addColumn<qint64>("soundAt");
    QTest::addColumn<qint64>("expected");
    QTest::addRow("at the sound's position") << qint64(9000) << qint64(9000);
    QTest::addRow("the sound at zero: the video's own position") << qint64(0) << qint64(-1);
}

void BackgroundPlayTest::onlineHandoffAndBack()
{
    QFETCH(qint64, soundAt);
    QFETCH(qint64, expected);
    const QString stream = QStringLiteral("https://cdn.media.test/v/clip.mp4");
    OnlineVideoPageState &page = openOnline(QStringLiteral("https://media.test/watch/clip"), stream, false);
    QPointer<platform::VideoPlayer> video = page.player();
    QVERIFY(video->playing());
    run(2000);
    // Taken before suspend(), which does not advance time, so it is also the place where the video
    // is parked.
    const qint64 parkedAt = video->positionMs();
    suspend();
    // Gives the sound time to start and play on. The video stays near 2000 meanwhile, so the two
    // positions are clearly apart.
    run(1000);
    QCOMPARE(queueRefs(), QStringList{stream});
    QCOMPARE(int(m_manager->playQueue().tracks().first().kind), int(LibraryTrackKind::DirectUrl));
    QCOMPARE(m_manager->playQueue().tracks().first().artist.value_or(QString()), QStringLiteral("cdn.media.test"));
    // The session remembers the page address while the queue holds the stream address. The two
    // differ here, so mixing them up would fail.
    QCOMPARE(m_manager->session().mediaPreviewUrl.value_or(QString()), QStringLiteral("https://media.test/watch/clip"));
    QVERIFY(page.videoParked());
    QVERIFY(page.audioTookOver());
    QCOMPARE(video->volume(), 0.0);
    QVERIFY(!video->playing());
    QVERIFY(!page.wakeLockHeld());
    main().jumpTo(soundAt);
    run(0);
    resume();
    run(0);
    QCOMPARE(video->positionMs(), expected < 0 ? parkedAt : expected);
    QVERIFY(video->playing());
    QCOMPARE(video->volume(), 1.0);
    QVERIFY(!m_manager->playing());
    QVERIFY(!page.videoParked());
    QVERIFY(!page.autoBackgroundStarted());
}

// Runs the online page through the same controls and guard as the viewer, then closes it while
// parked.
void BackgroundPlayTest::onlineBackButtonEndsTheSession()
{
    OnlineVideoPageState &page = openOnline(QStringLiteral("https://media.test/watch/clip"),
                                            QStringLiteral("https://cdn.media.test/v/clip.mp4"), false);
    QPointer<platform::VideoPlayer> video = page.player();
    run(500);
    suspend();
    run(1000);
    QVERIFY(m_manager->playing());
    // While parked the page's controls act on the sound, and the guard keeps the video still.
    page.togglePlay();
    QVERIFY(!m_manager->playing());
    page.togglePlay();
    run(0);
    QVERIFY(m_manager->playing());
    page.seekTo(12000);
    run(0);
    QVERIFY(qAbs(m_manager->position() - 12000) <= 100);
    // The two positions are equal, not just close: the parked video takes the sound's place on a
    // seek.
    QCOMPARE(video->positionMs(), m_manager->position());
    page.seekRelative(10000);
    run(0);
    // 12000 plus 10000 gives 22000, counted from the sound's position.
    QVERIFY(qAbs(m_manager->position() - 22000) <= 200);
    video->play();
    QVERIFY(!video->playing());

    QSignalSpy closed(&page, &OnlineVideoPageState::closeRequested);
    // Called twice on purpose: a second close while the first is being handled must not send
    // closeRequested again.
    page.closeOnlinePlayer();
    page.closeOnlinePlayer();
    run(0);
    QCOMPARE(closed.size(), 1);
    QVERIFY(!m_manager->playing());
    QVERIFY(!page.videoParked());
}

// A core application is enough, since the pages are driven as plain objects and no window is
// opened.
QTEST_GUILESS_MAIN(BackgroundPlayTest)
#include "backgroundplaytest.moc"
