// Playlist bench: a page stream download against playlists that never fit, each in a process of
// its own, printing how it ended and the process's peak memory. The cases: a 512 MiB master
// playlist that says its length, one that does not, and an endless one, next to a small playlist
// as the baseline (its variant is missing, so every case ends before FFmpeg would run).
#include "downloads/downloaditem.h"
#include "downloads/pagestreamdownloads.h"

#include "platform/ffmpegrunner.h"
#include "platform/httpclient.h"
#include "platform/notifier.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

// Runs in two roles. With no option, main starts this same program once per entry of kCases, reads
// one result line from the child's stdout through a pipe and takes the peak memory from the
// child's exit record. With --case it runs that one entry: a loopback server and the download
// under test share one process and one event loop. The server's own buffers therefore count in the
// measured peak, which is why it keeps them small.
extern char **environ;

using namespace corvane;

namespace {

struct Case {
    const char *name;
    qint64 bytes;    // the playlist's size; -1: endless
    bool sendLength; // Content-Length in the answer
};

const Case kCases[] = {
    {"small", 64, true},
    {"512 MiB, with length", qint64(512) << 20, true},
    {"512 MiB, no length", qint64(512) << 20, false},
    {"endless", -1, false},
};

// Answers every request with the case's playlist: variant tags over and over, as fast as the
// client reads them, without ever holding more than a small piece.
class PlaylistServer : public QTcpServer {
public:
    explicit PlaylistServer(Case c)
        : m_case(c)
    {
    }

protected:
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        // Body bytes queued so far; -1 means no answer has begun. It is shared because both
        // handlers below advance or test the same count for this connection.
        auto sent = std::make_shared<qint64>(-1);
        const auto pump = [this, socket, sent] {
            // Each entry is 40 bytes, so the loop stops at 1639 entries, 65560 bytes. The 64-byte
            // case sends one whole entry and the first 24 bytes of the next.
            static const QByteArray piece = [] {
                QByteArray p;
                while (p.size() < 64 * 1024)
                    p += "#EXT-X-STREAM-INF:BANDWIDTH=1000\nv.m3u8\n";
                return p;
            }();
            // Queues only while less than 256 KiB is waiting; bytesWritten calls this again as the
            // client drains it. From an empty buffer, four pieces (262240 bytes) end the loop.
            // Without this limit the endless case would never leave it.
            while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 256 * 1024) {
                if (m_case.bytes >= 0 && *sent >= m_case.bytes) {
                    // Bytes still queued go out before the socket closes. Where no Content-Length
                    // was sent, this close is what marks the end of the body.
                    socket->disconnectFromHost();
                    return;
                }
                // The last piece is cut to the exact size: 512 MiB is 8189 full pieces and then 72
                // bytes.
                const qint64 n = m_case.bytes < 0 ? piece.size() : std::min<qint64>(piece.size(), m_case.bytes - *sent);
                socket->write(piece.constData(), n);
                *sent += n;
            }
        };
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, sent, pump] {
            const QByteArray request = socket->readAll();
            if (*sent >= 0 || !request.contains("\r\n\r\n"))
                return;
            if (!request.startsWith("GET /master.m3u8 ")) {
                // The variant's own playlist is not there: the baseline ends before FFmpeg runs.
                socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                // This leaves the connected state, so the pump that bytesWritten triggers adds no
                // playlist data to the 404.
                socket->disconnectFromHost();
                return;
            }
            QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/vnd.apple.mpegurl\r\nConnection: close\r\n";
            if (m_case.sendLength)
                head += "Content-Length: " + QByteArray::number(m_case.bytes) + "\r\n";
            socket->write(head + "\r\n");
            *sent = 0;
            pump();
        });
        connect(socket, &QTcpSocket::bytesWritten, socket, pump);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    Case m_case;
};

int runCase(const Case &c)
{
    // Declared first, so it is destroyed last and outlives the client objects that talk to it.
    // Port 0 lets the system choose a free port, read back below for the address.
    PlaylistServer server(c);
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 2;
    QTemporaryDir temp;
    platform::FakeNotifier notifier;
    platform::HttpClient http;
    const platform::FfmpegRunner ffmpeg;
    const downloads::PageStreamDownloads::Services services{.http = http, .ffmpeg = ffmpeg, .notifier = &notifier, .tempDir = temp.path()};
    downloads::PageStreamDownloads streams(services);
    auto item = std::make_shared<downloads::DownloadItem>();
    item->name = QStringLiteral("bench.mp4");
    QString outcome = QStringLiteral("(no answer)");
    downloads::StreamCallbacks callbacks;
    callbacks.onComplete = [&outcome](const downloads::DownloadItem &) { outcome = QStringLiteral("complete"); };
    callbacks.onError = [&outcome](const downloads::DownloadItem &, const QString &error) { outcome = error; };
    const QString url = QStringLiteral("http://127.0.0.1:%1/master.m3u8").arg(server.serverPort());
    QElapsedTimer timer;
    timer.start();
    auto task = streams.attemptHlsDashDownload(url, QStringLiteral("bench.m3u8"), item, callbacks, {});
    // The server can only accept and answer once exec runs the loop; the end of the task,
    // whichever way it went, stops that loop.
    auto done = task.then([] { qApp->quit(); });
    QCoreApplication::exec();
    // The parent splits this line at '|' and reads the outcome first, then the seconds, so both
    // sides must change together.
    std::printf("%s|%.2f\n", qPrintable(outcome), timer.nsecsElapsed() / 1e9);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("case"), QStringLiteral("Run one case in this process."), QStringLiteral("n")});
    parser.process(app);
    if (parser.isSet(QStringLiteral("case")))
        return runCase(kCases[parser.value(QStringLiteral("case")).toInt()]);

    std::printf("%-22s %10s %9s  %s\n", "playlist", "peak MiB", "seconds", "outcome");
    const QByteArray self = QCoreApplication::applicationFilePath().toLocal8Bit();
    for (int i = 0; i < int(std::size(kCases)); ++i) {
        const QByteArray index = QByteArray::number(i);
        std::vector<char *> args{const_cast<char *>(self.constData()), const_cast<char *>("--case"),
                                 const_cast<char *>(index.constData()), nullptr};
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return 2;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, self.constData(), &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its write end, or the read loop below would never see end of
        // file after the child exits.
        close(pipeFds[1]);
        if (spawned != 0)
            return 2;
        QByteArray out;
        char buffer[4096];
        // Reads to end of file before waiting, so a child can't stall on a full pipe while the
        // parent waits for it.
        for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            out.append(buffer, n);
        close(pipeFds[0]);
        int status = 0;
        struct rusage usage {};
        // Gives the usage of this child alone, so an earlier case's higher peak can't show up in a
        // later row.
        wait4(pid, &status, 0, &usage);
        const QList<QByteArray> fields = out.trimmed().split('|');
        // Linux reports ru_maxrss in KiB, so 51200 prints as 50.0 MiB. A child that printed
        // nothing still gets a row, with value() leaving its seconds and outcome blank.
        std::printf("%-22s %10.1f %9s  %s\n", kCases[i].name, usage.ru_maxrss / 1024.0,
                    fields.value(1).constData(), fields.value(0).constData());
    }
    return 0;
}
