// Downloading packages from loopback fakes of the extension store and the add-on API: signed CRX3
// and CRX2 packages, an XPI by slug, the retry waits on virtual time, every failing reply, the
// review the user may decline, and the packages chromium and web-ext make themselves.
#include "extensionfixture.h"

#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTest>

#include <optional>

using namespace corvane;
using namespace corvane::filteringtest;
using namespace Qt::StringLiterals;
using filtering::ExtensionPermissionPreview;
using filtering::InstallResult;
using filtering::UserScript;
using filtering::UserScriptService;
using testsupport::ScriptedHttpServer;
using testsupport::ScriptedResponse;

namespace {

// Replies are scripted and counted under this bare path; the query the client adds stays in each
// recorded request's path, where storeInstallsSignedPackages() reads the id.
const QByteArray kUpdatePath = "/service/update2/crx";

// Single quotes stand for double quotes so the JSON needs no escapes in a C++ literal; a value
// must therefore hold no apostrophe. Malformed text gives an empty object rather than an error.
QJsonObject object(const char *json) { return QJsonDocument::fromJson(QByteArray(json).replace('\'', '"')).object(); }

// The files named here (c.js, i.png, o.html, r.json) are the ones packageFiles() supplies, so
// rename both together. The single content_scripts block makes one stored entry, with the suffix
// _0.
QJsonObject manifestOf(const QString &name, const QString &version)
{
    QJsonObject manifest = object("{'manifest_version':3,'content_scripts':[{'matches':['https://a.test/*'],'js':['c.js']}],"
                                  "'icons':{'48':'i.png'},'options_ui':{'page':'o.html'},'permissions':['declarativeNetRequest'],"
                                  "'declarative_net_request':{'rule_resources':[{'id':'r','enabled':true,'path':'r.json'}]}}");
    manifest.insert(u"name"_s, name);
    manifest.insert(u"version"_s, version);
    return manifest;
}

// Runs the task, moving the fake clock on only by the waits in allowed (the retry pauses, and the
// idle limit where a test stalls a reply); every wait taken is recorded in order.
InstallResult drive(QCoro::Task<InstallResult> &&task, platform::FakeClock &clock, const QList<qint64> &allowed,
                    QList<qint64> *taken = nullptr)
{
    // Stays empty until the task ends. The callback below writes to this local by reference, so
    // the function must not return before it has run.
    std::optional<InstallResult> result;
    auto continuation = task.then([&](InstallResult value) { result = std::move(value); });
    // This guard counts real time, because the fake clock stands still unless the loop moves it
    // and could never end a hung install.
    QElapsedTimer guard;
    guard.start();
    while (!result && guard.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        // A negative value means no timer is pending. Only an exact match with an allowed wait
        // moves the clock: with 2000 allowed and a 5000 ms idle limit pending, the clock stays put
        // and the real reply has time to arrive. The list is a set of permitted lengths, so it
        // limits neither their order nor how often each occurs.
        const qint64 next = clock.msToNextTimer();
        if (!result && next >= 0 && allowed.contains(next)) {
            if (taken)
                taken->append(next);
            clock.advance(next);
        }
    }
    // Aborting the whole run also keeps the callback from writing to a result that has gone out of
    // scope.
    if (!result)
        qFatal("the install did not finish");
    return std::move(*result);
}

// One fake store per test: the fixture, the loopback server and the recorded reviews. The service
// addresses it sets are process-wide, so the Store made last receives the requests; an earlier one
// must not install again while a later one exists.
struct Store {
    ExtensionFixture f;
    ScriptedHttpServer server;
    // Previews in the order they were shown. An empty list shows that an install failed before the
    // user was asked.
    QList<ExtensionPermissionPreview> reviews;
    // Read when the review happens, so a test can change its mind between two installs on the same
    // Store.
    bool approve = true;

    Store()
    {
        // Listening comes first because the base URLs below are taken from the running server.
        if (!server.listen())
            qFatal("cannot listen");
        // All four services share one base address, so the server tells store, API and file
        // requests apart by path alone.
        for (const char *service : {UserScriptService::kWebStoreUpdateService, UserScriptService::kWebStoreService,
                                    UserScriptService::kAddonsApiService, UserScriptService::kAddonsService})
            platform::ServiceHosts::instance().setBaseUrl(QString::fromLatin1(service), server.url("/"));
    }
    // Drops the process-wide overrides so that the next test doesn't reach for a server that is
    // gone.
    ~Store() { platform::ServiceHosts::instance().clear(); }

    // The callback holds a pointer to this Store, which must outlive the install; byId() and
    // bySlug() ensure that by driving the task to its end before they return.
    UserScriptService::ConfirmInstall confirm()
    {
        return [this](ExtensionPermissionPreview preview) -> QCoro::Task<bool> {
            reviews.append(preview);
            co_return approve;
        };
    }
    // The default list permits the three retry pauses of a store download. A test that stalls a
    // reply has to add the idle limit itself, or drive() runs into its guard.
    InstallResult byId(const QString &id, const QList<qint64> &allowed = {2000, 4000, 8000}, QList<qint64> *taken = nullptr)
    {
        return drive(f.store->installFromExtensionId(id, confirm()), f.clock, allowed, taken);
    }
    // The add-on route is given one pause length by default, 2000 ms; a pause of 4000 or 8000 here
    // would leave the clock standing until drive() aborts.
    InstallResult bySlug(const QString &slug, const QList<qint64> &allowed = {2000})
    {
        return drive(f.store->installFromAmoSlug(slug, confirm()), f.clock, allowed);
    }
};

// The files beside the manifest: a content script, an icon, an options page and one request rule.
Files packageFiles()
{
    // The manifest is left out, as callers add their own. verifyInstalled() relies on the icon's
    // bytes being the text "icon" and on r.json holding exactly one rule.
    return {{u"c.js"_s, "c();"}, {u"i.png"_s, "icon"}, {u"o.html"_s, "<p>o</p>"}, {u"r.json"_s, R"([{"id":1,"action":{"type":"block"},"condition":{"urlFilter":"||ads.test^"}}])"}};
}

// Checks the entry that carries the package's folder, icon, pages and rules. A failed check
// returns from this helper only, so the calling test runs on, though it is marked as failed.
void verifyInstalled(const UserScript &head, const QString &folder)
{
    // The fallback text turns a missing folder into an ordinary mismatch instead of a read of an
    // empty optional.
    QCOMPARE(head.extensionDir.value_or(u"none"_s), folder);
    // The icon is stored as base64 text of the file's bytes, so "icon" is expected as "aWNvbg==".
    QCOMPARE(head.iconBase64.value_or(QString()), QString::fromLatin1(QByteArray("icon").toBase64()));
    QCOMPARE(head.optionsFilePath().value_or(QString()), folder + u"/o.html"_s);
    QCOMPARE(head.dnrRules.size(), 1);
    for (const char *name : {"c.js", "i.png", "o.html", "r.json", "manifest.json"})
        QVERIFY2(QFileInfo::exists(folder + u'/' + QLatin1StringView(name)), name);
}

// A folder for the packers: two content-script blocks, icons of two sizes, a popup and an options
// page in a subfolder, and a rule file; the XPI's manifest names its gecko id.
Files packerFolder(bool gecko)
{
    // The two content_scripts blocks must give two stored entries. The second names no run_at,
    // which lets the test see the document_idle default; name, version and description come back
    // in the script headers.
    QJsonObject manifest = object(
        "{'manifest_version':3,'name':'Made Reader','version':'3.2','description':'Packed by its tool',"
        "'icons':{'16':'icons/i16.png','48':'icons/i48.png'},'action':{'default_popup':'popup.html'},"
        "'options_ui':{'page':'options/index.html'},'permissions':['declarativeNetRequest','storage'],"
        "'host_permissions':['https://a.test/*'],"
        "'declarative_net_request':{'rule_resources':[{'id':'r','enabled':true,'path':'rules/r.json'}]},"
        "'content_scripts':[{'matches':['https://a.test/*'],'js':['c.js'],'run_at':'document_start'},"
        "{'matches':['https://b.test/*'],'js':['d.js']}]}");
    // The XPI's folder and entry ids are derived from this id, so it has to equal the one
    // installsWhatThePackersMade() passes to geckoIdTo32().
    if (gecko)
        manifest.insert(u"browser_specific_settings"_s, object("{'gecko':{'id':'made-reader@corvane.test'}}"));
    // Order matters: the test takes the 48-pixel icon by its position, files.at(2). The rule's id
    // 7 is read back as well.
    return {{u"manifest.json"_s, QJsonDocument(manifest).toJson()},
            {u"icons/i16.png"_s, QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGM4IScHAAK2AQU0pnWqAAAAAElFTkSuQmCC")},
            {u"icons/i48.png"_s,
             QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGOQkzsBRAwQCgAZ1gQRShBSHAAAAABJRU5ErkJggg==")},
            {u"popup.html"_s, "<p>popup</p>"},
            {u"options/index.html"_s, "<p>options</p>"},
            {u"c.js"_s, "start();"},
            {u"d.js"_s, "later();"},
            {u"rules/r.json"_s,
             R"([{"id":7,"priority":1,"action":{"type":"block"},"condition":{"urlFilter":"||ads.test^","resourceTypes":["image"]}}])"}};
}

// The marker text keeps an absent file distinct from an empty one and shows up plainly in a failed
// comparison.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString messageOf(const InstallResult &result) { return filteringtest::outcomeOf(result); }

// The body has 4000 bytes but the connection is reset after 10, so the attempt fails in transfer
// and not through an HTTP status.
ScriptedResponse dropped()
{
    ScriptedResponse response = ScriptedResponse::ok(QByteArray(4000, 'x'));
    response.resetAfterBytes = 10;
    return response;
}

} // namespace

// QTest keeps table values by metatype, and ScriptedResponse is a column type in two tables below.
// The macro has to stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(corvane::testsupport::ScriptedResponse)

class ExtensionDownloadTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests and sends QStandardPaths to test locations, away from the user's
    // own data folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // QTest pairs slots by name: each _data slot fills the table, and the slot without the suffix
    // then runs once per row.
    void storeInstallsSignedPackages_data();
    void storeInstallsSignedPackages();
    void retriesWaitTwoFourEightSeconds();
    void storeRepliesGiveTheirMessages_data();
    void storeRepliesGiveTheirMessages();
    void addonInstallsBySlug_data();
    void addonInstallsBySlug();
    void addonFailuresGiveTheirMessages_data();
    void addonFailuresGiveTheirMessages();
    void declinedReviewInstallsNothing();
    void installsWhatThePackersMade_data();
    void installsWhatThePackersMade();
};

void ExtensionDownloadTest::storeInstallsSignedPackages_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("tamper");
    QTest::addColumn<bool>("installs");
    // Two formats with three cases each make six rows; only the untouched package of each format
    // may install.
    for (const char *format : {"crx3", "crx2"}) {
        QTest::addRow("%s as asked", format) << format << "" << true;
        QTest::addRow("%s with one archive byte flipped", format) << format << "flip" << false;
        QTest::addRow("%s of another id", format) << format << "other" << false;
    }
}

// A package from the store counts only when its signature names the requested id and covers the
// archive.
void ExtensionDownloadTest::storeInstallsSignedPackages()
{
    QFETCH(QString, format);
    QFETCH(QString, tamper);
    QFETCH(bool, installs);
    Store s;
    const SigningKey key = makeSigningKey();
    const SigningKey other = makeSigningKey();
    // The install asks for the id of key in every row. With "other" the package is correctly
    // signed, but by a key whose id was not requested.
    const SigningKey &signer = tamper == u"other"_s ? other : key;
    const Files files = Files{{u"manifest.json"_s, QJsonDocument(manifestOf(u"Signed"_s, u"2.1"_s)).toJson()}} + packageFiles();
    QByteArray package = format == u"crx3"_s ? crx3Of(zipOf(files), signer) : crx2Of(zipOf(files), signer);
    // The change is made after signing, so the signature stays as it was while the archive it
    // covers differs by one bit.
    if (tamper == u"flip"_s) {
        // A byte of the stored file's data near the archive's start (past its local header).
        const qsizetype zip = package.indexOf(QByteArray("PK\x03\x04", 4));
        QVERIFY(zip > 0);
        // If the script text is stored as is, its first byte goes from 'c' (0x63) to 'b' (0x62).
        // If the text isn't found, the byte 60 past the archive's start is changed instead, once
        // the size check has shown it exists.
        const qsizetype at = package.indexOf("c();", zip);
        QVERIFY(at > 0 || package.size() > zip + 60);
        package[at > 0 ? at : zip + 60] = char(package[at > 0 ? at : zip + 60] ^ 0x01);
    }
    s.server.serve(kUpdatePath, ScriptedResponse::ok(package, "application/x-chrome-extension"));

    const InstallResult result = s.byId(key.extensionId);
    const QString folder = s.f.extensionsDir() + u'/' + key.extensionId;
    if (!installs) {
        // A changed archive and a foreign signer give the same message, which names the requested
        // id and not the signer's.
        QCOMPARE(messageOf(result),
                 u"The downloaded package is not signed as extension %1, so it was not installed."_s.arg(key.extensionId));
        // The signature is checked before the review, so the user is never asked about a refused
        // package.
        QVERIFY(s.reviews.isEmpty());
        QVERIFY(s.f.store->scripts().isEmpty());
        QVERIFY(!QFileInfo::exists(folder));
        return;
    }
    QVERIFY2(result.ok(), qPrintable(messageOf(result)));
    QCOMPARE(s.reviews.size(), 1);
    QCOMPARE(s.reviews.first().name, u"Signed"_s);
    // Entry ids are crx_, the extension id and the number of the content-script block, counted
    // from 0.
    QCOMPARE(result->id, u"crx_%1_0"_s.arg(key.extensionId));
    verifyInstalled(*result, folder);
    QCOMPARE(result->version, u"2.1"_s);
    QVERIFY(result->sourceUrl->endsWith(u"/detail/"_s + key.extensionId));
    // The request names the id in the update query.
    const QList<testsupport::RecordedRequest> requests = s.server.requests(kUpdatePath);
    // A good first reply must not lead to a second request.
    QCOMPARE(requests.size(), 1);
    // Decoding first lets the check find the id and its neighbour even when their "=" and "&"
    // arrive percent-encoded inside a query value.
    QVERIFY(QUrl::fromPercentEncoding(requests.first().path).contains(u"id="_s + key.extensionId + u"&installsource=ondemand"_s));
}

// Three dropped connections, then the package: the waits between are 2, 4 and 8 s of the clock.
// Four failures end with the message of the last one.
void ExtensionDownloadTest::retriesWaitTwoFourEightSeconds()
{
    Store s;
    const SigningKey key = makeSigningKey();
    const QByteArray package = crx2Of(packageOf(manifestOf(u"Retried"_s, u"1"_s), packageFiles()), key);
    // Queued replies are used up before the standing one set by serve(), so requests one to three
    // are dropped and the fourth gets the package.
    for (int i = 0; i < 3; ++i)
        s.server.enqueue(kUpdatePath, dropped());
    s.server.serve(kUpdatePath, ScriptedResponse::ok(package));
    QList<qint64> taken;
    const InstallResult result = s.byId(key.extensionId, {2000, 4000, 8000}, &taken);
    QVERIFY2(result.ok(), qPrintable(messageOf(result)));
    // Comparing the whole list fixes the order and the number of pauses, which the allowed list
    // alone doesn't.
    QCOMPARE(taken, (QList<qint64>{2000, 4000, 8000}));
    QCOMPARE(s.server.requestCount(kUpdatePath), 4);

    // From here the service addresses point at this second server, so the first Store is finished
    // with.
    Store t;
    t.server.serve(kUpdatePath, dropped());
    // drive() appends to the list, so the first run's waits must go before it is used again.
    taken.clear();
    const InstallResult failed = t.byId(key.extensionId, {2000, 4000, 8000}, &taken);
    // Four attempts have three pauses between them; the last failure is reported without a further
    // wait.
    QCOMPARE(taken, (QList<qint64>{2000, 4000, 8000}));
    QCOMPARE(t.server.requestCount(kUpdatePath), 4);
    // A reset connection may be reported under either opening, so both are accepted.
    QVERIFY2(messageOf(failed).startsWith(u"Couldn't connect to the Chrome Web Store."_s)
                 || messageOf(failed).startsWith(u"Network error. "_s),
             qPrintable(messageOf(failed)));
    QVERIFY(t.reviews.isEmpty());
}

void ExtensionDownloadTest::storeRepliesGiveTheirMessages_data()
{
    QTest::addColumn<ScriptedResponse>("reply");
    // This column does two jobs: it is the list of waits drive() may take, and its being empty or
    // not tells the test to expect one request or four.
    QTest::addColumn<QList<qint64>>("waits");
    QTest::addColumn<QString>("message");
    const QString unavailable = u"This extension isn't available for download. It may have been removed from the Chrome Web Store."_s;
    QTest::addRow("204") << ScriptedResponse::withStatus(204) << QList<qint64>{} << unavailable;
    // 255 bytes count as too short to be a package, while the 413-byte page in the next row is
    // long enough to be judged by its content and gets another message.
    QTest::addRow("a short body") << ScriptedResponse::ok(QByteArray(255, 'x')) << QList<qint64>{} << unavailable;
    QTest::addRow("a 200 that is no package")
        << ScriptedResponse::ok(QByteArray("<html>") + QByteArray(400, ' ') + "</html>", "text/html") << QList<qint64>{}
        << u"The store returned an unexpected response. The extension may be restricted in your region."_s;
    // The 300-byte bodies here and in the 404 row are longer than the short-body case, so the
    // message comes from the status.
    QTest::addRow("401") << ScriptedResponse::withStatus(401, QByteArray(300, 'x')) << QList<qint64>{}
                         << u"The Chrome Web Store refused the download (HTTP 401)."_s;
    QTest::addRow("404") << ScriptedResponse::withStatus(404, QByteArray(300, 'x')) << QList<qint64>{}
                         << u"Extension download failed (HTTP 404). Try again later."_s;
    // One byte over the limit. The failure is treated like a network error and retried, hence the
    // three pauses.
    ScriptedResponse huge = ScriptedResponse::ok(QByteArray(UserScriptService::kMaxPackageBytes + 1, 'P'));
    QTest::addRow("over 100 MiB, every attempt") << huge << QList<qint64>{2000, 4000, 8000}
                                                 << u"Network error. Check your internet connection and try again. | CRX too large (>100MB)"_s;
    // Ten bytes arrive and then nothing for 600000 ms, longer than drive() waits. Each attempt
    // meets the 5000 ms idle limit, so the clock moves 5000, 2000, 5000, 4000, 5000, 8000, 5000:
    // 34 seconds in all.
    ScriptedResponse stall = ScriptedResponse::ok(QByteArray(4000, 'x'));
    stall.stallAfterBytes = 10;
    stall.stallMs = 600000;
    QTest::addRow("a stalled body, every attempt")
        << stall << QList<qint64>{5000, 2000, 4000, 8000}
        << u"Couldn't reach the Chrome Web Store. Check your internet connection and try again. | Read timeout: No data for 5000 ms"_s;
}

void ExtensionDownloadTest::storeRepliesGiveTheirMessages()
{
    QFETCH(ScriptedResponse, reply);
    QFETCH(QList<qint64>, waits);
    QFETCH(QString, message);
    Store s;
    s.server.serve(kUpdatePath, reply);
    // A well-formed id of 32 letters from a to p is enough, since none of these replies is a
    // package whose signature could match.
    const InstallResult result = s.byId(u"abcdefghijklmnopabcdefghijklmnop"_s, waits);
    QCOMPARE(messageOf(result), message);
    // Statuses and wrong bodies are final after one request; only the broken transfers use all
    // four attempts.
    QCOMPARE(s.server.requestCount(kUpdatePath), waits.isEmpty() ? 1 : 4);
    QVERIFY(s.reviews.isEmpty());
    QVERIFY(s.f.store->scripts().isEmpty());
}

void ExtensionDownloadTest::addonInstallsBySlug_data()
{
    QTest::addColumn<QString>("slug");
    QTest::addColumn<QByteArray>("apiPath");
    QTest::addColumn<bool>("filesList");
    QTest::addRow("current file") << u"reader"_s << QByteArray("/api/v5/addons/addon/reader/") << false;
    QTest::addRow("the files[] fallback, slashes trimmed") << u" //reader/ "_s << QByteArray("/api/v5/addons/addon/reader/") << true;
    // The slashes and the question mark must be percent-encoded: left raw, "a/../../x?y" would
    // climb out of the add-on path and start a query.
    QTest::addRow("a slug that is a path stays one segment")
        << u"a/../../x?y"_s << QByteArray("/api/v5/addons/addon/a%2F..%2F..%2Fx%3Fy/") << false;
}

// An XPI found through the add-on API and installed under its gecko id's folder.
void ExtensionDownloadTest::addonInstallsBySlug()
{
    QFETCH(QString, slug);
    QFETCH(QByteArray, apiPath);
    QFETCH(bool, filesList);
    Store s;
    QJsonObject manifest = manifestOf(u"Gecko Reader"_s, u"4.0"_s);
    // Replaces the 3 set by manifestOf(), so this package also covers a version 2 manifest.
    manifest.insert(u"manifest_version"_s, 2);
    manifest.insert(u"browser_specific_settings"_s, object("{'gecko':{'id':'reader@corvane.test'}}"));
    const QByteArray xpi = packageOf(manifest, packageFiles());
    const QString fileUrl = s.server.url("/files/reader-4.0.xpi").toString();
    // In the list form the first file has no url, so the client has to go on to the second entry
    // to find the download.
    const QByteArray reply = filesList
                                 ? QByteArray(R"({"current_version":{"version":"4.0","files":[{"id":1},{"url":")") + fileUrl.toUtf8() + "\"}]}}"
                                 : QByteArray(R"({"current_version":{"version":"4.0","file":{"url":")") + fileUrl.toUtf8() + "\"}}}";
    // The recorded path includes the query and is compared whole, so a slug encoded in any other
    // way gets a 404 and the install fails. The handler refers to locals, which must live until
    // the install is done.
    s.server.setHandler([&](const testsupport::RecordedRequest &request) -> std::optional<ScriptedResponse> {
        if (request.path.startsWith("/api/"))
            return request.path == apiPath + "?lang=en-US" ? ScriptedResponse::ok(reply, "application/json")
                                                           : ScriptedResponse::withStatus(404);
        if (request.path == "/files/reader-4.0.xpi")
            return ScriptedResponse::ok(xpi, "application/x-xpinstall");
        return std::nullopt;
    });
    const InstallResult result = s.bySlug(slug);
    QVERIFY2(result.ok(), qPrintable(messageOf(result)));
    const QString id = UserScriptService::geckoIdTo32(u"reader@corvane.test"_s);
    // Add-ons share the crx_ prefix with store extensions; sourceType is what tells the two apart.
    QCOMPARE(result->id, u"crx_%1_0"_s.arg(id));
    QCOMPARE(result->sourceType, u"xpi"_s);
    verifyInstalled(*result, s.f.extensionsDir() + u'/' + id);
    QCOMPARE(s.reviews.size(), 1);
    // Its source is the add-on's page, the slug one segment of it.
    QVERIFY2(result->sourceUrl->endsWith(u"/firefox/addon/"_s + QString::fromLatin1(apiPath.mid(21)) + u"#firefox-xpi"_s),
             qPrintable(*result->sourceUrl));
}

void ExtensionDownloadTest::addonFailuresGiveTheirMessages_data()
{
    QTest::addColumn<QString>("slug");
    // The text selects the API's behaviour: empty means no request may be made, three characters
    // are an HTTP status, "stall" withholds the headers, and anything else is the JSON reply.
    QTest::addColumn<QByteArray>("api");
    QTest::addColumn<ScriptedResponse>("file");
    QTest::addColumn<QString>("message");
    const QByteArray listed = R"({"current_version":{"file":{"url":"FILE"}}})";
    // Trimming leaves nothing of this slug, so the install must end before any request. QTest
    // stores the plain literal as a QString, which matches the message column.
    QTest::addRow("a slug of slashes") << u" /// "_s << QByteArray() << ScriptedResponse() << "No add-on was named.";
    QTest::addRow("a 404 slug") << u"gone"_s << QByteArray("404") << ScriptedResponse()
                                << "This add-on isn't listed on addons.mozilla.org. Check its name or paste the direct .xpi link.";
    QTest::addRow("another status") << u"x"_s << QByteArray("503") << ScriptedResponse()
                                    << "The add-on store answered HTTP 503. Try again, or paste the direct .xpi link.";
    // A file entry without a url counts as no download.
    QTest::addRow("no download listed") << u"theme"_s << QByteArray(R"({"current_version":{"files":[{"id":1}]}})")
                                        << ScriptedResponse()
                                        << "addons.mozilla.org lists no download for this add-on.";
    QTest::addRow("the file is no add-on") << u"x"_s << listed << ScriptedResponse::ok("<html></html>", "text/html")
                                           << "The server didn't return a Firefox add-on file. Your network may be blocking addons.mozilla.org.";
    QTest::addRow("the file is 404") << u"x"_s << listed << ScriptedResponse::withStatus(404) << "Add-on download failed (HTTP 404).";
    QTest::addRow("an API that never answers") << u"slow"_s << QByteArray("stall") << ScriptedResponse()
                                               << "Couldn't reach addons.mozilla.org. Check your internet connection and try again.";
    // Both attempts exceed the limit by one byte, with a single pause of 2000 ms between them.
    QTest::addRow("the file over 100 MiB, twice")
        << u"x"_s << listed << ScriptedResponse::ok(QByteArray(UserScriptService::kMaxPackageBytes + 1, 'P'))
        << "Network error. Check your internet connection and try again. | Add-on too large (>100MB)";
}

void ExtensionDownloadTest::addonFailuresGiveTheirMessages()
{
    QFETCH(QString, slug);
    QFETCH(QByteArray, api);
    QFETCH(ScriptedResponse, file);
    QFETCH(QString, message);
    Store s;
    const QByteArray fileUrl = s.server.url("/files/a.xpi").toEncoded();
    s.server.setHandler([&](const testsupport::RecordedRequest &request) -> std::optional<ScriptedResponse> {
        if (request.path.startsWith("/api/")) {
            if (api == "stall") {
                // Not even the headers come within the time drive() allows, so only the client's
                // own limit can end the request.
                ScriptedResponse silent = ScriptedResponse::ok("{}", "application/json");
                silent.headerDelayMs = 600000;
                return silent;
            }
            // No JSON reply in the table is three characters long, so the length is enough to
            // recognise a status.
            if (api.size() == 3)
                return ScriptedResponse::withStatus(api.toInt());
            // The replacement works on a copy, which leaves the FILE placeholder in place should
            // the API be asked again.
            return ScriptedResponse::ok(QByteArray(api).replace("FILE", fileUrl), "application/json");
        }
        if (request.path == "/files/a.xpi")
            return file;
        return std::nullopt;
    });
    // Only the stalled API's 30 s are let pass on the clock; any other wait is a retry pause.
    QCOMPARE(messageOf(s.bySlug(slug, api == "stall" ? QList<qint64>{30000} : QList<qint64>{2000})), message);
    QVERIFY(s.reviews.isEmpty());
    QVERIFY(s.f.store->scripts().isEmpty());
    if (api.isEmpty())
        QCOMPARE(s.server.requests().size(), 0);
}

// A "no" at the review: nothing written, no folder, no history; the next install is unaffected.
void ExtensionDownloadTest::declinedReviewInstallsNothing()
{
    Store s;
    const SigningKey key = makeSigningKey();
    s.server.serve(kUpdatePath, ScriptedResponse::ok(crx2Of(packageOf(manifestOf(u"Asked"_s, u"1"_s), packageFiles()), key)));
    s.approve = false;
    const InstallResult declined = s.byId(key.extensionId);
    QVERIFY(!declined.ok());
    // The cancelled flag lets a caller tell the user's refusal from a failed install.
    QVERIFY(declined.error().cancelled);
    QCOMPARE(s.reviews.size(), 1);
    QVERIFY(s.f.store->scripts().isEmpty());
    // The preference must be absent altogether; a stored empty list would fail here too.
    QVERIFY(!s.f.prefs.getString(QString::fromLatin1(UserScriptService::kStoreKey)));
    QVERIFY(!QFileInfo::exists(s.f.extensionsDir() + u'/' + key.extensionId));
    QVERIFY(s.f.store->getInstallHistory().isEmpty());
    s.approve = true;
    // The same id on the same Store installs normally, so the refusal left nothing behind that
    // blocks it.
    QVERIFY(s.byId(key.extensionId).ok());
    QCOMPARE(s.f.store->scripts().size(), 1);
}


void ExtensionDownloadTest::installsWhatThePackersMade_data()
{
    QTest::addColumn<bool>("xpi");
    QTest::addRow("a CRX3 packed by chromium, from the store") << false;
    QTest::addRow("an XPI built by web-ext, through the add-on API") << true;
}

// Packages made by the extension tools themselves, not by this fixture: chromium's CRX3 with a key
// of the test passes the store's signature check for the key's id (and only for it), web-ext's XPI
// installs under its gecko id; each gets its folder byte for byte, its icon, pages and rules, and
// one entry per content-script block with its header.
void ExtensionDownloadTest::installsWhatThePackersMade()
{
    QFETCH(bool, xpi);
    Store s;
    const Files files = packerFolder(xpi);
    // The packers work on a folder on disk, so the files are written out first and kept in memory
    // for the final comparison.
    const QString source = writeTree(s.f.root + u"/packer/made-reader"_s, files);
    const SigningKey key = makeSigningKey();
    // Only chromium signs with the test's key; the XPI gets its id from the manifest instead.
    const ToolPackage made = xpi ? buildWithWebExt(source) : packWithChromium(source, key);
    QVERIFY2(made.error.isEmpty(), qPrintable(made.error));
    // What the tools wrote: a CRX of header version 3, a plain ZIP.
    QVERIFY(xpi ? made.bytes.startsWith(QByteArray("PK\x03\x04", 4)) : made.bytes.startsWith(QByteArray("Cr24\x03\0\0\0", 8)));

    QString id;
    // Each branch fills this once, which the dereference after them depends on.
    std::optional<InstallResult> installed;
    if (xpi) {
        id = UserScriptService::geckoIdTo32(u"made-reader@corvane.test"_s);
        const QString fileUrl = s.server.url("/files/made-reader-3.2.xpi").toString();
        s.server.serve("/api/v5/addons/addon/made-reader/",
                       ScriptedResponse::ok(R"({"current_version":{"version":"3.2","file":{"url":")" + fileUrl.toUtf8() + "\"}}}",
                                            "application/json"));
        s.server.serve("/files/made-reader-3.2.xpi", ScriptedResponse::ok(made.bytes, "application/x-xpinstall"));
        installed = s.bySlug(u"made-reader"_s);
    } else {
        id = key.extensionId;
        s.server.serve(kUpdatePath, ScriptedResponse::ok(made.bytes, "application/x-chrome-extension"));
        // Asked for as another extension, chromium's package is refused like any other.
        const SigningKey other = makeSigningKey();
        QCOMPARE(messageOf(s.byId(other.extensionId)),
                 u"The downloaded package is not signed as extension %1, so it was not installed."_s.arg(other.extensionId));
        // The refused attempt must leave no review and no entry, because the counts further down
        // expect those of the one good install alone.
        QVERIFY(s.reviews.isEmpty() && s.f.store->scripts().isEmpty());
        installed = s.byId(id);
    }
    const InstallResult &result = *installed;
    QVERIFY2(result.ok(), qPrintable(messageOf(result)));
    QCOMPARE(s.reviews.size(), 1);
    QCOMPARE(s.reviews.first().name, u"Made Reader"_s);
    QCOMPARE(s.reviews.first().version, u"3.2"_s);

    const QList<UserScript> all = s.f.store->scripts();
    // Stored order follows the manifest's blocks: document_start on a.test is 0, the b.test block
    // is 1.
    QCOMPARE(s.f.storedIds(), (QStringList{u"crx_%1_0"_s.arg(id), u"crx_%1_1"_s.arg(id)}));
    QCOMPARE(result->id, all.first().id);
    const QString header = u"// ==UserScript==\n// @name         Made Reader\n// @version      3.2\n// @description  Packed by its tool\n"_s;
    // Each pair holds the header lines specific to a block and the body made from its script. The
    // second block expects document-idle, though its manifest entry gives no run_at.
    const QList<std::pair<QString, QString>> blocks{
        {u"// @match        https://a.test/*\n// @run-at       document-start\n"_s, u"/* ─── c.js ─── */\nstart();\n\n"_s},
        {u"// @match        https://b.test/*\n// @run-at       document-idle\n"_s, u"/* ─── d.js ─── */\nlater();\n\n"_s}};
    for (int i = 0; i < 2; ++i) {
        const UserScript &entry = all.at(i);
        QCOMPARE(entry.name, i == 0 ? u"Made Reader"_s : u"Made Reader [1]"_s);
        QCOMPARE(entry.sourceType, xpi ? u"xpi"_s : u"crx"_s);
        // Only the start and the end of the content are fixed; further header lines may stand
        // between them.
        QVERIFY2(entry.content.startsWith(header + blocks.at(i).first + u"// @grant        GM_addStyle\n"_s), qPrintable(entry.content));
        QVERIFY2(entry.content.endsWith(u"// ==/UserScript==\n\n"_s + blocks.at(i).second), qPrintable(entry.content));
    }
    // The folder, the icon and the rules belong to the first entry alone, so the package's rules
    // are not held twice.
    QVERIFY(!all.at(1).extensionDir && !all.at(1).iconBase64 && all.at(1).dnrRules.isEmpty());

    const UserScript &head = all.first();
    const QString folder = s.f.extensionsDir() + u'/' + id;
    QCOMPARE(head.extensionDir, std::optional<QString>(folder));
    // The largest icon, the pages inside the folder, the rule as written.
    QCOMPARE(head.iconBase64, std::optional<QString>(QString::fromLatin1(files.at(2).second.toBase64())));
    QCOMPARE(head.popupFilePath(), std::optional<QString>(folder + u"/popup.html"_s));
    QCOMPARE(head.optionsFilePath(), std::optional<QString>(folder + u"/options/index.html"_s));
    QCOMPARE(head.dnrRules.size(), 1);
    QCOMPARE(head.dnrRules.first().value(u"id"_s).toInt(), 7);
    // The list includes manifest.json, so installing must not rewrite it; a file that wasn't
    // unpacked reads as "<missing>" and fails.
    for (const auto &[name, bytes] : files)
        QCOMPARE(fileBytes(folder + u'/' + name), bytes);
}

// Supplies a QCoreApplication without a GUI, whose events drive() processes. The moc include below
// is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(ExtensionDownloadTest)
#include "extensiondownloadtest.moc"
