/*
 * Runs FailureReportService against an HTTP server on loopback and counts the reports that reach
 * it. Backend bundles that server with a hand-moved clock and points the process-wide ServiceHosts
 * entry at it before the service is built. The tests check how an error text is reduced to a
 * signature, how repeats are held back by time and platform, what the posted JSON may carry, and
 * that a download failing in the queue ends up as a report. The signature test is the one that
 * needs no server, as it calls a static function.
 */
#include "accounts/failurereportservice.h"
#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloads/downloadfakes.h"
#include "downloads/downloadservice.h"
#include "platform/clock.h"
#include "platform/httpclient.h"
#include "platform/notifier.h"
#include "platform/servicehosts.h"
#include "support/awaittask.h"
#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"
#include "support/queueservices.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace corvane;
using accounts::FailureReportService;
using testsupport::RecordedRequest;
using testsupport::ScriptedHttpServer;
using testsupport::ScriptedResponse;
using testsupport::awaitTask;
using namespace Qt::StringLiterals;

namespace {

// This has to agree with the base URL set in Backend, which already ends in /api; if the two drift
// apart, the request counts stay at 0.
const QByteArray kPath = "/api/report-failure";

// A backend on loopback that the reports go to.
struct Backend {
    platform::FakeClock clock;
    platform::HttpClient http;
    ScriptedHttpServer server;
    // Declared last so that it is destroyed first, before the HttpClient it was built with.
    std::unique_ptr<FailureReportService> reports;

    Backend()
    {
        server.listen();
        // Reports are answered with an error, so the window test also shows that a refused report
        // still opens its window: the repeat at 89 s is dropped although the first one got a 500.
        server.serve(kPath, ScriptedResponse::withStatus(500, "down"));
        // The host table is one instance for the process, so a new Backend overwrites the address
        // of the one before. Two alive at once would both report to the later server.
        platform::ServiceHosts::instance().setBaseUrl(QString::fromLatin1(downloads::DownloadService::kApiService),
                                                      server.url("/api"));
        reports = std::make_unique<FailureReportService>(http);
    }
    // Takes an absolute time and steps the clock by the difference: after a report at 0, atMs
    // 90000 advances by 90000, and the same moment again by 0. The result is the total number of
    // requests so far, read after the send has finished.
    int sentAt(qint64 atMs, const QString &error, const QString &platform = u"youtube"_s)
    {
        clock.advance(atMs - clock.nowMs());
        awaitTask(reports->send(error, {}, platform, u"https://v.example/watch"_s));
        return server.requestCount(kPath);
    }
};

} // namespace

class FailureReportServiceTest : public QObject {
    Q_OBJECT
private slots:
    // Keeps files written under the standard paths away from the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void signature_data();
    void signature();
    void ninetySecondWindow_data();
    void ninetySecondWindow();
    void bodyCarriesNoQueryOrAddress();
    void failedDownloadReachesTheBackend();
};

void FailureReportServiceTest::signature_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("signature");
    QTest::addRow("eight digits between spaces") << u"video 12345678 gone"_s << u"video <id> gone"_s;
    QTest::addRow("five digits stay") << u"code 12345"_s << u"code 12345"_s;
    QTest::addRow("seven digits after a letter stay") << u"id x1234567 bad"_s << u"id x1234567 bad"_s;
    QTest::addRow("white space folds") << u"  a \t\n  b  "_s << u"a b"_s;
    // Only one id is left, from the seven digits at the end; those in the address vanish with it.
    QTest::addRow("the address first, its digits kept inside it")
        << u"GET https://cdn.example/v/12345678?sig=abc failed 9999999"_s << u"GET <url> failed <id>"_s;
}

void FailureReportServiceTest::signature()
{
    QFETCH(QString, error);
    QFETCH(QString, signature);
    QCOMPARE(FailureReportService::signature(error), signature);
}

// times: seconds of each report; sent: the requests after each.
void FailureReportServiceTest::ninetySecondWindow_data()
{
    QTest::addColumn<QList<int>>("times");
    QTest::addColumn<QList<int>>("sent");
    // The counts are running totals, so {1, 1} means that the second report made no request.
    QTest::addRow("89 s dropped") << QList<int>{0, 89} << QList<int>{1, 1};
    QTest::addRow("90 s sent") << QList<int>{0, 90} << QList<int>{1, 2};
    // The report at 95 s comes 35 s after the dropped one but 95 s after the sent one, so it goes
    // out.
    QTest::addRow("a dropped one does not move the window") << QList<int>{0, 60, 95} << QList<int>{1, 1, 2};
}

void FailureReportServiceTest::ninetySecondWindow()
{
    QFETCH(QList<int>, times);
    QFETCH(QList<int>, sent);
    Backend b;
    // The first two texts end in 12345670 and 12345671 and name different addresses, yet both
    // reduce to "fetch <url> failed for <id>".
    for (int i = 0; i < times.size(); ++i) {
        // The same failure in other words: other addresses, other ids.
        const QString error = u"fetch https://x.example/"_s + QString::number(i) + u" failed for 1234567"_s + QString::number(i);
        QCOMPARE(b.sentAt(times.at(i) * 1000LL, error), sent.at(i));
    }
    // Another platform has its own window, even at the same moment.
    QCOMPARE(b.sentAt(times.last() * 1000LL, u"fetch failed for 12345678"_s, u"tiktok"_s), sent.last() + 1);
}

void FailureReportServiceTest::bodyCarriesNoQueryOrAddress()
{
    Backend b;
    awaitTask(b.reports->send(u"GET https://cdn.example/a?token=s3cret failed"_s,
                              {{u"ts"_s, u"caller"_s}, {u"videoId"_s, u"abc"_s}}, u"youtube"_s,
                              u"https://user:pw@v.example/watch?v=1&token=s3cret#t=3"_s));
    QCOMPARE(b.server.requestCount(kPath), 1);
    const RecordedRequest request = b.server.requests(kPath).first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    // The raw bytes are searched, so the token is found in whichever field it might land.
    QVERIFY(!request.body.contains("s3cret"));
    QVERIFY(!request.body.contains("pw@"));
    // Compared as text because QJsonObject sorts its keys and would hide the order in which they
    // were written.
    QVERIFY(request.body.startsWith("{\"platform\":\"youtube\",\"url\":\"https://v.example/watch\",\"error\":\"GET <url> failed\""));
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    QCOMPARE(body.value(u"source"_s).toString(), u"app"_s);
    const QJsonObject meta = body.value(u"meta"_s).toObject();
    QCOMPARE(meta.value(u"videoId"_s).toString(), u"abc"_s);
    QCOMPARE(meta.value(u"platformOs"_s).toString(), u"other"_s);
    QVERIFY(meta.value(u"appVersion"_s).toString().contains(u'+'));
    // The caller's "ts" gives way to the service's.
    QCOMPARE(meta.value(u"ts"_s).toString(), b.clock.now().toUTC().toString(Qt::ISODateWithMs));
}

// The queue hands a failed download to the reports, which post it to the backend.
void FailureReportServiceTest::failedDownloadReachesTheBackend()
{
    Backend b;
    platform::FakeNotifier notifier;
    downloads::BackgroundDownloadService notices{notifier};
    const QString root = testsupport::makeScratchDir(u"reports"_s);
    downloads::testing::FakeSaver saver{root + u"/saved"_s};
    downloads::CentralDownloadManager::Services services = corvane::testsupport::queueServices();
    services.saver = &saver;
    services.http = &b.http;
    services.notices = &notices;
    services.reporter = b.reports.get();
    QDir().mkpath(root + u"/tmp"_s);
    services.tempDir = root + u"/tmp"_s;
    // The queue holds pointers to the objects above, so it is declared after them and destroyed
    // before them.
    downloads::CentralDownloadManager queue(services);
    b.server.serve("/gone.mp4", ScriptedResponse::withStatus(503, "busy"));
    const QString id = queue.startDownload(u"gone.mp4"_s, u"video"_s, b.server.url("/gone.mp4?sig=secret").toString());
    // The comma expression moves the fake clock 500 ms on each poll and then looks at the count,
    // so waits measured by that clock can pass. The 20000 is a limit in real milliseconds.
    QTRY_VERIFY_WITH_TIMEOUT((b.clock.advance(500), b.server.requestCount(kPath) == 1), 20000);
    const QJsonObject body = QJsonDocument::fromJson(b.server.requests(kPath).first().body).object();
    QCOMPARE(body.value(u"url"_s).toString(), b.server.url("/gone.mp4").toString());
    QCOMPARE(body.value(u"meta"_s).toObject().value(u"stage"_s).toString(), u"file_transfer"_s);
    QCOMPARE(queue.taskById(id)->status, downloads::DownloadStatus::Failed);
}

QTEST_GUILESS_MAIN(FailureReportServiceTest)
#include "failurereportservicetest.moc"
