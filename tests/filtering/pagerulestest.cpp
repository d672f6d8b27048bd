#include "support/awaittask.h"
#include "extensions/pageaccess.h"
#include "support/browserpageview.h"
#include "support/testbrowserpage.h"
#include "webview/pagechannels.h"
#include "webview/pageserver.h"
#include "webview/webenginetestmain.h"

#include "extensionfixture.h"
#include "rulebyrule.h"
#include "filtering/install.h"
#include "filtering/userscriptservice.h"
#include "navigation/install.h"
#include "browser/browsertab.h"
#include "browser/browsinglibrary.h"
#include "browser/platformbrowserpagestate.h"
#include "filtering/adfilterservice.h"
#include "filtering/adrequestfilter.h"
#include "filtering/dnrcompiler.h"
#include "filtering/dnrmatcher.h"
#include "navigation/navigationprefs.h"
#include "platform/lifecycle.h"
#include "platform/memorytrim.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "settings/safetyauditservice.h"
#include "support/quiethttp.h"
#include "support/testsupport.h"
#include "webview/quickwebviewcontroller.h"
#include "webview/webprofiles.h"
#include "webview/webviewhost.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>


using namespace corvane;
using namespace corvane::browser;
using namespace corvane::extensions;
using filtering::AdFilterService;
using corvane::filteringtest::rulesOf;

namespace {

const QByteArray kPage =
    "<html><head><title>p</title></head><body>"
    "<div class='ad-box' id='ad'>ad</div><div class='keep' id='keep'>keep</div>"
    "<img id='first' src='/adx/first.png'>"
    "<script>window.__r = {};"
    "function probeFetch(path){ fetch(path).then(function(r){ return r.text(); })"
    "  .then(function(t){ window.__r[path] = 'ok'; }, function(e){ window.__r[path] = String(e && e.message); }); }"
    "</script></body></html>";

// An emulated extension with a header rule, set on the page's own fetch, and a block rule that
// the page rules enforce in the page (private tabs too, so that they always have page rules).
QList<filtering::UserScript> headerRuleEntries()
{
    filtering::UserScript extension{.id = QStringLiteral("crx_h"), .name = QStringLiteral("Headers")};
    extension.allowedInPrivate = true;
    extension.dnrRules = {QJsonDocument::fromJson(R"({"id":1,"priority":1,"action":{"type":"modifyHeaders",
        "requestHeaders":[{"header":"X-Cv-Test","operation":"set","value":"yes"}]},"condition":{"urlFilter":"/hdr"}})")
                              .object(),
                          QJsonDocument::fromJson(R"({"id":2,"priority":1,"action":{"type":"block"},
        "condition":{"urlFilter":"/inpage/"}})")
                              .object()};
    return {extension};
}

// What a fetch the request hook refused rejects with: the engine's own network failure.
const QString kRefusedAtTheNetwork = QStringLiteral("\"Failed to fetch\"");

// A package of one block rule for the path's addresses of those types, with the manifest's
// incognito mode.
QByteArray blockRulePackage(const QString &name, const QString &path, const QStringList &types,
                            const QString &incognito = QStringLiteral("spanning"))
{
    const QJsonArray rules{QJsonObject{
        {QStringLiteral("id"), 1},
        {QStringLiteral("priority"), 1},
        {QStringLiteral("action"), QJsonObject{{QStringLiteral("type"), QStringLiteral("block")}}},
        {QStringLiteral("condition"), QJsonObject{{QStringLiteral("urlFilter"), path},
                                                  {QStringLiteral("resourceTypes"), QJsonArray::fromStringList(types)}}}}};
    return filteringtest::packageOf(
        QJsonObject{{QStringLiteral("manifest_version"), 3},
                    {QStringLiteral("name"), name},
                    {QStringLiteral("version"), QStringLiteral("1.0")},
                    {QStringLiteral("incognito"), incognito},
                    {QStringLiteral("declarative_net_request"),
                     QJsonObject{{QStringLiteral("rule_resources"),
                                  QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("r")},
                                                         {QStringLiteral("enabled"), true},
                                                         {QStringLiteral("path"), QStringLiteral("rules.json")}}}}}}},
        {{QStringLiteral("rules.json"), QJsonDocument(rules).toJson()}});
}

} // namespace

// The page rules in real pages on loopback: after load through the page script, before it through
// the request interceptor, kept in line with the filters, the allowlist and both switches.
class PageRulesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void rulesActInTheLoadedPage();
    void genericHidingFollowsTheDocumentsNames_data();
    void genericHidingFollowsTheDocumentsNames();
    void ownHtmlRequestsAreBlockedAtTheNetwork();
    void hostFormsBlockInTheLoadedPage();
    void internationalPageFindsItsRules_data();
    void internationalPageFindsItsRules();
    void allowlistedHostAndSubdomainGetNothing();
    void requestsMeetTheFilterTheInstallMade();
    void eitherSwitchBringsOpenTabsInLine();
    void allowlistingAnOpenPagesHostTakesItsRulesAway();
    void installedExtensionRulesBlockAtTheNetwork();
    void pageOnlyBlocksAreCountedOnce();
    void forgedReportsStayWithinTheDocumentsShare();
    void pageMatcherFindsWhatTheRulesMatch();
    void extensionRulesInPrivateTabsFollowThePrivateChoice_data();
    void extensionRulesInPrivateTabsFollowThePrivateChoice();

private:
    BrowserTab *openTab(const QUrl &url);
    QString eval(webview::IWebViewController *c, const QString &js);
    // Waits until what the app and the page sent before has been handled (false if it never is).
    [[nodiscard]] bool settle(webview::IWebViewController *c);
    static qint64 trackerBlocks();
    void waitForRules(webview::IWebViewController *c);

    std::unique_ptr<platform::Paths> m_paths;
    platform::PrefsStore m_store;
    std::unique_ptr<QTemporaryDir> m_storage;
    std::unique_ptr<webview::WebProfiles> m_profiles;
    // What the views free goes back through this trim, which hands nothing back.
    corvane::platform::MemoryTrim m_trim{[] {}};
    corvane::platform::FakeLifecycle m_lifecycle;
    // The filtering the program installs: the ad filter, the request filter and the store.
    filtering::Installed m_filtering;
    std::unique_ptr<webview::WebViewHost> m_host;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<BrowsingLibrary> m_library;
    std::unique_ptr<PlatformBrowserPageState> m_state;
    QQuickItem *m_page = nullptr;
    PageServer m_server;
};

void PageRulesTest::initTestCase()
{
    m_paths = std::make_unique<platform::Paths>(testsupport::makeScratchDir(QStringLiteral("pagerules")));
    platform::Paths::setInstance(m_paths.get());
    platform::PrefsStore::setInstance(&m_store);
    m_store.setBool(AdFilterService::seededKey(), true);
    m_storage = std::make_unique<QTemporaryDir>();
    m_profiles = std::make_unique<webview::WebProfiles>(m_storage->path());
    m_host = std::make_unique<webview::WebViewHost>(m_profiles.get(), m_trim, testsupport::quietDesktop().launcher, m_lifecycle);
    m_filtering = filtering::install(*m_profiles, testsupport::quietHttp(), nullptr, m_lifecycle);
    navigation::installAdBlockSwitch(*m_filtering.adFilters);
    navigation::NavigationPrefs::instance().setAdBlock(false); // the browser switch decides below
    settings::BrowserPrefs::instance().setAdBlockEnabled(true);
    testsupport::awaitTask(m_filtering.adFilters->initialize());
    settings::BrowserPrefs::instance().setCustomAdBlockFilters(
        {QStringLiteral("/adx/*"), QStringLiteral("@@/adx/ok*"), QStringLiteral("##.ad-box"), QStringLiteral("##.ad-banner"),
         QStringLiteral("##div#ad-late"), QStringLiteral("localhost#@#.ad-banner")});
    QTRY_COMPARE(m_filtering.adFilters->networkRuleCount(), 2);

    QVERIFY(testsupport::showTestWindow(m_engine, m_window));
    QVERIFY(m_server.start());
    m_server.setPage("/p.html", kPage);
    // Asks for a blocked address while it loads, before the rules injected after the load.
    m_server.setPage("/early.html", "<html><body><script>window.__early = '';"
                                    "fetch('/adx/early').catch(function (e) { window.__early = e.message; });</script></body></html>");
    for (const char *path : {"/adx/a.js", "/adx/xhr", "/adx/ok.js", "/adx/first.png", "/plain.js", "/hdr"})
        m_server.setPage(path, "x");

    m_library = std::make_unique<BrowsingLibrary>(m_store);
    m_state = std::make_unique<corvane::testsupport::TestBrowserPage>(m_library.get(), PlatformBrowserPageState::webViewFactory(m_host.get()), *m_filtering.scripts,
                                                                      *m_filtering.adFilters, *m_filtering.requests);
    extensionRuntimeOf(m_state)->setEmulatedNetworkRuleScripts(&headerRuleEntries);
    QString error;
    m_page = testsupport::mountBrowserPage(*m_engine, *m_window, *m_state, error);
    QVERIFY2(m_page, qPrintable(error));
}

void PageRulesTest::cleanup()
{
    testsupport::closeEveryTab(*m_state);
    m_server.seenHeaders.clear();
    testsupport::awaitTask(m_filtering.adFilters->setAllowlisted(QStringLiteral("localhost"), false));
    settings::BrowserPrefs::instance().setAdBlockEnabled(true);
}

void PageRulesTest::cleanupTestCase()
{
    // Each piece goes before what it uses: the page before the state it shows, the views (and the
    // tabs' controllers, some deleted later) before the engine and the profiles they load in.
    delete m_page;
    m_page = nullptr;
    m_state.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_library.reset();
    m_window.reset();
    m_engine.reset();
    m_host.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_profiles.reset();
}

BrowserTab *PageRulesTest::openTab(const QUrl &url)
{
    BrowserTab *tab = m_state->pageTabs()->addNewTab(url.toString());
    if (!tab || !tab->controller())
        return nullptr;
    QSignalSpy finished(tab->controller(), &webview::IWebViewController::pageFinished);
    if (!finished.wait(20000))
        return nullptr;
    return tab;
}

QString PageRulesTest::eval(webview::IWebViewController *c, const QString &js)
{
    return testsupport::evalIn(c, js, webview::ScriptWorld::Main);
}

// Everything sent before has been handled: the app's scripts run ahead of this one, and a marker
// the page posts on the reporting channel after its own reports comes back behind them (the
// channel keeps their order; the marker is no report, so it counts nothing).
bool PageRulesTest::settle(webview::IWebViewController *c)
{
    static int round = 0;
    const QString marker = QStringLiteral("settled %1").arg(++round);
    bool back = false;
    QObject guard;
    QObject::connect(c, &webview::IWebViewController::channelMessageReceived, &guard,
                     [&](const webview::ChannelMessage &message) {
                         back = back || (message.channel == webview::PageChannels::AdBlock && message.payload == marker);
                     });
    eval(c, QStringLiteral("window.postMessage({ __corvaneChannel: '%1', message: '%2' }, '*'); true")
                .arg(webview::PageChannels::AdBlock, marker));
    return QTest::qWaitFor([&back] { return back; }, 10000);
}

qint64 PageRulesTest::trackerBlocks()
{
    return settings::SafetyAuditService::instance().readSnapshot().countFor(settings::SafetyAuditCategory::Trackers);
}

void PageRulesTest::waitForRules(webview::IWebViewController *c)
{
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("typeof window.__cvDnrV1")), QStringLiteral("\"object\""), 10000);
}

void PageRulesTest::rulesActInTheLoadedPage()
{
    BrowserTab *tab = openTab(m_server.url("/p.html"));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    waitForRules(c);
    // The ad filter's rules act in the request hook alone: the page's fetch fails at the network.
    eval(c, QStringLiteral("probeFetch('/adx/a.js'); probeFetch('/adx/ok.js'); probeFetch('/hdr'); probeFetch('/inpage/x'); true"));
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("window.__r['/adx/a.js'] || ''")), kRefusedAtTheNetwork, 10000);
    // The allow rule wins over the block rule; the header rule reaches the server on the page's fetch.
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("window.__r['/adx/ok.js'] || ''")), QStringLiteral("\"ok\""), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("window.__r['/hdr'] || ''")), QStringLiteral("\"ok\""), 10000);
    QCOMPARE(m_server.seenHeaders.value("/hdr").value("x-cv-test"), QByteArray("yes"));
    QVERIFY(!m_server.seenHeaders.contains("/adx/a.js"));
    // The emulated entry's rules still stop requests in the page.
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("window.__r['/inpage/x'] || ''")),
                              QStringLiteral("\"Blocked by Corvane DNR: /inpage/x\""), 10000);
    // The page script holds none of the ad filter's rules.
    QCOMPARE(eval(c, QStringLiteral("window.__cvDnrMatch('http://' + location.host + '/adx/a.js', 'xmlhttprequest', 'GET')")),
             QStringLiteral("false"));

    // A blocked XHR never sends; a blocked WebSocket never reaches the server.
    eval(c, QStringLiteral("var x = new XMLHttpRequest(); x.open('GET', '/adx/xhr'); x.send(); true"));
    eval(c, QStringLiteral("window.__ws = ''; var w = new WebSocket('ws://' + location.host + '/adx/ws');"
                           "w.onerror = function () { window.__ws = 'error'; }; true"));
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("window.__ws")), QStringLiteral("\"error\""), 10000);
    QVERIFY(!m_server.seenHeaders.contains("/adx/ws"));
    // An image the page adds later is taken out of the page.
    eval(c, QStringLiteral("var i = document.createElement('img'); i.className = 'late'; i.src = '/adx/late.png';"
                           "document.body.appendChild(i); true"));
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("document.querySelectorAll('img.late').length")), QStringLiteral("0"), 10000);
    // Hiding rules hide; other elements stay.
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("getComputedStyle(document.getElementById('ad')).display")),
                              QStringLiteral("\"none\""), 10000);
    QCOMPARE(eval(c, QStringLiteral("getComputedStyle(document.getElementById('keep')).display")), QStringLiteral("\"block\""));
    QTest::qWait(300); // quiet window: the blocked XHR never reaches the server
    QVERIFY(!m_server.seenHeaders.contains("/adx/xhr"));

    // A second injection only swaps the rules: one fetch hook.
    const QString hook = eval(c, QStringLiteral("String(window.fetch)"));
    m_state->adBlocking()->applyAdBlocking(c);
    QVERIFY(settle(c));
    QCOMPARE(eval(c, QStringLiteral("String(window.fetch)")), hook);
}

void PageRulesTest::genericHidingFollowsTheDocumentsNames_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("bannerDisplay"); // of the element with the generic selector's class
    QTest::addRow("generic selector hides") << QStringLiteral("127.0.0.1") << QStringLiteral("\"none\"");
    QTest::addRow("host exception keeps it shown") << QStringLiteral("localhost") << QStringLiteral("\"block\"");
}

// The generic selectors are not in the document's first script: they come for the names the
// document holds, also for elements added after the load, less the host's exceptions.
void PageRulesTest::genericHidingFollowsTheDocumentsNames()
{
    QFETCH(QString, host);
    QFETCH(QString, bannerDisplay);
    QUrl url = m_server.url("/p.html");
    url.setHost(host);
    BrowserTab *tab = openTab(url);
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    // The name the page holds from the start is answered.
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("getComputedStyle(document.getElementById('ad')).display")),
                              QStringLiteral("\"none\""), 10000);
    const QString styleText = QStringLiteral(
        "Array.from(document.querySelectorAll('style')).map(function (s) { return s.textContent; }).join('\\n')");
    QVERIFY(!eval(c, styleText).contains(QStringLiteral("ad-banner")));
    QVERIFY(!eval(c, styleText).contains(QStringLiteral("ad-late")));

    // The names go to the app where the page cannot see them.
    eval(c, QStringLiteral("window.__seen = 0; window.addEventListener('message', function () { window.__seen++; }); true"));
    eval(c, QStringLiteral("var b = document.createElement('div'); b.id = 'banner'; b.className = 'ad-banner';"
                           "document.body.appendChild(b); var k = document.createElement('div'); k.id = 'kept';"
                           "k.className = 'ad-bannerx'; document.body.appendChild(k); true"));
    // An id set later is a new name too.
    eval(c, QStringLiteral("document.getElementById('kept').id = 'ad-late'; true"));
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("getComputedStyle(document.getElementById('ad-late')).display")),
                              QStringLiteral("\"none\""), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("getComputedStyle(document.getElementById('banner')).display")),
                              bannerDisplay, 10000);
    QCOMPARE(eval(c, QStringLiteral("getComputedStyle(document.getElementById('keep')).display")), QStringLiteral("\"block\""));
    QCOMPARE(eval(c, QStringLiteral("window.__seen")), QStringLiteral("0"));
}

void PageRulesTest::ownHtmlRequestsAreBlockedAtTheNetwork()
{
    const int before = m_state->blockedAdCount();
    BrowserTab *tab = openTab(m_server.url("/p.html"));
    QVERIFY(tab);
    // The page's own <img> asked before any page script ran: refused by the request interceptor.
    QVERIFY(!m_server.seenHeaders.contains("/adx/first.png"));
    QVERIFY(m_server.seenHeaders.contains("/p.html"));
    QTRY_VERIFY(m_state->blockedAdCount() > before);
}

// Lines of ordinary lists that name hosts ("||.host^", a host in its own script) stop what a real
// page asks of those hosts at the network; a hosts file's line is no rule of a filter list and
// blocks nothing, not even the name of this machine that it lists.
void PageRulesTest::hostFormsBlockInTheLoadedPage()
{
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    const QStringList before = prefs.customAdBlockFilters();
    auto restore = qScopeGuard([&] { prefs.setCustomAdBlockFilters(before); });
    prefs.setCustomAdBlockFilters(before
                                  + QStringList{QStringLiteral("0.0.0.0 own.localhost"), QStringLiteral("0.0.0.0 hosts.example # tracker"),
                                                QStringLiteral("||.dotted.example^"), QStringLiteral("||Bücher.example^")});
    QTRY_VERIFY(m_filtering.adFilters->blockedHosts().contains(QLatin1StringView("dotted.example")));
    m_server.setPage("/own.png", "x");
    m_server.setPage("/local.png", "x");
    m_server.setPage("/forms.html", "<html><head><meta charset='utf-8'></head><body>"
                                    "<img src='http://hosts.example/a.png'><img src='http://cdn.dotted.example/b.png'>"
                                    "<img src='http://b\xc3\xbc"
                                    "cher.example/c.png'><img src='"
                                        + m_server.url(QStringLiteral("own.localhost"), "/own.png").toEncoded()
                                        + "'><img src='/local.png'></body></html>");
    QSet<QString> blocked;
    QObject guard;
    QObject::connect(m_filtering.requests.get(), &filtering::AdRequestFilter::requestBlocked, &guard,
                     [&](const QUrl &url, const QUrl &, bool byHost) {
                         // Blocked as a host of the host list: counted as an ad server.
                         blocked.insert(url.host(QUrl::FullyEncoded) + (byHost ? QStringLiteral(" host") : QStringLiteral(" rule")));
                     });
    BrowserTab *tab = openTab(m_server.url("/forms.html"));
    QVERIFY(tab);
    const QSet<QString> listed = {QStringLiteral("cdn.dotted.example host"), QStringLiteral("xn--bcher-kva.example host")};
    QTRY_COMPARE(blocked, listed);
    QTRY_VERIFY(m_server.seenHeaders.contains("/own.png"));
    QTRY_VERIFY(m_server.seenHeaders.contains("/local.png"));
    QCOMPARE(blocked, listed);
}

void PageRulesTest::internationalPageFindsItsRules_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("allow");         // as the user writes it, or none
    QTest::addColumn<QString>("ownHiding");     // display of the element the host's own hiding rule names
    QTest::addColumn<QString>("genericHiding"); // of the element a generic rule names
    QTest::addColumn<bool>("imageFetched");     // the page's image that a block rule names
    const QString idn = QString::fromUtf8("b\xc3\xbc"
                                          "cher.localhost");
    const QString none = QStringLiteral("\"none\"");
    const QString shown = QStringLiteral("\"block\"");
    QTest::addRow("the international page") << idn << QString() << none << none << false;
    QTest::addRow("another page") << QStringLiteral("127.0.0.1") << QString() << shown << none << false;
    QTest::addRow("the international page allowlisted as written")
        << idn << QString::fromUtf8("B\xc3\xbc"
                                    "cher.localhost.")
        << shown << shown << true;
    QTest::addRow("the international page allowlisted in ASCII form") << idn << QStringLiteral("XN--BCHER-KVA.localhost") << shown
                                                                      << shown << true;
}

// A page whose host is an international name gets the hiding rules written for it in its own
// script, and the user's allowlist entry for it, as the engine hands the program its address in
// ASCII form.
void PageRulesTest::internationalPageFindsItsRules()
{
    QFETCH(QString, host);
    QFETCH(QString, allow);
    QFETCH(QString, ownHiding);
    QFETCH(QString, genericHiding);
    QFETCH(bool, imageFetched);
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    const QStringList before = prefs.customAdBlockFilters();
    const qsizetype rules = m_filtering.adFilters->cosmeticRuleCount();
    auto restore = qScopeGuard([&] {
        prefs.setCustomAdBlockFilters(before);
        if (!allow.isEmpty())
            testsupport::awaitTask(m_filtering.adFilters->setAllowlisted(allow, false));
        // The next row starts from the rules as they were.
        if (!QTest::qWaitFor([&] { return m_filtering.adFilters->cosmeticRuleCount() == rules; }, 10000))
            qWarning("the hiding rules did not go back to the row's start");
    });
    const QString rule = QString::fromUtf8("b\xc3\xbc"
                                           "cher.localhost##.idn-own");
    prefs.setCustomAdBlockFilters(before + QStringList{rule});
    QTRY_COMPARE(m_filtering.adFilters->cosmeticRuleCount(), rules + 1);
    if (!allow.isEmpty())
        testsupport::awaitTask(m_filtering.adFilters->setAllowlisted(allow, true));
    m_server.setPage("/idn.html", "<html><body><div class='idn-own' id='own'>own</div><div class='ad-box' id='ad'>ad</div>"
                                  "<img src='/adx/idn.png'></body></html>");
    QSet<QString> blocked;
    QObject guard;
    QObject::connect(m_filtering.requests.get(), &filtering::AdRequestFilter::requestBlocked, &guard,
                     [&](const QUrl &url, const QUrl &, bool) { blocked.insert(url.path()); });
    BrowserTab *tab = openTab(m_server.url(host, "/idn.html"));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    if (imageFetched)
        QTRY_VERIFY(m_server.seenHeaders.contains("/adx/idn.png"));
    else
        QTRY_VERIFY(blocked.contains(QStringLiteral("/adx/idn.png")));
    const QString own = QStringLiteral("getComputedStyle(document.getElementById('own')).display");
    const QString generic = QStringLiteral("getComputedStyle(document.getElementById('ad')).display");
    // A rule that hides shows the hiding arrived; an allowlisted page gets none to wait for.
    const QString hidden = QStringLiteral("\"none\"");
    if (ownHiding == hidden || genericHiding == hidden)
        QTRY_COMPARE_WITH_TIMEOUT(eval(c, ownHiding == hidden ? own : generic), hidden, 10000);
    QVERIFY(settle(c));
    QCOMPARE(eval(c, own), ownHiding);
    QCOMPARE(eval(c, generic), genericHiding);
}

void PageRulesTest::allowlistedHostAndSubdomainGetNothing()
{
    testsupport::awaitTask(m_filtering.adFilters->setAllowlisted(QStringLiteral("localhost"), true));
    for (const QString &host : {QStringLiteral("localhost"), QStringLiteral("sub.localhost")}) {
        m_server.seenHeaders.clear();
        QUrl url = m_server.url("/p.html");
        url.setHost(host);
        BrowserTab *tab = openTab(url);
        QVERIFY2(tab, qPrintable(host));
        webview::IWebViewController *c = tab->controller();
        QTest::qWait(500); // quiet window: no rules or hiding come into the allowlisted page
        QCOMPARE(eval(c, QStringLiteral("typeof window.__cvDnrV1")), QStringLiteral("\"undefined\""));
        QCOMPARE(eval(c, QStringLiteral("getComputedStyle(document.getElementById('ad')).display")), QStringLiteral("\"block\""));
        QVERIFY(m_server.seenHeaders.contains("/adx/first.png"));
        m_state->pageTabs()->closeTab(0);
    }
}

// The profiles' request hook asks the request filter the install made, over the ad filter it made:
// that filter reports what a page's own HTML asks of a listed address, and allowlisting the host
// in that ad filter lets the same request through.
void PageRulesTest::requestsMeetTheFilterTheInstallMade()
{
    QUrl url = m_server.url("/p.html");
    url.setHost(QStringLiteral("localhost"));
    QSignalSpy reported(m_filtering.requests.get(), &filtering::AdRequestFilter::requestBlocked);
    BrowserTab *tab = openTab(url);
    QVERIFY(tab);
    const auto reportedFirst = [&reported] {
        return std::any_of(reported.cbegin(), reported.cend(), [](const QList<QVariant> &args) {
            return args.at(0).toUrl().path() == QLatin1StringView("/adx/first.png");
        });
    };
    QTRY_VERIFY(reportedFirst());
    QVERIFY(!m_server.seenHeaders.contains("/adx/first.png"));
    m_state->pageTabs()->closeTab(0);

    testsupport::awaitTask(m_filtering.adFilters->setAllowlisted(QStringLiteral("localhost"), true));
    reported.clear();
    tab = openTab(url);
    QVERIFY(tab);
    QTRY_VERIFY(m_server.seenHeaders.contains("/adx/first.png"));
    QVERIFY(!reportedFirst());
}

// The page keeps its hooks; once its host is allowlisted they let everything through.
void PageRulesTest::allowlistingAnOpenPagesHostTakesItsRulesAway()
{
    QUrl url = m_server.url("/p.html");
    url.setHost(QStringLiteral("localhost"));
    BrowserTab *tab = openTab(url);
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    waitForRules(c);
    eval(c, QStringLiteral("probeFetch('/adx/a.js'); true"));
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("window.__r['/adx/a.js'] || ''")), kRefusedAtTheNetwork, 10000);
    testsupport::awaitTask(m_filtering.adFilters->setAllowlisted(QStringLiteral("localhost"), true));
    QVERIFY(settle(c));
    eval(c, QStringLiteral("window.__r = {}; probeFetch('/adx/a.js'); true"));
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("window.__r['/adx/a.js'] || ''")), QStringLiteral("\"ok\""), 10000);
}

void PageRulesTest::eitherSwitchBringsOpenTabsInLine()
{
    BrowserTab *tab = openTab(m_server.url("/p.html"));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    waitForRules(c);
    QSignalSpy flag(m_state->adBlocking(), &browser::PageAdBlocking::adBlockEnabledChanged);
    settings::BrowserPrefs::instance().setAdBlockEnabled(false); // both switches off now
    QCOMPARE(flag.size(), 1);
    QVERIFY(!m_state->adBlocking()->adBlockEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("getComputedStyle(document.getElementById('ad')).display")),
                              QStringLiteral("\"block\""), 10000);
    eval(c, QStringLiteral("probeFetch('/adx/a.js'); true"));
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("window.__r['/adx/a.js'] || ''")), QStringLiteral("\"ok\""), 10000);

    // The navigation switch alone turns it back on.
    navigation::NavigationPrefs::instance().setAdBlock(true);
    QTRY_VERIFY(m_state->adBlocking()->adBlockEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("getComputedStyle(document.getElementById('ad')).display")),
                              QStringLiteral("\"none\""), 10000);
    eval(c, QStringLiteral("window.__r = {}; probeFetch('/adx/a.js'); true"));
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("window.__r['/adx/a.js'] || ''")), kRefusedAtTheNetwork, 10000);
    navigation::NavigationPrefs::instance().setAdBlock(false);
}

// An extension installed through the store brings its request rules to the interceptor: the
// page's own image is refused before any page script, until the extension is switched off, and
// never while the engine runs the extension itself. Blocking's switches play no part.
void PageRulesTest::installedExtensionRulesBlockAtTheNetwork()
{
    settings::BrowserPrefs::instance().setAdBlockEnabled(false);
    filtering::UserScriptService &store = *m_filtering.scripts;
    const QString id(32, u'k');
    const QByteArray package = blockRulePackage(QStringLiteral("Blocker"), QStringLiteral("/extblock/"), {QStringLiteral("image")});
    // Each load asks for an image of its own, so nothing comes from the cache.
    int loads = 0;
    const auto imageRequested = [this, &loads] {
        const QByteArray image = "/extblock/" + QByteArray::number(++loads) + ".png";
        const QByteArray path = "/ext" + QByteArray::number(loads) + ".html";
        m_server.setPage(image, "x");
        m_server.setPage(path, "<html><head><title>e</title></head><body><img src='" + image + "'></body></html>");
        BrowserTab *tab = openTab(m_server.url(path));
        if (!tab)
            return std::optional<bool>();
        const bool seen = m_server.seenHeaders.contains(image);
        m_state->pageTabs()->closeTab(0);
        return std::optional<bool>(seen);
    };
    QCOMPARE(imageRequested(), std::optional<bool>(true)); // nothing installed yet

    const filtering::InstallResult installed = testsupport::awaitTask(
        store.installFromCrxBytes(package, QStringLiteral("Blocker"), QStringLiteral("https://store.test/detail/") + id));
    QVERIFY2(installed.ok(), installed.ok() ? "" : qPrintable(installed.error().key + u' ' + installed.error().detail));
    const QString entryId = installed.value().id;
    const auto removeAgain = qScopeGuard([&store, entryId, id] {
        store.setNativeExtension(id, false);
        store.remove(entryId);
    });
    // The request hook's rules are made anew on a worker at each change; once handed over, the
    // first request the hook matches builds nothing.
    filtering::AdRequestFilter &hook = *m_filtering.requests;
    const auto requestedOnReadyRules = [&] {
        if (!QTest::qWaitFor([&hook] { return hook.rulesReady(false); }, 10000))
            return std::optional<bool>();
        const qint64 matchers = filtering::DnrMatcher::buildCount();
        const std::optional<bool> seen = imageRequested();
        return filtering::DnrMatcher::buildCount() == matchers ? seen : std::optional<bool>();
    };
    QCOMPARE(requestedOnReadyRules(), std::optional<bool>(false));

    store.setEnabled(entryId, false);
    QCOMPARE(requestedOnReadyRules(), std::optional<bool>(true));
    store.setEnabled(entryId, true);
    QCOMPARE(requestedOnReadyRules(), std::optional<bool>(false));

    store.setNativeExtension(id, true);
    QCOMPARE(imageRequested(), std::optional<bool>(true));
}

// A fetch, an XHR and a WebSocket the rules stop never reach the network; each reaches the
// blocked-ad counter and the block audit exactly once, those of a page still loading too; a
// request the rules let through adds nothing.
void PageRulesTest::pageOnlyBlocksAreCountedOnce()
{
    // Refused by the request hook while the page loads.
    int before = m_state->blockedAdCount();
    BrowserTab *early = openTab(m_server.url("/early.html"));
    QVERIFY(early);
    waitForRules(early->controller());
    QTRY_COMPARE(eval(early->controller(), QStringLiteral("window.__early")), kRefusedAtTheNetwork);
    QTRY_COMPARE(m_state->blockedAdCount(), before + 1);
    QVERIFY(settle(early->controller()));
    QCOMPARE(m_state->blockedAdCount(), before + 1);
    m_state->pageTabs()->closeTab(0);

    BrowserTab *tab = openTab(m_server.url("/p.html"));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    waitForRules(c);
    QVERIFY(settle(c));
    before = m_state->blockedAdCount();
    const qint64 audited = trackerBlocks();
    eval(c, QStringLiteral("probeFetch('/adx/one'); probeFetch('/adx/two'); probeFetch('/plain.js');"
                           "var x = new XMLHttpRequest(); x.open('POST', '/adx/xhr'); x.send('a');"
                           "try { new WebSocket('ws://127.0.0.1:1/adx/ws'); } catch (e) {} true"));
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("window.__r['/plain.js'] || ''")), QStringLiteral("\"ok\""), 10000);
    QTRY_COMPARE(eval(c, QStringLiteral("window.__r['/adx/two'] || ''")), kRefusedAtTheNetwork);
    QTRY_COMPARE(m_state->blockedAdCount(), before + 4);
    QVERIFY(settle(c));
    QCOMPARE(m_state->blockedAdCount(), before + 4);
    QCOMPARE(trackerBlocks(), audited + 4);
    for (const char *path : {"/adx/one", "/adx/two", "/adx/xhr"})
        QVERIFY2(!m_server.seenHeaders.contains(path), path);
}

// The page itself can post on the reporting channel. Without this document's key nothing counts;
// with a key read from the rules' own message, an address the app's rules let through still counts
// nothing, and blocked ones count only up to the document's share; a key taken to the next
// document is worth nothing there, where a real block counts again.
void PageRulesTest::forgedReportsStayWithinTheDocumentsShare()
{
    BrowserTab *tab = openTab(m_server.url("/p.html"));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    waitForRules(c);
    QVERIFY(settle(c));
    const int before = m_state->blockedAdCount();
    const QString forge = QStringLiteral(
        "function forge(key, path, n, type) { for (var i = 0; i < n; i++) window.postMessage({ __corvaneChannel: "
        "'CorvaneAdBlock', message: JSON.stringify({ t: key, url: location.origin + path, type: type || "
        "'xmlhttprequest', method: 'GET' }) }, '*'); } true");
    eval(c, forge);
    eval(c, QStringLiteral("forge('', '/adx/f', 50); forge('0123456789abcdef0123456789abcdef', '/adx/f', 50);"
                           "window.postMessage({ __corvaneChannel: 'CorvaneAdBlock', message: '{' }, '*'); true"));
    QVERIFY(settle(c));
    QCOMPARE(m_state->blockedAdCount(), before);

    // A listener of the page reads the key off the rules' own report of a block in the page (an
    // emulated entry's rule, which the app's own rules do not hold: it counts nothing); the real
    // block is the request hook's.
    eval(c, QStringLiteral("window.addEventListener('message', function (e) { try { var m = JSON.parse(e.data.message);"
                           " if (m.t) { window.__key = m.t; sessionStorage.setItem('key', m.t); } } catch (x) {} }); "
                           "probeFetch('/inpage/real'); probeFetch('/adx/real'); true"));
    QTRY_COMPARE(m_state->blockedAdCount(), before + 1);
    QTRY_VERIFY(eval(c, QStringLiteral("typeof window.__key")) == QStringLiteral("\"string\""));
    eval(c, QStringLiteral("forge(window.__key, '/plain.js', 50); forge(window.__key, '/adx/ok.js', 50);"
                           "forge(window.__key, '/adx/f', 20, 'image'); true"));
    QVERIFY(settle(c));
    QCOMPARE(m_state->blockedAdCount(), before + 1);
    eval(c, QStringLiteral("forge(window.__key, '/adx/f', 500); true"));
    QTRY_COMPARE(m_state->blockedAdCount(), before + 1 + browser::PageAdBlocking::pageBlockReportsPerDocument);
    QVERIFY(settle(c));
    QCOMPARE(m_state->blockedAdCount(), before + 1 + browser::PageAdBlocking::pageBlockReportsPerDocument);

    // The next document: a new key and a new share.
    QSignalSpy finished(c, &webview::IWebViewController::pageFinished);
    c->reload();
    QVERIFY(finished.wait(20000));
    waitForRules(c);
    QVERIFY(settle(c));
    const int fresh = m_state->blockedAdCount();
    eval(c, forge);
    eval(c, QStringLiteral("forge(sessionStorage.getItem('key'), '/adx/f', 50); true"));
    QVERIFY(settle(c));
    QCOMPARE(m_state->blockedAdCount(), fresh);
    eval(c, QStringLiteral("probeFetch('/adx/again'); true"));
    QTRY_COMPARE(m_state->blockedAdCount(), fresh + 1);
}

// The page's own matcher, run in the engine apart from the page (a window and location of its own),
// over one set of rules: every answer as the rules give it, whichever way the page finds the rule
// (by a word of the address, a rule with none, the host list, the allow rules) and however the
// address is written. Each address is asked twice: a rule answers the same once it is compiled.
void PageRulesTest::pageMatcherFindsWhatTheRulesMatch()
{
    const QStringList lines = {
        QStringLiteral("||ads.example^"),
        QStringLiteral("@@||ads.example/ok^"),
        QStringLiteral("||track.example/pixel^$image"),
        QStringLiteral("&ad_block="),
        QStringLiteral("-ad-banner."),
        QStringLiteral("/adx/*"),
        QStringLiteral("ads.js"),
        QStringLiteral("||cdn.example/lib/*$script,domain=page.test"),
        QStringLiteral("/pagead/$~image"),
        QStringLiteral("|https://exact.example/path|"),
        QStringLiteral("/static/js/"),
        QStringLiteral("/ad_frame^"),
        QStringLiteral("&one=*&two="),
        QStringLiteral("-ad-k."),
        // Rules for other pages, and rules with excluded pages.
        QStringLiteral("||elsewhere.example^$domain=other.test"),
        QStringLiteral("||skip.example^$domain=~news.page.test"),
        QStringLiteral("||keep.example^$domain=~other.test"),
        QStringLiteral("@@||ads.example/fine^$domain=page.test"),
        QStringLiteral("@@||ads.example/other^$domain=other.test"),
        // One word, other characters beside it.
        QStringLiteral("=adx&"),
        QStringLiteral("_adx_$image"),
    };
    struct Case {
        const char *name;
        QString url;
        const char *type;
        bool blocked;
    };
    const QList<Case> cases = {
        {"host", QStringLiteral("https://ads.example/x.js"), "script", true},
        {"subdomain", QStringLiteral("https://sub.ads.example/x"), "image", true},
        {"host suffix only", QStringLiteral("https://myads.example/x"), "image", false},
        {"upper-case host", QStringLiteral("https://ADS.Example/x"), "image", true},
        {"port", QStringLiteral("https://ads.example:8443/x"), "image", true},
        {"user part before the host", QStringLiteral("https://ads.example@other.example/x"), "image", false},
        {"allow rule over the host", QStringLiteral("https://ads.example/ok/1"), "image", false},
        {"host and path", QStringLiteral("https://track.example/pixel?x=1"), "image", true},
        {"host and path, other type", QStringLiteral("https://track.example/pixel?x=1"), "script", false},
        {"host and path, upper case", QStringLiteral("https://TRACK.example/PIXEL?x=1"), "image", true},
        {"longer word", QStringLiteral("https://track.example/pixels"), "image", false},
        {"words in the query", QStringLiteral("https://x.example/p?a=1&ad_block=2"), "xmlhttprequest", true},
        {"words in the query, upper case", QStringLiteral("https://x.example/p?a=1&AD_BLOCK=2"), "xmlhttprequest", true},
        {"a longer word in the query", QStringLiteral("https://x.example/p?a=1&ad_blocker=2"), "xmlhttprequest", false},
        {"words in the path", QStringLiteral("https://x.example/img-ad-banner.png"), "image", true},
        {"path", QStringLiteral("https://x.example/ADX/1"), "image", true},
        {"no whole word", QStringLiteral("https://x.example/myads.jsx"), "script", true},
        {"initiator", QStringLiteral("https://cdn.example/lib/a.js"), "script", true},
        {"excluded type", QStringLiteral("https://x.example/pagead/1"), "image", false},
        {"not the excluded type", QStringLiteral("https://x.example/pagead/1"), "script", true},
        {"both ends", QStringLiteral("https://exact.example/path"), "script", true},
        {"past the end", QStringLiteral("https://exact.example/path/more"), "script", false},
        {"separator", QStringLiteral("https://x.example/ad_frame?1"), "sub_frame", true},
        {"no separator", QStringLiteral("https://x.example/ad_frames"), "sub_frame", false},
        {"rule too broad for ordinary pages", QStringLiteral("https://x.example/static/js/a.js"), "script", false},
        {"relative", QStringLiteral("/adx/rel"), "image", true},
        {"dot segments", QStringLiteral("https://x.example/adx/../ok/1"), "image", false},
        {"escaped dot segments", QStringLiteral("https://x.example/adx/%2E%2e/ok"), "image", false},
        {"backslashes", QStringLiteral("https://x.example\\adx\\1"), "image", true},
        {"no path", QStringLiteral("https://x.example?&ad_block=1"), "xmlhttprequest", true},
        {"long address", QStringLiteral("https://x.example/") + QStringLiteral("a/").repeated(20000) + QStringLiteral("adx/1"),
         "image", true},
        // A wildcard between two texts may be tried from every place of an address: the rule is
        // the request hook's alone.
        {"texts in order", QStringLiteral("https://x.example/?&one=1&two=2"), "xmlhttprequest", false},
        {"texts out of order", QStringLiteral("https://x.example/?&two=2&one=1"), "xmlhttprequest", false},
        // An address the parser refuses is matched as written, by the expression.
        {"unparsed", QStringLiteral("http://[x/-ad-k."), "image", true},
        {"unparsed, a sign that lowers to a letter", QStringLiteral("http://[x/-ad-\u212a."), "image", false},
        {"plain", QStringLiteral("https://x.example/plain.js"), "script", false},
        {"a rule for another page", QStringLiteral("https://elsewhere.example/x"), "image", false},
        {"a rule that excludes this page", QStringLiteral("https://skip.example/x"), "image", false},
        {"a rule that excludes another page", QStringLiteral("https://keep.example/x"), "image", true},
        {"an allow rule for this page", QStringLiteral("https://ads.example/fine/1"), "image", false},
        {"an allow rule for another page", QStringLiteral("https://ads.example/other/1"), "image", true},
        {"a word with the characters after it", QStringLiteral("https://x.example/p?q=adx&r=1"), "image", true},
        {"a word with other characters after it", QStringLiteral("https://x.example/p?q=adx_r"), "image", false},
        {"a word twice, the second time as a rule spells it", QStringLiteral("https://x.example/p?q=adx.=adx&"), "image", true},
        {"a word twice, with a type", QStringLiteral("https://x.example/=adx_adx_"), "image", true},
        {"a word twice, other type", QStringLiteral("https://x.example/=adx_adx_"), "font", false},
        // More types than the page gives bits to: the last ones are looked up in the rule's list.
        {"many types, one of them", QStringLiteral("https://many.example/x"), "image", true},
        {"many types, none of them", QStringLiteral("https://many.example/x"), "script", false},
        {"many excluded types, one of them", QStringLiteral("https://few.example/x"), "image", false},
        {"many excluded types, none of them", QStringLiteral("https://few.example/x"), "script", true},
    };
    filtering::DnrCompiler::invalidate();
    QList<filtering::DnrRule> network = rulesOf(lines, 0).network;
    QStringList manyTypes;
    for (int i = 0; i < 40; ++i)
        manyTypes.append(QStringLiteral("kind%1").arg(i));
    manyTypes.append(QStringLiteral("image"));
    filtering::DnrRule many;
    many.urlFilter = QStringLiteral("||many.example^");
    many.hasUrlFilter = true;
    many.resourceTypes = manyTypes;
    many.hasResourceTypes = true;
    filtering::DnrRule few = many;
    few.urlFilter = QStringLiteral("||few.example^");
    few.resourceTypes.clear();
    few.hasResourceTypes = false;
    few.excludedResourceTypes = manyTypes;
    network << many << few;
    const QString rules = filtering::DnrCompiler::buildInterceptorJs({}, network);
    QVERIFY(!rules.isEmpty());
    QJsonArray asked;
    for (const Case &c : cases)
        asked.append(QJsonArray{c.url, QString::fromLatin1(c.type)});
    const QString probe = QStringLiteral("(function () { var window = {}; var document, MutationObserver;"
                                         " var location = { hostname: 'news.page.test', href: 'https://news.page.test/' };\n")
                          + rules + QStringLiteral("\nvar asked = ") + QString::fromUtf8(QJsonDocument(asked).toJson(QJsonDocument::Compact))
                          + QStringLiteral(";\nreturn JSON.stringify([0, 1].map(function () { return asked.map(function (a) {"
                                           " return window.__cvDnrMatch(a[0], a[1], 'GET'); }); })); })()");

    BrowserTab *tab = openTab(m_server.url("/p.html"));
    QVERIFY(tab);
    const QString answer = eval(tab->controller(), probe);
    // The answer is the JSON text of the string the probe returns.
    const QString text = QJsonDocument::fromJson("[" + answer.toUtf8() + "]").array().first().toString();
    const QJsonArray passes = QJsonDocument::fromJson(text.toUtf8()).array();
    QVERIFY2(passes.size() == 2, qPrintable(answer.left(200)));
    for (int pass = 0; pass < 2; ++pass) {
        const QJsonArray verdicts = passes.at(pass).toArray();
        QCOMPARE(verdicts.size(), cases.size());
        for (qsizetype i = 0; i < cases.size(); ++i)
            QVERIFY2(verdicts.at(i).toBool() == cases.at(i).blocked, cases.at(i).name);
    }
}

void PageRulesTest::extensionRulesInPrivateTabsFollowThePrivateChoice_data()
{
    QTest::addColumn<QString>("incognito"); // the manifest's
    QTest::addColumn<bool>("allow");        // the user's private-tab switch
    QTest::addColumn<bool>("blocksInPrivate");
    QTest::addRow("not allowed by the user") << QStringLiteral("spanning") << false << false;
    QTest::addRow("allowed by the user") << QStringLiteral("spanning") << true << true;
    QTest::addRow("split, allowed") << QStringLiteral("split") << true << true;
    QTest::addRow("the manifest forbids it") << QStringLiteral("not_allowed") << true << false;
}

// An installed extension's request rules reach a private tab only when the extension runs in
// private tabs: at the private profile's request interceptor (the page's own image) and in the
// page's rules (its fetch). Ordinary tabs get them either way.
void PageRulesTest::extensionRulesInPrivateTabsFollowThePrivateChoice()
{
    QFETCH(QString, incognito);
    QFETCH(bool, allow);
    QFETCH(bool, blocksInPrivate);
    settings::BrowserPrefs::instance().setAdBlockEnabled(false);
    filtering::UserScriptService &store = *m_filtering.scripts;
    static int round = 0;
    const QString id(32, QChar(u'f' + ++round));
    const QByteArray package = blockRulePackage(QStringLiteral("Private Blocker"), QStringLiteral("/pvblock/"),
                                                {QStringLiteral("image"), QStringLiteral("xmlhttprequest")}, incognito);
    const filtering::InstallResult installed = testsupport::awaitTask(
        store.installFromCrxBytes(package, QStringLiteral("Private Blocker"), QStringLiteral("https://store.test/detail/") + id));
    QVERIFY2(installed.ok(), installed.ok() ? "" : qPrintable(installed.error().key + u' ' + installed.error().detail));
    const QString entryId = installed.value().id;
    const auto removeAgain = qScopeGuard([this, &store, entryId] {
        extensionRuntimeOf(m_state)->setEmulatedNetworkRuleScripts(&headerRuleEntries);
        extensionRuntimeOf(m_state)->invalidateExtensionEarlyBundle();
        store.remove(entryId);
    });
    store.setAllowedInPrivate(entryId, allow);
    QCOMPARE(store.scripts().last().runsInPrivate(), blocksInPrivate);

    int loads = 0;
    const auto load = [this, &loads](bool isPrivate, const QByteArray &image) -> BrowserTab * {
        const QByteArray path = "/pv" + QByteArray::number(++loads) + ".html";
        m_server.setPage(image, "x");
        m_server.setPage(path, "<html><head><title>v</title></head><body><img src='" + image + "'>"
                                                                                               "<script>window.__r = {}; function probeFetch(p){ fetch(p).then(function(r){ return r.text(); })"
                                                                                               ".then(function(){ window.__r[p] = 'ok'; }, function(e){ window.__r[p] = String(e && e.message); }); }"
                                                                                               "</script></body></html>");
        BrowserTab *tab = m_state->pageTabs()->addNewTab(m_server.url(path).toString(), isPrivate);
        if (!tab || !tab->controller() || tab->isIncognito() != isPrivate)
            return nullptr;
        QSignalSpy finished(tab->controller(), &webview::IWebViewController::pageFinished);
        return finished.wait(20000) ? tab : nullptr;
    };
    const auto close = [this](BrowserTab *tab) { m_state->pageTabs()->closeTab(m_state->tabs()->indexOf(tab)); };

    // The interceptor alone: the page's rules hold only the header extension here.
    for (const bool isPrivate : {false, true}) {
        const QByteArray image = "/pvblock/" + QByteArray::number(round) + (isPrivate ? "p" : "o") + ".png";
        BrowserTab *tab = load(isPrivate, image);
        QVERIFY(tab);
        const bool blocked = !isPrivate || blocksInPrivate;
        QCOMPARE(m_server.seenHeaders.contains(image), !blocked);
        close(tab);
    }

    // The page's rules with the installed extensions in them.
    extensionRuntimeOf(m_state)->setEmulatedNetworkRuleScripts([this] { return headerRuleEntries() + m_filtering.scripts->scripts(); });
    extensionRuntimeOf(m_state)->invalidateExtensionEarlyBundle();
    for (const bool isPrivate : {false, true}) {
        BrowserTab *tab = load(isPrivate, "/plain" + QByteArray::number(round) + ".png");
        QVERIFY(tab);
        webview::IWebViewController *c = tab->controller();
        waitForRules(c);
        const QString probe = QStringLiteral("/pvblock/f%1%2").arg(round).arg(isPrivate ? QStringLiteral("p") : QStringLiteral("o"));
        m_server.setPage(probe.toUtf8(), "x");
        eval(c, QStringLiteral("probeFetch('%1'); true").arg(probe));
        const bool blocked = !isPrivate || blocksInPrivate;
        QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("window.__r['%1'] || ''").arg(probe)),
                                  blocked ? QStringLiteral("\"Blocked by Corvane DNR: %1\"").arg(probe) : QStringLiteral("\"ok\""),
                                  10000);
        QCOMPARE(m_server.seenHeaders.contains(probe.toUtf8()), !blocked);
        close(tab);
    }
}

CORVANE_WEBENGINE_TEST_MAIN(PageRulesTest)
#include "pagerulestest.moc"
