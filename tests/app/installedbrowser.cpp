#include "installedbrowser.h"

#include "filtering/adfilterviews.h"
#include "filtering/userscriptviews.h"
#include "accounts/views.h"
#include "browser/browsertab.h"
#include "browser/browsinglibrary.h"
#include "browser/platformbrowserpagestate.h"
#include "downloadsui/downloadsviews.h"
#include "downloadsui/install.h"
#include "downloadsui/onlinevideoplaylistspagestate.h"
#include "desktop/desktoppagecommands.h"
#include "desktop/notificationservice.h"
#include "downloads/centraldownloadmanager.h"
#include "media/install.h"
#include "media/pagedownloadcoordinator.h"
#include "navigation/faviconservice.h"
#include "settings/browserprefs.h"
#include "navigation/install.h"
#include "uikit/platformglyphs.h"
#include "uikit/qmltables.h"
#include "navigation/searchsuggestions.h"
#include "navigation/shortcut.h"
#include "navigation/tabmanagementservice.h"
#include "platform/jsonfileprefsstore.h"
#include "platform/launcher.h"
#include "platform/paths.h"
#include "platform/securestore.h"
#include "platform/servicehosts.h"
#include "settings/sitesettingsservice.h"
#include "storage/storageservice.h"
#include "storage/screens.h"
#include "support/quietshare.h"
#include "support/pageinput.h"
#include "support/quickitems.h"
#include "support/testsupport.h"
#include "webview/install.h"
#include "webview/quickwebviewcontroller.h"

#include "support/browserpagehost.h"
#include "support/homescreens.h"
#include "support/quietsettingsviews.h"
#include "support/quietshell.h"
#include "support/quietviews.h"
#include "support/programsiteicons.h"
#include "support/queueservices.h"


#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineUrlRequestInfo>

#include <memory>

// The views of the page, linked in once for both suites.

using namespace corvane;
using namespace corvane::testsupport;
using namespace Qt::StringLiterals;
using browser::BrowserTab;
using browser::PlatformBrowserPageState;

namespace {

// A big element to press, at the page's top left.
QByteArray button(const QByteArray &id, const QByteArray &onclick)
{
    // The id doubles as the visible label. The handler sits inside a double-quoted attribute and
    // nothing is escaped, so a script passed here has to use single quotes. The box spans 20 to
    // 260 across and 20 to 100 down, which puts its centre at (140, 60).
    return "<button id='" + id + "' style='position:absolute;left:20px;top:20px;width:240px;height:80px' onclick=\""
           + onclick + "\">" + id + "</button>";
}

// Files a page makes itself and hands to the engine, with no one pressing anything.
const QByteArray kMakeFiles = "<script>function dl(href, name) { var a = document.createElement('a'); a.href = href;"
                              " a.download = name; document.body.appendChild(a); a.click(); }</script>";

} // namespace

// Title and body go in as raw markup, so a body can carry scripts of its own. A script there runs
// after the title element is parsed and can replace the title, as "/scripted" does.
QByteArray InstalledBrowser::html(const QByteArray &title, const QByteArray &body)
{
    return "<!doctype html><html><head><meta charset='utf-8'><title>" + title + "</title></head><body>" + body
           + "</body></html>";
}

// Each QVERIFY here returns from setUp() alone, leaving the later members unbuilt, so a caller has
// to check for a failed set-up before using the browser. The order matters: most objects are given
// references or raw pointers to ones built above them.
void InstalledBrowser::setUp()
{
    // The site icons the tabs ask for come from a closed port on this machine. (Every other default
    // stays: the pages' own tests tell sites apart by the services' hosts.)
    platform::ServiceHosts::instance().setBaseUrl(navigation::FaviconCacheService::testSiteService(),
                                                  QUrl(QString::fromLatin1(closedServiceBase)));
    QVERIFY(m_root.isValid());
    // Preferences and paths are kept under the temporary root, so a run starts from its own files.
    // The global instances receive raw pointers while ownership stays with these members, which
    // therefore have to live as long as anything that reads the globals.
    m_prefs = std::make_unique<platform::JsonFilePrefsStore>(m_root.filePath(u"data/prefs.json"_s));
    QVERIFY(m_prefs->load());
    platform::PrefsStore::setInstance(m_prefs.get());
    m_paths = std::make_unique<platform::Paths>(m_root.filePath(u"home"_s));
    platform::Paths::setInstance(m_paths.get());
    settings::BrowserPrefs::instance().initialize();
    uikit::PlatformGlyphs::loadFonts();

    m_web = webview::install(m_root.filePath(u"data"_s), *m_prefs, m_trim, m_launcher, m_lifecycle);
    // Nothing leaves the machine: a request to any host but the loopback names is refused.
    for (webview::WebProfile *profile : {m_web->profiles.ordinary(), m_web->profiles.offTheRecord()}) {
        // The prefix test takes in http and https together. Other schemes, such as the blob: and
        // data: addresses the file-making pages use, pass this hook untouched. The suffix includes
        // its dot, so "accounts.localhost" is let through for the sign-in pages while a name like
        // "mylocalhost" is blocked.
        profile->interceptor()->addHook([](QWebEngineUrlRequestInfo &info) {
            const QString host = info.requestUrl().host();
            if (info.requestUrl().scheme().startsWith("http"_L1) && host != "127.0.0.1"_L1 && host != "localhost"_L1
                && !host.endsWith(".localhost"_L1))
                info.block(true);
        });
    }
    m_storage = std::make_unique<storage::StorageService>(*m_paths, *m_prefs);
    m_pins = std::make_unique<platform::PinGate>(*m_prefs, m_secrets);
    m_vault = std::make_unique<storage::PrivateVaultStore>(*m_paths, *m_prefs, m_secrets, *m_pins, *m_storage);
    // The service set is completed field by field before the manager is built from it. The saver
    // goes in as a raw pointer, so m_saver has to outlive the queue.
    downloads::CentralDownloadManager::Services queue = corvane::testsupport::queueServices();
    m_saver = std::make_unique<downloads::StorageFileSaver>(*m_storage);
    queue.saver = m_saver.get();
    queue.storage = *m_storage;
    queue.records = m_prefs.get();
    queue.notices = nullptr;
    const QString queueTemp = m_paths->tempRoot().valueOr({}) + u"/queue"_s;
    QDir().mkpath(queueTemp);
    queue.tempDir = queueTemp;
    m_queue = std::make_unique<downloads::CentralDownloadManager>(queue);
    m_router = std::make_unique<downloadsui::DownloadsRouter>(*m_storage, m_launcher, m_shareSheet);
    // The media part gets the same storage, queue and HTTP service as the download manager, so
    // queue.http must not be null here.
    m_media = media::install(*m_storage, *m_queue, *queue.http, m_ffmpeg, m_web->profiles, m_desktop.notifier, downloads::TempFolder::privateRootOf(*m_paths));
    // As the composition root: a file a page made raises the download-complete toast, which the
    // start-up shows with the program's notifier.
    m_media->pageServices.pageFileSaved = &desktop::NotificationService::announceDownloadComplete;
    desktop::NotificationService::instance().setPlugin({&m_desktop.notifier, {}});
    m_videoPlaylists = std::make_unique<downloadsui::OnlineVideoPlaylistService>(m_prefs.get());
    m_library = std::make_unique<browser::BrowsingLibrary>(*m_prefs);
    // The preference is read each time the function is called instead of being captured as a
    // value, so a test can switch the lock on or off after set-up.
    m_privateTabs = std::make_unique<browser::LockedPrivateTabs>(m_secrets, [] { return settings::BrowserPrefs::instance().lockIncognitoTabs(); });
    m_extensions = std::make_unique<extensions::ExtensionRuntime>(extensions::RuntimeServices{.containers = m_containers, .themes = m_themes, .server = m_extensionServer, .scripts = m_scripts, .downloads = *m_queue, .adFilters = m_adFilters});
    // Navigation receives raw pointers to the library, extensions, profiles and views, so all of
    // them have to exist by now. The started and disposed callbacks capture this object and pass
    // each page on to m_commands, so this object must still be alive when a page is disposed of.
    navigation::install({.library = m_library.get(),
                         .extensions = m_extensions.get(),
                         .profiles = &m_web->profiles,
                         .webViews = &m_web->views,
                         .pageDownloads = &m_media->pageServices,
                         .pageView = QUrl(u"qrc:/Corvane/Chrome/qml/BrowserPage.qml"_s),
                         .pages = {.started = [this](browser::PlatformBrowserPageState *page) { m_commands.commands.pageStarted(page); },
                                   .disposed = [this](browser::PlatformBrowserPageState *page) { m_commands.commands.pageDisposed(page); },
                                   .openExtensionInline = &browser::PlatformBrowserPageState::showInRuntime,
                                   .videoPlaylists = downloadsui::pageVideoPlaylists(*m_videoPlaylists),
                                   .privateTabs = *m_privateTabs,
                                   .launcher = m_launcher,
                                   .clipboard = m_desktop.clipboard,
                                   .secrets = m_secrets,
                                   .adFilters = m_adFilters,
                                   .adRequests = m_adRequests}});

    m_audioLibrary = std::make_unique<library::LibraryService>(*m_prefs, [] {});
    m_playHistory = std::make_unique<library::PlayHistoryService>(*m_prefs, [] {});
    m_engine = std::make_unique<QQmlEngine>();
    // Lets the engine find QML modules compiled into the program's resources.
    m_engine->addImportPath(u"qrc:/"_s);
    testsupport::attachQuietViews(*m_engine, *m_storage);
    testsupport::attachQuietShell(*m_engine);
    m_desktop.attachTo(*m_engine);
    uikit::attachTable(*m_engine, desktop::keyLayerViews(m_commands));
    uikit::attachTable(*m_engine, desktop::ShareViews{.share = testsupport::quietShare()});
    library::attachStores(*m_engine, {.library = *m_audioLibrary, .history = *m_playHistory, .downloader = m_audioDownloads, .sleepTimer = m_sleepTimer});
    storage::attachStores(*m_engine, {.storage = *m_storage, .vault = *m_vault});
    downloadsui::attachVideoPlaylists(*m_engine, {.playlists = *m_videoPlaylists});
    downloadsui::attachDownloadsViews(*m_engine, {.queue = *m_queue, .router = *m_router});
    navigation::attachNavigatorRequests(*m_engine, m_navigator);
    testsupport::attachProgramSiteIcons(*m_engine);
    filtering::attachUserScripts(*m_engine, {.scripts = m_scripts});
    filtering::attachAdFilters(*m_engine, {.filters = m_adFilters});
    uikit::attachTable(*m_engine, testsupport::quietSettingsScreens(*m_library, m_web->browserSettings));
    m_account.attachTo(*m_engine);
    accounts::attachSiteStore(*m_engine, {.store = m_siteStore});
    // The engine does not take ownership of the factory, so m_network has to outlive it. Qt wants
    // the factory in place before the engine loads anything.
    m_engine->setNetworkAccessManagerFactory(&m_network);
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(1100, 760);
    m_window->show();
    // Input and rendering depend on a window that is really on screen, so set-up stops here if it
    // is not exposed in time.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    // Listening comes before the pages are scripted because url() puts the server's port into an
    // address, and "/authorize" and "/site" store such addresses in their markup.
    QVERIFY(m_server.listen());
    // The address bar's web suggestions go to the server, which knows no such path.
    navigation::SearchSuggestions::registerServiceHosts();
    platform::ServiceHosts::instance().setBaseUrl(QString(navigation::SearchSuggestions::googleSuggest), QUrl(url("/")));
    const QByteArray pdf = "%PDF-1.4\n" + ScriptedHttpServer::makeBody(20000, 3);
    m_server.serve("/plain", ScriptedResponse::ok(html("Plain", "<p>plain page</p>"), "text/html"));
    // One body serves four names, for example "/files/report.pdf", so a test can tell from the
    // file name which page started a download.
    for (const QByteArray name : {"report", "bg", "private-report", "ordinary-report"})
        m_server.serve("/files/" + name + ".pdf", ScriptedResponse::ok(pdf, "application/pdf"));
    // The link is clicked by script half a second after the page is parsed, so the download starts
    // with no user input and with the page already in place.
    m_server.serve("/autodl", ScriptedResponse::ok(html("Auto", "<a id='f' href='/files/report.pdf' download>r</a>"
                                                                "<script>setTimeout(function () {"
                                                                " document.getElementById('f').click(); }, 500);</script>"),
                                                   "text/html"));
    // Unlike its neighbours this page has no script: the link stays idle until the test activates
    // it.
    m_server.serve("/bgdl", ScriptedResponse::ok(html("Background", "<a id='f' href='/files/bg.pdf' download>b</a>"), "text/html"));
    // The script follows the link and clicks it during parsing, so the element already exists.
    // "/ordinarydl" does the same with another file name, which keeps the two downloads
    // distinguishable.
    m_server.serve("/privdl", ScriptedResponse::ok(html("Private", "<a id='f' href='/files/private-report.pdf' download>p</a>"
                                                                   "<script>document.getElementById('f').click();</script>"),
                                                   "text/html"));
    m_server.serve("/ordinarydl", ScriptedResponse::ok(html("Ordinary", "<a id='f' href='/files/ordinary-report.pdf' download>o</a>"
                                                                        "<script>document.getElementById('f').click();</script>"),
                                                       "text/html"));
    // The first file is made from a blob: address on load, and the second from a data: address
    // once a test calls second(). The doubled backslashes leave \n for JavaScript to read; a real
    // line break there would end the string literal and break the script.
    m_server.serve("/blobs", ScriptedResponse::ok(
                                 html("Blobs", kMakeFiles + "<script>window.onload = function () {"
                                                            " dl(URL.createObjectURL(new Blob(['[Desktop Entry]\\nExec=sh -c id\\n'],"
                                                            " {type: 'application/x-desktop'})), 'evil.desktop'); };"
                                                            " function second() { dl('data:text/x-sh;base64,' + btoa('echo hi'),"
                                                            " 'second.sh'); }</script>"),
                                 "text/html"));
    // The plain-text counterpart of "/blobs": a single file, note.txt, containing "hello blob".
    m_server.serve("/note", ScriptedResponse::ok(html("Note", kMakeFiles + "<script>window.onload = function () {"
                                                                           " dl(URL.createObjectURL(new Blob(['hello blob'],"
                                                                           " {type: 'text/plain'})), 'note.txt'); };</script>"),
                                                 "text/html"));
    // The first window.open runs while the page is parsed and another follows every 150 ms, none
    // of them from a click. The counter gives each attempt its own address: "/popups?1", then
    // "/popups?2".
    m_server.serve("/popups", ScriptedResponse::ok(html("Popups", "<script>var n = 0; function chain() { n++;"
                                                                  " window.open('/popups?' + n, '_blank'); }"
                                                                  " chain(); setInterval(chain, 150);</script>"),
                                                   "text/html"));
    // Pressing the button opens "/child", which posts "hello" back, and the title becomes
    // "got:hello". That needs the new tab to keep its window.opener; without it the child's script
    // throws and the title stays "Opener".
    m_server.serve("/opener", ScriptedResponse::ok(html("Opener", button("open", "window.open('/child', '_blank')")
                                                                      + "<script>window.addEventListener('message',"
                                                                        " function (e) { document.title = 'got:' + e.data; });"
                                                                        "</script>"),
                                                   "text/html"));
    m_server.serve("/child", ScriptedResponse::ok(html("Child", "<script>window.opener.postMessage('hello', '*');</script>"),
                                                  "text/html"));
    // Submitting opens the reply in a new tab and should carry the body "a=1&b=two" there. The
    // reply from "/post" is fixed, so its title "Posted" does not prove that the fields arrived;
    // that shows only in the request the server received.
    m_server.serve("/form", ScriptedResponse::ok(html("Form", "<form id='f' method='post' action='/post' target='_blank'>"
                                                              "<input type='hidden' name='a' value='1'>"
                                                              "<input type='hidden' name='b' value='two'>"
                                                              "<button id='go' style='position:absolute;left:20px;top:20px;"
                                                              "width:240px;height:80px' type='submit'>go</button></form>"),
                                                 "text/html"));
    m_server.serve("/post", ScriptedResponse::ok(html("Posted", "<p>posted</p>"), "text/html"));
    // The title tells whether scripts ran: "Still" when they are off, "Ran" when they are on.
    m_server.serve("/scripted", ScriptedResponse::ok(html("Still", "<script>document.title = 'Ran';</script>"), "text/html"));
    // One cookie comes from the response header and one from script. Neither is HttpOnly, so with
    // cookies allowed both names appear in the title after "Cookies:", and with them blocked
    // nothing follows the colon.
    auto cookies = ScriptedResponse::ok(html("Cookies", "<script>document.cookie = 'page_set=1; path=/';"
                                                        " document.title = 'Cookies:' + document.cookie;</script>"),
                                        "text/html");
    cookies.headers.append(std::pair<QByteArray, QByteArray>("Set-Cookie", "server_set=1; Path=/"));
    m_server.serve("/cookies", cookies);
    // A built-in function prints as "[native code]". If a script has replaced play(), that text is
    // absent and the title becomes "guarded"; otherwise it is "free".
    m_server.serve("/autoplay", ScriptedResponse::ok(html("Media", "<script>document.title ="
                                                                   " String(HTMLMediaElement.prototype.play).indexOf('[native code]') < 0"
                                                                   " ? 'guarded' : 'free';</script>"),
                                                     "text/html"));
    m_server.serve("/mail", ScriptedResponse::ok(html("Mail", "<a id='m' href='mailto:someone@example.test' style='display:block;"
                                                              "position:absolute;left:20px;top:20px;width:240px;height:80px'>mail</a>"),
                                                 "text/html"));
    m_server.serve("/authorize", ScriptedResponse::ok(html("Provider", button("allow", "location.href = '"
                                                                                           + url("/callback?code=1").toUtf8() + "'")),
                                                      "text/html"));
    // The last step of the sign-in: the response sets the session cookie and the script reports to
    // the window that opened the pop-up, so the opener link has to survive the move from
    // "/authorize" to here.
    auto callback = ScriptedResponse::ok(html("Callback", "<script>window.opener.postMessage('signed-in', '*');</script>"),
                                         "text/html");
    callback.headers.append(std::pair<QByteArray, QByteArray>("Set-Cookie", "session=s1; Path=/"));
    m_server.serve("/callback", callback);
    // The sign-in runs from this page to a pop-up at "/authorize" on accounts.localhost, then
    // through its button to "/callback?code=1". The message from there turns this title into
    // "site:signed-in". The differing host makes the pop-up cross from one origin to another on
    // the way.
    m_server.serve("/site", ScriptedResponse::ok(html("Site", button("signin", "window.open('" + url("/authorize", u"accounts.localhost"_s).toUtf8()
                                                                                   + "', 'signin', 'width=500,height=600')")
                                                                  + "<script>window.addEventListener('message',"
                                                                    " function (e) { document.title = 'site:' + e.data; });"
                                                                    "</script>"),
                                                 "text/html"));
}

// Turns the engine's warning about a missing view into a test failure, for instance
// "qrc:/Corvane/Chrome/qml/BrowserPage.qml: No such file or directory". Qt Test forgets such
// patterns when a test function ends, so this has to be called again for each one, which reset()
// does.
void InstalledBrowser::failOnMissingViews()
{
    QTest::failOnWarning(QRegularExpression(u"qrc:/Corvane/\\S+\\.qml: No such file or directory"_s));
}

// Clears tabs, site settings and the recorded launches. Other preferences, the download queue and
// m_page are left as they were, so a test that changes those has to restore them, and an open page
// is removed with closePage().
void InstalledBrowser::reset()
{
    failOnMissingViews();
    navigation::TabManagementService::instance().closeAllTabs();
    settings::SiteSettingsService::instance().clearAll();
    m_launcher.launched.clear();
}

void InstalledBrowser::closePage()
{
    // Deleting null does nothing, so a repeated call is harmless. Clearing the pointer makes
    // page() return null afterwards instead of following a deleted item.
    delete m_page;
    m_page = nullptr;
}

QString InstalledBrowser::url(const QByteArray &path, const QString &host) const
{
    return u"http://%1:%2%3"_s.arg(host).arg(m_server.port()).arg(QString::fromUtf8(path));
}

QQuickItem *InstalledBrowser::openPage(const QString &address)
{
    return openPage(address, {});
}

QQuickItem *InstalledBrowser::openPage(const QString &address, const QVariantMap &properties)
{
    QVariantMap initial = properties;
    // Works on a copy of the caller's map, and insert() replaces an existing "initialUrl", so the
    // address argument wins over the properties.
    initial.insert(u"initialUrl"_s, address);
    // m_page holds just the newest page. page(), closePage() and typeAddress() act on that one, so
    // an earlier page should be closed first.
    m_page = testsupport::openBrowserPage(*m_engine, *m_window, initial);
    return m_page;
}

PlatformBrowserPageState *InstalledBrowser::page() const
{
    // Gives null when no page is open and also when the property does not hold a page state, so
    // callers need to check the result.
    return m_page ? m_page->property("page").value<PlatformBrowserPageState *>() : nullptr;
}

webview::QuickWebViewController *InstalledBrowser::viewOf(const BrowserTab *tab) const
{
    // The cast gives null for a tab without a controller as well as for one with another kind of
    // controller, which lets the callers test one pointer for every case.
    return tab ? qobject_cast<webview::QuickWebViewController *>(tab->controller()) : nullptr;
}

bool InstalledBrowser::waitForPage(const BrowserTab *tab, const QString &title)
{
    // The view is looked up afresh on each poll, since a tab may gain its controller or view item
    // during the wait. The title must match exactly and loading must be over at the same moment. A
    // title set later by script is also caught, and after 60 seconds the result is false.
    return QTest::qWaitFor([&] {
        webview::QuickWebViewController *view = viewOf(tab);
        return view && view->viewItem() && !view->isLoading() && view->title() == title;
    },
                           60000);
}

QString InstalledBrowser::evaluate(webview::IWebViewController *view, const QString &script)
{
    // The view must not be null. Waiting through qWaitFor keeps the event loop turning so the
    // engine's answer can arrive; calling result() straight away would block this thread. An empty
    // string is returned if the script has not finished within 10 seconds.
    QFuture<webview::ScriptResult> result = view->runScript(script);
    if (!QTest::qWaitFor([&] { return result.isFinished(); }, 10000))
        return {};
    return result.result().json;
}

bool InstalledBrowser::clickInPage(const BrowserTab *tab, const QString &selector)
{
    webview::QuickWebViewController *view = viewOf(tab);
    // The qualified name is needed because this member hides the free function of the same name. A
    // tab without a web view gives false and no click.
    return view && corvane::testsupport::clickInPage(m_window.get(), view, selector);
}

QQuickItem *InstalledBrowser::itemNamed(const QString &name) const
{
    // By the item tree: delegates and the content of pop-ups (in the window's overlay) have no
    // object parent to find them by.
    QList<QQuickItem *> queue{m_window->contentItem()};
    // Children join the end of the queue, so the search goes level by level and returns the
    // visible match nearest the window's root when several items share a name. Invisible matches
    // are passed over, and null means no visible item has the name.
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.takeFirst();
        if (item->objectName() == name && item->isVisible())
            return item;
        queue.append(item->childItems());
    }
    return nullptr;
}

bool InstalledBrowser::clickItem(QQuickItem *item)
{
    // Null is accepted, so the result of itemNamed() can be passed straight in. True means the
    // click was sent, not that the item reacted to it.
    if (!item || !item->isVisible())
        return false;
    // On what the window has drawn: a prompt that has just opened lays its buttons out for its first frame.
    testsupport::click(m_window.get(), item);
    return true;
}

// Needs an open page, since m_page is used unchecked. The checks inside return from this method
// alone, so a caller that must stop on failure has to look at the test's state itself.
void InstalledBrowser::typeAddress(const QString &address)
{
    auto *bar = m_page->property("chrome").value<QObject *>()->property("searchBar").value<QQuickItem *>();
    QVERIFY(bar);
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, bar->mapToScene(QPointF(bar->width() / 2, bar->height() / 2)).toPoint());
    auto *field = bar->findChild<QQuickItem *>(u"addressField"_s);
    // The field is looked up once, after the click on the bar, and only its focus is polled.
    // Typing before it has focus would send the keys elsewhere.
    QTRY_VERIFY(field && field->hasActiveFocus());
    // Selecting everything first makes the typed text replace the current address instead of being
    // added to it.
    QTest::keySequence(m_window.get(), QKeySequence::SelectAll);
    // Keys go in one at a time, as from a keyboard, so the bar sees every intermediate text. The
    // conversion to a single byte limits addresses to plain ASCII; other characters would have to
    // be percent-encoded or in punycode.
    for (const QChar c : address)
        QTest::keyClick(m_window.get(), c.toLatin1());
    QTest::keyClick(m_window.get(), Qt::Key_Return);
}
