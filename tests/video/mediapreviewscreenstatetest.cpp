#include "platform/lifecycle.h"
#include "platform/appnavigator.h"
#include "platform/clock.h"
#include "platform/fakemediaplayer.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "platform/sharesheet.h"
#include "settings/browserprefs.h"
#include "support/quiethttp.h"
#include "support/awaittask.h"
#include "support/testsupport.h"
#include "video/mediapreviewscreenstate.h"
#include "video/subtitlecacheservice.h"
#include "video/subtitlestyle.h"
#include "video/videoplaybacksettings.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using namespace corvane::video;
using platform::FakeMediaPlayer;

namespace {

// A viewer over scripted players in virtual time; every file named is made on disk (empty).
struct Rig {
    // Members are built in this order and destroyed in reverse: the clock is there before anything
    // that may read it and goes last.
    platform::FakeClock clock;
    QString root = testsupport::makeScratchDir(QStringLiteral("viewer"));
    platform::PrefsStore store;
    // This service and the two below keep the store's address, so the store is declared above
    // them.
    settings::BrowserPrefs prefs{&store};
    VideoPlaybackSettings playback{&store};
    SubtitleStyleService style{&store};
    platform::FakeShareSheet shareSheet;
    std::shared_ptr<FakeMediaPlayer::Script> script = std::make_shared<FakeMediaPlayer::Script>();
    // QPointer turns null when its player is deleted while the entry stays, so the size of the
    // list tells how many players were made, gone or not.
    QList<QPointer<platform::VideoPlayer>> made;
    QStringList messages;
    QList<bool> windowFullScreen;
    platform::FakeLifecycle front;
    // Declared last and so destroyed first, while the services it was given as plain pointers
    // still exist.
    std::unique_ptr<MediaPreviewScreenState> state;

    // Sources without an entry of their own last 3 s, so a test reaches the end of a video with
    // one short advance.
    Rig() { script->fallback.durationMs = 3000; }

    // Leaves an empty file behind, closed when f goes out of scope. The name is what matters: its
    // extension decides the kind of page. Calling it again for a deleted name brings the file
    // back, which the retry test uses.
    QString file(const QString &name)
    {
        const QString path = root + u'/' + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        return path;
    }
    QStringList files(const QStringList &names)
    {
        QStringList out;
        for (const QString &n : names)
            out.append(file(n));
        return out;
    }
    // Opens the viewer on at least one path. The index is bounded here just to choose the single
    // file: of three paths, 7 gives entry 2 and -2 gives entry 0.
    MediaPreviewScreenState &open(const QStringList &paths, int initialIndex = 0)
    {
        MediaPreviewScreenState::Services s;
        s.http = &testsupport::quietHttp();
        s.createPlayer = FakeMediaPlayer::videoFactory(script, &made);
        s.prefs = &prefs;
        s.playback = &playback;
        s.subtitleStyle = &style;
        s.shareSheet = &shareSheet;
        s.showMessage = [this](const QString &text, int) { messages.append(text); };
        s.setWindowFullScreen = [this](bool on) { windowFullScreen.append(on); };
        s.lifecycle = &front;
        state = std::make_unique<MediaPreviewScreenState>(s);
        state->setFile(paths.value(qBound(0, initialIndex, int(paths.size()) - 1)));
        state->setFiles(paths);
        // Passed on unbounded, so bringing a bad index into range is left to the state. It goes in
        // before start(), which opens the first page.
        state->setInitialIndex(initialIndex);
        state->start();
        return *state;
    }
    // Plays the current video on to its end and past the advance delay.
    void playToEnd(qint64 ms = 3000)
    {
        // Two steps, because the second delay counts from the moment the end is reached. ms must
        // cover what is left of the video; more does no harm.
        clock.advance(ms);
        clock.advance(MediaPreviewScreenState::kEndDelayMs);
    }
};

} // namespace

// The media viewer's state over scripted players: pages and kinds, one player per page that plays
// only while current, the end of a video and the advance, speed and swiping back, lock and back,
// and subtitles that belong to one video.
class MediaPreviewScreenStateTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pagesTitleAndDots_data();
    void pagesTitleAndDots();
    void kinds_data();
    void kinds();
    void autoNextAfterTheEnd_data();
    void autoNextAfterTheEnd();
    void endFiresAgainOnlyAfterARealRewind();
    void swipingBackRestartsAtTheChosenSpeed();
    void aPageLeftWhileOpeningDoesNotPlay();
    void missingFileFailsAndRetryPlays();
    void backWhileLockedUnlocksFirst();
    void hideTimerAndLockHint();
    void aspectModesAndFullScreen();
    void subtitlesStayWithTheirVideo();
    void shareOfADeletedFileFails();
};

void MediaPreviewScreenStateTest::initTestCase()
{
    // Static, since setInstance() is given its address and the tests run after this function has
    // returned.
    static platform::Paths paths(testsupport::makeScratchDir(QStringLiteral("viewer-app")));
    platform::Paths::setInstance(&paths);
    // Gives an audio file somewhere to go; kinds() expects exactly this address in the replace
    // request.
    platform::AppNavigator::instance().registerRoute(platform::Routes::audioPlayer, QUrl(QStringLiteral("qrc:/audio.qml")));
}

// Expected title and dots for a number of files and a wished index. The title counts from 1 while
// shown counts from 0, so the last of three is index 2 and "3 / 3". Dots stop between 20 and 21
// files.
void MediaPreviewScreenStateTest::pagesTitleAndDots_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("initialIndex");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("dots");
    QTest::addRow("index past the end shows the last") << 3 << 7 << 2 << QStringLiteral("3 / 3") << 3;
    QTest::addRow("a negative index shows the first") << 3 << -2 << 0 << QStringLiteral("1 / 3") << 3;
    QTest::addRow("one file: no title, no dots") << 1 << 0 << 0 << QString() << 0;
    QTest::addRow("twenty files still have dots") << 20 << 0 << 0 << QStringLiteral("1 / 20") << 20;
    QTest::addRow("21 files: a title, no dots") << 21 << 0 << 0 << QStringLiteral("1 / 21") << 0;
}

void MediaPreviewScreenStateTest::pagesTitleAndDots()
{
    QFETCH(int, files);
    QFETCH(int, initialIndex);
    QFETCH(int, shown);
    QFETCH(QString, title);
    QFETCH(int, dots);
    Rig rig;
    QStringList names;
    // Images keep players out of this test, even with 21 pages.
    for (int i = 0; i < files; ++i)
        names.append(QStringLiteral("p%1.png").arg(i));
    MediaPreviewScreenState &s = rig.open(rig.files(names), initialIndex);
    QCOMPARE(s.currentIndex(), shown);
    QCOMPARE(s.pages()->count(), files);
    QCOMPARE(s.pages()->title(), title);
    QCOMPARE(s.pages()->dotCount(), dots);
}

// The kind follows the extension in either case, and a .txt file, which is neither video nor
// audio, comes out as an image.
void MediaPreviewScreenStateTest::kinds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("player");
    QTest::addColumn<bool>("audioPlayer");
    QTest::addRow("Clip.MP4 is a video") << QStringLiteral("Clip.MP4") << QStringLiteral("video") << true << false;
    QTest::addRow("notes.txt is an image") << QStringLiteral("notes.txt") << QStringLiteral("image") << false << false;
    QTest::addRow("song.FLAC opens the audio player") << QStringLiteral("song.FLAC") << QStringLiteral("audio") << false << true;
}

void MediaPreviewScreenStateTest::kinds()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, player);
    QFETCH(bool, audioPlayer);
    Rig rig;
    // The navigator is one object for the whole process. A spy made here sees what this row causes
    // and nothing from earlier rows.
    QSignalSpy replaced(&platform::AppNavigator::instance(), &platform::AppNavigator::replaceRequested);
    const QString path = rig.file(name);
    MediaPreviewScreenState &s = rig.open({path});
    QCOMPARE(s.pages()->currentKind(), kind);
    QCOMPARE(s.currentPlayer() != nullptr, player);
    // The audio page is not replaced during open() but in a zero-delay step, which runs when the
    // clock is turned, even by 0 ms.
    rig.clock.advance(0);
    QCOMPARE(replaced.size(), audioPlayer ? 1 : 0);
    if (audioPlayer) {
        QCOMPARE(replaced.first().first().toUrl(), QUrl(QStringLiteral("qrc:/audio.qml")));
        // The signal's first argument is the page's address, its second the properties the audio
        // player is opened with.
        const QVariantMap props = replaced.first().at(1).toMap();
        QCOMPARE(props.value(QStringLiteral("file")).toString(), path);
        QCOMPARE(props.value(QStringLiteral("playlist")).toStringList(), QStringList{path});
        QCOMPARE(props.value(QStringLiteral("initialIndex")).toInt(), 0);
    }
}

void MediaPreviewScreenStateTest::autoNextAfterTheEnd_data()
{
    QTest::addColumn<bool>("autoNext");
    QTest::addRow("on: jumps over the image to the audio") << true;
    QTest::addRow("off: the video rests at its end") << false;
}

void MediaPreviewScreenStateTest::autoNextAfterTheEnd()
{
    QFETCH(bool, autoNext);
    Rig rig;
    rig.prefs.setVideoAutoplayNext(autoNext);
    QSignalSpy replaced(&platform::AppNavigator::instance(), &platform::AppNavigator::replaceRequested);
    const QStringList files = rig.files({QStringLiteral("a.mp4"), QStringLiteral("b.jpg"), QStringLiteral("c.mp3")});
    MediaPreviewScreenState &s = rig.open(files);
    QSignalSpy pageRequested(&s, &MediaPreviewScreenState::pageRequested);
    platform::VideoPlayer *player = s.currentPlayer();
    QVERIFY(player && player->playing());
    rig.clock.advance(3000);
    QCOMPARE(player->positionMs(), 3000);
    // One millisecond short of the delay after the end; the single step that follows completes it.
    rig.clock.advance(MediaPreviewScreenState::kEndDelayMs - 1);
    QCOMPARE(s.currentIndex(), 0); // not before the 600 ms
    rig.clock.advance(1);
    if (!autoNext) {
        // With auto-next off, another 5 s must bring neither a page change nor a restart: the
        // position stays at 3000.
        rig.clock.advance(5000);
        QCOMPARE(s.currentIndex(), 0);
        QCOMPARE(player->positionMs(), 3000);
        QVERIFY(pageRequested.isEmpty());
        QVERIFY(replaced.isEmpty());
        return;
    }
    // Page 1 is an image and is jumped over; the audio file at index 2 is next.
    QCOMPARE(s.currentIndex(), 2);
    QCOMPARE(pageRequested.size(), 1);
    QCOMPARE(pageRequested.first(), (QVariantList{2, 0})); // a jump, not the page next door
    rig.clock.advance(0);
    QCOMPARE(replaced.size(), 1);
    // The list handed on holds the audio file alone, without the video and the image beside it.
    QCOMPARE(replaced.first().at(1).toMap().value(QStringLiteral("playlist")).toStringList(), QStringList{files[2]});
    QVERIFY(!player->playing());
}

void MediaPreviewScreenStateTest::endFiresAgainOnlyAfterARealRewind()
{
    // Two videos with auto-next off at the first end; then on, so that a second end shows as an advance.
    Rig rig;
    // With auto-next off the first end is noted, as endHandledIndex shows, but does not turn the
    // page. That leaves the same video open for a second and a third end.
    rig.prefs.setVideoAutoplayNext(false);
    MediaPreviewScreenState &s = rig.open(rig.files({QStringLiteral("a.mp4"), QStringLiteral("b.mp4")}));
    platform::VideoPlayer *player = s.currentPlayer();
    rig.playToEnd();
    QCOMPARE(s.endHandledIndex(), 0);
    rig.prefs.setVideoAutoplayNext(true);

    // From 2000 of 3000 ms the video does reach its end again, but this short step back does not
    // clear the note. No second end is handled, and page 0 stays although auto-next is now on.
    player->seekTo(2000); // 1 s before the end
    player->play();
    rig.playToEnd();
    QCOMPARE(s.currentIndex(), 0);

    player->seekTo(0); // 3 s before the end re-arms it
    player->play();
    rig.playToEnd();
    // After the rewind to 0 the end counts again, and now shows as the advance to page 1.
    QCOMPARE(s.currentIndex(), 1);
}

void MediaPreviewScreenStateTest::swipingBackRestartsAtTheChosenSpeed()
{
    Rig rig;
    // A minute long, so no video ends and turns the page by itself.
    rig.script->fallback.durationMs = 60000;
    MediaPreviewScreenState &s = rig.open(rig.files({QStringLiteral("a.mp4"), QStringLiteral("b.webm")}));
    platform::VideoPlayer *first = s.currentPlayer();
    rig.clock.advance(5000);
    s.showSpeedDialog();
    s.chooseSpeed(1.5);
    QCOMPARE(s.controls()->speedText(), QStringLiteral("1.5x"));
    QCOMPARE(first->speed(), 1.5);
    // The call the screen makes once a swipe has settled. It stops the player left behind and
    // starts the new one at the speed chosen earlier.
    s.onPageChanged(1);
    platform::VideoPlayer *second = s.currentPlayer();
    QVERIFY(second && second != first);
    QVERIFY(!first->playing());
    QVERIFY(second->playing());
    QCOMPARE(second->speed(), 1.5);
    rig.clock.advance(2000);
    s.onPageChanged(0);
    QCOMPARE(s.currentPlayer(), first);
    QCOMPARE(rig.made.size(), 2); // the first page kept its player
    // The first video had got past 5000 ms; coming back starts it from the beginning.
    QCOMPARE(first->positionMs(), 0);
    QVERIFY(first->playing());
    QVERIFY(!second->playing());
    QCOMPARE(first->speed(), 1.5);
}

void MediaPreviewScreenStateTest::aPageLeftWhileOpeningDoesNotPlay()
{
    Rig rig;
    rig.script->fallback.loadMs = 500;
    MediaPreviewScreenState &s = rig.open(rig.files({QStringLiteral("a.mp4"), QStringLiteral("b.jpg")}));
    platform::VideoPlayer *player = s.currentPlayer();
    QCOMPARE(s.pageStatus(0), QStringLiteral("opening"));
    // Out, back and out again while the load is still running. The return must not make a second
    // player, and the last step decides: when the load ends at 500 ms, the video's page is not the
    // current one.
    s.onPageChanged(1);
    s.onPageChanged(0);
    s.onPageChanged(1);
    rig.clock.advance(500);
    QCOMPARE(rig.made.size(), 1);
    QCOMPARE(s.pageStatus(0), QStringLiteral("ready"));
    QVERIFY(player->initialized());
    QVERIFY(!player->playing());
}

void MediaPreviewScreenStateTest::missingFileFailsAndRetryPlays()
{
    Rig rig;
    const QStringList files = rig.files({QStringLiteral("a.jpg"), QStringLiteral("gone.mp4")});
    // Removed before opening, with an image as the first page, so the failure appears on paging to
    // the video and not at the start.
    QFile::remove(files[1]);
    MediaPreviewScreenState &s = rig.open(files);
    s.onPageChanged(1);
    QCOMPARE(s.pageStatus(1), QStringLiteral("failed"));
    QVERIFY(!s.currentPlayer());
    // Puts the file back under the same path. retry() takes the page's index and then plays at
    // once, because that page is current.
    rig.file(QStringLiteral("gone.mp4"));
    s.retry(1);
    QCOMPARE(s.pageStatus(1), QStringLiteral("ready"));
    QVERIFY(s.currentPlayer() && s.currentPlayer()->playing());
}

void MediaPreviewScreenStateTest::backWhileLockedUnlocksFirst()
{
    Rig rig;
    MediaPreviewScreenState &s = rig.open(rig.files({QStringLiteral("a.mp4")}));
    QSignalSpy closed(&s, &MediaPreviewScreenState::closeRequested);
    platform::VideoPlayer *player = s.currentPlayer();
    s.controls()->toggleLock();
    QVERIFY(s.controls()->locked());
    QVERIFY(!s.controls()->visible());
    // The first back only lifts the lock and shows the controls; the video plays on. The second
    // asks to close and stops it.
    s.handleBack();
    QVERIFY(!s.controls()->locked());
    QVERIFY(s.controls()->visible());
    QVERIFY(closed.isEmpty());
    QVERIFY(player->playing());
    s.handleBack();
    QCOMPARE(closed.size(), 1);
    QVERIFY(!player->playing());
}

void MediaPreviewScreenStateTest::hideTimerAndLockHint()
{
    Rig rig;
    // Far longer than the hide delay, so the end of the video cannot disturb the timing of the
    // controls.
    rig.script->fallback.durationMs = 60000;
    MediaPreviewScreenState &s = rig.open(rig.files({QStringLiteral("a.mp4"), QStringLiteral("b.png")}));
    rig.clock.advance(MediaPreviewScreenState::kHideControlsMs - 1);
    QVERIFY(s.controls()->visible());
    rig.clock.advance(1);
    QVERIFY(!s.controls()->visible());
    s.controls()->show();
    QVERIFY(s.controls()->visible());
    // Locked: a tap flashes the lock button for 1500 ms instead.
    s.controls()->toggleLock();
    // show() is what a tap calls. While locked it leaves the controls hidden and raises the hint
    // instead.
    s.controls()->show();
    QVERIFY(!s.controls()->visible());
    QVERIFY(s.controls()->lockHintVisible());
    rig.clock.advance(MediaPreviewScreenState::kLockHintMs);
    QVERIFY(!s.controls()->lockHintVisible());
    // Unlocked before paging, so that the image page is judged without the lock.
    s.controls()->toggleLock();
    // An image page keeps its controls.
    s.onPageChanged(1);
    rig.clock.advance(10000);
    QVERIFY(s.controls()->visible());
}

void MediaPreviewScreenStateTest::aspectModesAndFullScreen()
{
    Rig rig;
    MediaPreviewScreenState &s = rig.open(rig.files({QStringLiteral("a.mp4")}));
    // A new viewer starts at "fit", so four steps visit the other three modes and come back round.
    for (const char *mode : {"fill", "16:9", "4:3", "fit"}) {
        s.cycleAspectRatio();
        QCOMPARE(s.controls()->aspectMode(), QString::fromLatin1(mode));
        QCOMPARE(rig.messages.last(), QStringLiteral("Aspect: ") + QString::fromLatin1(mode));
    }
    s.window()->toggleFullScreen();
    QVERIFY(s.window()->fullScreen());
    s.window()->toggleFullScreen();
    QVERIFY(!s.window()->fullScreen());
    // Each press reached the window once, on and then off. The later check that the size is still
    // 2 shows that following the window's shape does not call it.
    QCOMPARE(rig.windowFullScreen, (QList<bool>{true, false}));
    // Following the window's shape sets the screen's mode only.
    s.window()->maybeAutoRotate(800, 600);
    QVERIFY(s.window()->fullScreen());
    s.window()->maybeAutoRotate(600, 800);
    QVERIFY(!s.window()->fullScreen());
    QCOMPARE(rig.windowFullScreen.size(), 2);
}

void MediaPreviewScreenStateTest::subtitlesStayWithTheirVideo()
{
    Rig rig;
    rig.script->fallback.durationMs = 60000;
    const QStringList files = rig.files({QStringLiteral("a.mp4"), QStringLiteral("b.mp4"), QStringLiteral("c.mp4")});
    // The cues overlap: the first runs from 1 to 5 s, the second from 3 to 4 s. At 3.5 s both are
    // due.
    const QString srt = QStringLiteral("1\n00:00:01,000 --> 00:00:05,000\nFirst\n\n2\n00:00:03,000 --> 00:00:04,000\nSecond\n");
    // Entries are written for the first and third videos only and awaited before the viewer opens,
    // so its lookup finds them complete. The second video must show none.
    testsupport::awaitTask(SubtitleCacheService::writeSrt(files[0], QStringLiteral("test"), srt));
    testsupport::awaitTask(SubtitleCacheService::writeSrt(files[2], QStringLiteral("test"), srt));

    // The first video finds its entry; paging on drops it, and the second has none of its own.
    MediaPreviewScreenState &s = rig.open(files);
    // The lookup ends through the event loop and not through the fake clock, hence the wait.
    QTRY_COMPARE(s.subtitles()->cueCount(), 2);
    rig.clock.advance(3500);
    QCOMPARE(s.subtitles()->text(), QStringLiteral("Second")); // the later of two overlapping cues
    s.onPageChanged(1);
    QCOMPARE(s.subtitles()->cueCount(), 0);
    QVERIFY(s.subtitles()->text().isEmpty());

    // Back on the first page (its player exists already): its own entry again.
    s.onPageChanged(0);
    QTRY_COMPARE(s.subtitles()->cueCount(), 2);

    // Paging on before the lookup of the third page ends attaches nothing to the next page.
    s.onPageChanged(2);
    s.onPageChanged(1);
    QTest::qWait(200); // quiet window: the late lookup attaches nothing
    QCOMPARE(s.subtitles()->cueCount(), 0);
    QVERIFY(!s.subtitles()->hasFile());
}

// The same file is shared twice, before and after it is deleted. The first call reaches the share
// sheet without a message; the second reports the failure.
void MediaPreviewScreenStateTest::shareOfADeletedFileFails()
{
    Rig rig;
    const QStringList files = rig.files({QStringLiteral("a.png")});
    MediaPreviewScreenState &s = rig.open(files);
    s.share();
    QCOMPARE(rig.shareSheet.requests.size(), 1);
    QVERIFY(rig.messages.isEmpty());
    QFile::remove(files[0]);
    s.share();
    QCOMPARE(rig.messages, QStringList{QStringLiteral("Could not share this file.")});
}

QTEST_GUILESS_MAIN(MediaPreviewScreenStateTest)
#include "mediapreviewscreenstatetest.moc"
