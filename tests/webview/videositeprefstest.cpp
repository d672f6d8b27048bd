#include "pageserver.h"
#include "viewfixture.h"

#include "platform/launcher.h"
#include "platform/lifecycle.h"
#include "platform/memorytrim.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "webview/quickwebviewcontroller.h"
#include "webview/webprofiles.h"
#include "webview/webviewhost.h"

#include <QFutureWatcher>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <memory>

using namespace corvane;
using namespace corvane::webview;
using corvane::webview::testing::loadAndWait;
using settings::BrowserPrefs;

// The engine maps the video site's name to 127.0.0.1, so its pages are served by the loopback server.
static const QString siteHost = QStringLiteral("www.youtube.com");

// The video switches as the web views carry them to the video site's pages: its Shorts and
// recommendations taken away, its own autoplay-next switch set, and its playback stopped when the
// app leaves the front without background play. Pages of other sites with the same markup keep it.
class VideoSitePrefsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanUpFollowsTheSwitches_data();
    void cleanUpFollowsTheSwitches();
    void autoplayNextSetsTheSiteSwitch();
    void backgroundPlayFollowsTheSwitch_data();
    void backgroundPlayFollowsTheSwitch();

private:
    QuickWebViewController *makeView(WebViewHost &host, bool isPrivate = false);
    QString evaluate(QuickWebViewController *c, const QString &expression);
    QString displays(QuickWebViewController *c, const QStringList &ids);

    std::unique_ptr<QTemporaryDir> m_storage;
    std::unique_ptr<WebProfiles> m_profiles;
    // What the views free goes back through this trim, which hands nothing back.
    corvane::platform::MemoryTrim m_trim{[] {}};
    // Takes what the views hand to other programs, and opens nothing.
    corvane::platform::FakeLauncher m_launcher;
    std::unique_ptr<testing::ViewStage> m_stage;
    std::unique_ptr<platform::PrefsStore> m_store;
    std::unique_ptr<platform::FakeLifecycle> m_lifecycle;
    std::unique_ptr<PageServer> m_server;
    QList<QObject *> m_made;
};

namespace {

// A list page shaped like the site's: a Shorts shelf, a Shorts item among ordinary items, the
// guide's Shorts entry.
const QByteArray listPage = "<html><body>"
                            "<ytd-guide-entry-renderer id=\"guide\"><a href=\"/shorts\">Shorts</a></ytd-guide-entry-renderer>"
                            "<ytd-rich-shelf-renderer id=\"shelf\" is-shorts>shelf</ytd-rich-shelf-renderer>"
                            "<ytd-reel-shelf-renderer id=\"reel\">reel</ytd-reel-shelf-renderer>"
                            "<ytd-video-renderer id=\"short\"><a href=\"/shorts/abcdefghijk\">a short</a></ytd-video-renderer>"
                            "<ytd-video-renderer id=\"video\"><a href=\"/watch?v=abcdefghijk\">a video</a></ytd-video-renderer>"
                            "</body></html>";

// A watch page shaped like the site's: the player with an end card and its autoplay switch, the
// up-next column and the comments. The site's switch flips itself when clicked.
const QByteArray watchPage = "<html><head><script>window.clicks=0;document.addEventListener('click',function(e){"
                             "var b=e.target;if(!b.classList||!b.classList.contains('ytp-autonav-toggle-button'))return;"
                             "++window.clicks;b.setAttribute('aria-checked',b.getAttribute('aria-checked')==='true'?'false':'true');});"
                             "</script></head><body>"
                             "<div id=\"player\"><div class=\"ytp-ce-element\" id=\"card\">end card</div>"
                             "<button class=\"ytp-autonav-toggle-button\" id=\"autonav\" aria-checked=\"false\"></button></div>"
                             "<div id=\"related\"><ytd-compact-video-renderer id=\"next\"><a href=\"/watch?v=bbbbbbbbbbb\">next</a>"
                             "</ytd-compact-video-renderer></div>"
                             "<div id=\"comments\">comments</div>"
                             "</body></html>";

// Ten seconds of 8 kHz silence in a looping player that the page starts itself.
const QByteArray playingPage = "<html><body><audio id=\"a\" src=\"/quiet.wav\" loop></audio>"
                               "<script>document.getElementById('a').play();</script></body></html>";

QByteArray quietWav()
{
    const quint32 samples = 8000 * 10;
    QByteArray wav("RIFF", 4);
    auto le32 = [&wav](quint32 v) { v = qToLittleEndian(v); wav.append(reinterpret_cast<const char *>(&v), 4); };
    auto le16 = [&wav](quint16 v) { v = qToLittleEndian(v); wav.append(reinterpret_cast<const char *>(&v), 2); };
    le32(36 + samples);
    wav.append("WAVEfmt ", 8);
    le32(16);
    le16(1);    // PCM
    le16(1);    // mono
    le32(8000); // sample rate
    le32(8000); // bytes per second
    le16(1);    // block align
    le16(8);    // bits per sample
    wav.append("data", 4);
    le32(samples);
    wav.append(QByteArray(int(samples), char(0x80)));
    return wav;
}

const QString playing = QStringLiteral("(function(){var a=document.getElementById('a');return !a.paused&&a.currentTime>0;})()");

} // namespace

void VideoSitePrefsTest::initTestCase()
{
    m_storage = std::make_unique<QTemporaryDir>();
    m_profiles = std::make_unique<WebProfiles>(m_storage->path());
    m_stage = std::make_unique<testing::ViewStage>();
    QVERIFY(m_stage->exposed());
    m_server = std::make_unique<PageServer>();
    QVERIFY(m_server->start());
    for (const QByteArray &path : {QByteArrayLiteral("/"), QByteArrayLiteral("/feed/trending"), QByteArrayLiteral("/results")})
        m_server->setPage(path, listPage);
    m_server->setPage("/watch", watchPage);
    m_server->setPage("/playing", playingPage);
    m_server->setPage("/quiet.wav", quietWav(), "audio/wav", {});
}

void VideoSitePrefsTest::init()
{
    m_store = std::make_unique<platform::PrefsStore>();
    platform::PrefsStore::setInstance(m_store.get());
    m_lifecycle = std::make_unique<platform::FakeLifecycle>();
    BrowserPrefs::instance().initialize();
}

void VideoSitePrefsTest::cleanup()
{
    for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
        delete *it;
    m_made.clear();
    BrowserPrefs &prefs = BrowserPrefs::instance();
    for (auto s : {BrowserPrefs::Setting::YtRemoveShorts, BrowserPrefs::Setting::YtRemoveRecommendations,
                   BrowserPrefs::Setting::YoutubeAutoplayNext, BrowserPrefs::Setting::BackgroundAudioEnabled})
        prefs.assign(s, BrowserPrefs::defaultValue(s));
    m_lifecycle.reset();
    platform::PrefsStore::setInstance(nullptr);
    m_store.reset();
}

QuickWebViewController *VideoSitePrefsTest::makeView(WebViewHost &host, bool isPrivate)
{
    auto *controller = host.createController(QStringLiteral("tab_%1").arg(m_made.size()), isPrivate);
    m_made.prepend(controller);
    if (QQuickItem *item = testing::makeViewItem(m_stage->engine, m_stage->window, QStringLiteral("TabWebView"), controller))
        m_made.append(item);
    return controller;
}

QString VideoSitePrefsTest::evaluate(QuickWebViewController *c, const QString &expression)
{
    return testing::evaluateJson(c, expression);
}

// "shown" or "hidden" per element, in the order given, as the page itself computes them.
QString VideoSitePrefsTest::displays(QuickWebViewController *c, const QStringList &ids)
{
    const QString list = QStringLiteral("['") + ids.join(QStringLiteral("','")) + QStringLiteral("']");
    return evaluate(c, QStringLiteral("%1.map(function(id){var e=document.getElementById(id);"
                                      "return e&&getComputedStyle(e).display!=='none'?'shown':'hidden';}).join(' ')")
                           .arg(list));
}

void VideoSitePrefsTest::cleanUpFollowsTheSwitches_data()
{
    QTest::addColumn<BrowserPrefs::Setting>("setting");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("kept");
    const QStringList shorts{QStringLiteral("guide"), QStringLiteral("shelf"), QStringLiteral("reel"), QStringLiteral("short")};
    for (const QByteArray &path : {QByteArrayLiteral("/"), QByteArrayLiteral("/feed/trending"), QByteArrayLiteral("/results")})
        QTest::addRow("Shorts off %s", path.constData())
            << BrowserPrefs::Setting::YtRemoveShorts << path << shorts << QStringList{QStringLiteral("video")};
    QTest::addRow("recommendations off the watch page")
        << BrowserPrefs::Setting::YtRemoveRecommendations << QByteArray("/watch")
        << QStringList{QStringLiteral("card"), QStringLiteral("related")}
        << QStringList{QStringLiteral("player"), QStringLiteral("autonav"), QStringLiteral("comments")};
}

void VideoSitePrefsTest::cleanUpFollowsTheSwitches()
{
    QFETCH(BrowserPrefs::Setting, setting);
    QFETCH(QByteArray, path);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, kept);
    const QStringList all = removed + kept;
    auto shownAll = [](const QStringList &ids) { return QStringList(ids.size(), QStringLiteral("shown")).join(QLatin1Char(' ')); };
    const QString cleaned = QString(QStringList(removed.size(), QStringLiteral("hidden")).join(QLatin1Char(' ')) + QLatin1Char(' ')
                                    + QStringList(kept.size(), QStringLiteral("shown")).join(QLatin1Char(' ')));
    const QString allShown = QLatin1Char('"') + shownAll(all) + QLatin1Char('"');
    const QString allCleaned = QLatin1Char('"') + cleaned + QLatin1Char('"');

    BrowserPrefs &prefs = BrowserPrefs::instance();
    WebViewHost host(m_profiles.get(), m_trim, m_launcher, *m_lifecycle);
    QuickWebViewController *site = makeView(host);
    QuickWebViewController *privateSite = makeView(host, true);
    QuickWebViewController *elsewhere = makeView(host);
    QVERIFY(loadAndWait(site, m_server->url(siteHost, path)));
    QVERIFY(loadAndWait(privateSite, m_server->url(siteHost, path)));
    QVERIFY(loadAndWait(elsewhere, m_server->url(path)));
    QCOMPARE(displays(site, all), allShown);

    // On: the open pages of the site in both profiles lose them at once; another site keeps them.
    prefs.assign(setting, true);
    QTRY_COMPARE_WITH_TIMEOUT(displays(site, all), allCleaned, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(displays(privateSite, all), allCleaned, 10000);
    QCOMPARE(displays(elsewhere, all), allShown);

    // The next page comes without them, and so do items the site's own script adds later.
    QVERIFY(loadAndWait(site, m_server->url(siteHost, path)));
    QCOMPARE(displays(site, all), allCleaned);
    QVERIFY(loadAndWait(elsewhere, m_server->url(path)));
    QCOMPARE(displays(elsewhere, all), allShown);
    if (setting == BrowserPrefs::Setting::YtRemoveShorts) {
        evaluate(site, QStringLiteral("document.body.insertAdjacentHTML('beforeend','<ytd-rich-item-renderer id=\"late\">"
                                      "<a href=\"/shorts/ccccccccccc\">late</a></ytd-rich-item-renderer>')"));
        QTRY_COMPARE_WITH_TIMEOUT(displays(site, {QStringLiteral("late")}), QStringLiteral("\"hidden\""), 10000);
    }

    // Off: they come back on the open page.
    prefs.assign(setting, false);
    QTRY_COMPARE_WITH_TIMEOUT(displays(site, all), allShown, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(displays(privateSite, all), allShown, 10000);
}

void VideoSitePrefsTest::autoplayNextSetsTheSiteSwitch()
{
    const QString switchState = QStringLiteral("document.getElementById('autonav').getAttribute('aria-checked')+' '+window.clicks");
    BrowserPrefs &prefs = BrowserPrefs::instance();
    QVERIFY(prefs.youtubeAutoplayNext());
    WebViewHost host(m_profiles.get(), m_trim, m_launcher, *m_lifecycle);
    QuickWebViewController *site = makeView(host);
    QuickWebViewController *elsewhere = makeView(host);

    // The site shows its switch off; ours is on, so it is turned on once.
    QVERIFY(loadAndWait(site, m_server->url(siteHost, "/watch")));
    QVERIFY(loadAndWait(elsewhere, m_server->url("/watch")));
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(site, switchState), QStringLiteral("\"true 1\""), 10000);
    QCOMPARE(evaluate(elsewhere, switchState), QStringLiteral("\"false 0\""));

    // Ours turned off: the open page's switch follows.
    prefs.setYoutubeAutoplayNext(false);
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(site, switchState), QStringLiteral("\"false 2\""), 10000);

    // The user's own click on the site's switch stands until ours changes again.
    evaluate(site, QStringLiteral("document.getElementById('autonav').click()"));
    QCOMPARE(evaluate(site, switchState), QStringLiteral("\"true 3\""));
    QCOMPARE(evaluate(site, switchState), QStringLiteral("\"true 3\""));

    // A new page starts from ours.
    QVERIFY(loadAndWait(site, m_server->url(siteHost, "/watch")));
    QCOMPARE(evaluate(site, switchState), QStringLiteral("\"false 0\""));
    QCOMPARE(evaluate(elsewhere, switchState), QStringLiteral("\"false 0\""));
}

void VideoSitePrefsTest::backgroundPlayFollowsTheSwitch_data()
{
    QTest::addColumn<bool>("backgroundPlay");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("keepsPlaying");
    QTest::addRow("on: the site plays on") << true << siteHost << true;
    QTest::addRow("off: the site stops") << false << siteHost << false;
    QTest::addRow("off: another site plays on") << false << QStringLiteral("127.0.0.1") << true;
}

void VideoSitePrefsTest::backgroundPlayFollowsTheSwitch()
{
    QFETCH(bool, backgroundPlay);
    QFETCH(QString, host);
    QFETCH(bool, keepsPlaying);
    BrowserPrefs::instance().setBackgroundAudioEnabled(backgroundPlay);
    WebViewHost views(m_profiles.get(), m_trim, m_launcher, *m_lifecycle);
    QuickWebViewController *c = makeView(views);
    QuickWebViewController *priv = makeView(views, true);
    for (QuickWebViewController *view : {c, priv}) {
        // The page starts its own player without a press.
        view->viewItem()->property("settings").value<QObject *>()->setProperty("playbackRequiresUserGesture", false);
        QVERIFY(loadAndWait(view, m_server->url(host, "/playing")));
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(view, playing), QStringLiteral("true"), 15000);
    }

    m_lifecycle->setState(false, true);
    const QString paused = QStringLiteral("document.getElementById('a').paused");
    const QString expected = keepsPlaying ? QStringLiteral("false") : QStringLiteral("true");
    for (QuickWebViewController *view : {c, priv}) {
        // A pause would be sent before this question, so a page that keeps playing had its chance to stop.
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(view, paused), expected, 10000);
    }
}

// The engine needs its schemes before the application object; the loopback server stands in for
// the video site through the engine's own name mapping.
int main(int argc, char *argv[])
{
    WebProfiles::registerSchemes();
    WebProfiles::prepareEngine();
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    flags += " --host-resolver-rules=\"MAP " + siteHost.toLatin1() + " 127.0.0.1\"";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    QGuiApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    QStandardPaths::setTestModeEnabled(true);
    VideoSitePrefsTest tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "videositeprefstest.moc"
