// Extensions' background controllers over fake views and virtual time: at most four by spawn order,
// onInstalled once per installation, one welcome tab, the harness of script backgrounds, shared
// starts, the storage broadcast reaching the background, and the listener wait's limit.
#include "browser/browsertab.h"
#include "extensions/pageaccess.h"
#include "support/runtimeservices.h"
#include "support/testbrowserpage.h"
#include "browser/browsinglibrary.h"
#include "browser/pagescripttokens.h"
#include "browser/platformbrowserpagestate.h"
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
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QPointer>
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

// The n-th extension id: 32 letters a to p.
QString extId(int n) { return QString(32, QChar(u'a' + n)); }

// Shared ground for the tests: the base brings the services (paths, server, prefs, clock, scripts,
// library) and this adds one page over fake views. As a derived member, state is destroyed before
// the base's services, so the page does not outlive what it was built on.
struct Fixture : testsupport::RuntimeServices {
    std::unique_ptr<PlatformBrowserPageState> state;

    Fixture()
        : RuntimeServices(QStringLiteral("extbackgrounds"))
    {
        server.start();
        state = fakePage();
    }
    // Writes an extension folder and returns its record; nothing is registered here. A test that
    // needs the extension to count as installed stores entry.toJson() under kStoreKey and calls
    // scripts.load() itself. The background argument is spliced into the manifest as raw JSON, so
    // it must be a complete value. For n = 1 the id is "crx_", 32 times b, "_cs0".
    UserScript extension(int n, const QByteArray &background = R"({"page": "bg.html"})")
    {
        const QString folder = paths.extensionsDir() + u'/' + extId(n);
        writeFile(folder + u"/manifest.json"_s, "{\"name\": \"E\", \"background\": " + background + "}");
        writeFile(folder + u"/bg.html"_s, "<html><body>bg</body></html>");
        writeFile(folder + u"/bg.js"_s, "1;");
        UserScript e{.id = u"crx_%1_cs0"_s.arg(extId(n)), .name = u"E%1"_s.arg(n), .content = u"1;"_s};
        e.sourceType = u"crx"_s;
        e.extensionDir = folder;
        return e;
    }
    // Gives null when the extension has no controller, because qobject_cast passes null through;
    // the eviction and failure tests rely on that.
    FakeWebViewController *background(int n) const
    {
        return qobject_cast<FakeWebViewController *>(extensionRuntimeOf(state)->backgrounds().backgroundControllerFor(extId(n)));
    }
    // Starts the background and lets its page finish loading.
    FakeWebViewController *spawn(const UserScript &entry, int n)
    {
        // Starting and loading are two steps: the run call creates the view, and the fake then
        // reports its first requested address as loaded. The null check lets a failed start come
        // back as null, for the caller's QVERIFY to catch. Lifecycle events are not part of this,
        // since they wait for the clock to be advanced.
        extensionRuntimeOf(state)->backgrounds().runBackgroundOnInstall(entry);
        FakeWebViewController *view = background(n);
        if (view)
            view->finishLoad(view->loads.value(0));
        return view;
    }
    // Looks for a substring in the scripts the view has recorded so far. A check that something
    // did not run therefore has to clear the list first, or use a view that could not have
    // received it earlier.
    static bool ran(const FakeWebViewController *view, const QString &text)
    {
        return std::any_of(view->scripts.cbegin(), view->scripts.cend(), [&text](const QString &s) { return s.contains(text); });
    }
};

} // namespace

// QtTest calls the private slots in the order declared, and each test builds its own Fixture, so
// no background or tab carries over between them. runtimeMessageReplies_data supplies the rows for
// runtimeMessageReplies and is not a test itself.
class ExtBackgroundsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests and points QStandardPaths at its test locations, so the user's
    // own settings and data folders are left alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void fiveSpawnsLeaveTheLastFour();
    void onInstalledOncePerInstallation();
    void sharedStart();
    void welcomeTabThenChildTabs();
    void welcomeTabIsNeverAnotherExtensionsPage();
    void harnessOfScriptBackgrounds();
    void storageChangeReachesTheBackground();
    void listenerWaitEnds();
    void runtimeMessageReplies_data();
    void runtimeMessageReplies();
    void runtimeMessageSender();
    void portsReachOnlyTheirEnds();
    void portGoesWithItsClosedEnd();
    void backgroundsGoWithTheLastPage();
};

void ExtBackgroundsTest::fiveSpawnsLeaveTheLastFour()
{
    // With ids 0 to 4 and a limit of four, the fifth spawn pushes out id 0, the oldest, and leaves
    // 1 to 4 with the same controllers they started with.
    Fixture f;
    QList<FakeWebViewController *> views;
    for (int n = 0; n < 5; ++n) {
        views.append(f.spawn(f.extension(n), n));
        QVERIFY(views.last());
        QCOMPARE(views.last()->loads.value(0), QUrl(f.server.urlFor(extId(n), u"bg.html"_s)));
    }
    // The evicted view is still read through its raw pointer at the end of this test, so eviction
    // may drop it from the list but must not delete it on the spot.
    QCOMPARE(f.state->backgroundViews().size(), ExtensionBackgrounds::maxBackgroundControllers);
    QCOMPARE(f.background(0), nullptr);
    for (int n = 1; n < 5; ++n)
        QCOMPARE(f.background(n), views.at(n));
    // The evicted one was blanked.
    QCOMPARE(views.at(0)->loads.last(), QUrl(u"about:blank"_s));
}

void ExtBackgroundsTest::onInstalledOncePerInstallation()
{
    Fixture f;
    const UserScript entry = f.extension(1);
    FakeWebViewController *view = f.spawn(entry, 1);
    QVERIFY(view);
    // The flag is kept in the preferences per extension id, which is why it holds for a second
    // background of the same extension.
    const QString key = QString::fromLatin1(ExtensionBackgrounds::kOnInstalledFiredPrefix) + extId(1);
    // The page has finished loading by now, yet nothing has fired: the events wait for
    // backgroundLifecycleDelayMs on the virtual clock.
    QVERIFY(!Fixture::ran(view, u"fire(r&&r.onStartup)"_s));
    f.clock.advance(ExtensionBackgrounds::backgroundLifecycleDelayMs);
    QCOMPARE(f.prefs.getBool(key), true);
    QVERIFY(Fixture::ran(view, u"fire(r&&r.onInstalled,"_s));
    QVERIFY(Fixture::ran(view, u"fire(r&&r.onStartup)"_s));
    // A later spawn (after eviction or a restart) fires only onStartup.
    for (int n = 2; n < 6; ++n)
        f.spawn(f.extension(n), n);
    // Extensions 2, 3, 4 and 5 fill the four places, so extension 1 is the one pushed out.
    QCOMPARE(f.background(1), nullptr);
    FakeWebViewController *again = f.spawn(entry, 1);
    // A different pointer shows that a new view was made instead of the evicted one being taken up
    // again.
    QVERIFY(again && again != view);
    f.clock.advance(ExtensionBackgrounds::backgroundLifecycleDelayMs);
    QVERIFY(Fixture::ran(again, u"fire(r&&r.onStartup)"_s));
    // This view is new and its script list started empty, so the absence of onInstalled is down to
    // the stored flag and not to an earlier clearing.
    QVERIFY(!Fixture::ran(again, u"fire(r&&r.onInstalled,"_s));
}

void ExtBackgroundsTest::sharedStart()
{
    Fixture f;
    const UserScript entry = f.extension(3);
    // The second call comes while the first load is still open, and the third, further down, after
    // it has finished. Both must find the existing view, so the count stays at 1.
    extensionRuntimeOf(f.state)->backgrounds().runBackgroundOnInstall(entry);
    extensionRuntimeOf(f.state)->backgrounds().runBackgroundOnInstall(entry);
    QCOMPARE(f.state->backgroundViews().size(), 1);
    f.background(3)->finishLoad(f.background(3)->loads.value(0));
    extensionRuntimeOf(f.state)->backgrounds().runBackgroundOnInstall(entry);
    QCOMPARE(f.state->backgroundViews().size(), 1);
    // A load that never finishes is kept after 25 s; one that fails is discarded.
    extensionRuntimeOf(f.state)->backgrounds().runBackgroundOnInstall(f.extension(4));
    FakeWebViewController *slow = f.background(4);
    QVERIFY(slow);
    // The load of extension 4 is never reported as finished or failed; running out the wait must
    // leave the same controller in place.
    f.clock.advance(ExtensionBackgrounds::backgroundLoadWaitMs);
    QCOMPARE(extensionRuntimeOf(f.state)->backgrounds().backgroundControllerFor(extId(4)), slow);
    extensionRuntimeOf(f.state)->backgrounds().runBackgroundOnInstall(f.extension(5));
    // The expected warnings have to be announced before the failure is triggered. QtTest also
    // fails the test if an announced message does not arrive, so these two lines check that both
    // warnings are written.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u".*background main-frame error.*"_s));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u".*background load FAILED.*"_s));
    f.background(5)->failLoad(f.background(5)->loads.value(0), -102, u"refused"_s);
    // The clock was not advanced after the failure, so the discard does not depend on the load
    // wait.
    QCOMPARE(f.background(5), nullptr);
}

void ExtBackgroundsTest::welcomeTabThenChildTabs()
{
    Fixture f;
    f.state->pageTabs()->addNewTab(u"https://site.test/"_s);
    FakeWebViewController *view = f.spawn(f.extension(1), 1);
    // Posts the request through the background's own view, the way its script would. Building it
    // with QJsonDocument keeps any quotes in the address escaped.
    const auto openTab = [view](const QString &url) {
        view->post(webview::PageChannels::ExtBridge, QString::fromUtf8(QJsonDocument(QJsonObject{{u"action"_s, u"openTab"_s}, {u"url"_s, url}})
                                                                           .toJson(QJsonDocument::Compact)));
    };
    openTab(u"https://welcome.test/"_s);
    QCOMPARE(f.state->tabs()->count(), 2);
    // The welcome tab stands on its own with an empty opener id, while the next one, from the same
    // background, is the child of another tab.
    QCOMPARE(f.state->tabs()->at(1)->openerTabId(), QString());
    openTab(u"https://later.test/"_s);
    QCOMPARE(f.state->tabs()->count(), 3);
    QVERIFY(!f.state->tabs()->at(2)->openerTabId().isEmpty());
    // The extension's own pages are not opened by its background after the first.
    openTab(u"options.html"_s);
    // The count stays at 3: the one welcome tab has been used up, and a relative address names a
    // page of the extension itself.
    QCOMPARE(f.state->tabs()->count(), 3);
    // What the background navigates to on the web opens as a tab instead.
    QVERIFY(!view->navigate(QUrl(u"https://elsewhere.test/"_s)));
    // navigate() returning false means the background view stays where it is, and the address
    // turns up as the fourth tab. An address of its own extension on the server is let through, as
    // the next check shows.
    QCOMPARE(f.state->tabs()->count(), 4);
    QVERIFY(view->navigate(QUrl(f.server.urlFor(extId(1), u"other.html"_s))));
}

// The one welcome tab a background gets is its own page or the web's, never another extension's
// page with a query of its choosing; its own welcome page still opens after the refusal.
void ExtBackgroundsTest::welcomeTabIsNeverAnotherExtensionsPage()
{
    Fixture f;
    f.state->pageTabs()->addNewTab(u"https://site.test/"_s);
    // The returned record is dropped on purpose: the second extension just has to have its folder
    // on disk and gets no background.
    f.extension(2);
    FakeWebViewController *view = f.spawn(f.extension(1), 1);
    const auto openTab = [view](const QString &url) {
        view->post(webview::PageChannels::ExtBridge, QString::fromUtf8(QJsonDocument(QJsonObject{{u"action"_s, u"openTab"_s}, {u"url"_s, url}})
                                                                           .toJson(QJsonDocument::Compact)));
    };
    // Three spellings that lead to the same foreign extension: the server address with a query,
    // the file address in its folder, and the chrome-extension scheme. A check that knew one form
    // alone would let the others through.
    for (const QString &url : {f.server.urlFor(extId(2), u"other.html?x=1"_s),
                               QUrl::fromLocalFile(f.paths.extensionsDir() + u'/' + extId(2) + u"/other.html"_s).toString(),
                               u"chrome-extension://%1/other.html"_s.arg(extId(2))}) {
        openTab(url);
        // The count staying at 1 covers two things: the page was refused, and no empty tab was
        // left behind for it.
        QCOMPARE(f.state->tabs()->count(), 1);
    }
    openTab(u"other.html"_s);
    QCOMPARE(f.state->tabs()->count(), 2);
    // The bare file name has been resolved against the extension that asked, so its id appears in
    // the address.
    QVERIFY(f.state->tabs()->at(1)->url().contains(extId(1)));
}

void ExtBackgroundsTest::harnessOfScriptBackgrounds()
{
    Fixture f;
    // The type is written "Module" with a capital, and module script tags are expected below, so
    // the manifest value is matched without regard to case.
    const UserScript entry = f.extension(2, R"({"service_worker": "bg.js", "type": "Module"})");
    FakeWebViewController *view = f.spawn(entry, 2);
    QVERIFY(view);
    // A worker script is not a page that can be loaded, so the view is sent to an HTML page made
    // around it, which is written into the extension's own folder.
    QCOMPARE(view->loads.value(0), QUrl(f.server.urlFor(extId(2), u"__corvane_bg_harness.html"_s)));
    QFile harness(*entry.extensionDir + u"/__corvane_bg_harness.html"_s);
    QVERIFY(harness.open(QIODevice::ReadOnly));
    const QByteArray html = harness.readAll();
    QVERIFY(html.contains("<script type=\"module\" src=\"bg.js\"></script>"));
    // The script that fires the events is a module too. Modules are deferred and run in document
    // order, whereas a classic inline script would run before bg.js had added its listeners.
    QVERIFY(html.contains("<script type=\"module\">setTimeout("));
    // For a script background the install event is part of the harness page; for a page background
    // it is run in the view as a script after the delay.
    QVERIFY(html.contains("fire(r&&r.onInstalled,[{reason:'install',previousVersion:''}]);"));
    // Rebuilt for a later start, without onInstalled; a classic background's scripts are no modules.
    const QString later = ExtensionBackgrounds::buildBackgroundHarness(f.extension(3, R"({"scripts": ["a.js", "b&\"c.js"]})"),
                                                                       {u"a.js"_s, u"b&\"c.js"_s}, false, false);
    // The scripts keep their manifest order, and the name b&"c.js is escaped as b&amp;&quot;c.js.
    // Without that its quote would end the src attribute early.
    QVERIFY(later.contains(u"<script src=\"a.js\"></script>\n<script src=\"b&amp;&quot;c.js\"></script>"_s));
    QVERIFY(later.contains(u"/* onInstalled previously fired; skip */"_s));
    QVERIFY(!later.contains(u"type=\"module\""_s));
}

void ExtBackgroundsTest::storageChangeReachesTheBackground()
{
    Fixture f;
    const UserScript entry = f.extension(1);
    // Installs the extension by writing the store as a JSON array with one record. load() has to
    // come afterwards, as it reads what was stored.
    f.prefs.setString(QString::fromLatin1(UserScriptService::kStoreKey), u'[' + QString::fromUtf8(entry.toJson()) + u']');
    f.scripts.load();
    FakeWebViewController *bg = f.spawn(entry, 1);
    FakeWebViewController *other = f.spawn(f.extension(2), 2);
    // The options page is opened from the server's address for extension 1, and its messages below
    // carry no token, unlike those sent from site tabs in later tests.
    BrowserTab *tab = f.state->pageTabs()->addNewTab(f.server.urlFor(extId(1), u"options.html"_s));
    auto *options = qobject_cast<FakeWebViewController *>(tab->controller());
    options->finishLoad(QUrl(f.server.urlFor(extId(1), u"options.html"_s)));
    options->post(webview::PageChannels::ExtBridge, u"{\"action\":\"storageSet\",\"reqId\":1,\"items\":{\"a\":1}}"_s);
    // The key had no value before, so oldValue is null. The change names the "local" area and
    // lists the changed key alone.
    QVERIFY(Fixture::ran(bg, u"__cvaDispatchStorageChanged(\"local\", {\"a\":{\"newValue\":1,\"oldValue\":null}})"_s));
    // Extension 2 has a live background as well and must hear nothing of extension 1's storage.
    QVERIFY(!Fixture::ran(other, u"__cvaDispatchStorageChanged(\""_s));
    // And the background's own change is not sent back to it.
    bg->scripts.clear();
    // The list was cleared first, because the earlier change from the options page would otherwise
    // match here.
    bg->post(webview::PageChannels::ExtBridge, u"{\"action\":\"storageSet\",\"reqId\":2,\"items\":{\"b\":2}}"_s);
    QVERIFY(!Fixture::ran(bg, u"__cvaDispatchStorageChanged(\""_s));
    QVERIFY(Fixture::ran(options, u"{\"b\":{\"newValue\":2,\"oldValue\":null}}"_s));
    // A background cannot speak for another extension.
    bg->scripts.clear();
    bg->post(webview::PageChannels::ExtBridge, u"{\"action\":\"storageGet\",\"reqId\":3,\"extId\":\"%1\"}"_s.arg(extId(2)));
    // An empty list means that no script ran at all, so the foreign request gets not even an error
    // reply.
    QVERIFY(bg->scripts.isEmpty());
}

void ExtBackgroundsTest::listenerWaitEnds()
{
    Fixture f;
    bool done = false;
    // The pointers are passed as parameters and not captured: parameters are copied into the
    // coroutine's frame, while captures live in the lambda object, a temporary that is gone once
    // the call statement ends, with the coroutine still suspended.
    [](PlatformBrowserPageState *state, bool *flag) -> QCoro::Task<> {
        // Extension 7 has no background in this test, so no listener can appear and the wait has
        // to end by its limit.
        co_await extensionRuntimeOf(state)->backgrounds().waitForExtensionBackgroundListener(extId(7));
        *flag = true;
    }(f.state.get(), &done);
    // Stops 200 ms short of the limit, then goes 400 ms further, which is 200 ms past it. The
    // margins leave room for a wait made of short steps.
    f.clock.advance(ExtensionBackgrounds::backgroundListenerWaitMs - 200);
    QVERIFY(!done);
    f.clock.advance(400);
    QVERIFY(done);
}

namespace {

QString jsonText(const QJsonValue &v)
{
    // QJsonDocument takes an array or object at the top, so a single value is wrapped in an array
    // and the brackets are cut off again: the text ok becomes ["ok"] and then "ok" with its
    // quotes.
    const QByteArray json = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

// A live background whose dispatcher parks answer after pendingPolls polls.
void playBackground(FakeWebViewController *bg, const QString &answer, int pendingPolls, QStringList *dispatched)
{
    // The counter is shared because the lambda copies its captures and its call operator is const;
    // a plain int could not be counted up there. With pendingPolls at 2, polls 0 and 1 answer
    // pending and the third gives the answer. dispatched is a plain pointer and must outlive the
    // script calls.
    auto polls = std::make_shared<int>(0);
    bg->scriptAnswer = [=](const QString &script) -> std::optional<QString> {
        // Tested before the pending marker, so a script holding both counts as a dispatch and not
        // as a poll.
        if (script.contains(u"__cvMsgResults=window.__cvMsgResults"_s)) {
            dispatched->append(script);
            return u"true"_s;
        }
        // The answer is itself JSON text and is encoded once more as a string, so "ok" with its
        // quotes travels with those quotes escaped.
        if (script.contains(u"__cv_pending__"_s))
            return jsonText((*polls)++ < pendingPolls ? u"__cv_pending__"_s : answer);
        // Every other script, such as a check for listeners, is answered with true so that the
        // background passes for a live one.
        return u"true"_s;
    };
}

// The reply delivered into a view: the JSON inside JSON.parse("…").
QJsonObject replyIn(const FakeWebViewController *view)
{
    for (const QString &script : view->scripts) {
        const qsizetype start = script.indexOf(u"JSON.parse(\""_s);
        if (start < 0)
            continue;
        // 12 is the length of JSON.parse(" and the literal ends before the last closing quote and
        // brackets.
        QString literal = script.mid(start + 12, script.lastIndexOf(u"\"));"_s) - start - 12);
        // Undoes the JavaScript escaping, quotes first and then backslashes: {\"reply\":\"ok\"}
        // becomes {"reply":"ok"}. These two escapes are enough for the replies in the table.
        literal.replace(u"\\\""_s, u"\""_s);
        literal.replace(u"\\\\"_s, u"\\"_s);
        return QJsonDocument::fromJson(literal.toUtf8()).object();
    }
    // A view without a reply gives an object with another key, so a missing reply cannot pass for
    // a reply of null.
    return {{u"none"_s, true}};
}

} // namespace

void ExtBackgroundsTest::runtimeMessageReplies_data()
{
    QTest::addColumn<QString>("answer"); // what the background's dispatcher parked
    QTest::addColumn<int>("pending");
    QTest::addColumn<QJsonValue>("reply");
    QTest::addRow("text") << "\"ok\"" << 0 << QJsonValue(u"ok"_s);
    QTest::addRow("object") << "{\"a\":1}" << 0 << QJsonValue(QJsonObject{{u"a"_s, 1}});
    // Here null is what the background answered; in the last row it is what remains after the
    // polls run out. The page sees the same reply in both cases.
    QTest::addRow("nothing") << "null" << 0 << QJsonValue(QJsonValue::Null);
    QTest::addRow("not JSON: the text") << "not json" << 0 << QJsonValue(u"not json"_s);
    QTest::addRow("after two pending polls") << "\"late\"" << 2 << QJsonValue(u"late"_s);
    // 99 pending answers are far more than the 14 polls, so the parked "x" is not reached.
    QTest::addRow("never: null after 14 polls") << "\"x\"" << 99 << QJsonValue(QJsonValue::Null);
}

void ExtBackgroundsTest::runtimeMessageReplies()
{
    QFETCH(QString, answer);
    QFETCH(int, pending);
    QFETCH(QJsonValue, reply);
    Fixture f;
    const UserScript entry = f.extension(1);
    f.prefs.setString(QString::fromLatin1(UserScriptService::kStoreKey), u'[' + QString::fromUtf8(entry.toJson()) + u']');
    f.scripts.load();
    FakeWebViewController *bg = f.spawn(entry, 1);
    QStringList dispatched;
    playBackground(bg, answer, pending, &dispatched);
    BrowserTab *tab = f.state->pageTabs()->addNewTab(u"https://site.test/"_s);
    auto *page = qobject_cast<FakeWebViewController *>(tab->controller());
    // A site tab has to prove which extension its script belongs to, so the message carries a
    // token minted for this view and this entry id.
    page->post(webview::PageChannels::ExtBridge,
               QString::fromUtf8(QJsonDocument(QJsonObject{{u"action"_s, u"runtimeSendMessage"_s}, {u"reqId"_s, 4}, {u"msg"_s, QJsonObject{{u"q"_s, 1}}}, {u"token"_s, PageScriptTokens::of(page).mint(entry.id)}})
                                     .toJson(QJsonDocument::Compact)));
    // Covers the first poll and 14 gaps, enough for the slowest row; rows that answer sooner have
    // their reply by then as well.
    f.clock.advance(ExtensionBackgrounds::runtimeFirstPollMs + ExtensionBackgrounds::runtimePollGapMs * 14);
    // Polling again must not send the message again: one dispatch is expected in every row,
    // including the one that runs out.
    QCOMPARE(dispatched.size(), 1);
    QCOMPARE(replyIn(page), (QJsonObject{{u"reply"_s, reply}}));
}

void ExtBackgroundsTest::runtimeMessageSender()
{
    Fixture f;
    UserScript entry = f.extension(1);
    writeFile(*entry.extensionDir + u"/options.html"_s, "<html></html>");
    // Set before toJson(), so that the stored record knows the options page that the last part of
    // the test opens.
    entry.optionsPath = u"options.html"_s;
    f.prefs.setString(QString::fromLatin1(UserScriptService::kStoreKey), u'[' + QString::fromUtf8(entry.toJson()) + u']');
    f.scripts.load();
    FakeWebViewController *bg = f.spawn(entry, 1);
    QStringList dispatched;
    playBackground(bg, u"null"_s, 0, &dispatched);
    // Two tabs come first so that the third has index 2 but id 3; a mix-up of index and id would
    // show.
    f.state->pageTabs()->addNewTab(u"https://one.test/"_s);
    f.state->pageTabs()->addNewTab(u"https://two.test/"_s);
    BrowserTab *third = f.state->pageTabs()->addNewTab(u"about:blank"_s);
    auto *page = qobject_cast<FakeWebViewController *>(third->controller());
    const auto send = [&](const QJsonObject &msg) {
        page->post(webview::PageChannels::ExtBridge,
                   QString::fromUtf8(QJsonDocument(QJsonObject{{u"action"_s, u"runtimeSendMessage"_s}, {u"reqId"_s, 1}, {u"msg"_s, msg}, {u"token"_s, PageScriptTokens::of(page).mint(entry.id)}})
                                         .toJson(QJsonDocument::Compact)));
        // Lets the first poll collect the parked null, so that a message is settled before the
        // next one goes out.
        f.clock.advance(ExtensionBackgrounds::runtimeFirstPollMs);
    };
    send({{u"n"_s, 1}});
    QCOMPARE(dispatched.size(), 1);
    // The sender: the tab at index 2 (id 3), its document id from the tab position, and a tab
    // whose document has no address yet is marked for the retry at its next page start.
    const QString sender = dispatched.at(0);
    // The sender sits as JSON inside a JavaScript string, so its quotes appear with a backslash.
    // On failure the whole script is printed.
    QVERIFY2(sender.contains(u"\\\"documentId\\\":\\\"corvane-tab-3\\\""_s), qPrintable(sender));
    // Matches three neighbouring fields at once, which works because QJsonObject writes its keys
    // in sorted order.
    QVERIFY2(sender.contains(u"\\\"id\\\":3,\\\"incognito\\\":false,\\\"index\\\":2"_s), qPrintable(sender));
    QVERIFY(extensionRuntimeOf(f.state)->backgrounds().committedRetryTabIds().contains(third->id()));
    // A script id is remembered for that extension and tab position.
    send({{u"scriptId"_s, u"s1"_s}});
    send({{u"n"_s, 2}});
    QCOMPARE(dispatched.size(), 3);
    // The third message carries no script id itself; s1 comes from the second one and replaces the
    // id made from the tab position.
    QVERIFY(dispatched.at(2).contains(u"\\\"documentId\\\":\\\"s1\\\""_s));
    // Its options page type opens the page in a child tab and is not dispatched.
    const int tabs = f.state->tabs()->count();
    send({{u"type"_s, u"OpenOptionsPage"_s}});
    QCOMPARE(dispatched.size(), 3);
    QCOMPARE(f.state->tabs()->count(), tabs + 1);
}

namespace {

// The one installed extension's background and a site tab, the two ends of the ports below.
std::pair<FakeWebViewController *, FakeWebViewController *> portEnds(Fixture &f, const UserScript &entry)
{
    // The record is stored and loaded before the background starts and the site tab opens. The
    // background comes first in the returned pair.
    f.prefs.setString(QString::fromLatin1(UserScriptService::kStoreKey), u'[' + QString::fromUtf8(entry.toJson()) + u']');
    f.scripts.load();
    FakeWebViewController *bg = f.spawn(entry, 1);
    return {bg, qobject_cast<FakeWebViewController *>(f.state->pageTabs()->addNewTab(u"https://site.test/"_s)->controller())};
}

} // namespace

void ExtBackgroundsTest::portsReachOnlyTheirEnds()
{
    Fixture f;
    const UserScript entry = f.extension(1);
    const auto [bg, opener] = portEnds(f, entry);
    auto *third = qobject_cast<FakeWebViewController *>(f.state->pageTabs()->addNewTab(u"https://other.test/"_s)->controller());
    // Takes the request by value so that the token can be added. The token is minted for the
    // sending view, so the third tab is turned away from the port although its own token is in
    // order.
    const auto post = [&](FakeWebViewController *view, QJsonObject request) {
        request.insert(u"token"_s, PageScriptTokens::of(view).mint(entry.id));
        view->post(webview::PageChannels::ExtBridge, QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)));
    };
    // Counts the scripts that begin with the text. The exact start, with port id and payload, is
    // used for single messages, and the bare function name for messages of any kind.
    const auto got = [](const FakeWebViewController *view, const QString &what) {
        return int(std::count_if(view->scripts.cbegin(), view->scripts.cend(), [&what](const QString &s) { return s.startsWith(what); }));
    };
    post(opener, {{u"action"_s, u"portConnect"_s}, {u"portId"_s, u"p1"_s}, {u"name"_s, u"chan"_s}});
    QCOMPARE(got(bg, u"window.__cvReceivePortConnect && window.__cvReceivePortConnect(\"p1\", \"chan\""_s), 1);
    QCOMPARE(extensionRuntimeOf(f.state)->backgrounds().extensionPortCount(), 1);
    // The page's side to the background, the background's to the page, a third tab's to nobody.
    post(opener, {{u"action"_s, u"portPost"_s}, {u"portId"_s, u"p1"_s}, {u"msg"_s, 1}});
    QCOMPARE(got(bg, u"window.__cvReceivePortMessage && window.__cvReceivePortMessage(\"p1\", 1)"_s), 1);
    bg->post(webview::PageChannels::ExtBridge, u"{\"action\":\"portPost\",\"portId\":\"p1\",\"msg\":2}"_s);
    QCOMPARE(got(opener, u"window.__cvReceivePortMessage && window.__cvReceivePortMessage(\"p1\", 2)"_s), 1);
    QCOMPARE(opener->scriptWorlds.last(), webview::ScriptWorld::Application);
    post(third, {{u"action"_s, u"portPost"_s}, {u"portId"_s, u"p1"_s}, {u"msg"_s, 3}});
    // The two are the messages already counted, one at each end; a third would mean that the
    // foreign tab's post had reached somebody.
    QCOMPARE(got(bg, u"window.__cvReceivePortMessage"_s) + got(opener, u"window.__cvReceivePortMessage"_s)
                 + got(third, u"window.__cvReceivePortMessage"_s),
             2);
    // Nor can it close the port; the first disconnect of an end tells the other, a second nobody.
    post(third, {{u"action"_s, u"portDisconnect"_s}, {u"portId"_s, u"p1"_s}});
    QCOMPARE(extensionRuntimeOf(f.state)->backgrounds().extensionPortCount(), 1);
    post(opener, {{u"action"_s, u"portDisconnect"_s}, {u"portId"_s, u"p1"_s}});
    // The same disconnect is sent twice on purpose, and the background's count must still be 1.
    post(opener, {{u"action"_s, u"portDisconnect"_s}, {u"portId"_s, u"p1"_s}});
    QCOMPARE(got(bg, u"window.__cvReceivePortDisconnect && window.__cvReceivePortDisconnect(\"p1\")"_s), 1);
    QCOMPARE(extensionRuntimeOf(f.state)->backgrounds().extensionPortCount(), 0);
    // An options page of the extension in a tab connects with no sender tab.
    BrowserTab *optionsTab = f.state->pageTabs()->addNewTab(f.server.urlFor(extId(1), u"options.html"_s));
    auto *options = qobject_cast<FakeWebViewController *>(optionsTab->controller());
    options->post(webview::PageChannels::ExtBridge, u"{\"action\":\"portConnect\",\"portId\":\"p2\",\"name\":\"o\"}"_s);
    // The arguments and the null tab are looked for in the same script, so another connect call
    // cannot satisfy half of the check.
    QVERIFY(std::any_of(bg->scripts.cbegin(), bg->scripts.cend(),
                        [](const QString &s) { return s.contains(u"(\"p2\", \"o\""_s) && s.contains(u"\"tab\":null"_s); }));
}

// An end whose view goes (its tab or popup closed) takes the port with it: the background hears the
// disconnect once, and what it posts on the port afterwards reaches nobody.
void ExtBackgroundsTest::portGoesWithItsClosedEnd()
{
    Fixture f;
    const UserScript entry = f.extension(1);
    const auto [bg, opener] = portEnds(f, entry);
    QJsonObject open{{u"action"_s, u"portConnect"_s}, {u"portId"_s, u"p1"_s}, {u"name"_s, u"chan"_s}};
    open.insert(u"token"_s, PageScriptTokens::of(opener).mint(entry.id));
    opener->post(webview::PageChannels::ExtBridge, QString::fromUtf8(QJsonDocument(open).toJson(QJsonDocument::Compact)));
    QCOMPARE(extensionRuntimeOf(f.state)->backgrounds().extensionPortCount(), 1);
    const QString disconnect = u"window.__cvReceivePortDisconnect && window.__cvReceivePortDisconnect(\"p1\")"_s;
    QCOMPARE(bg->scripts.count(disconnect), 0);
    // Deletes the view itself, with no disconnect message sent first, so the port has to be
    // released by the destruction alone.
    delete opener;
    QCOMPARE(bg->scripts.count(disconnect), 1);
    QCOMPARE(extensionRuntimeOf(f.state)->backgrounds().extensionPortCount(), 0);
    // Remembers where the list ends, so that the check below looks at nothing but the scripts run
    // after the post on the closed port.
    const qsizetype scripts = bg->scripts.size();
    bg->post(webview::PageChannels::ExtBridge, u"{\"action\":\"portPost\",\"portId\":\"p1\",\"msg\":2}"_s);
    QVERIFY(std::none_of(bg->scripts.cbegin() + scripts, bg->scripts.cend(),
                         [](const QString &s) { return s.startsWith(u"window.__cvReceivePortMessage"_s); }));
}

// The profile's runtime outlives its pages: when the last page goes, the backgrounds' views it laid
// out go with it; the next page starts them again.
void ExtBackgroundsTest::backgroundsGoWithTheLastPage()
{
    Fixture f;
    // A runtime apart from the fixture's, whose own page stays open for the whole test; here the
    // count of attached pages can really drop to 0.
    testsupport::OwnExtensionRuntime own{f.server, f.scripts};
    ExtensionRuntime &runtime = *own.runtime;
    testsupport::UnkeptPrivateTabs kept;
    testsupport::PageFilters filters;
    // Both pages get their views from this factory. It and the objects above are declared before
    // page and so outlive it.
    const auto fakeViews = [](BrowserTab *tab) { return new FakeWebViewController(tab->id()); };
    auto page = std::make_unique<PlatformBrowserPageState>(&f.library, fakeViews, runtime, testsupport::quietPageNeighbours(kept.unkeptTabs, filters));
    const UserScript entry = f.extension(1);
    runtime.backgrounds().runBackgroundOnInstall(entry);
    QCOMPARE(page->backgroundViews().size(), 1);
    // QPointer turns null when its object is destroyed, which makes the deletion visible without
    // touching a dangling pointer.
    const QPointer<QObject> view = page->backgroundViews().first();
    page.reset();
    QCOMPARE(runtime.attachedPageCount(), 0);
    // Keeps the event loop running while it waits, as a deletion through deleteLater takes place
    // there and not inside reset().
    QTRY_VERIFY(!view);
    QCOMPARE(runtime.backgroundViews().size(), 0);
    // The next page starts over: a background of its own.
    page = std::make_unique<PlatformBrowserPageState>(&f.library, fakeViews, runtime, testsupport::quietPageNeighbours(kept.unkeptTabs, filters));
    runtime.backgrounds().runBackgroundOnInstall(entry);
    // The runtime is the same one as before, so a leftover entry of the first page would show up
    // here as a missing or second view.
    QCOMPARE(page->backgroundViews().size(), 1);
}

// Runs the tests on a QCoreApplication without a GUI, which is enough because the views are fakes.
// The moc include below is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ExtBackgroundsTest)
#include "extbackgroundstest.moc"
