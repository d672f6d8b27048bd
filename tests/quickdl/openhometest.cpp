#include "browser/browsinglibrary.h"
#include "desktop/applinks.h"
#include "desktop/shareintentcoordinator.h"
#include "downloadsui/downloadsrouter.h"
#include "downloadsui/downloadsviews.h"
#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloadsui/install.h"
#include "navigation/navigatorrequests.h"
#include "i18n/applocale.h"
#include "navigation/browsersession.h"
#include "navigation/mainnavcontrollerstate.h"
#include "navigation/searchsuggestions.h"
#include "platform/appnavigator.h"
#include "platform/httpclient.h"
#include "platform/launcher.h"
#include "platform/notifier.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "platform/sharesheet.h"
#include "quickdl/install.h"
#include "quickdl/quickdownloaderservice.h"
#include "shell/bootstrapstate.h"
#include "shell/install.h"
#include "uikit/sharedholders.h"
#include "shell/shellslots.h"
#include "app/neighbours.h"
#include "app/startupsteps.h"
#include "filtering/userscriptservice.h"
#include "platform/clock.h"
#include "storage/storageservice.h"
#include "support/quietshare.h"
#include "support/quiethttp.h"
#include "support/fakedesktop.h"
#include "support/quickitems.h"
#include "support/testsupport.h"
#include "support/homescreens.h"
#include "support/quietshell.h"
#include "support/quietviews.h"
#include "support/programsiteicons.h"
#include "support/queueservices.h"
#include "support/quiethostbridge.h"

#include <QFile>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <memory>


using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

// The stand-in lines the start-up steps log, kept; every message goes on as before.
QStringList g_standIns;
QtMessageHandler g_previous = nullptr;
void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(u"stand-in"_s))
        g_standIns.append(message);
    if (g_previous)
        g_previous(type, context, message);
}

} // namespace

// A link shared to the running program while the browser or another screen is in front: the
// share intake asks the quick downloader to open the home screen, the start screen moves to its
// home page, the screens of the app navigator close, and the shared link opens in a browser page
// of the start screen, in front. The quick downloader, the start-up sequence, the share intake and the root element are the
// program's own; the browser page is a page of this test.
class OpenHomeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void sharedLinkBringsTheStartScreenForward_data();
    void sharedLinkBringsTheStartScreenForward();
    void typedAddressOpensWithNoCardOverIt_data();
    void typedAddressOpensWithNoCardOverIt();

private:
    QQuickItem *find(const QString &name) const { return testsupport::findItem(m_view->contentItem(), name); }
    QString writePage(const QString &name, const QByteArray &objectName);

    QString m_root = testsupport::makeScratchDir(u"openhome"_s);
    std::unique_ptr<platform::Paths> m_paths;
    platform::PrefsStore m_prefs;
    browser::BrowsingLibrary m_library{m_prefs};
    std::unique_ptr<storage::StorageService> m_storage;
    std::unique_ptr<downloads::StorageFileSaver> m_saver;
    platform::FakeNotifier m_notifier;
    std::unique_ptr<downloads::BackgroundDownloadService> m_notices;
    platform::HttpClient m_http;
    platform::FakeLauncher m_launcher;
    platform::UnavailableShareSheet m_shareSheet;
    navigation::NavigatorRequests m_navigator{nullptr};
    std::unique_ptr<downloadsui::DownloadsRouter> m_router;
    std::unique_ptr<downloads::CentralDownloadManager> m_queue;
    filtering::UserScriptService m_scripts{testsupport::quietHttp()};
    app::StartupParts m_startParts;
    // The root element's places: the main navigation and the quick downloader's overlay.
    shell::ShellSlots m_shellSlots{nullptr};
    std::unique_ptr<shell::BootstrapServices> m_services;
    std::unique_ptr<shell::BootstrapState> m_state;
    std::unique_ptr<QQuickView> m_view;
    QString m_otherScreen;
    int m_shares = 0;
};

// A page of this test in a file: the browser page's view (the start screen pushes it with the
// page's properties and listens to its leave request) and another screen.
QString OpenHomeTest::writePage(const QString &name, const QByteArray &objectName)
{
    const QString path = m_root + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("import QtQuick\nRectangle {\n    objectName: \"" + objectName
               + "\"\n    color: \"#3060a0\"\n    property string initialUrl\n    property bool isPrivate\n"
                 "    property bool asNewTab\n    signal leaveRequested()\n}\n");
    return path;
}

void OpenHomeTest::initTestCase()
{
    testsupport::closeOutsideHosts();
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(u"en"_s));
    QLoggingCategory::setFilterRules(u"corvane.shell.debug=true"_s);
    g_previous = qInstallMessageHandler(capture);
    static const QLoggingCategory shellCategory("corvane.shell");
    qCDebug(shellCategory) << "stand-in: capture check";
    QCOMPARE(g_standIns.size(), 1);
    g_standIns.clear();
    shell::useControlsStyle();
    m_paths = std::make_unique<platform::Paths>(m_root);
    platform::Paths::setInstance(m_paths.get());
    platform::PrefsStore::setInstance(&m_prefs);
    // Past the first-launch screens: the root element starts on the main navigation.
    m_prefs.setBool(u"corvane_first_launch_v1"_s, false);
    m_storage = std::make_unique<storage::StorageService>(*m_paths, m_prefs);
    m_saver = std::make_unique<downloads::StorageFileSaver>(*m_storage);
    m_notices = std::make_unique<downloads::BackgroundDownloadService>(m_notifier);
    downloads::CentralDownloadManager::Services queue = corvane::testsupport::queueServices();
    queue.http = &m_http;
    queue.notices = m_notices.get();
    queue.saver = *m_saver;
    queue.storage = m_storage.get();
    m_queue = std::make_unique<downloads::CentralDownloadManager>(queue);
    m_router = std::make_unique<downloadsui::DownloadsRouter>(*m_storage, m_launcher, m_shareSheet);
    downloadsui::install({.router = *m_router, .queue = m_queue.get(), .notices = m_notices.get(), .navigator = m_navigator});
    const QString browserPage = writePage(u"BrowserStandIn.qml"_s, "browserPageOfTest");
    m_otherScreen = writePage(u"OtherScreen.qml"_s, "otherScreenOfTest");
    QVERIFY(!browserPage.isEmpty() && !m_otherScreen.isEmpty());
    navigation::BrowserSession::instance().setPageView(QUrl::fromLocalFile(browserPage));
    m_shellSlots.setMainNavigation(QUrl(u"qrc:/Corvane/Navigation/qml/MainNavigation.qml"_s));

    // As the composition root installs it: the start-up sequence makes the service, and the start
    // screen's table follows it.
    m_startParts.quickDownloader = quickdl::installService(*m_router, testsupport::quietDesktop().clipboard);
    app::useQuickDownloader(m_startParts.quickDownloader, m_shellSlots);
    navigation::MainNavNeighbours::install(app::mainNavNeighbours(m_library, corvane::testsupport::quietHomeScreens(), *m_queue, testsupport::quietDesktop().shareSheet, testsupport::quietHostBridge(), testsupport::quietShare()));
    m_services = app::makeDefaultBootstrapServices(m_scripts, *m_queue, testsupport::quietHttp(), m_startParts, testsupport::quietDesktop().lifecycle, nullptr);
    m_state = std::make_unique<shell::BootstrapState>(m_prefs, QStringList{}, *m_services);
    m_state->start();
    m_view = std::make_unique<QQuickView>();
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    m_view->resize(1100, 720);
    m_view->engine()->addImportPath(u"qrc:/"_s);
    corvane::testsupport::attachQuietViews(*m_view->engine(), *m_storage);
    corvane::testsupport::attachQuietShell(*m_view->engine());
    shell::attachShellSlots(*m_view->engine(), {.shellSlots = m_shellSlots});
    downloadsui::attachDownloadsViews(*m_view->engine(), {.queue = *m_queue, .router = *m_router});
    navigation::attachNavigatorRequests(*m_view->engine(), m_navigator);
    corvane::testsupport::attachProgramSiteIcons(*m_view->engine());
    m_view->setSource(QUrl(u"qrc:/Corvane/Shell/Main.qml"_s));
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    // The quick downloader offers the service; the share intake has been made over it.
    quickdl::QuickDownloaderService *service = quickdl::QuickDownloaderOffer::instance().service();
    QVERIFY(service);
    QCOMPARE(quickdl::QuickDownloaderService::current(), service);
    QTRY_VERIFY(m_state->findChild<desktop::ShareIntentCoordinator *>());
    QTRY_VERIFY(navigation::MainNavControllerState::active());
    QTRY_VERIFY(find(u"mainNavPages"_s));
}

void OpenHomeTest::cleanupTestCase()
{
    // Nothing of the quick downloader was a stand-in, neither at the start nor in the shares.
    QVERIFY2(g_standIns.filter(u"QuickDownload"_s).isEmpty(), qPrintable(g_standIns.join(u'\n')));
    qInstallMessageHandler(g_previous);
    m_view.reset();
    m_state.reset();
    platform::Paths::setInstance(nullptr);
    platform::PrefsStore::setInstance(nullptr);
}

void OpenHomeTest::sharedLinkBringsTheStartScreenForward_data()
{
    QTest::addColumn<bool>("browser");
    QTest::addColumn<bool>("screen");
    QTest::newRow("browser page") << true << false;
    QTest::newRow("another screen") << false << true;
    QTest::newRow("another screen over the browser page") << true << true;
    QTest::newRow("nothing above") << false << false;
}

void OpenHomeTest::sharedLinkBringsTheStartScreenForward()
{
    QFETCH(bool, browser);
    QFETCH(bool, screen);
    auto *service = quickdl::QuickDownloaderService::current();
    QVERIFY(service);
    service->hideDownloader(true);
    QQuickItem *navigator = find(u"navigator"_s);
    QQuickItem *pages = find(u"mainNavPages"_s);
    auto *mainNav = qobject_cast<QQuickItem *>(find(u"mainNavigation"_s));
    QVERIFY(navigator && pages && mainNav);
    QObject *stack = mainNav->property("stack").value<QObject *>();
    QVERIFY(stack);
    const auto depth = [](QObject *view) { return view->property("depth").toInt(); };
    // Each row starts on the start screen alone, whatever the row before left.
    platform::AppNavigator::instance().popToRoot();
    QTRY_COMPARE(depth(navigator), 1);
    while (depth(stack) > 1) {
        const int was = depth(stack);
        QMetaObject::invokeMethod(stack->property("currentItem").value<QObject *>(), "leaveRequested");
        QTRY_COMPARE(depth(stack), was - 1);
    }

    // The start screen on another of its pages: the home page. (The third page is no place to rest
    // on: reaching it opens the browser, which would be one page more on the stack.)
    QMetaObject::invokeMethod(pages, "setCurrentIndex", Q_ARG(int, 0));
    QTRY_COMPARE(pages->property("currentIndex").toInt(), 0);
    if (browser) {
        navigation::BrowserSession::instance().openInNewTab(u"https://example.test/reading"_s);
        QTRY_COMPARE(depth(stack), 2);
        QTRY_VERIFY(find(u"browserPageOfTest"_s) && find(u"browserPageOfTest"_s)->isVisible());
    }
    if (screen) {
        platform::AppNavigator::instance().push(QUrl::fromLocalFile(m_otherScreen));
        QTRY_COMPARE(depth(navigator), 2);
        QTRY_VERIFY(find(u"otherScreenOfTest"_s) && find(u"otherScreenOfTest"_s)->isVisible());
    }

    // A later start of the program hands a share link over, as the system's share does.
    const int before = service->openHomeRequestCount();
    const QString shared = u"https://vimeo.com/7697987"_s + QString::number(++m_shares);
    desktop::AppLinks::instance().deliver(
        {u"corvane://share?url="_s + QString::fromLatin1(QUrl::toPercentEncoding(shared))});
    QTRY_COMPARE(service->openHomeRequestCount(), before + 1);
    QTRY_COMPARE(depth(navigator), 1);
    QTRY_VERIFY(!find(u"otherScreenOfTest"_s));
    QTRY_COMPARE(pages->property("currentIndex").toInt(), 1);
    QCOMPARE(navigation::MainNavControllerState::active()->homeRequestsSeen(), before + 1);
    // The shared link in a browser page of the start screen, in front.
    QTRY_COMPARE(depth(stack), browser ? 3 : 2);
    auto *top = stack->property("currentItem").value<QQuickItem *>();
    QVERIFY(top);
    QCOMPARE(top->objectName(), u"browserPageOfTest"_s);
    QCOMPARE(top->property("initialUrl").toString(), shared);
    QVERIFY(top->property("asNewTab").toBool());
    QVERIFY(!service->isVisible());

    // Leaving the browser pages shows the start screen on its home page.
    while (depth(stack) > 1) {
        const int was = depth(stack);
        QMetaObject::invokeMethod(stack->property("currentItem").value<QObject *>(), "leaveRequested");
        QTRY_COMPARE(depth(stack), was - 1);
    }
    QTRY_VERIFY(!find(u"browserPageOfTest"_s));
    QCOMPARE(pages->property("currentIndex").toInt(), 1);
}

void OpenHomeTest::typedAddressOpensWithNoCardOverIt_data()
{
    QTest::addColumn<bool>("pauseBeforeEnter");
    QTest::addColumn<int>("offersBeforeEnter");
    // Typed in one go and sent: the field was never quiet, nothing is offered.
    QTest::newRow("typed and sent at once") << false << 0;
    // A pause before Enter: the card of the whole address, once; Enter takes it back.
    QTest::newRow("a pause before Enter") << true << 1;
}

// An address typed key by key into the start page's field and sent with Enter: the page opens in
// front, and no card of the quick downloader lies over it, then or later.
void OpenHomeTest::typedAddressOpensWithNoCardOverIt()
{
    QFETCH(bool, pauseBeforeEnter);
    QFETCH(int, offersBeforeEnter);
    auto *service = quickdl::QuickDownloaderService::current();
    QVERIFY(service);
    service->hideDownloader(true);
    platform::AppNavigator::instance().popToRoot();
    QQuickItem *pages = find(u"mainNavPages"_s);
    auto *mainNav = find(u"mainNavigation"_s);
    QVERIFY(pages && mainNav);
    QObject *stack = mainNav->property("stack").value<QObject *>();
    QVERIFY(stack);
    while (stack->property("depth").toInt() > 1) {
        const int was = stack->property("depth").toInt();
        QMetaObject::invokeMethod(stack->property("currentItem").value<QObject *>(), "leaveRequested");
        QTRY_COMPARE(stack->property("depth").toInt(), was - 1);
    }
    QTRY_VERIFY(!find(u"browserPageOfTest"_s));
    navigation::MainNavControllerState::active()->search()->setText(QString());
    QMetaObject::invokeMethod(pages, "setCurrentIndex", Q_ARG(int, 1));
    QTRY_COMPARE(pages->property("currentIndex").toInt(), 1);

    // The start screen's neighbours as the composition root makes them; the offers are counted on
    // their way to the quick downloader.
    navigation::MainNavNeighbours n = app::mainNavNeighbours(m_library, corvane::testsupport::quietHomeScreens(), *m_queue, testsupport::quietDesktop().shareSheet, testsupport::quietHostBridge(), testsupport::quietShare());
    QStringList offers;
    n.offerLink = [&offers, offer = n.offerLink](const QString &link) {
        offers.append(link);
        offer(link);
    };
    navigation::MainNavNeighbours::install(n);
    // The field's quiet time runs on the program's clock, moved on by the test.
    platform::FakeClock clock;

    QQuickItem *field = testsupport::findItem(find(u"startPageSlot"_s), u"searchField"_s,
                                              [](QQuickItem *item) { return item->isVisible(); });
    QVERIFY(field);
    testsupport::click(m_view.get(), field);
    QTRY_VERIFY(field->hasActiveFocus());
    const QString address = u"http://127.0.0.1:9/typed/page"_s;
    for (const QChar c : address) {
        QTest::keyClick(m_view.get(), c.toLatin1());
        clock.advance(120);
    }
    QTRY_COMPARE(field->property("text").toString(), address);
    QVERIFY(offers.isEmpty());
    if (pauseBeforeEnter) {
        clock.advance(navigation::SearchSuggestions::typedOfferQuietMs);
        QCOMPARE(offers, QStringList{address});
        QTRY_VERIFY(find(u"floating_share_card"_s) && find(u"floating_share_card"_s)->isVisible());
    }
    QCOMPARE(offers.size(), offersBeforeEnter);
    QTest::keyClick(m_view.get(), Qt::Key_Return);

    // The page of the address in front, with no card over it, also once the field would have
    // been quiet long enough.
    QTRY_COMPARE(stack->property("depth").toInt(), 2);
    auto *top = stack->property("currentItem").value<QQuickItem *>();
    QVERIFY(top);
    QCOMPARE(top->objectName(), u"browserPageOfTest"_s);
    QCOMPARE(top->property("initialUrl").toString(), address);
    clock.advance(10 * navigation::SearchSuggestions::typedOfferQuietMs);
    QVERIFY(testsupport::waitForFrame(m_view.get()));
    QCOMPARE(offers.size(), offersBeforeEnter);
    QVERIFY(!service->isVisible());
    QQuickItem *card = find(u"floating_share_card"_s);
    QVERIFY(!card || !card->isVisible());

    QMetaObject::invokeMethod(top, "leaveRequested");
    QTRY_COMPARE(stack->property("depth").toInt(), 1);
    navigation::MainNavNeighbours::install(app::mainNavNeighbours(m_library, corvane::testsupport::quietHomeScreens(), *m_queue, testsupport::quietDesktop().shareSheet, testsupport::quietHostBridge(), testsupport::quietShare()));
}

QTEST_MAIN(OpenHomeTest)
#include "openhometest.moc"
