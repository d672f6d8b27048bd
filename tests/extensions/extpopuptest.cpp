// Extension popups over fake views and virtual time: the panel's size table, loading the popup
// document, the scripts of each page, measuring with its retries, the one splash reload, the
// panel's navigation rules and its own extension channel, options pages and action clicks.
#include "browser/browsertab.h"
#include "extensions/pageaccess.h"
#include "support/runtimeservices.h"
#include "support/testbrowserpage.h"
#include "browser/browsinglibrary.h"
#include "extensions/extensionpopup.h"
#include "browser/platformbrowserpagestate.h"
#include "browser/tablistmodel.h"
#include "extensions/extensionserver.h"
#include "filtering/userscriptservice.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "support/testsupport.h"
#include "webview/fakewebviewcontroller.h"
#include "webview/pagechannels.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace corvane;
using namespace corvane::browser;
using namespace corvane::extensions;
using namespace Qt::StringLiterals;
using filtering::UserScript;
using filtering::UserScriptService;
using webview::FakeWebViewController;
using testsupport::writeFile;

namespace {

// The id is one letter repeated 32 times, counted up from 'a', so extId(0) is all a and extId(2)
// all c. Extension ids use only the letters a to p, so n must stay between 0 and 15.
QString extId(int n) { return QString(32, QChar(u'a' + n)); }
QString json(const QJsonObject &o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

// The paths, clock, prefs and server come from the base class. Because state is a member here, it
// is destroyed before those base services, so the browser under test never outlives what it runs
// on. The clock is virtual: nothing timed happens until a test advances it.
struct Fixture : testsupport::RuntimeServices {
    std::unique_ptr<PlatformBrowserPageState> state;
    // The tests pass these entries to showExtensionInlinePage() themselves. A change made here
    // after install(), such as dropping the home page in bridgeActions(), therefore shows in the
    // next popup that is opened.
    QList<UserScript> entries;

    Fixture()
        : RuntimeServices(QStringLiteral("extpopup"))
    {
        // extension() writes each folder while the list is being built, so the files are on disk
        // before install() gets the entries and before the page state is created.
        server.start();
        // 0: a popup and a home page; 1: no popup, a background; 2: a popup and an options page.
        entries = {extension(0, R"("popup.html")", {}), extension(1, {}, {}), extension(2, R"("popup.html")", R"("options.html")")};
        // Only entry 0 has a home page and it has no options page, which makes it the one that can
        // show the fallback from options to home page.
        entries[0].homepageUrl = u"https://home.test/"_s;
        install(entries);
        state = fakePage();
    }
    // Writes the same five files for each n. What sets the extensions apart is the entry's fields,
    // not the folder: entry 1 has a popup.html on disk too, but no popupPath that names it.
    UserScript extension(int n, const QByteArray &popup, const QByteArray &options)
    {
        const QString folder = paths.extensionsDir() + u'/' + extId(n);
        writeFile(folder + u"/manifest.json"_s, R"({"name": "E", "background": {"page": "bg.html"}})");
        writeFile(folder + u"/bg.html"_s, "<html><body>bg</body></html>");
        writeFile(folder + u"/popup.html"_s, "<html><body>popup</body></html>");
        writeFile(folder + u"/options.html"_s, "<html><body>options</body></html>");
        writeFile(folder + u"/other.html"_s, "<html><body>other</body></html>");
        UserScript e{.id = u"crx_%1_cs0"_s.arg(extId(n)), .name = u"E%1"_s.arg(n), .content = u"1;"_s};
        e.sourceType = u"crx"_s;
        e.extensionDir = folder;
        // The paths arrive with their double quotes, which are stripped here, so "popup.html" in
        // quotes becomes plain popup.html. An empty argument leaves the field as it was, which
        // stands for an extension without that page.
        if (!popup.isEmpty())
            e.popupPath = QString::fromUtf8(popup).remove(u'"');
        if (!options.isEmpty())
            e.optionsPath = QString::fromUtf8(options).remove(u'"');
        return e;
    }
    // Adds a tab and finishes its load at once, so the tab counts as showing url. The returned
    // view belongs to the tab and must not be used after the tab is gone.
    FakeWebViewController *tab(const QString &url)
    {
        BrowserTab *t = state->pageTabs()->addNewTab(url);
        auto *view = qobject_cast<FakeWebViewController *>(t->controller());
        view->finishLoad(QUrl(url));
        return view;
    }
    // Opens entry n's popup and lets the warm-up wait run out: the document is loaded.
    ExtensionPopup *popup(int n)
    {
        // The flag true asks for the popup, while optionsAlwaysInATab() passes false to get the
        // options page.
        extensionRuntimeOf(state)->showExtensionInlinePage(entries.at(n), true);
        clock.advance(ExtensionPopup::warmUpWaitMs);
        return extensionPopupOf(state);
    }
    static FakeWebViewController *view(ExtensionPopup *p) { return qobject_cast<FakeWebViewController *>(p->controller()); }
    // May be null when the extension has no background view, so a test that depends on one
    // starting should check the result first.
    FakeWebViewController *background(int n) const
    {
        return qobject_cast<FakeWebViewController *>(extensionRuntimeOf(state)->backgrounds().backgroundControllerFor(extId(n)));
    }
    static int count(const FakeWebViewController *v, const QString &text)
    {
        // Counts scripts that contain the text, not occurrences: a script with two matches adds
        // one. Scripts pile up in the view, so tests clear the list when they need only the
        // effects of the next step.
        return int(std::count_if(v->scripts.cbegin(), v->scripts.cend(), [&text](const QString &s) { return s.contains(text); }));
    }
};

} // namespace

// Each slot that needs a browser builds its own Fixture, so tabs, stored data and clock start
// fresh. Qt Test pairs a slot with the one of the same name ending in _data and runs it once per
// row.
class ExtPopupTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before the other slots and moves Qt's standard locations to test folders, so the run
    // does not touch the user's own settings and files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void panelLayout_data();
    void panelLayout();
    void loadsServedPageWithItsScripts();
    void measuringRetriesAndOverlayTimeout();
    void measuredSizeAndContent();
    void splashReloadsOnce();
    void laterPageCancelsTheProbe();
    void navigationRules();
    void linkToAnotherExtensionLoadsItsWrapper();
    void bridgeActions();
    void bridgeRequestsBelongToTheShownPage();
    void linksNeverOpenAnotherExtensionsPages();
    void promoteOpensTheFileInATab();
    void optionsAlwaysInATab();
    void optionsMessageClosesThePopupFirst_data();
    void optionsMessageClosesThePopupFirst();
    void clickWithoutPopup();
    void deletedPopupDeliversTheClick();
};

// Names and types of these columns must match the QFETCH lines in panelLayout(), since Qt Test
// looks them up at run time and not when compiling.
void ExtPopupTest::panelLayout_data()
{
    QTest::addColumn<QSizeF>("screen");
    QTest::addColumn<QSizeF>("measured"); // empty: not measured
    QTest::addColumn<QSizeF>("panel");
    QTest::addColumn<bool>("promote");
    QTest::addColumn<bool>("narrow");
    // 340 x 320 is the size used on a wide screen until the content has been measured. With 16
    // left free on the right, x is 1280 - 340 - 16 = 924.
    QTest::newRow("wide, unmeasured") << QSizeF(1280, 800) << QSizeF() << QSizeF(340, 320) << false << false;
    // A narrow screen takes 92 percent of its width: 500 * 0.92 = 460. Centred, that leaves 20 on
    // each side.
    QTest::newRow("narrow, unmeasured") << QSizeF(500, 800) << QSizeF() << QSizeF(460, 320) << false << true;
    // Content smaller than the minimum is raised to 240 x 160 in both directions.
    QTest::newRow("small content") << QSizeF(1280, 800) << QSizeF(100, 50) << QSizeF(240, 160) << false << false;
    // Both measures exceed the limits for this screen, so the panel is cut to 768 x 528 and
    // promote is set.
    QTest::newRow("too big") << QSizeF(800, 600) << QSizeF(800, 900) << QSizeF(768, 528) << true << false;
    // 770 is only 2 over the limit of 768. The width is still cut, but such a small excess does
    // not set promote.
    QTest::newRow("just wider") << QSizeF(800, 600) << QSizeF(770, 300) << QSizeF(768, 300) << false << false;
    // This row and the next pin the border between the two layouts: 599 still gets 92 percent of
    // the width, 600 already gets the fixed 340.
    QTest::newRow("599 is compact") << QSizeF(599, 800) << QSizeF() << QSizeF(599 * 0.92, 320) << false << true;
    QTest::newRow("600 is not") << QSizeF(600, 800) << QSizeF() << QSizeF(340, 320) << false << false;
}

void ExtPopupTest::panelLayout()
{
    QFETCH(QSizeF, screen);
    QFETCH(QSizeF, measured);
    QFETCH(QSizeF, panel);
    QFETCH(bool, promote);
    QFETCH(bool, narrow);
    // A default QSizeF is -1 x -1 and counts as empty, so rows without a measurement reach
    // layoutFor() as nullopt and not as a size that would be raised to the minimum.
    const ExtensionPopup::Layout l =
        ExtensionPopup::layoutFor(screen, measured.isEmpty() ? std::nullopt : std::optional<QSizeF>(measured));
    QCOMPARE(QSizeF(l.width, l.height), panel);
    QCOMPARE(l.promote, promote);
    QCOMPARE(l.narrow, narrow);
    // Wide: top right, 16 from the right, 24 from the top; narrow: centred.
    if (narrow)
        QCOMPARE(l.x, (screen.width() - l.width) / 2);
    else
        QCOMPARE(QPointF(l.x + l.width, l.y), QPointF(screen.width() - 16, 24));
}

void ExtPopupTest::loadsServedPageWithItsScripts()
{
    Fixture f;
    f.tab(u"https://site.test/"_s);
    // Opened directly instead of through popup(), which would let the wait run out and hide the
    // moment before the load.
    extensionRuntimeOf(f.state)->showExtensionInlinePage(f.entries.at(0), true);
    ExtensionPopup *popup = extensionPopupOf(f.state);
    // The panel exists as soon as it is asked for, already in its loading state, although its view
    // has loaded nothing yet.
    QVERIFY(popup);
    FakeWebViewController *view = Fixture::view(popup);
    QVERIFY(popup->isLoading());
    // The warm-up holds the load up at most 900 ms.
    f.clock.advance(ExtensionPopup::warmUpWaitMs - 1);
    QVERIFY(view->loads.isEmpty());
    f.clock.advance(1);
    // The popup is loaded from the local server's address for the extension, not as a file URL.
    QCOMPARE(view->loads.value(0), QUrl(f.server.urlFor(extId(0), u"popup.html"_s)));
    view->scripts.clear();
    // Emitting only the page start keeps out the scripts that a finished page would add, such as
    // the measuring one, so the count below is exact.
    emit view->pageStarted(view->loads.value(0));
    // The order is fixed as well as the number: first the stored data, then the extension API,
    // then the size fix.
    QCOMPARE(view->scripts.size(), 3);
    QVERIFY(view->scripts.at(0).startsWith(u"window.__cvExtStorageSeed = "_s));
    QVERIFY(view->scripts.at(1).contains(UserScriptService::kExtensionChromeShim()));
    QVERIFY(view->scripts.at(2).contains(u"__cvaPopupSizeFix"_s));
    for (const QString &s : std::as_const(view->scripts))
        QVERIFY(s.endsWith(u"\n;true;"_s));
}

void ExtPopupTest::measuringRetriesAndOverlayTimeout()
{
    Fixture f;
    ExtensionPopup *popup = f.popup(0);
    FakeWebViewController *view = Fixture::view(popup);
    int measures = 0;
    // Answers are JSON text, hence the quotes inside the string. A size of 0x0 with a last part of
    // 0 never satisfies the measuring, so the retries run to their end.
    view->scriptAnswer = [&measures](const QString &s) -> std::optional<QString> {
        if (s == ExtensionPopup::measureScript()) {
            ++measures;
            return u"\"0x0x0\""_s;
        }
        return u"true"_s;
    };
    // The first measurement happens right when the page finishes, without any clock step.
    view->finishLoad(view->loads.value(0));
    QCOMPARE(measures, 1);
    // Retries after 200, 400, ... 1600 ms: nine runs in 7.2 s, then none.
    f.clock.advance(200);
    QCOMPARE(measures, 2);
    // Stops at 1999 ms after the finish. The runs so far were at 0, 200, 600 and 1200 ms, and the
    // fifth is due at 2000, so four is right only up to this very millisecond.
    f.clock.advance(400 + 600 + 800 - 1);
    QCOMPARE(measures, 4);
    QVERIFY(popup->isLoading());
    // The overlay goes 4 s after the page finished whatever was measured.
    f.clock.advance(4000 - 2000 + 1);
    // 1999 + 2001 puts the clock at exactly 4000 ms.
    QVERIFY(!popup->isLoading());
    // Goes well past the last retry at 7200 ms, so a tenth run would show up in the count.
    f.clock.advance(10000);
    QCOMPARE(measures, 9);
    // A measurement of 0x0 is never stored, so the panel keeps to its unmeasured size.
    QVERIFY(!popup->hasMeasuredSize());
}

void ExtPopupTest::measuredSizeAndContent()
{
    Fixture f;
    ExtensionPopup *popup = f.popup(0);
    FakeWebViewController *view = Fixture::view(popup);
    // The script answer reads this variable by reference, so changing it alters what the next
    // retry sees. The parts are width, height and a flag that is 1 when the page has content.
    QString answer = u"\"300x200x0\""_s;
    int measures = 0;
    view->scriptAnswer = [&](const QString &s) -> std::optional<QString> {
        if (s == ExtensionPopup::measureScript()) {
            ++measures;
            return answer;
        }
        return u"true"_s;
    };
    view->finishLoad(view->loads.value(0));
    // A size without content: kept, the overlay stays, measuring goes on.
    QCOMPARE(popup->measuredSize(), QSizeF(300, 200));
    QVERIFY(popup->isLoading());
    // Content with a height of 0: the overlay goes, the size stays, measuring goes on.
    answer = u"\"320x0x1\""_s;
    f.clock.advance(200);
    QVERIFY(!popup->isLoading());
    QCOMPARE(popup->measuredSize(), QSizeF(300, 200));
    answer = u"\"320x180x1\""_s;
    f.clock.advance(400);
    QCOMPARE(popup->measuredSize(), QSizeF(320, 180));
    // Three runs: at the finish, after 200 ms and after 400 more. The third gave both content and
    // a usable size, which ends the measuring.
    QCOMPARE(measures, 3);
    f.clock.advance(5000);
    QCOMPARE(measures, 3);
    // 320 x 180 lies above the minimum of 240 x 160 and below the limits of this screen, so it
    // comes through unchanged.
    const QVariantMap layout = popup->panelLayout(1280, 800);
    QCOMPARE(layout.value(u"width"_s).toDouble(), 320.0);
    QCOMPARE(layout.value(u"height"_s).toDouble(), 180.0);
}

void ExtPopupTest::splashReloadsOnce()
{
    struct Case {
        QString probe;
        bool reloads;
    };
    // A reload needs a first number of 0 and a small second one: 2 still reloads, 3 no longer
    // does. A first part that is not a number counts as no reason to reload.
    for (const Case &c : {Case{u"\"0|2\""_s, true}, Case{u"\"0|3\""_s, false}, Case{u"\"1|0\""_s, false}, Case{u"\"x|0\""_s, false}}) {
        Fixture f;
        ExtensionPopup *popup = f.popup(0);
        FakeWebViewController *view = Fixture::view(popup);
        view->scriptAnswer = [&c](const QString &s) -> std::optional<QString> {
            if (s == ExtensionPopup::probeScript())
                return c.probe;
            // A full measurement with content takes the overlay away at once. If the popup is
            // loading again later, that can only come from the reload.
            if (s == ExtensionPopup::measureScript())
                return u"\"300x200x1\""_s;
            return u"true"_s;
        };
        view->finishLoad(view->loads.value(0));
        QVERIFY(!popup->isLoading());
        // The probe runs this long after the page has finished, not after the popup was opened.
        f.clock.advance(ExtensionPopup::splashCheckMs);
        QCOMPARE(view->reloads, c.reloads ? 1 : 0);
        QCOMPARE(popup->isLoading(), c.reloads);
        // The reloaded page finishes like any other and gets no further recovery.
        view->finishLoad(view->loads.value(0));
        // The probe would still answer the same, so an unchanged count shows that the limit of one
        // reload holds and the panel cannot loop.
        f.clock.advance(ExtensionPopup::splashCheckMs);
        QCOMPARE(view->reloads, c.reloads ? 1 : 0);
    }
}

// The steps of 6000 ms only work while splashCheckMs is above 6000 and at most 12000. The first
// check then falls due before 12000 ms and the second after it, which is what tells them apart.
void ExtPopupTest::laterPageCancelsTheProbe()
{
    Fixture f;
    ExtensionPopup *popup = f.popup(0);
    FakeWebViewController *view = Fixture::view(popup);
    int probes = 0;
    view->scriptAnswer = [&probes](const QString &s) -> std::optional<QString> {
        if (s == ExtensionPopup::probeScript()) {
            ++probes;
            return u"\"0|0\""_s;
        }
        return u"\"10x10x1\""_s;
    };
    view->finishLoad(view->loads.value(0));
    f.clock.advance(6000);
    view->finishLoad(view->loads.value(0));
    // The first page's check finds a newer generation and does nothing; the second one reloads.
    f.clock.advance(6000);
    QCOMPARE(probes, 0);
    // Now at 18000 ms, 12000 after the second finish, so the check of the second page has run.
    f.clock.advance(6000);
    QCOMPARE(probes, 1);
    QCOMPARE(view->reloads, 1);
}

void ExtPopupTest::navigationRules()
{
    Fixture f;
    FakeWebViewController *active = f.tab(u"https://site.test/"_s);
    const int tabsBefore = f.state->tabs()->count();
    ExtensionPopup *popup = f.popup(0);
    FakeWebViewController *view = Fixture::view(popup);
    // navigate() returns whether the view may go to the address. The extension's own pages,
    // about:blank and data: addresses stay in the panel.
    QVERIFY(view->navigate(QUrl(f.server.urlFor(extId(0), u"other.html"_s))));
    QVERIFY(view->navigate(QUrl(u"about:blank"_s)));
    QVERIFY(view->navigate(QUrl(u"data:text/html,x"_s)));
    // A chrome-extension:// address that names no file is simply blocked.
    QVERIFY(!view->navigate(QUrl(u"chrome-extension://%1/missing.html"_s.arg(extId(0)))));
    // Advancing by 0 runs work that was put off to the next turn. Without it a delayed close would
    // go unnoticed here.
    f.clock.advance(0);
    QCOMPARE(extensionPopupOf(f.state), popup);
    // A store link leaves the browser after the frame.
    QVERIFY(!view->navigate(QUrl(u"https://play.google.com/store/apps/details?id=x"_s)));
    // Still empty at this point, which shows that the prompt is not raised from inside the
    // navigation callback.
    QCOMPARE(f.state->navigation()->externalLinkPrompt(), QString());
    f.clock.advance(0);
    QVERIFY(f.state->navigation()->externalLinkPrompt().contains(u"play.google.com"_s));
    QCOMPARE(extensionPopupOf(f.state), nullptr);
    // Answers the prompt with no, so that it is not still open during the next part.
    f.state->navigation()->answerExternalLink(false);
    // A web address closes the panel at once and opens as a child of the active tab.
    popup = f.popup(0);
    view = Fixture::view(popup);
    QVERIFY(!view->navigate(QUrl(u"https://web.test/page"_s)));
    QCOMPARE(extensionPopupOf(f.state), nullptr);
    QCOMPARE(f.state->tabs()->count(), tabsBefore + 1);
    BrowserTab *child = f.state->activeTab();
    QCOMPARE(child->url(), u"https://web.test/page"_s);
    QCOMPARE(child->openerTabId(), active->tabId());
}

void ExtPopupTest::linkToAnotherExtensionLoadsItsWrapper()
{
    Fixture f;
    ExtensionPopup *popup = f.popup(0);
    FakeWebViewController *view = Fixture::view(popup);
    // Stored values are kept as JSON text under a key made of the extension's id, the area and the
    // name, which is why the string carries its own quotes.
    f.prefs.setString(u"corvane_ext_%1_local_k"_s.arg(extId(2)), u"\"two\""_s);
    // The navigation itself is refused. The panel loads the replacement one turn later, so the
    // number of loads changes only after the clock step.
    QVERIFY(!view->navigate(QUrl(u"chrome-extension://%1/other.html"_s.arg(extId(2)))));
    QCOMPARE(view->loads.size(), 1);
    f.clock.advance(0);
    QCOMPARE(view->loads.size(), 2);
    // The replacement is a file inside the other extension's folder, so relative addresses in the
    // page resolve against that folder.
    const QString wrapper = view->loads.at(1).toLocalFile();
    QVERIFY2(wrapper.startsWith(f.paths.extensionsDir() + u'/' + extId(2) + u'/'), qPrintable(wrapper));
    QVERIFY(QFileInfo(wrapper).fileName().startsWith(u"__corvane_wrapper_"_s));
    QFile file(wrapper);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // That extension's stored data, not the panel's.
    QVERIFY(file.readAll().contains("two"));
    // Its page start seeds that extension's data too.
    view->scripts.clear();
    emit view->pageStarted(view->loads.at(1));
    // The stored data is the first script of a page start. value(0) gives an empty string if none
    // ran, so the check fails instead of reading past the list.
    QVERIFY(view->scripts.value(0).contains(u"two"_s));
}

void ExtPopupTest::bridgeActions()
{
    Fixture f;
    FakeWebViewController *active = f.tab(u"https://site.test/"_s);
    ExtensionPopup *popup = f.popup(0);
    FakeWebViewController *view = Fixture::view(popup);
    const QUrl page = view->loads.value(0);
    view->finishLoad(page);
    // Not JSON, an empty openTab: the panel stays.
    view->post(webview::PageChannels::ExtBridge, u"{nope"_s);
    view->post(webview::PageChannels::ExtBridge, json({{u"action"_s, u"openTab"_s}, {u"url"_s, u""_s}}));
    QCOMPARE(extensionPopupOf(f.state), popup);
    // Served here: an action the panel does not serve itself is answered in the panel's view.
    view->scripts.clear();
    // The reply is a script that carries the request's number. The comma in the searched text
    // keeps 7 from matching a longer number such as 70.
    view->post(webview::PageChannels::ExtBridge, json({{u"action"_s, u"storageGet"_s}, {u"reqId"_s, 7}}));
    QCOMPARE(Fixture::count(view, u"__cvExtBridgeReply(7,"_s), 1);
    // openTab with active false: a background child of the active tab.
    view->post(webview::PageChannels::ExtBridge, json({{u"action"_s, u"openTab"_s}, {u"url"_s, u"https://a.test/"_s}, {u"active"_s, false}}));
    QCOMPARE(extensionPopupOf(f.state), nullptr);
    QCOMPARE(f.state->tabs()->count(), 2);
    // The panel is closed although the new tab stays in the background, and the tab shown before
    // is still the active one.
    QCOMPARE(f.state->activeTab()->controller(), active);
    QCOMPARE(f.state->tabs()->at(1)->url(), u"https://a.test/"_s);
    // openOptions without an options page opens the home page; with neither it just closes.
    popup = f.popup(0);
    view = Fixture::view(popup);
    view->finishLoad(view->loads.value(0));
    view->post(webview::PageChannels::ExtBridge, json({{u"action"_s, u"openOptions"_s}}));
    QCOMPARE(extensionPopupOf(f.state), nullptr);
    QCOMPARE(f.state->activeTab()->url(), u"https://home.test/"_s);
    // Clears the home page in the test's own list only; the next popup(0) passes on the changed
    // entry.
    f.entries[0].homepageUrl.reset();
    popup = f.popup(0);
    view = Fixture::view(popup);
    view->finishLoad(view->loads.value(0));
    // Counted after the earlier parts have added their tabs, so the comparison at the end concerns
    // this request alone.
    const int tabs = f.state->tabs()->count();
    view->post(webview::PageChannels::ExtBridge, json({{u"action"_s, u"openOptions"_s}}));
    QCOMPARE(extensionPopupOf(f.state), nullptr);
    QCOMPARE(f.state->tabs()->count(), tabs);
}

void ExtPopupTest::optionsMessageClosesThePopupFirst_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("fileThere");
    QTest::addRow("options page") << u"openOptionsPage"_s << true;
    // The message type is matched without regard to case.
    QTest::addRow("settings tab, capitals") << u"OPENSETTINGSTAB"_s << true;
    QTest::addRow("options file gone") << u"openOptionsPage"_s << false;
}

// The extension's own message for its options page, sent from its popup: the popup closes before the
// page opens in a child tab of the current one; a declared page whose file is gone opens nothing and
// leaves the popup as it is.
void ExtPopupTest::optionsMessageClosesThePopupFirst()
{
    QFETCH(QString, type);
    QFETCH(bool, fileThere);
    Fixture f;
    f.tab(u"https://site.test/"_s);
    ExtensionPopup *popup = f.popup(2);
    FakeWebViewController *view = Fixture::view(popup);
    view->finishLoad(view->loads.value(0));
    const QString options = f.paths.extensionsDir() + u'/' + extId(2) + u"/options.html"_s;
    if (!fileThere)
        QVERIFY(QFile::remove(options));
    bool popupGoneFirst = false;
    // The order can only be seen at the moment the tab is added; afterwards the popup is gone
    // either way. The connection is made after the first tab exists, so only the options tab
    // triggers it.
    connect(f.state->tabs(), &TabListModel::rowsInserted, this,
            [&f, &popupGoneFirst] { popupGoneFirst = extensionPopupOf(f.state) == nullptr; });
    view->post(webview::PageChannels::ExtBridge,
               json({{u"action"_s, u"runtimeSendMessage"_s}, {u"reqId"_s, 3}, {u"msg"_s, QJsonObject{{u"type"_s, type}}}}));
    if (!fileThere) {
        // QTRY_COMPARE keeps the real event loop running until the value fits or time runs out,
        // since the answer need not come within post(). With the file gone, the page still gets
        // its reply, so its request does not hang.
        QTRY_COMPARE(Fixture::count(view, u"__cvExtBridgeReply(3,"_s), 1);
        QCOMPARE(extensionPopupOf(f.state), popup);
        QCOMPARE(f.state->tabs()->count(), 1);
        return;
    }
    QTRY_COMPARE(f.state->tabs()->count(), 2);
    QVERIFY(popupGoneFirst);
    QCOMPARE(extensionPopupOf(f.state), nullptr);
    QCOMPARE(QUrl(f.state->activeTab()->url()).toLocalFile(), options);
    QCOMPARE(f.state->activeTab()->openerTabId(), f.state->tabs()->at(0)->id());
}

// The panel's links go through the gate every extension tab does: another extension's own pages
// (with a query the panel chose) stay shut, the extension's own open.
void ExtPopupTest::linksNeverOpenAnotherExtensionsPages()
{
    Fixture f;
    f.tab(u"https://site.test/"_s);
    ExtensionPopup *popup = f.popup(0);
    FakeWebViewController *view = Fixture::view(popup);
    view->finishLoad(view->loads.value(0));
    for (const QString &url : {f.server.urlFor(extId(2), u"/options.html?x=1"_s), u"chrome-extension://%1/options.html"_s.arg(extId(2)),
                               QUrl::fromLocalFile(f.paths.extensionsDir() + u'/' + extId(2) + u"/options.html"_s).toString()}) {
        view->post(webview::PageChannels::ExtBridge, json({{u"action"_s, u"openTab"_s}, {u"url"_s, url}}));
        QCOMPARE(f.state->tabs()->count(), 1);
        QCOMPARE(extensionPopupOf(f.state), popup);
    }
    // The counterpart to the loop: the same request for a page of the panel's own extension opens
    // a tab, so the refusals do not come from openTab failing in general.
    const QString own = f.server.urlFor(extId(0), u"/other.html"_s);
    view->post(webview::PageChannels::ExtBridge, json({{u"action"_s, u"openTab"_s}, {u"url"_s, own}}));
    QCOMPARE(f.state->tabs()->count(), 2);
    QCOMPARE(f.state->tabs()->at(1)->url(), own);
}

void ExtPopupTest::bridgeRequestsBelongToTheShownPage()
{
    Fixture f;
    // Both extensions store a value under the same name, so only the id used for the lookup
    // decides which one comes back.
    f.prefs.setString(u"corvane_ext_%1_local_k"_s.arg(extId(0)), u"\"zero\""_s);
    f.prefs.setString(u"corvane_ext_%1_local_k"_s.arg(extId(2)), u"\"two\""_s);
    ExtensionPopup *popup = f.popup(0);
    FakeWebViewController *view = Fixture::view(popup);
    // Clears the scripts before asking and joins what ran afterwards, so the result holds nothing
    // but the reply. An empty string means that no answer was given.
    const auto ask = [view](int reqId) {
        view->scripts.clear();
        view->post(webview::PageChannels::ExtBridge, json({{u"action"_s, u"storageGet"_s}, {u"reqId"_s, reqId}}));
        return view->scripts.join(u'\n');
    };
    view->finishLoad(view->loads.value(0));
    QVERIFY(ask(1).contains(u"zero"_s));
    // Another extension's page in the panel asks as that extension.
    view->finishLoad(QUrl(f.server.urlFor(extId(2), u"other.html"_s)));
    const QString other = ask(2);
    QVERIFY(other.contains(u"two"_s));
    QVERIFY(!other.contains(u"zero"_s));
    // A page of no extension gets nothing.
    view->finishLoad(QUrl(u"data:text/html,x"_s));
    QVERIFY(ask(3).isEmpty());
}

void ExtPopupTest::promoteOpensTheFileInATab()
{
    Fixture f;
    f.tab(u"https://site.test/"_s);
    ExtensionPopup *popup = f.popup(0);
    popup->promote();
    QCOMPARE(extensionPopupOf(f.state), nullptr);
    // The panel closes at once, but the tab is added a turn later, when the clock is stepped by 0.
    QCOMPARE(f.state->tabs()->count(), 1);
    f.clock.advance(0);
    QCOMPARE(f.state->tabs()->count(), 2);
    // The tab gets the popup's file on disk, not the server address that the panel had loaded.
    QCOMPARE(QUrl(f.state->activeTab()->url()).toLocalFile(), f.entries.at(0).popupFilePath().value());
}

void ExtPopupTest::optionsAlwaysInATab()
{
    Fixture f;
    f.tab(u"https://site.test/"_s);
    extensionRuntimeOf(f.state)->showExtensionInlinePage(f.entries.at(2), false);
    // With the flag false no panel appears, even though this entry has a popup too.
    QCOMPARE(extensionPopupOf(f.state), nullptr);
    QCOMPARE(f.state->tabs()->count(), 2);
    QCOMPARE(f.state->activeTab()->openerTabId(), f.state->tabs()->at(0)->id());
    // The tab's extension-page rules take the file over from here (served or wrapped).
    QCOMPARE(QUrl(f.state->activeTab()->url()).toLocalFile(), f.entries.at(2).optionsFilePath().value());
}

void ExtPopupTest::clickWithoutPopup()
{
    // The click's own script (the extension API text the background runs names onClicked too).
    const QString onClicked = u"var ev=s.onClicked"_s;
    {
        // No tabs: the empty tab object.
        Fixture f;
        // The popup is asked for, but entry 1 has none, so the request becomes a click for its
        // background, which is started for the purpose.
        extensionRuntimeOf(f.state)->showExtensionInlinePage(f.entries.at(1), true);
        FakeWebViewController *bg = f.background(1);
        QVERIFY(bg);
        bg->finishLoad(bg->loads.value(0));
        // The start ends after its lifecycle events; the click follows 300 ms later.
        f.clock.advance(ExtensionBackgrounds::backgroundLifecycleDelayMs + 299);
        QCOMPARE(Fixture::count(bg, onClicked), 0);
        f.clock.advance(1);
        QCOMPARE(Fixture::count(bg, onClicked), 1);
        // Without a tab the listener still receives an object, with id 0 and empty texts.
        QVERIFY(bg->scripts.last().contains(uR"({"id":0,"url":"","title":""})"_s));
        QCOMPARE(extensionPopupOf(f.state), nullptr);
    }
    {
        // With tabs: the current one, and a running background gets the click at once.
        Fixture f;
        f.tab(u"https://one.test/"_s);
        f.tab(u"https://two.test/"_s);
        // Started beforehand and finished below, so the click needs no clock step, unlike in the
        // first part.
        extensionRuntimeOf(f.state)->backgrounds().runBackgroundOnInstall(f.entries.at(1));
        FakeWebViewController *bg = f.background(1);
        bg->finishLoad(bg->loads.value(0));
        extensionRuntimeOf(f.state)->showExtensionInlinePage(f.entries.at(1), true);
        QCOMPARE(Fixture::count(bg, onClicked), 1);
        const QString script = bg->scripts.last();
        // "var tab=" is 8 characters long, so this lands on the opening brace. The JSON ends where
        // ";var fired" begins.
        const qsizetype start = script.indexOf(u"var tab="_s) + 8;
        const QJsonObject tab = QJsonDocument::fromJson(script.mid(start, script.indexOf(u";var fired"_s) - start).toUtf8()).object();
        // The id counts from 1 and the index from 0, so the second tab has id 2 and index 1.
        QCOMPARE(tab.value(u"id"_s).toInt(), 2);
        QCOMPARE(tab.value(u"index"_s).toInt(), 1);
        QCOMPARE(tab.value(u"url"_s).toString(), u"https://two.test/"_s);
        QCOMPARE(tab.value(u"active"_s).toBool(), true);
        QCOMPARE(tab.value(u"windowId"_s).toInt(), 1);
    }
}

void ExtPopupTest::deletedPopupDeliversTheClick()
{
    Fixture f;
    // The entry still names its popup; only the file is missing. The decision must therefore rest
    // on the file and not on the path alone.
    QVERIFY(QFile::remove(f.entries.at(2).popupFilePath().value()));
    extensionRuntimeOf(f.state)->backgrounds().runBackgroundOnInstall(f.entries.at(2));
    FakeWebViewController *bg = f.background(2);
    bg->finishLoad(bg->loads.value(0));
    extensionRuntimeOf(f.state)->showExtensionInlinePage(f.entries.at(2), true);
    QCOMPARE(extensionPopupOf(f.state), nullptr);
    QCOMPARE(Fixture::count(bg, u"var ev=s.onClicked"_s), 1);
}

// Runs with a core application and no window system, which is enough because the views are fakes.
QTEST_GUILESS_MAIN(ExtPopupTest)
#include "extpopuptest.moc"
