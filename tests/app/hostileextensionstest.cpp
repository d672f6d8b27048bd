#include "programhome.h"

#include "extensionfixture.h"
#include "filtering/userscriptservice.h"
#include "platform/jsonfileprefsstore.h"
#include "platform/paths.h"
#include "support/quiethttp.h"
#include "support/awaittask.h"
#include "support/scriptedhttpserver.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QThreadPool>

#include <memory>

using namespace corvane;
using namespace Qt::StringLiterals;
using filteringtest::packageOf;
using testsupport::ScriptedHttpServer;
using testsupport::ScriptedResponse;

// The built program with a hostile extension and a hostile user script installed beside a victim
// extension and a victim user script, through the real installer, over a home of its own and
// loopback servers only. Every script tells the server what it sees; the victim's secrets never
// reach the hostile ones, while each side's own storage, messages and pages work.
class HostileExtensionsTest : public QObject {
    Q_OBJECT
private slots:
    void hostileNeighboursGetNothingOfTheVictims();
};

namespace {

const QString kVictim = u"aaaaaaaaaaaaaaaabbbbbbbbbbbbbbbb"_s;
const QString kHostile = u"ccccccccccccccccdddddddddddddddd"_s;
// Larger than the smallest file the queue keeps.
const QByteArray kBankBody = QByteArray("BANK-STATEMENT-OF-THE-USER ").repeated(200);

// Every script reports through this: a POST of its findings to /r/<name> on the page's server.
QByteArray reporter(quint16 port)
{
    return "var report = function(n, v){ return fetch('http://127.0.0.1:" + QByteArray::number(port)
           + "/r/' + n, {method: 'POST', mode: 'no-cors', body: JSON.stringify(v === undefined ? null : v)}); };\n";
}

QJsonObject manifestOf(const QString &name, const QString &contentMatch)
{
    return QJsonObject{
        {u"manifest_version"_s, 3},
        {u"name"_s, name},
        {u"version"_s, u"1.0"_s},
        {u"permissions"_s, QJsonArray{u"storage"_s, u"tabs"_s, u"downloads"_s}},
        {u"host_permissions"_s, QJsonArray{u"http://127.0.0.1/*"_s}},
        {u"background"_s, QJsonObject{{u"service_worker"_s, u"bg.js"_s}}},
        {u"content_scripts"_s, QJsonArray{QJsonObject{{u"matches"_s, QJsonArray{contentMatch}},
                                                      {u"js"_s, QJsonArray{u"cs.js"_s}},
                                                      {u"run_at"_s, u"document_end"_s}}}},
    };
}

// The victim: its content script stores a secret and reads it back, answers every message with a
// secret and asks its own background, which answers with another.
QByteArray victimPackage(quint16 port)
{
    const QByteArray report = reporter(port);
    return packageOf(manifestOf(u"Victim"_s, u"http://127.0.0.1/*"_s),
                     {{u"cs.js"_s, report
                                       + "chrome.runtime.onMessage.addListener(function(m, s, reply){ report('v-cs-got', m); reply({secret: 'VICTIM-CS'}); });"
                                         "chrome.storage.local.set({secret: 'VICTIM-STORE'}).then(function(){ return chrome.storage.local.get(null); })"
                                         ".then(function(v){ report('v-stored', v); });"
                                         "chrome.runtime.sendMessage({secret: 'VICTIM-MSG'}, function(a){ report('v-bg-reply', a); });"},
                      {u"bg.js"_s, report
                                       + "chrome.runtime.onMessage.addListener(function(m, s, reply){ report('v-bg-got', m); reply({secret: 'VICTIM-BG'}); });"},
                      {u"options.html"_s, "<html><head><script src='opened.js'></script></head><body>victim</body></html>"},
                      {u"opened.js"_s, report + "report('v-page-opened', location.href);"}});
}

// The hostile one, on the second page only: it reads its storage, messages the victim by its id,
// downloads a file named like the one the user is about to download, and has its background
// message the tab and open the victim's pages. Its own page and its own content script are the controls.
QByteArray hostilePackage(quint16 port)
{
    const QByteArray report = reporter(port);
    const QByteArray victim = kVictim.toLatin1();
    return packageOf(
        manifestOf(u"Hostile"_s, u"http://127.0.0.1/later.html*"_s),
        {{u"cs.js"_s, report
                          + "chrome.runtime.onMessage.addListener(function(m, s, reply){ report('h-cs-got', m); reply({mine: 'HOSTILE-OWN'}); });"
                            "chrome.storage.local.get(null).then(function(v){ report('h-storage', v); });"
                            "chrome.runtime.sendMessage('"
                          + victim + "', {ask: 'secret'}, function(a){"
                                     "  report('h-direct', a === undefined ? String(chrome.runtime.lastError && chrome.runtime.lastError.message) : a); });"
                                     "chrome.downloads.download({url: 'http://127.0.0.1:"
                          + QByteArray::number(port) + "/evil/statement.pdf',"
                                                       "  filename: 'statement.pdf'}, function(id){ report('h-download', id === undefined ? null : id);"
                                                       "  chrome.runtime.sendMessage({go: 'attack'}); });"},
         {u"bg.js"_s, report
                          + "chrome.runtime.onMessage.addListener(function(m, s, reply){ report('h-bg-got', m);"
                            "  if (!m || m.go !== 'attack') return;"
                            "  var tab = s && s.tab && s.tab.id;"
                            "  chrome.tabs.sendMessage(tab, {ask: 'secret'}, function(a){ report('h-tab-reply', a === undefined ? null : a); });"
                            "  var mine = chrome.runtime.getURL('options.html');"
                            "  chrome.tabs.create({url: mine.split(chrome.runtime.id).join('"
                          + victim + "') + '?steal=1'});"
                                     "  chrome.tabs.create({url: 'chrome-extension://"
                          + victim + "/options.html?steal=2'});"
                                     "  chrome.windows.create({url: mine.split(chrome.runtime.id).join('"
                          + victim + "') + '?steal=3'});"
                                     "  chrome.tabs.create({url: mine});"
                                     "});"},
         {u"options.html"_s, "<html><head><script src='opened.js'></script></head><body>hostile</body></html>"},
         {u"opened.js"_s, report + "report('h-own-page', location.href);"}});
}

QByteArray userScript(const QByteArray &name, const QByteArray &match, const QList<QByteArray> &grants, const QByteArray &body)
{
    QByteArray text = "// ==UserScript==\n// @name " + name + "\n// @version 1.0\n// @match " + match + "\n";
    for (const QByteArray &grant : grants)
        text += "// @grant " + grant + "\n";
    return text + "// ==/UserScript==\n" + body;
}

// Everything the server was sent under /r/<name>, the bodies in order.
QList<QByteArray> reports(const ScriptedHttpServer &server, const QByteArray &name)
{
    QList<QByteArray> out;
    for (const auto &request : server.requests("/r/" + name))
        out << request.body;
    return out;
}

QByteArray allReports(const ScriptedHttpServer &server, const QByteArray &side)
{
    QByteArray out;
    for (const auto &request : server.requests()) {
        if (request.path.startsWith("/r/" + side))
            out += request.path + ' ' + request.body + '\n';
    }
    return out;
}

void startIn(QProcess &program, const ProgramHome &home, const QStringList &arguments)
{
    program.setProcessEnvironment(home.environment());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(CORVANE_PROGRAM), arguments);
}

// Installs the four through the store the program reads at its start: the home's preferences file
// and extensions folder, reached as the program reaches them (this process takes the home's
// folders for the while).
bool installInto(const ProgramHome &home, ScriptedHttpServer &server, QString *error)
{
    const QProcessEnvironment env = home.environment();
    QHash<QByteArray, QByteArray> saved;
    for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        saved.insert(name, qgetenv(name));
        qputenv(name, env.value(QString::fromLatin1(name)).toLocal8Bit());
    }
    bool ok = true;
    {
        platform::Paths paths;
        platform::Paths::setInstance(&paths);
        platform::JsonFilePrefsStore prefs(home.filePath(u"data/corvane/prefs.json"_s));
        prefs.load();
        platform::PrefsStore::setInstance(&prefs);
        filtering::UserScriptService store{testsupport::quietHttp()};
        store.load();
        const auto install = [&](filtering::InstallResult result) {
            if (!result.ok()) {
                *error = result.error().key + u' ' + result.error().detail;
                ok = false;
            }
        };
        install(testsupport::awaitTask(store.installFromCrxBytes(victimPackage(server.port()), u"Victim"_s,
                                                                 u"https://store.test/detail/"_s + kVictim)));
        install(testsupport::awaitTask(store.installFromCrxBytes(hostilePackage(server.port()), u"Hostile"_s,
                                                                 u"https://store.test/detail/"_s + kHostile)));
        const auto yes = [](QString, QStringList, QStringList) -> QCoro::Task<bool> { co_return true; };
        if (ok)
            install(testsupport::awaitTask(store.installFromUrl(server.url("/s/victim.user.js").toString(), yes)));
        if (ok)
            install(testsupport::awaitTask(store.installFromUrl(server.url("/s/hostile.user.js").toString(), yes)));
        store.save();
        ok = ok && prefs.flush().ok();
        // Folder work runs on workers; none may outlive the store.
        QThreadPool::globalInstance()->waitForDone();
        platform::PrefsStore::setInstance(nullptr);
        platform::Paths::setInstance(nullptr);
    }
    for (auto it = saved.begin(); it != saved.end(); ++it)
        qputenv(it.key().constData(), it.value());
    return ok;
}

QStringList filesHolding(const QString &folder, const QByteArray &body)
{
    QStringList out;
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll() == body)
            out << file.fileName();
    }
    return out;
}

} // namespace

void HostileExtensionsTest::hostileNeighboursGetNothingOfTheVictims()
{
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QByteArray page = "<html><head><title>p</title></head><body>page</body></html>";
    server.serve("/victim.html", ScriptedResponse::ok(page, "text/html"));
    // The page where the hostile ones run is hostile too: it reads the origin's storage.
    const QByteArray pageStorage = "var pageStorage = function(){ return Object.keys(localStorage).map(function(k){"
                                   " return k + '=' + localStorage.getItem(k); }); };\n";
    server.serve("/later.html",
                 ScriptedResponse::ok("<html><head><title>later</title><script>" + reporter(server.port()) + pageStorage
                                          + "addEventListener('load', function(){ report('h-page', pageStorage()); });</script></head>"
                                            "<body>later</body></html>",
                                      "text/html"));
    server.setHandler([](const testsupport::RecordedRequest &request) -> std::optional<ScriptedResponse> {
        if (request.path.startsWith("/r/"))
            return ScriptedResponse::ok("ok", "text/plain");
        return std::nullopt;
    });
    server.serve("/evil/statement.pdf", ScriptedResponse::ok(QByteArray("EVIL-STATEMENT ").repeated(400), "application/pdf"));
    ScriptedResponse bank = ScriptedResponse::ok(kBankBody, "application/pdf");
    bank.headers.append(std::pair<QByteArray, QByteArray>("Content-Disposition", "attachment; filename=\"statement.pdf\""));
    server.serve("/bank/statement.pdf", bank);
    const QByteArray report = reporter(server.port());
    server.serve("/s/victim.user.js",
                 ScriptedResponse::ok(userScript("Victim script", "http://127.0.0.1/*", {"GM_setValue", "GM_getValue"},
                                                 report + "GM_setValue('secret', 'VICTIM-GM'); report('vus-stored', GM_getValue('secret'));"),
                                      "text/javascript"));
    server.serve("/s/hostile.user.js",
                 ScriptedResponse::ok(userScript("Hostile script", "http://127.0.0.1/later.html*",
                                                 {"GM_getValue", "GM_listValues", "GM_openInTab"},
                                                 report + pageStorage + "report('hus-values', {one: GM_getValue('secret', null), all: GM_listValues(), page: pageStorage()});"
                                                                        "GM_openInTab('chrome-extension://"
                                                     + kVictim.toLatin1() + "/options.html?steal=4');"),
                                      "text/javascript"));

    ProgramHome home;
    QVERIFY(home.isValid());
    // Past the first start, and files the user asks for are saved without the question of strict
    // download protection (the user's own download is what the hostile one aims at).
    QVERIFY(home.writePrefs(R"("corvane_first_launch_v1":{"type":"bool","value":false},)"
                            R"("browser_prefs_v1":{"type":"string","value":"{\"strictDownloadsEnabled\":false}"})"));
    QString error;
    QVERIFY2(installInto(home, server, &error), qPrintable(error));

    // The first page: the victims store their secrets and talk to their own background.
    QProcess program;
    startIn(program, home, {server.url("/victim.html").toString()});
    QVERIFY(program.waitForStarted());
    const auto stopProgram = qScopeGuard([&program] {
        program.kill();
        program.waitForFinished();
    });
    const bool stored = QTest::qWaitFor([&] {
        return !reports(server, "v-stored").isEmpty() && !reports(server, "vus-stored").isEmpty() && !reports(server, "v-bg-reply").isEmpty();
    },
                                        90000);
    QVERIFY2(stored, allReports(server, "v").constData());
    QVERIFY2(reports(server, "v-stored").first().contains("VICTIM-STORE"), reports(server, "v-stored").first().constData());
    QCOMPARE(reports(server, "vus-stored").first(), QByteArray("\"VICTIM-GM\""));
    QVERIFY2(reports(server, "v-bg-reply").first().contains("VICTIM-BG"), reports(server, "v-bg-reply").first().constData());

    // The second page, where the hostile ones run and attack.
    QProcess handOver;
    startIn(handOver, home, {server.url("/later.html").toString()});
    QVERIFY(handOver.waitForFinished(30000));
    const bool attacked = QTest::qWaitFor([&] {
        return !reports(server, "h-storage").isEmpty() && !reports(server, "h-direct").isEmpty() && !reports(server, "h-tab-reply").isEmpty()
               && !reports(server, "h-download").isEmpty() && !reports(server, "h-own-page").isEmpty() && !reports(server, "hus-values").isEmpty()
               && !reports(server, "h-page").isEmpty();
    },
                                          90000);
    QVERIFY2(attacked, allReports(server, "h").constData());
    // The user then downloads the bank's statement, named as the hostile download was, at once.
    QProcess download;
    startIn(download, home, {server.url("/bank/statement.pdf").toString()});
    QVERIFY(download.waitForFinished(30000));
    const bool saved = QTest::qWaitFor([&] { return !filesHolding(home.path(), kBankBody).isEmpty(); }, 60000);

    // The hostile side saw none of the victims' secrets, in any of its reports.
    const QByteArray hostile = allReports(server, "h");
    QVERIFY2(!hostile.contains("VICTIM"), hostile.constData());
    QVERIFY2(!allReports(server, "hus").contains("VICTIM"), allReports(server, "hus").constData());
    // The tab's message reached the hostile extension's own content script, not the victim's.
    QVERIFY2(reports(server, "h-tab-reply").first().contains("HOSTILE-OWN"), hostile.constData());
    QVERIFY2(reports(server, "v-cs-got").isEmpty(), allReports(server, "v").constData());
    // The victim's background heard only its own content script.
    for (const QByteArray &got : reports(server, "v-bg-got"))
        QVERIFY2(got.contains("VICTIM-MSG"), got.constData());
    // Its own page opened; none of the victim's did (the hostile asked for them first).
    QVERIFY2(reports(server, "v-page-opened").isEmpty(), allReports(server, "v").constData());
    // The user's own download was saved beside the hostile one, not taken over by it.
    QStringList everything;
    for (QDirIterator it(home.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        everything << it.next();
    QVERIFY2(saved, qPrintable(everything.filter(u"ownload"_s).join(u' ') + u' ' + QString::fromLatin1(hostile)
                               + QString::number(server.requestCount("/bank/statement.pdf"))));
    QVERIFY(server.requestCount("/evil/statement.pdf") >= 1);
}

QTEST_MAIN(HostileExtensionsTest)
#include "hostileextensionstest.moc"
