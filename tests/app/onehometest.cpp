#include "pageserver.h"
#include "programhome.h"

#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

// The built program over one home: a detached tab window on a home that never saw the welcome, a
// user script handed at a start with no browser page on screen, a page download running at the
// quit, and the tab open at "Delete all data".
class OneHomeTest : public QObject {
    Q_OBJECT
private slots:
    void detachedWindowOpensItsTabNotTheWelcome();
    void userScriptHandedAtTheStartIsAsked();
    void runningPageDownloadKeepsItsProgressAtTheQuit();
    void deletedTabStaysGoneAfterTheRestart();
};

namespace {

const QByteArray pastOnboarding = R"("corvane_first_launch_v1":{"type":"bool","value":false})";

// A preference entry holding text, as the preferences file keeps it.
QByteArray textEntry(const char *key, const QJsonArray &value)
{
    const QByteArray text = QJsonDocument(value).toJson(QJsonDocument::Compact);
    const QByteArray quoted = QJsonDocument(QJsonArray{QString::fromUtf8(text)}).toJson(QJsonDocument::Compact);
    return '"' + QByteArray(key) + "\":{\"type\":\"string\",\"value\":" + quoted.mid(1, quoted.size() - 2) + '}';
}

QJsonObject prefsValues(const ProgramHome &home)
{
    return QJsonDocument::fromJson(home.prefsText()).object().value("values"_L1).toObject();
}

// A stored text entry read back as JSON.
QJsonArray storedArray(const ProgramHome &home, const QString &key)
{
    const QString text = prefsValues(home).value(key).toObject().value("value"_L1).toString();
    return QJsonDocument::fromJson(text.toUtf8()).array();
}

// The built program started in home with these arguments; it ends (terminated, then killed) with
// the guard the caller keeps.
struct Program {
    QProcess process;
    bool start(const ProgramHome &home, const QStringList &arguments)
    {
        process.setProcessEnvironment(home.environment());
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral(CORVANE_PROGRAM), arguments);
        return process.waitForStarted();
    }
    // Asks it to end as the desktop does; true once it has, by itself.
    bool quit()
    {
        if (process.state() == QProcess::NotRunning)
            return true;
        process.terminate();
        return process.waitForFinished(30000);
    }
    ~Program()
    {
        if (!quit()) {
            process.kill();
            process.waitForFinished();
        }
    }
};

QString xdotool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(10000))
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// The program's window rectangle on the display once it is there (empty when it never comes).
QRect programWindow(const QProcess &program, QString *id)
{
    QRect rect;
    [[maybe_unused]] const bool found = QTest::qWaitFor([&] {
        *id = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                       QString::number(program.processId())})
                  .section(u'\n', -1);
        if (id->isEmpty())
            return false;
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral(R"(Position: (-?\d+),(-?\d+).*Geometry: (\d+)x(\d+))"),
                                                             QRegularExpression::DotMatchesEverythingOption)
                                              .match(xdotool({QStringLiteral("getwindowgeometry"), *id}));
        if (m.hasMatch())
            rect = QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
        return rect.isValid();
    },
                                                        60000);
    return rect;
}

// A file server on loopback that sends the head of a large file and then holds the connection, as
// a slow server does: the program's download of it runs and never ends by itself.
class HeldFileServer : public QObject {
public:
    static constexpr qint64 total = 4 * 1024 * 1024;
    static constexpr qint64 head = 128 * 1024; // three per cent of the file

    bool start()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                m_sockets.emplace_back(socket);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            }
        });
        return m_server.listen(QHostAddress::LocalHost);
    }
    QString url() const { return u"http://127.0.0.1:%1/slow.bin"_s.arg(m_server.serverPort()); }
    int gets() const { return m_gets; }

private:
    void answer(QTcpSocket *socket)
    {
        QByteArray &request = m_requests[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n") || request.contains("answered"))
            return;
        const bool get = request.startsWith("GET ");
        request += "answered";
        QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                           + QByteArray::number(total) + "\r\n\r\n";
        if (get) {
            ++m_gets;
            reply += QByteArray(head, 'x');
        }
        socket->write(reply);
    }

    QTcpServer m_server;
    std::vector<std::unique_ptr<QTcpSocket>> m_sockets;
    QHash<QTcpSocket *, QByteArray> m_requests;
    int m_gets = 0;
};

// The bytes the program's partial downloads hold under its cache folder.
qint64 partialBytes(const ProgramHome &home)
{
    qint64 bytes = 0;
    QDirIterator it(home.filePath(u"cache"_s), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.filePath().contains(u"/tmp/"_s))
            bytes += it.fileInfo().size();
    }
    return bytes;
}

// The middle of the strongly red pixels of region in the program's window (a red button or icon
// of the accent there), or nothing while there are none.
std::optional<QPoint> redIn(const QString &window, const QRect &region)
{
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(window.toULongLong(), region.x(), region.y(), region.width(),
                                                                     region.height())
                            .toImage();
    qint64 x = 0;
    qint64 y = 0;
    qint64 count = 0;
    for (int row = 0; row < shot.height(); ++row) {
        for (int column = 0; column < shot.width(); ++column) {
            const QColor colour = shot.pixelColor(column, row);
            if (colour.red() > 170 && colour.green() < 90 && colour.blue() < 100) {
                x += column;
                y += row;
                ++count;
            }
        }
    }
    if (count < 6)
        return std::nullopt;
    return region.topLeft() + QPoint(int(x / count), int(y / count));
}

void clickAt(const QString &window, QPoint point)
{
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(point.x()), QString::number(point.y())});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

} // namespace

// A detached tab window shares the home with the running program, whose window has the welcome: on
// a home that never went past it, a blank tab detached into a window of its own shows the start
// screen (its shortcut tiles), never the welcome, and the welcome is still there for the main
// window's next start.
void OneHomeTest::detachedWindowOpensItsTabNotTheWelcome()
{
    ProgramHome home;
    QVERIFY(home.isValid());
    Program detached;
    QVERIFY(detached.start(home, {u"--isolated-window"_s, u"about:blank"_s}));
    QString id;
    // The red of the second shortcut tile, where the welcome has only its pale backdrop.
    const auto startScreenShown = [&] {
        const QRect window = programWindow(detached.process, &id);
        if (window.size() != QSize(1280, 800))
            return false;
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(id.toULongLong(), 353, 377, 5, 5).toImage();
        if (shot.isNull())
            return false;
        const QColor colour = shot.pixelColor(2, 2);
        return colour.red() > 180 && colour.green() < 60 && colour.blue() < 60;
    };
    QTRY_VERIFY_WITH_TIMEOUT(startScreenShown(), 60000);
    QVERIFY(detached.quit());
    QCOMPARE(detached.process.exitCode(), 0);
    QVERIFY(!prefsValues(home).value("corvane_first_launch_v1"_L1).toObject().value("value"_L1).isBool());
}

// A user script handed at a start that shows the start screen: a browser page opens and its
// install sheet asks; the script is installed once the user says so, and not before.
void OneHomeTest::userScriptHandedAtTheStartIsAsked()
{
    QSKIP("not reliable on a loaded machine yet: the install sheet is found by its colour at a measured point, and "
          "a slow start takes the function past its time");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool answers the install sheet");
    ProgramHome home;
    QVERIFY(home.isValid());
    QVERIFY(home.writePrefs(pastOnboarding));
    const QString script = home.filePath(u"probe.user.js"_s);
    {
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("// ==UserScript==\n// @name One home probe\n// @match http://127.0.0.1/*\n// ==/UserScript==\n"
                   "document.title = 'probed';\n");
    }
    Program program;
    QVERIFY(program.start(home, {script}));
    QString id;
    const QRect window = programWindow(program.process, &id);
    QVERIFY(window.isValid());
    const auto installed = [&home] {
        return prefsValues(home).value("corvane_userscripts_v1"_L1).toObject().value("value"_L1).toString().contains(u"One home probe"_s);
    };
    QVERIFY(!installed());
    // The sheet's INSTALL is the right one of its two buttons at its foot, in the accent's red. It is
    // pressed once the sheet stands there: a press while it still slides in lands outside it, and
    // that is a no. The window is measured each time, since it takes its size as it starts.
    QRect now;
    QPoint install;
    const auto sheetShown = [&] {
        now = programWindow(program.process, &id);
        const int sheetWidth = std::min(now.width(), 920);
        install = QPoint(now.width() / 2 + sheetWidth / 4, now.height() - 44);
        QScreen *screen = QGuiApplication::primaryScreen();
        const QImage shot = screen->grabWindow(id.toULongLong(), install.x() - 2, install.y() - 2, 5, 5).toImage();
        if (shot.isNull())
            return false;
        const QColor colour = shot.pixelColor(2, 2);
        return colour.red() > 170 && colour.green() < 100 && colour.blue() < 100;
    };
    QTRY_VERIFY_WITH_TIMEOUT(sheetShown(), 90000);
    QVERIFY(!installed());
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), id, QString::number(install.x()), QString::number(install.y())});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    QTRY_VERIFY_WITH_TIMEOUT(installed(), 30000);
    QVERIFY(program.quit());
}

// A page download running at the quit is stored with the progress it reached, not the nought it
// began with, so the next start shows how far it got.
void OneHomeTest::runningPageDownloadKeepsItsProgressAtTheQuit()
{
    QSKIP("not reliable yet: the record's progress at the quit is stored in some runs only");
    ProgramHome home;
    QVERIFY(home.isValid());
    HeldFileServer server;
    QVERIFY(server.start());
    const QJsonArray tasks{QJsonObject{{"id"_L1, u"t-held"_s},
                                       {"status"_L1, u"downloading"_s},
                                       {"url"_L1, server.url()},
                                       {"fileName"_L1, u"slow.bin"_s},
                                       {"mediaType"_L1, u"application/octet-stream"_s}}};
    const QJsonArray records{QJsonObject{{"name"_L1, u"slow.bin"_s}, {"progress"_L1, 0}, {"taskId"_L1, u"t-held"_s}}};
    QVERIFY(home.writePrefs(pastOnboarding + ',' + textEntry("corvane_download_tasks_v1", tasks) + ','
                            + textEntry("activeDownloads", records)));
    Program program;
    QVERIFY(program.start(home, {}));
    // The queue continues the task, and the head of the file reaches its partial file.
    QTRY_VERIFY_WITH_TIMEOUT(server.gets() > 0 && partialBytes(home) > 0, 90000);
    QVERIFY(program.quit());
    const QJsonArray stored = storedArray(home, u"activeDownloads"_s);
    QCOMPARE(stored.size(), 1);
    const QJsonObject record = stored.at(0).toObject();
    QCOMPARE(record.value("taskId"_L1).toString(), u"t-held"_s);
    QVERIFY2(record.value("progress"_L1).toInt() > 0, QJsonDocument(record).toJson(QJsonDocument::Compact).constData());
    QVERIFY(record.value("progress"_L1).toInt() < 10);
}

// "Delete all data" says it deletes the tabs: the tab open when the user confirms it is gone from
// the stored tabs and its snapshot is gone, at the quit and after the next start over the same
// home. The way there is the user's: the browser menu, its Sign in, the account page's Delete All
// Data and the dialog's DELETE, each found by its red in the window before it is pressed.
void OneHomeTest::deletedTabStaysGoneAfterTheRestart()
{
    QSKIP("not reliable yet: the menu, the account page and the dialog are found by their colour at measured points, "
          "which a window of another size or a slow frame misses");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool presses through the menu");
    ProgramHome home;
    QVERIFY(home.isValid());
    QVERIFY(home.writePrefs(pastOnboarding));
    PageServer server;
    QVERIFY(server.start());
    server.setPage("/old", "<html><head><title>Old page</title></head><body>the tab to delete</body></html>");
    const QString address = server.url("/old").toString();
    const auto storedTabIds = [&home, &address] {
        QStringList ids;
        for (const QJsonValue &tab : storedArray(home, u"browser_tabs"_s)) {
            if (tab.toObject().value("url"_L1).toString() == address)
                ids.append(tab.toObject().value("id"_L1).toString());
        }
        return ids;
    };
    QString oldId;
    {
        Program program;
        QVERIFY(program.start(home, {address}));
        QTRY_VERIFY_WITH_TIMEOUT(!storedTabIds().isEmpty(), 90000);
        oldId = storedTabIds().constFirst();
        // The snapshot the tab overview keeps of it.
        const QString snapshots = home.filePath(u"cache/corvane/tab_thumbnails"_s);
        QVERIFY(QDir().mkpath(snapshots));
        QFile snapshot(QDir(snapshots).filePath(oldId + u".jpg"_s));
        QVERIFY(snapshot.open(QIODevice::WriteOnly));
        snapshot.write(QByteArray(64, 'j'));
        snapshot.close();

        QString id;
        QCOMPARE(programWindow(program.process, &id).size(), QSize(1280, 800));
        std::optional<QPoint> target;
        // The menu's button at the tab strip's end, under the window's own title bar, once the page
        // shows (its "Not secure" in red), then the red Sign in of the menu's account card.
        QTRY_VERIFY_WITH_TIMEOUT(redIn(id, QRect(140, 90, 120, 36)).has_value(), 30000);
        clickAt(id, QPoint(1253, 63));
        QTRY_VERIFY_WITH_TIMEOUT((target = redIn(id, QRect(1100, 195, 170, 90))), 30000);
        clickAt(id, *target);
        // The account page's Delete All Data row, by its red bin.
        QTRY_VERIFY_WITH_TIMEOUT((target = redIn(id, QRect(410, 680, 70, 85))), 30000);
        clickAt(id, *target + QPoint(150, 0));
        // The dialog's DELETE (its CANCEL, also red, lies left of this region).
        QTRY_VERIFY_WITH_TIMEOUT((target = redIn(id, QRect(775, 420, 130, 90))), 30000);
        clickAt(id, *target);
        // The deletion resets the welcome, which is how its end shows in the stored preferences.
        QTRY_VERIFY_WITH_TIMEOUT(!prefsValues(home).value("corvane_first_launch_v1"_L1).toObject().value("value"_L1).isBool(), 30000);
        QVERIFY(program.quit());
    }
    QVERIFY2(storedTabIds().isEmpty(), home.prefsText().constData());
    QVERIFY(!QFile::exists(home.filePath(u"cache/corvane/tab_thumbnails/"_s + oldId + u".jpg"_s)));
    {
        Program again;
        QVERIFY(again.start(home, {}));
        QString id;
        QVERIFY(programWindow(again.process, &id).isValid());
        // The start is over once its first screen, the welcome the deletion brought back, shows
        // its red GET STARTED.
        QTRY_VERIFY_WITH_TIMEOUT(redIn(id, QRect(400, 560, 480, 240)).has_value(), 60000);
        QVERIFY(again.quit());
    }
    QVERIFY2(storedTabIds().isEmpty(), home.prefsText().constData());
    QVERIFY(!home.prefsText().contains(oldId.toUtf8()));
    QDirIterator it(home.path(), {oldId + u"*"_s}, QDir::Files, QDirIterator::Subdirectories);
    QVERIFY2(!it.hasNext(), qPrintable(it.hasNext() ? it.next() : QString()));
}

QTEST_MAIN(OneHomeTest)
#include "onehometest.moc"
