#include "downloads/downloadtask.h"
#include "downloads/failures.h"

#include <QTest>

using namespace corvane::downloads;

class DownloadTaskTest : public QObject {
    Q_OBJECT
private slots:
    void statusOrder();
    void labels_data();
    void labels();
    void friendlyErrors_data();
    void friendlyErrors();
    void reporting();
    void platformLabels_data();
    void platformLabels();
};

void DownloadTaskTest::statusOrder()
{
    const QStringList names = {QStringLiteral("queued"), QStringLiteral("downloading"), QStringLiteral("saving"),
                               QStringLiteral("paused"), QStringLiteral("complete"), QStringLiteral("failed"),
                               QStringLiteral("cancelled")};
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(statusName(DownloadStatus(i)), names[i]);
        QCOMPARE(statusFromName(names[i]), DownloadStatus(i));
    }
    QVERIFY(!statusFromName(QStringLiteral("done")));
}

void DownloadTaskTest::labels_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("segmented");
    QTest::addColumn<int>("connections");
    QTest::addColumn<double>("speed");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("label");
    const int dl = int(DownloadStatus::Downloading);
    QTest::addRow("six parts fast") << dl << true << 6 << 2048.0 << QString() << QStringLiteral("⚡ 6x · 2.0 MB/s");
    QTest::addRow("six parts starting") << dl << true << 6 << 0.0 << QString() << QStringLiteral("⚡ 6x downloading…");
    QTest::addRow("one slow") << dl << false << 1 << 0.4 << QString() << QStringLiteral("0 KB/s");
    QTest::addRow("one no speed") << dl << false << 1 << 0.0 << QString() << QStringLiteral("Downloading…");
    QTest::addRow("queued") << int(DownloadStatus::Queued) << false << 1 << 0.0 << QString() << QStringLiteral("Waiting…");
    QTest::addRow("saving") << int(DownloadStatus::Saving) << false << 1 << 0.0 << QString() << QStringLiteral("Saving to device…");
    QTest::addRow("paused") << int(DownloadStatus::Paused) << false << 1 << 0.0 << QString() << QStringLiteral("Paused — click to resume");
    QTest::addRow("complete") << int(DownloadStatus::Complete) << false << 1 << 0.0 << QString() << QStringLiteral("Saved");
    QTest::addRow("failed bare") << int(DownloadStatus::Failed) << false << 1 << 0.0 << QString() << QStringLiteral("Failed");
    QTest::addRow("failed text") << int(DownloadStatus::Failed) << false << 1 << 0.0 << Failures::serverError() << Failures::serverError();
    QTest::addRow("cancelled") << int(DownloadStatus::Cancelled) << false << 1 << 0.0 << QString() << QStringLiteral("Cancelled");
}

void DownloadTaskTest::labels()
{
    QFETCH(int, status);
    QFETCH(bool, segmented);
    QFETCH(int, connections);
    QFETCH(double, speed);
    QFETCH(QString, error);
    QFETCH(QString, label);
    DownloadTask task;
    task.status = DownloadStatus(status);
    task.segmented = segmented;
    task.activeConnections = connections;
    task.speed = speed;
    if (!error.isEmpty())
        task.errorMessage = error;
    QCOMPARE(task.statusLabel(), label);
}

void DownloadTaskTest::friendlyErrors_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("text");
    QTest::addRow("enospc") << QStringLiteral("write failed: ENOSPC") << QStringLiteral("Not enough storage space. Free up space and try again.");
    QTest::addRow("permission") << QStringLiteral("Permission denied") << QStringLiteral("Storage permission required. Please allow access in Settings.");
    QTest::addRow("host") << QStringLiteral("Host unreachable") << QStringLiteral("Network error. Check your internet connection.");
    QTest::addRow("tls") << QStringLiteral("TLS handshake") << QStringLiteral("Secure connection failed. Try again or check your network.");
    QTest::addRow("other") << QStringLiteral("boom") << Failures::kGeneric;
}

void DownloadTaskTest::friendlyErrors()
{
    QFETCH(QString, error);
    QFETCH(QString, text);
    QCOMPARE(Failures::friendlyGenericError(error), text);
}

void DownloadTaskTest::reporting()
{
    QVERIFY(Failures::shouldReport(Failures::serverError()));
    QVERIFY(!Failures::shouldReport(Failures::kTimedOut));
    QVERIFY(!Failures::shouldReport(Failures::noNetwork()));
    QVERIFY(!Failures::shouldReport(QString()));
    QCOMPARE(Failures::reportableUrl(QStringLiteral("https://user:pw@cdn.test/a/v.mp4?sig=secret#t")),
             QStringLiteral("https://cdn.test/a/v.mp4"));
}

void DownloadTaskTest::platformLabels_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("label");
    QTest::addRow("youtube") << QStringLiteral("https://rr3.googlevideo.youtu.example/v") << QStringLiteral("youtube");
    QTest::addRow("www dropped") << QStringLiteral("https://www.Example.org/v") << QStringLiteral("example.org");
    QTest::addRow("no host") << QStringLiteral("blob:xyz") << QStringLiteral("browser");
}

void DownloadTaskTest::platformLabels()
{
    QFETCH(QString, url);
    QFETCH(QString, label);
    QCOMPARE(Failures::platformLabelFor(url), label);
}

QTEST_GUILESS_MAIN(DownloadTaskTest)
#include "downloadtasktest.moc"
