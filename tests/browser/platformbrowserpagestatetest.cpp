/*
 * Drives a browser page state through its public calls and the events of fake web views, then
 * checks the tab strip, the signals, the browsing library and the stored preferences. A typical
 * test builds a fixture, opens tabs through `pageTabs()`, lets a fake view report a load or ask
 * for a window, moves the fake clock and compares the result. Table-driven tests take their cases
 * from a slot of the same name ending in `_data`. The site settings and the app locale are
 * process-wide, so a test that changes them has to put them back for those that follow.
 */
#include "browser/browsertab.h"
#include "support/testbrowserpage.h"
#include "browser/browsinglibrary.h"
#include "browser/platformbrowserpagestate.h"
#include "browser/tablistmodel.h"
#include "i18n/applocale.h"
#include "platform/clock.h"
#include "platform/prefsstore.h"
#include "settings/sitesettingsservice.h"
#include "webview/fakewebviewcontroller.h"
#include "webview/pagechannels.h"

#include <QAbstractItemModelTester>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace corvane;
using namespace corvane::browser;
using webview::FakeWebViewController;
using namespace Qt::StringLiterals;

namespace {

// One page state over fakes: an in-memory store, fake views and virtual time.
struct Fixture {
    // Members are built in this order and destroyed in reverse. The library takes the store, the
    // page takes the library and the tester watches the page's tab list, so moving one above what
    // it uses would hand out an object that is not built yet.
    platform::FakeClock clock;
    platform::PrefsStore prefs;
    BrowsingLibrary library{prefs};
    // Called with a tab to make its view. Each view made here is a fake, which is what lets
    // `view()` cast a tab's controller back to the fake type.
    corvane::testsupport::TestBrowserPage state{&library, [](BrowserTab *tab) {
                                                    return new FakeWebViewController(tab->id());
                                                }};
    // Checks the tab list's model signals and indexes while a test opens, moves and closes tabs.
    // In this mode an inconsistent insert, move or remove fails the running test, even one that
    // says nothing about the model.
    QAbstractItemModelTester tester{state.tabs(), QAbstractItemModelTester::FailureReportingMode::QtTest};

    Fixture()
    {
        state.navigation()->setEngineSource([] {
            return webview::SearchEngineRef{QStringLiteral("https://search.test/?q="), QStringLiteral("https://search.test/")};
        });
    }
    // The number is the tab's place in the strip at the time of the call, not the order of
    // opening. A restored tab that has not been shown has no controller, and the result is then
    // null.
    FakeWebViewController *view(int i) { return qobject_cast<FakeWebViewController *>(state.tabs()->at(i)->controller()); }
    // Reads the addresses from left to right, so one comparison checks both which tabs exist and
    // their order.
    QStringList urls() const
    {
        QStringList out;
        for (const auto *t : state.tabs()->tabs())
            out.append(t->url());
        return out;
    }
};

} // namespace

// Qt Test runs the private slots as tests, in the order declared here, and feeds a test the rows
// of its `_data` slot one at a time. Page state does not carry over, since a test that needs a
// page builds its own, and a row does so too.
class PlatformBrowserPageStateTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests and points the standard locations at test directories, so nothing
    // here reads or writes the user's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void tabIdFormat();
    void newTabDefaults();
    void childTabRejections_data();
    void childTabRejections();
    void childTabPlacementAndInheritance();
    void childTabDedupeWithinWindow();
    void closeSwitchAndReopen();
    void reopenedTabTakesItsOldPlace_data();
    void reopenedTabTakesItsOldPlace();
    void reorderKeepsTheActiveTab();
    void privateTabsAreNeverRecorded();
    void gesturesComeOnlyFromInputAndMarks();
    void popupRules_data();
    void popupRules();
    void authFlowTakesItsRedirectAndClosesTheTab();
    void oauthPopupCarriesTheLoginHint();
    void progressNotifiesTheEnds();
    void desktopCommandsCycleTabs();
    void pagesAddToThePlaylistsOfTheirTable();
    void restoredTabsLoadWhenShown();
    void safeRunJSReportsFailures();
    void navTrailFollowsStarts();
    void restoredTabsKeepTheirIds();
    void ownersAreReadFromQml_data();
    void ownersAreReadFromQml();
    void extensionOwnersHaveTheBrowsersTypes_data();
    void extensionOwnersHaveTheBrowsersTypes();
};

void PlatformBrowserPageStateTest::tabIdFormat()
{
    // Two ids are made back to back, so they may well fall in the same instant. They must still
    // differ, because tabs are looked up by id.
    const QString a = BrowserTab::makeId();
    const QString b = BrowserTab::makeId();
    // The whole id has to match: `tab_`, sixteen digits, an underscore, then one to eight
    // lower-case hex digits.
    QVERIFY2(QRegularExpression(QStringLiteral("^tab_\\d{16}_[0-9a-f]{1,8}$")).match(a).hasMatch(), qPrintable(a));
    QVERIFY(a != b);
    BrowserTab::Options options;
    // An id given in the options is kept as it is, even one that does not have the generated form.
    // Restoring stored tabs relies on this.
    options.id = QStringLiteral("tab_given");
    BrowserTab given(QStringLiteral("t"), QStringLiteral("about:blank"), options);
    QCOMPARE(given.id(), QStringLiteral("tab_given"));
    // A tab that has no view yet already counts as loading, with no progress, and -1 as trail
    // index stands for an empty trail.
    QVERIFY(given.isLoading());
    QCOMPARE(given.progress(), 0.0);
    QCOMPARE(given.trailIndex(), -1);
    QVERIFY(!given.controller());
}

void PlatformBrowserPageStateTest::newTabDefaults()
{
    Fixture f;
    // With no address, an ordinary tab opens the search engine's home page and a private one opens
    // `about:blank`.
    BrowserTab *ordinary = f.state.pageTabs()->addNewTab();
    QCOMPARE(ordinary->url(), QStringLiteral("https://search.test/"));
    QCOMPARE(ordinary->title(), QStringLiteral("New Tab"));
    // The fake keeps a list of the loads it was asked for. Comparing the whole list also shows
    // that the address was loaded once and not twice.
    QCOMPARE(f.view(0)->loads, (QList<QUrl>{QUrl(QStringLiteral("https://search.test/"))}));
    BrowserTab *priv = f.state.pageTabs()->addNewTab({}, true);
    QCOMPARE(priv->url(), QStringLiteral("about:blank"));
    QCOMPARE(f.state.currentIndex(), 1);
    QVERIFY(f.state.privateTabActive());
    // A tab the app opened is the user's load, not a gesture on its page.
    QVERIFY(f.state.gestures().hadUserInitiatedLoad(priv->id()));
    QVERIFY(!f.state.hadRecentUserGesture(priv->id()));
    QVERIFY(priv->isLoading());
    // The private tab was added at the end, so its view is at place 1. Loading ends when the view
    // reports the finish, not when the tab is opened.
    f.view(1)->finishLoad(QUrl(QStringLiteral("about:blank")));
    QVERIFY(!priv->isLoading());
}

// Addresses that a page may not open as a child tab. They cover a missing address, a blank page,
// schemes that carry their own content or script, and text that gives no usable address.
void PlatformBrowserPageStateTest::childTabRejections_data()
{
    QTest::addColumn<QString>("address");
    QTest::addRow("empty") << QString();
    QTest::addRow("blank") << QStringLiteral("about:blank");
    QTest::addRow("javascript") << QStringLiteral("javascript:alert(1)");
    QTest::addRow("data") << QStringLiteral("data:text/html,<b>x</b>");
    QTest::addRow("relative without slash") << QStringLiteral("page.html");
    // The bracket that opens the IPv6 host is not closed, so the URL is invalid.
    QTest::addRow("does not parse") << QStringLiteral("http://[::1");
}

void PlatformBrowserPageStateTest::childTabRejections()
{
    QFETCH(QString, address);
    Fixture f;
    BrowserTab *opener = f.state.pageTabs()->addNewTab(QStringLiteral("https://a.test/dir/"));
    // A refusal returns null and leaves the strip as it was, with the opener as its one tab.
    QVERIFY(!f.state.pageTabs()->openChildTab(address, opener));
    QCOMPARE(f.state.tabs()->count(), 1);
}

void PlatformBrowserPageStateTest::childTabPlacementAndInheritance()
{
    Fixture f;
    BrowserTab *opener = f.state.pageTabs()->addNewTab(QStringLiteral("https://a.test/dir/"));
    // The group and the cookie store are set before any child is opened, because a child takes
    // them from its opener when it is made.
    opener->setGroup(QStringLiteral("g1"), QStringLiteral("Work"));
    opener->setCookieStoreId(QStringLiteral("firefox-container-1"));
    // A tab to the right of the opener, there to tell "next to the opener" from "at the end of the
    // strip".
    f.state.pageTabs()->addNewTab(QStringLiteral("https://other.test/"));
    f.state.pageTabs()->switchTab(0);

    BrowserTab *first = f.state.pageTabs()->openChildTab(QStringLiteral("/one"), opener, false);
    BrowserTab *second = f.state.pageTabs()->openChildTab(QStringLiteral("https://b.test/two"), opener, true);
    QVERIFY(first && second);
    // Children of one opener stand after it in the order they were opened. The second goes to
    // place 2, behind its sibling, and pushes the unrelated tab from place 1 to place 3.
    QCOMPARE(f.urls(), (QStringList{QStringLiteral("https://a.test/dir/"), QStringLiteral("https://a.test/one"),
                                    QStringLiteral("https://b.test/two"), QStringLiteral("https://other.test/")}));
    QCOMPARE(f.state.activeTab(), second);
    QCOMPARE(second->title(), u"Loading\u2026"_s);
    QCOMPARE(second->openerTabId(), opener->id());
    QCOMPARE(second->groupId(), QStringLiteral("g1"));
    QCOMPARE(second->cookieStoreId(), QStringLiteral("firefox-container-1"));
    // The load counts as started by the user, but the new page has no gesture of its own that it
    // could spend on a pop-up.
    QVERIFY(f.state.gestures().hadUserInitiatedLoad(second->id()));
    QVERIFY(!f.state.hadRecentUserGesture(second->id()));

    // An address meant for another program makes no tab: the call returns null and the page asks
    // for the link to be opened outside.
    QSignalSpy external(&f.state, &PlatformBrowserPageState::externalLinkRequested);
    QVERIFY(!f.state.pageTabs()->openChildTab(QStringLiteral("mailto:a@b.test"), opener));
    QCOMPARE(external.size(), 1);

    // Privacy passes from opener to child without being asked for. If it did not, a link followed
    // from a private tab would land in the ordinary, recorded tabs.
    BrowserTab *privOpener = f.state.pageTabs()->addNewTab({}, true);
    BrowserTab *privChild = f.state.pageTabs()->openChildTab(QStringLiteral("https://c.test/"), privOpener);
    QVERIFY(privChild->isIncognito());
    QCOMPARE(qobject_cast<FakeWebViewController *>(privChild->controller())->loads.size(), 1);

    // A tab opened from another in German reads so until its page names itself.
    i18n::AppLocaleSource::instance().setLocaleTag(QStringLiteral("de"));
    // `QVERIFY` and `QCOMPARE` return from the function when they fail. The guard puts English
    // back on that path too, or later tests that expect English titles would fail with this one.
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocaleTag(QStringLiteral("en")); });
    BrowserTab *german = f.state.pageTabs()->openChildTab(QStringLiteral("https://d.test/"), opener);
    QVERIFY(german);
    QCOMPARE(german->title(), u"Wird geladen\u2026"_s);
}

void PlatformBrowserPageStateTest::childTabDedupeWithinWindow()
{
    Fixture f;
    BrowserTab *opener = f.state.pageTabs()->addNewTab(QStringLiteral("https://a.test/"));
    BrowserTab *child = f.state.pageTabs()->openChildTab(QStringLiteral("https://b.test/"), opener);
    // Leaves the child first, so that the check below shows the repeated call bringing it to the
    // front and not merely finding it there.
    f.state.pageTabs()->switchTab(0);
    // At 1100 ms the same address from the same opener gives back the tab already open.
    f.clock.advance(1100);
    QCOMPARE(f.state.pageTabs()->openChildTab(QStringLiteral("https://b.test/"), opener), child);
    QCOMPARE(f.state.tabs()->count(), 2);
    QCOMPARE(f.state.activeTab(), child);
    // Now 1300 ms after the first opening but only 200 ms after the repeat. A second tab is made,
    // so a repeat does not start the window anew.
    f.clock.advance(200);
    QVERIFY(f.state.pageTabs()->openChildTab(QStringLiteral("https://b.test/"), opener) != child);
    QCOMPARE(f.state.tabs()->count(), 3);
}

// Each row closes tabs one after the other and then reopens them, the latest closed first. A place
// in `closed` refers to the strip as it is after the closes before it.
void PlatformBrowserPageStateTest::reopenedTabTakesItsOldPlace_data()
{
    QTest::addColumn<QStringList>("opened"); // the strip's hosts ("blank": a blank tab)
    QTest::addColumn<QList<int>>("closed");  // the places closed, in order
    QTest::addColumn<QList<int>>("places");  // where each reopened tab is, in the order reopened
    QTest::addColumn<QStringList>("strip");  // the hosts when all are back
    const QStringList four{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
    QTest::addRow("the first") << four << QList<int>{0} << QList<int>{0} << four;
    QTest::addRow("one in the middle") << four << QList<int>{2} << QList<int>{2} << four;
    QTest::addRow("the last") << four << QList<int>{3} << QList<int>{3} << four;
    // Closing place 1 takes b and moves c there, so the second close takes c. Reopening puts c
    // back at 1, giving a, c, d, and then b at 1, giving a, b, c, d.
    QTest::addRow("two at one place") << four << QList<int>{1, 1} << QList<int>{1, 1} << four;
    // d leaves from place 3 and c from place 2. c returns first, to 2, so the strip is long enough
    // again for d to return to 3.
    QTest::addRow("two from the end") << four << QList<int>{3, 2} << QList<int>{2, 3} << four;
    // A blank tab leaves nothing to reopen: the strip is shorter than when the last one closed.
    QTest::addRow("its place past a shorter strip") << QStringList{u"a"_s, u"blank"_s, u"c"_s, u"d"_s} << QList<int>{3, 1}
                                                    << QList<int>{2} << QStringList{u"a"_s, u"c"_s, u"d"_s};
}

// A closed tab comes back where it was in the strip (at its end when the strip has grown shorter),
// and becomes the active one.
void PlatformBrowserPageStateTest::reopenedTabTakesItsOldPlace()
{
    QFETCH(QStringList, opened);
    QFETCH(QList<int>, closed);
    QFETCH(QList<int>, places);
    QFETCH(QStringList, strip);
    Fixture f;
    for (const QString &host : opened)
        f.state.pageTabs()->addNewTab(host == u"blank"_s ? u"about:blank"_s : u"https://%1.test/"_s.arg(host));
    for (const int at : closed)
        f.state.pageTabs()->closeTab(at);
    for (const int place : places) {
        BrowserTab *again = f.state.pageTabs()->reopenClosedTab();
        QVERIFY(again);
        QCOMPARE(f.state.tabs()->indexOf(again), place);
        QCOMPARE(f.state.activeTab(), again);
    }
    // One call more than there are tabs to bring back gives null. In the blank row this also shows
    // that the blank tab was not kept.
    QVERIFY(!f.state.pageTabs()->reopenClosedTab());
    QStringList hosts;
    for (int i = 0; i < f.state.tabs()->count(); ++i)
        hosts.append(QUrl(f.state.tabs()->at(i)->url()).host().section(u'.', 0, 0));
    QCOMPARE(hosts, strip);
}

void PlatformBrowserPageStateTest::closeSwitchAndReopen()
{
    Fixture f;
    for (const char *u : {"https://1.test/", "https://2.test/", "https://3.test/"})
        f.state.pageTabs()->addNewTab(QString::fromLatin1(u));
    // A place outside the strip is ignored, so the last tab opened stays active at place 2.
    f.state.pageTabs()->switchTab(7);
    QCOMPARE(f.state.currentIndex(), 2);
    f.state.pageTabs()->switchTab(1);
    // Closing a tab left of the active one moves the active place from 1 to 0, while the tab
    // itself stays the same. Keeping the old number would show the third tab instead.
    f.state.pageTabs()->closeTab(0);
    QCOMPARE(f.state.currentIndex(), 0);
    QCOMPARE(f.state.activeTab()->url(), QStringLiteral("https://2.test/"));
    // This time the active tab itself is closed, and the one that moves into its place takes over.
    f.state.pageTabs()->closeTab(0);
    QCOMPARE(f.state.activeTab()->url(), QStringLiteral("https://3.test/"));
    // No tab is at place 5. The call must do nothing, not even close the nearest one.
    f.state.pageTabs()->closeTab(5);
    QCOMPARE(f.state.tabs()->count(), 1);

    f.state.pageTabs()->addNewTab({}, true);
    f.state.pageTabs()->closeTab(1);
    QCOMPARE(f.state.pageTabs()->recentlyClosedCount(), 2); // the private tab left nothing behind
    // The first tab was closed before the second, so the second comes back first.
    QCOMPARE(f.state.pageTabs()->reopenClosedTab()->url(), QStringLiteral("https://2.test/"));
    QCOMPARE(f.state.pageTabs()->reopenClosedTab()->url(), QStringLiteral("https://1.test/"));
    QVERIFY(!f.state.pageTabs()->reopenClosedTab());
    QCOMPARE(f.state.activeTab()->url(), QStringLiteral("https://1.test/"));

    // The signal belongs to the close that empties the strip. Three tabs are closed here and it
    // comes once, after which the current index is -1 and there is no active tab.
    QSignalSpy last(&f.state, &PlatformBrowserPageState::lastTabClosed);
    while (f.state.tabs()->count() > 0)
        f.state.pageTabs()->closeTab(0);
    QCOMPARE(last.size(), 1);
    QCOMPARE(f.state.currentIndex(), -1);
    QVERIFY(!f.state.activeTab());
}

void PlatformBrowserPageStateTest::reorderKeepsTheActiveTab()
{
    Fixture f;
    for (const char *u : {"https://1.test/", "https://2.test/", "https://3.test/"})
        f.state.pageTabs()->addNewTab(QString::fromLatin1(u));
    f.state.pageTabs()->switchTab(0);
    // The second number is the place the tab has after the move. Moving 0 to 2 in 1, 2, 3 gives 2,
    // 3, 1, and the current index follows the active tab from 0 to 2.
    f.state.pageTabs()->reorderDesktopTab(0, 2);
    QCOMPARE(f.urls(), (QStringList{QStringLiteral("https://2.test/"), QStringLiteral("https://3.test/"),
                                    QStringLiteral("https://1.test/")}));
    QCOMPARE(f.state.currentIndex(), 2);
    // Three moves that change nothing: to the same place, from below the strip, and to place 3,
    // one past the last of three tabs.
    f.state.pageTabs()->reorderDesktopTab(1, 1);
    f.state.pageTabs()->reorderDesktopTab(-1, 1);
    f.state.pageTabs()->reorderDesktopTab(0, 3);
    QCOMPARE(f.state.activeTab()->url(), QStringLiteral("https://1.test/"));
    QCOMPARE(f.urls().first(), QStringLiteral("https://2.test/"));
}

void PlatformBrowserPageStateTest::privateTabsAreNeverRecorded()
{
    Fixture f;
    f.state.pageTabs()->addNewTab(QStringLiteral("https://open.test/"));
    f.state.pageTabs()->addNewTab(QStringLiteral("https://secret.test/"), true);
    // Both loads finish in the same way, so the single history entry checked below is down to the
    // private flag alone.
    f.view(1)->finishLoad(QUrl(QStringLiteral("https://secret.test/")));
    f.view(0)->finishLoad(QUrl(QStringLiteral("https://open.test/")));
    const auto history = f.library.history();
    QCOMPARE(history.size(), 1);
    QCOMPARE(history.at(0).toObject().value(QStringLiteral("url")).toString(), QStringLiteral("https://open.test/"));
    // The ordinary tabs leave the private one out, so while it is active there is no place among
    // them to point to, and the index is -1.
    QCOMPARE(f.state.pageTabs()->ordinaryTabs().size(), 1);
    QCOMPARE(f.state.pageTabs()->ordinaryCurrentIndex(), -1); // the private tab is the active one

    // The refusal comes worded in the app's language, not as a key the view would look up.
    i18n::AppLocaleSource::instance().setLocaleTag(QStringLiteral("de"));
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocaleTag(QStringLiteral("en")); });
    QSignalSpy message(&f.state, &PlatformBrowserPageState::messageRequested);
    // Both calls act while the private tab is active. Each one is refused with a message, and the
    // keys checked at the end show that nothing reached the store, not even an empty list.
    f.state.pageLibrary()->addBookmark();
    f.state.pageLibrary()->saveLinkForLater(QStringLiteral("https://secret.test/x"), QString());
    QCOMPARE(message.size(), 2);
    QCOMPARE(message.at(0).at(0).toString(), QStringLiteral("Lesezeichen sind im privaten Modus deaktiviert"));
    QCOMPARE(message.at(1).at(0).toString(), QStringLiteral("Lesezeichen sind im privaten Modus deaktiviert"));
    QVERIFY(!f.prefs.contains(BrowsingLibrary::bookmarksKey));
    QVERIFY(!f.prefs.contains(BrowsingLibrary::savedLinksKey));
}

void PlatformBrowserPageStateTest::gesturesComeOnlyFromInputAndMarks()
{
    Fixture f;
    BrowserTab *tab = f.state.pageTabs()->addNewTab(QStringLiteral("https://g.test/"));
    QVERIFY(!f.state.hadRecentUserGesture(tab->id()));
    // A page that reports a gesture proves nothing, nor does a load the app started.
    f.view(0)->post(webview::PageChannels::UserGesture, QStringLiteral("{\"tabId\":\"x\"}"));
    f.state.markUserInitiatedLoad(QString());
    f.state.markUserInitiatedLoad(tab->id());
    // A load started by the user and a gesture on the page are two separate records. Marking the
    // load answers the second question below and leaves this one unanswered.
    QVERIFY(!f.state.hadRecentUserGesture(tab->id()));
    QVERIFY(f.state.gestures().hadUserInitiatedLoad(tab->id()));
    // Input the view's input area saw counts, for its own window.
    f.state.gestures().noteGesture(tab->id());
    // The window includes its last millisecond. At an age of 5000 ms the gesture still counts by
    // default, a caller that asks for 4999 ms no longer sees it, and at 5001 ms it is gone for the
    // default too.
    f.clock.advance(5000);
    QVERIFY(f.state.hadRecentUserGesture(tab->id()));
    QVERIFY(!f.state.hadRecentUserGesture(tab->id(), 4999));
    f.clock.advance(1);
    QVERIFY(!f.state.hadRecentUserGesture(tab->id()));
}

// The rows together give the order of the rules. A block on the site wins over a press. A grant
// opens an address without a press, but not an empty window. Otherwise the engine's flag and a
// recent press on the opener are both needed.
void PlatformBrowserPageStateTest::popupRules_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("engineFlag");
    QTest::addColumn<bool>("gesture");
    QTest::addColumn<int>("sitePopups");    // 0 ask, 1 grant, 2 block
    QTest::addColumn<qint64>("pressAgeMs"); // how long before the request the press was
    QTest::addColumn<bool>("opens");
    QTest::addRow("no input") << "https://popup.test/" << false << false << 0 << qint64(0) << false;
    // The flag by itself is not enough: the app must have noted a press of its own. The next row
    // is the reverse, a noted press that the engine does not tie to the request.
    QTest::addRow("the engine's word alone") << "https://popup.test/" << true << false << 0 << qint64(0) << false;
    QTest::addRow("a press elsewhere, not the engine's") << "https://popup.test/" << false << true << 0 << qint64(0) << false;
    QTest::addRow("the user's press on the page") << "https://popup.test/" << true << true << 0 << qint64(0) << true;
    QTest::addRow("site blocks pop-ups, even with a press") << "https://popup.test/" << true << true << 2 << qint64(0) << false;
    QTest::addRow("site allows pop-ups") << "https://popup.test/" << false << false << 1 << qint64(0) << true;
    // With an address the same grant opens the window, as the row above shows. Without one a press
    // is still required.
    QTest::addRow("empty window without a press") << "" << false << false << 1 << qint64(0) << false;
    QTest::addRow("empty window on a press") << "" << true << true << 0 << qint64(0) << true;
    // The press counts for a short while after it, not for ever.
    const qint64 window = webview::UserGestureTracker::defaultWindowMs;
    QTest::addRow("a press a moment ago") << "https://popup.test/" << true << true << 0 << qint64(300) << true;
    // The age is taken from the tracker's own constant, so these rows follow it if it changes. An
    // age equal to the window still opens, and one millisecond more does not.
    QTest::addRow("a press at the end of its window") << "https://popup.test/" << true << true << 0 << window << true;
    QTest::addRow("a press just past its window") << "https://popup.test/" << true << true << 0 << window + 1 << false;
    QTest::addRow("empty window, a press just past its window") << "" << true << true << 0 << window + 1 << false;
}

void PlatformBrowserPageStateTest::popupRules()
{
    QFETCH(QString, url);
    QFETCH(bool, engineFlag);
    QFETCH(bool, gesture);
    QFETCH(int, sitePopups);
    QFETCH(qint64, pressAgeMs);
    QFETCH(bool, opens);
    Fixture f;
    settings::SiteSettingsService &shared = settings::SiteSettingsService::instance();
    // The settings outlive the fixture, so a permission left by an earlier row, or by a row that
    // failed half way, would decide this one.
    shared.clearAll();
    // 0 stores nothing, which leaves the site at its default of asking.
    if (sitePopups != 0)
        shared.setPermission(QStringLiteral("opener.test"), settings::SiteCapability::Popups,
                             sitePopups == 1 ? settings::SitePermissionState::Grant : settings::SitePermissionState::Block);
    BrowserTab *opener = f.state.pageTabs()->addNewTab(QStringLiteral("https://opener.test/"));
    f.view(0)->finishLoad(QUrl(QStringLiteral("https://opener.test/")));
    // Opening the tab must not pass for a press. 6000 ms puts it beyond the 5000 ms in which a
    // gesture counts, so what decides a row is the press noted below.
    f.clock.advance(6000);
    if (gesture)
        f.state.gestures().noteGesture(opener->id());
    f.clock.advance(pressAgeMs);
    QSignalSpy blocked(&f.state, &PlatformBrowserPageState::popupBlocked);
    // Stands in for the engine asking for a new window, with its own word on whether the user
    // caused it.
    emit f.view(0)->newWindowRequested(QUrl(url), engineFlag);
    QCOMPARE(f.state.tabs()->count(), opens ? 2 : 1);
    QCOMPARE(f.state.blockedPopupCount(), opens ? 0 : 1);
    QCOMPARE(blocked.size(), opens ? 0 : 1);
    if (!opens) {
        // The signal names the site that asked, not the address it wanted to open, since the
        // permission belongs to the asking site.
        QCOMPARE(blocked.first().first().toString(), QStringLiteral("opener.test"));
        shared.clearAll();
        return;
    }
    BrowserTab *child = f.state.activeTab();
    QCOMPARE(child->openerTabId(), opener->id());
    // A window the engine could not hand over loads its address (a blank one, about:blank).
    QCOMPARE(f.view(1)->loads.last(), QUrl(url.isEmpty() ? QStringLiteral("about:blank") : url));
    // The child gets no gesture of its own: its pop-ups need the user again.
    emit f.view(1)->newWindowRequested(QUrl(QStringLiteral("https://next.test/")), true);
    // The child asks with the engine's flag set and is still refused. Neither the opener's press
    // nor a grant to `opener.test` passes on to it; otherwise one press could open a chain of
    // windows.
    QCOMPARE(f.state.tabs()->count(), 2);
    shared.clearAll();
}

void PlatformBrowserPageStateTest::authFlowTakesItsRedirectAndClosesTheTab()
{
    Fixture f;
    f.state.pageTabs()->addNewTab(QStringLiteral("https://app.test/"));
    // Keeps the id and not the pointer, because the tab is gone by the time it is looked up again.
    const QString flowTabId = f.state.pageTabs()->addNewTab(QStringLiteral("https://provider.test/authorize"))->id();
    QList<std::optional<QUrl>> got;
    // Two flows wait at once, each for its own address. The redirect must complete the first and
    // leave the second waiting until the page is disposed of.
    f.state.popups()->addPendingAuthFlow(QStringLiteral("https://app.test/callback"), [&](const std::optional<QUrl> &u) { got.append(u); });
    f.state.popups()->addPendingAuthFlow(QStringLiteral("https://other.test/cb"), [&](const std::optional<QUrl> &u) { got.append(u); });
    // A step within the provider's site matches neither flow and goes ahead.
    QVERIFY(f.view(1)->navigate(QUrl(QStringLiteral("https://provider.test/next"))));
    const QUrl redirect(QStringLiteral("https://app.test/callback?code=1"));
    // The address matches a waiting flow in spite of its added query, so the navigation is refused
    // and the whole URL, code included, goes to the callback instead of being loaded.
    QVERIFY(!f.view(1)->navigate(redirect));
    QCOMPARE(got, (QList<std::optional<QUrl>>{redirect}));
    // The flow's tab goes after the frame; the same address again is an ordinary navigation.
    QCOMPARE(f.state.tabs()->count(), 2);
    // Keeps the event loop running until the deferred close has happened. A plain comparison would
    // still see two tabs, as the line above does.
    QTRY_COMPARE(f.state.tabs()->count(), 1);
    QVERIFY(f.state.tabs()->indexOfId(flowTabId) < 0);
    QVERIFY(f.view(0)->navigate(redirect));
    // What still waits completes with nothing when the page goes.
    f.state.dispose();
    // The second entry comes from the flow for `other.test`. It holds no URL, which tells the
    // caller that no redirect will come.
    QCOMPARE(got.size(), 2);
    QVERIFY(!got.last().has_value());
}

void PlatformBrowserPageStateTest::oauthPopupCarriesTheLoginHint()
{
    Fixture f;
    BrowserTab *opener = f.state.pageTabs()->addNewTab(QStringLiteral("https://app.test/"));
    f.state.popups()->setSignInHintSource([] { return QStringLiteral("me@example.com"); });
    // A script address is refused here as it is for child tabs, and no pop-up tab is made.
    f.state.popups()->openOAuthPopupForTab(opener, QStringLiteral("javascript:alert(1)"));
    QCOMPARE(f.state.tabs()->count(), 1);
    f.state.popups()->openOAuthPopupForTab(opener, QStringLiteral("https://accounts.google.com/o/oauth2/auth?client_id=1"));
    QCOMPARE(f.state.tabs()->count(), 2);
    BrowserTab *popup = f.state.activeTab();
    QVERIFY(popup->isAuthPopup());
    QCOMPARE(f.state.popups()->authPopupIds(), QStringList{popup->id()});
    // The hint is added to the query that is already there, and the `@` is encoded as `%40`.
    QCOMPARE(f.view(1)->loads.last(),
             QUrl(QStringLiteral("https://accounts.google.com/o/oauth2/auth?client_id=1&login_hint=me%40example.com")));
    // The pop-up never joins the stored tabs.
    QCOMPARE(f.state.pageTabs()->ordinaryTabs().size(), 1);
    // Back on the opener's site: it closes 850 ms later and the opener shows again.
    f.clock.advance(1000);
    f.view(1)->finishLoad(QUrl(QStringLiteral("https://app.test/signed-in")));
    emit f.view(1)->pageStarted(QUrl(QStringLiteral("https://app.test/signed-in")));
    // The delay runs on the fake clock, so both sides of it can be checked exactly: at 849 ms the
    // pop-up is still there, and one millisecond later it is gone.
    f.clock.advance(849);
    QCOMPARE(f.state.tabs()->count(), 2);
    f.clock.advance(1);
    QCOMPARE(f.state.tabs()->count(), 1);
    QCOMPARE(f.state.activeTab(), opener);
}

void PlatformBrowserPageStateTest::progressNotifiesTheEnds()
{
    Fixture f;
    f.state.pageTabs()->addNewTab(QStringLiteral("https://p.test/"));
    QSignalSpy spy(&f.state, &PlatformBrowserPageState::progressChanged);
    f.state.navigation()->setLoadingProgress(0.5);
    // This step and the one from 0.997 to 1.0 are both 0.003 wide, but the second reaches the end
    // of the range. Six settings make five signals in all, so not every change is told.
    f.state.navigation()->setLoadingProgress(0.503);
    f.state.navigation()->setLoadingProgress(0.997);
    f.state.navigation()->setLoadingProgress(1.0);
    // Values a progress bar cannot show. The NaN does not stick, and 7 is brought down to 1.0, as
    // the check below shows.
    f.state.navigation()->setLoadingProgress(std::numeric_limits<double>::quiet_NaN());
    f.state.navigation()->setLoadingProgress(7);
    QCOMPARE(spy.size(), 5);
    QCOMPARE(f.state.progress(), 1.0);

    // Progress of the active tab's view becomes the page's own. Finishing the load sets it to 1.0
    // without a report of 1.0 from the view.
    f.view(0)->progressTo(0.3);
    QCOMPARE(f.state.progress(), 0.3);
    f.view(0)->finishLoad(QUrl(QStringLiteral("https://p.test/")));
    QCOMPARE(f.state.progress(), 1.0);
    QVERIFY(!f.state.isLoading());
}

void PlatformBrowserPageStateTest::desktopCommandsCycleTabs()
{
    Fixture f;
    QVERIFY(f.state.handleDesktopCommand(QStringLiteral("new_tab")));
    // The command opens a blank page, unlike `addNewTab()` without an address, which opens the
    // search engine's home.
    QCOMPARE(f.state.activeTab()->url(), QStringLiteral("about:blank"));
    f.state.handleDesktopCommand(QStringLiteral("new_incognito_tab"));
    QVERIFY(f.state.privateTabActive());
    // With two tabs and the second active, the next one wraps round to place 0. The previous one
    // from there wraps back to place 1.
    f.state.handleDesktopCommand(QStringLiteral("next_tab"));
    QCOMPARE(f.state.currentIndex(), 0);
    f.state.handleDesktopCommand(QStringLiteral("previous_tab"));
    QCOMPARE(f.state.currentIndex(), 1);
    // The number in the command counts from one, so `select_tab_1` is place 0.
    f.state.handleDesktopCommand(QStringLiteral("select_tab_1"));
    QCOMPARE(f.state.currentIndex(), 0);
    f.state.handleDesktopCommand(QStringLiteral("find_in_page"));
    QVERIFY(f.state.navigation()->findBarVisible());
    f.state.handleDesktopCommand(QStringLiteral("close_tab"));
    QCOMPARE(f.state.tabs()->count(), 1);
    // An unknown command returns false, so the caller can tell that nobody handled it.
    QVERIFY(!f.state.handleDesktopCommand(QStringLiteral("no_such_command")));
}

// The pill's add-to-playlist of each page goes to the playlists of the table the page was made
// with; a page made with none offers no playlists and says it found no media.
void PlatformBrowserPageStateTest::pagesAddToThePlaylistsOfTheirTable()
{
    // Built by hand and not from the fixture, because two pages share one library here and differ
    // in their playlist table. What the lambdas capture by reference is declared before the pages
    // and so outlives them.
    platform::FakeClock clock;
    platform::PrefsStore prefs;
    BrowsingLibrary library{prefs};
    QList<std::pair<QString, QString>> rows{{u"p1"_s, u"Cats"_s}};
    QStringList added;
    corvane::testsupport::UnkeptPrivateTabs privateTabs;
    corvane::testsupport::PageFilters filters;
    browser::PageNeighbours neighbours = corvane::testsupport::quietPageNeighbours(privateTabs.unkeptTabs, filters);
    neighbours.videoPlaylists = PageMedia::VideoPlaylists::offered({
        .playlists = [&rows] { return rows; },
        .create =
            [&rows](const QString &name) -> std::optional<QString> {
            rows.append({u"p2"_s, name});
            return u"p2"_s;
        },
        .add =
            [&added](const QString &id, const QString &url, const QString &) {
                // Notes the playlist and the address as one string, so a single comparison shows
                // both where the video went and what was added.
                added.append(id + u' ' + url);
                return true;
            },
    });
    const auto views = [](BrowserTab *tab) { return new FakeWebViewController(tab->id()); };
    corvane::testsupport::TestBrowserPage offered(&library, views, neighbours);
    corvane::testsupport::TestBrowserPage none(&library, views);
    for (PlatformBrowserPageState *page : {static_cast<PlatformBrowserPageState *>(&offered), static_cast<PlatformBrowserPageState *>(&none)})
        page->pageTabs()->addNewTab(u"https://v.test/watch"_s);

    QSignalSpy chooser(&offered, &BrowserPageSignals::playlistChooserRequested);
    offered.media()->pillAddToPlaylist();
    QCOMPARE(chooser.size(), 1);
    QCOMPARE(offered.media()->playlistChoices(), (QVariantList{QVariantMap{{u"id"_s, u"p1"_s}, {u"name"_s, u"Cats"_s}}}));
    // Makes the playlist and adds the video in one step. The id returned by `create`, `p2`, is the
    // one passed on to `add`, and the page's own address is what gets added.
    offered.media()->addPillVideoToNewPlaylist(u"Dogs"_s);
    QCOMPARE(added, QStringList{u"p2 https://v.test/watch"_s});
    QCOMPARE(rows.size(), 2);

    QSignalSpy noChooser(&none, &BrowserPageSignals::playlistChooserRequested);
    QSignalSpy notice(&none, &BrowserPageSignals::noticeRequested);
    none.media()->pillAddToPlaylist();
    QCOMPARE(noChooser.size(), 0);
    QCOMPARE(notice.size(), 1);
    QVERIFY(none.media()->playlistChoices().isEmpty());
    none.media()->addPillVideoTo(u"p1"_s);
    // Still the one entry from the other page. `p1` exists in that page's table, but a page
    // without a table has no way to reach it.
    QCOMPARE(added.size(), 1);
}

void PlatformBrowserPageStateTest::restoredTabsLoadWhenShown()
{
    Fixture f;
    QList<PlatformBrowserPageState::StoredTab> stored;
    for (int i = 0; i < 3; ++i)
        stored.append({QStringLiteral("https://r.test/%1").arg(i), QStringLiteral("R%1").arg(i)});
    // The index 9 lies past the three tabs and is brought back to the last, place 2. That tab
    // alone gets a view and loads, so restoring a long session does not load each page at once.
    f.state.pageTabs()->restoreTabs(stored, 9);
    QCOMPARE(f.state.currentIndex(), 2);
    QVERIFY(!f.state.tabs()->at(0)->controller());
    QCOMPARE(f.view(2)->loads.size(), 1);
    // Showing a restored tab is what makes its view and loads its stored address.
    f.state.pageTabs()->switchTab(0);
    QCOMPARE(f.view(0)->loads, (QList<QUrl>{QUrl(QStringLiteral("https://r.test/0"))}));
    QCOMPARE(f.state.pageTabs()->ordinaryCurrentIndex(), 0);
}

void PlatformBrowserPageStateTest::safeRunJSReportsFailures()
{
    Fixture f;
    f.state.pageTabs()->addNewTab(QStringLiteral("https://s.test/"));
    FakeWebViewController *view = f.view(0);
    QFuture<bool> ok = f.state.safeRunJS(view, QStringLiteral("1"), QStringLiteral("Zoom"));
    // The result may arrive through the event loop, so the loop has to run until the future is
    // finished.
    QTRY_VERIFY(ok.isFinished());
    QVERIFY(ok.result());
    // A view that has gone must finish the future with false. Leaving it open would keep a caller
    // waiting for good.
    view->setViewAlive(false);
    QFuture<bool> gone = f.state.safeRunJS(view, QStringLiteral("1"), QStringLiteral("Zoom"));
    QTRY_VERIFY(gone.isFinished());
    QVERIFY(!gone.result());
    // `result()` blocks until there is a value and does not run the event loop here, so for a null
    // view the answer has to be ready when the call returns.
    QVERIFY(!f.state.safeRunJS(nullptr, QStringLiteral("1"), QStringLiteral("Zoom")).result());
}

void PlatformBrowserPageStateTest::navTrailFollowsStarts()
{
    Fixture f;
    BrowserTab *tab = f.state.pageTabs()->addNewTab(QStringLiteral("https://t.test/a"));
    FakeWebViewController *view = f.view(0);
    // The trail goes from a to a, b. Loading a again counts as going back, so the index drops to 0
    // and b stays ahead of it. Loading c then cuts off b, which leaves a, c and index 1.
    view->load(QUrl(QStringLiteral("https://t.test/b")));
    view->load(QUrl(QStringLiteral("https://t.test/a"))); // back
    QCOMPARE(tab->trailIndex(), 0);
    view->load(QUrl(QStringLiteral("https://t.test/c")));
    QCOMPARE(tab->navTrail(), (QStringList{QStringLiteral("https://t.test/a"), QStringLiteral("https://t.test/c")}));
    QCOMPARE(tab->trailIndex(), 1);
}

void PlatformBrowserPageStateTest::restoredTabsKeepTheirIds()
{
    Fixture f;
    // Each entry holds address, title, id and pinned flag. The third leaves out the last two, as a
    // tab stored without an id would, and is given a new one.
    f.state.pageTabs()->restoreTabs({{QStringLiteral("https://a.test/"), QStringLiteral("A"), QStringLiteral("tab_1_a"), true},
                                     {QStringLiteral("https://b.test/"), QStringLiteral("B"), QStringLiteral("tab_1_a"), false},
                                     {QStringLiteral("https://c.test/"), QStringLiteral("C")}},
                                    0);
    QCOMPARE(f.state.tabs()->at(0)->id(), QStringLiteral("tab_1_a"));
    QVERIFY(f.state.tabs()->at(0)->isPinned());
    // A repeated id would make two tabs one; the second gets a fresh id.
    QVERIFY(f.state.tabs()->at(1)->id() != QStringLiteral("tab_1_a"));
    QVERIFY(f.state.tabs()->at(2)->id().startsWith(QStringLiteral("tab_")));
    // The id is also in the form handed out for storing, so it stays the same through the next
    // save and restore.
    QCOMPARE(f.state.pageTabs()->ordinaryTabs().at(0).id, QStringLiteral("tab_1_a"));
}

// The page's views reach each owner through the page: a constant property per owner, whose own
// properties and calls serve the view.
void PlatformBrowserPageStateTest::ownersAreReadFromQml_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    // The test itself has opened one tab, so the one added here makes two. Without a split view
    // the partner index is -1.
    QTest::newRow("tabs") << u"pageTabs"_s << u"page.pageTabs.addNewTab('https://two.test/', false).url + ' ' + page.tabs.count + ' ' + page.pageTabs.splitPartnerIndex"_s
                          << u"https://two.test/ 2 -1"_s;
    // The value of the expression is that of its last statement, so the assignment must come first
    // and is then read back as `true`. A plain word turns into a search address.
    QTest::newRow("navigation") << u"navigation"_s
                                << u"page.navigation.findBarVisible = true; page.navigation.toNavigableUrl('cats') + ' ' + page.navigation.findBarVisible"_s
                                << u"https://search.test/?q=cats true"_s;
    QTest::newRow("tools") << u"pageTools"_s << u"page.pageTools.shortenForSheet('x'.repeat(70)).length + ' ' + page.pageTools.swipeProgress"_s
                           << u"58 0"_s;
    QTest::newRow("media") << u"media"_s << u"String(page.media.coordinator) + ' ' + page.media.playlistChoices().length"_s
                           << u"null 0"_s;
    // Bookmarks the active page through one object and reads the outcome from the page itself,
    // which shows that the two stay in step.
    QTest::newRow("library") << u"pageLibrary"_s
                             << u"page.pageLibrary.addBookmark(); page.currentBookmarked + ' ' + typeof page.pageLibrary.saveLinkForLater"_s
                             << u"true function"_s;
    QTest::newRow("installs") << u"extensionInstalls"_s
                              << u"page.extensionInstalls.installCards.length + ' ' + page.extensionInstalls.storeProgressShown"_s
                              << u"0 false"_s;
    // Checks the type and not the outcome: it is enough that QML can reach the member.
    QTest::newRow("runtime") << u"extensionRuntime"_s << u"typeof page.extensionRuntime.closeExtensionPopup"_s << u"function"_s;
    QTest::newRow("ad blocking") << u"adBlocking"_s << u"typeof page.adBlocking.adBlockEnabled"_s << u"boolean"_s;
}

void PlatformBrowserPageStateTest::ownersAreReadFromQml()
{
    QFETCH(QString, owner);
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    Fixture f;
    f.state.pageTabs()->addNewTab(QStringLiteral("https://one.test/"));
    const QMetaProperty property = f.state.metaObject()->property(f.state.metaObject()->indexOfProperty(owner.toUtf8()));
    // A constant property tells QML that the object behind it stays the same for the page's life,
    // so bindings need no change signal for it.
    QVERIFY2(property.isValid() && property.isConstant(), qPrintable(owner));
    QVERIFY(property.read(&f.state).value<QObject *>() != nullptr);
    // Declared after the fixture and so destroyed before it, which keeps the page alive for as
    // long as the engine can refer to it.
    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("page"), &f.state);
    QQmlExpression qml(engine.rootContext(), nullptr, expression);
    const QVariant result = qml.evaluate();
    // Checked before the value, so a script error is reported in its own words and not as a
    // mismatch with an empty string.
    QVERIFY2(!qml.hasError(), qPrintable(qml.error().toString()));
    QCOMPARE(result.toString(), expected);
}

// The page's views reach the runtime's objects as the browser's own view types, which name what
// they read; never as a bare object.
void PlatformBrowserPageStateTest::extensionOwnersHaveTheBrowsersTypes_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("type");
    QTest::newRow("installs") << u"extensionInstalls"_s << u"corvane::browser::ExtensionInstallsView*"_s;
    QTest::newRow("runtime") << u"extensionRuntime"_s << u"corvane::browser::ExtensionRuntimeView*"_s;
    QTest::newRow("popup") << u"extensionPopup"_s << u"corvane::browser::ExtensionPopupView*"_s;
}

void PlatformBrowserPageStateTest::extensionOwnersHaveTheBrowsersTypes()
{
    QFETCH(QString, owner);
    QFETCH(QString, type);
    // The types are part of the class and not of an object, so no page is built.
    const QMetaObject &page = PlatformBrowserPageState::staticMetaObject;
    const QMetaProperty property = page.property(page.indexOfProperty(owner.toUtf8()));
    // A missing name gives index -1 and an invalid property. Stopping here reports the name that
    // was not found.
    QVERIFY2(property.isValid(), qPrintable(owner));
    QCOMPARE(QString::fromLatin1(property.metaType().name()), type);
}

// Starts the tests with a core application and no display. That is enough for the event loop the
// waiting checks need and for the QML engine, which draws nothing here.
QTEST_GUILESS_MAIN(PlatformBrowserPageStateTest)
#include "platformbrowserpagestatetest.moc"
