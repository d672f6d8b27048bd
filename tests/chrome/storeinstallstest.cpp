/*
 * Drives extension installs from web pages to the stored entry, with loopback servers in place of
 * the stores. One server, m_server, gives the pages the tab shows, and m_services answers the
 * package downloads and the add-on API. A test opens a page, presses its button, link or banner,
 * goes through the dialogs by clicking their QML items, and then checks the script store, the
 * folder on disk and the requests made. The paths and service addresses are set once for the run,
 * while the script store is new for each test row and the extensions folder is emptied after it.
 */
#include "browserpagefixture.h"
#include "extensions/pageaccess.h"
#include "extensionfixture.h"
#include "webenginetestmain.h"

#include "browser/browsertab.h"
#include "browser/platformbrowserpagestate.h"
#include "filtering/userscriptservice.h"
#include "navigation/tabmanagementservice.h"
#include "platform/paths.h"
#include "platform/servicehosts.h"
#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlExtensionPlugin>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>

#include <memory>


using namespace corvane;
using namespace corvane::extensions;
using namespace Qt::StringLiterals;
using browser::PlatformBrowserPageState;
using extensions::ExtensionRuntime;
using extensions::PageExtensionInstalls;
using filtering::UserScript;
using filtering::UserScriptService;
using testsupport::ScriptedHttpServer;
using testsupport::ScriptedResponse;

namespace {

// The manifest of an extension whose review shows one host row, with a content script (its entry)
// and an options page (which gives it a folder).
QJsonObject manifestNamed(const QString &name, const QString &version, const QJsonObject &extra)
{
    QJsonObject manifest{{u"manifest_version"_s, 3},
                         {u"name"_s, name},
                         {u"version"_s, version},
                         {u"options_page"_s, u"options.html"_s},
                         {u"host_permissions"_s, QJsonArray{u"https://a.test/*"_s}},
                         {u"content_scripts"_s, QJsonArray{QJsonObject{{u"matches"_s, QJsonArray{u"https://a.test/*"_s}},
                                                                       {u"js"_s, QJsonArray{u"c.js"_s}}}}}};
    // An extra key replaces the whole value under the same name instead of merging into it, so
    // passing host_permissions, for example, would drop the a.test entry.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        manifest.insert(it.key(), it.value());
    return manifest;
}

// That extension as a package.
QByteArray packageNamed(const QString &name, const QString &version, const QJsonObject &extra = {})
{
    return filteringtest::packageOf(manifestNamed(name, version, extra),
                                    {{u"c.js"_s, QByteArray("1;")}, {u"options.html"_s, QByteArray("<html></html>")}});
}

// The folder a packing tool makes a package of: the same extension, its script and page
// distinguishable from packageNamed's.
filteringtest::Files toolFolder(const QString &name, const QString &version, const QJsonObject &extra = {})
{
    // The script calls made() where packageNamed's is just \"1;\", so an installed entry shows
    // which of the two packages it came from.
    return {{u"manifest.json"_s, QJsonDocument(manifestNamed(name, version, extra)).toJson()},
            {u"c.js"_s, QByteArray("made();")},
            {u"options.html"_s, QByteArray("<html><body>made options</body></html>")}};
}

} // namespace

// The browser page's installs as the program makes them: no installer handed in, so the page's
// own installers run over the user-script store, down to a loopback store, add-on API and package
// host (the service hosts point there), through the install sheet and the permission review, to
// the installed entry with its folder.
class StoreInstallsTest : public BrowserPageFixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void storePageInstallsTheSignedPackageAfterTheReview();
    void storeRefusesWhatIsNotTheListedPackage_data();
    void storeRefusesWhatIsNotTheListedPackage();
    void addonPageInstallsThroughTheAddonApi();
    void addonLinkInstallsOrSaysWhatItGot();
    void packagesOfTheToolsInstallFromTheirPages_data();
    void packagesOfTheToolsInstallFromTheirPages();

private:
    // The Install button of the shown permission review, once it has opened; null after ten
    // seconds without one.
    QQuickItem *shownReview();
    bool openStorePage(const QByteArray &path);
    QString evaluate(const QString &script);

    // Paths::setInstance is given a bare pointer, so this member has to keep the object alive for
    // as long as the tests run.
    std::unique_ptr<platform::Paths> m_paths;
    std::unique_ptr<OwnScripts> m_scripts;
    ScriptedHttpServer m_services;
    QString m_host;
};

void StoreInstallsTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    m_paths = std::make_unique<platform::Paths>(testsupport::makeScratchDir(u"storeinstalls"_s));
    // The scratch paths are in place before setUpPage, so code that asks for the instance from
    // then on gets the scratch folder.
    platform::Paths::setInstance(m_paths.get());
    setUpPage(QSize(1100, 760));
    QVERIFY(m_services.listen());
    UserScriptService::registerHosts();
    // All four services share one server, so the tests tell them apart by path:
    // /service/update2/crx is the package download, /api/v5/addons/ the add-on API.
    for (const char *service : {UserScriptService::kWebStoreUpdateService, UserScriptService::kWebStoreService,
                                UserScriptService::kAddonsApiService, UserScriptService::kAddonsService})
        platform::ServiceHosts::instance().setBaseUrl(QString::fromLatin1(service), m_services.url("/"));
    // The loopback server's store and add-on pages stand for the stores' own.
    m_host = m_server.url("/").authority();
    m_store.setStringList(QString::fromLatin1(ExtensionRuntime::kExtensionStoreHostsKey),
                          {m_host + u"/webstore"_s, m_host + u"/firefox"_s});
    m_store.setStringList(QString::fromLatin1(PageExtensionInstalls::kFirefoxStoreHostsKey), {m_host + u"/firefox"_s});
}

void StoreInstallsTest::init()
{
    // QTest forgets these patterns after each test function, so they are set here and not in
    // initTestCase. A warning naming either QML file then fails the running test.
    QTest::failOnWarning(QRegularExpression(u"Extension(InstallLayer|PermissionReviewSheet)\\.qml"_s));
    navigation::TabManagementService::instance().closeAllTabs();
    m_scripts = std::make_unique<OwnScripts>(*this, QString());
    // The tests compare exact request counts, which would carry over from one row to the next
    // without this.
    m_services.clearRequests();
}

void StoreInstallsTest::cleanup()
{
    // The page goes first because its installers work on the script store that the next line
    // destroys.
    closePage();
    m_scripts.reset();
    // The refusal test requires an empty extensions folder, so a folder left by an earlier install
    // would make it fail.
    QDir(m_paths->extensionsDir()).removeRecursively();
}

QQuickItem *StoreInstallsTest::shownReview()
{
    QQuickItem *review = nullptr;
    // The sheet is looked up anew on each try, since it may not exist yet when waiting starts.
    // Both conditions count: the sheet must report itself opened and its button must be visible.
    const bool shown = QTest::qWaitFor([&] {
        QObject *sheet = m_page->findChild<QObject *>(u"extensionPermissionReview"_s);
        return sheet && sheet->property("opened").toBool() && (review = visibleItem(u"reviewInstall"_s));
    },
                                       10000);
    return shown ? review : nullptr;
}

bool StoreInstallsTest::openStorePage(const QByteArray &path)
{
    const QString address = m_server.url(path).toString();
    return openPage(address) && waitForLoad(address);
}

QString StoreInstallsTest::evaluate(const QString &script)
{
    // The result is the script value's JSON text, so a string keeps its quotes: 'tapped' comes
    // back as \"tapped\" with them. The text for a missing answer is not valid JSON and so cannot
    // be taken for a value.
    auto future = activeView()->runScript(script);
    if (!QTest::qWaitFor([&future] { return future.isFinished(); }, 10000))
        return u"<no answer>"_s;
    return future.result().json;
}

// The store page's own button starts the download by the page's id; the review comes before
// anything is stored, Cancel keeps nothing, and the banner's Add installs the signed package under
// the listing's name, into its folder, with the pill.
void StoreInstallsTest::storePageInstallsTheSignedPackageAfterTheReview()
{
    // The key decides the extension's id, which then has to agree in the page's address, the
    // download request, the entry's id and the folder's name.
    const filteringtest::SigningKey key = filteringtest::makeSigningKey();
    m_services.serve("/service/update2/crx",
                     ScriptedResponse::ok(filteringtest::crx3Of(packageNamed(u"Signed Reader"_s, u"1.2"_s), key),
                                          "application/x-chrome-extension"));
    const QByteArray path = "/webstore/detail/reader-listing/" + key.extensionId.toLatin1();
    // The heading differs from the manifest's name, Signed Reader, so the later name checks show
    // that the listing's name wins.
    m_server.setPage(path, "<html><head><title>Store</title></head><body><h1>Reader Listing</h1>"
                           "<button id='add'>Add to Chrome</button></body></html>");
    QVERIFY(openStorePage(path));
    UserScriptService &store = m_scripts->scripts;
    // Later checks are relative to this count, so they hold whatever number of scripts the store
    // starts with.
    const qsizetype before = store.scripts().size();
    // The page script marks the store's buttons and completes the page's install call.
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(u"typeof (window.chrome && chrome.webstore && chrome.webstore.install)"_s),
                              u"\"function\""_s, 10000);
    // The comma expression gives the script a plain string as its value, since click() itself
    // returns undefined.
    evaluate(u"document.getElementById('add').click(), 'tapped'"_s);

    QVERIFY(shownReview());
    // The package has been fetched by the time the review shows, because the review's version and
    // host rows are compared with what its manifest says.
    QCOMPARE(m_services.requestCount("/service/update2/crx"), 1);
    const QByteArray asked = m_services.requests("/service/update2/crx").first().path;
    // The id travels inside another parameter's value, so its equals sign is encoded as well: the
    // request holds id%3D followed by the id.
    QVERIFY2(asked.contains(QUrl::toPercentEncoding(u"id="_s + key.extensionId)), asked.constData());
    QCOMPARE(visibleItem(u"reviewName"_s)->property("text").toString(), u"Reader Listing · v1.2"_s);
    QStringList rows;
    for (QQuickItem *row : visibleItems(u"reviewRow"_s))
        rows.append(row->property("text").toString());
    QVERIFY2(rows.contains(u"Read and change data on specific websites: a.test"_s), qPrintable(rows.join(u" | "_s)));
    QCOMPARE(store.scripts().size(), before);
    click(visibleItem(u"reviewCancel"_s));
    QTRY_VERIFY(!visibleItem(u"reviewInstall"_s));
    // The banner's return is awaited first, so the two checks that nothing was kept run after the
    // cancelled install has handed the offer back.
    QTRY_VERIFY(!extensionInstallsOf(page())->storeBanner().isEmpty());
    QCOMPARE(store.scripts().size(), before);
    QVERIFY(!QFileInfo::exists(m_paths->extensionsDir() + u'/' + key.extensionId));

    QQuickItem *add = nullptr;
    QTRY_VERIFY((add = visibleItem(u"storeBannerAdd"_s)));
    click(add);
    QVERIFY(shownReview());
    // The count goes from 1 to 2: the cancelled package was not kept for reuse, and Add downloads
    // it again.
    QCOMPARE(m_services.requestCount("/service/update2/crx"), 2);
    click(visibleItem(u"reviewInstall"_s));
    QTRY_COMPARE_WITH_TIMEOUT(store.scripts().size(), before + 1, 20000);
    // The count has just grown by one, and the tests take the last entry as the new one.
    const UserScript entry = store.scripts().last();
    QCOMPARE(entry.id, u"crx_%1_0"_s.arg(key.extensionId));
    QCOMPARE(entry.name, u"Reader Listing"_s);
    QCOMPARE(entry.sourceType, u"crx"_s);
    QCOMPARE(entry.matchPatterns, QStringList{u"https://a.test/*"_s});
    QCOMPARE(entry.extensionDir, std::optional<QString>(m_paths->extensionsDir() + u'/' + key.extensionId));
    // The folder must hold the unpacked files and not just be named in the entry.
    QVERIFY(QFileInfo(*entry.extensionDir + u"/options.html"_s).isFile());
    QCOMPARE(entry.optionsPath, std::optional<QString>(u"options.html"_s));
    QTRY_COMPARE_WITH_TIMEOUT(extensionInstallsOf(page())->installedPillText(), u"Reader Listing installed"_s, 10000);
    // The store page's offer is done with.
    QTRY_VERIFY(extensionInstallsOf(page())->storeBanner().isEmpty());
}

void StoreInstallsTest::storeRefusesWhatIsNotTheListedPackage_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("listedId");
    QTest::addColumn<QString>("message");
    const filteringtest::SigningKey listed = filteringtest::makeSigningKey();
    const filteringtest::SigningKey other = filteringtest::makeSigningKey();
    const QByteArray zip = packageNamed(u"Forged"_s, u"9.0"_s);
    // The %1 stays open here and each row fills in the listed id, so the message must name the
    // extension the page offered, not the one that signed the package.
    const QString refused = u"The downloaded package is not signed as extension %1, so it was not installed."_s;
    QTest::addRow("another extension's package") << filteringtest::crx3Of(zip, other) << listed.extensionId
                                                 << refused.arg(listed.extensionId);
    QByteArray flipped = filteringtest::crx3Of(zip, listed);
    // One bit is flipped in the thirtieth byte from the end, which lies in the zip that closes a
    // CRX3 file. The header keeps the listed key and its signature, so the id still matches and
    // only checking the signature against the archive can reveal the change.
    flipped[flipped.size() - 30] = char(flipped.at(flipped.size() - 30) ^ 0x01);
    QTest::addRow("one archive byte changed") << flipped << listed.extensionId << refused.arg(listed.extensionId);
    QTest::addRow("an unsigned archive") << zip << listed.extensionId << refused.arg(listed.extensionId);
    // This body is served with the same package content type as the others, so its different
    // message has to come from the bytes themselves.
    QTest::addRow("a web page") << QByteArray("<html>" + QByteArray(400, ' ') + "</html>") << listed.extensionId
                                << u"The store returned an unexpected response. The extension may be restricted in your region."_s;
}

// Whatever the store sends that is not the listed extension's signed package ends in the failure
// dialog with its reason, without a review, and installs nothing.
void StoreInstallsTest::storeRefusesWhatIsNotTheListedPackage()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, listedId);
    QFETCH(QString, message);
    m_services.serve("/service/update2/crx", ScriptedResponse::ok(body, "application/x-chrome-extension"));
    const QByteArray path = "/webstore/detail/forged/" + listedId.toLatin1();
    m_server.setPage(path, "<html><head><title>Store</title></head><body><h1>Forged</h1></body></html>");
    QVERIFY(openStorePage(path));
    const qsizetype before = m_scripts->scripts.scripts().size();
    QQuickItem *add = nullptr;
    QTRY_VERIFY((add = visibleItem(u"storeBannerAdd"_s)));
    click(add);
    QObject *failure = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((failure = m_page->findChild<QObject *>(u"storeInstallFailure"_s)) && failure->property("opened").toBool(),
                             20000);
    QCOMPARE(failure->property("message").toString(), message);
    // Exactly one request: a refused package is not fetched a second time.
    QCOMPARE(m_services.requestCount("/service/update2/crx"), 1);
    QVERIFY(!visibleItem(u"reviewInstall"_s));
    QCOMPARE(m_scripts->scripts.scripts().size(), before);
    // A folder left behind by a half-finished install would be listed here. A missing extensions
    // folder gives an empty list too, and passes.
    QVERIFY(QDir(m_paths->extensionsDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    QMetaObject::invokeMethod(failure, "close");
}

// An add-on page's banner: the install sheet first, then the add-on API by the page's slug, the
// package it names, the review, and the add-on installed as one.
void StoreInstallsTest::addonPageInstallsThroughTheAddonApi()
{
    const QByteArray xpi = packageNamed(
        u"Dark Tool"_s, u"4.0"_s,
        {{u"browser_specific_settings"_s, QJsonObject{{u"gecko"_s, QJsonObject{{u"id"_s, u"dark-tool@example.test"_s}}}}}});
    m_services.serve("/files/dark-tool-4.0.xpi", ScriptedResponse::ok(xpi, "application/x-xpinstall"));
    // The API's reply carries the download address under current_version, file, url. It points
    // back at m_services, so both steps are counted on the same server.
    const QJsonObject reply{{u"current_version"_s,
                             QJsonObject{{u"version"_s, u"4.0"_s},
                                         {u"file"_s, QJsonObject{{u"url"_s, m_services.url("/files/dark-tool-4.0.xpi").toString()}}}}}};
    m_services.serve("/api/v5/addons/addon/dark-tool/", ScriptedResponse::ok(QJsonDocument(reply).toJson(), "application/json"));
    m_server.setPage("/firefox/addon/dark-tool/", "<html><head><title>Dark Tool</title></head><body>add-on</body></html>");
    QVERIFY(openStorePage("/firefox/addon/dark-tool/"));
    UserScriptService &store = m_scripts->scripts;
    const qsizetype before = store.scripts().size();

    QQuickItem *add = nullptr;
    QTRY_VERIFY((add = visibleItem(u"storeBannerAdd"_s)));
    click(add);
    QObject *sheet = nullptr;
    QTRY_VERIFY((sheet = m_page->findChild<QObject *>(u"extensionInstallSheet"_s)) && sheet->property("opened").toBool());
    QCOMPARE(sheet->property("title").toString(), u"Dark Tool"_s);
    QCOMPARE(m_services.requests().size(), 0); // nothing asked before the sheet's answer
    QQuickItem *yes = nullptr;
    QTRY_VERIFY((yes = visibleItem(u"installSheetInstall"_s)));
    click(yes);

    QVERIFY(shownReview());
    QCOMPARE(m_services.requestCount("/api/v5/addons/addon/dark-tool/"), 1);
    // The request count goes by the path without its query, so the full path is compared
    // separately to hold the language parameter too.
    QCOMPARE(m_services.requests("/api/v5/addons/addon/dark-tool/").first().path, QByteArray("/api/v5/addons/addon/dark-tool/?lang=en-US"));
    QCOMPARE(m_services.requestCount("/files/dark-tool-4.0.xpi"), 1);
    QCOMPARE(visibleItem(u"reviewName"_s)->property("text").toString(), u"Dark Tool · v4.0"_s);
    QCOMPARE(store.scripts().size(), before);
    click(visibleItem(u"reviewInstall"_s));
    QTRY_COMPARE_WITH_TIMEOUT(store.scripts().size(), before + 1, 20000);
    const UserScript entry = store.scripts().last();
    QCOMPARE(entry.name, u"Dark Tool"_s);
    QCOMPARE(entry.sourceType, u"xpi"_s);
    // For an install from an add-on page the entry records the page's address with a #firefox-xpi
    // ending, not the address of the file the API named.
    QVERIFY2(entry.sourceUrl.value_or(QString()).endsWith(u"/firefox/addon/dark-tool/#firefox-xpi"_s),
             qPrintable(entry.sourceUrl.value_or(QString())));
    QVERIFY(entry.extensionDir && QFileInfo(*entry.extensionDir + u"/options.html"_s).isFile());
    // The entry's folder must sit directly inside the extensions folder: for extensions/abc,
    // absolutePath gives extensions. Both sides are made absolute so that only the location is
    // compared.
    QCOMPARE(QFileInfo(*entry.extensionDir).absolutePath(), QFileInfo(m_paths->extensionsDir()).absoluteFilePath());
    QTRY_COMPARE_WITH_TIMEOUT(extensionInstallsOf(page())->installedPillText(), u"Dark Tool installed"_s, 10000);
}

// A link to a package: the tab stays where it is, the sheet names the file, and the package is
// downloaded, reviewed and installed; a link that serves no package says so in the red bar and
// installs nothing.
void StoreInstallsTest::addonLinkInstallsOrSaysWhatItGot()
{
    const QByteArray xpi = packageNamed(
        u"Quick Notes"_s, u"1.5"_s,
        {{u"browser_specific_settings"_s, QJsonObject{{u"gecko"_s, QJsonObject{{u"id"_s, u"{5c1d0000-0000-4000-8000-000000000001}"_s}}}}}});
    m_server.setPage("/pkg/quick-notes.xpi", xpi, "application/x-xpinstall", {});
    // The name ends in .xpi but the body is a web page, so the install sheet still opens and the
    // failure shows only after the download.
    m_server.setPage("/pkg/not-a-package.xpi", "<html><body>sign in first</body></html>");
    m_server.setPage("/links", "<html><head><title>Links</title></head><body>"
                               "<a id='good' href='/pkg/quick-notes.xpi'>notes</a>"
                               "<a id='bad' href='/pkg/not-a-package.xpi'>other</a></body></html>");
    const QString links = m_server.url("/links").toString();
    QVERIFY(openPage(links));
    QVERIFY(waitForLoad(links));
    UserScriptService &store = m_scripts->scripts;
    const qsizetype before = store.scripts().size();
    // The spy is set up before the first click, so a message cannot be missed.
    QSignalSpy bars(page(), &PlatformBrowserPageState::extensionMessageRequested);

    evaluate(u"document.getElementById('bad').click(), 'clicked'"_s);
    QObject *sheet = nullptr;
    QTRY_VERIFY((sheet = m_page->findChild<QObject *>(u"extensionInstallSheet"_s)) && sheet->property("opened").toBool());
    // The title is made from the file's name, with the ending dropped and hyphens turned to
    // spaces: not-a-package.xpi gives \"not a package\".
    QCOMPARE(sheet->property("title").toString(), u"not a package"_s);
    QQuickItem *yes = nullptr;
    QTRY_VERIFY((yes = visibleItem(u"installSheetInstall"_s)));
    click(yes);
    QTRY_VERIFY_WITH_TIMEOUT(!bars.isEmpty(), 20000);
    QVERIFY2(bars.last().at(0).toString().startsWith(u"The server didn't return a Firefox add-on file."_s),
             qPrintable(bars.last().at(0).toString()));
    QVERIFY(!visibleItem(u"reviewInstall"_s));
    QCOMPARE(store.scripts().size(), before);
    QCOMPARE(activeView()->url(), QUrl(links));

    // The old sheet has to be gone first, or the next lookup could find it still opened and take
    // it for the second link's sheet.
    QTRY_VERIFY(!m_page->findChild<QObject *>(u"extensionInstallSheet"_s));
    evaluate(u"document.getElementById('good').click(), 'clicked'"_s);
    QTRY_VERIFY((sheet = m_page->findChild<QObject *>(u"extensionInstallSheet"_s)) && sheet->property("opened").toBool());
    QCOMPARE(sheet->property("title").toString(), u"quick notes"_s);
    QTRY_VERIFY((yes = visibleItem(u"installSheetInstall"_s)));
    click(yes);
    QVERIFY(shownReview());
    // The review keeps the name from the link, in small letters, although the manifest says Quick
    // Notes; only the version comes from the package.
    QCOMPARE(visibleItem(u"reviewName"_s)->property("text").toString(), u"quick notes · v1.5"_s);
    QCOMPARE(store.scripts().size(), before);
    click(visibleItem(u"reviewInstall"_s));
    QTRY_COMPARE_WITH_TIMEOUT(store.scripts().size(), before + 1, 20000);
    const UserScript entry = store.scripts().last();
    QCOMPARE(entry.sourceType, u"xpi"_s);
    // With no add-on page in between, the recorded source is the package's own address plus the
    // same ending.
    QCOMPARE(entry.sourceUrl.value_or(QString()), m_server.url("/pkg/quick-notes.xpi").toString() + u"#firefox-xpi"_s);
    QVERIFY(entry.extensionDir && QFileInfo(*entry.extensionDir + u"/c.js"_s).isFile());
    // The pill is compared with the name the entry was stored under, so the two must agree
    // whatever that name is.
    QTRY_COMPARE_WITH_TIMEOUT(extensionInstallsOf(page())->installedPillText(), entry.name + u" installed"_s, 10000);
    QCOMPARE(activeView()->url(), QUrl(links));
}

void StoreInstallsTest::packagesOfTheToolsInstallFromTheirPages_data()
{
    QTest::addColumn<bool>("xpi");
    QTest::addRow("the store page, a CRX3 packed by chromium") << false;
    QTest::addRow("an add-on page, an XPI built by web-ext") << true;
}

// The packages chromium and web-ext make themselves, installed from the store page's banner and an
// add-on page's banner like the fixture's own: the review, then the entry in its folder and the pill.
void StoreInstallsTest::packagesOfTheToolsInstallFromTheirPages()
{
    QFETCH(bool, xpi);
    const QString scratch = testsupport::makeScratchDir(u"storeinstalls-tools"_s);
    const QJsonObject gecko{{u"browser_specific_settings"_s, QJsonObject{{u"gecko"_s, QJsonObject{{u"id"_s, u"made-tool@example.test"_s}}}}}};
    // Only the add-on row declares a gecko id; the store row's id comes from its signing key. The
    // same file map is compared with the installed folder at the end.
    const filteringtest::Files files = toolFolder(u"Made Tool"_s, u"2.0"_s, xpi ? gecko : QJsonObject());
    const QString source = filteringtest::writeTree(scratch + u"/made-tool"_s, files);
    const filteringtest::SigningKey key = filteringtest::makeSigningKey();
    const filteringtest::ToolPackage made = xpi ? filteringtest::buildWithWebExt(source) : filteringtest::packWithChromium(source, key);
    // A tool that fails to run or to pack stops the row here with its own error, before a page is
    // opened.
    QVERIFY2(made.error.isEmpty(), qPrintable(made.error));

    QString id;
    QString listing;
    if (xpi) {
        // An add-on has no signing key to give its id here, so the folder name expected is the
        // 32-character form that geckoIdTo32 derives from the manifest's gecko id.
        id = UserScriptService::geckoIdTo32(u"made-tool@example.test"_s);
        listing = u"Made Tool"_s;
        m_services.serve("/files/made-tool-2.0.xpi", ScriptedResponse::ok(made.bytes, "application/x-xpinstall"));
        const QJsonObject reply{{u"current_version"_s,
                                 QJsonObject{{u"version"_s, u"2.0"_s},
                                             {u"file"_s, QJsonObject{{u"url"_s, m_services.url("/files/made-tool-2.0.xpi").toString()}}}}}};
        m_services.serve("/api/v5/addons/addon/made-tool/", ScriptedResponse::ok(QJsonDocument(reply).toJson(), "application/json"));
        m_server.setPage("/firefox/addon/made-tool/", "<html><head><title>Made Tool</title></head><body>add-on</body></html>");
        QVERIFY(openStorePage("/firefox/addon/made-tool/"));
    } else {
        id = key.extensionId;
        // As the manifest says Made Tool, this heading shows whether the listing's name is used;
        // in the add-on row the two names are the same.
        listing = u"Made Listing"_s;
        m_services.serve("/service/update2/crx", ScriptedResponse::ok(made.bytes, "application/x-chrome-extension"));
        const QByteArray path = "/webstore/detail/made-listing/" + id.toLatin1();
        m_server.setPage(path, "<html><head><title>Store</title></head><body><h1>Made Listing</h1></body></html>");
        QVERIFY(openStorePage(path));
    }
    UserScriptService &store = m_scripts->scripts;
    const qsizetype before = store.scripts().size();
    QQuickItem *add = nullptr;
    QTRY_VERIFY((add = visibleItem(u"storeBannerAdd"_s)));
    click(add);
    // Only the add-on page asks through the install sheet first; the store page's banner goes
    // straight to the download and the review.
    if (xpi) {
        QQuickItem *yes = nullptr;
        QTRY_VERIFY((yes = visibleItem(u"installSheetInstall"_s)));
        click(yes);
    }
    QVERIFY(shownReview());
    QCOMPARE(visibleItem(u"reviewName"_s)->property("text").toString(), listing + u" · v2.0"_s);
    QCOMPARE(store.scripts().size(), before);
    click(visibleItem(u"reviewInstall"_s));
    QTRY_COMPARE_WITH_TIMEOUT(store.scripts().size(), before + 1, 20000);
    const UserScript entry = store.scripts().last();
    // Both kinds of package get an id starting with crx_, so it is sourceType that tells an add-on
    // from a store package.
    QCOMPARE(entry.id, u"crx_%1_0"_s.arg(id));
    QCOMPARE(entry.name, listing);
    QCOMPARE(entry.sourceType, xpi ? u"xpi"_s : u"crx"_s);
    QVERIFY2(entry.content.contains(u"made();"_s), qPrintable(entry.content));
    const QString folder = m_paths->extensionsDir() + u'/' + id;
    QCOMPARE(entry.extensionDir, std::optional<QString>(folder));
    QCOMPARE(entry.optionsFilePath(), std::optional<QString>(folder + u"/options.html"_s));
    // Each file written for the tool must come out of the installed folder byte for byte, the
    // manifest included, so neither packing nor unpacking may alter one.
    for (const auto &[name, bytes] : files) {
        QFile file(folder + u'/' + name);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
        QCOMPARE(file.readAll(), bytes);
    }
    QTRY_COMPARE_WITH_TIMEOUT(extensionInstallsOf(page())->installedPillText(), listing + u" installed"_s, 10000);
}

CORVANE_WEBENGINE_TEST_MAIN(StoreInstallsTest)
#include "storeinstallstest.moc"
