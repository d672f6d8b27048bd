/*
 * Sends downloads from a scripted server through the queue into the real storage service, and
 * checks where each file lands, under which name and with which bytes. QueueOverStorage wires the
 * pieces together: the manager fetches into the temporary root, and the saver passes the finished
 * file to storage. Two tests start a download there, wait for its task to be complete and then
 * look at the saved path and the folders. The third asks the platform service directly for names
 * and for the storage permission, with no transfer at all.
 */
#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloads/platformdownloadservice.h"
#include "downloads/storagefilesaver.h"

#include "platform/clock.h"
#include "platform/httpclient.h"
#include "platform/notifier.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "storage/storageservice.h"

#include "hostilenames.h"
#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"
#include "support/queueservices.h"

#include <QDir>
#include <QDirIterator>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace corvane;
using namespace corvane::downloads;
using corvane::testsupport::ScriptedHttpServer;
using corvane::testsupport::ScriptedResponse;

namespace {

// The queue over the real storage service, in a scratch folder of its own.
struct QueueOverStorage {
    // The order of the members matters: they are built from top to bottom, and later ones are
    // handed earlier ones, as storage is handed paths and prefs, and the saver storage.
    QString root = testsupport::makeScratchDir(QStringLiteral("store"));
    platform::Paths paths{root};
    platform::PrefsStore prefs;
    storage::StorageService storage{paths, prefs};
    StorageFileSaver saver{storage};
    platform::FakeNotifier notifier;
    BackgroundDownloadService notices{notifier};
    platform::HttpClient http;
    // Declared last so that it is destroyed first, while the services it was given pointers to are
    // still alive.
    std::unique_ptr<CentralDownloadManager> manager;

    QueueOverStorage()
    {
        // The helper's table is the starting point, and only the entries set here are replaced.
        // They hold addresses of this object's members, so a rig has to stay where it was built.
        CentralDownloadManager::Services services = corvane::testsupport::queueServices();
        services.saver = &saver;
        services.http = &http;
        services.notices = &notices;
        services.tempDir = paths.tempRoot().value();
        manager = std::make_unique<CentralDownloadManager>(services);
    }
};

} // namespace

// The queue handing its files to the real storage service: folders by sniffed type, clean names,
// no temporary file left.
class StorageSaveTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this once before the tests. Test mode points QStandardPaths at separate
    // locations, away from the user's own data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void landsInFolderOfItsType_data();
    void landsInFolderOfItsType();
    void uniqueNamesAgainstSavedFiles();
    void hostileNamesAreSavedClean_data();
    void hostileNamesAreSavedClean();
};

void StorageSaveTest::landsInFolderOfItsType_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mediaType");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("savedName");
    // The length is given because the head begins with zero bytes, at which a plain literal would
    // end. The literal is split because the f of ftyp is a hex digit and would be read as part of
    // the \x18 escape. The saved name also shows the extension put into lower case.
    QTest::addRow("video") << QStringLiteral("Holiday clip.MP4") << QStringLiteral("video")
                           << QByteArray("\x00\x00\x00\x18"
                                         "ftypisom",
                                         12)
                           << QStringLiteral("Videos")
                           << QStringLiteral("Holiday clip.mp4");
    // Neither the name nor the word "image" says PNG, yet the file is saved as photo.png.
    QTest::addRow("image without extension") << QStringLiteral("photo") << QStringLiteral("image")
                                             << QByteArray("\x89PNG\r\n\x1a\n", 8) << QStringLiteral("Images")
                                             << QStringLiteral("photo.png");
    // The question mark is dropped from the name, and the rest stays.
    QTest::addRow("audio") << QStringLiteral("song?.mp3") << QStringLiteral("audio") << QByteArray("ID3\x04")
                           << QStringLiteral("Audio") << QStringLiteral("song.mp3");
    QTest::addRow("document") << QStringLiteral("notes.pdf") << QStringLiteral("document") << QByteArray("%PDF-1.4")
                              << QStringLiteral("Documents") << QStringLiteral("notes.pdf");
}

void StorageSaveTest::landsInFolderOfItsType()
{
    QFETCH(QString, name);
    QFETCH(QString, mediaType);
    QFETCH(QByteArray, head);
    QFETCH(QString, folder);
    QFETCH(QString, savedName);
    QueueOverStorage rig;
    const platform::Paths &paths = rig.paths;
    CentralDownloadManager &manager = *rig.manager;

    ScriptedHttpServer server;
    QVERIFY(server.listen());
    // The 4000 filler bytes are the same in all rows, so the rows' contents differ only in their
    // first bytes.
    const QByteArray body = head + QByteArray(4000, '\x01');
    server.serve("/f", ScriptedResponse::ok(body));
    const QString id = manager.startDownload(name, mediaType, server.url("/f").toString());
    QTRY_COMPARE(manager.taskById(id)->status, DownloadStatus::Complete);
    // A task without a saved path gives an empty string here, so the comparison below fails with a
    // readable message.
    const QString saved = manager.taskById(id)->savedPath.value_or(QString());
    QCOMPARE(saved, paths.productDir() + QLatin1Char('/') + folder + QLatin1Char('/') + savedName);
    QFile f(saved);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll() == body);
    QVERIFY(QDir(paths.tempRoot().value()).entryList(QDir::Files).isEmpty());
    // The file must also be in the storage service's own list, not just on disk.
    QVERIFY(rig.storage.downloadedFiles().contains(saved));
}

void StorageSaveTest::uniqueNamesAgainstSavedFiles()
{
    const QString root = testsupport::makeScratchDir(QStringLiteral("store"));
    platform::Paths paths(root);
    platform::PrefsStore prefs;
    storage::StorageService storage(paths, prefs);
    QCoro::waitFor(storage.initialize());
    // Only the list learns of clip.mp4; the test writes no such file, so the clash below comes
    // from the list and not from the disk.
    storage.insertDownloadedFile(paths.videosDir() + QStringLiteral("/clip.mp4"), storage::StorageService::Persist::No);
    PlatformDownloadService service(nullptr, &storage);
    QCOMPARE(QCoro::waitFor(service.getUniqueFileName(QStringLiteral("clip.mp4"))), QStringLiteral("clip (1).mp4"));
    // The colon is dropped, and as ab.mp4 is not taken, no number is added.
    QCOMPARE(QCoro::waitFor(service.getUniqueFileName(QStringLiteral("a:b.mp4"))), QStringLiteral("ab.mp4"));
    bool shown = false;
    // The permission has to be granted without the callback being used; shown would record a call.
    QVERIFY(QCoro::waitFor(service.checkStoragePermission([&shown](const QString &, int) { shown = true; })));
    QVERIFY(!shown);
}

void StorageSaveTest::hostileNamesAreSavedClean_data()
{
    // The helper adds the rows for both roads a name can take; the test tells them apart by the
    // first word of the label.
    testsupport::addHostileNameRows({QStringLiteral("server's name"), QStringLiteral("caller's name")});
}

// Through the queue into the real storage: a name from the server's Content-Disposition (the
// caller gave a generic word) or from the caller (a page, an extension) lands as one clean file
// in the videos folder, and nowhere else.
void StorageSaveTest::hostileNamesAreSavedClean()
{
    QFETCH(QString, road);
    QFETCH(QString, hostile);
    QFETCH(QString, saved);
    const bool fromServer = road.startsWith(QLatin1String("server"));
    QueueOverStorage rig;
    const platform::Paths &paths = rig.paths;
    CentralDownloadManager &manager = *rig.manager;

    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QByteArray body = testsupport::mp4Body();
    ScriptedResponse answer = ScriptedResponse::ok(body, "video/mp4");
    if (fromServer)
        answer.headers.append({QByteArray("Content-Disposition"), testsupport::dispositionFor(hostile)});
    server.serve("/f/get", answer);
    // On the server's road the caller passes just "video", so the hostile name can come only from
    // the header. On the other road the name is passed here and the answer has no such header.
    const QString id = manager.startDownload(fromServer ? QStringLiteral("video") : hostile, QStringLiteral("video"),
                                             server.url("/f/get").toString());
    QTRY_COMPARE(manager.taskById(id)->status, DownloadStatus::Complete);
    const QString path = manager.taskById(id)->savedPath.value_or(QString());
    // The whole path is compared, so a name that climbed out of the videos folder or made a folder
    // inside it would fail.
    QCOMPARE(path, paths.videosDir() + QLatin1Char('/') + saved);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == body);
    // The one file written anywhere under the scratch folder.
    QStringList written;
    // Hidden and system entries are included, so a stray dot file or dangling link counts as well.
    for (QDirIterator it(rig.root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories); it.hasNext();)
        written << it.next();
    QCOMPARE(written, QStringList{path});
}

QTEST_GUILESS_MAIN(StorageSaveTest)
#include "storagesavetest.moc"
