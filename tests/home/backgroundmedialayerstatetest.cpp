/*
 * Runs background layers on scripted fake players and a fake clock, so ownership, readiness and
 * retry timing are checked without decoding a video. Each test gets a BackgroundVideo from
 * install(), whose factory records the players it makes in m_made, and gives a layer its theme
 * before mounting it. Player results arrive through the event loop, so they are awaited with the
 * QTRY macros, while retry delays pass only when the test advances the clock. Each test disposes
 * its layers before it ends.
 */
#include "home/backgroundmedialayerstate.h"
#include "home/bgtheme.h"
#include "home/install.h"
#include "platform/clock.h"
#include "platform/fakemediaplayer.h"
#include "platform/lifecycle.h"
#include "platform/videoplayer.h"
#include "support/fakedesktop.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QTest>

#include <map>
#include <vector>

using namespace corvane;
using home::BackgroundMediaLayerState;
using platform::FakeMediaPlayer;

// The one background video of the app: the newest visible layer owns it, disposing hands it back,
// and a failing source is retried twice, 2 s and then 4 s later.
class BackgroundMediaLayerStateTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void newestLayerOwnsTheVideo();
    void failingSourceIsRetriedTwice();
    void playbackFailureFallsBackToThePoster();
    void layerPlaysOnTheBackEndOfItsEngine();

private:
    static home::BgTheme videoTheme(const QString &address);
    home::BackgroundVideo install(std::shared_ptr<FakeMediaPlayer::Script> script);
    // Guarded pointers, because the players belong to the layers' controllers: a deleted player
    // becomes null here but keeps its place. The size is therefore the number of players made
    // since the last install(), not the number alive.
    QList<QPointer<FakeMediaPlayer>> m_made;
    platform::FakeLifecycle m_lifecycle;
};

void BackgroundMediaLayerStateTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

home::BgTheme BackgroundMediaLayerStateTest::videoTheme(const QString &address)
{
    // A copy of a catalogue row, so replacing the address leaves the catalogue itself untouched.
    home::BgTheme theme = home::bgThemeById(QStringLiteral("pin_1"));
    theme.videoUrl = address;
    return theme;
}

home::BackgroundVideo BackgroundMediaLayerStateTest::install(std::shared_ptr<FakeMediaPlayer::Script> script)
{
    // Start the count again for this test. The factory keeps the address of this list, so the list
    // has to outlive every player made through it.
    m_made.clear();
    const platform::MediaPlayerFactory make = FakeMediaPlayer::factory(std::move(script), &m_made);
    // The factory is captured by value, so the result stays usable after this method returns. Each
    // call wraps a new fake in a new VideoPlayer.
    return {.makePlayer = [make](const platform::MediaSource &source) {
        return std::make_unique<platform::VideoPlayer>(make(platform::PlayerBuffering{}), source);
    }};
}

void BackgroundMediaLayerStateTest::newestLayerOwnsTheVideo()
{
    // Declared before the layers so that it is destroyed after them.
    platform::FakeClock clock;
    const home::BackgroundVideo video = install(std::make_shared<FakeMediaPlayer::Script>());
    QVERIFY(videoTheme(QStringLiteral("http://127.0.0.1:1/a.mp4")).hasVideo());

    auto first = std::make_unique<BackgroundMediaLayerState>(video, m_lifecycle);
    first->setTheme(videoTheme(QStringLiteral("http://127.0.0.1:1/a.mp4")));
    first->mount();
    QTRY_VERIFY(first->videoReady());
    QVERIFY(first->isVideoOwner());

    auto second = std::make_unique<BackgroundMediaLayerState>(video, m_lifecycle);
    second->setTheme(videoTheme(QStringLiteral("http://127.0.0.1:1/b.mp4")));
    second->mount();
    QTRY_VERIFY(second->videoReady());
    QVERIFY(second->isVideoOwner());
    QVERIFY(!first->isVideoOwner());
    // Ownership has already moved at this point, but the old player may go only in a later turn of
    // the event loop, hence the wait.
    QTRY_VERIFY(!first->controller());
    QTRY_VERIFY(second->controller()->playing());

    // Disposing the owner is what returns the video: the first layer, which had lost its
    // controller, has to become ready and play again without being mounted anew.
    second->dispose();
    second.reset();
    QTRY_VERIFY(first->isVideoOwner());
    QTRY_VERIFY(first->videoReady());
    QVERIFY(first->controller());
    QTRY_VERIFY(first->controller()->playing());
    first->dispose();
}

void BackgroundMediaLayerStateTest::failingSourceIsRetriedTwice()
{
    platform::FakeClock clock;
    auto script = std::make_shared<FakeMediaPlayer::Script>();
    script->fallback.failAll = true;
    const home::BackgroundVideo video = install(script);

    BackgroundMediaLayerState layer(video, m_lifecycle);
    layer.setTheme(videoTheme(QStringLiteral("http://127.0.0.1:1/broken.mp4")));
    layer.mount();
    QTRY_VERIFY(!m_made.isEmpty());
    // The count goes up when a retry is scheduled, not when it runs: it is already 1 here while
    // the next load is still 2 s away.
    QTRY_COMPARE(layer.retryCount(), 1);
    // Adds up the recorded load calls of the players that still exist. A deleted player is null in
    // the list and adds nothing.
    const auto loads = [this] {
        int n = 0;
        for (const auto &p : m_made)
            if (p)
                n += int(p->calls().filter(QStringLiteral("load")).size());
        return n;
    };
    const int before = loads();
    // One millisecond short of the 2 s delay nothing may load; the single step after it reaches
    // 2000.
    clock.advance(1999);
    QCOMPARE(loads(), before);
    clock.advance(1);
    // Wait until the second failure has been handled before moving the clock again, because the 4
    // s delay is counted from there.
    QTRY_COMPARE(layer.retryCount(), 2);
    const int afterFirst = loads();
    QVERIFY(afterFirst > before);
    clock.advance(3999);
    QCOMPARE(loads(), afterFirst);
    clock.advance(1);
    QTRY_VERIFY(loads() > afterFirst);
    const int afterSecond = loads();
    // A minute is far beyond both delays, and the events are processed so that a third attempt, if
    // one were scheduled, would show up in the count.
    clock.advance(60000);
    QCoreApplication::processEvents();
    QCOMPARE(loads(), afterSecond);
    QVERIFY(!layer.videoReady());
    layer.dispose();
}

void BackgroundMediaLayerStateTest::playbackFailureFallsBackToThePoster()
{
    platform::FakeClock clock;
    const home::BackgroundVideo video = install(std::make_shared<FakeMediaPlayer::Script>());
    BackgroundMediaLayerState layer(video, m_lifecycle);
    layer.setTheme(videoTheme(QStringLiteral("http://127.0.0.1:1/cut.mp4")));
    layer.mount();
    QTRY_VERIFY(layer.videoReady());
    QTRY_VERIFY(layer.controller()->playing());
    QCOMPARE(m_made.size(), 1);

    // The stream breaks while playing: the player goes (the poster shows) and a new one is tried
    // 2 s later.
    m_made.first()->failPlayback(QStringLiteral("stream cut"));
    QTRY_VERIFY(!layer.controller());
    QVERIFY(!layer.videoReady());
    // A break during playback uses up a retry just as a failed start does.
    QCOMPARE(layer.retryCount(), 1);
    clock.advance(1999);
    QCoreApplication::processEvents();
    QCOMPARE(m_made.size(), 1);
    clock.advance(1);
    QTRY_VERIFY(layer.videoReady());
    // Two entries mean a second player was made, not the first one restarted. The script lets it
    // succeed, so the layer is ready again.
    QCOMPARE(m_made.size(), 2);
    QVERIFY(layer.controller()->playing());
    layer.dispose();
}

// A layer that QML makes plays on the back-end of its own engine: two engines, two back-ends, and
// the newest layer (the second engine's) takes the video through its own.
void BackgroundMediaLayerStateTest::layerPlaysOnTheBackEndOfItsEngine()
{
    platform::FakeClock clock;
    const home::BackgroundVideo faked = install(std::make_shared<FakeMediaPlayer::Script>());
    QStringList asked;
    QQmlEngine first;
    QQmlEngine other;
    std::map<const QQmlEngine *, std::unique_ptr<testsupport::FakeDesktop>> desktops;
    const auto attach = [&asked, &faked, &desktops](QQmlEngine &engine, const QString &name) {
        engine.addImportPath(QStringLiteral("qrc:/"));
        desktops[&engine] = std::make_unique<testsupport::FakeDesktop>();
        desktops[&engine]->attachTo(engine);
        home::attachBackgroundVideo(engine, {.makePlayer = [&asked, faked, name](const platform::MediaSource &source) {
                                        asked << name;
                                        return faked.makePlayer(source);
                                    }});
    };
    attach(first, QStringLiteral("first"));
    attach(other, QStringLiteral("other"));
    // Declared after the engines and desktops, so the layers are destroyed before the things they
    // use.
    std::vector<std::unique_ptr<QObject>> made;
    for (QQmlEngine *engine : {&first, &other}) {
        QQmlComponent component(engine);
        component.setData("import Corvane.Home\nBackgroundMediaLayerState {}\n", QUrl(QStringLiteral("qrc:/bglayer/Layer.qml")));
        made.emplace_back(component.create());
        auto *layer = qobject_cast<BackgroundMediaLayerState *>(made.back().get());
        // A component that fails to compile gives a null object, which the cast passes on as null,
        // so the QML error is reported here.
        QVERIFY2(layer, qPrintable(component.errorString()));
        layer->setTheme(videoTheme(QStringLiteral("http://127.0.0.1:1/a.mp4")));
        layer->mount();
        QTRY_VERIFY(layer->videoReady());
    }
    // One request per engine, in mounting order: the second layer did not go through the first
    // engine's factory, and the first was not asked again.
    QCOMPARE(asked, (QStringList{QStringLiteral("first"), QStringLiteral("other")}));
    // Each follows the lifecycle its engine's desktop reports: the first engine's window going to
    // the background leaves the other's layer in front.
    desktops[&first]->lifecycle.setState(false, true);
    QVERIFY(!qobject_cast<BackgroundMediaLayerState *>(made.front().get())->appResumed());
    QVERIFY(qobject_cast<BackgroundMediaLayerState *>(made.back().get())->appResumed());
    desktops[&first]->lifecycle.setState(true, false);
    QVERIFY(qobject_cast<BackgroundMediaLayerState *>(made.front().get())->appResumed());
    for (const auto &layer : made)
        qobject_cast<BackgroundMediaLayerState *>(layer.get())->dispose();
}

QTEST_GUILESS_MAIN(BackgroundMediaLayerStateTest)
#include "backgroundmedialayerstatetest.moc"
