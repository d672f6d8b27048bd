#include "accounts/views.h"
#include "accounts/sitestoreservice.h"
#include "quickdl/quickdownloaderservice.h"
#include "library/install.h"
#include "assistant/osselhostbridge.h"
#include "browser/browsinglibrary.h"
#include "audio/fakeaudioengine.h"
#include "downloadsui/downloadsviews.h"
#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloadsui/downloadsrouter.h"
#include "downloadsui/install.h"
#include "navigation/searchsuggestions.h"
#include "navigation/navigatorrequests.h"
#include "downloadsui/linkstoragepagestate.h"
#include "downloadsui/pages.h"
#include "home/bgtheme.h"
#include "home/homebackgroundnotifier.h"
#include "library/miniplayerstate.h"
#include "uikit/sharedholders.h"
#include "i18n/applocale.h"
#include "platform/camerapermission.h"
#include "platform/httpclient.h"
#include "platform/clipboard.h"
#include "platform/launcher.h"
#include "platform/notifier.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"
#include "platform/sharesheet.h"
#include "platform/appnavigator.h"
#include "app/neighbours.h"
#include "navigation/browsersession.h"
#include "navigation/mainnavcontrollerstate.h"
#include "navigation/navigationprefs.h"
#include "navigation/tabgroupstore.h"
#include "navigation/tabmanagementservice.h"
#include "storage/storageservice.h"
#include "support/quietshare.h"
#include "support/fakedesktop.h"
#include "support/programsiteicons.h"
#include "support/logcapture.h"
#include "support/quickitems.h"
#include "support/scriptedhttpserver.h"
#include "support/shotreading.h"
#include "filtering/userscriptservice.h"
#include "platform/servicehosts.h"
#include "support/testsupport.h"
#include "support/homescreens.h"
#include "support/mainnavneighbours.h"
#include "support/quietviews.h"
#include "support/queueservices.h"
#include "support/quiethostbridge.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <type_traits>


using namespace corvane;

// The start screen opens the downloads screen, and the downloads screen's requests lead where they say.
class MainNavigationTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en")));
        testsupport::closeOutsideHosts();
    }
    // A binding or a handler of the start screen that reads a name its state does not have shows
    // only as a warning while the screen goes on: here it fails the test.
    void init()
    {
        QTest::failOnWarning(QRegularExpression(
            QStringLiteral("qrc:/Corvane/Navigation/.*(is not defined|Cannot read property|Unable to assign|is not a function)")));
    }
    void downloadsScreenOpensAndLeads();
    void noticeTapAndFinishedDownload();
    void eachEngineAnswersItsOwnRequests();
    void pagesAndTheStartPageLayout();
    void backgroundShowsWithoutRestart();
    void homePillOverTheNavigation();
    void searchRowAndLibrarySheets();
    void searchSuggestionsGoThroughTheDesktopsClient();
    void moreSheetLeadsToTheScreens();
    void neighboursOpenWhatTheirOwnersOpen_data();
    void neighboursOpenWhatTheirOwnersOpen();
    void moreSheetOpensTheSavedLinks();
    void savedLinksLeaveForTheBrowserAndTheQuickDownloader();
    void copiedLinkPillAndSheet();
    void appsSheetShowsTheSiteStore();
    void extensionStoreOpensTheLibrary();
    void libraryOpensOnceAndBackAlwaysClosesIt_data();
    void libraryOpensOnceAndBackAlwaysClosesIt();
    void tabsButtonOpensTheTabsSheet();
    void openHomeRequestsBringTheHomePage();
    void homePageBackArrowReturnsToTheStartPage();
    void launchPageComesBeforeTheHomePages_data();
    void launchPageComesBeforeTheHomePages();
    void sheetBodiesAreMadeOnFirstOpening_data();
    void sheetBodiesAreMadeOnFirstOpening();
    void pageHighlightTakesTheNewSizeAtOnce();
    void mirroredLaunchShowsTheStartPage_data();
    void mirroredLaunchShowsTheStartPage();
};

namespace {

// One of the start screen state's owners (search, lists, pill, tiles), as its view reads it.
QObject *ownerOf(QObject *state, const char *name)
{
    return state ? state->property(name).value<QObject *>() : nullptr;
}

// The audio engine over scripted players, for the start screen's now-playing pill.
struct Engine : testsupport::FakeAudioEngine {
    Engine() { startEngine(QStringLiteral("mainnav-audio")); }
    ~Engine() override { stopEngine(); }
    using FakeAudioEngine::file;
    using FakeAudioEngine::m_manager;
    using FakeAudioEngine::main;
    using FakeAudioEngine::run;
};

// The main navigation in a window, over the download queue, its notices and storage as the
// composition root installs them for the download surfaces.
struct Surfaces {
    QString root = testsupport::makeScratchDir(QStringLiteral("mainnav"));
    platform::Paths paths{root};
    platform::PrefsStore prefs;
    storage::StorageService storage{paths, prefs};
    downloads::StorageFileSaver saver{storage};
    platform::FakeNotifier notifier;
    downloads::BackgroundDownloadService notices{notifier};
    platform::HttpClient http;
    platform::FakeLauncher launcher;
    platform::UnavailableShareSheet shareSheet;
    // What the router asks of the engine's main navigation, and the one router of the download
    // surfaces, as the composition root makes them.
    navigation::NavigatorRequests navigator{nullptr};
    downloadsui::DownloadsRouter router{storage, launcher, shareSheet};
    std::unique_ptr<downloads::CentralDownloadManager> queue;
    // The site store of the apps sheet (a test that fills one attaches its own).
    accounts::SiteStoreService siteStore{&prefs};
    testsupport::QmlFileLog qmlFiles;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> mirrorHolder;
    std::unique_ptr<QObject> nav;
    QObject *stack = nullptr;

    Surfaces()
    {
        platform::PrefsStore::setInstance(&prefs);
        platform::Paths::setInstance(&paths);
        downloads::CentralDownloadManager::Services s = corvane::testsupport::queueServices();
        s.saver = saver;
        s.http = &http;
        s.notices = &notices;
        s.storage = &storage;
        s.records = &prefs;
        queue = std::make_unique<downloads::CentralDownloadManager>(s);
        downloadsui::install({.router = router, .queue = queue.get(), .notices = &notices, .navigator = navigator});
        engine.addUrlInterceptor(&qmlFiles);
        engine.addImportPath(QStringLiteral("qrc:/"));
        testsupport::attachQuietViews(engine, storage);
        downloadsui::attachDownloadsViews(engine, {.queue = *queue, .router = router});
        navigation::attachNavigatorRequests(engine, navigator);
        testsupport::attachProgramSiteIcons(engine);
        accounts::attachSiteStore(engine, {.store = siteStore});
        window.resize(900, 640);
        window.show();
    }
    ~Surfaces()
    {
        nav.reset();
        mirrorHolder.reset();
        platform::Paths::setInstance(nullptr);
        platform::PrefsStore::setInstance(nullptr);
    }
    // mirrored: laid out right to left from its first frame, as under an Arabic app window;
    // switchable: under a holder whose direction changes while running (mirror()), as the app
    // window's does when the language changes.
    bool mount(bool mirrored = false, bool switchable = false)
    {
        QQuickItem *holder = window.contentItem();
        if (mirrored || switchable) {
            QQmlComponent mirror(&engine);
            mirror.setData("import QtQuick\nItem { property bool mirrored; LayoutMirroring.enabled: mirrored; "
                           "LayoutMirroring.childrenInherit: true }",
                           QUrl(QStringLiteral("qrc:/mirror.qml")));
            mirrorHolder.reset(qobject_cast<QQuickItem *>(mirror.createWithInitialProperties({{QStringLiteral("mirrored"), mirrored}})));
            if (!mirrorHolder)
                return false;
            mirrorHolder->setParentItem(window.contentItem());
            mirrorHolder->setSize(window.size());
            holder = mirrorHolder.get();
        }
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Corvane/Navigation/qml/MainNavigation.qml")));
        nav.reset(component.beginCreate(engine.rootContext()));
        auto *item = qobject_cast<QQuickItem *>(nav.get());
        if (!item) {
            qWarning() << component.errors();
            return false;
        }
        item->setParentItem(holder);
        component.completeCreate();
        item->setSize(window.size());
        stack = item->property("stack").value<QObject *>();
        return stack != nullptr;
    }
    void mirror(bool mirrored) { mirrorHolder->setProperty("mirrored", mirrored); }
    int depth() const { return stack->property("depth").toInt(); }
    // Searches the visual tree, where delegates live.
    static QQuickItem *findIn(QQuickItem *item, const QString &name)
    {
        if (!item)
            return nullptr;
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = findIn(child, name))
                return found;
        return nullptr;
    }
    QQuickItem *find(const char *name) const
    {
        return findIn(qobject_cast<QQuickItem *>(nav.get()), QString::fromLatin1(name));
    }
};

// The start-up state as the start screen reads it.
class FakeBootstrap : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool launchOpensPage MEMBER launchOpensPage CONSTANT)
    Q_PROPERTY(bool firstLaunch MEMBER firstLaunch CONSTANT)
public:
    bool launchOpensPage = false;
    bool firstLaunch = false;
};

} // namespace

// QML makes a singleton of its own for a type it can construct, never asking the engine's table.
static_assert(!std::is_default_constructible_v<navigation::NavigatorRequests>);

// The main navigation of an engine answers the requests attached to that engine: it is ready on
// them while it is there, and what another engine's view does reaches only that engine's requests.
void MainNavigationTest::eachEngineAnswersItsOwnRequests()
{
    Surfaces s;
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    QVERIFY(!s.navigator.ready());
    QVERIFY(s.mount());
    QTRY_VERIFY(s.navigator.ready());
    navigation::NavigatorRequests other{nullptr};
    QQmlEngine second;
    second.addImportPath(QStringLiteral("qrc:/"));
    navigation::attachNavigatorRequests(second, other);
    QQmlComponent component(&second);
    component.setData("import QtQml\nimport Corvane.Navigation\nQtObject {\n"
                      "    Component.onCompleted: NavigatorRequests.ready = true\n"
                      "    Component.onDestruction: NavigatorRequests.ready = false\n}\n",
                      QUrl(QStringLiteral("qrc:/secondwindow.qml")));
    std::unique_ptr<QObject> view(component.create());
    QVERIFY2(view, qPrintable(component.errorString()));
    QVERIFY(other.ready());
    s.nav.reset();
    QTRY_VERIFY(!s.navigator.ready());
    QVERIFY(other.ready());
    view.reset();
    QVERIFY(!other.ready());
}

// A tapped download notice opens the downloads screen, also when it came before the navigation
// was there, and only one while it shows; a finished download shows the pop-up, whose folder
// button opens the downloads folder.
void MainNavigationTest::noticeTapAndFinishedDownload()
{
    Surfaces s;
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    const QString tap = QStringLiteral("{\"target\":\"downloads\",\"source\":\"download_complete\",\"title\":\"a.mp4\"}");
    emit s.notifier.activated(tap); // the navigation is not there yet: the tap waits
    QVERIFY(s.mount());
    QTRY_COMPARE(s.depth(), 2);
    QObject *page = s.stack->property("currentItem").value<QObject *>();
    QVERIFY(page && page->metaObject()->indexOfSignal("galleryRequested()") >= 0);
    emit s.notifier.activated(tap);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("carried no target")));
    emit s.notifier.activated(QStringLiteral("not json"));
    QCOMPARE(s.depth(), 2);
    QVERIFY(QMetaObject::invokeMethod(page, "closeRequested"));
    QTRY_COMPARE(s.depth(), 1);
    emit s.notifier.activated(tap);
    QTRY_COMPARE(s.depth(), 2);

    // The popup is made by the first finished download, not with the screen, nor by the complete
    // tasks that the stored records bring back at a restart.
    QVERIFY(!s.nav->findChild<QObject *>(QStringLiteral("downloadCompletePopup")));
    QVERIFY(s.qmlFiles.read(QStringLiteral("/Navigation/qml/MainNavigation.qml")));
    QVERIFY(!s.qmlFiles.read(QStringLiteral("/Downloadsui/qml/DownloadCompletePopup.qml")));
    QDir().mkpath(s.paths.videosDir());
    const QString earlier = s.paths.videosDir() + QStringLiteral("/yesterday.mp4");
    QFile old(earlier);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("video");
    old.close();
    QSignalSpy announced(&s.router, &downloadsui::DownloadsRouter::downloadCompleted);
    QJsonObject record{{QStringLiteral("id"), QStringLiteral("restored-1")},
                       {QStringLiteral("url"), QStringLiteral("http://127.0.0.1:9/yesterday.mp4")},
                       {QStringLiteral("fileName"), QStringLiteral("yesterday.mp4")},
                       {QStringLiteral("mediaType"), QStringLiteral("video")},
                       {QStringLiteral("status"), QStringLiteral("complete")},
                       {QStringLiteral("progress"), 100},
                       {QStringLiteral("savedPath"), earlier}};
    s.prefs.setString(downloads::CentralDownloadManager::recordsKey(),
                      QString::fromUtf8(QJsonDocument(QJsonArray{record}).toJson(QJsonDocument::Compact)));
    s.queue->restore();
    QTRY_VERIFY(s.queue->taskById(QStringLiteral("restored-1")).has_value());
    const QString saved = s.paths.videosDir() + QStringLiteral("/finished.mp4");
    QFile file(saved);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("video");
    file.close();
    const QString id = s.queue->trackExternalDownload(QStringLiteral("finished.mp4"), QStringLiteral("video"));
    s.queue->updateTrackedTask(id, 100, downloads::DownloadStatus::Complete, saved);
    QObject *popup = nullptr;
    QTRY_VERIFY((popup = s.nav->findChild<QObject *>(QStringLiteral("downloadCompletePopup")))
                && popup->property("opened").toBool());
    QCOMPARE(popup->property("message").toString(), QStringLiteral("Download completed! View in Downloads?"));
    // Only the download that just finished announced itself.
    QCOMPARE(announced.size(), 1);
    QCOMPARE(announced.first().first().toString(), saved);
    // The bar names the file that was saved.
    QQuickItem *name = Surfaces::findIn(popup->property("contentItem").value<QQuickItem *>(), QStringLiteral("fileNameText"));
    QVERIFY(name && name->isVisible());
    QCOMPARE(name->property("text").toString(), QStringLiteral("finished.mp4"));
    QVERIFY(popup->property("hasFile").toBool());
    // Its buttons read on its dark fill (as drawn): at 4.5:1, the light theme's text colour
    // around it notwithstanding.
    QQuickItem *share = Surfaces::findIn(popup->property("contentItem").value<QQuickItem *>(), QStringLiteral("shareButton"));
    QVERIFY(share);
    QTRY_VERIFY(share->isVisible() && share->width() > 0);
    {
        const QImage shot = s.window.grabWindow();
        const QRect rect = testsupport::shotRect(share, shot);
        const QRgb ground = testsupport::mostCommonColour(shot, rect);
        double best = 1;
        for (const QRgb colour : testsupport::colourCounts(shot, rect).keys())
            best = std::max(best, testsupport::contrast(colour, ground));
        QVERIFY2(best >= 4.5, qPrintable(QStringLiteral("%1 on %2").arg(best).arg(QColor(ground).name())));
    }
    QVERIFY(QMetaObject::invokeMethod(popup, "folderRequested"));
    QCOMPARE(s.launcher.launched, QList<QUrl>{QUrl::fromLocalFile(s.storage.baseFolder())});

    // A plain audio file through the queue is a download like any other: nothing was extracted.
    QVERIFY(QMetaObject::invokeMethod(popup, "close"));
    QTRY_VERIFY(!popup->property("opened").toBool());
    const QString song = s.paths.videosDir() + QStringLiteral("/song.mp3");
    QFile audio(song);
    QVERIFY(audio.open(QIODevice::WriteOnly));
    audio.write("ID3");
    audio.close();
    const QString songId = s.queue->trackExternalDownload(QStringLiteral("song.mp3"), QStringLiteral("audio"));
    s.queue->updateTrackedTask(songId, 100, downloads::DownloadStatus::Complete, song);
    QTRY_VERIFY(popup->property("opened").toBool());
    QCOMPARE(announced.size(), 2);
    QCOMPARE(popup->property("message").toString(), QStringLiteral("Download completed! View in Downloads?"));

    // A name written with a direction override ("clip" U+202E "4pm.exe" reads as "clipexe.mp4")
    // is shown in the order it was written.
    QVERIFY(QMetaObject::invokeMethod(popup, "close"));
    QTRY_VERIFY(!popup->property("opened").toBool());
    const QString disguised = s.paths.videosDir() + QStringLiteral("/clip\u202E4pm.exe");
    QFile fake(disguised);
    QVERIFY(fake.open(QIODevice::WriteOnly));
    fake.close();
    const QString fakeId = s.queue->trackExternalDownload(QStringLiteral("clip\u202E4pm.exe"), QStringLiteral("video"));
    s.queue->updateTrackedTask(fakeId, 100, downloads::DownloadStatus::Complete, disguised);
    QTRY_COMPARE(popup->property("filePath").toString(), disguised);
    QCOMPARE(name->property("text").toString(), QStringLiteral("clip4pm.exe"));
}

void MainNavigationTest::downloadsScreenOpensAndLeads()
{
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir root;
    platform::Paths paths(root.path());
    platform::PrefsStore prefs;
    platform::PrefsStore::setInstance(&prefs);
    // The screen's storage, over these preferences: it goes before them, and the listing it starts
    // on a worker stores nothing once it has gone.
    storage::StorageService storage{paths, prefs};
    const auto restore = qScopeGuard([] { platform::PrefsStore::setInstance(nullptr); });
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    testsupport::attachProgramSiteIcons(engine);
    testsupport::attachQuietViews(engine, storage);
    QQuickWindow window;
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The navigation opens the downloads screen by the route the downloads screens register (here
    // for this case only: a later case installs the downloads screens themselves).
    platform::AppNavigator::instance().registerRoute(platform::Routes::downloads, downloadsui::Pages::downloadsPage());
    const auto withdraw = qScopeGuard([] { platform::AppNavigator::instance().withdrawRoute(platform::Routes::downloads); });
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Corvane/Navigation/qml/MainNavigation.qml")));
    std::unique_ptr<QObject> object(component.create());
    if (!object)
        qWarning() << component.errors();
    auto *nav = qobject_cast<QQuickItem *>(object.get());
    QVERIFY(nav);
    nav->setParentItem(window.contentItem());
    nav->setSize(QSizeF(800, 600));
    auto *stack = nav->property("stack").value<QObject *>();
    QVERIFY(stack);
    QVERIFY(QMetaObject::invokeMethod(nav, "openDownloads"));
    QTRY_COMPARE(stack->property("depth").toInt(), 2);
    QObject *page = stack->property("currentItem").value<QObject *>();
    QVERIFY(page && page->metaObject()->indexOfSignal("galleryRequested()") >= 0);

    QSignalSpy pushes(&platform::AppNavigator::instance(), &platform::AppNavigator::pushRequested);
    QVERIFY(QMetaObject::invokeMethod(page, "galleryRequested"));
    QCOMPARE(pushes.size(), 1);
    QCOMPARE(pushes.at(0).at(0).toString(), QStringLiteral("qrc:/Corvane/Storage/qml/GalleryPage.qml"));
    QVERIFY(QMetaObject::invokeMethod(page, "imageViewerRequested", Q_ARG(QString, QStringLiteral("/x/a.jpg"))));
    QCOMPARE(pushes.size(), 2);
    QCOMPARE(pushes.at(1).at(1).toMap().value(QStringLiteral("filePath")).toString(), QStringLiteral("/x/a.jpg"));

    QVERIFY(QMetaObject::invokeMethod(page, "closeRequested"));
    QTRY_COMPARE(stack->property("depth").toInt(), 1);
}

// The three pages are the home page, the start page and the browser placeholder; the grid has six
// columns at 900 px; the dots follow the page position; a pull past the top asks for the More sheet.
void MainNavigationTest::pagesAndTheStartPageLayout()
{
    Surfaces s;
    QVERIFY(s.mount());
    QVERIFY(s.find("homePage"));
    QVERIFY(s.find("startPage"));
    QVERIFY(s.find("browserLaunchPlaceholder"));
    QQuickItem *flow = s.find("shortcutsFlow");
    QVERIFY(flow);
    QCOMPARE(flow->property("columns").toInt(), 6);
    QTRY_COMPARE(flow->childItems().size() > 0, true);
    QList<QQuickItem *> tiles;
    for (QQuickItem *child : flow->childItems())
        if (child->objectName() == QLatin1StringView("shortcutTile"))
            tiles.append(child);
    QCOMPARE(tiles.size(), 12);

    // Midway between the home page and the start page the first two dots are equal.
    QObject *root = s.nav.get();
    QTRY_COMPARE(root->property("pagePosition").toDouble(), 1.0);
    QQuickItem *dots = s.find("pageDots");
    QVERIFY(dots);
    QCOMPARE(dots->property("position").toDouble(), 1.0);
    dots->setProperty("position", 0.5);
    const auto dotSize = [dots](int i) {
        QQuickItem *dot = Surfaces::findIn(dots, QStringLiteral("pageDot%1").arg(i));
        QQuickItem *circle = Surfaces::findIn(dot, QStringLiteral("dotCircle"));
        return circle ? circle->property("width").toDouble() : -1.0;
    };
    QTRY_COMPARE(dotSize(0), 12.0);
    QTRY_COMPARE(dotSize(1), 12.0);
    QTRY_COMPARE(dotSize(2), 10.0);
    dots->setProperty("position", 1.0);
    QTRY_COMPARE(dotSize(1), 14.0);
    QTRY_COMPARE(dotSize(0), 10.0);

    // A pull of more than 20 px beyond the top of the body.
    QObject *state = root->property("state").value<QObject *>();
    QSignalSpy more(state, SIGNAL(moreSheetRequested()));
    QQuickItem *body = s.find("startBody");
    QVERIFY(body);
    body->setProperty("contentY", -15.0);
    QCOMPARE(more.size(), 0);
    body->setProperty("contentY", -25.0);
    QCOMPARE(more.size(), 1);

    // Edit mode closes the grid with the add tile, which opens the sheet that stores a shortcut once.
    QQuickItem *addTile = s.find("addShortcutTile");
    QVERIFY(!addTile->isVisible());
    ownerOf(state, "tiles")->setProperty("editing", true);
    QTRY_VERIFY(addTile->isVisible());
    QMetaObject::invokeMethod(state, "showAddShortcutSheet");
    QObject *sheet = root->findChild<QObject *>(QStringLiteral("addShortcutSheet"));
    QVERIFY(sheet);
    QTRY_VERIFY(sheet->property("opened").toBool());
    auto *content = sheet->property("contentItem").value<QQuickItem *>();
    Surfaces::findIn(content, QStringLiteral("shortcutUrlField"))->setProperty("text", QStringLiteral("example.test"));
    // The typed text is offered as a site, and a web search for it.
    QQuickItem *resultRow = Surfaces::findIn(content, QStringLiteral("addShortcutResultRow"));
    QVERIFY(resultRow);
    QTRY_VERIFY(resultRow->isVisible());
    QCOMPARE(resultRow->property("title").toString(), QStringLiteral("example.test"));
    QVERIFY(Surfaces::findIn(content, QStringLiteral("addShortcutSearchRow"))->isVisible());
    // This window draws no frames of its own: a grab lays the sheet out.
    s.window.grabWindow();
    // An on-screen keyboard's inset goes below the rows, on top of the sheet's own height.
    const double height = sheet->property("height").toDouble();
    sheet->setProperty("keyboardInset", 200.0);
    QCOMPARE(sheet->property("height").toDouble(), height + 200);
    QCOMPARE(sheet->property("bottomPadding").toDouble(), 220.0);
    sheet->setProperty("keyboardInset", 0.0);
    QCOMPARE(sheet->property("height").toDouble(), height);
    // Dragging the rows takes the focus off the field, which puts a keyboard away.
    QQuickItem *field = Surfaces::findIn(content, QStringLiteral("shortcutUrlField"));
    QTRY_VERIFY(field->hasActiveFocus());
    QQuickItem *rows = Surfaces::findIn(content, QStringLiteral("addShortcutRows"));
    QVERIFY(rows);
    const QPoint from = rows->mapToScene(QPointF(rows->width() / 2, 30)).toPoint();
    QTest::mousePress(&s.window, Qt::LeftButton, {}, from);
    for (int dy = 8; dy <= 80; dy += 8)
        QTest::mouseMove(&s.window, from + QPoint(0, dy), 16);
    QTest::mouseRelease(&s.window, Qt::LeftButton, {}, from + QPoint(0, 80));
    QTRY_VERIFY(!field->hasActiveFocus());
    QMetaObject::invokeMethod(sheet, "submit");
    QTRY_VERIFY(!sheet->property("visible").toBool());
    const QVariantList shortcuts = ownerOf(state, "tiles")->property("rows").toList();
    QCOMPARE(shortcuts.size(), 13);
    QCOMPARE(shortcuts.last().toMap().value(QStringLiteral("url")).toString(), QStringLiteral("https://example.test"));
    QTRY_COMPARE(flow->childItems().size() > 13, true);
}

// Choosing a background makes the scaffold transparent and shows the layer, at once.
void MainNavigationTest::backgroundShowsWithoutRestart()
{
    Surfaces s;
    home::HomeBackgroundNotifier::Services services{.http = &s.http};
    services.prefs = &s.prefs;
    services.documentsDir = s.root;
    home::HomeBackgroundNotifier background(services);
    home::HomeBackgroundOffer::instance().offer(&background);
    QVERIFY(s.mount());
    QQuickItem *canvas = s.find("mainNavCanvas");
    QVERIFY(canvas);
    QVERIFY(s.find("navBgLayer"));
    QVERIFY(canvas->property("color").value<QColor>().alpha() == 255);
    QVERIFY(!s.find("navBgLayer")->isVisible());
    QVERIFY(!s.find("backgroundMediaLayer"));

    background.applySolid(home::bgThemeById(QStringLiteral("sol_midnight")), true, true);
    QTRY_COMPARE(canvas->property("color").value<QColor>().alpha(), 0);
    QTRY_VERIFY(s.find("navBgLayer")->isVisible());
    QTRY_VERIFY(s.find("backgroundMediaLayer"));
    // The blur exists only while the entry asks for one, over the layer's pictures, at twice the
    // entry's strength.
    QVERIFY(!s.find("navBgBlur"));
    background.setBlur(6);
    QPointer<QQuickItem> blur;
    QTRY_VERIFY((blur = s.find("navBgBlur")));
    QCOMPARE(blur->property("radius").toDouble(), 12.0);
    auto *blurred = blur->property("source").value<QQuickItem *>();
    QVERIFY(blurred && Surfaces::findIn(blurred, QStringLiteral("backgroundMediaLayer")));
    background.setBlur(9);
    QTRY_COMPARE(blur->property("radius").toDouble(), 18.0);
    background.setBlur(0);
    QTRY_VERIFY(!blur);
    // The home page's search field frosts the part of that layer behind it, wherever the pages are.
    QQuickItem *frost = s.find("homeSearchFrost");
    QQuickItem *behind = s.find("homeSearchBehind");
    QVERIFY(frost && behind);
    QTRY_VERIFY(frost->isVisible());
    QCOMPARE(behind->property("sourceItem").value<QQuickItem *>(), s.find("navBgLayer"));
    QPointer<QQuickItem> frosted = s.find("homeSearchFrosted");
    QVERIFY(frosted);
    QCOMPARE(frosted->property("source").value<QQuickItem *>(), behind);
    const auto frostAt = [&] { return frost->mapToItem(s.find("navBgLayer"), QPointF(0, 0)); };
    // This window draws no frames of its own: grabs lay the pages out.
    s.window.grabWindow();
    QVERIFY(frostAt().x() < 0); // the home page lies left of the start page
    QTRY_COMPARE(behind->property("sourceRect").toRectF(), QRectF(frostAt(), frost->size()));
    s.find("mainNavPages")->setProperty("currentIndex", 0);
    QTRY_VERIFY((s.window.grabWindow(), frostAt().x() > 0));
    QTRY_COMPARE(behind->property("sourceRect").toRectF(), QRectF(frostAt(), frost->size()));

    background.resetToDefault();
    QTRY_COMPARE(canvas->property("color").value<QColor>().alpha(), 255);
    QTRY_VERIFY(!s.find("navBgLayer")->isVisible());
    QTRY_VERIFY(!s.find("backgroundMediaLayer"));
    QTRY_VERIFY(!frosted);
    home::HomeBackgroundOffer::instance().offer(nullptr);
}

// Once an item is loaded the home pill shows over the start screen on its anchor slot; the screen
// beside it stays usable, a tap on it opens the player on the playback, and closing it hides it
// and its slot while the audio plays on.
void MainNavigationTest::homePillOverTheNavigation()
{
    // The wide player this test opens looks up lyrics: a closed port on this machine.
    platform::ServiceHosts::instance().setBaseUrl(QStringLiteral("lrclib"), QUrl(QStringLiteral("http://127.0.0.1:9")));
    library::MiniPlayerLink::instance().setMainNavDismissed(false);
    Engine audio;
    Surfaces s;
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    QVERIFY(s.mount());
    auto *navItem = qobject_cast<QQuickItem *>(s.nav.get());
    QQuickItem *slot = s.find("miniPlayer");
    QVERIFY(slot);
    QCOMPARE(slot->height(), 0.0); // nothing loaded: no room reserved
    QVERIFY(!s.find("homeAudioPill")->isVisible());

    const QStringList files{audio.file(QStringLiteral("Alpha - One.mp3")), audio.file(QStringLiteral("b.mp3"))};
    audio.m_manager->runner().playPlaylist(files, 0);
    audio.run(0);
    QTRY_COMPARE(slot->height(), 96.0);
    QQuickItem *pill = nullptr;
    QTRY_VERIFY((pill = s.find("homeAudioPill")) && pill->isVisible() && pill->width() > 0);
    QCOMPARE(testsupport::findItem(pill, QStringLiteral("pillTitle"))->property("text").toString(), QStringLiteral("Alpha One"));
    // Its bottom edge 8 px above the slot's bottom, centred on it.
    const QPointF slotBottom = slot->mapToItem(navItem, QPointF(slot->width() / 2, slot->height()));
    const QPointF pillBottom = pill->mapToItem(navItem, QPointF(pill->width() / 2, pill->height()));
    QTRY_COMPARE(pillBottom.y(), slotBottom.y() - 8);
    QCOMPARE(pillBottom.x(), slotBottom.x());

    // The layer lets a click outside the pill through to the screen below.
    QObject *moreSheet = nullptr;
    testsupport::click(&s.window, s.find("moreButton"));
    QTRY_VERIFY((moreSheet = s.nav->findChild<QObject *>(QStringLiteral("moreSheet"))) && moreSheet->property("opened").toBool());
    QMetaObject::invokeMethod(moreSheet, "close");
    QTRY_VERIFY(!moreSheet->property("visible").toBool());

    // The pill's layer lies over the start page and moves with it.
    QQuickItem *startPage = s.find("startPage");
    QVERIFY(startPage);
    QVERIFY(startPage->isAncestorOf(pill));

    // The bottom layout: dots, suggestions, the slot, then the search bar panel; the pill follows
    // the slot there. One letter gives a suggestion row and asks no service.
    QObject *state = s.nav->property("state").value<QObject *>();
    navigation::NavigationPrefs::instance().setBottomNav(true);
    QTRY_VERIFY(ownerOf(state, "lists")->property("bottomLayout").toBool());
    ownerOf(state, "search")->setProperty("text", QStringLiteral("a"));
    QQuickItem *panel = s.find("bottomSearchPanel");
    QQuickItem *strip = s.find("bottomSuggestions");
    QVERIFY(panel && strip);
    QTRY_VERIFY(strip->height() > 0 && panel->isVisible());
    const auto topOf = [&](QQuickItem *item) { return item->mapToItem(startPage, QPointF(0, 0)).y(); };
    const auto bottomOf = [&](QQuickItem *item) { return item->mapToItem(startPage, QPointF(0, item->height())).y(); };
    QTRY_COMPARE(bottomOf(slot), topOf(panel));
    QCOMPARE(bottomOf(strip), topOf(slot));
    QVERIFY(bottomOf(s.find("pageDots")) <= topOf(strip));
    QCOMPARE(slot->height(), 96.0);
    QTRY_COMPARE(pill->mapToItem(startPage, QPointF(0, pill->height())).y(), bottomOf(slot) - 8);
    ownerOf(state, "search")->setProperty("text", QString());
    navigation::NavigationPrefs::instance().setBottomNav(false);
    QTRY_VERIFY(!ownerOf(state, "lists")->property("bottomLayout").toBool());

    platform::AppNavigator::instance().registerRoute(platform::Routes::audioPlayer, QUrl(QStringLiteral("qrc:/player.qml")));
    QSignalSpy pushes(&platform::AppNavigator::instance(), &platform::AppNavigator::pushRequested);
    audio.main().clearCalls();
    testsupport::click(&s.window, testsupport::findItem(pill, QStringLiteral("pillTitles")));
    QTRY_COMPARE(pushes.size(), 1);
    const QVariantMap props = pushes.at(0).at(1).toMap();
    QCOMPARE(props.value(QStringLiteral("file")).toString(), files.at(0));
    QCOMPARE(props.value(QStringLiteral("playlist")).toStringList(), files);
    QCOMPARE(props.value(QStringLiteral("initialIndex")).toInt(), 0);
    QCOMPARE(audio.main().calls(), QStringList());

    testsupport::click(&s.window, testsupport::findItem(pill, QStringLiteral("pillClose")));
    QTRY_VERIFY(!pill->isVisible());
    QTRY_COMPARE(slot->height(), 0.0);
    QVERIFY(audio.m_manager->playing());
    library::MiniPlayerLink::instance().setMainNavDismissed(false);
}

// The search row sits on the start page; focus opens the overlay with the recent rows; the history
// sheet opens from its internal page and from a browser page's history command alike.
// The search field's web suggestions go out through the HTTP client of its engine's desktop
// layers, the one the program hands its views, and through no other client of the process.
void MainNavigationTest::searchSuggestionsGoThroughTheDesktopsClient()
{
    Surfaces s;
    testsupport::ScriptedHttpServer server;
    QVERIFY(server.listen());
    server.setHandler([](const testsupport::RecordedRequest &) -> std::optional<testsupport::ScriptedResponse> {
        return testsupport::ScriptedResponse::ok(R"(["cat",["cats"]])", "application/json");
    });
    navigation::SearchSuggestions::registerServiceHosts();
    const auto restore = qScopeGuard([] { platform::ServiceHosts::instance().clear(); });
    for (const QLatin1StringView service :
         {navigation::SearchSuggestions::googleSuggest, navigation::SearchSuggestions::bingSuggest,
          navigation::SearchSuggestions::duckDuckGoSuggest, navigation::SearchSuggestions::braveSuggest,
          navigation::SearchSuggestions::ecosiaSuggest, navigation::SearchSuggestions::yahooSuggest,
          navigation::SearchSuggestions::startpageSuggest, navigation::SearchSuggestions::baiduSuggest})
        platform::ServiceHosts::instance().setBaseUrl(QString(service), server.url("/"));
    QVERIFY(s.mount());
    QObject *state = s.nav->property("state").value<QObject *>();
    QSignalSpy answered(testsupport::quietDesktop().http.networkAccessManager(), &QNetworkAccessManager::finished);
    QSignalSpy elsewhere(s.http.networkAccessManager(), &QNetworkAccessManager::finished);
    ownerOf(state, "search")->setProperty("text", QStringLiteral("cat"));
    QTRY_COMPARE(server.requests().size(), 1);
    QTRY_COMPARE(answered.count(), 1);
    QCOMPARE(elsewhere.count(), 0);
}

void MainNavigationTest::searchRowAndLibrarySheets()
{
    Surfaces s;
    s.prefs.setString(QStringLiteral("history"),
                      QString::fromUtf8(R"([{"url":"https://a.test/","title":"A page","timestamp":"2026-12-01T10:00:00"}])"));
    QVERIFY(s.mount());
    QObject *state = s.nav->property("state").value<QObject *>();
    QVERIFY(s.find("searchBarRow"));
    QQuickItem *overlay = s.find("searchOverlay");
    QVERIFY(overlay && !overlay->isVisible());
    QQuickItem *field = s.find("searchField");
    QVERIFY(field);
    field->forceActiveFocus(Qt::MouseFocusReason); // as a press in it gives it
    QTRY_VERIFY(overlay->isVisible());
    QTRY_VERIFY(Surfaces::findIn(overlay, QStringLiteral("suggestionsSeeAll")));
    QTRY_VERIFY(Surfaces::findIn(overlay, QStringLiteral("suggestionRow")));
    // A tapped row opens its page and ends the search.
    QSignalSpy opened(state, SIGNAL(browserRequested(QString, bool, bool)));
    QMetaObject::invokeMethod(ownerOf(state, "search"), "tapSuggestionRow", Q_ARG(QString, QStringLiteral("https://a.test/")), Q_ARG(bool, false));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().first().toString(), QStringLiteral("https://a.test/"));
    QTRY_VERIFY(!overlay->isVisible());
    QVERIFY(!field->hasActiveFocus());

    QObject *sheet = nullptr;
    QMetaObject::invokeMethod(state, "handleNavUrl", Q_ARG(QString, QStringLiteral("corvane://history")));
    QTRY_VERIFY((sheet = s.nav->findChild<QObject *>(QStringLiteral("historySheet"))) && sheet->property("opened").toBool());
    auto *content = sheet->property("contentItem").value<QQuickItem *>();
    QTRY_VERIFY(Surfaces::findIn(content, QStringLiteral("historyRow")));
    QMetaObject::invokeMethod(sheet, "close");
    QTRY_VERIFY(!sheet->property("visible").toBool());
    platform::DesktopCameraPermission camera{testsupport::quietDesktop().launcher};
    desktop::DesktopCommands commands;
    app::chromeNeighbours(camera, testsupport::quietDesktop().shareSheet, testsupport::quietDesktop().http, commands, testsupport::quietShare()).showHistory(nullptr);
    QTRY_VERIFY(sheet->property("opened").toBool());
    QMetaObject::invokeMethod(sheet, "close");
    QTRY_VERIFY(!sheet->property("visible").toBool());

    QObject *bookmarks = nullptr;
    app::chromeNeighbours(camera, testsupport::quietDesktop().shareSheet, testsupport::quietDesktop().http, commands, testsupport::quietShare()).showBookmarks(nullptr);
    QTRY_VERIFY((bookmarks = s.nav->findChild<QObject *>(QStringLiteral("bookmarksSheet"))) && bookmarks->property("opened").toBool());
}

// The More button opens the More sheet (no downloads button of its own on the start screen any
// more); Downloads opens the downloads screen; a media link in the field shows the save-media card;
// the bottom-bar switch moves the search bar and closes the sheet; "Cancel" in the quit dialog
// changes nothing, "Quit now" quits.
void MainNavigationTest::moreSheetLeadsToTheScreens()
{
    Surfaces s;
    int exits = 0;
    browser::BrowsingLibrary library(s.prefs);
    navigation::MainNavNeighbours neighbours = testsupport::quietMainNavNeighbours(library);
    neighbours.exitApp = [&exits] { ++exits; };
    navigation::MainNavNeighbours::install(neighbours);
    QVERIFY(s.mount());
    QVERIFY(!s.find("downloadsButton"));
    QObject *state = s.nav->property("state").value<QObject *>();
    QObject *sheet = nullptr;
    auto *more = qobject_cast<QQuickItem *>(s.find("moreButton"));
    QVERIFY(more);
    QMetaObject::invokeMethod(more, "clicked");
    QTRY_VERIFY((sheet = s.nav->findChild<QObject *>(QStringLiteral("moreSheet"))) && sheet->property("opened").toBool());
    auto *content = sheet->property("contentItem").value<QQuickItem *>();
    QQuickItem *saveMedia = Surfaces::findIn(content, QStringLiteral("moreSaveMedia"));
    QVERIFY(saveMedia && !saveMedia->isVisible());
    QMetaObject::invokeMethod(Surfaces::findIn(content, QStringLiteral("moreDownloads")), "clicked");
    QTRY_COMPARE(s.depth(), 2);
    // The downloads screen loads the saved files; the storage must not go before that ends.
    QTRY_VERIFY(s.storage.isReady());
    QTRY_VERIFY(!sheet->property("visible").toBool());
    QVERIFY(QMetaObject::invokeMethod(s.stack->property("currentItem").value<QObject *>(), "closeRequested"));
    QTRY_COMPARE(s.depth(), 1);

    const QString link = QStringLiteral("https://www.instagram.com/p/abcdefghijklmnopqrstu/");
    ownerOf(state, "search")->setProperty("text", link);
    QMetaObject::invokeMethod(state, "showMoreSheet");
    QTRY_VERIFY(sheet->property("opened").toBool());
    QTRY_VERIFY(saveMedia->isVisible());
    QCOMPARE(Surfaces::findIn(content, QStringLiteral("moreSaveMediaQuery"))->property("text").toString(),
             link.left(40) + QStringLiteral("…"));

    QObject *bar = Surfaces::findIn(content, QStringLiteral("moreBottomBar"));
    QVERIFY(bar);
    bar->setProperty("checked", true);
    QMetaObject::invokeMethod(bar, "toggled");
    QTRY_VERIFY(!sheet->property("visible").toBool());
    QVERIFY(ownerOf(state, "lists")->property("bottomLayout").toBool());
    QCOMPARE(s.prefs.getBool(QStringLiteral("bottom_navigation_enabled")), std::optional<bool>(true));
    QTRY_VERIFY(s.find("bottomSearchPanel")->isVisible());

    QObject *dialog = nullptr;
    QMetaObject::invokeMethod(state, "confirmFullExit");
    QTRY_VERIFY((dialog = s.nav->findChild<QObject *>(QStringLiteral("quitDialog"))) && dialog->property("opened").toBool());
    QMetaObject::invokeMethod(dialog, "answer", Q_ARG(QVariant, false));
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QCOMPARE(exits, 0);
    QMetaObject::invokeMethod(state, "confirmFullExit");
    QTRY_VERIFY(dialog->property("opened").toBool());
    QMetaObject::invokeMethod(dialog, "answer", Q_ARG(QVariant, true));
    QCOMPARE(exits, 1);
    navigation::MainNavNeighbours::uninstall();
    navigation::NavigationPrefs::instance().setBottomNav(false);
}

// The start screen's neighbours as the composition root makes them, reached as a person reaches
// them: the More sheet's audio library and save-media card open the audio library and the quick
// downloader on the typed link, and the assistant's host bridge opens the history sheet of this
// start screen.
enum class Neighbour { AudioLibrary,
                       MediaSaver,
                       HostBridge };

void MainNavigationTest::neighboursOpenWhatTheirOwnersOpen_data()
{
    QTest::addColumn<Neighbour>("neighbour");
    QTest::newRow("audio library") << Neighbour::AudioLibrary;
    QTest::newRow("media saver") << Neighbour::MediaSaver;
    QTest::newRow("assistant's host bridge") << Neighbour::HostBridge;
}

void MainNavigationTest::neighboursOpenWhatTheirOwnersOpen()
{
    QFETCH(Neighbour, neighbour);
    Surfaces s;
    browser::BrowsingLibrary library(s.prefs);
    assistant::OsselHostBridge bridge;
    navigation::MainNavNeighbours::install(app::mainNavNeighbours(library, app::homeScreens(s.router, nullptr), *s.queue, testsupport::quietDesktop().shareSheet, bridge, testsupport::quietShare()));
    // The start screen ends (and leaves the host bridge) while its table is still there.
    auto uninstall = qScopeGuard([&s] {
        s.nav.reset();
        navigation::MainNavNeighbours::uninstall();
    });
    platform::AppNavigator &navigator = platform::AppNavigator::instance();
    const QUrl quickPage(QStringLiteral("qrc:/test/QuickDownloadPage.qml"));
    navigator.registerRoute(QString(platform::Routes::quickDownload), quickPage);
    QList<QUrl> pushed;
    QList<QVariantMap> properties;
    QObject context;
    connect(&navigator, &platform::AppNavigator::pushRequested, &context, [&](const QVariant &page, const QVariantMap &props) {
        pushed.append(page.toUrl());
        properties.append(props);
    });
    QVERIFY(s.mount());
    QObject *state = s.nav->property("state").value<QObject *>();
    const QString link = QStringLiteral("https://www.instagram.com/p/abcdefghijklmnopqrstu/");
    if (neighbour == Neighbour::HostBridge) {
        QVERIFY(bridge.showHistory());
        QObject *sheet = nullptr;
        QTRY_VERIFY((sheet = s.nav->findChild<QObject *>(QStringLiteral("historySheet"))) && sheet->property("opened").toBool());
        QVERIFY(pushed.isEmpty());
        return;
    }
    if (neighbour == Neighbour::MediaSaver)
        ownerOf(state, "search")->setProperty("text", link);
    QMetaObject::invokeMethod(state, "showMoreSheet");
    QObject *sheet = nullptr;
    QTRY_VERIFY((sheet = s.nav->findChild<QObject *>(QStringLiteral("moreSheet"))) && sheet->property("opened").toBool());
    auto *content = sheet->property("contentItem").value<QQuickItem *>();
    QQuickItem *button = Surfaces::findIn(content, neighbour == Neighbour::AudioLibrary ? QStringLiteral("moreAudio") : QStringLiteral("moreSaveMedia"));
    QTRY_VERIFY(button && button->isVisible() && testsupport::still(button));
    testsupport::click(&s.window, button);
    QTRY_COMPARE(pushed.size(), 1);
    QCOMPARE(pushed.first(), neighbour == Neighbour::AudioLibrary ? library::audioLibraryPage() : quickPage);
    if (neighbour == Neighbour::MediaSaver)
        QCOMPARE(properties.first().value(QStringLiteral("url")).toString(), link);
}

// The More sheet's "Saved" button closes the sheet and opens the saved links above the start
// screen, with no link offered; their back button returns to the start screen.
void MainNavigationTest::moreSheetOpensTheSavedLinks()
{
    Surfaces s;
    QVERIFY(s.mount());
    QObject *state = s.nav->property("state").value<QObject *>();
    QObject *sheet = nullptr;
    QMetaObject::invokeMethod(state, "showMoreSheet");
    QTRY_VERIFY((sheet = s.nav->findChild<QObject *>(QStringLiteral("moreSheet"))) && sheet->property("opened").toBool());
    auto *content = sheet->property("contentItem").value<QQuickItem *>();
    QQuickItem *saved = Surfaces::findIn(content, QStringLiteral("moreSaved"));
    QVERIFY(saved);
    QMetaObject::invokeMethod(saved, "clicked");
    QTRY_COMPARE(s.depth(), 2);
    QObject *page = s.stack->property("currentItem").value<QObject *>();
    QCOMPARE(page->objectName(), QStringLiteral("linkStoragePage"));
    QCOMPARE(page->property("initialUrl").toString(), QString());
    QTRY_VERIFY(!sheet->property("visible").toBool());
    QVERIFY(QMetaObject::invokeMethod(page, "closeRequested"));
    QTRY_COMPARE(s.depth(), 1);
}

// The saved links opened for the home page: a link the quick downloader serves goes to the one the
// composition root installed (another goes nowhere), and a link opened in the browser closes the
// screen and asks this navigation for a new tab of it.
void MainNavigationTest::savedLinksLeaveForTheBrowserAndTheQuickDownloader()
{
    testsupport::failOnComponentWarnings();
    Surfaces s;
    QStringList quick;
    s.router.setQuickDownloader([&quick](const QString &url) { quick << url; });
    QVERIFY(s.mount());
    QObject *state = s.nav->property("state").value<QObject *>();
    s.router.openLinkStorage();
    QTRY_COMPARE(s.depth(), 2);
    QObject *page = s.stack->property("currentItem").value<QObject *>();
    QCOMPARE(page->objectName(), QStringLiteral("linkStoragePage"));
    auto *links = page->property("pageState").value<downloadsui::LinkStoragePageState *>();
    QVERIFY(links);
    links->openInQuickDownloader(QStringLiteral("https://example.org/page"));
    links->openInQuickDownloader(QStringLiteral("https://www.youtube.com/watch?v=abc"));
    QCOMPARE(quick, QStringList{QStringLiteral("https://www.youtube.com/watch?v=abc")});
    QCOMPARE(s.depth(), 2);

    QSignalSpy opened(state, SIGNAL(browserRequested(QString, bool, bool)));
    links->openInBrowser(QStringLiteral("https://example.org/a"));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().at(0).toString(), QStringLiteral("https://example.org/a"));
    QCOMPARE(opened.first().at(1).toBool(), false);
    QCOMPARE(opened.first().at(2).toBool(), true);
    QTRY_COMPARE(s.depth(), 1);
}

// A copied video link shows the pill on the start page shortly after the start; its open button
// leads to the link sheet, whose browser row opens the link.
void MainNavigationTest::copiedLinkPillAndSheet()
{
    Surfaces s;
    platform::FakeClipboard clipboard;
    // The start screen QML makes looks at its engine's clipboard.
    testsupport::attachQuietDesktop(s.engine, {.clipboard = &clipboard});
    clipboard.setText(QStringLiteral("https://youtu.be/abc"));
    QVERIFY(s.mount());
    QObject *state = s.nav->property("state").value<QObject *>();
    QQuickItem *pill = s.find("clipboardPill");
    QVERIFY(pill);
    QTRY_VERIFY(pill->isVisible());
    QVERIFY(Surfaces::findIn(pill, QStringLiteral("clipboardPillTitle"))->property("text").toString().endsWith(QStringLiteral("YouTube")));
    QMetaObject::invokeMethod(Surfaces::findIn(pill, QStringLiteral("clipboardPillOpen")), "clicked");
    QTRY_VERIFY(!pill->isVisible());
    QObject *sheet = nullptr;
    QTRY_VERIFY((sheet = s.nav->findChild<QObject *>(QStringLiteral("linkActionSheet"))) && sheet->property("opened").toBool());
    auto *content = sheet->property("contentItem").value<QQuickItem *>();
    QCOMPARE(Surfaces::findIn(content, QStringLiteral("linkSheetLabel"))->property("text").toString(), QStringLiteral("YouTube"));
    QSignalSpy opened(state, SIGNAL(browserRequested(QString, bool, bool)));
    QMetaObject::invokeMethod(Surfaces::findIn(content, QStringLiteral("linkSheetBrowser")), "clicked");
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().first().toString(), QStringLiteral("https://youtu.be/abc"));
    QTRY_VERIFY(!sheet->property("visible").toBool());
}

// The apps button opens the apps sheet over the stored shortcuts read again; the sheet shows the
// user's site store without the home-screen services' sites, and a tapped site closes it and opens
// in the browser.
void MainNavigationTest::appsSheetShowsTheSiteStore()
{
    Surfaces s;
    s.prefs.setString(accounts::SiteStoreService::storeKey,
                      QString::fromUtf8(R"([{"id":"cat_1","name":"News","sites":[{"url":"https://youtube.com/","title":"Tube"},)"
                                        R"({"url":"https://news.example/","title":"Daily"}]}])"));
    accounts::SiteStoreService store(&s.prefs);
    accounts::attachSiteStore(s.engine, {.store = store});
    // The apps sheet places the site store's section by the route the accounts install registers.
    platform::AppNavigator::instance().registerRoute(platform::Routes::siteStoreSection,
                                                     QUrl(QStringLiteral("qrc:/Corvane/Accounts/qml/SiteStoreSection.qml")));
    QVERIFY(s.mount());
    QObject *state = s.nav->property("state").value<QObject *>();
    QObject *sheet = nullptr;
    // Another screen stores a shortcut after the start page read its list.
    s.prefs.setString(QStringLiteral("home_shortcuts_v2"),
                      QString::fromUtf8(R"([{"label":"Mine","url":"https://mine.example/","iconKey":"mine","faviconUrl":""}])"));
    QQuickItem *apps = s.find("appsButton");
    QVERIFY(apps && apps->isVisible());
    QMetaObject::invokeMethod(apps, "clicked");
    QTRY_VERIFY((sheet = s.nav->findChild<QObject *>(QStringLiteral("appsSheet"))) && sheet->property("opened").toBool());
    QVERIFY(QJsonDocument::fromVariant(ownerOf(state, "tiles")->property("rows")).toJson().contains("https://mine.example/"));

    auto *content = sheet->property("contentItem").value<QQuickItem *>();
    QTRY_VERIFY(Surfaces::findIn(content, QStringLiteral("siteStoreSection")));
    QQuickItem *tile = nullptr;
    QTRY_VERIFY((tile = Surfaces::findIn(content, QStringLiteral("siteTile"))));
    QCOMPARE(tile->property("label").toString(), QStringLiteral("Daily"));
    QCOMPARE(tile->property("url").toString(), QStringLiteral("https://news.example/"));
    QSignalSpy opened(state, SIGNAL(browserRequested(QString, bool, bool)));
    QMetaObject::invokeMethod(tile, "tapped");
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().first().toString(), QStringLiteral("https://news.example/"));
    QTRY_VERIFY(!sheet->property("visible").toBool());
    // Closed, the section is gone and follows the store no more.
    QTRY_VERIFY(!Surfaces::findIn(content, QStringLiteral("siteStoreSection")));
}

// The internal address of the extension store opens the library over the start screen, on the web
// store's front page; its back button returns to the start screen.
void MainNavigationTest::extensionStoreOpensTheLibrary()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("ExtensionLibraryPage\\.qml")));
    Surfaces s;
    testsupport::ScriptedHttpServer store;
    QVERIFY(store.listen());
    store.serve("/category/extensions",
                testsupport::ScriptedResponse::ok("<div data-item-id=\"" + QByteArray(32, 'c') + "\"><h2 class=\"CiI2if\">Front</h2></div>",
                                                  "text/html"));
    platform::ServiceHosts::instance().setBaseUrl(QString::fromLatin1(filtering::UserScriptService::kWebStoreService), store.url("/"));
    QVERIFY(s.mount());
    QObject *state = s.nav->property("state").value<QObject *>();
    QMetaObject::invokeMethod(state, "openBrowser", Q_ARG(QString, QStringLiteral("corvane://extension-store")));
    QTRY_COMPARE(s.depth(), 2);
    auto *page = s.stack->property("currentItem").value<QQuickItem *>();
    QVERIFY(page);
    QCOMPARE(page->objectName(), QStringLiteral("extensionLibraryPage"));
    QTRY_VERIFY(Surfaces::findIn(page, QStringLiteral("cardName")));
    QCOMPARE(Surfaces::findIn(page, QStringLiteral("cardName"))->property("text").toString(), QStringLiteral("Front"));
    QCOMPARE(store.requestCount("/category/extensions"), 1);
    QMetaObject::invokeMethod(Surfaces::findIn(page, QStringLiteral("libraryBack")), "clicked");
    QTRY_COMPARE(s.depth(), 1);
    platform::ServiceHosts::instance().clear();
}

void MainNavigationTest::libraryOpensOnceAndBackAlwaysClosesIt_data()
{
    QTest::addColumn<bool>("whileSliding");
    QTest::addColumn<int>("taps");
    QTest::addRow("back once it has come in") << false << 1;
    QTest::addRow("back while it slides in") << true << 1;
    QTest::addRow("two taps, then back while it slides in") << true << 2;
}

// The store tile tapped twice opens one library; its back button closes it also while it still
// slides in, and the library opened after it comes in whole over the start screen.
void MainNavigationTest::libraryOpensOnceAndBackAlwaysClosesIt()
{
    QFETCH(bool, whileSliding);
    QFETCH(int, taps);
    Surfaces s;
    QVERIFY(s.mount());
    QObject *state = s.nav->property("state").value<QObject *>();
    const auto open = [&] {
        for (int i = 0; i < taps; ++i)
            QMetaObject::invokeMethod(state, "openBrowser", Q_ARG(QString, QStringLiteral("corvane://extension-store")));
    };
    const auto library = [&] { return s.stack->property("currentItem").value<QQuickItem *>(); };
    const auto settled = [&] { return !s.stack->property("busy").toBool(); };
    open();
    QCOMPARE(s.depth(), 2);
    QQuickItem *first = library();
    QVERIFY(first && first->objectName() == QStringLiteral("extensionLibraryPage"));
    QPointer<QQuickItem> opened(first);
    if (whileSliding) {
        // Half-way in: its fade has begun, and the slide runs on.
        QTRY_VERIFY(first->opacity() > 0.2);
        QVERIFY(s.stack->property("busy").toBool());
    } else
        QTRY_VERIFY(settled());
    QMetaObject::invokeMethod(Surfaces::findIn(first, QStringLiteral("libraryBack")), "clicked");
    QTRY_VERIFY(settled() && s.depth() == 1);
    QTRY_VERIFY(!opened || !opened->isVisible());
    QVERIFY(s.find("mainNavPages")->isVisible());
    // The stack is not left stuck: the next library shows whole.
    open();
    QCOMPARE(s.depth(), 2);
    QQuickItem *second = library();
    QVERIFY(second && second != first);
    QTRY_VERIFY(settled());
    QVERIFY(second->isVisible());
    QCOMPARE(second->opacity(), 1.0);
    QCOMPARE(second->y(), 0.0);
    QMetaObject::invokeMethod(Surfaces::findIn(second, QStringLiteral("libraryBack")), "clicked");
    QTRY_VERIFY(settled() && s.depth() == 1);
}

// The search row's tabs button opens the tabs sheet over the stored tabs; closing position 2 there
// shifts a group [1, 2, 4] to [1, 3]; a tapped tab opens the browser on it.
void MainNavigationTest::tabsButtonOpensTheTabsSheet()
{
    Surfaces s;
    navigation::TabManagementService &tabs = navigation::TabManagementService::instance();
    QList<navigation::TabRecord> stored;
    for (int i = 0; i < 5; ++i)
        stored.append({QStringLiteral("tab_%1").arg(i), QStringLiteral("https://site%1.test/").arg(i),
                       QStringLiteral("Site %1").arg(i)});
    tabs.importTabsFromPlatformBrowser(stored, 0);
    navigation::TabGroupStore &groups = navigation::TabGroupStore::instance();
    browser::TabGroup group;
    group.id = QStringLiteral("A");
    group.name = QStringLiteral("A");
    group.accent = QColor(0xFF1565C0);
    group.indices = {1, 2, 4};
    groups.apply(group);
    QVERIFY(s.mount());
    QObject *state = s.nav->property("state").value<QObject *>();
    QObject *sheet = nullptr;
    auto *button = qobject_cast<QQuickItem *>(s.find("tabsButton"));
    QVERIFY(button && button->isVisible());
    QMetaObject::invokeMethod(button, "clicked");
    QTRY_VERIFY((sheet = s.nav->findChild<QObject *>(QStringLiteral("tabsSheet"))) && sheet->property("opened").toBool());
    QObject *overview = sheet->property("overview").value<QObject *>()->property("state").value<QObject *>();
    QTRY_COMPARE(overview->property("tabCount").toInt(), 5);
    QMetaObject::invokeMethod(overview, "closeTabWithUndo", Q_ARG(int, 2));
    QCOMPARE(groups.groups().first().indices, (QList<int>{1, 3}));
    QCOMPARE(overview->property("undo").value<QObject *>()->property("undoMessage").toString(), QStringLiteral("Tab closed"));
    // The header's selection mode, as its menu row starts it: its title counts the chosen tabs,
    // read from the overview's selection, and goes with the mode.
    QVERIFY(QMetaObject::invokeMethod(overview, "enterSelectionMode"));
    QObject *selection = overview->property("selection").value<QObject *>();
    QVERIFY(selection);
    QVERIFY(QMetaObject::invokeMethod(selection, "toggleTabSelection", Q_ARG(int, 0)));
    auto *title = sheet->property("overview").value<QObject *>()->findChild<QQuickItem *>(QStringLiteral("selectionTitle"));
    QVERIFY(title);
    QTRY_VERIFY(title && title->isVisible());
    QString counted;
    QVERIFY(QMetaObject::invokeMethod(selection, "selectionTitle", Q_RETURN_ARG(QString, counted)));
    QVERIFY(counted.contains(u'1'));
    QCOMPARE(title->property("text").toString(), counted);
    QVERIFY(QMetaObject::invokeMethod(selection, "exitSelectionMode"));
    QTRY_VERIFY(!title->isVisible());
    QSignalSpy opened(state, SIGNAL(browserRequested(QString, bool, bool)));
    QMetaObject::invokeMethod(overview, "tapTab", Q_ARG(int, 3));
    QTRY_VERIFY(!sheet->property("visible").toBool());
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().first().toString(), QStringLiteral("https://site4.test/"));
    QCOMPARE(tabs.currentIndex(), 3);
    tabs.closeAllTabs();
}

// The quick downloader's open-home requests move the page view to the start page after the next
// frame, at once; a request made before the start screen existed is acted on when it attaches.
void MainNavigationTest::openHomeRequestsBringTheHomePage()
{
    Surfaces s;
    // The start screen's table as the composition root makes it: it follows the service the quick
    // downloader offers.
    browser::BrowsingLibrary library(s.prefs);
    navigation::MainNavNeighbours::install(app::mainNavNeighbours(library, testsupport::quietHomeScreens(), *s.queue, testsupport::quietDesktop().shareSheet, testsupport::quietHostBridge(), testsupport::quietShare()));
    quickdl::QuickDownloaderOffer &offer = quickdl::QuickDownloaderOffer::instance();
    quickdl::QuickDownloaderService early(&s.prefs);
    early.requestOpenHomeForShare();
    offer.offer(&early);
    auto release = qScopeGuard([&s, &offer] {
        s.nav.reset();
        offer.offer(nullptr);
        navigation::MainNavNeighbours::uninstall();
    });
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    QVERIFY(s.mount());
    auto *state = s.nav->property("state").value<navigation::MainNavControllerState *>();
    QVERIFY(state);
    QCOMPARE(state->homeRequestsSeen(), 1);

    auto *pages = qobject_cast<QQuickItem *>(s.find("mainNavPages"));
    QVERIFY(pages);
    auto *list = pages->property("contentItem").value<QQuickItem *>();
    QVERIFY(list);
    QMetaObject::invokeMethod(pages, "setCurrentIndex", Q_ARG(int, 0));
    QTRY_COMPARE(list->property("contentX").toDouble(), 0.0);

    // Another service, followed once it is offered; the count seen so far still holds.
    quickdl::QuickDownloaderService later(&s.prefs);
    offer.offer(&later);
    QSignalSpy jumps(state, &navigation::MainNavControllerState::mainHomeJumpRequested);
    later.setClipboardAutoDetectEnabled(true);
    later.requestOpenHomeForShare();
    later.requestOpenHomeForShare();
    // Not before the next frame.
    QCOMPARE(pages->property("currentIndex").toInt(), 0);
    QVERIFY(jumps.wait());
    QCOMPARE(jumps.count(), 1);
    QCOMPARE(pages->property("currentIndex").toInt(), 1);
    // Without the slide: already there when the request is answered.
    QCOMPARE(list->property("contentX").toDouble(), list->width());
    QCOMPARE(state->homeRequestsSeen(), 2);

    // A change without a new request, or from the service no longer followed, moves nothing.
    QMetaObject::invokeMethod(pages, "setCurrentIndex", Q_ARG(int, 0));
    QTRY_COMPARE(list->property("contentX").toDouble(), 0.0);
    later.setClipboardAutoDetectEnabled(true);
    early.requestOpenHomeForShare();
    QVERIFY(testsupport::waitForFrame(&s.window));
    QCoreApplication::processEvents();
    QCOMPARE(jumps.count(), 1);
    QCOMPARE(pages->property("currentIndex").toInt(), 0);
}

void MainNavigationTest::homePageBackArrowReturnsToTheStartPage()
{
    Surfaces s;
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    QVERIFY(s.mount());
    QObject *state = s.nav->property("state").value<QObject *>();
    auto *pages = qobject_cast<QQuickItem *>(s.find("mainNavPages"));
    QQuickItem *home = s.find("homePage");
    QVERIFY(pages && home && state);
    auto *list = pages->property("contentItem").value<QQuickItem *>();
    QVERIFY(list);
    const auto shownArrow = [&]() {
        return testsupport::findItem(home, QStringLiteral("homeBack"), [](QQuickItem *item) { return item->isVisible(); });
    };
    const auto field = [&]() {
        return testsupport::findItem(home, QStringLiteral("homeSearchField"), [](QQuickItem *item) { return item->isVisible(); });
    };

    // The search row's arrow, at the top and in the bottom layout, goes back to the start page.
    const auto restore = qScopeGuard([] { navigation::NavigationPrefs::instance().setBottomNav(false); });
    for (const bool bottom : {false, true}) {
        navigation::NavigationPrefs::instance().setBottomNav(bottom);
        QTRY_COMPARE(ownerOf(state, "lists")->property("bottomLayout").toBool(), bottom);
        QMetaObject::invokeMethod(pages, "setCurrentIndex", Q_ARG(int, 0));
        QTRY_COMPARE(list->property("contentX").toDouble(), 0.0);
        QQuickItem *arrow = nullptr;
        QTRY_VERIFY((arrow = shownArrow()) && arrow->width() > 0);
        // It leads the row: the field starts after it, on the same line.
        const QPointF arrowAt = arrow->mapToItem(home, QPointF(arrow->width(), arrow->height() / 2));
        const QPointF fieldAt = field()->mapToItem(home, QPointF(0, field()->height() / 2));
        QVERIFY2(fieldAt.x() >= arrowAt.x(), qPrintable(QStringLiteral("%1 %2").arg(fieldAt.x()).arg(arrowAt.x())));
        QCOMPARE(fieldAt.y(), arrowAt.y());
        QCOMPARE(fieldAt.y() > home->height() / 2, bottom);
        testsupport::click(&s.window, arrow);
        QTRY_COMPARE(pages->property("currentIndex").toInt(), 1);
        QTRY_COMPARE(list->property("contentX").toDouble(), list->width());
    }

    // A home page with nowhere to go back to has no arrow; its field takes the whole row.
    navigation::NavigationPrefs::instance().setBottomNav(false);
    QTRY_VERIFY(!ownerOf(state, "lists")->property("bottomLayout").toBool());
    // With the customise sheet open over the page, a click on the sheet reaches no tile below it.
    QMetaObject::invokeMethod(pages, "setCurrentIndex", Q_ARG(int, 0));
    QTRY_COMPARE(list->property("contentX").toDouble(), 0.0);
    QObject *sheet = nullptr;
    QTRY_VERIFY(s.find("customiseButton")->isVisible());
    QVERIFY(!s.qmlFiles.read(QStringLiteral("/Home/qml/CustomiseSheet.qml")));
    testsupport::click(&s.window, s.find("customiseButton"));
    QTRY_VERIFY((sheet = s.nav->findChild<QObject *>(QStringLiteral("customiseSheet"))) && sheet->property("opened").toBool());
    QSignalSpy pushes(&platform::AppNavigator::instance(), &platform::AppNavigator::pushRequested);
    QQuickItem *tile = testsupport::findItem(home, QStringLiteral("platformTile"), [](QQuickItem *item) {
        return item->property("index").toInt() == 11;
    });
    QVERIFY(tile);
    testsupport::click(&s.window, tile);
    QCOMPARE(pushes.size(), 0);
    QMetaObject::invokeMethod(sheet, "close");
    QTRY_VERIFY(!sheet->property("visible").toBool());
    testsupport::click(&s.window, tile);
    QTRY_COMPARE(pushes.size(), 1);
    home->setProperty("canGoBack", false);
    QTRY_VERIFY(!shownArrow());
    QTRY_COMPARE(field()->mapToItem(home, QPointF(0, 0)).x(), 20.0);
}

void MainNavigationTest::mirroredLaunchShowsTheStartPage_data()
{
    // The directions the start screen takes one after the other: the first at its launch, each
    // other one while it shows.
    QTest::addColumn<QList<bool>>("mirrored");
    QTest::addRow("launched right to left") << QList<bool>{true};
    QTest::addRow("switched to right to left while running, and back") << QList<bool>{false, true, false, true};
    QTest::addRow("launched right to left, switched back") << QList<bool>{true, false};
}

// Right to left (Arabic), the start screen opens on the start page like in any other language: not on
// the browser's launch page beyond it, and its page dots mark the start page. A language switched
// while the start screen shows keeps it there, and is no swipe into the browser.
void MainNavigationTest::mirroredLaunchShowsTheStartPage()
{
    QFETCH(QList<bool>, mirrored);
    Surfaces s;
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    QVERIFY(s.mount(mirrored.first(), true));
    QObject *state = s.nav->property("state").value<QObject *>();
    QVERIFY(state);
    QSignalSpy opened(state, SIGNAL(browserRequested(QString, bool, bool)));
    auto *pages = qobject_cast<QQuickItem *>(s.find("mainNavPages"));
    QVERIFY(pages);
    QQuickItem *start = nullptr;
    QTRY_VERIFY((start = s.find("startPageSlot")) && start->width() > 0);
    QQuickItem *home = s.find("homePageSlot");
    QQuickItem *placeholder = s.find("browserLaunchPlaceholder");
    QVERIFY(home && placeholder);
    const auto onScreenX = [&](QQuickItem *item) { return item->mapToItem(pages, QPointF(0, 0)).x(); };
    for (qsizetype step = 0; step < mirrored.size(); ++step) {
        const QByteArray where = (mirrored.at(step) ? "right to left, step " : "left to right, step ") + QByteArray::number(step);
        if (step > 0) {
            s.mirror(mirrored.at(step));
            // Laid out again in the new direction, and what that set off has run.
            QVERIFY(testsupport::waitForFrame(&s.window));
            QVERIFY(testsupport::waitForFrame(&s.window));
        }
        QTRY_COMPARE(onScreenX(start), 0.0);
        QCOMPARE(pages->property("currentIndex").toInt(), 1);
        QVERIFY2(qAbs(onScreenX(placeholder)) >= pages->width(), where.constData());
        QTRY_COMPARE(s.nav->property("pagePosition").toDouble(), 1.0);
        // The home page lies before the start page in the reading direction.
        QVERIFY2((onScreenX(home) > 0) == mirrored.at(step), where.constData());
        QVERIFY2(opened.isEmpty(), where.constData());
        QCOMPARE(s.depth(), 1);
    }
    // A window made narrower keeps the start page in front.
    auto *item = qobject_cast<QQuickItem *>(s.nav.get());
    s.window.resize(700, 640);
    item->setSize(QSizeF(700, 640));
    QVERIFY(testsupport::waitForFrame(&s.window));
    QVERIFY(testsupport::waitForFrame(&s.window));
    QTRY_COMPARE(pages->width(), 700.0);
    QTRY_COMPARE(onScreenX(start), 0.0);
    QCOMPARE(pages->property("currentIndex").toInt(), 1);
    QTRY_COMPARE(s.nav->property("pagePosition").toDouble(), 1.0);
    QVERIFY(opened.isEmpty());

    // A swipe to the home page and back still reads as page 0 and page 1.
    QMetaObject::invokeMethod(pages, "setCurrentIndex", Q_ARG(int, 0));
    QTRY_COMPARE(s.nav->property("pagePosition").toDouble(), 0.0);
    QTRY_COMPARE(onScreenX(home), 0.0);
    QMetaObject::invokeMethod(pages, "setCurrentIndex", Q_ARG(int, 1));
    QTRY_COMPARE(s.nav->property("pagePosition").toDouble(), 1.0);
    QTRY_COMPARE(onScreenX(start), 0.0);
    QVERIFY(opened.isEmpty());
    // A dot's tap on the browser's page still opens the browser, in either direction.
    QMetaObject::invokeMethod(pages, "setCurrentIndex", Q_ARG(int, 2));
    QTRY_COMPARE(opened.size(), 1);
}

QTEST_MAIN(MainNavigationTest)
// A launch that opens a web page: the home and start pages are not made (nor drawn) before the
// page is there, nor while it covers them once loaded. They come when the start screen shows again;
// without such a launch, or on the first launch's way through the onboarding, they are made at once.
void MainNavigationTest::launchPageComesBeforeTheHomePages_data()
{
    QTest::addColumn<bool>("opensPage");
    QTest::addColumn<bool>("firstLaunch");
    QTest::addColumn<QString>("release");
    QTest::addRow("no page to open") << false << false << QString();
    QTest::addRow("after the onboarding") << true << true << QString();
    QTest::addRow("the page's load ends, then back") << true << false << QStringLiteral("load");
    QTest::addRow("back to the start screen") << true << false << QStringLiteral("back");
}

void MainNavigationTest::launchPageComesBeforeTheHomePages()
{
    QFETCH(bool, opensPage);
    QFETCH(bool, firstLaunch);
    QFETCH(QString, release);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("LaunchPage.qml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("import QtQuick\nItem {\n  objectName: 'launchPageOfTest'\n  property string initialUrl\n"
               "  property bool isPrivate\n  property bool asNewTab\n  signal leaveRequested()\n"
               "  property QtObject page: QtObject { property bool loading: false }\n}\n");
    file.close();
    auto &session = navigation::BrowserSession::instance();
    const QUrl previous = session.pageView();
    session.setPageView(QUrl::fromLocalFile(file.fileName()));
    FakeBootstrap bootstrap;
    bootstrap.launchOpensPage = opensPage;
    bootstrap.firstLaunch = firstLaunch;
    auto &holders = uikit::SharedHolders::instance();
    holders.setBootstrap(&bootstrap);
    auto restore = qScopeGuard([&] {
        holders.setBootstrap(nullptr);
        session.setPageView(previous);
    });

    Surfaces s;
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    QVERIFY(s.mount());
    if (release.isEmpty()) {
        QVERIFY(s.find("homePage"));
        QVERIFY(s.find("startPage"));
        return;
    }
    QVERIFY(s.find("mainNavPages"));
    QVERIFY(s.nav->property("launchOpensPage").toBool());
    QVERIFY(!s.find("homePage"));
    QVERIFY(!s.find("startPage"));
    // Nor are their files read: the launch compiles neither page, nor what each uses.
    const auto pagesRead = [&s] {
        return s.qmlFiles.read(QStringLiteral("/Home/qml/HomePage.qml")) || s.qmlFiles.read(QStringLiteral("/Navigation/qml/StartPage.qml"))
               || s.qmlFiles.read(QStringLiteral("/Navigation/qml/ShortcutsGrid.qml"));
    };
    QVERIFY(!pagesRead());
    // The first frames come and go without them.
    for (int frame = 0; frame < 3; ++frame) {
        QVERIFY(testsupport::waitForFrame(&s.window));
    }
    QVERIFY(!s.find("startPage"));

    QVERIFY(QMetaObject::invokeMethod(s.nav.get(), "pushBrowser", Q_ARG(QVariant, QStringLiteral("https://a.test/")),
                                      Q_ARG(QVariant, false), Q_ARG(QVariant, true)));
    QTRY_COMPARE(s.depth(), 2);
    auto *page = s.stack->property("currentItem").value<QObject *>();
    QVERIFY(page && page->objectName() == QStringLiteral("launchPageOfTest"));
    auto *state = page->property("page").value<QObject *>();
    QVERIFY(state);
    state->setProperty("loading", true);
    QVERIFY(!s.find("startPage"));
    if (release == QStringLiteral("load")) {
        // The loaded page covers the start screen: its pages stay unmade through the next frames.
        state->setProperty("loading", false);
        for (int frame = 0; frame < 3; ++frame) {
            QVERIFY(testsupport::waitForFrame(&s.window));
        }
        QVERIFY(!s.find("homePage"));
        QVERIFY(!s.find("startPage"));
        QVERIFY(!pagesRead());
        QCOMPARE(s.depth(), 2);
    }
    // Back on the start screen, its pages are made and shown.
    QVERIFY(QMetaObject::invokeMethod(page, "leaveRequested"));
    QTRY_COMPARE(s.depth(), 1);
    QVERIFY(s.find("homePage"));
    QTRY_VERIFY(s.find("startPage") && s.find("startPage")->isVisible());
}

// The start screen's sheets are made the first time each is asked for, not with the screen: before
// that there is none; once asked for it opens with its body, and it stays, body and all, when closed
// and when asked for again.
void MainNavigationTest::sheetBodiesAreMadeOnFirstOpening_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("inside");
    QTest::addColumn<QString>("file");
    QTest::newRow("more") << QStringLiteral("moreSheet") << QByteArray("moreSheetRequested") << QStringLiteral("moreHistory")
                          << QStringLiteral("MoreSheet");
    QTest::newRow("tabs") << QStringLiteral("tabsSheet") << QByteArray("tabsSheetRequested") << QStringLiteral("chromeTabsView")
                          << QStringLiteral("TabsSheet");
    QTest::newRow("history") << QStringLiteral("historySheet") << QByteArray("historySheetRequested")
                             << QStringLiteral("historyClose") << QStringLiteral("HistorySheet");
    QTest::newRow("bookmarks") << QStringLiteral("bookmarksSheet") << QByteArray("bookmarksSheetRequested")
                               << QStringLiteral("bookmarksClose") << QStringLiteral("BookmarksSheet");
    QTest::newRow("link") << QStringLiteral("linkActionSheet") << QByteArray("pill.linkSheetRequested")
                          << QStringLiteral("linkSheetLabel") << QStringLiteral("LinkActionSheet");
    QTest::newRow("engine picker") << QStringLiteral("enginePickerSheet") << QByteArray("search.enginePickerRequested") << QString()
                                   << QStringLiteral("EnginePickerSheet");
    QTest::newRow("quit") << QStringLiteral("quitDialog") << QByteArray("quitDialogRequested") << QString()
                          << QStringLiteral("QuitDialog");
    QTest::newRow("apps") << QStringLiteral("appsSheet") << QByteArray("appsSheetRequested") << QString()
                          << QStringLiteral("AppsSheet");
    QTest::newRow("add shortcut") << QStringLiteral("addShortcutSheet") << QByteArray("addShortcutSheetRequested") << QString()
                                  << QStringLiteral("AddShortcutSheet");
    QTest::newRow("clipboard prompt") << QStringLiteral("clipboardPromptDialog") << QByteArray("pill.promptRequested")
                                      << QString() << QStringLiteral("ClipboardPromptDialog");
}

void MainNavigationTest::sheetBodiesAreMadeOnFirstOpening()
{
    QFETCH(QString, sheet);
    QFETCH(QByteArray, request);
    QFETCH(QString, inside);
    QFETCH(QString, file);
    Surfaces s;
    QVERIFY(s.mount());
    QVERIFY(!s.nav->findChild<QObject *>(sheet));
    // The start screen did not read the sheet's file.
    const QString path = QStringLiteral("/Navigation/qml/%1.qml").arg(file);
    QVERIFY(s.qmlFiles.read(QStringLiteral("/Navigation/qml/MainNavigation.qml")));
    QVERIFY(!s.qmlFiles.read(path));
    QObject *state = s.nav->property("state").value<QObject *>();
    // A request an owner makes is named with it ("pill.promptRequested").
    const qsizetype dot = request.indexOf('.');
    QObject *asker = dot < 0 ? state : ownerOf(state, request.left(dot).constData());
    QVERIFY(asker);
    const QByteArray signal = request.mid(dot + 1);
    const auto ask = [&] {
        return signal == "linkSheetRequested"
                   ? QMetaObject::invokeMethod(asker, signal.constData(), Q_ARG(QString, QStringLiteral("https://a.test/")))
                   : QMetaObject::invokeMethod(asker, signal.constData());
    };
    QVERIFY(ask());
    QObject *popup = nullptr;
    QTRY_VERIFY((popup = s.nav->findChild<QObject *>(sheet)) && popup->property("opened").toBool());
    QVERIFY(s.qmlFiles.read(path));
    auto *content = popup->property("contentItem").value<QQuickItem *>();
    QVERIFY(content);
    if (!inside.isEmpty())
        QTRY_VERIFY(Surfaces::findIn(content, inside));
    QVERIFY(QMetaObject::invokeMethod(popup, "close"));
    QTRY_VERIFY(!popup->property("visible").toBool());
    QVERIFY(ask());
    QTRY_VERIFY(popup->property("opened").toBool());
    QCOMPARE(s.nav->findChildren<QObject *>(sheet).size(), 1);
}

#include "mainnavigationtest.moc"

// Pages that take a new width are laid out at once: the page list's own highlight takes the pages'
// size with them instead of growing towards it, frame after frame, with nothing on screen changing.
void MainNavigationTest::pageHighlightTakesTheNewSizeAtOnce()
{
    Surfaces s;
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    QVERIFY(s.mount());
    auto *pages = qobject_cast<QQuickItem *>(s.find("mainNavPages"));
    QVERIFY(pages);
    auto *list = pages->property("contentItem").value<QQuickItem *>();
    QVERIFY(list);
    QTRY_COMPARE(list->width(), 900.0);
    QTRY_COMPARE(list->property("contentX").toDouble(), 900.0);
    auto *highlight = list->property("highlightItem").value<QQuickItem *>();
    QVERIFY(highlight);
    QCOMPARE(highlight->width(), 900.0);

    auto *nav = qobject_cast<QQuickItem *>(s.nav.get());
    s.window.resize(1500, 640);
    nav->setSize(QSizeF(1500, 640));
    QTRY_COMPARE(list->width(), 1500.0);
    QTRY_COMPARE(list->property("contentX").toDouble(), 1500.0);
    QCOMPARE(highlight->width(), 1500.0);
}
