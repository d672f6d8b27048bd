// The extension bridge's actions over fake views: tabs as extensions see them, running code in a
// tab, cookies, the fetch proxy against a loopback server, extension files, sign-in flows,
// downloads' names and headers, the uninstall address, containers and theme colours.
#include "browser/browsertab.h"
#include "extensions/pageaccess.h"
#include "support/runtimeservices.h"
#include "support/testbrowserpage.h"
#include "browser/browsinglibrary.h"
#include "browser/containerstoreservice.h"
#include "browser/pagescripttokens.h"
#include "browser/platformbrowserpagestate.h"
#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloads/failures.h"
#include "downloads/services.h"
#include "extensions/extensionserver.h"
#include "extensions/extensionthemeservice.h"
#include "filtering/userscriptservice.h"
#include "i18n/browserwindowstrings.h"
#include "media/pagedownloadcoordinator.h"
#include "platform/clock.h"
#include "platform/httpclient.h"
#include "platform/notifier.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"
#include "webview/browserauthpolicy.h"
#include "webview/cookiemirror.h"
#include "webview/fakewebviewcontroller.h"
#include "webview/pagechannels.h"
#include "support/queueservices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkCookie>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace corvane;
using namespace corvane::browser;
using namespace corvane::extensions;
using namespace Qt::StringLiterals;
using filtering::UserScript;
using filtering::UserScriptService;
using webview::FakeWebViewController;
using testsupport::writeFile;
using testsupport::replyIn;

namespace {

// Extension ids are 32 letters long. This one names the extension's folder, its entry id and its
// served addresses, so the tests can derive each of those from it.
const QString kExt = QString(32, u'a');
// A second installed extension, there so that tests can try to reach its files or claim its id.
const QString kOther = QString(32, u'b');


// The text form in which a request travels over the channel. JSON has no NaN or infinity, and Qt
// writes both as null, which is how such numbers reach the bridge in outsideNumbersAreChecked.
QString json(const QJsonObject &o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

// Two extensions on disk and in the store, and a page over fake views. The base supplies the
// services the page runs on, such as the server, the script store, the paths and the clock, and it
// outlives the members declared here.
struct Fixture : testsupport::RuntimeServices {
    ContainerStoreService containers;
    extensions::ExtensionThemeService themes;
    // Two separate cookie stores. makePage gives a view one or the other by whether its tab is
    // private, so a test can see which of them a request reached.
    webview::CookieMirror cookies;
    webview::CookieMirror privateCookies;
    std::unique_ptr<PlatformBrowserPageState> state;
    UserScript entry;
    // Numbers the requests of ask and askAndWait so that no two of them share an id within one
    // fixture. Tests that post by hand choose their own.
    int nextReq = 1;
    // A reference, so a queue passed in has to outlive the fixture. The tests that pass one
    // declare their QueueHere first for that reason.
    downloads::CentralDownloadManager &downloadQueue;

    // given: where the extension's downloads go (null: the runtime services' queue, kept in memory).
    explicit Fixture(QStringList permissions = {u"cookies"_s, u"downloads"_s}, QStringList hosts = {u"<all_urls>"_s},
                     bool inPrivate = false, downloads::CentralDownloadManager *given = nullptr)
        : RuntimeServices(QStringLiteral("extactions"))
        , downloadQueue(given ? *given : queue)
    {
        server.start();
        // The files are written before the entry is stored and loaded, so the extension is
        // complete on disk when the script store learns of it.
        const QString folder = paths.extensionsDir() + u'/' + kExt;
        writeFile(folder + u"/manifest.json"_s, R"({"name": "E", "default_locale": "en"})");
        writeFile(folder + u"/options.html"_s, "<html><body>options</body></html>");
        writeFile(folder + u"/notes.txt"_s, "inside");
        writeFile(folder + u"/js/app.mjs"_s, "export default 1;");
        // The bytes FF FE 7B 7D, which are not valid UTF-8. extensionResources expects them back
        // as base64 instead of text.
        writeFile(folder + u"/bad.json"_s, "\xff\xfe{}");
        writeFile(folder + u"/_locales/en/messages.json"_s, R"({"hello": {"message": "Hello"}})");
        // A file the first extension must not reach, neither by a climbing path nor through a
        // link.
        writeFile(paths.extensionsDir() + u'/' + kOther + u"/secret.txt"_s, "other's");
        // The id is made of a prefix, the 32 letters and a suffix, and the same pattern is used
        // for the second extension. The source type marks the entry as an imported extension.
        entry = UserScript{.id = u"crx_%1_cs0"_s.arg(kExt), .name = u"Ext"_s, .content = u"1;"_s};
        entry.sourceType = u"crx"_s;
        entry.extensionDir = folder;
        entry.optionsPath = u"options.html"_s;
        entry.declaredPermissions = permissions;
        entry.hostPermissions = hosts;
        entry.allowedInPrivate = inPrivate;
        UserScript other{.id = u"crx_%1_cs0"_s.arg(kOther), .name = u"Other"_s, .content = u"1;"_s};
        other.sourceType = u"crx"_s;
        other.extensionDir = paths.extensionsDir() + u'/' + kOther;
        // The store keeps its entries as one JSON array in a preference. It is put together here
        // as text and read by the load that follows, so the order of the two matters.
        prefs.setString(QString::fromLatin1(UserScriptService::kStoreKey),
                        u'[' + QString::fromUtf8(entry.toJson()) + u',' + QString::fromUtf8(other.toJson()) + u']');
        scripts.load();
        makePage(containers);
    }
    // The page over its runtime, which keeps the extensions' containers in this store.
    void makePage(ContainerStoreService &store)
    {
        // The old page is destroyed before the new one is built, so two pages never use the same
        // services at once.
        state.reset();
        // The second callback runs for a new view and picks its cookie store from the tab's
        // private flag. Tests later inspect these two mirrors directly.
        state = fakePage(extensions::RuntimeServices{.containers = store, .themes = themes, .server = server, .scripts = scripts, .downloads = downloadQueue, .adFilters = adFilters},
                         [this](FakeWebViewController *view, BrowserTab *tab) { view->setCookieMirror(tab->isIncognito() ? &privateCookies : &cookies); });
    }
    ~Fixture()
    {
        // The page holds references to the stores above and to the base's services, so it goes
        // before them.
        state.reset();
    }
    // Opens a tab and finishes its load at the same address, so the view shows that page when the
    // test posts from it. Passing true makes the tab private.
    FakeWebViewController *open(const QString &url, bool incognito = false)
    {
        BrowserTab *tab = state->pageTabs()->addNewTab(url, incognito);
        auto *view = qobject_cast<FakeWebViewController *>(tab->controller());
        view->finishLoad(QUrl(url));
        return view;
    }
    // A tab showing the extension's served options page: its requests are the extension's.
    FakeWebViewController *extensionPage() { return open(server.urlFor(kExt, u"options.html"_s)); }
    // Posts a request and gives the reply that went into the view (none when nothing did).
    std::optional<QJsonObject> ask(FakeWebViewController *view, QJsonObject request)
    {
        request.insert(u"reqId"_s, nextReq++);
        // Remembers how many scripts the view had already run. Only those added by this request
        // are searched, newest first, so an earlier reply is not taken for this one.
        const qsizetype before = view->scripts.size();
        view->post(webview::PageChannels::ExtBridge, json(request));
        for (qsizetype i = view->scripts.size() - 1; i >= before; --i) {
            if (const std::optional<QJsonObject> r = replyIn(view->scripts.at(i)))
                return r;
        }
        // Distinct from an empty object, which is a reply. Tests comparing with an empty object
        // therefore also check that the bridge answered.
        return std::nullopt;
    }
    // The same for an action whose answer waits on the network.
    std::optional<QJsonObject> askAndWait(FakeWebViewController *view, QJsonObject request)
    {
        request.insert(u"reqId"_s, nextReq++);
        const qsizetype before = view->scripts.size();
        view->post(webview::PageChannels::ExtBridge, json(request));
        std::optional<QJsonObject> out;
        // Polled while the event loop runs. It stores the reply in out as a side effect, so when
        // it returns true the answer is already there.
        const auto find = [&] {
            for (qsizetype i = view->scripts.size() - 1; i >= before; --i) {
                if ((out = replyIn(view->scripts.at(i))))
                    return true;
            }
            return false;
        };
        // The ten seconds are real time, not the fake clock's, because the answer depends on a
        // loopback connection.
        if (!QTest::qWaitFor(find, 10000))
            return std::nullopt;
        return out;
    }
};

// Shortens a reply's tab list to ids, with a star for the active tab: "2*" is tab 2, reported as
// active. One comparison then covers which tabs were listed, in what order and which was active.
QStringList ids(const QJsonObject &reply)
{
    QStringList out;
    for (const QJsonValue &t : reply.value(u"tabs"_s).toArray())
        out.append(QString::number(t.toObject().value(u"id"_s).toInt()) + (t.toObject().value(u"active"_s).toBool() ? u"*"_s : QString()));
    return out;
}

} // namespace

// Qt Test runs a slot once per row of the slot with the same name and "_data" behind it. A fixture
// is built inside the slot, so rows share neither tabs nor cookies nor files held in memory.
class ExtActionsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void queryTabs();
    void queryTabsActiveWalk();
    void queryTabsHideWhatTheExtensionMayNotSee_data();
    void queryTabsHideWhatTheExtensionMayNotSee();
    void execInActiveTab();
    void openTabAndOptions();
    void cookies();
    void cookiesNeedPermissionAndStayOutOfPrivate();
    void cookieDomainsNeedHostAccess_data();
    void cookieDomainsNeedHostAccess();
    void outsideNumbersAreChecked_data();
    void outsideNumbersAreChecked();
    void proxyFetch();
    void proxyFetchLimits();
    void proxyFetchRedirectsStayInTheGrantedHosts_data();
    void proxyFetchRedirectsStayInTheGrantedHosts();
    void downloadsStayInTheGrantedHosts_data();
    void downloadsStayInTheGrantedHosts();
    void downloadsNeverTakeLocalFiles_data();
    void downloadsNeverTakeLocalFiles();
    void downloadsNeverTakeTheUsersOwn_data();
    void downloadsNeverTakeTheUsersOwn();
    void extensionResources_data();
    void extensionResources();
    void authFlowCompletesOnlyFromItsTab();
    void authFlowsOverlap();
    void signInSettings();
    void downloads_data();
    void downloads();
    void uninstallUrlAndMessages();
    void containers();
    void themeUpdate();
    void webAccessibleResources_data();
    void webAccessibleResources();
};

void ExtActionsTest::queryTabs()
{
    {
        // The default extension may use every site but does not run in private, which is what
        // hides tab 3 below.
        Fixture f;
        FakeWebViewController *page = f.extensionPage(); // 1: the extension's page
        f.open(u"https://one.test/"_s);                  // 2
        // Ids in replies count from one while positions in the list count from zero, so position 1
        // is tab 2.
        f.state->tabs()->at(1)->setPinned(true);
        f.open(u"https://private.test/"_s, true); // 3: private
        f.state->pageTabs()->switchTab(1);
        const auto query = [&](QJsonObject request) {
            request.insert(u"action"_s, u"queryTabs"_s);
            return ids(f.ask(page, request).value_or(QJsonObject{}));
        };
        // Tab 1 is missing because it shows the extension's own page, and tab 3 because it is
        // private. What remains is the one ordinary web tab.
        QCOMPARE(query({}), (QStringList{u"2*"_s}));
        QCOMPARE(query({{u"query"_s, QJsonObject{{u"active"_s, true}}}}), (QStringList{u"2*"_s}));
        // The single listed tab is pinned, so asking for unpinned ones leaves nothing.
        QCOMPARE(query({{u"query"_s, QJsonObject{{u"pinned"_s, false}}}}), QStringList());
        // A filter that is not a boolean is ignored and not read as true or false, so the result
        // is that of a query without it.
        QCOMPARE(query({{u"query"_s, QJsonObject{{u"pinned"_s, u"yes"_s}}}}), (QStringList{u"2*"_s}));
        // A tab id gives that tab whatever it shows; a real number or an unknown id does not.
        QCOMPARE(query({{u"tabId"_s, 1}}), (QStringList{u"1"_s}));
        QCOMPARE(query({{u"tabId"_s, u"2"_s}}), (QStringList{u"2*"_s}));
        // An id without a tab gives an empty list. That differs from 2.5 below, which is no id at
        // all, so the request is answered like one that names no tab.
        QCOMPARE(query({{u"tabId"_s, 99}}), QStringList());
        QCOMPARE(query({{u"tabId"_s, 2.5}}), (QStringList{u"2*"_s}));
        // The private tab exists only for an extension that runs in private.
        QCOMPARE(query({{u"tabId"_s, 3}}), QStringList());
        // Asking for private tabs by name does not reveal them either.
        QCOMPARE(query({{u"query"_s, QJsonObject{{u"incognito"_s, true}}}}), QStringList());
    }
    // Allowed in private, and with no permissions beyond host access. The private tab is now
    // listed, and it is the active one because it was opened last.
    Fixture p(QStringList{}, {u"<all_urls>"_s}, true);
    FakeWebViewController *privatePage = p.extensionPage();
    p.open(u"https://private.test/"_s, true);
    QCOMPARE(ids(p.ask(privatePage, {{u"action"_s, u"queryTabs"_s}}).value_or(QJsonObject{})), (QStringList{u"2*"_s}));
}

void ExtActionsTest::queryTabsActiveWalk()
{
    // The query is the same in the three cases. What counts as active depends on the page that
    // asks, since the asking extension page is itself the selected tab.
    const QJsonObject active{{u"action"_s, u"queryTabs"_s}, {u"query"_s, QJsonObject{{u"active"_s, true}}}};
    {
        Fixture f;
        FakeWebViewController *web = f.open(u"https://web.test/"_s);
        // The options page opened from the web page: the web page is the active one.
        f.state->pageTabs()->openChildTab(f.server.urlFor(kExt, u"options.html"_s), f.state->tabs()->at(0), true);
        // The child tab is opened in front, so it is the active tab and its view can be taken from
        // there.
        auto *options = qobject_cast<FakeWebViewController *>(f.state->activeTab()->controller());
        options->finishLoad(QUrl(f.server.urlFor(kExt, u"options.html"_s)));
        // The selected tab is the options page at position 2, yet the reply marks tab 1, the page
        // it was opened from.
        QCOMPARE(ids(f.ask(options, active).value_or(QJsonObject{})), (QStringList{u"1*"_s}));
        // An extension page without opener: the last web page of the list.
        f.open(u"https://last.test/"_s);
        // The list is now web page, options page, last web page, extension page. The asking page
        // has no opener, so the walk ends at tab 3.
        FakeWebViewController *alone = f.extensionPage();
        QCOMPARE(ids(f.ask(alone, active).value_or(QJsonObject{})), (QStringList{u"3*"_s}));
        Q_UNUSED(web)
    }
    // Only extension pages: nothing is active.
    Fixture g;
    FakeWebViewController *only = g.extensionPage();
    QCOMPARE(ids(g.ask(only, active).value_or(QJsonObject{})), QStringList());
}

void ExtActionsTest::queryTabsHideWhatTheExtensionMayNotSee_data()
{
    QTest::addColumn<QStringList>("permissions");
    QTest::addColumn<QStringList>("hosts");
    // A seen tab is one whose address and title are in the reply. The others are still listed
    // under their id, without these two fields.
    QTest::addColumn<QStringList>("seen"); // the tab ids whose address and title the extension gets
    // Tab 1 is in each row's expected list because it is the extension's own page and needs no
    // grant.
    QTest::addRow("no tabs permission, no hosts") << QStringList() << QStringList() << QStringList{u"1"_s};
    QTest::addRow("a host grant: that tab only") << QStringList() << QStringList{u"https://one.test/*"_s}
                                                 << QStringList{u"1"_s, u"2"_s};
    QTest::addRow("www grant is not the bare host") << QStringList() << QStringList{u"https://www.one.test/*"_s}
                                                    << QStringList{u"1"_s};
    // The permission works without any host grant, just as the last row's grant for all sites
    // works without the permission.
    QTest::addRow("tabs permission: every tab") << QStringList{u"tabs"_s} << QStringList() << QStringList{u"1"_s, u"2"_s, u"3"_s};
    QTest::addRow("all sites") << QStringList() << QStringList{u"<all_urls>"_s} << QStringList{u"1"_s, u"2"_s, u"3"_s};
}

void ExtActionsTest::queryTabsHideWhatTheExtensionMayNotSee()
{
    QFETCH(QStringList, permissions);
    QFETCH(QStringList, hosts);
    QFETCH(QStringList, seen);
    Fixture f(permissions, hosts);
    FakeWebViewController *page = f.extensionPage(); // 1: its own page
    f.open(u"https://one.test/mail"_s);              // 2
    f.open(u"https://bank.test/account"_s);          // 3
    // A title with something worth hiding. It is looked for in the whole reply at the end of the
    // test.
    f.state->tabs()->at(2)->setTitle(u"Balance 1000"_s);
    QStringList got;
    // Naming the tab returns it whatever it shows, so the own page is checked here too, although
    // the plain list leaves it out.
    for (int id = 1; id <= 3; ++id) {
        const QJsonArray list = f.ask(page, {{u"action"_s, u"queryTabs"_s}, {u"tabId"_s, id}})->value(u"tabs"_s).toArray();
        QCOMPARE(list.size(), 1);
        const QJsonObject tab = list.first().toObject();
        QCOMPARE(tab.value(u"id"_s).toInt(), id);
        // Address and title are given or withheld together. One without the other would already
        // tell something about the page.
        QCOMPARE(tab.contains(u"url"_s), tab.contains(u"title"_s));
        if (tab.contains(u"url"_s))
            got.append(QString::number(id));
    }
    QCOMPARE(got, seen);
    // The whole list: every web tab is there, but what may not be seen is not in it.
    const QJsonObject all = f.ask(page, {{u"action"_s, u"queryTabs"_s}}).value();
    // The two web tabs. The extension's own page is not part of a list asked for without an id.
    QCOMPARE(ids(all).size(), 2);
    // The search runs over the reply's full text and not over known fields, so a host or title
    // that turned up in some other field would be noticed too.
    const QString text = QString::fromUtf8(QJsonDocument(all).toJson());
    QCOMPARE(text.contains(u"bank.test"_s), seen.contains(u"3"_s));
    QCOMPARE(text.contains(u"Balance"_s), seen.contains(u"3"_s));
}

void ExtActionsTest::execInActiveTab()
{
    {
        Fixture f;
        FakeWebViewController *page = f.extensionPage();
        FakeWebViewController *first = f.open(u"https://one.test/"_s);
        FakeWebViewController *second = f.open(u"https://two.test/"_s);
        // The page's wrapper gives its JSON text, which the engine hands back as a JSON string.
        const auto engine = [](const QString &answer) {
            // Ignores the script it is given and returns a fixed answer, which stands for what the
            // engine reports after running the wrapper.
            return [answer](const QString &) -> std::optional<QString> { return answer; };
        };
        // Encoded twice: the outer string decodes to an object with ok and result, and the result
        // itself is the text "2". Decoding just once would leave a string and not an object.
        second->scriptAnswer = engine(uR"("{\"ok\":true,\"result\":\"2\"}")"_s);
        QCOMPARE(f.ask(page, {{u"action"_s, u"execInActiveTab"_s}, {u"code"_s, u"1+1"_s}}),
                 (QJsonObject{{u"result"_s, u"2"_s}}));
        // The code is placed in parentheses as an expression inside the wrapper, so its value can
        // be handed back.
        QVERIFY(second->scripts.last().contains(u"var __r = (1+1);"_s));
        // An error raised in the page arrives as an ordinary answer with ok set to false, and its
        // message becomes the reply's error.
        second->scriptAnswer = engine(uR"("{\"ok\":false,\"error\":\"boom\"}")"_s);
        QCOMPARE(f.ask(page, {{u"action"_s, u"execInActiveTab"_s}, {u"code"_s, u"x()"_s}}), (QJsonObject{{u"error"_s, u"boom"_s}}));
        // An answer past a channel message's length is not read, however the script made it; the
        // wrapper stops one in the page first.
        second->scriptAnswer = engine(u'"' + QString(1024 * 1024, u'x') + u'"');
        // The answer is 1048576 letters and two quotes, 1048578 characters in all, so it lies just
        // past the limit of 1048576.
        QCOMPARE(f.ask(page, {{u"action"_s, u"execInActiveTab"_s}, {u"code"_s, u"1"_s}}),
                 (QJsonObject{{u"error"_s, u"The script's result is longer than 1048576 characters"_s}}));
        // The same limit is written into the script. Both places have to keep the same number.
        QVERIFY(second->scripts.last().contains(u"if (JSON.stringify(__t).length > 1048576) return"_s));
        // A script that does not run gives the engine's error; a tab id as text picks that tab.
        first->scriptAnswer = [](const QString &) -> std::optional<QString> { return std::nullopt; };
        // The tab id is the text "2", which selects the first web page although the second one is
        // active. Its engine gives nothing at all, and that is reported as an error, not as an
        // empty result.
        QCOMPARE(f.ask(page, {{u"action"_s, u"execInActiveTab"_s}, {u"code"_s, u"("_s}, {u"tabId"_s, u"2"_s}}),
                 (QJsonObject{{u"error"_s, u"no result"_s}}));
        // Empty code and an unknown tab both get an empty object, with neither a result nor an
        // error. The page still receives a reply, so its request does not stay open.
        QCOMPARE(f.ask(page, {{u"action"_s, u"execInActiveTab"_s}, {u"code"_s, u""_s}}), QJsonObject{});
        QCOMPARE(f.ask(page, {{u"action"_s, u"execInActiveTab"_s}, {u"code"_s, u"1"_s}, {u"tabId"_s, 9}}), QJsonObject{});
    }
    // Without access to the tab's host nothing runs there.
    Fixture narrow(QStringList{}, {u"https://one.test/*"_s});
    FakeWebViewController *p = narrow.extensionPage();
    FakeWebViewController *other = narrow.open(u"https://two.test/"_s);
    // Opening the tab may already have run scripts there, so the count is compared with this value
    // and not with zero.
    const qsizetype before = other->scripts.size();
    QVERIFY(narrow.ask(p, {{u"action"_s, u"execInActiveTab"_s}, {u"code"_s, u"document.cookie"_s}}).value().contains(u"error"_s));
    // The refusal comes before anything is run in the tab, not after the result is back.
    QCOMPARE(other->scripts.size(), before);
}

void ExtActionsTest::openTabAndOptions()
{
    Fixture f;
    FakeWebViewController *page = f.extensionPage();
    // These requests carry no request id. What they do is checked through the tabs and not through
    // a reply.
    const auto post = [page](const QJsonObject &o) { page->post(webview::PageChannels::ExtBridge, json(o)); };
    // The address the extension's own server gives the file. The next request names the same file
    // by its path on disk, and neither opens a tab.
    const QString internal = f.server.urlFor(kExt, u"notes.txt"_s);
    post({{u"action"_s, u"openTab"_s}, {u"url"_s, internal}});
    post({{u"action"_s, u"openTab"_s}, {u"url"_s, QUrl::fromLocalFile(f.paths.extensionsDir() + u'/' + kExt + u"/notes.txt"_s).toString()}});
    QCOMPARE(f.state->tabs()->count(), 1);
    post({{u"action"_s, u"openTab"_s}, {u"url"_s, u"https://bg.test/"_s}, {u"active"_s, false}});
    QCOMPARE(f.state->tabs()->count(), 2);
    // A tab asked for in the background leaves the selection where it was, and still records the
    // sending tab as its opener.
    QCOMPARE(f.state->currentIndex(), 0);
    QCOMPARE(f.state->tabs()->at(1)->openerTabId(), f.state->tabs()->at(0)->id());
    // A sign-in provider's page becomes a sign-in pop-up of the sending tab.
    post({{u"action"_s, u"openTab"_s}, {u"url"_s, u"https://accounts.google.com/o/oauth2/auth"_s}});
    QCOMPARE(f.state->popups()->authPopupIds().size(), 1);
    // The options page opens as a tab of the sending one.
    post({{u"action"_s, u"openOptions"_s}});
    // The tab is given the options page as a local file address, so the comparison is made on the
    // path.
    QCOMPARE(QUrl(f.state->activeTab()->url()).toLocalFile(), f.entry.optionsFilePath().value());
}

void ExtActionsTest::cookies()
{
    Fixture f;
    FakeWebViewController *page = f.extensionPage();
    // Builds a cookie at "/". A domain with a leading dot covers subdomains, and one without it
    // belongs to that host alone, which decides the matches below.
    const auto cookie = [](const QByteArray &name, const QString &domain) {
        QNetworkCookie c(name, "v");
        c.setDomain(domain);
        c.setPath(u"/"_s);
        return c;
    };
    f.cookies.insert(cookie("a", u".example.com"_s));
    f.cookies.insert(cookie("b", u"www.example.com"_s));
    f.cookies.insert(cookie("c", u"other.test"_s));
    // Sorted, so the order in which the store returns cookies does not matter. A missing reply
    // reads as an empty list.
    const auto names = [](const std::optional<QJsonObject> &reply) {
        QStringList out;
        for (const QJsonValue &c : reply.value_or(QJsonObject{}).value(u"cookies"_s).toArray())
            out.append(c.toObject().value(u"name"_s).toString());
        out.sort();
        return out;
    };
    // A leading dot: the cookies of https://example.com/ whose domain ends with example.com.
    QCOMPARE(names(f.ask(page, {{u"action"_s, u"cookiesGet"_s}, {u"domain"_s, u".example.com"_s}})), QStringList{u"a"_s});
    QCOMPARE(names(f.ask(page, {{u"action"_s, u"cookiesGet"_s}, {u"url"_s, u"https://www.example.com/"_s}})), (QStringList{u"a"_s, u"b"_s}));
    QCOMPARE(names(f.ask(page, {{u"action"_s, u"cookiesGet"_s}, {u"url"_s, u"https://www.example.com/"_s}, {u"name"_s, u"b"_s}})),
             QStringList{u"b"_s});
    // With neither an address nor a domain the answer is an empty list and not the whole store.
    QCOMPARE(f.ask(page, {{u"action"_s, u"cookiesGet"_s}}), (QJsonObject{{u"cookies"_s, QJsonArray()}}));
    // A session cookie reads as one; 2.5 s after the epoch is long gone and drops the cookie.
    QCOMPARE(f.ask(page, {{u"action"_s, u"cookiesSet"_s}, {u"url"_s, u"https://set.test/"_s}, {u"name"_s, u"s"_s}, {u"value"_s, u"1"_s}}),
             (QJsonObject{{u"ok"_s, true}}));
    const QJsonObject stored = f.ask(page, {{u"action"_s, u"cookiesGet"_s}, {u"url"_s, u"https://set.test/"_s}})
                                   ->value(u"cookies"_s)
                                   .toArray()
                                   .at(0)
                                   .toObject();
    // No expiry was given, so the reply says session and has a null expiration date. An absent
    // field would compare as undefined and fail the next check. The domain is the address's host
    // without a dot.
    QCOMPARE(stored.value(u"session"_s).toBool(), true);
    QCOMPARE(stored.value(u"expirationDate"_s), QJsonValue(QJsonValue::Null));
    QCOMPARE(stored.value(u"domain"_s).toString(), u"set.test"_s);
    QCOMPARE(f.ask(page, {{u"action"_s, u"cookiesSet"_s}, {u"url"_s, u"https://set.test/"_s}, {u"name"_s, u"s"_s}, {u"expirationDate"_s, 2.5}}),
             (QJsonObject{{u"ok"_s, true}}));
    QVERIFY(f.cookies.cookiesForHost(u"set.test"_s).isEmpty());
    // A cookie without a name is refused instead of being stored under an empty one.
    QCOMPARE(f.ask(page, {{u"action"_s, u"cookiesSet"_s}, {u"url"_s, u"https://set.test/"_s}, {u"name"_s, u""_s}}),
             (QJsonObject{{u"ok"_s, false}}));
    // The default of true makes a reply without the ok field fail this check, so a refusal has to
    // be stated. An expiry that is text is refused and not treated as a session cookie.
    QVERIFY(!f.ask(page, {{u"action"_s, u"cookiesSet"_s}, {u"url"_s, u"https://set.test/"_s}, {u"name"_s, u"x"_s}, {u"expirationDate"_s, u"soon"_s}})
                 ->value(u"ok"_s)
                 .toBool(true));
    QVERIFY(f.cookies.cookiesForHost(u"set.test"_s).isEmpty());
    // Removal drops the host's cookie of that name at "/".
    f.cookies.insert(cookie("gone", u"rm.test"_s));
    QCOMPARE(f.ask(page, {{u"action"_s, u"cookiesRemove"_s}, {u"url"_s, u"https://rm.test/"_s}, {u"name"_s, u"gone"_s}}),
             (QJsonObject{{u"ok"_s, true}}));
    QVERIFY(f.cookies.cookiesForHost(u"rm.test"_s).isEmpty());
}

void ExtActionsTest::cookiesNeedPermissionAndStayOutOfPrivate()
{
    {
        // Host access is still the default for all sites here, so the refusals below come from the
        // missing cookie permission alone.
        Fixture f(QStringList{});
        FakeWebViewController *page = f.extensionPage();
        f.cookies.insert(QNetworkCookie("a", "v"));
        const QJsonObject reply = f.ask(page, {{u"action"_s, u"cookiesGet"_s}, {u"url"_s, u"https://x.test/"_s}}).value();
        QVERIFY(reply.contains(u"error"_s));
        // Setting is refused as well, and the store is checked directly because the reply alone
        // would not show whether something was written.
        QCOMPARE(f.ask(page, {{u"action"_s, u"cookiesSet"_s}, {u"url"_s, u"https://x.test/"_s}, {u"name"_s, u"n"_s}})->value(u"ok"_s).toBool(true), false);
        QVERIFY(f.cookies.cookiesForHost(u"x.test"_s).isEmpty());
    }
    {
        // Host access decides which addresses' cookies it reaches.
        Fixture f({u"cookies"_s}, {u"https://*.allowed.test/*"_s});
        FakeWebViewController *page = f.extensionPage();
        // The wildcard covers the subdomain, so the request passes. An empty cookie list is not an
        // error; the second address has no grant and gets one.
        QVERIFY(!f.ask(page, {{u"action"_s, u"cookiesGet"_s}, {u"url"_s, u"https://www.allowed.test/"_s}})->contains(u"error"_s));
        QVERIFY(f.ask(page, {{u"action"_s, u"cookiesGet"_s}, {u"url"_s, u"https://bank.test/"_s}})->contains(u"error"_s));
    }
    {
        // A content script in a private tab never reaches the private profile's cookies.
        Fixture f;
        // A private tab showing an ordinary site, with the extension left at not running in
        // private.
        FakeWebViewController *tab = f.open(u"https://site.test/"_s, true);
        // The view shows a website, so its address does not say which extension is asking. The
        // token minted for this view carries that in the request.
        const QString token = PageScriptTokens::of(tab).mint(f.entry.id);
        QNetworkCookie secret("secret", "1");
        secret.setDomain(u"site.test"_s);
        secret.setPath(u"/"_s);
        // Put into the private store under the very host that is asked about, so a lookup there
        // would find it.
        f.privateCookies.insert(secret);
        tab->post(webview::PageChannels::ExtBridge,
                  json({{u"action"_s, u"cookiesGet"_s}, {u"reqId"_s, 1}, {u"token"_s, token}, {u"url"_s, u"https://site.test/"_s}}));
        QString all = tab->scripts.join(u'\n');
        // The reply has to be present before its content means anything; otherwise silence would
        // pass the next check. The search covers all scripts run in the view.
        QVERIFY(all.contains(u"__cvExtBridgeReply(1,"_s));
        QVERIFY(!all.contains(u"secret"_s));
    }
}

// Numbers an extension sends (tab ids, a cookie's expiry) come back as what they say or not at
// all: nothing past the range wraps into another tab or another time.
void ExtActionsTest::outsideNumbersAreChecked_data()
{
    QTest::addColumn<QJsonValue>("number");
    QTest::addColumn<int>("tabIndex");   // -100: no tab named
    QTest::addColumn<bool>("expirySet"); // whether cookiesSet takes it as an expiry
    // One more than the largest signed 64-bit value and exact as a double. Its negative does fit
    // into 64 bits but is refused as well.
    const double twoTo63 = 9223372036854775808.0;
    QTest::addRow("1e300") << QJsonValue(1e300) << -100 << false;
    QTest::addRow("-1e300") << QJsonValue(-1e300) << -100 << false;
    QTest::addRow("NaN") << QJsonValue(qQNaN()) << -100 << false;
    QTest::addRow("infinity") << QJsonValue(qInf()) << -100 << false;
    // As a tab id -1 becomes index -2, one less like any other id, and is not mistaken for a
    // missing number. As an expiry it is a time in the past, which is accepted.
    QTest::addRow("-1") << QJsonValue(-1) << -2 << true;
    QTest::addRow("2^63") << QJsonValue(twoTo63) << -100 << false;
    QTest::addRow("-2^63") << QJsonValue(-twoTo63) << -100 << false;
    // One past the largest 32-bit value. The negative row below would fit as it stands, but taking
    // one off to get an index would not.
    QTest::addRow("2^31 as text") << QJsonValue(u"2147483648"_s) << -100 << false;
    QTest::addRow("-2^31 as text") << QJsonValue(u"-2147483648"_s) << -100 << false;
    QTest::addRow("2") << QJsonValue(2) << 1 << true;
    // Text with blanks around it is accepted as a tab id, so " 2 " gives index 1. An expiry has to
    // be a real number, so the same value is refused there.
    QTest::addRow("2 as text") << QJsonValue(u" 2 "_s) << 1 << false;
    // A fraction names no tab, but it is a valid time, since cookie expiries may carry parts of a
    // second.
    QTest::addRow("2.5") << QJsonValue(2.5) << -100 << true;
}

void ExtActionsTest::outsideNumbersAreChecked()
{
    QFETCH(QJsonValue, number);
    QFETCH(int, tabIndex);
    QFETCH(bool, expirySet);
    const std::optional<int> index = ExtensionTabActions::requestedTabIndex(number);
    QCOMPARE(index.value_or(-100), tabIndex);
    Fixture f;
    FakeWebViewController *page = f.extensionPage();
    // The value travels as the channel carries it (JSON text, where NaN is no number).
    const std::optional<QJsonObject> reply = f.ask(
        page, {{u"action"_s, u"cookiesSet"_s}, {u"url"_s, u"https://set.test/"_s}, {u"name"_s, u"n"_s}, {u"value"_s, u"1"_s}, {u"expirationDate"_s, number}});
    // A refused number still gets an answer, so the page is not left waiting.
    QVERIFY(reply);
    QCOMPARE(reply->value(u"ok"_s).toBool(), expirySet);
    // The accepted values are all times long past, so the store would be empty in those rows too.
    // An empty store and a message are therefore checked where the number is refused.
    if (!expirySet) {
        QVERIFY(f.cookies.cookiesForHost(u"set.test"_s).isEmpty());
        QVERIFY(!reply->value(u"error"_s).toString().isEmpty());
    }
}

void ExtActionsTest::cookieDomainsNeedHostAccess_data()
{
    QTest::addColumn<QStringList>("hosts");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("error"); // empty: set
    // One grant covers the domain and its subdomains, the other a single host. The rows use the
    // pair to tell "may read this page" from "may set a cookie for the wider domain".
    const QStringList wide{u"https://*.allowed.test/*"_s};
    const QStringList one{u"https://www.allowed.test/*"_s};
    QTest::addRow("the address's own host") << wide << u"https://www.allowed.test/"_s << QString() << QString();
    QTest::addRow("a granted parent domain") << wide << u"https://www.allowed.test/"_s << u".allowed.test"_s << QString();
    QTest::addRow("another site's domain from a granted address")
        << wide << u"https://www.allowed.test/"_s << u".bank.test"_s << u"The cookie domain bank.test does not contain www.allowed.test"_s;
    // Here domain and address belong together, so the missing grant for the address is what stops
    // it.
    QTest::addRow("another site's domain, address of that site")
        << wide << u"https://www.bank.test/"_s << u".bank.test"_s << u"No host permission for www.bank.test"_s;
    // The name does contain the host, so the first rule is met. The grant does not cover it, and
    // such a cookie would reach each host below "test".
    QTest::addRow("the top-level name") << wide << u"https://www.allowed.test/"_s << u"test"_s
                                        << u"No host permission for cookie domain test"_s;
    // A cookie for allowed.test would also be sent to its other subdomains, while the extension
    // was granted www alone.
    QTest::addRow("a parent of the one granted host") << one << u"https://www.allowed.test/"_s << u"allowed.test"_s
                                                      << u"No host permission for cookie domain allowed.test"_s;
    QTest::addRow("the one granted host as a domain") << one << u"https://www.allowed.test/"_s << u"www.allowed.test"_s << QString();
}

void ExtActionsTest::cookieDomainsNeedHostAccess()
{
    QFETCH(QStringList, hosts);
    QFETCH(QString, url);
    QFETCH(QString, domain);
    QFETCH(QString, error);
    Fixture f({u"cookies"_s}, hosts);
    FakeWebViewController *page = f.extensionPage();
    QJsonObject request{{u"action"_s, u"cookiesSet"_s}, {u"url"_s, url}, {u"name"_s, u"planted"_s}, {u"value"_s, u"1"_s}};
    if (!domain.isEmpty())
        request.insert(u"domain"_s, domain);
    const QJsonObject reply = f.ask(page, request).value();
    // The domain the store should hold. An empty one leaves the bare host, and a given one has
    // exactly one leading dot: both "allowed.test" and ".allowed.test" become ".allowed.test".
    const QString want = domain.isEmpty() ? QUrl(url).host() : u'.' + QString(domain).remove(0, domain.startsWith(u'.') ? 1 : 0);
    // The lookup wants a host name, so the dot is taken off again.
    const QString host = QString(want).remove(0, want.startsWith(u'.') ? 1 : 0);
    if (error.isEmpty()) {
        QCOMPARE(reply, (QJsonObject{{u"ok"_s, true}}));
        // Checks what was really stored. The dotted form matters, since it decides whether
        // subdomains get the cookie.
        QCOMPARE(f.cookies.cookiesForHost(host).size(), 1);
        QCOMPARE(f.cookies.cookiesForHost(host).first().domain(), want);
    } else {
        QCOMPARE(reply.value(u"ok"_s).toBool(true), false);
        QCOMPARE(reply.value(u"error"_s).toString(), error);
        // A refused cookie must not appear under the requested domain, nor under the other site in
        // the rows that name a different one.
        QVERIFY(f.cookies.cookiesForHost(host).isEmpty());
        QVERIFY(f.cookies.cookiesForHost(u"bank.test"_s).isEmpty());
    }
}

void ExtActionsTest::proxyFetch()
{
    Fixture f;
    testsupport::ScriptedHttpServer web;
    QVERIFY(web.listen());
    // The text holds a character of two bytes in UTF-8, so reading the body in a wrong encoding
    // would show.
    web.serve("/text", testsupport::ScriptedResponse::ok("héllo", "text/plain; charset=utf-8"));
    web.serve("/bin", testsupport::ScriptedResponse::ok("\x01\x02", "application/octet-stream"));
    testsupport::ScriptedResponse bare = testsupport::ScriptedResponse::withStatus(404, "none");
    web.serve("/bare", bare);
    FakeWebViewController *page = f.extensionPage();
    // The request asks for a method and two headers that are not passed on. The recorded request
    // below shows GET, no Cookie and no Referer, while the harmless X-Ok arrives unchanged.
    const QJsonObject text = f.askAndWait(page, {{u"action"_s, u"proxyFetch"_s},
                                                 {u"url"_s, web.url("/text").toString()},
                                                 {u"method"_s, u"options"_s},
                                                 {u"headers"_s, QJsonObject{{u"Cookie"_s, u"k=v"_s}, {u"Referer"_s, u"https://r/"_s}, {u"X-Ok"_s, u"1"_s}}}})
                                 .value();
    QCOMPARE(text.value(u"text"_s).toString(), u"héllo"_s);
    QCOMPARE(text.value(u"ok"_s).toBool(), true);
    QCOMPARE(text.value(u"status"_s).toInt(), 200);
    QCOMPARE(text.value(u"finalUrl"_s).toString(), web.url("/text").toString());
    const testsupport::RecordedRequest sent = web.requests("/text").last();
    QCOMPARE(sent.method, QByteArray("GET"));
    QVERIFY(!sent.hasHeader("Cookie"));
    QVERIFY(!sent.hasHeader("Referer"));
    QCOMPARE(sent.header("X-Ok"), QByteArray("1"));
    // Binary content comes back as base64 instead of text: the bytes 01 02 are "AQI=".
    QCOMPARE(f.askAndWait(page, {{u"action"_s, u"proxyFetch"_s}, {u"url"_s, web.url("/bin").toString()}})->value(u"base64"_s).toString(),
             u"AQI="_s);
    // An error status is still a delivered answer. The page gets the status and the body, and ok
    // is false.
    const QJsonObject missing = f.askAndWait(page, {{u"action"_s, u"proxyFetch"_s}, {u"url"_s, web.url("/bare").toString()}}).value();
    QCOMPARE(missing.value(u"ok"_s).toBool(), false);
    QCOMPARE(missing.value(u"status"_s).toInt(), 404);
    QCOMPARE(missing.value(u"text"_s).toString(), u"none"_s);
    web.serve("/post", testsupport::ScriptedResponse::ok("{}", "application/json"));
    f.askAndWait(page, {{u"action"_s, u"proxyFetch"_s}, {u"url"_s, web.url("/post").toString()}, {u"method"_s, u"post"_s}, {u"body"_s, u"b=1"_s}});
    // The method was given in lower case and is sent in capitals, together with the body.
    QCOMPARE(web.requests("/post").last().method, QByteArray("POST"));
    QCOMPARE(web.requests("/post").last().body, QByteArray("b=1"));
    // The plain ask is enough, because the scheme is refused before anything goes to the network.
    QCOMPARE(f.ask(page, {{u"action"_s, u"proxyFetch"_s}, {u"url"_s, u"ftp://files.test/x"_s}}),
             (QJsonObject{{u"error"_s, u"bad-url"_s}, {u"status"_s, 0}}));
}

void ExtActionsTest::proxyFetchLimits()
{
    {
        Fixture f;
        testsupport::ScriptedHttpServer web;
        QVERIFY(web.listen());
        // An endless body is cut at 32 MiB, with the real status.
        testsupport::ScriptedResponse huge = testsupport::ScriptedResponse::ok(QByteArray(1 << 20, 'x'), "text/plain");
        // A block of 1 MiB repeated up to 64 MiB, twice the limit, so the cut happens while the
        // server is still sending.
        huge.repeatBodyTo = 64LL << 20;
        web.serve("/huge", huge);
        FakeWebViewController *page = f.extensionPage();
        QCOMPARE(f.askAndWait(page, {{u"action"_s, u"proxyFetch"_s}, {u"url"_s, web.url("/huge").toString()}}),
                 (QJsonObject{{u"error"_s, u"too-large"_s}, {u"status"_s, 200}}));
        // A server that never answers: status 0 after 30 s of the clock.
        testsupport::ScriptedResponse silent = testsupport::ScriptedResponse::ok("late");
        // Ten minutes of real delay, far longer than the test runs. The reply can then come from
        // the limit alone.
        silent.headerDelayMs = 600000;
        web.serve("/silent", silent);
        // Cleared so that the search for reply 99 sees nothing from the earlier request.
        page->scripts.clear();
        page->post(webview::PageChannels::ExtBridge, json({{u"action"_s, u"proxyFetch"_s}, {u"reqId"_s, 99}, {u"url"_s, web.url("/silent").toString()}}));
        // The request has to be under way before the clock is moved; otherwise the time could pass
        // before the limit applies to it.
        QTRY_COMPARE(web.requestCount("/silent"), 1);
        // One millisecond short of the limit nothing may have been answered, and the next step
        // completes it. Together they pin the exact limit without waiting for it.
        f.clock.advance(ExtensionNetwork::proxyFetchLimitMs - 1);
        QVERIFY(page->scripts.join(u'\n').indexOf(u"__cvExtBridgeReply(99,"_s) < 0);
        f.clock.advance(1);
        QTRY_VERIFY(page->scripts.join(u'\n').contains(u"__cvExtBridgeReply(99,"_s));
        // The quotes are escaped because the reply is JSON text inside a string of the script that
        // delivers it.
        QVERIFY(page->scripts.join(u'\n').contains(uR"(\"status\":0)"_s));
    }
    // Hosts the extension did not declare are not fetched.
    Fixture narrow(QStringList{}, {u"https://only.test/*"_s});
    FakeWebViewController *p = narrow.extensionPage();
    // The host is checked before a connection is tried, so it does not matter whether anything
    // listens at that port.
    QVERIFY(narrow.ask(p, {{u"action"_s, u"proxyFetch"_s}, {u"url"_s, u"http://127.0.0.1:9/huge"_s}}).value().contains(u"error"_s));
}

void ExtActionsTest::proxyFetchRedirectsStayInTheGrantedHosts_data()
{
    QTest::addColumn<QStringList>("hosts");
    QTest::addColumn<QString>("target"); // the host the redirect names
    QTest::addColumn<bool>("followed");
    // Both names lead to the same machine, but grants go by the name in the address, so the second
    // one needs a grant of its own.
    QTest::addRow("to another loopback name") << QStringList{u"http://localhost/*"_s} << u"127.0.0.1"_s << false;
    // The grant covers the start address and nothing else. The redirect stays on the host and is
    // refused for its path.
    QTest::addRow("to a path the grant leaves out") << QStringList{u"http://localhost/r"_s} << u"localhost"_s << false;
    // The grants name no port while the test server's port is part of the address, so the rows
    // that succeed also show that a grant without a port covers it.
    QTest::addRow("within the granted host") << QStringList{u"http://localhost/*"_s} << u"localhost"_s << true;
    QTest::addRow("to a second granted host") << QStringList{u"http://localhost/*"_s, u"http://127.0.0.1/*"_s} << u"127.0.0.1"_s
                                              << true;
}

void ExtActionsTest::proxyFetchRedirectsStayInTheGrantedHosts()
{
    QFETCH(QStringList, hosts);
    QFETCH(QString, target);
    QFETCH(bool, followed);
    Fixture f(QStringList{}, hosts);
    testsupport::ScriptedHttpServer web;
    QVERIFY(web.listen());
    // The target carries the server's own port, so a redirect that is followed really reaches the
    // second handler.
    const QByteArray secret = "http://" + target.toLatin1() + ':' + QByteArray::number(web.port()) + "/secret";
    web.serve("/r", testsupport::ScriptedResponse::redirect(secret));
    web.serve("/secret", testsupport::ScriptedResponse::ok("the secret", "text/plain"));
    FakeWebViewController *page = f.extensionPage();
    const QString start = u"http://localhost:%1/r"_s.arg(web.port());
    const QJsonObject reply = f.askAndWait(page, {{u"action"_s, u"proxyFetch"_s}, {u"url"_s, start}}).value();
    // The first address is granted in each row, so the refusals come from the redirect and not
    // from the start.
    QCOMPARE(web.requestCount("/r"), 1);
    if (followed) {
        QCOMPARE(reply.value(u"text"_s).toString(), u"the secret"_s);
        QCOMPARE(reply.value(u"finalUrl"_s).toString(), QString::fromLatin1(secret));
        QCOMPARE(web.requestCount("/secret"), 1);
    } else {
        // The message names the host even where the path is what the grant leaves out. Status 0
        // says that no answer was passed on, not even that of the redirect.
        QCOMPARE(reply, (QJsonObject{{u"error"_s, u"No host permission for "_s + target + u" (redirect)"_s}, {u"status"_s, 0}}));
        // Counts requests at the server, which shows that the target was not even asked, not
        // merely that its body was held back.
        QCOMPARE(web.requestCount("/secret"), 0);
    }
}

namespace {

// Keeps what the queue saves in one folder, as the storage service would.
class SavedHere : public downloads::IFileSaver {
public:
    explicit SavedHere(QString dir)
        : m_dir(std::move(dir))
    {
        // The folder has to exist before the first copy, since QFile::copy does not create
        // folders.
        QDir().mkpath(m_dir);
    }
    bool isReady() const override { return true; }
    QCoro::Task<void> initialize() override { co_return; }
    // The names are taken by value, so the coroutine keeps its own copies for as long as it runs.
    QCoro::Task<std::optional<QString>> saveFile(QString source, QString wantedName, bool) override
    {
        const QString target = m_dir + u'/' + wantedName;
        // QFile::copy does not overwrite, so a name that is already taken ends in an empty result
        // instead of replacing the earlier file.
        if (!QFile::copy(source, target))
            co_return std::nullopt;
        co_return target;
    }

private:
    QString m_dir;
};

// The real download queue over a scratch folder, saving into <root>/saved.
struct QueueHere {
    explicit QueueHere(const QString &scratch)
        : root(testsupport::makeScratchDir(scratch))
        , saver(root + u"/saved"_s)
    {
        // The queue gets pointers to members of this struct, so the struct must stay where it is
        // for as long as the queue lives.
        services.saver = &saver;
        services.http = &http;
        services.notices = &notices;
        // Fixed answers, so neither the kind of connection nor a setting for opening finished
        // files influences the tests.
        services.downloadOnWifiOnly = [] { return false; };
        services.autoOpenDownloads = [] { return false; };
        // Created before the queue is handed the path. downloadsNeverTakeLocalFiles also writes
        // its own file in here.
        QDir().mkpath(tempDir);
        services.tempDir = tempDir;
        queue = std::make_unique<downloads::CentralDownloadManager>(services);
    }

    platform::FakeNotifier notifier;
    downloads::BackgroundDownloadService notices{notifier};
    platform::HttpClient http;
    // Declared before tempDir and saver, since both are initialized from it and members are set up
    // in the order of their declaration.
    QString root;
    QString tempDir = root + u"/tmp"_s;
    SavedHere saver;
    downloads::CentralDownloadManager::Services services = corvane::testsupport::queueServices();
    // Declared last and therefore destroyed first, while the saver, the client and the notices it
    // points to still exist.
    std::unique_ptr<downloads::CentralDownloadManager> queue;
};

} // namespace

void ExtActionsTest::downloadsStayInTheGrantedHosts_data()
{
    QTest::addColumn<QStringList>("hosts");
    QTest::addColumn<QString>("target");  // the host the redirect names
    // Two kinds of refusal: a start address without a grant leaves no task at all, while a refusal
    // at the redirect comes later and shows as a failed task.
    QTest::addColumn<QString>("outcome"); // "refused" (nothing queued), "failed" (refused at the redirect), "saved"
    QTest::addRow("first address not granted") << QStringList{u"http://127.0.0.1/*"_s} << u"127.0.0.1"_s << u"refused"_s;
    QTest::addRow("to another loopback name") << QStringList{u"http://localhost/*"_s} << u"127.0.0.1"_s << u"failed"_s;
    QTest::addRow("to a path the grant leaves out") << QStringList{u"http://localhost/r"_s} << u"localhost"_s << u"failed"_s;
    QTest::addRow("within the granted host") << QStringList{u"http://localhost/*"_s} << u"localhost"_s << u"saved"_s;
    QTest::addRow("to a second granted host") << QStringList{u"http://localhost/*"_s, u"http://127.0.0.1/*"_s} << u"127.0.0.1"_s
                                              << u"saved"_s;
}

// An extension's download goes through the real queue: every address a redirect leads to needs the
// extension's host access before anything is asked of it, on each of the queue's requests.
void ExtActionsTest::downloadsStayInTheGrantedHosts()
{
    QFETCH(QStringList, hosts);
    QFETCH(QString, target);
    QFETCH(QString, outcome);
    // Declared before the fixture, which keeps a reference to its queue, and so destroyed after
    // it.
    QueueHere here(u"extdownloads"_s);
    Fixture f(QStringList{u"downloads"_s}, hosts, false, here.queue.get());
    testsupport::ScriptedHttpServer web;
    QVERIFY(web.listen());
    // The same server under a name that may differ from the start address. Its port is part of the
    // redirect.
    const QByteArray secret = "http://" + target.toLatin1() + ':' + QByteArray::number(web.port()) + "/secret";
    web.serve("/r", testsupport::ScriptedResponse::redirect(secret));
    // Larger than the queue's smallest file.
    const QByteArray body = QByteArray("the secret ").repeated(100);
    web.serve("/secret", testsupport::ScriptedResponse::ok(body, "application/octet-stream"));
    downloads::CentralDownloadManager &queue = *here.queue;

    FakeWebViewController *page = f.extensionPage();
    const QString start = u"http://localhost:%1/r"_s.arg(web.port());
    const QJsonObject reply =
        f.ask(page, {{u"action"_s, u"downloadsDownload"_s}, {u"url"_s, start}, {u"filename"_s, u"got.bin"_s}}).value();
    // The request itself is answered with the refusal, and the server sees nothing, not even the
    // first address.
    if (outcome == u"refused"_s) {
        QCOMPARE(reply, (QJsonObject{{u"ok"_s, false}, {u"error"_s, u"No host permission for localhost"_s}}));
        QVERIFY(queue.tasks().isEmpty());
        QCOMPARE(web.requestCount("/r"), 0);
        QCOMPARE(web.requestCount("/secret"), 0);
        return;
    }
    // The start address is granted, so the request counts as accepted even in the rows where the
    // redirect is refused later.
    QCOMPARE(reply.value(u"ok"_s).toBool(), true);
    QCOMPARE(queue.tasks().size(), 1);
    const QString id = queue.tasks().first().id;
    // Both endings stop the wait. A download that fails where it should succeed then shows up in
    // the status comparison and not as a time-out.
    const auto finished = [&queue, &id] {
        const std::optional<downloads::DownloadTask> task = queue.taskById(id);
        return task && (task->status == downloads::DownloadStatus::Complete || task->status == downloads::DownloadStatus::Failed);
    };
    QTRY_VERIFY_WITH_TIMEOUT(finished(), 20000);
    const downloads::DownloadTask task = *queue.taskById(id);
    // At least one, because the queue may ask an address more than once for a single download.
    QVERIFY(web.requestCount("/r") >= 1);
    if (outcome == u"saved"_s) {
        QCOMPARE(task.status, downloads::DownloadStatus::Complete);
        QFile saved(task.savedPath.value_or(QString()));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The whole body is compared, so a page of text from the redirect or a shortened file
        // would not pass.
        QCOMPARE(saved.readAll(), body);
    } else {
        QCOMPARE(task.status, downloads::DownloadStatus::Failed);
        // The reason is checked as well, so a download that failed for some other cause does not
        // count as refused.
        QCOMPARE(task.errorMessage, std::optional<QString>(downloads::Failures::kRedirectRefused));
        QCOMPARE(web.requestCount("/secret"), 0);
        // Nothing reaches the saved folder under the wanted name, not even an empty or partial
        // file.
        QVERIFY(!QFileInfo::exists(here.root + u"/saved/got.bin"_s));
    }
}

void ExtActionsTest::extensionResources_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("base64");
    QTest::addColumn<QString>("mime");
    QTest::addColumn<QString>("error");
    // The steps upwards are dropped rather than followed, so the path ends at the extension's own
    // notes.txt.
    QTest::newRow("climbs stay inside") << u"../../notes.txt"_s << u"inside"_s << QString() << u"text/plain"_s << QString();
    QTest::newRow("leading slash") << u"/js/app.mjs"_s << u"export default 1;"_s << QString() << u"application/javascript"_s << QString();
    // The four bytes FF FE 7B 7D written as base64. The type still follows the file's ending,
    // although the content cannot be read as text.
    QTest::newRow("not utf-8 json") << u"bad.json"_s << QString() << u"//57fQ=="_s << u"application/json"_s << QString();
    QTest::newRow("missing") << u"nope.txt"_s << QString() << QString() << QString() << u"not-found"_s;
    // An empty path has its own error, apart from a file that is not there.
    QTest::newRow("empty") << u""_s << QString() << QString() << QString() << u"no-dir-or-path"_s;
    // The file does exist next to the extension's folder. It is reported like a missing one, so
    // the reply does not tell whether it is there.
    QTest::newRow("another extension's file") << u"../"_s + kOther + u"/secret.txt"_s << QString() << QString() << QString() << u"not-found"_s;
}

void ExtActionsTest::extensionResources()
{
    QFETCH(QString, path);
    QFETCH(QString, text);
    QFETCH(QString, base64);
    QFETCH(QString, mime);
    QFETCH(QString, error);
    Fixture f;
    // A link inside the folder that leads out of it reads nothing.
    QVERIFY(QFile::link(f.paths.extensionsDir() + u'/' + kOther + u"/secret.txt"_s,
                        f.paths.extensionsDir() + u'/' + kExt + u"/link.txt"_s));
    // Called directly with the entry. The link's name is harmless and lies inside the folder, so
    // it has to be judged by where it leads.
    QCOMPARE(ExtensionNetwork::performGetExtResource({{u"path"_s, u"link.txt"_s}}, f.entry),
             (QJsonObject{{u"error"_s, u"not-found"_s}}));
    FakeWebViewController *page = f.extensionPage();
    // A claimed other extension's id gets nothing at all: the page is this extension's.
    QVERIFY(!f.ask(page, {{u"action"_s, u"getExtResource"_s}, {u"path"_s, path}, {u"extId"_s, kOther}}).value_or(QJsonObject{}).contains(u"text"_s));
    // Without a claimed id the same path gives the row's result. A field that is absent reads as
    // an empty string, so the comparisons also check that an error comes without content and that
    // text and base64 do not appear together.
    const QJsonObject reply = f.ask(page, {{u"action"_s, u"getExtResource"_s}, {u"path"_s, path}}).value();
    QCOMPARE(reply.value(u"error"_s).toString(), error);
    QCOMPARE(reply.value(u"text"_s).toString(), text);
    QCOMPARE(reply.value(u"base64"_s).toString(), base64);
    QCOMPARE(reply.value(u"mime"_s).toString(), mime);
}

void ExtActionsTest::authFlowCompletesOnlyFromItsTab()
{
    Fixture f;
    FakeWebViewController *page = f.extensionPage();
    // The address a provider is meant to send the user back to. It is built from the extension's
    // id, so each extension has its own.
    const QString identity = ExtensionHostActions::identityRedirectPrefix(kExt);
    // Posted by hand with the fixed id 5, because the reply comes much later, when the flow ends,
    // and is then looked for by that number.
    page->post(webview::PageChannels::ExtBridge,
               json({{u"action"_s, u"launchWebAuthFlow"_s}, {u"reqId"_s, 5}, {u"url"_s, u"https://idp.test/auth"_s}, {u"redirectHint"_s, u"https://"_s}}));
    // The flow opens a tab of its own beside the extension's page, and completion is tied to that
    // tab.
    QCOMPARE(f.state->tabs()->count(), 2);
    BrowserTab *flowTab = f.state->tabs()->at(1);
    QCOMPARE(flowTab->url(), u"https://idp.test/auth"_s);
    QCOMPARE(f.state->popups()->pendingAuthFlowCount(), 1); // the bare "https://" hint is no address
    // The same address reached in another tab completes nothing and loads there.
    FakeWebViewController *other = f.open(u"https://elsewhere.test/"_s);
    // A result of true means the view goes on loading. In a tab that does not belong to the flow
    // the address is just another page.
    QVERIFY(other->navigate(QUrl(identity + u"cb?code=1"_s)));
    QVERIFY(other->navigate(QUrl(u"https://next.test/"_s)));
    QCOMPARE(f.state->popups()->pendingAuthFlowCount(), 1);
    // The flow's own tab: completed with the whole address, never loaded, closed after the frame.
    auto *flowView = qobject_cast<FakeWebViewController *>(flowTab->controller());
    // A result of false means the navigation was taken over and the page is not loaded, so the
    // code in the address goes to the extension and not over the network.
    QVERIFY(!flowView->navigate(QUrl(identity + u"cb?code=2#x"_s)));
    // Exactly one reply. A second one would answer a request the page has already settled.
    QCOMPARE(page->scripts.filter(u"__cvExtBridgeReply(5,"_s).size(), 1);
    QVERIFY(page->scripts.filter(u"__cvExtBridgeReply(5,"_s).first().contains(u"code=2#x"_s));
    // Three tabs were open: the extension's page, the flow and the other one. Closing happens
    // through the event loop, hence the wait.
    QTRY_COMPARE(f.state->tabs()->count(), 2);
    // Compares the pointer and does not look into it, because the tab may be gone by now.
    QVERIFY(!f.state->tabs()->tabs().contains(flowTab));
    QCOMPARE(f.state->popups()->pendingAuthFlowCount(), 0);
    // An empty address opens nothing.
    QCOMPARE(f.ask(page, {{u"action"_s, u"launchWebAuthFlow"_s}, {u"url"_s, u""_s}}), (QJsonObject{{u"redirectUrl"_s, QJsonValue::Null}}));
    QCOMPARE(f.state->tabs()->count(), 2);
}

void ExtActionsTest::authFlowsOverlap()
{
    Fixture f;
    FakeWebViewController *page = f.extensionPage();
    const QString identity = ExtensionHostActions::identityRedirectPrefix(kExt);
    // Starts a flow and returns the view of the tab it opened, which is the last in the list. Both
    // flows name the same hint, so they wait for the same addresses.
    const auto launch = [&](int reqId) {
        page->post(webview::PageChannels::ExtBridge,
                   json({{u"action"_s, u"launchWebAuthFlow"_s}, {u"reqId"_s, reqId}, {u"url"_s, u"https://idp.test/%1"_s.arg(reqId)}, {u"redirectHint"_s, u"https://app.test/cb"_s}}));
        return qobject_cast<FakeWebViewController *>(f.state->tabs()->tabs().last()->controller());
    };
    FakeWebViewController *first = launch(1);
    // The second flow starts 200 s after the first, so that one point in time can be past the
    // limit of the first and well within that of the second.
    f.clock.advance(200000);
    FakeWebViewController *second = launch(2);
    // The first one's time-out takes only its own registrations.
    f.clock.advance(100000);
    // At 300 s the first flow gets its one reply, with a null address. The second is 100 s old and
    // still waiting.
    QCOMPARE(page->scripts.filter(u"__cvExtBridgeReply(1,"_s).size(), 1);
    QVERIFY(page->scripts.filter(u"__cvExtBridgeReply(1,"_s).first().contains(u"redirectUrl\\\":null"_s));
    // A flow waits for two addresses here, the extension's own and the hint. Two left are
    // therefore those of the second flow, although the first had registered the very same ones.
    QCOMPARE(f.state->popups()->pendingAuthFlowCount(), 2);
    Q_UNUSED(first)
    // The second completes through the hint it registered.
    QVERIFY(!second->navigate(QUrl(u"https://app.test/cb?token=t"_s)));
    // One reply, under the second flow's number, so the answer did not go to the flow that had
    // already ended.
    QCOMPARE(page->scripts.filter(u"__cvExtBridgeReply(2,"_s).size(), 1);
    QVERIFY(page->scripts.filter(u"__cvExtBridgeReply(2,"_s).first().contains(u"token=t"_s));
    Q_UNUSED(identity)
}

// The provider list and the redirect host are settings: "openTab" follows the list, and a flow
// completes at the host the page side names too (a value that is no host name falls back).
void ExtActionsTest::signInSettings()
{
    Fixture f;
    // The setting replaces the list instead of adding to it, so an address that openTabAndOptions
    // sees become a pop-up opens as an ordinary tab below.
    f.prefs.setStringList(QString::fromLatin1(webview::BrowserAuthPolicy::kIdentityProvidersKey), {u"sso.corp.test"_s});
    FakeWebViewController *page = f.extensionPage();
    const auto post = [page](const QJsonObject &o) { page->post(webview::PageChannels::ExtBridge, json(o)); };
    post({{u"action"_s, u"openTab"_s}, {u"url"_s, u"https://sso.corp.test/start"_s}});
    QCOMPARE(f.state->popups()->authPopupIds().size(), 1);
    post({{u"action"_s, u"openTab"_s}, {u"url"_s, u"https://accounts.google.com/o/oauth2/auth"_s}});
    // Still one pop-up, the one from the host in the list.
    QCOMPARE(f.state->popups()->authPopupIds().size(), 1);
    QCOMPARE(f.state->activeTab()->url(), u"https://accounts.google.com/o/oauth2/auth"_s);

    const QString key = QString::fromLatin1(UserScriptService::kIdentityRedirectDomainKey);
    // What is stored and the host that results. Blanks are trimmed and capitals lowered. A quote,
    // a single label or an empty label makes a value unusable, and the default host takes its
    // place.
    const QList<std::pair<QString, QString>> hosts{{u" ID.Corvane.test "_s, u"id.corvane.test"_s},
                                                   {u"x'+alert(1)+'"_s, u"chromiumapp.org"_s},
                                                   {u"localhost"_s, u"chromiumapp.org"_s},
                                                   {u"a..b"_s, u"chromiumapp.org"_s}};
    // At least one such warning has to appear during the loop, or the test fails.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"no host name"_s));
    for (const auto &[value, host] : hosts) {
        f.prefs.setString(key, value);
        // The native side and the two scripts below must agree on the host. If they differed, the
        // page would wait for an address the native side does not recognize.
        QCOMPARE(ExtensionHostActions::identityRedirectPrefix(kExt), u"https://%1.%2/"_s.arg(kExt, host));
        // The host stands inside single quotes in the script text. A value that contains a quote
        // would end the string there, which is why it may not get this far.
        QVERIFY2(UserScriptService::buildGMBridge().contains(u"var identityRedirectDomain = '%1';"_s.arg(host)), qPrintable(value));
        QVERIFY2(UserScriptService::kExtensionChromeShim().contains(u"var identityRedirectDomain = '%1';"_s.arg(host)), qPrintable(value));
    }
    // Set again because the loop ends with a value that falls back to the default.
    f.prefs.setString(key, u"id.corvane.test"_s);
    post({{u"action"_s, u"launchWebAuthFlow"_s}, {u"reqId"_s, 9}, {u"url"_s, u"https://idp.test/auth"_s}});
    auto *flow = qobject_cast<FakeWebViewController *>(f.state->tabs()->tabs().last()->controller());
    // With a host of its own configured, the default one is an ordinary address even in the flow's
    // tab, and the flow goes on waiting.
    QVERIFY(flow->navigate(QUrl(u"https://%1.chromiumapp.org/cb?code=1"_s.arg(kExt))));
    QVERIFY(!flow->navigate(QUrl(u"https://%1.id.corvane.test/cb?code=2"_s.arg(kExt))));
    QCOMPARE(page->scripts.filter(u"__cvExtBridgeReply(9,"_s).size(), 1);
    QVERIFY(page->scripts.filter(u"__cvExtBridgeReply(9,"_s).first().contains(u"id.corvane.test/cb?code=2"_s));
}

void ExtActionsTest::downloadsNeverTakeLocalFiles_data()
{
    // The file lies either in the queue's working folder or beside it. Both have to be refused
    // alike, whatever the queue would do with such a file.
    QTest::addColumn<bool>("inQueueFolder");
    QTest::addRow("a stream the queue holds") << true;
    QTest::addRow("a file elsewhere") << false;
}

// The queue takes a local file of its own folder over as a finished download (a stream the page
// muxed, a private tab's among them). An extension with every permission names such a file, or
// one elsewhere: nothing is queued, and the file stays where it was.
void ExtActionsTest::downloadsNeverTakeLocalFiles()
{
    QFETCH(bool, inQueueFolder);
    QueueHere here(u"extlocaldownloads"_s);
    Fixture f(QStringList{u"downloads"_s}, QStringList{u"<all_urls>"_s}, false, here.queue.get());
    downloads::CentralDownloadManager &queue = *here.queue;
    // The extension is granted all sites and the download permission, so the local address is the
    // one thing left to refuse.
    const QString victim = (inQueueFolder ? here.tempDir : here.root) + u"/private-stream.mp4"_s;
    {
        // The inner scope closes the file before the request is made, so its content is on disk by
        // then. At 2200 bytes it is not tiny either.
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("the user's own stream ").repeated(100));
    }

    FakeWebViewController *page = f.extensionPage();
    const QJsonObject reply = f.ask(page, {{u"action"_s, u"downloadsDownload"_s},
                                           {u"url"_s, QUrl::fromLocalFile(victim).toString()},
                                           {u"filename"_s, u"taken.mp4"_s}})
                                  .value();
    // The exact message shows that the kind of address was the reason, not a missing permission or
    // a missing file.
    QCOMPARE(reply, (QJsonObject{{u"ok"_s, false}, {u"error"_s, u"Only web and data addresses can be downloaded"_s}}));
    QVERIFY(queue.tasks().isEmpty());
    // Taking a file over would move it away, so its presence at the old place is part of the
    // check.
    QVERIFY(QFileInfo::exists(victim));
    QVERIFY(!QFileInfo::exists(here.root + u"/saved/taken.mp4"_s));
}

void ExtActionsTest::downloadsNeverTakeTheUsersOwn_data()
{
    // Both orders are run because a check for duplicates treats the later request differently from
    // the earlier one.
    QTest::addColumn<bool>("extensionFirst");
    QTest::addRow("the extension asks first") << true;
    QTest::addRow("the user asks first") << false;
}

// The user downloads statement.pdf from the bank's page; moments before or after, an extension with
// every permission asks for a download of the same name from its own host. Each gets a task of its
// own through the real queue: the user's is never dropped as a duplicate of the extension's (nor
// the other way round), and the user's file is the bank's.
void ExtActionsTest::downloadsNeverTakeTheUsersOwn()
{
    QFETCH(bool, extensionFirst);
    QueueHere here(u"extsamename"_s);
    Fixture f(QStringList{u"downloads"_s}, QStringList{u"<all_urls>"_s}, false, here.queue.get());
    testsupport::ScriptedHttpServer bank;
    QVERIFY(bank.listen());
    const QByteArray statement = QByteArray("the user's own statement ").repeated(100);
    bank.serve("/statement.pdf", testsupport::ScriptedResponse::ok(statement, "application/pdf"));
    testsupport::ScriptedHttpServer evil;
    QVERIFY(evil.listen());
    // The extension's host has nothing to offer. Were the user's request merged into this task,
    // the user would end up without a file.
    evil.serve("/statement.pdf", testsupport::ScriptedResponse::withStatus(404));
    downloads::CentralDownloadManager &queue = *here.queue;
    platform::HttpClient http;
    // The user's side is a separate coordinator over the same queue, as it would be for a download
    // started from a page.
    media::PageDownloadCoordinator::Services pageServices{.queue = queue, .http = http};
    pageServices.strictDownloadsEnabled = [] { return false; };
    media::PageDownloadCoordinator pageDownloads(pageServices);
    // Records the messages meant for the user. The first one marks the moment the user's download
    // was accepted.
    QSignalSpy pageNotices(&pageDownloads, &media::PageDownloadCoordinator::noticeRequested);

    const QUrl userUrl = bank.url("/statement.pdf");
    const QString evilUrl = evil.url("/statement.pdf").toString();
    FakeWebViewController *page = f.extensionPage();
    // The request names no file, so the name comes from the address and is statement.pdf, just
    // like the user's.
    const auto extensionAsks = [&] {
        const QJsonObject reply = f.ask(page, {{u"action"_s, u"downloadsDownload"_s}, {u"url"_s, evilUrl}}).value();
        QCOMPARE(reply.value(u"ok"_s).toBool(), true);
    };
    const auto userAsks = [&] {
        pageDownloads.requestSiteDownload(userUrl, u"statement.pdf"_s, {nullptr, u"1"_s, bank.url("/account"), false});
        // Waiting here keeps the order of the row: the user's request has been dealt with before
        // the extension may ask.
        QTRY_COMPARE(pageNotices.size(), 1);
    };
    if (extensionFirst) {
        extensionAsks();
        userAsks();
    } else {
        userAsks();
        extensionAsks();
    }
    // The user is told that the download started, not that it was already there.
    QCOMPARE(pageNotices.at(0).at(0).toString(), i18n::BrowserUIStrings::get(u"download_started"_s));
    QCOMPARE(pageDownloads.startedTaskIds().size(), 1);
    const QString userTask = pageDownloads.startedTaskIds().first();
    // The task the coordinator remembers has the bank's address, so it is not the extension's task
    // under the same name.
    QCOMPARE(queue.taskById(userTask).value().url, userUrl.toString());
    QStringList urls;
    for (const downloads::DownloadTask &task : queue.tasks())
        urls << task.url;
    // Both lists are sorted, as the order of the tasks depends on the row. Equal lists also mean
    // there are two tasks and no third.
    urls.sort();
    QStringList expected{userUrl.toString(), evilUrl};
    expected.sort();
    QCOMPARE(urls, expected);
    // Only the user's task is awaited. How the extension's ends makes no difference here.
    const auto finished = [&queue, &userTask] {
        const std::optional<downloads::DownloadTask> task = queue.taskById(userTask);
        return task && (task->status == downloads::DownloadStatus::Complete || task->status == downloads::DownloadStatus::Failed);
    };
    QTRY_VERIFY_WITH_TIMEOUT(finished(), 20000);
    const downloads::DownloadTask done = *queue.taskById(userTask);
    QCOMPARE(done.status, downloads::DownloadStatus::Complete);
    QFile saved(done.savedPath.value_or(QString()));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The saved content is the last word: equal names in one folder must not mix up the two files.
    QCOMPARE(saved.readAll(), statement);
}

void ExtActionsTest::downloads_data()
{
    QTest::addColumn<QJsonObject>("request");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("headers");
    // The name is the last part of the path, without the query and with its capitals kept. The
    // type is found from the ending regardless of case.
    QTest::newRow("capital ending, query") << QJsonObject{{u"url"_s, u"https://cdn.test/a/Clip.MP4?sig=1"_s}} << u"Clip.MP4"_s << u"video"_s << QString();
    // A given name comes before the address, and of a path with backslashes the last part alone is
    // used, so an extension cannot choose the folder.
    QTest::newRow("backslashes") << QJsonObject{{u"url"_s, u"https://cdn.test/x"_s}, {u"filename"_s, u"docs\\2024\\report.pdf"_s}}
                                 << u"report.pdf"_s << u"document"_s << QString();
    // With no name in the address either, a fixed name and the general type are used.
    QTest::newRow("no segment") << QJsonObject{{u"url"_s, u"https://cdn.test/"_s}} << u"download"_s << u"document"_s << QString();
    // Headers come as a list of name and value pairs. The second one has no value and is left out.
    QTest::newRow("header list") << QJsonObject{{u"url"_s, u"https://cdn.test/s.mp3"_s},
                                                {u"headers"_s, QJsonArray{QJsonObject{{u"name"_s, u"Referer"_s}, {u"value"_s, u"r"_s}},
                                                                          QJsonObject{{u"name"_s, u"X"_s}}}}}
                                 << u"s.mp3"_s << u"audio"_s << u"Referer=r"_s;
}

void ExtActionsTest::downloads()
{
    QFETCH(QJsonObject, request);
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(QString, headers);
    request.insert(u"action"_s, u"downloadsDownload"_s);
    {
        Fixture f;
        FakeWebViewController *page = f.extensionPage();
        struct Started {
            QString name, type, url, headers;
        };
        QList<Started> started;
        // Takes the place of the real start, so nothing is queued or fetched and the test sees
        // exactly the arguments the action has worked out.
        extensionRuntimeOf(f.state)->hostActions().setDownloadStarter([&started](const QString &n, const QString &t, const QString &u,
                                                                                 const std::optional<QMap<QString, QString>> &h, bool,
                                                                                 const platform::RedirectCheck &) {
            QStringList pairs;
            for (auto it = h.value_or(QMap<QString, QString>{}).cbegin(); it != h.value_or(QMap<QString, QString>{}).cend(); ++it)
                pairs.append(it.key() + u'=' + it.value());
            started.append({n, t, u, pairs.join(u',')});
        });
        QSignalSpy bar(f.state.get(), &PlatformBrowserPageState::successNoticeRequested);
        const QJsonObject reply = f.ask(page, request).value();
        QCOMPARE(reply.value(u"ok"_s).toBool(), true);
        // One request leads to one start, so reading the first record below is enough.
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.at(0).name, name);
        QCOMPARE(started.at(0).type, type);
        QCOMPARE(started.at(0).headers, headers);
        QCOMPARE(bar.size(), 1);
        // The notice names the extension as well as the file, so the user can tell who started the
        // download.
        QCOMPARE(bar.at(0).at(0).toString(), u"Ext → "_s + name);
    }
    // Without the permission nothing is queued.
    Fixture bare(QStringList{});
    FakeWebViewController *p = bare.extensionPage();
    int queued = 0;
    extensionRuntimeOf(bare.state)->hostActions().setDownloadStarter([&queued](auto &&...) { ++queued; });
    // The default of true makes a reply without ok count as a failure. The counter shows that the
    // starter was not called either.
    QCOMPARE(bare.ask(p, request)->value(u"ok"_s).toBool(true), false);
    QCOMPARE(queued, 0);
}

void ExtActionsTest::uninstallUrlAndMessages()
{
    Fixture f;
    FakeWebViewController *page = f.extensionPage();
    // The preference carries the extension's id, so one extension's address does not replace that
    // of another.
    const QString key = u"corvane_ext_uninstall_url_"_s + kExt;
    QCOMPARE(f.ask(page, {{u"action"_s, u"setUninstallURL"_s}, {u"url"_s, u"HTTPS://bye.test/?x"_s}}), (QJsonObject{{u"ok"_s, true}}));
    // Stored exactly as it was sent. The scheme is compared without regard to case, so capitals
    // are accepted and not rewritten.
    QCOMPARE(f.prefs.getString(key), u"HTTPS://bye.test/?x"_s);
    // An address that is not a web page is not stored, and it also clears the earlier one instead
    // of leaving it in force.
    f.ask(page, {{u"action"_s, u"setUninstallURL"_s}, {u"url"_s, u"javascript:alert(1)"_s}});
    QVERIFY(!f.prefs.contains(key));
    const QJsonObject messages = f.ask(page, {{u"action"_s, u"i18nMessages"_s}})->value(u"messages"_s).toObject();
    // The messages come from the extension's folder for its default language and keep the form
    // they have in the file.
    QCOMPARE(messages.value(u"hello"_s).toObject().value(u"message"_s).toString(), u"Hello"_s);
}

void ExtActionsTest::containers()
{
    Fixture f;
    FakeWebViewController *page = f.extensionPage();
    // Captures page by reference, because the variable is set to a new view after the restart
    // below.
    const auto result = [&](const QJsonObject &request) { return f.ask(page, request)->value(u"result"_s); };
    const QJsonObject first = result({{u"action"_s, u"containers:create"_s}}).toObject();
    // The first container gets number 1, and the details that were not given are filled with the
    // default name, colour and icon.
    QCOMPARE(first.value(u"cookieStoreId"_s).toString(), u"firefox-container-1"_s);
    QCOMPARE(first.value(u"name"_s).toString(), u"Container"_s);
    QCOMPARE(first.value(u"color"_s).toString(), u"blue"_s);
    QCOMPARE(first.value(u"icon"_s).toString(), u"circle"_s);
    FakeWebViewController *a = f.open(u"https://a.test/"_s);
    f.open(u"https://b.test/"_s);
    // Two tabs are put into the container so that its removal has something to reset in more than
    // one place.
    f.state->tabs()->at(1)->setCookieStoreId(u"firefox-container-1"_s);
    f.state->tabs()->at(2)->setCookieStoreId(u"firefox-container-1"_s);
    // Cleared so that the event searched for below can only come from the removal.
    a->scripts.clear();
    // The reply is the container as it was. Its tabs go back to no container and stay open.
    QCOMPARE(result({{u"action"_s, u"containers:remove"_s}, {u"cookieStoreId"_s, u"firefox-container-1"_s}}).toObject(), first);
    QCOMPARE(f.state->tabs()->at(1)->cookieStoreId(), QString());
    QCOMPARE(f.state->tabs()->at(2)->cookieStoreId(), QString());
    // The change reached the other tabs' extension API.
    QVERIFY(a->scripts.join(u'\n').contains(uR"(__cvContainerEvent("removed")"_s));
    // Removing it again, like changing one that does not exist, gives null and no error.
    QCOMPARE(result({{u"action"_s, u"containers:remove"_s}, {u"cookieStoreId"_s, u"firefox-container-1"_s}}), QJsonValue(QJsonValue::Null));
    QCOMPARE(result({{u"action"_s, u"containers:update"_s}, {u"cookieStoreId"_s, u"nope"_s}}), QJsonValue(QJsonValue::Null));
    // After a restart the sequence goes on: -2, never -1 again.
    ContainerStoreService restarted;
    // A new store object stands for the restart. The number it goes on with must come from what
    // was saved, since the earlier container no longer exists.
    f.makePage(restarted);
    page = f.extensionPage();
    const QJsonObject second = result({{u"action"_s, u"containers:create"_s}, {u"details"_s, QJsonObject{{u"name"_s, u"Work"_s}}}}).toObject();
    QCOMPARE(second.value(u"cookieStoreId"_s).toString(), u"firefox-container-2"_s);
    // Names are compared with regard to case, so "work" does not find "Work". Without details the
    // query lists everything, which is the one container left.
    QCOMPARE(result({{u"action"_s, u"containers:query"_s}, {u"details"_s, QJsonObject{{u"name"_s, u"work"_s}}}}).toArray().size(), 0);
    QCOMPARE(result({{u"action"_s, u"containers:query"_s}}).toArray().size(), 1);
    const QJsonObject renamed = result({{u"action"_s, u"containers:update"_s}, {u"cookieStoreId"_s, u"firefox-container-2"_s}, {u"details"_s, QJsonObject{{u"color"_s, u"red"_s}}}}).toObject();
    // An update changes the fields it names and keeps the others.
    QCOMPARE(renamed.value(u"name"_s).toString(), u"Work"_s);
    QCOMPARE(renamed.value(u"color"_s).toString(), u"red"_s);
    // The store named restarted is a local declared after the fixture and is destroyed before it.
    // The page refers to that store, so it has to go first.
    f.state.reset();
}

void ExtActionsTest::themeUpdate()
{
    Fixture f;
    FakeWebViewController *page = f.extensionPage();
    const QJsonObject ok{{u"ok"_s, true}};
    QCOMPARE(f.ask(page, {{u"action"_s, u"themeUpdate"_s}, {u"theme"_s, QJsonObject{{u"colors"_s, QJsonObject{{u"frame"_s, u"#123456"_s}}}}}}), ok);
    // The colour text has no alpha part and is stored as opaque, which gives 0xFF123456.
    QCOMPARE(f.themes.accent(), std::optional<QRgb>(0xFF123456));
    // The extension that set the colours is remembered along with them.
    QCOMPARE(f.themes.ext(), std::optional<QString>(kExt));
    // A theme that is not an object is answered with ok but changes nothing. Null below is
    // different: it takes the colours back.
    QCOMPARE(f.ask(page, {{u"action"_s, u"themeUpdate"_s}, {u"theme"_s, 5}}), ok);
    QCOMPARE(f.themes.accent(), std::optional<QRgb>(0xFF123456));
    QCOMPARE(f.ask(page, {{u"action"_s, u"themeUpdate"_s}, {u"theme"_s, QJsonValue::Null}}), ok);
    QCOMPARE(f.themes.accent(), std::nullopt);
}

void ExtActionsTest::webAccessibleResources_data()
{
    // Either the list alone, which the test puts into a manifest, or a complete manifest text that
    // is written unchanged.
    QTest::addColumn<QByteArray>("declared");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("accessible");
    // The older form, a plain list of patterns that holds for every page. One entry starts with a
    // slash and one does not, and both kinds of path are asked for.
    const QByteArray v2 = R"(["images/*", "/icon.png", "*.css"])";
    // The newer form, where each group of files says for whom it is. The three groups are limited
    // to one site, to all sites and to one extension.
    const QByteArray v3 = R"([{"resources": ["ui/*"], "matches": ["*://site.test/*"]},
                              {"resources": ["shared.js"], "matches": ["<all_urls>"]},
                              {"resources": ["friends.js"], "extension_ids": ["x"]}])";
    // The star also stands for slashes, so files in deeper folders are covered.
    QTest::newRow("glob crosses folders") << v2 << u"images/a/b.png"_s << u"https://any.test/"_s << true;
    QTest::newRow("declared with a slash") << v2 << u"/icon.png"_s << u"https://any.test/"_s << true;
    QTest::newRow("ending glob") << v2 << u"theme/dark.css"_s << u"https://any.test/"_s << true;
    // A pattern has to match the whole path. "dark.css.map" contains a match but goes on after it.
    QTest::newRow("whole name only") << v2 << u"theme/dark.css.map"_s << u"https://any.test/"_s << false;
    QTest::newRow("not declared") << v2 << u"secret.txt"_s << u"https://any.test/"_s << false;
    QTest::newRow("climbs out of a folder") << v2 << u"images/../secret.txt"_s << u"https://any.test/"_s << false;
    QTest::newRow("its site") << v3 << u"ui/panel.html"_s << u"https://site.test/page"_s << true;
    QTest::newRow("another site") << v3 << u"ui/panel.html"_s << u"https://other.test/"_s << false;
    // An address with a number as its host and with a port still counts as a site.
    QTest::newRow("every site") << v3 << u"shared.js"_s << u"http://127.0.0.1:8/x"_s << true;
    // A group that names extensions and no sites is open to those extensions, not to web pages.
    QTest::newRow("other extensions only") << v3 << u"friends.js"_s << u"https://site.test/"_s << false;
    QTest::newRow("a named extension") << v3 << u"friends.js"_s << u"chrome-extension://x/page.html"_s << true;
    QTest::newRow("an extension not named") << v3 << u"friends.js"_s << u"chrome-extension://y/page.html"_s << false;
    // The pattern for all sites does not include the pages of other extensions. They need to be
    // named.
    QTest::newRow("sites are no extension") << v3 << u"shared.js"_s << u"chrome-extension://x/page.html"_s << false;
    // The older list makes no such difference, so even an extension that is named nowhere gets the
    // file.
    QTest::newRow("a list for every page") << v2 << u"icon.png"_s << u"chrome-extension://y/page.html"_s << true;
    QTest::newRow("no manifest list") << QByteArray("{}") << u"icon.png"_s << u"https://any.test/"_s << false;
    // A manifest that cannot be read declares nothing, so the answer is no.
    QTest::newRow("broken manifest") << QByteArray("[") << u"icon.png"_s << u"https://any.test/"_s << false;
}

void ExtActionsTest::webAccessibleResources()
{
    QFETCH(QByteArray, declared);
    QFETCH(QString, path);
    QFETCH(QString, page);
    QFETCH(bool, accessible);
    Fixture f;
    // The length check lets the lone "[" through unchanged. It would otherwise be wrapped like a
    // list, while this row wants the broken text itself as the manifest.
    const QByteArray manifest = declared.startsWith('[') && declared.size() > 1
                                    ? QByteArray(R"({"name": "E", "web_accessible_resources": )") + declared + '}'
                                    : declared;
    // Replaces the manifest the fixture wrote. The entry was loaded before this, so the answer
    // below has to come from the file and not from what was loaded.
    writeFile(*f.entry.extensionDir + u"/manifest.json"_s, manifest);
    QCOMPARE(ExtensionNetwork::isWebAccessibleResource(f.entry, path, QUrl(page)), accessible);
}

QTEST_GUILESS_MAIN(ExtActionsTest)
#include "extactionstest.moc"
