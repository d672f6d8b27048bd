#include "pageserver.h"
#include "programhome.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

// The built program's site data over one home: a page's cookie and local storage are there at the
// next start after a quit, never in a private tab, and gone after a run with "Clear data on exit"
// on, whether that run quit or was killed (with the history of the visit).
class SiteDataTest : public QObject {
    Q_OBJECT
private slots:
    void siteDataSurvivesAQuit();
    void clearOnExitForgetsIt_data();
    void clearOnExitForgetsIt();
};

namespace {

const QByteArray pastOnboarding = R"("corvane_first_launch_v1":{"type":"bool","value":false})";
// The browser preferences with "Clear data on exit" on.
const QByteArray clearOnExitOn = ",\"browser_prefs_v1\":{\"type\":\"string\",\"value\":\"{\\\"clearOnExit\\\":true}\"}";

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
            focusProgramWindow(second);
            QProcess::execute(u"xdotool"_s, {u"key"_s, u"ctrl+l"_s});
            QProcess::execute(u"xdotool"_s, {u"key"_s, u"ctrl+a"_s});
            QProcess::execute(u"xdotool"_s, {u"type"_s, u"--delay"_s, u"20"_s, address});
            QProcess::execute(u"xdotool"_s, {u"key"_s, u"Return"_s});
            privateChecked = QTest::qWaitFor([&] { return site.served.count("/seen-none") + site.served.count("/seen-kept") >= 2; }, 5000);
        }
    }
    killHard(second);
    // The private tab's profile wrote no file anywhere in the home.
    QStringList privateFiles;
    for (QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString file = it.next();
        if (file.contains(u"OffTheRecord"_s))
            privateFiles << file;
    }
    QVERIFY2(privateFiles.isEmpty(), qPrintable(privateFiles.join(u' ')));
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

void SiteDataTest::clearOnExitForgetsIt_data()
{
    QTest::addColumn<bool>("crash");
    QTest::addRow("quit") << false;
    QTest::addRow("killed, then a start") << true;
}

void SiteDataTest::clearOnExitForgetsIt()
{
    QFETCH(bool, crash);
    Site site;
    QVERIFY(site.start());
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    icon.save(&buffer, "PNG");
    site.server.setPage("/favicon.ico", png, "image/png", {});
    ProgramHome home;
    QVERIFY(home.isValid());
    QVERIFY(home.writePrefs(pastOnboarding + clearOnExitOn));
    const QString setAddress = site.server.url("/set").toString();
    const auto traces = [&] {
        QStringList found;
        const QJsonObject values = QJsonDocument::fromJson(home.prefsText()).object().value(u"values"_s).toObject();
        if (values.value(u"browser_tabs"_s).toObject().value(u"value"_s).toString().contains(setAddress))
            found << u"tab"_s;
        if (values.contains(u"qds_last_share_url"_s))
            found << u"last shared link"_s;
        if (values.value(u"history"_s).toObject().value(u"value"_s).toString().contains(setAddress))
            found << u"history"_s;
        for (const QString &folder : {u"data/corvane/favicons"_s, u"cache/corvane/favicons"_s}) {
            if (!QDir(home.filePath(folder)).isEmpty(QDir::Files))
                found << folder;
        }
        const QStringList files = storedFiles(home);
        if (files.contains(u"Cookies"_s))
            found << u"cookies"_s;
        if (!files.filter(u"Local Storage/"_s).isEmpty())
            found << u"local storage"_s;
        return found;
    };

    // The first run: the page is shared in, opens in a tab, signs in and shows its icon.
    QProcess first;
    const QString share = u"corvane://share?url="_s + QString::fromLatin1(QUrl::toPercentEncoding(setAddress));
    startIn(first, home, {share});
    QVERIFY(first.waitForStarted());
    const bool signedIn = QTest::qWaitFor([&] {
        const QStringList found = traces();
        return site.served.contains("/stored") && found.contains(u"tab"_s) && found.contains(u"last shared link"_s)
               && found.contains(u"history"_s) && found.contains(u"cache/corvane/favicons"_s);
    },
                                          90000);
    const QStringList before = traces();
    if (crash)
        killHard(first);
    const bool quit = crash || quitNormally(first);
    QVERIFY2(signedIn, qPrintable(before.join(u", "_s)));
    QVERIFY(quit);
    if (!crash)
        QVERIFY2(traces().isEmpty(), qPrintable(traces().join(u", "_s)));

    // The next start: the traces go before any profile or tab is made, and the start shows none. (A
    // killed run leaves its socket behind; the next start makes its own.)
    const QDir runtime(home.filePath(u"runtime"_s));
    for (const QString &stale : runtime.entryList({u"corvane-*"_s}, QDir::System | QDir::Hidden))
        QFile::remove(runtime.filePath(stale));
    QProcess second;
    startIn(second, home, {});
    QVERIFY(second.waitForStarted());
    const bool listening = QTest::qWaitFor([&] {
        return !QDir(home.filePath(u"runtime"_s)).entryList({u"corvane-*"_s}, QDir::System | QDir::Hidden).isEmpty();
    },
                                           90000);
    // (The socket is made before the rest of the start: the traces are waited for.)
    const bool cleared = listening && QTest::qWaitFor([&] { return traces().isEmpty(); }, 60000);
    const QStringList afterStart = traces();
    QProcess handOver;
    startIn(handOver, home, {site.server.url("/check").toString()});
    handOver.waitForFinished(30000);
    const bool checked = listening && QTest::qWaitFor([&] { return site.served.contains("/seen-kept") || site.served.contains("/seen-none"); }, 90000);
    killHard(second);
    QVERIFY(listening);
    QVERIFY2(cleared, qPrintable(afterStart.join(u", "_s)));
    QVERIFY2(checked, "the check page did not report");
    QVERIFY(!site.cookieSentTo("/check"));
    QVERIFY(site.served.contains("/seen-none"));
}

QTEST_MAIN(SiteDataTest)
#include "sitedatatest.moc"
