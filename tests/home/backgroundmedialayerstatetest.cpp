#include "home/backgroundmedialayerstate.h"
#include "home/bgtheme.h"
#include "platform/clock.h"
#include "platform/fakemediaplayer.h"
#include "platform/videoplayer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStandardPaths>
#include <QTest>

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

private:
    static home::BgTheme videoTheme(const QString &address);
    void install(std::shared_ptr<FakeMediaPlayer::Script> script);
    QList<QPointer<FakeMediaPlayer>> m_made;
};

void BackgroundMediaLayerStateTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

home::BgTheme BackgroundMediaLayerStateTest::videoTheme(const QString &address)
{
    home::BgTheme theme = home::bgThemeById(QStringLiteral("pin_1"));
    theme.videoUrl = address;
    return theme;
}

void BackgroundMediaLayerStateTest::install(std::shared_ptr<FakeMediaPlayer::Script> script)
{
    m_made.clear();
    const platform::MediaPlayerFactory make = FakeMediaPlayer::factory(std::move(script), &m_made);
    BackgroundMediaLayerState::setPlayerFactory([make](const platform::MediaSource &source) {
        return std::make_unique<platform::VideoPlayer>(make(platform::PlayerBuffering{}), source);
    });
}

void BackgroundMediaLayerStateTest::newestLayerOwnsTheVideo()
{
    platform::FakeClock clock;
    install(std::make_shared<FakeMediaPlayer::Script>());
    QVERIFY(videoTheme(QStringLiteral("http://127.0.0.1:1/a.mp4")).hasVideo());

    auto first = std::make_unique<BackgroundMediaLayerState>();
    first->setTheme(videoTheme(QStringLiteral("http://127.0.0.1:1/a.mp4")));
    first->mount();
    QTRY_VERIFY(first->videoReady());
    QVERIFY(first->isVideoOwner());

    auto second = std::make_unique<BackgroundMediaLayerState>();
    second->setTheme(videoTheme(QStringLiteral("http://127.0.0.1:1/b.mp4")));
    second->mount();
    QTRY_VERIFY(second->videoReady());
    QVERIFY(second->isVideoOwner());
    QVERIFY(!first->isVideoOwner());
    QTRY_VERIFY(!first->controller());
    QTRY_VERIFY(second->controller()->playing());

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
    install(script);

    BackgroundMediaLayerState layer;
    layer.setTheme(videoTheme(QStringLiteral("http://127.0.0.1:1/broken.mp4")));
    layer.mount();
    QTRY_VERIFY(!m_made.isEmpty());
    QTRY_COMPARE(layer.retryCount(), 1);
    const auto loads = [this] {
        int n = 0;
        for (const auto &p : m_made)
            if (p)
                n += int(p->calls().filter(QStringLiteral("load")).size());
        return n;
    };
    const int before = loads();
    clock.advance(1999);
    QCOMPARE(loads(), before);
    clock.advance(1);
    QTRY_COMPARE(layer.retryCount(), 2);
    const int afterFirst = loads();
    QVERIFY(afterFirst > before);
    clock.advance(3999);
    QCOMPARE(loads(), afterFirst);
    clock.advance(1);
    QTRY_VERIFY(loads() > afterFirst);
    const int afterSecond = loads();
    clock.advance(60000);
    QCoreApplication::processEvents();
    QCOMPARE(loads(), afterSecond);
    QVERIFY(!layer.videoReady());
    layer.dispose();
}

void BackgroundMediaLayerStateTest::playbackFailureFallsBackToThePoster()
{
    platform::FakeClock clock;
    install(std::make_shared<FakeMediaPlayer::Script>());
    BackgroundMediaLayerState layer;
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
    QCOMPARE(layer.retryCount(), 1);
    clock.advance(1999);
    QCoreApplication::processEvents();
    QCOMPARE(m_made.size(), 1);
    clock.advance(1);
    QTRY_VERIFY(layer.videoReady());
    QCOMPARE(m_made.size(), 2);
    QVERIFY(layer.controller()->playing());
    layer.dispose();
}

QTEST_GUILESS_MAIN(BackgroundMediaLayerStateTest)
#include "backgroundmedialayerstatetest.moc"
