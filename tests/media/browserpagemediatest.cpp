/*
 * Checks with fake web views that media detection stays bound to the tab in front. One browser
 * page state gets a download coordinator, then two tabs are opened and the first is chosen again.
 * After a switch the test counts the scripts media detection holds in each view: one in the active
 * view, none in the other. The pill must follow too, so media found in the first tab does not show
 * over the second.
 */
#include "browser/browsertab.h"
#include "extensions/pageaccess.h"
#include "support/testbrowserpage.h"
#include "browser/browsinglibrary.h"
#include "browser/platformbrowserpagestate.h"
#include "browser/tablistmodel.h"
#include "media/pagedownloadcoordinator.h"

#include "platform/clock.h"
#include "platform/prefsstore.h"
#include "webview/fakewebviewcontroller.h"
#include "webview/pagechannels.h"
#include "support/queueservices.h"

#include <QStandardPaths>
#include <QTest>

using namespace corvane;
using namespace corvane::extensions;
using namespace Qt::StringLiterals;

// The browser page hands its active tab's view to media detection, and a tab switch moves it.
class BrowserPageMediaTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void followsTheActiveTab();
};

void BrowserPageMediaTest::followsTheActiveTab()
{
    platform::FakeClock clock;
    platform::PrefsStore prefs;
    browser::BrowsingLibrary library{prefs};
    // The factory gives each tab a fake view, which is why the casts of the active controller
    // below succeed.
    corvane::testsupport::TestBrowserPage state{&library, [](browser::BrowserTab *tab) {
                                                    return new webview::FakeWebViewController(tab->id());
                                                }};
    state.navigation()->setEngineSource([] {
        return webview::SearchEngineRef{u"https://search.test/?q="_s, u"https://search.test/"_s};
    });
    // The media scripts of a view, besides the extension early bundle every view holds.
    const auto own = [&state](const webview::FakeWebViewController *view) {
        // Looked up by tab id at each call, so the ids of the early bundle stay out of the count
        // however many there are.
        const QStringList bundle = extensionRuntimeOf(state)->earlyBundle().scriptIds().value(view->tabId());
        return int(std::count_if(view->documentScripts.keyBegin(), view->documentScripts.keyEnd(),
                                 [&bundle](const QString &id) { return !bundle.contains(id); }));
    };
    // Where the page's downloads would go: a queue kept in memory.
    downloads::CentralDownloadManager queue{corvane::testsupport::queueServices()};
    platform::HttpClient http;
    media::PageDownloadCoordinator page({.queue = queue, .http = http});
    state.media()->setCoordinator(&page);
    QCOMPARE(state.media()->coordinator(), &page);

    state.pageTabs()->addNewTab(u"http://one.test/"_s);
    auto *first = qobject_cast<webview::FakeWebViewController *>(state.activeTab()->controller());
    QVERIFY(first);
    QCOMPARE(own(first), 1);
    first->finishLoad(QUrl(u"http://one.test/"_s));
    first->post(webview::PageChannels::Media, u"{\"event\":\"mediaDetected\",\"url\":\"/a.mp4\",\"type\":\"video\"}"_s);
    QVERIFY(page.pill()->isVisible());

    state.pageTabs()->addNewTab(u"http://two.test/"_s);
    auto *second = qobject_cast<webview::FakeWebViewController *>(state.activeTab()->controller());
    QVERIFY(second && second != first);
    QCOMPARE(own(second), 1);
    // The switch must take the script out of the view left behind, or a background tab could go on
    // reporting media.
    QCOMPARE(own(first), 0);
    QVERIFY(!page.pill()->isVisible());

    // Index 0 is the tab opened first. Nothing is reloaded, so the switch itself has to put the
    // script back.
    state.pageTabs()->switchTab(0);
    QCOMPARE(own(first), 1);
    QCOMPARE(own(second), 0);
}

QTEST_GUILESS_MAIN(BrowserPageMediaTest)
#include "browserpagemediatest.moc"
#include "platform/httpclient.h"
