#include "pageserver.h"
#include "viewfixture.h"
#include "webenginetestmain.h"

#include "platform/launcher.h"
#include "platform/lifecycle.h"
#include "platform/memorytrim.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "webview/quickwebviewcontroller.h"
#include "webview/webprofiles.h"
#include "webview/webviewhost.h"

#include <QBuffer>
#include <QFutureWatcher>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using namespace corvane;
using namespace corvane::webview;
using corvane::webview::testing::loadAndWait;
using settings::BrowserPrefs;

// The display preferences as the web views see them: the engine settings of every view, the
// forced dark page style and the engine's own flags.
class DisplayPrefsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void preferenceReachesTheView_data();
    void preferenceReachesTheView();
    void imagesFollowTheSwitch_data();
    void imagesFollowTheSwitch();
    void imagesAndScrollingFollowTheSwitchesLive();
    void theEngineAsksForNoIcon();
    void forceDarkModes_data();
    void forceDarkModes();
    void forceDarkFollowsTheSwitchAndSkipsExcludedSites();
    void forceDarkStyleComesBeforePageScripts();
    void aPageElementTakingTheStyleIdIsLeftAlone();
    void scriptedScrollsGlideWhileOn_data();
    void scriptedScrollsGlideWhileOn();
    void forceDarkAsSeen_data();
    void forceDarkAsSeen();
    void engineFlagsReachTheEngine();
    void theStoredScrollChoiceStartsTheEngine_data();
    void theStoredScrollChoiceStartsTheEngine();

private:
    QuickWebViewController *makeView(WebViewHost &host, bool isPrivate = false);
    QString evaluate(QuickWebViewController *c, const QString &expression);
    static QVariant engineSetting(QuickWebViewController *c, const char *name);

    std::unique_ptr<QTemporaryDir> m_storage;
    std::unique_ptr<WebProfiles> m_profiles;
    // What the views free goes back through this trim, which hands nothing back.
    corvane::platform::MemoryTrim m_trim{[] {}};
    // Takes what the views hand to other programs, and opens nothing.
    corvane::platform::FakeLauncher m_launcher;
    corvane::platform::FakeLifecycle m_lifecycle;
    std::unique_ptr<testing::ViewStage> m_stage;
    std::unique_ptr<platform::PrefsStore> m_store;
    std::unique_ptr<PageServer> m_server;
    QList<QObject *> m_made;
};

namespace {

// A white page with one picture on it.
const QByteArray page = "<html style=\"scroll-behavior:smooth\"><body style=\"background:#fff;color:#000\"><img src=\"/dot.png\" width=\"4\" height=\"4\">"
                        "text</body></html>";

QByteArray dotPng()
{
    return QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
}

// A page that sets its own light colours, with a mid-grey picture at (100, 100), 200 px square;
// and one that sets its own dark colours.
QByteArray ownColoursPage(const char *background, const char *text)
{
    return QByteArray("<html><body style=\"margin:0;background:") + background + ";color:" + text
           + "\"><p style=\"margin:0 0 0 420px\">Some text</p>"
             "<img src=\"/grey.png\" style=\"position:absolute;left:100px;top:100px;width:200px;height:200px\"></body></html>";
}

QByteArray greyPng()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The mean lightness (0 to 1, the channels' mean) of a region of a grabbed window.
double lightness(const QImage &shot, const QRect &region)
{
    double sum = 0;
    int count = 0;
    for (int y = region.top(); y <= region.bottom(); y += 4) {
        for (int x = region.left(); x <= region.right(); x += 4) {
            const QColor c = shot.pixelColor(x, y);
            sum += (c.redF() + c.greenF() + c.blueF()) / 3;
            ++count;
        }
    }
    return count ? sum / count : -1;
}

const QString bodyBackground = QStringLiteral("getComputedStyle(document.body).backgroundColor");
const QString scrollBehavior = QStringLiteral("getComputedStyle(document.documentElement).scrollBehavior");
const QString styled = QStringLiteral("!!document.getElementById('corvane-force-dark')");

} // namespace

void DisplayPrefsTest::initTestCase()
{
    m_storage = std::make_unique<QTemporaryDir>();
    m_profiles = std::make_unique<WebProfiles>(m_storage->path());
    m_stage = std::make_unique<testing::ViewStage>();
    QVERIFY(m_stage->exposed());
    m_server = std::make_unique<PageServer>();
    QVERIFY(m_server->start());
    m_server->setPage("/page", page);
    m_server->setPage("/dot.png", dotPng(), "image/png", {});
    m_server->setPage("/own-light", ownColoursPage("#f4f1ea", "#222"));
    m_server->setPage("/own-dark", ownColoursPage("#15171c", "#ddd"));
    // A site with a dark theme of its own that it switches to once loaded.
    m_server->setPage("/turns-dark", ownColoursPage("#f4f1ea", "#222").replace("</body>", "<script>addEventListener('load',function(){setTimeout(function(){"
                                                                                          "document.body.style.background='#15171c'},0)})</script></body>"));
    m_server->setPage("/grey.png", greyPng(), "image/png", {});
    const QByteArray tall = "<body style=\"margin:0\"><div style=\"height:2000px\"></div><div id=\"far\">far</div>"
                            "<div style=\"height:6000px\"></div></body></html>";
    m_server->setPage("/tall", "<html>" + tall);
    m_server->setPage("/tall-smooth", "<html style=\"scroll-behavior:smooth\">" + tall);
    m_server->setPage("/tall-instant", "<html style=\"scroll-behavior:auto\">" + tall);
}

void DisplayPrefsTest::init()
{
    m_store = std::make_unique<platform::PrefsStore>();
    platform::PrefsStore::setInstance(m_store.get());
    BrowserPrefs::instance().initialize();
    m_server->seenHeaders.clear();
}

void DisplayPrefsTest::cleanup()
{
    for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
        delete *it;
    m_made.clear();
    // Back to the defaults for the next case.
    BrowserPrefs &prefs = BrowserPrefs::instance();
    for (auto s : {BrowserPrefs::Setting::ForceDark, BrowserPrefs::Setting::ForceDarkMode, BrowserPrefs::Setting::ForceDarkDimMedia,
                   BrowserPrefs::Setting::ForceDarkExcludedSites, BrowserPrefs::Setting::ShowImages,
                   BrowserPrefs::Setting::SmoothScrolling})
        prefs.assign(s, BrowserPrefs::defaultValue(s));
    platform::PrefsStore::setInstance(nullptr);
    m_store.reset();
}

QuickWebViewController *DisplayPrefsTest::makeView(WebViewHost &host, bool isPrivate)
{
    auto *controller = host.createController(QStringLiteral("tab_%1").arg(m_made.size()), isPrivate);
    m_made.prepend(controller);
    if (QQuickItem *item = testing::makeViewItem(m_stage->engine, m_stage->window, QStringLiteral("TabWebView"), controller))
        m_made.append(item);
    return controller;
}

QString DisplayPrefsTest::evaluate(QuickWebViewController *c, const QString &expression)
{
    return testing::evaluateJson(c, expression);
}

QVariant DisplayPrefsTest::engineSetting(QuickWebViewController *c, const char *name)
{
    QQuickItem *view = c->viewItem();
    if (!view)
        return {};
    auto *engineSettings = view->property("settings").value<QObject *>();
    return engineSettings ? engineSettings->property(name) : QVariant();
}

void DisplayPrefsTest::preferenceReachesTheView_data()
{
    // Each display key, set before the view is made, and what its reader outside the settings
    // makes of it: an engine setting of the view (WebViewHost::createController) or the page's
    // style (WebViewHost::forceDarkStyleFor, read as the page loads; WebViewHost::installScrollingScript).
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("engineSetting"); // empty: the page is asked instead
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    QTest::addRow("showImages") << "showImages" << QVariant(false) << QByteArray("autoLoadImages") << QString() << "false";
    // The page asks for gliding scrolls itself.
    QTest::addRow("smoothScrolling") << "smoothScrolling" << QVariant(false) << QByteArray() << scrollBehavior << "\"auto\"";
    QTest::addRow("forceDark") << "forceDark" << QVariant(true) << QByteArray() << styled << "true";
    QTest::addRow("forceDarkMode") << "forceDarkMode" << QVariant(QStringLiteral("deep")) << QByteArray() << bodyBackground
                                   << "\"rgb(0, 0, 0)\"";
    QTest::addRow("forceDarkDimMedia") << "forceDarkDimMedia" << QVariant(true) << QByteArray()
                                       << "getComputedStyle(document.images[0]).filter.indexOf('brightness(0.7)')>=0"
                                       << "true";
    QTest::addRow("forceDarkExcludedSites") << "forceDarkExcludedSites" << QVariant(QStringList{QStringLiteral("127.0.0.1")})
                                            << QByteArray() << styled << "false";
}

void DisplayPrefsTest::preferenceReachesTheView()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, engineSetting);
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    BrowserPrefs &prefs = BrowserPrefs::instance();
    // The style keys act only while forced dark is on.
    if (key.startsWith(QLatin1StringView("forceDark")) && key != QLatin1StringView("forceDark"))
        QVERIFY(prefs.set(BrowserPrefs::Setting::ForceDark, true));
    const auto setting = BrowserPrefs::settingForKey(key);
    QVERIFY(setting);
    QVERIFY(prefs.set(*setting, value));
    WebViewHost host(m_profiles.get(), m_trim, m_launcher, m_lifecycle);
    QuickWebViewController *c = makeView(host);
    QVERIFY(loadAndWait(c, m_server->url("/page")));
    if (!engineSetting.isEmpty())
        QCOMPARE(QString::fromLatin1(this->engineSetting(c, engineSetting.constData()).toBool() ? "true" : "false"), expected);
    else
        QCOMPARE(evaluate(c, expression), expected);
}

void DisplayPrefsTest::imagesFollowTheSwitch_data()
{
    QTest::addColumn<bool>("showImages");
    QTest::addColumn<bool>("isPrivate");
    QTest::addRow("on") << true << false;
    QTest::addRow("off") << false << false;
    QTest::addRow("off, private tab") << false << true;
}

void DisplayPrefsTest::imagesFollowTheSwitch()
{
    QFETCH(bool, showImages);
    QFETCH(bool, isPrivate);
    BrowserPrefs::instance().setShowImages(showImages);
    WebViewHost host(m_profiles.get(), m_trim, m_launcher, m_lifecycle);
    QuickWebViewController *c = makeView(host, isPrivate);
    // The page's load ends only after its pictures came, so the server has seen every one it gets.
    QVERIFY(loadAndWait(c, m_server->url("/page")));
    QCOMPARE(m_server->seenHeaders.contains("/page"), true);
    QCOMPARE(m_server->seenHeaders.contains("/dot.png"), showImages);
}

// A page naming its icons: the engine asks for none of them (the program's icon cache alone asks a
// site for its icon, once). A second page loaded after it ends after any icon of the first would
// have been asked for.
void DisplayPrefsTest::theEngineAsksForNoIcon()
{
    m_server->setPage("/named-icons", "<html><head><link rel=\"icon\" href=\"/site.png\">"
                                      "<link rel=\"apple-touch-icon\" href=\"/touch.png\"></head><body>icons</body></html>");
    for (const char *path : {"/site.png", "/touch.png", "/favicon.ico"})
        m_server->setPage(path, dotPng(), "image/png", {});
    WebViewHost host(m_profiles.get(), m_trim, m_launcher, m_lifecycle);
    QuickWebViewController *c = makeView(host);
    QVERIFY(loadAndWait(c, m_server->url("/named-icons")));
    QVERIFY(loadAndWait(c, m_server->url("/page")));
    QVERIFY(m_server->seenHeaders.contains("/dot.png"));
    for (const char *path : {"/site.png", "/touch.png", "/favicon.ico"})
        QVERIFY2(!m_server->seenHeaders.contains(path), path);
}

void DisplayPrefsTest::imagesAndScrollingFollowTheSwitchesLive()
{
    BrowserPrefs &prefs = BrowserPrefs::instance();
    m_server->setPage("/plain", "<html><body>plain</body></html>");
    WebViewHost host(m_profiles.get(), m_trim, m_launcher, m_lifecycle);
    QuickWebViewController *ordinary = makeView(host);
    QuickWebViewController *priv = makeView(host, true);
    QVERIFY(loadAndWait(ordinary, m_server->url("/plain")));
    QVERIFY(loadAndWait(priv, m_server->url("/plain")));
    for (QuickWebViewController *c : {ordinary, priv}) {
        QCOMPARE(engineSetting(c, "autoLoadImages"), QVariant(true));
        QCOMPARE(evaluate(c, scrollBehavior), QStringLiteral("\"smooth\""));
    }
    prefs.setSmoothScrolling(false);
    prefs.setShowImages(false);
    for (QuickWebViewController *c : {ordinary, priv}) {
        QCOMPARE(engineSetting(c, "autoLoadImages"), QVariant(false));
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(c, scrollBehavior), QStringLiteral("\"auto\""), 10000);
    }
    // A picture the open page adds now is not fetched: the load event of a frame holding it comes
    // without a request for it.
    m_server->seenHeaders.clear();
    m_server->setPage("/frame", "<html><body><img src=\"/dot.png?late\"></body></html>");
    QCOMPARE(evaluate(ordinary,
                      QStringLiteral("var f=document.createElement('iframe');f.onload=function(){window.__cvFrame=1};"
                                     "f.src='/frame';document.body.appendChild(f);1")),
             QStringLiteral("1"));
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(ordinary, QStringLiteral("window.__cvFrame===1")), QStringLiteral("true"), 10000);
    QVERIFY(m_server->seenHeaders.contains("/frame"));
    QVERIFY(!m_server->seenHeaders.contains("/dot.png"));
    // The next page keeps the setting from its start.
    QVERIFY(loadAndWait(ordinary, m_server->url("/plain")));
    QCOMPARE(evaluate(ordinary, scrollBehavior), QStringLiteral("\"auto\""));
    prefs.setSmoothScrolling(true);
    for (QuickWebViewController *c : {ordinary, priv})
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(c, scrollBehavior), QStringLiteral("\"smooth\""), 10000);
}

void DisplayPrefsTest::forceDarkModes_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("dimMedia");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    const QString rootFilter = QStringLiteral("getComputedStyle(document.documentElement).filter");
    const QString imageFilter = QStringLiteral("getComputedStyle(document.images[0]).filter");
    QTest::addRow("balanced turns the page round") << "balanced" << false << rootFilter + QStringLiteral(".indexOf('invert(1)')>=0") << "true";
    QTest::addRow("balanced turns pictures back") << "balanced" << false << imageFilter + QStringLiteral(".indexOf('invert(1)')>=0") << "true";
    QTest::addRow("balanced, media not dimmed") << "balanced" << false << imageFilter + QStringLiteral(".indexOf('brightness')>=0") << "false";
    QTest::addRow("balanced, media dimmed") << "balanced" << true << imageFilter + QStringLiteral(".indexOf('brightness(0.7)')>=0") << "true";
    QTest::addRow("deep darkens the background") << "deep" << false << bodyBackground << "\"rgb(0, 0, 0)\"";
    QTest::addRow("deep lightens the text") << "deep" << false << "getComputedStyle(document.body).color"
                                            << "\"rgb(221, 221, 221)\"";
    QTest::addRow("deep, media not dimmed") << "deep" << false << imageFilter << "\"none\"";
    QTest::addRow("deep, media dimmed") << "deep" << true << imageFilter << "\"brightness(0.7)\"";
    QTest::addRow("native turns a light site round") << "native" << false << rootFilter + QStringLiteral(".indexOf('invert(1)')>=0") << "true";
    QTest::addRow("native turns pictures back") << "native" << false << imageFilter + QStringLiteral(".indexOf('invert(1)')>=0") << "true";
    QTest::addRow("native, media dimmed") << "native" << true << imageFilter + QStringLiteral(".indexOf('brightness(0.7)')>=0") << "true";
}

void DisplayPrefsTest::forceDarkModes()
{
    QFETCH(QString, mode);
    QFETCH(bool, dimMedia);
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    BrowserPrefs &prefs = BrowserPrefs::instance();
    prefs.setForceDark(true);
    prefs.setForceDarkMode(mode);
    prefs.setForceDarkDimMedia(dimMedia);
    WebViewHost host(m_profiles.get(), m_trim, m_launcher, m_lifecycle);
    QuickWebViewController *c = makeView(host);
    QVERIFY(loadAndWait(c, m_server->url("/page")));
    QCOMPARE(evaluate(c, expression), expected);
}

void DisplayPrefsTest::forceDarkFollowsTheSwitchAndSkipsExcludedSites()
{
    const QString white = QStringLiteral("\"rgb(255, 255, 255)\"");
    const QString black = QStringLiteral("\"rgb(0, 0, 0)\"");
    BrowserPrefs &prefs = BrowserPrefs::instance();
    prefs.setForceDarkMode(QStringLiteral("deep"));
    WebViewHost host(m_profiles.get(), m_trim, m_launcher, m_lifecycle);
    QuickWebViewController *c = makeView(host);
    QuickWebViewController *priv = makeView(host, true);
    QVERIFY(loadAndWait(c, m_server->url("/page")));
    QVERIFY(loadAndWait(priv, m_server->url("/page")));
    QCOMPARE(evaluate(c, bodyBackground), white);

    // On: the open pages of both profiles darken at once.
    prefs.setForceDark(true);
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(c, bodyBackground), black, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(priv, bodyBackground), black, 10000);

    // An excluded site leaves the dark style at once, and its next pages come without it.
    QVERIFY(prefs.addForceDarkExcludedSite(QStringLiteral("http://127.0.0.1/")));
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(c, bodyBackground), white, 10000);
    QVERIFY(loadAndWait(c, m_server->url("/page")));
    QCOMPARE(evaluate(c, styled), QStringLiteral("false"));
    QCOMPARE(evaluate(c, bodyBackground), white);

    // Back in: the next page is dark from its start.
    prefs.removeForceDarkExcludedSite(QStringLiteral("127.0.0.1"));
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(c, bodyBackground), black, 10000);
    QVERIFY(loadAndWait(c, m_server->url("/page")));
    QCOMPARE(evaluate(c, bodyBackground), black);

    // Another style reaches the open page too.
    prefs.setForceDarkMode(QStringLiteral("native"));
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(c, bodyBackground), white, 10000);
    QCOMPARE(evaluate(c, QStringLiteral("getComputedStyle(document.documentElement).filter.indexOf('invert(1)')>=0")),
             QStringLiteral("true"));

    // Off: the style leaves the open pages.
    prefs.setForceDark(false);
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(c, styled), QStringLiteral("false"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(priv, styled), QStringLiteral("false"), 10000);
    QVERIFY(loadAndWait(c, m_server->url("/page")));
    QCOMPARE(evaluate(c, styled), QStringLiteral("false"));
}

void DisplayPrefsTest::forceDarkStyleComesBeforePageScripts()
{
    BrowserPrefs::instance().setForceDark(true);
    WebViewHost host(m_profiles.get(), m_trim, m_launcher, m_lifecycle);
    QuickWebViewController *c = makeView(host);
    m_server->setPage("/early", "<html><body><script>document.title = document.getElementById('corvane-force-dark')"
                                " ? 'styled' : 'plain';</script></body></html>");
    QVERIFY(loadAndWait(c, m_server->url("/early")));
    QCOMPARE(c->title(), QStringLiteral("styled"));
}

void DisplayPrefsTest::scriptedScrollsGlideWhileOn_data()
{
    // What the switch changes in the engine: a scroll the page makes itself (to a place, or an
    // element brought into view) glides there, starting from where it was, or jumps at once. The
    // engine of this process started with the switch on (its default): its scroll animation runs,
    // and the page style makes every scroll jump while the switch is off.
    QTest::addColumn<bool>("smooth");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("scroll");
    QTest::addColumn<bool>("glides");
    const QString to = QStringLiteral("window.scrollTo(0,2000)");
    const QString intoView = QStringLiteral("document.getElementById('far').scrollIntoView()");
    QTest::addRow("on: a scripted scroll glides") << true << "/tall" << to << true;
    QTest::addRow("on: an element brought into view glides") << true << "/tall" << intoView << true;
    QTest::addRow("on: a scroll asking to glide glides")
        << true << "/tall" << QStringLiteral("window.scrollTo({top:2000,behavior:'smooth'})") << true;
    QTest::addRow("on: a page asking for jumps keeps them") << true << "/tall-instant" << to << false;
    QTest::addRow("off: a scripted scroll jumps") << false << "/tall" << to << false;
    QTest::addRow("off: an element brought into view jumps") << false << "/tall" << intoView << false;
    QTest::addRow("off: a page asking to glide jumps") << false << "/tall-smooth" << to << false;
}

void DisplayPrefsTest::scriptedScrollsGlideWhileOn()
{
    QFETCH(bool, smooth);
    QFETCH(QString, path);
    QFETCH(QString, scroll);
    QFETCH(bool, glides);
    BrowserPrefs::instance().setSmoothScrolling(smooth);
    WebViewHost host(m_profiles.get(), m_trim, m_launcher, m_lifecycle);
    QuickWebViewController *c = makeView(host);
    QVERIFY(loadAndWait(c, m_server->url(path.toUtf8())));
    // Read in the same turn as the scroll: a glide has not moved yet, a jump is there.
    QCOMPARE(evaluate(c, QStringLiteral("(function(){%1;return Math.round(window.scrollY)})()").arg(scroll)),
             glides ? QStringLiteral("0") : QStringLiteral("2000"));
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(c, QStringLiteral("Math.round(window.scrollY)")), QStringLiteral("2000"), 10000);
}

// A page that puts an element of its own under the style's id first: the dark style still comes
// (in a style element of its own), and the page's element keeps its text.
void DisplayPrefsTest::aPageElementTakingTheStyleIdIsLeftAlone()
{
    BrowserPrefs &prefs = BrowserPrefs::instance();
    prefs.setForceDark(true);
    prefs.setForceDarkMode(QStringLiteral("deep"));
    m_server->setPage("/squatter", "<html><head><script>var d=document.createElement('div');d.id='corvane-force-dark';"
                                   "d.textContent='mine';document.documentElement.prepend(d);</script></head>"
                                   "<body style=\"background:#fff\">page</body></html>");
    WebViewHost host(m_profiles.get(), m_trim, m_launcher, m_lifecycle);
    QuickWebViewController *c = makeView(host);
    QVERIFY(loadAndWait(c, m_server->url("/squatter")));
    QCOMPARE(evaluate(c, bodyBackground), QStringLiteral("\"rgb(0, 0, 0)\""));
    QCOMPARE(evaluate(c, QStringLiteral("document.querySelector('div#corvane-force-dark').textContent")), QStringLiteral("\"mine\""));
    // Off: ours goes, the page's stays.
    prefs.setForceDark(false);
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(c, bodyBackground), QStringLiteral("\"rgb(255, 255, 255)\""), 10000);
    QCOMPARE(evaluate(c, QStringLiteral("document.querySelectorAll('#corvane-force-dark').length")), QStringLiteral("1"));
}

void DisplayPrefsTest::forceDarkAsSeen_data()
{
    // Read from the drawn window: the page's ground and the picture. The picture is mid-grey; a
    // dimmed one comes out well under it.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("dimMedia");
    QTest::addColumn<bool>("excluded");
    QTest::addColumn<bool>("darkGround");
    QTest::addColumn<bool>("pictureDimmed");
    QTest::addRow("off") << "/own-light" << false << "balanced" << true << false << false << false;
    QTest::addRow("native") << "/own-light" << true << "native" << false << false << true << false;
    QTest::addRow("native, dim media") << "/own-light" << true << "native" << true << false << true << true;
    QTest::addRow("native keeps a dark site") << "/own-dark" << true << "native" << false << false << true << false;
    QTest::addRow("native follows a site's own switch to dark") << "/turns-dark" << true << "native" << false << false << true << false;
    QTest::addRow("balanced") << "/own-light" << true << "balanced" << false << false << true << false;
    QTest::addRow("balanced, dim media") << "/own-light" << true << "balanced" << true << false << true << true;
    QTest::addRow("deep, dim media") << "/own-light" << true << "deep" << true << false << true << true;
    QTest::addRow("excluded site") << "/own-light" << true << "balanced" << true << true << false << false;
}

void DisplayPrefsTest::forceDarkAsSeen()
{
    QFETCH(QString, path);
    QFETCH(bool, on);
    QFETCH(QString, mode);
    QFETCH(bool, dimMedia);
    QFETCH(bool, excluded);
    QFETCH(bool, darkGround);
    QFETCH(bool, pictureDimmed);
    BrowserPrefs &prefs = BrowserPrefs::instance();
    prefs.setForceDark(on);
    prefs.setForceDarkMode(mode);
    prefs.setForceDarkDimMedia(dimMedia);
    if (excluded)
        QVERIFY(prefs.addForceDarkExcludedSite(QStringLiteral("127.0.0.1")));
    WebViewHost host(m_profiles.get(), m_trim, m_launcher, m_lifecycle);
    QuickWebViewController *c = makeView(host);
    QVERIFY(loadAndWait(c, m_server->url(path.toUtf8())));
    QCOMPARE(evaluate(c, QStringLiteral("document.images[0].complete&&document.images[0].naturalWidth")), QStringLiteral("8"));
    const QRect picture(130, 130, 140, 140);
    const QRect ground(460, 200, 300, 300);
    double pictureLight = -1;
    double groundLight = -1;
    const auto seen = [&] {
        const QImage shot = m_stage->window.grabWindow();
        pictureLight = lightness(shot, picture);
        groundLight = lightness(shot, ground);
        const bool groundRight = darkGround ? groundLight < 0.25 : groundLight > 0.75;
        const bool pictureRight = pictureDimmed ? pictureLight < 0.43 : std::abs(pictureLight - 0.5) < 0.06;
        return groundRight && pictureRight;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(seen(), qPrintable(QStringLiteral("ground %1, picture %2").arg(groundLight).arg(pictureLight)), 10000);
}

void DisplayPrefsTest::engineFlagsReachTheEngine()
{
    // QUIC stays off and the tabs of a site share their renderer; the TLS versions are the engine's
    // own (no cap below its newest).
    // The engine animates scrolling only while the switch is on.
    const QByteArray flags = WebProfiles::chromiumFlags();
    QCOMPARE(flags.split(' '), (QList<QByteArray>{QByteArrayLiteral("--disable-quic"), QByteArrayLiteral("--process-per-site"),
                                                  QByteArrayLiteral("--enable-smooth-scrolling")}));
    QCOMPARE(WebProfiles::chromiumFlags(false).split(' ').last(), QByteArrayLiteral("--disable-smooth-scrolling"));
    QVERIFY(!flags.contains("ssl-version"));
    // The start-up path (prepareEngine, run by this program's main as by the app's, before the
    // application object, then the first profiles over the stored preferences, none here) leaves
    // them where the engine reads its command line when it starts.
    QCOMPARE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), flags);
}

void DisplayPrefsTest::theStoredScrollChoiceStartsTheEngine_data()
{
    QTest::addColumn<QString>("record"); // the stored preferences record; empty: none
    QTest::addColumn<QByteArray>("flag");
    QTest::addRow("no record") << QString() << QByteArray("--enable-smooth-scrolling");
    QTest::addRow("on") << R"({"smoothScrolling":true})" << QByteArray("--enable-smooth-scrolling");
    QTest::addRow("off") << R"({"smoothScrolling":false})" << QByteArray("--disable-smooth-scrolling");
    QTest::addRow("not a switch") << R"({"smoothScrolling":"no"})" << QByteArray("--enable-smooth-scrolling");
    QTest::addRow("unreadable record") << "{smoothScrolling:false" << QByteArray("--enable-smooth-scrolling");
}

// The profiles are made before the preferences are loaded, and the first of them starts the
// engine with its flags: the stored choice of scroll animation is read from the record itself.
void DisplayPrefsTest::theStoredScrollChoiceStartsTheEngine()
{
    QFETCH(QString, record);
    QFETCH(QByteArray, flag);
    if (!record.isEmpty())
        m_store->setString(BrowserPrefs::recordKey(), record);
    const QByteArray before = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // A flag put in after the engine was prepared (as the TLS tests do) stays.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", before + " --host-resolver-rules=\"MAP far.test 127.0.0.1\"");
    {
        QTemporaryDir storage;
        WebProfiles profiles(storage.path());
        const QByteArray now = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        QCOMPARE(now.split(' ').last(), flag);
        QVERIFY2(now.contains("--disable-quic --process-per-site ") && now.contains(" --host-resolver-rules=\"MAP far.test 127.0.0.1\""),
                 now.constData());
        QCOMPARE(now.count("smooth-scrolling"), 1);
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", before);
}

CORVANE_WEBENGINE_TEST_MAIN(DisplayPrefsTest)
#include "displayprefstest.moc"
