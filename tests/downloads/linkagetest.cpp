// A program that only downloads, the way the transfer bench does: the queue, the storage service that
// saves into the product folder and the HTTP client, and nothing of the player. What it loads is
// what the whole process costs in memory and start-up, so it must not drag in the media player's
// libraries (libmpv and the FFmpeg libraries behind it) because they happen to share a library with
// the HTTP client.
#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloads/storagefilesaver.h"

#include "platform/httpclient.h"
#include "platform/notifier.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "storage/storageservice.h"

#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"
#include "support/queueservices.h"

#include <QFile>
#include <QTest>

using namespace corvane;
using namespace corvane::downloads;
using corvane::testsupport::RecordedRequest;
using corvane::testsupport::ScriptedHttpServer;
using corvane::testsupport::ScriptedResponse;

class LinkageTest : public QObject {
    Q_OBJECT
private slots:
    void aDownloadingProcessLoadsNoPlayerLibrary_data();
    void aDownloadingProcessLoadsNoPlayerLibrary();
};

void LinkageTest::aDownloadingProcessLoadsNoPlayerLibrary_data()
{
    QTest::addColumn<int>("parts");
    QTest::addRow("one connection") << 1;
    QTest::addRow("six parts") << 6;
}

void LinkageTest::aDownloadingProcessLoadsNoPlayerLibrary()
{
    QFETCH(int, parts);
    const QString root = testsupport::makeScratchDir(QStringLiteral("linkage"));
    platform::Paths paths(root);
    platform::Paths::setInstance(&paths);
    platform::PrefsStore prefs;
    storage::StorageService storage(paths, prefs);
    StorageFileSaver saver(storage);
    platform::FakeNotifier notifier;
    BackgroundDownloadService notices(notifier);
    platform::HttpClient http;
    CentralDownloadManager::Services services = corvane::testsupport::queueServices();
    services.saver = &saver;
    services.http = &http;
    services.notices = &notices;
    services.tempDir = paths.tempRoot().value();
    using Choice = CentralDownloadManager::Services::PathChoice;
    services.pathChoice = parts == 1 ? Choice::SingleOnly : Choice::SixParts;
    CentralDownloadManager manager(services);

    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QByteArray body = ScriptedHttpServer::makeBody(3 * 1024 * 1024, 7);
    server.setHandler([&](const RecordedRequest &) -> std::optional<ScriptedResponse> {
        return ScriptedResponse::ok(body, "application/octet-stream");
    });
    const QString id = manager.startDownload(QStringLiteral("file.bin"), QStringLiteral("file"),
                                             server.url("/file.bin").toString());
    QTRY_VERIFY_WITH_TIMEOUT(manager.taskById(id) && !manager.taskById(id)->isActive(), 30000);
    QCOMPARE(manager.taskById(id)->status, DownloadStatus::Complete);
    QCOMPARE(manager.taskById(id)->segmented, parts == 6);
    QFile saved(manager.taskById(id)->savedPath.value_or(QString()));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll() == body);

    const QStringList loaded = testsupport::loadedObjects();
    // The list is read at all: the HTTP client's own library is among it.
    QVERIFY2(loaded.filter(QStringLiteral("libcurl.so")).size() == 1, qPrintable(loaded.join(u' ')));
    for (const char *player : {"libmpv.so", "libavcodec.so", "libavformat.so", "libavfilter.so", "libswscale.so"})
        QVERIFY2(loaded.filter(QLatin1String(player)).isEmpty(), qPrintable(QLatin1String(player) + QStringLiteral(" is loaded")));
}

QTEST_GUILESS_MAIN(LinkageTest)
#include "linkagetest.moc"
