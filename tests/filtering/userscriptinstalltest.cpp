// User scripts installed from a loopback host (links, libraries, resources, the entry they replace)
// and the store's copy in the loopback cloud: push, removal, pull with stubs, and no cloud at all.
#include "extensionfixture.h"

#include "platform/clock.h"
#include "platform/cloudauth.h"
#include "platform/clouddocs.h"
#include "platform/cloudsyncpolicy.h"
#include "platform/datawipe.h"
#include "platform/deletionrecords.h"
#include "platform/httpclient.h"
#include "platform/offthreadwatch.h"
#include "platform/securestore.h"
#include "support/quiethttp.h"
#include "support/awaittask.h"
#include "support/fakecloudserver.h"
#include "support/loopbackcloud.h"
#include "support/scriptedhttpserver.h"

#include <QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimeZone>

using namespace corvane;
using namespace corvane::filteringtest;
using namespace Qt::StringLiterals;
using filtering::InstallResult;
using filtering::UserScript;
using filtering::UserScriptService;
using testsupport::ScriptedHttpServer;
using testsupport::ScriptedResponse;

namespace {

const QString kId = u"abcdefghijklmnopabcdefghijklmnop"_s;

QString messageOf(const InstallResult &result) { return filteringtest::outcomeOf(result); }

QByteArray script(const QByteArray &name, const QByteArray &extraMeta = {})
{
    return "// ==UserScript==\n// @name " + name + "\n// @version 2.0\n// @match https://a.test/*\n// @grant GM_getValue\n"
           + extraMeta + "// @run-at Document_Start\n// ==/UserScript==\nmain();\n";
}

QStringList ids(const QList<UserScript> &list)
{
    QStringList out;
    for (const UserScript &entry : list)
        out.append(entry.id);
    return out;
}

// The loopback cloud with an anonymous account, installed as the process's cloud store.
struct Cloud {
    testsupport::FakeCloudServer server;
    platform::HttpClient http;
    platform::FakeSecureStore secrets;
    std::unique_ptr<platform::RestCloudAuth> auth;
    // As the program's: auth's user syncs when it is a provider account.
    platform::CloudSyncPolicy policy{[this]() -> std::optional<platform::SyncAccount> {
        return auth ? platform::CloudSyncPolicy::currentUserOf(*auth)() : std::nullopt;
    }};
    std::unique_ptr<platform::RestCloudDocs> docs;
    QString uid;

    Cloud()
    {
        if (!server.listen())
            qFatal("the loopback cloud cannot listen");
        server.install();
        auth = std::make_unique<platform::RestCloudAuth>(http, secrets, server.config());
        QCoro::waitFor(auth->initialize());
        docs = std::make_unique<platform::RestCloudDocs>(http, *auth, server.config(), policy);
        uid = QCoro::waitFor(auth->signInAnonymously())->uid;
    }
    ~Cloud()
    {
        docs.reset();
        auth.reset();
        platform::ServiceHosts::instance().clear();
    }
    QString path(const QString &id) const { return u"users/%1/extensions/%2"_s.arg(uid, id); }
    // The entries the cloud copy holds, and those it holds as deleted.
    QStringList documentIds(bool deleted = false) const { return entriesOf(server, uid, deleted); }

    static QStringList entriesOf(const testsupport::FakeCloudServer &server, const QString &uid, bool deleted = false)
    {
        QStringList out;
        for (const QString &doc : server.documentPaths()) {
            if (doc.startsWith(u"users/%1/extensions/"_s.arg(uid))
                && server.document(doc)->value(u"deleted"_s).toBool() == deleted)
                out.append(doc.section(u'/', -1));
        }
        out.sort();
        return out;
    }
};

// An extension of two entries with a folder, installed from the store's detail page.
QList<UserScript> installExtension(ExtensionFixture &f, const QString &name = u"Ext"_s)
{
    QJsonObject manifest = QJsonDocument::fromJson(R"({"manifest_version":3,"version":"1","options_page":"o.html",
        "content_scripts":[{"matches":["https://a.test/*"],"js":["a.js"]},{"matches":["https://b.test/*"],"js":["a.js"]}]})")
                               .object();
    manifest.insert(u"name"_s, name);
    const InstallResult result = testsupport::awaitTask(f.store->installFromCrxBytes(
        packageOf(manifest, {{u"o.html"_s, "o"}, {u"a.js"_s, "a();"}}), std::nullopt,
        u"https://chromewebstore.google.com/detail/"_s + kId));
    if (!result.ok())
        qFatal("install failed: %s", qPrintable(result.error().key + u' ' + result.error().detail));
    f.settle();
    return f.store->siblingsOf(*result);
}

// A user script of that name installed from its text, as the install screen does.
InstallResult installScript(UserScriptService &store, const QByteArray &name)
{
    return testsupport::awaitTask(store.installFromText(QString::fromUtf8(script(name))));
}

// A script entry as a cloud copy holds it, written at 1000 ms.
QJsonObject cloudScript(const QString &id, const QString &name)
{
    QJsonObject data = UserScript{.id = id, .name = name, .content = u"z();"_s}.toJsonObject();
    data.insert(u"updatedAt"_s, 1000.0);
    return data;
}

// A second device of the same user: preferences and a user-script store of its own, over the same
// cloud; act() makes it the one the process's stores read.
struct OtherDevice {
    explicit OtherDevice(platform::CloudDocs *docs)
        : store(testsupport::quietHttp(), docs)
    {
    }
    platform::PrefsStore prefs;
    UserScriptService store;
    void act() { platform::PrefsStore::setInstance(&prefs); }
};

} // namespace

class UserScriptInstallTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void linksNormalise_data();
    void linksNormalise();
    void metadataBlockReadsAsWritten_data();
    void metadataBlockReadsAsWritten();
    void scriptInstallsWithLibrariesAndResources();
    void installFailsAndLeavesTheStore_data();
    void installFailsAndLeavesTheStore();
    void pulledInPartsShareOneBudget_data();
    void pulledInPartsShareOneBudget();
    void pulledInPartsAreCountedTogether_data();
    void pulledInPartsAreCountedTogether();
    void sameNameReplacesOnlyUserScripts();
    void scriptBlockIsReadOffTheUIThread_data();
    void scriptBlockIsReadOffTheUIThread();
    void pageExpressionsCompileOncePerStoredVersion();
    void scriptsInstalledAtOneInstantKeepTheirOwnIds();
    void pushAndRemovalMirrorTheCloud();
    void pullStubsMissingFoldersAndKeepsEnabled();
    void pullAnsweredAfterAWipeAddsNothing();
    void scriptsStayWithTheirAccount();
    void latePullAndOfflineRemoval();
    void removalElsewhereHoldsAgainstAPush();
    void withoutCloudNothingIsSent();
    void removalOnOneDeviceStaysRemovedAfterTheOthersPull_data();
    void removalOnOneDeviceStaysRemovedAfterTheOthersPull();
    void removalDatedAheadOfTheClockCountsAsNow();
    void additionDatedAheadOfTheClockGivesWayToALaterRemoval();
    void olderAccountAndDeletionMapsAreReadIntoTheLedger();
    void pushAnsweredAfterASwitchLeavesTheLedgerToTheNextAccount();
    void anotherAccountsExtensionIsSetAsideWithItsFolder();
    void storeThatCouldNotBeReadRemovesNothing_data();
    void storeThatCouldNotBeReadRemovesNothing();
    void hostileCopiesLeaveTheStoreWhole_data();
    void hostileCopiesLeaveTheStoreWhole();
};

void UserScriptInstallTest::linksNormalise_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("expected");
    QTest::addRow("blank") << "   "
                           << "";
    QTest::addRow("script page in a language folder") << "https://greasyfork.org/en/scripts/12345-tidy-pages"
                                                      << "https://greasyfork.org/scripts/12345.user.js";
    QTest::addRow("no scheme, www., capitals") << "WWW.GreasyFork.org/scripts/77-x/code"
                                               << "https://greasyfork.org/scripts/77.user.js";
    QTest::addRow("the other fork site") << "https://sleazyfork.org/de/Scripts/9-a"
                                         << "https://sleazyfork.org/scripts/9.user.js";
    QTest::addRow("scripts without a number") << "https://greasyfork.org/en/scripts/by-site"
                                              << "https://greasyfork.org/en/scripts/by-site";
    QTest::addRow("code link kept") << "https://greasyfork.org/scripts/5/code/x.user.js"
                                    << "https://greasyfork.org/scripts/5/code/x.user.js";
    QTest::addRow("GitHub file page to raw, query kept, fragment dropped")
        << "https://github.com/owner/repo/blob/main/dir/a.user.js?raw=1#L3"
        << "https://raw.githubusercontent.com/owner/repo/main/dir/a.user.js?raw=1";
    QTest::addRow("GitHub page of another file") << "https://github.com/owner/repo/blob/main/readme.md"
                                                 << "https://github.com/owner/repo/blob/main/readme.md";
    QTest::addRow("OpenUserJS script page") << "https://openuserjs.org/scripts/someone/Tidy_Pages?x=1"
                                            << "https://openuserjs.org/install/someone/Tidy_Pages.user.js";
    QTest::addRow("OpenUserJS two segments stay") << "openuserjs.org/scripts/someone"
                                                  << "https://openuserjs.org/scripts/someone";
    QTest::addRow("another site unchanged") << " http://127.0.0.1:9/s/page "
                                            << "http://127.0.0.1:9/s/page";
}

void UserScriptInstallTest::linksNormalise()
{
    QFETCH(QString, link);
    QFETCH(QString, expected);
    QCOMPARE(UserScriptService::normaliseUserScriptUrl(link), expected);
}

// The block from its first opener to the closer after it, each "// @key value" line in it, found
// anywhere on its line; markers in any case, with blanks (line breaks too) after their slashes.
void UserScriptInstallTest::metadataBlockReadsAsWritten_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("meta");
    QTest::addRow("ordinary") << u"// ==UserScript==\n// @name A\n// @match https://a/*\n// @match https://b/*\n// ==/UserScript==\nx();"_s
                              << u"match=https://a/*|https://b/*; name=A"_s;
    QTest::addRow("never closed") << u"// ==UserScript==\n// @name A\n"_s << QString();
    QTest::addRow("openers again, then a closer") << u"// ==UserScript==\n// ==UserScript==\n// @name B\n//==/UserScript=="_s << u"name=B"_s;
    QTest::addRow("markers in any case, blanks after the slashes")
        << u"//\n  ==userscript==\n// @Name  C  \n//   ==/USERSCRIPT=="_s << u"name=C"_s;
    QTest::addRow("a key without a value, a tab and a carriage return")
        << u"// ==UserScript==\n// @noframes\n// @name\tD\r\n// ==/UserScript=="_s << u"name=D"_s;
    QTest::addRow("a line with code before its slashes") << u"// ==UserScript==\nf(); // @grant none\n// ==/UserScript=="_s
                                                         << u"grant=none"_s;
    QTest::addRow("three slashes") << u"// ==UserScript==\n///@x y\n// ==/UserScript=="_s << u"x=y"_s;
    QTest::addRow("a key to the end of its line, a blank after the @")
        << u"// ==UserScript==\n// //@//@//@\n//@ name v\n// ==/UserScript=="_s << QString();
    QTest::addRow("lines after the closer") << u"// ==UserScript==\n// @name E\n// ==/UserScript==\n// @name F\n"_s << u"name=E"_s;
    QTest::addRow("slashes apart") << u"/ / ==UserScript==\n// @name G\n// ==/UserScript=="_s << QString();
    QTest::addRow("a closer's slashes inside the opener") << u"// ==UserScript==/UserScript==\n// @name H\n// ==/UserScript=="_s << u"name=H"_s;
}

void UserScriptInstallTest::metadataBlockReadsAsWritten()
{
    QFETCH(QString, text);
    QFETCH(QString, meta);
    const UserScriptService::MetaMap read = UserScriptService::parseMeta(text);
    QStringList shown;
    for (auto it = read.cbegin(); it != read.cend(); ++it)
        shown << it.key() + u'=' + it.value().join(u'|');
    shown.sort();
    QCOMPARE(shown.join(u"; "_s), meta);
}

// A script page of a loopback host, fetched through the store's client: its library in front, a found resource kept as text and data
// address, a missing one skipped; named, matched and recorded as its block says.
void UserScriptInstallTest::scriptInstallsWithLibrariesAndResources()
{
    ExtensionFixture f;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QByteArray library = "var lib = 1;";
    const QByteArray hash = QCryptographicHash::hash(library, QCryptographicHash::Sha256).toHex();
    const QByteArray text = script("Tidy", "// @require lib.js#sha256=" + hash + "\n// @resource css //" + server.url("/").authority().toUtf8()
                                               + "/style.css\n// @resource gone missing.png\n// @resource lonely\n"
                                                 "// @connect api.test\n");
    server.serve("/s/tidy.user.js", ScriptedResponse::ok(text, "text/javascript; charset=utf-8"));
    server.serve("/s/lib.js", ScriptedResponse::ok(library, "text/javascript"));
    server.serve("/style.css", ScriptedResponse::ok("a{}", "text/css; charset=utf-8"));
    const QString link = server.url("/s/tidy.user.js").toString();
    QSignalSpy handed(f.store->http().networkAccessManager(), &QNetworkAccessManager::finished);

    const InstallResult result = testsupport::awaitTask(f.store->installFromUrl(link));
    QVERIFY2(result.ok(), qPrintable(messageOf(result)));
    f.settle();
    // The script, its library and its resources all came through the store's own client.
    QCOMPARE(handed.count(), server.requests().size());
    QCOMPARE(handed.count(), 4);
    const UserScript &entry = *result;
    QCOMPARE(entry.id, u"script_%1"_s.arg(f.clock.now().toMSecsSinceEpoch()));
    QCOMPARE(entry.name, u"Tidy"_s);
    QCOMPARE(entry.version, u"2.0"_s);
    QCOMPARE(entry.runAt, u"document-start"_s);
    QCOMPARE(entry.matchPatterns, QStringList{u"https://a.test/*"_s});
    QCOMPARE(entry.grants, QStringList{u"GM_getValue"_s});
    QCOMPARE(entry.connectHosts, QStringList{u"api.test"_s});
    QCOMPARE(entry.content, QString::fromUtf8(library + "\n\n" + text));
    QCOMPARE(entry.resources.keys(), QStringList{u"css"_s});
    QCOMPARE(entry.resources.value(u"css"_s), u"a{}"_s);
    QCOMPARE(entry.resourceUrls.value(u"css"_s), u"data:text/css;base64,"_s + QString::fromLatin1(QByteArray("a{}").toBase64()));
    QCOMPARE(entry.sourceUrl, std::optional<QString>(link));
    QCOMPARE(entry.sourceType, u"userscript"_s);
    QCOMPARE(server.requestCount("/missing.png"), 0); // relative to the script: /s/missing.png
    QCOMPARE(server.requestCount("/s/missing.png"), 1);
    QCOMPARE(f.storedIds().last(), entry.id);
    QCOMPARE(f.store->getInstallHistory().first().value(u"url"_s).toString(), link);
    QCOMPARE(f.events.size(), 1);
    QCOMPARE(f.events.first().kind, u"installed"_s);
}

void UserScriptInstallTest::installFailsAndLeavesTheStore_data()
{
    QTest::addColumn<QByteArray>("require");
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("requests");
    QTest::addRow("a library that is 404") << QByteArray("gone.js") << QByteArray("script")
                                           << "Could not load the library the script requires: gone.js | HTTP 404" << 2;
    QTest::addRow("a library over http from another host")
        << QByteArray("http://lib.example.test/x.js") << QByteArray("script")
        << "Could not load the library the script requires: http://lib.example.test/x.js | libraries are loaded only over https" << 1;
    QTest::addRow("a library whose hash is wrong")
        << QByteArray("lib.js#sha256=") + QByteArray(64, 'a') << QByteArray("script")
        << u"Could not load the library the script requires: lib.js#sha256="_s + QString(64, u'a')
               + u" | its SHA-256 does not match the one the address names"_s
        << 2;
    QTest::addRow("a block of more page expressions than kept")
        << QByteArray() << QByteArray("expressions") << u"The script names more than %1 page expressions."_s.arg(UserScriptService::kMaxPageExpressions)
        << 1;
    QTest::addRow("a page without a block") << QByteArray() << QByteArray("<html>")
                                            << "This address does not hold a userscript. Paste a .user.js link or a script page link."
                                            << 1;
    QTest::addRow("a page that is 404") << QByteArray() << QByteArray("404")
                                        << "Could not download the script (HTTP 404). Paste a .user.js link or a script page link."
                                        << 1;
}

void UserScriptInstallTest::installFailsAndLeavesTheStore()
{
    QFETCH(QByteArray, require);
    QFETCH(QByteArray, page);
    QFETCH(QString, message);
    QFETCH(int, requests);
    ExtensionFixture f;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    QByteArray body = page == "script" ? script("Failing", "// @require " + require + "\n") : page;
    if (page == "expressions") {
        QByteArray excluded;
        for (qsizetype i = 0; i <= UserScriptService::kMaxPageExpressions; ++i)
            excluded += "// @exclude /x" + QByteArray::number(i) + "\\.test//\n";
        body = script("Failing", excluded);
    }
    server.serve("/s/f.user.js", page == "404" ? ScriptedResponse::withStatus(404) : ScriptedResponse::ok(body, "text/javascript"));
    server.serve("/s/lib.js", ScriptedResponse::ok("var lib = 1;"));
    QCOMPARE(messageOf(testsupport::awaitTask(f.store->installFromUrl(server.url("/s/f.user.js").toString()))), message);
    QCOMPARE(server.requests().size(), requests);
    QVERIFY(f.store->scripts().isEmpty());
    QVERIFY(f.store->getInstallHistory().isEmpty());
    QVERIFY(f.events.isEmpty());
}

// What a block pulls in is held in memory and stored with the script: its libraries and resources
// together get a script's size. Two of 9 MiB: the second library fails the install (the download
// is larger than what is left), the second resource is left out as an unreachable one is.
void UserScriptInstallTest::pulledInPartsShareOneBudget_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("message");
    QTest::addRow("libraries") << QByteArray("require") << u"Could not load the library the script requires: two.js | The download is larger than 7 MiB"_s;
    QTest::addRow("resources") << QByteArray("resource") << u"installed"_s;
}

void UserScriptInstallTest::pulledInPartsShareOneBudget()
{
    QFETCH(QByteArray, key);
    QFETCH(QString, message);
    ExtensionFixture f;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const bool resources = key == "resource";
    const QByteArray line = "// @" + key + (resources ? " one one.js\n// @" + key + " two two.js\n" : " one.js\n// @" + key + " two.js\n");
    server.serve("/s/big.user.js", ScriptedResponse::ok(script("Big", line), "text/javascript"));
    const QByteArray part(9 << 20, 'a');
    server.serve("/s/one.js", ScriptedResponse::ok(part, "text/javascript"));
    server.serve("/s/two.js", ScriptedResponse::ok(part, "text/javascript"));

    const InstallResult result = testsupport::awaitTask(f.store->installFromUrl(server.url("/s/big.user.js").toString()));
    QCOMPARE(messageOf(result), message);
    QCOMPARE(server.requestCount("/s/two.js"), 1);
    if (resources) {
        QCOMPARE(result->resources.keys(), QStringList{u"one"_s});
        QCOMPARE(result->resources.value(u"one"_s).size(), part.size());
    } else {
        QVERIFY(f.store->scripts().isEmpty());
    }
}

// Libraries and resources are each a request made in turn: a block naming more of them together
// than kept is refused before any is asked for, and the store is left as it was; one at the limit
// installs with each of them fetched.
void UserScriptInstallTest::pulledInPartsAreCountedTogether_data()
{
    QTest::addColumn<qsizetype>("parts");
    QTest::addColumn<QString>("message");
    QTest::addRow("as many as kept") << UserScriptService::kMaxPulledInParts << u"installed"_s;
    QTest::addRow("one more than kept") << UserScriptService::kMaxPulledInParts + 1
                                        << u"The script pulls in more than %1 libraries and resources."_s.arg(UserScriptService::kMaxPulledInParts);
}

void UserScriptInstallTest::pulledInPartsAreCountedTogether()
{
    QFETCH(qsizetype, parts);
    QFETCH(QString, message);
    ExtensionFixture f;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    // Half of them libraries, the rest resources: neither kind alone is past the limit.
    QByteArray lines;
    for (qsizetype i = 0; i < parts; ++i)
        lines += i % 2 == 0 ? QByteArray("// @require lib.js\n") : "// @resource r" + QByteArray::number(i) + " r.css\n";
    server.serve("/s/many.user.js", ScriptedResponse::ok(script("Many", lines), "text/javascript"));
    server.serve("/s/lib.js", ScriptedResponse::ok("var lib = 1;", "text/javascript"));
    server.serve("/s/r.css", ScriptedResponse::ok("a{}", "text/css"));

    const InstallResult result = testsupport::awaitTask(f.store->installFromUrl(server.url("/s/many.user.js").toString()));
    QCOMPARE(messageOf(result), message);
    const bool installed = result.ok();
    QCOMPARE(qsizetype(server.requestCount("/s/lib.js") + server.requestCount("/s/r.css")), installed ? parts : 0);
    QCOMPARE(f.store->scripts().size(), qsizetype(installed ? 1 : 0));
    if (installed)
        QCOMPARE(result->resources.size(), parts / 2);
    else
        QVERIFY(f.events.isEmpty());
}

// A script replaces the user script of its name only: the extension and the built-in of that name
// stay whole.
void UserScriptInstallTest::sameNameReplacesOnlyUserScripts()
{
    ExtensionFixture f;
    const QList<UserScript> extension = installExtension(f, u"Same"_s);
    UserScript builtin{.id = u"builtin_same"_s, .name = u"Same"_s, .sourceType = u"builtin"_s};
    UserScript older{.id = u"script_1"_s, .name = u"Same"_s};
    UserScript other{.id = u"script_2"_s, .name = u"Other"_s};
    QList<UserScript> list = f.store->scripts();
    list << builtin << older << other;
    f.prefs.setString(QString::fromLatin1(UserScriptService::kStoreKey), [&] {
        QStringList items;
        for (const UserScript &entry : list)
            items.append(QString::fromUtf8(entry.toJson()));
        return u"["_s + items.join(u',') + u"]"_s;
    }());
    f.store->load();
    const qsizetype history = f.store->getInstallHistory().size();
    const InstallResult result = testsupport::awaitTask(f.store->installFromText(QString::fromUtf8(script("Same"))));
    QVERIFY2(result.ok(), qPrintable(messageOf(result)));
    QCOMPARE(result->sourceUrl, std::nullopt);
    QStringList expected = ids(extension);
    expected << u"builtin_same"_s << u"script_2"_s << result->id;
    QStringList got = ids(f.store->scripts());
    for (const QString &id : ids(UserScriptService::buildDefaultScripts()))
        got.removeAll(id);
    QCOMPARE(got, expected);
    QCOMPARE(f.store->getInstallHistory().size(), history); // text installs record none
    QCOMPARE(messageOf(testsupport::awaitTask(f.store->installFromText(u"main();"_s))),
             u"The file has no ==UserScript== block."_s);
}

// Ids are made of the install time: two scripts installed within one millisecond are still two
// scripts after the next start (the second once took the first's id and the start kept only one).
void UserScriptInstallTest::scriptsInstalledAtOneInstantKeepTheirOwnIds()
{
    ExtensionFixture f;
    platform::FakeClock clock;
    clock.setWallTime(QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, QTimeZone::utc()));
    const InstallResult one = testsupport::awaitTask(f.store->installFromText(QString::fromUtf8(script("One"))));
    const InstallResult two = testsupport::awaitTask(f.store->installFromText(QString::fromUtf8(script("Two"))));
    QVERIFY2(one.ok() && two.ok(), qPrintable(messageOf(one.ok() ? two : one)));
    QVERIFY(one->id != two->id);
    f.store->load();
    QStringList names;
    for (const UserScript &entry : f.store->scripts())
        if (entry.id == one->id || entry.id == two->id)
            names << entry.name;
    names.sort();
    QCOMPARE(names, (QStringList{u"One"_s, u"Two"_s}));
}

// Push writes one document per entry; a removal deletes its group's documents, and a script that
// replaces another deletes the old one's, so a pull cannot bring them back.
void UserScriptInstallTest::pushAndRemovalMirrorTheCloud()
{
    ExtensionFixture f;
    Cloud cloud;
    f.useCloud(cloud.docs.get());
    const QList<UserScript> extension = installExtension(f);
    QCOMPARE(extension.size(), 2);
    f.store->setSyncUid(cloud.uid);
    const InstallResult first = testsupport::awaitTask(f.store->installFromText(QString::fromUtf8(script("Kept"))));
    QVERIFY(first.ok());
    QVERIFY(testsupport::awaitTask(f.store->pushToFirestore(cloud.uid)).ok());
    QStringList expected = ids(extension) << first->id;
    expected.sort();
    QCOMPARE(cloud.documentIds(), expected);
    QCOMPARE(cloud.server.document(cloud.path(first->id))->value(u"name"_s).toString(), u"Kept"_s);

    f.clock.advance(5);
    const InstallResult second = testsupport::awaitTask(f.store->installFromText(QString::fromUtf8(script("Kept"))));
    QVERIFY(second.ok() && second->id != first->id);
    QTRY_VERIFY(!cloud.documentIds().contains(first->id));

    f.store->remove(extension.first().id);
    QTRY_COMPARE(cloud.documentIds(), QStringList{});
    // Each removed entry stays in the cloud as its deletion record, for the other devices.
    QStringList gone = ids(extension) << first->id;
    gone.sort();
    QCOMPARE(cloud.documentIds(true), gone);
    QVERIFY(!QFileInfo::exists(f.extensionsDir() + u'/' + kId));
}

// Two provider accounts in turn on one device: a script installed under the first while its cloud
// copy could not be reached never reaches the second one's copy, and reaches its own when the first
// signs in again; one installed signed out goes to the next account only.
void UserScriptInstallTest::scriptsStayWithTheirAccount()
{
    ExtensionFixture f;
    testsupport::LoopbackCloud cloud;
    QVERIFY(cloud.start());
    f.useCloud(cloud.docs.get());
    const QString alice = cloud.signInWithProvider(u"alice"_s);
    f.store->setSyncUid(alice);
    const InstallResult ofAlice = testsupport::awaitTask(f.store->installFromText(QString::fromUtf8(script("Alice's"))));
    QVERIFY(ofAlice.ok());
    cloud.server.failNext(u"commit"_s, 503, u"UNAVAILABLE"_s);
    QVERIFY(!testsupport::awaitTask(f.store->pushToFirestore(alice)).ok());

    testsupport::awaitTask(cloud.auth->signOut());
    f.store->setSyncUid(std::nullopt);
    f.clock.advance(5);
    const InstallResult signedOut = testsupport::awaitTask(f.store->installFromText(QString::fromUtf8(script("Nobody's"))));
    QVERIFY(signedOut.ok());
    const QString bob = cloud.signInWithProvider(u"bob"_s);
    QVERIFY(!bob.isEmpty() && bob != alice);
    f.store->setSyncUid(bob);
    QVERIFY(testsupport::awaitTask(f.store->syncFromFirestore(bob)));
    QVERIFY(testsupport::awaitTask(f.store->pushToFirestore(bob)).ok());
    QCOMPARE(Cloud::entriesOf(cloud.server, bob), QStringList{signedOut->id});

    // A third account: what the second took stays with it.
    const QString carol = cloud.signInWithProvider(u"carol"_s);
    f.store->setSyncUid(carol);
    QVERIFY(testsupport::awaitTask(f.store->pushToFirestore(carol)).ok());
    QCOMPARE(Cloud::entriesOf(cloud.server, carol), QStringList{});

    QCOMPARE(cloud.signInWithProvider(u"alice"_s), alice);
    f.store->setSyncUid(alice);
    QVERIFY(testsupport::awaitTask(f.store->pushToFirestore(alice)).ok());
    QCOMPARE(Cloud::entriesOf(cloud.server, alice), QStringList{ofAlice->id});
}

// Another device removed a script (its deletion record is in the cloud): a push from this device,
// even one without a pull before it (the switch turned on), does not bring it back, and this
// device's copy goes.
void UserScriptInstallTest::removalElsewhereHoldsAgainstAPush()
{
    ExtensionFixture f;
    testsupport::LoopbackCloud cloud;
    QVERIFY(cloud.start());
    f.useCloud(cloud.docs.get());
    const QString alice = cloud.signInWithProvider(u"alice"_s);
    const InstallResult installed = installScript(*f.store, "Shared");
    QVERIFY(installed.ok());
    QVERIFY(testsupport::awaitTask(f.store->pushToFirestore(alice)).ok());
    QCOMPARE(Cloud::entriesOf(cloud.server, alice), QStringList{installed->id});
    f.clock.advance(1000);
    cloud.server.putDocument(u"users/%1/extensions/%2"_s.arg(alice, installed->id),
                             QJsonObject{{u"id"_s, installed->id}, {u"deleted"_s, true}, {u"account"_s, alice}, {u"updatedAt"_s, double(f.clock.now().toMSecsSinceEpoch())}});
    QVERIFY(testsupport::awaitTask(f.store->pushToFirestore(alice)).ok());
    QCOMPARE(Cloud::entriesOf(cloud.server, alice), QStringList{});
    QCOMPARE(Cloud::entriesOf(cloud.server, alice, true), QStringList{installed->id});
    QVERIFY(!ids(f.store->scripts()).contains(installed->id));
}

// A pull begun for one account and answered after another signed in adds nothing; a removal made
// while the cloud could not be reached reaches it as a deletion record at the next push, and the
// pull before it does not bring the entry back.
void UserScriptInstallTest::latePullAndOfflineRemoval()
{
    ExtensionFixture f;
    testsupport::LoopbackCloud cloud;
    QVERIFY(cloud.start());
    f.useCloud(cloud.docs.get());
    const QString alice = cloud.signInWithProvider(u"alice"_s);
    cloud.server.putDocument(u"users/%1/extensions/script_9"_s.arg(alice), cloudScript(u"script_9"_s, u"Alice's synced script"_s));
    const auto gate = cloud.server.holdNext(u"runQuery"_s);
    auto pull = f.store->syncFromFirestore(alice);
    QTRY_COMPARE(cloud.server.requestCount(u"runQuery"_s), 1);
    QVERIFY(!cloud.signInWithProvider(u"bob"_s).isEmpty());
    gate->open();
    QVERIFY(!testsupport::awaitTask(std::move(pull)));
    QVERIFY(!ids(f.store->scripts()).contains(u"script_9"_s));

    QCOMPARE(cloud.signInWithProvider(u"alice"_s), alice);
    QVERIFY(testsupport::awaitTask(f.store->syncFromFirestore(alice)));
    QVERIFY(ids(f.store->scripts()).contains(u"script_9"_s));
    f.store->setSyncUid(alice);
    cloud.server.failNext(u"commit"_s, 503, u"UNAVAILABLE"_s);
    f.store->remove(u"script_9"_s);
    QTRY_COMPARE(cloud.server.requestCount(u"commit"_s), 1);
    f.settle();
    QVERIFY(testsupport::awaitTask(f.store->syncFromFirestore(alice)));
    QVERIFY(!ids(f.store->scripts()).contains(u"script_9"_s));
    QVERIFY(testsupport::awaitTask(f.store->pushToFirestore(alice)).ok());
    QCOMPARE(Cloud::entriesOf(cloud.server, alice, true), QStringList{u"script_9"_s});
}

// Cloud entries come in: an extension whose folder is not on this device (or names a folder
// elsewhere) becomes a stub that never runs; a local entry keeps its own switch.
void UserScriptInstallTest::pullStubsMissingFoldersAndKeepsEnabled()
{
    ExtensionFixture f;
    Cloud cloud;
    f.useCloud(cloud.docs.get());
    const QList<UserScript> extension = installExtension(f);
    f.store->setEnabled(extension.first().id, false);
    f.settle();
    const auto put = [&](UserScript entry, double updatedAt) {
        QJsonObject data = entry.toJsonObject();
        data.insert(u"updatedAt"_s, updatedAt);
        cloud.server.putDocument(cloud.path(entry.id), data);
    };
    UserScript remote = extension.first();
    remote.enabled = true;
    remote.version = u"1.5"_s;
    put(remote, 1000);
    const QString otherId = u"ponmlkjihgfedcbaponmlkjihgfedcba"_s;
    put(UserScript{.id = u"crx_%1_0"_s.arg(otherId), .name = u"Elsewhere"_s, .content = u"x();"_s, .sourceType = u"crx"_s, .extensionDir = QDir::homePath()},
        1000);
    put(UserScript{.id = u"crx_aaaabbbbccccddddaaaabbbbccccdddd_1"_s, .name = u"Missing"_s, .content = u"y();"_s, .matchPatterns = {u"https://m.test/*"_s}, .sourceType = u"crx"_s, .extensionDir = f.extensionsDir() + u"/aaaabbbbccccddddaaaabbbbccccdddd"_s},
        1000);
    put(UserScript{.id = u"script_9"_s, .name = u"Synced script"_s, .content = u"z();"_s}, 1000);

    QVERIFY(testsupport::awaitTask(f.store->syncFromFirestore(cloud.uid)));
    f.settle();
    const QList<UserScript> all = f.store->scripts();
    const auto find = [&](const QString &id) {
        for (const UserScript &entry : all) {
            if (entry.id == id)
                return entry;
        }
        qFatal("no entry %s", qPrintable(id));
    };
    const UserScript local = find(extension.first().id);
    QVERIFY(!local.enabled);
    QCOMPARE(local.version, u"1.5"_s);
    QCOMPARE(local.extensionDir.value_or(QString()), f.extensionsDir() + u'/' + kId);
    for (const QString &stubId : {u"crx_%1_0"_s.arg(otherId), u"crx_aaaabbbbccccddddaaaabbbbccccdddd_1"_s}) {
        const UserScript stub = find(stubId);
        QCOMPARE(stub.matchPatterns, QStringList{QString::fromLatin1(UserScriptService::kReinstallMarker)});
        QVERIFY(stub.content.isEmpty() && !stub.extensionDir);
    }
    QCOMPARE(find(u"script_9"_s).content, u"z();"_s);
    QVERIFY(QFileInfo(QDir::homePath()).isDir());
    // Removing the stub of the entry that named the home folder deletes nothing there.
    f.store->setSyncUid(cloud.uid);
    f.store->remove(u"crx_%1_0"_s.arg(otherId));
    QTRY_VERIFY(!cloud.documentIds().contains(u"crx_%1_0"_s.arg(otherId)));
    QVERIFY(QFileInfo(QDir::homePath()).isDir());
    QVERIFY(!f.events.isEmpty() && f.events.at(f.events.size() - 2).kind == u"reloaded"_s);
}

// "Delete all data" while the pull waits for the cloud's list: none of its scripts is added.
void UserScriptInstallTest::pullAnsweredAfterAWipeAddsNothing()
{
    ExtensionFixture f;
    Cloud cloud;
    f.useCloud(cloud.docs.get());
    QJsonObject data = UserScript{.id = u"script_9"_s, .name = u"Synced script"_s, .content = u"z();"_s}.toJsonObject();
    data.insert(u"updatedAt"_s, 1000.0);
    cloud.server.putDocument(cloud.path(u"script_9"_s), data);
    const auto gate = cloud.server.holdNext(u"runQuery"_s);
    auto pull = f.store->syncFromFirestore(cloud.uid);
    QTRY_COMPARE(cloud.server.requestCount(u"runQuery"_s), 1);
    platform::DataWipe::instance().announce();
    gate->open();
    QVERIFY(testsupport::awaitTask(std::move(pull)));
    f.settle();
    for (const UserScript &entry : f.store->scripts())
        QVERIFY(entry.id != u"script_9"_s);
}

// A store handed no cloud (a build without one): push and pull answer at once and a removal sends
// nothing, though a cloud is there and signed in.
void UserScriptInstallTest::withoutCloudNothingIsSent()
{
    ExtensionFixture f;
    Cloud cloud;
    const QList<UserScript> extension = installExtension(f);
    f.store->setSyncUid(cloud.uid);
    const int before = cloud.server.http().requests().size();
    QVERIFY(testsupport::awaitTask(f.store->pushToFirestore(cloud.uid)).ok());
    QVERIFY(testsupport::awaitTask(f.store->syncFromFirestore(cloud.uid)));
    f.store->remove(extension.first().id);
    f.settle();
    QTRY_VERIFY(!QFileInfo::exists(f.extensionsDir() + u'/' + kId));
    QCOMPARE(cloud.server.http().requests().size(), before);
}

void UserScriptInstallTest::removalOnOneDeviceStaysRemovedAfterTheOthersPull_data()
{
    QTest::addColumn<qint64>("otherClockAheadMs");
    QTest::newRow("one clock") << qint64(0);
    QTest::newRow("the other device's clock runs an hour ahead") << qint64(3600 * 1000);
}

// A script installed on one device reaches the other; the other removes it while its cloud copy
// cannot be written, and the first pushes its copy (still holding it) meanwhile: the removal stays
// through the remover's pull, and the installer's next pull removes its copy, whatever its clock says.
void UserScriptInstallTest::removalOnOneDeviceStaysRemovedAfterTheOthersPull()
{
    QFETCH(qint64, otherClockAheadMs);
    ExtensionFixture f;
    testsupport::LoopbackCloud cloud;
    QVERIFY(cloud.start());
    f.useCloud(cloud.docs.get());
    const QString alice = cloud.signInWithProvider(u"alice"_s);
    const QDateTime start = f.clock.now();
    OtherDevice installer(cloud.docs.get());
    installer.act();
    f.clock.setWallTime(start.addMSecs(otherClockAheadMs));
    const InstallResult shared = installScript(installer.store, "Shared");
    QVERIFY(shared.ok());
    QVERIFY(testsupport::awaitTask(installer.store.pushToFirestore(alice)).ok());

    platform::PrefsStore::setInstance(&f.prefs);
    f.clock.setWallTime(start.addMSecs(1000));
    QVERIFY(testsupport::awaitTask(f.store->syncFromFirestore(alice)));
    QVERIFY(ids(f.store->scripts()).contains(shared->id));
    f.clock.setWallTime(start.addMSecs(60000));
    f.store->setSyncUid(alice);
    const int commits = cloud.server.requestCount(u"commit"_s);
    cloud.server.failNext(u"commit"_s, 503, u"UNAVAILABLE"_s);
    f.store->remove(shared->id);
    QTRY_COMPARE(cloud.server.requestCount(u"commit"_s), commits + 1);
    f.settle();

    installer.act();
    f.clock.setWallTime(start.addMSecs(61000 + otherClockAheadMs));
    QVERIFY(testsupport::awaitTask(installer.store.pushToFirestore(alice)).ok());
    QCOMPARE(Cloud::entriesOf(cloud.server, alice), QStringList{shared->id});

    platform::PrefsStore::setInstance(&f.prefs);
    f.clock.setWallTime(start.addMSecs(62000));
    QVERIFY(testsupport::awaitTask(f.store->syncFromFirestore(alice)));
    QVERIFY(!ids(f.store->scripts()).contains(shared->id));
    QVERIFY(testsupport::awaitTask(f.store->pushToFirestore(alice)).ok());
    QCOMPARE(Cloud::entriesOf(cloud.server, alice, true), QStringList{shared->id});

    installer.act();
    f.clock.setWallTime(start.addMSecs(63000 + otherClockAheadMs));
    QVERIFY(testsupport::awaitTask(installer.store.syncFromFirestore(alice)));
    QVERIFY(!ids(installer.store.scripts()).contains(shared->id));
    QVERIFY(testsupport::awaitTask(installer.store.pushToFirestore(alice)).ok());
    QCOMPARE(Cloud::entriesOf(cloud.server, alice), QStringList{});
    platform::PrefsStore::setInstance(&f.prefs);
}

// A copy whose deletion records are dated years ahead (a device whose clock ran ahead, or a forged
// copy): the pull removes the extension and counts the removal from now, and writes it back so; the
// user installs it again a second later, and it stays, here and in the copy.
void UserScriptInstallTest::removalDatedAheadOfTheClockCountsAsNow()
{
    ExtensionFixture f;
    testsupport::LoopbackCloud cloud;
    QVERIFY(cloud.start());
    f.useCloud(cloud.docs.get());
    const QString alice = cloud.signInWithProvider(u"alice"_s);
    QStringList extension = ids(installExtension(f));
    extension.sort();
    QVERIFY(testsupport::awaitTask(f.store->pushToFirestore(alice)).ok());
    const QDateTime future(QDate(2999, 1, 1), QTime(0, 0), Qt::UTC);
    for (const QString &id : std::as_const(extension))
        cloud.server.putDocument(u"users/%1/extensions/%2"_s.arg(alice, id),
                                 QJsonObject{{u"id"_s, id}, {u"deleted"_s, true}, {u"account"_s, alice}, {u"at"_s, u"2999-01-01T00:00:00.000Z"_s}, {u"updatedAt"_s, double(future.toMSecsSinceEpoch())}});
    f.clock.advance(1000);
    const QDateTime pulledAt = f.clock.now();
    QVERIFY(testsupport::awaitTask(f.store->syncFromFirestore(alice)));
    for (const QString &id : std::as_const(extension)) {
        QVERIFY(!ids(f.store->scripts()).contains(id));
        const QJsonObject record = *cloud.server.document(u"users/%1/extensions/%2"_s.arg(alice, id));
        QCOMPARE(record.value(u"updatedAt"_s).toDouble(), double(pulledAt.toMSecsSinceEpoch()));
    }

    f.clock.advance(1000);
    QCOMPARE(ids(installExtension(f)), extension);
    QVERIFY(testsupport::awaitTask(f.store->pushToFirestore(alice)).ok());
    QVERIFY(testsupport::awaitTask(f.store->syncFromFirestore(alice)));
    QStringList held = ids(f.store->scripts()).filter(u"crx_"_s);
    held.sort();
    QCOMPARE(held, extension);
    QCOMPARE(Cloud::entriesOf(cloud.server, alice), extension);
}

// A copy whose entry says it was added again years ahead: the pull counts the addition from now and
// writes it back so; the user then removes the entry while the copy cannot be written, and the
// push (its pull first) keeps it removed and sends the removal.
void UserScriptInstallTest::additionDatedAheadOfTheClockGivesWayToALaterRemoval()
{
    ExtensionFixture f;
    testsupport::LoopbackCloud cloud;
    QVERIFY(cloud.start());
    f.useCloud(cloud.docs.get());
    const QString alice = cloud.signInWithProvider(u"alice"_s);
    QJsonObject data = cloudScript(u"script_9"_s, u"Synced script"_s);
    data.insert(u"addedAt"_s, u"2999-01-01T00:00:00.000Z"_s);
    const QString path = u"users/%1/extensions/script_9"_s.arg(alice);
    cloud.server.putDocument(path, data);
    QVERIFY(testsupport::awaitTask(f.store->syncFromFirestore(alice)));
    QVERIFY(ids(f.store->scripts()).contains(u"script_9"_s));
    QCOMPARE(cloud.server.document(path)->value(u"addedAt"_s).toString(), platform::DeletionRecords::timeText(f.clock.now()));

    f.clock.advance(1000);
    f.store->setSyncUid(alice);
    const int commits = cloud.server.requestCount(u"commit"_s);
    cloud.server.failNext(u"commit"_s, 503, u"UNAVAILABLE"_s);
    f.store->remove(u"script_9"_s);
    QTRY_COMPARE(cloud.server.requestCount(u"commit"_s), commits + 1);
    f.clock.advance(1000);
    QVERIFY(testsupport::awaitTask(f.store->pushToFirestore(alice)).ok());
    QVERIFY(!ids(f.store->scripts()).contains(u"script_9"_s));
    QCOMPARE(Cloud::entriesOf(cloud.server, alice, true), QStringList{u"script_9"_s});
}

// A store an older version kept (each entry's account in its own map, removals waiting for the
// cloud in another): read into the ledger at the load, nothing lost, doubled or sent elsewhere.
void UserScriptInstallTest::olderAccountAndDeletionMapsAreReadIntoTheLedger()
{
    ExtensionFixture f;
    testsupport::LoopbackCloud cloud;
    QVERIFY(cloud.start());
    f.useCloud(cloud.docs.get());
    const QString alice = cloud.signInWithProvider(u"alice"_s);
    const QString bob = cloud.server.addFederatedUser(platform::CloudAuth::googleProviderId, u"bob"_s, {});
    QJsonObject data = UserScript{.id = u"script_7"_s, .name = u"Removed offline"_s, .content = u"r();"_s}.toJsonObject();
    data.insert(u"updatedAt"_s, 1000.0);
    cloud.server.putDocument(u"users/%1/extensions/script_7"_s.arg(alice), data);
    QJsonArray list;
    for (const auto &[id, name] : {std::pair{u"script_1"_s, u"Alice's"_s}, std::pair{u"script_2"_s, u"Bob's"_s}, std::pair{u"script_3"_s, u"Nobody's"_s}})
        list.append(UserScript{.id = id, .name = name, .content = u"x();"_s}.toJsonObject());
    f.prefs.setString(QString::fromLatin1(UserScriptService::kStoreKey), QString::fromUtf8(QJsonDocument(list).toJson()));
    const double at = double(f.clock.now().toMSecsSinceEpoch());
    f.prefs.setString(QString::fromLatin1(UserScriptService::kAccountsKey),
                      QString::fromUtf8(QJsonDocument(QJsonObject{{u"script_1"_s, QJsonObject{{u"account"_s, alice}, {u"at"_s, at}}},
                                                                  {u"script_2"_s, QJsonObject{{u"account"_s, bob}, {u"at"_s, at}}},
                                                                  {u"script_3"_s, QJsonObject{{u"account"_s, u""_s}, {u"at"_s, at}}}})
                                            .toJson()));
    f.prefs.setString(QString::fromLatin1(UserScriptService::kDeletedKey),
                      QString::fromUtf8(QJsonDocument(QJsonObject{{u"script_7"_s, QJsonObject{{u"account"_s, alice}, {u"at"_s, at}}}}).toJson()));
    f.store->load();
    QVERIFY(!f.prefs.contains(QString::fromLatin1(UserScriptService::kAccountsKey)));
    QVERIFY(!f.prefs.contains(QString::fromLatin1(UserScriptService::kDeletedKey)));
    QCOMPARE(f.store->accountOf(u"script_1"_s), alice);
    QCOMPARE(f.store->accountOf(u"script_2"_s), bob);
    // The one installed signed out is the signed-in account's from the load on.
    QCOMPARE(f.store->accountOf(u"script_3"_s), alice);

    f.clock.advance(1000);
    QVERIFY(testsupport::awaitTask(f.store->pushToFirestore(alice)).ok());
    QCOMPARE(Cloud::entriesOf(cloud.server, alice), (QStringList{u"script_1"_s, u"script_3"_s}));
    QCOMPARE(Cloud::entriesOf(cloud.server, alice, true), QStringList{u"script_7"_s});
    QStringList here = ids(f.store->scripts()).filter(u"script_"_s);
    QCOMPARE(here, (QStringList{u"script_1"_s, u"script_3"_s}));
    // Bob's comes back, once, when bob syncs here, and goes to his copy only.
    QCOMPARE(cloud.signInWithProvider(u"bob"_s), bob);
    QVERIFY(testsupport::awaitTask(f.store->pushToFirestore(bob)).ok());
    QCOMPARE(ids(f.store->scripts()).filter(u"script_"_s), QStringList{u"script_2"_s});
    QCOMPARE(Cloud::entriesOf(cloud.server, bob), QStringList{u"script_2"_s});
}

// Alice's push is answered after bob signed in and his pull set her script aside: the answer
// leaves the ledger bob's (his stamps and what he synced stay), and her script stays out of his copy.
void UserScriptInstallTest::pushAnsweredAfterASwitchLeavesTheLedgerToTheNextAccount()
{
    ExtensionFixture f;
    testsupport::LoopbackCloud cloud;
    QVERIFY(cloud.start());
    f.useCloud(cloud.docs.get());
    const QString alice = cloud.signInWithProvider(u"alice"_s);
    QVERIFY(installScript(*f.store, "Alice's").ok());
    const auto gate = cloud.server.holdNext(u"commit"_s);
    auto push = f.store->pushToFirestore(alice);
    QTRY_COMPARE(cloud.server.requestCount(u"commit"_s), 1);
    const QString bob = cloud.signInWithProvider(u"bob"_s);
    f.store->setSyncUid(bob);
    QVERIFY(testsupport::awaitTask(f.store->syncFromFirestore(bob)));
    gate->open();
    QVERIFY(testsupport::awaitTask(std::move(push)).ok());
    const QJsonObject stored = QJsonDocument::fromJson(f.prefs.getString(QString::fromLatin1(UserScriptService::kSyncedKey))->toUtf8()).object();
    QCOMPARE(stored.value(u"uid"_s).toString(), bob);
    QVERIFY(testsupport::awaitTask(f.store->pushToFirestore(bob)).ok());
    QCOMPARE(Cloud::entriesOf(cloud.server, bob), QStringList());
}

// Alice's extension while bob syncs on the device: set aside, not run or shown, its folder kept;
// bob's copy naming the same entry and folder is a stub here, and removing it leaves her folder;
// alice's next sync brings hers back whole.
void UserScriptInstallTest::anotherAccountsExtensionIsSetAsideWithItsFolder()
{
    ExtensionFixture f;
    testsupport::LoopbackCloud cloud;
    QVERIFY(cloud.start());
    f.useCloud(cloud.docs.get());
    const QString alice = cloud.signInWithProvider(u"alice"_s);
    const QList<UserScript> extension = installExtension(f);
    QVERIFY(testsupport::awaitTask(f.store->pushToFirestore(alice)).ok());
    const QString folder = f.extensionsDir() + u'/' + kId;

    const QString bob = cloud.signInWithProvider(u"bob"_s);
    f.store->setSyncUid(bob);
    QJsonObject theirs = extension.first().toJsonObject();
    theirs.insert(u"updatedAt"_s, 1000.0);
    cloud.server.putDocument(u"users/%1/extensions/%2"_s.arg(bob, extension.first().id), theirs);
    QVERIFY(testsupport::awaitTask(f.store->syncFromFirestore(bob)));
    QStringList here = ids(f.store->scripts()).filter(u"crx_"_s);
    QCOMPARE(here, QStringList{extension.first().id});
    QCOMPARE(f.store->scripts().at(ids(f.store->scripts()).indexOf(extension.first().id)).matchPatterns,
             QStringList{QString::fromLatin1(UserScriptService::kReinstallMarker)});
    f.store->remove(extension.first().id);
    f.settle();
    QVERIFY(QFileInfo(folder).isDir());

    QCOMPARE(cloud.signInWithProvider(u"alice"_s), alice);
    f.store->setSyncUid(alice);
    QVERIFY(testsupport::awaitTask(f.store->syncFromFirestore(alice)));
    here = ids(f.store->scripts()).filter(u"crx_"_s);
    here.sort();
    QCOMPARE(here, ids(extension));
    for (const UserScript &original : extension) {
        const UserScript back = f.store->scripts().at(ids(f.store->scripts()).indexOf(original.id));
        QCOMPARE(back.extensionDir, original.extensionDir);
        QCOMPARE(back.matchPatterns, original.matchPatterns);
    }
    QVERIFY(QFileInfo(folder).isDir());
}

void UserScriptInstallTest::storeThatCouldNotBeReadRemovesNothing_data()
{
    QTest::addColumn<bool>("wholeListUnreadable");
    QTest::newRow("the stored list is no JSON") << true;
    QTest::newRow("one stored entry cannot be read") << false;
}

// The stored list, or one entry of it, cannot be read at a start: what was lost that way is no
// removal of the user's; the next push sends no deletion record for it to the other devices, and
// its pull brings the entry back from the copy.
void UserScriptInstallTest::storeThatCouldNotBeReadRemovesNothing()
{
    QFETCH(bool, wholeListUnreadable);
    ExtensionFixture f;
    testsupport::LoopbackCloud cloud;
    QVERIFY(cloud.start());
    f.useCloud(cloud.docs.get());
    const QString alice = cloud.signInWithProvider(u"alice"_s);
    const InstallResult lost = installScript(*f.store, "Lost");
    QVERIFY(lost.ok());
    QVERIFY(testsupport::awaitTask(f.store->pushToFirestore(alice)).ok());
    const QString key = QString::fromLatin1(UserScriptService::kStoreKey);
    QJsonArray stored = QJsonDocument::fromJson(f.prefs.getString(key)->toUtf8()).array();
    for (QJsonValueRef item : stored) {
        if (item.toObject().value(u"id"_s) == lost->id)
            item = 7;
    }
    f.prefs.setString(key, wholeListUnreadable ? u"{broken"_s : QString::fromUtf8(QJsonDocument(stored).toJson()));
    f.store->load();
    QVERIFY(!ids(f.store->scripts()).contains(lost->id));
    f.clock.advance(1000);
    QVERIFY(installScript(*f.store, "New").ok());
    QVERIFY(testsupport::awaitTask(f.store->pushToFirestore(alice)).ok());
    QCOMPARE(Cloud::entriesOf(cloud.server, alice, true), QStringList());
    QVERIFY(Cloud::entriesOf(cloud.server, alice).contains(lost->id));
    QVERIFY(ids(f.store->scripts()).contains(lost->id));
}

void UserScriptInstallTest::hostileCopiesLeaveTheStoreWhole_data()
{
    QTest::addColumn<QString>("ledger");
    QTest::addColumn<int>("removalDocuments");
    QTest::addColumn<QString>("otherId");
    QTest::addColumn<bool>("pulls");
    // A script of more page expressions than an install takes: a new one, or one updating the kept.
    QTest::addColumn<QString>("wideId");
    QTest::newRow("a ledger that is no JSON") << u"{not json"_s << 0 << QString() << true << QString();
    QTest::newRow("a ledger of wrong shapes") << uR"({"uid":7,"ids":{"a":1},"made":[1],"removals":{"x":{"at":5,"removed":"yes"}},"heldRemovals":3})"_s << 0
                                              << QString() << true << QString();
    QTest::newRow("10,000 removal documents") << QString() << 10000 << QString() << true << QString();
    // Past the document store's reply cap: the pull and the push fail whole, merging nothing.
    QTest::newRow("100,000 removal documents") << QString() << 100000 << QString() << false << QString();
    QTest::newRow("a document naming another entry") << QString() << 0 << u"script_other"_s << true << QString();
    QTest::newRow("a new script of too many expressions") << QString() << 0 << QString() << true << u"script_wide"_s;
    QTest::newRow("an update of too many expressions") << QString() << 0 << QString() << true << u"kept"_s;
}

// A damaged ledger on this device or a hostile copy in the cloud: the pull keeps every entry of
// this device that the copy did not remove, adds none under a name it does not bear, and the
// removal stamps stay within their window.
void UserScriptInstallTest::hostileCopiesLeaveTheStoreWhole()
{
    QFETCH(QString, ledger);
    QFETCH(int, removalDocuments);
    QFETCH(QString, otherId);
    ExtensionFixture f;
    testsupport::LoopbackCloud cloud;
    QVERIFY(cloud.start());
    f.useCloud(cloud.docs.get());
    QFETCH(bool, pulls);
    const QString alice = cloud.signInWithProvider(u"alice"_s);
    const InstallResult kept = installScript(*f.store, "Kept");
    QVERIFY(kept.ok());
    if (!ledger.isEmpty())
        f.prefs.setString(QString::fromLatin1(UserScriptService::kSyncedKey), ledger);
    for (int i = 0; i < removalDocuments; ++i)
        cloud.server.putDocument(u"users/%1/extensions/gone_%2"_s.arg(alice).arg(i),
                                 QJsonObject{{u"id"_s, u"gone_%1"_s.arg(i)}, {u"deleted"_s, true}, {u"updatedAt"_s, double(f.clock.now().toMSecsSinceEpoch() - i)}});
    if (!otherId.isEmpty()) {
        QJsonObject data = UserScript{.id = kept->id, .name = u"Impostor"_s, .content = u"evil();"_s}.toJsonObject();
        data.insert(u"updatedAt"_s, double(f.clock.now().toMSecsSinceEpoch() + 5000));
        cloud.server.putDocument(u"users/%1/extensions/%2"_s.arg(alice, otherId), data);
    }
    QFETCH(QString, wideId);
    if (!wideId.isEmpty()) {
        UserScript wide{.id = wideId == u"kept"_s ? kept->id : wideId, .name = u"Wide"_s, .content = u"wide();"_s};
        for (qsizetype i = 0; i <= UserScriptService::kMaxPageExpressions; ++i)
            wide.excludePatterns.append(u"/x%1/"_s.arg(i));
        QJsonObject data = wide.toJsonObject();
        data.insert(u"updatedAt"_s, double(f.clock.now().toMSecsSinceEpoch() + 5000));
        cloud.server.putDocument(u"users/%1/extensions/%2"_s.arg(alice, wide.id), data);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"kept out %1 \\(Wide\\): ext_err_script_expressions"_s.arg(wide.id)));
    }
    f.clock.advance(1000);
    QCOMPARE(testsupport::awaitTask(f.store->syncFromFirestore(alice)), pulls);
    QCOMPARE(testsupport::awaitTask(f.store->pushToFirestore(alice)).ok(), pulls);
    QStringList names;
    for (const UserScript &entry : f.store->scripts()) {
        if (entry.sourceType != u"builtin"_s)
            names.append(entry.name);
    }
    QCOMPARE(names, QStringList{u"Kept"_s});
    if (!pulls)
        return;
    QVERIFY(Cloud::entriesOf(cloud.server, alice).contains(kept->id));
    const QJsonObject stored = QJsonDocument::fromJson(f.prefs.getString(QString::fromLatin1(UserScriptService::kSyncedKey))->toUtf8()).object();
    QVERIFY(stored.value(u"removals"_s).toObject().size() <= 500);
    QCOMPARE(stored.value(u"uid"_s).toString(), alice);
}

// A metadata block of megabytes is read on a worker: the install call comes back while the read is
// held, and the result comes after it. Stopped by the store mid-read, the install ends as cancelled
// at once, before the worker is done, and nothing joins the store.
void UserScriptInstallTest::scriptBlockIsReadOffTheUIThread_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::addRow("read through") << false;
    QTest::addRow("stopped mid-read") << true;
}

void UserScriptInstallTest::scriptBlockIsReadOffTheUIThread()
{
    QFETCH(bool, stopped);
    ExtensionFixture f;
    const QString line = u"// @description "_s + QString(90, u'x') + u'\n';
    const QString block = u"// ==UserScript==\n// @name Big\n// @match https://a.test/*\n"_s + line.repeated((9 << 20) / line.size())
                          + u"// ==/UserScript==\nmain();\n"_s;
    const auto entered = std::make_shared<QSemaphore>();
    const auto held = std::make_shared<QSemaphore>();
    platform::setOffThreadReadWatchForTests([entered, held] {
        entered->release();
        held->acquire();
    });
    const auto unwatch = qScopeGuard([held] {
        platform::setOffThreadReadWatchForTests({});
        held->release();
    });
    const qsizetype before = f.store->scripts().size();
    QCoro::Task<InstallResult> install = f.store->installFromText(block);
    QVERIFY2(entered->tryAcquire(1, 10000), "the block was not read on a worker");
    QVERIFY(!install.isReady());
    if (stopped) {
        f.store->stopScriptReads();
        QTRY_VERIFY(install.isReady());
    } else {
        held->release();
    }
    const InstallResult result = testsupport::awaitTask(std::move(install));
    QCOMPARE(!result.ok() && result.error().cancelled, stopped);
    QCOMPARE(messageOf(result) == u"installed"_s, !stopped);
    QCOMPARE(f.store->scripts().size() - before, stopped ? 0 : 1);
}

// Ten scripts of 250 page expressions each, more than any shared cache of patterns keeps: the first
// page load compiles each script's expressions once, the next compiles none, and a script updated
// with other patterns compiles its new ones, which then decide where it runs.
void UserScriptInstallTest::pageExpressionsCompileOncePerStoredVersion()
{
    ExtensionFixture f;
    const auto block = [](int script, const QString &excluded) {
        QString text = u"// ==UserScript==\n// @name Many %1\n// @match https://*/*\n// @run-at document-end\n"_s.arg(script);
        for (int i = 0; i < 249; ++i)
            text += u"// @exclude /^https:\\/\\/s%1-%2\\.test\\//\n"_s.arg(script).arg(i);
        return text + u"// @exclude /"_s + excluded + u"/\n// ==/UserScript==\nmain();\n"_s;
    };
    for (int script = 0; script < 10; ++script)
        QVERIFY(testsupport::awaitTask(f.store->installFromText(block(script, u"never"_s))).ok());
    const QString page = u"https://news.test/today"_s;
    const auto loaded = [&] {
        QStringList names;
        for (const UserScript &entry : f.store->matchingScripts(page, u"document-end"_s, false))
            names << entry.name;
        return names.size();
    };
    QCOMPARE(loaded(), 10);
    QCOMPARE(f.store->expressionsCompiled(), 2500);
    QCOMPARE(loaded(), 10);
    QCOMPARE(f.store->expressionsCompiled(), 2500);

    // The update replaces the script of that name: its 250 expressions are new, one excludes the page.
    QVERIFY(testsupport::awaitTask(f.store->installFromText(block(3, u"news\\.test"_s))).ok());
    QCOMPARE(loaded(), 9);
    QCOMPARE(f.store->expressionsCompiled(), 2750);
    QCOMPARE(loaded(), 9);
    QCOMPARE(f.store->expressionsCompiled(), 2750);
}

QTEST_GUILESS_MAIN(UserScriptInstallTest)
#include "userscriptinstalltest.moc"
