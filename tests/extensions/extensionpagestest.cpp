// Extension pages in tabs over fake views: the loader's served load and its fallback to the wrapper
// when the connection fails, the navigation rules for extension files and chrome-extension://
// addresses, and the address mappings.
#include "browser/browsertab.h"
#include "extensions/pageaccess.h"
#include "support/runtimeservices.h"
#include "support/testbrowserpage.h"
#include "browser/browsinglibrary.h"
#include "browser/platformbrowserpagestate.h"
#include "extensions/extensionserver.h"
#include "extensions/extensionstorage.h"
#include "filtering/userscriptservice.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "support/testsupport.h"
#include "webview/fakewebviewcontroller.h"

#include <QDir>
#include <QFile>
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

namespace {

// Sixteen a's and sixteen b's, in lower case. Some checks below write the same id in capitals and
// still expect this extension, so an id's case has to be folded before it is compared.
const QString kExt = QStringLiteral("aaaaaaaaaaaaaaaabbbbbbbbbbbbbbbb");


// The base brings the server, paths, preferences and scripts; this adds one installed extension
// and a page state over fake views. A test that needs them builds its own fixture for each data
// row, so tabs and recorded loads do not carry over.
struct Fixture : testsupport::RuntimeServices {
    std::unique_ptr<PlatformBrowserPageState> state;
    QString folder;

    Fixture()
        : RuntimeServices(QStringLiteral("extensionpages"))
    {
        // An idle server has no address to give: urlFor() answers an empty string until it
        // listens, and served() would then build empty addresses.
        server.start();
        folder = paths.extensionsDir() + u'/' + kExt;
        writeFile(folder + u"/options.html"_s, "<html><head></head><body><script>var o = 1;</script></body></html>");
        writeFile(folder + u"/popup.html"_s, "<html><body>popup</body></html>");
        writeFile(folder + u"/js/app.js"_s, "var a = 1;");
        UserScript e{.id = u"crx_%1_cs0"_s.arg(kExt), .name = u"Ext"_s, .content = u"1;"_s};
        e.sourceType = u"crx"_s;
        e.extensionDir = folder;
        prefs.setString(QString::fromLatin1(UserScriptService::kStoreKey), u'[' + QString::fromUtf8(e.toJson()) + u']');
        scripts.load();
        // The value is stored as JSON text. Without quotes, 7 comes out as a number, so the seed
        // reads {"k":7} and not {"k":"7"}.
        prefs.setString(extensions::ExtensionStorage::prefix(kExt, u"local"_s) + u"k"_s, u"7"_s);
        state = fakePage();
    }
    // The log of loads is emptied after the tab is made, so a test that then compares the whole
    // list sees what its own steps caused and not the load of the start address.
    std::pair<BrowserTab *, FakeWebViewController *> open()
    {
        BrowserTab *tab = state->pageTabs()->addNewTab(u"https://site.test/"_s);
        auto *view = qobject_cast<FakeWebViewController *>(tab->controller());
        view->loads.clear();
        return {tab, view};
    }
    QUrl served(const QString &path) const { return QUrl(server.urlFor(kExt, path)); }
    QUrl file(const QString &path) const { return QUrl::fromLocalFile(folder + u'/' + path); }
};

} // namespace

class ExtensionPagesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void servedLoadFallsBackWhenUnreachable_data();
    void servedLoadFallsBackWhenUnreachable();
    void forcedFileLoadsTheWrapper();
    void navigationsToExtensionPages_data();
    void navigationsToExtensionPages();
    void addressMappings();
};

// Only a connection that could not be made or kept leads to the wrapper. A name that does not
// resolve is also a failed load, but it leaves the tab where it is.
void ExtensionPagesTest::servedLoadFallsBackWhenUnreachable_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("fallsBack");
    QTest::addRow("refused") << -102 << true;
    QTest::addRow("timed out") << -118 << true;
    QTest::addRow("reset") << -101 << true;
    QTest::addRow("name not resolved") << -105 << false;
}

void ExtensionPagesTest::servedLoadFallsBackWhenUnreachable()
{
    QFETCH(int, code);
    QFETCH(bool, fallsBack);
    Fixture f;
    auto [tab, view] = f.open();
    QUrl page = f.file(u"options.html"_s);
    page.setQuery(u"tab=2"_s);
    // The loader gets the file address and turns it into the served one. The query has to survive
    // that step: options.html?tab=2 in the folder becomes options.html?tab=2 on the server.
    extensionRuntimeOf(f.state)->pages().load(tab, page);
    QUrl expected = f.served(u"options.html"_s);
    expected.setQuery(u"tab=2"_s);
    QCOMPARE(view->loads, QList<QUrl>{expected});
    // While a served load is under way, the loader keeps the file address under the tab's id,
    // query included. This is what a fallback starts from.
    QCOMPARE(extensionRuntimeOf(f.state)->pages().servedLoads().value(tab->id()), page);
    // The error text is the same in all four rows, so the outcome can depend on the code alone.
    // The entry for the tab goes away in either case; a stale one could make a later failure fall
    // back to the wrong page.
    view->failLoad(expected, code, u"net::ERR_SOMETHING"_s);
    QVERIFY(extensionRuntimeOf(f.state)->pages().servedLoads().isEmpty());
    if (!fallsBack) {
        QCOMPARE(view->loads.size(), 1);
        return;
    }
    QCOMPARE(view->loads.size(), 2);
    // The wrapper lies beside the page and is loaded without the query. The fixture writes no such
    // file, so the loader has to create it before it loads it, with the stored values already
    // inside, as the read below checks.
    QCOMPARE(view->loads.at(1), f.file(u"__corvane_wrapper_options.html"_s));
    QFile wrapper(view->loads.at(1).toLocalFile());
    QVERIFY(wrapper.open(QIODevice::ReadOnly));
    QVERIFY(wrapper.readAll().contains("\"local\":{\"k\":7}"));
}

void ExtensionPagesTest::forcedFileLoadsTheWrapper()
{
    Fixture f;
    auto [tab, view] = f.open();
    // The third argument skips the server: the wrapper is the first and sole load, and no entry is
    // kept because there is nothing further to fall back to.
    extensionRuntimeOf(f.state)->pages().load(tab, f.file(u"options.html"_s), true);
    QCOMPARE(view->loads, QList<QUrl>{f.file(u"__corvane_wrapper_options.html"_s)});
    QVERIFY(extensionRuntimeOf(f.state)->pages().servedLoads().isEmpty());
    // A page that finished leaves nothing to fall back from.
    extensionRuntimeOf(f.state)->pages().load(tab, f.file(u"popup.html"_s));
    QVERIFY(extensionRuntimeOf(f.state)->pages().servedLoads().contains(tab->id()));
    view->finishLoad(f.served(u"popup.html"_s));
    QVERIFY(extensionRuntimeOf(f.state)->pages().servedLoads().isEmpty());
}

// A false in "goes" means that the rules stop the navigation and, where there is a page to show,
// the loader loads its served address instead. A navigation that goes through is not recorded in
// the fake view's list, which is why those rows also expect no loads.
void ExtensionPagesTest::navigationsToExtensionPages_data()
{
    QTest::addColumn<QString>("address"); // %F: the extension's folder, %E: its id
    QTest::addColumn<bool>("goes");
    QTest::addColumn<QString>("loaded"); // what the loader then loads (a served path), "" nothing
    QTest::addRow("the folder: its first index page") << "file://%F/" << false << "options.html";
    QTest::addRow("an HTML file") << "file://%F/popup.html" << false << "popup.html";
    QTest::addRow("chrome-extension address") << "chrome-extension://%E/popup.html?x=1" << false << "popup.html?x=1";
    QTest::addRow("chrome-extension, capitals") << "chrome-extension://AAAAAAAAAAAAAAAABBBBBBBBBBBBBBBB/popup.html" << false << "popup.html";
    QTest::addRow("chrome-extension, missing file") << "chrome-extension://%E/missing.html" << false << "";
    QTest::addRow("chrome-extension, no path") << "chrome-extension://%E/" << false << "";
    QTest::addRow("chrome-extension, unknown extension") << "chrome-extension://cccccccccccccccccccccccccccccccc/popup.html" << false
                                                         << "";
    QTest::addRow("a script of the folder") << "file://%F/js/app.js" << true << "";
    // A wrapper is an HTML file of the folder too, yet it is left alone: it is the file form that
    // the loader itself falls back to.
    QTest::addRow("a wrapper") << "file://%F/__corvane_wrapper_options.html" << true << "";
    QTest::addRow("a web page") << "https://site.test/a.html" << true << "";
}

void ExtensionPagesTest::navigationsToExtensionPages()
{
    QFETCH(QString, address);
    QFETCH(bool, goes);
    QFETCH(QString, loaded);
    Fixture f;
    writeFile(f.folder + u"/__corvane_wrapper_options.html"_s, "<html></html>");
    auto [tab, view] = f.open();
    const QUrl url(QString(address).replace(u"%F"_s, f.folder).replace(u"%E"_s, kExt));
    QCOMPARE(view->navigate(url), goes);
    // A load that replaces the stopped navigation may come through the event loop. Without this
    // step it could be missed, and a row that expects nothing could pass too early.
    QCoreApplication::processEvents();
    if (loaded.isEmpty())
        QCOMPARE(view->loads, QList<QUrl>());
    else
        QCOMPARE(view->loads, QList<QUrl>{QUrl(f.server.urlFor(kExt, loaded))});
}

void ExtensionPagesTest::addressMappings()
{
    // The id comes back in lower case from a Windows path with backslashes and capitals. The
    // relative path further down keeps its case, because ui/Page.html and ui/page.html can be two
    // files.
    QCOMPARE(extensions::ExtensionPages::extIdFromExtensionFileUrl(
                 u"C:\\Users\\me\\Documents\\corvane_extensions\\AAAAAAAAAAAAAAAABBBBBBBBBBBBBBBB\\options.html"_s),
             std::optional<QString>(kExt));
    QCOMPARE(extensions::ExtensionPages::extIdFromExtensionFileUrl(u"http://%1.localhost:17891/a.html"_s.arg(kExt)),
             std::optional<QString>(kExt));
    QCOMPARE(extensions::ExtensionPages::extIdFromExtensionFileUrl(u"https://site.test/a.html"_s), std::nullopt);
    QCOMPARE(extensions::ExtensionPages::extRelPathFromFilePath(u"/x/corvane_extensions/%1/ui/Page.html"_s.arg(kExt), kExt),
             std::optional<QString>(u"ui/Page.html"_s));
    Fixture f;
    QCOMPARE(extensions::ExtensionPages::remapChromeExtensionUrl(f.scripts, QUrl(u"chrome-extension://%1/js/app.js"_s.arg(kExt))),
             std::optional<QString>(f.file(u"js/app.js"_s).toString()));
    // The host alone is not enough: the same id under https is an ordinary web address and maps to
    // nothing.
    QCOMPARE(extensions::ExtensionPages::remapChromeExtensionUrl(f.scripts, QUrl(u"https://%1/js/app.js"_s.arg(kExt))), std::nullopt);
    // Every stored area comes along; a text that is not JSON stays text.
    f.prefs.setString(extensions::ExtensionStorage::prefix(kExt, u"sync"_s) + u"list"_s, u"[1,2]"_s);
    f.prefs.setString(extensions::ExtensionStorage::prefix(kExt, u"session"_s) + u"raw"_s, u"abc"_s);
    // The list is held in a local so that both iterators belong to one container. The result of
    // the search is dereferenced unchecked, which relies on the fixture's single "crx" entry.
    const QList<UserScript> installed = f.scripts.scripts();
    const UserScript entry = *std::find_if(installed.cbegin(), installed.cend(), [](const UserScript &e) { return e.sourceType == u"crx"_s; });
    QCOMPARE(extensions::ExtensionPages::buildExtensionStorageSeedJs(entry),
             u"window.__cvExtStorageSeed = {\"local\":{\"k\":7},\"sync\":{\"list\":[1,2]},\"session\":{\"raw\":\"abc\"},\"managed\":{}};"_s);
    // An id with nothing stored gets the fallback seed instead of an empty text, so a page script
    // can still parse it.
    QCOMPARE(extensions::ExtensionStorage::seedJson(u"cccccccccccccccccccccccccccccccc"_s), extensions::ExtensionStorage::fallbackSeed());
}

QTEST_GUILESS_MAIN(ExtensionPagesTest)
#include "extensionpagestest.moc"
