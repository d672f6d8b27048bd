/*
 * Tests online video from stream choice to page. The stream functions are checked on hand-made
 * manifests, the resolver over a fake site that answers, fails or hangs per client profile, and
 * the page and the viewer's play-from-URL over scripted players. The page rig does what the
 * resolver otherwise does: it picks the first stream, initializes its player and hands both to the
 * page with the manifest. Time is virtual wherever a delay matters, but finished work arrives
 * through the event loop, so tests advance the clock and then wait for the state to change. Slow
 * or stalling sources must be scripted before they are opened.
 */
#include "platform/lifecycle.h"
#include "platform/clock.h"
#include "platform/clockdelay.h"
#include "platform/fakemediaplayer.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "platform/sharesheet.h"
#include "settings/browserprefs.h"
#include "support/quiethttp.h"
#include "support/awaittask.h"
#include "support/testsupport.h"
#include "video/mediapreviewscreenstate.h"
#include "video/onlineaudiosidecar.h"
#include "video/onlinestreams.h"
#include "video/onlinevideopagestate.h"
#include "video/vieweronlineplay.h"
#include "video/onlinevideoresolver.h"
#include "video/pipcontroller.h"
#include "video/playergesturestate.h"
#include "video/subtitlestyle.h"
#include "video/videoplaybacksettings.h"
#include "videosite/streams.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <stdexcept>

using namespace corvane;
using namespace corvane::video;
using platform::FakeMediaPlayer;
using videosite::StreamInfo;
using videosite::StreamManifest;

namespace {

// The one place a StreamInfo is filled; the helpers below fix its kind. Bitrate and codec matter
// only where two streams compete, so they have defaults.
StreamInfo stream(StreamInfo::Kind kind, int width, int height, const QString &url, qint64 bits = 1000, const QString &codec = {})
{
    StreamInfo s;
    s.kind = kind;
    s.url = QUrl(url);
    s.videoResolution = {width, height};
    s.bitrate.bitsPerSecond = bits;
    s.videoCodec = codec;
    return s;
}

StreamInfo muxed(int w, int h, const QString &url) { return stream(StreamInfo::Kind::Muxed, w, h, url); }
StreamInfo videoOnly(int w, int h, const QString &url, qint64 bits = 1000, const QString &codec = QStringLiteral("vp09"))
{
    return stream(StreamInfo::Kind::VideoOnly, w, h, url, bits, codec);
}
StreamInfo audioStream(const QString &url, qint64 bits) { return stream(StreamInfo::Kind::AudioOnly, 0, 0, url, bits); }

// Builds options straight from heights, without a manifest, so the choice of an index can be
// tested in any order: 720 becomes "720p" with a height of 720 and no audio address.
QList<StreamOption> options(const QList<int> &heights)
{
    QList<StreamOption> out;
    for (int h : heights)
        out.append({QString::number(h) + QLatin1Char('p'), QStringLiteral("https://cdn.test/%1").arg(h), false, {}, h});
    return out;
}

// The video site for the resolution: per profile a manifest, a failure or no answer at all.
struct FakeSite {
    // Empty is an answer with no streams in it, which the resolver treats differently from Fail, a
    // thrown error. Hang stands for a site that does not reply in time.
    enum class Answer { Empty,
                        Muxed,
                        Fail,
                        Hang };
    QHash<QString, Answer> answers; // by profile; "" for the default profiles
    // Requests in the order they came, with "default" written for one without a profile.
    QStringList asked;
    // Kept here and not in the site object, because the resolver owns that object and the count
    // has to be read after it is gone.
    int closed = 0;
};

class FakeOnlineSite : public IOnlineVideoSite {
public:
    // Holds a plain pointer; the FakeSite belongs to the test and must outlive the resolution.
    explicit FakeOnlineSite(FakeSite *site)
        : m_site(site)
    {
    }
    // Throws for a channel address and otherwise gives one fixed id whatever the address. The
    // exception's text turns up in the resolver's error message.
    QString parseVideoId(const QString &url) override
    {
        if (url.contains(QLatin1String("/channel/")))
            throw std::invalid_argument("Invalid YouTube video ID or URL");
        return QStringLiteral("aB3_dE5-gH7");
    }
    // The blanks are there on purpose: the resolver is expected to give "A Video".
    QCoro::Task<QString> videoTitle(QString) override { co_return QStringLiteral("  A Video  "); }
    QCoro::Task<StreamManifest> manifest(QString, std::optional<QString> profile) override
    {
        const QString key = profile.value_or(QString());
        // Noted before the answer is worked out, so failing and hanging requests are counted too.
        m_site->asked.append(key.isEmpty() ? QStringLiteral("default") : key);
        // A profile without a scripted answer counts as Empty.
        switch (m_site->answers.value(key, FakeSite::Answer::Empty)) {
        case FakeSite::Answer::Fail:
            // Thrown inside a coroutine, so it reaches the resolver where it awaits the task and
            // not at the call.
            throw std::runtime_error("profile refused");
        case FakeSite::Answer::Hang: {
            // Waits 600000 ms of the clock's time, so the resolver's own limit per profile has to
            // end the wait.
            platform::ClockDelay wait(600000, &m_context);
            co_await wait;
            co_return StreamManifest({});
        }
        case FakeSite::Answer::Muxed:
            co_return StreamManifest({muxed(640, 360, QStringLiteral("https://cdn.test/") + key + QStringLiteral("/360")),
                                      muxed(1280, 720, QStringLiteral("https://cdn.test/") + key + QStringLiteral("/720"))});
        case FakeSite::Answer::Empty:
            break;
        }
        co_return StreamManifest({});
    }
    void close() override { ++m_site->closed; }

private:
    FakeSite *m_site;
    QObject m_context;
};

// A page over scripted players in virtual time.
struct PageRig {
    platform::FakeClock clock;
    platform::PrefsStore store;
    VideoPlaybackSettings playback{&store};
    SubtitleStyleService style{&store};
    // Shared with the players made from it. Tests add entries by address to make one source slow
    // or stall without touching the others.
    std::shared_ptr<FakeMediaPlayer::Script> script = std::make_shared<FakeMediaPlayer::Script>();
    QList<QPointer<platform::VideoPlayer>> made;
    // Audio has a script of its own, so a video scripted to stall leaves the sound's player
    // running.
    std::shared_ptr<FakeMediaPlayer::Script> audioScript = std::make_shared<FakeMediaPlayer::Script>();
    QList<QPointer<FakeMediaPlayer>> audioMade;
    // Counts deletions, while the size of made counts creations. Comparing the two shows both a
    // player left over and one given up too early.
    int destroyed = 0;
    QStringList messages;
    QList<bool> fullScreen;
    // What the download action opened; without ways the page is made with none.
    QStringList downloadOpened;
    // Read by open(); changing it afterwards has no effect on a page already made.
    bool downloadWays = true;
    platform::FakeLifecycle front;
    // Declared last and so destroyed first: its players still find the counter above when they go.
    std::unique_ptr<OnlineVideoPageState> page;

    // The first player and those made for a later switch both come through here, so each deletion
    // is counted. The connection names no receiver, so it relies on the rig outliving its players.
    std::unique_ptr<platform::VideoPlayer> makePlayer(const QString &url)
    {
        std::unique_ptr<platform::VideoPlayer> p = FakeMediaPlayer::videoFactory(script, &made)(platform::MediaSource::network(QUrl(url)));
        QObject::connect(p.get(), &QObject::destroyed, [this] { ++destroyed; });
        return p;
    }
    // Opens a page the way the resolver's result would. The default address belongs to a known
    // platform; a test of the download action passes another.
    OnlineVideoPageState &open(const QList<StreamInfo> &streams, const QString &sourceUrl = QStringLiteral("https://www.youtube.com/watch?v=aB3_dE5-gH7"))
    {
        // Ten minutes, so no test runs into the end. This replaces a fallback duration set
        // earlier, while load times and entries per source are kept.
        script->fallback.durationMs = 600000;
        OnlineVideoPageState::Opened opened;
        const StreamManifest manifest(streams);
        // The same choice the resolver makes: the widest muxed stream, or the widest video-only
        // one if there is none.
        opened.streamUrl = OnlineStreams::firstStreamUrl(manifest);
        opened.player = makePlayer(opened.streamUrl);
        // The page takes over a player that is already initialized, so it can play as soon as it
        // starts.
        testsupport::awaitTask(opened.player->initialize());
        opened.title = QStringLiteral("A Video");
        opened.sourceUrl = sourceUrl;
        // Marks the page as having qualities to choose from; for a direct address the preferred
        // quality is not applied.
        opened.isYouTube = true;
        opened.manifest = manifest;
        opened.videoId = QStringLiteral("aB3_dE5-gH7");
        OnlineVideoPageState::Services s;
        // Later streams are opened through the same counted path as the first.
        s.createPlayer = [this](const platform::MediaSource &source) { return makePlayer(source.url.toString()); };
        s.createAudioPlayer = FakeMediaPlayer::factory(audioScript, &audioMade);
        s.playback = &playback;
        s.subtitleStyle = &style;
        s.showMessage = [this](const QString &text, int) { messages.append(text); };
        s.setWindowFullScreen = [this](bool on) { fullScreen.append(on); };
        if (downloadWays) {
            // The prefix tells which of the two ways was taken.
            s.openInBrowser = [this](const QString &url) { downloadOpened.append(QStringLiteral("browser ") + url); };
            s.openQuickDownload = [this](const QString &url) { downloadOpened.append(QStringLiteral("quick ") + url); };
        }
        // Answers at once with no captions, so these tests do not involve subtitles.
        s.loadCaptions = [](QString, QString, platform::CancelToken) -> QCoro::Task<std::optional<std::pair<QString, CueList>>> { co_return std::nullopt; };
        s.lifecycle = &front;
        // The first player is owned through a unique_ptr, so opened has to be moved in and is not
        // usable afterwards.
        page = std::make_unique<OnlineVideoPageState>(std::move(opened), s);
        page->start();
        return *page;
    }
};

} // namespace

// Online video: the quality list and the preferred quality, the resolution's profile chain, and the
// online page's stream switch (position, speed and play state kept; a failed switch keeps the old
// stream; every player disposed once), and the viewer's play-from-URL road.
class OnlineVideoTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void streamList();
    void avcPreferredPerHeight();
    void preferredIndex_data();
    void preferredIndex();
    void profileChain_data();
    void profileChain();
    void profilesThatAllHangAskTheDefaults();
    void badVideoLink();
    void swapKeepsPositionSpeedAndPlayState();
    void failedSwapKeepsTheOldStream();
    void closingDuringASwitchDisposesEachPlayerOnce();
    void preferredQualityAppliesAfterStart();
    void sidecarFollowsAVideoOnlyStream();
    void sidecarWaitsForAStalledVideo();
    void volumeDragSetsThePlayerThatIsHeard();
    void landscapeAndAutoRotate();
    void quickDownloadPlatform_data();
    void quickDownloadPlatform();
    void downloadActionOpensByThePagesSite_data();
    void downloadActionOpensByThePagesSite();
    void viewerPlaysADirectUrl();
    void aPlayRunsOnceAndNotPastTheViewer_data();
    void aPlayRunsOnceAndNotPastTheViewer();
    void viewerOpenedForAUrlClosesAfterIt_data();
    void viewerOpenedForAUrlClosesAfterIt();
};

void OnlineVideoTest::initTestCase()
{
    // Static, because setInstance() is given its address and later tests still need it.
    static platform::Paths paths(testsupport::makeScratchDir(QStringLiteral("online-app")));
    platform::Paths::setInstance(&paths);
}

void OnlineVideoTest::streamList()
{
    // The manifest holds 360p three times, twice muxed and once video-only, and lists the
    // video-only heights out of order.
    const StreamManifest manifest({muxed(640, 360, QStringLiteral("m1")), muxed(640, 360, QStringLiteral("m2")),
                                   videoOnly(256, 144, QStringLiteral("v144")), videoOnly(1920, 1080, QStringLiteral("v1080")),
                                   videoOnly(1280, 720, QStringLiteral("v720")), videoOnly(854, 480, QStringLiteral("v480")),
                                   videoOnly(640, 360, QStringLiteral("v360")), videoOnly(426, 240, QStringLiteral("v240")),
                                   audioStream(QStringLiteral("a-low"), 50000), audioStream(QStringLiteral("a-high"), 160000)});
    const QList<StreamOption> list = OnlineStreams::buildStreamList(manifest);
    QStringList labels;
    for (const StreamOption &o : list)
        labels.append(o.label);
    // Muxed entries come first and both are kept. Video-only ones follow from high to low, without
    // 360p, since a muxed stream already offers that height.
    QCOMPARE(labels, (QStringList{QStringLiteral("360p"), QStringLiteral("360p"), QStringLiteral("1080p"), QStringLiteral("720p"),
                                  QStringLiteral("480p"), QStringLiteral("240p"), QStringLiteral("144p")}));
    QVERIFY(!list[0].videoOnly);
    QVERIFY(list[0].audioUrl.isEmpty());
    QVERIFY(list[2].videoOnly);
    // A video-only entry is paired with the audio stream of the highest bitrate: 160000 beats
    // 50000.
    QCOMPARE(list[2].audioUrl, QStringLiteral("a-high"));
    QCOMPARE(list[2].url, QStringLiteral("v1080"));
    // The resolution starts on the widest muxed stream; without any, on the widest video-only one.
    QCOMPARE(OnlineStreams::firstStreamUrl(StreamManifest({muxed(640, 360, QStringLiteral("small")), muxed(1280, 720, QStringLiteral("big"))})),
             QStringLiteral("big"));
    QCOMPARE(OnlineStreams::firstStreamUrl(StreamManifest({videoOnly(640, 360, QStringLiteral("a")), videoOnly(1920, 1080, QStringLiteral("b"))})),
             QStringLiteral("b"));
    // Audio alone gives nothing to show, so the address is empty.
    QCOMPARE(OnlineStreams::firstStreamUrl(StreamManifest({audioStream(QStringLiteral("x"), 1)})), QString());
}

// One video-only stream is kept per height. At 1080 the avc1 stream wins with 1800000 bits
// although a vp09 one has 9000000; at 720 both are AVC and the higher bitrate decides, 1200000
// over 1000000. "AVC1" in capitals counts as well.
void OnlineVideoTest::avcPreferredPerHeight()
{
    const QList<StreamOption> list = OnlineStreams::buildStreamList(StreamManifest(
        {videoOnly(1920, 1080, QStringLiteral("vp9"), 2500000, QStringLiteral("vp09.00.40.08")),
         videoOnly(1920, 1080, QStringLiteral("avc-low"), 1800000, QStringLiteral("avc1.640028")),
         videoOnly(1920, 1080, QStringLiteral("vp9-high"), 9000000, QStringLiteral("vp09")),
         videoOnly(1280, 720, QStringLiteral("avc-a"), 1000000, QStringLiteral("avc1.4d401f")),
         videoOnly(1280, 720, QStringLiteral("avc-b"), 1200000, QStringLiteral("AVC1.4d401f"))}));
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0].url, QStringLiteral("avc-low"));
    QCOMPARE(list[1].url, QStringLiteral("avc-b"));
    // Without an audio stream in the manifest a video-only entry remains in the list, just with no
    // sound address.
    QVERIFY(list[0].audioUrl.isEmpty());
}

// The index is a place in the list as given, not in sorted order, and -1 stands for "no choice".
// At 2160 the best of 360, 1080 and 720 is 1080, so 1; with 2160 and 1440 both above 1080, the
// smaller one is taken, also 1.
void OnlineVideoTest::preferredIndex_data()
{
    QTest::addColumn<QList<int>>("heights");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("index");
    QTest::addRow("1080 picks entry 1") << QList<int>{360, 1080, 720} << QStringLiteral("1080") << 1;
    QTest::addRow("2160 takes the highest below") << QList<int>{360, 1080, 720} << QStringLiteral("2160") << 1;
    QTest::addRow("auto forces nothing") << QList<int>{360, 1080, 720} << QStringLiteral("auto") << -1;
    QTest::addRow("only higher ones: the smallest") << QList<int>{2160, 1440} << QStringLiteral("1080") << 1;
    QTest::addRow("equal heights: the earliest") << QList<int>{720, 720} << QStringLiteral("1080") << 0;
}

void OnlineVideoTest::preferredIndex()
{
    QFETCH(QList<int>, heights);
    QFETCH(QString, setting);
    QFETCH(int, index);
    // No value is folded into -1 to fit the table's int column.
    QCOMPARE(OnlineStreams::preferredStreamIndex(options(heights), true, setting).value_or(-1), index);
    // A direct URL's page never applies it.
    QVERIFY(!OnlineStreams::preferredStreamIndex(options(heights), false, setting));
}

// Profiles are asked one after the other until one brings usable streams. The default request is a
// last resort for when all three threw; a single empty answer is enough to rule it out, as the
// rows below show side by side.
void OnlineVideoTest::profileChain_data()
{
    using A = FakeSite::Answer;
    QTest::addColumn<QList<int>>("answers"); // IOS, ANDROID_VR, WEB, default
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("asked");
    // An empty answer and an error both lead on to the next profile. The default entry would have
    // streams too but is not asked.
    QTest::addRow("web's muxed streams are used")
        << QList<int>{int(A::Empty), int(A::Fail), int(A::Muxed), int(A::Muxed)} << QStringLiteral("https://cdn.test/WEB/720")
        << QStringList{QStringLiteral("IOS"), QStringLiteral("ANDROID_VR"), QStringLiteral("WEB")};
    QTest::addRow("the first usable one stops the chain")
        << QList<int>{int(A::Muxed), int(A::Muxed), int(A::Muxed), int(A::Muxed)} << QStringLiteral("https://cdn.test/IOS/720")
        << QStringList{QStringLiteral("IOS")};
    // The default entry is Muxed here and would have worked, so the error shows that it was not
    // tried.
    QTest::addRow("all empty: no default request, no stream")
        << QList<int>{int(A::Empty), int(A::Empty), int(A::Empty), int(A::Muxed)} << QStringLiteral("No playable stream found")
        << QStringList{QStringLiteral("IOS"), QStringLiteral("ANDROID_VR"), QStringLiteral("WEB")};
    QTest::addRow("all failing: the defaults")
        << QList<int>{int(A::Fail), int(A::Fail), int(A::Fail), int(A::Muxed)} << QStringLiteral("https://cdn.test//720")
        << QStringList{QStringLiteral("IOS"), QStringLiteral("ANDROID_VR"), QStringLiteral("WEB"), QStringLiteral("default")};
    // When the default request throws as well, its text is appended to the fixed opening of the
    // message.
    QTest::addRow("the defaults failing too")
        << QList<int>{int(A::Fail), int(A::Fail), int(A::Fail), int(A::Fail)} << QStringLiteral("Could not load YouTube stream: profile refused")
        << QStringList{QStringLiteral("IOS"), QStringLiteral("ANDROID_VR"), QStringLiteral("WEB"), QStringLiteral("default")};
}

void OnlineVideoTest::profileChain()
{
    QFETCH(QList<int>, answers);
    QFETCH(QString, result);
    QFETCH(QStringList, asked);
    FakeSite site;
    // The order matches the columns of the table; the empty last key is the default request.
    const QStringList keys{QStringLiteral("IOS"), QStringLiteral("ANDROID_VR"), QStringLiteral("WEB"), QString()};
    for (int i = 0; i < 4; ++i)
        site.answers[keys[i]] = FakeSite::Answer(answers[i]);
    // The resolver makes its site through this function, and the new object writes into the test's
    // FakeSite.
    const auto resolved = testsupport::awaitTask(OnlineVideoResolver::resolve(
        QStringLiteral("https://youtu.be/aB3_dE5-gH7"), [&site] { return std::make_unique<FakeOnlineSite>(&site); }));
    // One column serves both outcomes: the stream's address on success, the message on failure.
    QCOMPARE(resolved.ok() ? resolved.value().streamUrl : resolved.error(), result);
    QCOMPARE(site.asked, asked);
    // Holds for each row: the site is closed exactly once, after success, an empty result or an
    // error.
    QCOMPARE(site.closed, 1);
    if (resolved.ok()) {
        QCOMPARE(resolved.value().title, QStringLiteral("A Video"));
        QVERIFY(resolved.value().isYouTube);
        QVERIFY(resolved.value().manifest);
    }
}

void OnlineVideoTest::profilesThatAllHangAskTheDefaults()
{
    platform::FakeClock clock;
    FakeSite site;
    for (const char *p : {"IOS", "ANDROID_VR", "WEB"})
        site.answers[QString::fromLatin1(p)] = FakeSite::Answer::Hang;
    site.answers[QString()] = FakeSite::Answer::Muxed;
    std::optional<platform::Result<ResolvedOnlineVideo, QString>> resolved;
    // The first profile is asked during this call, before any event runs, as the first check in
    // the loop requires.
    auto running = OnlineVideoResolver::resolve(QStringLiteral("https://www.youtube.com/embed/aB3_dE5-gH7"),
                                                [&site] { return std::make_unique<FakeOnlineSite>(&site); })
                       .then([&](platform::Result<ResolvedOnlineVideo, QString> r) { resolved = std::move(r); });
    // Each hanging profile gets its full time. One millisecond before the limit the count is
    // unchanged, and the last one brings the next request at once: one request at the start, then
    // two, then three, and finally the default.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(site.asked.size(), i + 1);
        clock.advance(OnlineVideoResolver::kProfileTimeoutMs - 1);
        QCOMPARE(site.asked.size(), i + 1);
        clock.advance(1);
    }
    QTRY_VERIFY(resolved);
    // Three timeouts count as three failures, so the defaults are asked, and once only.
    QCOMPARE(site.asked.count(QStringLiteral("default")), 1);
    QCOMPARE(resolved->value().streamUrl, QStringLiteral("https://cdn.test//720"));
}

// A link without a video id fails before any stream is looked for, but the site already made is
// still closed.
void OnlineVideoTest::badVideoLink()
{
    FakeSite site;
    const auto resolved = testsupport::awaitTask(OnlineVideoResolver::resolve(
        QStringLiteral("https://www.youtube.com/channel/UCxyz"), [&site] { return std::make_unique<FakeOnlineSite>(&site); }));
    QCOMPARE(resolved.error(), QStringLiteral("Could not load YouTube stream: Invalid YouTube video ID or URL"));
    QCOMPARE(site.closed, 1);
    // A direct address is played as given, titled by its host.
    const auto direct = testsupport::awaitTask(OnlineVideoResolver::resolve(QStringLiteral("http://127.0.0.1:8080/clip.mp4")));
    // The title is the host alone, without the port or the path.
    QCOMPARE(direct.value().title, QStringLiteral("127.0.0.1"));
    QCOMPARE(direct.value().streamUrl, QStringLiteral("http://127.0.0.1:8080/clip.mp4"));
    QVERIFY(!direct.value().isYouTube);
}

void OnlineVideoTest::swapKeepsPositionSpeedAndPlayState()
{
    PageRig rig;
    OnlineVideoPageState &page = rig.open({muxed(640, 360, QStringLiteral("https://cdn.test/360")),
                                           muxed(1280, 720, QStringLiteral("https://cdn.test/720"))});
    // The manifest names 360p first, but the list runs from high to low, so index 0 is 720p. That
    // is also the stream playing, being the wider one.
    QCOMPARE(page.streamLabels(), (QStringList{QStringLiteral("720p"), QStringLiteral("360p")}));
    platform::VideoPlayer *first = page.player();
    QVERIFY(first->playing());
    rig.clock.advance(5000);
    page.cycleSpeed(); // 1.25x
    QCOMPARE(page.speedText(), QStringLiteral("1.25x"));
    // Gives the new stream 400 ms to open, so the test can look at the page in the middle of a
    // switch.
    rig.script->sources[QStringLiteral("https://cdn.test/360")].loadMs = 400;
    page.chooseStream(1);
    QVERIFY(page.switchingStream());
    // A second choice while switching does nothing.
    page.chooseStream(0);
    // The first player and the one being opened; the second choice made none.
    QCOMPARE(rig.made.size(), 2);
    rig.clock.advance(400);
    QTRY_VERIFY(!page.switchingStream());
    QVERIFY(page.player() != first);
    QCOMPARE(page.currentStreamIndex(), 1);
    QCOMPARE(page.qualityLabel(), QStringLiteral("360p"));
    // The new player starts where the old one was, at about 5000 ms. The margin leaves room for
    // time that passed around the switch.
    QVERIFY(qAbs(page.player()->positionMs() - 5000) < 300);
    QCOMPARE(page.player()->speed(), 1.25);
    QVERIFY(page.player()->playing());
    // The old player is deleted once the new one has taken over, so one is left of the two made.
    QCOMPARE(rig.destroyed, 1); // the old player went
    QCOMPARE(rig.made.size(), 2);

    // Paused before the switch: paused after it.
    page.togglePlay();
    QVERIFY(!page.player()->playing());
    // The 720p source has no load time scripted, so this switch ends without moving the clock.
    page.chooseStream(0);
    QTRY_VERIFY(!page.switchingStream());
    QCOMPARE(page.currentStreamIndex(), 0);
    QVERIFY(!page.player()->playing());
}

void OnlineVideoTest::failedSwapKeepsTheOldStream()
{
    PageRig rig;
    OnlineVideoPageState &page = rig.open({muxed(640, 360, QStringLiteral("https://cdn.test/360")),
                                           muxed(1280, 720, QStringLiteral("https://cdn.test/720"))});
    platform::VideoPlayer *first = page.player();
    // The 360 stream never opens.
    rig.script->sources[QStringLiteral("https://cdn.test/360")].loadMs = 10 * 60 * 1000;
    page.chooseStream(1);
    QVERIFY(page.switchingStream());
    // The old stream is paused while the new one opens, so it is not simply left alone: a failed
    // switch has to start it again.
    QVERIFY(!first->playing());
    // The load would take ten minutes, so it is the switch's own limit that ends it.
    rig.clock.advance(OnlineVideoPageState::kSwitchTimeoutMs);
    QTRY_VERIFY(!page.switchingStream());
    // The very same player is back in use, playing and at full volume, and the index still names
    // its stream.
    QCOMPARE(page.player(), first);
    QVERIFY(first->playing());
    QCOMPARE(first->volume(), 1.0);
    QCOMPARE(page.currentStreamIndex(), 0);
    QCOMPARE(rig.messages.last(), QStringLiteral("Could not change quality: timed out"));
    QCOMPARE(rig.destroyed, 1); // the player that never opened
}

void OnlineVideoTest::closingDuringASwitchDisposesEachPlayerOnce()
{
    PageRig rig;
    OnlineVideoPageState &page = rig.open({muxed(640, 360, QStringLiteral("https://cdn.test/360")),
                                           muxed(1280, 720, QStringLiteral("https://cdn.test/720"))});
    rig.script->sources[QStringLiteral("https://cdn.test/360")].loadMs = 2000;
    page.chooseStream(1);
    // Two players exist now: the one being replaced and the one still opening. Both belong to the
    // page when it closes.
    QCOMPARE(rig.made.size(), 2);
    page.close();
    rig.page.reset();
    // Closing and then deleting the page removes both players, and neither is counted twice.
    QCOMPARE(rig.destroyed, 2);
    // The load finishing later touches nothing.
    rig.clock.advance(3000);
    QCOMPARE(rig.destroyed, 2);
}

void OnlineVideoTest::preferredQualityAppliesAfterStart()
{
    PageRig rig;
    // Set before the page opens, because the page applies it by itself shortly after its start.
    rig.playback.setPreferredQuality(QStringLiteral("1080"));
    OnlineVideoPageState &page = rig.open({muxed(640, 360, QStringLiteral("https://cdn.test/360")),
                                           videoOnly(1920, 1080, QStringLiteral("https://cdn.test/1080")),
                                           videoOnly(1280, 720, QStringLiteral("https://cdn.test/720"))});
    // The page begins on the muxed 360p stream whatever the setting says. The change to 1080p,
    // which is video-only, waits for a zero-delay step.
    QCOMPARE(page.currentStreamIndex(), 0);
    rig.clock.advance(0);
    QTRY_COMPARE(page.currentStreamIndex(), 1);
    QCOMPARE(page.qualityLabel(), QStringLiteral("1080p"));
    // "auto" never switches.
    page.choosePreferredQuality(QStringLiteral("auto"));
    QCOMPARE(page.preferredQuality(), QStringLiteral("auto"));
    QCOMPARE(page.currentStreamIndex(), 1);
}

void OnlineVideoTest::sidecarFollowsAVideoOnlyStream()
{
    // Here the muxed stream is the smallest one, so the page starts without separate sound, and
    // choosing a larger picture brings the sidecar in.
    PageRig rig;
    OnlineVideoPageState &page = rig.open({videoOnly(1280, 720, QStringLiteral("https://cdn.test/v720")),
                                           videoOnly(640, 360, QStringLiteral("https://cdn.test/v360")),
                                           audioStream(QStringLiteral("https://cdn.test/audio"), 128000),
                                           muxed(320, 240, QStringLiteral("https://cdn.test/m240"))});
    // The muxed 240p plays first (the widest muxed stream), no sidecar.
    QCOMPARE(page.streamLabels(), (QStringList{QStringLiteral("240p"), QStringLiteral("720p"), QStringLiteral("360p")}));
    rig.clock.advance(0);
    QVERIFY(!page.sidecar()->player());
    page.chooseStream(1);
    QTRY_VERIFY(page.sidecar()->player());
    // The sidecar's address comes from the chosen entry, which was paired with the audio stream
    // when the list was built.
    QCOMPARE(page.sidecar()->url(), QStringLiteral("https://cdn.test/audio"));
    // The picture's player is silenced, so the sound is heard from the sidecar alone.
    QCOMPARE(page.player()->volume(), 0.0);
    QVERIFY(page.sidecar()->player()->playing());
    // A QPointer, so the end of the test can see the sidecar's player being deleted.
    QPointer<FakeMediaPlayer> sound = rig.audioMade.last();
    QVERIFY(sound);

    // Drift with both paused: 300 ms is left alone, 301 ms is pulled back.
    page.togglePlay();
    QVERIFY(!sound->playing());
    // Both are paused, so the video's position stands still and the drift is exactly what jumpTo()
    // sets up.
    const qint64 at = page.player()->positionMs();
    // Forgets what was called so far, so a seek found later comes from syncOnce().
    sound->clearCalls();
    sound->jumpTo(at + 300);
    testsupport::awaitTask(page.sidecar()->syncOnce());
    QVERIFY(!sound->calls().join(u' ').contains(QLatin1String("seek")));
    sound->jumpTo(at + 301);
    testsupport::awaitTask(page.sidecar()->syncOnce());
    // One seek, to the video's own position: the sound follows the picture and not the other way
    // round.
    QCOMPARE(sound->calls().filter(QStringLiteral("seek")), QStringList{QStringLiteral("seek %1").arg(at)});

    // Back to the muxed stream: the sidecar goes.
    page.chooseStream(0);
    // The sidecar lets go of its player first, and the player itself is deleted a little later,
    // hence two waits.
    QTRY_VERIFY(!page.sidecar()->player());
    QTRY_VERIFY(!sound);
}

void OnlineVideoTest::sidecarWaitsForAStalledVideo()
{
    PageRig rig;
    // The video reaches 3000 ms and then stands still, while the audio has its own script and
    // could go on.
    rig.script->sources[QStringLiteral("https://cdn.test/v720")].stallAtMs = 3000;
    OnlineVideoPageState &page = rig.open({videoOnly(1280, 720, QStringLiteral("https://cdn.test/v720")),
                                           audioStream(QStringLiteral("https://cdn.test/audio"), 128000)});
    // With no muxed stream the page starts on the video-only one, so the sidecar comes up without
    // a choice being made.
    rig.clock.advance(0);
    QTRY_VERIFY(page.sidecar()->player());
    QPointer<FakeMediaPlayer> sound = rig.audioMade.last();
    rig.clock.advance(5400);
    // Stalled at 3 s: within 2 s of the last movement the audio plays on ...
    QCOMPARE(page.player()->positionMs(), 3000);
    QVERIFY(sound->playing());
    // ... past them it waits, whatever the video reports meanwhile.
    rig.clock.advance(2000);
    QVERIFY(!sound->playing());
    // Another 3 s with the picture at rest do not bring the sound back.
    rig.clock.advance(3000);
    QVERIFY(!sound->playing());
}

// The page names the separate audio player while one plays, and the gesture layer's volume drag
// (bound to it as OnlineVideoPage.qml binds it) sets that one; the muted video stays silent. Back on
// a muxed stream the drag sets the video again.
void OnlineVideoTest::volumeDragSetsThePlayerThatIsHeard()
{
    PageRig rig;
    OnlineVideoPageState &page = rig.open({videoOnly(1280, 720, QStringLiteral("https://cdn.test/v720")),
                                           audioStream(QStringLiteral("https://cdn.test/audio"), 128000),
                                           muxed(320, 240, QStringLiteral("https://cdn.test/m240"))});
    rig.clock.advance(0);
    PlayerGestureState gestures;
    gestures.setEnabled(true);
    // Both pointers are set together, and after either signal, because a switch can replace the
    // video's player, the sound's player or both.
    const auto bind = [&] {
        gestures.setPlayer(page.player());
        gestures.setSoundPlayer(page.soundPlayer());
    };
    // Once by hand for the state at the start, since the signals only report later changes.
    bind();
    QObject::connect(&page, &OnlineVideoPageState::playerChanged, &gestures, bind);
    QObject::connect(&page, &OnlineVideoPageState::soundPlayerChanged, &gestures, bind);
    QVERIFY(!page.soundPlayer());
    page.chooseStream(1);
    QTRY_VERIFY(page.soundPlayer());
    QCOMPARE(page.soundPlayer(), page.sidecar()->player());
    QCOMPARE(gestures.soundPlayer(), page.soundPlayer());
    QPointer<platform::MediaPlayer> sound = page.soundPlayer();
    // A known starting level: 0.8, then 120 px down over a range of 0.8 * 600 = 480 px takes off
    // 0.25, which leaves 0.55.
    sound->setVolume(0.8);
    gestures.onVerticalStart(300, 600);
    gestures.onVerticalUpdate(120, 600); // a quarter of the 0.8 * height range down
    gestures.onVerticalEnd();
    QCOMPARE(gestures.level()->value(), 0.55);
    QCOMPARE(sound->volume(), 0.55);
    // The video keeps its volume of 0. Raising it would make two sources of sound heard at once.
    QCOMPARE(page.player()->volume(), 0.0);

    page.chooseStream(0);
    QTRY_VERIFY(!page.soundPlayer());
    // The signal ran bind() again with a null sound player, so the gesture layer falls back on the
    // video.
    QVERIFY(!gestures.soundPlayer());
    // Sets the start for the second drag: 240 of 480 px takes half away, from 1.0 to 0.5.
    page.player()->setVolume(1.0);
    gestures.onVerticalStart(300, 600);
    gestures.onVerticalUpdate(240, 600);
    gestures.onVerticalEnd();
    QCOMPARE(page.player()->volume(), 0.5);
}

void OnlineVideoTest::landscapeAndAutoRotate()
{
    PageRig rig;
    OnlineVideoPageState &page = rig.open({muxed(640, 360, QStringLiteral("https://cdn.test/360"))});
    // Wider than high means landscape, and the reverse ends it.
    page.maybeAutoRotate(1280, 720);
    QVERIFY(page.landscapeMode());
    page.maybeAutoRotate(720, 1280);
    QVERIFY(!page.landscapeMode());
    QVERIFY(rig.fullScreen.isEmpty()); // the window is left as it is
    // Locked: the shape changes nothing.
    page.toggleLock();
    page.maybeAutoRotate(1280, 720);
    QVERIFY(!page.landscapeMode());
    page.toggleLock();
    // The menu entry takes the window full screen and back; closing the page leaves it.
    page.toggleLandscape();
    QVERIFY(page.landscapeMode());
    // The page is destroyed while still in landscape; leaving full screen is then its own last
    // act, recorded as the false that follows the true.
    rig.page.reset();
    QCOMPARE(rig.fullScreen, (QList<bool>{true, false}));

    // With auto-rotate off the shape changes nothing.
    PageRig off;
    // The setting goes straight into the store, so the service has to load() before it knows of
    // it, and the page is opened only after that.
    off.store.setBool(QString(VideoPlaybackSettings::kAutoRotateKey), false);
    testsupport::awaitTask(off.playback.load());
    OnlineVideoPageState &still = off.open({muxed(640, 360, QStringLiteral("https://cdn.test/360"))});
    still.maybeAutoRotate(1280, 720);
    QVERIFY(!still.landscapeMode());
}

// Names are lower case. "web" is what a page gets when its host is taken for none of the
// platforms, such as a plain address.
void OnlineVideoTest::quickDownloadPlatform_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("platform");
    QTest::addRow("privacy-enhanced embed") << QStringLiteral("https://www.youtube-nocookie.com/embed/x") << QStringLiteral("web");
    QTest::addRow("short link") << QStringLiteral("https://youtu.be/aB3_dE5-gH7") << QStringLiteral("youtube");
    QTest::addRow("a host ending in the letters of X's") << QStringLiteral("https://box.com/v") << QStringLiteral("x (twitter)");
    QTest::addRow("any other page") << QStringLiteral("http://127.0.0.1/clip.mp4") << QStringLiteral("web");
}

void OnlineVideoTest::quickDownloadPlatform()
{
    QFETCH(QString, url);
    QFETCH(QString, platform);
    QCOMPARE(OnlineVideoPageState::quickDownloadPlatform(url), platform);
}

// The expected entries carry the prefix that the rig's callbacks write, so a row checks the way
// taken and the address together.
void OnlineVideoTest::downloadActionOpensByThePagesSite_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("ways");
    QTest::addColumn<QStringList>("opened");
    const QString site = QStringLiteral("https://www.youtube.com/watch?v=aB3_dE5-gH7");
    const QString web = QStringLiteral("https://example.org/clip.mp4");
    QTest::addRow("a platform's page: the quick downloader") << site << true << QStringList{QStringLiteral("quick ") + site};
    QTest::addRow("a page of the web: the browser") << web << true << QStringList{QStringLiteral("browser ") + web};
    // Without callbacks the action still asks to close the page; nothing is opened and nothing
    // fails.
    QTest::addRow("a page given no ways only closes") << web << false << QStringList{};
}

void OnlineVideoTest::downloadActionOpensByThePagesSite()
{
    QFETCH(QString, url);
    QFETCH(bool, ways);
    QFETCH(QStringList, opened);
    PageRig rig;
    // Set before open(), which decides there whether the page gets the two callbacks.
    rig.downloadWays = ways;
    OnlineVideoPageState &page = rig.open({muxed(640, 360, QStringLiteral("https://cdn.test/360"))}, url);
    QSignalSpy closing(&page, &OnlineVideoPageState::closeRequested);
    page.openDownload();
    // Closing is asked for at once, while the opening waits for the next step of the clock. The
    // empty list checked in between fixes that order.
    QCOMPARE(closing.count(), 1);
    // Once the page has gone.
    QVERIFY(rig.downloadOpened.isEmpty());
    rig.clock.advance(0);
    QCOMPARE(rig.downloadOpened, opened);
}

void OnlineVideoTest::viewerPlaysADirectUrl()
{
    platform::FakeClock clock;
    platform::PrefsStore store;
    settings::BrowserPrefs prefs{&store};
    VideoPlaybackSettings playback{&store};
    SubtitleStyleService style{&store};
    platform::FakeShareSheet shareSheet;
    auto script = std::make_shared<FakeMediaPlayer::Script>();
    // Every attempt to open this address fails, which gives the test its second outcome.
    script->sources[QStringLiteral("http://127.0.0.1:9/bad.mp4")].failAll = true;
    QList<QPointer<platform::VideoPlayer>> made;
    // Filled by the callback below, so the test can act on the page in place of a screen. It turns
    // null when the viewer deletes the page.
    QPointer<OnlineVideoPageState> shown;
    std::function<void()> closePage;
    const QString file = testsupport::makeScratchDir(QStringLiteral("online-viewer")) + QStringLiteral("/a.mp4");
    // Creates the empty file; the temporary closes it at the end of the statement.
    QFile(file).open(QIODevice::WriteOnly);
    MediaPreviewScreenState::Services s;
    s.http = &testsupport::quietHttp();
    s.createPlayer = FakeMediaPlayer::videoFactory(script, &made);
    s.prefs = &prefs;
    s.playback = &playback;
    s.subtitleStyle = &style;
    s.shareSheet = &shareSheet;
    s.showMessage = [](const QString &, int) {};
    s.setWindowFullScreen = [](bool) {};
    // Plays the part of the screen: it keeps the page and the function to call once the page has
    // closed. Returning true says that the page was shown.
    s.openOnlinePage = [&](OnlineVideoPageState *page, std::function<void()> closed) {
        shown = page;
        closePage = std::move(closed);
        return true;
    };
    platform::FakeLifecycle front;
    s.lifecycle = &front;
    PipController pip;
    s.pip = &pip;
    // Declared after the services it points to, so it is destroyed before them.
    MediaPreviewScreenState viewer(s);
    viewer.setFile(file);
    viewer.start();

    QSignalSpy closeSheet(viewer.online(), &ViewerOnlinePlay::sheetCloseRequested);
    // An address of blanks alone starts nothing. The next call has blanks around a real one, which
    // still plays.
    viewer.online()->playFromSheet(QStringLiteral("   "));
    QVERIFY(!viewer.online()->loading());
    viewer.online()->playFromSheet(QStringLiteral(" http://127.0.0.1:9/clip.mp4 "));
    QVERIFY(viewer.online()->loading());
    QTRY_VERIFY(shown);
    // The sheet makes way for the page; the call goes on until the page closes.
    QCOMPARE(closeSheet.count(), 1);
    QCOMPARE(shown->title(), QStringLiteral("127.0.0.1"));
    // A direct address has no manifest, so there are no qualities to offer.
    QVERIFY(shown->streamLabels().isEmpty());
    QVERIFY(shown->player()->playing());
    // The page asks the viewer's picture-in-picture, and as the last to ask hears its mode.
    pip.deliverHostCall(QStringLiteral("pipModeChanged"), true);
    QVERIFY(shown->inPip());
    QVERIFY(!viewer.window()->inPip());
    // The sheet waits under the page and closes with it.
    QVERIFY(viewer.online()->loading());
    shown->close();
    // Called after close(), as a screen would once the page has left. This is what ends the wait
    // in the viewer, clears loading and lets the page be deleted.
    closePage();
    QTRY_VERIFY(!viewer.online()->loading());
    QVERIFY(!shown);
    QCOMPARE(viewer.online()->error(), QString());

    viewer.online()->playFromSheet(QStringLiteral("http://127.0.0.1:9/bad.mp4"));
    QTRY_VERIFY(!viewer.online()->loading());
    // A failure is kept as an error for the sheet to show. The sheet is not asked to close, so the
    // count stays at 1 from the first play.
    QCOMPARE(viewer.online()->error(), QStringLiteral("Could not load video"));
    QCOMPARE(closeSheet.count(), 1);
}

// Both rows begin alike, with a play whose stream takes a second to open; they differ in what
// happens during that second.
void OnlineVideoTest::aPlayRunsOnceAndNotPastTheViewer_data()
{
    QTest::addColumn<bool>("viewerGoes");
    QTest::addRow("a second Play while the first opens") << false;
    QTest::addRow("the viewer went while it opened") << true;
}

// The viewer's play from a URL on its own: one resolution at a time, and none that shows a page
// once the viewer is off the screen.
void OnlineVideoTest::aPlayRunsOnceAndNotPastTheViewer()
{
    QFETCH(bool, viewerGoes);
    platform::FakeClock clock;
    platform::PrefsStore store;
    settings::BrowserPrefs prefs{&store};
    VideoPlaybackSettings playback{&store};
    SubtitleStyleService style{&store};
    auto script = std::make_shared<FakeMediaPlayer::Script>();
    // The stream opens a second after it is asked for.
    script->fallback.loadMs = 1000;
    QList<QPointer<platform::VideoPlayer>> made;
    QList<QPointer<OnlineVideoPageState>> pages;
    QList<std::function<void()>> closers;
    // Read through the shown hook, so the test can take the viewer off the screen halfway.
    bool onScreen = true;
    platform::FakeLifecycle front;
    // Builds the play-from-URL object without a viewer: its hooks supply the players, the page's
    // services, a way to show the page and the answer to whether the viewer is still there.
    ViewerOnlinePlay::Hooks hooks;
    hooks.createPlayer = FakeMediaPlayer::videoFactory(script, &made);
    hooks.page.lifecycle = &front;
    hooks.page.playback = &playback;
    hooks.page.subtitleStyle = &style;
    hooks.page.prefs = &prefs;
    hooks.page.showMessage = [](const QString &, int) {};
    hooks.openPage = [&](OnlineVideoPageState *page, std::function<void()> closed) {
        pages.append(page);
        closers.append(std::move(closed));
        return true;
    };
    // A function and not a plain value, because the answer may change while the stream is opening.
    hooks.shown = [&onScreen] { return onScreen; };
    ViewerOnlinePlay online(hooks);
    QSignalSpy closeSheet(&online, &ViewerOnlinePlay::sheetCloseRequested);

    online.playFromSheet(QStringLiteral("http://127.0.0.1:9/clip.mp4"));
    QVERIFY(online.loading());
    // The player exists but is still loading; its second passes only when the clock is moved.
    QTRY_COMPARE(made.size(), 1);
    if (viewerGoes) {
        // Gone before the load ends. The load then succeeds, yet no page is shown and no error is
        // set: this counts as dropped and not as failed.
        onScreen = false;
        clock.advance(1000);
        QTRY_VERIFY(!online.loading());
        QVERIFY(pages.isEmpty());
        QCOMPARE(closeSheet.count(), 0);
        QCOMPARE(online.error(), QString());
        // The player it made for the page goes with the resolution.
        QTRY_VERIFY(std::all_of(made.begin(), made.end(), [](const auto &player) { return player.isNull(); }));
        return;
    }
    // The first play is still loading, so this one is ignored and not queued. Later one player has
    // been made, and it has the first address.
    online.playFromSheet(QStringLiteral("http://127.0.0.1:9/other.mp4"));
    QVERIFY(pages.isEmpty());
    clock.advance(1000);
    QTRY_COMPARE(pages.size(), 1);
    QCOMPARE(made.size(), 1);
    QCOMPARE(pages.first()->player()->source().url, QUrl(QStringLiteral("http://127.0.0.1:9/clip.mp4")));
    QCOMPARE(online.page(), pages.first().data());
    // Loading covers the whole time the page is shown, not just the opening of the stream.
    QVERIFY(online.loading());
    // Reporting the page as closed is enough here: loading ends and the page is given up.
    closers.first()();
    QTRY_VERIFY(!online.loading());
    QVERIFY(!online.page());
    QCOMPARE(closeSheet.count(), 1);
}

// An empty message marks the row that plays; the other names the text shown when opening fails.
void OnlineVideoTest::viewerOpenedForAUrlClosesAfterIt_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("message");
    QTest::addRow("played, then the page closed") << QStringLiteral("http://127.0.0.1:9/clip.mp4") << QString();
    QTest::addRow("could not be played") << QStringLiteral("http://127.0.0.1:9/bad.mp4") << QStringLiteral("Could not load video");
}

void OnlineVideoTest::viewerOpenedForAUrlClosesAfterIt()
{
    QFETCH(QString, url);
    QFETCH(QString, message);
    platform::FakeClock clock;
    platform::PrefsStore store;
    settings::BrowserPrefs prefs{&store};
    VideoPlaybackSettings playback{&store};
    SubtitleStyleService style{&store};
    platform::FakeShareSheet shareSheet;
    auto script = std::make_shared<FakeMediaPlayer::Script>();
    script->sources[QStringLiteral("http://127.0.0.1:9/bad.mp4")].failAll = true;
    QStringList messages;
    QPointer<OnlineVideoPageState> shown;
    std::function<void()> closePage;
    MediaPreviewScreenState::Services s;
    s.http = &testsupport::quietHttp();
    // No list of players is passed, as this test looks at the page and the messages only.
    s.createPlayer = FakeMediaPlayer::videoFactory(script, nullptr);
    s.prefs = &prefs;
    s.playback = &playback;
    s.subtitleStyle = &style;
    s.shareSheet = &shareSheet;
    s.showMessage = [&](const QString &text, int) { messages.append(text); };
    s.setWindowFullScreen = [](bool) {};
    s.openOnlinePage = [&](OnlineVideoPageState *page, std::function<void()> closed) {
        shown = page;
        closePage = std::move(closed);
        return true;
    };
    // As the home-screen routes open it: no file, only the address.
    platform::FakeLifecycle front;
    s.lifecycle = &front;
    MediaPreviewScreenState viewer(s);
    // Given before start(), in place of a file. The viewer is there for this one address and has
    // nothing else to show.
    viewer.setOnlineUrl(url);
    viewer.start();
    QSignalSpy closed(&viewer, &MediaPreviewScreenState::closeRequested);
    // Playing begins in a zero-delay step after start(), so the clock has to be turned once.
    clock.advance(0);
    if (message.isEmpty()) {
        QTRY_VERIFY(shown);
        // While the page is open the viewer stays beneath it; it asks to close only after the page
        // has reported its end.
        QCOMPARE(closed.count(), 0);
        shown->close();
        closePage();
    }
    // Both outcomes lead here, to a single request to close. After a failure the message is shown
    // as well, since no sheet is open to carry the error.
    QTRY_COMPARE(closed.count(), 1);
    QCOMPARE(messages, message.isEmpty() ? QStringList{} : QStringList{message});
}

// Runs the slots under a QCoreApplication, so the event loop the waits depend on is there without
// a display.
QTEST_GUILESS_MAIN(OnlineVideoTest)
#include "onlinevideotest.moc"
