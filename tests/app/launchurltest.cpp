#include "pageserver.h"
#include "programhome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTest>

#include <optional>

// The built program, started the way a user starts it with an address: the page opens in a tab.
class LaunchUrlTest : public QObject {
    Q_OBJECT
private slots:
    void addressOnTheCommandLineOpensInATab();
    void pageDownloadReachesTheQueue();
    void firstLaunchOpensTheAddressOnceTheOnboardingEnds();
};

namespace {

// The stored tabs of the program's preferences, or nothing yet.
QJsonArray storedTabs(const ProgramHome &home)
{
    const QJsonObject values = QJsonDocument::fromJson(home.prefsText()).object().value(QStringLiteral("values")).toObject();
    const QString tabs = values.value(QStringLiteral("browser_tabs")).toObject().value(QStringLiteral("value")).toString();
    return QJsonDocument::fromJson(tabs.toUtf8()).array();
}

void startIn(QProcess &program, const ProgramHome &home, const QStringList &arguments)
{
    program.setProcessEnvironment(home.environment());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(CORVANE_PROGRAM), arguments);
}

void stop(QProcess &program)
{
    program.terminate();
    if (!program.waitForFinished(10000))
        program.kill();
}

QByteArray xdotool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    return tool.waitForFinished(10000) && tool.exitCode() == 0 ? tool.readAllStandardOutput() : QByteArray();
}

// The program's main window on the display (the largest of its windows), found through xdotool.
std::optional<QRect> mainWindowOf(qint64 pid)
{
    std::optional<QRect> found;
    const QList<QByteArray> ids = xdotool({QStringLiteral("search"), QStringLiteral("--pid"), QString::number(pid)}).split('\n');
    for (const QByteArray &id : ids) {
        if (id.trimmed().isEmpty())
            continue;
        QHash<QByteArray, int> g;
        for (const QByteArray &line : xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::fromLatin1(id.trimmed())}).split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0)
                g.insert(line.left(eq), line.mid(eq + 1).toInt());
        }
        const QRect rect(g.value("X"), g.value("Y"), g.value("WIDTH"), g.value("HEIGHT"));
        if (rect.width() > 200 && (!found || rect.width() * rect.height() > found->width() * found->height()))
            found = rect;
    }
    return found;
}

} // namespace

void LaunchUrlTest::addressOnTheCommandLineOpensInATab()
{
    PageServer server;
    QVERIFY(server.start());
    server.setPage("/page", "<html><head><title>Launched page</title></head><body>hello</body></html>");

    ProgramHome home;
    QVERIFY(home.isValid());
    // Past the first-launch screens, so the main navigation is there to open the page.
    const QByteArray pastOnboarding = R"("corvane_first_launch_v1":{"type":"bool","value":false})";
    QVERIFY(home.writePrefs(pastOnboarding));
    QProcess program;
    startIn(program, home, {server.url("/page").toString()});
    QVERIFY(program.waitForStarted());

    const auto loaded = [&] {
        for (const QJsonValue &tab : storedTabs(home)) {
            const QJsonObject o = tab.toObject();
            if (o.value(QStringLiteral("url")).toString() == server.url("/page").toString()
                && o.value(QStringLiteral("title")).toString() == QStringLiteral("Launched page"))
                return true;
        }
        return false;
    };
    const bool ok = QTest::qWaitFor(loaded, 60000);
    stop(program);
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

    ProgramHome home;
    QVERIFY(home.isValid());
    const QByteArray prefs = R"("corvane_first_launch_v1":{"type":"bool","value":false},)"
                             R"("corvane_dl_host_policy_v1":{"type":"string","value":"{\"127.0.0.1\":\"allow\"}"})";
    QVERIFY(home.writePrefs(prefs));
    QProcess program;
    startIn(program, home, {server.url("/start").toString()});
    QVERIFY(program.waitForStarted());
    const bool ok = QTest::qWaitFor([&] {
        const QByteArray text = home.prefsText();
        const qsizetype at = text.indexOf("corvane_download_tasks_v1");
        return at >= 0 && text.indexOf("clip-file", at) >= 0;
    }, 60000);
    stop(program);
    QVERIFY2(ok, "the page's download did not reach the download queue");
}

// A first launch with an address: the onboarding comes first, and the page is asked for only once
// its last page is done. The onboarding is clicked through as a user would, on its main button.
void LaunchUrlTest::firstLaunchOpensTheAddressOnceTheOnboardingEnds()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(), "xdotool is needed (scripts/setup)");
    PageServer server;
    QVERIFY(server.start());
    server.setPage("/page", "<html><head><title>Launched page</title></head><body>hello</body></html>");
    const auto requested = [&server] { return server.seenHeaders.contains("/page"); };

    ProgramHome home;
    QVERIFY(home.isValid());
    QProcess program;
    startIn(program, home, {server.url("/page").toString()});
    QVERIFY(program.waitForStarted());
    std::optional<QRect> window;
    QVERIFY(QTest::qWaitFor([&] { return (window = mainWindowOf(program.processId())).has_value(); }, 60000));
    // Drawn, and with the onboarding up, still nothing asked for.
    QTest::qWait(3000);
    QVERIFY2(!requested(), "the address opened behind the onboarding");

    // Clicks that land while a page is busy or moving do nothing, so the button is pressed until the
    // page comes, at least once for each of the eight onboarding pages.
    int clicks = 0;
    QElapsedTimer clicking;
    clicking.start();
    while (!requested() && clicking.elapsed() < 150000) {
        window = mainWindowOf(program.processId()).value_or(*window);
        const QPoint cta(window->x() + window->width() / 2, window->y() + window->height() - 72);
        xdotool({QStringLiteral("mousemove"), QString::number(cta.x()), QString::number(cta.y()), QStringLiteral("click"),
                 QStringLiteral("1")});
        ++clicks;
        QTest::qWaitFor(requested, 1500);
    }
    const QByteArray prefs = home.prefsText();
    stop(program);
    QVERIFY2(requested(), "the launched address never opened after the onboarding");
    QVERIFY2(clicks >= 8, qPrintable(QStringLiteral("the address opened after %1 of the 8 pages").arg(clicks)));
    QVERIFY(prefs.contains("corvane_first_launch_v1"));
}

QTEST_GUILESS_MAIN(LaunchUrlTest)
#include "launchurltest.moc"
