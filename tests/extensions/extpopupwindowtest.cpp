// Extension popups and sign-in flows in the real engine and the browser page's window: the panel
// shows the served popup, sizes itself to the measured content, answers the popup's own storage
// request in its view and closes on a tap outside; a loopback sign-in page that redirects to the
// extension's identity address completes the flow with the whole address and its tab goes, also
// when the extension page starts the flow through its own chrome.identity under a configured host.
#include "webview/pageserver.h"
#include "extensions/pageaccess.h"
#include "support/quiethttp.h"
#include "support/browserpageview.h"
#include "support/runtimeservices.h"
#include "support/testbrowserpage.h"
#include "webview/webenginetestmain.h"

#include "browser/browsertab.h"
#include "browser/browsinglibrary.h"
#include "extensions/extensionpopup.h"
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
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>


using namespace corvane;
using namespace corvane::browser;
using namespace corvane::extensions;
using namespace Qt::StringLiterals;
using filtering::UserScript;
using filtering::UserScriptService;
using webview::ScriptWorld;
using testsupport::writeFile;

namespace {

// Builds one browser page in one window and runs three tests against it, in the order the slots
// are declared. initTestCase writes a small extension to disk and to the store, then starts the
// extension server, the web view host and a local page server that the tests share. Each test
// opens its own tab and leaves it open, so later tests compare tab counts with a number taken on
// the spot. Nearly all checks poll, since pages, scripts and replies arrive through the event
// loop.
const QString kExt = QStringLiteral("aaaaaaaaaaaaaaaabbbbbbbbbbbbbbbb");

// A popup of a fixed size whose script asks for a stored value through the extension API.
const QByteArray kPopup = "<html><head><title>popup</title></head><body>"
                          "<div id=\"box\" style=\"width:500px;height:400px\">Popup <button>Go</button></div>"
                          "<script>chrome.storage.local.get(['k']).then(function(v){"
                          "document.body.setAttribute('data-got', JSON.stringify(v));});</script>"
                          "</body></html>";

// Depth-first search over the visual children, testing the item before its descendants, so the
// first match in tree order wins. A null root or no match gives null, which panel() passes on as
// "no card".
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

// Members are destroyed in reverse order of declaration, and that order matters: the page state
// goes before the library, window and engine, and the host before the profiles, lifecycle and trim
// it was given.
class ExtPopupWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void popupPanel();
    void signInFlowOnLoopback();
    void signInFlowToThePagesRedirectAddress();

private:
    // The result comes back as JSON text, so a string carries its own quotes and a string that
    // already holds JSON is escaped once more. The expected values below are written that way.
    QString eval(webview::IWebViewController *c, const QString &js, ScriptWorld world = ScriptWorld::Main);
    // Looks the card up afresh on each call, so a polling check sees it appear and disappear and
    // no pointer to a removed item is kept.
    QQuickItem *panel() const { return findItem(m_window->contentItem(), u"extensionPopupCard"_s); }

    std::unique_ptr<platform::Paths> m_paths;
    platform::PrefsStore m_store;
    std::unique_ptr<UserScriptService> m_scripts;
    std::unique_ptr<extensions::Installed> m_extensionParts;
    // Filled by serveExtensions together with m_extensionParts and never deleted here.
    extensions::ExtensionServer *m_extServer = nullptr;
    // Declared before m_profiles, so the folder is removed only after the profiles that were given
    // its path are gone.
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
    UserScript m_entry;
};

void ExtPopupWindowTest::initTestCase()
{
    m_paths = std::make_unique<platform::Paths>(testsupport::makeScratchDir(QStringLiteral("extpopupwindow")));
    // The paths and store instances are plain pointers to members of this object, set before the
    // services below are created.
    platform::Paths::setInstance(m_paths.get());
    platform::PrefsStore::setInstance(&m_store);
    m_scripts = std::make_unique<UserScriptService>(testsupport::quietHttp());
    const QString folder = m_paths->extensionsDir() + u'/' + kExt;
    // The manifest names the same popup.html that is written next and that m_entry.popupPath
    // repeats.
    writeFile(folder + u"/manifest.json"_s, R"({"name": "Pop", "action": {"default_popup": "popup.html"}})");
    writeFile(folder + u"/popup.html"_s, kPopup);
    // The entry describes the extension to the script service. Its match pattern names a host that
    // no page here is loaded from, so the content script stays out of the tests.
    m_entry = UserScript{.id = u"crx_%1_cs0"_s.arg(kExt), .name = u"Pop"_s, .content = u"1;"_s};
    m_entry.sourceType = u"crx"_s;
    m_entry.extensionDir = folder;
    m_entry.popupPath = u"popup.html"_s;
    m_entry.matchPatterns = {u"*://nowhere.test/*"_s};
    // The store holds a JSON array, so the single entry is wrapped in brackets. It has to be
    // written before load() is called.
    m_store.setString(QString::fromLatin1(UserScriptService::kStoreKey), u'[' + QString::fromUtf8(m_entry.toJson()) + u']');
    m_scripts->load();
    // Seeds key k in the extension's local area. The stored text 7 is read as JSON, so the popup
    // receives the number 7 and not a string.
    m_store.setString(extensions::ExtensionStorage::prefix(kExt, u"local"_s) + u'k', u"7"_s);

    m_storage = std::make_unique<QTemporaryDir>();
    m_profiles = std::make_unique<webview::WebProfiles>(m_storage->path());
    // Has to succeed before the page state is built, because m_extServer is dereferenced there.
    QVERIFY(testsupport::serveExtensions(m_extensionParts, m_extServer, *m_profiles));
    m_host = std::make_unique<webview::WebViewHost>(m_profiles.get(), m_trim, testsupport::quietDesktop().launcher, m_lifecycle);
    // The window and the page mounted below share the size 1000 × 700; the popup's expected corner
    // and the tap outside it are worked out from that.
    QVERIFY(testsupport::showTestWindow(m_engine, m_window, {1000, 700}));
    QVERIFY(m_server.start());
    m_server.setPage("/p.html", "<html><body>page</body></html>");
    m_library = std::make_unique<BrowsingLibrary>(m_store);
    m_state = std::make_unique<corvane::testsupport::TestBrowserPage>(m_library.get(), PlatformBrowserPageState::webViewFactory(m_host.get()), *m_extServer, *m_scripts);
    QString error;
    m_page = testsupport::mountBrowserPage(*m_engine, *m_window, *m_state, error, {1000, 700});
    QVERIFY2(m_page, qPrintable(error));
}

QString ExtPopupWindowTest::eval(webview::IWebViewController *c, const QString &js, ScriptWorld world)
{
    return testsupport::evalIn(c, js, world);
}

void ExtPopupWindowTest::popupPanel()
{
    // An ordinary web page in a tab comes first, so the popup opens over a page.
    BrowserTab *tab = m_state->pageTabs()->addNewTab(m_server.url("/p.html").toString());
    QVERIFY(tab);
    extensionRuntimeOf(m_state)->showExtensionInlinePage(m_entry, true);
    QTRY_VERIFY_WITH_TIMEOUT(panel() && panel()->isVisible(), 10000);
    // Before measuring: the wide screen's 340 × 320, in the top right corner.
    QCOMPARE(panel()->width(), 340.0);
    // Compared at once, without polling: these are the starting sizes, and they change as soon as
    // the content has been measured.
    QCOMPARE(panel()->height(), 320.0);
    ExtensionPopup *popup = extensionPopupOf(m_state);
    QVERIFY(popup);
    // The served popup asked for its stored value and got it in its own view.
    QTRY_COMPARE_WITH_TIMEOUT(eval(popup->controller(), u"document.body.getAttribute('data-got') || ''"_s),
                              u"\"{\\\"k\\\":7}\""_s, 20000);
    // The view shows the extension server's address, not a file path or inline markup.
    QVERIFY(m_extServer->isServedUrl(popup->controller()->url()));
    // Measured: the content's 500 × 400 (within the limits), the cover gone.
    QTRY_COMPARE_WITH_TIMEOUT(panel()->width(), 500.0, 10000);
    // Only the width is polled; once it reads 500 the height must already have followed.
    QCOMPARE(panel()->height(), 400.0);
    QTRY_VERIFY_WITH_TIMEOUT(!findItem(m_window->contentItem(), u"extensionPopupCover"_s)->isVisible(), 5000);
    QVERIFY(!findItem(m_window->contentItem(), u"extensionPopupPromote"_s)->isVisible());
    // The card's top right corner lies 16 in from the right edge and 24 down, at (984, 24). At 500
    // × 400 the card covers x 484 to 984 and y 24 to 424, so the tap at (100, 600) lands outside
    // it.
    QCOMPARE(panel()->mapToScene(QPointF(panel()->width(), 0)), QPointF(1000.0 - 16, 24));
    // A tap outside the card closes the panel.
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QPoint(100, 600));
    QTRY_COMPARE(extensionPopupOf(m_state), nullptr);
    // Asks for the card to have left the item tree; a card that is merely hidden would still be
    // found.
    QTRY_VERIFY(!panel());
}

void ExtPopupWindowTest::signInFlowOnLoopback()
{
    // The prefix is taken from the code under test, so the page redirects to the very address the
    // flow watches for, with cb?code=42&state=s appended.
    const QString identity = ExtensionHostActions::identityRedirectPrefix(kExt);
    m_server.setPage("/signin", ("<html><body><script>setTimeout(function(){location.href='" + identity.toUtf8()
                                 + "cb?code=42&state=s';}, 50);</script>sign in</body></html>"));
    BrowserTab *requester = m_state->pageTabs()->addNewTab(m_extServer->urlFor(kExt, u"popup.html"_s));
    // The spy is attached before the event loop runs again, and wait() needs a signal that arrives
    // while it is waiting.
    QSignalSpy finished(requester->controller(), &webview::IWebViewController::pageFinished);
    QVERIFY(finished.wait(20000));
    // Counted after the requester tab is open, so the sign-in tab alone makes it tabs + 1.
    const int tabs = m_state->tabs()->count();
    // Replaces the page's reply function with a recorder of [id, payload] pairs. It must be in
    // place before the request is posted, or the answer would go unrecorded. Ending in true gives
    // the evaluation a plain value.
    eval(requester->controller(), u"window.__got = []; window.__cvExtBridgeReply = function(id, p){ __got.push([id, p]); }; true"_s);
    // Posts the request straight to the bridge channel without chrome.identity. The message is
    // itself a JSON string, and its reqId 3 is the id expected back with the answer.
    eval(requester->controller(),
         u"window.postMessage({__corvaneChannel: 'CorvaneExtBridge', message: JSON.stringify({action: 'launchWebAuthFlow', reqId: 3, url: '%1'})}, '*'); true"_s
             .arg(m_server.url("/signin").toString()));
    QTRY_COMPARE_WITH_TIMEOUT(m_state->tabs()->count(), tabs + 1, 10000);
    // Expects a single reply with id 3 and the redirect address complete with its query. __got is
    // stringified in the page and encoded again by the evaluation, hence the doubled escapes.
    QTRY_COMPARE_WITH_TIMEOUT(eval(requester->controller(), u"JSON.stringify(__got)"_s),
                              u"\"[[3,{\\\"redirectUrl\\\":\\\"%1cb?code=42&state=s\\\"}]]\""_s.arg(identity), 20000);
    // The tab may close a little after the reply, so the count is polled back down.
    QTRY_COMPARE_WITH_TIMEOUT(m_state->tabs()->count(), tabs, 5000);
}

// With the redirect host set, the served extension page's own chrome.identity.getRedirectURL names
// it, and a sign-in page that sends the tab there (the address given under a name no hint is read
// from) completes the page's launchWebAuthFlow with the whole address. A failure shows what the page
// got and its console.
void ExtPopupWindowTest::signInFlowToThePagesRedirectAddress()
{
    const QString key = QString::fromLatin1(UserScriptService::kIdentityRedirectDomainKey);
    // Set before the extension page is opened, so the page loads with the host already configured.
    m_store.setString(key, u"id.corvane.test"_s);
    // Removes the key on every way out, including the early return of a failed check, so the
    // setting does not outlast this test.
    const auto reset = qScopeGuard([this, key] { m_store.remove(key); });
    m_server.setPage("/signin-to", "<html><body><script>setTimeout(function(){"
                                   "location.href=new URLSearchParams(location.search).get('to')+'?code=7';}, 50);</script>"
                                   "sign in</body></html>");
    BrowserTab *requester = m_state->pageTabs()->addNewTab(m_extServer->urlFor(kExt, u"popup.html"_s));
    QStringList console;
    const QMetaObject::Connection listening = connect(requester->controller(), &webview::IWebViewController::consoleMessage, this,
                                                      [&console](int, const QString &message) { console.append(message); });
    // The tab outlives this function while the lambda holds a reference to the local list. Being
    // declared after the list, this guard runs first and disconnects before the list is destroyed.
    const auto stopListening = qScopeGuard([listening] { disconnect(listening); });
    QSignalSpy finished(requester->controller(), &webview::IWebViewController::pageFinished);
    QVERIFY(finished.wait(20000));
    // The extension id becomes the first label of the configured host, and the argument cb becomes
    // the path.
    const QString redirect = u"https://%1.id.corvane.test/cb"_s.arg(kExt);
    QTRY_VERIFY2_WITH_TIMEOUT(eval(requester->controller(), u"chrome.identity.getRedirectURL('cb')"_s) == u"\"%1\""_s.arg(redirect),
                              qPrintable(eval(requester->controller(), u"var u = chrome.identity.getRedirectURL('cb'); typeof u + ' ' + String(u)"_s) + u" | "_s
                                         + console.join(u" | "_s)),
                              10000);
    const int tabs = m_state->tabs()->count();
    // The address is encoded into the to parameter, and URLSearchParams decodes it again in the
    // sign-in page. __flow stays empty while the promise is pending, and String(u) makes even an
    // undefined result visible as text. The closing true keeps the promise from being the
    // evaluation's value.
    eval(requester->controller(),
         u"window.__flow = ''; chrome.identity.launchWebAuthFlow({url: '%1?to=' + encodeURIComponent("
         "chrome.identity.getRedirectURL('cb')), interactive: true}).then(function(u){ window.__flow = String(u); }); true"_s
             .arg(m_server.url("/signin-to").toString()));
    QTRY_COMPARE_WITH_TIMEOUT(m_state->tabs()->count(), tabs + 1, 10000);
    // With to set to the redirect address, the sign-in page goes to that address plus ?code=7, and
    // the promise must yield exactly this.
    QTRY_COMPARE_WITH_TIMEOUT(eval(requester->controller(), u"window.__flow"_s), u"\"%1?code=7\""_s.arg(redirect), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(m_state->tabs()->count(), tabs, 5000);
}

CORVANE_WEBENGINE_TEST_MAIN(ExtPopupWindowTest)
#include "extpopupwindowtest.moc"
