#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloadsui/downloadspagestate.h"
#include "i18n/applocale.h"
#include "library/audioplayerscreenstate.h"
#include "platform/fakemediaplayer.h"
#include "platform/ffmpegrunner.h"
#include "platform/httpclient.h"
#include "platform/launcher.h"
#include "platform/notifier.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "storage/storageservice.h"
#include "support/awaittask.h"
#include "support/testsupport.h"
#include "support/queueservices.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

// Lets ShareOutcome be stored in a QVariant, which the data table of openAndShareFallbacks needs
// for its outcome column.
Q_DECLARE_METATYPE(corvane::platform::ShareOutcome)

using namespace corvane;
using namespace corvane::downloadsui;
using corvane::downloads::DownloadStatus;
using testsupport::awaitTask;

namespace {

// A screen over a scratch product folder and a queue of mirrored tasks.
struct Rig {
    // The order of these members matters, because they are constructed from top to bottom and
    // destroyed in reverse. The paths need the root, the storage needs paths and prefs, and the
    // queue holds pointers to http and notices, so it is declared after both and goes away before
    // them.
    QString root = testsupport::makeScratchDir(QStringLiteral("dlpage"));
    platform::Paths paths{root};
    platform::PrefsStore prefs;
    storage::StorageService storage{paths, prefs};
    platform::FakeNotifier notifier;
    downloads::BackgroundDownloadService notices{notifier};
    platform::HttpClient http;
    std::unique_ptr<downloads::CentralDownloadManager> queue;
    platform::FfmpegRunner ffmpeg;
    platform::FakeLauncher launcher;
    platform::FakeShareSheet shareSheet;
    QStringList messages;
    // Shared with the player factory, so a test can still change how a source behaves after the
    // rig exists, as long as it does so before that source is played.
    std::shared_ptr<platform::FakeMediaPlayer::Script> videoScript = std::make_shared<platform::FakeMediaPlayer::Script>();
    QList<QPointer<platform::VideoPlayer>> videoPlayers;

    // The queue is built here and not in its member initializer because its services have to be
    // filled in first. Waiting for the storage to initialize means a test can use it as soon as
    // the constructor returns.
    Rig()
    {
        downloads::CentralDownloadManager::Services s = corvane::testsupport::queueServices();
        s.http = &http;
        s.notices = &notices;
        s.tempDir = paths.tempRoot().value();
        queue = std::make_unique<downloads::CentralDownloadManager>(s);
        awaitTask(storage.initialize());
    }
    // Makes a fresh page over the same queue, storage and prefs, so calling it twice on one rig
    // acts like closing and reopening the screen. The services point at rig members and the
    // message callback captures the rig itself, so the page must be destroyed before the rig.
    std::unique_ptr<DownloadsPageState> page()
    {
        DownloadsPageState::Services s;
        s.prefs = &prefs;
        s.paths = &paths;
        s.launcher = &launcher;
        s.shareSheet = &shareSheet;
        s.showMessage = [this](const QString &text) { messages.append(text); };
        s.createVideoPlayer = platform::FakeMediaPlayer::videoFactory(videoScript, &videoPlayers);
        return std::make_unique<DownloadsPageState>(*queue, storage, ffmpeg, s);
    }
    // Writes a file below the product folder, creating the folder if needed and replacing an
    // existing file of that name. The bytes are flushed when the local QFile is destroyed on
    // return. The returned path is what tests compare with row paths, and a folder such as
    // "../elsewhere" leads out of the product folder.
    QString file(const QString &folder, const QString &name, const QByteArray &body = "data")
    {
        const QString dir = paths.productDir() + u'/' + folder;
        QDir().mkpath(dir);
        QFile f(dir + u'/' + name);
        f.open(QIODevice::WriteOnly);
        f.write(body);
        return f.fileName();
    }
    // Returns once the list has been built, so the rows can be compared right after it without
    // polling.
    void build(DownloadsPageState &page) { awaitTask(page.buildListFromStorage(false)); }
    // The files handed to the system's default application.
    QStringList opened() const
    {
        // Keeps the order of the launches. Converting back from the URL gives plain paths that
        // compare directly with what file() returned.
        QStringList out;
        for (const QUrl &url : launcher.launched)
            out.append(url.toLocalFile());
        return out;
    }
};

// Gives the names in model order, so comparing the result checks the sorting and the filter as
// well as which rows are there.
QStringList names(const DownloadListModel *model)
{
    QStringList out;
    for (const DownloadRow &r : model->rows())
        out.append(r.name);
    return out;
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name and a _data suffix. Slots
// that need files or tasks build their own Rig, so they don't depend on the order in which they
// run.
class DownloadsPageStateTest : public QObject {
    Q_OBJECT
private slots:
    void fileTypeLooks_data();
    void fileTypeLooks();
    // Runs once before the tests. The expected messages are in English unless a data row names
    // another locale, so the result must not depend on the locale of the machine.
    void initTestCase() { i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en"))); }
    void tabsFollowTheQueueLive();
    void completedTaskListedOnce();
    void sortAndSearch();
    void tabScrollAndSortComeBack();
    void deleteRemovesExactlyThatFile();
    void retryAndCancelReachTheRightTask();
    void renameKeepsExtensionAndRefusesForbidden_data();
    void renameKeepsExtensionAndRefusesForbidden();
    void renameOntoExistingFileRefused();
    void renameFailureSaysWhatHappened_data();
    void renameFailureSaysWhatHappened();
    void deleteSelected();
    void deleteSelectedCountsWhatFailed_data();
    void deleteSelectedCountsWhatFailed();
    void shareCopiesGoToThePrivateTempRoot();
    void openAndShareFallbacks_data();
    void openAndShareFallbacks();
    void codeRunningFileAsksFirst();
    void videoRowsGetThumbnails();
    void selectingFinishedMediaOpensIt();
    void inlinePlayerSize_data();
    void inlinePlayerSize();
    void inlineClockIsTheLibrarys_data();
    void inlineClockIsTheLibrarys();
    void savedFileAppearsLive();
};

// Follows two tracked tasks through the tabs: both start in progress, one fails and moves to the
// failed tab, the other completes and joins the file that was already on disk.
void DownloadsPageStateTest::tabsFollowTheQueueLive()
{
    Rig rig;
    rig.file(QStringLiteral("Videos"), QStringLiteral("done.mp4"));
    auto page = rig.page();
    // The testers are attached before the first build so that the initial fill is checked too. In
    // QtTest mode a broken model rule, such as a wrong row range in an insert signal, becomes a
    // test failure.
    QAbstractItemModelTester t0(page->inProgress(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester t1(page->completed(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester t2(page->failed(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    rig.build(*page);
    QCOMPARE(names(page->completed()), QStringList{QStringLiteral("done.mp4")});

    const QString running = rig.queue->trackExternalDownload(QStringLiteral("running.mp4"), QStringLiteral("video"));
    const QString failing = rig.queue->trackExternalDownload(QStringLiteral("broken.mp4"), QStringLiteral("video"));
    QTRY_COMPARE(page->inProgress()->rowCount(), 2);
    rig.queue->updateTrackedTask(running, 40);
    // Adds up both rows because their order is not assumed: the updated task gives 40 and the
    // other one 0.
    QTRY_COMPARE(page->inProgress()->rows().at(0).progress + page->inProgress()->rows().at(1).progress, 40);

    // The first empty value leaves out the progress and the second the saved path, since a failed
    // task has no file to show.
    rig.queue->updateTrackedTask(failing, std::nullopt, DownloadStatus::Failed, std::nullopt, QStringLiteral("reset"));
    QTRY_COMPARE(names(page->failed()), QStringList{QStringLiteral("broken.mp4")});
    QCOMPARE(names(page->inProgress()), QStringList{QStringLiteral("running.mp4")});

    // The file has to be on disk before the task is reported complete with its path.
    const QString saved = rig.file(QStringLiteral("Videos"), QStringLiteral("running.mp4"));
    rig.queue->updateTrackedTask(running, 100, DownloadStatus::Complete, saved);
    QTRY_COMPARE(page->completed()->rowCount(), 2);
    // No further waiting is needed: once the completed tab has its second row, the running row
    // must already have left this one.
    QCOMPARE(page->inProgress()->rowCount(), 0);
    // The finished file has to be first both in the storage's list and in the copy cached in the
    // prefs.
    QCOMPARE(rig.storage.downloadedFiles().value(0), saved);
    QCOMPARE(rig.prefs.getStringList(storage::StorageService::kDownloadedFilesCacheKey).value_or(QStringList()).value(0), saved);
}

// A finished download can reach the completed tab in two ways, from its task and from the file
// found in the folder. The path ties the two together, so they must end up as one row.
void DownloadsPageStateTest::completedTaskListedOnce()
{
    Rig rig;
    auto page = rig.page();
    rig.build(*page);
    const QString id = rig.queue->trackExternalDownload(QStringLiteral("a.mp3"), QStringLiteral("audio"));
    const QString saved = rig.file(QStringLiteral("Audio"), QStringLiteral("a.mp3"));
    rig.queue->updateTrackedTask(id, 100, DownloadStatus::Complete, saved);
    // A scan of the folder may list the file before the task's completion does: either way, and
    // with both of them behind a build, it is listed once.
    QTRY_COMPARE(page->completed()->rowCount(), 1);
    rig.build(*page);
    QCOMPARE(page->completed()->rowCount(), 1);
    // A later notification does not add it again.
    rig.queue->trackExternalDownload(QStringLiteral("b.mp3"), QStringLiteral("audio"));
    // Also serves as a sync point: once b.mp3 shows up, the page has handled a notification that
    // came after the completion of a.mp3, so the count below would reveal a second row.
    QTRY_COMPARE(page->inProgress()->rowCount(), 1);
    QCOMPARE(page->completed()->rowCount(), 1);

    // A completed task without a saved path stays out of every tab.
    const QString empty = rig.queue->trackExternalDownload(QStringLiteral("c.mp3"), QStringLiteral("audio"));
    rig.queue->updateTrackedTask(empty, 100, DownloadStatus::Complete);
    // The one row expected here is b.mp3, which is still running. A complete task without a path
    // has no file to list, so a rebuild must not bring it into the completed tab either.
    QTRY_COMPARE(page->inProgress()->rowCount(), 1);
    rig.build(*page);
    QCOMPARE(page->completed()->rowCount(), 1);
}

void DownloadsPageStateTest::sortAndSearch()
{
    Rig rig;
    const QString older = rig.file(QStringLiteral("Videos"), QStringLiteral("Beta.mp4"));
    const QString newer = rig.file(QStringLiteral("Images"), QStringLiteral("alpha.png"));
    const QString middle = rig.file(QStringLiteral("Audio"), QStringLiteral("gamma.mp3"));
    // Gives the files distinct ages, because files written in quick succession could share a
    // timestamp. Beta.mp4 becomes two days old and gamma.mp3 one day, while alpha.png keeps the
    // current time.
    for (const auto &[path, days] : {std::pair{older, -2}, std::pair{middle, -1}}) {
        QFile f(path);
        // QFile can change a file's time only while the file is open, and opening it for reading
        // and writing doesn't truncate it.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addDays(days), QFileDevice::FileModificationTime));
    }
    auto page = rig.page();
    rig.build(*page);
    // Without any choice the order is by date with the newest first.
    QCOMPARE(names(page->completed()), (QStringList{QStringLiteral("alpha.png"), QStringLiteral("gamma.mp3"), QStringLiteral("Beta.mp4")}));

    // Choosing another key starts names in ascending order. Case is ignored: a plain comparison of
    // character codes would put "Beta" before "alpha", since capitals come first.
    page->chooseSort(QStringLiteral("name"));
    QCOMPARE(names(page->completed()), (QStringList{QStringLiteral("alpha.png"), QStringLiteral("Beta.mp4"), QStringLiteral("gamma.mp3")}));
    // Choosing the key that is already active reverses the direction.
    page->chooseSort(QStringLiteral("name"));
    QCOMPARE(names(page->completed()), (QStringList{QStringLiteral("gamma.mp3"), QStringLiteral("Beta.mp4"), QStringLiteral("alpha.png")}));
    // Ascending by type puts mp3 before mp4 before png.
    page->chooseSort(QStringLiteral("type"));
    QCOMPARE(names(page->completed()), (QStringList{QStringLiteral("gamma.mp3"), QStringLiteral("Beta.mp4"), QStringLiteral("alpha.png")}));
    // Unlike name, date starts descending when it is newly chosen, so the next choice of date
    // turns it ascending and the oldest file, Beta.mp4, comes first.
    page->chooseSort(QStringLiteral("date"));
    QVERIFY(!page->sortAscending());
    page->chooseSort(QStringLiteral("date"));
    QCOMPARE(names(page->completed()).value(0), QStringLiteral("Beta.mp4"));

    // The query is trimmed but keeps its case, and matching ignores case, so "BET" finds
    // "Beta.mp4".
    page->setSearchQuery(QStringLiteral("  BET "));
    QCOMPARE(page->searchQuery(), QStringLiteral("BET"));
    QCOMPARE(names(page->completed()), QStringList{QStringLiteral("Beta.mp4")});
    // A query of nothing but spaces is trimmed to an empty one, which lifts the filter.
    page->setSearchQuery(QStringLiteral("   "));
    QCOMPARE(page->completed()->rowCount(), 3);
}

// The first page is destroyed at the end of the inner block, so what the second one shows can only
// have come through the rig's stored state. The values are read back after start().
void DownloadsPageStateTest::tabScrollAndSortComeBack()
{
    Rig rig;
    {
        auto page = rig.page();
        page->start();
        page->setCurrentTabIndex(2);
        page->chooseSort(QStringLiteral("name"));
        page->saveScrollPosition(420.5);
    }
    auto page = rig.page();
    page->start();
    QCOMPARE(page->currentTabIndex(), 2);
    QCOMPARE(page->lastScrollPosition(), 420.5);
    QCOMPARE(page->sortBy(), QStringLiteral("name"));
    QVERIFY(page->sortAscending());

    // Index 7 is out of range. The page then falls back to tab 1 and doesn't clamp to the last
    // tab.
    rig.prefs.setInt(DownloadsPageState::kTabKey, 7);
    auto third = rig.page();
    third->start();
    QCOMPARE(third->currentTabIndex(), 1);
}

// Two files with the same name in different folders show that a row is identified by its full
// path. Deleting by name could remove the wrong one.
void DownloadsPageStateTest::deleteRemovesExactlyThatFile()
{
    Rig rig;
    const QString video = rig.file(QStringLiteral("Videos"), QStringLiteral("same.mp4"), "one");
    const QString other = rig.file(QStringLiteral("Documents"), QStringLiteral("same.mp4"), "two");
    auto page = rig.page();
    rig.build(*page);
    QCOMPARE(page->completed()->rowCount(), 2);

    // The flag is true here, where the entry is a file that must vanish from disk. The test for
    // retry and cancel passes false for a row that stands for a task.
    QVERIFY(page->deleteEntry(other, true));
    QVERIFY(!QFile::exists(other));
    QVERIFY(QFile::exists(video));
    QCOMPARE(page->completed()->rowCount(), 1);
    QCOMPARE(page->completed()->rows().at(0).path, video);
    // It does not come back with the next build.
    awaitTask(page->buildListFromStorage(true));
    QCOMPARE(page->completed()->rowCount(), 1);
}

// Both tasks have the same file name, so the task id alone tells them apart. A row without a file
// is addressed as "task:" followed by that id, which is how the cancelled one is deleted at the
// end.
void DownloadsPageStateTest::retryAndCancelReachTheRightTask()
{
    Rig rig;
    auto page = rig.page();
    rig.build(*page);
    const QString first = rig.queue->trackExternalDownload(QStringLiteral("twin.mp4"), QStringLiteral("video"));
    const QString second = rig.queue->trackExternalDownload(QStringLiteral("twin.mp4"), QStringLiteral("video"));
    QTRY_COMPARE(page->inProgress()->rowCount(), 2);
    page->tasks()->cancelTask(second);
    // A cancelled task is listed in the failed tab, next to those that really failed, but keeps
    // its own status.
    QTRY_COMPARE(page->failed()->rowCount(), 1);
    QCOMPARE(page->failed()->rows().at(0).taskId, second);
    QCOMPARE(rig.queue->taskById(first)->status, DownloadStatus::Downloading);

    rig.queue->updateTrackedTask(first, std::nullopt, DownloadStatus::Failed);
    QTRY_COMPARE(page->failed()->rowCount(), 2);
    page->tasks()->retryTask(first);
    // Checks only that the task has left the failed state, since the status it moves on to is not
    // fixed here. The cancelled twin must stay as it was.
    QTRY_VERIFY(rig.queue->taskById(first)->status != DownloadStatus::Failed);
    QCOMPARE(rig.queue->taskById(second)->status, DownloadStatus::Cancelled);

    // Deleting the cancelled row removes its task, not its twin.
    QVERIFY(page->deleteEntry(QStringLiteral("task:") + second, false));
    // Deleting the row also drops the task from the queue, so looking it up gives nothing.
    QVERIFY(!rig.queue->taskById(second));
    QVERIFY(rig.queue->taskById(first));
}

void DownloadsPageStateTest::renameKeepsExtensionAndRefusesForbidden_data()
{
    // The typed name is without its extension, and an empty error means the name is accepted.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");
    QTest::addRow("colon") << "a:b"
                           << "File name contains invalid characters.";
    QTest::addRow("question mark") << "what?"
                                   << "File name contains invalid characters.";
    QTest::addRow("control character") << QStringLiteral("a\u0001b") << "File name contains invalid characters.";
    QTest::addRow("only spaces") << "   "
                                 << "File name cannot be empty.";
    // The typed name is trimmed before it is compared, so " Holiday " counts as unchanged. The
    // comparison is case-sensitive, which is why the next row, "holiday", passes.
    QTest::addRow("unchanged") << " Holiday "
                               << "New name is the same as the current name.";
    QTest::addRow("other case passes") << "holiday"
                                       << "";
}

void DownloadsPageStateTest::renameKeepsExtensionAndRefusesForbidden()
{
    QFETCH(QString, typed);
    QFETCH(QString, error);
    QCOMPARE(DownloadsRename::validateRename(typed, QStringLiteral("Holiday")), error);
    // Only the row with an accepted name goes on to rename a real file; for the others the message
    // is the whole test.
    if (!error.isEmpty())
        return;
    Rig rig;
    const QString path = rig.file(QStringLiteral("Videos"), QStringLiteral("Holiday.MP4"));
    auto page = rig.page();
    rig.build(*page);
    // The spaces around "Trip" are dropped and the extension of the old file is added, so the user
    // can't change the type by renaming.
    QVERIFY(awaitTask(page->renamer()->rename(path, QStringLiteral(" Trip "))));
    QVERIFY(!QFile::exists(path));
    // Compared in lower case because the list may show the extension as .MP4 or .mp4.
    QCOMPARE(names(page->completed()).value(0).toLower(), QStringLiteral("trip.mp4"));
    // Where file names are case-sensitive, this needs the extension on disk to be in lower case,
    // while the message below still shows it as .MP4.
    QVERIFY(QFile::exists(rig.paths.videosDir() + QStringLiteral("/Trip.mp4")));
    QCOMPARE(rig.messages.last(), QStringLiteral("Holiday.MP4 \u2192 Trip.MP4"));
}

void DownloadsPageStateTest::renameOntoExistingFileRefused()
{
    Rig rig;
    const QString path = rig.file(QStringLiteral("Videos"), QStringLiteral("a.mp4"), "a");
    const QString other = rig.file(QStringLiteral("Videos"), QStringLiteral("b.mp4"), "b");
    auto page = rig.page();
    rig.build(*page);
    // "b" gets the kept extension and so becomes b.mp4, which is taken. The refusal comes back as
    // false from the task and as a message.
    QVERIFY(!awaitTask(page->renamer()->rename(path, QStringLiteral("b"))));
    QCOMPARE(rig.messages.last(), QStringLiteral("A file with this name already exists."));
    QVERIFY(QFile::exists(path));
    // Reads the other file because its mere existence wouldn't show whether it had been
    // overwritten.
    QFile f(other);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("b"));
}

void DownloadsPageStateTest::renameFailureSaysWhatHappened_data()
{
    // With outside set to false the file is deleted before the rename. With true it exists, but
    // lies outside the product folders.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("outside");
    QTest::addColumn<QString>("message");
    QTest::addRow("gone, German") << QStringLiteral("de") << false
                                  << QStringLiteral("Datei konnte nicht umbenannt werden: Die Datei ist nicht mehr vorhanden.");
    QTest::addRow("outside the folders, Arabic") << QStringLiteral("ar") << true
                                                 << QStringLiteral("تعذّرت إعادة تسمية الملف: الملف خارج مجلدات Corvane.");
    QTest::addRow("gone, English") << QStringLiteral("en") << false
                                   << QStringLiteral("Failed to rename file: the file is no longer there.");
}

// A rename that fails says why in the user's language, never the storage's English with the file's path.
void DownloadsPageStateTest::renameFailureSaysWhatHappened()
{
    QFETCH(QString, locale);
    QFETCH(bool, outside);
    QFETCH(QString, message);
    Rig rig;
    // The "../" climbs out of the product folder, so the file is really there and only its
    // location can be the reason for the refusal.
    const QString path = outside ? rig.file(QStringLiteral("../elsewhere"), QStringLiteral("a.mp4"))
                                 : rig.file(QStringLiteral("Videos"), QStringLiteral("a.mp4"));
    auto page = rig.page();
    rig.build(*page);
    // Removed after the build, so the page still lists a file that is gone by the time it is
    // renamed.
    if (!outside)
        QVERIFY(QFile::remove(path));
    auto &source = i18n::AppLocaleSource::instance();
    source.setLocaleTag(locale);
    // A failing QCOMPARE or QVERIFY returns from the function at once, so the locale is restored
    // by a guard. Otherwise one failure here would make later tests with English messages fail
    // too.
    const auto english = qScopeGuard([&] { source.setLocaleTag(QStringLiteral("en")); });
    QVERIFY(!awaitTask(page->renamer()->rename(path, QStringLiteral("b"))));
    QCOMPARE(rig.messages.last(), message);
}

void DownloadsPageStateTest::deleteSelected()
{
    Rig rig;
    const QString a = rig.file(QStringLiteral("Videos"), QStringLiteral("a.mp4"));
    const QString b = rig.file(QStringLiteral("Audio"), QStringLiteral("b.mp3"));
    const QString keep = rig.file(QStringLiteral("Audio"), QStringLiteral("keep.mp3"));
    auto page = rig.page();
    rig.build(*page);
    // Items are selected by path, and selecting is enough to enter selection mode. Deleting the
    // selection leaves that mode again.
    page->selection()->toggleItemSelection(a);
    page->selection()->toggleItemSelection(b);
    QVERIFY(page->selection()->isSelectionMode());
    QCOMPARE(page->selection()->deleteSelectedItems(), 2);
    QVERIFY(!QFile::exists(a) && !QFile::exists(b) && QFile::exists(keep));
    QCOMPARE(rig.messages.last(), QStringLiteral("Deleted 2 Files"));
    QVERIFY(!page->selection()->isSelectionMode());
    // Building again shows that the deleted files don't return from the storage's list or from a
    // scan.
    rig.build(*page);
    QCOMPARE(names(page->completed()), QStringList{QStringLiteral("keep.mp3")});
}

// Some of the selected files could not be deleted: the message counts both, each by the language's
// own plural forms.
void DownloadsPageStateTest::deleteSelectedCountsWhatFailed_data()
{
    // Each row starts from three files, and kept is how many of them refuse to be deleted, so the
    // message has to report 3 - kept as deleted.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("kept");
    QTest::addColumn<QString>("message");
    QTest::addRow("English, one failed") << "en" << 1 << QStringLiteral("Deleted 2 files. Failed to delete 1 file.");
    QTest::addRow("English, two failed") << "en" << 2 << QStringLiteral("Deleted 1 file. Failed to delete 2 files.");
    QTest::addRow("German") << "de" << 1 << QStringLiteral("2 Dateien gelöscht. 1 Datei konnte nicht gelöscht werden.");
    // Russian uses different forms for 1 and 2, "файл" and "файла", so each of the two counts must
    // choose its own form.
    QTest::addRow("Russian") << "ru" << 2 << QStringLiteral("Удалён 1 файл. Не удалось удалить 2 файла.");
}

void DownloadsPageStateTest::deleteSelectedCountsWhatFailed()
{
    QFETCH(QString, locale);
    QFETCH(int, kept);
    QFETCH(QString, message);
    i18n::AppLocaleSource::instance().setLocaleTag(locale);
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocaleTag(QStringLiteral("en")); });
    Rig rig;
    QStringList files;
    for (const char *name : {"a.mp4", "b.mp4", "c.mp4"})
        files << rig.file(QStringLiteral("Videos"), QString::fromLatin1(name));
    // Takes the first files of the list: with kept at 2 these are a.mp4 and b.mp4, and only c.mp4
    // can be deleted.
    const QStringList refused = files.mid(0, kept);
    // For a refused path the remover returns false before QFile::remove is reached, so the file
    // really stays. The list is captured by copy because the storage belongs to the rig, which
    // outlives this local list.
    rig.storage.setFileRemover([refused](const QString &path) { return !refused.contains(path) && QFile::remove(path); });
    auto page = rig.page();
    rig.build(*page);
    for (const QString &path : files)
        page->selection()->toggleItemSelection(path);
    QCOMPARE(page->selection()->deleteSelectedItems(), 3 - kept);
    QCOMPARE(rig.messages.last(), message);
}

void DownloadsPageStateTest::shareCopiesGoToThePrivateTempRoot()
{
    Rig rig;
    // Lets the test move time forward itself, so the delayed removal of the copy doesn't cost
    // fifteen real seconds.
    platform::FakeClock clock;
    const QString path = rig.file(QStringLiteral("Videos"), QStringLiteral("clip.MKV"), "video");
    auto page = rig.page();
    rig.build(*page);
    page->sharing()->shareFile(path);
    QCOMPARE(rig.shareSheet.requests.size(), 1);
    const QList<platform::SharedFile> shared = rig.shareSheet.requests.at(0).files;
    QCOMPARE(shared.size(), 1);
    const QString copy = shared.at(0).path;
    // The slash is part of the prefix, so a sibling folder whose name merely starts the same way
    // wouldn't match.
    QVERIFY(copy.startsWith(rig.paths.tempRoot().value() + u'/'));
    QCOMPARE(QFileInfo(copy).fileName(), QStringLiteral("clip.MKV"));
    // The copy keeps the name clip.MKV, capitals included, yet the type reported for it is
    // video/mp4.
    QCOMPARE(shared.at(0).mimeType, QStringLiteral("video/mp4"));
    QVERIFY(QFile::exists(copy));
    // The copy has to outlast the call, since the receiving application reads it later. After
    // 15,000 ms it is removed and the user's own file must still be there.
    clock.advance(15'000);
    QVERIFY(!QFile::exists(copy));
    QVERIFY(QFile::exists(path));
}

void DownloadsPageStateTest::openAndShareFallbacks_data()
{
    QTest::addColumn<bool>("share"); // false: open
    QTest::addColumn<bool>("launcherTakes");
    QTest::addColumn<platform::ShareOutcome>("outcome");
    QTest::addColumn<QString>("message"); // empty: none
    const QString cannotOpen = QStringLiteral("Cannot open this file type on this device.");
    const QString cannotShare = QStringLiteral("Could not share this file. Please try again.");
    // The outcome has no effect in this row: the launcher takes the file, so the share sheet is
    // not asked.
    QTest::addRow("opened") << false << true << platform::ShareOutcome::Unavailable << QString();
    QTest::addRow("no application, no share sheet") << false << false << platform::ShareOutcome::Unavailable << cannotOpen;
    QTest::addRow("no application, shared instead") << false << false << platform::ShareOutcome::Shared << QString();
    QTest::addRow("share unavailable") << true << true << platform::ShareOutcome::Unavailable << cannotShare;
    // Dismissing the sheet is the user's choice and not a failure, so no message is shown.
    QTest::addRow("share dismissed") << true << true << platform::ShareOutcome::Dismissed << QString();
}

void DownloadsPageStateTest::openAndShareFallbacks()
{
    QFETCH(bool, share);
    QFETCH(bool, launcherTakes);
    QFETCH(platform::ShareOutcome, outcome);
    QFETCH(QString, message);
    Rig rig;
    rig.launcher.accepts = launcherTakes;
    rig.shareSheet.outcome = outcome;
    const QString pdf = rig.file(QStringLiteral("Documents"), QStringLiteral("paper.pdf"), "%PDF");
    auto page = rig.page();
    // The list is not built beforehand, so opening and sharing have to work from the path alone.
    if (share)
        page->sharing()->shareFile(pdf);
    else
        page->opener()->openFile(pdf);
    // The fake launcher records the request even when it refuses it, so an open attempt is listed
    // whether or not an application took the file.
    QCOMPARE(rig.opened(), share ? QStringList{} : QStringList{pdf});
    // The share sheet is asked exactly when sharing, or when nothing opens the file.
    QCOMPARE(rig.shareSheet.requests.size(), share || !launcherTakes ? 1 : 0);
    // In this fallback the sheet gets the original path, unlike the temporary copy that shareFile
    // makes of a video.
    if (!share && !launcherTakes)
        QCOMPARE(rig.shareSheet.requests.at(0).files.at(0).path, pdf);
    QCOMPARE(rig.messages, message.isEmpty() ? QStringList{} : QStringList{message});
}

void DownloadsPageStateTest::codeRunningFileAsksFirst()
{
    Rig rig;
    const QString script = rig.file(QStringLiteral("Documents"), QStringLiteral("install.sh"), "#!/bin/sh\n");
    const QString entry = rig.file(QStringLiteral("Documents"), QStringLiteral("app.desktop"), "[Desktop Entry]\n");
    const QString program = rig.file(QStringLiteral("Documents"), QStringLiteral("setup.exe"), "MZ");
    const QString pdf = rig.file(QStringLiteral("Documents"), QStringLiteral("paper.pdf"), "%PDF");
    auto page = rig.page();
    // Nothing answers the request in this test, so it shows what happens while the question is
    // open: three requests, and nothing launched.
    QSignalSpy asked(page->opener(), &DownloadsFileOpener::runConfirmationRequested);
    for (const QString &path : {script, entry, program})
        page->opener()->openFile(path);
    QCOMPARE(asked.count(), 3);
    QVERIFY(rig.opened().isEmpty());
    // Stands for the user's confirmation: with true the script is launched without asking again,
    // so the count is still 3 at the end. The PDF goes straight to the system.
    page->opener()->openWithSystem(script, true);
    QCOMPARE(rig.opened(), QStringList{script});
    page->opener()->openFile(pdf);
    QCOMPARE(rig.opened().last(), pdf);
    QCOMPARE(asked.count(), 3);
}

void DownloadsPageStateTest::videoRowsGetThumbnails()
{
    Rig rig;
    QDir().mkpath(rig.paths.videosDir());
    // The "#" here and the "?" in the image name below would start a fragment and a query in a
    // URL. A thumbnail address put together without escaping would lose the rest of the path.
    const QString video = rig.paths.videosDir() + QStringLiteral("/clip #1.mp4");
    QProcess ffmpeg;
    // Makes a real two-second clip, because taking a thumbnail needs a video that can be decoded.
    // This requires the ffmpeg program on the PATH, and -nostdin keeps it from reading the
    // terminal.
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                            QStringLiteral("testsrc=size=320x240:rate=10:duration=2"), QStringLiteral("-pix_fmt"),
                                            QStringLiteral("yuv420p"), video});
    QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    const QString image = rig.file(QStringLiteral("Images"), QStringLiteral("p?.png"));
    auto page = rig.page();
    rig.build(*page);
    // Thumbnails are made in the background after the list is built, so this polls for up to 30
    // seconds, looking the row up by its path because its position is not assumed.
    QTRY_VERIFY_WITH_TIMEOUT(
        !page->completed()->rows().isEmpty()
            && [&] {
                   for (const DownloadRow &r : page->completed()->rows())
                       if (r.path == video)
                           return !r.thumbnail.isEmpty();
                   return false;
               }(),
        30000);
    for (const DownloadRow &r : page->completed()->rows()) {
        // Converting the address back to a path must give an existing file, which also proves that
        // "#" and "?" came through.
        const QString file = QUrl(r.thumbnail).toLocalFile();
        QVERIFY(QFileInfo(file).isFile());
        // An image serves as its own thumbnail, while the picture taken from a video has to go to
        // the cache folder and not next to the user's files.
        if (r.path == image)
            QCOMPARE(file, image);
        else
            QVERIFY(file.startsWith(rig.paths.cacheDir()));
    }
}

void DownloadsPageStateTest::selectingFinishedMediaOpensIt()
{
    platform::FakeClock clock;
    Rig rig;
    // A finished video plays in the inline player, never in the system's (audio: the audio opener test).
    const QString clip = rig.file(QStringLiteral("Videos"), QStringLiteral("clip.mp4"));
    const QString broken = rig.file(QStringLiteral("Videos"), QStringLiteral("broken.mp4"));
    const QString doc = rig.file(QStringLiteral("Documents"), QStringLiteral("doc.pdf"));
    // Makes just this one source fail, so clip.mp4 can still play within the same test.
    rig.videoScript->sources[broken].failAll = true;
    auto page = rig.page();
    rig.build(*page);
    // Kept to show that neither opening a document nor expanding a video adds a row to the model.
    const qsizetype rows = page->completed()->rows().size();
    // A tap on a finished document opens it; nothing expands and no row is added.
    page->opened()->selectDownload(doc);
    QCOMPARE(rig.opened(), QStringList{doc});
    QVERIFY(page->opened()->selectedDownload().isEmpty());
    QCOMPARE(page->completed()->rows().size(), rows);
    // A second tap opens it again.
    page->opened()->selectDownload(doc);
    QCOMPARE(rig.opened(), QStringList({doc, doc}));
    // Clears the record of the two document launches, so the empty check below speaks for the
    // video alone.
    rig.launcher.launched.clear();
    page->opened()->selectDownload(clip);
    // Playback starts asynchronously, so the controllers are examined only after this holds.
    QTRY_VERIFY(page->player()->isVideoPlaying());
    QVERIFY(rig.opened().isEmpty());
    QCOMPARE(page->player()->playingFilePath(), clip);
    QVERIFY(page->player()->videoController() && page->player()->videoControlsController());
    QCOMPARE(page->player()->videoController()->source().path, clip);
    QVERIFY(page->player()->videoController()->playing());
    QVERIFY(!page->player()->videoControlsController()->looping());
    // The QPointer turns null when the player is destroyed, so the check after the second tap
    // proves that the player is really gone and not merely dropped by the page.
    QPointer<platform::VideoPlayer> player = page->player()->videoController();
    // A second tap collapses it and lets the player go.
    page->opened()->selectDownload(clip);
    QVERIFY(page->opened()->selectedDownload().isEmpty());
    QVERIFY(page->player()->playingFilePath().isEmpty());
    QVERIFY(!page->player()->isVideoPlaying());
    QVERIFY(!page->player()->videoController() && !page->player()->videoControlsController());
    QVERIFY(!player);
    QCOMPARE(page->completed()->rows().size(), rows);

    // A player that cannot start: the message, then the choice of how to open the file.
    QSignalSpy choice(page->opener(), &DownloadsFileOpener::openChoiceRequested);
    page->opened()->selectDownload(broken);
    QTRY_COMPARE(choice.size(), 1);
    QCOMPARE(choice.first().first().toString(), broken);
    QCOMPARE(choice.first().at(1).toString(), QStringLiteral("Open MP4 File"));
    QCOMPARE(rig.messages.last(), QStringLiteral("Failed to open file: Opening with external app instead"));
    QVERIFY(!page->player()->isVideoPlaying());
    QVERIFY(!page->player()->videoController());
    // The system's application is not started by itself: the page waits for the user's choice.
    QVERIFY(rig.opened().isEmpty());
}

void DownloadsPageStateTest::inlinePlayerSize_data()
{
    QTest::addColumn<double>("aspect");
    QTest::addColumn<double>("height");
    // The box is 600 by 400. At full width a 16:9 video is 600 / (16 / 9) = 337.5 high, which
    // fits.
    QTest::addRow("1920x1080 in 600x400") << 1920.0 / 1080.0 << 337.5;
    // At full width this one would be 600 / 0.5625, about 1067 high, so the height is cut to 400
    // while the width stays 600.
    QTest::addRow("1080x1920 is bounded by the box") << 1080.0 / 1920.0 << 400.0;
    QTest::addRow("an unknown aspect is 16:9") << 0.0 << 337.5;
}

// The inline player's times and the library's player write one time the same way.
void DownloadsPageStateTest::inlineClockIsTheLibrarys_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::addRow("zero") << qint64(0) << QStringLiteral("00:00");
    // Part seconds are cut and not rounded: 59,999 ms is still 59 seconds, where rounding would
    // show 01:00.
    QTest::addRow("under a minute, cut") << qint64(59999) << QStringLiteral("00:59");
    QTest::addRow("minutes padded") << qint64(307000) << QStringLiteral("05:07");
    // 3,723 seconds are 1 hour, 2 minutes and 3 seconds. The hour appears only when there is one,
    // and without a leading zero.
    QTest::addRow("an hour and more") << qint64(3723000) << QStringLiteral("1:02:03");
    // A time below zero is shown as zero.
    QTest::addRow("negative") << qint64(-1500) << QStringLiteral("00:00");
}

void DownloadsPageStateTest::inlineClockIsTheLibrarys()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(InlineVideoControls::clockText(ms), text);
    // Compares the two formatters directly, so a change to one of them alone fails here.
    QCOMPARE(InlineVideoControls::clockText(ms), library::AudioPlayerScreenState::formatTime(ms));
}

void DownloadsPageStateTest::inlinePlayerSize()
{
    QFETCH(double, aspect);
    QFETCH(double, height);
    QCOMPARE(DownloadsInlinePlayer::inlinePlayerSize(600, 400, aspect), QSizeF(600, height));
}

// The page is built while the folder is empty and never again, so the row can only come from the
// storage reporting the saved file.
void DownloadsPageStateTest::savedFileAppearsLive()
{
    Rig rig;
    auto page = rig.page();
    rig.build(*page);
    const QString source = rig.root + QStringLiteral("/incoming.bin");
    QFile f(source);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4 body");
    // Closing flushes the buffered bytes, so the storage finds the complete source file when it
    // reads it.
    f.close();
    const auto saved = awaitTask(rig.storage.saveFile(source, QStringLiteral("paper.pdf")));
    QVERIFY(saved.ok());
    QTRY_COMPARE(names(page->completed()), QStringList{QStringLiteral("paper.pdf")});
}

void DownloadsPageStateTest::fileTypeLooks_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("icon");
    // Extensions come with their leading dot and match in any case.
    QTest::addRow("image, any case") << ".JPG"
                                     << "#7C3AED"
                                     << "photo";
    // Video gives the name of a theme colour and not a hex value, so whoever uses the result must
    // handle both kinds.
    QTest::addRow("video") << ".mkv"
                           << "accent"
                           << "movie";
    QTest::addRow("audio") << ".opus"
                           << "#0891B2"
                           << "music_note";
    QTest::addRow("pdf") << ".pdf"
                         << "#DC2626"
                         << "picture_as_pdf";
    // Text has its own icon but the same grey as unknown files, so the colour alone doesn't tell
    // them apart.
    QTest::addRow("text keeps the plain colour") << ".txt"
                                                 << "#6B7280"
                                                 << "text_snippet";
    QTest::addRow("archive") << ".7z"
                             << "#D97706"
                             << "folder_zip";
    QTest::addRow("unknown") << ".xyz"
                             << "#6B7280"
                             << "insert_drive_file";
    // A file without an extension passes an empty string and gets the same looks as an unknown
    // type.
    QTest::addRow("no extension") << ""
                                  << "#6B7280"
                                  << "insert_drive_file";
}

void DownloadsPageStateTest::fileTypeLooks()
{
    QFETCH(QString, extension);
    QFETCH(QString, color);
    QFETCH(QString, icon);
    QCOMPARE(DownloadFileFacts::fileTypeColor(extension), color);
    QCOMPARE(DownloadFileFacts::fileTypeIcon(extension), icon);
}

// Starts a QCoreApplication, so the tests need no display but still have the event loop that
// signals and the QTRY macros rely on. The moc output is included below because the Q_OBJECT class
// is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(DownloadsPageStateTest)
#include "downloadspagestatetest.moc"
