// The tab actions' owner on its own, over a tab list and a table of what the runtime gives it: tab
// ids as extensions see them (a closed tab's id names nothing, a private tab is hidden from an
// extension that does not run there), no code run in a tab that is not there, and the tabs and
// options pages a tab's channel opens.
#include "browser/browsertab.h"
#include "browser/tablistmodel.h"
#include "extensions/extensionserver.h"
#include "extensions/extensiontabactions.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "support/quiethttp.h"
#include "support/awaittask.h"
#include "support/runtimeservices.h"
#include "support/testsupport.h"
#include "webview/fakewebviewcontroller.h"

#include <QJsonArray>
#include <QStandardPaths>
#include <QTest>

using namespace corvane;
using namespace corvane::browser;
using namespace corvane::extensions;
using namespace Qt::StringLiterals;
using filtering::UserScript;
using webview::FakeWebViewController;

namespace {

// Made-up extension ids of 32 letters. The fixture's entry is built from the first; the second has
// no entry here, so an address under it belongs to another extension.
const QString kExt = QString(32, u'a');
const QString kOther = QString(32, u'b');

// Holds three tabs, one caller entry and the tab actions under test, wired to plain members in
// place of a live page. Members are built from top to bottom and destroyed in reverse: rules needs
// server and scripts before it, and the callbacks in actions read model, mounted and rules through
// this, so actions stays last.
struct Fixture {
    platform::PrefsStore prefs;
    platform::Paths paths{testsupport::makeScratchDir(QStringLiteral("extensiontabactions"))};
    extensions::ExtensionServer server{0};
    filtering::UserScriptService scripts{testsupport::quietHttp()};
    // The runtime's own address rules (whose pages an address is, which an extension may open).
    testsupport::OwnExtensionRuntime rules{server, scripts};
    TabListModel model;
    // Read by the callback at the time of the call, so a test can change it after the fixture is
    // built.
    bool mounted = true;
    QStringList opened;       // "<address> front|back"
    QStringList optionsAsked; // the entries whose options page was asked for
    UserScript entry;
    // The answers are fixed or recorded: the current tab is the first one, and openChildTab notes
    // the address and returns that first tab without adding a new one, so the list keeps its three
    // tabs. The three address questions go to the runtime's own rules, so a refusal in a test is
    // the real rule at work.
    ExtensionTabActions actions{{.mounted = [this] { return mounted; },
                                 .tabs = [this] { return &model; },
                                 .currentIndex = [] { return 0; },
                                 .openChildTab = [this](const QString &address, BrowserTab *, bool foreground) -> BrowserTab * {
                                     opened.append(address + (foreground ? u" front"_s : u" back"_s));
                                     return model.at(0);
                                 },
                                 .openSignInPopup = [this](BrowserTab *, const QString &address) { opened.append(address + u" sign-in"_s); },
                                 .showOptions = [this](const UserScript &e) { optionsAsked.append(e.id); },
                                 .extensionIdOfPage = [this](const QUrl &url) { return rules.runtime->extensionIdOfPage(url); },
                                 .isInternalFile = [this](const QUrl &url) { return rules.runtime->isExtensionInternalFileUrl(url); },
                                 .mayOpenFor = [this](const UserScript &caller, const QUrl &url) { return rules.runtime->mayOpenFor(caller, url); }}};

    // Sets the process-wide prefs and paths first, then describes the calling extension, then
    // fills the tab list.
    Fixture()
    {
        platform::PrefsStore::setInstance(&prefs);
        platform::Paths::setInstance(&paths);
        entry = UserScript{.id = u"crx_%1_cs0"_s.arg(kExt), .name = u"Ext"_s, .content = u"1;"_s};
        entry.sourceType = u"crx"_s;
        entry.extensionDir = paths.extensionsDir() + u'/' + kExt;
        // Every host is granted, so a tab missing from an answer is missing because of its id or
        // because it is private, not because of its address.
        entry.hostPermissions = {u"<all_urls>"_s};
        // The order sets the ids the tests use: 1 is one.test, 2 is the private two.test and 3 is
        // three.test. Another tab put in between would shift the expectations.
        add(u"https://one.test/"_s);
        add(u"https://two.test/"_s, true);
        add(u"https://three.test/"_s);
    }
    ~Fixture()
    {
        // take() hands the tab back to the caller, which has to delete it. The list shrinks on
        // each round, so position 0 is the next tab until none is left.
        while (model.count() > 0)
            delete model.take(0);
        platform::Paths::setInstance(nullptr);
    }
    void add(const QString &url, bool incognito = false)
    {
        model.insert(model.count(), testsupport::tabWithFakeView(url, incognito));
    }
    // Adds up the scripts recorded by the fake views of all tabs, the private one included. A
    // result of 0 therefore shows that code meant for one tab did not land in another.
    int scriptsRun() const
    {
        int n = 0;
        for (const BrowserTab *tab : model.tabs())
            n += int(qobject_cast<const FakeWebViewController *>(tab->controller())->scripts.size());
        return n;
    }
    QJsonObject exec(const QJsonValue &tabId)
    {
        // execInTab is a coroutine; awaitTask turns it into a plain call, so the test can compare
        // the answer and count the scripts straight afterwards.
        return testsupport::awaitTask(actions.execInTab({{u"tabId"_s, tabId}, {u"code"_s, u"document.title"_s}}, entry));
    }
};

} // namespace

// Each test builds its own Fixture, so tabs closed or addresses recorded in one case do not reach
// the next. Qt Test pairs a slot ending in _data with the test of the same name and runs that test
// once per row.
class ExtensionTabActionsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test and points QStandardPaths at its test locations, away from
    // the user's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void tabIdsAsTheExtensionSeesThem_data();
    void tabIdsAsTheExtensionSeesThem();
    void aClosedTabsIdNamesNothing();
    void channelOpens_data();
    void channelOpens();
};

void ExtensionTabActionsTest::tabIdsAsTheExtensionSeesThem_data()
{
    // The id column holds a JSON value, not an int, because a caller may send a number or a text
    // and both kinds are tried here.
    QTest::addColumn<QJsonValue>("tabId");
    QTest::addColumn<QString>("url"); // the tab found; empty: none
    QTest::newRow("first") << QJsonValue(1) << u"https://one.test/"_s;
    QTest::newRow("a text holding an integer") << QJsonValue(u" 3 "_s) << u"https://three.test/"_s;
    // Tab 2 is in the list, so the empty answer comes from its being private and not from a bad
    // position.
    QTest::newRow("a private tab, to an extension not run there") << QJsonValue(2) << QString();
    // The fixture has three tabs, so 4 is the first id beyond them; 0 below is just under the
    // first id.
    QTest::newRow("past the last tab") << QJsonValue(4) << QString();
    QTest::newRow("zero") << QJsonValue(0) << QString();
    QTest::newRow("negative") << QJsonValue(-1) << QString();
}

// A row with an address checks the tab that was found and stops there. A row without one goes on
// to show that running code with the same id also reaches nothing.
void ExtensionTabActionsTest::tabIdsAsTheExtensionSeesThem()
{
    QFETCH(QJsonValue, tabId);
    QFETCH(QString, url);
    Fixture f;
    const QJsonArray found = f.actions.queryTabs({{u"tabId"_s, tabId}}, f.entry).value(u"tabs"_s).toArray();
    // A failed QCOMPARE returns from the test, so first() below is not reached on an empty list.
    QCOMPARE(found.size(), url.isEmpty() ? 0 : 1);
    if (!url.isEmpty()) {
        QCOMPARE(found.first().toObject().value(u"url"_s).toString(), url);
        // toInt() on a JSON text gives 0, so the text row is parsed here: " 3 " is trimmed and
        // becomes 3. The id in the answer has to be a number in both cases.
        QCOMPARE(found.first().toObject().value(u"id"_s).toInt(), tabId.isString() ? tabId.toString().trimmed().toInt() : tabId.toInt());
        return;
    }
    // No code runs anywhere for a tab the extension does not get.
    QCOMPARE(f.exec(tabId), QJsonObject());
    // The empty answer alone would not rule out that the code ran somewhere, so the views are
    // counted as well.
    QCOMPARE(f.scriptsRun(), 0);
}

void ExtensionTabActionsTest::aClosedTabsIdNamesNothing()
{
    Fixture f;
    // The extension learnt of the last tab; it closes.
    QCOMPARE(f.actions.queryTabs({{u"tabId"_s, 3}}, f.entry).value(u"tabs"_s).toArray().size(), 1);
    // take() counts from zero, so 2 is three.test, the tab known to the extension as 3. The public
    // one.test and the private two.test stay.
    delete f.model.take(2);
    QCOMPARE(f.actions.queryTabs({{u"tabId"_s, 3}}, f.entry).value(u"tabs"_s).toArray().size(), 0);
    QCOMPARE(f.exec(3), QJsonObject());
    QCOMPARE(f.scriptsRun(), 0);
    // The whole list holds the tabs left that the extension sees.
    const QJsonArray all = f.actions.queryTabs({}, f.entry).value(u"tabs"_s).toArray();
    // Without a tabId the query asks for the whole list. Two tabs are left, and the private one is
    // held back, which makes one.
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first().toObject().value(u"url"_s).toString(), u"https://one.test/"_s);
}

void ExtensionTabActionsTest::channelOpens_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QJsonObject>("request");
    QTest::addColumn<bool>("mounted");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<bool>("options");
    // The request is empty and no tab opens; the action name by itself leads to the options page.
    QTest::newRow("options page") << u"openOptions"_s << QJsonObject() << true << QStringList() << true;
    QTest::newRow("a web address") << u"openTab"_s << QJsonObject{{u"url"_s, u"https://four.test/"_s}} << true
                                   << QStringList{u"https://four.test/ front"_s} << false;
    // Only an explicit active: false sends the tab to the back; the row above leaves the member
    // out and gets the front.
    QTest::newRow("in the background") << u"openTab"_s
                                       << QJsonObject{{u"url"_s, u"https://four.test/"_s}, {u"active"_s, false}} << true
                                       << QStringList{u"https://four.test/ back"_s} << false;
    // The address is well formed but lies under the second id, while the caller was built from the
    // first, so nothing may open.
    QTest::newRow("another extension's page") << u"openTab"_s
                                              << QJsonObject{{u"url"_s, u"chrome-extension://%1/x.html"_s.arg(kOther)}}
                                              << true << QStringList() << false;
    // The same address opens in an earlier row, so the difference comes from mounted alone.
    QTest::newRow("no page on screen") << u"openTab"_s << QJsonObject{{u"url"_s, u"https://four.test/"_s}} << false
                                       << QStringList() << false;
    QTest::newRow("no address") << u"openTab"_s << QJsonObject() << true << QStringList() << false;
}

void ExtensionTabActionsTest::channelOpens()
{
    QFETCH(QString, action);
    QFETCH(QJsonObject, request);
    QFETCH(bool, mounted);
    QFETCH(QStringList, opened);
    QFETCH(bool, options);
    Fixture f;
    f.mounted = mounted;
    // The first tab plays the one whose channel sent the message; the entry is the extension
    // asking.
    f.actions.openTab(f.model.at(0), action, request, f.entry);
    QCOMPARE(f.opened, opened);
    // The recorded entry id is compared too, so asking for another extension's options page would
    // fail just as asking for none would.
    QCOMPARE(f.optionsAsked, options ? QStringList{f.entry.id} : QStringList());
}

// The guiless main sets up a core application, so the test needs no display.
QTEST_GUILESS_MAIN(ExtensionTabActionsTest)
#include "extensiontabactionstest.moc"
