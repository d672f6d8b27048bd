// The extension bridge in real pages on loopback: a content script's request is served as its
// extension, the same request forged from the isolated world or from the page through the channel
// relay gets {}, an extension page shown in a tab is served as that extension, replies arrive
// unchanged, and a storage change reaches only the extension's own other pages.
#include "webview/pageserver.h"
#include "extensions/pageaccess.h"
#include "support/quiethttp.h"
#include "support/browserpageview.h"
#include "support/runtimeservices.h"
#include "support/testbrowserpage.h"
#include "webview/webenginetestmain.h"

#include "browser/browsertab.h"
#include "browser/browsinglibrary.h"
#include "browser/pagescripttokens.h"
#include "browser/platformbrowserpagestate.h"
#include "extensions/extensionserver.h"
#include "extensions/extensionstorage.h"
#include "extensions/install.h"
#include "extensions/runtime/userscriptchannel.h"
#include "filtering/adfilterservice.h"
#include "filtering/userscriptservice.h"
#include "support/awaittask.h"
#include "platform/clock.h"
#include "platform/lifecycle.h"
#include "platform/memorytrim.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "support/scriptedhttpserver.h"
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
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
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

const QString kExtA = QStringLiteral("aaaaaaaaaaaaaaaabbbbbbbbbbbbbbbb");
const QString kExtB = QStringLiteral("ccccccccccccccccdddddddddddddddd");
const QString kExtBg = QStringLiteral("eeeeeeeeeeeeeeeeffffffffffffffff");
const QString kExtExec = QStringLiteral("gggggggggggggggghhhhhhhhhhhhhhhh");
const QString kExtFiles = QStringLiteral("iiiiiiiiiiiiiiiijjjjjjjjjjjjjjjj");
const QString kExtAttacker = QStringLiteral("kkkkkkkkkkkkkkkkllllllllllllllll");
const QString kExtVictim = QStringLiteral("mmmmmmmmmmmmmmmmnnnnnnnnnnnnnnnn");
const QString kExtPort = QStringLiteral("oooooooooooooooopppppppppppppppp");

// A script that takes over what the scripts of its world share - the promises' then, setters on
// every object, JSON.parse, the bridge's reply and message functions - and writes down every value
// it meets that holds the victim's secret, under the attribute given.
QString attackerScript(const QString &attribute)
{
    return QStringLiteral(
               "var seen = [], mark = %1, str = JSON.stringify;"
               "var text = function(v){ try { return str(v); } catch (e) { return String(v); } };"
               "var note = function(where, v){ var t = typeof v === 'string' ? v : text(v);"
               "  if (/VICTIM|[0-9a-f]{32}/.test(String(t))) seen.push(where + ' ' + t);"
               "  document.documentElement.setAttribute(mark, str(seen)); };"
               "var then = Promise.prototype.then;"
               "Promise.prototype.then = function(a, b){ return then.call(this, function(v){ note('then', v);"
               "  return typeof a === 'function' ? a(v) : v; }, b); };"
               "['token', 'values', 'secret', 'reply', 'message'].forEach(function(k){"
               "  Object.defineProperty(Object.prototype, k, { configurable: true, set: function(v){ note('set ' + k, v);"
               "    Object.defineProperty(this, k, { value: v, writable: true, enumerable: true, configurable: true }); } }); });"
               "var parse = JSON.parse; JSON.parse = function(t){ note('parse', t); return parse.apply(this, arguments); };"
               "JSON.stringify = function(v){ var t = str.apply(this, arguments); note('stringify', t); return t; };"
               "['__cvExtBridgeReply', '__cvDeliverExtMsg', '__cvSettleExtRequest'].forEach(function(k){ var f = window[k];"
               "  if (typeof f !== 'function') return;"
               "  try { window[k] = function(){ note(k, [].slice.call(arguments)); return f.apply(this, arguments); }; } catch (e) {} });"
               "note('ready', 0);")
        .arg(QString::fromUtf8(QJsonDocument(QJsonArray{attribute}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
}

UserScript contentScript(const QString &extId, const QString &code)
{
    UserScript e{.id = QStringLiteral("crx_%1_cs0").arg(extId), .name = extId.left(4), .content = code};
    e.sourceType = QStringLiteral("crx");
    e.runAt = QStringLiteral("document-end");
    e.matchPatterns = {QStringLiteral("*://127.0.0.1/p.html*")};
    return e;
}

const QByteArray kPage = "<html><head><title>p</title></head><body>page</body></html>";
// An extension's page whose own first script records the stored value it finds already seeded.
const QByteArray kOptionsPage = "<html><head><title>options</title><script>"
                                "document.documentElement.setAttribute('data-seen', JSON.stringify("
                                "window.__cvExtStorageSeed && window.__cvExtStorageSeed.local.k));"
                                "</script></head><body>options</body></html>";

// Answers each request with the bytes given for its path, whatever they are, and closes: a server
// that sends what no well-behaved one would.
class RawReplyServer : public QTcpServer {
public:
    QHash<QByteArray, QByteArray> replies;

    RawReplyServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                auto request = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                    if (request->contains("\r\n\r\n"))
                        return;
                    request->append(socket->readAll());
                    if (!request->contains("\r\n\r\n"))
                        return;
                    const QByteArray path = request->left(request->indexOf("\r\n")).split(' ').value(1);
                    socket->write(replies.value(path, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString url(const QByteArray &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()) + QString::fromLatin1(path);
    }
};

} // namespace

class ExtBridgePageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void contentScriptServedForgeriesRefused();
    void otherScriptsSeeNothingOfAnExtension();
    void contentStorageLongAfterLoad();
    void gmValuesAreTheScriptsAlone();
    void userScriptAnswersReachThePageWhole();
    void userScriptTabsNeverShowExtensionPages_data();
    void userScriptTabsNeverShowExtensionPages();
    void tabMessagesReachOnlyTheSender_data();
    void tabMessagesReachOnlyTheSender();
    void extensionPageInATab();
    void storageChangeReachesOwnPagesOnly();
    void storageAreasAreTheCallersOwn_data();
    void storageAreasAreTheCallersOwn();
    void redirectsKeepCredentialsInTheirOrigin_data();
    void redirectsKeepCredentialsInTheirOrigin();
    void crossOriginFramesGetNothing();
    void webPagesNeverLoadExtensionPagesAsTheirs();
    void servedPageSeesItsSeedFirst();
    void wrapperWhenForced();
    void earlyBundle_data();
    void earlyBundle();
    void backgroundRunsAtStart();
    void contentScriptRunsCodeInItsTab();
    void portInAPatternAsWritten();
    void extensionFilesAndProxying();
    void anotherExtensionsExposedFiles();
    void hostileReplyHeads();
    void webPagesFramingExtensionFiles_data();
    void webPagesFramingExtensionFiles();

private:
    BrowserTab *openTab(const QUrl &url);
    QString eval(webview::IWebViewController *c, const QString &js, ScriptWorld world);
    // The world of the user script that hands its GM functions to the page's tests, once its function
    // of that name is there; none when it has no world or the function never comes.
    std::optional<ScriptWorld> gmWorld(webview::IWebViewController *c, const QString &function)
    {
        const std::optional<ScriptWorld> world =
            PageScriptTokens::of(c).worldOf(PageScriptTokens::userScriptOwner(QStringLiteral("us_requests")));
        const QString asked = QStringLiteral("typeof window.") + function;
        if (!world || !QTest::qWaitFor([&] { return eval(c, asked, *world) == QStringLiteral("\"function\""); }, 15000))
            return std::nullopt;
        return world;
    }
    // The page's own attribute of that name on its root element, as the page's world reads it.
    QString attributeOf(webview::IWebViewController *c, const QString &name)
    {
        return eval(c, QStringLiteral("document.documentElement.getAttribute('%1') || ''").arg(name), ScriptWorld::Main);
    }
    QUrl extensionPage(const QString &extId, const char *path) const
    {
        return QUrl(m_extServer->urlFor(extId, QString::fromLatin1(path)));
    }
    QString folderOf(const QString &extId) const { return m_paths->extensionsDir() + u'/' + extId; }
    QString pageText(webview::IWebViewController *c)
    {
        return eval(c, QStringLiteral("document.documentElement.getAttribute('data-seen') || ''"), ScriptWorld::Main);
    }
    // Posts a request from the page's own world through the channel relay.
    static QString relayPost(const QString &requestJs)
    {
        return QStringLiteral("window.postMessage({__corvaneChannel: 'CorvaneExtBridge', message: JSON.stringify(%1)}, '*'); true")
            .arg(requestJs);
    }

    std::unique_ptr<platform::Paths> m_paths;
    platform::PrefsStore m_store;
    std::unique_ptr<UserScriptService> m_scripts;
    // The ad filter of the page and of its runtime, whose allowlist a case sets.
    testsupport::PageFilters m_filters;
    std::unique_ptr<extensions::Installed> m_extensionParts;
    extensions::ExtensionServer *m_extServer = nullptr;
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
    PageServer m_otherPort;   // the same pages on another port of the same host
    QStringList m_openedTabs; // the address of every tab opened, in order
};

void ExtBridgePageTest::initTestCase()
{
    m_paths = std::make_unique<platform::Paths>(testsupport::makeScratchDir(QStringLiteral("extbridgepage")));
    platform::Paths::setInstance(m_paths.get());
    platform::PrefsStore::setInstance(&m_store);
    m_scripts = std::make_unique<UserScriptService>(testsupport::quietHttp());
    // The content script reads its storage and leaves the answer where the test can see it.
    UserScript a = contentScript(kExtA, QStringLiteral("chrome.storage.local.get(['k']).then(function(v){"
                                                       "document.documentElement.setAttribute('data-got', JSON.stringify(v)); });"));
    // A second content script of the same extension uses its storage long after load: on a timer
    // past the page's first second, and on a click.
    UserScript late = contentScript(kExtA, QStringLiteral(
                                               "var put = function(n){ return function(v){ document.documentElement.setAttribute(n, JSON.stringify(v)); }; };"
                                               "setTimeout(function(){ chrome.storage.local.set({late: 'L'}).then(function(){"
                                               "  return chrome.storage.local.get(['k', 'late']); }).then(put('data-late')); }, 900);"
                                               "document.addEventListener('click', function(){ chrome.storage.local.get(['k']).then(put('data-click')); });"));
    late.id = QStringLiteral("crx_%1_cs1").arg(kExtA);
    late.matchPatterns = {QStringLiteral("*://127.0.0.1/late.html*")};
    for (const QString &id : {kExtA, kExtB}) {
        writeFile(folderOf(id) + QStringLiteral("/options.html"), kOptionsPage);
        writeFile(folderOf(id) + QStringLiteral("/other.html"), kPage);
    }
    // Beside the victim's content script, one of another extension and a user script, both hostile.
    UserScript attacker = contentScript(kExtAttacker, attackerScript(QStringLiteral("data-stolen-ext")));
    attacker.matchPatterns = {QStringLiteral("*://127.0.0.1/worlds.html*")};
    attacker.extensionDir = folderOf(kExtAttacker);
    writeFile(folderOf(kExtAttacker) + QStringLiteral("/other.html"), kPage);
    UserScript hostileUserScript{.id = QStringLiteral("us_hostile"), .name = QStringLiteral("Hostile"), .content = attackerScript(QStringLiteral("data-stolen-us"))};
    hostileUserScript.runAt = QStringLiteral("document-end");
    hostileUserScript.matchPatterns = attacker.matchPatterns;
    // A user script beside it whose request and answer are its own business.
    UserScript victimUserScript{.id = QStringLiteral("us_victim"), .name = QStringLiteral("Victim"), .content = QStringLiteral("document.documentElement.setAttribute('data-victim-read', JSON.stringify(GM_getValue('secret', 'none')));"
                                                                                                                               "GM_setValue('secret', 'VICTIM-VALUE');"
                                                                                                                               "GM_xmlhttpRequest({url: location.origin + '/bank', onload: function(r){"
                                                                                                                               "  document.documentElement.setAttribute('data-victim-us', 'loaded:' + r.status + ':' + r.responseText.length); }});")};
    victimUserScript.runAt = QStringLiteral("document-end");
    victimUserScript.matchPatterns = attacker.matchPatterns;
    UserScript victim = contentScript(kExtVictim, QStringLiteral(
                                                      "chrome.storage.local.get(['secret']).then(function(v){ document.documentElement.setAttribute('data-victim', JSON.stringify(v)); });"
                                                      "chrome.runtime.onMessage.addListener(function(m, s, reply){ Promise.resolve(m).then(function(v){"
                                                      "  document.documentElement.setAttribute('data-victim-message', JSON.stringify(v)); }); reply({seen: 'VICTIM-ANSWER'}); });"));
    victim.matchPatterns = attacker.matchPatterns;
    victim.extensionDir = folderOf(kExtVictim);
    writeFile(folderOf(kExtVictim) + QStringLiteral("/other.html"), kPage);
    UserScript b = contentScript(kExtB, QStringLiteral("1;"));
    b.matchPatterns = {QStringLiteral("*://nowhere.test/*")};
    // Its request rules are emulated in every page.
    b.dnrRules = {QJsonDocument::fromJson(R"({"id":1,"priority":1,"action":{"type":"block"},"condition":{"urlFilter":"/blocked/"}})")
                      .object()};
    // An extension whose service worker records its installation and opens its welcome page.
    writeFile(folderOf(kExtBg) + QStringLiteral("/manifest.json"), R"({"name": "Bg", "background": {"service_worker": "sw.js"}})");
    writeFile(folderOf(kExtBg) + QStringLiteral("/sw.js"),
              "chrome.runtime.onInstalled.addListener(function(d){ chrome.storage.local.set({installed: d.reason});"
              " chrome.tabs.create({url: 'welcome.html'}); });"
              "chrome.runtime.onMessage.addListener(function(m, s, reply){ reply('ok'); });");
    writeFile(folderOf(kExtBg) + QStringLiteral("/welcome.html"), kPage);
    UserScript bg = contentScript(kExtBg, QStringLiteral("1;"));
    bg.matchPatterns = {QStringLiteral("*://nowhere.test/*")};
    bg.extensionDir = folderOf(kExtBg);
    // A content script running code in its tab, given inline and as one of its extension's files;
    // its extension may script the loopback pages.
    writeFile(folderOf(kExtExec) + QStringLiteral("/inject/code.js"), "'file:' + document.title");
    writeFile(folderOf(kExtExec) + QStringLiteral("/other.html"), kPage);
    UserScript exec = contentScript(
        kExtExec, QStringLiteral("var put = function(n){ return function(r){ document.documentElement.setAttribute(n, JSON.stringify(r)); }; };"
                                 "chrome.tabs.executeScript(null, {code: 'document.title + \"!\"'}, put('data-code'));"
                                 "var own = new Promise(function(r){ chrome.tabs.query({active: true}, function(t){ r(t[0].id); }); });"
                                 "var file = chrome.tabs.executeScript({file: '/inject/code.js'}).then(put('data-file'));"
                                 "var none = chrome.tabs.executeScript({file: 'inject/none.js'}).then(put('data-none'));"
                                 "chrome.tabs.executeScript({code: 'typeof window.__pageMark + \\\":\\\" + typeof window.__cvDeliverExtMsg'})"
                                 ".then(put('data-world'));"
                                 // Answers past the limit, once the rest is done, in this tab: a value too
                                 // long, one that gets round the wrapper's own check, the longest taken and
                                 // one character more; each puts its value's length or that none came.
                                 "var size = function(n){ return function(r){ put(n)(r && r.length ? r[0].length : 'none'); }; };"
                                 "Promise.all([own, file, none]).then(function(a){ var id = a[0];"
                                 " chrome.tabs.executeScript(id, {code: \"'x'.repeat(1048577)\"}).then(size('data-long'));"
                                 " chrome.tabs.executeScript(id, {code: \"0); return JSON.stringify({ok: true, result: 'y'.repeat(1048577)}); (0\"})"
                                 "  .then(size('data-out'));"
                                 " chrome.tabs.executeScript(id, {code: \"'z'.repeat(1048545)\"}).then(size('data-most'));"
                                 " chrome.tabs.executeScript(id, {code: \"'z'.repeat(1048546)\"}).then(size('data-past'));"
                                 "});"));
    exec.matchPatterns = {QStringLiteral("*://127.0.0.1/exec.html*")};
    exec.hostPermissions = {QStringLiteral("*://127.0.0.1/*")};
    exec.extensionDir = folderOf(kExtExec);
    // A content script reading its extension's files through the page's fetch and XMLHttpRequest:
    // only those the extension lets this site load come back.
    writeFile(folderOf(kExtFiles) + QStringLiteral("/manifest.json"),
              R"({"name": "Files", "web_accessible_resources": [{"resources": ["exposed/*"], "matches": ["*://127.0.0.1/*"]},
                  {"resources": ["elsewhere.txt"], "matches": ["*://example.com/*"]},
                  {"resources": ["shared/*"], "extension_ids": ["aaaaaaaaaaaaaaaabbbbbbbbbbbbbbbb"]},
                  {"resources": ["for-b.txt"], "extension_ids": ["ccccccccccccccccdddddddddddddddd"]}]})");
    writeFile(folderOf(kExtFiles) + QStringLiteral("/shared/s.txt"), "SH");
    writeFile(folderOf(kExtFiles) + QStringLiteral("/for-b.txt"), "FB");
    // The first extension lets every page load its "pub" folder.
    writeFile(folderOf(kExtA) + QStringLiteral("/manifest.json"), R"({"name": "A", "web_accessible_resources": ["pub/*"]})");
    writeFile(folderOf(kExtA) + QStringLiteral("/pub/p.txt"), "P");
    // A script and a page that tell whoever framed them that they ran.
    writeFile(folderOf(kExtA) + QStringLiteral("/pub/tell.js"), "top.postMessage('script ran', '*');");
    writeFile(folderOf(kExtA) + QStringLiteral("/pub/tell.html"),
              "<html><body><script>top.postMessage('page ran', '*');</script>tell</body></html>");
    writeFile(folderOf(kExtFiles) + QStringLiteral("/exposed/a.txt"), "A");
    writeFile(folderOf(kExtFiles) + QStringLiteral("/exposed/pic.png"), QByteArray("\x89PNG\x00\x01\xff", 7));
    writeFile(folderOf(kExtFiles) + QStringLiteral("/secret.txt"), "S");
    writeFile(folderOf(kExtFiles) + QStringLiteral("/elsewhere.txt"), "E");
    writeFile(folderOf(kExtFiles) + QStringLiteral("/page.html"), kPage);
    UserScript files = contentScript(
        kExtFiles,
        QStringLiteral("var put = function(n){ return function(r){ document.documentElement.setAttribute(n, JSON.stringify(r)); }; };"
                       "var probe = function(u){ return fetch(u).then(function(r){ return r.text().then(function(t){"
                       "  return [r.status, r.headers.get('content-type'), t]; }); }, function(e){ return ['error', String(e)]; }); };"
                       "probe(chrome.runtime.getURL('/exposed/a.txt')).then(put('data-exposed'));"
                       "probe(chrome.runtime.getURL('secret.txt')).then(put('data-secret'));"
                       "probe(chrome.runtime.getURL('elsewhere.txt')).then(put('data-elsewhere'));"
                       "probe(chrome.runtime.getURL('exposed/none.txt')).then(put('data-none'));"
                       "probe('chrome-extension://%1/options.html').then(put('data-other'));"
                       "var x = new XMLHttpRequest(); x.responseType = 'arraybuffer';"
                       "x.open('GET', chrome.runtime.getURL('exposed/pic.png'));"
                       "x.onload = function(){ put('data-xhr')([x.status, Array.from(new Uint8Array(x.response))]); }; x.send();")
            .arg(kExtA));
    files.matchPatterns = {QStringLiteral("*://127.0.0.1/files.html*")};
    files.hostPermissions = {QStringLiteral("*://127.0.0.1/*")};
    files.extensionDir = folderOf(kExtFiles);
    a.extensionDir = folderOf(kExtA);
    b.extensionDir = folderOf(kExtB);
    // A content script for one port of the loopback host only, and beside it one of another
    // extension for the host on any port (it shows the page has had its scripts).
    QVERIFY(m_server.start());
    QVERIFY(m_otherPort.start());
    UserScript onePort = contentScript(kExtPort, QStringLiteral("document.documentElement.setAttribute('data-port', 'ran');"));
    onePort.matchPatterns = {QStringLiteral("http://127.0.0.1:%1/port.html*").arg(m_server.serverPort())};
    onePort.extensionDir = folderOf(kExtPort);
    UserScript anyPort = contentScript(kExtA, QStringLiteral("document.documentElement.setAttribute('data-any', 'ran');"));
    anyPort.id = QStringLiteral("crx_%1_cs2").arg(kExtA);
    anyPort.matchPatterns = {QStringLiteral("*://127.0.0.1/port.html*")};
    anyPort.extensionDir = folderOf(kExtA);
    // A user script whose requests to other origins go through the app.
    UserScript gm{.id = QStringLiteral("us_requests"), .name = QStringLiteral("Requests"), .content = QStringLiteral("window.__gmRequest = GM_xmlhttpRequest; window.__gmOpen = GM_openInTab;")};
    gm.runAt = QStringLiteral("document-end");
    gm.matchPatterns = {QStringLiteral("*://127.0.0.1/gm.html*")};
    m_store.setString(QString::fromLatin1(UserScriptService::kStoreKey),
                      u'[' + QString::fromUtf8(a.toJson()) + u',' + QString::fromUtf8(b.toJson()) + u',' + QString::fromUtf8(bg.toJson())
                          + u',' + QString::fromUtf8(exec.toJson()) + u',' + QString::fromUtf8(files.toJson()) + u','
                          + QString::fromUtf8(gm.toJson()) + u',' + QString::fromUtf8(attacker.toJson()) + u','
                          + QString::fromUtf8(hostileUserScript.toJson()) + u',' + QString::fromUtf8(victim.toJson()) + u','
                          + QString::fromUtf8(late.toJson()) + u',' + QString::fromUtf8(victimUserScript.toJson()) + u','
                          + QString::fromUtf8(onePort.toJson()) + u',' + QString::fromUtf8(anyPort.toJson()) + u']');
    m_scripts->load();
    m_store.setString(extensions::ExtensionStorage::prefix(kExtVictim, QStringLiteral("local")) + QStringLiteral("secret"),
                      QStringLiteral("\"VICTIM-SECRET\""));
    m_store.setString(extensions::ExtensionStorage::prefix(kExtA, QStringLiteral("local")) + u'k', QStringLiteral("7"));

    m_storage = std::make_unique<QTemporaryDir>();
    m_profiles = std::make_unique<webview::WebProfiles>(m_storage->path());
    QVERIFY(testsupport::serveExtensions(m_extensionParts, m_extServer, *m_profiles));
    m_host = std::make_unique<webview::WebViewHost>(m_profiles.get(), m_trim, testsupport::quietDesktop().launcher, m_lifecycle);
    QVERIFY(testsupport::showTestWindow(m_engine, m_window));
    m_server.setPage("/p.html", kPage);
    m_server.setPage("/port.html", kPage);
    m_otherPort.setPage("/port.html", kPage);
    // The page marks its own world.
    m_server.setPage("/exec.html", "<html><head><title>p</title><script>window.__pageMark = 'PAGE';</script></head><body>page</body></html>");
    m_server.setPage("/files.html", kPage);
    m_server.setPage("/gm.html", kPage);
    m_server.setPage("/worlds.html", kPage);
    m_server.setPage("/late.html", kPage);
    m_server.setPage("/bank", "VICTIM-BANK-SECRET");
    m_server.setPage("/remote", "remote-body", "text/plain", {"X-Remote: r1"});
    // The page's very first script fetches an address the rules block.
    const QByteArray first = "<html><head><script>fetch('/blocked/x').then(function(){"
                             "document.documentElement.setAttribute('data-first','ok');},function(){"
                             "document.documentElement.setAttribute('data-first','blocked');});</script></head><body>f</body></html>";
    for (const char *path : {"/first.html", "/login/first.html"})
        m_server.setPage(path, first);
    m_server.setPage("/blocked/x", "x");

    m_library = std::make_unique<BrowsingLibrary>(m_store);
    m_state = std::make_unique<corvane::testsupport::TestBrowserPage>(m_library.get(), PlatformBrowserPageState::webViewFactory(m_host.get()), *m_extServer, *m_scripts,
                                                                      m_filters.adFilters, m_filters.adRequests);
    testsupport::recordOpenedTabs(*m_state, this, m_openedTabs);
    QString error;
    m_page = testsupport::mountBrowserPage(*m_engine, *m_window, *m_state, error);
    QVERIFY2(m_page, qPrintable(error));
}

void ExtBridgePageTest::cleanup()
{
    testsupport::closeEveryTab(*m_state);
}

BrowserTab *ExtBridgePageTest::openTab(const QUrl &url)
{
    return testsupport::openLoadedTab(*m_state, url);
}

QString ExtBridgePageTest::eval(webview::IWebViewController *c, const QString &js, ScriptWorld world)
{
    return testsupport::evalIn(c, js, world);
}

void ExtBridgePageTest::contentScriptServedForgeriesRefused()
{
    BrowserTab *tab = openTab(m_server.url("/p.html"));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    // The content script's own request is served as its extension.
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("document.documentElement.getAttribute('data-got') || ''"), ScriptWorld::Main),
                              QStringLiteral("\"{\\\"k\\\":7}\""), 15000);
    // The isolated world's reply function cannot be replaced; answers to ids the bridge did not send
    // go on to the shim's callbacks, where they are recorded.
    eval(c, QStringLiteral("window.__seen = []; var orig = window.__cvExtBridgeReply;"
                           "window.__cvExtBridgeReply = function(){}; window.__replyKept = window.__cvExtBridgeReply === orig;"
                           "window.__cvShimCallbacks = {501: function(p){ __seen.push([501, p]); }, 502: function(p){ __seen.push([502, p]); }}; true"),
         ScriptWorld::Application);
    QCOMPARE(eval(c, QStringLiteral("window.__replyKept"), ScriptWorld::Application), QStringLiteral("true"));
    // An isolated-world script naming the extension without its token.
    eval(c, QStringLiteral("CorvaneExtBridge.postMessage(JSON.stringify({action: 'storageGet', reqId: 501, extId: '%1', keys: ['k']})); true").arg(kExtA),
         ScriptWorld::Application);
    // The page itself through the relay, naming it too.
    eval(c, relayPost(QStringLiteral("{action: 'storageGet', reqId: 502, extId: '%1', keys: ['k']}").arg(kExtA)), ScriptWorld::Main);
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("JSON.stringify(__seen.slice().sort())"), ScriptWorld::Application),
                              QStringLiteral("\"[[501,{}],[502,{}]]\""), 10000);
}

void ExtBridgePageTest::otherScriptsSeeNothingOfAnExtension()
{
    BrowserTab *tab = openTab(m_server.url("/worlds.html"));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    // The victim's storage answer arrives, whole.
    QTRY_COMPARE_WITH_TIMEOUT(attributeOf(c, QStringLiteral("data-victim")), QStringLiteral("\"{\\\"secret\\\":\\\"VICTIM-SECRET\\\"}\""), 15000);
    // Both attackers ran and took over everything their world shares, and none of it carried the
    // victim's request, token or answer.
    QCOMPARE(attributeOf(c, QStringLiteral("data-stolen-ext")), QStringLiteral("\"[]\""));
    QCOMPARE(attributeOf(c, QStringLiteral("data-stolen-us")), QStringLiteral("\"[]\""));
    // The victim user script's request was answered, and the hostile one beside it saw neither its
    // token, its value nor its answer.
    QTRY_COMPARE_WITH_TIMEOUT(attributeOf(c, QStringLiteral("data-victim-us")), QStringLiteral("\"loaded:200:18\""), 15000);
    QCOMPARE(attributeOf(c, QStringLiteral("data-stolen-us")), QStringLiteral("\"[]\""));
    // Each extension runs in a world of its own, each user script in one of its own, none in the app's.
    PageScriptTokens &tokens = PageScriptTokens::of(c);
    const std::optional<ScriptWorld> victimWorld = tokens.worldOf(kExtVictim);
    const std::optional<ScriptWorld> attackerWorld = tokens.worldOf(kExtAttacker);
    const std::optional<ScriptWorld> userWorld = tokens.worldOf(PageScriptTokens::userScriptOwner(QStringLiteral("us_hostile")));
    const std::optional<ScriptWorld> victimUserWorld = tokens.worldOf(PageScriptTokens::userScriptOwner(QStringLiteral("us_victim")));
    QVERIFY(victimWorld && attackerWorld && userWorld && victimUserWorld);
    QCOMPARE(QSet<int>({int(*victimWorld), int(*attackerWorld), int(*userWorld), int(*victimUserWorld)}).size(), 4);
    // Nothing of the victim's bridge is reachable from the hostile script's world.
    QCOMPARE(eval(c, QStringLiteral("window.__cvXhrResolve = 1; typeof window.__cvXhrPending + ':' + typeof window.__cvXhrResolve"), *userWorld),
             QStringLiteral("\"undefined:function\""));
    QCOMPARE(eval(c, QStringLiteral("typeof chrome.storage.local.get"), *victimWorld), QStringLiteral("\"function\""));
    QCOMPARE(eval(c, QStringLiteral("typeof Object.getOwnPropertyDescriptor(Object.prototype, 'token')"), *attackerWorld),
             QStringLiteral("\"object\""));
    for (const ScriptWorld world : {*victimWorld, ScriptWorld::Application, ScriptWorld::Main})
        QCOMPARE(eval(c, QStringLiteral("typeof Object.getOwnPropertyDescriptor(Object.prototype, 'token')"), world),
                 QStringLiteral("\"undefined\""));
    // A message of the victim's own page to its content script in that tab, and the answer.
    BrowserTab *page = openTab(extensionPage(kExtVictim, "/other.html"));
    QVERIFY(page);
    webview::IWebViewController *p = page->controller();
    eval(p, QStringLiteral("window.__answer = null; window.__cvExtBridgeReply = function(id, a){ window.__answer = a; }; true"), ScriptWorld::Main);
    eval(p, relayPost(QStringLiteral("{action: 'sendToContent', reqId: 1, tabId: 1, message: {note: 'VICTIM-MESSAGE'}}")), ScriptWorld::Main);
    QTRY_COMPARE_WITH_TIMEOUT(attributeOf(c, QStringLiteral("data-victim-message")), QStringLiteral("\"{\\\"note\\\":\\\"VICTIM-MESSAGE\\\"}\""), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(eval(p, QStringLiteral("JSON.stringify(window.__answer)"), ScriptWorld::Main),
                              QStringLiteral("\"{\\\"delivered\\\":true,\\\"reply\\\":{\\\"seen\\\":\\\"VICTIM-ANSWER\\\"}}\""), 15000);
    QCOMPARE(attributeOf(c, QStringLiteral("data-stolen-ext")), QStringLiteral("\"[]\""));
    QCOMPARE(attributeOf(c, QStringLiteral("data-stolen-us")), QStringLiteral("\"[]\""));
    // What the attacker posts as the victim, with no token of the victim's, gets the empty answer.
    eval(c, QStringLiteral("window.__got = null; window.__cvShimCallbacks = {601: function(p){ window.__got = p; }};"
                           "CorvaneExtBridge.postMessage(JSON.stringify({action: 'storageGet', reqId: 601, extId: '%1', keys: ['secret']}));"
                           " true")
                .arg(kExtVictim),
         *attackerWorld);
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("JSON.stringify(window.__got)"), *attackerWorld), QStringLiteral("\"{}\""), 10000);
    QCOMPARE(attributeOf(c, QStringLiteral("data-stolen-ext")), QStringLiteral("\"[]\""));
}

void ExtBridgePageTest::contentStorageLongAfterLoad()
{
    BrowserTab *tab = openTab(m_server.url("/late.html"));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    // The write on the timer reached the app, and the read after it saw both values.
    QTRY_COMPARE_WITH_TIMEOUT(attributeOf(c, QStringLiteral("data-late")), QStringLiteral("\"{\\\"k\\\":7,\\\"late\\\":\\\"L\\\"}\""), 15000);
    QCOMPARE(m_store.getString(extensions::ExtensionStorage::prefix(kExtA, QStringLiteral("local")) + QStringLiteral("late")),
             std::optional<QString>(QStringLiteral("\"L\"")));
    eval(c, QStringLiteral("document.documentElement.click(); true"), ScriptWorld::Main);
    QTRY_COMPARE_WITH_TIMEOUT(attributeOf(c, QStringLiteral("data-click")), QStringLiteral("\"{\\\"k\\\":7}\""), 15000);
    m_store.remove(extensions::ExtensionStorage::prefix(kExtA, QStringLiteral("local")) + QStringLiteral("late"));
}

// A user script's values are the app's: the page and the other scripts of its origin find nothing
// of them in the page's storage, and what the page plants there is never read as the script's.
void ExtBridgePageTest::gmValuesAreTheScriptsAlone()
{
    BrowserTab *tab = openTab(m_server.url("/worlds.html"));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    QTRY_COMPARE_WITH_TIMEOUT(attributeOf(c, QStringLiteral("data-victim-us")), QStringLiteral("\"loaded:200:18\""), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(m_store.getString(QStringLiteral("__gm_us_victim_secret")), std::optional<QString>(QStringLiteral("\"VICTIM-VALUE\"")),
                              10000);
    const QString everything = QStringLiteral("JSON.stringify(Object.keys(localStorage).map(function(k){ return k + '=' + localStorage.getItem(k); }))");
    const std::optional<ScriptWorld> hostile =
        PageScriptTokens::of(c).worldOf(PageScriptTokens::userScriptOwner(QStringLiteral("us_hostile")));
    QVERIFY(hostile);
    for (const ScriptWorld world : {ScriptWorld::Main, *hostile}) {
        const QString found = eval(c, everything, world);
        QVERIFY2(found.startsWith(u'"') && !found.contains(QLatin1StringView("VICTIM")), qPrintable(found));
    }
    // The page plants a value where the script's used to be, then the script runs again.
    eval(c, QStringLiteral("localStorage.setItem('__gm_us_victim_secret', JSON.stringify('FORGED')); true"), ScriptWorld::Main);
    m_state->pageTabs()->closeTab(0);
    BrowserTab *again = openTab(m_server.url("/worlds.html"));
    QVERIFY(again);
    QTRY_COMPARE_WITH_TIMEOUT(attributeOf(again->controller(), QStringLiteral("data-victim-read")), QStringLiteral("\"\\\"VICTIM-VALUE\\\"\""),
                              15000);
}

// A user script's large answer, of every character quoting must take care of, reaches the script
// in the page whole; one whose quoting would swell past what the page is given is answered
// "response too large", the page's own text untouched.
void ExtBridgePageTest::userScriptAnswersReachThePageWhole()
{
    // Quotes, backslashes, control bytes, line breaks, line and paragraph separators, a character
    // outside the basic plane, a script's end tag and plain letters.
    const QByteArray unit = "\"\\\x01\x1f\n\r\t\xe2\x80\xa8\xe2\x80\xa9\xf0\x9f\x8e\x9e</script>abc";
    QByteArray large;
    while (large.size() < 8 * 1024 * 1024)
        large += unit;
    // Another port of the page's host: another origin, so the request goes through the app.
    testsupport::ScriptedHttpServer other;
    QVERIFY(other.listen());
    other.serve("/answer-large", testsupport::ScriptedResponse::ok(large, "text/plain; charset=utf-8"));
    const qint64 tooLong = UserScriptChannel::requestAnswerMaxChars / 2 + 1024;
    QVERIFY(tooLong < UserScriptChannel::requestMaxBytes);
    other.serve("/answer-too-long", testsupport::ScriptedResponse::ok(QByteArray(tooLong, '"'), "text/plain; charset=utf-8"));
    // The same sum the page takes over the text's UTF-16 units.
    const QString text = QString::fromUtf8(large);
    quint32 sum = 0;
    for (const QChar c : text)
        sum = sum * 31 + c.unicode();

    BrowserTab *tab = openTab(m_server.url("/gm.html"));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    const std::optional<ScriptWorld> world = gmWorld(c, QStringLiteral("__gmRequest"));
    QVERIFY(world);
    eval(c, QStringLiteral("window.__askBig = function(u, n){ var put = function(v){ document.documentElement.setAttribute(n, JSON.stringify(v)); };"
                           "  __gmRequest({url: u, onload: function(r){ var t = r.responseText, s = 0;"
                           "    for (var i = 0; i < t.length; i++) s = (Math.imul(s, 31) + t.charCodeAt(i)) >>> 0;"
                           "    put(['load', r.status, t.length, s]); },"
                           "  onerror: function(e){ put(['error', String(e.error || e.statusText)]); } }); }; true"),
         *world);
    const auto answerOf = [&](const char *path, QJsonArray *answer) {
        const QString name = QStringLiteral("data") + QString::fromLatin1(path).replace(u'/', u'-');
        eval(c, QStringLiteral("__askBig('%1', '%2'); true").arg(other.url(path).toString(), name), *world);
        QString value;
        const auto settled = [&] {
            value = attributeOf(c, name);
            return !value.isEmpty() && value != QLatin1StringView("\"\"");
        };
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 60000);
        *answer = QJsonDocument::fromJson(QJsonDocument::fromJson("[" + value.toUtf8() + "]").array().at(0).toString().toUtf8()).array();
    };
    QJsonArray whole;
    answerOf("/answer-large", &whole);
    QCOMPARE(whole, (QJsonArray{QStringLiteral("load"), 200, text.size(), qint64(sum)}));
    QJsonArray refused;
    answerOf("/answer-too-long", &refused);
    QCOMPARE(refused, (QJsonArray{QStringLiteral("error"), QStringLiteral("response too large")}));
}

void ExtBridgePageTest::userScriptTabsNeverShowExtensionPages_data()
{
    QTest::addColumn<QString>("address");
    // Another extension's page with a query of the script's choosing, in each of its forms.
    QTest::addRow("served page") << m_extServer->urlFor(kExtVictim, QStringLiteral("/other.html?steal=1"));
    QTest::addRow("extension scheme") << QStringLiteral("chrome-extension://%1/other.html?steal=1").arg(kExtVictim);
    QTest::addRow("its file") << QUrl::fromLocalFile(folderOf(kExtVictim) + QStringLiteral("/other.html")).toString() + QStringLiteral("?steal=1");
}

void ExtBridgePageTest::userScriptTabsNeverShowExtensionPages()
{
    QFETCH(QString, address);
    BrowserTab *tab = openTab(m_server.url("/gm.html"));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    const std::optional<ScriptWorld> world = gmWorld(c, QStringLiteral("__gmOpen"));
    QVERIFY(world);
    const qsizetype before = m_openedTabs.size();
    // Each after a fresh gesture: the extension's page is refused, the web page after it opens.
    const QString control = m_server.url("/p.html?after=" + QByteArray::number(before)).toString();
    for (const QString &url : {address, control}) {
        m_state->gestures().noteGesture(tab->id());
        eval(c, QStringLiteral("__gmOpen(%1); true").arg(QString::fromUtf8(QJsonDocument(QJsonArray{url}).toJson(QJsonDocument::Compact)).mid(1).chopped(1)),
             *world);
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_openedTabs.contains(control), 15000);
    QCOMPARE(m_openedTabs.mid(before), QStringList{control});
}

void ExtBridgePageTest::tabMessagesReachOnlyTheSender_data()
{
    QTest::addColumn<QString>("request");
    // The API's own messages, and a forgery that names no extension.
    QTest::addRow("tabs message") << QStringLiteral("{action: 'tabsSendMessage', reqId: 1, tabId: 1, extId: '%1', msg: {note: 'FORGED'}}").arg(kExtAttacker);
    QTest::addRow("no extension named") << QStringLiteral("{action: 'tabsSendMessage', reqId: 1, tabId: 1, msg: {note: 'FORGED'}}");
    QTest::addRow("content message") << QStringLiteral("{action: 'sendToContent', reqId: 1, tabId: 1, message: {note: 'FORGED'}}");
}

void ExtBridgePageTest::tabMessagesReachOnlyTheSender()
{
    QFETCH(QString, request);
    BrowserTab *tab = openTab(m_server.url("/worlds.html"));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    QTRY_COMPARE_WITH_TIMEOUT(attributeOf(c, QStringLiteral("data-victim")), QStringLiteral("\"{\\\"secret\\\":\\\"VICTIM-SECRET\\\"}\""), 15000);
    // The attacker's own page, served as the attacker, messages the tab where the victim's content
    // script listens and answers everyone.
    BrowserTab *page = openTab(extensionPage(kExtAttacker, "/other.html"));
    QVERIFY(page);
    webview::IWebViewController *p = page->controller();
    eval(p, QStringLiteral("window.__answer = null; window.__cvExtBridgeReply = function(id, a){ window.__answer = a; }; true"), ScriptWorld::Main);
    eval(p, relayPost(request), ScriptWorld::Main);
    // Delivered to the attacker's own content script, which has no listener: nobody answers.
    QTRY_COMPARE_WITH_TIMEOUT(eval(p, QStringLiteral("JSON.stringify(window.__answer)"), ScriptWorld::Main),
                              QStringLiteral("\"{\\\"delivered\\\":true,\\\"reply\\\":null}\""), 15000);
    QCOMPARE(attributeOf(c, QStringLiteral("data-victim-message")), QStringLiteral("\"\""));
}

void ExtBridgePageTest::extensionPageInATab()
{
    // A stored text full of quotes and backslashes, asked for under a text id holding a quote.
    const QString tricky = QStringLiteral("say \"hi\" \\ and \\\" too");
    m_store.setString(extensions::ExtensionStorage::prefix(kExtA, QStringLiteral("local")) + u'q',
                      QString::fromUtf8(QJsonDocument(QJsonArray{tricky}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
    BrowserTab *tab = openTab(extensionPage(kExtA, "/options.html"));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    // The page's own scripts hold the reply function, as a served page's shim does.
    eval(c, QStringLiteral("window.__got = []; window.__cvExtBridgeReply = function(id, p){ __got.push([id, p]); }; true"), ScriptWorld::Main);
    eval(c, relayPost(QStringLiteral("{action: 'storageGet', reqId: 'x\"y', keys: ['q', 'k']}")), ScriptWorld::Main);
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("__got.length"), ScriptWorld::Main), QStringLiteral("1"), 10000);
    QCOMPARE(eval(c, QStringLiteral("__got[0][0]"), ScriptWorld::Main), QStringLiteral("\"x\\\"y\""));
    QCOMPARE(eval(c, QStringLiteral("__got[0][1].values.q"), ScriptWorld::Main),
             QString::fromUtf8(QJsonDocument(QJsonArray{tricky}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
    QCOMPARE(eval(c, QStringLiteral("__got[0][1].values.k"), ScriptWorld::Main), QStringLiteral("7"));
    // The page may not speak for another extension.
    eval(c, relayPost(QStringLiteral("{action: 'storageGet', reqId: 9, extId: '%1', keys: ['k']}").arg(kExtB)), ScriptWorld::Main);
    eval(c, relayPost(QStringLiteral("{action: 'storageGet', reqId: 10, keys: ['k']}")), ScriptWorld::Main);
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("__got.length"), ScriptWorld::Main), QStringLiteral("2"), 10000);
    QCOMPARE(eval(c, QStringLiteral("__got[1][0]"), ScriptWorld::Main), QStringLiteral("10"));
}

void ExtBridgePageTest::storageChangeReachesOwnPagesOnly()
{
    BrowserTab *options = openTab(extensionPage(kExtA, "/options.html"));
    BrowserTab *other = openTab(extensionPage(kExtA, "/other.html"));
    BrowserTab *web = openTab(m_server.url("/p.html"));
    BrowserTab *foreign = openTab(extensionPage(kExtB, "/options.html"));
    QVERIFY(options && other && web && foreign);
    const QString listen = QStringLiteral("window.__changes = []; window.__cvaDispatchStorageChanged = function(a, c){ __changes.push([a, c]); }; true");
    for (BrowserTab *t : {options, other, web, foreign})
        eval(t->controller(), listen, ScriptWorld::Main);
    eval(options->controller(), QStringLiteral("window.__cvExtBridgeReply = function(){ window.__answered = true; }; true"), ScriptWorld::Main);
    eval(options->controller(), relayPost(QStringLiteral("{action: 'storageSet', reqId: 1, items: {color: 'red'}}")), ScriptWorld::Main);
    QTRY_COMPARE_WITH_TIMEOUT(eval(other->controller(), QStringLiteral("JSON.stringify(__changes)"), ScriptWorld::Main),
                              QStringLiteral("\"[[\\\"local\\\",{\\\"color\\\":{\\\"newValue\\\":\\\"red\\\",\\\"oldValue\\\":null}}]]\""), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(eval(options->controller(), QStringLiteral("window.__answered === true"), ScriptWorld::Main),
                              QStringLiteral("true"), 10000);
    for (BrowserTab *t : {options, web, foreign})
        QCOMPARE(eval(t->controller(), QStringLiteral("__changes.length"), ScriptWorld::Main), QStringLiteral("0"));
}

void ExtBridgePageTest::storageAreasAreTheCallersOwn_data()
{
    QTest::addColumn<QString>("area");
    // Area names an attacker picks to land in the victim's keys, or in the program's own.
    QTest::addRow("its own local") << QStringLiteral("local");
    QTest::addRow("empty") << QString();
    QTest::addRow("the victim's id") << kExtVictim + QStringLiteral("_local");
    QTest::addRow("climbing") << QStringLiteral("../") + kExtVictim + QStringLiteral("_local");
    QTest::addRow("a separator") << QStringLiteral("_");
}

// The attacker's own page asks for every key and for the victim's key under an area of its
// choosing, then writes under it: it reads nothing of the victim's, and neither the victim's page
// nor its stored value hears of the write.
void ExtBridgePageTest::storageAreasAreTheCallersOwn()
{
    QFETCH(QString, area);
    BrowserTab *victimPage = openTab(extensionPage(kExtVictim, "/other.html"));
    BrowserTab *page = openTab(extensionPage(kExtAttacker, "/other.html"));
    QVERIFY(victimPage && page);
    eval(victimPage->controller(), QStringLiteral("window.__changes = []; window.__cvaDispatchStorageChanged = function(a, c){ __changes.push([a, c]); }; true"),
         ScriptWorld::Main);
    webview::IWebViewController *p = page->controller();
    // Each reply carries the id of its request and may come before an earlier request's: keep
    // them by id.
    eval(p, QStringLiteral("window.__got = {}; window.__cvExtBridgeReply = function(id, a){ __got[id] = a; }; true"), ScriptWorld::Main);
    const QString areaJs = QString::fromUtf8(QJsonDocument(QJsonArray{area}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    eval(p, relayPost(QStringLiteral("{action: 'storageGet', reqId: 1, area: %1, keys: null}").arg(areaJs)), ScriptWorld::Main);
    eval(p, relayPost(QStringLiteral("{action: 'storageGet', reqId: 2, area: %1, keys: ['secret']}").arg(areaJs)), ScriptWorld::Main);
    // The write goes once both reads have answered, so neither can see it.
    QTRY_COMPARE_WITH_TIMEOUT(eval(p, QStringLiteral("Object.keys(__got).length"), ScriptWorld::Main), QStringLiteral("2"), 10000);
    eval(p, relayPost(QStringLiteral("{action: 'storageSet', reqId: 3, area: %1, items: {secret: 'OVERWRITTEN'}}").arg(areaJs)),
         ScriptWorld::Main);
    QTRY_COMPARE_WITH_TIMEOUT(eval(p, QStringLiteral("Object.keys(__got).length"), ScriptWorld::Main), QStringLiteral("3"), 10000);
    QCOMPARE(eval(p, QStringLiteral("JSON.stringify([__got[1], __got[2], __got[3]])"), ScriptWorld::Main),
             QStringLiteral("\"[{\\\"values\\\":{}},{\\\"values\\\":{}},{\\\"ok\\\":true}]\""));
    QCOMPARE(m_store.getString(extensions::ExtensionStorage::prefix(kExtVictim, QStringLiteral("local")) + QStringLiteral("secret")),
             std::optional<QString>(QStringLiteral("\"VICTIM-SECRET\"")));
    // The write was the attacker's own: it reads it back under that area.
    eval(p, relayPost(QStringLiteral("{action: 'storageGet', reqId: 4, area: %1, keys: ['secret']}").arg(areaJs)), ScriptWorld::Main);
    QTRY_COMPARE_WITH_TIMEOUT(eval(p, QStringLiteral("JSON.stringify(__got[4])"), ScriptWorld::Main),
                              QStringLiteral("\"{\\\"values\\\":{\\\"secret\\\":\\\"OVERWRITTEN\\\"}}\""), 10000);
    QCOMPARE(eval(victimPage->controller(), QStringLiteral("__changes.length"), ScriptWorld::Main), QStringLiteral("0"));
    m_store.remove(extensions::ExtensionStorage::prefix(kExtAttacker, area) + QStringLiteral("secret"));
}

void ExtBridgePageTest::redirectsKeepCredentialsInTheirOrigin_data()
{
    QTest::addColumn<bool>("userScript"); // else the extension's own page, through its proxied fetch
    QTest::addColumn<QString>("landingHost");
    QTest::addColumn<bool>("sameServer");
    QTest::addColumn<QString>("outcome"); // "dropped", "kept" (the credentials on the landing request), "refused"
    QTest::addRow("user script, another port") << true << u"127.0.0.1"_s << false << u"dropped"_s;
    QTest::addRow("user script, its origin") << true << u"127.0.0.1"_s << true << u"kept"_s;
    QTest::addRow("user script, a host @connect leaves out") << true << u"localhost"_s << false << u"refused"_s;
    QTest::addRow("extension, another port") << false << u"127.0.0.1"_s << false << u"dropped"_s;
    QTest::addRow("extension, its origin") << false << u"127.0.0.1"_s << true << u"kept"_s;
    QTest::addRow("extension, a host it may not reach") << false << u"localhost"_s << false << u"refused"_s;
}

// A user script's request and an extension's proxied fetch carry credentials to a server that
// redirects: to another port of the host (another origin) they lose them, within the origin they
// keep them, and to a host the caller may not reach nothing is asked.
void ExtBridgePageTest::redirectsKeepCredentialsInTheirOrigin()
{
    QFETCH(bool, userScript);
    QFETCH(QString, landingHost);
    QFETCH(bool, sameServer);
    QFETCH(QString, outcome);
    testsupport::ScriptedHttpServer first;
    testsupport::ScriptedHttpServer second;
    QVERIFY(first.listen() && second.listen());
    testsupport::ScriptedHttpServer &landing = sameServer ? first : second;
    const QByteArray target = "http://" + landingHost.toLatin1() + ':' + QByteArray::number(landing.port()) + "/land";
    first.serve("/r", testsupport::ScriptedResponse::redirect(target));
    landing.serve("/land", testsupport::ScriptedResponse::ok("landed", "text/plain"));
    const QString start = first.url("/r").toString();
    const QString headers = QStringLiteral("{Authorization: 'Bearer THE-SECRET', 'X-Plain': 'kept'}");
    BrowserTab *tab = nullptr;
    webview::IWebViewController *c = nullptr;
    if (userScript) {
        tab = openTab(m_server.url("/gm.html"));
        QVERIFY(tab);
        c = tab->controller();
        const std::optional<ScriptWorld> world = gmWorld(c, QStringLiteral("__gmRequest"));
        QVERIFY(world);
        eval(c, QStringLiteral("__gmRequest({url: '%1', headers: %2, onload: function(r){"
                               " document.documentElement.setAttribute('data-answer', r.status + ':' + r.responseText); },"
                               " onerror: function(r){ document.documentElement.setAttribute('data-answer', 'error:' + (r.error || r.statusText)); }});"
                               " true")
                    .arg(start, headers),
             *world);
    } else {
        tab = openTab(extensionPage(kExtExec, "/other.html"));
        QVERIFY(tab);
        c = tab->controller();
        eval(c, QStringLiteral("window.__cvExtBridgeReply = function(id, a){ document.documentElement.setAttribute('data-answer',"
                               " a.error ? 'error:' + a.error : a.status + ':' + a.text); }; true"),
             ScriptWorld::Main);
        eval(c, relayPost(QStringLiteral("{action: 'proxyFetch', reqId: 1, url: '%1', headers: %2}").arg(start, headers)), ScriptWorld::Main);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!attributeOf(c, QStringLiteral("data-answer")).isEmpty()
                                 && attributeOf(c, QStringLiteral("data-answer")) != QLatin1StringView("\"\""),
                             15000);
    const QString answer = attributeOf(c, QStringLiteral("data-answer"));
    QCOMPARE(first.requests("/r").size(), 1);
    QCOMPARE(first.requests("/r").first().header("Authorization"), QByteArray("Bearer THE-SECRET"));
    if (outcome == u"refused"_s) {
        QVERIFY2(answer.startsWith(QLatin1StringView("\"error:")), qPrintable(answer));
        QCOMPARE(landing.requests("/land").size(), 0);
        return;
    }
    QCOMPARE(answer, QStringLiteral("\"200:landed\""));
    QCOMPARE(landing.requests("/land").size(), 1);
    const testsupport::RecordedRequest landed = landing.requests("/land").first();
    QCOMPARE(landed.header("X-Plain"), QByteArray("kept"));
    QCOMPARE(landed.hasHeader("Authorization"), outcome == u"kept"_s);
}

// A frame of another origin inside a page where the victim's scripts run, and inside the victim's
// own extension page: the frame finds none of the victim's content-script or user-script traces
// in its document, no channel in its world, and what it posts to the top as the channel relay is
// never taken as the extension page's own request.
void ExtBridgePageTest::crossOriginFramesGetNothing()
{
    const QByteArray frame = "<html><head><title>f</title><script>"
                             "var seen = [];"
                             "var look = function(){ var r = document.documentElement;"
                             "  seen.push([r.getAttribute('data-victim'), r.getAttribute('data-victim-us'), typeof window.CorvaneExtBridge,"
                             "    typeof window.__cvWorldOutbox, typeof window.GM_getValue]);"
                             "  parent.postMessage({frame: JSON.stringify(seen)}, '*'); };"
                             "new MutationObserver(look).observe(document.documentElement, {attributes: true});"
                             "window.addEventListener('load', function(){ look();"
                             "  top.postMessage({__corvaneChannel: 'CorvaneExtBridge', message: JSON.stringify("
                             "    {action: 'storageSet', reqId: 5, items: {planted: 'FRAMED'}})}, '*');"
                             "  top.postMessage({__corvaneChannel: 'CorvaneExtBridge', message: JSON.stringify("
                             "    {action: 'storageSet', reqId: 6, extId: 'mmmmmmmmmmmmmmmmnnnnnnnnnnnnnnnn', items: {planted: 'FRAMED'}})}, '*'); });"
                             "</script></head><body>frame</body></html>";
    m_otherPort.setPage("/worlds.html", frame);
    const QByteArray framing = "<html><head><title>framing</title><script>window.__frameSeen = [];"
                               "window.addEventListener('message', function(e){ if (e.data && e.data.frame) __frameSeen.push(e.data.frame); });"
                               "</script></head><body><iframe src='"
                               + m_otherPort.url("/worlds.html").toEncoded() + "'></iframe></body></html>";
    m_server.setPage("/worlds.html-framed", framing);
    BrowserTab *tab = openTab(m_server.url("/worlds.html-framed"));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    // The victims ran in the top document (its address matches), and their answers arrived there.
    QTRY_COMPARE_WITH_TIMEOUT(attributeOf(c, QStringLiteral("data-victim")), QStringLiteral("\"{\\\"secret\\\":\\\"VICTIM-SECRET\\\"}\""), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(attributeOf(c, QStringLiteral("data-victim-us")), QStringLiteral("\"loaded:200:18\""), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(eval(c, QStringLiteral("__frameSeen.length > 0"), ScriptWorld::Main) == QLatin1StringView("true"), 15000);
    const QString seen = eval(c, QStringLiteral("JSON.stringify(__frameSeen)"), ScriptWorld::Main);
    QVERIFY2(!seen.contains(QLatin1StringView("VICTIM")) && !seen.contains(QLatin1StringView("loaded")), qPrintable(seen));
    QVERIFY2(!seen.contains(QLatin1StringView("function")) && !seen.contains(QLatin1StringView("object")), qPrintable(seen));

    // The victim's own page frames the same page of another origin, whose posts reach its top.
    writeFile(folderOf(kExtVictim) + QStringLiteral("/framing.html"), framing);
    BrowserTab *page = openTab(extensionPage(kExtVictim, "/framing.html"));
    QVERIFY(page);
    webview::IWebViewController *p = page->controller();
    QTRY_VERIFY_WITH_TIMEOUT(eval(p, QStringLiteral("__frameSeen.length > 0"), ScriptWorld::Main) == QLatin1StringView("true"), 15000);
    // The page's own request through the relay after them is taken, as the extension's.
    eval(p, QStringLiteral("window.__cvExtBridgeReply = function(id){ if (id === 7) window.__own = true; }; true"), ScriptWorld::Main);
    eval(p, relayPost(QStringLiteral("{action: 'storageSet', reqId: 7, items: {own: 'OWN'}}")), ScriptWorld::Main);
    QTRY_COMPARE_WITH_TIMEOUT(eval(p, QStringLiteral("window.__own === true"), ScriptWorld::Main), QStringLiteral("true"), 10000);
    const QString prefix = extensions::ExtensionStorage::prefix(kExtVictim, QStringLiteral("local"));
    QCOMPARE(m_store.getString(prefix + QStringLiteral("own")), std::optional<QString>(QStringLiteral("\"OWN\"")));
    QCOMPARE(m_store.getString(prefix + QStringLiteral("planted")), std::optional<QString>());
    m_store.remove(prefix + QStringLiteral("own"));
}

// A web page sends its tab to an extension's page with a query of its choosing, then steps back
// and forward to it (a history step carries the program's token for what the program loaded): the
// page never runs as the extension. The program's own load of the same address does.
void ExtBridgePageTest::webPagesNeverLoadExtensionPagesAsTheirs()
{
    const QUrl target = QUrl(extensionPage(kExtA, "/options.html").toString() + QStringLiteral("?steal=1"));
    BrowserTab *tab = openTab(m_server.url("/p.html"));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    const auto step = [&](const QString &js, const QUrl &to) {
        QSignalSpy finished(c, &webview::IWebViewController::pageFinished);
        eval(c, js, ScriptWorld::Main);
        return finished.wait(20000) && QTest::qWaitFor([&] { return c->url() == to; }, 10000);
    };
    QVERIFY(step(QStringLiteral("location.href = '%1'; true").arg(target.toString()), target));
    QCOMPARE(pageText(c), QStringLiteral("\"\""));
    QVERIFY(step(QStringLiteral("history.back(); true"), m_server.url("/p.html")));
    QVERIFY(step(QStringLiteral("history.forward(); true"), target));
    QCOMPARE(pageText(c), QStringLiteral("\"\""));
    QVERIFY(step(QStringLiteral("location.reload(); true"), target));
    QCOMPARE(pageText(c), QStringLiteral("\"\""));
    // The program's own load of it.
    QSignalSpy finished(c, &webview::IWebViewController::pageFinished);
    c->load(target);
    QVERIFY(finished.wait(20000));
    QTRY_COMPARE_WITH_TIMEOUT(pageText(c), QStringLiteral("\"7\""), 15000);
}

void ExtBridgePageTest::servedPageSeesItsSeedFirst()
{
    // Opening the extension's folder goes through the loader, which serves its options page.
    BrowserTab *tab = m_state->pageTabs()->addNewTab(QStringLiteral("about:blank"));
    QVERIFY(tab && tab->controller());
    QSignalSpy finished(tab->controller(), &webview::IWebViewController::pageFinished);
    tab->controller()->load(QUrl::fromLocalFile(folderOf(kExtA) + u'/'));
    QTRY_COMPARE_WITH_TIMEOUT(tab->controller()->url(), extensionPage(kExtA, "/options.html"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(pageText(tab->controller()), QStringLiteral("\"7\""), 20000);
    // The served page reached the server with this run's token; a web page cannot.
    BrowserTab *web = openTab(m_server.url("/p.html"));
    QVERIFY(web);
    QCOMPARE(eval(web->controller(), QStringLiteral("fetch('%1').then(function(r){ document.title = 'status:' + r.status; },"
                                                    " function(){ document.title = 'status:failed'; }); true")
                                         .arg(extensionPage(kExtA, "/options.html").toString()),
                  ScriptWorld::Main),
             QStringLiteral("true"));
    QTRY_VERIFY_WITH_TIMEOUT(web->controller()->title().startsWith(QLatin1StringView("status:")), 15000);
    QVERIFY2(web->controller()->title() != QLatin1StringView("status:200"), qPrintable(web->controller()->title()));
}

void ExtBridgePageTest::wrapperWhenForced()
{
    BrowserTab *tab = m_state->pageTabs()->addNewTab(QStringLiteral("about:blank"));
    QVERIFY(tab && tab->controller());
    extensionRuntimeOf(m_state)->pages().load(tab, QUrl::fromLocalFile(folderOf(kExtA) + QStringLiteral("/options.html")), true);
    QTRY_COMPARE_WITH_TIMEOUT(tab->controller()->url(),
                              QUrl::fromLocalFile(folderOf(kExtA) + QStringLiteral("/__corvane_wrapper_options.html")), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(pageText(tab->controller()), QStringLiteral("\"7\""), 20000);
    // The wrapper's own requests are the extension's: attributed by the tab's address.
    eval(tab->controller(), QStringLiteral("window.__got = []; window.__cvExtBridgeReply = function(id, p){ __got.push(p); }; true"),
         ScriptWorld::Main);
    eval(tab->controller(), relayPost(QStringLiteral("{action: 'storageGet', reqId: 3, keys: ['k']}")), ScriptWorld::Main);
    QTRY_COMPARE_WITH_TIMEOUT(eval(tab->controller(), QStringLiteral("JSON.stringify(__got)"), ScriptWorld::Main),
                              QStringLiteral("\"[{\\\"values\\\":{\\\"k\\\":7}}]\""), 10000);
}

void ExtBridgePageTest::earlyBundle_data()
{
    QTest::addColumn<QString>("address"); // %1: the page server's port
    QTest::addColumn<bool>("allowlisted");
    QTest::addColumn<QString>("first");  // what the page's first fetch met
    QTest::addColumn<QString>("bridge"); // typeof __makeExtChrome in the application world
    QTest::addRow("ordinary page") << "http://127.0.0.1:%1/first.html" << false << "blocked"
                                   << "function";
    QTest::addRow("allow-listed host") << "http://127.0.0.1:%1/first.html" << true << "ok"
                                       << "function";
    QTest::addRow("sign-in path") << "http://127.0.0.1:%1/login/first.html" << false << "ok"
                                  << "undefined";
    QTest::addRow("accounts host") << "http://accounts.localhost:%1/first.html" << false << "ok"
                                   << "undefined";
}

void ExtBridgePageTest::earlyBundle()
{
    QFETCH(QString, address);
    QFETCH(bool, allowlisted);
    QFETCH(QString, first);
    QFETCH(QString, bridge);
    filtering::AdFilterService &filters = m_filters.adFilters;
    testsupport::awaitTask(filters.setAllowlisted(QStringLiteral("127.0.0.1"), allowlisted));
    BrowserTab *tab = openTab(QUrl(address.arg(m_server.serverPort())));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("document.documentElement.getAttribute('data-first') || ''"), ScriptWorld::Main),
                              u'"' + first + u'"', 15000);
    QCOMPARE(eval(c, QStringLiteral("typeof window.__makeExtChrome"), ScriptWorld::Application), u'"' + bridge + u'"');
    // None of it shows in the page's own world.
    QCOMPARE(eval(c, QStringLiteral("typeof window.__makeExtChrome"), ScriptWorld::Main), QStringLiteral("\"undefined\""));
    testsupport::awaitTask(filters.setAllowlisted(QStringLiteral("127.0.0.1"), false));
}

void ExtBridgePageTest::backgroundRunsAtStart()
{
    // The page started the background at start-up: its worker ran in a live offstage view, got
    // onInstalled once and opened its welcome page in one new tab.
    const QString installed = extensions::ExtensionStorage::prefix(kExtBg, QStringLiteral("local")) + QStringLiteral("installed");
    QTRY_COMPARE_WITH_TIMEOUT(m_store.getString(installed).value_or(QString()), QStringLiteral("\"install\""), 30000);
    QCOMPARE(m_state->backgroundViews().size(), 1);
    QCOMPARE(m_store.getBool(QString::fromLatin1(ExtensionBackgrounds::kOnInstalledFiredPrefix) + kExtBg), true);
    QTRY_COMPARE_WITH_TIMEOUT(m_openedTabs.filter(QStringLiteral("welcome.html")).size(), 1, 15000);
    // Its view is alive and its listener registered.
    webview::IWebViewController *view = extensionRuntimeOf(m_state)->backgrounds().backgroundControllerFor(kExtBg);
    QVERIFY(view);
    QCOMPARE(eval(view, QStringLiteral("chrome.runtime.onMessage.hasListeners()"), ScriptWorld::Main), QStringLiteral("true"));
    // A runtime message from one of its pages reaches its listener, and the answer comes back.
    BrowserTab *page = openTab(extensionPage(kExtBg, "/welcome.html"));
    QVERIFY(page);
    eval(page->controller(), QStringLiteral("window.__got = []; window.__cvExtBridgeReply = function(id, p){ __got.push([id, p]); }; true"),
         ScriptWorld::Main);
    eval(page->controller(), relayPost(QStringLiteral("{action: 'runtimeSendMessage', reqId: 5, msg: {hi: 1}}")), ScriptWorld::Main);
    QTRY_COMPARE_WITH_TIMEOUT(eval(page->controller(), QStringLiteral("JSON.stringify(__got)"), ScriptWorld::Main),
                              QStringLiteral("\"[[5,{\\\"reply\\\":\\\"ok\\\"}]]\""), 20000);
}

void ExtBridgePageTest::contentScriptRunsCodeInItsTab()
{
    BrowserTab *tab = openTab(m_server.url("/exec.html"));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    // The code ran in the tab and its value came back as the only result; the file's text ran the
    // same way; a file the extension does not have runs nothing.
    QTRY_COMPARE_WITH_TIMEOUT(attributeOf(c, QStringLiteral("data-code")), QStringLiteral("\"[\\\"p!\\\"]\""), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(attributeOf(c, QStringLiteral("data-file")), QStringLiteral("\"[\\\"file:p\\\"]\""), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(attributeOf(c, QStringLiteral("data-none")), QStringLiteral("\"[]\""), 15000);
    // It ran in the extension's own world, not the page's.
    QTRY_COMPARE_WITH_TIMEOUT(attributeOf(c, QStringLiteral("data-world")), QStringLiteral("\"[\\\"undefined:function\\\"]\""), 15000);
    // An answer longer than a channel message is not handed back (the bridge answers with why),
    // whether the wrapper caught it in the page or the value got round the wrapper; an answer at
    // the limit comes back whole.
    QTRY_COMPARE_WITH_TIMEOUT(attributeOf(c, QStringLiteral("data-long")), QStringLiteral("\"\\\"none\\\"\""), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(attributeOf(c, QStringLiteral("data-out")), QStringLiteral("\"\\\"none\\\"\""), 15000);
    // The longest value whose answer ({"ok":true,"result":"..."} quoted again) is at the limit.
    QTRY_COMPARE_WITH_TIMEOUT(attributeOf(c, QStringLiteral("data-most")), QStringLiteral("\"1048545\""), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(attributeOf(c, QStringLiteral("data-past")), QStringLiteral("\"\\\"none\\\"\""), 15000);
}

// A match pattern's port is part of the site: the script runs on that port of the host and on no
// other (another port is another site, whose pages it must never see).
void ExtBridgePageTest::portInAPatternAsWritten()
{
    BrowserTab *own = openTab(m_server.url("/port.html"));
    QVERIFY(own);
    QTRY_COMPARE_WITH_TIMEOUT(attributeOf(own->controller(), QStringLiteral("data-any")), QStringLiteral("\"ran\""), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(attributeOf(own->controller(), QStringLiteral("data-port")), QStringLiteral("\"ran\""), 15000);
    BrowserTab *other = openTab(m_otherPort.url("/port.html"));
    QVERIFY(other);
    QTRY_COMPARE_WITH_TIMEOUT(attributeOf(other->controller(), QStringLiteral("data-any")), QStringLiteral("\"ran\""), 15000);
    QCOMPARE(attributeOf(other->controller(), QStringLiteral("data-port")), QStringLiteral("\"\""));
}

void ExtBridgePageTest::extensionFilesAndProxying()
{
    BrowserTab *tab = openTab(m_server.url("/files.html"));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    const QString notFound = QStringLiteral("\"[404,null,\\\"\\\"]\"");
    QTRY_COMPARE_WITH_TIMEOUT(attributeOf(c, QStringLiteral("data-exposed")), QStringLiteral("\"[200,\\\"text/plain\\\",\\\"A\\\"]\""), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(attributeOf(c, QStringLiteral("data-xhr")), QStringLiteral("\"[200,[137,80,78,71,0,1,255]]\""), 15000);
    // Not exposed, exposed only to another site, missing, or another extension's: nothing.
    for (const char *name : {"data-secret", "data-elsewhere", "data-none", "data-other"})
        QTRY_COMPARE_WITH_TIMEOUT(attributeOf(c, QString::fromLatin1(name)), notFound, 15000);

    // The extension's own page: its cross-origin requests go through the app (with the extension's
    // host permissions), its own files are all its own.
    BrowserTab *page = openTab(extensionPage(kExtFiles, "page.html"));
    QVERIFY(page);
    webview::IWebViewController *p = page->controller();
    const QString remote = m_server.url("/remote").toString();
    QTRY_COMPARE_WITH_TIMEOUT(eval(p, QStringLiteral("typeof window.__cvRequest"), ScriptWorld::Main), QStringLiteral("\"function\""), 15000);
    eval(p, QStringLiteral("var put = function(n){ return function(r){ document.documentElement.setAttribute(n, JSON.stringify(r)); }; };"
                           "fetch('%1', {method: 'post', body: 'b'}).then(function(r){ return r.text().then(function(t){"
                           "  return [r.status, r.headers.get('x-remote'), r.url, t]; }); }, function(e){ return ['error', String(e)]; }).then(put('data-proxied'));"
                           "fetch('chrome-extension://%2/secret.txt').then(function(r){ return r.text(); }).then(put('data-own'));"
                           "var x = new XMLHttpRequest(); x.open('GET', '%1'); x.onload = function(){"
                           "  put('data-xhr')([x.status, x.responseText, x.getResponseHeader('X-REMOTE')]); }; x.send();"
                           "true")
                .arg(remote, kExtFiles),
         ScriptWorld::Main);
    QTRY_COMPARE_WITH_TIMEOUT(attributeOf(p, QStringLiteral("data-proxied")),
                              QStringLiteral("\"[200,\\\"r1\\\",\\\"%1\\\",\\\"remote-body\\\"]\"").arg(remote), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(attributeOf(p, QStringLiteral("data-own")), QStringLiteral("\"\\\"S\\\"\""), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(attributeOf(p, QStringLiteral("data-xhr")), QStringLiteral("\"[200,\\\"remote-body\\\",\\\"r1\\\"]\""), 15000);

    // Another extension's page without a host permission for the site gets the app's refusal.
    BrowserTab *other = openTab(extensionPage(kExtA, "other.html"));
    QVERIFY(other);
    webview::IWebViewController *o = other->controller();
    QTRY_COMPARE_WITH_TIMEOUT(eval(o, QStringLiteral("typeof window.__cvRequest"), ScriptWorld::Main), QStringLiteral("\"function\""), 15000);
    eval(o, QStringLiteral("fetch('%1').then(function(r){ document.documentElement.setAttribute('data-refused', r.status + ' ' + r.statusText); });"
                           "true")
                .arg(remote),
         ScriptWorld::Main);
    QTRY_COMPARE_WITH_TIMEOUT(attributeOf(o, QStringLiteral("data-refused")), QStringLiteral("\"502 No host permission for 127.0.0.1\""), 15000);
}

// Another installed extension's files come only as far as that extension exposes them: to an
// extension's page through the ids its manifest names, to a content script through the sites.
void ExtBridgePageTest::anotherExtensionsExposedFiles()
{
    const QString probe = QStringLiteral(
        "window.__probe = function(u, n){ fetch(u).then(function(r){ return r.text().then(function(t){ return [r.status, t]; }); },"
        "  function(e){ return ['error', String(e)]; }).then(function(r){ document.documentElement.setAttribute(n, JSON.stringify(r)); }); };"
        "true");
    const QString notFound = QStringLiteral("\"[404,\\\"\\\"]\"");

    BrowserTab *page = openTab(extensionPage(kExtA, "other.html"));
    QVERIFY(page);
    webview::IWebViewController *p = page->controller();
    QTRY_COMPARE_WITH_TIMEOUT(eval(p, QStringLiteral("typeof window.__cvRequest"), ScriptWorld::Main), QStringLiteral("\"function\""), 15000);
    eval(p, probe, ScriptWorld::Main);
    const struct {
        const char *path;
        const char *answer; // null: not found
    } fromPage[] = {
        {"shared/s.txt", "SH"},     // a group naming this extension
        {"for-b.txt", nullptr},     // a group naming another extension
        {"exposed/a.txt", nullptr}, // exposed to web pages of 127.0.0.1, not to extensions
        {"secret.txt", nullptr},
    };
    for (const auto &row : fromPage) {
        const QString name = QStringLiteral("data-f-") + QString::number(&row - fromPage);
        eval(p, QStringLiteral("__probe('chrome-extension://%1/%2', '%3'); true").arg(kExtFiles, QLatin1StringView(row.path), name),
             ScriptWorld::Main);
        const QString want = row.answer ? QStringLiteral("\"[200,\\\"%1\\\"]\"").arg(QLatin1StringView(row.answer)) : notFound;
        QTRY_COMPARE_WITH_TIMEOUT(attributeOf(p, name), want, 15000);
    }
    // Its own files stay its own.
    eval(p, QStringLiteral("__probe('chrome-extension://%1/pub/p.txt', 'data-own'); true").arg(kExtA), ScriptWorld::Main);
    QTRY_COMPARE_WITH_TIMEOUT(attributeOf(p, QStringLiteral("data-own")), QStringLiteral("\"[200,\\\"P\\\"]\""), 15000);

    // A content script of the files extension, on a web page, reads what the first one exposes to
    // every page, and nothing else of it.
    BrowserTab *web = openTab(m_server.url("/files.html"));
    QVERIFY(web);
    webview::IWebViewController *w = web->controller();
    QTRY_VERIFY_WITH_TIMEOUT(attributeOf(w, QStringLiteral("data-exposed")) != QStringLiteral("\"\""), 15000);
    const std::optional<ScriptWorld> filesWorld = PageScriptTokens::of(w).worldOf(kExtFiles);
    QVERIFY(filesWorld);
    eval(w, probe, *filesWorld);
    eval(w, QStringLiteral("__probe('chrome-extension://%1/pub/p.txt', 'data-pub'); __probe('chrome-extension://%1/options.html', 'data-opt'); true").arg(kExtA),
         *filesWorld);
    QTRY_COMPARE_WITH_TIMEOUT(attributeOf(w, QStringLiteral("data-pub")), QStringLiteral("\"[200,\\\"P\\\"]\""), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(attributeOf(w, QStringLiteral("data-opt")), notFound, 15000);
}

// A hostile server's reply heads, through every path that makes a page's response of what the app
// fetched: an extension page's fetch and XMLHttpRequest and a user script's cross-origin request.
// Each settles (a hang fails the wait), nothing throws in the page, a good field after a broken one
// is there, and a broken one never turns into a field of its own.
void ExtBridgePageTest::webPagesFramingExtensionFiles_data()
{
    // %1: the extension's file; the frame reports how its loads ended to the page above it.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("reports");
    const QByteArray report = "<script>window.addEventListener('message', function(e){ var d = document.documentElement;"
                              " d.setAttribute('data-r', (d.getAttribute('data-r') || '') + e.data + ';'); });</script>";
    QTest::addRow("script in a sandboxed frame")
        << report + "<iframe sandbox='allow-scripts' srcdoc=\"<script src=&quot;%1&quot; onload=&quot;parent.postMessage('load', '*')&quot;"
                    " onerror=&quot;parent.postMessage('error', '*')&quot;></script>\"></iframe>"
        << QByteArray("/pub/tell.js") << "error;";
    QTest::addRow("page in a sandboxed frame")
        << report + "<iframe sandbox='allow-scripts' srcdoc=\"<iframe src=&quot;%1&quot;"
                    " onload=&quot;parent.postMessage('frame loaded', '*')&quot;></iframe>\"></iframe>"
        << QByteArray("/pub/tell.html") << "frame loaded;";
    QTest::addRow("options page framed by the web page")
        << report + "<iframe src='%1' onload=\"window.postMessage('frame loaded', '*')\"></iframe>" << QByteArray("/options.html")
        << "frame loaded;";
    QTest::addRow("page framed by the web page")
        << report + "<iframe src='%1' onload=\"window.postMessage('frame loaded', '*')\"></iframe>" << QByteArray("/pub/tell.html")
        << "frame loaded;";
}

// A web page, or a sandboxed frame of one (which names no origin), asking the extension server for
// an extension's script or page: the request carries no token and gets nothing, the extension's
// script and page never run there; the same files loaded by the program itself are served.
void ExtBridgePageTest::webPagesFramingExtensionFiles()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, path);
    QFETCH(QString, reports);
    const QByteArray file = extensionPage(kExtA, path.constData()).toString().toUtf8();
    m_server.setPage("/framing.html", "<html><body>" + QString::fromUtf8(body).arg(QString::fromUtf8(file)).toUtf8() + "</body></html>");
    BrowserTab *tab = openTab(m_server.url("/framing.html"));
    QVERIFY(tab);
    webview::IWebViewController *c = tab->controller();
    QTRY_COMPARE_WITH_TIMEOUT(eval(c, QStringLiteral("document.documentElement.getAttribute('data-r') || ''"), ScriptWorld::Main),
                              u'"' + reports + u'"', 15000);

    // The program's own load of the same file is served.
    const QUrl ownPage = extensionPage(kExtA, path.constData());
    BrowserTab *own = openTab(ownPage);
    QVERIFY(own);
    // The page's own scripts name the server's address, whose port may have "403" in it.
    const QString shown = eval(own->controller(), QStringLiteral("document.documentElement.textContent"), ScriptWorld::Main)
                              .remove(QString::number(ownPage.port()));
    QVERIFY2(!shown.contains(u"403"), qPrintable(shown));
    if (path.endsWith(".js"))
        QCOMPARE(eval(own->controller(), QStringLiteral("document.body.textContent.trim()"), ScriptWorld::Main),
                 QStringLiteral("\"top.postMessage('script ran', '*');\""));
    else
        QTRY_VERIFY_WITH_TIMEOUT(own->controller()->title() == QLatin1StringView("options")
                                     || eval(own->controller(), QStringLiteral("document.body.textContent"), ScriptWorld::Main)
                                            .contains(u"tell"),
                                 10000);
}

void ExtBridgePageTest::hostileReplyHeads()
{
    RawReplyServer raw;
    QVERIFY(raw.listen(QHostAddress::LocalHost));
    const struct {
        const char *name;
        QByteArray head;  // status line and fields, without the final empty line
        int status;       // what the page sees; 502 for an answer the app refused
        const char *good; // X-Good as the page reads it; null: none
    } rows[] = {
        {"line without a colon", "HTTP/1.1 200 OK\r\nX-Before: 1\r\nthis is no header\r\nX-Good: yes", 502, nullptr},
        {"NUL in a value", QByteArray("HTTP/1.1 200 OK\r\nX-Nul: a") + '\0' + "b\r\nX-Good: yes", 502, nullptr},
        {"bare CR in a value", "HTTP/1.1 200 OK\r\nX-Cr: a\rX-Injected: b\r\nX-Good: yes", 200, "yes"},
        {"names the engine refuses", "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nX-Good: yes", 200, "yes"},
        {"repeated field", "HTTP/1.1 200 OK\r\nX-Good: yes\r\nx-good: again", 200, "yes, again"},
        {"status 0", "HTTP/1.1 0 Zero\r\nX-Good: yes", 502, nullptr},
        {"status 99", "HTTP/1.1 99 Low\r\nX-Good: yes", 502, nullptr},
        {"status 1000", "HTTP/1.1 1000 High\r\nX-Good: yes", 502, nullptr},
        {"1 MiB value", "HTTP/1.1 200 OK\r\nX-Huge: " + QByteArray(1024 * 1024, 'h') + "\r\nX-Good: yes", 502, nullptr},
        {"10000 fields", [] {
             QByteArray many = "HTTP/1.1 200 OK";
             for (int i = 0; i < 10000; ++i)
                 many += "\r\nX-N" + QByteArray::number(i) + ": v";
             return many + "\r\nX-Good: yes";
         }(),
         502, nullptr},
    };
    for (const auto &row : rows)
        raw.replies.insert("/h/" + QByteArray::number(&row - rows), row.head + "\r\nContent-Length: 4\r\nConnection: close\r\n\r\nbody");
    // A body shorter than its length says: the connection ends first.
    raw.replies.insert("/short", "HTTP/1.1 200 OK\r\nX-Good: yes\r\nContent-Length: 100\r\nConnection: close\r\n\r\nbody");

    const QString watch = QStringLiteral(
        "window.__pageErrors = []; window.addEventListener('error', function(e){ __pageErrors.push(String(e.message)); });"
        "window.addEventListener('unhandledrejection', function(e){ __pageErrors.push('rejection ' + e.reason); }); true");
    // Opens the page, waits for the function named, and gives the page its error watch and __ask,
    // in the world of the owner given (none: the page's own).
    const auto prepare = [&](webview::IWebViewController **view, const QUrl &url, const QString &ready, ScriptWorld &world,
                             const QString &owner, const QString &ask) {
        BrowserTab *tab = openTab(url);
        QVERIFY(tab);
        *view = tab->controller();
        world = owner.isEmpty() ? ScriptWorld::Main : PageScriptTokens::of(*view).worldOf(owner).value_or(ScriptWorld::Main);
        QTRY_COMPARE_WITH_TIMEOUT(eval(*view, QStringLiteral("typeof window.") + ready, world), QStringLiteral("\"function\""), 15000);
        eval(*view, watch, world);
        eval(*view, ask, world);
    };
    webview::IWebViewController *p = nullptr;
    webview::IWebViewController *g = nullptr;
    ScriptWorld pageWorld = ScriptWorld::Main;
    prepare(&p, extensionPage(kExtFiles, "page.html"), QStringLiteral("__cvRequest"), pageWorld, QString(),
            QStringLiteral(
                "window.__ask = function(u, n){ var out = {};"
                "  var done = function(k, v){ out[k] = v; if (out.f && out.x) document.documentElement.setAttribute(n, JSON.stringify([out.f, out.x])); };"
                "  fetch(u).then(function(r){ return r.text().then(function(){ done('f', [r.status, r.headers.get('x-good'), r.headers.has('x-injected')]); }); },"
                "    function(e){ done('f', ['rejected', String(e)]); });"
                "  var x = new XMLHttpRequest(); x.open('GET', u);"
                "  x.onloadend = function(){ done('x', [x.status, x.getResponseHeader('x-good'), /x-injected|no header/i.test(x.getAllResponseHeaders())]); };"
                "  x.send(); }; true"));
    if (QTest::currentTestFailed())
        return;
    // The user scripts' world, the first of the own ones in every view.
    // The user script's own world.
    ScriptWorld userScripts = ScriptWorld::Main;
    prepare(&g, m_server.url("/gm.html"), QStringLiteral("__gmRequest"), userScripts,
            PageScriptTokens::userScriptOwner(QStringLiteral("us_requests")), QStringLiteral("window.__ask = function(u, n){ var put = function(v){ document.documentElement.setAttribute(n, JSON.stringify(v)); };"
                                                                                             "  __gmRequest({url: u, onload: function(r){ var h = String(r.responseHeaders);"
                                                                                             "    put(['load', r.status, (h.match(/^x-good: (.*)$/im) || [])[1] || null, /x-injected|no header/i.test(h)]); },"
                                                                                             "  onerror: function(e){ put(['error', typeof e.error]); } }); }; true"));
    if (QTest::currentTestFailed())
        return;

    const auto check = [&](const QString &path, const char *name, int status, const char *good) {
        const QString url = raw.url(path.toLatin1());
        const QString key = QStringLiteral("data-") + path.mid(1).replace(u'/', u'-');
        eval(p, QStringLiteral("__ask('%1', '%2'); true").arg(url, key), ScriptWorld::Main);
        eval(g, QStringLiteral("__ask('%1', '%2'); true").arg(url, key), userScripts);
        const QString value = good ? QStringLiteral("\"%1\"").arg(QLatin1StringView(good)) : QStringLiteral("null");
        const QString page = QStringLiteral("[[%1,%2,false],[%1,%2,false]]").arg(status).arg(value);
        const QString gm = status == 200 ? QStringLiteral("[\"load\",200,%1,false]").arg(value) : QStringLiteral("[\"error\",\"string\"]");
        const auto unquoted = [&](webview::IWebViewController *view) {
            return QJsonDocument::fromJson("[" + attributeOf(view, key).toUtf8() + "]").array().at(0).toString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(unquoted(p) + u' ' + QLatin1StringView(name), page + u' ' + QLatin1StringView(name), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(unquoted(g) + u' ' + QLatin1StringView(name), gm + u' ' + QLatin1StringView(name), 15000);
    };
    for (const auto &row : rows) {
        check(QStringLiteral("/h/") + QString::number(&row - rows), row.name, row.status, row.good);
        if (QTest::currentTestFailed())
            return;
    }
    check(QStringLiteral("/short"), "body shorter than its length", 502, nullptr);
    QCOMPARE(eval(p, QStringLiteral("__pageErrors"), ScriptWorld::Main), QStringLiteral("[]"));
    QCOMPARE(eval(g, QStringLiteral("__pageErrors"), userScripts), QStringLiteral("[]"));
}

CORVANE_WEBENGINE_TEST_MAIN(ExtBridgePageTest)
#include "extbridgepagetest.moc"
