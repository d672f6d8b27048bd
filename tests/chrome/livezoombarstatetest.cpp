/*
 * Tests the bar that changes a page's zoom live: it previews a value by running a script on the
 * page and writes the stored percentage only when the value is committed. Each test first sets the
 * stored percentage, then opens a page with one tab on a fake web view and attaches the bar to it.
 * The fake records the scripts it is given, so the tests compare two separate traces, the zooms
 * sent to the page and the value in the preferences. The preferences are shared by all tests,
 * which is why each sets its own start.
 */
#include "app/neighbours.h"
#include "desktop/desktopcommands.h"
#include "support/quietshare.h"
#include "support/fakedesktop.h"
#include "support/testbrowserpage.h"
#include "browser/browsertab.h"
#include "browser/browsinglibrary.h"
#include "browser/platformbrowserpagestate.h"
#include "browser/tablistmodel.h"
#include "chrome/install.h"
#include "chrome/livezoombarstate.h"
#include "chrome/neighbours.h"
#include "platform/camerapermission.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "webview/fakewebviewcontroller.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace corvane;
using browser::PlatformBrowserPageState;
using chrome::LiveZoomBarState;
using settings::BrowserPrefs;
using webview::FakeWebViewController;

// The live zoom bar previews every value on the page and stores only what the user settles on.
class LiveZoomBarStateTest : public QObject {
    Q_OBJECT
    // The desktop's command road the menu's items run through, as the program hands it to the chrome.
    corvane::desktop::DesktopCommands m_commands;
private slots:
    void initTestCase();
    void stepsClampAndCommit();
    void aLowStoredZoomOpensAt75WithoutTouchingThePage();
    void sliderDragStoresOnlyItsLastValue();
    void resetAndDone();

private:
    // A page with one open tab whose controller is a fake. The library is declared first because
    // the state is built with a pointer to it and must be destroyed before it.
    struct Page {
        browser::BrowsingLibrary library;
        corvane::testsupport::TestBrowserPage state;
        explicit Page(platform::PrefsStore &store)
            : library(store)
            , state(&library, [](browser::BrowserTab *tab) { return new FakeWebViewController(tab->id()); })
        {
            state.pageTabs()->addNewTab(QStringLiteral("https://page.test/"));
        }
        // Lists the zoom values sent to the page, oldest first. Scripts that do not set style.zoom
        // are skipped; from the others it takes the text between the first two single quotes, so a
        // script containing style.zoom='1.9' yields "1.9".
        QStringList zooms() const
        {
            QStringList out;
            for (const QString &s : qobject_cast<FakeWebViewController *>(state.activeTab()->controller())->scripts) {
                if (s.contains(QLatin1StringView("style.zoom")))
                    out.append(s.section(QLatin1Char('\''), 1, 1));
            }
            return out;
        }
    };
    platform::PrefsStore m_store;
    platform::DesktopCameraPermission m_camera{testsupport::quietDesktop().launcher};
};

void LiveZoomBarStateTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // The shared store is put in place before the preferences are initialised, and the chrome is
    // installed last. The store, camera and commands are members of the test object, so they
    // outlive each test that uses them.
    platform::PrefsStore::setInstance(&m_store);
    BrowserPrefs::instance().initialize();
    chrome::install(app::chromeNeighbours(m_camera, testsupport::quietDesktop().shareSheet, testsupport::quietDesktop().http, m_commands, testsupport::quietShare()));
}

void LiveZoomBarStateTest::stepsClampAndCommit()
{
    // Starts 5 below the top so that a step of 10 has to be cut: 195 + 10 stops at 200, sent to
    // the page as the factor 2. The list holds just that one value, so attaching the page sent
    // nothing.
    BrowserPrefs::instance().setTextZoomPercent(195);
    Page page(m_store);
    LiveZoomBarState zoom;
    zoom.setPage(&page.state);
    QCOMPARE(zoom.pct(), 195);
    zoom.stepUp();
    QCOMPARE(zoom.pct(), 200);
    QCOMPARE(page.zooms(), QStringList{QStringLiteral("2")});
    QCOMPARE(BrowserPrefs::instance().textZoomPercent(), 200);
    zoom.stepUp(); // at the top: the page is left alone
    QCOMPARE(page.zooms().size(), 1);
    QCOMPARE(BrowserPrefs::instance().textZoomPercent(), 200);
    zoom.stepDown();
    QCOMPARE(BrowserPrefs::instance().textZoomPercent(), 190);
    QCOMPARE(page.zooms().last(), QStringLiteral("1.9"));
}

void LiveZoomBarStateTest::aLowStoredZoomOpensAt75WithoutTouchingThePage()
{
    BrowserPrefs::instance().setTextZoomPercent(50);
    Page page(m_store);
    LiveZoomBarState zoom;
    zoom.setPage(&page.state);
    // The bar's lowest value is 75, so a stored 50 is shown as 75. Opening alone changes neither
    // the page nor the preference.
    QCOMPARE(zoom.pct(), 75);
    QVERIFY(page.zooms().isEmpty());
    QCOMPARE(BrowserPrefs::instance().textZoomPercent(), 50);
    zoom.stepDown(); // already at the bottom: stores 75, the page unchanged
    QVERIFY(page.zooms().isEmpty());
    QCOMPARE(BrowserPrefs::instance().textZoomPercent(), 75);
}

void LiveZoomBarStateTest::sliderDragStoresOnlyItsLastValue()
{
    BrowserPrefs::instance().setTextZoomPercent(100);
    Page page(m_store);
    LiveZoomBarState zoom;
    zoom.setPage(&page.state);
    QSignalSpy stored(&BrowserPrefs::instance(), &BrowserPrefs::textZoomPercentChanged);
    // Ten values, 105 to 150 in steps of 5, each previewed on the page and none of them stored.
    for (int v = 105; v <= 150; v += 5)
        zoom.set(v);
    QCOMPARE(page.zooms().size(), 10);
    QCOMPARE(stored.size(), 0);
    // The second argument commits. The value is already 150, so no further script runs and the
    // count stays at ten, but the preference changes, once for the whole drag.
    zoom.set(150, true);
    QCOMPARE(page.zooms().size(), 10);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(BrowserPrefs::instance().textZoomPercent(), 150);
}

void LiveZoomBarStateTest::resetAndDone()
{
    BrowserPrefs::instance().setTextZoomPercent(140);
    Page page(m_store);
    // The menu's live zoom row opens the bar through the chrome's own neighbour.
    chrome::ChromeNeighbours::current().showLiveZoom(&page.state);
    QVERIFY(page.state.navigation()->zoomBarVisible());
    LiveZoomBarState zoom;
    zoom.setPage(&page.state);
    // A reset both previews and stores 100 at once, and leaves the bar open.
    zoom.reset();
    QCOMPARE(page.zooms(), QStringList{QStringLiteral("1")});
    QCOMPARE(BrowserPrefs::instance().textZoomPercent(), 100);
    QVERIFY(page.state.navigation()->zoomBarVisible());
    // A plain set is only a preview; done() is what stores the 120 and then closes the bar.
    zoom.set(120);
    zoom.done();
    QCOMPARE(BrowserPrefs::instance().textZoomPercent(), 120);
    QVERIFY(!page.state.navigation()->zoomBarVisible());
}

QTEST_GUILESS_MAIN(LiveZoomBarStateTest)
#include "livezoombarstatetest.moc"
