// The extension bridge of the browser page over fake views: who a tab's request belongs to, the
// reply path with its probes in virtual time, and the storage actions with their change broadcast.
#include "browser/browsertab.h"
#include "extensions/pageaccess.h"
#include "support/runtimeservices.h"
#include "support/testbrowserpage.h"
#include "browser/browsinglibrary.h"
#include "browser/pagescripttokens.h"
#include "browser/platformbrowserpagestate.h"
#include "extensions/extensionserver.h"
#include "extensions/extensionstorage.h"
#include "filtering/userscriptservice.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "support/testsupport.h"
#include "webview/fakewebviewcontroller.h"
#include "webview/pagechannels.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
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
using webview::ScriptWorld;
using testsupport::replyIn;

namespace {

// Ids of 32 letters each. The length matters: extensionPagesByAddress cuts one letter off and
// expects the address to have no owner.
const QString kExtA = QStringLiteral("aaaaaaaaaaaaaaaabbbbbbbbbbbbbbbb");
const QString kExtB = QStringLiteral("ccccccccccccccccdddddddddddddddd");
const QString kExtOff = QStringLiteral("eeeeeeeeeeeeeeeeffffffffffffffff");

// The entry id has the form crx_<extId>_cs0. Tokens are minted for this entry id and not for the
// bare extension id, so tests pass extension(kExtA).id to mint().
UserScript extension(const QString &extId, bool enabled = true)
{
    UserScript e{.id = QStringLiteral("crx_%1_cs0").arg(extId), .name = extId.left(4), .content = QStringLiteral("1;")};
    e.sourceType = QStringLiteral("crx");
    e.enabled = enabled;
    return e;
}

QString json(const QJsonObject &o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

// A page of the extension's served origin; the port is filled in once the test's server listens.
QUrl servedPage(const QString &extId) { return QUrl(QStringLiteral("http://%1.localhost:1/options.html").arg(extId)); }
// Port 1 is a placeholder for the server's real port, which is known only after start(). Other
// addresses pass through unchanged: webPage() has no port, so port() gives -1 there.
QUrl onServer(QUrl url, const extensions::ExtensionServer &server)
{
    if (url.port() == 1)
        url.setPort(server.port());
    return url;
}

// Each test builds its own Fixture, so stored values, open tabs and the virtual clock do not carry
// over from one test or data row to the next.
struct Fixture : testsupport::RuntimeServices {
    std::unique_ptr<PlatformBrowserPageState> state;

    Fixture()
        : RuntimeServices(QStringLiteral("extbridge"))
    {
        // The server has to listen before the first open(), because onServer() reads its port
        // there.
        server.start();
        // The third extension is installed but disabled, so the tests can show that neither its
        // token nor its page gets served.
        install(QList<UserScript>{extension(kExtA), extension(kExtB), extension(kExtOff, false)});
        state = fakePage();
    }
    // Opens the address in a new tab and completes the load, then forgets what ran so far. A test
    // therefore sees only scripts caused by its own posts. Tabs stay open, so the order of the
    // calls decides the tab numbers that sendToContent uses.
    FakeWebViewController *open(QUrl url)
    {
        url = onServer(url, server);
        BrowserTab *tab = state->pageTabs()->addNewTab(url.toString());
        auto *view = qobject_cast<FakeWebViewController *>(tab->controller());
        view->finishLoad(url);
        // Both lists are cleared together because replies() pairs a script with its world by
        // index.
        view->scripts.clear();
        view->scriptWorlds.clear();
        return view;
    }
    // The replies delivered into a view, with their worlds.
    static QList<QPair<QJsonObject, ScriptWorld>> replies(const FakeWebViewController *view)
    {
        QList<QPair<QJsonObject, ScriptWorld>> out;
        // The script at index i ran in the world at index i; scripts that are no reply are skipped
        // but still count for the index.
        for (qsizetype i = 0; i < view->scripts.size(); ++i) {
            // A refusal is written as a literal {} argument, so it is matched by its text in the
            // second branch. The opening bracket in the searched name keeps the typeof probe out,
            // as that script mentions the function without calling it.
            if (const std::optional<QJsonObject> r = replyIn(view->scripts.at(i)))
                out.append({*r, view->scriptWorlds.at(i)});
            else if (view->scripts.at(i).contains(QLatin1StringView("__cvExtBridgeReply(")) && view->scripts.at(i).endsWith(QLatin1StringView(", {});")))
                out.append({QJsonObject{}, view->scriptWorlds.at(i)});
        }
        return out;
    }
};

QUrl webPage() { return QUrl(QStringLiteral("https://site.test/page")); }

} // namespace

// The slots run in the order they are declared, and a slot named with _data fills the table for
// the slot of the same name. Time moves only when a test advances f.clock, so waits of seconds
// take no real time.
class ExtBridgeTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other slots and points QStandardPaths at its test locations, away from
    // the user's real settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void callerAttribution_data();
    void callerAttribution();
    void notARequest_data();
    void notARequest();
    void replyEscaping();
    void replyProbesThenGivesUp();
    void extensionPagesByAddress_data();
    void extensionPagesByAddress();
    void storageActions();
    void storageChangeReachesOwnPagesOnly();
    void contentMessageTargets_data();
    void contentMessageTargets();
    void contentRepliesOnlyFromTheirTabAndExtension();
};

// A request is served when its token or its page address names an enabled extension and a claimed
// extId, if present, agrees with it. The claim alone proves nothing.
void ExtBridgeTest::callerAttribution_data()
{
    QTest::addColumn<QUrl>("page");
    QTest::addColumn<QString>("tokenFor"); // entry id whose token the message carries ("" none, "bogus" a made-up one)
    QTest::addColumn<QString>("claimed");
    QTest::addColumn<bool>("served");
    // The world the reply must run in. Served extension pages are answered in Main; content
    // scripts and refused callers in Application, even when the refused caller is an extension's
    // page.
    QTest::addColumn<int>("world");
    const QString a = extension(kExtA).id;
    QTest::addRow("content script with its token") << webPage() << a << kExtA << true << int(ScriptWorld::Application);
    // The token alone is enough to name the caller; extId is a cross-check and may be left out.
    QTest::addRow("token, no extId claimed") << webPage() << a << QString() << true << int(ScriptWorld::Application);
    QTest::addRow("real extId without token") << webPage() << QString() << kExtA << false << int(ScriptWorld::Application);
    QTest::addRow("made-up token") << webPage() << QStringLiteral("bogus") << kExtA << false << int(ScriptWorld::Application);
    // A valid token does not help when the claim contradicts it: the request is refused and is not
    // served as either A or B.
    QTest::addRow("token of A claiming B") << webPage() << a << kExtB << false << int(ScriptWorld::Application);
    // The token is minted like the others, so the refusal here comes from the extension being
    // disabled.
    QTest::addRow("disabled extension's token") << webPage() << extension(kExtOff).id << kExtOff << false
                                                << int(ScriptWorld::Application);
    QTest::addRow("own served page") << servedPage(kExtA) << QString() << kExtA << true << int(ScriptWorld::Main);
    QTest::addRow("own page, extId left out") << servedPage(kExtA) << QString() << QString() << true << int(ScriptWorld::Main);
    // The page address proves A, the request says B. The mismatch refuses the request, and the {}
    // goes to Application although A's own page would be answered in Main.
    QTest::addRow("own page claiming another") << servedPage(kExtA) << QString() << kExtB << false << int(ScriptWorld::Application);
    QTest::addRow("disabled extension's page") << servedPage(kExtOff) << QString() << QString() << false
                                               << int(ScriptWorld::Application);
    // The address spells the id in capitals while the request claims it in small letters; both
    // must count as the same extension.
    QTest::addRow("chrome-extension address, mixed case")
        << QUrl(QStringLiteral("chrome-extension://AAAAAAAAAAAAAAAABBBBBBBBBBBBBBBB/popup.html")) << QString() << kExtA << true
        << int(ScriptWorld::Main);
    QTest::addRow("no extension anywhere") << webPage() << QString() << QString() << false << int(ScriptWorld::Application);
}

void ExtBridgeTest::callerAttribution()
{
    QFETCH(QUrl, page);
    QFETCH(QString, tokenFor);
    QFETCH(QString, claimed);
    QFETCH(bool, served);
    QFETCH(int, world);
    Fixture f;
    // Only A's local area holds k. A served request thus gives {"values":{"k":7}}, and a refusal
    // gives {}, which also differs from the {"values":{}} of an extension that was served but has
    // nothing stored.
    f.prefs.setString(extensions::ExtensionStorage::prefix(kExtA, QStringLiteral("local")) + u'k', QStringLiteral("7"));
    FakeWebViewController *view = f.open(page);
    QJsonObject request{{QStringLiteral("action"), QStringLiteral("storageGet")}, {QStringLiteral("reqId"), 4}, {QStringLiteral("area"), QStringLiteral("local")}, {QStringLiteral("keys"), QJsonArray{QStringLiteral("k")}}};
    // An empty column means the field is left out of the request, which is a different case from
    // sending an empty text.
    if (!claimed.isEmpty())
        request.insert(QStringLiteral("extId"), claimed);
    // The made-up token was never minted for this view. Real tokens are minted from the view under
    // test, after its page has loaded.
    if (tokenFor == QLatin1StringView("bogus"))
        request.insert(QStringLiteral("token"), QStringLiteral("0123456789abcdef0123456789abcdef"));
    else if (!tokenFor.isEmpty())
        request.insert(QStringLiteral("token"), PageScriptTokens::of(view).mint(tokenFor));
    view->post(webview::PageChannels::ExtBridge, json(request));
    const auto replies = Fixture::replies(view);
    // Refused callers get exactly one reply too, so a script waiting for its reqId is not left
    // hanging.
    QCOMPARE(replies.size(), 1);
    const QJsonObject expected = served ? QJsonObject{{QStringLiteral("values"), QJsonObject{{QStringLiteral("k"), 7}}}} : QJsonObject{};
    QCOMPARE(replies.at(0).first, expected);
    QCOMPARE(int(replies.at(0).second), world);
}

// Payloads that must leave no trace in the page, in contrast to the refusals in callerAttribution,
// which are answered with {}.
void ExtBridgeTest::notARequest_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addRow("array") << "[{\"action\":\"storageGet\",\"reqId\":1}]";
    QTest::addRow("not JSON") << "{action:";
    QTest::addRow("no reqId, unattributed") << "{\"action\":\"storageGet\"}";
    // This one is a well-formed request with a reqId, yet it gets no reply at all.
    QTest::addRow("open a tab") << "{\"action\":\"openTab\",\"reqId\":2,\"url\":\"https://x.test/\"}";
}

void ExtBridgeTest::notARequest()
{
    QFETCH(QString, payload);
    Fixture f;
    FakeWebViewController *view = f.open(webPage());
    // Any warning logged from here on fails the test, so bad input from a page must be dropped
    // quietly. It is set after open(), which leaves the setup outside the rule.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    view->post(webview::PageChannels::ExtBridge, payload);
    // Comparing the whole list also rules out a probe; counting replies would miss that.
    QCOMPARE(view->scripts, QStringList());
}

void ExtBridgeTest::replyEscaping()
{
    Fixture f;
    FakeWebViewController *view = f.open(servedPage(kExtA));
    // A stored text with quotes and backslashes, asked for under a text reqId holding a quote.
    const QString tricky = QStringLiteral("say \"hi\" \\ back\\\"slash");
    // Values are stored as JSON text, but QJsonDocument takes only an array or object at the top.
    // The text is therefore wrapped in a one-element array and the brackets are cut off again:
    // ["x"] becomes "x" with its quotes.
    f.prefs.setString(extensions::ExtensionStorage::prefix(kExtA, QStringLiteral("local")) + u'q',
                      QString::fromUtf8(QJsonDocument(QJsonArray{tricky}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
    // The key is given as a plain text and the area is left out, which reads the local area.
    view->post(webview::PageChannels::ExtBridge,
               json({{QStringLiteral("action"), QStringLiteral("storageGet")}, {QStringLiteral("reqId"), QStringLiteral("r\"1")}, {QStringLiteral("keys"), QStringLiteral("q")}}));
    // One probe asks whether the page's reply function exists, then the reply runs; the fake's
    // answer lets the first probe succeed.
    QCOMPARE(view->scripts.size(), 2);
    QCOMPARE(view->scripts.at(0), QStringLiteral("typeof window.__cvExtBridgeReply === \"function\""));
    // The reqId r"1 must arrive as the script literal "r\"1". The payload is JSON inside a script
    // string, so its quotes and backslashes are escaped twice, once for each layer.
    QVERIFY(view->scripts.at(1).startsWith(QLatin1StringView("window.__cvExtBridgeReply && window.__cvExtBridgeReply(\"r\\\"1\", JSON.parse(\"")));
    // replyIn() undoes both layers, so equality here proves that the text survived the whole way.
    QCOMPARE(replyIn(view->scripts.at(1))->value(u"values").toObject().value(u"q").toString(), tricky);
}

void ExtBridgeTest::replyProbesThenGivesUp()
{
    Fixture f;
    FakeWebViewController *view = f.open(servedPage(kExtA));
    int probes = 0;
    // Plays a page whose reply function never appears: typeof probes get "false", other scripts
    // "true". The lambda holds probes by reference, so the counter must outlive the posts and
    // clock steps below.
    view->scriptAnswer = [&probes](const QString &script) -> std::optional<QString> {
        if (script.startsWith(QLatin1StringView("typeof"))) {
            ++probes;
            return QStringLiteral("false");
        }
        return QStringLiteral("true");
    };
    view->post(webview::PageChannels::ExtBridge,
               json({{QStringLiteral("action"), QStringLiteral("storageGet")}, {QStringLiteral("reqId"), 1}}));
    // The first probe runs at once inside post(), before the clock moves.
    QCOMPARE(probes, 1);
    QCOMPARE(Fixture::replies(view).size(), 0);
    // Eight probes 200 ms apart, then one more pause and the reply run without asking.
    f.clock.advance(ExtensionBridge::extReplyProbePauseMs * 7);
    // Probes fall at 0, 200, 400 and so on up to 1400 ms: one at the start plus seven pauses makes
    // eight.
    QCOMPARE(probes, 8);
    // Stops at 1599 ms, one short of the last pause, to pin the exact moment. The reply then runs
    // at 1600 ms without a ninth probe.
    f.clock.advance(ExtensionBridge::extReplyProbePauseMs - 1);
    QCOMPARE(Fixture::replies(view).size(), 0);
    f.clock.advance(1);
    QCOMPARE(probes, 8);
    QCOMPARE(Fixture::replies(view).size(), 1);
    f.clock.advance(10000);
    // Eight probes and one reply make nine scripts. The long wait shows that no timer keeps
    // probing or replying afterwards.
    QCOMPARE(view->scripts.size(), 9);
}

// An empty owner means the address belongs to no extension.
void ExtBridgeTest::extensionPagesByAddress_data()
{
    QTest::addColumn<QString>("address"); // %1: the extensions folder, %2: the server's port
    QTest::addColumn<QString>("owner");
    QTest::addRow("file in its folder") << u"file://%1/"_s + kExtA + u"/options.html"_s << kExtA;
    QTest::addRow("wrapper in a sub-folder") << u"file://%1/"_s + kExtA + u"/ui/__corvane_wrapper_a.html"_s << kExtA;
    // The path starts with A's folder but the .. leads out of it, so comparing the raw text would
    // name the wrong owner.
    QTest::addRow("climbing out") << u"file://%1/"_s + kExtA + u"/../x.html"_s << QString();
    QTest::addRow("the folder itself") << u"file://%1/"_s + kExtA << QString();
    // The x after %1 makes a sibling folder whose name begins like the real one. A prefix check
    // has to include the separator to tell them apart.
    QTest::addRow("beside the extensions folder") << u"file://%1x/"_s + kExtA + u"/options.html"_s << QString();
    QTest::addRow("served origin") << u"http://"_s + kExtA + u".localhost:%2/a.html"_s << kExtA;
    QTest::addRow("served origin, capitals") << u"http://"_s + kExtA.toUpper() + u".localhost:%2/a.html"_s << kExtA;
    // The host is right but port 1 is not the server's, so another local server on the same name
    // does not pass as the extension.
    QTest::addRow("another port") << u"http://"_s + kExtA + u".localhost:1/a.html"_s << QString();
    // The id and .localhost appear in the host but do not end it; the match has to cover the full
    // host name.
    QTest::addRow("lookalike host") << u"http://"_s + kExtA + u".localhost.evil.test:%2/a.html"_s << QString();
    QTest::addRow("id in a web page's path") << u"https://evil.test/corvane_extensions/"_s + kExtA + u"/a.html"_s << QString();
    QTest::addRow("served path form") << u"http://127.0.0.1:%2/"_s + kExtA + u"/a.html"_s << kExtA;
    QTest::addRow("chrome-extension") << u"chrome-extension://"_s + kExtA + u"/a.html"_s << kExtA;
    QTest::addRow("chrome-extension, 31 letters") << u"chrome-extension://"_s + kExtA.left(31) + u"/a.html"_s << QString();
}

void ExtBridgeTest::extensionPagesByAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, owner);
    Fixture f;
    const QString root = f.paths.extensionsDir();
    // Creates A's folder and its ui sub-folder in one go. The page files themselves are not
    // written, so an owner is found without them.
    QVERIFY(QDir().mkpath(root + u'/' + kExtA + QStringLiteral("/ui")));
    // replace() changes the text in place, so it works on a copy of the fetched address. Rows
    // without %1 or %2 stay as they are.
    QCOMPARE(extensionRuntimeOf(f.state)->extensionIdOfPage(QUrl(QString(address).replace(u"%1"_s, root).replace(u"%2"_s, QString::number(f.server.port())))), owner);
}

void ExtBridgeTest::storageActions()
{
    Fixture f;
    FakeWebViewController *view = f.open(servedPage(kExtA));
    int next = 1;
    const auto ask = [&](QJsonObject request) {
        request.insert(QStringLiteral("reqId"), next++);
        view->scripts.clear();
        view->scriptWorlds.clear();
        view->post(webview::PageChannels::ExtBridge, json(request));
        const auto replies = Fixture::replies(view);
        return replies.isEmpty() ? QJsonObject{{QStringLiteral("none"), true}} : replies.last().first;
    };
    const QString get = QStringLiteral("storageGet"), set = QStringLiteral("storageSet");
    const QJsonObject ok{{QStringLiteral("ok"), true}};
    QCOMPARE(ask({{u"action"_s, set}, {u"items"_s, QJsonObject{{u"a"_s, 1}, {u"b"_s, u"x"_s}}}}), ok);
    // Null keys mean the whole area.
    QCOMPARE(ask({{u"action"_s, get}, {u"keys"_s, QJsonValue::Null}}),
             (QJsonObject{{u"values"_s, QJsonObject{{u"a"_s, 1}, {u"b"_s, u"x"_s}}}}));
    // With an object, the names select the keys: the stored 1 comes back, not the 0 given in the
    // request.
    QCOMPARE(ask({{u"action"_s, get}, {u"keys"_s, QJsonObject{{u"a"_s, 0}}}}), (QJsonObject{{u"values"_s, QJsonObject{{u"a"_s, 1}}}}));
    // A key that is not stored is left out of values; it does not come back as null.
    QCOMPARE(ask({{u"action"_s, get}, {u"keys"_s, u"c"_s}}), (QJsonObject{{u"values"_s, QJsonObject{}}}));
    // Values keep their JSON; the area is part of the key.
    QCOMPARE(ask({{u"action"_s, set}, {u"area"_s, u"sync"_s}, {u"items"_s, QJsonObject{{u"a"_s, QJsonObject{{u"n"_s, QJsonArray{1, 2}}}}}}}), ok);
    // The full key is corvane_ext_<extId>_<area>_<key>. The a in sync and the a in local are
    // separate entries, so the earlier local value is still 1.
    QCOMPARE(f.prefs.getString(QStringLiteral("corvane_ext_") + kExtA + QStringLiteral("_sync_a")), QStringLiteral("{\"n\":[1,2]}"));
    QCOMPARE(f.prefs.getString(QStringLiteral("corvane_ext_") + kExtA + QStringLiteral("_local_a")), QStringLiteral("1"));
    // A hand-written value that is not JSON comes back as text.
    f.prefs.setString(QStringLiteral("corvane_ext_") + kExtA + QStringLiteral("_local_raw"), QStringLiteral("not json"));
    QCOMPARE(ask({{u"action"_s, get}, {u"keys"_s, QJsonArray{u"raw"_s}}}), (QJsonObject{{u"values"_s, QJsonObject{{u"raw"_s, u"not json"_s}}}}));
    // Bad shapes answer {} and change nothing.
    QCOMPARE(ask({{u"action"_s, set}, {u"items"_s, QJsonArray{1}}}), QJsonObject{});
    // storageRemove insists on an array, although storageGet also takes a single text. The value
    // must survive the refused call.
    QCOMPARE(ask({{u"action"_s, u"storageRemove"_s}, {u"keys"_s, u"a"_s}}), QJsonObject{});
    QVERIFY(f.prefs.contains(QStringLiteral("corvane_ext_") + kExtA + QStringLiteral("_local_a")));
    // Removing a key that was never stored is no error; the answer is still ok.
    QCOMPARE(ask({{u"action"_s, u"storageRemove"_s}, {u"keys"_s, QJsonArray{u"a"_s, u"never"_s}}}), ok);
    QVERIFY(!f.prefs.contains(QStringLiteral("corvane_ext_") + kExtA + QStringLiteral("_local_a")));
    // Without an area, clear empties local only, including the hand-written raw entry. The sync
    // value set earlier stays.
    QCOMPARE(ask({{u"action"_s, u"storageClear"_s}}), ok);
    QCOMPARE(ask({{u"action"_s, get}}), (QJsonObject{{u"values"_s, QJsonObject{}}}));
    QVERIFY(f.prefs.contains(QStringLiteral("corvane_ext_") + kExtA + QStringLiteral("_sync_a")));
    // Without a reqId nothing is performed; an unknown action answers {}.
    view->post(webview::PageChannels::ExtBridge,
               json({{u"action"_s, set}, {u"area"_s, u"sync"_s}, {u"items"_s, QJsonObject{{u"z"_s, 1}}}}));
    QVERIFY(!f.prefs.contains(QStringLiteral("corvane_ext_") + kExtA + QStringLiteral("_sync_z")));
    // Action names are matched with their case, so a capital S makes an unknown action.
    QCOMPARE(ask({{u"action"_s, u"StorageGet"_s}}), QJsonObject{});
    // Another extension sees none of it.
    FakeWebViewController *other = f.open(servedPage(kExtB));
    other->post(webview::PageChannels::ExtBridge, json({{u"action"_s, get}, {u"reqId"_s, 1}, {u"area"_s, u"sync"_s}}));
    // A's sync area still holds a at this point. B is served, and so gets an empty values object
    // and not {}, but it reads under its own id.
    QCOMPARE(Fixture::replies(other).value(0).first, (QJsonObject{{u"values"_s, QJsonObject{}}}));
}

void ExtBridgeTest::storageChangeReachesOwnPagesOnly()
{
    Fixture f;
    FakeWebViewController *options = f.open(servedPage(kExtA));
    // Same extension as the options page but reached by the other address form, so the broadcast
    // has to go by owner and not by URL text.
    FakeWebViewController *ownPage = f.open(QUrl(QStringLiteral("chrome-extension://%1/page.html").arg(kExtA)));
    FakeWebViewController *web = f.open(webPage());
    FakeWebViewController *otherExtension = f.open(servedPage(kExtB));
    // Picks out the change broadcasts, since the sender's view also records probes and replies.
    const auto dispatched = [](const FakeWebViewController *view) {
        QStringList out;
        for (const QString &s : view->scripts) {
            if (s.contains(QLatin1StringView("__cvaDispatchStorageChanged")))
                out.append(s);
        }
        return out;
    };
    options->post(webview::PageChannels::ExtBridge,
                  json({{u"action"_s, u"storageSet"_s}, {u"reqId"_s, 1}, {u"items"_s, QJsonObject{{u"a"_s, QJsonObject{{u"n"_s, QJsonArray{1, 2}}}}}}}));
    QCOMPARE(dispatched(ownPage).size(), 1);
    // No area was sent, so the change names local. The key was not stored before, which gives
    // oldValue null; newValue keeps its nested JSON. The check uses contains() because the call
    // may sit inside a larger script.
    QVERIFY2(dispatched(ownPage).at(0).contains(QLatin1StringView(
                 "window.__cvaDispatchStorageChanged(\"local\", {\"a\":{\"newValue\":{\"n\":[1,2]},\"oldValue\":null}});")),
             qPrintable(dispatched(ownPage).at(0)));
    QCOMPARE(ownPage->scriptWorlds.last(), ScriptWorld::Main);
    // The page that made the change is not told about it; it has its own reply.
    QCOMPARE(dispatched(options), QStringList());
    QCOMPARE(dispatched(web), QStringList());
    QCOMPARE(dispatched(otherExtension), QStringList());
    // Clearing an empty area still tells the others, with an empty change set.
    ownPage->scripts.clear();
    options->post(webview::PageChannels::ExtBridge, json({{u"action"_s, u"storageClear"_s}, {u"reqId"_s, 2}, {u"area"_s, u"session"_s}}));
    QCOMPARE(dispatched(ownPage).size(), 1);
    QVERIFY(dispatched(ownPage).at(0).contains(QLatin1StringView("(\"session\", {})")));
}

// Tab ids count from 1 while target is an index from 0, so id 1 means views.at(0).
void ExtBridgeTest::contentMessageTargets_data()
{
    QTest::addColumn<QJsonValue>("tabId");
    QTest::addColumn<int>("target"); // index of the tab that gets the envelope, -1 none
    QTest::addRow("1 is the first tab") << QJsonValue(1) << 0;
    QTest::addRow("text \"2\"") << QJsonValue(u"2"_s) << 1;
    QTest::addRow("0 is nobody") << QJsonValue(0) << -1;
    QTest::addRow("past the last tab") << QJsonValue(9) << -1;
    // The options page is opened last and is the current tab, so index 2 is the sender itself. An
    // undefined value stands for a request without the field.
    QTest::addRow("missing: the current tab") << QJsonValue(QJsonValue::Undefined) << 2;
    // 1.5 is not rounded to tab 1; it is treated as if no tab had been named.
    QTest::addRow("not an integer: the current tab") << QJsonValue(1.5) << 2;
    QTest::addRow("text that is no number") << QJsonValue(u"x"_s) << 2;
}

void ExtBridgeTest::contentMessageTargets()
{
    QFETCH(QJsonValue, tabId);
    QFETCH(int, target);
    Fixture f;
    // A braced list is evaluated from left to right, so the tabs open in this order and an index
    // in views matches the tab's position.
    QList<FakeWebViewController *> views{f.open(webPage()), f.open(webPage()), f.open(servedPage(kExtA))};
    FakeWebViewController *options = views.at(2);
    QJsonObject request{{u"action"_s, u"sendToContent"_s}, {u"reqId"_s, 5}, {u"message"_s, QJsonObject{{u"q"_s, 1}}}};
    if (!tabId.isUndefined())
        request.insert(u"tabId"_s, tabId);
    options->post(webview::PageChannels::ExtBridge, json(request));
    for (int i = 0; i < views.size(); ++i) {
        // Every view is checked, so the test also fails if the envelope reaches a second tab
        // besides the right one.
        const bool got = std::any_of(views.at(i)->scripts.cbegin(), views.at(i)->scripts.cend(),
                                     [](const QString &s) { return s.contains(QLatin1StringView("__cvDeliverExtMsg(")); });
        QCOMPARE(got, i == target);
    }
    // With no such tab the answer comes at once, without moving the clock, and no waiter may be
    // left behind.
    if (target < 0) {
        QCOMPARE(Fixture::replies(options).value(0).first, (QJsonObject{{u"delivered"_s, false}, {u"reply"_s, QJsonValue::Null}}));
        QCOMPARE(extensionRuntimeOf(f.state)->contentReplyWaiterCount(), 0);
        return;
    }
    // Nobody answers: after 5 s the message counts as delivered without a reply.
    QCOMPARE(Fixture::replies(options).size(), 0);
    // The reply is withheld until the wait has run out. The timeout must also remove the waiter,
    // or the count below would stay at 1.
    f.clock.advance(ContentMessages::replyWaitMs);
    QCOMPARE(Fixture::replies(options).value(0).first, (QJsonObject{{u"delivered"_s, true}, {u"reply"_s, QJsonValue::Null}}));
    QCOMPARE(extensionRuntimeOf(f.state)->contentReplyWaiterCount(), 0);
}

void ExtBridgeTest::contentRepliesOnlyFromTheirTabAndExtension()
{
    Fixture f;
    FakeWebViewController *page = f.open(webPage());
    FakeWebViewController *other = f.open(webPage());
    FakeWebViewController *options = f.open(servedPage(kExtA));
    // Tab id 1 is page, the first one opened. Only A's content script in that tab may complete
    // this message.
    options->post(webview::PageChannels::ExtBridge, json({{u"action"_s, u"sendToContent"_s}, {u"reqId"_s, 1}, {u"tabId"_s, 1}, {u"message"_s, u"hello"_s}}));
    const QString script = page->scripts.last();
    // Handed to the extension's own world in the tab, where only its content scripts are.
    QCOMPARE(page->scriptWorlds.last(), PageScriptTokens::of(page).worldOf(kExtA).value_or(ScriptWorld::Application));
    QVERIFY(webview::isOwnWorld(page->scriptWorlds.last()));
    // Cuts the envelope out of the script: everything after the call's opening bracket, up to the
    // );}catch that closes it. If the script's shape changes, the rest no longer parses and the
    // object is empty, which fails the checks below.
    const QJsonObject envelope =
        QJsonDocument::fromJson(script.section(u"__cvDeliverExtMsg("_s, 1).section(u");}catch"_s, 0, 0).toUtf8()).object();
    QCOMPARE(envelope.value(u"targetExtId").toString(), kExtA);
    QCOMPARE(envelope.value(u"sender").toObject(), (QJsonObject{{u"tab"_s, QJsonObject{{u"id"_s, 1}}}, {u"id"_s, kExtA}}));
    QCOMPARE(envelope.value(u"message").toString(), u"hello"_s);
    // The id that ties an answer to the waiting request. The forged answers below use the correct
    // one, so it alone must not be enough.
    const QString correlation = envelope.value(u"cvCorrelationId").toString();
    QVERIFY(correlation.startsWith(u"cr_"_s));
    // Posts a contentReply with a token minted for the given view and entry, and returns the
    // view's first reply. Because it takes the first, the view's scripts have to be cleared
    // between two answers from the same tab.
    const auto answer = [&](FakeWebViewController *view, const QString &entryId, const QJsonValue &reply) {
        view->post(webview::PageChannels::ExtBridge,
                   json({{u"action"_s, u"contentReply"_s}, {u"reqId"_s, 77}, {u"cvCorrelationId"_s, correlation}, {u"reply"_s, reply}, {u"token"_s, PageScriptTokens::of(view).mint(entryId)}}));
        return Fixture::replies(view).value(0).first;
    };
    const QJsonObject ok{{u"ok"_s, true}};
    // Another tab's content script of the same extension, and another extension in the right tab.
    QCOMPARE(answer(other, extension(kExtA).id, u"forged"_s), ok);
    QCOMPARE(answer(page, extension(kExtB).id, u"forged"_s), ok);
    QCOMPARE(Fixture::replies(options).size(), 0);
    // The page itself without a token gets {} and completes nothing either.
    page->scripts.clear();
    page->post(webview::PageChannels::ExtBridge,
               json({{u"action"_s, u"contentReply"_s}, {u"reqId"_s, 78}, {u"cvCorrelationId"_s, correlation}, {u"reply"_s, 1}}));
    QCOMPARE(Fixture::replies(options).size(), 0);
    page->scripts.clear();
    // The right tab and the right extension. The quote and backslash in the value check that it
    // passes unchanged through the JSON of both posts and the reply script.
    QCOMPARE(answer(page, extension(kExtA).id, QJsonObject{{u"a"_s, u"\"q\\"_s}}), ok);
    QCOMPARE(Fixture::replies(options).value(0).first,
             (QJsonObject{{u"delivered"_s, true}, {u"reply"_s, QJsonObject{{u"a"_s, u"\"q\\"_s}}}}));
    // A second answer finds nothing to complete.
    page->scripts.clear();
    QCOMPARE(answer(page, extension(kExtA).id, 2), ok);
    // Still one reply: completing the message removed its waiter, so the late answer is accepted
    // with ok and dropped.
    QCOMPARE(Fixture::replies(options).size(), 1);
    QCOMPARE(extensionRuntimeOf(f.state)->contentReplyWaiterCount(), 0);
}

// Runs the slots under a QCoreApplication, so no display is needed. The class is declared in this
// .cpp with Q_OBJECT, which is why the generated moc code is included after it.
QTEST_GUILESS_MAIN(ExtBridgeTest)
#include "extbridgetest.moc"
