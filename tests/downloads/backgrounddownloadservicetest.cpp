/*
 * Drives BackgroundDownloadService against a fake notifier and checks which notifications are left
 * showing. Downloads are registered under a key by startDownload, change the progress text through
 * updateProgress and are released by stopDownload or cancelAll. While at least one is registered,
 * notification 900 shows progress; 901 tells of a completed download and 902 of a failed one. Each
 * test builds its own notifier and then the service on top of it, so the service is destroyed
 * first and its reference to the notifier stays valid.
 */
#include "downloads/backgrounddownloadservice.h"
#include "platform/notifier.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace corvane::downloads;
using corvane::platform::FakeNotifier;

class BackgroundDownloadServiceTest : public QObject {
    Q_OBJECT
private slots:
    void firstCompletesSecondFails();
    void cancelledEndingShowsNothing_data();
    void cancelledEndingShowsNothing();
    void progressPercent_data();
    void progressPercent();
    void countsByKeyNotName();
    void tapCarriesPayload();
};

// Two downloads overlap. When t1 completes, t2 still runs, so 901 appears beside 900. When t2
// fails as the last one, 900 and the earlier 901 both go, 902 takes over, and the machine may
// sleep again.
void BackgroundDownloadServiceTest::firstCompletesSecondFails()
{
    FakeNotifier notifier;
    BackgroundDownloadService service(notifier);
    service.startDownload(QStringLiteral("t1"), QStringLiteral("a.mp4"));
    service.startDownload(QStringLiteral("t2"), QStringLiteral("b.mp4"));
    QVERIFY(notifier.keptAwake);
    QCOMPARE(notifier.visible.value(900).body, QStringLiteral("Starting download…"));
    service.stopDownload(QStringLiteral("t1"), true, QStringLiteral("a.mp4"));
    QVERIFY(notifier.visible.contains(900));
    QCOMPARE(notifier.visible.value(901).body, QStringLiteral("✔ Download complete"));
    service.stopDownload(QStringLiteral("t2"), false, QStringLiteral("b.mp4"), QStringLiteral("Server error."));
    QVERIFY(!notifier.visible.contains(900));
    QVERIFY(!notifier.visible.contains(901));
    QCOMPARE(notifier.visible.value(902).body, QStringLiteral("✕ Download failed"));
    QCOMPARE(notifier.visible.value(902).title, QStringLiteral("b.mp4"));
    QVERIFY(!notifier.keptAwake);
}

// Each row is an unsuccessful ending that must not raise the failure notice: the text of a cancel,
// no text at all, or a real error while another download is still registered.
void BackgroundDownloadServiceTest::cancelledEndingShowsNothing_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("another");
    QTest::addRow("cancel text") << QStringLiteral("Download cancelled.") << false;
    QTest::addRow("no message") << QString() << false;
    QTest::addRow("others still run") << QStringLiteral("Server error.") << true;
}

void BackgroundDownloadServiceTest::cancelledEndingShowsNothing()
{
    QFETCH(QString, message);
    QFETCH(bool, another);
    FakeNotifier notifier;
    BackgroundDownloadService service(notifier);
    service.startDownload(QStringLiteral("t1"), QStringLiteral("a.mp4"));
    if (another)
        service.startDownload(QStringLiteral("t2"), QStringLiteral("b.mp4"));
    // The empty text of the "no message" row is passed as an absent value, so the service meets a
    // missing message and not an empty one.
    service.stopDownload(QStringLiteral("t1"), false, QStringLiteral("a.mp4"),
                         message.isEmpty() ? std::nullopt : std::optional<QString>(message));
    QVERIFY(!notifier.visible.contains(902));
}

// The fraction is cut to a whole percent, not rounded: 0.999 gives 99, where rounding would give
// 100 before the end. Values above 1 are held at 100.
void BackgroundDownloadServiceTest::progressPercent_data()
{
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QString>("body");
    QTest::addRow("0.999") << 0.999 << QStringLiteral("Downloading… 99%");
    QTest::addRow("1.5") << 1.5 << QStringLiteral("Downloading… 100%");
}

void BackgroundDownloadServiceTest::progressPercent()
{
    QFETCH(double, fraction);
    QFETCH(QString, body);
    FakeNotifier notifier;
    BackgroundDownloadService service(notifier);
    // t1 is not registered yet, so its progress must not bring up a notification.
    service.updateProgress(QStringLiteral("t1"), QStringLiteral("a.mp4"), 0.5);
    QVERIFY(notifier.shown.isEmpty());
    service.startDownload(QStringLiteral("t1"), QStringLiteral("a.mp4"));
    service.updateProgress(QStringLiteral("t1"), QStringLiteral("a.mp4"), fraction);
    QCOMPARE(notifier.visible.value(900).body, body);
}

// The count follows the keys: t1 and t2 share a name and count as two, while the second start of
// t2 adds nothing. t1 is released under another name and the count still falls to 1.
void BackgroundDownloadServiceTest::countsByKeyNotName()
{
    FakeNotifier notifier;
    BackgroundDownloadService service(notifier);
    // Two downloads of the same name are two registrations; a renamed one still releases its own.
    service.startDownload(QStringLiteral("t1"), QStringLiteral("video.mp4"));
    service.startDownload(QStringLiteral("t2"), QStringLiteral("video.mp4"));
    service.startDownload(QStringLiteral("t2"), QStringLiteral("video.mp4"));
    QCOMPARE(service.activeCount(), 2);
    service.stopDownload(QStringLiteral("t1"), true, QStringLiteral("Holiday.mp4"));
    QCOMPARE(service.activeCount(), 1);
    QVERIFY(notifier.visible.contains(900));
    // Releasing a key that was not registered changes nothing. A bare counter would drop to 0 here
    // and take the progress notice away from t2, which still runs.
    service.stopDownload(QStringLiteral("never-registered"), true, QStringLiteral("x"));
    QCOMPARE(service.activeCount(), 1);
    // t2 is the one download left, so the count reaches 0, the progress notice goes and the
    // service stops running.
    service.cancelAll(QStringLiteral("t2"));
    QCOMPARE(service.activeCount(), 0);
    QVERIFY(!notifier.visible.contains(900));
    QVERIFY(!service.isRunning());
}

// The payload of the progress notice comes back unchanged when the notice is tapped, as JSON text
// that names the downloads screen and the file.
void BackgroundDownloadServiceTest::tapCarriesPayload()
{
    FakeNotifier notifier;
    BackgroundDownloadService service(notifier);
    QSignalSpy tapped(&service, &BackgroundDownloadService::notificationTapped);
    // The quotes and the letter outside ASCII have to be escaped or encoded properly, or the JSON
    // would not parse back to this title.
    service.startDownload(QStringLiteral("t1"), QStringLiteral("Ä \"b\".mp4"));
    emit notifier.activated(notifier.visible.value(900).payload);
    QCOMPARE(tapped.size(), 1);
    const QByteArray text = tapped.at(0).at(0).toString().toUtf8();
    // Compared as text, so the order target, source, title is part of what is checked. A
    // QJsonObject would write its keys sorted, with source first.
    QVERIFY(text.startsWith("{\"target\":\"downloads\",\"source\":\"download_progress\",\"title\":"));
    QCOMPARE(QJsonDocument::fromJson(text).object().value(QStringLiteral("title")).toString(),
             QStringLiteral("Ä \"b\".mp4"));
}

// No display is needed, since the notifier is a fake; a core application is enough for the
// signals.
QTEST_GUILESS_MAIN(BackgroundDownloadServiceTest)
#include "backgrounddownloadservicetest.moc"
