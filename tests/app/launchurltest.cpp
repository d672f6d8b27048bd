#include "pageserver.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The built program, started the way a user starts it with an address: the page opens in a tab.
class LaunchUrlTest : public QObject {
    Q_OBJECT
private slots:
    void addressOnTheCommandLineOpensInATab();
    void pageDownloadReachesTheQueue();
};

namespace {

// The stored tabs of the program's preferences file, or nothing yet.
QJsonArray storedTabs(const QString &root)
{
    QDirIterator it(root, {QStringLiteral("prefs.json")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject values = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("values")).toObject();
        const QString tabs = values.value(QStringLiteral("browser_tabs")).toObject().value(QStringLiteral("value")).toString();
        return QJsonDocument::fromJson(tabs.toUtf8()).array();
    }
    return {};
}

// The whole preferences file as text, or nothing yet.
QByteArray prefsText(const QString &root)
{
    QDirIterator it(root, {QStringLiteral("prefs.json")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
    return {};
}

} // namespace

void LaunchUrlTest::addressOnTheCommandLineOpensInATab()
{
    PageServer server;
    QVERIFY(server.start());
    server.setPage("/page", "<html><head><title>Launched page</title></head><body>hello</body></html>");

    QTemporaryDir home;
    QVERIFY(home.isValid());
    // Past the first-launch screens, so the main navigation is there to open the page.
    const QString dataDir = home.filePath(QStringLiteral("data/corvane"));
    QVERIFY(QDir().mkpath(dataDir));
    QFile prefs(dataDir + QStringLiteral("/prefs.json"));
    QVERIFY(prefs.open(QIODevice::WriteOnly));
    prefs.write(R"({"version":1,"values":{"corvane_first_launch_v1":{"type":"bool","value":false}}})");
    prefs.close();

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(CORVANE_PROGRAM), {server.url("/page").toString()});
    QVERIFY(program.waitForStarted());

    const auto loaded = [&] {
        for (const QJsonValue &tab : storedTabs(home.path())) {
            const QJsonObject o = tab.toObject();
            if (o.value(QStringLiteral("url")).toString() == server.url("/page").toString()
                && o.value(QStringLiteral("title")).toString() == QStringLiteral("Launched page"))
                return true;
        }
        return false;
    };
    const bool ok = QTest::qWaitFor(loaded, 60000);
    program.terminate();
    if (!program.waitForFinished(10000))
        program.kill();
    QVERIFY2(ok, "the launched address was not stored as a loaded tab");
    QVERIFY(server.seenHeaders.contains("/page"));
}

// A download the page starts itself goes through the page's coordinator into the download queue,
// which keeps it among its stored tasks (the site is allowed, so no question is asked).
void LaunchUrlTest::pageDownloadReachesTheQueue()
{
    PageServer server;
    QVERIFY(server.start());
    server.setPage("/start", "<html><body><a id='l' href='/clip-file.bin' download>f</a>"
                             "<script>document.getElementById('l').click();</script></body></html>");
    server.setPage("/clip-file.bin", "0123456789");

    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString dataDir = home.filePath(QStringLiteral("data/corvane"));
    QVERIFY(QDir().mkpath(dataDir));
    QFile prefs(dataDir + QStringLiteral("/prefs.json"));
    QVERIFY(prefs.open(QIODevice::WriteOnly));
    prefs.write(R"({"version":1,"values":{"corvane_first_launch_v1":{"type":"bool","value":false},)"
                R"("corvane_dl_host_policy_v1":{"type":"string","value":"{\"127.0.0.1\":\"allow\"}"}}})");
    prefs.close();

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(CORVANE_PROGRAM), {server.url("/start").toString()});
    QVERIFY(program.waitForStarted());
    const bool ok = QTest::qWaitFor([&] {
        const QByteArray text = prefsText(home.path());
        const qsizetype at = text.indexOf("corvane_download_tasks_v1");
        return at >= 0 && text.indexOf("clip-file", at) >= 0;
    }, 60000);
    program.terminate();
    if (!program.waitForFinished(10000))
        program.kill();
    QVERIFY2(ok, "the page's download did not reach the download queue");
}

QTEST_GUILESS_MAIN(LaunchUrlTest)
#include "launchurltest.moc"
