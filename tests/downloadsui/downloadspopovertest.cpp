/*
 * Runs the popover's list model against a real download queue and reads back what its rows show.
 * The queue cases first build a Rig, put a model over its queue, change the queue through its own
 * calls and then read the model's roles. Row counts and names are awaited with QTRY macros, so a
 * model that catches up from the event loop still passes. The last case needs no queue: it asks
 * the model's static file check about paths on disk.
 */
#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloadsui/downloadspopovermodel.h"
#include "downloadsui/downloadsviews.h"
#include "platform/httpclient.h"
#include "platform/notifier.h"
#include "support/testsupport.h"
#include "support/queueservices.h"
#include "support/downloadsrouting.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QTest>

using namespace corvane;
using namespace corvane::downloadsui;
using corvane::downloads::DownloadStatus;

class DownloadsPopoverTest : public QObject {
    Q_OBJECT
private slots:
    void sixNewestLive();
    void buttonsByState_data();
    void buttonsByState();
    void completePopupSharesOnlyExistingFiles();

private:
    // Declaration order matters here: notices refers to notifier, and the queue is handed pointers
    // to http and notices. Members are destroyed in reverse order, so the queue goes before the
    // services it uses.
    struct Rig {
        platform::FakeNotifier notifier;
        downloads::BackgroundDownloadService notices{notifier};
        platform::HttpClient http;
        std::unique_ptr<downloads::CentralDownloadManager> queue;
        Rig()
        {
            downloads::CentralDownloadManager::Services s = corvane::testsupport::queueServices();
            s.http = &http;
            s.notices = &notices;
            s.tempDir = testsupport::makeScratchDir(QStringLiteral("popover"));
            queue = std::make_unique<downloads::CentralDownloadManager>(s);
        }
    };
};

void DownloadsPopoverTest::sixNewestLive()
{
    Rig rig;
    DownloadsPopoverModel model({.queue = *rig.queue, .router = testsupport::quietRouter()});
    // The tester follows the model's signals for the whole case and reports a broken row
    // insertion, move or removal as a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    QStringList ids;
    for (int i = 0; i < 8; ++i)
        ids.append(rig.queue->trackExternalDownload(QStringLiteral("f%1.mp4").arg(i), QStringLiteral("video")));
    // Of f0 to f7 the six newest are f7 down to f2, so f7 is on row 0 and f2 on row 5.
    QTRY_COMPARE(model.rowCount(), 6);
    QCOMPARE(model.data(model.index(0), DownloadsPopoverModel::FileNameRole).toString(), QStringLiteral("f7.mp4"));
    // Removing f5 leaves f7, f6, f4, f3 and f2, so the next older task, f1, has to move up into
    // row 5.
    rig.queue->removeTask(ids.at(5));
    QTRY_COMPARE(model.data(model.index(5), DownloadsPopoverModel::FileNameRole).toString(), QStringLiteral("f1.mp4"));
}

void DownloadsPopoverTest::buttonsByState_data()
{
    QTest::addColumn<DownloadStatus>("status");
    QTest::addColumn<QString>("buttons"); // pause, resume, retry, cancel
    QTest::addRow("downloading") << DownloadStatus::Downloading << "P--C";
    QTest::addRow("queued") << DownloadStatus::Queued << "---C";
    QTest::addRow("paused") << DownloadStatus::Paused << "-R-C";
    QTest::addRow("failed") << DownloadStatus::Failed << "--T-";
    QTest::addRow("cancelled") << DownloadStatus::Cancelled << "--T-";
    QTest::addRow("complete") << DownloadStatus::Complete << "----";
}

void DownloadsPopoverTest::buttonsByState()
{
    QFETCH(DownloadStatus, status);
    QFETCH(QString, buttons);
    Rig rig;
    DownloadsPopoverModel model({.queue = *rig.queue, .router = testsupport::quietRouter()});
    const QString id = rig.queue->trackExternalDownload(QStringLiteral("x.mp4"), QStringLiteral("video"));
    rig.queue->updateTrackedTask(id, std::nullopt, status);
    QTRY_COMPARE(model.rowCount(), 1);
    // The row can appear before the new status does. The roles below are read once without a
    // retry, so the label is awaited first.
    QTRY_COMPARE(model.data(model.index(0), DownloadsPopoverModel::StatusLabelRole).toString(),
                 rig.queue->taskById(id)->statusLabel());
    const auto at = [&](int role) { return model.data(model.index(0), role).toBool(); };
    const QString shown = QString(at(DownloadsPopoverModel::CanPauseRole) ? u'P' : u'-')
                          + (at(DownloadsPopoverModel::CanResumeRole) ? u'R' : u'-')
                          + (at(DownloadsPopoverModel::CanRetryRole) ? u'T' : u'-')
                          + (at(DownloadsPopoverModel::CanCancelRole) ? u'C' : u'-');
    QCOMPARE(shown, buttons);
    // Progress goes with the cancel button: the codes ending in C are those of downloading, queued
    // and paused.
    QCOMPARE(at(DownloadsPopoverModel::ShowsProgressRole), buttons.endsWith(u'C'));
}

void DownloadsPopoverTest::completePopupSharesOnlyExistingFiles()
{
    const QString path = testsupport::makeScratchDir(QStringLiteral("popup")) + QStringLiteral("/done.mp4");
    QVERIFY(!DownloadsPopoverModel::fileExists(path));
    // A path of three spaces has to count as no file.
    QVERIFY(!DownloadsPopoverModel::fileExists(QStringLiteral("   ")));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Nothing was written, so a file of zero bytes counts as existing too.
    f.close();
    QVERIFY(DownloadsPopoverModel::fileExists(path));
}

QTEST_GUILESS_MAIN(DownloadsPopoverTest)
#include "downloadspopovertest.moc"
