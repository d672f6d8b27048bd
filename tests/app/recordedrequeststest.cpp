#include "pageserver.h"
#include "programhome.h"

#include <algorithm>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

// The built program in a network namespace of its own (scripts/offline: loopback only, so the
// machine has no route anywhere), with a resolver in front of the C library's that answers every
// name with 127.0.0.1. What the program then asks of any host reaches this test: plain requests on
// port 80 (request line and Host), TLS on 443 (the server name of the handshake), and every
// connection the program opens is logged by the same preloaded library, whatever its port. The
// phases: a first launch, the start screen left alone for an hour, three local pages opened with
// ad blocking off, and the quick-download screen left open for five minutes, each on the
// program's own clock; last a page opened by a name, which must reach the test (else the recorder
// would see nothing of what the others ask). Any request or connection a phase's table does not list fails the test,
// which prints every request it saw, phase by phase. (The settings and the gallery are left alone
// for ten minutes each after the start screen.)
class RecordedRequestsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyRequestIsListed();

private:
    bool m_isolated = false;
};

namespace {

// The program's clock runs this many times faster than real time.
constexpr int kClockScale = 120;
constexpr qint64 kMinuteMs = 60 * 1000;
// The last phase opens a page by this name, which the resolver leads to the catch-all.
constexpr char kNamedPage[] = "user-opened-page.test";
constexpr char kNamedPagePhase[] = "a page opened by its name";

// One request as a server here saw it.
struct Seen {
    QString phase;
    QString kind; // "http", "tls" or a connection ("tcp", "udp")
    QString host;
    QString request;
};

// A listener on 127.0.0.1 that every name leads to: it notes what each connection asks (a plain
// request's line and Host, a TLS handshake's server name) and answers nothing useful.
class CatchAll : public QTcpServer {
public:
    CatchAll(QList<Seen> &seen, const QString &phase)
        : m_seen(seen)
        , m_phase(phase)
    {
        connect(this, &QTcpServer::newConnection, this, &CatchAll::take);
    }

private:
    void take()
    {
        while (QTcpSocket *socket = nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                buffer->append(socket->readAll());
                if (!buffer->isEmpty() && buffer->at(0) == char(0x16)) {
                    // A TLS record: the whole ClientHello, then its server name.
                    if (buffer->size() < 5)
                        return;
                    const int length = (quint8(buffer->at(3)) << 8) | quint8(buffer->at(4));
                    if (buffer->size() < 5 + length)
                        return;
                    m_seen.append({m_phase, QStringLiteral("tls"), serverName(*buffer), QStringLiteral("ClientHello")});
                    socket->abort();
                    return;
                }
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const QList<QByteArray> lines = buffer->left(end).split('\n');
                QString host;
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    if (lines[i].toLower().startsWith("host:"))
                        host = QString::fromLatin1(lines[i].mid(5).trimmed()).toLower();
                }
                m_seen.append({m_phase, QStringLiteral("http"), host, QString::fromLatin1(lines.value(0).trimmed())});
                socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
            });
        }
    }

    // The server name of a ClientHello record, or "?" when it names none.
    static QString serverName(const QByteArray &record)
    {
        const auto byte = [&record](qsizetype at) { return at < record.size() ? int(quint8(record.at(at))) : -1; };
        const auto word = [&byte](qsizetype at) { return byte(at) < 0 || byte(at + 1) < 0 ? -1 : (byte(at) << 8) | byte(at + 1); };
        if (byte(5) != 1)
            return QStringLiteral("?");
        qsizetype at = 5 + 4 + 2 + 32; // handshake header, version, random
        if (byte(at) < 0)
            return QStringLiteral("?");
        at += 1 + byte(at); // session id
        if (word(at) < 0)
            return QStringLiteral("?");
        at += 2 + word(at); // cipher suites
        if (byte(at) < 0)
            return QStringLiteral("?");
        at += 1 + byte(at); // compression methods
        const int extensions = word(at);
        if (extensions < 0)
            return QStringLiteral("?");
        at += 2;
        const qsizetype last = at + extensions;
        while (at + 4 <= last) {
            const int type = word(at);
            const int size = word(at + 2);
            if (type < 0 || size < 0)
                break;
            if (type == 0) { // server_name: list length, name type, name length, name
                const int nameSize = word(at + 7);
                if (nameSize > 0 && at + 9 + nameSize <= record.size())
                    return QString::fromLatin1(record.mid(at + 9, nameSize)).toLower();
                break;
            }
            at += 4 + size;
        }
        return QStringLiteral("?");
    }

    QList<Seen> &m_seen;
    const QString &m_phase;
};

// Lines of a log the preloaded library appends to.
QStringList logLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

void RecordedRequestsTest::initTestCase()
{
    QVERIFY(QFileInfo::exists(QStringLiteral(CORVANE_HOST_RECORDER)));
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty());
    // Ports 80 and 443 of this machine are the test's only in a namespace with nothing but loopback.
    m_isolated = true;
    for (const QHostAddress &address : QNetworkInterface::allAddresses())
        m_isolated = m_isolated && address.isLoopback();
}

void RecordedRequestsTest::everyRequestIsListed()
{
    if (!m_isolated)
        QSKIP("needs a network namespace with loopback only (run under scripts/offline)");
    QList<Seen> seen;
    QString phase;
    CatchAll plain(seen, phase);
    CatchAll tls(seen, phase);
    QVERIFY2(plain.listen(QHostAddress::LocalHost, 80), qPrintable(plain.errorString()));
    QVERIFY2(tls.listen(QHostAddress::LocalHost, 443), qPrintable(tls.errorString()));
    // The three local pages the user opens.
    PageServer pages;
    QVERIFY(pages.start());
    QList<QByteArray> served;
    connect(&pages, &PageServer::served, this, [&](const QByteArray &path) {
        served.append(path);
        seen.append({phase, QStringLiteral("page"), QStringLiteral("127.0.0.1"), QString::fromLatin1(path)});
    });
    const QList<QByteArray> pagePaths{"/one", "/two", "/three"};
    for (const QByteArray &path : pagePaths)
        pages.setPage(path, "<!doctype html><title>" + path.mid(1) + "</title><p>" + path.mid(1) + "</p>");

    // The allowed connections: this machine's catch-all ports and the page server's.
    const QSet<QString> ports{QStringLiteral("tcp 127.0.0.1:80"), QStringLiteral("tcp 127.0.0.1:443"),
                              QStringLiteral("tcp 127.0.0.1:%1").arg(pages.serverPort())};
    QStringList strayConnections;

    using Step = std::function<bool(QProcess & program, const QByteArray &output)>;
    // The running program's environment, for the second starts that hand it a link.
    QProcessEnvironment running;
    const auto runPhases = [&](ProgramHome &home, const QList<std::pair<QString, Step>> &steps) {
        const QString connections = home.filePath(QStringLiteral("connections.log"));
        QProcessEnvironment env = home.environment();
        // The services' own hosts, which the resolver leads here.
        env.remove(QStringLiteral("CORVANE_SERVICE_BASE"));
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(CORVANE_HOST_RECORDER));
        env.insert(QStringLiteral("CORVANE_TEST_HOST_LOG"), home.filePath(QStringLiteral("names.log")));
        env.insert(QStringLiteral("CORVANE_TEST_HOST_ANSWER"), QStringLiteral("127.0.0.1"));
        env.insert(QStringLiteral("CORVANE_TEST_CONNECT_LOG"), connections);
        env.insert(QStringLiteral("CORVANE_CLOCK_SCALE"), QString::number(kClockScale));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("corvane.platform.navigator.debug=true"));
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        QByteArray output;
        connect(&program, &QProcess::readyRead, this, [&] { output += program.readAll(); });
        running = env;
        program.start(QStringLiteral(CORVANE_PROGRAM), QStringList());
        bool ok = program.waitForStarted() && QTest::qWaitFor([&] { return focusProgramWindow(program); }, 60000);
        QString failed;
        for (const auto &[name, step] : steps) {
            if (!ok)
                break;
            phase = name;
            ok = step(program, output);
            if (!ok)
                failed = name;
        }
        program.terminate();
        if (!program.waitForFinished(10000))
            program.kill();
        for (const QString &line : logLines(connections)) {
            if (!ports.contains(line))
                strayConnections.append(line);
        }
        if (!ok)
            qInfo("program output:\n%s", output.right(4000).constData());
        return ok ? QString() : failed.isEmpty() ? QStringLiteral("the program's window")
                                                 : failed;
    };
    // A span of the program's clock: nothing to wait for but the time itself, shortened.
    const auto programTime = [](qint64 ms) {
        QElapsedTimer timer;
        timer.start();
        const qint64 real = ms / kClockScale;
        return QTest::qWaitFor([&] { return timer.elapsed() >= real; }, int(real) + 10000);
    };
    const auto hand = [&running](const QString &link) {
        QProcess second;
        second.setProcessEnvironment(running);
        second.start(QStringLiteral(CORVANE_PROGRAM), {link});
        return second.waitForFinished(30000) && second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0;
    };

    // A screen opened by its shortcut typed into the window, then left alone for ten minutes.
    const auto idleScreen = [&](const char *keys) {
        return [&, keys](QProcess &program, const QByteArray &output) {
            const qsizetype before = output.count("screen shown: ");
            return focusProgramWindow(program)
                   && QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                                                                    QString::fromLatin1(keys)})
                          == 0
                   && QTest::qWaitFor([&] { return output.count("screen shown: ") > before; }, 60000)
                   && programTime(10 * kMinuteMs);
        };
    };

    // A first launch: a new home, the first screens, half an hour.
    ProgramHome first;
    QVERIFY(first.isValid());
    QString failed = runPhases(first, {{QStringLiteral("first launch"), [&](QProcess &, const QByteArray &) { return programTime(30 * kMinuteMs); }}});
    QVERIFY2(failed.isEmpty(), qPrintable(QStringLiteral("did not get through: ") + failed));

    // A user who has launched before, with ad blocking off (both switches).
    ProgramHome later;
    QVERIFY(later.isValid());
    QVERIFY(later.writePrefs(R"("corvane_first_launch_v1":{"type":"bool","value":false},)"
                             R"("ad_block_enabled":{"type":"bool","value":false},)"
                             R"("browser_prefs_v1":{"type":"string","value":"{\"adBlockEnabled\":false}"})"));
    failed = runPhases(
        later,
        {{QStringLiteral("start screen, an hour"), [&](QProcess &, const QByteArray &) { return programTime(60 * kMinuteMs); }},
         {QStringLiteral("settings, ten minutes"), idleScreen("ctrl+comma")},
         {QStringLiteral("gallery, ten minutes"), idleScreen("ctrl+shift+2")},
         {QStringLiteral("three local pages, ad blocking off"),
          [&](QProcess &, const QByteArray &) {
              for (const QByteArray &path : pagePaths) {
                  const QString link = QStringLiteral("corvane://widget/open?url=")
                                       + QString::fromLatin1(QUrl::toPercentEncoding(pages.url(path).toString()));
                  if (!hand(link) || !QTest::qWaitFor([&] { return served.contains(path); }, 60000))
                      return false;
              }
              // What a first page would set off (the filter lists among them) has its time.
              return programTime(10 * kMinuteMs);
          }},
         {QStringLiteral("quick-download screen, no route, five minutes"), [&](QProcess &program, const QByteArray &output) {
              // Its shortcut, typed into the window.
              if (!focusProgramWindow(program)
                  || QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                                                                   QStringLiteral("ctrl+shift+d")})
                         != 0
                  || !QTest::qWaitFor([&] { return output.contains("screen shown: QuickDownload"); }, 60000))
                  return false;
              return programTime(5 * kMinuteMs);
          }},
         {QString::fromLatin1(kNamedPagePhase), [&](QProcess &, const QByteArray &) {
              // A page the user opens by a name: the engine's lookup and request must reach the
              // catch-all, or nothing above proves anything.
              return hand(QStringLiteral("corvane://widget/open?url=") + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("http://") + QLatin1String(kNamedPage) + u'/')))
                     && QTest::qWaitFor([&] {
                            return std::any_of(seen.cbegin(), seen.cend(), [](const Seen &one) { return one.host == QLatin1String(kNamedPage); });
                        },
                                        60000);
          }}});
    QVERIFY2(failed.isEmpty(), qPrintable(QStringLiteral("did not get through: ") + failed));

    // The table, phase by phase.
    QStringList table;
    for (const Seen &one : std::as_const(seen))
        table.append(QStringLiteral("%1 | %2 | %3 | %4").arg(one.phase, one.kind, one.host, one.request));
    qInfo("requests seen (phase | kind | host | request):\n%s", qPrintable(table.isEmpty() ? QStringLiteral("none") : table.join(u'\n')));
    qInfo("connections off the listed ports: %s", qPrintable(strayConnections.isEmpty() ? QStringLiteral("none") : strayConnections.join(u", ")));

    // What each phase may ask: the pages the user opened (the page server), and nothing of any
    // other host: no filter list with blocking off, no warm-up without a route, nothing idle.
    QStringList unlisted;
    QHash<QString, int> icons;
    for (const Seen &one : std::as_const(seen)) {
        if (one.kind == u"page" && one.phase.startsWith(u"three local pages")) {
            if (pagePaths.contains(one.request.toLatin1()))
                continue;
            // Its site's icon, once, by the one icon cache.
            if (one.request == u"/favicon.ico" && ++icons[one.host] == 1)
                continue;
        }
        if (one.phase == QLatin1String(kNamedPagePhase) && one.kind == u"http" && one.host == QLatin1String(kNamedPage)) {
            if (one.request.startsWith(u"GET / "))
                continue;
            if (one.request.startsWith(u"GET /favicon.ico ") && ++icons[one.host] == 1)
                continue;
        }
        unlisted.append(QStringLiteral("%1 | %2 | %3 | %4").arg(one.phase, one.kind, one.host, one.request));
    }
    QVERIFY2(unlisted.isEmpty(), qPrintable(QStringLiteral("requests no table lists:\n") + unlisted.join(u'\n')));
    QVERIFY2(strayConnections.isEmpty(), qPrintable(QStringLiteral("connections no table lists: ") + strayConnections.join(u", ")));
}

QTEST_GUILESS_MAIN(RecordedRequestsTest)
#include "recordedrequeststest.moc"
