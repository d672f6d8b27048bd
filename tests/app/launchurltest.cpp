#include "pageserver.h"
#include "programhome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <functional>


// The built program, started the way a user starts it with an address: the page opens in a tab.
class LaunchUrlTest : public QObject {
    Q_OBJECT
private slots:
    void addressOnTheCommandLineOpensInATab();
    void pageDownloadReachesTheQueue();
    void firstLaunchOpensTheAddressOverTheOnboarding();
    void secondStartHandsItsLinkOver();
    void launcherLinkAnalysesInTheQuickDownloader();
    void launcherLinkWithoutLinkAsksForOne();
    void desktopOpensLauncherLinksInTheProgram();
    void quickDownloaderServiceStartsWithTheProgram();
    void windowKeepsItsPlaceAcrossARestart();
};

using namespace Qt::StringLiterals;

namespace {

// Past the first-launch screens, so the main navigation is there to open a page.
const QByteArray kPastOnboarding = R"("corvane_first_launch_v1":{"type":"bool","value":false})";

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

// Starts the program in home with arguments, waits until done holds (a minute at the most) and
// stops it; whether done held.
bool runUntil(const ProgramHome &home, const QStringList &arguments, const std::function<bool()> &done)
{
    QProcess program;
    startIn(program, home, arguments);
    if (!program.waitForStarted())
        return false;
    const bool ok = QTest::qWaitFor(done, 60000);
    stop(program);
    return ok;
}

// The quick downloader has analysed media: the link is the first of its history.
bool analysedFirst(const ProgramHome &home, const QString &media)
{
    const QJsonObject values = QJsonDocument::fromJson(home.prefsText()).object().value(QStringLiteral("values")).toObject();
    const QJsonArray history = values.value(QStringLiteral("download_history_urls")).toObject().value(QStringLiteral("value")).toArray();
    return !history.isEmpty() && history.first().toString() == media;
}

// What xdotool prints for these arguments, without the line end.
QString xdotool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(10000))
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// The program's main window on the display, once it is there (empty when it never comes).
QString mainWindowOf(const QProcess &program)
{
    QString id;
    const bool found = QTest::qWaitFor([&] {
        id = xdotool({QStringLiteral("search"), QStringLiteral("--pid"), QString::number(program.processId()),
                      QStringLiteral("--name"), QStringLiteral("^Corvane$")})
                 .section(u'\n', 0, 0);
        return !id.isEmpty();
    },
                                       60000);
    return found ? id : QString();
}

// The window's rectangle on the display as the X server has it.
QRect windowRect(const QString &id)
{
    const QString text = xdotool({QStringLiteral("getwindowgeometry"), id});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral(R"(Position: (-?\d+),(-?\d+).*Geometry: (\d+)x(\d+))"),
                                                         QRegularExpression::DotMatchesEverythingOption)
                                          .match(text);
    if (!m.hasMatch())
        return {};
    return QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
}

// The window's place as the program keeps it in its preferences: "x,y,width,height", and
// whether it covers the work area.
QString keptPlace(const ProgramHome &home)
{
    const QJsonObject values = QJsonDocument::fromJson(home.prefsText()).object().value(QStringLiteral("values")).toObject();
    const QJsonValue covering = values.value(QStringLiteral("window_placement_maximized_v1")).toObject().value(QStringLiteral("value"));
    if (!covering.isBool())
        return {};
    return values.value(QStringLiteral("window_placement_rect_v1")).toObject().value(QStringLiteral("value")).toString()
           + (covering.toBool() ? QStringLiteral(" maximised") : QString());
}

// A double click on the caption band, left of its buttons: maximise or restore.
void doubleClickCaption(const QString &id)
{
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), id,
                                                  QStringLiteral("300"), QStringLiteral("14")});
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                                                  QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("1")});
}

} // namespace

// The page's view is made before the screens and the browser page then shows that view: one
// request reaches the server, and the page fills the tab on screen.
void LaunchUrlTest::addressOnTheCommandLineOpensInATab()
{
    PageServer server;
    QVERIFY(server.start());
    server.setPage("/page", "<html><head><title>Launched page</title></head>"
                            "<body style='margin:0;background:#ff0000'><div style='height:3000px'></div></body></html>");
    int requests = 0;
    connect(&server, &PageServer::served, this, [&requests](const QByteArray &path) {
        if (path == "/page")
            ++requests;
    });

    ProgramHome home;
    QVERIFY(home.isValid());
    QVERIFY(home.writePrefs(kPastOnboarding));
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
    // The page's red covers the tab: a fifth of the display at least (the window takes most of it).
    const auto redShare = [] {
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        qint64 red = 0;
        for (int y = 0; y < shot.height(); y += 8)
            for (int x = 0; x < shot.width(); x += 8)
                red += shot.pixel(x, y) == qRgb(255, 0, 0);
        return double(red) * 64 / (double(shot.width()) * shot.height());
    };
    const bool shown = ok && QTest::qWaitFor([&] { return redShare() > 0.2; }, 30000);
    const double share = redShare();
    // The start loads no effects module: the module costs the process several MiB from the moment a
    // loaded screen imports it, shown or not.
    QFile maps(u"/proc/%1/maps"_s.arg(program.processId()));
    const QByteArray mapped = maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
    stop(program);
    QVERIFY2(ok, "the launched address was not stored as a loaded tab");
    QVERIFY2(shown, qPrintable(u"the page does not show: %1 of the display is its colour"_s.arg(share)));
    QVERIFY(mapped.contains("libQt6Quick.so"));
    QVERIFY2(!mapped.contains("GraphicalEffects"), "a screen of the start imports the effects module");
    QVERIFY(server.seenHeaders.contains("/page"));
    QCOMPARE(requests, 1);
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
    const bool ok = runUntil(home, {server.url("/start").toString()}, [&] {
        const QByteArray text = home.prefsText();
        const qsizetype at = text.indexOf("corvane_download_tasks_v1");
        return at >= 0 && text.indexOf("clip-file", at) >= 0;
    });
    QVERIFY2(ok, "the page's download did not reach the download queue");
}

// A first launch with an address: a shared link brings the main navigation forward in place of
// the onboarding (for this run only; it is not marked as done) and the page opens without a click.
void LaunchUrlTest::firstLaunchOpensTheAddressOverTheOnboarding()
{
    PageServer server;
    QVERIFY(server.start());
    server.setPage("/page", "<html><head><title>Launched page</title></head><body>hello</body></html>");
    const auto requested = [&server] { return server.seenHeaders.contains("/page"); };

    ProgramHome home;
    QVERIFY(home.isValid());
    QProcess program;
    startIn(program, home, {server.url("/page").toString()});
    QVERIFY(program.waitForStarted());
    const bool ok = QTest::qWaitFor(requested, 60000);
    const QByteArray prefs = home.prefsText();
    stop(program);
    QVERIFY2(ok, "the launched address never opened");
    QVERIFY(!prefs.contains(R"("corvane_first_launch_v1":{"type":"bool","value":false})"));
}

// A second start of the program hands its share link to the running one over the owner-only
// local socket and ends with 0; the running program opens the shared page.
void LaunchUrlTest::secondStartHandsItsLinkOver()
{
    PageServer server;
    QVERIFY(server.start());
    server.setPage("/shared", "<html><head><title>Shared page</title></head><body>shared</body></html>");
    ProgramHome home;
    QVERIFY(home.isValid());
    QVERIFY(home.writePrefs(kPastOnboarding));
    QProcess first;
    startIn(first, home, {});
    QVERIFY(first.waitForStarted());
    // The socket of this home's profile, named by its data folder, in the runtime folder.
    QString socket;
    const bool listening = QTest::qWaitFor([&] {
        const QFileInfoList found = QDir(home.filePath(QStringLiteral("runtime")))
                                        .entryInfoList({QStringLiteral("corvane-*")}, QDir::System | QDir::Hidden);
        socket = found.size() == 1 ? found.first().filePath() : QString();
        return !socket.isEmpty();
    },
                                           60000);
    if (!listening)
        stop(first);
    QVERIFY2(listening, "the running program serves no instance socket");
    // Only the owner may reach it.
    QCOMPARE(QFileInfo(socket).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());

    const QString link = QStringLiteral("corvane://share?url=") + QString::fromLatin1(QUrl::toPercentEncoding(server.url("/shared").toString()));
    QProcess second;
    startIn(second, home, {link});
    const bool ended = second.waitForFinished(30000);
    const auto opened = [&] {
        for (const QJsonValue &tab : storedTabs(home)) {
            if (tab.toObject().value(QStringLiteral("url")).toString() == server.url("/shared").toString())
                return true;
        }
        return false;
    };
    const bool ok = ended && QTest::qWaitFor(opened, 60000);
    if (!ended)
        stop(second);
    stop(first);
    QVERIFY2(ended, "the second start kept running");
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY2(ok, "the running program did not open the handed-over link");
}

// A launcher link with a media link opens the quick-download screen, which analyses the link by
// itself (the link enters its history) through the on-device extractor.
void LaunchUrlTest::launcherLinkAnalysesInTheQuickDownloader()
{
    PageServer server;
    QVERIFY(server.start());
    server.setPage("/clip.mp4", "not really a video");
    ProgramHome home;
    QVERIFY(home.isValid());
    QVERIFY(home.writePrefs(kPastOnboarding));
    const QString media = server.url("/clip.mp4").toString();
    const QString link = QStringLiteral("corvane://widget/url-download?url=") + QString::fromLatin1(QUrl::toPercentEncoding(media));
    const bool ok = runUntil(home, {link}, [&] { return analysedFirst(home, media); });
    QVERIFY2(ok, qPrintable(QString::fromUtf8(home.prefsText())));
}

// The launcher's "open a link" without a link opens the link actions screen, whose field has the
// focus: an address typed there and entered opens in a tab and becomes the last recent link.
void LaunchUrlTest::launcherLinkWithoutLinkAsksForOne()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool types into the program's window");
    PageServer server;
    QVERIFY(server.start());
    server.setPage("/typed", "<html><head><title>Typed page</title></head><body>typed</body></html>");
    ProgramHome home;
    QVERIFY(home.isValid());
    QVERIFY(home.writePrefs(kPastOnboarding));
    QProcess program;
    startIn(program, home, {QStringLiteral("corvane://widget/url-open")});
    QVERIFY(program.waitForStarted());
    const QString address = server.url("/typed").toString();
    const auto opened = [&] {
        const QJsonObject values = QJsonDocument::fromJson(home.prefsText()).object().value(QStringLiteral("values")).toObject();
        if (values.value(QStringLiteral("widget_last_recent_url")).toObject().value(QStringLiteral("value")).toString() != address)
            return false;
        for (const QJsonValue &tab : storedTabs(home)) {
            if (tab.toObject().value(QStringLiteral("url")).toString() == address)
                return true;
        }
        return false;
    };
    // Keys typed before the screen is up are lost: type again until the page opens.
    bool ok = false;
    for (int attempt = 0; attempt < 12 && !ok; ++attempt) {
        focusProgramWindow(program);
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+a")});
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), address});
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
        ok = QTest::qWaitFor(opened, 5000);
    }
    stop(program);
    QVERIFY2(ok, qPrintable(QString::fromUtf8(home.prefsText())));
}

// The running program registers itself with the desktop for its launcher links, with its icon; a
// launcher link opened the way the desktop opens it (the entry's Exec line with the link for %u)
// reaches the running program, whose quick downloader analyses the link.
void LaunchUrlTest::desktopOpensLauncherLinksInTheProgram()
{
    PageServer server;
    QVERIFY(server.start());
    server.setPage("/clip.mp4", "not really a video");
    ProgramHome home;
    QVERIFY(home.isValid());
    QVERIFY(home.writePrefs(kPastOnboarding));
    QProcess program;
    startIn(program, home, {});
    QVERIFY(program.waitForStarted());
    QFile entryFile(home.filePath(QStringLiteral("data/applications/corvane.desktop")));
    QFile list(home.filePath(QStringLiteral("config/mimeapps.list")));
    // The entry, the icon and then the list of associations are written one after the other: the
    // list is the last of them.
    const bool registered = QTest::qWaitFor([&] { return entryFile.exists() && list.exists(); }, 60000);
    if (!registered)
        stop(program);
    QVERIFY2(registered, "the program wrote no desktop entry or no list of associations");
    QVERIFY(entryFile.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(entryFile.readAll());
    QVERIFY2(entry.contains(u"\nIcon=corvane\n"), qPrintable(entry));
    const QRegularExpression mime(QStringLiteral("\nMimeType=([^\n]*)\n"));
    QVERIFY(mime.match(entry).captured(1).split(u';').contains(u"x-scheme-handler/corvane"));
    QFile icon(home.filePath(QStringLiteral("data/icons/hicolor/256x256/apps/corvane.png")));
    QVERIFY(icon.open(QIODevice::ReadOnly));
    QCOMPARE(QImage::fromData(icon.readAll()).size(), QSize(256, 256));
    QVERIFY(list.open(QIODevice::ReadOnly));
    const QByteArray associations = list.readAll();
    QVERIFY2(associations.contains("\nx-scheme-handler/corvane=corvane.desktop;"), associations.constData());
    QVERIFY2(!associations.contains("x-scheme-handler/https"), associations.constData());

    // What the desktop runs for a link: the Exec line, its %u replaced by the link.
    const QString exec = QRegularExpression(QStringLiteral("\nExec=([^\n]*)\n")).match(entry).captured(1);
    const QString media = server.url("/clip.mp4").toString();
    const QString link = QStringLiteral("corvane://widget/url-download?url=") + QString::fromLatin1(QUrl::toPercentEncoding(media));
    QStringList command = QProcess::splitCommand(exec);
    QVERIFY2(command.size() == 2 && command.last() == QStringLiteral("%u"), qPrintable(exec));
    command.last() = link;
    QProcess opened;
    opened.setProcessEnvironment(home.environment());
    opened.start(command.takeFirst(), command);
    const bool ended = opened.waitForFinished(30000);
    const bool ok = ended && QTest::qWaitFor([&] { return analysedFirst(home, media); }, 60000);
    if (!ended)
        stop(opened);
    stop(program);
    QVERIFY2(ended, "the start for the link kept running instead of handing it over");
    QVERIFY2(ok, qPrintable(QString::fromUtf8(home.prefsText())));
}

// The start-up sequence makes and starts the quick downloader service: its first start records the
// launch and switches the floating button on once, and no stand-in of it is named any more.
void LaunchUrlTest::quickDownloaderServiceStartsWithTheProgram()
{
    ProgramHome home;
    QVERIFY(home.isValid());
    QVERIFY(home.writePrefs(kPastOnboarding));
    QProcess program;
    QProcessEnvironment environment = home.environment();
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("corvane.shell.debug=true"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(CORVANE_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    const auto value = [&home](const char *key) {
        const QJsonObject values = QJsonDocument::fromJson(home.prefsText()).object().value(QStringLiteral("values")).toObject();
        return values.value(QLatin1String(key)).toObject().value(QStringLiteral("value"));
    };
    const bool started = QTest::qWaitFor([&] { return value("floating_button_auto_enabled_v1").toBool(); }, 60000);
    // The start screen is up once the window has shown its first frame, from when it keeps its
    // place; the output is read up to then.
    const bool shown = started && QTest::qWaitFor([&] { return value("window_placement_rect_v1").isString(); }, 60000);
    stop(program);
    const QString output = QString::fromUtf8(program.readAll());
    QVERIFY2(started, qPrintable(QString::fromUtf8(home.prefsText())));
    QVERIFY2(shown, qPrintable(QString::fromUtf8(home.prefsText())));
    QVERIFY(value("corvane_has_launched_before").toBool());
    QVERIFY(value("floating_button_enabled").toBool());
    QVERIFY2(!output.contains(u"stand-in: QuickDownloaderService"_s), qPrintable(output.right(4000)));
}

// The main window comes back where the user left it, across restarts over one home: moved and
// resized, then maximised (and the maximised window still knows the rectangle it came from).
void LaunchUrlTest::windowKeepsItsPlaceAcrossARestart()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool moves the program's window as a window manager would");
    ProgramHome home;
    QVERIFY(home.isValid());
    QVERIFY(home.writePrefs(kPastOnboarding));
    const QRect placed(150, 120, 900, 640);
    const QString placedText = QStringLiteral("150,120,900,640");
    const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
    {
        QProcess program;
        startIn(program, home, {});
        QVERIFY(program.waitForStarted());
        const QString id = mainWindowOf(program);
        QVERIFY(!id.isEmpty());
        // The first start's size, centred on the screen.
        QRect first(QPoint(), QSize(1280, 800));
        first.moveCenter(workArea.center());
        QTRY_COMPARE_WITH_TIMEOUT(windowRect(id), first, 60000);
        xdotool({QStringLiteral("windowsize"), id, QStringLiteral("900"), QStringLiteral("640")});
        xdotool({QStringLiteral("windowmove"), id, QStringLiteral("150"), QStringLiteral("120")});
        QTRY_COMPARE_WITH_TIMEOUT(windowRect(id), placed, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(keptPlace(home), placedText, 20000);
        stop(program);
    }
    // Each later start: the window comes back as the last one left it; a double click on the caption
    // maximises or restores it, and the new state is kept in turn.
    struct Restart {
        QRect comesBackAs;
        QRect afterDoubleClick;
        QString kept;
    };
    const Restart restarts[] = {{placed, workArea, placedText + QStringLiteral(" maximised")},
                                {workArea, placed, placedText}};
    for (const Restart &restart : restarts) {
        QProcess program;
        startIn(program, home, {});
        QVERIFY(program.waitForStarted());
        const QString id = mainWindowOf(program);
        QVERIFY(!id.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(windowRect(id), restart.comesBackAs, 20000);
        bool changed = false;
        for (int attempt = 0; attempt < 5 && !changed; ++attempt) {
            doubleClickCaption(id);
            changed = QTest::qWaitFor([&] { return windowRect(id) == restart.afterDoubleClick; }, 3000);
        }
        QVERIFY2(changed, qPrintable(QDebug::toString(windowRect(id))));
        QTRY_COMPARE_WITH_TIMEOUT(keptPlace(home), restart.kept, 20000);
        stop(program);
    }
}

QTEST_MAIN(LaunchUrlTest)
#include "launchurltest.moc"
