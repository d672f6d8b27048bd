#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloadsui/downloadsrouter.h"
#include "downloadsui/install.h"
#include "i18n/applocale.h"
#include "platform/httpclient.h"
#include "platform/launcher.h"
#include "platform/notifier.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "platform/sharesheet.h"
#include "shell/appnavigator.h"
#include "storage/storageservice.h"
#include "support/testsupport.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(Corvane_NavigationPlugin)
Q_IMPORT_QML_PLUGIN(Corvane_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Corvane_DownloadsuiPlugin)
Q_IMPORT_QML_PLUGIN(Corvane_StoragePlugin)
Q_IMPORT_QML_PLUGIN(Corvane_I18nPlugin)

using namespace corvane;

// The start screen opens the downloads screen, and the downloads screen's requests lead where they say.
class MainNavigationTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en"))); }
    void downloadsScreenOpensAndLeads();
    void noticeTapAndFinishedDownload();
};

namespace {

// The main navigation in a window, over the download queue, its notices and storage as the
// composition root installs them for the download surfaces.
struct Surfaces {
    QString root = testsupport::makeScratchDir(QStringLiteral("mainnav"));
    platform::Paths paths{root};
    platform::PrefsStore prefs;
    storage::StorageService storage{paths, prefs};
    platform::FakeNotifier notifier;
    downloads::BackgroundDownloadService notices{&notifier};
    platform::HttpClient http;
    platform::FakeLauncher launcher;
    platform::UnavailableShareSheet shareSheet;
    std::unique_ptr<downloads::CentralDownloadManager> queue;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> nav;
    QObject *stack = nullptr;

    Surfaces()
    {
        platform::PrefsStore::setInstance(&prefs);
        platform::Paths::setInstance(&paths);
        storage::StorageService::setInstance(&storage);
        downloads::CentralDownloadManager::Services s;
        s.http = &http;
        s.notices = &notices;
        s.storage = &storage;
        queue = std::make_unique<downloads::CentralDownloadManager>(s);
        downloads::CentralDownloadManager::setInstance(queue.get());
        downloadsui::install({.queue = queue.get(), .notices = &notices, .storage = &storage,
                              .launcher = &launcher, .shareSheet = &shareSheet});
        engine.addImportPath(QStringLiteral("qrc:/"));
        window.resize(900, 640);
        window.show();
    }
    ~Surfaces()
    {
        nav.reset();
        downloads::CentralDownloadManager::setInstance(nullptr);
        storage::StorageService::setInstance(nullptr);
        platform::Paths::setInstance(nullptr);
        platform::PrefsStore::setInstance(nullptr);
    }
    bool mount()
    {
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Corvane/Navigation/qml/MainNavigation.qml")));
        nav.reset(component.create());
        auto *item = qobject_cast<QQuickItem *>(nav.get());
        if (!item) {
            qWarning() << component.errors();
            return false;
        }
        item->setParentItem(window.contentItem());
        item->setSize(window.size());
        stack = item->property("stack").value<QObject *>();
        return stack != nullptr;
    }
    int depth() const { return stack->property("depth").toInt(); }
};

} // namespace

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

    auto *popup = s.nav->findChild<QObject *>(QStringLiteral("downloadCompletePopup"));
    QVERIFY(popup);
    QVERIFY(!popup->property("opened").toBool());
    QDir().mkpath(s.paths.videosDir());
    const QString saved = s.paths.videosDir() + QStringLiteral("/finished.mp4");
    QFile file(saved);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("video");
    file.close();
    const QString id = s.queue->trackExternalDownload(QStringLiteral("finished.mp4"), QStringLiteral("video"));
    s.queue->updateTrackedTask(id, 100, downloads::DownloadStatus::Complete, saved);
    QTRY_VERIFY(popup->property("opened").toBool());
    QCOMPARE(popup->property("message").toString(), QStringLiteral("Download completed! View in Downloads?"));
    QVERIFY(popup->property("hasFile").toBool());
    QVERIFY(QMetaObject::invokeMethod(popup, "folderRequested"));
    QCOMPARE(s.launcher.launched, QList<QUrl>{QUrl::fromLocalFile(s.storage.baseFolder())});
}

void MainNavigationTest::downloadsScreenOpensAndLeads()
{
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir root;
    platform::Paths paths(root.path());
    platform::PrefsStore prefs;
    platform::PrefsStore::setInstance(&prefs);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQuickWindow window;
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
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

    QSignalSpy pushes(&shell::AppNavigator::instance(), &shell::AppNavigator::pushRequested);
    QVERIFY(QMetaObject::invokeMethod(page, "galleryRequested"));
    QCOMPARE(pushes.size(), 1);
    QCOMPARE(pushes.at(0).at(0).toString(), QStringLiteral("qrc:/Corvane/Storage/qml/GalleryPage.qml"));
    QVERIFY(QMetaObject::invokeMethod(page, "imageViewerRequested", Q_ARG(QString, QStringLiteral("/x/a.jpg"))));
    QCOMPARE(pushes.size(), 2);
    QCOMPARE(pushes.at(1).at(1).toMap().value(QStringLiteral("filePath")).toString(), QStringLiteral("/x/a.jpg"));

    QVERIFY(QMetaObject::invokeMethod(page, "closeRequested"));
    QTRY_COMPARE(stack->property("depth").toInt(), 1);
    platform::PrefsStore::setInstance(nullptr);
}

QTEST_MAIN(MainNavigationTest)
#include "mainnavigationtest.moc"
