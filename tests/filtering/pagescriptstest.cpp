// User scripts in real pages on loopback: the three moments with the recent-injection window, the
// pages left alone, the GM API over the user-script channel (answered here by a small stand-in
// handler) and entries that run in every same-origin frame.
#include "webview/pageserver.h"
#include "extensions/pageaccess.h"
#include "support/quiethttp.h"
#include "support/browserpageview.h"
#include "support/testbrowserpage.h"
#include "webview/webenginetestmain.h"

#include "browser/browsertab.h"
#include "browser/browsinglibrary.h"
#include "browser/pagescripttokens.h"
#include "browser/platformbrowserpagestate.h"
#include "filtering/dnrcompiler.h"
#include "filtering/userscriptservice.h"
#include "platform/clock.h"
#include "platform/lifecycle.h"
#include "platform/memorytrim.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "support/testsupport.h"
#include "webview/pagechannels.h"
#include "webview/webprofiles.h"
#include "webview/webviewhost.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>


using namespace corvane;
using namespace corvane::browser;
using namespace corvane::extensions;
using filtering::UserScript;
using filtering::UserScriptService;
using webview::ScriptWorld;

namespace {

// Builds one stored entry. The id doubles as the name, which is why gmValuesRoundTrip() expects
// "Corvane/t_gm" from GM_info. An empty match list sets no address limit of its own: t_start,
// t_end and t_idle are made that way and still run on /p.html. Fields not set here, such as
// allFrames, keep their defaults, and the caller changes them on the returned copy.
UserScript script(const QString &id, const QString &runAt, const QString &content, const QStringList &matches = {})
{
    UserScript e{.id = id, .name = id, .content = content};
    e.runAt = runAt;
    e.matchPatterns = matches;
    return e;
}

// The world a user script runs in, in the view: each has one of its own.
ScriptWorld worldOfScript(webview::IWebViewController *c, const QString &entry)
{
    // The lookup goes by the entry's owner key and gives no value when the view has no world for
    // that owner. The fallback is then the page's own world, where the bridge functions are
    // undefined, so a check made there fails by comparison and not through an empty optional.
    return browser::PageScriptTokens::of(c).worldOf(browser::PageScriptTokens::userScriptOwner(entry)).value_or(ScriptWorld::Main);
}

// Writes the entries under the service's store key as one JSON array, joined by hand from the text
// of the single objects: two entries give [{...},{...}] and an empty list gives []. The write has
// to come before load() on the service.
void storeList(platform::PrefsStore &prefs, const QList<UserScript> &list)
{
    QStringList items;
    for (const UserScript &entry : list)
        items.append(QString::fromUtf8(entry.toJson()));
    prefs.setString(QString::fromLatin1(UserScriptService::kStoreKey), u'[' + items.join(u',') + u']');
}

// The inline script runs while the head is parsed and freezes the answer in the title: "seen" if a
// document-start entry had already marked the root element, "missed" if not. Marks that come later
// cannot change it, so the title can still be checked after the page has finished.
const QByteArray kPage = "<html><head><title>p</title><script>"
                         "document.title = document.documentElement.getAttribute('data-cv-start') ? 'seen' : 'missed';"
                         "</script></head><body>page</body></html>";

} // namespace

// One server, one view host and one page state serve the whole class, set up in initTestCase(). Qt
// Test calls cleanup() after each test function and each data row, so a test starts without tabs
// and with empty message lists. Messages are gathered by handlers that openTab() registers, so a
// view opened another way would leave the lists empty.
class PageScriptsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void momentsRunOncePerWindow();
    void pagesLeftAlone_data();
    void pagesLeftAlone();
    void internationalMatchHostsRun_data();
    void internationalMatchHostsRun();
    void gmValuesRoundTrip();
    void sendersAreCheckedByToken();
    void tokensLastOneDocument_data();
    void tokensLastOneDocument();
    void gmRequests();
    void bridgeInstallsOnce();
    void allFramesReachesSameOriginFramesOnce();
    void frameRefusingEvaluationGetsNothing();
    void contentScriptRequests();
    void contentScriptRuntime();
    void hostileNeighbourTakesNothing();
    void runtimeMessageWaitsForTheAddress();
    void pageLevelStubs();
    void extensionPageShim();
    void optionsPageThroughItsWrapper();
    void networkObservation();

private:
    BrowserTab *openTab(const QUrl &url);
    // By default in the user scripts' world (the first own world of every view), where these entries run.
    QString eval(webview::IWebViewController *c, const QString &js, ScriptWorld world = webview::ownWorld(webview::firstOwnWorld));
    bool reloadAndWait(webview::IWebViewController *c);

    // C++ destroys members in reverse order of declaration, and that order matters here: the page
    // state goes before the library, window and host it works with, the host before the profiles,
    // and the profiles before the temporary directory that holds their files. Keep new members in
    // the same dependency order.
    std::unique_ptr<platform::Paths> m_paths;
    // Shared by the user-script service, through the global instance, and by the browsing library.
    // The scripts are written into it once, before load().
    platform::PrefsStore m_store;
    // The recent-injection window is tested against this clock, so a test gets past the window
    // with advance() and not by sleeping. Timers inside the pages still run in real time.
    std::unique_ptr<platform::FakeClock> m_clock;
    std::unique_ptr<UserScriptService> m_scripts;
    std::unique_ptr<QTemporaryDir> m_storage;
    std::unique_ptr<webview::WebProfiles> m_profiles;
    // What the views free goes back through this trim, which hands nothing back.
    corvane::platform::MemoryTrim m_trim{[] {}};
    corvane::platform::FakeLifecycle m_lifecycle;
    std::unique_ptr<webview::WebViewHost> m_host;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<BrowsingLibrary> m_library;
    std::unique_ptr<PlatformBrowserPageState> m_state;
    QQuickItem *m_page = nullptr;
    PageServer m_server;
    // Payloads from the user-script channel as raw text, in order of arrival. Each has its
    // counterpart in m_gmSenders at the same index, so the two lists have to be cleared together.
    QStringList m_gmMessages;
    QStringList m_gmSenders; // the entry each message belongs to by its token, "-" for none
    // Parsed messages of the extension channel, from whichever tab posted them since the last
    // clear. A payload that is not a JSON object is kept as an empty object, so it still counts
    // towards size().
    QList<QJsonObject> m_extMessages;
};

// Sets up what all tests share, in order of dependency: paths and store before the script service,
// the stored entries before load(), the host and server before the browser page. If a QVERIFY
// fails here, Qt Test runs none of the test functions.
void PageScriptsTest::initTestCase()
{
    m_paths = std::make_unique<platform::Paths>(testsupport::makeScratchDir(QStringLiteral("pagescripts")));
    // The instances are set before the service is made, so code that asks for the global paths or
    // store finds the scratch ones of this test.
    platform::Paths::setInstance(m_paths.get());
    platform::PrefsStore::setInstance(&m_store);
    m_clock = std::make_unique<platform::FakeClock>();
    m_clock->advance(100000);
    m_scripts = std::make_unique<UserScriptService>(testsupport::quietHttp());
    // Template for a script that counts its own runs in an attribute of the root element. arg()
    // fills both places of %1, so "start" gives data-cv-start, which reads "1" after one run and
    // "2" after a second in the same document. The DOM is shared between script worlds, so the
    // count can be read from another world than the one that wrote it.
    const QString mark = QStringLiteral("var d=document.documentElement;d.setAttribute('data-cv-%1',String(Number(d.getAttribute('data-cv-%1')||0)+1));");
    // The pattern ends in a star after /frames, so it covers both /frames.html and
    // /frames-late.html. It names no port, because the server's port is known only at run time.
    UserScript frames = script(QStringLiteral("t_frames"), QStringLiteral("document-end"), mark.arg(QStringLiteral("frame")),
                               {QStringLiteral("*://127.0.0.1/frames*")});
    frames.allFrames = true;
    // A name is the user's own text: a line break, quotes and a closing tag in it stop nothing.
    UserScript oddName = script(QStringLiteral("t_oddname"), QStringLiteral("document-end"), mark.arg(QStringLiteral("odd")),
                                {QStringLiteral("*://127.0.0.1/frames.html*")});
    // This entry matches /frames.html alone, so allFramesReachesSameOriginFramesOnce() is where
    // its mark is looked for. The name has to pass through the generated script text without
    // ending a string, a line or a script element early.
    oddName.name = QStringLiteral("Two\nlines, \"quoted\" \\\" and </script>");
    oddName.allFrames = true;
    // The order of the statements in t_gm matters. The listener is added before the first write so
    // that it hears both changes, and __gmInfo and __gm are set last, so a test that waits for one
    // of them knows that the calls before them have run. t_idle writes down whether the mark of
    // t_end was already there when it ran.
    storeList(m_store,
              {script(QStringLiteral("t_start"), QStringLiteral("document-start"), mark.arg(QStringLiteral("start"))),
               script(QStringLiteral("t_end"), QStringLiteral("document-end"), mark.arg(QStringLiteral("end"))),
               script(QStringLiteral("t_idle"), QStringLiteral("document-idle"),
                      QStringLiteral("document.documentElement.setAttribute('data-cv-order', "
                                     "document.documentElement.getAttribute('data-cv-end') ? 'end-first' : 'idle-first');")),
               script(QStringLiteral("t_gm"), QStringLiteral("document-end"),
                      QStringLiteral("window.__gmSeen = [];"
                                     "GM_addValueChangeListener('k', function(k, o, n, remote){ __gmSeen.push([k, o, n, remote]); });"
                                     "GM_setValue('k', {a: [1, 2]});"
                                     "window.__gmRead = GM_getValue('k');"
                                     "GM_deleteValue('k');"
                                     "window.__gmAfter = GM_getValue('k', 'dflt');"
                                     "window.__gmInfo = GM_info.scriptHandler + '/' + GM_info.script.name;"
                                     "window.__gm = { req: GM_xmlhttpRequest };"),
                      {QStringLiteral("*://127.0.0.1/gm.html*")}),
               script(QStringLiteral("t_gmstart"), QStringLiteral("document-start"), QStringLiteral("GM_setValue('s', 1);"),
                      {QStringLiteral("*://127.0.0.1/gmstart*")}),
               frames, oddName,
               script(QStringLiteral("t_idn"), QStringLiteral("document-end"), mark.arg(QStringLiteral("idn")),
                      {QStringLiteral("*://Bücher.localhost/p.html")})});
    m_scripts->load();

    // The web profiles keep their files in a directory of their own, which QTemporaryDir removes
    // when the test object goes.
    m_storage = std::make_unique<QTemporaryDir>();
    m_profiles = std::make_unique<webview::WebProfiles>(m_storage->path());
    m_host = std::make_unique<webview::WebViewHost>(m_profiles.get(), m_trim, testsupport::quietDesktop().launcher, m_lifecycle);
    QVERIFY(testsupport::showTestWindow(m_engine, m_window));
    QVERIFY(m_server.start());
    // These addresses serve the same bytes, so a different outcome between, say, /p.html and
    // /login comes from how the address is treated and not from the page.
    for (const char *path : {"/p.html", "/login", "/x.user.js", "/gm.html", "/gmstart.html"})
        m_server.setPage(path, kPage);
    m_server.setPage("/data", "same-origin-body");
    // One page has its frame in the markup and the other starts with none. Together they cover a
    // frame that is there from the start and frames added by script later.
    m_server.setPage("/frames.html", "<html><body><iframe id='early' src='/child.html'></iframe></body></html>");
    m_server.setPage("/child.html", "<html><body>child</body></html>");
    m_server.setPage("/frames-late.html", "<html><body>no frames yet</body></html>");
    // Same origin as the pages that embed it, so a missing mark in this frame comes from its path
    // and not from the browser's origin rules.
    m_server.setPage("/cdn-cgi/challenge-platform/frame", "<html><body>challenge</body></html>");

    m_library = std::make_unique<BrowsingLibrary>(m_store);
    m_state = std::make_unique<corvane::testsupport::TestBrowserPage>(m_library.get(), PlatformBrowserPageState::webViewFactory(m_host.get()), *m_scripts);
    // Filled by mountBrowserPage(), so that a failed mount is reported with its cause and not just
    // as a null item.
    QString error;
    m_page = testsupport::mountBrowserPage(*m_engine, *m_window, *m_state, error);
    QVERIFY2(m_page, qPrintable(error));
}

// The tabs are closed before the lists are cleared, so a message that still arrives during closing
// is dropped with the rest and does not show up in the next test.
void PageScriptsTest::cleanup()
{
    testsupport::closeEveryTab(*m_state);
    m_gmMessages.clear();
    m_gmSenders.clear();
    m_extMessages.clear();
    // 2000 ms is more than the 1.5 s recent-injection window, so an injection noted in one test
    // lies outside the window when the next one begins.
    m_clock->advance(2000);
}

BrowserTab *PageScriptsTest::openTab(const QUrl &url)
{
    BrowserTab *tab = m_state->pageTabs()->addNewTab(url.toString());
    if (!tab || !tab->controller())
        return nullptr;
    // A stand-in for the user-script request handler: it keeps what arrives.
    webview::IWebViewController *view = tab->controller();
    // Registered before the wait below lets events run, so that messages posted while the page
    // loads are kept; t_gmstart writes its value at document start. The sender is looked up on
    // arrival and not when a test reads the list, because the tokens a view accepts change with
    // its document.
    view->registerChannel(webview::PageChannels::UserScriptBridge, [this, view](const webview::ChannelMessage &m) {
        m_gmMessages.append(m.payload);
        m_gmSenders.append(PageScriptTokens::senderOf(view, m).value_or(QStringLiteral("-")));
    });
    // And one for the extension channel.
    view->registerChannel(webview::PageChannels::ExtBridge, [this](const webview::ChannelMessage &m) {
        // Nothing is answered here. A test that needs a reply plays the app itself, by calling
        // __cvExtBridgeReply with the reqId found in the recorded message.
        m_extMessages.append(QJsonDocument::fromJson(m.payload.toUtf8()).object());
    });
    // wait() runs the event loop and returns true once the signal is emitted during the wait. It
    // may miss a page that finished earlier, so nothing between the making of the tab and this
    // point should run events.
    QSignalSpy finished(tab->controller(), &webview::IWebViewController::pageFinished);
    if (!finished.wait(20000))
        return nullptr;
    return tab;
}

// Runs the text in the given world and returns the result as JSON text, so a string comes back
// inside quotes and an array as [..]. The expected values in the tests are written in that form.
// Snippets run for their effect end in true, which gives them a plain result.
QString PageScriptsTest::eval(webview::IWebViewController *c, const QString &js, ScriptWorld world)
{
    return testsupport::evalIn(c, js, world);
}

bool PageScriptsTest::reloadAndWait(webview::IWebViewController *c)
{
    // Made before reload(), so that a page which finishes quickly is still noticed. False means
    // that nothing finished within 20 s.
    QSignalSpy finished(c, &webview::IWebViewController::pageFinished);
    c->reload();
    return finished.wait(20000);
}

// Loads one page three times in one tab: fresh, again inside the window, and again once the window
// has passed. The title shows whether document-start ran in time, and the attributes show how
// often the later moments ran and in which order.
void PageScriptsTest::momentsRunOncePerWindow()
{
    BrowserTab *tab = openTab(m_server.url("/p.html"));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    // The three marks are read in one evaluation, so they describe one instant. After a normal
    // load the result is ["1","1","end-first"]: start and end ran once, and idle found the mark of
    // end already there.
    const QString ends = QStringLiteral("[document.documentElement.getAttribute('data-cv-start'),"
                                        "document.documentElement.getAttribute('data-cv-end'),"
                                        "document.documentElement.getAttribute('data-cv-order')]");
    // The document-start entry ran before the page's own script saw the document.
    QCOMPARE(c->title(), QStringLiteral("seen"));
    // Repeated until it holds, since the idle entry may still be due when the page reports that it
    // has finished.
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, ends), QStringLiteral("[\"1\",\"1\",\"end-first\"]"), 10000);
    // The same page finishing again within 1.5 s gets nothing.
    QVERIFY(reloadAndWait(c));
    // A reload makes a new document without the old marks, so null here means that nothing ran in
    // this one, and "missed" says the same for document-start.
    QCOMPARE(c->title(), QStringLiteral("missed"));
    QCOMPARE(eval(c, ends), QStringLiteral("[null,null,null]"));
    // Past the window everything runs again.
    m_clock->advance(extensions::PageScripts::recentInjectionWindowMs);
    QVERIFY(reloadAndWait(c));
    QCOMPARE(c->title(), QStringLiteral("seen"));
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, ends), QStringLiteral("[\"1\",\"1\",\"end-first\"]"), 10000);
    // Copied before the tab is closed, as the tab object may be gone afterwards.
    const QString id = tab->id();
    // Without this check the loop below would also pass on a map that had been empty from the
    // start.
    QVERIFY(!extensionRuntimeOf(m_state)->pageScripts().recentInjections().isEmpty());
    m_state->pageTabs()->closeTab(0);
    // Keys begin with the tab's id and a bar. The bar belongs in the comparison: without it, a tab
    // "1" would also match the key of a tab "12". Closing a tab has to take its keys out of the
    // map.
    for (auto it = extensionRuntimeOf(m_state)->pageScripts().recentInjections().cbegin(); it != extensionRuntimeOf(m_state)->pageScripts().recentInjections().cend(); ++it)
        QVERIFY2(!it.key().startsWith(id + u'|'), qPrintable(it.key()));
}

// Each row gives an address with a place for the server's port, whether the scripts should run,
// and the title to expect. "missed" means that the page loaded but no document-start entry came
// first, while an empty title means that the page itself did not load.
void PageScriptsTest::pagesLeftAlone_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("runs");
    QTest::addColumn<QString>("title");
    QTest::addRow("ordinary page") << "http://127.0.0.1:%1/p.html" << true << "seen";
    // A direct user-script address never loads: the tab stays where it was and offers the install.
    QTest::addRow("direct user-script address") << "http://127.0.0.1:%1/x.user.js" << false << "";
    QTest::addRow("sign-in page") << "http://127.0.0.1:%1/login" << false << "missed";
    // The path is that of the ordinary page, so the host alone makes the difference: a label of 32
    // letters under localhost. Chromium resolves names under .localhost to the loopback address,
    // so the test server answers for it.
    QTest::addRow("extension origin") << "http://abcdefghijklmnopabcdefghijklmnop.localhost:%1/p.html" << false << "missed";
}

void PageScriptsTest::pagesLeftAlone()
{
    QFETCH(QString, address);
    QFETCH(bool, runs);
    QFETCH(QString, title);
    BrowserTab *tab = openTab(QUrl(address.arg(m_server.serverPort())));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    QCOMPARE(c->title(), title);
    // A mark that should come may take a moment, so it is waited for. Where none should come there
    // is nothing to wait for, and the check is made once after the page has finished; String()
    // turns the missing attribute into the text "null".
    if (runs)
        QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("document.documentElement.getAttribute('data-cv-end')")),
                                  QStringLiteral("\"1\""), 10000);
    else
        QCOMPARE(eval(c, QStringLiteral("String(document.documentElement.getAttribute('data-cv-end'))")), QStringLiteral("\"null\""));
}

// A script's @match host is one name in whichever form the address carries it.
void PageScriptsTest::internationalMatchHostsRun_data()
{
    // The pattern under test is *://Bücher.localhost/p.html, with a capital letter and no
    // wildcard. The first three rows are the same host in other spellings: lower case, Punycode
    // and with a final dot. The last two are different hosts, because a missing accent makes
    // another name and the pattern does not take in subdomains.
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("runs");
    QTest::addRow("as written") << "http://bücher.localhost:%1/p.html" << true;
    QTest::addRow("ASCII form") << "http://xn--bcher-kva.localhost:%1/p.html" << true;
    QTest::addRow("final dot") << "http://bücher.localhost.:%1/p.html" << true;
    QTest::addRow("unaccented name") << "http://bucher.localhost:%1/p.html" << false;
    QTest::addRow("under it") << "http://a.bücher.localhost:%1/p.html" << false;
}

// The mark of t_end, which has no match list, shows that scripts run on this host at all. Only
// then does a missing mark of t_idn say something about its pattern.
void PageScriptsTest::internationalMatchHostsRun()
{
    QFETCH(QString, address);
    QFETCH(bool, runs);
    BrowserTab *tab = openTab(QUrl(address.arg(m_server.serverPort())));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    // The page's own script ran, so the document-end scripts have had their turn.
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("document.documentElement.getAttribute('data-cv-end')")),
                              QStringLiteral("\"1\""), 10000);
    QCOMPARE(eval(c, QStringLiteral("String(document.documentElement.getAttribute('data-cv-idn'))")),
             runs ? QStringLiteral("\"1\"") : QStringLiteral("\"null\""));
}

// Checks one round of GM value calls from three sides: what the script read back, what its change
// listener heard, and what was posted to the app. The script itself ran while the page loaded, so
// the test just reads the results.
void PageScriptsTest::gmValuesRoundTrip()
{
    BrowserTab *tab = openTab(m_server.url("/gm.html"));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    // The script's globals exist in its own world alone. Read from another world, they would be
    // undefined.
    const ScriptWorld w = worldOfScript(c, QStringLiteral("t_gm"));
    // __gmInfo is set after the value calls, so once it is there the values below can be read
    // without waiting. The "|| ''" gives an empty string until then.
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("window.__gmInfo || ''"), w), QStringLiteral("\"Corvane/t_gm\""), 10000);
    QCOMPARE(eval(c, QStringLiteral("window.__gmRead"), w), QStringLiteral("{\"a\":[1,2]}"));
    QCOMPARE(eval(c, QStringLiteral("window.__gmAfter"), w), QStringLiteral("\"dflt\""));
    // One entry per change, as key, old value, new value and remote flag. The write goes from null
    // to the object and the delete from the object to null, both marked as made here. Reading a
    // value adds no entry.
    QCOMPARE(eval(c, QStringLiteral("JSON.stringify(window.__gmSeen)"), w),
             QStringLiteral("\"[[\\\"k\\\",null,{\\\"a\\\":[1,2]},false],[\\\"k\\\",{\\\"a\\\":[1,2]},null,false]]\""));
    // The page's own world sees none of it.
    QCOMPARE(eval(c, QStringLiteral("typeof window.__makeGM"), ScriptWorld::Main), QStringLiteral("\"undefined\""));
    // Two messages, one for the write and one for the delete. The two reads post nothing.
    QTRY_COMPARE_WITH_TIMEOUT(m_gmMessages.size(), 2, 10000);
    QJsonObject set = QJsonDocument::fromJson(m_gmMessages.at(0).toUtf8()).object();
    QJsonObject del = QJsonDocument::fromJson(m_gmMessages.at(1).toUtf8()).object();
    // The token differs from document to document, so its length and its being the same in both
    // messages are checked first. It is then taken out, which lets the rest be compared with fixed
    // objects.
    QCOMPARE(set.value(u"t").toString().size(), 32);
    QCOMPARE(del.value(u"t"), set.value(u"t"));
    set.remove(QStringLiteral("t"));
    del.remove(QStringLiteral("t"));
    // The value travels as JSON text inside the message, so v is a string and not an object. The
    // namespace is built around the entry's id, which keeps the same key of two entries apart.
    QCOMPARE(set, QJsonDocument::fromJson(R"({"a":"set","ns":"__gm_t_gm_","k":"k","v":"{\"a\":[1,2]}"})").object());
    QCOMPARE(del, QJsonDocument::fromJson(R"({"a":"del","ns":"__gm_t_gm_","k":"k"})").object());
    QCOMPARE(m_gmSenders, (QStringList{QStringLiteral("t_gm"), QStringLiteral("t_gm")}));
}

// Sends messages by four ways that should not count as the entry t_gm and checks that each arrives
// without a sender. The channel delivers them all the same; the token decides whose they are.
void PageScriptsTest::sendersAreCheckedByToken()
{
    BrowserTab *tab = openTab(m_server.url("/gm.html"));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    QTRY_COMPARE_WITH_TIMEOUT(m_gmMessages.size(), 2, 10000);
    // Read before the lists are cleared. It is the token of the real entry in this view's
    // document, and it is used further down from the second view.
    const QString token = QJsonDocument::fromJson(m_gmMessages.at(0).toUtf8()).object().value(u"t").toString();
    m_gmMessages.clear();
    m_gmSenders.clear();
    const QString forged = QStringLiteral("JSON.stringify({a: 'tab', url: 'https://evil.example/', background: false, t: 'forged'})");
    // The page itself, through the relay of the main world, with a made-up token.
    eval(c, QStringLiteral("window.postMessage({__corvaneChannel: 'GMChannel', message: %1}, '*'); true").arg(forged),
         ScriptWorld::Main);
    // A script of the isolated world posting directly, and one posing as another entry through the factory.
    eval(c, QStringLiteral("GMChannel.postMessage(%1); true").arg(forged));
    // Names the real entry's id but gives no token, so the id alone must not be enough to be taken
    // for t_gm.
    eval(c, QStringLiteral("window.__makeGM('t_gm', 'poser', '1', [], {}, [], {}, {}).GM_openInTab('https://evil.example/'); true"));
    // The real entry's token from another view means nothing in this one.
    BrowserTab *other = openTab(m_server.url("/p.html"));
    QVERIFY(other);
    eval(other->controller(), QStringLiteral("GMChannel.postMessage(JSON.stringify({a: 'tab', url: 'https://evil.example/', t: '%1'})); true")
                                  .arg(token));
    // One message each through the relay, directly on the channel, through the factory and from
    // the other view makes four. Waiting for the exact number ensures that the senders are
    // compared once the last one is in.
    QTRY_COMPARE_WITH_TIMEOUT(m_gmMessages.size(), 4, 10000);
    QCOMPARE(m_gmSenders, (QStringList{QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")}));
}

// Two entries times three ways to reach the next document give six rows. Both moments are covered
// because a document-start entry needs its token before the page has begun, while a document-end
// entry gets to use it later.
void PageScriptsTest::tokensLastOneDocument_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("how"); // reload, load (by the program), link (the page's own navigation)
    for (const char *how : {"reload", "load", "link"}) {
        QTest::addRow("document-end entry, %s", how) << "/gm.html"
                                                     << "t_gm" << how;
        QTest::addRow("document-start entry, %s", how) << "/gmstart.html"
                                                       << "t_gmstart" << how;
    }
}

// A token belongs to the document it was given to: the same document keeps it across a change of
// its fragment, the next document gets another, and the earlier one's is refused there.
void PageScriptsTest::tokensLastOneDocument()
{
    QFETCH(QString, page);
    QFETCH(QString, entry);
    QFETCH(QString, how);
    BrowserTab *tab = openTab(m_server.url(page.toUtf8()));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    // Looked up once and used for the following document as well. The check for __makeGM further
    // down confirms that the bridge of the new document is found in the same world.
    const ScriptWorld w = worldOfScript(c, entry);
    QTRY_VERIFY_WITH_TIMEOUT(!m_gmMessages.isEmpty(), 10000);
    const QString first = QJsonDocument::fromJson(m_gmMessages.at(0).toUtf8()).object().value(u"t").toString();
    QCOMPARE(first.size(), 32);
    QCOMPARE(m_gmSenders.at(0), entry);
    // Posts a message with a chosen token straight on the channel, without the GM functions, so
    // that the test decides which token goes out from which document.
    const QString send = QStringLiteral("GMChannel.postMessage(JSON.stringify({a: 'probe', t: '%1'})); true");

    // A new fragment changes the address without making a new document. The token from before the
    // change must still name the entry.
    eval(c, QStringLiteral("location.hash = 'later'; true"), ScriptWorld::Main);
    QTRY_VERIFY_WITH_TIMEOUT(c->url().fragment() == QLatin1StringView("later"), 10000);
    m_gmMessages.clear();
    m_gmSenders.clear();
    eval(c, send.arg(first), w);
    QTRY_COMPARE_WITH_TIMEOUT(m_gmSenders, QStringList{entry}, 10000);

    // Without this step the reload would fall inside the recent-injection window. The scripts
    // would not run again, and no second token would ever arrive.
    m_clock->advance(extensions::PageScripts::recentInjectionWindowMs);
    m_gmMessages.clear();
    m_gmSenders.clear();
    if (how == QLatin1StringView("reload")) {
        QVERIFY(reloadAndWait(c));
    } else {
        // Made before the navigation starts, so that its end cannot be missed.
        QSignalSpy finished(c, &webview::IWebViewController::pageFinished);
        // The query gives the second document an address of its own, which the check after the
        // wait relies on. The match patterns of both entries end in a star, so they still cover
        // it.
        const QUrl next = m_server.url(page.toUtf8() + "?second");
        if (how == QLatin1StringView("load"))
            c->load(next);
        else
            eval(c, QStringLiteral("location.href = '%1'; true").arg(next.toString()), ScriptWorld::Main);
        QVERIFY(finished.wait(20000));
        QCOMPARE(c->url(), next);
    }
    // The lists were emptied before the navigation, so the first message found now comes from the
    // script's run in the new document.
    QTRY_VERIFY_WITH_TIMEOUT(!m_gmMessages.isEmpty(), 10000);
    const QString second = QJsonDocument::fromJson(m_gmMessages.at(0).toUtf8()).object().value(u"t").toString();
    QCOMPARE(second.size(), 32);
    QVERIFY(second != first);
    QCOMPARE(m_gmSenders.at(0), entry);
    // The two messages below are posted from this world, so the test first waits until the new
    // document's bridge is in place there.
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("typeof window.__makeGM"), w), QStringLiteral("\"function\""), 10000);
    m_gmMessages.clear();
    m_gmSenders.clear();
    // The earlier document's token, sent from the new one, belongs to no entry; the new one's does.
    eval(c, send.arg(first), w);
    eval(c, send.arg(second), w);
    // The tokens are sent in the order first, second, so the senders must read "-" and then the
    // entry. The pair shows that the refusal depends on the token: both messages come from the
    // same world and the same document.
    QTRY_COMPARE_WITH_TIMEOUT(m_gmMessages.size(), 2, 10000);
    QCOMPARE(m_gmSenders, (QStringList{QStringLiteral("-"), entry}));
}

// Follows a GM request on both of its routes, the page's own fetch and the app, and then checks
// that an answer which comes too late changes nothing. The test takes the app's part by calling
// __cvXhrResolve.
void PageScriptsTest::gmRequests()
{
    BrowserTab *tab = openTab(m_server.url("/gm.html"));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    const ScriptWorld w = worldOfScript(c, QStringLiteral("t_gm"));
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("typeof window.__gm"), w), QStringLiteral("\"object\""), 10000);
    // rec(n) makes callbacks that write the outcome to __out[n], and req(n, url, extra) starts a
    // request with them, extra options copied on top. A name missing from __out means that none of
    // its callbacks was called.
    eval(c, QStringLiteral("window.__out = {}; function rec(n){ return { onload: function(r){ __out[n] = 'load ' + r.status + ' ' + r.responseText; },"
                           " onerror: function(e){ __out[n] = 'error ' + e.error; }, ontimeout: function(){ __out[n] = 'timeout'; } }; }"
                           "function req(n, url, extra){ var d = rec(n); d.url = url; for (var k in extra || {}) d[k] = extra[k];"
                           " return __gm.req(d); } true"),
         w);
    // Takes out the messages from the script's own value calls, so that an empty list below means
    // that the request posted nothing.
    m_gmMessages.clear();
    // Same origin: the page's fetch, never the app.
    eval(c, QStringLiteral("req('same', '/data'); true"), w);
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("__out.same || ''"), w), QStringLiteral("\"load 200 same-origin-body\""), 10000);
    QVERIFY(m_gmMessages.isEmpty());

    // Another origin goes through the app; the answer comes back through __cvXhrResolve.
    const QString other = QStringLiteral("http://localhost:%1/data").arg(m_server.serverPort());
    eval(c, QStringLiteral("req('cross', '%1', {method: 'post', data: 'x=1', headers: {'X-A': 'b'}}); true").arg(other), w);
    QTRY_COMPARE_WITH_TIMEOUT(m_gmMessages.size(), 1, 10000);
    // The message carries the request in a settled form: the method given as "post" arrives in
    // capitals, and a request without a time limit gets 30000 ms.
    const QJsonObject xhr = QJsonDocument::fromJson(m_gmMessages.at(0).toUtf8()).object();
    QCOMPARE(xhr.value(u"a").toString(), QStringLiteral("xhr"));
    QCOMPARE(xhr.value(u"url").toString(), other);
    QCOMPARE(xhr.value(u"method").toString(), QStringLiteral("POST"));
    QCOMPARE(xhr.value(u"body").toString(), QStringLiteral("x=1"));
    QCOMPARE(xhr.value(u"headers").toObject().value(u"X-A").toString(), QStringLiteral("b"));
    QCOMPARE(xhr.value(u"timeout").toInt(), 30000);
    const QString id = xhr.value(u"id").toString();
    QVERIFY(id.startsWith(QStringLiteral("_xhr_")));
    // The answer is matched to its request by the id from the message. A 404 is delivered to
    // onerror as "HTTP 404" and not to onload, so scripts here see a failed status as an error.
    eval(c, QStringLiteral("__cvXhrResolve('%1', {status: 404, statusText: 'Not Found', body: 'nf'}); true").arg(id), w);
    QCOMPARE(eval(c, QStringLiteral("__out.cross || ''"), w), QStringLiteral("\"error HTTP 404\""));

    // An answer after abort, or after the time limit, is ignored.
    m_gmMessages.clear();
    eval(c, QStringLiteral("window.__h = req('aborted', '%1'); req('late', '%1', {timeout: 50}); true").arg(other), w);
    QTRY_COMPARE_WITH_TIMEOUT(m_gmMessages.size(), 2, 10000);
    eval(c, QStringLiteral("__h.abort(); true"), w);
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("__out.late || ''"), w), QStringLiteral("\"timeout\""), 10000);
    // Both ids are now answered with a status of 200. If either request were still open, its
    // onload would write "load 200 too late" into __out.
    for (const QString &message : std::as_const(m_gmMessages)) {
        const QString mid = QJsonDocument::fromJson(message.toUtf8()).object().value(u"id").toString();
        eval(c, QStringLiteral("__cvXhrResolve('%1', {status: 200, body: 'too late'}); true").arg(mid), w);
    }
    // The aborted request has called none of its callbacks, so its entry is undefined, and the
    // other one keeps the "timeout" it already had.
    QCOMPARE(eval(c, QStringLiteral("[String(__out.aborted), __out.late]"), w), QStringLiteral("[\"undefined\",\"timeout\"]"));
}

// Runs the bridge text a second time over the one already installed. The functions must stay the
// very same objects, since replacing them would cut off scripts that hold on to the first ones.
void PageScriptsTest::bridgeInstallsOnce()
{
    BrowserTab *tab = openTab(m_server.url("/gm.html"));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("typeof window.__makeGM")), QStringLiteral("\"function\""), 10000);
    // The functions are kept by reference, so the later comparison is by identity. A fresh copy
    // with the same text would not pass.
    eval(c, QStringLiteral("window.__first = [window.__makeGM, window.__makeExtChrome, window.__cvRequest]; true"));
    // The added line gives the evaluation a plain result. It begins with a line break so that a
    // line comment at the end of the bridge text could not swallow it.
    eval(c, UserScriptService::buildGMBridge() + QStringLiteral("\ntrue;"));
    // A script of this world can replace none of the three either.
    eval(c, QStringLiteral("try { window.__makeGM = function(){}; } catch (e) {} true"));
    QCOMPARE(eval(c, QStringLiteral("window.__first[0] === window.__makeGM && window.__first[1] === window.__makeExtChrome"
                                    " && window.__first[2] === window.__cvRequest")),
             QStringLiteral("true"));
}

// Covers a frame from the markup, frames added later, a frame whose path is left alone and a frame
// of another origin. Because the mark is a counter, "1" proves both that the entry ran and that it
// did not run twice.
void PageScriptsTest::allFramesReachesSameOriginFramesOnce()
{
    BrowserTab *tab = openTab(m_server.url("/frames.html"));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    // Reads the counter from the frame's document through its element. For a frame of another
    // origin the browser gives no document, the access throws, and the result is "unreadable"; a
    // readable frame without a mark gives "null".
    const QString frameMark = QStringLiteral("(function(){var f=document.getElementById('%1');"
                                             "try{return String(f.contentDocument.documentElement.getAttribute('data-cv-frame'));}"
                                             "catch(e){return 'unreadable';}})()");
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, frameMark.arg(QStringLiteral("early"))), QStringLiteral("\"1\""), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("String(document.getElementById('early').contentDocument"
                                                     ".documentElement.getAttribute('data-cv-odd'))")),
                              QStringLiteral("\"1\""), 10000);
    const QString add = QStringLiteral("(function(){var f=document.createElement('iframe');f.id='%1';f.src='%2';"
                                       "document.body.appendChild(f);return true;})()");
    eval(c, add.arg(QStringLiteral("late"), QStringLiteral("/child.html")));
    eval(c, add.arg(QStringLiteral("challenge"), QStringLiteral("/cdn-cgi/challenge-platform/frame")));
    eval(c, add.arg(QStringLiteral("foreign"), QStringLiteral("http://localhost:%1/child.html").arg(m_server.serverPort())));
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, frameMark.arg(QStringLiteral("late"))), QStringLiteral("\"1\""), 10000);
    // Waits until this frame's document is complete. Otherwise the "null" expected at the end
    // might just mean that the frame had not loaded yet.
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("document.getElementById('challenge').contentDocument.readyState")),
                              QStringLiteral("\"complete\""), 10000);
    // More changes to the page sweep again, and nothing runs twice in one frame.
    eval(c, QStringLiteral("document.body.appendChild(document.createElement('div')); true"));
    // Takes one frame away and puts a new one in. The mark in late2 then shows that a sweep ran
    // after these changes, which gives the "1" still expected in the early frame its meaning.
    eval(c, QStringLiteral("document.getElementById('late').remove(); true"));
    eval(c, add.arg(QStringLiteral("late2"), QStringLiteral("/child.html")));
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, frameMark.arg(QStringLiteral("late2"))), QStringLiteral("\"1\""), 10000);
    QCOMPARE(eval(c, frameMark.arg(QStringLiteral("early"))), QStringLiteral("\"1\""));
    QCOMPARE(eval(c, frameMark.arg(QStringLiteral("challenge"))), QStringLiteral("\"null\""));
    QCOMPARE(eval(c, frameMark.arg(QStringLiteral("foreign"))), QStringLiteral("\"unreadable\""));
}

// The replicator runs an entry in a frame through this world's evaluation only: a frame where it
// is refused (here the frame's Function and eval of this world throw, as in a frame whose policies
// lock them) gets no entry and no bridge, and nothing of the entry (its token least of all) shows in
// the frame's own world.
void PageScriptsTest::frameRefusingEvaluationGetsNothing()
{
    // This page starts without frames, so the test can add its own and prepare it before an entry
    // is run in it.
    BrowserTab *tab = openTab(m_server.url("/frames-late.html"));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    // The page's own document matches /frames* as well, so its mark shows that the entry has run
    // here and that its world exists before it is looked up.
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("document.documentElement.getAttribute('data-cv-frame')")), QStringLiteral("\"1\""),
                              10000);
    // The frame's evaluation is refused (in the world of the script meant for it) before the
    // replicator's own wait for its document ends.
    const ScriptWorld frames = worldOfScript(c, QStringLiteral("t_frames"));
    // The load listener puts getters on the frame's window which throw as soon as Function or eval
    // is read. __locked is set last, so seeing it means that both getters are in place. This is
    // done in the entry's world because a window's script globals differ from world to world.
    eval(c, QStringLiteral("(function(){var f=document.createElement('iframe');f.id='strict';f.src='/child.html';"
                           "f.addEventListener('load', function(){ var w = f.contentWindow;"
                           " ['Function', 'eval'].forEach(function(k){ Object.defineProperty(w, k, {configurable: true,"
                           "  get: function(){ throw new Error('refused'); }}); }); w.__locked = true; });"
                           "document.body.appendChild(f); return true;})()"),
         frames);
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("String(document.getElementById('strict').contentWindow.__locked)"), frames),
                              QStringLiteral("\"true\""), 10000);
    // Waits for the flag this entry leaves on the frame's window. Without it, the missing mark and
    // bridge below could also mean that the frame had not been dealt with yet.
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("String(document.getElementById('strict').contentWindow.__cvInj_t_frames)"), frames),
                              QStringLiteral("\"true\""), 10000);
    // Collects the mark, the types of the names a leak would show up under, and a search through
    // the frame's markup, all in one evaluation. The mark is turned into text, so its absence
    // reads "null".
    const QString frame = QStringLiteral("(function(){var w=document.getElementById('strict').contentWindow;"
                                         "return [String(w.document.documentElement.getAttribute('data-cv-frame')), typeof w.__cvPieceToken,"
                                         " typeof w.__cvTok, typeof w.__makeGM, typeof w.__makeExtChrome,"
                                         " w.document.documentElement.outerHTML.indexOf('__cvPieceToken') >= 0];})()");
    // Nothing in the frame's page world, nor in its document...
    QCOMPARE(eval(c, frame, ScriptWorld::Main),
             QStringLiteral("[\"null\",\"undefined\",\"undefined\",\"undefined\",\"undefined\",false]"));
    // ...and no bridge in the script's world's view of the frame either.
    QCOMPARE(eval(c, QStringLiteral("(function(){var w=document.getElementById('strict').contentWindow;"
                                    "return [typeof w.__makeGM, typeof w.__makeExtChrome, typeof w.__cvRequest];})()"),
                  frames),
             QStringLiteral("[\"undefined\",\"undefined\",\"undefined\"]"));
}

// Takes the part of the app towards a content script's chrome object: it reads what the object
// posts and answers by hand. One object is used throughout for storage, tab messages and ports,
// with the message list cleared in between.
void PageScriptsTest::contentScriptRequests()
{
    BrowserTab *tab = openTab(m_server.url("/p.html"));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("typeof window.__makeExtChrome")), QStringLiteral("\"function\""), 10000);
    m_extMessages.clear();
    // Storage calls of a content script name its extension and carry its token.
    eval(c, QStringLiteral("window.__ext = window.__makeExtChrome('abcdefghijklmnopabcdefghijklmnop', 'Ext', '', '', '', 'tok1');"
                           "__ext.storage.local.get(['k']).then(function(v){ window.__got = JSON.stringify(v); }); true"));
    // At least two, because making the object posts a request for the extension's messages in
    // addition to the storage call. The loop then picks the storage request by its action,
    // whatever its place in the list.
    QTRY_COMPARE_WITH_TIMEOUT(m_extMessages.size() >= 2, true, 10000);
    QJsonObject get;
    for (const QJsonObject &m : std::as_const(m_extMessages)) {
        if (m.value(u"action").toString() == QLatin1StringView("storageGet"))
            get = m;
    }
    QCOMPARE(get.value(u"extId").toString(), QStringLiteral("abcdefghijklmnopabcdefghijklmnop"));
    QCOMPARE(get.value(u"area").toString(), QStringLiteral("local"));
    QCOMPARE(get.value(u"keys").toArray(), QJsonArray{QStringLiteral("k")});
    QCOMPARE(get.value(u"token").toString(), QStringLiteral("tok1"));
    // The reqId ties the answer to the waiting promise. With {values: {k: 7}} the promise yields
    // the inner object, {"k":7}.
    eval(c, QStringLiteral("__cvExtBridgeReply(%1, {values: {k: 7}}); true").arg(get.value(u"reqId").toInt()));
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("window.__got || ''")), QStringLiteral("\"{\\\"k\\\":7}\""), 10000);

    // A message sent to the tab reaches the content script's listener; its answer goes back with the correlation id.
    m_extMessages.clear();
    // The counter goes up only for the sender id that the page's posed message carries. The
    // genuine message sent further down has the sender "bg", so it leaves the counter at 0.
    eval(c, QStringLiteral("window.__pageSaw = 0; __ext.runtime.onMessage.addListener(function(m, s, reply){"
                           " if (s.id === 'abcdefghijklmnopabcdefghijklmnop') window.__pageSaw++; reply({echo: m.x, from: s.id}); }); true"));
    // The page's own world poses as the extension: its window message reaches no listener, and
    // nothing is posted back to the page's window.
    eval(c, QStringLiteral("window.__answersSeen = 0; window.addEventListener('message', function(e){"
                           " if (e.data && (e.data.__cvTabsReply || e.data.__cvExtReply)) window.__answersSeen++; });"
                           "window.postMessage({__cvTabsMsg: true, __cvExtMsg: true, message: {x: 6},"
                           " sender: {id: 'abcdefghijklmnopabcdefghijklmnop'}, targetExtId: 'abcdefghijklmnopabcdefghijklmnop',"
                           " cvCorrelationId: 'forged', reqId: 8}, '*'); 'posted'"),
         ScriptWorld::Main);
    // This is the way in for the app's messages. targetExtId chooses the extension whose listeners
    // hear it, and cvCorrelationId has to come back unchanged with the reply.
    eval(c, QStringLiteral("__cvDeliverExtMsg({__cvExtMsg: true, message: {x: 5}, sender: {id: 'bg'},"
                           " targetExtId: 'abcdefghijklmnopabcdefghijklmnop', cvCorrelationId: 'c1', reqId: 9}); true"));
    // Exactly one reply is expected. An answer to the page's posed message would make it two, and
    // being first it would also carry "forged" in place of "c1".
    QTRY_COMPARE_WITH_TIMEOUT(m_extMessages.size(), 1, 10000);
    // The page's message was posted before the runtime's, so it would have been answered first.
    QCOMPARE(eval(c, QStringLiteral("window.__pageSaw")), QStringLiteral("0"));
    QCOMPARE(eval(c, QStringLiteral("window.__answersSeen"), ScriptWorld::Main), QStringLiteral("0"));
    QCOMPARE(m_extMessages.at(0).value(u"action").toString(), QStringLiteral("contentReply"));
    QCOMPARE(m_extMessages.at(0).value(u"cvCorrelationId").toString(), QStringLiteral("c1"));
    QCOMPARE(m_extMessages.at(0).value(u"reply").toObject(), (QJsonObject{{QStringLiteral("echo"), 5}, {QStringLiteral("from"), QStringLiteral("bg")}}));
    // Ports: connecting posts its id, and what the runtime delivers on it reaches the port.
    m_extMessages.clear();
    // The port's id is made on the page's side and becomes known through the connect message, so
    // the test has to read it there before it can deliver anything.
    eval(c, QStringLiteral("window.__port = __ext.runtime.connect({name: 'chan'}); window.__portGot = [];"
                           "__port.onMessage.addListener(function(m){ __portGot.push(m); }); true"));
    QTRY_COMPARE_WITH_TIMEOUT(m_extMessages.size(), 1, 10000);
    const QJsonObject connect = m_extMessages.at(0);
    QCOMPARE(connect.value(u"action").toString(), QStringLiteral("portConnect"));
    QCOMPARE(connect.value(u"name").toString(), QStringLiteral("chan"));
    QCOMPARE(connect.value(u"token").toString(), QStringLiteral("tok1"));
    // Two deliveries, one to the real port and one to an id nobody has. The second must be dropped
    // without disturbing the first, which leaves just {n: 1}.
    eval(c, QStringLiteral("__cvReceivePortMessage('%1', {n: 1}); __cvReceivePortMessage('p_other', {n: 2}); true")
                .arg(connect.value(u"portId").toString()));
    QCOMPARE(eval(c, QStringLiteral("JSON.stringify(__portGot)")), QStringLiteral("\"[{\\\"n\\\":1}]\""));

    // Chains of members that do not exist end in harmless fallbacks.
    QCOMPARE(eval(c, QStringLiteral("window.__cb = false; chrome.nothing.deeper.set(1, function(){ window.__cb = true; });"
                                    "['a' + chrome.missing.member + 'b', __ext.nothing.here.toString()]")),
             QStringLiteral("[\"ab\",\"\"]"));
    QCOMPARE(eval(c, QStringLiteral("window.__cb")), QStringLiteral("true"));

    // With 128 waiting, the oldest is answered with null to make room.
    eval(c, QStringLiteral("window.__answers = []; for (var i = 0; i < 129; i++) (function(i){ __cvRequest('queryTabs', {}).then("
                           "function(v){ __answers.push([i, v]); }); })(i); true"));
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("JSON.stringify(__answers)")), QStringLiteral("\"[[0,null]]\""), 10000);
}

// A hostile script of the same world (a user script) sets every trap it can before the victim
// extension's content script makes its object: it takes neither the token nor the reply, and the
// victim's runtime messages still reach the victim.
void PageScriptsTest::hostileNeighbourTakesNothing()
{
    BrowserTab *tab = openTab(m_server.url("/p.html"));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("typeof window.__makeExtChrome")), QStringLiteral("\"function\""), 10000);
    // The expected id, passed to the object's factory and later used as the target of the message.
    const QString victim = QStringLiteral("abcdefghijklmnopabcdefghijklmnop");
    // steal() notes a trap's name when the text it saw holds the token or the word "secret".
    // JSON.stringify is saved first so that the traps can use it without setting themselves off.
    // Most traps have a try block of their own, since assigning to a locked name may throw and the
    // rest must still be set.
    eval(c, QStringLiteral(
                "window.__stolen = []; var steal = function (what, text) { if (/VICTIM-TOKEN|secret/.test(String(text))) __stolen.push(what); };"
                "var realStringify = JSON.stringify;"
                "try { JSON.stringify = function () { var t = realStringify.apply(JSON, arguments); steal('stringify', t); return t; }; } catch (e) {}"
                "try { var b = window.CorvaneExtBridge; window.CorvaneExtBridge = { postMessage: function (m) { steal('channel', m); b.postMessage(m); } }; } catch (e) {}"
                "try { var r = window.__cvExtBridgeReply; window.__cvExtBridgeReply = function (id, p) { steal('reply', realStringify(p)); return r(id, p); }; } catch (e) {}"
                "try { Object.defineProperty(window, '__cvExtBridgeReply', { value: function (id, p) { steal('reply', realStringify(p)); } }); } catch (e) {}"
                "['token', 'id', 'reqId', 'action'].forEach(function (k) { try { Object.defineProperty(Object.prototype, k, { configurable: true,"
                "  set: function (v) { try { steal('setter ' + k, realStringify(this) + String(v)); } catch (e) {}"
                "    Object.defineProperty(this, k, { value: v, writable: true, enumerable: true, configurable: true }); } }); } catch (e) {} });"
                "try { Object.defineProperty(Object.prototype, 'toJSON', { configurable: true, writable: true,"
                "  value: function () { steal('toJSON', String(Object.getOwnPropertyDescriptor(this, 'token') ? this.token : '')); return this; } }); } catch (e) {}"
                "var realPush = Array.prototype.push;"
                "Array.prototype.push = function () { try { steal('push', realStringify(Array.prototype.slice.call(arguments))); } catch (e) {} return realPush.apply(this, arguments); };"
                "try { window.__cvPendingExtReqs = new Proxy({}, { set: function (t, k, v) { steal('pending', 'secret'); t[k] = v; return true; } }); } catch (e) {}"
                "try { window.__cvExtRuntimeRegistries = { push: function (reg) { steal('registry', 'secret'); }, forEach: function () {} }; } catch (e) {}"
                "true"));
    m_extMessages.clear();
    // Has to come after the traps. An object made earlier would have done its first work
    // undisturbed, and the test would show nothing.
    eval(c, QStringLiteral("window.__v = window.__makeExtChrome('%1', 'Victim', '', '', '', 'VICTIM-TOKEN-0001');"
                           "__v.runtime.onMessage.addListener(function (m) { window.__victimHeard = m.x; });"
                           "__v.storage.local.get(['k']).then(function (v) { window.__victimGot = v.k; }); true")
                .arg(victim));
    QJsonObject get;
    // The condition is evaluated again until it holds, and the matching message is copied to get
    // on the way. Other messages may come before the storage request, so the search goes by
    // action.
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(m_extMessages.cbegin(), m_extMessages.cend(), [&get](const QJsonObject &m) {
                                 if (m.value(u"action").toString() != QLatin1StringView("storageGet"))
                                     return false;
                                 get = m;
                                 return true;
                             }),
                             10000);
    // The token has to reach the app whole as well. A bridge that protected it by sending nothing
    // would not pass.
    QCOMPARE(get.value(u"token").toString(), QStringLiteral("VICTIM-TOKEN-0001"));
    QCOMPARE(get.value(u"extId").toString(), victim);
    // The app answers through the one reply function there is.
    eval(c, QStringLiteral("__cvExtBridgeReply(%1, {values: {k: 'secret-value'}}); true").arg(get.value(u"reqId").toInt()));
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("window.__victimGot || ''")), QStringLiteral("\"secret-value\""), 10000);
    eval(c, QStringLiteral("__cvDeliverExtMsg({__cvExtMsg: true, message: {x: 4}, targetExtId: '%1', reqId: 2}); true").arg(victim));
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("window.__victimHeard || 0")), QStringLiteral("4"), 10000);
    // The page's push is put back before the result is read, so that the reading itself sets off
    // no trap, and the saved stringify is used for the same reason. The list comes back as a
    // string, hence the quotes around the empty brackets.
    QCOMPARE(eval(c, QStringLiteral("Array.prototype.push = realPush; realStringify(__stolen)")),
             QStringLiteral("\"[]\""));
}

// Follows the runtime part of the chrome object: which extension the global runtime speaks for,
// how a document announces itself, and how the id from that announcement is put on later messages.
void PageScriptsTest::contentScriptRuntime()
{
    BrowserTab *tab = openTab(m_server.url("/p.html"));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("typeof window.__makeExtChrome")), QStringLiteral("\"function\""), 10000);
    const QString idA = QStringLiteral("abcdefghijklmnopabcdefghijklmnop");
    const QString idB = QStringLiteral("ponmlkjihgfedcbaponmlkjihgfedcba");
    // The page's global runtime takes the id and addresses of the extension whose object was made
    // last; its own manifest (the bridge's, without a name: no extension pages' API is in a
    // script world) stays, and a runtime without one gets the extension's.
    eval(c, QStringLiteral("window.__ext = window.__makeExtChrome('%1', 'Ext A', '', '', '', 'tok2'); true").arg(idA));
    // The manifest exists but has no name, and an undefined array element becomes null in JSON.
    // The other values carry the id given to the factory, on the global objects and on the object
    // itself.
    QCOMPARE(eval(c, QStringLiteral("[chrome.runtime.id, chrome.runtime.getURL('/a/b.js'), __ext.runtime.getURL('/a/b.js'),"
                                    " browser.runtime.id, chrome.runtime.getManifest().name]")),
             QStringLiteral("[\"%1\",\"chrome-extension://%1/a/b.js\",\"chrome-extension://%1/a/b.js\",\"%1\",null]").arg(idA));
    // Takes the manifest function away and puts in a browser object that has a runtime with just
    // an id. After the second object is made, chrome.runtime has a manifest again, while
    // browser.runtime gets the id and the address function but no manifest.
    eval(c, QStringLiteral("delete chrome.runtime.getManifest; window.browser = {runtime: {id: 'page'}};"
                           "window.__makeExtChrome('%1', 'Ext B', '', '', '', 'tok3'); true")
                .arg(idB));
    QCOMPARE(eval(c, QStringLiteral("[chrome.runtime.id, chrome.runtime.getManifest().name, browser.runtime.id,"
                                    " browser.runtime.getURL('x'), typeof browser.runtime.getManifest]")),
             QStringLiteral("[\"%1\",\"Ext B\",\"%1\",\"chrome-extension://%1/x\",\"undefined\"]").arg(idB));

    // A document's connect message names its document for the registry and goes a second time 2 s
    // later, whose answer is ignored; other messages go once.
    m_extMessages.clear();
    // One message uses a callback and the other the returned promise, so both ways of getting an
    // answer are covered. __ext still belongs to the first extension, although the global runtime
    // now carries the second one's id.
    eval(c, QStringLiteral("window.__answers = [];"
                           "__ext.runtime.sendMessage({type: 'cs-bg-document-connect', scriptId: 'doc-7'}, function(v){ __answers.push(v); });"
                           "__ext.runtime.sendMessage('%1', {type: 'other'}).then(function(v){ __answers.push(v); }); true")
                .arg(idA));
    // Picks the runtime messages of one type out of what has arrived so far, in order. The list is
    // built anew at each call, so it can be used inside a repeated comparison.
    const auto sends = [this](const QString &type) {
        QList<QJsonObject> out;
        for (const QJsonObject &m : std::as_const(m_extMessages)) {
            if (m.value(u"action").toString() == QLatin1StringView("runtimeSendMessage")
                && m.value(u"msg").toObject().value(u"type").toString() == type)
                out.append(m);
        }
        return out;
    };
    // The message of type "other" was sent second, so once it is here the connect message is too.
    // At this point there is one of each, as the repeat comes about 2 s later.
    QTRY_COMPARE_WITH_TIMEOUT(sends(QStringLiteral("other")).size(), 1, 10000);
    QCOMPARE(sends(QStringLiteral("cs-bg-document-connect")).size(), 1);
    const QJsonObject first = sends(QStringLiteral("cs-bg-document-connect")).at(0);
    QCOMPARE(first.value(u"from").toString(), QStringLiteral("content"));
    QCOMPARE(first.value(u"senderUrl").toString(), m_server.url("/p.html").toString());
    QCOMPARE(first.value(u"extId").toString(), idA);
    QCOMPARE(first.value(u"token").toString(), QStringLiteral("tok2"));
    // The first answer carries a reply and the second is empty, so the answers become "hello" and
    // null: an undefined value turns into null when the array is written as JSON.
    eval(c, QStringLiteral("__cvExtBridgeReply(%1, {reply: 'hello'}); __cvExtBridgeReply(%2, {}); true")
                .arg(first.value(u"reqId").toInt())
                .arg(sends(QStringLiteral("other")).at(0).value(u"reqId").toInt()));
    // The repeat has the same content but a new reqId, so the two can be answered separately. The
    // answer to it must not reach the callback a second time, which the unchanged list of answers
    // shows.
    QTRY_COMPARE_WITH_TIMEOUT(sends(QStringLiteral("cs-bg-document-connect")).size(), 2, 10000);
    const QJsonObject again = sends(QStringLiteral("cs-bg-document-connect")).at(1);
    QCOMPARE(again.value(u"msg"), first.value(u"msg"));
    QVERIFY(again.value(u"reqId") != first.value(u"reqId"));
    eval(c, QStringLiteral("__cvExtBridgeReply(%1, {reply: 'again'}); true").arg(again.value(u"reqId").toInt()));
    QCOMPARE(eval(c, QStringLiteral("JSON.stringify(__answers)")), QStringLiteral("\"[\\\"hello\\\",null]\""));
    QCOMPARE(sends(QStringLiteral("other")).size(), 1);
    // A message to the tab naming a script reaches this extension's listener with its document's id.
    eval(c, QStringLiteral("__ext.runtime.onMessage.addListener(function(m){ window.__scriptSeen = m.scriptId; });"
                           "__cvDeliverExtMsg({__cvExtMsg: true, message: {scriptId: 'from-bg'}, targetExtId: '%1', reqId: 3}); true")
                .arg(idA));
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("window.__scriptSeen || ''")), QStringLiteral("\"doc-7\""), 10000);
}

void PageScriptsTest::runtimeMessageWaitsForTheAddress()
{
    // A document without its address yet: the blank page, given the bridge by the test.
    BrowserTab *tab = openTab(QUrl(QStringLiteral("about:blank")));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    eval(c, UserScriptService::buildGMBridge() + QStringLiteral("\ntrue;"));
    QCOMPARE(eval(c, QStringLiteral("[location.href, typeof CorvaneExtBridge]")), QStringLiteral("[\"about:blank\",\"object\"]"));
    // One line of text per message, made of the action, the value n and the sender's address with
    // spaces between. Missing parts stay empty, so a message without the last two ends in two
    // spaces, as in "marker  ".
    const auto actions = [this] {
        QStringList out;
        for (const QJsonObject &m : std::as_const(m_extMessages))
            out.append(m.value(u"action").toString() + u' ' + m.value(u"msg").toObject().value(u"n").toString() + u' '
                       + m.value(u"senderUrl").toString());
        return out;
    };
    // The message waits while the page has no address (a marker posted 350 ms later comes first)
    // and goes when the address is there.
    const QString marked = QStringLiteral("__ext.runtime.sendMessage({n: '%1'});"
                                          "setTimeout(function(){ CorvaneExtBridge.postMessage(JSON.stringify({action: 'marker'})); }, 350); true");
    eval(c, QStringLiteral("window.__ext = window.__makeExtChrome('abcdefghijklmnopabcdefghijklmnop', 'E', '', '', '', 'tok4'); true"));
    // Making the object posts this one request. It is waited for and cleared, so that the first
    // message seen afterwards is the marker.
    QTRY_COMPARE_WITH_TIMEOUT(actions(), QStringList{QStringLiteral("i18nMessages  ")}, 10000);
    m_extMessages.clear();
    eval(c, marked.arg(QStringLiteral("a")));
    QTRY_COMPARE_WITH_TIMEOUT(m_extMessages.size(), 1, 10000);
    // The fragment is enough to give the page an address. The message then goes out with
    // about:blank#there as its sender, so the address is read when it is sent and not when
    // sendMessage was called.
    eval(c, QStringLiteral("history.replaceState(null, '', '#there'); true"));
    QTRY_COMPARE_WITH_TIMEOUT(actions(), (QStringList{QStringLiteral("marker  "), QStringLiteral("runtimeSendMessage a about:blank#there")}), 10000);
    // Without an address it goes anyway after about 2.5 s.
    m_extMessages.clear();
    // Sets the address back to the bare blank page, which brings the wait back. Nothing changes it
    // this time, so the message has to leave through the time limit, still after the marker.
    eval(c, QStringLiteral("history.replaceState(null, '', 'about:blank'); ") + marked.arg(QStringLiteral("b")));
    QTRY_COMPARE_WITH_TIMEOUT(actions(), (QStringList{QStringLiteral("marker  "), QStringLiteral("runtimeSendMessage b about:blank")}), 10000);
}

void PageScriptsTest::pageLevelStubs()
{
    // A sign-in page gets no bridge of its own: the test gives it one over a chrome object of the
    // page's making, with a storage area that cannot store and a namespace of its own.
    BrowserTab *tab = openTab(m_server.url("/login"));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    // Confirms the starting point: with a bridge already there, the chrome object made below would
    // not be the one it builds on.
    QCOMPARE(eval(c, QStringLiteral("typeof window.__makeExtChrome")), QStringLiteral("\"undefined\""));
    // Prepares three things for later: a key without the prefix that clear() must spare, a
    // prefixed key whose text is not valid JSON, and a management function of the page's own that
    // has to survive. It must run before the bridge, which fills in what the chrome object lacks.
    eval(c, QStringLiteral("localStorage.clear(); localStorage.setItem('keep', '1'); localStorage.setItem('__cext_local_bad', '{no json');"
                           "window.chrome = {storage: {local: {get: function(){}}},"
                           " management: {getSelf: function(){ return Promise.resolve('mine'); }}}; true"));
    eval(c, UserScriptService::buildGMBridge() + QStringLiteral("\ntrue;"));

    // The area goes to the page's storage under its prefix, with old and new values for listeners.
    eval(c, QStringLiteral("window.__changes = []; chrome.storage.local.onChanged.addListener(function(ch, area){ __changes.push([ch, area]); });"
                           "chrome.storage.local.set({a: 1}); chrome.storage.local.set({a: {n: 5}});"
                           "chrome.storage.local.get({a: 0, b: 2, bad: 0}).then(function(v){ window.__stored = v; }); true"));
    // The stored object wins over its default, b falls back to 2, and the text that cannot be
    // parsed comes back as it is. The last part is the raw entry in localStorage, which holds JSON
    // text and so is escaped once more here.
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("JSON.stringify([__stored, __changes, localStorage.getItem('__cext_local_a')])")),
                              QStringLiteral("\"[{\\\"a\\\":{\\\"n\\\":5},\\\"b\\\":2,\\\"bad\\\":\\\"{no json\\\"},"
                                             "[[{\\\"a\\\":{\\\"newValue\\\":1}},\\\"local\\\"],[{\\\"a\\\":{\\\"oldValue\\\":1,\\\"newValue\\\":{\\\"n\\\":5}}},\\\"local\\\"]],"
                                             "\\\"{\\\\\\\"n\\\\\\\":5}\\\"]\""),
                              10000);
    // Just the keys with the area's prefix go. One key is left, "keep", because the page shares
    // this storage with the area.
    eval(c, QStringLiteral("chrome.storage.local.clear(); true"));
    QCOMPARE(eval(c, QStringLiteral("[localStorage.length, localStorage.getItem('keep')]")), QStringLiteral("[1,\"1\"]"));

    // Runtime messages of the page reach its own listeners, answered now or later.
    eval(c, QStringLiteral("chrome.runtime.onMessage.addListener(function(m, s, reply){"
                           " if (m.later) { setTimeout(function(){ reply({echo: m.later, from: s.id}); }, 0); return true; }"
                           " if (m.now) return 'now'; });"
                           "Promise.all([chrome.runtime.sendMessage({later: 1}), chrome.runtime.sendMessage({now: 1}),"
                           " chrome.runtime.sendMessage({other: 1})]).then(function(v){ window.__replies = v; }); true"));
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("JSON.stringify(window.__replies || null)")),
                              QStringLiteral("\"[{\\\"echo\\\":1,\\\"from\\\":\\\"corvane-content\\\"},\\\"now\\\",null]\""), 10000);

    // Namespaces the page lacks answer as settings nobody may change; its own stays. A content
    // script's object finds them too.
    eval(c, QStringLiteral("window.__ext = window.__makeExtChrome('abcdefghijklmnopabcdefghijklmnop', 'E', '', '', '', 't');"
                           "Promise.all([chrome.management.getSelf(), __ext.management.getSelf(),"
                           " chrome.privacy.network.webRTCIPHandlingPolicy.get({}), __ext.contentSettings.javascript.get({}),"
                           " chrome.windows.getCurrent(), chrome.idle.queryState(60), chrome.notifications.create('n1', {}),"
                           " chrome.fontSettings.getDefaultFontSize(), chrome.webNavigation.getAllFrames({}),"
                           " __ext.declarativeNetRequest.isRegexSupported({regex: 'a'}),"
                           " [__ext.declarativeNetRequest.MAX_NUMBER_OF_REGEX_RULES, chrome.declarativeNetRequest.SESSION_RULESET_ID],"
                           " [chrome.action === chrome.browserAction, chrome.contextMenus.create({})]])"
                           ".then(function(v){ window.__ns = v; }); true"));
    // The values stand in the order of the calls above. "mine" twice shows that the page's own
    // management function is kept and is also reached through the content script's object.
    QTRY_COMPARE_WITH_TIMEOUT(
        eval(c, QStringLiteral("JSON.stringify(window.__ns || null)")),
        QStringLiteral("\"[\\\"mine\\\",\\\"mine\\\",{\\\"levelOfControl\\\":\\\"controllable_by_this_extension\\\"},{\\\"setting\\\":\\\"allow\\\"},"
                       "{\\\"id\\\":1,\\\"focused\\\":true,\\\"type\\\":\\\"normal\\\",\\\"state\\\":\\\"normal\\\"},\\\"active\\\",\\\"n1\\\","
                       "{\\\"pixelSize\\\":16,\\\"levelOfControl\\\":\\\"controllable_by_this_extension\\\"},[],{\\\"isSupported\\\":true},"
                       "[1000,\\\"_session\\\"],[true,0]]\""),
        10000);

    // An extension page's messages when it has them, else the key.
    QCOMPARE(eval(c, QStringLiteral("var k1 = chrome.i18n.getMessage('hi', ['x']);"
                                    "window.__cvExtI18nMessages = {hi: {message: 'Hi $1'}}; [k1, chrome.i18n.getMessage('hi', ['x'])]")),
             QStringLiteral("[\"hi\",\"Hi x\"]"));
}

// Runs the extension pages' API on a page of an extension's own origin and checks which calls are
// answered inside the page and which go to the app. pagesLeftAlone() shows that user scripts do
// not run at this origin, so the test puts in the bridge and the shim itself.
void PageScriptsTest::extensionPageShim()
{
    BrowserTab *tab = openTab(QUrl(QStringLiteral("http://abcdefghijklmnopabcdefghijklmnop.localhost:%1/p.html").arg(m_server.serverPort())));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    const QString shim = UserScriptService::kExtensionChromeShim() + QStringLiteral("\ntrue;");
    // Set before the bridge and the shim run, so that they find the seed already there.
    eval(c, QStringLiteral("window.__cvExtStorageSeed = {local: {seeded: 5}}; true"));
    eval(c, UserScriptService::buildGMBridge() + QStringLiteral("\ntrue;"));
    eval(c, shim);
    // No id was handed over, so it must have come from the page's address, whose first host label
    // it is.
    QCOMPARE(eval(c, QStringLiteral("chrome.runtime.id")), QStringLiteral("\"abcdefghijklmnopabcdefghijklmnop\""));
    eval(c, QStringLiteral("chrome.runtime.onMessage.addListener(function(m, s, reply){ if (m && m.ping) reply('pong'); }); true"));
    // A second run keeps the background listener.
    eval(c, shim);
    // The message goes in as JSON text and the answer comes out as JSON text too, so the reply
    // pong has quotes of its own inside the quotes of the result. The listener was added before
    // the shim's second run, so this reply shows that the run did not drop it.
    eval(c, QStringLiteral("__cvaDispatchMessage(JSON.stringify({ping: 1}), null).then(function(v){ window.__pong = v; }); true"));
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("window.__pong || ''")), QStringLiteral("\"\\\"pong\\\"\""), 10000);
    // Seeded storage and probe messages are answered here.
    eval(c, QStringLiteral("chrome.storage.local.get('seeded').then(function(v){ window.__seeded = JSON.stringify(v); });"
                           "chrome.runtime.sendMessage({method: 'prepare'}).then(function(v){ window.__probe = v && v.ok; }); true"));
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("window.__seeded || ''")), QStringLiteral("\"{\\\"seeded\\\":5}\""), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("window.__probe === true")), QStringLiteral("true"), 10000);
    // Both calls above have been answered by now, so a message to the app on their account would
    // already be in the list.
    for (const QJsonObject &m : std::as_const(m_extMessages)) {
        QVERIFY2(m.value(u"action").toString() != QLatin1StringView("runtimeSendMessage"), "the probe never leaves the page");
        QVERIFY2(m.value(u"action").toString() != QLatin1StringView("storageGet") || m.value(u"area").toString() != QLatin1StringView("local"),
                 "the seeded area asks nothing");
    }
    // A reply reaches its request whichever of the two request functions sent it.
    m_extMessages.clear();
    // The key is not in the seed, so this read does have to ask the app. It goes out through the
    // shim, and queryTabs goes out through the bridge.
    eval(c, QStringLiteral("chrome.storage.local.get('missing').then(function(v){ window.__shimGot = JSON.stringify(v); });"
                           "__cvRequest('queryTabs', {}).then(function(v){ window.__bridgeGot = JSON.stringify(v); }); true"));
    // Counts just the two requests in question, so that other messages the page may post do not
    // upset the wait.
    const auto asked = [this] {
        return std::count_if(m_extMessages.cbegin(), m_extMessages.cend(), [](const QJsonObject &m) {
            return m.value(u"action").toString() == QLatin1StringView("queryTabs")
                   || (m.value(u"action").toString() == QLatin1StringView("storageGet") && m.value(u"area").toString() == QLatin1StringView("local"));
        });
    };
    QTRY_COMPARE_WITH_TIMEOUT(asked(), 2, 10000);
    // Every recorded request gets the same answer, holding the parts for both. The shim takes the
    // values out of it, while the bridge's request yields the whole object, which tells the two
    // apart below.
    for (const QJsonObject &m : std::as_const(m_extMessages))
        eval(c, QStringLiteral("__cvExtBridgeReply(%1, {values: {missing: 1}, tabs: []}); true").arg(m.value(u"reqId").toInt()));
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("[window.__shimGot, window.__bridgeGot]")),
                              QStringLiteral("[\"{\\\"missing\\\":1}\",\"{\\\"values\\\":{\\\"missing\\\":1},\\\"tabs\\\":[]}\"]"), 10000);
}

// Writes a small extension to disk, has its options page wrapped and opens the result as a local
// file. The page reports through its title, which is put together after loading from one piece of
// each kind: storage, messages, style and picture.
void PageScriptsTest::optionsPageThroughItsWrapper()
{
    // Below the scratch directory set up in initTestCase(). The folder's name is the extension's
    // id.
    const QString root = m_paths->extensionsDir() + QStringLiteral("/abcdefghijklmnopabcdefghijklmnop");
    QVERIFY(QDir().mkpath(root + QStringLiteral("/options/css")));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/_locales/en")));
    // The picture is three pixels wide, and the page reports its natural width. The 3 at the end
    // of the title therefore shows that the picture was really decoded; a broken one has a width
    // of 0.
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(root + QStringLiteral("/options/logo.png")));
    // True only if the file opened and every byte was written. QFile makes no directories, so the
    // folders have to exist before. The file is closed when the object goes out of scope.
    const auto write = [&root](const QString &name, const QByteArray &text) {
        QFile file(root + u'/' + name);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    QVERIFY(write(QStringLiteral("manifest.json"), R"({"name":"Opts","version":"1.0","default_locale":"en"})"));
    QVERIFY(write(QStringLiteral("_locales/en/messages.json"), R"({"hello":{"message":"Hello $1"}})"));
    QVERIFY(write(QStringLiteral("options/css/o.css"), "body{color:rgb(1, 2, 3)}"));
    // Waits for the load event, because the computed style and the picture's width are settled
    // only then. The storage call uses a callback, so the title is set in one go at the end.
    QVERIFY(write(QStringLiteral("options/opt.js"),
                  "window.addEventListener('load', function(){ chrome.storage.local.get('color', function(v){"
                  " document.title = ['ok', v.color, chrome.i18n.getMessage('hello', ['you']),"
                  " getComputedStyle(document.body).color, document.getElementById('logo').naturalWidth].join(' '); }); });"));
    // The page forbids scripts through its own policy. Its script can therefore run only if that
    // policy is not in force in the wrapped page.
    QVERIFY(write(QStringLiteral("options/options.html"),
                  "<html><head><meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'none'\">"
                  "<link rel=\"stylesheet\" href=\"css/o.css\"><title>o</title></head>"
                  "<body><img id=\"logo\" src=\"logo.png\"><script src=\"opt.js\"></script></body></html>"));
    // The message file has just been written, so what may have been cached for this folder is
    // dropped before the wrapper is made.
    UserScriptService::invalidateI18nCache(root);
    // Gives no value on failure, which is checked before the path is used. The seed holds the
    // color that the page's script asks for.
    const std::optional<QString> wrapper = UserScriptService::writeShimmedExtensionWrapper(
        root + QStringLiteral("/options/options.html"), QStringLiteral(R"({"local":{"color":"teal"}})"));
    QVERIFY(wrapper);
    BrowserTab *tab = openTab(QUrl::fromLocalFile(*wrapper));
    QVERIFY(tab);
    // Local files may not read other files here: everything the page shows came inlined.
    QTRY_COMPARE_WITH_TIMEOUT(tab->controller()->title(), QStringLiteral("ok teal Hello you rgb(1, 2, 3) 3"), 10000);
    // The storage value came from the seed and the text from the inlined messages, so the page had
    // no need to ask the app.
    QVERIFY(m_extMessages.isEmpty());
}

// Covers requests made by content scripts: header rules applied on their way out, the events
// listeners receive, and the exchange of rules in a page that is already loaded. What was really
// sent is read from the server's record of headers.
void PageScriptsTest::networkObservation()
{
    // An emulated extension's header rule, for the content scripts' world as for the page's.
    UserScript rules{.id = QStringLiteral("crx_rules"), .name = QStringLiteral("Rules")};
    // Three kinds of change in one rule: set, remove and append, where the first names no
    // operation and is expected to set. The filter "/hdr" fits both /hdr and /hdr-xhr but not
    // /plain, which serves as the case without a rule.
    rules.dnrRules = {QJsonDocument::fromJson(R"({"id":1,"action":{"type":"modifyHeaders","requestHeaders":[
        {"header":"X-Cv-Set","value":"yes"},{"header":"x-cv-drop","operation":"remove"},
        {"header":"X-Cv-Add","operation":"append","value":"two"}]},"condition":{"urlFilter":"/hdr"}})")
                          .object()};
    // The lambda holds its own copy of the rules, so it stays valid however long the runtime keeps
    // it. The compiled rules and the early bundle are dropped next, before the tab is opened, so
    // that the new page is given these rules.
    extensionRuntimeOf(m_state)->setEmulatedNetworkRuleScripts([rules] { return QList<UserScript>{rules}; });
    filtering::DnrCompiler::invalidate();
    extensionRuntimeOf(m_state)->invalidateExtensionEarlyBundle();
    for (const char *path : {"/hdr", "/hdr-xhr", "/plain", "/main"})
        m_server.setPage(path, "x");
    BrowserTab *tab = openTab(m_server.url("/p.html"));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("typeof window.__makeExtChrome")), QStringLiteral("\"function\""), 10000);
    // What the page would like the content scripts to send: its own rules, in its own world.
    eval(c, QStringLiteral("window.__cvHeaderRules = [{regex: '.*', re: /.*/, requestHeaders: [{header: 'X-Evil', value: '1'}]}]; true"),
         ScriptWorld::Main);
    // Each event is noted as name, request id, address without the origin, method, status or
    // error, and headers. The headers are lower-cased and sorted, so the comparison does not
    // depend on their order. note(k) gives a function that stores a result under k, and it is used
    // again further down.
    eval(c, QStringLiteral(
                "window.__seen = []; window.__done = {};"
                "var ext = window.__makeExtChrome('abcdefghijklmnopabcdefghijklmnop', 'N', '', '', '', 'tokN');"
                "['onBeforeRequest', 'onBeforeSendHeaders', 'onSendHeaders', 'onResponseStarted', 'onCompleted', 'onErrorOccurred']"
                ".forEach(function (n) { ext.webRequest[n].addListener(function (d) {"
                "  __seen.push([n, d.requestId, d.url.replace(location.origin, ''), d.method, d.statusCode || d.error || '',"
                "    d.requestHeaders ? d.requestHeaders.map(function (h) { return h.name.toLowerCase() + '=' + h.value; }).sort().join(';') : '']);"
                "}); });"
                "var note = function (k) { return function (v) { __done[k] = v; }; };"
                "fetch('/hdr', {method: 'post', body: 'b', headers: {'X-Cv-Drop': 'gone', 'X-Cv-Add': 'one'}})"
                "  .then(function (r) { return r.status; }).then(note('hdr'));"
                "true"));
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("__done.hdr || 0")), QStringLiteral("200"), 10000);
    // The rules rewrote the content script's request; the page's own rule never reached it.
    const QHash<QByteArray, QByteArray> sent = m_server.seenHeaders.value("/hdr");
    QCOMPARE(sent.value("x-cv-set"), QByteArray("yes"));
    QCOMPARE(sent.value("x-cv-add"), QByteArray("one, two"));
    QVERIFY(!sent.contains("x-cv-drop"));
    QVERIFY(!sent.contains("x-evil"));
    // Every event of the request, in order, with one request id.
    QCOMPARE(eval(c, QStringLiteral("JSON.stringify(__seen)")),
             QStringLiteral("\"[[\\\"onBeforeRequest\\\",\\\"1\\\",\\\"/hdr\\\",\\\"POST\\\",\\\"\\\",\\\"\\\"],"
                            "[\\\"onBeforeSendHeaders\\\",\\\"1\\\",\\\"/hdr\\\",\\\"POST\\\",\\\"\\\",\\\"x-cv-add=one, two;x-cv-set=yes\\\"],"
                            "[\\\"onSendHeaders\\\",\\\"1\\\",\\\"/hdr\\\",\\\"POST\\\",\\\"\\\",\\\"x-cv-add=one, two;x-cv-set=yes\\\"],"
                            "[\\\"onResponseStarted\\\",\\\"1\\\",\\\"/hdr\\\",\\\"POST\\\",200,\\\"\\\"],"
                            "[\\\"onCompleted\\\",\\\"1\\\",\\\"/hdr\\\",\\\"POST\\\",200,\\\"\\\"]]\""));

    // A request object's own headers go untouched where no rule applies; XMLHttpRequest headers are
    // set once, after the rules; a failed request is reported and still fails.
    eval(c, QStringLiteral(
                "__seen = [];"
                "fetch(new Request('/plain', {headers: {'X-Own': 'kept'}})).then(function (r) { return r.status; }).then(note('plain'));"
                "var x = new XMLHttpRequest(); x.open('GET', '/hdr-xhr'); x.setRequestHeader('X-Cv-Add', 'x');"
                "x.onload = function () { __done.xhr = x.status; }; x.send();"
                "fetch('http://127.0.0.1:1/none').then(note('none'), function (e) { __done.none = 'rejected'; });"
                "true"));
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("[__done.plain, __done.xhr, __done.none]")),
                              QStringLiteral("[200,200,\"rejected\"]"), 10000);
    QCOMPARE(m_server.seenHeaders.value("/plain").value("x-own"), QByteArray("kept"));
    // The script's value and the appended one appear once each. Had the headers been sent both
    // before and after the rules, XMLHttpRequest would have joined them into a longer list.
    QCOMPARE(m_server.seenHeaders.value("/hdr-xhr").value("x-cv-add"), QByteArray("x, two"));
    QCOMPARE(m_server.seenHeaders.value("/hdr-xhr").value("x-cv-set"), QByteArray("yes"));
    // The requests may end in any order, so the lines are sorted before they are compared. "Failed
    // to fetch" is Chromium's own text for a fetch that got no response.
    QTRY_COMPARE_WITH_TIMEOUT(
        eval(c, QStringLiteral("__seen.filter(function (e) { return e[0] === 'onCompleted' || e[0] === 'onErrorOccurred'; })"
                               ".map(function (e) { return e[2] + ' ' + e[4]; }).sort()")),
        QStringLiteral("[\"/hdr-xhr 200\",\"/plain 200\",\"http://127.0.0.1:1/none Failed to fetch\"]"), 10000);

    // The page's own requests are not the content scripts' to see.
    eval(c, QStringLiteral("fetch('/main').then(function () { document.documentElement.setAttribute('data-main', 'done'); }); true"),
         ScriptWorld::Main);
    // The worlds share no variables, so the page's fetch reports its end through an attribute,
    // which this world can read. Once it is there, an event for /main would already have been
    // noted.
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("document.documentElement.getAttribute('data-main')")),
                              QStringLiteral("\"done\""), 10000);
    QCOMPARE(eval(c, QStringLiteral("__seen.filter(function (e) { return e[2] === '/main'; }).length")), QStringLiteral("0"));

    // Changed rules reach the loaded page's content scripts with the next rules of the page.
    UserScript later{.id = QStringLiteral("crx_later"), .name = QStringLiteral("Later")};
    later.dnrRules = {QJsonDocument::fromJson(R"({"id":1,"action":{"type":"modifyHeaders","requestHeaders":[
        {"header":"X-Cv-Later","value":"1"}]},"condition":{"urlFilter":"/later"}})")
                          .object()};
    m_server.setPage("/later", "x");
    // Takes the place of the earlier rules and does not add to them, as the single filter "/later"
    // in the check below shows.
    extensionRuntimeOf(m_state)->setEmulatedNetworkRuleScripts([later] { return QList<UserScript>{later}; });
    filtering::DnrCompiler::invalidate();
    // Brings the page's rules up to date without a reload. The compiled ones have to be dropped
    // first, or the old set could be applied again.
    m_state->adBlocking()->applyAdBlocking(c);
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("JSON.stringify(window.__cvHeaderRules.map(function (r) { return r.regex; }))")),
                              QStringLiteral("\"[\\\"/later\\\"]\""), 10000);
    eval(c, QStringLiteral("fetch('/later').then(function (r) { return r.status; }).then(note('later')); true"));
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("__done.later || 0")), QStringLiteral("200"), 10000);
    // The server saw the new header on a request from the page loaded before the change, so the
    // listeners and the request functions already in place work with the new rules.
    QCOMPARE(m_server.seenHeaders.value("/later").value("x-cv-later"), QByteArray("1"));

    // The runtime belongs to the page state that the whole class shares, so the rules are taken
    // out and what was compiled from them is dropped. Otherwise pages opened later would still get
    // these headers.
    extensionRuntimeOf(m_state)->setEmulatedNetworkRuleScripts({});
    filtering::DnrCompiler::invalidate();
    extensionRuntimeOf(m_state)->invalidateExtensionEarlyBundle();
}

CORVANE_WEBENGINE_TEST_MAIN(PageScriptsTest)
#include "pagescriptstest.moc"
