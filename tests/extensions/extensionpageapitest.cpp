// The extension API of an extension's own page, shown in a tab over the extension server and served
// by the program's extension runtime: the promise form on browser, chrome.extension, permissions,
// links and new windows opening tabs, toolbar state, scripts run in a named tab, storage that the
// page replaces while it boots, and the namespaces every extension may touch.
#include "webview/pageserver.h"
#include "extensions/pageaccess.h"
#include "support/quiethttp.h"
#include "support/browserpageview.h"
#include "support/runtimeservices.h"
#include "support/testbrowserpage.h"
#include "webview/webenginetestmain.h"

#include "browser/browsertab.h"
#include "browser/browsinglibrary.h"
#include "browser/platformbrowserpagestate.h"
#include "extensions/extensionserver.h"
#include "extensions/extensionstorage.h"
#include "extensions/install.h"
#include "filtering/userscriptservice.h"
#include "platform/lifecycle.h"
#include "platform/memorytrim.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "support/testsupport.h"
#include "webview/webprofiles.h"
#include "webview/webviewhost.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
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
using testsupport::writeFile;

namespace {

// Two ids of 32 letters from the range a to p. The first extension has the page that most tests
// open, the second has the worker in a background page.
const QString kExt = QStringLiteral("kkkkkkkkkkkkkkkkllllllllllllllll");
const QString kExtBg = QStringLiteral("mmmmmmmmmmmmmmmmnnnnnnnnnnnnnnnn");

const QByteArray kPage = "<html><head><title>p</title></head><body>page</body></html>";

} // namespace

// One browser state, window and store serve all tests, and cleanup() only closes the tabs. Stored
// values and the background page of the second extension can therefore outlive a test, while what
// a test sets on a page's window goes with its tab.
class ExtensionPageApiTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void promiseFormOnBrowser();
    void extensionAndPermissions();
    void linksAndNewWindowsOpenTabs();
    void webPageLinksStayThePage();
    void toolbarStateSurvivesAnotherRun();
    void scriptsRunInTheNamedTab();
    void storageReplacedWhileBooting();
    void surface_data();
    void surface();
    void toolbarClickReachesTheBackground();
    void backgroundPageMessages();
    void fallbackProxy_data();
    void fallbackProxy();
    void bridgeAndShimInstallOnce();

private:
    // Opens the address in a new tab. It can answer null, so callers check it before they use the
    // controller.
    BrowserTab *openTab(const QUrl &url);
    // The address is asked for on each call, because the extension server exists only after
    // initTestCase() has run.
    BrowserTab *openExtensionPage() { return openTab(QUrl(m_extServer->urlFor(kExt, QStringLiteral("/options.html")))); }
    // Evaluates at once and answers the value as JSON text, so a string comes back with its quotes
    // and an array as [..]. It does not wait for a promise; settle() does.
    static QString eval(webview::IWebViewController *c, const QString &js, ScriptWorld world = ScriptWorld::Main);
    // The JSON text of what the expression's promise (or value) settles with, "rejected: <message>"
    // when it rejects.
    static QString settle(webview::IWebViewController *c, const QString &expression);
    // The id that the extension API gives the tab showing /p.html, or -100 when there is no such
    // tab.
    int webTabId(webview::IWebViewController *c);
    // The program's background page of the extension with the worker, once its worker ran.
    webview::IWebViewController *backgroundView();

    std::unique_ptr<platform::Paths> m_paths;
    platform::PrefsStore m_store;
    std::unique_ptr<UserScriptService> m_scripts;
    std::unique_ptr<extensions::Installed> m_extensionParts;
    // Filled in by serveExtensions together with m_extensionParts, and not deleted here.
    extensions::ExtensionServer *m_extServer = nullptr;
    // Declared before the profiles that store into it, so the folder is removed after they are
    // gone.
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
    QStringList m_openedTabs; // the address of every tab opened, in order
    // Kept from initTestCase(), because the toolbar click is handed the whole entry and not just
    // an id.
    UserScript m_bg;
};

// The order carries the set-up: the page server first, as its port goes into the extension's
// files; then the files and the stored entries; then load(), the profiles with the extension
// server, the view host, and last the browser state and its page.
void ExtensionPageApiTest::initTestCase()
{
    m_paths = std::make_unique<platform::Paths>(testsupport::makeScratchDir(QStringLiteral("extensionpageapi")));
    platform::Paths::setInstance(m_paths.get());
    platform::PrefsStore::setInstance(&m_store);
    m_scripts = std::make_unique<UserScriptService>(testsupport::quietHttp());
    QVERIFY(m_server.start());
    m_server.setPage("/p.html", kPage);
    m_server.setPage("/q.html", kPage);
    const QString folder = m_paths->extensionsDir() + u'/' + kExt;
    const QByteArray away = QStringLiteral("http://127.0.0.1:%1/p.html").arg(m_server.serverPort()).toUtf8();
    // Three links for the three cases: away leads to another site, blank opens a new window, here
    // stays within the page. The added ?blank gives the second link an address of its own, so the
    // record of opened tabs can tell the two apart.
    writeFile(folder + QStringLiteral("/options.html"),
              "<html><head><title>options</title></head><body>"
              "<a id='away' href='"
                  + away + "'>away</a><a id='blank' target='_blank' href='" + away + "?blank'>other</a>"
                                                                                     "<a id='here' href='#here'>here</a></body></html>");
    writeFile(folder + QStringLiteral("/other.html"), kPage);
    // A bare expression: the value of a file's last expression is the result of running it, which
    // is "p:file" in a page titled p.
    writeFile(folder + QStringLiteral("/inject/title.js"), "document.title + ':file'");
    // The extension may script the loopback pages; its content script runs nowhere.
    UserScript entry{.id = QStringLiteral("crx_%1_cs0").arg(kExt), .name = QStringLiteral("Api"), .content = QStringLiteral("1;")};
    entry.sourceType = QStringLiteral("crx");
    entry.runAt = QStringLiteral("document-end");
    // A pattern that matches none of the pages served here, so the content script stays out of the
    // way. What allows scripts in the loopback pages is the host permission on the next line.
    entry.matchPatterns = {QStringLiteral("*://nowhere.test/*")};
    entry.hostPermissions = {QStringLiteral("*://127.0.0.1/*")};
    entry.extensionDir = folder;
    // An extension without a popup whose worker keeps a badge and hears the toolbar click.
    const QString bgFolder = m_paths->extensionsDir() + u'/' + kExtBg;
    // The action is there but names no popup, so a click on the toolbar button goes to the
    // worker's onClicked listener.
    writeFile(bgFolder + QStringLiteral("/manifest.json"), R"({"name": "Clicks", "background": {"service_worker": "sw.js"}, "action": {}})");
    // The worker sets its badge as it starts. On a click it reads the badge back and stores it
    // with the clicked tab's address, so one stored value proves the listener, the tab it was
    // given and the kept badge together.
    writeFile(bgFolder + QStringLiteral("/sw.js"),
              "chrome.action.setBadgeText({text: '5'});"
              "chrome.action.onClicked.addListener(function(tab){ chrome.action.getBadgeText({}, function(t){"
              " chrome.storage.local.set({clicked: [tab.url, t]}); }); });");
    // Its messages, with placeholders and substitutions.
    writeFile(bgFolder + QStringLiteral("/_locales/en/messages.json"),
              R"({"greet": {"message": "Hello $WHO$, costs $$", "placeholders": {"who": {"content": "$1 and $2"}}},)"
              R"( "Plain": {"message": "plain"}, "bare": "just text"})");
    // A copy of the first entry: it keeps the source type, patterns and host permissions, and only
    // the id, the name and the folder differ.
    UserScript bg = entry;
    bg.id = QStringLiteral("crx_%1_cs0").arg(kExtBg);
    bg.name = QStringLiteral("Clicks");
    bg.extensionDir = bgFolder;
    m_bg = bg;
    // Both entries go into the store as one JSON array before load() is called, so the service
    // reads them the way it reads installed extensions at a start.
    m_store.setString(QString::fromLatin1(UserScriptService::kStoreKey),
                      u'[' + QString::fromUtf8(entry.toJson()) + u',' + QString::fromUtf8(bg.toJson()) + u']');
    m_scripts->load();
    // A stored value is JSON text under the area's prefix and the key. The text 7 reaches the page
    // as the number 7, and several tests below read {"k":7}.
    m_store.setString(extensions::ExtensionStorage::prefix(kExt, QStringLiteral("local")) + u'k', QStringLiteral("7"));

    m_storage = std::make_unique<QTemporaryDir>();
    m_profiles = std::make_unique<webview::WebProfiles>(m_storage->path());
    // Done before the view host is made, so the profiles can already serve extension addresses
    // when the first view opens one.
    QVERIFY(testsupport::serveExtensions(m_extensionParts, m_extServer, *m_profiles));
    m_host = std::make_unique<webview::WebViewHost>(m_profiles.get(), m_trim, testsupport::quietDesktop().launcher, m_lifecycle);
    QVERIFY(testsupport::showTestWindow(m_engine, m_window));

    m_library = std::make_unique<BrowsingLibrary>(m_store);
    m_state = std::make_unique<corvane::testsupport::TestBrowserPage>(m_library.get(), PlatformBrowserPageState::webViewFactory(m_host.get()), *m_extServer, *m_scripts);
    // Recording starts before any tab is opened, so the list also holds the tab that a test opens
    // itself. Counts below include it.
    testsupport::recordOpenedTabs(*m_state, this, m_openedTabs);
    QString error;
    m_page = testsupport::mountBrowserPage(*m_engine, *m_window, *m_state, error);
    QVERIFY2(m_page, qPrintable(error));
}

void ExtensionPageApiTest::cleanup()
{
    // The tabs close before the record is cleared, so the next test starts with no tab and an
    // empty list.
    testsupport::closeEveryTab(*m_state);
    m_openedTabs.clear();
}

BrowserTab *ExtensionPageApiTest::openTab(const QUrl &url)
{
    return testsupport::openLoadedTab(*m_state, url);
}

QString ExtensionPageApiTest::eval(webview::IWebViewController *c, const QString &js, ScriptWorld world)
{
    return testsupport::evalIn(c, js, world);
}

// An evaluation answers at once and cannot wait for a promise, so the outcome is left in
// window.__settled and read from there until it appears. That is one slot per page, so a page can
// have only one settle() running at a time.
QString ExtensionPageApiTest::settle(webview::IWebViewController *c, const QString &expression)
{
    // The slot is emptied first, or an earlier answer would be taken for this one. The expression
    // runs inside a then(), so an exception thrown at once becomes a rejection too. undefined gets
    // a text of its own, because JSON.stringify(undefined) is undefined and would look like still
    // pending. The closing true gives the evaluation a plain value.
    eval(c, QStringLiteral("window.__settled = undefined; Promise.resolve().then(function(){ return (%1); }).then("
                           "function(v){ window.__settled = JSON.stringify(v === undefined ? '<undefined>' : v); },"
                           "function(e){ window.__settled = 'rejected: ' + (e && e.message); }); true")
                .arg(expression));
    QString text;
    (void)QTest::qWaitFor([&] {
        // The answer is JSON text, so the marker arrives with its quotes and is compared with
        // them.
        text = eval(c, QStringLiteral("window.__settled === undefined ? '<pending>' : window.__settled"));
        return text != QLatin1StringView("\"<pending>\"");
    },
                          10000);
    const QJsonArray decoded = QJsonDocument::fromJson(u'[' + text.toUtf8() + u']').array();
    return decoded.isEmpty() || !decoded.at(0).isString() ? QStringLiteral("<none>") : decoded.at(0).toString();
}

// Asks the page through chrome.tabs.query, so the id is the one the extension API uses and can be
// passed back to it. The first tab whose address contains /p.html wins.
int ExtensionPageApiTest::webTabId(webview::IWebViewController *c)
{
    const QJsonArray tabs = QJsonDocument::fromJson(settle(c, QStringLiteral("chrome.tabs.query({})")).toUtf8()).array();
    for (const QJsonValue &t : tabs) {
        if (t.toObject().value(u"url").toString().contains(QLatin1StringView("/p.html")))
            return t.toObject().value(u"id").toInt();
    }
    // Not an id of a tab, and different from the API's own "none", which is -1. The caller checks
    // for an id above zero.
    return -100;
}

webview::IWebViewController *ExtensionPageApiTest::backgroundView()
{
    // Backgrounds start once the browser shows a page.
    if (!extensionRuntimeOf(m_state)->backgrounds().backgroundControllerFor(kExtBg) && !openTab(m_server.url("/p.html")))
        return nullptr;
    // One limit of 30 seconds for both waits: the second gets what the first has left over.
    QDeadlineTimer deadline(30000);
    (void)QTest::qWaitFor([this] { return extensionRuntimeOf(m_state)->backgrounds().backgroundControllerFor(kExtBg) != nullptr; },
                          int(deadline.remainingTime()));
    // Asked for again, since the wait may have ended without a background page. The pointer is
    // then null and is returned as such.
    webview::IWebViewController *view = extensionRuntimeOf(m_state)->backgrounds().backgroundControllerFor(kExtBg);
    // The worker adds its click listener after setting the badge, so once a listener is there the
    // badge call has been made as well. Checking just for the page would let a test run ahead of
    // the worker.
    if (view)
        (void)QTest::qWaitFor([&] { return eval(view, QStringLiteral("chrome.action.onClicked.hasListeners()")) == QLatin1StringView("true"); },
                              int(deadline.remainingTime()));
    return view;
}

void ExtensionPageApiTest::promiseFormOnBrowser()
{
    BrowserTab *web = openTab(m_server.url("/p.html"));
    BrowserTab *tab = openExtensionPage();
    QVERIFY(web && tab);
    webview::IWebViewController *c = tab->controller();
    // browser is an object of its own; a few functions stay plain values.
    QCOMPARE(eval(c, QStringLiteral("[browser !== chrome, browser.runtime.getURL('a/b.js') === chrome.runtime.getURL('a/b.js'),"
                                    " typeof browser.i18n.getMessage('x'), typeof browser.runtime.getManifest()]")),
             QStringLiteral("[true,true,\"string\",\"object\"]"));
    // Every other function answers a promise: through the runtime, from seeded storage, and for a
    // function that only answers at once on chrome.
    QCOMPARE(eval(c, QStringLiteral("browser.tabs.query({}) instanceof Promise")), QStringLiteral("true"));
    // The expression maps the tabs to their addresses in the page, so the check needs only the
    // text and not the rest of each tab's fields.
    const QString urls = settle(c, QStringLiteral("browser.tabs.query({}).then(function(t){ return t.map(function(x){ return x.url; }); })"));
    QVERIFY2(urls.contains(QLatin1StringView("/p.html")), qPrintable(urls));
    QCOMPARE(settle(c, QStringLiteral("browser.storage.local.get('k')")), QStringLiteral("{\"k\":7}"));
    // The same call with and without a promise: chrome's create answers directly, while browser's
    // wraps its answer.
    QCOMPARE(eval(c, QStringLiteral("[chrome.contextMenus.create({id: 'm'}) instanceof Promise, browser.contextMenus.create({id: 'm'}) instanceof Promise]")),
             QStringLiteral("[false,true]"));
    // With a callback it behaves like chrome's function.
    QCOMPARE(settle(c, QStringLiteral("new Promise(function(r){ browser.storage.local.get('k', function(v){ r(['cb', v.k]); }); })")),
             QStringLiteral("[\"cb\",7]"));
    // An error the runtime reports rejects.
    QCOMPARE(settle(c, QStringLiteral("(chrome.runtime.lastError = {message: 'denied'}, browser.permissions.getAll())"
                                      ".finally(function(){ chrome.runtime.lastError = null; })")),
             QStringLiteral("rejected: denied"));
    // Containers are the app's: a new one answers and reaches the page's listener; an unknown one is null.
    eval(c, QStringLiteral("window.__made = []; browser.contextualIdentities.onCreated.addListener(function(x){ __made.push(x.name); }); true"));
    // The listener was added by the evaluation before this, as the event is sent when the
    // container is created and would be missed by a later one.
    QCOMPARE(settle(c, QStringLiteral("browser.contextualIdentities.create({name: 'Work', color: 'red'}).then(function(x){ return [x.name, x.color]; })")),
             QStringLiteral("[\"Work\",\"red\"]"));
    // The event may come after the call's own promise, so it is waited for. The page turns the
    // list into JSON and the evaluation encodes that string once more, hence the escaped quotes.
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("JSON.stringify(__made)")), QStringLiteral("\"[\\\"Work\\\"]\""), 10000);
    // Told as null and not as a rejection, which settle() would show with the prefix "rejected: ".
    QCOMPARE(settle(c, QStringLiteral("browser.contextualIdentities.get('firefox-container-none')")), QStringLiteral("null"));
    // A theme from the page goes to the page's listeners too.
    QCOMPARE(settle(c, QStringLiteral("new Promise(function(r){ window.addEventListener('corvane:ext:theme:update', function(e){ r(e.detail.theme); });"
                                      " browser.theme.update({colors: {frame: '#123456'}}); })")),
             QStringLiteral("{\"colors\":{\"frame\":\"#123456\"}}"));
    // Namespaces only the promise form has.
    QCOMPARE(eval(c, QStringLiteral("[browser.menus === browser.contextMenus, typeof browser.theme.update, typeof browser.contextualIdentities.query,"
                                    " typeof browser.sidebarAction.isOpen, typeof browser.find.find]")),
             QStringLiteral("[true,\"function\",\"function\",\"function\",\"function\"]"));
}

void ExtensionPageApiTest::extensionAndPermissions()
{
    BrowserTab *tab = openExtensionPage();
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    // The old and the new names share one event: the listener is added through
    // chrome.extension.onMessage and found on chrome.runtime.onMessage. There is no background
    // page to hand out and no view to list, and the page is not private.
    QCOMPARE(eval(c, QStringLiteral("var f = function(){}; chrome.extension.onMessage.addListener(f);"
                                    "[chrome.extension.getURL('/a/b.js') === chrome.runtime.getURL('/a/b.js'), chrome.extension.getBackgroundPage(),"
                                    " chrome.extension.getViews().length, chrome.runtime.onMessage.hasListener(f),"
                                    " chrome.extension.inIncognitoContext]")),
             QStringLiteral("[true,null,0,true,false]"));
    // Two fixed answers in the order asked: no access to private tabs, access to file addresses.
    QCOMPARE(settle(c, QStringLiteral("Promise.all([chrome.extension.isAllowedIncognitoAccess(), chrome.extension.isAllowedFileSchemeAccess()])")),
             QStringLiteral("[false,true]"));
    // The old message call reaches this page's runtime listeners.
    eval(c, QStringLiteral("chrome.runtime.onMessage.addListener(function(m, s, reply){ if (m && m.ping) reply('pong'); }); true"));
    // The page hears its own message here, as its listener was added in the evaluation before. The
    // reply goes to the callback, and settle() shows the string with its quotes.
    QCOMPARE(settle(c, QStringLiteral("new Promise(function(r){ chrome.extension.sendMessage({ping: 1}, r); })")), QStringLiteral("\"pong\""));
    // The parts run from left to right, so the first read happens while the error is set and the
    // second after it has been cleared. chrome.extension.lastError must therefore follow
    // chrome.runtime.lastError at each read and not keep a copy.
    QCOMPARE(settle(c, QStringLiteral("(chrome.runtime.lastError = {message: 'x'}, [chrome.extension.lastError.message])"
                                      ".concat((chrome.runtime.lastError = null, [chrome.extension.lastError]))")),
             QStringLiteral("[\"x\",null]"));
    // Permissions are granted as asked.
    QCOMPARE(settle(c, QStringLiteral("Promise.all([chrome.permissions.contains({permissions: ['tabs']}),"
                                      " new Promise(function(r){ chrome.permissions.request({origins: ['<all_urls>']}, r); }),"
                                      " chrome.permissions.getAll()])")),
             QStringLiteral("[true,true,{\"permissions\":[],\"origins\":[]}]"));
    QCOMPARE(eval(c, QStringLiteral("var g = function(){}; chrome.permissions.onAdded.addListener(g); chrome.permissions.onAdded.hasListener(g)")),
             QStringLiteral("true"));
}

void ExtensionPageApiTest::linksAndNewWindowsOpenTabs()
{
    BrowserTab *tab = openExtensionPage();
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    // Kept from before the clicks. It is compared without its fragment at the end, as the link
    // within the page changes only that.
    const QString page = tab->url();
    const QString away = m_server.url("/p.html").toString();
    // A link to another site opens a tab; the extension page stays where it is.
    eval(c, QStringLiteral("document.getElementById('away').click(); true"));
    // Counts the exact address, so opening the link twice would fail here as much as not opening
    // it.
    QTRY_COMPARE_WITH_TIMEOUT(m_openedTabs.count(away), 1, 15000);
    // A link into a new window does too; one within the page does not.
    eval(c, QStringLiteral("document.getElementById('blank').click(); document.getElementById('here').click(); true"));
    QTRY_COMPARE_WITH_TIMEOUT(m_openedTabs.count(away + QStringLiteral("?blank")), 1, 15000);
    // window.open answers null to the page: the address goes to a tab of the browser, and the page
    // gets no window object to hold.
    QCOMPARE(eval(c, QStringLiteral("window.open('%1') === null").arg(m_server.url("/q.html").toString())), QStringLiteral("true"));
    QTRY_COMPARE_WITH_TIMEOUT(m_openedTabs.count(m_server.url("/q.html").toString()), 1, 15000);
    // The fragment shows that the third link did work, within the page and without a tab.
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("location.hash")), QStringLiteral("\"#here\""), 10000);
    // Apart from the fragment the address is the old one, so none of the three openings navigated
    // the extension page itself.
    QCOMPARE(eval(c, QStringLiteral("location.href.split('#')[0]")), u'"' + page.split(u'#').first() + u'"');
    QCOMPARE(m_openedTabs.size(), 4); // the extension page itself and the three above
}

void ExtensionPageApiTest::webPageLinksStayThePage()
{
    // The same shim runs in every web page: there a link to another site is the page's own affair.
    m_server.setPage("/links.html", "<html><body><a id='away' href='" + QStringLiteral("http://localhost:%1/q.html").arg(m_server.serverPort()).toUtf8()
                                        + "'>away</a></body></html>");
    BrowserTab *tab = openTab(m_server.url("/links.html"));
    QVERIFY(tab);
    // Makes sure the shim is really in this page, in the application world. Without it the link
    // would behave normally anyway, and the rest would prove nothing.
    QCOMPARE(eval(tab->controller(), QStringLiteral("typeof window.chrome.runtime.getURL"), ScriptWorld::Application), QStringLiteral("\"function\""));
    eval(tab->controller(), QStringLiteral("document.getElementById('away').click(); true"));
    // The tab's own address changes, which is the opposite of what the same kind of link does in
    // an extension page.
    QTRY_COMPARE_WITH_TIMEOUT(tab->url(), QStringLiteral("http://localhost:%1/q.html").arg(m_server.serverPort()), 15000);
    QCOMPARE(m_openedTabs.size(), 1);
}

void ExtensionPageApiTest::toolbarStateSurvivesAnotherRun()
{
    BrowserTab *tab = openExtensionPage();
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    // Sets a badge for all tabs and another for tab 5, then a colour for all, and a title and the
    // disabled state for tab 5 alone. The tab need not be open, as the state is kept by number.
    eval(c, QStringLiteral("chrome.action.setBadgeText({text: '3'}); chrome.action.setBadgeText({text: '7', tabId: 5});"
                           "chrome.action.setBadgeBackgroundColor({color: [255, 0, 0, 255]}); chrome.action.setTitle({title: 'T', tabId: 5});"
                           "chrome.action.disable(5); true"));
    // A later run of the shim keeps what the page set.
    eval(c, QStringLiteral("window.__cvRelayChannels = true;\n") + UserScriptService::kExtensionChromeShim() + QStringLiteral("\ntrue;"));
    // A tab's own value wins and the common one fills in. Tab 5 has the badge 7, and tab 9 has
    // none of its own and gets 3. The colour was set for all tabs, so tab 5 gets it too, as rgba
    // text. The title T belongs to tab 5, so the common title is empty. Only tab 5 is disabled.
    QCOMPARE(settle(c, QStringLiteral("Promise.all([chrome.action.getBadgeText({tabId: 5}), chrome.action.getBadgeText({tabId: 9}),"
                                      " browser.action.getBadgeText({}), chrome.action.getBadgeBackgroundColor({tabId: 5}),"
                                      " chrome.action.getTitle({tabId: 5}), chrome.action.getTitle({}), chrome.action.getPopup({}),"
                                      " chrome.action.isEnabled(5), chrome.action.isEnabled(9), chrome.action === chrome.browserAction])")),
             QStringLiteral("[\"7\",\"3\",\"3\",\"rgba(255,0,0,255)\",\"T\",\"\",\"\",false,true,true]"));
    QCOMPARE(settle(c, QStringLiteral("new Promise(function(r){ chrome.contextMenus.removeAll(function(){ r('called back'); }); })")),
             QStringLiteral("\"called back\""));
}

void ExtensionPageApiTest::scriptsRunInTheNamedTab()
{
    BrowserTab *web = openTab(m_server.url("/p.html"));
    BrowserTab *tab = openExtensionPage();
    QVERIFY(web && tab);
    webview::IWebViewController *c = tab->controller();
    const int id = webTabId(c);
    // On a failure the message shows the whole tab list, which tells a missing page from a wrong
    // id.
    QVERIFY2(id > 0, qPrintable(settle(c, QStringLiteral("chrome.tabs.query({})"))));
    // The result is the value of the code's last expression, in a list. The title is p, the web
    // page's own, whereas the page that makes the call is titled options.
    QCOMPARE(settle(c, QStringLiteral("chrome.tabs.executeScript(%1, {code: 'document.title + \"!\"'})").arg(id)),
             QStringLiteral("[\"p!\"]"));
    // The leading slash stands for the root of the extension's folder; the scripting call further
    // down names the same file without it.
    QCOMPARE(settle(c, QStringLiteral("chrome.tabs.executeScript(%1, {file: '/inject/title.js'})").arg(id)),
             QStringLiteral("[\"p:file\"]"));
    // The function runs in the web tab and not in the page that wrote it, so document.title is p
    // there. With the arguments "-" and 2 it gives "p-2", and this newer call wraps each result in
    // an object.
    QCOMPARE(settle(c, QStringLiteral("chrome.scripting.executeScript({target: {tabId: %1},"
                                      " func: function(a, b){ return document.title + a + b; }, args: ['-', 2]})")
                           .arg(id)),
             QStringLiteral("[{\"result\":\"p-2\"}]"));
    // The second file does not exist. It is passed over without a rejection, and the result is
    // that of the file that ran.
    QCOMPARE(settle(c, QStringLiteral("chrome.scripting.executeScript({target: {tabId: %1}, files: ['inject/title.js', 'inject/none.js']})").arg(id)),
             QStringLiteral("[{\"result\":\"p:file\"}]"));
    // With neither a function nor files there is nothing to run, and the answer is an empty list.
    QCOMPARE(settle(c, QStringLiteral("chrome.scripting.executeScript({target: {tabId: %1}})").arg(id)), QStringLiteral("[]"));
    // The call's own answer is not looked at. What counts is the computed colour in the web tab,
    // which is polled because the style may arrive a little later.
    settle(c, QStringLiteral("chrome.tabs.insertCSS(%1, {code: 'body{color:rgb(4, 5, 6)}'})").arg(id));
    QTRY_COMPARE_WITH_TIMEOUT(eval(web->controller(), QStringLiteral("getComputedStyle(document.body).color")),
                              QStringLiteral("\"rgb(4, 5, 6)\""), 10000);
    // Uses another property than the call before, so that each call has to show its own effect.
    settle(c, QStringLiteral("chrome.scripting.insertCSS({target: {tabId: %1}, css: 'body{background-color:rgb(7, 8, 9)}'})").arg(id));
    QTRY_COMPARE_WITH_TIMEOUT(eval(web->controller(), QStringLiteral("getComputedStyle(document.body).backgroundColor")),
                              QStringLiteral("\"rgb(7, 8, 9)\""), 10000);
    // The page opened as the active tab, its windows' calls open tabs.
    QCOMPARE(settle(c, QStringLiteral("chrome.windows.create({url: '%1'})").arg(m_server.url("/q.html").toString())), QStringLiteral("{\"id\":0}"));
    // The window call answers with the id 0, and its address arrives as a tab in the same browser.
    QTRY_COMPARE_WITH_TIMEOUT(m_openedTabs.filter(QStringLiteral("/q.html")).size(), 1, 15000);
}

void ExtensionPageApiTest::storageReplacedWhileBooting()
{
    BrowserTab *tab = openExtensionPage();
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    // A bundle that assigns its own storage object keeps it, with working areas filled in.
    QCOMPARE(settle(c, QStringLiteral("(window.__mine = {local: {get: 1}, extra: 'kept'}, chrome.storage = __mine,"
                                      " [typeof __mine.local.get, chrome.storage.extra])")),
             QStringLiteral("[\"function\",\"kept\"]"));
    // The page's own object had get: 1 in its local area. That was replaced by a working function,
    // which reads the seeded value from the real storage.
    QCOMPARE(settle(c, QStringLiteral("chrome.storage.local.get('k')")), QStringLiteral("{\"k\":7}"));
    // The same for browser, with an object that has no areas at all: they are added to it.
    QCOMPARE(settle(c, QStringLiteral("(browser.storage = {}, browser.storage.local.get('k'))")), QStringLiteral("{\"k\":7}"));
    // One that breaks an area in place gets it back a little later.
    eval(c, QStringLiteral("window.__cvRelayChannels = true;\n") + UserScriptService::kExtensionChromeShim()
                + QStringLiteral("\nchrome.storage.sync = {broken: true}; true;"));
    // Polled, because the area is not repaired by the assignment itself. It is looked at through
    // __mine, the object the page put in place earlier, to show that this object still is the
    // storage.
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("typeof __mine.sync.get")), QStringLiteral("\"function\""), 10000);
    // Written through chrome.storage and read through the page's object, so both names must lead
    // to the same area.
    QCOMPARE(settle(c, QStringLiteral("chrome.storage.sync.set({s: 1}).then(function(){ return __mine.sync.get('s'); })")), QStringLiteral("{\"s\":1}"));
}

void ExtensionPageApiTest::surface_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("answer");
    QTest::addRow("tab constants") << "[chrome.tabs.TAB_ID_NONE, chrome.tabs.TAB_INDEX_NONE, chrome.windows.WINDOW_ID_CURRENT]"
                                   << "[-1,-1,-2]";
    // The names are upper case with underscores, but the values are the API's own strings and
    // follow no single rule: x86-32 has a hyphen and shared_module_update has not.
    QTest::addRow("runtime enumerations")
        << "[chrome.runtime.OnInstalledReason.SHARED_MODULE_UPDATE, chrome.runtime.PlatformArch.X86_32, chrome.runtime.PlatformNaclArch.X86_64,"
           " chrome.runtime.RequestUpdateCheckStatus.NO_UPDATE, chrome.runtime.OnRestartRequiredReason.OS_UPDATE]"
        << "[\"shared_module_update\",\"x86-32\",\"x86-64\",\"no_update\",\"os_update\"]";
    QTest::addRow("tab and menu enumerations")
        << "[chrome.tabs.ZoomSettingsScope.PER_TAB, chrome.tabs.TabStatus.COMPLETE, chrome.contextMenus.ContextType.BROWSER_ACTION,"
           " chrome.contextMenus.ItemType.SEPARATOR]"
        << "[\"per-tab\",\"complete\",\"browser_action\",\"separator\"]";
    QTest::addRow("update check") << "chrome.runtime.requestUpdateCheck()"
                                  << "{\"status\":\"no_update\"}";
    // There is one store, and a cookie that is not found is null and no error.
    QTest::addRow("cookie stores") << "Promise.all([chrome.cookies.getAllCookieStores(), chrome.cookies.get({url: 'http://a.test', name: 'x'})])"
                                   << "[[{\"id\":\"0\",\"tabIds\":[0]}],null]";
    QTest::addRow("page rules")
        << "new Promise(function(r){ var m = new chrome.declarativeContent.PageStateMatcher({pageUrl: {hostEquals: 'a.test'}});"
           " chrome.declarativeContent.onPageChanged.addRules([{conditions: [m]}], function(x){ r([x.length, m.pageUrl.hostEquals]); }); })"
        << "[1,\"a.test\"]";
    // A period without a delay also sets the first firing, 2 minutes or 120000 ms ahead. Comparing
    // with 100000 leaves 20 seconds for a slow run. Clearing answers true while the alarm exists
    // and false the second time, and the list is empty afterwards.
    QTest::addRow("alarms")
        << "chrome.alarms.create('a', {periodInMinutes: 2}).then(function(){ return chrome.alarms.get('a'); }).then(function(a){"
           " return Promise.all([a.name, a.periodInMinutes, a.scheduledTime - Date.now() > 100000, chrome.alarms.clear('a'),"
           " chrome.alarms.clear('a'), chrome.alarms.getAll()]); })"
        << "[\"a\",2,true,true,false,[]]";
    // An alarm due in a few milliseconds fires once, with its name; a cleared one never does.
    QTest::addRow("alarm fires")
        << "new Promise(function(r){ var seen = []; chrome.alarms.onAlarm.addListener(function(a){ seen.push(a.name);"
           " if (a.name === 'soon') setTimeout(function(){ r([seen, typeof a.scheduledTime]); }, 120); });"
           " chrome.alarms.create('gone', {delayInMinutes: 0.0006}); chrome.alarms.clear('gone');"
           " chrome.alarms.create('soon', {delayInMinutes: 0.0005}); })"
        << "[[\"soon\"],\"number\"]";
    QTest::addRow("idle and commands") << "Promise.all([chrome.idle.queryState(60), chrome.commands.getAll()])"
                                       << "[\"active\",[]]";
    // Reads constants and calls methods in one go. Merely naming a namespace that is missing would
    // throw here and fail the row.
    QTest::addRow("rarer namespaces")
        << "Promise.all([chrome.sessions.MAX_SESSION_RESULTS, chrome.gcm.MAX_MESSAGE_SIZE, chrome.tabGroups.TAB_GROUP_ID_NONE,"
           " chrome.storage.sync.QUOTA_BYTES, chrome.webRequest.MAX_HANDLER_BEHAVIOR_CHANGED_CALLS_PER_10_MINUTES,"
           " chrome.history.search({text: ''}), chrome.system.memory.getInfo(), chrome.devtools.panels.themeName, chrome.extension.ViewType.POPUP])"
        << "[25,4096,-1,102400,20,[],{\"availableCapacity\":0,\"capacity\":0},\"default\",\"popup\"]";
    QTest::addRow("on browser too")
        << "Promise.all([browser.bookmarks.getTree(), browser.system.cpu.getInfo().then(function(i){ return i.numOfProcessors; }),"
           " typeof browser.tts.speak, browser.runtime.ContextType.SIDE_PANEL])"
        << "[[],1,\"function\",\"SIDE_PANEL\"]";
    // These are plain globals of the page and not members of chrome. Turned into a string, debug
    // is empty, and its methods can be called and answer undefined.
    QTest::addRow("popup globals") << "[DEBUG, String(debug), typeof debug.log.info(), typeof send, typeof trackEvent]"
                                   << "[false,\"\",\"undefined\",\"function\",\"function\"]";
}

void ExtensionPageApiTest::surface()
{
    QFETCH(QString, expression);
    QFETCH(QString, answer);
    BrowserTab *tab = openExtensionPage();
    QVERIFY(tab);
    const QString got = settle(tab->controller(), expression);
    // Both sides are compared as parsed JSON, so spacing and the order of an object's keys do not
    // matter.
    QCOMPARE(QJsonDocument::fromJson(got.toUtf8()), QJsonDocument::fromJson(answer.toUtf8()));
    QVERIFY2(!got.isEmpty() && got != QLatin1StringView("<none>"), qPrintable(got));
}

void ExtensionPageApiTest::toolbarClickReachesTheBackground()
{
    // The program started the worker in its background page, where the toolbar state lives too.
    BrowserTab *web = openTab(m_server.url("/p.html"));
    QVERIFY(web);
    // A background page starts once the browser shows a page, which the tab opened above sees to.
    // The start takes time, so the controller is waited for before it is used.
    QTRY_VERIFY_WITH_TIMEOUT(extensionRuntimeOf(m_state)->backgrounds().backgroundControllerFor(kExtBg), 30000);
    webview::IWebViewController *view = extensionRuntimeOf(m_state)->backgrounds().backgroundControllerFor(kExtBg);
    // A click sent before the worker has added its listener would reach nobody, so this has to
    // come first.
    QTRY_COMPARE_WITH_TIMEOUT(eval(view, QStringLiteral("chrome.action.onClicked.hasListeners()")), QStringLiteral("true"), 20000);
    // Without the user-script bridge in front, the namespaces come from the shim alone.
    QCOMPARE(settle(view, QStringLiteral("Promise.all([chrome.privacy.websites.doNotTrackEnabled.get({}), browser.management.getSelf().then("
                                         "function(s){ return s.id; }), typeof browser.runtime.getURL('x'), browser.windows.getCurrent().then("
                                         "function(w){ return w.width > 0; })])")),
             QStringLiteral("[{\"value\":false,\"levelOfControl\":\"not_controllable\"},\"%1\",\"string\",true]").arg(kExtBg));
    // The extension has no popup to show, so this acts as the click on its toolbar button, with
    // the web page as the active tab.
    extensionRuntimeOf(m_state)->showExtensionInlinePage(m_bg, true);
    // The key under which the worker's chrome.storage.local.set arrives in the program's store:
    // the area's prefix followed by the name.
    const QString clicked = extensions::ExtensionStorage::prefix(kExtBg, QStringLiteral("local")) + QStringLiteral("clicked");
    // The value is JSON text with the tab's address and the badge. The 5 was set when the worker
    // started and read only at the click, so the toolbar state was kept in between.
    QTRY_COMPARE_WITH_TIMEOUT(m_store.getString(clicked).value_or(QString()),
                              QStringLiteral("[\"%1\",\"5\"]").arg(m_server.url("/p.html").toString()), 20000);
}

void ExtensionPageApiTest::backgroundPageMessages()
{
    // A background page carries the shim alone, and still reads the extension's _locales.
    webview::IWebViewController *view = backgroundView();
    QVERIFY(view);
    // The placeholder WHO stands for "$1 and $2", filled from the arguments, and $$ is a single
    // dollar sign. A lone string counts as $1, so $2 is left empty and gives "Ann and ,". Names
    // match without regard to case, an entry that is just a string is its own message, and a
    // missing one is empty text.
    QCOMPARE(eval(view, QStringLiteral("[chrome.i18n.getMessage('greet', ['Ann', 'Bo']), browser.i18n.getMessage('greet', 'Ann'),"
                                       " chrome.i18n.getMessage('PLAIN'), chrome.i18n.getMessage('bare'), chrome.i18n.getMessage('missing'),"
                                       " chrome.i18n.getMessage('@@extension_id'), chrome.i18n.getMessage('@@bidi_dir')]")),
             QStringLiteral("[\"Hello Ann and Bo, costs $\",\"Hello Ann and , costs $\",\"plain\",\"just text\",\"\",\"%1\",\"ltr\"]").arg(kExtBg));
}

void ExtensionPageApiTest::fallbackProxy_data()
{
    // Each row is evaluated in two kinds of page by fallbackProxy(), so an expression must not
    // count on anything that only one of them has.
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("answer");
    // Missing namespaces and members: every step of the chain answers, and the known verbs call back.
    QTest::addRow("set at the end of a missing chain")
        << "new Promise(function(r){ chrome.nothing.deeper.set({a: 1}, function(){ r('called back'); }); })"
        << "\"called back\"";
    // The verbs differ from other missing functions: with a callback they call it with null, and
    // without one they answer a value that settles as null. Code that waits for either is not left
    // hanging.
    QTest::addRow("get and sendMessage answer null")
        << "Promise.all([new Promise(function(r){ chrome.nothing.get('k', function(v){ r(['got', v]); }); }),"
           " new Promise(function(r){ chrome.nothing.sendMessage({a: 1}, function(v){ r(['replied', v]); }); }),"
           " chrome.nothing.getAll(), chrome.nothing.remove('k')])"
        << "[[\"got\",null],[\"replied\",null],null,null]";
    // A missing function returns another link of the chain, which can be called and read further
    // and turns into empty text. With new it gives an object without a prototype. The listener
    // calls are an exception: hasListener answers false and addListener answers undefined, like a
    // real event on which nothing was registered.
    QTest::addRow("missing functions are callable")
        << "(function(){ var v = chrome.nothing.fn(1, 2), o = new chrome.nothing.Thing();"
           " return [typeof chrome.nothing.fn, typeof v, '' + v, typeof v.deeper.again(), typeof o, Object.getPrototypeOf(o),"
           " '[' + chrome.nothing.at.all + ']', chrome.nothing.onEvent.hasListener(function(){}),"
           " chrome.nothing.onEvent.addListener(function(){}) === undefined]; })()"
        << "[\"function\",\"function\",\"\",\"function\",\"object\",null,\"[]\",false,true]";
    // Real functions come back wrapped too: they still work, are the same each read, and a missing
    // member of one is a fallback.
    QTest::addRow("real functions are wrapped")
        << "(function(){ var f = chrome.runtime.getURL;"
           " return [typeof f, f === chrome.runtime.getURL, f.__cvRawTarget !== undefined, typeof f.missing.deeper, '' + f.missing,"
           " typeof f('x'), chrome.runtime.getURL.call(null, 'y') === f('y'), typeof f.bind(null)('z')]; })()"
        << "[\"function\",true,true,\"function\",\"\",\"string\",true,\"string\"]";
    // A method called through the proxy runs on the real object, as native methods need.
    QTest::addRow("methods keep their receiver")
        << "(chrome.__map = new Map([['k', 'v']]), chrome.__doc = document,"
           " [chrome.__map.get('k'), chrome.__map.size, chrome.__doc.querySelector('body') !== null])"
        << "[\"v\",1,true]";
    // A frozen namespace of the page's own answers its real members instead of throwing.
    QTest::addRow("frozen namespace")
        << "(chrome.__ice = Object.freeze({inner: {n: 1}, fn: function(){ return 2; }}),"
           " [chrome.__ice.inner.n, chrome.__ice.fn(), typeof chrome.__ice.gone])"
        << "[1,2,\"function\"]";
    // The error such a chain still raises stops at the filter; any other error reaches the page.
    QTest::addRow("error filter")
        << "new Promise(function(r){ var seen = [];"
           " window.addEventListener('error', function(e){ seen.push(String(e.message).indexOf('plain') >= 0 ? 'plain' : String(e.message));"
           " e.preventDefault(); });"
           // A page script of its own: errors of the test's evaluated code reach listeners only as "Script error.".
           " var s = document.createElement('script');"
           " s.textContent = 'setTimeout(function(){ var o; o.x; }, 0); setTimeout(function(){ throw new Error(\\'plain\\'); }, 0);';"
           " document.head.appendChild(s); setTimeout(function(){ r(seen); }, 0); })"
        << "[\"plain\"]";
}

void ExtensionPageApiTest::fallbackProxy()
{
    QFETCH(QString, expression);
    QFETCH(QString, answer);
    // The same in an extension page (bridge and shim) and in a background page (the shim alone).
    BrowserTab *tab = openExtensionPage();
    // Taken once the worker has run, so both pages have their shim in place before the first
    // expression.
    webview::IWebViewController *background = backgroundView();
    QVERIFY(tab && background);
    // The two pages have separate globals, so what an expression adds to chrome in the first is
    // not there for the second.
    for (webview::IWebViewController *c : {tab->controller(), background}) {
        const QString got = settle(c, expression);
        // The message begins with which of the two pages gave the wrong answer, since the row's
        // name is the same for both.
        QVERIFY2(QJsonDocument::fromJson(got.toUtf8()) == QJsonDocument::fromJson(answer.toUtf8()) && got != QLatin1StringView("<none>"),
                 qPrintable((c == background ? QStringLiteral("background: ") : QStringLiteral("page: ")) + got));
    }
}

void ExtensionPageApiTest::bridgeAndShimInstallOnce()
{
    // The served page ran the bridge and the shim; running both twice more installs nothing again.
    BrowserTab *tab = openExtensionPage();
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    // Keeps the present objects to compare with later, and replaces addEventListener by one that
    // counts error and rejection listeners added with true as the third argument. The count starts
    // after the page's first installation, so it covers only the runs below. Each call is still
    // passed on to the real function.
    eval(c, QStringLiteral("window.__first = [__cvI18nLookupIn, __cvDeepProxy, __cvMkFallback, chrome]; window.__filters = 0;"
                           "var add = window.addEventListener; window.addEventListener = function(t, f, o){"
                           " if ((t === 'error' || t === 'unhandledrejection') && o === true) __filters++; return add.apply(this, arguments); };"
                           "true"));
    // The bridge comes before the shim in the joined text. The closing true keeps the evaluation
    // from answering with whatever the shim's last statement gives.
    const QString both = QStringLiteral("window.__cvRelayChannels = true;\n") + UserScriptService::buildGMBridge() + u'\n'
                         + UserScriptService::kExtensionChromeShim() + QStringLiteral("\ntrue;");
    eval(c, both);
    eval(c, both);
    // The helpers and chrome are still the same objects, and no further filter was added. The
    // check of the raw target shows a single layer: chrome is a proxy, but what lies behind it is
    // not one again. The last part asks for a message this extension does not have: here the
    // answer is the key itself, unlike the empty text in a background page.
    QCOMPARE(eval(c, QStringLiteral("[__first[0] === __cvI18nLookupIn, __first[1] === __cvDeepProxy, __first[2] === __cvMkFallback,"
                                    " __first[3] === chrome, chrome.__cvRawTarget !== undefined && chrome.__cvRawTarget.__cvRawTarget === undefined,"
                                    " __filters, chrome.i18n.getMessage('x') === 'x']")),
             QStringLiteral("[true,true,true,true,true,0,true]"));
}

CORVANE_WEBENGINE_TEST_MAIN(ExtensionPageApiTest)
#include "extensionpageapitest.moc"
