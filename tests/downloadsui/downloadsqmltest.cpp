/*
 * Loads the program's QML screens into real windows and checks them through the items they show,
 * the clicks they take and the state behind them. One set of storage, vault, queue and router
 * objects, built once over a scratch folder, serves the whole class; load() attaches them to an
 * engine of the case's own and creates the view from a QML snippet. Because files and tasks
 * outlive the case that made them, cases run in slot order and counts such as "one failed row"
 * depend on earlier cases having removed their tasks. The two cases about restarts and languages
 * install a separate queue over their own records instead. Delegates are built late, so most
 * lookups are retried until the item is there.
 */
#include "settings/browserprefs.h"
#include "channels/channelnames.h"
#include "channels/methodchannel.h"
#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloads/install.h"
#include "downloadsui/downloadspagestate.h"
#include "downloadsui/downloadsviews.h"
#include "downloadsui/downloadsrouter.h"
#include "downloadsui/pages.h"
#include "i18n/applocale.h"
#include "platform/ffmpegrunner.h"
#include "platform/httpclient.h"
#include "platform/launcher.h"
#include "platform/sharesheet.h"
#include "platform/notifier.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "platform/pingate.h"
#include "platform/securestore.h"
#include "storage/privatevaultstore.h"
#include "storage/storageservice.h"
#include "storage/screens.h"
#include "support/awaittask.h"
#include "support/fakedesktop.h"
#include "support/mediafixtures.h"
#include "support/quickitems.h"
#include "support/quietviews.h"
#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"
#include "support/queueservices.h"

#include <algorithm>

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>


using namespace corvane;

namespace {

// The visual tree under item: delegates and pop-up contents are not QObject children.
QList<QQuickItem *> itemsUnder(QQuickItem *item)
{
    // Depth first, a child before its own descendants, and item itself is left out. The name
    // lookups below return the first match in this order.
    QList<QQuickItem *> out;
    for (QQuickItem *child : item->childItems()) {
        out << child;
        out << itemsUnder(child);
    }
    return out;
}

QQuickItem *itemNamed(QQuickItem *under, const QString &name)
{
    for (QQuickItem *item : itemsUnder(under))
        if (item->objectName() == name)
            return item;
    // Null when nothing matches, which lets callers repeat the search inside QTRY_VERIFY until the
    // delegate has been built.
    return nullptr;
}

} // namespace

// A delegate under list whose property key holds value.
QQuickItem *rowWith(QQuickItem *list, const QString &name, const char *key, const QString &value)
{
    // The key is a property of the delegate, such as "name", "taskId" or "fileName", compared as
    // text. A delegate that is hidden or not yet laid out matches as well, so callers that click a
    // row also check its visibility and height.
    for (QQuickItem *item : itemsUnder(list))
        if (item->objectName() == name && item->property(key).toString() == value)
            return item;
    return nullptr;
}

// The views load under the test display over a scratch product folder and show what is there.
class DownloadsQmlTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // The pattern matches a warning with at least one character, so a QML binding error fails the
    // case even if its checks pass. It is set before each case because Qt Test forgets the setting
    // when a test function ends.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("."))); }
    void cleanupTestCase();
    void downloadsPageShowsFilesAndTasks();
    void thumbnailsRunTheEnginesFfmpeg();
    void pagesLoadByTheirUrls();
    void codeRunningFileAsksInTheView();
    void otherViewsLoad_data();
    void otherViewsLoad();
    void storagePagesLeaveTheirStack();
    void lockedFileLeavesTheListAtOnce();
    void failedRowSaysWhy();
    void captionButtonsStayFree_data();
    void captionButtonsStayFree();
    void rowTapOpensTheFile();
    void popoverRowOpensItsFile_data();
    void popoverRowOpensItsFile();
    void pausedDownloadResumesAfterARestart();
    void failedDownloadSaysWhyInTheAppLanguage();
    void fileNameOnTheLeadingSide_data();
    void fileNameOnTheLeadingSide();

private:
    // The views over queue (none: the test's own).
    // ffmpeg: the runner of the engine's desktop layers (none: the quiet desktop's).
    std::unique_ptr<QObject> load(QQmlEngine &engine, const QByteArray &qml, downloads::CentralDownloadManager *queue = nullptr,
                                  const platform::FfmpegRunner *ffmpeg = nullptr);
    // The downloads screen filling a window.
    std::unique_ptr<QObject> loadDownloadsPage(QQmlEngine &engine, downloads::CentralDownloadManager *queue = nullptr);
    // The members below stand in the order they depend on each other. Destruction runs backwards,
    // so the router and the queue go before the launcher, storage, notices and client they were
    // built with.
    QString m_root;
    std::unique_ptr<platform::Paths> m_paths;
    std::unique_ptr<platform::PrefsStore> m_prefs;
    std::unique_ptr<platform::FakeSecureStore> m_secrets;
    std::unique_ptr<storage::StorageService> m_storage;
    std::unique_ptr<downloads::StorageFileSaver> m_saver;
    std::unique_ptr<platform::PinGate> m_gate;
    std::unique_ptr<storage::PrivateVaultStore> m_vault;
    std::unique_ptr<platform::FakeNotifier> m_notifier;
    std::unique_ptr<downloads::BackgroundDownloadService> m_notices;
    std::unique_ptr<platform::HttpClient> m_http;
    std::unique_ptr<downloads::CentralDownloadManager> m_queue;
    // The download surfaces' router the engine's views open through, as the composition root makes it.
    platform::FakeLauncher m_launcher;
    // What the screens a case loads open files with (none: the quiet desktop's).
    platform::FakeLauncher *m_screenLauncher = nullptr;
    platform::UnavailableShareSheet m_shareSheet;
    std::unique_ptr<downloadsui::DownloadsRouter> m_router;
};

void DownloadsQmlTest::initTestCase()
{
    // Cases compare shown words, such as "Failed" and the rename dialog's error, so the language
    // is set to English and not left to the machine.
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en")));
    m_root = testsupport::makeScratchDir(QStringLiteral("dlqml"));
    m_paths = std::make_unique<platform::Paths>(m_root);
    platform::Paths::setInstance(m_paths.get());
    m_prefs = std::make_unique<platform::PrefsStore>();
    platform::PrefsStore::setInstance(m_prefs.get());
    m_secrets = std::make_unique<platform::FakeSecureStore>();
    m_storage = std::make_unique<storage::StorageService>(*m_paths, *m_prefs);
    m_saver = std::make_unique<downloads::StorageFileSaver>(*m_storage);
    m_gate = std::make_unique<platform::PinGate>(*m_prefs, *m_secrets);
    // Files move into the locked folder only once a PIN exists.
    testsupport::awaitTask(m_gate->setUp(QStringLiteral("2468")));
    m_vault = std::make_unique<storage::PrivateVaultStore>(*m_paths, *m_prefs, *m_secrets, *m_gate, *m_storage);
    m_notifier = std::make_unique<platform::FakeNotifier>();
    m_notices = std::make_unique<downloads::BackgroundDownloadService>(*m_notifier);
    m_http = std::make_unique<platform::HttpClient>();
    // The queue works on the same storage and temporary folder as the views, so what it saves and
    // what the screens list come from one place.
    downloads::CentralDownloadManager::Services s = corvane::testsupport::queueServices();
    s.saver = *m_saver;
    s.storage = *m_storage;
    s.http = m_http.get();
    s.notices = m_notices.get();
    s.tempDir = m_paths->tempRoot().value();
    m_queue = std::make_unique<downloads::CentralDownloadManager>(s);
    m_router = std::make_unique<downloadsui::DownloadsRouter>(*m_storage, m_launcher, m_shareSheet);

    // A video is put in place before a screen opens: it is the one finished row the first case
    // counts, and the thumbnail case has it to work on. The file is closed when f leaves scope.
    QDir().mkpath(m_paths->videosDir());
    QFile f(m_paths->videosDir() + QStringLiteral("/shown.mp4"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("video");
}

void DownloadsQmlTest::cleanupTestCase()
{
}

// Builds one view from QML text. The engine has to outlive the returned object, so callers declare
// it first. On a QML error the result is null and the errors go out as a warning, which under
// init() fails the case with the reason in the log.
std::unique_ptr<QObject> DownloadsQmlTest::load(QQmlEngine &engine, const QByteArray &qml, downloads::CentralDownloadManager *queue,
                                                const platform::FfmpegRunner *ffmpeg)
{
    // Lets an import such as Corvane.Downloadsui be found among the modules compiled into the
    // program's resources.
    engine.addImportPath(QStringLiteral("qrc:/"));
    testsupport::attachQuietViews(engine, *m_storage);
    testsupport::attachQuietDesktop(engine, {.launcher = m_screenLauncher, .ffmpeg = ffmpeg});
    // The services are attached before create(), because creating the object already runs the
    // views' bindings, which may ask the engine for them.
    downloadsui::attachDownloadsViews(engine, {.queue = queue ? *queue : *m_queue, .router = *m_router});
    storage::attachStores(engine, {.storage = *m_storage, .vault = *m_vault});
    QQmlComponent component(&engine);
    // The text has no file of its own, so it gets an address in the resources against which
    // relative names in it are resolved.
    component.setData(qml, QUrl(QStringLiteral("qrc:/test.qml")));
    std::unique_ptr<QObject> object(component.create());
    if (!object)
        qWarning() << component.errors();
    return object;
}

std::unique_ptr<QObject> DownloadsQmlTest::loadDownloadsPage(QQmlEngine &engine, downloads::CentralDownloadManager *queue)
{
    return load(engine, "import QtQuick\nimport QtQuick.Controls\nimport Corvane.Downloadsui\n"
                        "ApplicationWindow { width: 800; height: 600; visible: true\n"
                        "  DownloadsPage { objectName: 'page'; anchors.fill: parent } }\n",
                queue);
}

// The downloads page makes its videos' thumbnails with its engine's runner (the program's one).
void DownloadsQmlTest::thumbnailsRunTheEnginesFfmpeg()
{
    testsupport::StuckFfmpeg stuck;
    QVERIFY(stuck.isValid());
    // The runner is declared before the engine and the window, so it is destroyed after the views
    // that use it.
    const platform::FfmpegRunner handed(platform::FfmpegPrograms{.ffmpeg = stuck.program()});
    QQmlEngine engine;
    auto window = load(engine,
                       "import QtQuick\nimport QtQuick.Controls\nimport Corvane.Downloadsui\n"
                       "ApplicationWindow { width: 800; height: 600; visible: true\n"
                       "  DownloadsPage { objectName: 'page'; anchors.fill: parent } }\n",
                       nullptr, &handed);
    QVERIFY(window);
    // A process path is the sign that this very program was started, which happens only if the
    // page took the runner from its engine. The wait is long because starting a process can be
    // slow on a busy machine.
    QTRY_VERIFY_WITH_TIMEOUT(!stuck.processPath().isEmpty(), 30000);
}

void DownloadsQmlTest::downloadsPageShowsFilesAndTasks()
{
    QQmlEngine engine;
    // The task is tracked before the page loads, so the page has to pick up what the queue already
    // holds, while the later change to Failed has to reach it live.
    const QString id = m_queue->trackExternalDownload(QStringLiteral("coming.mp4"), QStringLiteral("video"));
    auto window = loadDownloadsPage(engine);
    QVERIFY(window);
    // The number in the object name is the tab: 0 holds the running and waiting tasks, 1 the
    // finished files, 2 the failed ones.
    auto *completed = window->findChild<QQuickItem *>(QStringLiteral("downloadsList1"));
    auto *active = window->findChild<QQuickItem *>(QStringLiteral("downloadsList0"));
    QVERIFY(completed && active);
    // The one finished row is shown.mp4 from initTestCase(). The exact count holds because this
    // case runs before those that add more files.
    QTRY_COMPARE(completed->property("count").toInt(), 1);
    QTRY_COMPARE(active->property("count").toInt(), 1);
    m_queue->updateTrackedTask(id, std::nullopt, downloads::DownloadStatus::Failed);
    auto *failed = window->findChild<QQuickItem *>(QStringLiteral("downloadsList2"));
    QTRY_COMPARE(failed->property("count").toInt(), 1);
    // The row has to leave the active list as well as enter the failed one, so that the task is
    // not listed twice.
    QTRY_COMPARE(active->property("count").toInt(), 0);
    // The queue is shared, and failedRowSaysWhy() later expects exactly one failed row.
    m_queue->removeTask(id);
}

void DownloadsQmlTest::pagesLoadByTheirUrls()
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    // The pages are compiled but not created, so no stores or queue need to be attached. There is
    // no wait between making the component and asking whether it is ready, so each address has to
    // load at once.
    for (const QUrl &url : {downloadsui::Pages::downloadsPage(), downloadsui::Pages::downloadsPopover(),
                            downloadsui::Pages::downloadCompletePopup(), downloadsui::Pages::galleryPage(),
                            downloadsui::Pages::lockedFolderPage()}) {
        QQmlComponent component(&engine, url);
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    }
}

void DownloadsQmlTest::codeRunningFileAsksInTheView()
{
    QDir().mkpath(m_paths->documentsDir());
    const QString script = m_paths->documentsDir() + QStringLiteral("/install.sh");
    QFile f(script);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\necho hi\n");
    f.close();
    QQmlEngine engine;
    auto window = loadDownloadsPage(engine);
    QVERIFY(window);
    auto *state = window->findChild<downloadsui::DownloadsPageState *>();
    QVERIFY(state);
    auto *dialog = window->findChild<QObject *>(QStringLiteral("runConfirmation"));
    QVERIFY(dialog);
    // The dialog is checked to be hidden first, so that its showing below can be put down to
    // openFile().
    QVERIFY(!dialog->property("visible").toBool());
    // The file goes through the page's own opener, the path a row would use. For a script that has
    // to end in the question and not in a launch.
    state->opener()->openFile(script);
    QTRY_VERIFY(dialog->property("visible").toBool());

    // The rename dialog keeps the extension and refuses forbidden characters.
    auto *rename = window->findChild<QObject *>(QStringLiteral("renameDialog"));
    QVERIFY(rename);
    // The argument is wrapped as a QVariant because that is how a QML function without parameter
    // types presents itself to invokeMethod().
    QMetaObject::invokeMethod(rename, "openFor", Q_ARG(QVariant, QStringLiteral("Holiday.MP4")));
    // The extension is kept with its dot and its capitals: "Holiday.MP4" gives ".MP4", not ".mp4".
    QCOMPARE(rename->property("extension").toString(), QStringLiteral(".MP4"));
    auto *field = window->findChild<QObject *>(QStringLiteral("renameField"));
    QVERIFY(field);
    // The colon is the forbidden character here. The name is set on the field and validate()
    // called directly, so the check does not depend on key events.
    field->setProperty("text", QStringLiteral("a:b"));
    QMetaObject::invokeMethod(rename, "validate");
    QCOMPARE(rename->property("errorText").toString(), QStringLiteral("File name contains invalid characters."));
    // A refused name leaves the dialog open with its error, so the user can correct it.
    QVERIFY(rename->property("visible").toBool());
}

void DownloadsQmlTest::otherViewsLoad_data()
{
    // The first line of a body is the import its view needs and the rest is the view itself.
    // otherViewsLoad() cuts the two apart at the first line break.
    QTest::addColumn<QByteArray>("body");
    QTest::addRow("gallery") << QByteArray("import Corvane.Storage\nGalleryPage { anchors.fill: parent }");
    QTest::addRow("image viewer") << QByteArray("import Corvane.Storage\nFullScreenImagePage { anchors.fill: parent; filePath: '' }");
    QTest::addRow("locked folder") << QByteArray("import Corvane.Storage\nLockedFolderPage { anchors.fill: parent }");
    QTest::addRow("popover") << QByteArray("import Corvane.Downloadsui\nDesktopDownloadsPopover { }");
    QTest::addRow("complete pop-up") << QByteArray("import Corvane.Downloadsui\nItem { DownloadCompletePopup { } }");
}

void DownloadsQmlTest::otherViewsLoad()
{
    QFETCH(QByteArray, body);
    QQmlEngine engine;
    // Imports have to stand above the root object, so the body is split around the window. For the
    // popover the line break is at index 26: left(27) gives the import with its line break, and
    // mid(27) gives "DesktopDownloadsPopover { }", which goes inside the braces.
    auto window = load(engine, "import QtQuick\nimport QtQuick.Controls\n" + body.left(body.indexOf('\n') + 1)
                                   + "ApplicationWindow { width: 800; height: 600; visible: true\n"
                                   + body.mid(body.indexOf('\n') + 1) + "\n}\n");
    QVERIFY(window);
}

void DownloadsQmlTest::storagePagesLeaveTheirStack()
{
    // The gallery and the locked folder open on the app's root stack without anyone holding them, so
    // they must open the locked folder and close by themselves.
    QQmlEngine engine;
    // The stack starts at depth 1. Pushing the gallery makes it 2, its request for the locked
    // folder 3, closing that 2, closing the gallery 1, and the repeated close must leave it at 1.
    // Both closes of the gallery come from one script call, before the event loop runs again.
    auto window = load(engine, "import QtQuick\nimport QtQuick.Controls\n"
                               "ApplicationWindow { width: 800; height: 600; visible: true\n"
                               "  property var depths: []\n"
                               "  StackView { id: stack; anchors.fill: parent; initialItem: Item {} }\n"
                               "  function run() {\n"
                               "    const gallery = stack.push('qrc:/Corvane/Storage/qml/GalleryPage.qml', {})\n"
                               "    gallery.lockedFolderRequested(); const d = [stack.depth, stack.currentItem.objectName]\n"
                               "    stack.currentItem.closeRequested(); d.push(stack.depth)\n"
                               "    gallery.closeRequested(); d.push(stack.depth)\n"
                               "    gallery.closeRequested(); d.push(stack.depth)\n"
                               "    depths = d\n"
                               "  }\n"
                               "}\n");
    QVERIFY(window);
    QVERIFY(QMetaObject::invokeMethod(window.get(), "run"));
    const QVariantList depths = window->property("depths").toList();
    // The script assigns depths as its last step, so an error halfway leaves the list empty and is
    // caught here before the entries are read. Entry 1 is the name of the page on top; the others
    // are depths.
    QCOMPARE(depths.size(), 5);
    QCOMPARE(depths.at(0).toInt(), 3);
    QCOMPARE(depths.at(2).toInt(), 2);
    QCOMPARE(depths.at(3).toInt(), 1);
    QCOMPARE(depths.at(4).toInt(), 1); // a second close never pops the page below
}

// Moving a listed file into the locked folder (from the gallery, say) takes it off the downloads
// screen at once, without a refresh.
void DownloadsQmlTest::lockedFileLeavesTheListAtOnce()
{
    QDir().mkpath(m_paths->videosDir());
    const QString path = m_paths->videosDir() + QStringLiteral("/private clip.mp4");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("video bytes");
    f.close();
    // The file was written by hand and not saved by the queue, so it is entered in the storage's
    // list explicitly.
    m_storage->insertDownloadedFile(path);
    QQmlEngine engine;
    auto window = loadDownloadsPage(engine);
    QVERIFY(window);
    auto *state = window->findChild<downloadsui::DownloadsPageState *>();
    auto *completed = window->findChild<QQuickItem *>(QStringLiteral("downloadsList1"));
    QVERIFY(state && completed);
    // The list is rebuilt and awaited before counting, so that before cannot be a number taken
    // while the page is still filling.
    testsupport::awaitTask(state->buildListFromStorage(false));
    QVERIFY(state->downloadedFilePaths().contains(path));
    const int before = completed->property("count").toInt();
    QVERIFY(before > 0);
    // The move needs the PIN that initTestCase() set up.
    QVERIFY(testsupport::awaitTask(m_vault->moveToLockedFolder(path)).ok());
    // These checks are made once, without a retry: when the move's task is done, the paths, the
    // model and the view must already agree. Only the moved file may go, hence one row fewer and
    // not an empty list.
    QVERIFY(!state->downloadedFilePaths().contains(path));
    QCOMPARE(state->completed()->rowCount(), before - 1);
    QCOMPARE(completed->property("count").toInt(), before - 1);
}

// A failed row says why it failed: its status label, the error, under "Failed".
void DownloadsQmlTest::failedRowSaysWhy()
{
    QQmlEngine engine;
    auto window = loadDownloadsPage(engine);
    QVERIFY(window);
    auto *state = window->findChild<downloadsui::DownloadsPageState *>();
    QVERIFY(state);
    // The status text must be visible in the end, and the rows of the failed list are shown only
    // while its tab is the current one.
    state->setCurrentTabIndex(2);
    const QString id = m_queue->trackExternalDownload(QStringLiteral("refused.pdf"), QStringLiteral("document"));
    m_queue->updateTrackedTask(id, std::nullopt, downloads::DownloadStatus::Failed, std::nullopt,
                               QStringLiteral("Server refused the file (403)"));
    auto *failed = window->findChild<QQuickItem *>(QStringLiteral("downloadsList2"));
    QVERIFY(failed);
    // Exactly one row, which holds because earlier cases took their failed tasks out of the shared
    // queue.
    QTRY_COMPARE(failed->property("count").toInt(), 1);
    QQuickItem *status = nullptr;
    QTRY_VERIFY((status = itemNamed(failed, QStringLiteral("statusText"))) != nullptr);
    QTRY_VERIFY(status->isVisible());
    // The label is made of the status word, a middle dot with a space on either side, and the
    // error text as it was given to the queue.
    QCOMPARE(status->property("text").toString(), QStringLiteral("Failed \u00B7 Server refused the file (403)"));
    m_queue->removeTask(id);
}

void DownloadsQmlTest::captionButtonsStayFree_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addRow("gallery") << QByteArray("GalleryPage {}");
    QTest::addRow("locked folder") << QByteArray("LockedFolderPage {}");
    QTest::addRow("image viewer") << QByteArray("FullScreenImagePage { filePath: '' }");
}

// A full page in the window's caption band leaves the band to its buttons: none of the page's
// controls lies under them, and a click on one reaches the window.
void DownloadsQmlTest::captionButtonsStayFree()
{
    QFETCH(QByteArray, page);
    QStringList calls;
    // The handler takes the place of the native window code: it notes the name of each call and
    // answers it with success, so a click can be checked without the window really being
    // minimised.
    channels::ChannelRegistry::instance().setHandler(
        channels::kWindowChromeChannel, [&calls](const channels::MethodCall &call, const channels::Responder &r) {
            calls << call.method;
            r.success();
        });
    QQmlEngine engine;
    auto window = load(engine, "import QtQuick\nimport QtQuick.Controls\nimport Corvane.Shell\nimport Corvane.Storage\n"
                               "ApplicationWindow { width: 800; height: 600; visible: true\n"
                               "  CaptionBand { anchors.fill: parent\n"
                               "    StackView { anchors.fill: parent; initialItem: "
                                   + page + " } } }\n");
    QVERIFY(window);
    auto *quickWindow = qobject_cast<QQuickWindow *>(window.get());
    QVERIFY(QTest::qWaitForWindowExposed(quickWindow));
    auto *controls = window->findChild<QQuickItem *>(QStringLiteral("captionControls"));
    QVERIFY(controls);
    // Before layout the controls have no width, and an empty rectangle intersects nothing, so the
    // check below would pass without testing anything.
    QTRY_VERIFY(controls->width() > 0);
    // Both rectangles are taken in scene coordinates, since the page's buttons and the caption
    // controls sit under different parents.
    const QRectF band = controls->mapRectToScene(QRectF(0, 0, controls->width(), controls->height()));
    // Every button of the page stays out of the caption buttons' corner.
    int seen = 0;
    const QList<QQuickItem *> items = itemsUnder(quickWindow->contentItem());
    for (QQuickItem *item : items) {
        // Hidden items take no clicks, and the caption buttons themselves naturally lie in the
        // band, so both are passed over. The button type is tested by class name because Qt keeps
        // that C++ class private.
        if (!item->isVisible() || !item->inherits("QQuickAbstractButton") || controls->isAncestorOf(item))
            continue;
        ++seen;
        const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        QVERIFY2(!rect.intersects(band), qPrintable(item->objectName() + u' ' + item->property("text").toString()));
    }
    // Guards against an empty loop: if the page had shown no buttons, the loop would have checked
    // nothing.
    QVERIFY(seen > 0);
    // The minimise button takes a click.
    const QPointF minimise = band.topLeft() + QPointF(24, 22);
    // The point lies 24 to the right and 22 below the band's top left corner. The click goes to
    // the window and not to a chosen item, so a page control lying on top would take it and the
    // call would not arrive.
    QTest::mouseClick(quickWindow, Qt::LeftButton, {}, minimise.toPoint());
    // The whole list is compared, so a second call or a different one fails as well as none.
    QTRY_COMPARE(calls, QStringList{QStringLiteral("minimize")});
    // The registry lives on after this case, while the handler refers to the local list of calls,
    // so an empty handler takes its place.
    channels::ChannelRegistry::instance().setHandler(channels::kWindowChromeChannel, {});
}

// A tap on a finished row opens its file with the system's application, once per tap; the
// screen shows no second copy of the row and the list keeps its rows.
void DownloadsQmlTest::rowTapOpensTheFile()
{
    platform::FakeLauncher launcher;
    // Set before the page loads, because load() passes this pointer on to the engine's desktop
    // layer.
    m_screenLauncher = &launcher;
    QDir().mkpath(m_paths->documentsDir());
    const QString path = m_paths->documentsDir() + QStringLiteral("/tapped notes.pdf");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4 notes");
    f.close();
    m_storage->insertDownloadedFile(path);
    // Declared before the engine and the window, the guard runs after both are gone, and also when
    // a check returns early. The shared storage loses the file and the next case gets the quiet
    // desktop again.
    const auto restore = qScopeGuard([this, path] {
        m_storage->removeDownloadedFile(path);
        QFile::remove(path);
        m_screenLauncher = nullptr;
    });
    // Earlier cases leave listed files that are gone. The page drops them with its own rescan when
    // it opens, which remakes every row: a row taken before that would be gone when tapped. The
    // list is brought in line with the folders first, so that rescan finds nothing to change.
    testsupport::awaitTask(m_storage->rebuildDownloadedFilesList());
    QQmlEngine engine;
    auto window = loadDownloadsPage(engine);
    QVERIFY(window);
    auto *quickWindow = qobject_cast<QQuickWindow *>(window.get());
    auto *state = window->findChild<downloadsui::DownloadsPageState *>();
    auto *completed = window->findChild<QQuickItem *>(QStringLiteral("downloadsList1"));
    QVERIFY(quickWindow && state && completed);
    QVERIFY(QTest::qWaitForWindowExposed(quickWindow));
    state->setCurrentTabIndex(1);
    testsupport::awaitTask(state->buildListFromStorage(false));
    QQuickItem *row = nullptr;
    // The row is looked up afresh on each try, as the list may still be making its delegates. It
    // has to be visible and have a height, or the click would have nothing to land on.
    QTRY_VERIFY((row = rowWith(completed, QStringLiteral("downloadRow"), "name", QStringLiteral("tapped notes.pdf"))) != nullptr
                && row->isVisible() && row->height() > 0);
    const int before = completed->property("count").toInt();
    // Counts the name over the whole window and not just in the list, so that a copy of the row
    // drawn elsewhere is noticed.
    const auto shownNames = [&] {
        int shown = 0;
        for (QQuickItem *item : itemsUnder(quickWindow->contentItem()))
            if (item->isVisible() && item->property("text").toString() == QStringLiteral("tapped notes.pdf"))
                ++shown;
        return shown;
    };
    QCOMPARE(shownNames(), 1);
    // The second round taps the same row again, so the first tap must not have remade it. The
    // launcher has to hold exactly 1 entry after the first tap and 2 after the second; a tap that
    // opened the file twice would push the count past that.
    for (int tap = 1; tap <= 2; ++tap) {
        testsupport::click(quickWindow, row);
        QTRY_COMPARE(launcher.launched.size(), tap);
        QCOMPARE(launcher.launched.last(), QUrl::fromLocalFile(path));
        // A frame is awaited before counting, so that a change the tap set off has had the chance
        // to be drawn.
        QVERIFY(testsupport::waitForFrame(quickWindow));
        QCOMPARE(completed->property("count").toInt(), before);
        QCOMPARE(shownNames(), 1);
    }
}

void DownloadsQmlTest::popoverRowOpensItsFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<bool>("gone");           // the saved file was removed since
    QTest::addColumn<bool>("handed");         // to the downloads screen, which opens it
    QTest::addColumn<bool>("showsDownloads"); // the downloads screen with nothing to open
    QTest::addColumn<QString>("shown");       // what the row says
    QTest::addRow("a saved video goes to the screen's players") << "popover.mp4" << QByteArray("mp4") << true << false
                                                                << true << false << "popover.mp4";
    QTest::addRow("a saved document goes to the screen") << "popover.pdf" << QByteArray("%PDF-1.4") << true << false
                                                         << true << false << "popover.pdf";
    QTest::addRow("a saved script goes to the screen that asks") << "popover.sh" << QByteArray("#!/bin/sh\necho\n")
                                                                 << true << false << true << false << "popover.sh";
    // The queue still knows the saved path but the file is gone, so the card asks for the
    // downloads screen and does not hand over a path that leads nowhere.
    QTest::addRow("a removed file shows the screen") << "popover gone.pdf" << QByteArray("%PDF-1.4") << true << true
                                                     << false << true << "popover gone.pdf";
    QTest::addRow("an unfinished row opens nothing") << "popover.mp4" << QByteArray() << false << false << false << false
                                                     << "popover.mp4";
    // A page's title as the page set it: control characters, a direction override that would show
    // it backwards, line breaks and 100 KB of it.
    const QString filler(100 * 1024, u'a');
    // The two direction marks, the bell and the escape character vanish, leaving "[31m" as plain
    // text; the line break becomes a space, and the tab with the space after it becomes one space.
    // What remains before the filler is 23 characters, so 232 of the filler's letters bring the
    // name to 255, one byte each.
    QTest::addRow("a hostile page title is shown cleaned")
        << QString(QChar(0x202E)) + QStringLiteral("4pm.exe") + QChar(0x202C) + QStringLiteral("\x07\x1b[31m line\nbreak\t ")
               + filler
        << QByteArray() << false << false << false << false
        << QStringLiteral("4pm.exe[31m line break ") + filler.left(255 - 23); // as the file will be named: 255 bytes
}

// The browser's downloads card: a finished row's file is opened by the downloads screen, as a tap
// on its row there opens it; the card itself hands nothing to the system.
void DownloadsQmlTest::popoverRowOpensItsFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, complete);
    QFETCH(bool, gone);
    QFETCH(bool, handed);
    QFETCH(bool, showsDownloads);
    QFETCH(QString, shown);
    platform::FakeLauncher launcher;
    m_screenLauncher = &launcher;
    QDir().mkpath(m_paths->documentsDir());
    const QString path = m_paths->documentsDir() + u'/' + name;
    QString id;
    if (complete) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        // Gives the queue a finished task with a saved path without running a transfer.
        id = m_queue->recordCompleted(name, QStringLiteral("document"), path);
        // The file is removed after the task was recorded, so the row exists and its path points
        // at nothing.
        if (gone)
            QVERIFY(QFile::remove(path));
    } else {
        id = m_queue->trackExternalDownload(name, QStringLiteral("video"));
    }
    // Also right for the unfinished rows: their path was never created, and removing a file that
    // does not exist just returns false.
    const auto restore = qScopeGuard([this, id, path] {
        m_queue->removeTask(id);
        QFile::remove(path);
        m_screenLauncher = nullptr;
    });
    // The router is shared by the whole class, so each data row starts a spy of its own that
    // counts from zero.
    QSignalSpy toScreen(m_router.get(), &downloadsui::DownloadsRouter::downloadedFileOpenRequested);
    QQmlEngine engine;
    auto window = load(engine, "import QtQuick\nimport Corvane.Downloadsui\n"
                               "Window { width: 420; height: 520; visible: true\n"
                               "  DesktopDownloadsPopover { objectName: 'popover'; height: 500 } }\n");
    QVERIFY(window);
    auto *quickWindow = qobject_cast<QQuickWindow *>(window.get());
    QVERIFY(quickWindow);
    QVERIFY(QTest::qWaitForWindowExposed(quickWindow));
    QQuickItem *popover = testsupport::findItem(quickWindow->contentItem(), QStringLiteral("popover"));
    QVERIFY(popover);
    // The signals are named by their text signature because the popover is known here only as a
    // QQuickItem, whose C++ class does not declare them.
    QSignalSpy screen(popover, SIGNAL(openDownloads()));
    QSignalSpy closes(popover, SIGNAL(closeRequested()));
    QQuickItem *row = nullptr;
    // The row is found by the cleaned name in shown, not by the name given to the queue; for the
    // hostile title the two differ.
    QTRY_VERIFY((row = rowWith(popover, QStringLiteral("popoverRow"), "fileName", shown)) != nullptr && row->isVisible()
                && row->height() > 0);
    const QList<QQuickItem *> under = itemsUnder(row);
    // The property alone does not prove what the user sees, so a visible text item in the row has
    // to carry the same string.
    QVERIFY(std::any_of(under.begin(), under.end(), [&](QQuickItem *item) {
        return item->isVisible() && item->inherits("QQuickText") && item->property("text").toString() == shown;
    }));
    QVERIFY(testsupport::waitForFrame(quickWindow));
    testsupport::click(quickWindow, row);
    // The checks below include counts of zero, which mean something only once the click has had a
    // frame to take effect.
    QVERIFY(testsupport::waitForFrame(quickWindow));
    // Holds for each data row, finished or not: opening the file is left to the downloads screen.
    QCOMPARE(launcher.launched, QList<QUrl>{});
    QCOMPARE(toScreen.size(), handed ? 1 : 0);
    if (handed)
        QCOMPARE(toScreen.first().first().toString(), path);
    QCOMPARE(screen.size(), showsDownloads ? 1 : 0);
    // A finished row closes the card whether its file is handed over or missing. A tap on an
    // unfinished one leaves it open.
    QCOMPARE(closes.size(), complete ? 1 : 0);
}

// The visible button of a row that shows text (the row's pause and resume glyphs).
QQuickItem *rowButton(QQuickItem *row, const QString &text)
{
    // Only a visible button counts, so a glyph that is present but hidden in the row's present
    // state is not taken for an offer. Null when there is none, which callers retry on.
    for (QQuickItem *item : itemsUnder(row))
        if (item->isVisible() && item->inherits("QQuickAbstractButton") && item->property("text").toString() == text)
            return item;
    return nullptr;
}

// A one-connection download paused from its row on the downloads screen, the program closed and
// started again over the same records and folders (the queue and the screen built anew), then
// resumed from the row: the server is asked for the rest of the file by a range that names the
// version the partial file holds, and the saved file is that version byte for byte.
void DownloadsQmlTest::pausedDownloadResumesAfterARestart()
{
    using testsupport::RecordedRequest;
    using testsupport::ScriptedResponse;
    const QByteArray body = testsupport::ScriptedHttpServer::makeBody(3 * 1000 * 1000, 43);
    testsupport::ScriptedHttpServer server;
    QVERIFY(server.listen());
    bool restarted = false;
    auto gate = std::make_shared<testsupport::ResponseGate>();
    server.setHandler([&](const RecordedRequest &r) -> std::optional<ScriptedResponse> {
        auto response = ScriptedResponse::ok(body, "video/mp4");
        // The quoted tag names the state of the file. The client can send it back in If-Range, so
        // that the server continues the file only if it is still the same one.
        response.headers.append({QByteArray("ETag"), QByteArray("\"v1\"")});
        if (r.method == "HEAD") {
            // No ranges offered to the probe: the task runs on one connection.
            response.rangesSupported = false;
            // The length is withheld from the probe as well, so the size is not learned before the
            // real request.
            response.sendContentLength = false;
            return response;
        }
        // Only the first run is held. After the restart the same handler lets the answer run to
        // its end.
        if (!restarted) {
            // Held after a part of the body until the pause, so the transfer is surely still on.
            response.stallAfterBytes = 1000 * 1000;
            response.gate = gate;
        }
        return response;
    });
    const QString url = server.url("/resume-clip.mp4").toString();
    // These records are declared outside the block below because they have to survive it: they are
    // what the second start reads the task from.
    platform::PrefsStore records;
    platform::FakeLauncher launcher;
    const QString tmp = m_paths->tempRoot().value();
    // The screen on its tab of running and paused tasks.
    const auto showActive = [](QObject *window) {
        auto *state = window->findChild<downloadsui::DownloadsPageState *>();
        if (state)
            state->setCurrentTabIndex(0);
        return state != nullptr;
    };
    // Searches again on each call and does not keep a row, since a change of status may replace
    // the delegate. Null also stands for a row that is hidden or has no height yet.
    const auto shownRow = [](QQuickWindow *window, const QString &id) -> QQuickItem * {
        auto *active = window->findChild<QQuickItem *>(QStringLiteral("downloadsList0"));
        QQuickItem *row = active ? rowWith(active, QStringLiteral("downloadRow"), "taskId", id) : nullptr;
        return row && row->isVisible() && row->height() > 0 ? row : nullptr;
    };

    // The task's id and the size of the partial file are carried over from the first run to the
    // second.
    QString id;
    qint64 held = 0;
    {
        // The scope is one run of the program. At its end the window goes first, then the engine,
        // then the installed queue, and just the records and the folders remain.
        const auto running = downloads::install(records, launcher, *m_storage, *m_paths, settings::BrowserPrefs::instance(), testsupport::quietHttp(), downloads::ProgramRole::Primary, &downloads::NetworkInformationConnectivity::systemMedium);
        running->queue->restore();
        QQmlEngine engine;
        auto window = loadDownloadsPage(engine, running->queue.get());
        auto *quickWindow = qobject_cast<QQuickWindow *>(window.get());
        QVERIFY(quickWindow);
        QVERIFY(QTest::qWaitForWindowExposed(quickWindow));
        QVERIFY(showActive(window.get()));
        id = running->queue->startDownload(QStringLiteral("resume clip.mp4"), QStringLiteral("video"), url);
        // The server stops after 1,000,000 of 3,000,000 bytes, about 33 percent, so 30 is reached
        // and the download cannot finish before the pause.
        QTRY_VERIFY_WITH_TIMEOUT(running->queue->taskById(id)->progress >= 30, 20000);
        // The probe offered no ranges, so the task must not have been split. The single range
        // expected after the restart depends on this.
        QVERIFY(!running->queue->taskById(id)->segmented);
        QQuickItem *row = nullptr;
        QTRY_VERIFY((row = shownRow(quickWindow, id)) != nullptr);
        QQuickItem *pause = nullptr;
        QTRY_VERIFY((pause = rowButton(row, QStringLiteral("\u23F8"))) != nullptr);
        testsupport::click(quickWindow, pause);
        QTRY_COMPARE(running->queue->taskById(id)->status, downloads::DownloadStatus::Paused);
        // The row now offers to resume.
        QTRY_VERIFY(shownRow(quickWindow, id) && rowButton(shownRow(quickWindow, id), QStringLiteral("\u25B6")));
        // The server's answer is still held back by the gate, so it is opened once the task is
        // paused to let that connection end. The partial file is measured only when no connection
        // is left, so no transfer is still under way.
        gate->open();
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 20000);
        const QStringList files = QDir(tmp).entryList(QDir::Files);
        // The one file in the temporary folder is the partial download, which makes it possible to
        // find it without knowing its name.
        QCOMPARE(files.size(), 1);
        held = QFileInfo(tmp + u'/' + files.first()).size();
        // An empty or a complete file would make the range request below prove nothing.
        QVERIFY(held > 0 && held < body.size());
    }

    // The program starts again: the start-up sweep, a fresh queue over the records, a new screen.
    restarted = true;
    // Forgets the requests of the first run, so that the list checked at the end holds just those
    // made after the restart.
    server.clearRequests();
    const auto again = downloads::install(records, launcher, *m_storage, *m_paths, settings::BrowserPrefs::instance(), testsupport::quietHttp(), downloads::ProgramRole::Primary, &downloads::NetworkInformationConnectivity::systemMedium);
    again->queue->restore();
    // A paused task comes back paused; it does not start by itself but waits for the button.
    QCOMPARE(again->queue->taskById(id)->status, downloads::DownloadStatus::Paused);
    QQmlEngine engine;
    auto window = loadDownloadsPage(engine, again->queue.get());
    auto *quickWindow = qobject_cast<QQuickWindow *>(window.get());
    QVERIFY(quickWindow);
    QVERIFY(QTest::qWaitForWindowExposed(quickWindow));
    QVERIFY(showActive(window.get()));
    QQuickItem *resume = nullptr;
    QTRY_VERIFY(shownRow(quickWindow, id) && (resume = rowButton(shownRow(quickWindow, id), QStringLiteral("\u25B6"))) != nullptr);
    testsupport::click(quickWindow, resume);
    QTRY_COMPARE_WITH_TIMEOUT(again->queue->taskById(id)->status, downloads::DownloadStatus::Complete, 30000);

    QList<QByteArray> asked;
    for (const RecordedRequest &r : server.requests())
        if (r.method == "GET")
            asked.append(r.header("Range") + " if " + r.header("If-Range"));
    // Exactly one GET is allowed. Had 1,000,000 bytes been kept, the entry would read:
    // bytes=1000000- if "v1". A download begun again from zero or without the tag gives another
    // text, and a split one more entries.
    QCOMPARE(asked, (QList<QByteArray>{"bytes=" + QByteArray::number(held) + "- if \"v1\""}));
    const QString saved = again->queue->taskById(id)->savedPath.value_or(QString());
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compares the whole content, so a gap, an overlap or a wrong byte where the two parts meet is
    // found even if the size is right.
    QVERIFY(file.readAll() == body);
    file.close();
    // The partial file must not stay behind once the saved one is complete.
    QVERIFY(QDir(tmp).entryList(QDir::Files).isEmpty());
    // The window is closed before the file is deleted, and the deletion goes through the storage,
    // so that later cases do not meet this file in their lists.
    window.reset();
    QVERIFY(m_storage->deleteFile(saved).ok());
}

// A download the server refuses fails on the screen with the reason in the app's language; the
// records keep the failure, not its words, so the program started again in another language shows
// them in that one, and a record an older version left in English reads in the language of today.
void DownloadsQmlTest::failedDownloadSaysWhyInTheAppLanguage()
{
    using testsupport::RecordedRequest;
    using testsupport::ScriptedResponse;
    testsupport::ScriptedHttpServer server;
    QVERIFY(server.listen());
    server.setHandler([](const RecordedRequest &) -> std::optional<ScriptedResponse> {
        // The answer carries placeholders, markup and a direction override. The exact texts
        // expected below would not match if a piece of it reached the row.
        return ScriptedResponse::withStatus(404, "<html>{n} %1 <b>gone</b> \u202E</html>");
    });
    platform::PrefsStore records;
    platform::FakeLauncher launcher;
    // The language belongs to the whole process, so it is set back to English even when a check
    // returns early.
    const auto restore = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocaleTag(QStringLiteral("en")); });
    // The reason shown on the failed row of the task, once the screen shows it.
    const auto shownReason = [](QObject *window, const QString &id) {
        // Chooses the failed tab and then walks from list to row to label. If a step finds nothing
        // the result is an empty string, which equals none of the expected texts, so the
        // comparison is simply tried again.
        auto *state = window->findChild<downloadsui::DownloadsPageState *>();
        if (state)
            state->setCurrentTabIndex(2);
        auto *failed = window->findChild<QQuickItem *>(QStringLiteral("downloadsList2"));
        QQuickItem *row = failed ? rowWith(failed, QStringLiteral("downloadRow"), "taskId", id) : nullptr;
        QQuickItem *status = row ? itemNamed(row, QStringLiteral("statusText")) : nullptr;
        return status && status->isVisible() ? status->property("text").toString() : QString();
    };
    const auto started = [&](const QString &tag) {
        // The language is set before the queue is installed and restored, as it would be for a
        // program started in that language.
        i18n::AppLocaleSource::instance().setLocaleTag(tag);
        auto running = downloads::install(records, launcher, *m_storage, *m_paths, settings::BrowserPrefs::instance(), testsupport::quietHttp(), downloads::ProgramRole::Primary,
                                          &downloads::NetworkInformationConnectivity::systemMedium);
        running->queue->restore();
        return running;
    };

    QString id;
    {
        const auto running = started(QStringLiteral("de"));
        QQmlEngine engine;
        auto window = loadDownloadsPage(engine, running->queue.get());
        QVERIFY(window);
        id = running->queue->startDownload(QStringLiteral("gone.mp4"), QStringLiteral("video"),
                                           server.url("/gone.mp4").toString());
        QTRY_COMPARE_WITH_TIMEOUT(running->queue->taskById(id)->status, downloads::DownloadStatus::Failed, 20000);
        QTRY_COMPARE(shownReason(window.get(), id),
                     QStringLiteral("Fehlgeschlagen \u00B7 Datei nicht gefunden. Der Link ist möglicherweise abgelaufen."));
        // The language switched with the screen open: the row reads in the new one.
        i18n::AppLocaleSource::instance().setLocaleTag(QStringLiteral("fr"));
        // Neither the queue nor the page is rebuilt between the two languages, so the words must
        // be made when they are shown and not when the download failed.
        QTRY_COMPARE(shownReason(window.get(), id), QStringLiteral("Échec \u00B7 Fichier introuvable. Le lien a peut-être expiré."));
        // The records may be written later than the status changes, so the run ends only after the
        // task is found in them.
        QTRY_VERIFY(records.getString(downloads::CentralDownloadManager::recordsKey()).value_or(QString()).contains(id));
    }
    const QString kept = records.getString(downloads::CentralDownloadManager::recordsKey()).value_or(QString());
    // The failure was first shown in German, so a German word in the records would mean that the
    // sentence had been stored. The next check does the same for the server's own page.
    QVERIFY(!kept.contains(QStringLiteral("Datei")));
    QVERIFY(!kept.contains(QStringLiteral("gone</b>")));

    // Started again in English over the same records.
    {
        const auto again = started(QStringLiteral("en"));
        QQmlEngine engine;
        auto window = loadDownloadsPage(engine, again->queue.get());
        QVERIFY(window);
        QTRY_COMPARE(shownReason(window.get(), id), QStringLiteral("Failed \u00B7 File not found. The link may have expired."));
    }

    // The records as an older version wrote them, with the English words, read on a German screen.
    QString older = kept;
    // Puts the English sentence where the records keep the code. The quotes are part of the
    // search, so the whole stored value is replaced and not a piece of a longer one.
    older.replace(QStringLiteral("\"failure_not_found\""), QStringLiteral("\"File not found. The link may have expired.\""));
    // If the code had not been found the text would be unchanged, and the rest would only repeat
    // the ordinary case.
    QVERIFY(older != kept);
    records.setString(downloads::CentralDownloadManager::recordsKey(), older);
    {
        const auto again = started(QStringLiteral("de"));
        QQmlEngine engine;
        auto window = loadDownloadsPage(engine, again->queue.get());
        QVERIFY(window);
        // The stored English sentence has to come out in German, so it is recognised as a known
        // failure and not shown as it stands.
        QTRY_COMPARE(shownReason(window.get(), id),
                     QStringLiteral("Fehlgeschlagen \u00B7 Datei nicht gefunden. Der Link ist möglicherweise abgelaufen."));
        again->queue->removeTask(id);
    }
}

// The screens need a GUI application, which this main creates. The generated file after it is
// included because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(DownloadsQmlTest)
#include "downloadsqmltest.moc"

void DownloadsQmlTest::fileNameOnTheLeadingSide_data()
{
    QTest::addColumn<QByteArray>("view");
    QTest::addColumn<bool>("rightToLeft");
    // Both views are left without their closing brace, so that the test can add the mirroring
    // properties inside them.
    const QByteArray page = "DownloadsPage { objectName: 'view'; anchors.fill: parent";
    const QByteArray popover = "DesktopDownloadsPopover { objectName: 'view'; width: 420; height: 500";
    QTest::addRow("screen, left to right") << page << false;
    QTest::addRow("screen, right to left") << page << true;
    QTest::addRow("card, left to right") << popover << false;
    QTest::addRow("card, right to left") << popover << true;
}

// A Latin file name in a right-to-left interface starts on the right, where the status under it
// starts, not where its own script would put it.
void DownloadsQmlTest::fileNameOnTheLeadingSide()
{
    QFETCH(QByteArray, view);
    QFETCH(bool, rightToLeft);
    const QString id = m_queue->trackExternalDownload(QStringLiteral("file.mp4"), QStringLiteral("video"));
    // A failed task has a status line under its name on the screen and on the card alike, and the
    // error is given as plain text.
    m_queue->updateTrackedTask(id, std::nullopt, downloads::DownloadStatus::Failed, std::nullopt, QStringLiteral("File not found"));
    const auto restore = qScopeGuard([this, id] { m_queue->removeTask(id); });
    QQmlEngine engine;
    // The text added after the view sets the mirroring, then one brace closes the view and the
    // other the window. Mirroring has to be inherited by children, because the name sits deep
    // inside a delegate.
    auto window = load(engine, "import QtQuick\nimport QtQuick.Controls\nimport Corvane.Downloadsui\n"
                               "ApplicationWindow { width: 800; height: 600; visible: true\n  "
                                   + view + "; LayoutMirroring.enabled: " + (rightToLeft ? "true" : "false")
                                   + "; LayoutMirroring.childrenInherit: true } }\n");
    QVERIFY(window);
    auto *quickWindow = qobject_cast<QQuickWindow *>(window.get());
    QVERIFY(quickWindow);
    // Only the full screen has tabs, and a failed row is on the third. The card has no such state
    // object, so the step is skipped for it.
    if (auto *state = window->findChild<downloadsui::DownloadsPageState *>())
        state->setCurrentTabIndex(2);
    QQuickItem *shown = testsupport::findItem(quickWindow->contentItem(), QStringLiteral("view"));
    QVERIFY(shown);
    QQuickItem *name = nullptr;
    const auto nameOfTheRow = [shown]() -> QQuickItem * {
        // The object name alone is not enough, as other rows have a name item too, so the text
        // must match and the item must be visible.
        for (QQuickItem *item : itemsUnder(shown))
            if (item->objectName() == u"fileName" && item->isVisible() && item->property("text").toString() == u"file.mp4")
                return item;
        return nullptr;
    };
    QTRY_VERIFY((name = nameOfTheRow()) != nullptr);
    const int leading = rightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    // The effective alignment is the one used for drawing, with mirroring taken into account. Text
    // without an alignment of its own follows its script, so "file.mp4" would stay on the left in
    // the mirrored rows and fail there.
    QCOMPARE(name->property("effectiveHorizontalAlignment").toInt(), leading);
}
