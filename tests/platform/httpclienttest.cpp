/*
 * Runs an HTTP client against servers on loopback and checks what it reports, what it writes to
 * disk and what the server saw. One server is scripted answer by answer and lives on the test's
 * own thread. The other, built here on raw sockets, sends from a thread of its own, so bytes keep
 * coming while the test is busy. Most cases fill a request, run it to its end in a nested event
 * loop and compare result, file and recorded request; others hold the transfer and act on its
 * signals. The program also starts itself as a child process to look at threads during exit. The
 * first case needs to stay first, as it checks state of the whole process.
 */
#include "platform/cappedfetch.h"
#include "platform/httpclient.h"
#include "platform/wholeanswer.h"
#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"
#include "support/tlsidentity.h"

#include <QEventLoop>
#include <QPointer>
#include <QSet>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSslServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <zlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace corvane::platform;
using corvane::testsupport::RecordedRequest;
using corvane::testsupport::ScriptedHttpServer;
using corvane::testsupport::ScriptedResponse;
using corvane::testsupport::TlsIdentity;

namespace {
// A file that cannot be opened gives a marker text, not an empty array. Comparing a file that was
// never created with an empty body therefore fails instead of passing by accident.
QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A failing QVERIFY or QCOMPARE returns from this helper only. The case is then marked as failed,
// but the caller carries on with whatever is in the file.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(data), data.size());
}

// Waits in a nested event loop, so the scripted server, which lives on this same thread, can
// answer meanwhile. A case that has to act in mid-transfer uses start() and its signals instead.
HttpResult run(HttpClient &client, HttpRequest request)
{
    return QCoro::waitFor(client.fetch(std::move(request)));
}

// times copies of block, packed by zlib as a stream (zlib's own wrapper or gzip), without holding the whole.
QByteArray packed(const QByteArray &block, int times, bool gzip)
{
    z_stream stream{};
    // The window bits choose the wrapper: 15 writes zlib's own, which is what HTTP calls
    // "deflate", and adding 16 to that (31) writes gzip. The Content-Encoding a case sends has to
    // agree with this choice.
    deflateInit2(&stream, 9, Z_DEFLATED, gzip ? 31 : 15, 9, Z_DEFAULT_STRATEGY);
    QByteArray out;
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    for (int i = 0; i < times; ++i) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(block.constData()));
        stream.avail_in = uInt(block.size());
        // Only the last copy is fed with Z_FINISH, which makes zlib write out what it still holds
        // and the closing checksum. With times at 0 the loop never runs and the result is empty,
        // not an empty stream.
        const int flush = i + 1 == times ? Z_FINISH : Z_NO_FLUSH;
        // A full output buffer means zlib may hold more for the same input, so deflate is called
        // again until it leaves room. Stopping after one call would lose output whenever a copy
        // packs to more than 256 KiB, or when the final flush does not fit.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer.data());
            stream.avail_out = uInt(buffer.size());
            deflate(&stream, flush);
            out.append(buffer.constData(), buffer.size() - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

using HeaderListForCompare = QList<QByteArray>;

// A server on a thread of its own that answers one request with a head and a body written as fast
// as the connection takes them, whatever the test's own thread is doing meanwhile.
class ThreadedServer {
public:
    // The head, then bodyBytes of block repeated (the whole answer when bodyBytes is 0).
    explicit ThreadedServer(QByteArray answer, QByteArray block = {}, qint64 bodyBytes = 0)
        : m_answer(std::move(answer))
        , m_block(std::move(block))
        , m_bodyBytes(bodyBytes)
    {
        // The socket is bound and listening before the constructor returns. A client may connect
        // straight away: the kernel queues the connection even if the thread has not reached
        // accept yet.
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listener, 4);
        // The address was zeroed, so bind asked for port 0 and the kernel picked a free one.
        // getsockname reads back which, for url() to use. A fixed port could collide with another
        // test running at the same time.
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started last, when the listener and the port are set. The thread works on this object
        // through the captured pointer, so the object has to stay where it is until the destructor
        // has joined it.
        m_thread = std::thread([this] {
            // One connection is taken and no more. A second client would sit in the queue
            // unanswered, so a case that sends two requests makes two servers. A negative result
            // is also how the thread ends when no client ever came.
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0)
                return;
            QByteArray request;
            char buffer[4096];
            // Reads until the blank line that ends a request head, which may arrive in several
            // pieces. A request body is not waited for. If the client goes away early the answer
            // is tried anyway, and the send then fails.
            while (!request.contains("\r\n\r\n")) {
                const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, n);
            }
            bool open = sendAll(connection, m_answer.constData(), m_answer.size());
            // Sent grows by a whole block on each pass, and qMin cuts the last one to what is
            // left: with a 64 KiB block and 100 KiB to send, the passes send 64 and then 36 KiB.
            // The block must not be empty when bodyBytes is positive, or the count would never
            // move.
            for (qint64 sent = 0; open && sent < m_bodyBytes; sent += m_block.size()) {
                open = sendAll(connection, m_block.constData(), qsizetype(qMin<qint64>(m_block.size(), m_bodyBytes - sent)));
                // Counted only once the socket has taken the whole piece, so the number can lag
                // behind by up to one block. Bytes that are part of m_answer, the head and any
                // body given with it, are not counted.
                if (open)
                    m_bodySent += qMin<qint64>(m_block.size(), m_bodyBytes - sent);
            }
            ::close(connection);
        });
    }
    // Shutting the listener down wakes a thread still waiting in accept. A thread in the middle of
    // a body ends only when the client drops the connection or the body is complete, so a transfer
    // is declared after its server: it is then destroyed first and the join can return.
    ~ThreadedServer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }
    QUrl url(const QByteArray &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port) + QString::fromLatin1(path));
    }
    // Body bytes the connection has taken so far (from the server's side).
    qint64 bodySent() const { return m_bodySent.load(); }
    // The extra headers are pasted in as they are, so each field has to bring its own CRLF.
    // Leaving it out would run that field into the Connection line.
    static QByteArray answer(int status, const QByteArray &extraHeaders, const QByteArray &body)
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: " + QByteArray::number(body.size())
               + "\r\n" + extraHeaders + "Connection: close\r\n\r\n" + body;
    }

private:
    // A send may take only part of the data, so the loop goes on from where it stopped.
    // MSG_NOSIGNAL turns a connection closed by the client into an error return; without it the
    // SIGPIPE would end the whole test process.
    static bool sendAll(int connection, const char *data, qsizetype size)
    {
        for (qsizetype sent = 0; sent < size;) {
            const ssize_t n = ::send(connection, data + sent, size_t(size - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }

    // Set before the thread starts and only read from then on, so these need no lock.
    QByteArray m_answer;
    QByteArray m_block;
    qint64 m_bodyBytes = 0;
    int m_listener = -1;
    quint16 m_port = 0;
    // Written by the server's thread and read by the test's thread while the body is still
    // flowing, hence atomic.
    std::atomic<qint64> m_bodySent{0};
    std::thread m_thread;
};


// Names a path without creating the file. Cases count on that: mkfifo fails on a name already
// taken, and the check that an error page leaves no file would mean nothing if one were there
// beforehand.
QString scratchFile()
{
    return corvane::testsupport::makeScratchDir(QStringLiteral("http")) + QStringLiteral("/out.bin");
}

// The parent passes this as the child's only argument, and main looks for exactly that.
const char kTeardownArg[] = "--exit-with-transfers";
// The child prints this followed by a number and the parent compares the whole line, so both use
// the one constant. The space at its end separates the two.
const char kThreadsLine[] = "network threads once the application object went: ";

// The network managers' threads, as they deliver events (every delivery is told to this hook).
std::mutex g_seenMutex;
// Guarded by the mutex above, as the hook runs on whichever thread is delivering an event.
QSet<QThread *> g_networkThreads;

// Returning false lets the event go on to its receiver; true would swallow it. The threads are
// recognised by the object name Qt gives them, so the main thread and unrelated workers are passed
// over.
bool noteNetworkThread(void **)
{
    QThread *thread = QThread::currentThread();
    if (thread->objectName() == QLatin1String("QNetworkAccessManager thread")) {
        std::lock_guard lock(g_seenMutex);
        g_networkThreads.insert(thread);
    }
    return false;
}

// The child of exitingAppStopsEveryNetworkThread: clients owned by the application object, by a
// static and by no one, each with an answered request and one held at the
// server, and a file transfer held too; then the program ends. Reports the network threads still
// running once the application object has stopped delivering events.
int runTeardownChild(int argc, char **argv)
{
    // Declared first and so destroyed last, after the server and the event loop. The thread count
    // is taken during that destruction.
    QCoreApplication app(argc, argv);
    ScriptedHttpServer server;
    if (!server.listen())
        return 2;
    // Nothing here opens the gate, so the requests for /held are still waiting when the program
    // ends.
    auto gate = std::make_shared<corvane::testsupport::ResponseGate>();
    ScriptedResponse held = ScriptedResponse::ok("never sent");
    held.gate = gate;
    server.serve("/held", held);
    server.serve("/answered", ScriptedResponse::ok("answered"));

    // Registered before the first client exists, so that the network threads are noticed from
    // their first events on.
    QInternal::registerCallback(QInternal::EventNotifyCallback, &noteNetworkThread);
    auto *appOwned = new HttpClient(&app);
    // Being static, this client outlives the application object and goes during static
    // destruction. The next one is never deleted, and the first is a child of the application.
    // That gives three different lifetimes to test at exit.
    static HttpClient owned;
    auto *unowned = new HttpClient;
    const QList<HttpClient *> clients{appOwned, &owned, unowned};
    QEventLoop loop;
    int answered = 0;
    // Two things must have happened before the exit is tried: all three /answered requests ended,
    // and the server saw four /held requests, one from each client and one from the file transfer.
    // Either can come last, so both signals call this.
    const auto check = [&] {
        if (answered == clients.size() && server.requestCount("/held") == clients.size() + 1)
            loop.quit();
    };
    QObject::connect(&server, &ScriptedHttpServer::requestReceived, &loop, check);
    for (HttpClient *client : clients) {
        HttpRequest request;
        request.url = server.url("/answered");
        QObject::connect(client->start(request, &loop), &HttpTransfer::finished, &loop, [&] {
            ++answered;
            check();
        });
        request.url = server.url("/held");
        client->start(request, &app);
    }
    HttpRequest file;
    file.url = server.url("/held");
    file.saveToFile = scratchFile();
    appOwned->start(file, &app);
    loop.exec();
    QInternal::unregisterCallback(QInternal::EventNotifyCallback, &noteNetworkThread);

    // A manager's thread is deleted once it has stopped; one that did not stop in time is kept.
    QList<QPointer<QThread>> threads;
    {
        std::lock_guard lock(g_seenMutex);
        for (QThread *thread : std::as_const(g_networkThreads))
            threads.append(thread);
    }
    // Exactly one network thread per client must have been seen. Without this check a thread with
    // another name would leave the list empty, and the count of running threads would come out as
    // 0 with nothing tested.
    if (threads.size() != clients.size())
        return 3;
    // The destroyed signal comes from the QObject destructor, after QCoreApplication's own
    // teardown and before the children are deleted, so the client owned by the application still
    // exists when this counts. A null QPointer is a thread already deleted and counts as stopped.
    QObject::connect(&app, &QObject::destroyed, &app, [threads] {
        const auto running = std::count_if(threads.begin(), threads.end(), [](const QPointer<QThread> &t) { return t && !t->isFinished(); });
        std::printf("%s%d\n", kThreadsLine, int(running));
        // Standard output is a pipe here and therefore buffered. Flushing at once keeps the line
        // even if the process crashes later in its exit.
        std::fflush(stdout);
    });
    // The return is what starts the teardown under test: the locals go in reverse order, the
    // application object last, and the lambda above prints its line then.
    return 0;
}
} // namespace

// Qt Test calls the private slots in the order they are declared. A slot with a matching _data
// slot runs once per row, with init and cleanup around each run, so nothing set on the client or
// the server carries over from row to row.
class HttpClientTest : public QObject {
    Q_OBJECT
private slots:
    // A new server starts with no answers and an empty request log, which is why cases can take
    // the first recorded request as their own. If listening fails here, the case itself is not
    // run.
    void init()
    {
        m_server = std::make_unique<ScriptedHttpServer>();
        QVERIFY(m_server->listen());
        m_client = std::make_unique<HttpClient>();
    }

    // The client goes first, so its connections are dropped while the server is still there to see
    // them close. This runs after a failed case as well.
    void cleanup()
    {
        m_client.reset();
        m_server.reset();
    }

    // First of the cases: nothing in the process has moved a file yet. libcurl is opened by the
    // first transfer to a file, and never with file bodies moved by Qt's stack.
    void libcurlIsOpenedByTheFirstFileTransfer()
    {
        // RTLD_NOLOAD gives a handle only if the library is already in the process and never loads
        // it. A successful probe still adds a reference, which dlclose gives back, so that asking
        // does not keep the library loaded.
        const auto curlLoaded = [] {
            void *handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
            if (handle)
                dlclose(handle);
            return handle != nullptr;
        };
        QVERIFY(!curlLoaded());
        const QByteArray body = ScriptedHttpServer::makeBody(50000);
        m_server->serve("/page", ScriptedResponse::ok(body, "text/html"));
        m_server->serve("/file", ScriptedResponse::ok(body));
        HttpRequest page;
        page.url = m_server->url("/page");
        const HttpResult inMemory = run(*m_client, page);
        QVERIFY(inMemory);
        QCOMPARE(inMemory->body, body);
        // A body kept in memory must leave libcurl unopened. Only the transfer below, which names
        // a file, may load it.
        QVERIFY(!curlLoaded());
        HttpRequest request;
        request.url = m_server->url("/file");
        request.saveToFile = scratchFile();
        const HttpResult result = run(*m_client, request);
        QVERIFY(result);
        QVERIFY(fileContents(request.saveToFile) == body);
        // When the environment variable picks Qt for file bodies, the library must still be absent
        // after the transfer. With any other value, or none, it must have been loaded by now.
        QCOMPARE(curlLoaded(), qEnvironmentVariable("CORVANE_FILE_TRANSFER") != QLatin1String("qt"));
    }

    void getGivesHeadThenBody()
    {
        const QByteArray body = ScriptedHttpServer::makeBody(200000);
        auto response = ScriptedResponse::ok(body, "video/mp4");
        response.headers.emplaceBack("X-Extra", "yes");
        m_server->serve("/file.bin", response);

        HttpRequest request;
        request.url = m_server->url("/file.bin?token=abc");
        // The caller's own accept-encoding is expected to be dropped with a warning. If it went
        // out, Qt would leave decompression to the caller and a packed body would arrive unread.
        request.headers = {{"X-Caller", "test"}, {"accept-encoding", "x-by-hand"}};
        // Has to come before the request starts. It hides the warning and also requires it: the
        // case fails if no such message is logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Accept-Encoding")));
        std::unique_ptr<HttpTransfer> transfer(m_client->start(request));
        qint64 bytesAtHead = -1;
        int statusAtHead = 0;
        // The values are copied inside the signal, because by the end the response has its whole
        // body. A byte count of 0 here shows that the head is announced before any of the body is
        // counted.
        connect(transfer.get(), &HttpTransfer::headersReceived, this, [&] {
            bytesAtHead = transfer->response().bodyBytes;
            statusAtHead = transfer->response().status;
        });
        QSignalSpy progress(transfer.get(), &HttpTransfer::progress);
        QSignalSpy finished(transfer.get(), &HttpTransfer::finished);
        QVERIFY(finished.wait());
        QCOMPARE(finished.size(), 1);

        QCOMPARE(statusAtHead, 200);
        QCOMPARE(bytesAtHead, 0);
        QVERIFY(!progress.isEmpty());
        // The last report has to state the full size both as received and as total, so a progress
        // display ends complete.
        QCOMPARE(progress.last().at(0).toLongLong(), qint64(body.size()));
        QCOMPARE(progress.last().at(1).toLongLong(), qint64(body.size()));
        const HttpResult result = transfer->result();
        QVERIFY(result);
        QCOMPARE(result->body, body);
        QCOMPARE(result->contentLength, qint64(body.size()));
        QCOMPARE(result->header("content-type"), QByteArray("video/mp4"));
        QCOMPARE(result->header("X-EXTRA"), QByteArray("yes"));
        QVERIFY(result->acceptsRanges);

        const RecordedRequest seen = m_server->requests().value(0);
        QCOMPARE(seen.method, QByteArray("GET"));
        QCOMPARE(seen.path, QByteArray("/file.bin?token=abc"));
        QCOMPARE(seen.header("X-Caller"), QByteArray("test"));
        // Qt's own offer stands, so Qt still decompresses.
        QVERIFY(!seen.header("Accept-Encoding").contains("x-by-hand"));
        QVERIFY(!seen.header("Accept-Encoding").contains("identity"));
        QVERIFY(!seen.hasHeader("Cookie"));
    }

    void everyStatusIsAnAnswer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addRow("204") << 204;
        QTest::addRow("401") << 401;
        QTest::addRow("404") << 404;
        QTest::addRow("429") << 429;
        QTest::addRow("500") << 500;
        QTest::addRow("503") << 503;
    }

    void everyStatusIsAnAnswer()
    {
        QFETCH(int, status);
        // A 204 has no body by definition. It is also the only success among the rows, so it alone
        // creates the file, which is then empty.
        const QByteArray page = status == 204 ? QByteArray() : QByteArray("<html>error page</html>");
        m_server->serve("/x", ScriptedResponse::withStatus(status, page));
        const QString file = scratchFile();
        HttpRequest request;
        request.url = m_server->url("/x");
        request.saveToFile = file;
        const HttpResult result = run(*m_client, request);
        // The conditional keeps error() from being called on a result that holds a value.
        QVERIFY2(result, qPrintable(result ? QString() : result.error().message));
        QCOMPARE(result->status, status);
        QCOMPARE(result->body, page);
        // Only a success goes to the file: an error page never becomes the download.
        QCOMPARE(QFile::exists(file), status == 204);
    }

    // A body sent compressed is read as it inflates; one that Qt stops inflating past its ratio
    // guard (a "decompression bomb") fails at once, where it read as an empty answer, or (past a
    // gigabyte inflated) lay unanswered until the idle watchdog ended it.
    void packedBodyInflatesOrFails_data()
    {
        QTest::addColumn<int>("mib");
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<bool>("read");
        QTest::addRow("1 MiB packed") << 1 << QByteArray("deflate") << true;
        QTest::addRow("64 MiB packed past the guard") << 64 << QByteArray("deflate") << false;
        QTest::addRow("1280 MiB gzipped past the guard") << 1280 << QByteArray("gzip") << false;
    }

    void packedBodyInflatesOrFails()
    {
        QFETCH(int, mib);
        QFETCH(QByteArray, encoding);
        QFETCH(bool, read);
        // Spaces pack at close to zlib's best ratio, roughly 1000 to 1, so 64 MiB of them travels
        // as about 64 KiB. Reusing one block keeps the 1280 MiB row from ever needing that much
        // memory on the sending side.
        const QByteArray block(1024 * 1024, ' ');
        ScriptedResponse answer = ScriptedResponse::ok(packed(block, mib, encoding == "gzip"), "text/plain");
        answer.headers.emplaceBack("Content-Encoding", encoding);
        m_server->serve("/packed", answer);
        HttpRequest request;
        request.url = m_server->url("/packed");
        // Long enough for any honest inflation here; the watchdog's own failure is not the answer.
        request.idleTimeoutMs = 20000;
        const HttpResult result = run(*m_client, request);
        QCOMPARE(result.ok(), read);
        if (read)
            QCOMPARE(result->body, block.repeated(mib));
        else
            QVERIFY2(!result.error().message.contains(QLatin1String("No data")), qPrintable(result.error().message));
    }

    void methodAndBodyAreSent()
    {
        m_server->serve("/api", ScriptedResponse::ok("{}", "application/json"));
        HttpRequest request;
        request.url = m_server->url("/api");
        request.method = "POST";
        request.body = "{\"q\":1}";
        request.headers = {{"Content-Type", "application/json"}};
        QVERIFY(run(*m_client, request));
        const RecordedRequest seen = m_server->requests().value(0);
        QCOMPARE(seen.method, QByteArray("POST"));
        QCOMPARE(seen.body, QByteArray("{\"q\":1}"));
    }

    void byteRanges_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("rangeHeader");
        // The body served has 5000 bytes, at offsets 0 to 4999. An end of -1 leaves the range open
        // and sends nothing after the dash.
        QTest::addRow("closed range") << qint64(100) << qint64(199) << 206 << QByteArray("bytes=100-199");
        QTest::addRow("open range") << qint64(1000) << qint64(-1) << 206 << QByteArray("bytes=1000-");
        QTest::addRow("end past the size") << qint64(4000) << qint64(99999) << 206 << QByteArray("bytes=4000-99999");
        // Offset 5000 is the first one past the body, so this is the smallest start that cannot be
        // satisfied. The 416 is still an answer, not an error.
        QTest::addRow("start past the size") << qint64(5000) << qint64(-1) << 416 << QByteArray("bytes=5000-");
    }

    void byteRanges()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        QFETCH(int, status);
        QFETCH(QByteArray, rangeHeader);
        const QByteArray body = ScriptedHttpServer::makeBody(5000);
        m_server->serve("/r", ScriptedResponse::ok(body));
        HttpRequest request;
        request.url = m_server->url("/r");
        request.rangeStart = start;
        request.rangeEnd = end;
        const HttpResult result = run(*m_client, request);
        QVERIFY(result);
        QCOMPARE(result->status, status);
        // Checked for the 416 as well: its Content-Range names the total size without a first and
        // last byte, and those two are compared only for a 206.
        QVERIFY(result->contentRange);
        QCOMPARE(result->contentRange->total, qint64(5000));
        if (status == 206) {
            // The last byte that can really come: for 4000 to 99999 it is min(99999, 4999) = 4999,
            // so 1000 bytes are expected. For an open range it is 4999 whatever the start.
            const qint64 last = end < 0 ? 4999 : qMin<qint64>(end, 4999);
            QCOMPARE(result->body, body.mid(start, last - start + 1));
            QCOMPARE(result->contentRange->first, start);
            QCOMPARE(result->contentRange->last, last);
        }
        const RecordedRequest seen = m_server->requests().value(0);
        QCOMPARE(seen.header("Range"), rangeHeader);
        // Ranges count bytes on the wire, so they are asked for unencoded.
        QCOMPARE(seen.header("Accept-Encoding"), QByteArray("identity"));
    }

    void resumeAppendsToTheFile_data()
    {
        QTest::addColumn<bool>("serverHonoursRange");
        QTest::addRow("206 continues the file") << true;
        QTest::addRow("200 rewrites the file") << false;
    }

    // The file begins with the first 120000 of 300000 bytes. If the server honours the range, the
    // other 180000 are appended. If it answers 200, the whole body comes and the file is started
    // over; appending it would give 420000 bytes. Both ways must end with the same file.
    void resumeAppendsToTheFile()
    {
        QFETCH(bool, serverHonoursRange);
        const QByteArray body = ScriptedHttpServer::makeBody(300000);
        auto response = ScriptedResponse::ok(body);
        response.rangesSupported = serverHonoursRange;
        m_server->serve("/f", response);
        const QString file = scratchFile();
        writeFile(file, body.left(120000));
        HttpRequest request;
        request.url = m_server->url("/f");
        request.saveToFile = file;
        request.fileMode = HttpRequest::FileMode::Append;
        request.rangeStart = 120000;
        const HttpResult result = run(*m_client, request);
        QVERIFY(result);
        QCOMPARE(result->status, serverHonoursRange ? 206 : 200);
        QCOMPARE(result->rangeIgnored, !serverHonoursRange);
        QCOMPARE(result->bodyBytes, serverHonoursRange ? qint64(180000) : qint64(300000));
        QVERIFY(result->body.isEmpty());
        QVERIFY(fileContents(file) == body);
    }

    void sixPartsJoinAtTheirOffsets()
    {
        const qint64 size = 10 * 1024 * 1024;
        const QByteArray body = ScriptedHttpServer::makeBody(size, 7);
        m_server->serve("/big", ScriptedResponse::ok(body));
        const QString file = scratchFile();
        // The file has its full length from the start, so each part writes inside it at its own
        // offset. A part that was lost or misplaced would show as zeros in the comparison.
        writeFile(file, QByteArray(size, '\0'));
        std::vector<std::unique_ptr<HttpTransfer>> parts;
        // Rounded up so that six parts cover the size: 10485760 / 6 + 1 = 1747627. Five of those
        // make 8738135 bytes and the sixth takes the last 1747625. Rounding down would leave a few
        // bytes over for a seventh request.
        const qint64 partSize = size / 6 + 1;
        for (qint64 start = 0; start < size; start += partSize) {
            HttpRequest request;
            request.url = m_server->url("/big");
            request.http2Allowed = false;
            request.rangeStart = start;
            // Range ends are inclusive, hence the minus one. The qMin cuts the last part at the
            // end of the file.
            request.rangeEnd = qMin(size, start + partSize) - 1;
            request.saveToFile = file;
            request.fileMode = HttpRequest::FileMode::AtOffset;
            request.fileOffset = start;
            parts.emplace_back(m_client->start(request));
        }
        QCOMPARE(parts.size(), size_t(6));
        // The transfers are all under way already. Waiting for one runs the event loop that moves
        // the others too, so checking them in turn does not make them run in turn.
        for (const auto &part : parts) {
            QTRY_VERIFY_WITH_TIMEOUT(part->isFinished(), 20000);
            QVERIFY(part->result());
            QCOMPARE(part->result()->status, 206);
        }
        QVERIFY(fileContents(file) == body);
        QCOMPARE(m_server->requestCount("/big"), 6);
    }

    // A part's length is reserved on disk when its head arrives, before its first byte: the length
    // its answer names, never more than the range asked for, and nothing when it names none.
    void aPartReservesItsLengthBeforeItsBytes_data()
    {
        QTest::addColumn<QByteArray>("lengthField");
        QTest::addColumn<qint64>("reserved");
        const qint64 range = 4 * 1024 * 1024;
        QTest::addRow("the range's length") << QByteArray("Content-Length: 4194304\r\n") << range;
        // The answer claims 64 MiB for a 4 MiB range. What is reserved has to be the smaller of
        // the two, or a server could make one small part fill the disk.
        QTest::addRow("a claim beyond the range") << QByteArray("Content-Length: 67108864\r\n") << range;
        QTest::addRow("no length") << QByteArray() << qint64(0);
    }

    void aPartReservesItsLengthBeforeItsBytes()
    {
        QFETCH(QByteArray, lengthField);
        QFETCH(qint64, reserved);
        const QString file = scratchFile();
        writeFile(file, {});
        {
            const int probe = ::open(QFile::encodeName(file).constData(), O_WRONLY);
            // Tries a reservation of its own first. A file system without support returns an
            // error, and the case is skipped, since there would be nothing to measure.
            const bool reserves = ::fallocate(probe, FALLOC_FL_KEEP_SIZE, 0, 4096) == 0;
            ::ftruncate(probe, 0);
            ::close(probe);
            if (!reserves)
                QSKIP("this file system reserves no blocks");
            writeFile(file, {});
        }
        const QByteArray block = ScriptedHttpServer::makeBody(1024 * 1024, 5);
        ThreadedServer server("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-4194303/25165824\r\n" + lengthField
                                  + "Connection: close\r\n\r\n",
                              block, 4 * block.size());
        HttpRequest request;
        request.url = server.url("/part");
        request.rangeStart = 0;
        request.rangeEnd = 4 * 1024 * 1024 - 1;
        request.saveToFile = file;
        request.fileMode = HttpRequest::FileMode::AtOffset;
        std::unique_ptr<HttpTransfer> transfer(m_client->start(request));
        struct stat atHead {};
        bool judged = false;
        // The file is measured inside the signal, when the head is known and no body byte has been
        // written, so blocks found now can only be a reservation. The transfer is then cancelled,
        // as the body is not needed.
        connect(transfer.get(), &HttpTransfer::headersReceived, this, [&] {
            judged = ::stat(QFile::encodeName(file).constData(), &atHead) == 0;
            transfer->cancel(QStringLiteral("answer_refused"));
        });
        QCoro::waitFor(transfer->waitForFinished());
        QVERIFY(judged);
        // The reservation must not change the file's length. A reader would otherwise take
        // reserved but unwritten space for downloaded bytes.
        QCOMPARE(qint64(atHead.st_size), qint64(0));
        // st_blocks counts units of 512 bytes, whatever block size the file system uses.
        const qint64 held = qint64(atHead.st_blocks) * 512;
        // The 64 KiB above the expected figure leave room for a file system that rounds up or adds
        // blocks of its own. In the row without a length the file may hold no more than that.
        QVERIFY2(held >= reserved && held <= reserved + 64 * 1024, qPrintable(QString::number(held)));
    }

    void rangeAnswersThatDoNotFitFail_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentRange");
        QTest::addColumn<HttpError::Code>("code");
        // The length is right, 100 bytes, but they are bytes 0 to 99 where 2000 to 2099 were asked
        // for. Written at the part's offset they would corrupt the file without any change in its
        // size.
        QTest::addRow("206 from elsewhere") << 206 << QByteArray("bytes 0-99/5000") << HttpError::Code::RangeMismatch;
        QTest::addRow("206 without Content-Range") << 206 << QByteArray() << HttpError::Code::RangeMismatch;
        // A part has no use for a body that starts at byte 0, so here a 200 is an error. An append
        // request starts its file over instead, and a request that names wholeBodyFile sends the
        // body there.
        QTest::addRow("200 to a part") << 200 << QByteArray() << HttpError::Code::RangeIgnored;
    }

    void rangeAnswersThatDoNotFitFail()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentRange);
        QFETCH(HttpError::Code, code);
        auto response = ScriptedResponse::withStatus(status, ScriptedHttpServer::makeBody(100));
        if (!contentRange.isEmpty())
            response.headers.emplaceBack("Content-Range", contentRange);
        m_server->serve("/p", response);
        const QString file = scratchFile();
        writeFile(file, QByteArray(5000, 'k'));
        HttpRequest request;
        request.url = m_server->url("/p");
        request.rangeStart = 2000;
        request.rangeEnd = 2099;
        request.saveToFile = file;
        request.fileMode = HttpRequest::FileMode::AtOffset;
        request.fileOffset = 2000;
        const HttpResult result = run(*m_client, request);
        QVERIFY(!result);
        QCOMPARE(result.error().code, code);
        QCOMPARE(result.error().status, status);
        // The file was filled with one letter beforehand, so a single byte written anywhere by the
        // refused answer would show.
        QCOMPARE(fileContents(file), QByteArray(5000, 'k'));
    }

    // A part's answer that runs past its range (a length beyond it, or none and more bytes than it)
    // writes the range and not one byte after it: those bytes are another part's.
    void aPartNeverWritesPastItsRange_data()
    {
        QTest::addColumn<HttpClient::FileBackend>("backend");
        QTest::addColumn<QByteArray>("lengthField");
        // Both backends are set explicitly, so the case covers the two of them whichever one the
        // environment picks.
        for (const auto backend : {HttpClient::FileBackend::Qt, HttpClient::FileBackend::Curl}) {
            const char *which = backend == HttpClient::FileBackend::Curl ? "curl" : "qt";
            QTest::addRow("%s, a length beyond the range", which) << backend << QByteArray("Content-Length: 3000\r\n");
            QTest::addRow("%s, no length", which) << backend << QByteArray();
        }
    }

    void aPartNeverWritesPastItsRange()
    {
        QFETCH(HttpClient::FileBackend, backend);
        QFETCH(QByteArray, lengthField);
        m_client->setFileBackend(backend);
        const QByteArray body = ScriptedHttpServer::makeBody(3000, 6);
        // The Content-Range is exactly the one asked for, so the head's range gives no reason to
        // refuse. Only the stated length, or the 3000 bytes that follow, run past the 100 wanted.
        ThreadedServer server("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 2000-2099/5000\r\n" + lengthField
                              + "Connection: close\r\n\r\n" + body);
        const QString file = scratchFile();
        writeFile(file, QByteArray(5000, 'k'));
        HttpRequest request;
        request.url = server.url("/p");
        request.rangeStart = 2000;
        request.rangeEnd = 2099;
        request.saveToFile = file;
        request.fileMode = HttpRequest::FileMode::AtOffset;
        request.fileOffset = 2000;
        const HttpResult result = run(*m_client, request);
        QVERIFY(!result);
        QCOMPARE(result.error().code, HttpError::Code::RangeMismatch);
        // May be 0, when the stated length is refused at the head, or up to 100, when the overrun
        // shows only as the bytes come.
        QVERIFY(result.error().bodyBytes <= 100);
        const QByteArray held = fileContents(file);
        QCOMPARE(held.size(), 5000);
        QCOMPARE(held.left(2000), QByteArray(2000, 'k'));
        QCOMPARE(held.mid(2100), QByteArray(2900, 'k'));
        // What was written of the range is the answer's own first bytes.
        const qint64 wrote = result.error().bodyBytes;
        // The range is checked in two parts around the count in the error. If 40 bytes were
        // written, offsets 2000 to 2039 must hold the answer's first 40 bytes and 2040 to 2099 the
        // old filling.
        QCOMPARE(held.mid(2000, wrote), body.left(wrote));
        QCOMPARE(held.mid(2000 + wrote, 100 - wrote), QByteArray(100 - wrote, 'k'));
    }

    // A part's range answered with 200: the whole body goes to wholeBodyFile from byte 0, and the
    // part's own file is left as it was.
    void wholeBodyOfAnIgnoredRangeGoesToItsFile()
    {
        const QByteArray body = ScriptedHttpServer::makeBody(300 * 1000, 4);
        auto response = ScriptedResponse::ok(body);
        response.rangesSupported = false;
        m_server->serve("/w", response);
        const QString part = scratchFile();
        writeFile(part, QByteArray(5000, 'k'));
        const QString whole = part + QStringLiteral(".whole");
        // Longer than the body on purpose. If the file were not emptied first, 100000 old bytes
        // would remain after the new 300000 and the comparison would fail.
        writeFile(whole, QByteArray(400 * 1000, 'z'));
        HttpRequest request;
        request.url = m_server->url("/w");
        request.rangeStart = 2000;
        request.rangeEnd = 2099;
        request.saveToFile = part;
        request.fileMode = HttpRequest::FileMode::AtOffset;
        request.fileOffset = 2000;
        request.wholeBodyFile = whole;
        const HttpResult result = run(*m_client, request);
        QVERIFY(result);
        QVERIFY(result.value().rangeIgnored);
        QCOMPARE(fileContents(whole), body);
        QCOMPARE(fileContents(part), QByteArray(5000, 'k'));
    }

    // A body streamed to a file is reported at most every 100 ms and always once with its end; a
    // body kept in memory is reported piece by piece (callers cap bodies by it).
    void fileProgressIsThrottled()
    {
        const QByteArray body = ScriptedHttpServer::makeBody(4 * 1024 * 1024, 5);
        auto response = ScriptedResponse::ok(body);
        // 4 MiB in pieces of 16 KiB makes 256 pieces. With the delay between them the transfer
        // lasts long enough for throttled and unthrottled reporting to differ clearly.
        response.chunkBytes = 16 * 1024;
        // Pieces a little apart: sent back to back, a loaded machine reads them in one go.
        response.chunkDelayMs = 2;
        m_server->serve("/big", response);
        for (const bool toFile : {true, false}) {
            HttpRequest request;
            request.url = m_server->url("/big");
            if (toFile)
                request.saveToFile = scratchFile();
            QElapsedTimer clock;
            clock.start();
            std::unique_ptr<HttpTransfer> transfer(m_client->start(request));
            QList<qint64> reports;
            connect(transfer.get(), &HttpTransfer::progress, this, [&reports](qint64 received, qint64) { reports.append(received); });
            const HttpResult result = QCoro::waitFor(transfer->waitForFinished());
            const qint64 elapsed = clock.elapsed();
            QVERIFY(result);
            QVERIFY(!reports.isEmpty());
            QCOMPARE(reports.last(), body.size());
            // One report per 100 ms, plus one at the start and one for the end: a transfer of 520
            // ms may report 5 + 2 = 7 times. The bound uses the measured time, so a slow machine
            // is allowed more.
            if (toFile)
                QVERIFY2(reports.size() <= elapsed / 100 + 2, qPrintable(QString::number(reports.size())));
            else
                QVERIFY2(reports.size() > 4, qPrintable(QString::number(reports.size())));
        }
    }

    void redirectsAreFollowedWithinTheLimit_data()
    {
        QTest::addColumn<int>("hops");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("status");
        QTest::addRow("one hop") << 1 << 5 << 200;
        QTest::addRow("at the limit") << 3 << 3 << 200;
        // A status of -1 marks the row that has to fail: the fourth redirect goes past a limit of
        // 3. A limit of 0 is different, since the redirect itself is then handed back as the
        // answer.
        QTest::addRow("over the limit") << 4 << 3 << -1;
        QTest::addRow("not followed") << 1 << 0 << 302;
    }

    void redirectsAreFollowedWithinTheLimit()
    {
        QFETCH(int, hops);
        QFETCH(int, limit);
        QFETCH(int, status);
        // Builds a chain in which each address points to the next. With three hops, /hop0 leads to
        // /hop1, /hop2 and /hop3, and only the last has a body.
        for (int i = 0; i < hops; ++i)
            m_server->serve("/hop" + QByteArray::number(i), ScriptedResponse::redirect("/hop" + QByteArray::number(i + 1)));
        m_server->serve("/hop" + QByteArray::number(hops), ScriptedResponse::ok("landed"));
        HttpRequest request;
        request.url = m_server->url("/hop0");
        request.maxRedirects = limit;
        const HttpResult result = run(*m_client, request);
        if (status < 0) {
            QVERIFY(!result);
            QCOMPARE(result.error().code, HttpError::Code::TooManyRedirects);
            return;
        }
        QVERIFY(result);
        QCOMPARE(result->status, status);
        if (status == 200) {
            QCOMPARE(result->body, QByteArray("landed"));
            QCOMPARE(result->redirects, hops);
            QCOMPARE(result->url, m_server->url("/hop" + QByteArray::number(hops)));
        } else {
            // A redirect that is not followed keeps its Location as the server wrote it, here a
            // bare path that the caller has to resolve.
            QCOMPARE(result->header("Location"), QByteArray("/hop1"));
        }
    }

    void seeOtherTurnsAPostIntoAGet()
    {
        m_server->serve("/form", ScriptedResponse::redirect("/done", 303));
        m_server->serve("/done", ScriptedResponse::ok("ok"));
        HttpRequest request;
        request.url = m_server->url("/form");
        request.method = "POST";
        request.body = "a=1";
        request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
        QVERIFY(run(*m_client, request));
        // A 303 asks for the new address to be fetched with GET whatever the first method was, so
        // neither the POST nor its body may be repeated there.
        const RecordedRequest followed = m_server->requests("/done").value(0);
        QCOMPARE(followed.method, QByteArray("GET"));
        QVERIFY(followed.body.isEmpty());
    }

    void credentialsStayWithTheirOrigin_data()
    {
        QTest::addColumn<QString>("target"); // where the second redirect points
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("toFile");
        QTest::addRow("same origin") << u"same"_s << true << false;
        QTest::addRow("another host") << u"host"_s << false << false;
        QTest::addRow("same host, another port") << u"port"_s << false << false;
        QTest::addRow("file: same origin") << u"same"_s << true << true;
        QTest::addRow("file: another host") << u"host"_s << false << true;
    }

    void credentialsStayWithTheirOrigin()
    {
        QFETCH(QString, target);
        QFETCH(bool, kept);
        QFETCH(bool, toFile);
        ScriptedHttpServer otherHost;
        QVERIFY(otherHost.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
        ScriptedHttpServer otherPort;
        QVERIFY(otherPort.listen());
        ScriptedHttpServer &there = target == "host"_L1 ? otherHost : target == "port"_L1 ? otherPort
                                                                                          : *m_server;
        there.serve("/there", ScriptedResponse::ok("there"));
        // Two redirects: /same to /here on the first server, then /here to /there on the target.
        // The first stays on its origin in all rows, so credentials lost too early are noticed as
        // well as credentials kept too long.
        m_server->serve("/same", ScriptedResponse::redirect("/here"));
        m_server->serve("/here", ScriptedResponse::redirect(there.url("/there").toEncoded()));
        HttpRequest request;
        request.url = m_server->url("/same");
        request.headers = {{"Authorization", "Bearer t"}, {"Cookie", "sid=1"}, {"Proxy-Authorization", "Basic p"}, {"X-Keep", "1"}};
        const QString file = toFile ? scratchFile() : QString();
        request.saveToFile = file;
        const HttpResult result = run(*m_client, request);
        QVERIFY(result);
        // Only the last answer's body lands in the file, never a redirect's.
        QCOMPARE(toFile ? fileContents(file) : result->body, QByteArray("there"));
        QCOMPARE(result->redirects, 2);
        // At this point the request has not left its origin, so the credentials must still be
        // there, including in the rows that drop them one step later.
        const RecordedRequest sameOrigin = m_server->requests("/here").value(0);
        QCOMPARE(sameOrigin.header("Authorization"), QByteArray("Bearer t"));
        QCOMPARE(sameOrigin.header("Cookie"), QByteArray("sid=1"));
        const RecordedRequest last = there.requests("/there").value(0);
        QCOMPARE(last.hasHeader("Authorization"), kept);
        QCOMPARE(last.hasHeader("Cookie"), kept);
        QCOMPARE(last.hasHeader("Proxy-Authorization"), kept);
        // A header that is no credential goes along to the other origin too. Dropping all headers
        // would otherwise pass the checks above.
        QCOMPARE(last.header("X-Keep"), QByteArray("1"));
    }

    void redirectToAnotherSchemeIsRefused()
    {
        m_server->serve("/r", ScriptedResponse::redirect("ftp://127.0.0.1/file"));
        HttpRequest request;
        request.url = m_server->url("/r");
        const HttpResult result = run(*m_client, request);
        QVERIFY(!result);
        QCOMPARE(result.error().code, HttpError::Code::InsecureRedirect);
    }

    void noResponseHeadIsAConnectTimeout()
    {
        // Made before the transfer starts, so that the timeout is measured on this clock and moves
        // only with advance(). The network itself still runs in real time.
        FakeClock clock;
        auto response = ScriptedResponse::ok("late");
        response.headerDelayMs = 60000;
        m_server->serve("/slow", response);
        HttpRequest request;
        request.url = m_server->url("/slow");
        request.connectTimeoutMs = 5000;
        std::unique_ptr<HttpTransfer> transfer(m_client->start(request));
        QSignalSpy received(m_server.get(), &ScriptedHttpServer::requestReceived);
        // The request must really have reached the server before the clock is moved, so that what
        // times out is the wait for the head.
        QVERIFY(received.wait());
        // One millisecond short of the 5000 nothing may happen, and the next one ends the
        // transfer. The result is there as soon as advance() returns, with no event loop run in
        // between.
        clock.advance(4999);
        QVERIFY(!transfer->isFinished());
        clock.advance(1);
        QVERIFY(transfer->isFinished());
        QCOMPARE(transfer->result().error().code, HttpError::Code::ConnectTimeout);
    }

    void stallLongerThanTheIdleTimeoutFails()
    {
        FakeClock clock;
        const QByteArray body = ScriptedHttpServer::makeBody(20000);
        auto response = ScriptedResponse::ok(body);
        response.stallAfterBytes = 8000;
        response.stallMs = 60000;
        m_server->serve("/stall", response);
        const QString file = scratchFile();
        HttpRequest request;
        request.url = m_server->url("/stall");
        request.idleTimeoutMs = 3000;
        request.saveToFile = file;
        std::unique_ptr<HttpTransfer> transfer(m_client->start(request));
        // Waits in real time until the bytes before the stall have arrived. From here on the
        // connection is quiet, and the gap is measured by the fake clock alone.
        QTRY_COMPARE(transfer->response().bodyBytes, qint64(8000));
        clock.advance(2999);
        QVERIFY(!transfer->isFinished());
        clock.advance(1);
        QVERIFY(transfer->isFinished());
        const HttpError error = transfer->result().error();
        QCOMPARE(error.code, HttpError::Code::IdleTimeout);
        QCOMPARE(error.status, 200);
        // The error still tells how far the transfer got, and the file holds exactly those bytes,
        // so a caller can resume from the count.
        QCOMPARE(error.bodyBytes, qint64(8000));
        QCOMPARE(fileContents(file), body.left(8000));
    }

    void aSlowTransferThatKeepsMovingIsNotCut()
    {
        FakeClock clock;
        const QByteArray body = ScriptedHttpServer::makeBody(20000);
        auto response = ScriptedResponse::ok(body);
        response.chunkBytes = 2000;
        response.chunkDelayMs = 20;
        m_server->serve("/trickle", response);
        HttpRequest request;
        request.url = m_server->url("/trickle");
        request.idleTimeoutMs = 1000;
        request.connectTimeoutMs = 1000;
        std::unique_ptr<HttpTransfer> transfer(m_client->start(request));
        // Each piece comes 900 virtual ms after the last: several times the limit in all, never a gap
        // of it. (A busy machine may hand over two pieces at once, so count loosely.)
        connect(transfer.get(), &HttpTransfer::progress, this, [&clock] { clock.advance(900); });
        QTRY_VERIFY(transfer->isFinished());
        QVERIFY(transfer->result());
        QCOMPARE(transfer->result()->body, body);
        // 2700 is three reports of 900 ms each, already well past both limits of 1000. All ten
        // pieces arriving apart would make 9000, but pieces read together share one report.
        QVERIFY(clock.nowMs() >= 2700);
    }

    // A capped answer that keeps moving is still one answer: at the whole answer's deadline it is
    // stopped and ends as a timeout (not as the asker's cancel); a length stated past the cap is
    // refused at the head, before the body.
    void cappedFetchEndsATricklingAnswerAtItsDeadline()
    {
        FakeClock clock;
        auto response = ScriptedResponse::ok(QByteArray(16, ' '));
        response.sendContentLength = false;
        // A tebibyte with no stated length: an answer that never ends as far as the test is
        // concerned.
        response.repeatBodyTo = qint64(1) << 40;
        response.chunkBytes = 16;
        response.chunkDelayMs = 20;
        m_server->serve("/trickle", response);
        HttpRequest request;
        request.url = m_server->url("/trickle");
        request.idleTimeoutMs = 0; // no gap limit: the deadline alone can end it
        // Runs the fetch as a task and leaves its outcome in out, so the test can poll for it
        // while moving the clock; waiting for it directly would leave no chance to do so. The
        // request is copied into the coroutine, but the client and out are references and have to
        // outlive the task.
        const auto fetchInto = [](HttpClient &http, HttpRequest request, qint64 cap, std::optional<CappedFetch> &out) -> QCoro::Task<> {
            auto fetching = fetchCapped(http, std::move(request), cap);
            out = co_await std::move(fetching);
        };
        std::optional<CappedFetch> fetched;
        QCoro::Task<> trickling = fetchInto(*m_client, request, 1 << 20, fetched);
        QTRY_VERIFY(m_server->openConnections() == 1);
        // Each poll first moves the clock five seconds and then looks for an outcome. The deadline
        // is thus reached in virtual time while pieces keep arriving in real time.
        QTRY_VERIFY_WITH_TIMEOUT((clock.advance(5000), fetched.has_value()), 60000);
        QVERIFY(!fetched->tooLarge);
        QVERIFY(!fetched->result);
        // The deadline for the whole answer uses the same code as a gap between bytes, although
        // this answer never paused for long.
        QCOMPARE(fetched->result.error().code, HttpError::Code::IdleTimeout);
        QVERIFY(clock.nowMs() >= wholeAnswerMs());
        QTRY_COMPARE(m_server->openConnections(), 0);

        m_server->serve("/stated", ScriptedResponse::ok(ScriptedHttpServer::makeBody(64 * 1024)));
        request.url = m_server->url("/stated");
        fetched.reset();
        QCoro::Task<> stated = fetchInto(*m_client, request, 1024, fetched);
        QTRY_VERIFY(fetched.has_value());
        QVERIFY(fetched->tooLarge);
        // No body byte was read, so the refusal came from the stated 65536 against a cap of 1024
        // and not from counting.
        QCOMPARE(fetched->result.error().bodyBytes, qint64(0));
    }

    // Past its cap an answer ends at once as too large, whether its head states a huge length (the
    // body trickles: refused at the head, none of it read) or it runs on without end (stopped at the
    // piece that would pass the cap); the connection is let go either way.
    void cappedFetchStopsAnAnswerPastItsCap_data()
    {
        QTest::addColumn<bool>("stated");
        QTest::addColumn<qint64>("bodyBytes"); // what the error says came; -1: any
        QTest::newRow("a huge stated length") << true << qint64(0);
        QTest::newRow("an answer without end") << false << qint64(-1);
    }
    void cappedFetchStopsAnAnswerPastItsCap()
    {
        QFETCH(bool, stated);
        QFETCH(qint64, bodyBytes);
        auto response = ScriptedResponse::ok(ScriptedHttpServer::makeBody(4096));
        response.sendContentLength = stated;
        response.repeatBodyTo = qint64(1) << 40;
        if (stated) { // slow enough that reading up to the cap would take minutes
            response.chunkBytes = 64;
            response.chunkDelayMs = 50;
        }
        m_server->serve("/past", response);
        HttpRequest request;
        request.url = m_server->url("/past");
        const auto fetchInto = [](HttpClient &http, HttpRequest request, qint64 cap, std::optional<CappedFetch> &out) -> QCoro::Task<> {
            auto fetching = fetchCapped(http, std::move(request), cap);
            out = co_await std::move(fetching);
        };
        constexpr qint64 cap = 1 << 20;
        std::optional<CappedFetch> fetched;
        QCoro::Task<> fetching = fetchInto(*m_client, request, cap, fetched);
        // In the stated row the cap of 1 MiB is 16384 pieces of 64 bytes, 50 ms apart, or about
        // 819 seconds. An end within ten seconds is therefore possible only if the head was enough
        // to refuse it.
        QTRY_VERIFY_WITH_TIMEOUT(fetched.has_value(), 10000);
        QVERIFY(fetched->tooLarge);
        QVERIFY(!fetched->result);
        // The answer's own fault, never taken for the asker's cancel.
        QCOMPARE(fetched->result.error().code, HttpError::Code::Network);
        QCOMPARE(fetched->result.error().message, QStringLiteral("Response body larger than 1048576 bytes"));
        if (bodyBytes >= 0)
            QCOMPARE(fetched->result.error().bodyBytes, bodyBytes);
        else // the cap and at most the one piece that would have passed it
            QVERIFY(fetched->result.error().bodyBytes <= cap + (256 << 10));
        QTRY_COMPARE(m_server->openConnections(), 0);
    }

    // A body limit judges bodies: the answer to HEAD names the length of one it does not send.
    void aHeadAnswerNamesALengthPastTheLimit()
    {
        m_server->serve("/sized", ScriptedResponse::ok(ScriptedHttpServer::makeBody(64 * 1024)));
        HttpRequest request;
        request.url = m_server->url("/sized");
        request.method = "HEAD";
        request.maxBodyBytes = 1024;
        std::unique_ptr<HttpTransfer> transfer(m_client->start(request));
        QTRY_VERIFY(transfer->isFinished());
        QVERIFY(transfer->result());
        // The 65536 is reported even though the limit is 1024: no body follows the answer to a
        // HEAD, so there is nothing to refuse.
        QCOMPARE(transfer->result()->contentLength, qint64(64 * 1024));
        QVERIFY(!transfer->isBodyTooLarge());
    }

    // A length the head states but no reader can take (a sign, letters, past 64 bits, fields that
    // disagree) is refused at the head of a limited body, not read on to the limit as if none were
    // stated; a length repeated alike is that length, and a body with no limit is still read.
    void anUnreadableStatedLengthIsRefusedAtTheHead_data()
    {
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<bool>("limited");
        QTest::addColumn<bool>("refused");
        const QList<std::pair<const char *, QByteArray>> unreadable{
            {"past 64 bits", "Content-Length: 99999999999999999999\r\n"},
            {"negative", "Content-Length: -1\r\n"},
            {"letters after digits", "Content-Length: 12abc\r\n"},
            {"a plus sign", "Content-Length: +4\r\n"},
            {"hexadecimal", "Content-Length: 0x10\r\n"},
            {"digits split by a space", "Content-Length: 1 2\r\n"},
            {"a list of two values", "Content-Length: 4, 5\r\n"},
            {"two fields that disagree", "Content-Length: 4\r\nContent-Length: 5\r\n"},
        };
        // Each unreadable length is tried twice. With a limit it is refused; without one the body
        // is read up to the close of the connection, as there is no limit for a length to be held
        // against.
        for (const auto &[name, fields] : unreadable) {
            QTest::addRow("%s", name) << fields << true << true;
            QTest::addRow("%s, no limit", name) << fields << false << false;
        }
        // The body sent is the four letters of "body", so a length of 4 is the true one in these
        // rows.
        QTest::addRow("a plain length") << QByteArray("Content-Length: 4\r\n") << true << false;
        QTest::addRow("a list of one value twice") << QByteArray("Content-Length: 4, 4\r\n") << true << false;
        QTest::addRow("two fields alike") << QByteArray("Content-Length: 4\r\nContent-Length: 4\r\n") << true << false;
    }
    void anUnreadableStatedLengthIsRefusedAtTheHead()
    {
        QFETCH(QByteArray, fields);
        QFETCH(bool, limited);
        QFETCH(bool, refused);
        // A refused answer would run on to the limit and far past it; the others are one short body.
        const QByteArray head = "HTTP/1.1 200 OK\r\n" + fields + "Connection: close\r\n\r\n";
        // For a refusal the server sends the head and then 8 MiB against a limit of 1 MiB. A
        // client that read on would also fail, but with the message about the body's size, which
        // the check below tells apart. The other rows get their short body as part of the answer.
        ThreadedServer server(refused ? head : head + "body", ScriptedHttpServer::makeBody(64 * 1024), refused ? qint64(8) << 20 : 0);
        HttpRequest request;
        request.url = server.url("/length");
        // No limit at all is said so: every in-memory body has the client's default otherwise.
        request.maxBodyBytes = limited ? 1 << 20 : -1;
        std::unique_ptr<HttpTransfer> transfer(m_client->start(request));
        const HttpResult result = QCoro::waitFor(transfer->waitForFinished());
        if (!refused) {
            QVERIFY2(result, qPrintable(result ? QString() : result.error().message));
            QCOMPARE(result->body, QByteArray("body"));
            return;
        }
        QVERIFY(!result);
        QCOMPARE(result.error().code, HttpError::Code::Network);
        QVERIFY2(result.error().message.startsWith(u"Unreadable Content-Length \""_s), qPrintable(result.error().message));
        QCOMPARE(result.error().status, 200);
        QCOMPARE(result.error().bodyBytes, qint64(0));
    }

    void connectionDropsAreErrors_data()
    {
        QTest::addColumn<bool>("withLength");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("toFile");
        QTest::addRow("reset mid-body with a length") << true << false << false;
        QTest::addRow("close without a length ends the body") << false << true << false;
        QTest::addRow("file: reset mid-body with a length") << true << false << true;
        QTest::addRow("file: close without a length ends the body") << false << true << true;
    }

    void connectionDropsAreErrors()
    {
        QFETCH(bool, withLength);
        QFETCH(bool, ok);
        QFETCH(bool, toFile);
        const QByteArray body = ScriptedHttpServer::makeBody(50000);
        // A row either states the length and is reset after 10000 of 50000 bytes, or states none
        // and sends them all. In the second the close is the only sign of the end, so it has to
        // count as a complete body.
        auto response = ScriptedResponse::ok(body);
        response.sendContentLength = withLength;
        if (withLength)
            response.resetAfterBytes = 10000;
        m_server->serve("/drop", response);
        HttpRequest request;
        // The query stands for a signed address. Error messages may end up in logs or on screen,
        // so its value must not appear in them.
        request.url = m_server->url("/drop?sig=hidden-signature");
        const QString file = toFile ? scratchFile() : QString();
        request.saveToFile = file;
        const HttpResult result = run(*m_client, request);
        QCOMPARE(bool(result), ok);
        if (ok) {
            QCOMPARE(toFile ? fileContents(file) : result->body, body);
            QCOMPARE(result->bodyBytes, qint64(body.size()));
            QCOMPARE(result->contentLength, qint64(-1));
        } else {
            QCOMPARE(result.error().code, HttpError::Code::Network);
            // Fewer than 10000 is possible, because a reset can throw away bytes that had arrived
            // but were not yet read.
            QVERIFY(result.error().bodyBytes <= 10000);
            QVERIFY(!result.error().message.contains(QStringLiteral("hidden-signature")));
            QVERIFY2(result.error().message.startsWith(QStringLiteral("Connection closed")), qPrintable(result.error().message));
            // The short body is what the file holds, and the count says so.
            if (toFile)
                QCOMPARE(fileContents(file), body.left(result.error().bodyBytes));
        }
    }

    void cancelStopsWithTheReason()
    {
        auto response = ScriptedResponse::ok(ScriptedHttpServer::makeBody(100000));
        response.chunkBytes = 1000;
        response.chunkDelayMs = 20;
        m_server->serve("/long", response);
        CancelToken token;
        HttpRequest request;
        request.url = m_server->url("/long");
        request.cancel = token;
        std::unique_ptr<HttpTransfer> transfer(m_client->start(request));
        QSignalSpy finished(transfer.get(), &HttpTransfer::finished);
        // The copy caught here shares its state with the one in the request, so cancelling it ends
        // the transfer. It happens inside the transfer's own signal, which has to stand being
        // ended from there.
        connect(transfer.get(), &HttpTransfer::progress, this, [token]() mutable { token.cancel(QStringLiteral("paused by user")); });
        QVERIFY(finished.wait());
        // Exactly one finished signal, even though the cancel came from within a progress report.
        QCOMPARE(finished.size(), 1);
        const HttpError error = transfer->result().error();
        QCOMPARE(error.code, HttpError::Code::Cancelled);
        QCOMPARE(error.message, QStringLiteral("paused by user"));
        // Cancelling also has to let go of the connection, or the server would go on sending to
        // nobody.
        QTRY_COMPARE(m_server->openConnections(), 0);
    }

    void cancelledBeforeTheStartNeverSends()
    {
        m_server->serve("/x", ScriptedResponse::ok("x"));
        CancelToken token;
        token.cancel(QStringLiteral("too late"));
        HttpRequest request;
        request.url = m_server->url("/x");
        request.cancel = token;
        const HttpResult result = run(*m_client, request);
        QVERIFY(!result);
        QCOMPARE(result.error().code, HttpError::Code::Cancelled);
        QCOMPARE(result.error().message, QStringLiteral("too late"));
        // An empty log shows that the token was looked at before anything was sent, not after.
        QCOMPARE(m_server->requests().size(), 0);
    }

    void onlyHttpIsSent_data()
    {
        QTest::addColumn<QUrl>("url");
        // Qt's network manager can itself open file and data addresses, so the client has to
        // refuse them before handing the request on.
        QTest::addRow("file") << QUrl(QStringLiteral("file:///etc/passwd"));
        QTest::addRow("data") << QUrl(QStringLiteral("data:text/plain,hi"));
        QTest::addRow("empty") << QUrl();
    }

    void onlyHttpIsSent()
    {
        QFETCH(QUrl, url);
        HttpRequest request;
        request.url = url;
        const HttpResult result = run(*m_client, request);
        QVERIFY(!result);
        QCOMPARE(result.error().code, HttpError::Code::InvalidRequest);
    }

    void headersWithLineBreaksAreRefused_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("value");
        QTest::addRow("CRLF in a value") << QByteArray("Referer") << QByteArray("http://a/\r\nX-Injected: yes");
        QTest::addRow("LF in a value") << QByteArray("Referer") << QByteArray("http://a/\nX-Injected: yes");
        QTest::addRow("CR in a value") << QByteArray("Referer") << QByteArray("http://a/\rX-Injected: yes");
        // The length is given because the text contains a NUL: nine characters, the NUL and one
        // more make 11. Without it the array would end before the NUL and the row would test a
        // harmless value. The name with a NUL further down needs its 5 for the same reason.
        QTest::addRow("NUL in a value") << QByteArray("Referer") << QByteArray("http://a/\0X", 11);
        QTest::addRow("CRLF in a name") << QByteArray("X-Injected: yes\r\nReferer") << QByteArray("http://a/");
        QTest::addRow("LF in a name") << QByteArray("X-A\nX-Injected") << QByteArray("yes");
        QTest::addRow("NUL in a name") << QByteArray("X-A\0B", 5) << QByteArray("yes");
    }

    void headersWithLineBreaksAreRefused()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, value);
        m_server->serve("/page", ScriptedResponse::ok("hello"));
        HttpRequest request;
        request.url = m_server->url("/page");
        request.headers = {{"X-Caller", "test"}, {name, value}};
        const HttpResult result = run(*m_client, request);
        QVERIFY(!result);
        QCOMPARE(result.error().code, HttpError::Code::InvalidRequest);
        // The request is refused as a whole before it is sent; the broken header is not just
        // dropped.
        QCOMPARE(m_server->requests().size(), 0);

        // The same request without the broken header goes out.
        request.headers = {{"X-Caller", "test"}, {"Referer", "http://a/"}};
        QVERIFY(run(*m_client, request));
        QCOMPARE(m_server->requests().size(), 1);
        QVERIFY(!m_server->requests().value(0).hasHeader("X-Injected"));
    }

    // A caller that refuses the answer in headersReceived finds its file as it was: no body byte is
    // taken before the head has been judged.
    void nothingIsWrittenBeforeTheHeadIsJudged_data()
    {
        QTest::addColumn<HttpRequest::FileMode>("mode");
        QTest::addRow("append") << HttpRequest::FileMode::Append;
        QTest::addRow("at an offset") << HttpRequest::FileMode::AtOffset;
    }

    void nothingIsWrittenBeforeTheHeadIsJudged()
    {
        QFETCH(HttpRequest::FileMode, mode);
        // The body has 4194304 bytes and follows the 5000 already in the file, so its last offset
        // is 5000 + 4194304 - 1 = 4199303, which is the range the server states.
        const QByteArray body = ScriptedHttpServer::makeBody(4 * 1024 * 1024, 3);
        // The body keeps coming while the caller judges the head.
        ThreadedServer server(ThreadedServer::answer(206, "Content-Range: bytes 5000-4199303/4199304\r\n", body));
        const QString file = scratchFile();
        writeFile(file, QByteArray(5000, 'k'));
        HttpRequest request;
        request.url = server.url("/judged");
        request.rangeStart = 5000;
        request.saveToFile = file;
        request.fileMode = mode;
        request.fileOffset = 5000;
        std::unique_ptr<HttpTransfer> transfer(m_client->start(request));
        connect(transfer.get(), &HttpTransfer::headersReceived, this, [&transfer] {
            // Slow enough for the body to be waiting on the connection.
            QThread::msleep(50);
            transfer->cancel(QStringLiteral("answer_refused"));
        });
        const HttpResult result = QCoro::waitFor(transfer->waitForFinished());
        QVERIFY(!result);
        QCOMPARE(result.error().code, HttpError::Code::Cancelled);
        // Nothing counted and, after the quiet wait below, nothing written: a cancel given while
        // the head is being judged takes effect before the waiting body is touched.
        QCOMPARE(result.error().bodyBytes, qint64(0));
        QTest::qWait(100); // quiet window: nothing more reaches the file after the cancel
        QCOMPARE(fileContents(file), QByteArray(5000, 'k'));
    }

    // A page that never ends, while the thread that owns the transfer is too busy to read: the
    // network stack stops taking bytes from the connection, and the body stops at its limit.
    void anEndlessBodyStopsAtItsLimit()
    {
        const qint64 limit = 1024 * 1024;
        const QByteArray block = ScriptedHttpServer::makeBody(64 * 1024, 5);
        ThreadedServer server("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n", block,
                              qint64(64) * 1024 * 1024 * 1024);
        HttpRequest request;
        request.url = server.url("/endless");
        request.maxBodyBytes = limit;
        std::unique_ptr<HttpTransfer> transfer(m_client->start(request));
        // Far more than the limit, the kernel's socket buffers and the stack's read buffer together.
        const qint64 unbounded = 96 * 1024 * 1024;
        qint64 sentWhileBusy = 0;
        // The signal handler runs on the thread that owns the transfer and does not return to the
        // event loop, so nothing is read by the owner meanwhile. How much the server gets rid of
        // in that time shows how much the layers below are willing to hold.
        connect(transfer.get(), &HttpTransfer::headersReceived, this, [&] {
            // Busy until the server is held back (its count stops moving) or has run far past any bound.
            QElapsedTimer busy;
            busy.start();
            qint64 last = -1;
            QElapsedTimer still;
            still.start();
            // Three ways out: the count has not moved for 300 ms, so the server is blocked; it
            // passed 96 MiB, so nothing holds it back; or 20 seconds have gone by. The first is
            // the one that leads to a pass.
            while (busy.elapsed() < 20000 && server.bodySent() < unbounded) {
                const qint64 now = server.bodySent();
                if (now != last) {
                    last = now;
                    still.restart();
                } else if (still.elapsed() > 300) {
                    break;
                }
                QThread::yieldCurrentThread();
            }
            sentWhileBusy = server.bodySent();
        });
        const HttpResult result = QCoro::waitFor(transfer->waitForFinished());
        QVERIFY(!result);
        QCOMPARE(result.error().code, HttpError::Code::Network);
        QCOMPARE(result.error().message, QStringLiteral("Response body larger than 1048576 bytes"));
        QVERIFY(transfer->isBodyTooLarge());
        QVERIFY(transfer->response().body.size() <= limit);
        // Holds for the time the thread was busy and, in the next line, up to the end. 24 MiB is
        // far above the limit of 1 MiB, to leave room for buffers, and far below the 96 MiB at
        // which the loop gives up.
        QVERIFY2(sentWhileBusy < 24 * 1024 * 1024, QByteArray::number(sentWhileBusy).constData());
        QVERIFY2(server.bodySent() < 24 * 1024 * 1024, QByteArray::number(server.bodySent()).constData());
    }

    // A body read whole into memory stops at the client's default cap when its caller names none;
    // a caller that names a larger one, on the request or to fetchCapped, gets that instead.
    void anEndlessBodyStopsAtTheDefaultCap_data()
    {
        QTest::addColumn<qint64>("requestCap"); // 0: left as made
        QTest::addColumn<qint64>("cappedAt");   // 0: a plain fetch
        QTest::addColumn<qint64>("stopsAt");
        const qint64 fallback = HttpRequest::kDefaultMaxBodyBytes;
        const qint64 larger = fallback + 1024 * 1024;
        QTest::addRow("no cap named") << qint64(0) << qint64(0) << fallback;
        QTest::addRow("a larger cap on the request") << larger << qint64(0) << larger;
        QTest::addRow("a larger cap to fetchCapped") << qint64(0) << larger << larger;
        // Smaller than the client's default: the cap given to fetchCapped has to win in this
        // direction too, not only when it is larger.
        QTest::addRow("a smaller cap to fetchCapped") << qint64(0) << qint64(1024 * 1024) << qint64(1024 * 1024);
    }

    void anEndlessBodyStopsAtTheDefaultCap()
    {
        QFETCH(qint64, requestCap);
        QFETCH(qint64, cappedAt);
        QFETCH(qint64, stopsAt);
        const QByteArray block = ScriptedHttpServer::makeBody(256 * 1024, 7);
        // Far past the cap (endless for the caller), yet it ends, so a client that keeps it all fails here.
        ThreadedServer server("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n", block,
                              stopsAt + 48 * 1024 * 1024);
        HttpRequest request;
        request.url = server.url("/endless");
        if (requestCap > 0)
            request.maxBodyBytes = requestCap;
        // The cap reaches the client in one of two ways: as an argument to fetchCapped, whose
        // inner result is taken, or through the request in a plain fetch. With both columns at 0
        // the request keeps its default, and that must be what stops the body.
        const HttpResult result = cappedAt > 0 ? QCoro::waitFor(fetchCapped(*m_client, request, cappedAt)).result
                                               : QCoro::waitFor(m_client->fetch(request));
        QVERIFY(!result);
        QCOMPARE(result.error().code, HttpError::Code::Network);
        QCOMPARE(result.error().message, QStringLiteral("Response body larger than %1 bytes").arg(stopsAt));
        // It counts what came, the piece that passed the cap with it.
        QVERIFY2(result.error().bodyBytes > stopsAt && result.error().bodyBytes < stopsAt + 32 * 1024 * 1024,
                 QByteArray::number(result.error().bodyBytes).constData());
        // The server was held back soon after: far short of the answer it would send.
        QVERIFY2(server.bodySent() < stopsAt + 32 * 1024 * 1024, QByteArray::number(server.bodySent()).constData());
    }

    // Cancelled mid-body, the file holds exactly the bytes the error counts, and nothing reaches it
    // after the transfer has finished.
    void cancelStopsTheFileWhereItSays()
    {
        // A 64 GiB answer whose bytes keep coming while this thread takes the cancel.
        const QByteArray block = ScriptedHttpServer::makeBody(1024 * 1024, 9);
        const qint64 size = qint64(64) * 1024 * 1024 * 1024;
        ThreadedServer server("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(size) + "\r\n\r\n", block, size);
        const QString file = scratchFile();
        CancelToken token;
        HttpRequest request;
        request.url = server.url("/long");
        request.saveToFile = file;
        request.cancel = token;
        std::unique_ptr<HttpTransfer> transfer(m_client->start(request));
        // Cancelled from the event loop between two progress reports, while bytes are being written.
        bool armed = false;
        // The flag lets only the first report with bytes start the timer. Later reports would
        // otherwise each start another one until the transfer ends.
        connect(transfer.get(), &HttpTransfer::progress, this, [token, &armed](qint64 received, qint64) mutable {
            if (received > 0 && !armed) {
                armed = true;
                QTimer::singleShot(30, [token]() mutable { token.cancel(QStringLiteral("paused by user")); });
            }
        });
        const HttpResult result = QCoro::waitFor(transfer->waitForFinished());
        QVERIFY(!result);
        QCOMPARE(result.error().code, HttpError::Code::Cancelled);
        const qint64 counted = result.error().bodyBytes;
        QVERIFY(counted > 0);
        QTest::qWait(100); // quiet window: nothing more reaches the file after the cancel
        const QByteArray written = fileContents(file);
        QCOMPARE(qint64(written.size()), counted);
        // The body is one block repeated, so the file is compared a block at a time. The last
        // piece may be short: with 2.5 MiB written, the third pass compares half a block with the
        // first half of the pattern.
        for (qsizetype at = 0; at < written.size(); at += block.size())
            QVERIFY(written.mid(at, block.size()) == block.left(written.size() - at));
    }

    // A file that refuses its bytes (a full disk) fails the transfer, whether the refusal comes while
    // the body still flows or only with its last bytes, after the server has sent them all.
    void aFileThatCannotBeWrittenFails_data()
    {
        QTest::addColumn<int>("size");
        // Few enough bytes to wait in a buffer, so the write may fail only when that is flushed at
        // the end. The larger row meets the failure while the body is still coming.
        QTest::addRow("a few bytes") << 3000;
        QTest::addRow("16 MiB") << 16 * 1024 * 1024;
    }

    void aFileThatCannotBeWrittenFails()
    {
        QFETCH(int, size);
        // Writes to /dev/full fail as on a disk with no space left, which gives the error without
        // filling a real one.
        if (!QFileInfo(QStringLiteral("/dev/full")).isWritable())
            QSKIP("no /dev/full here");
        m_server->serve("/full", ScriptedResponse::ok(ScriptedHttpServer::makeBody(size, 3)));
        HttpRequest request;
        request.url = m_server->url("/full");
        request.saveToFile = QStringLiteral("/dev/full");
        const HttpResult result = run(*m_client, request);
        QVERIFY(!result);
        QCOMPARE(result.error().code, HttpError::Code::File);
        QVERIFY2(result.error().message.contains(QStringLiteral("/dev/full")), qPrintable(result.error().message));
        // Counts what the file took, not what the network brought, so it is 0 even after 16 MiB
        // were sent.
        QCOMPARE(result.error().bodyBytes, qint64(0));
    }

    // A file whose writes block (a pipe nobody reads yet, as a stalled disk would) holds up its own
    // transfer only: a second one started meanwhile ends, and the first ends once it can write.
    // The first either still has bytes to receive, or has received them all and waits to write.
    void aStuckFileHoldsUpOnlyItsOwnTransfer_data()
    {
        QTest::addColumn<int>("blocks");
        QTest::addRow("more than the writer holds") << 4;
        QTest::addRow("all received") << 1;
    }

    void aStuckFileHoldsUpOnlyItsOwnTransfer()
    {
        QFETCH(int, blocks);
        if (qgetenv("CORVANE_FILE_TRANSFER") == "qt")
            QSKIP("this backend writes its files on the caller's thread");
        const QByteArray block = ScriptedHttpServer::makeBody(1024 * 1024, 4);
        const qint64 size = blocks * block.size();
        ThreadedServer stuckServer("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(size) + "\r\n\r\n", block, size);
        const QString pipe = scratchFile();
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        // Opened without blocking, so the open returns although nobody writes yet, and later reads
        // come back at once when the pipe is empty. Having a reader in place also lets the
        // transfer open its end without waiting.
        const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        HttpRequest stuck;
        stuck.url = stuckServer.url("/stuck");
        stuck.saveToFile = pipe;
        std::unique_ptr<HttpTransfer> first(m_client->start(stuck));
        bool firstDone = false;
        connect(first.get(), &HttpTransfer::finished, this, [&firstDone] { firstDone = true; });
        // The pipe holds 64 KiB: once bytes are in it, the writer is stuck on the rest.
        pollfd ready{reader, POLLIN, 0};
        QTRY_VERIFY(::poll(&ready, 1, 0) == 1);

        const QByteArray body = ScriptedHttpServer::makeBody(256 * 1024, 6);
        m_server->serve("/other", ScriptedResponse::ok(body));
        HttpRequest other;
        other.url = m_server->url("/other");
        other.saveToFile = scratchFile();
        std::unique_ptr<HttpTransfer> second(m_client->start(other));
        bool secondDone = false;
        connect(second.get(), &HttpTransfer::finished, this, [&secondDone] { secondDone = true; });
        QTRY_VERIFY_WITH_TIMEOUT(secondDone, 20000);
        QVERIFY(second->result());
        QCOMPARE(fileContents(other.saveToFile), body);
        // The first transfer must still be waiting at this point. If it had ended, the second
        // would have proved nothing about running next to a stuck one.
        QVERIFY(!firstDone);

        QByteArray drained;
        char buffer[65536];
        const auto drain = [&] {
            // Reads until the pipe is empty for now or its writer has closed it; both end the
            // loop. More may come later, so this is called again and again.
            for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
                drained.append(buffer, n);
        };
        // The pipe takes only 64 KiB at a time, so it has to be emptied on each poll for the
        // writer to get through its megabytes.
        QTRY_VERIFY_WITH_TIMEOUT((drain(), firstDone), 20000);
        // The transfer may end between a drain and the check, with its last bytes still in the
        // pipe. One more pass collects them before the sizes are compared.
        drain();
        ::close(reader);
        QVERIFY(first->result());
        QCOMPARE(qint64(drained.size()), size);
        QVERIFY(drained.left(block.size()) == block);
    }

    // A hostile server's endless error page: the file is never opened, memory keeps 64 KiB of it.
    void endlessErrorPageOfAFileRequestStaysOutOfTheFile()
    {
        auto response = ScriptedResponse::withStatus(404, ScriptedHttpServer::makeBody(64 * 1024, 2));
        response.repeatBodyTo = 16 * 1024 * 1024;
        m_server->serve("/missing", response);
        const QString file = scratchFile();
        writeFile(file, "kept");
        HttpRequest request;
        request.url = m_server->url("/missing");
        request.saveToFile = file;
        request.fileMode = HttpRequest::FileMode::Append;
        // Matches the four bytes already in the file, as a resumed download would. The 404 still
        // must not be appended.
        request.rangeStart = 4;
        const HttpResult result = run(*m_client, request);
        QVERIFY(result);
        QCOMPARE(result->status, 404);
        QCOMPARE(result->body.size(), 64 * 1024);
        // All 16 MiB are read and counted although only the first 64 KiB are kept, so the count
        // and the size of the body differ here.
        QCOMPARE(result->bodyBytes, qint64(16 * 1024 * 1024));
        QCOMPARE(fileContents(file), QByteArray("kept"));
    }

    // Whichever backend moves a file's bytes, the server sees the same request.
    void bothFileBackendsSendTheSameRequest_data()
    {
        QTest::addColumn<bool>("ranged");
        QTest::addColumn<bool>("identity");
        QTest::addRow("plain") << false << false;
        QTest::addRow("identity") << false << true;
        QTest::addRow("range with If-Range") << true << false;
    }

    void bothFileBackendsSendTheSameRequest()
    {
        QFETCH(bool, ranged);
        QFETCH(bool, identity);
        m_server->serve("/same", ScriptedResponse::ok(ScriptedHttpServer::makeBody(3000)));
        QList<HeaderListForCompare> seen;
        for (const auto backend : {HttpClient::FileBackend::Qt, HttpClient::FileBackend::Curl}) {
            m_client->setFileBackend(backend);
            HttpRequest request;
            request.url = m_server->url("/same?x=1");
            request.headers = {{"Referer", "http://127.0.0.1/page"}, {"Cookie", "a=1; b=2"}};
            request.identityEncoding = identity;
            request.saveToFile = scratchFile();
            if (ranged) {
                request.rangeStart = 100;
                request.rangeEnd = 199;
                request.headers.emplaceBack("If-Range", "\"v1\"");
                request.fileMode = HttpRequest::FileMode::AtOffset;
            }
            QVERIFY(run(*m_client, request));
            // The log holds the requests of both passes, so the latest entry is the one this
            // backend sent.
            const RecordedRequest recorded = m_server->requests().last();
            QCOMPARE(recorded.method, QByteArray("GET"));
            QCOMPARE(recorded.path, QByteArray("/same?x=1"));
            HeaderListForCompare headers;
            // Header names are compared without regard to case or order, as HTTP treats them, but
            // values have to match exactly. Fields a backend adds by itself are in the list too,
            // so one that only one of them sends makes the case fail.
            for (const auto &[name, value] : recorded.headers)
                headers.append(name.toLower() + ": " + value);
            std::sort(headers.begin(), headers.end());
            seen.append(headers);
        }
        QCOMPARE(seen.value(1), seen.value(0));
        QVERIFY(seen.value(0).contains("cookie: a=1; b=2"));
    }

    // A certificate nobody vouches for ends the download before a request is sent.
    void untrustedCertificateIsRefused()
    {
        QTemporaryDir dir;
        const std::optional<TlsIdentity> identity = TlsIdentity::make(dir.path());
        if (!identity)
            QSKIP("openssl cannot make a certificate here");
        QSslServer server;
        server.setSslConfiguration(identity->serverConfiguration());
        QVERIFY(server.listen(QHostAddress::LocalHost));
        int served = 0;
        // QSslServer offers a connection only once its handshake is complete. A count of 0
        // therefore means that the client broke off during the handshake and no request could have
        // been read.
        connect(&server, &QSslServer::pendingConnectionAvailable, this, [&server, &served] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                ++served;
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
                socket->disconnectFromHost();
            }
        });
        const QString file = scratchFile();
        QFile::remove(file);
        HttpRequest request;
        request.url = QUrl(QStringLiteral("https://127.0.0.1:%1/secret").arg(server.serverPort()));
        request.saveToFile = file;
        const HttpResult result = run(*m_client, request);
        QVERIFY(!result);
        QCOMPARE(result.error().code, HttpError::Code::Network);
        QCOMPARE(served, 0);
        // The file may have been opened before the failure, so an empty one is accepted as well as
        // none at all.
        QVERIFY(!QFileInfo(file).exists() || QFileInfo(file).size() == 0);
    }

    // What a hostile server puts in its head: each answer ends as an answer or an error, never a
    // head stripped of its fields, and both backends agree. A value with a line break is left out;
    // a head Qt cannot read (its parser then drops every field, a good one after a broken one as
    // well as Content-Length and Location) is refused, as libcurl refuses it.
    void hostileHeads_data()
    {
        QTest::addColumn<QByteArray>("statusLine");
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<int>("status");          // 0: the answer is refused as a whole
        QTest::addColumn<QByteArray>("wanted");   // "name=value;..." that must be there
        QTest::addColumn<QByteArray>("unwanted"); // a name that must not be there
        const QByteArray ok = "HTTP/1.1 200 OK";
        // Numbers the fields from 0, so 98 of them end with X-N97. The server adds two more to any
        // head, which makes 100.
        const auto fieldsOf = [](int count) {
            QByteArray many;
            for (int i = 0; i < count; ++i)
                many += "X-N" + QByteArray::number(i) + ": v\r\n";
            return many;
        };
        QTest::addRow("line without a colon") << ok << QByteArray("X-Before: 1\r\nthis is no header\r\nX-Good: yes\r\n") << 0
                                              << QByteArray() << QByteArray();
        QTest::addRow("name with a space") << ok << QByteArray("X Bad: 1\r\nX-Good: yes\r\n") << 0 << QByteArray() << QByteArray();
        // The NUL is added as a single character. Written inside the text it would end the array
        // at that point and the rest would be lost.
        QTest::addRow("NUL in a value") << ok << QByteArray("X-Nul: a") + '\0' + "b\r\nX-Good: yes\r\n"
                                        << 0 << QByteArray()
                                        << QByteArray();
        // The CR must not work as a line end. The whole field is left out and X-Injected must not
        // appear as a field of its own, while the good field after it stays.
        QTest::addRow("bare CR in a value") << ok << QByteArray("X-Cr: a\rX-Injected: b\r\nX-Good: yes\r\n") << 200
                                            << QByteArray("X-Good=yes;Content-Length=4") << QByteArray("X-Cr");
        QTest::addRow("repeated field") << ok << QByteArray("X-Dup: a\r\nx-dup: b\r\n") << 200 << QByteArray("X-Dup=a, b")
                                        << QByteArray();
        QTest::addRow("cookie field") << ok << QByteArray("Set-Cookie: a=1\r\nX-Good: yes\r\n") << 200
                                      << QByteArray("X-Good=yes;Set-Cookie=a=1") << QByteArray();
        // Repeated cookie fields are joined by a line feed, where other repeated fields are joined
        // by a comma: a cookie may itself contain commas, in its expiry date for one.
        QTest::addRow("two cookie fields") << ok << QByteArray("Set-Cookie: a=1\r\nX-Good: yes\r\nSet-Cookie: b=2\r\n") << 200
                                           << QByteArray("X-Good=yes;Set-Cookie=a=1\nb=2") << QByteArray();
        // With Content-Length and Connection: 100 fields, then 101.
        QTest::addRow("100 fields") << ok << fieldsOf(98) << 200 << QByteArray("X-N0=v;X-N97=v;Content-Length=4") << QByteArray();
        QTest::addRow("101 fields") << ok << fieldsOf(99) << 0 << QByteArray() << QByteArray();
        QTest::addRow("10000 fields") << ok << fieldsOf(10000) << 0 << QByteArray() << QByteArray();
        QTest::addRow("99 KiB value") << ok << "X-Big: " + QByteArray(99 * 1024, 'h') + "\r\n"
                                      << 200
                                      << QByteArray("Content-Length=4") << QByteArray();
        // The limit on the size of a head lies between this row and the one above. Only these two
        // sides of it are tested, not its exact place.
        QTest::addRow("1 MiB value") << ok << "X-Huge: " + QByteArray(1024 * 1024, 'h') + "\r\n"
                                     << 0 << QByteArray() << QByteArray();
        QTest::addRow("status 0") << QByteArray("HTTP/1.1 0 Zero") << QByteArray() << 0 << QByteArray() << QByteArray();
        QTest::addRow("status 99") << QByteArray("HTTP/1.1 99 Low") << QByteArray() << 0 << QByteArray() << QByteArray();
        QTest::addRow("status 1000") << QByteArray("HTTP/1.1 1000 High") << QByteArray() << 0 << QByteArray() << QByteArray();
    }

    void hostileHeads()
    {
        QFETCH(QByteArray, statusLine);
        QFETCH(QByteArray, fields);
        QFETCH(int, status);
        QFETCH(QByteArray, wanted);
        QFETCH(QByteArray, unwanted);
        // A server answers one connection only, so each backend gets a new one.
        for (const auto backend : {HttpClient::FileBackend::Qt, HttpClient::FileBackend::Curl}) {
            ThreadedServer server(statusLine + "\r\n" + fields + "Content-Length: 4\r\nConnection: close\r\n\r\nbody");
            m_client->setFileBackend(backend);
            HttpRequest request;
            request.url = server.url("/h");
            // The second backend moves only file bodies.
            if (backend == HttpClient::FileBackend::Curl)
                request.saveToFile = scratchFile();
            const HttpResult result = run(*m_client, request);
            const char *which = backend == HttpClient::FileBackend::Curl ? "curl" : "qt";
            if (status == 0) {
                QVERIFY2(!result, which);
                QCOMPARE(result.error().code, HttpError::Code::Network);
                continue;
            }
            QVERIFY2(result, qPrintable(QString::fromLatin1(which) + u' ' + (result ? QString() : result.error().message)));
            QCOMPARE(result->status, status);
            for (const QByteArray &pair : wanted.split(';')) {
                // Split at the first equals sign, so "Set-Cookie=a=1" asks for Set-Cookie with the
                // value a=1. An empty list still yields one empty entry, which has no equals sign
                // and is skipped.
                const qsizetype eq = pair.indexOf('=');
                if (eq > 0)
                    QVERIFY2(result->header(pair.left(eq)) == pair.mid(eq + 1), (QByteArray(which) + ' ' + pair).constData());
            }
            // Looks through all fields that came, not only the wanted ones, so a line break or an
            // injected name is found wherever it ended up.
            for (const auto &[name, value] : result->headers) {
                QVERIFY2(unwanted.isEmpty() || name.compare(unwanted, Qt::CaseInsensitive) != 0, which);
                // Several Set-Cookie fields come as one value, joined by LF.
                QVERIFY2(!value.contains('\r') && (!value.contains('\n') || name.compare("Set-Cookie", Qt::CaseInsensitive) == 0),
                         which);
                QVERIFY2(name.compare("X-Injected", Qt::CaseInsensitive) != 0, which);
            }
        }
    }

    // A network thread still running while QCoreApplication tears down delivers events under it
    // (a crash at exit): every client's thread has stopped by then, whoever owns the client, with
    // transfers still open.
    void exitingAppStopsEveryNetworkThread()
    {
        QProcess child;
        // The child's error output goes straight to the test's own, so a crash message can be
        // seen. Its standard output stays in the pipe and is read below.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Starts this same program again. The exit has to be watched from outside, since the
        // process being tested is the one that ends.
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kTeardownArg)});
        QVERIFY(child.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(child.state() == QProcess::NotRunning, 60000);
        // A crash during the exit shows here, even if the line with the count had already been
        // printed. An exit code of 2 or 3 means that the child could not set up its part.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray(kThreadsLine) + '0');
    }

private:
    // Declared before the client, so that if both are still set when the test object goes, the
    // client is destroyed first, as in cleanup().
    std::unique_ptr<ScriptedHttpServer> m_server;
    std::unique_ptr<HttpClient> m_client;
};

int main(int argc, char **argv)
{
    // Checked before an application object exists, because the child makes its own and destroys it
    // as part of the test. Exactly one argument is required, so the usual Qt Test options still
    // reach the normal run.
    if (argc == 2 && qstrcmp(argv[1], kTeardownArg) == 0)
        return runTeardownChild(argc, argv);
    QCoreApplication app(argc, argv);
    HttpClientTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "httpclienttest.moc"
