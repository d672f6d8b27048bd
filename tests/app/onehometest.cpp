#include "pageserver.h"
#include "programhome.h"
#include "programhook.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// The built program over one home: a detached tab window on a home that never saw the welcome, a
// user script handed at a start with no browser page on screen, a page download running at the
// quit, the tab open at "Delete all data", and the gallery opened from the start screen.
class OneHomeTest : public QObject {
    Q_OBJECT
private slots:
    void detachedWindowOpensItsTabNotTheWelcome();
    void userScriptHandedAtTheStartIsAsked();
    void runningPageDownloadKeepsItsProgressAtTheQuit();
    void deletedTabStaysGoneAfterTheRestart();
    void galleryOpensFromTheMoreSheet();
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
        process.setProcessEnvironment(home.withHook());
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
    ProgramHook hook(home);
    QTRY_VERIFY_WITH_TIMEOUT(hook.shows("startPage"), 60000);
    QVERIFY(!hook.shows("splashScreen"));
    QVERIFY(detached.quit());
    QCOMPARE(detached.process.exitCode(), 0);
    QVERIFY(!prefsValues(home).value("corvane_first_launch_v1"_L1).toObject().value("value"_L1).isBool());
}

// A user script handed at a start that shows the start screen: a browser page opens and its
// install sheet asks; the script is installed once the user says so, and not before.
void OneHomeTest::userScriptHandedAtTheStartIsAsked()
{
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
    ProgramHook hook(home);
    const auto installed = [&home] {
        return prefsValues(home).value("corvane_userscripts_v1"_L1).toObject().value("value"_L1).toString().contains(u"One home probe"_s);
    };
    // The sheet asks by the script's own name once it has opened (a press outside it is a no).
    QTRY_VERIFY_WITH_TIMEOUT(hook.shows("installSheetInstall") && hook.ask("property extensionInstallSheet opened") == "ok true",
                             120000);
    QCOMPARE(hook.ask("property installSheetTitle text"), "ok \"One home probe\"");
    QVERIFY(!installed());
    QVERIFY2(hook.click("installSheetInstall"), hook.lastAnswer().constData());
    QTRY_VERIFY_WITH_TIMEOUT(installed(), 30000);
    QVERIFY(program.quit());
    QVERIFY(installed());
}

// A page download running at the quit is stored with the progress it reached, not the nought it
// began with nor an earlier report's, so the next start shows how far it got.
void OneHomeTest::runningPageDownloadKeepsItsProgressAtTheQuit()
{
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
    // The queue continues the task, and the whole head of the file reaches its partial file; the
    // quit comes at once, before the program's next progress report.
    QTRY_VERIFY_WITH_TIMEOUT(server.gets() > 0 && partialBytes(home) >= HeldFileServer::head, 90000);
    QVERIFY(program.quit());
    const QJsonArray stored = storedArray(home, u"activeDownloads"_s);
    QCOMPARE(stored.size(), 1);
    const QJsonObject record = stored.at(0).toObject();
    QCOMPARE(record.value("taskId"_L1).toString(), u"t-held"_s);
    // What the partial file holds, not the last report's share of it (the first piece of the head).
    QCOMPARE(record.value("progress"_L1).toInt(), qRound(100.0 * HeldFileServer::head / HeldFileServer::total));
}

// "Delete all data" says it deletes the tabs: the tab open when the user confirms it is gone from
// the stored tabs and its snapshot is gone, at the quit and after the next start over the same
// home. The way there is the user's: the browser menu, its Sign in, the account page's Delete All
// Data and the dialog's DELETE, each pressed by its name through the program's test hook.
void OneHomeTest::deletedTabStaysGoneAfterTheRestart()
{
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

        ProgramHook hook(home);
        // The menu's button at the tab strip's end, its account card's Sign in, the account
        // page's Delete All Data and the dialog's DELETE, each pressed once it takes the press (its
        // menu or dialog has opened, its page has slid in).
        QVERIFY2(hook.clickOnceReady("browserMenuButton", 60000), hook.lastAnswer().constData());
        QVERIFY2(hook.clickOnceReady("accountTileSignInRow", 30000), hook.lastAnswer().constData());
        QVERIFY2(hook.clickOnceReady("deleteTile", 30000), hook.lastAnswer().constData());
        QVERIFY2(hook.clickOnceReady("confirmAccept", 30000), hook.lastAnswer().constData());
        // The deletion resets the welcome, which is how its end shows in the stored preferences.
        QTRY_VERIFY_WITH_TIMEOUT(!prefsValues(home).value("corvane_first_launch_v1"_L1).toObject().value("value"_L1).isBool(), 30000);
        QVERIFY(program.quit());
    }
    QVERIFY2(storedTabIds().isEmpty(), home.prefsText().constData());
    QVERIFY(!QFile::exists(home.filePath(u"cache/corvane/tab_thumbnails/"_s + oldId + u".jpg"_s)));
    {
        Program again;
        QVERIFY(again.start(home, {}));
        ProgramHook hook(home);
        // The start is over once its first screen, the welcome the deletion brought back, shows
        // its GET STARTED.
        QTRY_VERIFY_WITH_TIMEOUT(hook.shows("ctaButton"), 60000);
        QVERIFY(again.quit());
    }
    QVERIFY2(storedTabIds().isEmpty(), home.prefsText().constData());
    QVERIFY(!home.prefsText().contains(oldId.toUtf8()));
    QDirIterator it(home.path(), {oldId + u"*"_s}, QDir::Files, QDirIterator::Subdirectories);
    QVERIFY2(!it.hasNext(), qPrintable(it.hasNext() ? it.next() : QString()));
}

// The gallery reads the window's desktop services (its share sheet) as it is made: opened as a
// user opens it from the start screen, through the more sheet's video player, it shows with its
// title and the program goes on running until asked to quit.
void OneHomeTest::galleryOpensFromTheMoreSheet()
{
    ProgramHome home;
    QVERIFY(home.isValid());
    QVERIFY(home.writePrefs(pastOnboarding));
    Program program;
    QVERIFY(program.start(home, {}));
    ProgramHook hook(home);
    QTRY_VERIFY_WITH_TIMEOUT(hook.shows("startPage"), 60000);
    QVERIFY(!hook.shows("galleryPage"));
    QVERIFY2(hook.clickOnceReady("moreButton", 30000), hook.why(program.process).constData());
    QVERIFY2(hook.clickOnceReady("moreVideos", 30000), hook.why(program.process).constData());
    QTRY_VERIFY_WITH_TIMEOUT(program.process.state() != QProcess::Running || hook.shows("galleryTitle"), 30000);
    QVERIFY2(program.process.state() == QProcess::Running, hook.why(program.process).constData());
    QVERIFY(hook.shows("galleryPage"));
    QVERIFY(program.quit());
    QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process.exitCode(), 0);
}

QTEST_MAIN(OneHomeTest)
#include "onehometest.moc"
