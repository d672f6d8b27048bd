#include "downloadsui/storagemanagerpagestate.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "storage/storageservice.h"
#include "support/awaittask.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using downloadsui::StorageManagerPageState;
using Category = StorageManagerPageState::Category;

namespace {

void writeFile(const QString &path, qint64 bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
}

} // namespace

// The storage manager over a scratch tree: sizes, clears that stay inside the product's folders,
// and the saved-file list after a downloads clear.
class StorageManagerTest : public QObject {
    Q_OBJECT
private slots:
    void human_data();
    void human();
    void clearsStayInside();
};

void StorageManagerTest::human_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addRow("bytes") << qint64(512) << "512 B";
    QTest::addRow("kilobytes") << qint64(1536) << "1.5 KB";
    QTest::addRow("one megabyte") << qint64(1048576) << "1.0 MB";
    QTest::addRow("just under a gigabyte") << qint64(1073741823) << "1024.0 MB";
    QTest::addRow("one gigabyte") << qint64(1073741824) << "1.00 GB";
}

void StorageManagerTest::human()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(StorageManagerPageState::human(bytes), text);
}

void StorageManagerTest::clearsStayInside()
{
    const QString root = testsupport::makeScratchDir(QStringLiteral("storagemgr"));
    platform::Paths paths(root);
    platform::Paths::setInstance(&paths);
    platform::PrefsStore prefs;
    platform::PrefsStore::setInstance(&prefs);
    storage::StorageService storage(paths, prefs);
    testsupport::awaitTask(storage.initialize());

    const QString outside = root + QStringLiteral("/elsewhere/keep.bin");
    writeFile(outside, 100);
    const QString temp = paths.tempRoot().value();
    writeFile(temp + QStringLiteral("/part/a.tmp"), 1000);
    QVERIFY(QFile::link(QFileInfo(outside).absolutePath(), temp + QStringLiteral("/link")));
    const QString video = paths.videosDir() + QStringLiteral("/clip.mp4");
    writeFile(video, 2048);
    writeFile(paths.imagesDir() + QStringLiteral("/sub/p.jpg"), 10);
    testsupport::awaitTask(storage.rebuildDownloadedFilesList());
    QVERIFY(storage.downloadedFiles().contains(video));
    const auto locked = paths.lockedMediaDir();
    QVERIFY(locked.ok());
    writeFile(locked.value() + QStringLiteral("/secret.jpg"), 5);

    StorageManagerPageState::setServices({.storage = &storage});
    StorageManagerPageState state;
    QCOMPARE(state.bytesOf(Category::Cache), qint64(1000));
    QCOMPARE(state.bytesOf(Category::Downloads), qint64(2058));
    QSignalSpy messages(&state, &StorageManagerPageState::messageRequested);

    state.clear(int(Category::Cache));
    QCOMPARE(state.bytesOf(Category::Cache), qint64(0));
    QVERIFY(QFileInfo(temp).isDir());
    QVERIFY(!QFileInfo::exists(temp + QStringLiteral("/link")));
    QVERIFY(QFileInfo::exists(outside));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().first().toString(), QStringLiteral("Cache cleared"));

    state.clear(int(Category::Downloads));
    QCOMPARE(state.bytesOf(Category::Downloads), qint64(0));
    QVERIFY(QFileInfo(paths.videosDir()).isDir());
    QVERIFY(!QFileInfo::exists(video));
    QVERIFY(!storage.downloadedFiles().contains(video));
    QVERIFY(QFileInfo::exists(locked.value() + QStringLiteral("/secret.jpg")));
    QVERIFY(QFileInfo::exists(outside));

    state.setAutoCleanOnExit(true);
    QCOMPARE(prefs.getBool(StorageManagerPageState::autoCleanKey), std::optional<bool>(true));

    StorageManagerPageState::setServices({});
    platform::PrefsStore::setInstance(nullptr);
    platform::Paths::setInstance(nullptr);
}

QTEST_GUILESS_MAIN(StorageManagerTest)
#include "storagemanagertest.moc"
