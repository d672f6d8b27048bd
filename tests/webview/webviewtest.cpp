#include "pageserver.h"
#include "viewfixture.h"
#include "webenginetestmain.h"

#include "webview/quickwebviewcontroller.h"
#include "webview/cookiejar.h"
#include "webview/cookiemirror.h"
#include "webview/pagechannels.h"
#include "webview/webprofiles.h"
#include "webview/privacyscripts.h"
#include "webview/webviewhost.h"
#include "platform/launcher.h"
#include "platform/lifecycle.h"
#include "platform/memorytrim.h"
#include "platform/prefsstore.h"

#include <QEventLoop>
#include <QQmlComponent>
#include <QTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWebEngineCookieStore>
#include <QQuickWebEngineProfile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QQmlExtensionPlugin>

#include <memory>


using namespace corvane;
using namespace corvane::webview;
using corvane::webview::testing::loadAndWait;

class WebViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void documentCreationScriptRunsBeforePageScripts();
    void channelMessageIsAttributedByTheView();
    void ownWorldsPostByTheWorldTheyAreIn();
    void refusedConnectionShowsTheErrorOverlay();
    void progressEndsAtOne();
    void scriptResultIsJsonText();
    void scriptValuesAreBoundInThePage_data();
    void scriptValuesAreBoundInThePage();
    void pagesWorldRefusesInThePage_data();
    void pagesWorldRefusesInThePage();
    void proxiedLongValuesAreNotListed_data();
    void proxiedLongValuesAreNotListed();
    void viewLeavingWithAScriptUnderwayIsNoCrash();
    void delegatePreventsNavigation();
    void loadHeadersReachTheServer();
    void localFilesCannotReadOtherFiles();
    void privacyScriptRunsInEveryPage();
    void pageServingFeaturesWaitForTheFirstPagesRequest();
    void cookiesOfInternationalAndIpv6Hosts_data();
    void cookiesOfInternationalAndIpv6Hosts();
    void tabsOfOneSiteShareARenderer();
    void finishedLoadAndClosedTabTrimMemory();

private:
    QuickWebViewController *makeView(const QString &tabId = QStringLiteral("tab_1"));
    void showView(QuickWebViewController *controller);
    QQuickItem *makeItem(const QString &type, QObject *controller);

    std::unique_ptr<QTemporaryDir> m_storage;
    std::unique_ptr<WebProfiles> m_profiles;
    // What the views free goes back through this trim, which hands nothing back.
    corvane::platform::MemoryTrim m_trim{[] {}};
    // Takes what the views hand to other programs, and opens nothing.
    corvane::platform::FakeLauncher m_launcher;
    corvane::platform::FakeLifecycle m_lifecycle;
    std::unique_ptr<testing::ViewStage> m_stage;
    QList<QObject *> m_made;
};

void WebViewTest::initTestCase()
{
    m_storage = std::make_unique<QTemporaryDir>();
    m_profiles = std::make_unique<WebProfiles>(m_storage->path());
    m_stage = std::make_unique<testing::ViewStage>();
    QVERIFY(m_stage->exposed());
}

void WebViewTest::cleanup()
{
    // Items first, so each view detaches from a controller that still exists.
    for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
        delete *it;
    m_made.clear();
}

QQuickItem *WebViewTest::makeItem(const QString &type, QObject *controller)
{
    return testing::makeViewItem(m_stage->engine, m_stage->window, type, controller);
}

QuickWebViewController *WebViewTest::makeView(const QString &tabId)
{
    auto *controller = new QuickWebViewController(tabId, m_profiles->ordinary());
    showView(controller);
    return controller;
}

void WebViewTest::showView(QuickWebViewController *controller)
{
    m_made.prepend(controller);
    QQuickItem *item = makeItem(QStringLiteral("TabWebView"), controller);
    if (item)
        m_made.append(item);
}

void WebViewTest::documentCreationScriptRunsBeforePageScripts()
{
    PageServer server;
    QVERIFY(server.start());
    server.setPage("/early", "<html><head><script>document.title = window.__cvProbe || 'late';</script></head></html>");
    QuickWebViewController *c = makeView();
    QVERIFY(!c->addDocumentCreationScript(QStringLiteral("window.__cvProbe = 'early';")).isEmpty());
    QVERIFY(c->addDocumentCreationScript(QStringLiteral("  ")).isEmpty());
    QVERIFY(loadAndWait(c, server.url("/early")));
    QTRY_COMPARE_WITH_TIMEOUT(c->title(), QStringLiteral("early"), 10000);
}

void WebViewTest::channelMessageIsAttributedByTheView()
{
    PageServer server;
    QVERIFY(server.start());
    // The page claims to be another site; only the view's own address counts.
    server.setPage("/post", "<html><body><script>"
                            "window.postMessage({__corvaneChannel: 'SitePermChannel',"
                            " message: JSON.stringify({reqId: 1, kind: 'camera', host: 'bank.example'})}, '*');"
                            "</script></body></html>");
    QuickWebViewController *c = makeView(QStringLiteral("tab_42"));
    QList<ChannelMessage> got;
    c->registerChannel(PageChannels::SitePermission, [&](const ChannelMessage &m) { got.append(m); });
    QSignalSpy anyMessage(c, &IWebViewController::channelMessageReceived);
    QVERIFY(loadAndWait(c, server.url("/post")));
    QTRY_COMPARE_WITH_TIMEOUT(got.size(), 1, 10000);
    QCOMPARE(got[0].channel, PageChannels::SitePermission);
    QCOMPARE(got[0].tabId, QStringLiteral("tab_42"));
    QCOMPARE(got[0].pageUrl, server.url("/post"));
    QVERIFY(got[0].payload.contains(QStringLiteral("bank.example")));

    // Our isolated-world scripts reach the same facade; a channel without a handler drops quietly.
    QVERIFY(c->runScript(QStringLiteral("window.LinkLongPress.postMessage('{}'); true"), ScriptWorld::Application)
                .isValid());
    QTRY_COMPARE_WITH_TIMEOUT(anyMessage.size(), 2, 10000);
    QCOMPARE(anyMessage.last().at(0).value<ChannelMessage>().channel, PageChannels::LinkLongPress);
    QCOMPARE(got.size(), 1);

    // The page's own world has no channel objects of its own.
    auto main = c->runScript(QStringLiteral("typeof window.SitePermChannel"));
    QTRY_VERIFY_WITH_TIMEOUT(main.isFinished(), 10000);
    QCOMPARE(main.result().json, QStringLiteral("\"undefined\""));
}

// Scripts of the own worlds have no web channel: what they post is collected by the view and known
// by the world it was collected from. Nothing of one world is seen by another or by the page.
void WebViewTest::ownWorldsPostByTheWorldTheyAreIn()
{
    PageServer server;
    QVERIFY(server.start());
    server.setPage("/worlds", "<html><body>worlds</body></html>");
    QuickWebViewController *c = makeView(QStringLiteral("tab_7"));
    const ScriptWorld first = ownWorld(firstOwnWorld), second = ownWorld(firstOwnWorld + 1);
    QList<ChannelMessage> got;
    c->registerChannel(PageChannels::ExtBridge, [&](const ChannelMessage &m) { got.append(m); });
    // Registered at document creation in one world, run later in another.
    QVERIFY(!c->addDocumentCreationScript(QStringLiteral("window.__early = typeof CorvaneExtBridge.postMessage;"), first).isEmpty());
    QVERIFY(loadAndWait(c, server.url("/worlds")));
    const auto eval = [c](const QString &js, ScriptWorld world) { return testing::evaluateJson(c, js, world); };
    QCOMPARE(eval(QStringLiteral("window.__early"), first), QStringLiteral("\"function\""));
    eval(QStringLiteral("CorvaneExtBridge.postMessage('from the first'); true"), first);
    eval(QStringLiteral("CorvaneExtBridge.postMessage('from the second'); CorvaneExtBridge.postMessage('again'); true"), second);
    QTRY_COMPARE_WITH_TIMEOUT(got.size(), 3, 10000);
    QCOMPARE(got[0].payload, QStringLiteral("from the first"));
    QCOMPARE(got[0].world, first);
    QCOMPARE(got[0].tabId, QStringLiteral("tab_7"));
    QCOMPARE(got[0].pageUrl, server.url("/worlds"));
    QCOMPARE((QStringList{got[1].payload, got[2].payload}), (QStringList{QStringLiteral("from the second"), QStringLiteral("again")}));
    QCOMPARE(got[1].world, second);
    QCOMPARE(got[2].world, second);
    // Each world's outbox and channel objects are its own; the page and the other worlds see none.
    const QString outbox = QStringLiteral("typeof __cvWorldOutbox === 'function' && __cvWorldOutbox().length");
    for (const ScriptWorld world : {ScriptWorld::Main, ScriptWorld::Application})
        QCOMPARE(eval(outbox, world), QStringLiteral("false"));
    QCOMPARE(eval(outbox, ownWorld(firstOwnWorld + 5)), QStringLiteral("0"));
    QCOMPARE(eval(QStringLiteral("typeof window.GMChannel + ' ' + typeof window.CorvaneMedia"), first), QStringLiteral("\"object undefined\""));
    // The page raising the signal itself, or posting to the signal's channel, brings nothing in;
    // what a world posts afterwards still arrives once.
    eval(QStringLiteral("for (var i = 0; i < 50; i++) document.dispatchEvent(new Event('__cvworldmail'));"
                        "window.postMessage({__corvaneChannel: 'CorvaneWorldMail', message: ''}, '*'); true"),
         ScriptWorld::Main);
    eval(QStringLiteral("CorvaneExtBridge.postMessage('last'); true"), first);
    QTRY_COMPARE_WITH_TIMEOUT(got.size(), 4, 10000);
    QCOMPARE(got[3].payload, QStringLiteral("last"));
    QCOMPARE(got[3].world, first);
    // Another script of the world cannot take what was posted there: the outbox answers only the
    // view's collector, and the message still arrives.
    QCOMPARE(eval(QStringLiteral("CorvaneExtBridge.postMessage('kept'); JSON.stringify([__cvWorldOutbox(), __cvWorldOutbox('guess')])"),
                  second),
             QStringLiteral("\"[[],[]]\""));
    QTRY_COMPARE_WITH_TIMEOUT(got.size(), 5, 10000);
    QCOMPARE(got[4].payload, QStringLiteral("kept"));
    QCOMPARE(got[4].world, second);
    // A message longer than the web channel takes is dropped from an own world's mail as well; the
    // one after it still arrives.
    eval(QStringLiteral("CorvaneExtBridge.postMessage('x'.repeat(%1)); CorvaneExtBridge.postMessage('after the long one'); true")
             .arg(PageChannels::kMaxMessageChars + 1),
         first);
    QTRY_COMPARE_WITH_TIMEOUT(got.size(), 6, 10000);
    QCOMPARE(got[5].payload, QStringLiteral("after the long one"));
    QCOMPARE(got[5].world, first);
    // So it is on the web channel.
    eval(QStringLiteral("CorvaneExtBridge.postMessage('y'.repeat(%1)); CorvaneExtBridge.postMessage('short'); true")
             .arg(PageChannels::kMaxMessageChars + 1),
         ScriptWorld::Application);
    QTRY_COMPARE_WITH_TIMEOUT(got.size(), 7, 10000);
    QCOMPARE(got[6].payload, QStringLiteral("short"));
    QCOMPARE(got[6].world, ScriptWorld::Application);
    // An outbox holds so much between two collections: what is posted past it is dropped, and
    // the next collection takes mail again.
    eval(QStringLiteral("for (var i = 0; i < 4; i++) CorvaneExtBridge.postMessage(String(i).repeat(%1));"
                        "CorvaneExtBridge.postMessage('past the outbox'); true")
             .arg(PageChannels::kMaxOutboxChars / 4),
         first);
    QTRY_COMPARE_WITH_TIMEOUT(got.size(), 11, 10000);
    QCOMPARE(got[10].payload.left(1), QStringLiteral("3"));
    eval(QStringLiteral("CorvaneExtBridge.postMessage('next round'); true"), first);
    QTRY_COMPARE_WITH_TIMEOUT(got.size(), 12, 10000);
    QCOMPARE(got[11].payload, QStringLiteral("next round"));
    // A script of the first world cannot send as the second: its channel object is the second's only there.
    eval(QStringLiteral("try { Object.defineProperty(window, 'CorvaneExtBridge', {value: 1}); } catch (e) {} true"), first);
    QCOMPARE(eval(QStringLiteral("typeof CorvaneExtBridge.postMessage"), first), QStringLiteral("\"function\""));
    QCOMPARE(got.size(), 12);
}

void WebViewTest::refusedConnectionShowsTheErrorOverlay()
{
    PageServer probe;
    QVERIFY(probe.start());
    const quint16 port = probe.serverPort();
    probe.close();

    QuickWebViewController *c = makeView();
    QQuickItem *overlay = makeItem(QStringLiteral("PageErrorOverlay"), c);
    QVERIFY(overlay);
    m_made.append(overlay);
    QVERIFY(!overlay->isVisible());

    const QUrl url(QStringLiteral("http://127.0.0.1:%1/page").arg(port));
    QVERIFY(loadAndWait(c, url));
    QTRY_VERIFY_WITH_TIMEOUT(c->hasPageError(), 10000);
    QCOMPARE(c->pageErrorKind(), PageErrorKind::PageUnavailable);
    QVERIFY(c->pageErrorDescription().contains(QStringLiteral("REFUSED"), Qt::CaseInsensitive)
            || !c->pageErrorDescription().isEmpty());
    QCOMPARE(c->progress(), 1.0);
    QVERIFY(overlay->isVisible());

    // Reload once the server is there clears the overlay.
    PageServer server;
    if (!server.start(port))
        QSKIP("the port was taken in the meantime");
    server.setPage("/page", "<html><body>back</body></html>");
    QSignalSpy finished(c, &IWebViewController::pageFinished);
    QMetaObject::invokeMethod(c, "retryAfterError");
    QVERIFY(finished.wait(20000));
    QTRY_VERIFY_WITH_TIMEOUT(!c->hasPageError(), 10000);
    QVERIFY(!overlay->isVisible());
}

void WebViewTest::progressEndsAtOne()
{
    PageServer server;
    QVERIFY(server.start());
    server.setPage("/p", "<html><body><img src='/missing.png'>hello</body></html>");
    QuickWebViewController *c = makeView();
    QList<double> seen;
    connect(c, &IWebViewController::progressChanged, this, [&] { seen.append(c->progress()); });
    QVERIFY(loadAndWait(c, server.url("/p")));
    QVERIFY(!seen.isEmpty());
    QCOMPARE(seen.last(), 1.0);
    QVERIFY(!c->isLoading());
}

void WebViewTest::scriptResultIsJsonText()
{
    PageServer server;
    QVERIFY(server.start());
    server.setPage("/s", "<html><body>s</body></html>");
    QuickWebViewController *c = makeView();
    QVERIFY(loadAndWait(c, server.url("/s")));
    auto number = c->runScript(QStringLiteral("1 + 1"));
    auto text = c->runScript(QStringLiteral("'a\"b'"));
    auto object = c->runScript(QStringLiteral("({k: [1, 'x']})"));
    auto nothing = c->runScript(QStringLiteral("null"));
    QTRY_VERIFY_WITH_TIMEOUT(nothing.isFinished() && object.isFinished() && text.isFinished() && number.isFinished(), 10000);
    QCOMPARE(number.result().json, QStringLiteral("2"));
    QCOMPARE(text.result().json, QStringLiteral("\"a\\\"b\""));
    QCOMPARE(object.result().json, QStringLiteral("{\"k\":[1,\"x\"]}"));
    QVERIFY(!nothing.result().ok);

    // What a hostile page hands back past the limits is refused whole, with the reason.
    auto huge = c->runScript(QStringLiteral("'a'.repeat(16 * 1024 * 1024)"));
    auto deep = c->runScript(QStringLiteral("JSON.parse('['.repeat(70) + ']'.repeat(70))"));
    QTRY_VERIFY_WITH_TIMEOUT(huge.isFinished() && deep.isFinished(), 20000);
    QVERIFY(!huge.result().ok);
    QVERIFY(huge.result().json.isEmpty());
    QVERIFY2(huge.result().error.startsWith(u"the script's value is too large"), qPrintable(huge.result().error));
    QVERIFY(!deep.result().ok);
    QVERIFY2(deep.result().error.startsWith(u"the script's value is nested too deeply"), qPrintable(deep.result().error));

    // Once the view is gone, scripts fail instead of waiting for ever.
    delete m_made.takeLast();
    QVERIFY(!c->isViewAlive());
    auto gone = c->runScript(QStringLiteral("1"));
    QVERIFY(gone.isFinished());
    QVERIFY(!gone.result().ok);
}

void WebViewTest::scriptValuesAreBoundInThePage_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("world");
    QTest::addColumn<bool>("strictPage"); // a page whose rules refuse eval (the page's world's, and strings as code)
    QTest::addColumn<QString>("answer");  // the JSON text, "<N chars>" for its length, or the start of the error

    const int main = int(ScriptWorld::Main);
    const int app = int(ScriptWorld::Application);
    const int own = 7;
    const QString tooLarge = QStringLiteral("the script's value is too large");
    const QString tooDeep = QStringLiteral("the script's value is nested too deeply");
    const QString none = QStringLiteral("the script gave no value");
    for (const auto &[name, world] : {std::pair{"main", main}, std::pair{"application", app}, std::pair{"own", own}}) {
        const auto row = [&](const char *what) -> QTestData & { return QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(what), QLatin1String(name)))); };
        row("number") << "1 + 1" << world << false << "2";
        row("text") << "'a\"b\\u00e9'" << world << false << u"\"a\\\"b\u00e9\""_qs;
        row("object") << "({k: [1, 'x', true, null, 1.5], o: {}})" << world << false << "{\"k\":[1,\"x\",true,null,1.5],\"o\":{}}";
        row("null") << "null" << world << false << none;
        row("undefined") << "undefined" << world << false << none;
        row("statements") << "var cvRan = 2;\ncvRan * 2;" << world << false << "4";
        row("a promise") << "Promise.resolve(1)" << world << false << "{}";
        row("a script that throws") << "throw new Error('no')" << world << false << none;
        row("960k small objects") << "Array(960000).fill(0).map(function (_, i) { return {k: 'v' + i}; })" << world << false << tooLarge;
        row("deep nesting") << "JSON.parse('['.repeat(70) + ']'.repeat(70))" << world << false << tooDeep;
        // The walk in the page refuses a cycle (the engine's conversion would leave it out instead).
        row("a cycle") << "(function () { var a = {}; a.self = a; return a; })()" << world << false << tooDeep;
        // A page (or an extension) that replaced the functions the walk uses, and tried to replace
        // every name of its global object, before the view's script ran: the walk has its own.
        row("functions replaced")
            << "Object.getOwnPropertyNames(window).forEach(function (n) { if (/^__cv/.test(n)) try { window[n] = function () { return 'jpage'; }; } catch (e) {} });"
               "eval = Object.keys = Array.isArray = function () { return []; }; [1, {k: 'v'}]"
            << world << false << "[1,{\"k\":\"v\"}]";
        row("16 Mi characters") << "'a'.repeat(16 * 1024 * 1024)" << world << false << tooLarge;
        row("4 Mi characters") << "'a'.repeat(4 * 1024 * 1024)" << world << false << QString(u"<4194306 chars>"_qs);
        // The page's own helpers do not reach what the view reads.
        row("a page's toJSON") << "Array.prototype.toJSON = Object.prototype.toJSON = function () { return 'y'; }; [1, {k: 'v'}]"
                               << world << false << "[1,{\"k\":\"v\"}]";
        row("a page that refuses eval") << "var cvStrict = 3; cvStrict * 2" << world << true << "6";
        row("a page that refuses eval, 16 Mi characters") << "'a'.repeat(16 * 1024 * 1024)" << world << true << tooLarge;
        // Within the limits and large, after a statement (the page's world reads it as it stands,
        // and writes it out on a worker).
        row("statements, then 20,000 small objects")
            << "var cvMany = 20000;\nArray(cvMany).fill(0).map(function (_, i) { return {k: 'v' + i}; })" << world << false
            << QString(u"<288891 chars>"_qs);
    }
    // The page's JSON.stringify, replaced before the view's script runs, is the page's world's:
    // the view's own worlds have their own.
    QTest::newRow("a page's JSON.stringify: application") << "[1, 'a']" << app << false << "[1,\"a\"]";
}

void WebViewTest::scriptValuesAreBoundInThePage()
{
    QFETCH(QString, script);
    QFETCH(int, world);
    QFETCH(bool, strictPage);
    QFETCH(QString, answer);
    PageServer server;
    QVERIFY(server.start());
    const QByteArray page = "<html><body>s<script>JSON.stringify = function () { return 'page'; };</script></body></html>";
    server.setPage("/open", page);
    server.setPage("/strict", page, "text/html",
                   {"Content-Security-Policy: script-src 'unsafe-inline'", "Content-Security-Policy: require-trusted-types-for 'script'"});
    QuickWebViewController *c = makeView();
    QVERIFY(loadAndWait(c, server.url(strictPage ? "/strict" : "/open")));
    QFuture<ScriptResult> running = c->runScript(script, ScriptWorld(world));
    QTRY_VERIFY_WITH_TIMEOUT(running.isFinished(), 20000);
    const ScriptResult result = running.result();
    if (answer.startsWith(u"the script")) {
        QVERIFY2(!result.ok, qPrintable(result.json.left(200)));
        QVERIFY2(result.error.startsWith(answer), qPrintable(result.error));
        QVERIFY(result.json.isEmpty());
    } else if (answer.startsWith(u'<')) {
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(QStringLiteral("<%1 chars>").arg(result.json.size()), answer);
    } else {
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.json, answer);
    }
}

void WebViewTest::pagesWorldRefusesInThePage_data()
{
    QTest::addColumn<bool>("strictPage");
    QTest::newRow("an open page") << false;
    QTest::newRow("a page that refuses eval") << true;
}

// A value past the limits is refused by the walk in the page, before the engine converts any of
// it: a getter past the point where the walk stopped is never read (the engine's conversion reads
// every one), on a page whose rules refuse eval too. Each run is sent once.
void WebViewTest::pagesWorldRefusesInThePage()
{
    QFETCH(bool, strictPage);
    PageServer server;
    QVERIFY(server.start());
    const QByteArray page = "<html><body>s<script>window.cvTouched = 0;</script></body></html>";
    server.setPage("/s", page, "text/html",
                   strictPage ? QList<QByteArray>{"Content-Security-Policy: script-src 'unsafe-inline'"} : QList<QByteArray>{});
    QuickWebViewController *c = makeView();
    QVERIFY(loadAndWait(c, server.url("/s")));
    QSignalSpy sent(c, &QuickWebViewController::scriptRunRequested);
    QFuture<ScriptResult> huge = c->runScript(
        QStringLiteral("['a'.repeat(9 * 1024 * 1024), {get g() { window.cvTouched += 1; return 1; }}]"), ScriptWorld::Main);
    QTRY_VERIFY_WITH_TIMEOUT(huge.isFinished(), 20000);
    QVERIFY(!huge.result().ok);
    QVERIFY2(huge.result().error.startsWith(u"the script's value is too large"), qPrintable(huge.result().error));
    QFuture<ScriptResult> touched = c->runScript(QStringLiteral("window.cvTouched"), ScriptWorld::Main);
    QFuture<ScriptResult> whole = c->runScript(QStringLiteral("[location.pathname, {get g() { return 2; }}]"), ScriptWorld::Main);
    QTRY_VERIFY_WITH_TIMEOUT(touched.isFinished() && whole.isFinished(), 10000);
    QCOMPARE(touched.result().json, QStringLiteral("0"));
    QCOMPARE(whole.result().json, QStringLiteral("[\"/s\",{\"g\":2}]"));
    QCOMPARE(sent.size(), 3);
}

void WebViewTest::proxiedLongValuesAreNotListed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("answer"); // the JSON text, or the start of the error
    QTest::addColumn<int>("listed");     // the times the page's Proxy was asked for its keys

    const QString tooLarge = QStringLiteral("the script's value is too large");
    QTest::newRow("a typed array of 16 Mi in a Proxy") << "typed" << tooLarge << 0;
    QTest::newRow("a text object of 16 Mi in a Proxy") << "text" << tooLarge << 0;
    QTest::newRow("a Proxy around a Proxy around a typed array") << "twice" << tooLarge << 0;
    QTest::newRow("a typed array of 16 Mi in a Proxy with no traps") << "bare" << tooLarge << 0;
    QTest::newRow("a short typed array in a Proxy") << "short"
                                                    << "{\"0\":1,\"1\":2}" << 1;
    QTest::newRow("an object of more keys than values allowed, each a getter") << "getters" << tooLarge << 0;
}

// A page wraps a long typed array or text object in a Proxy, which no script can tell from what
// it wraps, and hands it to the program: the walk in the page refuses it before asking for its
// keys (listing 16 Mi of them kept the page's renderer busy for over a minute). A Proxy that
// counts the times its keys are asked shows they never are; a short one is read whole. An
// object with more keys than the values allowed is refused before any of its getters is read.
void WebViewTest::proxiedLongValuesAreNotListed()
{
    QFETCH(QString, kind);
    QFETCH(QString, answer);
    QFETCH(int, listed);
    PageServer server;
    QVERIFY(server.start());
    server.setPage("/p", R"(<html><body>p<script>
window.cvListed = 0; window.cvTouched = 0;
function counted(target) {
  return new Proxy(target, {ownKeys: function (t) { window.cvListed += 1; return Reflect.ownKeys(t); }});
}
window.cvMake = function (kind) {
  var mi = 16 * 1024 * 1024;
  if (kind === 'typed') return counted(new Uint8Array(mi));
  if (kind === 'text') return counted(new String('a'.repeat(mi)));
  if (kind === 'twice') return counted(new Proxy(new Float64Array(200000), {}));
  if (kind === 'bare') return new Proxy(new Uint8Array(mi), {});
  if (kind === 'short') return counted(new Uint8Array([1, 2]));
  var o = {};
  for (var i = 0; i < 100001; i++)
    Object.defineProperty(o, 'k' + i, {enumerable: true, get: function () { window.cvTouched += 1; return 1; }});
  return o;
};
</script></body></html>)");
    QuickWebViewController *c = makeView();
    QVERIFY(loadAndWait(c, server.url("/p")));
    QSignalSpy sent(c, &QuickWebViewController::scriptRunRequested);
    QFuture<ScriptResult> made = c->runScript(QStringLiteral("window.cvMake('%1')").arg(kind), ScriptWorld::Main);
    QTRY_VERIFY_WITH_TIMEOUT(made.isFinished(), 20000);
    if (answer.startsWith(u"the script")) {
        QVERIFY2(!made.result().ok, qPrintable(made.result().json.left(200)));
        QVERIFY2(made.result().error.startsWith(answer), qPrintable(made.result().error));
    } else {
        QVERIFY2(made.result().ok, qPrintable(made.result().error));
        QCOMPARE(made.result().json, answer);
    }
    QCOMPARE(testing::evaluateJson(c, QStringLiteral("[window.cvListed, window.cvTouched]")), QStringLiteral("[%1,0]").arg(listed));
    QCOMPARE(sent.size(), 2);
}

// A page's list drops a view (a closed tab, a background page that ends) while a script in it is
// still running. The list lets go of the view at once and deletes it on a later turn of the event
// loop; the script's answer may come in between, to a view whose QML context is gone.
void WebViewTest::viewLeavingWithAScriptUnderwayIsNoCrash()
{
    PageServer server;
    QVERIFY(server.start());
    server.setPage("/busy", "<html><body>busy</body></html>");
    auto *leaving = new QuickWebViewController(QStringLiteral("tab_leaving"), m_profiles->ordinary());
    m_made.prepend(leaving);
    QQmlComponent component(&m_stage->engine);
    component.setData("import QtQuick\nimport Corvane.Webview\n"
                      "Item { id: list; width: 800; height: 600; property int shown: 1; required property QtObject view\n"
                      "  Repeater { model: list.shown; delegate: TabWebView { width: 800; height: 600; controller: list.view } } }\n",
                      QUrl(QStringLiteral("qrc:/test/ViewList.qml")));
    auto *list = qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{QStringLiteral("view"), QVariant::fromValue<QObject *>(leaving)}}));
    QVERIFY2(list, qPrintable(component.errorString()));
    list->setParentItem(m_stage->window.contentItem());
    m_made.append(list);
    QVERIFY(loadAndWait(leaving, server.url("/busy")));
    QCOMPARE(testing::evaluateJson(leaving, QStringLiteral("1")), QStringLiteral("1"));

    // A view that stays, whose script ends well after the leaving one's (after it, in the same
    // renderer; 600 ms later, in another): once it has answered, the leaving view's answer has come.
    QuickWebViewController *staying = makeView(QStringLiteral("tab_staying"));
    QVERIFY(loadAndWait(staying, server.url("/busy")));
    QFuture<ScriptResult> underway =
        leaving->runScript(QStringLiteral("(function () { const t = Date.now(); while (Date.now() - t < 400) {} return 1; })()"));
    bool stayingAnswered = false;
    // From inside the event loop, as a click on a tab's close button would: the list lets go of
    // the view, and the loop below runs before the deferred deletion.
    QTimer::singleShot(0, this, [&] {
        list->setProperty("shown", 0);
        QFuture<ScriptResult> after = staying->runScript(
            QStringLiteral("(function () { const t = Date.now(); while (Date.now() - t < 1000) {} return 2; })()"));
        QFutureWatcher<ScriptResult> watcher;
        QEventLoop loop;
        connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(after);
        if (!after.isFinished())
            loop.exec();
        stayingAnswered = after.result().ok;
    });
    QTRY_VERIFY_WITH_TIMEOUT(stayingAnswered, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(underway.isFinished(), 10000);
    QVERIFY(!underway.result().ok);
}

void WebViewTest::delegatePreventsNavigation()
{
    PageServer server;
    QVERIFY(server.start());
    server.setPage("/a", "<html><body><a id='l' href='/blocked'>x</a></body></html>");
    server.setPage("/blocked", "<html><body>no</body></html>");
    QuickWebViewController *c = makeView();
    QList<QUrl> asked;
    c->setNavigationDelegate([&](const NavigationRequest &r) {
        asked.append(r.url);
        return !r.url.path().startsWith(QStringLiteral("/blocked"));
    });
    QVERIFY(loadAndWait(c, server.url("/a")));
    c->runScript(QStringLiteral("document.getElementById('l').click(); true"));
    QTRY_VERIFY_WITH_TIMEOUT(asked.contains(server.url("/blocked")), 10000);
    QCOMPARE(c->url(), server.url("/a"));
    QVERIFY(!server.seenHeaders.contains("/blocked"));
}

void WebViewTest::loadHeadersReachTheServer()
{
    PageServer server;
    QVERIFY(server.start());
    server.setPage("/h", "<html><body>h</body></html>");
    QuickWebViewController *c = makeView();
    QSignalSpy finished(c, &IWebViewController::pageFinished);
    c->load(server.url("/h"), {{QByteArrayLiteral("X-Corvane-Probe"), QByteArrayLiteral("yes")}});
    QVERIFY(finished.wait(20000));
    QCOMPARE(server.seenHeaders.value("/h").value("x-corvane-probe"), QByteArrayLiteral("yes"));
}

void WebViewTest::localFilesCannotReadOtherFiles()
{
    QTemporaryDir dir;
    QFile secret(dir.filePath(QStringLiteral("secret.txt")));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("secret");
    secret.close();
    QFile page(dir.filePath(QStringLiteral("saved.html")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html><body><script>"
               "var x = new XMLHttpRequest();"
               "try { x.open('GET', 'secret.txt', false); x.send(); document.title = 'read:' + x.responseText; }"
               "catch (e) { document.title = 'refused'; }"
               "</script></body></html>");
    page.close();
    QuickWebViewController *c = makeView();
    QVERIFY(loadAndWait(c, QUrl::fromLocalFile(page.fileName())));
    QTRY_VERIFY_WITH_TIMEOUT(!c->title().isEmpty() && c->title() != QStringLiteral("saved.html"), 10000);
    QCOMPARE(c->title(), QStringLiteral("refused"));
}

void WebViewTest::privacyScriptRunsInEveryPage()
{
    platform::PrefsStore prefs;
    platform::PrefsStore::setInstance(&prefs);
    prefs.setBool(QStringLiteral("bs_fingerprint_block"), true);
    PageServer server;
    QVERIFY(server.start());
    server.setPage("/fp", "<html><head><script>"
                          "function draw(){var c=document.createElement('canvas');c.width=8;c.height=8;"
                          "var x=c.getContext('2d');x.fillStyle='#336699';x.fillRect(0,0,8,8);return c;}"
                          "var same = draw().toDataURL() === draw().toDataURL();"
                          "document.title = [navigator.globalPrivacyControl, navigator.doNotTrack,"
                          " navigator.hardwareConcurrency, same].join(',');"
                          "</script></head></html>");
    WebViewHost host(m_profiles.get(), m_trim, m_launcher, m_lifecycle);
    host.privacyScripts().setPrefsSource([] { return PrivacyPrefs{true, true}; });
    QSignalSpy defended(&host, &WebViewHost::fingerprintDefenceApplied);
    QuickWebViewController *c = host.createController(QStringLiteral("tab_p"), false);
    showView(c);
    QVERIFY(loadAndWait(c, server.url("/fp")));
    QTRY_COMPARE_WITH_TIMEOUT(c->title(), QStringLiteral("true,1,4,true"), 10000);
    QCOMPARE(defended.size(), 1);
    QCOMPARE(defended.at(0).at(0).toString(), QStringLiteral("127.0.0.1"));
    platform::PrefsStore::setInstance(nullptr);
}

// The features that serve later pages (the filter lists' fetches) start once a web page has
// loaded: nothing of theirs stands before the page's own request.
void WebViewTest::pageServingFeaturesWaitForTheFirstPagesRequest()
{
    platform::PrefsStore prefs;
    platform::PrefsStore::setInstance(&prefs);
    PageServer server;
    QVERIFY(server.start());
    server.setPage("/first", "<html><body>first</body></html>");
    WebViewHost host(m_profiles.get(), m_trim, m_launcher, m_lifecycle);
    QList<bool> pageRequestedBefore;
    connect(&host, &WebViewHost::webPageLoaded, this,
            [&] { pageRequestedBefore.append(server.seenHeaders.contains("/first")); });
    QuickWebViewController *c = host.createController(QStringLiteral("tab_first"), false);
    showView(c);
    QVERIFY(loadAndWait(c, server.url("/first")));
    QTRY_COMPARE_WITH_TIMEOUT(pageRequestedBefore.size(), 1, 10000);
    QVERIFY(pageRequestedBefore.first());
    platform::PrefsStore::setInstance(nullptr);
}

void WebViewTest::cookiesOfInternationalAndIpv6Hosts_data()
{
    QTest::addColumn<QString>("origin"); // where the cookie is set
    QTest::addColumn<QString>("domain"); // its Domain attribute; empty: host-only
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("sent");
    const QString idn = QStringLiteral("http://b\u00fccher.de/");
    QTest::addRow("idn typed in unicode") << idn << QString() << QStringLiteral("http://b\u00fccher.de/f.mp4") << true;
    QTest::addRow("idn typed in a-labels") << idn << QString() << QStringLiteral("http://xn--bcher-kva.de/f.mp4") << true;
    QTest::addRow("domain cookie to www") << idn << QStringLiteral("b\u00fccher.de")
                                          << QStringLiteral("http://www.b\u00fccher.de/f.mp4") << true;
    QTest::addRow("host-only cookie not to www") << idn << QString() << QStringLiteral("http://www.b\u00fccher.de/") << false;
    QTest::addRow("idn not to another name") << idn << QString() << QStringLiteral("http://bucher.de/") << false;
    QTest::addRow("ipv6 loopback with its port") << QStringLiteral("http://[::1]:8123/") << QString()
                                                 << QStringLiteral("http://[::1]:8123/clip.mp4") << true;
    QTest::addRow("ipv6 written long") << QStringLiteral("http://[::1]:8123/") << QString()
                                       << QStringLiteral("http://[0:0:0:0:0:0:0:1]/clip.mp4") << true;
    QTest::addRow("ipv6 not to the ipv4 loopback") << QStringLiteral("http://[::1]:8123/") << QString()
                                                   << QStringLiteral("http://127.0.0.1:8123/") << false;
}

void WebViewTest::cookiesOfInternationalAndIpv6Hosts()
{
    // The engine's own store writes the domains (A-labels, bracketed IPv6); the mirror it feeds and
    // the sign-in cookie jar that reads the mirror must match them to each way of typing the host.
    QFETCH(QString, origin);
    QFETCH(QString, domain);
    QFETCH(QString, request);
    QFETCH(bool, sent);
    // The store takes cookies once the profile's network side runs: one page brings it up.
    PageServer server;
    QVERIFY(server.start());
    server.setPage("/", "<html><body>cookies</body></html>");
    QVERIFY(loadAndWait(makeView(), server.url("/")));
    WebProfile *profile = m_profiles->ordinary();
    CookieMirror *mirror = profile->cookies();
    const QByteArray name = "c_" + QByteArray(QTest::currentDataTag()).toHex().left(24);
    QNetworkCookie cookie(name, "1");
    cookie.setPath(QStringLiteral("/"));
    if (!domain.isEmpty())
        cookie.setDomain(domain);
    profile->engineProfile()->cookieStore()->setCookie(cookie, QUrl(origin));
    const auto stored = [mirror, &name]() -> std::optional<QNetworkCookie> {
        for (const QNetworkCookie &c : mirror->all())
            if (c.name() == name)
                return c;
        return std::nullopt;
    };
    QTRY_VERIFY_WITH_TIMEOUT(stored().has_value(), 10000);
    // The store's own spelling of the host, as the engine keeps it.
    QVERIFY2(!stored()->domain().contains(QChar(0xfc)), qPrintable(stored()->domain()));
    const auto carried = [&name](const QString &header) { return header.split(QStringLiteral("; ")).contains(QString::fromLatin1(name + "=1")); };
    QCOMPARE(carried(mirror->cookieHeaderForUrl(QUrl(request))), sent);
    QCOMPARE(carried(CookieJar::liveCookieHeaderForUrl(*mirror, QUrl(request))), sent);
    profile->engineProfile()->cookieStore()->deleteCookie(*stored(), QUrl(origin));
}

// Tabs of one site run in one renderer process; a tab of another site (a local file here) gets
// its own, and each page still works in its own tab.
void WebViewTest::tabsOfOneSiteShareARenderer()
{
    PageServer server;
    QVERIFY(server.start());
    server.setPage("/one", "<html><head><script>document.title = 'one';</script></head></html>");
    server.setPage("/two", "<html><head><script>document.title = 'two';</script></head></html>");
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("local.html")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html><head><script>document.title = 'local';</script></head></html>");
    file.close();

    // A tab is opened with its first page, as the browser opens one.
    QuickWebViewController *one = makeView(QStringLiteral("tab_1"));
    QVERIFY(loadAndWait(one, server.url("/one")));
    QuickWebViewController *two = makeView(QStringLiteral("tab_2"));
    QVERIFY(loadAndWait(two, server.url("/two")));
    QuickWebViewController *local = makeView(QStringLiteral("tab_3"));
    QVERIFY(loadAndWait(local, QUrl::fromLocalFile(file.fileName())));
    QTRY_COMPARE_WITH_TIMEOUT(one->title(), QStringLiteral("one"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(two->title(), QStringLiteral("two"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(local->title(), QStringLiteral("local"), 10000);

    const auto rendererOf = [](QuickWebViewController *c) {
        return c->viewItem() ? c->viewItem()->property("renderProcessPid").toLongLong() : 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(rendererOf(one) > 0 && rendererOf(two) > 0 && rendererOf(local) > 0, 10000);
    QCOMPARE(rendererOf(two), rendererOf(one));
    QVERIFY(rendererOf(local) != rendererOf(one));
}

// What a page load and a closed tab free goes back to the system once things are quiet, through
// the trim the host that made the view was handed.
void WebViewTest::finishedLoadAndClosedTabTrimMemory()
{
    PageServer server;
    QVERIFY(server.start());
    server.setPage("/t", "<html><body>t</body></html>");
    int trims = 0;
    platform::MemoryTrim trim([&trims] { ++trims; }, 0);
    WebViewHost host(m_profiles.get(), trim, m_launcher, m_lifecycle);
    QuickWebViewController *c = host.createController(QStringLiteral("tab_t"), false);
    showView(c);
    QCOMPARE(trims, 0);
    QVERIFY(loadAndWait(c, server.url("/t")));
    QTRY_VERIFY(trims > 0);
    const int afterLoad = trims;
    cleanup();
    QTRY_VERIFY(trims > afterLoad);
}

CORVANE_WEBENGINE_TEST_MAIN(WebViewTest)
#include "webviewtest.moc"
