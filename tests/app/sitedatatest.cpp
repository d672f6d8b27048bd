#include "pageserver.h"
#include "programhome.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

// The built program's site data over one home: a page's cookie and local storage are there at the
// next start after a quit, and never in a private tab.
class SiteDataTest : public QObject {
    Q_OBJECT
private slots:
    void siteDataSurvivesAQuit();
};

namespace {

const QByteArray pastOnboarding = R"("corvane_first_launch_v1":{"type":"bool","value":false})";

// A page that signs in: a lasting cookie and a local-storage value, then a request that says so.
const QByteArray setPage = "<html><head><title>set</title></head><body><script>"
                           "document.cookie = 'login=kept; max-age=86400; path=/';"
                           "localStorage.setItem('login', 'kept');"
                           "fetch('/stored');"
                           "</script></body></html>";
// A page that reports what it finds of it: the server sees the cookie, the request names the value.
const QByteArray checkPage = "<html><head><title>check</title></head><body><script>"
                             "fetch('/seen-' + (localStorage.getItem('login') || 'none'));"
                             "</script></body></html>";

struct Site {
    PageServer server;
    QList<QByteArray> served;

    bool start()
    {
        server.setPage("/set", setPage);
        server.setPage("/check", checkPage);
        server.setPage("/private-check", checkPage);
        for (const QByteArray path : {"/stored", "/seen-kept", "/seen-none"})
            server.setPage(path, "ok", "text/plain", {});
        QObject::connect(&server, &PageServer::served, &server, [this](const QByteArray &path) { served.append(path); });
        return server.start();
    }
    bool cookieSentTo(const QByteArray &path) const
    {
        return server.seenHeaders.value(path).value("cookie").contains("login=kept");
    }
};

void startIn(QProcess &program, const ProgramHome &home, const QStringList &arguments)
{
    program.setProcessEnvironment(home.environment());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(CORVANE_PROGRAM), arguments);
}

// The quit a desktop session asks for at its end.
bool quitNormally(QProcess &program)
{
    program.terminate();
    if (program.waitForFinished(60000))
        return program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
    program.kill();
    program.waitForFinished();
    return false;
}

void killHard(QProcess &program)
{
    program.kill();
    program.waitForFinished();
}

// The files the ordinary profile keeps under its storage folder, relative to it.
QStringList storedFiles(const ProgramHome &home)
{
    const QString root = home.filePath(u"data/corvane/web/storage"_s);
    QStringList out;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    return out;
}

// The first run: the page stores its sign-in.
bool signIn(Site &site, const ProgramHome &home, QProcess &program)
{
    startIn(program, home, {site.server.url("/set").toString()});
    return program.waitForStarted() && QTest::qWaitFor([&] { return site.served.contains("/stored"); }, 90000);
}

} // namespace

void SiteDataTest::siteDataSurvivesAQuit()
{
    Site site;
    QVERIFY(site.start());
    ProgramHome home;
    QVERIFY(home.isValid());
    QVERIFY(home.writePrefs(pastOnboarding));

    QProcess first;
    const bool signedIn = signIn(site, home, first);
    const bool quit = quitNormally(first);
    QVERIFY2(signedIn, "the page did not store its sign-in");
    QVERIFY(quit);
    // The profile keeps its data on disk, in its own folder; nothing is off the record.
    const QStringList files = storedFiles(home);
    QVERIFY2(files.contains(u"Cookies"_s), qPrintable(files.join(u' ')));
    QVERIFY2(files.filter(u"Local Storage/"_s).size() > 0, qPrintable(files.join(u' ')));
    QVERIFY2(files.filter(u"OffTheRecord"_s).isEmpty(), qPrintable(files.join(u' ')));

    QProcess second;
    startIn(second, home, {site.server.url("/check").toString()});
    QVERIFY(second.waitForStarted());
    const bool checked = QTest::qWaitFor([&] { return site.served.contains("/seen-kept") || site.served.contains("/seen-none"); }, 90000);
    // A private tab of the same run finds neither.
    bool privateChecked = false;
    if (checked && !QStandardPaths::findExecutable(u"xdotool"_s).isEmpty()) {
        QProcess handOver;
        startIn(handOver, home, {u"corvane://widget/incognito"_s});
        handOver.waitForFinished(30000);
        const QString address = site.server.url("/private-check").toString();
        // Keys typed before the private tab is up are lost: type again until the page is asked for.
        for (int attempt = 0; attempt < 12 && !privateChecked; ++attempt) {
            QProcess::execute(u"xdotool"_s, {u"key"_s, u"ctrl+l"_s});
            QProcess::execute(u"xdotool"_s, {u"key"_s, u"ctrl+a"_s});
            QProcess::execute(u"xdotool"_s, {u"type"_s, u"--delay"_s, u"20"_s, address});
            QProcess::execute(u"xdotool"_s, {u"key"_s, u"Return"_s});
            privateChecked = QTest::qWaitFor([&] { return site.served.count("/seen-none") + site.served.count("/seen-kept") >= 2; }, 5000);
        }
    }
    killHard(second);
    QVERIFY2(checked, "the check page did not report");
    QVERIFY2(site.cookieSentTo("/check"), "the cookie set before the quit was not sent");
    QVERIFY2(site.served.contains("/seen-kept"), "the local-storage value set before the quit is gone");
    if (QStandardPaths::findExecutable(u"xdotool"_s).isEmpty())
        QSKIP("xdotool types into the private tab");
    QVERIFY2(privateChecked, "the private tab never loaded the check page");
    QVERIFY(!site.cookieSentTo("/private-check"));
    QCOMPARE(site.served.count("/seen-kept"), 1);
    QCOMPARE(site.served.count("/seen-none"), 1);
}

QTEST_MAIN(SiteDataTest)
#include "sitedatatest.moc"
