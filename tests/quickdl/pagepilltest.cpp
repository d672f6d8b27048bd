#include "downloads/centraldownloadmanager.h"
#include "media/mediapill.h"
#include "media/pagedownloadcoordinator.h"
#include "platform/appnavigator.h"
#include "platform/httpclient.h"
#include "platform/prefsstore.h"
#include "quickdl/install.h"
#include "quickdl/quickdownloaderservice.h"
#include "settings/browserprefs.h"
#include "webview/fakewebviewcontroller.h"
#include "webview/pagechannels.h"
#include "support/queueservices.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace corvane;
using media::PageDownloadCoordinator;

// The browser page's floating download button as the composition root joins it to the quick
// downloader: its switch, its quick-downloadable pages and the screen it opens for them.
class PagePillTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void pillOpensTheQuickDownloaderAndFollowsTheSwitch();
};

void PagePillTest::pillOpensTheQuickDownloaderAndFollowsTheSwitch()
{
    platform::PrefsStore prefs;
    platform::PrefsStore::setInstance(&prefs);
    settings::BrowserPrefs::instance().setPreferAudioOnly(true);
    platform::AppNavigator::instance().registerRoute(QString(platform::Routes::quickDownload), QUrl(u"qrc:/quick.qml"_s));
    quickdl::QuickDownloaderService service(&prefs);
    service.initialize();

    // Where the page's downloads would go: a queue kept in memory.
    downloads::CentralDownloadManager queue{corvane::testsupport::queueServices()};
    platform::HttpClient http;
    PageDownloadCoordinator::Services services{.queue = queue, .http = http};
    services.isQuickDownloaderSite = &quickdl::isQuickDownloaderPage;
    services.openQuickDownloader = &quickdl::openQuickDownloadForPage;
    services.followFloatingButton = &quickdl::followFloatingButton;
    PageDownloadCoordinator page(services);
    webview::FakeWebViewController tab(u"tab_a"_s);
    page.attach(&tab);
    QSignalSpy pushes(&platform::AppNavigator::instance(), &platform::AppNavigator::pushRequested);

    const QUrl watch(u"https://www.youtube.com/watch?v=abcdefghijk"_s);
    tab.finishLoad(watch);
    tab.post(webview::PageChannels::Media, uR"({"event":"mediaDetected","url":"/a.mp4","type":"video"})"_s);
    QVERIFY(page.pill()->isVisible());
    page.onFloatingButtonPressed();
    QCOMPARE(pushes.size(), 1);
    const QVariantMap opened = pushes.first().at(1).toMap();
    QCOMPARE(opened.value(u"url"_s).toString(), watch.toString());
    QCOMPARE(opened.value(u"startInAudioMode"_s).toBool(), true);
    QCOMPARE(opened.value(u"autoStartAfterSearch"_s).toBool(), false);

    // A link that already failed in the quick downloader is downloaded on the page instead.
    page.setFailedLinks({watch});
    page.onFloatingButtonPressed();
    QCOMPARE(pushes.size(), 1);
    QVERIFY(page.sheetStatus() != PageDownloadCoordinator::SheetStatus::Closed);

    // The user's switch-off hides the pill of the open page.
    service.setFloatingButtonEnabled(false);
    QVERIFY(!page.pill()->isVisible());
    service.setFloatingButtonEnabled(true);
    QVERIFY(page.pill()->isVisible());
    platform::PrefsStore::setInstance(nullptr);
}

QTEST_GUILESS_MAIN(PagePillTest)
#include "pagepilltest.moc"
