/*
 * Drives a page download from a real web view to the saved file, with ffmpeg-made media served by
 * scripted HTTP servers. The profile, window, storage, queue and stream downloader are built once
 * and shared, so tasks, saved files and host policies carry over from one test to the next. Each
 * test makes its own tab, a controller with a coordinator, loads a page that plays, fetches or
 * clicks something, and follows the coordinator's signals to a queue task. It then compares that
 * task, the folders and the servers' recorded requests with what was expected. Deleting the tab
 * ends the test.
 */
#include "webview/webenginetestmain.h"

#include "media/mediadetectionservice.h"
#include "media/mediapill.h"
#include "media/pagedownloadcoordinator.h"

#include "downloads/centraldownloadmanager.h"
#include "downloads/pagestreamdownloads.h"
#include "downloads/storagefilesaver.h"
#include "platform/ffmpegrunner.h"
#include "platform/httpclient.h"
#include "platform/notifier.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "storage/storageservice.h"
#include "webview/downloadattribution.h"
#include "webview/quickwebviewcontroller.h"
#include "webview/webprofiles.h"

#include "support/awaittask.h"
#include "support/testsupport.h"
#include "support/scriptedhttpserver.h"
#include "support/queueservices.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>


using namespace corvane;
using namespace corvane::testsupport;
using namespace Qt::StringLiterals;

namespace {

// Gives an empty array both for a file that cannot be opened and for an empty one. serveFixtures
// turns that into a 404, and a comparison with a task's missing savedPath fails because the
// expected bytes are not empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Serves the files of dir by name, each segment shaped by shape.
void serveFixtures(ScriptedHttpServer &host, const QString &dir, std::function<void(ScriptedResponse &)> shape)
{
    // The handler runs long after this function has returned, so dir and shape are captured by
    // value.
    host.setHandler([dir, shape](const RecordedRequest &request) -> std::optional<ScriptedResponse> {
        // The query and the leading slash go: "/v1_seg0.ts?x=1" becomes "v1_seg0.ts". The fixtures
        // lie flat in one folder, so a name that still holds a slash matches none of them.
        const QString name = QString::fromUtf8(request.path).section(u'?', 0, 0).mid(1);
        if (name.contains(u'/') || name.contains(".."_L1))
            return ScriptedResponse::withStatus(404);
        const QByteArray body = readAll(dir + u"/"_s + name);
        if (body.isEmpty())
            return ScriptedResponse::withStatus(404);
        // The playlist type given here is the one the HLS test later expects to find in the
        // intercepted request.
        auto response = ScriptedResponse::ok(body, name.endsWith(".m3u8"_L1) ? "application/vnd.apple.mpegurl"
                                                                             : "video/mp2t");
        // Playlists are sent unshaped, so the variants can be read and offered at once even when
        // the segments are slow or stall.
        if (name.endsWith(".ts"_L1))
            shape(response);
        return response;
    });
}
} // namespace

// The road of one download, end to end: a page in a real web view, the detector script, the pill,
// the sheet, the queue and the product folder, with every server on loopback.
class PageRoadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void mp4PagePillToVideosFolder();
    void fetchedHlsOffersBothVariantsAndSavesThePick();
    void siteDownloadsPassTheStrictGateIntoTheQueue();
    void cancelledStreamAndBlobLeaveNothing();
    void downloadOfAClosedTabIsRefused();

private:
    // Returns null when the QML does not compile or its root is no item. The item belongs to
    // m_made, so callers must not delete it.
    QQuickItem *makeItem(const QByteArray &qml, const QVariantMap &properties);
    // Needs makeCoordinator() first, as it loads through m_controller.
    bool loadAndWait(const QUrl &url);
    void makeCoordinator();

    // Declared first and so destroyed last: the profiles, storage and queue that work under this
    // folder are gone before it is removed.
    QTemporaryDir m_tmp;
    QString m_fixtures;
    // What the queue, the page streams and the pages fetch through.
    platform::HttpClient m_http;
    const platform::FfmpegRunner m_ffmpeg;
    // The window, the engine and then the profiles are destroyed in that order, the reverse of
    // their declaration, so the QML engine does not outlive the profile its views use.
    std::unique_ptr<webview::WebProfiles> m_profiles;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    // From here to the queue each object is built on ones declared above it: storage on the paths
    // and preferences, the saver on storage, the queue on the saver. Keep that order when adding a
    // member, since destruction runs it backwards.
    std::unique_ptr<platform::Paths> m_paths;
    std::unique_ptr<platform::PrefsStore> m_prefs;
    std::unique_ptr<storage::StorageService> m_storage;
    std::unique_ptr<downloads::StorageFileSaver> m_saver;
    std::unique_ptr<downloads::CentralDownloadManager> m_queue;
    std::unique_ptr<downloads::PageStreamDownloads> m_streams;
    platform::FakeNotifier m_notifier;
    // What the current test made, deleted from the back by cleanup(). After makeCoordinator() it
    // holds coordinator, controller, view; a pill and a sheet made later come behind them. The QML
    // items therefore go first, then the controller, and the coordinator last.
    QList<QObject *> m_made;
    // This and m_coordinator only point at objects held in m_made. Both are null between tests,
    // which is how the download routing learns that no tab is open.
    webview::QuickWebViewController *m_controller = nullptr;
    media::PageDownloadCoordinator *m_coordinator = nullptr;
    // Download policy by host, "allow" or "block". cleanup() does not empty it, so a test that
    // depends on a host's policy has to clear it or set its own first.
    QHash<QString, QString> m_policies;
};

// Runs once before the tests. Everything made here is shared by them; only the tab itself is made
// anew by makeCoordinator().
void PageRoadTest::initTestCase()
{
    // A skip in initTestCase() skips every test of the class, since both video fixtures come from
    // ffmpeg.
    if (QStandardPaths::findExecutable(u"ffmpeg"_s).isEmpty())
        QSKIP("ffmpeg is not installed");
    m_fixtures = m_tmp.filePath(u"fixtures"_s);
    QDir().mkpath(m_fixtures);
    // Two seconds at 10 frames a second, 20 frames in all. The faststart flag puts the index at
    // the head of the file, so a player can begin before it has the whole file. The output name is
    // relative and lands in m_fixtures.
    QVERIFY(runFfmpeg(m_fixtures, {u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=160x120:rate=10:duration=2"_s,
                                   u"-c:v"_s, u"libx264"_s, u"-preset"_s, u"ultrafast"_s, u"-pix_fmt"_s,
                                   u"yuv420p"_s, u"-movflags"_s, u"+faststart"_s, u"clip.mp4"_s}));
    // One source is split into two variants: v0 at 320x240 and 600k, v1 at 160x120 and 150k, each
    // with its own mapping of the tone. A key frame every 25 frames at 25 frames a second lets the
    // stream be cut each second, so three seconds give about three segments per variant,
    // v0_seg0.ts and on. The master playlist names v0 first, and the HLS test relies on that order
    // when it picks by index.
    QVERIFY(runFfmpeg(m_fixtures,
                      {u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=320x240:rate=25:duration=3"_s, u"-f"_s, u"lavfi"_s,
                       u"-i"_s, u"sine=frequency=440:duration=3"_s, u"-filter_complex"_s,
                       u"[0:v]split=2[a][b];[b]scale=160:120[c]"_s, u"-map"_s, u"[a]"_s, u"-map"_s, u"[c]"_s,
                       u"-map"_s, u"1:a"_s, u"-map"_s, u"1:a"_s, u"-b:v:0"_s, u"600k"_s, u"-b:v:1"_s, u"150k"_s,
                       u"-c:v"_s, u"libx264"_s, u"-preset"_s, u"ultrafast"_s, u"-g"_s, u"25"_s, u"-c:a"_s, u"aac"_s,
                       u"-f"_s, u"hls"_s, u"-hls_time"_s, u"1"_s, u"-hls_playlist_type"_s, u"vod"_s,
                       u"-master_pl_name"_s, u"master.m3u8"_s, u"-var_stream_map"_s, u"v:0,a:0 v:1,a:1"_s,
                       u"-hls_segment_filename"_s, u"v%v_seg%d.ts"_s, u"v%v.m3u8"_s}));

    m_profiles = std::make_unique<webview::WebProfiles>(m_tmp.filePath(u"profiles"_s));
    media::PageDownloadCoordinator::watchRequests(m_profiles->ordinary()->interceptor());
    // Downloads go to the coordinator of the view that asked for them.
    media::PageDownloadCoordinator::routeProfileDownloads(
        m_profiles->ordinary()->engineProfile(), [this](QWebEngineDownloadRequest *request) -> media::PageDownloadCoordinator::Owner {
            // The members are read when a download arrives, not when this is set up, so the one
            // routing serves the tabs of all tests. With no controller, or a request of another
            // view, the empty owner is returned; the closed-tab test depends on that.
            if (m_controller && webview::viewAskingFor(*request, *m_profiles->ordinary(), {m_controller}) == m_controller)
                return {m_coordinator, m_controller};
            return {};
        });
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(u"qrc:/"_s);
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(800, 600);
    m_window->show();
    // The pill test sends real mouse clicks and waits for items to become visible, which needs a
    // window that is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    m_paths = std::make_unique<platform::Paths>(m_tmp.filePath(u"root"_s));
    m_prefs = std::make_unique<platform::PrefsStore>();
    // Code that asks for the shared preferences now gets the same store as the storage service
    // below.
    platform::PrefsStore::setInstance(m_prefs.get());
    m_storage = std::make_unique<storage::StorageService>(*m_paths, *m_prefs);
    m_saver = std::make_unique<downloads::StorageFileSaver>(*m_storage);
    downloads::CentralDownloadManager::Services queueServices = corvane::testsupport::queueServices();
    // The queue and the page streams share one saver, so a direct file and a joined stream end up
    // under the same product folders.
    queueServices.saver = m_saver.get();
    queueServices.http = m_http;
    queueServices.notices = nullptr;
    QDir().mkpath(m_tmp.filePath(u"queue-temp"_s));
    queueServices.tempDir = m_tmp.filePath(u"queue-temp"_s);
    m_queue = std::make_unique<downloads::CentralDownloadManager>(queueServices);
    const downloads::PageStreamDownloads::Services streamServices{
        .saver = m_saver.get(), .http = m_http, .ffmpeg = m_ffmpeg, .notifier = &m_notifier, .tempDir = m_tmp.filePath(u"stream-temp"_s)};
    m_streams = std::make_unique<downloads::PageStreamDownloads>(streamServices);
}

// Runs after each test, and is also called by the closed-tab test to close its tab early. The
// second run then finds an empty list and null pointers and has nothing to do.
void PageRoadTest::cleanup()
{
    // Back to front, so the QML items go while the controller and coordinator they were given
    // still exist.
    for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
        delete *it;
    m_made.clear();
    m_controller = nullptr;
    m_coordinator = nullptr;
}

// Builds an item from QML text and shows it in the shared window. The properties are set during
// creation, so bindings on the controller or coordinator see them from their first evaluation. On
// failure the component's errors are logged, as the null result alone would not tell the cause.
QQuickItem *PageRoadTest::makeItem(const QByteArray &qml, const QVariantMap &properties)
{
    QQmlComponent component(m_engine.get());
    // The address only serves as the base for imports and error messages; the text comes from qml
    // and no such file is read.
    component.setData(qml, QUrl(u"qrc:/test/Item.qml"_s));
    QObject *object = component.createWithInitialProperties(properties);
    if (!object)
        qWarning() << component.errors();
    auto *item = qobject_cast<QQuickItem *>(object);
    if (item) {
        // An item is drawn and gets mouse events only inside a window's item tree. This sets the
        // visual parent; deletion stays with m_made.
        item->setParentItem(m_window->contentItem());
        m_made.append(item);
    }
    return item;
}

// Opens the test's tab. Call it once per test and before any load: the coordinator is attached
// before the view exists, so it is in place for the first page.
void PageRoadTest::makeCoordinator()
{
    m_controller = new webview::QuickWebViewController(u"tab_1"_s, m_profiles->ordinary());
    // Put in front so that it is deleted after the items, which are appended. The coordinator is
    // put in front of it in turn and goes last.
    m_made.prepend(m_controller);
    media::PageDownloadCoordinator::Services services{.queue = *m_queue, .http = m_http};
    services.streams = m_streams.get();
    services.savedFiles = [this] { return m_storage->downloadedFiles(); };
    services.saver = m_saver.get();
    services.tempDir = m_tmp.filePath(u"engine-temp"_s);
    // The strict gate is on in each test; what it does with a host is decided by m_policies alone.
    // A remembered answer is written to the same map, where the tests can read it.
    services.strictDownloadsEnabled = [] { return true; };
    services.hostPolicy = [this](const QString &host) { return m_policies.value(host); };
    services.setHostPolicy = [this](const QString &host, const QString &policy) { m_policies.insert(host, policy); };
    m_coordinator = new media::PageDownloadCoordinator(services);
    m_made.prepend(m_coordinator);
    m_coordinator->attach(m_controller);
    makeItem("import QtQuick\nimport Corvane.Webview\nTabWebView { width: 800; height: 600 }\n",
             {{u"controller"_s, QVariant::fromValue<QObject *>(m_controller)}});
}

bool PageRoadTest::loadAndWait(const QUrl &url)
{
    // The spy must exist before the load starts. wait() counts only signals that arrive while it
    // runs, and gives false when the page has not finished within 20 seconds.
    QSignalSpy finished(m_controller, &webview::IWebViewController::pageFinished);
    m_controller->load(url);
    return finished.wait(20000);
}

// The plain case: a video element playing one file, which is downloaded with the page's cookies
// and referrer and must arrive byte for byte.
void PageRoadTest::mp4PagePillToVideosFolder()
{
    const QByteArray clip = readAll(m_fixtures + u"/clip.mp4"_s);
    // Guards the comparisons below: a clip that could not be read would be empty here.
    QVERIFY(clip.size() > 1000);
    ScriptedHttpServer mediaHost;
    QVERIFY(mediaHost.listen());
    // Another server of the same site (cookies ignore ports): the media is the page's own.
    ScriptedHttpServer pageHost;
    QVERIFY(pageHost.listen());
    auto login = ScriptedResponse::ok("<html>signed in</html>", "text/html");
    login.headers.append(std::pair<QByteArray, QByteArray>("Set-Cookie", "media_sid=m1; Path=/"));
    mediaHost.serve("/login", login);
    mediaHost.serve("/media/clip.mp4", ScriptedResponse::ok(clip, "video/mp4"));
    // The video is muted because the engine lets only silent media start without a user's tap. Its
    // playing makes the element request the file by itself.
    auto page = ScriptedResponse::ok("<html><body><video id='player' muted autoplay src='"
                                         + mediaHost.url("/media/clip.mp4").toEncoded() + "'></video></body></html>",
                                     "text/html");
    page.headers.append(std::pair<QByteArray, QByteArray>("Set-Cookie", "page_sid=p1; Path=/"));
    pageHost.serve("/watch", page);
    pageHost.serve("/elsewhere", ScriptedResponse::ok("<html><body>nothing here</body></html>", "text/html"));

    makeCoordinator();
    // The login page goes first, so media_sid is set before page_sid. Cookies of equal path length
    // are sent oldest first, which gives the "media_sid=m1; page_sid=p1" expected further down.
    QVERIFY(loadAndWait(mediaHost.url("/login")));
    QVERIFY(loadAndWait(pageHost.url("/watch")));

    media::MediaPillController *pill = m_coordinator->pill();
    QTRY_VERIFY_WITH_TIMEOUT(pill->isVisible(), 15000);
    QCOMPARE(m_coordinator->detection()->currentMedia()->url, mediaHost.url("/media/clip.mp4"));
    // The profile's interceptor saw the element's own request for the file.
    QTRY_VERIFY_WITH_TIMEOUT(!m_coordinator->detection()->interceptedRequests().isEmpty(), 10000);
    QCOMPARE(m_coordinator->detection()->interceptedRequests().first().url, mediaHost.url("/media/clip.mp4"));
    QQuickItem *pillItem = makeItem("import QtQuick\nimport Corvane.Media\nMediaDetectionPill {}\n",
                                    {{u"controller"_s, QVariant::fromValue<QObject *>(pill)}});
    QVERIFY(pillItem);
    QVERIFY(makeItem("import QtQuick\nimport Corvane.Media\nDirectDownloadSheet {}\n",
                     {{u"coordinator"_s, QVariant::fromValue<QObject *>(m_coordinator)}}));
    auto *button = pillItem->property("downloadButton").value<QQuickItem *>();
    QVERIFY(button);
    // The pill fades in; the labels are measured and the click is sent only once it is fully
    // shown.
    QTRY_VERIFY(button->isVisible() && pillItem->property("pill").value<QQuickItem *>()->opacity() > 0.99);
    // The pill's icons are whole glyphs, not labels cut short.
    const std::function<int(QQuickItem *)> cutShort = [&cutShort](QQuickItem *item) {
        int cut = item->inherits("QQuickText") && item->property("truncated").toBool() ? 1 : 0;
        for (QQuickItem *child : item->childItems())
            cut += cutShort(child);
        return cut;
    };
    QCOMPARE(cutShort(pillItem), 0);

    // A tap on the pill opens the direct-download sheet; confirming queues the download.
    QSignalSpy sheet(m_coordinator, &media::PageDownloadCoordinator::sheetChanged);
    // The click goes to the window at the button's centre in scene coordinates, so it passes
    // through normal event delivery as a user's tap would.
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
                      button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    QTRY_COMPARE_WITH_TIMEOUT(m_coordinator->sheetStatus(), media::PageDownloadCoordinator::SheetStatus::Ready, 5000);
    QCOMPARE(m_coordinator->sheetFileName(), u"clip.mp4"_s);
    QVERIFY(!pill->isVisible()); // the tap dismissed it for this address
    QSignalSpy started(m_coordinator, &media::PageDownloadCoordinator::taskStarted);
    m_coordinator->confirmDirectDownload();
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 10000);
    const QString id = started.first().first().toString();
    const auto queued = m_queue->taskById(id);
    QVERIFY(queued);
    QCOMPARE(queued->headers.value(u"Referer"_s), pageHost.url("/watch").toString());
    QCOMPARE(queued->headers.value(u"Cookie"_s), u"media_sid=m1; page_sid=p1"_s);
    // Not active also covers failed and cancelled. The status is checked separately, so a failure
    // shows the task's own error message instead of a timeout.
    QTRY_VERIFY_WITH_TIMEOUT(!m_queue->taskById(id)->isActive(), 20000);
    QVERIFY2(m_queue->taskById(id)->status == downloads::DownloadStatus::Complete,
             qPrintable(m_queue->taskById(id)->errorMessage.value_or(QString())));
    const QString saved = m_queue->taskById(id)->savedPath.value_or(QString());
    QCOMPARE(QFileInfo(saved).absolutePath(), QFileInfo(m_paths->videosDir()).absoluteFilePath());
    QVERIFY(saved.contains(u"/Corvane/Videos/"_s));
    QCOMPARE(readAll(saved), clip);
    // The page's player asked for the same path earlier, so the last request is taken as the
    // queue's. It shows that the headers stored with the task were really sent.
    const auto fetched = mediaHost.requests("/media/clip.mp4").last();
    QCOMPARE(fetched.header("Cookie"), QByteArray("media_sid=m1; page_sid=p1"));
    QCOMPARE(fetched.header("Referer"), pageHost.url("/watch").toEncoded());

    // The dismissed pill stays hidden for this address, also after a reload.
    QVERIFY(loadAndWait(pageHost.url("/watch")));
    // Waits until the media has been detected again. Without this the pill would also be hidden
    // just because nothing had been found yet.
    QTRY_VERIFY_WITH_TIMEOUT(m_coordinator->detection()->currentMedia().has_value(), 15000);
    QVERIFY(!pill->isVisible());
    // Navigating away clears the detections.
    QVERIFY(loadAndWait(pageHost.url("/elsewhere")));
    QVERIFY(!m_coordinator->detection()->currentMedia());
    QVERIFY(m_coordinator->detection()->interceptedRequests().isEmpty());
}

// A page that only fetches a playlist, with no video element, must still be offered as HLS, and
// the variant picked must be the one saved.
void PageRoadTest::fetchedHlsOffersBothVariantsAndSavesThePick()
{
    ScriptedHttpServer host;
    QVERIFY(host.listen());
    // Slow enough that the queue hears of progress before the end.
    serveFixtures(host, m_fixtures, [](ScriptedResponse &segment) {
        // 8 KiB every 40 ms is at most about 200 KiB a second.
        segment.chunkBytes = 8 * 1024;
        segment.chunkDelayMs = 40;
    });
    host.serve("/player", ScriptedResponse::ok("<html><body><script>"
                                               "fetch('/master.m3u8').then(function (r) { return r.text(); });"
                                               "</script></body></html>",
                                               "text/html"));
    makeCoordinator();
    QVERIFY(loadAndWait(host.url("/player")));
    QTRY_VERIFY_WITH_TIMEOUT(m_coordinator->pill()->isVisible(), 15000);
    QCOMPARE(m_coordinator->detection()->currentMedia()->kind, media::MediaKind::Hls);
    // The interceptor names the address first; the page's observer adds the type it was served with.
    const auto typeOf = [this](const QUrl &url) {
        for (const auto &r : m_coordinator->detection()->interceptedRequests())
            if (r.url == url)
                return r.contentType;
        return QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(typeOf(host.url("/master.m3u8")), u"application/vnd.apple.mpegurl"_s, 10000);

    m_coordinator->onFloatingButtonPressed();
    QCOMPARE(m_coordinator->sheetStatus(), media::PageDownloadCoordinator::SheetStatus::Ready);
    // For a master playlist confirming starts no task yet: the sheet moves on to the choice of
    // variant, and the task comes with chooseVariant().
    m_coordinator->confirmDirectDownload();
    QTRY_COMPARE_WITH_TIMEOUT(m_coordinator->sheetStatus(), media::PageDownloadCoordinator::SheetStatus::ChoosingVariant,
                              10000);
    const QStringList labels = m_coordinator->variantLabels();
    QCOMPARE(labels.size(), 2);
    QVERIFY(labels[0].startsWith(u"320x240"_s));
    QVERIFY(labels[1].startsWith(u"160x120"_s));

    QSignalSpy started(m_coordinator, &media::PageDownloadCoordinator::taskStarted);
    QList<int> progress;
    // The queue outlives this test while the lambda refers to its local variables. watching is
    // declared after them and so destroyed first, which cuts the connection in time.
    QObject watching; // the watch ends with this test
    connect(m_queue.get(), &downloads::CentralDownloadManager::tasksChanged, &watching, [&] {
        // The task's id is known only once taskStarted has been recorded; changes the queue
        // reports before that are passed over.
        if (!started.isEmpty())
            if (const auto t = m_queue->taskById(started.first().first().toString()))
                progress << t->progress;
    });
    // Index 1 is the 160x120 variant, which the width read from the saved file confirms at the
    // end.
    m_coordinator->chooseVariant(1);
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 10000);
    const QString id = started.first().first().toString();
    QTRY_VERIFY_WITH_TIMEOUT(!m_queue->taskById(id)->isActive(), 60000);
    QCOMPARE(m_queue->taskById(id)->status, downloads::DownloadStatus::Complete);
    QVERIFY(!progress.isEmpty());
    QVERIFY(progress.first() < 100);
    QCOMPARE(m_queue->taskById(id)->progress, 100);

    // The name comes from the playlist's. The pattern allows for a suffix, and a count of one
    // shows that the variants were not both saved.
    const QStringList files = QDir(m_paths->videosDir()).entryList({u"master*.mp4"_s}, QDir::Files);
    QCOMPARE(files.size(), 1);
    platform::FfmpegRunner runner;
    const auto probe = awaitTask(runner.probe(m_paths->videosDir() + u"/"_s + files[0]));
    QVERIFY(probe.ok());
    // The source lasts three seconds in segments of one, so a file that lost a segment would last
    // about two and fail here.
    QVERIFY(probe.durationSeconds().value_or(0) > 2.0);
    for (const auto &s : probe.json.value(u"streams"_s).toArray())
        if (s[u"codec_type"_s].toString() == "video"_L1)
            QCOMPARE(s[u"width"_s].toInt(), 160);
}

// Downloads a site starts by itself: the first asks, a remembered "allow" lets the next through
// without asking, and "block" stops both a link and a blob. The page clicks its link on load, so
// no user gesture is involved.
void PageRoadTest::siteDownloadsPassTheStrictGateIntoTheQueue()
{
    ScriptedHttpServer host;
    QVERIFY(host.listen());
    const QByteArray report = ScriptedHttpServer::makeBody(30000, 7);
    host.serve("/files/report.pdf", ScriptedResponse::ok("%PDF-1.4\n" + report, "application/pdf"));
    host.serve("/files/second.pdf", ScriptedResponse::ok("%PDF-1.4\n" + report + "2", "application/pdf"));
    const QByteArray clicker = "<script>window.onload = function () { document.getElementById('f').click(); };</script>";
    host.serve("/auto1", ScriptedResponse::ok("<html><body><a id='f' href='/files/report.pdf' download>r</a>" + clicker
                                                  + "</body></html>",
                                              "text/html"));
    host.serve("/auto2", ScriptedResponse::ok("<html><body><a id='f' href='/files/second.pdf' download>r</a>" + clicker
                                                  + "</body></html>",
                                              "text/html"));
    host.serve("/blob", ScriptedResponse::ok("<html><body><a id='f' download='note.txt'>b</a><script>"
                                             "var a = document.getElementById('f');"
                                             "a.href = URL.createObjectURL(new Blob(['hello blob'], {type: 'text/plain'}));"
                                             "window.onload = function () { a.click(); };</script></body></html>",
                                             "text/html"));
    makeCoordinator();
    m_policies.clear();

    // No tap of the user: the site's own download waits for the strict dialog.
    QSignalSpy asked(m_coordinator, &media::PageDownloadCoordinator::strictPromptRequested);
    QVERIFY(loadAndWait(host.url("/auto1")));
    // The download may arrive before or after the page reports it finished.
    QTRY_COMPARE_WITH_TIMEOUT(asked.count(), 1, 10000);
    QCOMPARE(asked.first().at(0).toString(), u"127.0.0.1"_s);
    QCOMPARE(asked.first().at(1).toString(), u"report.pdf"_s);
    // The engine only looked at the answer's head; nothing was saved before the answer.
    const int engineRequests = host.requestCount("/files/report.pdf");
    QVERIFY(m_queue->tasks().isEmpty() || m_queue->tasks().first().fileName != u"report.pdf"_s);
    QSignalSpy started(m_coordinator, &media::PageDownloadCoordinator::taskStarted);
    // Allows the download and remembers it, which writes "allow" for the host through
    // setHostPolicy.
    m_coordinator->answerStrictPrompt(true, true);
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 10000);
    QCOMPARE(m_policies.value(u"127.0.0.1"_s), u"allow"_s);
    // takeFirst() empties the spy, so a count of 1 further down means a new task and not this one.
    QString id = started.takeFirst().first().toString();
    QTRY_VERIFY_WITH_TIMEOUT(!m_queue->taskById(id)->isActive(), 20000);
    QCOMPARE(readAll(m_queue->taskById(id)->savedPath.value_or(QString())), "%PDF-1.4\n" + report);
    QVERIFY(host.requestCount("/files/report.pdf") > engineRequests);

    // Remembered: the next one goes straight to the queue.
    QVERIFY(loadAndWait(host.url("/auto2")));
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 10000);
    QCOMPARE(asked.count(), 1);

    // A site the user blocked gets nothing, not even a page-made file.
    m_policies.insert(u"127.0.0.1"_s, u"block"_s);
    // The queue still holds the tasks of earlier steps and tests, so a block is shown by an
    // unchanged count, not by an empty queue.
    const int before = int(m_queue->tasks().size());
    QVERIFY(loadAndWait(host.url("/auto1?again")));
    QVERIFY(loadAndWait(host.url("/blob?again")));
    QVERIFY(loadAndWait(host.url("/elsewhere")));
    QCOMPARE(int(m_queue->tasks().size()), before);
    QCOMPARE(asked.count(), 1);
}

// Cancelling must leave no file behind, first for a stream in mid-transfer, then for a blob that
// the engine itself is saving.
void PageRoadTest::cancelledStreamAndBlobLeaveNothing()
{
    // Segments that stall for ten minutes: the stream is still running when the user cancels it.
    ScriptedHttpServer host;
    QVERIFY(host.listen());
    serveFixtures(host, m_fixtures, [](ScriptedResponse &segment) {
        segment.stallAfterBytes = 1000;
        segment.stallMs = 600000;
    });
    host.serve("/player", ScriptedResponse::ok("<html><body><script>"
                                               "fetch('/master.m3u8').then(function (r) { return r.text(); });"
                                               "</script></body></html>",
                                               "text/html"));
    host.serve("/blob", ScriptedResponse::ok("<html><body><a id='f' download='kept.txt'>b</a><script>"
                                             "var a = document.getElementById('f');"
                                             "a.href = URL.createObjectURL(new Blob(['a blob'], {type: 'text/plain'}));"
                                             "window.onload = function () { a.click(); };</script></body></html>",
                                             "text/html"));
    makeCoordinator();
    m_policies.clear();
    // Earlier tests have saved videos here, so the folder is compared with this list at the end
    // instead of being expected empty.
    const QStringList videos = QDir(m_paths->videosDir()).entryList(QDir::Files);
    QVERIFY(loadAndWait(host.url("/player")));
    QTRY_VERIFY_WITH_TIMEOUT(m_coordinator->pill()->isVisible(), 15000);
    m_coordinator->onFloatingButtonPressed();
    m_coordinator->confirmDirectDownload();
    QTRY_COMPARE_WITH_TIMEOUT(m_coordinator->sheetStatus(), media::PageDownloadCoordinator::SheetStatus::ChoosingVariant,
                              10000);
    QSignalSpy started(m_coordinator, &media::PageDownloadCoordinator::taskStarted);
    // Counts the segment requests the server has seen. The cancel waits for the first one, so that
    // it meets a transfer already under way.
    const auto segments = [&host] {
        int n = 0;
        for (const auto &r : host.requests())
            n += r.path.contains(".ts");
        return n;
    };
    m_coordinator->chooseVariant(0);
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 10000);
    const QString stream = started.takeFirst().first().toString();
    QTRY_VERIFY_WITH_TIMEOUT(segments() > 0, 20000);
    m_queue->cancelTask(stream);
    // The segments stall for ten minutes, so connections closing within 20 seconds come from the
    // cancel and not from the server finishing.
    QTRY_COMPARE_WITH_TIMEOUT(host.openConnections(), 0, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(QDir(m_tmp.filePath(u"stream-temp"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                              QStringList(), 20000);
    QCOMPARE(m_queue->taskById(stream)->status, downloads::DownloadStatus::Cancelled);

    // A blob cancelled the moment its task appears; a second one, left alone, shows the engine is done.
    // The site's own downloads are allowed, so no question stands between the page and the queue.
    m_policies.insert(u"127.0.0.1"_s, u"allow"_s);
    QObject watching;
    // Fires once and then disconnects: the first blob is cancelled while its taskStarted signal is
    // being delivered, and the second is left to finish. It is connected only after the stream's
    // own start, which would otherwise have used it up.
    connect(
        m_coordinator, &media::PageDownloadCoordinator::taskStarted, &watching,
        [this](const QString &id) { m_queue->cancelTask(id); }, Qt::SingleShotConnection);
    QVERIFY(loadAndWait(host.url("/blob")));
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 10000);
    const QString cancelled = started.takeFirst().first().toString();
    QVERIFY(loadAndWait(host.url("/blob?again")));
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 10000);
    const QString kept = started.takeFirst().first().toString();
    QTRY_COMPARE_WITH_TIMEOUT(m_queue->taskById(kept)->status, downloads::DownloadStatus::Complete, 20000);
    QCOMPARE(m_queue->taskById(cancelled)->status, downloads::DownloadStatus::Cancelled);
    QVERIFY(!m_queue->taskById(cancelled)->savedPath);
    // The pattern would also catch a copy saved under a changed name, so one match means that only
    // the second blob was kept.
    QCOMPARE(QDir(m_paths->documentsDir()).entryList({u"kept*"_s}, QDir::Files).size(), 1);
    QCOMPARE(QDir(m_paths->videosDir()).entryList(QDir::Files), videos);
    QTRY_COMPARE(QDir(m_tmp.filePath(u"engine-temp"_s)).entryList(QDir::Files), QStringList());
}

void PageRoadTest::downloadOfAClosedTabIsRefused()
{
    // The file's answer comes only after its tab has closed: the engine then hands over a request
    // that no view asked for any more.
    ScriptedHttpServer host;
    QVERIFY(host.listen());
    auto late = ScriptedResponse::ok("%PDF-1.4\n" + ScriptedHttpServer::makeBody(20000, 3), "application/pdf");
    // The request is counted as soon as it reaches the server, while the answer's head waits 1.5
    // seconds. The tab is closed in that gap.
    late.headerDelayMs = 1500;
    host.serve("/files/late.pdf", late);
    host.serve("/late", ScriptedResponse::ok("<html><body><a id='f' href='/files/late.pdf' download>r</a><script>"
                                             "window.onload = function () { document.getElementById('f').click(); };"
                                             "</script></body></html>",
                                             "text/html"));
    makeCoordinator();
    // With the host allowed the strict prompt cannot be what holds the file back; only the missing
    // owner can.
    m_policies.insert(u"127.0.0.1"_s, u"allow"_s);
    const int before = int(m_queue->tasks().size());
    QVERIFY(loadAndWait(host.url("/late")));
    QTRY_COMPARE_WITH_TIMEOUT(host.requestCount("/files/late.pdf"), 1, 10000);
    // A message handler is a plain function pointer, so the lambda can capture nothing and reports
    // through a static. The reset clears what an earlier run in the same process left in it.
    static bool refused = false;
    refused = false;
    // Installed before the tab closes so that the refusal is not missed. Until the former handler
    // is put back, messages are only searched, not printed.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
        if (text.contains(u"no tab asked for"_s))
            refused = true;
    });
    // Deletes the view, controller and coordinator and nulls the pointers, so the routing finds no
    // owner when the late answer arrives.
    cleanup();
    QTRY_VERIFY_WITH_TIMEOUT(refused, 20000);
    qInstallMessageHandler(previous);
    QCOMPARE(int(m_queue->tasks().size()), before);
    QCOMPARE(QDir(m_paths->documentsDir()).entryList({u"late*"_s}, QDir::Files), QStringList());
}

CORVANE_WEBENGINE_TEST_MAIN(PageRoadTest)
#include "pageroadtest.moc"
