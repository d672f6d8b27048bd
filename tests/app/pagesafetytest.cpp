#include "installedbrowser.h"

#include "webview/webenginetestmain.h"

#include "browser/tablistmodel.h"
#include "i18n/browserwindowstrings.h"
#include "navigation/tabmanagementservice.h"
#include "platform/clock.h"
#include "platform/messagebarhost.h"
#include "settings/safetyauditservice.h"
#include "settings/sitesettingsservice.h"
#include "settings/browserprefs.h"
#include "webview/cookiemirror.h"
#include "webview/install.h"

#include <QPointer>
#include <QQmlComponent>
#include <QScopeGuard>
#include <QSignalSpy>

#include <csignal>

using namespace corvane;
using namespace corvane::testsupport;
using namespace Qt::StringLiterals;
using browser::BrowserTab;
using browser::PlatformBrowserPageState;

// What a page may do only with its user, in the browser as the program installs it: pop-ups, the
// windows they open, links for other programs, sign-in pop-ups and the user's site permissions.
class PageSafetyTest : public InstalledBrowser {
    Q_OBJECT
private slots:
    void initTestCase() { setUp(); }
    void init() { reset(); }
    void cleanup() { closePage(); }
    void noInputPopupChainOpensNoTab();
    void pageOpensOnlyAFewWindowsOfItsOwnAccord_data();
    void pageOpensOnlyAFewWindowsOfItsOwnAccord();
    void clickedWindowOpenReachesItsOpener();
    void windowsAPageOpensAndWritesInto_data();
    void windowsAPageOpensAndWritesInto();
    void windowWrittenIntoOutlivesItsOpener();
    void windowClosingItselfClosesItsTab();
    void endedPageProcessOffersAReload();
    void blockedPopupGivesThePageNull_data();
    void blockedPopupGivesThePageNull();
    void blockedPopupIsToldOncePerPage();
    void loadedPageFollowsThePopupRules();
    void blankTargetPostArrivesAsPost();
    void storedPopupBlockAndFingerprintAudit();
    void mailtoClickAsksFirst();
    void signInPopupClosesAndTheRouteGetsTheCookie();
    void sitePermissionsApplyWhenAPageLoads();
    void preferencesGoWithEveryRequest();
};

// refusal is counted, in the page and in the block audit.
void PageSafetyTest::noInputPopupChainOpensNoTab()
{
    const qint64 before = settings::SafetyAuditService::instance().readSnapshot().countFor(settings::SafetyAuditCategory::Popups);
    QVERIFY(openPage(url("/popups")));
    QVERIFY(waitForPage(page()->activeTab(), u"Popups"_s));
    QTRY_VERIFY_WITH_TIMEOUT(page()->blockedPopupCount() >= 5, 15000);
    QCOMPARE(page()->tabs()->count(), 1);
    QCOMPARE(navigation::TabManagementService::instance().count(), 1);
    QTRY_VERIFY(settings::SafetyAuditService::instance().readSnapshot().countFor(settings::SafetyAuditCategory::Popups)
                >= before + 5);
}

void PageSafetyTest::pageOpensOnlyAFewWindowsOfItsOwnAccord_data()
{
    QTest::addColumn<bool>("blocking"); // the pop-up blocking switch
    QTest::addColumn<bool>("granted");  // the site's own pop-up permission
    QTest::addRow("pop-up blocking off") << false << false;
    QTest::addRow("the site allowed") << true << true;
}

// Where a page may open windows without the user, its tab opens a few, and none of those opens one of
// its own: a page opening windows in a loop, each of which opens again, fills no window with tabs.
// Every refusal is counted as a blocked pop-up.
void PageSafetyTest::pageOpensOnlyAFewWindowsOfItsOwnAccord()
{
    QFETCH(bool, blocking);
    QFETCH(bool, granted);
    settings::BrowserPrefs::instance().setBlockPopups(blocking);
    const auto blockAgain = qScopeGuard([] { settings::BrowserPrefs::instance().setBlockPopups(true); });
    if (granted)
        settings::SiteSettingsService::instance().setPermission(u"127.0.0.1"_s, settings::SiteCapability::Popups,
                                                                settings::SitePermissionState::Grant);
    m_server.serve("/flood", ScriptedResponse::ok(html("Flood", "<script>for (var i = 0; i < 12; i++)"
                                                                " window.open('/spawn?' + i, '_blank');</script>"),
                                                  "text/html"));
    m_server.serve("/spawn", ScriptedResponse::ok(html("Spawn", "<script>window.open('/again', '_blank');</script>"),
                                                  "text/html"));
    m_server.serve("/again", ScriptedResponse::ok(html("Again", "<p>again</p>"), "text/html"));
    QVERIFY(openPage(url("/flood")));
    BrowserTab *opener = page()->activeTab();
    QVERIFY(waitForPage(opener, u"Flood"_s));
    // Seven of the twelve refused, then the window each of the five opened ones asked for.
    QTRY_COMPARE_WITH_TIMEOUT(page()->blockedPopupCount(), 12, 30000);
    QCOMPARE(page()->tabs()->count(), 6);
    for (int i = 1; i < 6; ++i)
        QVERIFY(waitForPage(page()->tabs()->at(i), u"Spawn"_s));
    QCOMPARE(m_server.requestCount("/again"), 0);
}

// reaches its opener through window.opener.
void PageSafetyTest::clickedWindowOpenReachesItsOpener()
{
    QVERIFY(openPage(url("/opener")));
    BrowserTab *opener = page()->activeTab();
    QVERIFY(waitForPage(opener, u"Opener"_s));
    QVERIFY(clickInPage(opener, u"#open"_s));
    QTRY_COMPARE_WITH_TIMEOUT(page()->tabs()->count(), 2, 10000);
    BrowserTab *child = page()->activeTab();
    QCOMPARE(child->openerTabId(), opener->id());
    QVERIFY(waitForPage(child, u"Child"_s));
    QTRY_COMPARE_WITH_TIMEOUT(viewOf(opener)->title(), u"got:hello"_s, 10000);
    QCOMPARE(page()->blockedPopupCount(), 0);
}

// Windows a page opens and reaches into at once, with pop-ups allowed (no press needed): each
// becomes a tab after its opener, whatever the opener writes into it and when, and the browser
// lives on. A window is drawn only once a page of its own has loaded in it (the engine's process
// ends when it draws the first document of such a window after the opener wrote into it).
void PageSafetyTest::windowsAPageOpensAndWritesInto_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("windows");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("drawn");
    const QString write = u"w.document.write('<title>Written</title><p>written</p>'); w.document.close();"_s;
    QTest::addRow("written blank window") << u"var w = window.open(); %1 window.kept = [w];"_s.arg(write) << 1
                                          << u"Written"_s << false;
    QTest::addRow("about:blank written") << u"var w = window.open('about:blank'); %1 window.kept = [w];"_s.arg(write)
                                         << 1 << u"Written"_s << false;
    QTest::addRow("written before its address loads")
        << u"var w = window.open('/plain'); %1 window.kept = [w];"_s.arg(write) << 1 << u"Written"_s << false;
    QTest::addRow("written, then sent to an address")
        << u"var w = window.open(); %1 w.location.href = '/plain'; window.kept = [w];"_s.arg(write) << 1 << u"Plain"_s
        << true;
    QTest::addRow("dom changed without a write")
        << u"var w = window.open(); w.document.body.innerHTML = '<p>changed</p>'; w.document.title = 'Changed';"
           " window.kept = [w];"_s
        << 1 << u"Changed"_s << false;
    QTest::addRow("many at once")
        << u"window.kept = []; for (var i = 0; i < 4; i++) { var w = window.open('', 'w' + i); %1 window.kept.push(w); }"_s
               .arg(write)
        << 4 << u"Written"_s << false;
    QTest::addRow("noopener") << u"window.kept = [window.open('/plain', '_blank', 'noopener')];"_s << 1 << u"Plain"_s
                              << true;
}

void PageSafetyTest::windowsAPageOpensAndWritesInto()
{
    QFETCH(QString, script);
    QFETCH(int, windows);
    QFETCH(QString, title);
    QFETCH(bool, drawn);
    settings::BrowserPrefs::instance().setBlockPopups(false);
    const auto restore = qScopeGuard([] { settings::BrowserPrefs::instance().setBlockPopups(true); });
    QVERIFY(openPage(url("/plain")));
    BrowserTab *opener = page()->activeTab();
    QVERIFY(waitForPage(opener, u"Plain"_s));
    evaluate(viewOf(opener), script + u" 1"_s);
    QTRY_COMPARE_WITH_TIMEOUT(page()->tabs()->count(), 1 + windows, 10000);
    for (int i = 1; i <= windows; ++i) {
        BrowserTab *child = page()->tabs()->at(i);
        QVERIFY(waitForPage(child, title));
        QCOMPARE(viewOf(child)->showsPage(), drawn);
        QCOMPARE(viewOf(child)->viewItem()->isVisible(), drawn);
    }
    // The opener still reaches what it opened (a window opened without an opener gives it null).
    const QString reached = evaluate(viewOf(opener), u"window.kept.map(function (w) { return w ? w.document.title"
                                                     " : 'none'; }).join(',')"_s);
    const bool noOpener = QString::fromLatin1(QTest::currentDataTag()) == "noopener"_L1;
    const QStringList titles(windows, noOpener ? u"none"_s : title);
    QCOMPARE(reached, u"\"%1\""_s.arg(titles.join(u',')));
    QCOMPARE(page()->blockedPopupCount(), 0);
}

// The opener that wrote into a window is closed: the window's tab stays, with what was written.
void PageSafetyTest::windowWrittenIntoOutlivesItsOpener()
{
    settings::BrowserPrefs::instance().setBlockPopups(false);
    const auto restore = qScopeGuard([] { settings::BrowserPrefs::instance().setBlockPopups(true); });
    QVERIFY(openPage(url("/plain")));
    BrowserTab *opener = page()->activeTab();
    QVERIFY(waitForPage(opener, u"Plain"_s));
    evaluate(viewOf(opener), u"var w = window.open(); w.document.write('<title>Orphan</title><p>o</p>');"
                             " w.document.close(); 1"_s);
    QTRY_COMPARE_WITH_TIMEOUT(page()->tabs()->count(), 2, 10000);
    QPointer<BrowserTab> child = page()->tabs()->at(1);
    QVERIFY(waitForPage(child, u"Orphan"_s));
    page()->pageTabs()->closeTab(0);
    QTRY_COMPARE(page()->tabs()->count(), 1);
    QVERIFY(child);
    QCOMPARE(page()->activeTab(), child.data());
    QCOMPARE(evaluate(viewOf(child), u"document.title"_s), u"\"Orphan\""_s);
    // The tab then loads a page of its own, which is drawn.
    viewOf(child)->load(QUrl(url("/plain")));
    QVERIFY(waitForPage(child, u"Plain"_s));
    QTRY_VERIFY(viewOf(child)->viewItem()->isVisible());
}

// A window that closes itself (at once, from its own script, and from its opener) closes its tab
// and nothing else.
void PageSafetyTest::windowClosingItselfClosesItsTab()
{
    settings::BrowserPrefs::instance().setBlockPopups(false);
    const auto restore = qScopeGuard([] { settings::BrowserPrefs::instance().setBlockPopups(true); });
    QVERIFY(openPage(url("/plain")));
    BrowserTab *opener = page()->activeTab();
    QVERIFY(waitForPage(opener, u"Plain"_s));
    evaluate(viewOf(opener), u"var w = window.open(); w.document.write('<title>Gone</title><script>window.close()<' +"
                             " '/script>'); w.document.close(); 1"_s);
    QTRY_COMPARE_WITH_TIMEOUT(page()->tabs()->count(), 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(page()->tabs()->count(), 1, 10000);
    evaluate(viewOf(opener), u"window.kept = window.open('/plain'); 1"_s);
    QTRY_COMPARE_WITH_TIMEOUT(page()->tabs()->count(), 2, 10000);
    QVERIFY(waitForPage(page()->tabs()->at(1), u"Plain"_s));
    evaluate(viewOf(opener), u"window.kept.close(); 1"_s);
    QTRY_COMPARE_WITH_TIMEOUT(page()->tabs()->count(), 1, 10000);
    QCOMPARE(page()->tabs()->at(0), opener);
}

// A page whose process ends under it (it crashed, or the system ended it) leaves the browser up and
// its tab no longer frozen: the tab says the page failed, and its retry loads the page again in a
// process of its own.
void PageSafetyTest::endedPageProcessOffersAReload()
{
    QVERIFY(openPage(url("/plain")));
    BrowserTab *tab = page()->activeTab();
    QVERIFY(waitForPage(tab, u"Plain"_s));
    webview::QuickWebViewController *view = viewOf(tab);
    QVERIFY(view && view->viewItem());
    qint64 pid = 0;
    QTRY_VERIFY((pid = view->viewItem()->property("renderProcessPid").toLongLong()) > 0);
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    QQuickItem *retry = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((retry = itemNamed(u"pageErrorReload"_s)) != nullptr, 15000);
    QVERIFY(view->hasPageError());
    QVERIFY(clickItem(retry));
    QTRY_VERIFY_WITH_TIMEOUT(!view->hasPageError(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(view, u"document.body.textContent"_s), u"\"plain page\""_s, 15000);
    QVERIFY(view->viewItem()->property("renderProcessPid").toLongLong() != pid);
}

void PageSafetyTest::blockedPopupGivesThePageNull_data()
{
    QTest::addColumn<QString>("open");
    QTest::addColumn<bool>("siteBlocked");
    QTest::addRow("address, no press") << u"window.open('/child', '_blank')"_s << false;
    QTest::addRow("blank, no press") << u"window.open()"_s << false;
    QTest::addRow("about:blank, no press") << u"window.open('about:blank')"_s << false;
    QTest::addRow("blocked site") << u"window.open('/child', '_blank')"_s << true;
}

// A pop-up the rules refuse gives the page null, as browsers do, and is counted as blocked; the
// page can no more reach a window that never opened.
void PageSafetyTest::blockedPopupGivesThePageNull()
{
    QFETCH(QString, open);
    QFETCH(bool, siteBlocked);
    if (siteBlocked)
        settings::SiteSettingsService::instance().setPermission(u"127.0.0.1"_s, settings::SiteCapability::Popups,
                                                                settings::SitePermissionState::Block);
    QVERIFY(openPage(url("/plain")));
    BrowserTab *tab = page()->activeTab();
    QVERIFY(waitForPage(tab, u"Plain"_s));
    const QString marker = siteBlocked ? u"\"block\""_s : u"\"ask\""_s;
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(viewOf(tab), u"String(window.__cvSitePermPopups)"_s), marker, 10000);
    QCOMPARE(evaluate(viewOf(tab), u"String(%1)"_s.arg(open)), u"\"null\""_s);
    QTRY_COMPARE_WITH_TIMEOUT(page()->blockedPopupCount(), 1, 10000);
    QCOMPARE(page()->tabs()->count(), 1);
}

// The first refused pop-up of a page is told to the user, with the site permission as its action;
// more refusals on that page are not, and the action lets the site open its windows.
void PageSafetyTest::blockedPopupIsToldOncePerPage()
{
    platform::MessageBarHost &bars = platform::MessageBarHost::instance();
    bars.dismiss();
    QVERIFY(openPage(url("/plain")));
    BrowserTab *tab = page()->activeTab();
    QVERIFY(waitForPage(tab, u"Plain"_s));
    QSignalSpy shown(&bars, &platform::MessageBarHost::currentChanged);
    evaluate(viewOf(tab), u"window.open('/child', '_blank'); 1"_s);
    QTRY_COMPARE_WITH_TIMEOUT(page()->blockedPopupCount(), 1, 10000);
    QTRY_VERIFY(bars.shown());
    QCOMPARE(bars.text(), i18n::BrowserExtraStrings::get(u"popup_blocked_notice"_s));
    QCOMPARE(bars.actionLabel(), i18n::BrowserExtraStrings::get(u"popup_allow_site"_s));
    QVERIFY(bars.text() != u"popup_blocked_notice"_s);
    const int first = bars.currentId();
    const qsizetype changes = shown.size();
    evaluate(viewOf(tab), u"window.open('/child?again', '_blank'); window.open(); 1"_s);
    QTRY_COMPARE_WITH_TIMEOUT(page()->blockedPopupCount(), 3, 10000);
    QCOMPARE(bars.currentId(), first);
    QCOMPARE(shown.size(), changes);

    bars.triggerAction();
    QCOMPARE(settings::SiteSettingsService::instance().permissionsFor(u"127.0.0.1"_s).stateFor(settings::SiteCapability::Popups),
             settings::SitePermissionState::Grant);
    evaluate(viewOf(tab), u"window.open('/child', '_blank'); 1"_s);
    QTRY_COMPARE_WITH_TIMEOUT(page()->tabs()->count(), 2, 10000);
    QCOMPARE(page()->blockedPopupCount(), 3);
}

// A page that is already open answers window.open by the rules as they stand when it calls it: the
// blocking switch turned off, on again, the site allowed or blocked from the notice or the sheet.
void PageSafetyTest::loadedPageFollowsThePopupRules()
{
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    const auto restore = qScopeGuard([&prefs] { prefs.setBlockPopups(true); });
    QVERIFY(openPage(url("/plain")));
    BrowserTab *tab = page()->activeTab();
    QVERIFY(waitForPage(tab, u"Plain"_s));
    webview::QuickWebViewController *view = viewOf(tab);
    const auto marker = [this, view] { return evaluate(view, u"String(window.__cvSitePermPopups)"_s); };
    QTRY_COMPARE_WITH_TIMEOUT(marker(), u"\"ask\""_s, 10000);

    prefs.setBlockPopups(false);
    QTRY_COMPARE_WITH_TIMEOUT(marker(), u"\"allow\""_s, 10000);
    QCOMPARE(evaluate(view, u"String(window.open('/child') !== null)"_s), u"\"true\""_s);
    QTRY_COMPARE_WITH_TIMEOUT(page()->tabs()->count(), 2, 10000);
    page()->pageTabs()->switchTab(0);
    QTRY_COMPARE(page()->currentIndex(), 0);

    prefs.setBlockPopups(true);
    QTRY_COMPARE_WITH_TIMEOUT(marker(), u"\"ask\""_s, 10000);
    settings::SiteSettingsService::instance().setPermission(u"127.0.0.1"_s, settings::SiteCapability::Popups,
                                                            settings::SitePermissionState::Grant);
    QTRY_COMPARE_WITH_TIMEOUT(marker(), u"\"grant\""_s, 10000);
    settings::SiteSettingsService::instance().setPermission(u"127.0.0.1"_s, settings::SiteCapability::Popups,
                                                            settings::SitePermissionState::Block);
    QTRY_COMPARE_WITH_TIMEOUT(marker(), u"\"block\""_s, 10000);
    QCOMPARE(evaluate(view, u"String(window.open('/child'))"_s), u"\"null\""_s);
    QCOMPARE(page()->tabs()->count(), 2);
}

// A form posted to a new window arrives at the server as the POST it was, with its fields.
void PageSafetyTest::blankTargetPostArrivesAsPost()
{
    QVERIFY(openPage(url("/form")));
    BrowserTab *form = page()->activeTab();
    QVERIFY(waitForPage(form, u"Form"_s));
    m_server.clearRequests();
    QVERIFY(clickInPage(form, u"#go"_s));
    QTRY_COMPARE_WITH_TIMEOUT(page()->tabs()->count(), 2, 10000);
    QVERIFY(waitForPage(page()->activeTab(), u"Posted"_s));
    const QList<RecordedRequest> posts = m_server.requests("/post");
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts.first().method, QByteArray("POST"));
    QCOMPARE(posts.first().body, QByteArray("a=1&b=two"));
}

// defence on, a page load is one fingerprint block in the audit.
void PageSafetyTest::storedPopupBlockAndFingerprintAudit()
{
    settings::SiteSettingsService::instance().setPermission(u"127.0.0.1"_s, settings::SiteCapability::Popups,
                                                            settings::SitePermissionState::Block);
    // The switch of the safety centre this engine makes turns the defence on.
    QQmlComponent safetyView(m_engine.get());
    safetyView.setData("import Corvane.Settings\nSafetyCenterPageState {}\n", QUrl(u"qrc:/pagesafety/safety.qml"_s));
    std::unique_ptr<QObject> safety(safetyView.create());
    QVERIFY2(safety, qPrintable(safetyView.errorString()));
    QTRY_VERIFY(!safety->property("loading").toBool());
    QVERIFY(QMetaObject::invokeMethod(safety.get(), "setFingerprint", Q_ARG(bool, true)));
    QCOMPARE(m_prefs->getBool(u"bs_fingerprint_block"_s), std::optional<bool>(true));
    const qint64 fingerprints =
        settings::SafetyAuditService::instance().readSnapshot().countFor(settings::SafetyAuditCategory::FingerprintAttempts);
    QVERIFY(openPage(url("/plain")));
    QVERIFY(waitForPage(page()->activeTab(), u"Plain"_s));
    // The privacy script of the next document has the noise in it.
    page()->navigation()->reload();
    QVERIFY(waitForPage(page()->activeTab(), u"Plain"_s));
    page()->navigation()->navigateCurrentTab(url("/opener"));
    BrowserTab *opener = page()->activeTab();
    QVERIFY(waitForPage(opener, u"Opener"_s));
    QVERIFY(clickInPage(opener, u"#open"_s));
    QTRY_COMPARE_WITH_TIMEOUT(page()->blockedPopupCount(), 1, 10000);
    QCOMPARE(page()->tabs()->count(), 1);
    QTRY_VERIFY(settings::SafetyAuditService::instance().readSnapshot().countFor(
                    settings::SafetyAuditCategory::FingerprintAttempts)
                > fingerprints);
    const auto hosts = settings::SafetyAuditService::instance().readSnapshot().topHosts();
    QVERIFY(std::any_of(hosts.begin(), hosts.end(), [](const auto &h) { return h.first == "127.0.0.1"_L1; }));
    m_prefs->setBool(u"bs_fingerprint_block"_s, false);
}

// the system.
void PageSafetyTest::mailtoClickAsksFirst()
{
    QVERIFY(openPage(url("/mail")));
    BrowserTab *tab = page()->activeTab();
    QVERIFY(waitForPage(tab, u"Mail"_s));
    QVERIFY(clickInPage(tab, u"#m"_s));
    QTRY_COMPARE_WITH_TIMEOUT(page()->navigation()->externalLinkPrompt(), u"mailto:someone@example.test"_s, 10000);
    QVERIFY(m_launcher.launched.isEmpty());
    QQuickItem *open = nullptr;
    QTRY_VERIFY((open = itemNamed(u"externalLinkOpen"_s)) != nullptr);
    QCOMPARE(open->property("text").toString(), i18n::BrowserUIStrings::get(u"open_app"_s));
    QVERIFY(clickItem(open));
    QTRY_COMPARE(m_launcher.launched, QList<QUrl>{QUrl(u"mailto:someone@example.test"_s)});
    QVERIFY(page()->navigation()->externalLinkPrompt().isEmpty());
}

// sign-in page's route then gets the site's Cookie header.
void PageSafetyTest::signInPopupClosesAndTheRouteGetsTheCookie()
{
    QVERIFY(openPage(url("/plain")));
    QVERIFY(waitForPage(page()->activeTab(), u"Plain"_s));
    PlatformBrowserPageState::PageArgs args;
    args.initialUrl = url("/site");
    args.signInCaptureDomain = url("/");
    page()->open(args);
    BrowserTab *site = page()->activeTab();
    QVERIFY(waitForPage(site, u"Site"_s));
    platform::FakeClock clock; // the pop-up's time from here on
    QVERIFY(clickInPage(site, u"#signin"_s));
    QTRY_COMPARE_WITH_TIMEOUT(page()->popups()->authPopupIds().size(), 1, 10000);
    BrowserTab *popup = page()->activeTab();
    QVERIFY(popup->isAuthPopup());
    QCOMPARE(popup->openerTabId(), site->id());
    QVERIFY(waitForPage(popup, u"Provider"_s));
    clock.advance(1000);
    QVERIFY(clickInPage(popup, u"#allow"_s));
    QTRY_COMPARE_WITH_TIMEOUT(viewOf(site)->title(), u"site:signed-in"_s, 10000);
    QTRY_VERIFY(clock.pendingTimers() > 0);
    clock.advance(849);
    QCOMPARE(page()->activeTab(), popup);
    clock.advance(1);
    QCOMPARE(page()->activeTab(), site);
    QVERIFY(page()->popups()->authPopupIds().isEmpty());
    QVERIFY(page()->tabs()->indexOf(popup) < 0);

    QSignalSpy popped(page(), &PlatformBrowserPageState::routePopRequested);
    page()->navigation()->captureSignInCookiesAndPop();
    QTRY_COMPARE_WITH_TIMEOUT(popped.size(), 1, 10000);
    QCOMPARE(popped.first().first().toString(), u"session=s1"_s);
}

// on another host are untouched.
void PageSafetyTest::sitePermissionsApplyWhenAPageLoads()
{
    settings::SiteSettingsService &sites = settings::SiteSettingsService::instance();
    sites.setPermission(u"localhost"_s, settings::SiteCapability::Javascript, settings::SitePermissionState::Block);
    sites.setPermission(u"localhost"_s, settings::SiteCapability::Cookies, settings::SitePermissionState::Block);
    sites.setPermission(u"localhost"_s, settings::SiteCapability::Autoplay, settings::SitePermissionState::Block);
    // One tab per site, so that each keeps its page process.
    QVERIFY(openPage(url("/scripted", u"localhost"_s)));
    BrowserTab *blocked = page()->activeTab();
    BrowserTab *free = page()->pageTabs()->addNewTab(url("/scripted"));
    QVERIFY(waitForPage(free, u"Ran"_s));
    QVERIFY(waitForPage(blocked, u"Still"_s));

    sites.setPermission(u"localhost"_s, settings::SiteCapability::Javascript, settings::SitePermissionState::Ask);
    page()->pageTabs()->switchTab(0);
    page()->navigation()->navigateCurrentTab(url("/cookies", u"localhost"_s));
    QVERIFY(waitForPage(blocked, u"Cookies:"_s));
    page()->pageTabs()->switchTab(1);
    page()->navigation()->navigateCurrentTab(url("/cookies"));
    QTRY_VERIFY_WITH_TIMEOUT(viewOf(free)->title().contains(u"server_set=1"_s) && viewOf(free)->title().contains(u"page_set=1"_s),
                             20000);
    webview::CookieMirror *jar = free->controller()->cookieMirror();
    QTRY_VERIFY(!jar->cookiesForUrl(QUrl(url("/"))).isEmpty());
    QVERIFY(jar->cookiesForUrl(QUrl(url("/", u"localhost"_s))).isEmpty());

    page()->navigation()->navigateCurrentTab(url("/autoplay"));
    QVERIFY(waitForPage(free, u"free"_s));
    page()->pageTabs()->switchTab(0);
    page()->navigation()->navigateCurrentTab(url("/autoplay", u"localhost"_s));
    QVERIFY(waitForPage(blocked, u"guarded"_s));
}

// Do Not Track, the user agent and Accept-Language come from the browser preferences and the app's
// language, on every request of either profile; the new-tab address is the engine's home page.
void PageSafetyTest::preferencesGoWithEveryRequest()
{
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    QVERIFY(prefs.doNotTrack());
    QVERIFY(openPage(url("/plain")));
    BrowserTab *tab = page()->activeTab();
    QVERIFY(waitForPage(tab, u"Plain"_s));
    RecordedRequest seen = m_server.requests("/plain").last();
    QCOMPARE(seen.header("DNT"), QByteArray("1"));
    QVERIFY(!seen.header("User-Agent").contains("QtWebEngine"));
    QVERIFY(seen.header("User-Agent").contains("Chrome/"));
    QCOMPARE(seen.header("Accept-Language"), webview::acceptLanguage().toUtf8());

    prefs.setDoNotTrack(false);
    prefs.setForceDesktop(true);
    BrowserTab *privateTab = page()->pageTabs()->addNewTab(url("/plain?private"), true);
    QVERIFY(waitForPage(privateTab, u"Plain"_s));
    seen = m_server.requests("/plain").last();
    QVERIFY(!seen.hasHeader("DNT"));
    QVERIFY(seen.header("User-Agent").contains("Windows NT"));
    prefs.setDoNotTrack(true);
    prefs.setForceDesktop(false);

    // The home page is off the machine: the test's own filter refuses it, so the view ends on it
    // with an error.
    page()->pageTabs()->switchTab(0);
    tab->controller()->load(QUrl(u"corvane://newtab"_s));
    const QUrl home(prefs.searchEngine().homeUrl());
    QTRY_VERIFY_WITH_TIMEOUT(tab->controller()->url() == home || tab->controller()->pageErrorUrl() == home, 10000);
}

CORVANE_WEBENGINE_TEST_MAIN(PageSafetyTest)
#include "pagesafetytest.moc"
