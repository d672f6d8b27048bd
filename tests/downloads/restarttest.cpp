/*
 * Runs the download worker as a separate process, kills it partway and starts it again on the same
 * folder and address, while one scripted server answers both runs. The handler sends slowly during
 * the first run and at full speed during the second. The request log is cleared between the two,
 * after the first run's connections have closed, so what it holds at the end shows how the second
 * run asked.
 */
#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using corvane::testsupport::RecordedRequest;
using corvane::testsupport::ScriptedHttpServer;
using corvane::testsupport::ScriptedResponse;

// A download process killed mid-transfer and started again continues from what it had written,
// and only if the file is still the version it holds bytes of.
class RestartTest : public QObject {
    Q_OBJECT
private slots:
    void killedProcessResumes();
};

void RestartTest::killedProcessResumes()
{
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QByteArray body = ScriptedHttpServer::makeBody(4 * 1000 * 1000, 21);
    bool slow = true;
    server.setHandler([&](const RecordedRequest &r) -> std::optional<ScriptedResponse> {
        auto response = ScriptedResponse::ok(r.method == "HEAD" ? QByteArray() : body, "video/mp4");
        response.headers.append({QByteArray("ETag"), QByteArray("\"v1\"")});
        if (r.method == "HEAD") {
            response.rangesSupported = false; // one connection, so the partial file is kept
            response.sendContentLength = false;
        } else if (slow) {
            // 4,000,000 bytes in pieces of 65,536 make 62 pieces, so with 20 ms between them the
            // transfer lasts over a second, long enough to be killed in the middle.
            response.chunkBytes = 64 * 1024;
            response.chunkDelayMs = 20;
        }
        return response;
    });
    const QString root = corvane::testsupport::makeScratchDir(QStringLiteral("restart"));
    const QString url = server.url("/movie.mp4").toString();

    QProcess first;
    first.start(QStringLiteral(CORVANE_DOWNLOAD_WORKER), {root, url});
    QVERIFY(first.waitForStarted());
    const auto held = [&root] {
        const QFileInfoList files = QDir(root + QStringLiteral("/tmp")).entryInfoList(QDir::Files);
        return files.isEmpty() ? qint64(0) : files.first().size();
    };
    QTRY_VERIFY_WITH_TIMEOUT(held() > 1000 * 1000, 20000);
    first.kill();
    QVERIFY(first.waitForFinished());
    // The size is read only after the killed process's connection has closed.
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 20000);
    const qint64 kept = held();
    QVERIFY(kept > 0 && kept < body.size());

    slow = false;
    server.clearRequests();
    QProcess second;
    second.start(QStringLiteral(CORVANE_DOWNLOAD_WORKER), {root, url});
    QVERIFY(second.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 30000);
    const QByteArray out = second.readAllStandardOutput();
    QCOMPARE(second.exitCode(), 0);
    QVERIFY2(out.startsWith("SAVED "), out.constData());
    QList<QByteArray> ranges;
    for (const auto &r : server.requests("/movie.mp4"))
        ranges.append(r.header("Range") + " if " + r.header("If-Range"));
    // The list must hold this one request. With 1,200,000 bytes kept it reads bytes=1200000- if
    // "v1"; a request without the two headers would add a bare " if " and fail the comparison.
    QCOMPARE(ranges, QList<QByteArray>{"bytes=" + QByteArray::number(kept) + "- if \"v1\""});
    // The path starts after the six characters of "SAVED ", and trimming takes off the line end.
    QFile saved(QString::fromUtf8(out.mid(6).trimmed()));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll() == body);
    QVERIFY(QDir(root + QStringLiteral("/tmp")).entryList(QDir::Files).isEmpty());
}

QTEST_GUILESS_MAIN(RestartTest)
#include "restarttest.moc"
