// The user-script request channel and the store's events over fake views and virtual time: values
// only in the sending script's namespace, tabs only on a fresh gesture, requests only to hosts the
// sending script may reach (made against loopback servers), answered in the asking page; enabling
// re-injects once, removal opens the uninstall page once and gives the theme back.
#include "browser/browsertab.h"
#include "support/runtimeservices.h"
#include "support/testbrowserpage.h"
#include "browser/browsinglibrary.h"
#include "browser/containerstoreservice.h"
#include "browser/pagescripttokens.h"
#include "browser/platformbrowserpagestate.h"
#include "extensions/extensionserver.h"
#include "extensions/extensionthemeservice.h"
#include "filtering/userscriptservice.h"
#include "platform/clock.h"
#include "platform/httpclient.h"
#include "platform/offthreadwatch.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"
#include "webview/cookiemirror.h"
#include "webview/fakewebviewcontroller.h"
#include "webview/pagechannels.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkCookie>
#include <QScopeGuard>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

using namespace corvane;
using namespace corvane::browser;
using namespace corvane::extensions;
using namespace Qt::StringLiterals;
using filtering::UserScript;
using filtering::UserScriptService;
using testsupport::ScriptedHttpServer;
using testsupport::ScriptedResponse;
using webview::FakeWebViewController;

namespace {

QString json(const QJsonObject &o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

struct Fixture : testsupport::RuntimeServices {
    ContainerStoreService containers;
    extensions::ExtensionThemeService themes;
    webview::CookieMirror cookies;
    std::unique_ptr<PlatformBrowserPageState> state;

    explicit Fixture(const QList<UserScript> &entries)
        : RuntimeServices(QStringLiteral("userscriptchannel"))
    {
        install(entries);
        state = fakePage(extensions::RuntimeServices{.containers = containers, .themes = themes, .server = server, .scripts = scripts, .downloads = queue, .adFilters = adFilters},
                         [this](FakeWebViewController *view, BrowserTab *) { view->setCookieMirror(&cookies); });
    }
    ~Fixture()
    {
        state.reset();
    }
    FakeWebViewController *open(const QString &url)
    {
        BrowserTab *tab = state->pageTabs()->addNewTab(url);
        auto *view = qobject_cast<FakeWebViewController *>(tab->controller());
        view->finishLoad(QUrl(url));
        return view;
    }
    // A message of entry's piece in the view (its token minted there, as injection does).
    static void post(FakeWebViewController *view, const QString &entryId, QJsonObject message)
    {
        message.insert(u"t"_s, PageScriptTokens::of(view).mint(entryId));
        view->post(webview::PageChannels::UserScriptBridge, json(message));
    }
    // The answer the view was given for the request id: one call of the page's resolver with the
    // id and one object of JSON text, nothing quoted a second time.
    static std::optional<QJsonObject> answer(const FakeWebViewController *view, const QString &id)
    {
        const QString head = u"try{window.__cvXhrResolve("_s + u'"' + id + u'"' + u',';
        const QString tail = u");}catch(e){}"_s;
        for (const QString &s : view->scripts) {
            if (!s.startsWith(head) || !s.endsWith(tail))
                continue;
            QJsonParseError error;
            const QJsonDocument payload = QJsonDocument::fromJson(QStringView(s).mid(head.size(), s.size() - head.size() - tail.size()).toUtf8(), &error);
            if (error.error != QJsonParseError::NoError || !payload.isObject())
                return QJsonObject{{u"unreadable"_s, error.errorString()}};
            return payload.object();
        }
        return std::nullopt;
    }
};

UserScript script(const QString &id, const QStringList &connect = {})
{
    UserScript s{.id = id, .name = id, .content = u"1;"_s};
    s.matchPatterns = {u"*://*/*"_s};
    s.connectHosts = connect;
    return s;
}

} // namespace

class UserScriptChannelTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void valuesStayInTheSendersNamespace();
    void tabsNeedAFreshGesture();
    void tabsNeverShowExtensionPages_data();
    void tabsNeverShowExtensionPages();
    void extensionsHaveNoUserScriptChannel();
    void requestHostsAndHeaders();
    void connectHostsInOneForm_data();
    void connectHostsInOneForm();
    void redirectsStayInTheConnectHosts_data();
    void redirectsStayInTheConnectHosts();
    void requestTimesOutAndAnswersItsOwnPage();
    void requestBodyStopsAtItsLimit_data();
    void requestBodyStopsAtItsLimit();
    void requestAnswerMadeOffTheUiThread();
    void requestAnswerQuotedOnceWithinItsCap_data();
    void requestAnswerQuotedOnceWithinItsCap();
    void enablingInjectsOnce();
    void removalOpensTheUninstallPageAndRestoresTheTheme();
};

void UserScriptChannelTest::valuesStayInTheSendersNamespace()
{
    Fixture f({script(u"us_a"_s), script(u"us_b"_s)});
    FakeWebViewController *view = f.open(u"https://site.test/"_s);
    Fixture::post(view, u"us_a"_s, {{u"a"_s, u"set"_s}, {u"ns"_s, u"__gm_us_a_"_s}, {u"k"_s, u"n"_s}, {u"v"_s, u"1"_s}});
    QCOMPARE(f.prefs.getString(u"__gm_us_a_n"_s), u"1"_s);
    // Another script's namespace, one outside the GM space, or no token at all: nothing.
    Fixture::post(view, u"us_a"_s, {{u"a"_s, u"set"_s}, {u"ns"_s, u"__gm_us_b_"_s}, {u"k"_s, u"n"_s}, {u"v"_s, u"2"_s}});
    Fixture::post(view, u"us_a"_s, {{u"a"_s, u"set"_s}, {u"ns"_s, u"corvane_"_s}, {u"k"_s, u"n"_s}, {u"v"_s, u"2"_s}});
    view->post(webview::PageChannels::UserScriptBridge, json({{u"a"_s, u"set"_s}, {u"ns"_s, u"__gm_us_a_"_s}, {u"k"_s, u"n"_s}, {u"v"_s, u"3"_s}}));
    QVERIFY(!f.prefs.contains(u"__gm_us_b_n"_s));
    QVERIFY(!f.prefs.contains(u"corvane_n"_s));
    QCOMPARE(f.prefs.getString(u"__gm_us_a_n"_s), u"1"_s);
    // A field of the wrong type fails the whole message.
    Fixture::post(view, u"us_a"_s, {{u"a"_s, u"set"_s}, {u"ns"_s, u"__gm_us_a_"_s}, {u"k"_s, u"n"_s}, {u"v"_s, 5}});
    QCOMPARE(f.prefs.getString(u"__gm_us_a_n"_s), u"1"_s);
    Fixture::post(view, u"us_a"_s, {{u"a"_s, u"del"_s}, {u"ns"_s, u"__gm_us_a_"_s}, {u"k"_s, u"n"_s}});
    QVERIFY(!f.prefs.contains(u"__gm_us_a_n"_s));
}

void UserScriptChannelTest::tabsNeedAFreshGesture()
{
    Fixture f({script(u"us_a"_s)});
    FakeWebViewController *view = f.open(u"https://site.test/"_s);
    BrowserTab *sender = f.state->activeTab();
    f.state->gestures().noteGesture(sender->id());
    f.clock.advance(1500);
    Fixture::post(view, u"us_a"_s, {{u"a"_s, u"tab"_s}, {u"url"_s, u"https://one.test/"_s}, {u"background"_s, u"true"_s}});
    QCOMPARE(f.state->tabs()->count(), 1);
    f.clock.advance(0);
    QCOMPARE(f.state->tabs()->count(), 2);
    QCOMPARE(f.state->activeTab()->url(), u"https://one.test/"_s); // a text is no "true"
    QCOMPARE(f.state->activeTab()->openerTabId(), sender->id());
    f.clock.advance(1000);
    const int blocked = f.state->blockedPopupCount();
    Fixture::post(view, u"us_a"_s, {{u"a"_s, u"tab"_s}, {u"url"_s, u"https://two.test/"_s}});
    f.clock.advance(0);
    QCOMPARE(f.state->tabs()->count(), 2);
    QCOMPARE(f.state->blockedPopupCount(), blocked + 1);
}

void UserScriptChannelTest::tabsNeverShowExtensionPages_data()
{
    QTest::addColumn<QString>("address");
    const QString id = u"abcdefghijklmnopabcdefghijklmnop"_s;
    QTest::addRow("extension scheme") << u"chrome-extension://"_s + id + u"/options.html?x=1"_s;
    QTest::addRow("served origin") << u"http://"_s + id + u".localhost:1/options.html?x=1"_s;
    QTest::addRow("file of the extensions folder") << u"EXTENSIONS/"_s + id + u"/options.html"_s;
}

// A user script's tab goes through the same gate as an extension's: no extension's own page, with
// whatever query the script chose, even on a fresh gesture.
void UserScriptChannelTest::tabsNeverShowExtensionPages()
{
    QFETCH(QString, address);
    Fixture f({script(u"us_a"_s)});
    if (address.startsWith(u"EXTENSIONS/"_s))
        address = QUrl::fromLocalFile(f.paths.extensionsDir() + address.mid(10)).toString();
    FakeWebViewController *view = f.open(u"https://site.test/"_s);
    f.state->gestures().noteGesture(f.state->activeTab()->id());
    Fixture::post(view, u"us_a"_s, {{u"a"_s, u"tab"_s}, {u"url"_s, address}});
    f.clock.advance(0);
    QCOMPARE(f.state->tabs()->count(), 1);
    // The same gesture still opens a web page.
    Fixture::post(view, u"us_a"_s, {{u"a"_s, u"tab"_s}, {u"url"_s, u"https://one.test/"_s}});
    f.clock.advance(0);
    QCOMPARE(f.state->tabs()->count(), 2);
}

// An extension's content script has the extension API; on the user scripts' channel its token is
// good for nothing.
void UserScriptChannelTest::extensionsHaveNoUserScriptChannel()
{
    UserScript extension = script(u"crx_abcdefghijklmnopabcdefghijklmnop_0"_s);
    extension.sourceType = u"crx"_s;
    Fixture f({extension});
    FakeWebViewController *view = f.open(u"https://site.test/"_s);
    f.state->gestures().noteGesture(f.state->activeTab()->id());
    Fixture::post(view, extension.id, {{u"a"_s, u"set"_s}, {u"ns"_s, u"__gm_"_s + extension.id + u'_'}, {u"k"_s, u"n"_s}, {u"v"_s, u"1"_s}});
    Fixture::post(view, extension.id, {{u"a"_s, u"tab"_s}, {u"url"_s, u"https://one.test/"_s}});
    f.clock.advance(0);
    QVERIFY(!f.prefs.contains(u"__gm_"_s + extension.id + u"_n"_s));
    QCOMPARE(f.state->tabs()->count(), 1);
}

void UserScriptChannelTest::requestHostsAndHeaders()
{
    ScriptedHttpServer own;
    ScriptedHttpServer api;
    QVERIFY(own.listen());
    QVERIFY(api.listen(QHostAddress(u"127.0.0.2"_s)));
    own.serve("/data", ScriptedResponse::ok("mine", "text/plain"));
    api.serve("/data", ScriptedResponse::ok("{\"v\":\"é\"}", "application/json"));
    Fixture f({script(u"us_a"_s, {u"0.0.2"_s}), script(u"us_b"_s, {u"*"_s}), script(u"us_c"_s)});
    const QString page = own.url("/page").toString();
    FakeWebViewController *view = f.open(page);
    QNetworkCookie apiCookie("k", "v");
    apiCookie.setDomain(u"127.0.0.2"_s);
    apiCookie.setPath(u"/"_s);
    QNetworkCookie pageCookie("p", "1");
    pageCookie.setDomain(u"127.0.0.1"_s);
    pageCookie.setPath(u"/"_s);
    f.cookies.insert(apiCookie);
    f.cookies.insert(pageCookie);
    const auto xhr = [&](const QString &entry, const QString &id, const QUrl &url, QJsonObject extra = {}) {
        extra.insert(u"a"_s, u"xhr"_s);
        extra.insert(u"id"_s, id);
        extra.insert(u"url"_s, url.toString());
        Fixture::post(view, entry, extra);
    };
    // The page's own host: made, as GET for OPTIONS.
    xhr(u"us_c"_s, u"1"_s, own.url("/data"), {{u"method"_s, u"options"_s}});
    QTRY_VERIFY(Fixture::answer(view, u"1"_s));
    QCOMPARE(Fixture::answer(view, u"1"_s)->value(u"body"_s).toString(), u"mine"_s);
    QCOMPARE(own.requests("/data").last().method, QByteArray("GET"));
    // Another host for a script that may not connect there: refused, never made.
    xhr(u"us_c"_s, u"2"_s, api.url("/data"));
    QTRY_VERIFY(Fixture::answer(view, u"2"_s));
    QCOMPARE(Fixture::answer(view, u"2"_s)->value(u"status"_s).toInt(), 0);
    QCOMPARE(api.requestCount("/data"), 0);
    // A parent domain, and "*": made; the Cookie holds the requested address's own cookies.
    xhr(u"us_a"_s, u"3"_s, api.url("/data"), {{u"method"_s, u"post"_s}, {u"body"_s, u"x=1"_s}});
    QTRY_VERIFY(Fixture::answer(view, u"3"_s));
    const QJsonObject three = *Fixture::answer(view, u"3"_s);
    QCOMPARE(three.value(u"status"_s).toInt(), 200);
    QCOMPARE(three.value(u"body"_s).toString(), u"{\"v\":\"é\"}"_s);
    QVERIFY(three.value(u"headers"_s).toString().contains(u"Content-Type: application/json\n"_s, Qt::CaseInsensitive));
    const testsupport::RecordedRequest sent = api.requests("/data").last();
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.body, QByteArray("x=1"));
    QCOMPARE(sent.header("Cookie"), QByteArray("k=v"));
    QCOMPARE(sent.header("Referer"), page.toUtf8());
    xhr(u"us_b"_s, u"4"_s, api.url("/data"), {{u"anonymous"_s, true}, {u"headers"_s, QJsonObject{{u"Referer"_s, u"https://mine.test/"_s}}}});
    QTRY_VERIFY(Fixture::answer(view, u"4"_s));
    QVERIFY(!api.requests("/data").last().hasHeader("Cookie"));
    QCOMPARE(api.requests("/data").last().header("Referer"), QByteArray("https://mine.test/"));
    // Another script's connect hosts do not count for this one, nor does an untokened request.
    view->post(webview::PageChannels::UserScriptBridge, json({{u"a"_s, u"xhr"_s}, {u"id"_s, u"5"_s}, {u"url"_s, api.url("/data").toString()}}));
    xhr(u"us_c"_s, u"6"_s, api.url("/data"));
    QTRY_VERIFY(Fixture::answer(view, u"6"_s));
    QCOMPARE(api.requestCount("/data"), 2);
    QVERIFY(!Fixture::answer(view, u"5"_s));
}

void UserScriptChannelTest::connectHostsInOneForm_data()
{
    QTest::addColumn<QString>("connect");
    QTest::addColumn<QString>("host"); // the host the request names
    QTest::addColumn<bool>("made");
    QTest::addRow("the name") << u"example.test"_s << u"example.test"_s << true;
    QTest::addRow("a name under it") << u"example.test"_s << u"api.example.test"_s << true;
    QTest::addRow("upper case connect") << u"EXAMPLE.Test"_s << u"api.example.test"_s << true;
    QTest::addRow("final dot on the connect") << u"example.test."_s << u"api.example.test"_s << true;
    QTest::addRow("final dot on the request") << u"example.test"_s << u"api.example.test."_s << true;
    QTest::addRow("international connect, ASCII request") << u"bücher.test"_s << u"xn--bcher-kva.test"_s << true;
    QTest::addRow("ASCII connect, international request") << u"xn--bcher-kva.test"_s << u"bücher.test"_s << true;
    QTest::addRow("upper-case international connect") << u"BÜCHER.test"_s << u"xn--bcher-kva.test"_s << true;
    QTest::addRow("the name before another host") << u"example.test"_s << u"example.test.evil.test"_s << false;
    QTest::addRow("a name ending in it") << u"example.test"_s << u"badexample.test"_s << false;
    QTest::addRow("a dot alone") << u"."_s << u"example.test"_s << false;
    QTest::addRow("another international name") << u"bücher.test"_s << u"xn--bcher-kva.test.evil.test"_s << false;
}

// The @connect names and the requested host compared in one host form: whatever case, final dot or
// form of an international name either is written in, and no other host for it.
void UserScriptChannelTest::connectHostsInOneForm()
{
    QFETCH(QString, connect);
    QFETCH(QString, host);
    QFETCH(bool, made);
    ScriptedHttpServer api;
    QVERIFY(api.listen());
    api.serve("/data", ScriptedResponse::ok("reached", "text/plain"));
    const QUrl target(u"http://"_s + host + u':' + QString::number(api.port()) + u"/data"_s);
    QVERIFY(target.isValid());
    // Whatever host the request names reaches the loopback server.
    platform::HttpClient::mapTestHost(target.host(), api.port());
    platform::HttpClient::mapTestHost(host, api.port());
    const auto unmap = qScopeGuard([] { platform::HttpClient::clearTestHostMap(); });
    Fixture f({script(u"us_a"_s, {connect})});
    FakeWebViewController *view = f.open(u"https://page.test/"_s);
    // Posted as written: a request naming an international host names it in Unicode.
    const QString written = u"http://"_s + host + u':' + QString::number(api.port()) + u"/data"_s;
    Fixture::post(view, u"us_a"_s, {{u"a"_s, u"xhr"_s}, {u"id"_s, u"1"_s}, {u"url"_s, written}});
    QTRY_VERIFY(Fixture::answer(view, u"1"_s));
    const QJsonObject got = *Fixture::answer(view, u"1"_s);
    if (made) {
        QCOMPARE(got.value(u"error"_s).toString(), QString());
        QCOMPARE(got.value(u"body"_s).toString(), u"reached"_s);
        QCOMPARE(api.requestCount("/data"), 1);
    } else {
        QVERIFY2(got.value(u"error"_s).toString().startsWith(u"host not allowed by @connect: "_s), qPrintable(got.value(u"error"_s).toString()));
        QCOMPARE(api.requestCount("/data"), 0);
    }
}

void UserScriptChannelTest::redirectsStayInTheConnectHosts_data()
{
    QTest::addColumn<QStringList>("connect");
    QTest::addColumn<QString>("target"); // the host the redirect names
    QTest::addColumn<bool>("followed");
    QTest::addRow("to another loopback name") << QStringList{u"localhost"_s} << u"127.0.0.1"_s << false;
    QTest::addRow("within the connect host") << QStringList{u"localhost"_s} << u"localhost"_s << true;
    QTest::addRow("to a second connect host") << QStringList{u"localhost"_s, u"127.0.0.1"_s} << u"127.0.0.1"_s << true;
    QTest::addRow("back to the page's own host") << QStringList{u"localhost"_s} << u"site.test"_s << true;
}

void UserScriptChannelTest::redirectsStayInTheConnectHosts()
{
    QFETCH(QStringList, connect);
    QFETCH(QString, target);
    QFETCH(bool, followed);
    ScriptedHttpServer web;
    QVERIFY(web.listen());
    // The page's own host reaches the same loopback server.
    platform::HttpClient::mapTestHost(u"site.test"_s, web.port());
    const auto unmap = qScopeGuard([] { platform::HttpClient::clearTestHostMap(); });
    const QByteArray secret = "http://" + target.toLatin1() + ':' + QByteArray::number(web.port()) + "/secret";
    web.serve("/r", ScriptedResponse::redirect(secret));
    web.serve("/secret", ScriptedResponse::ok("the secret", "text/plain"));
    Fixture f({script(u"us_a"_s, connect)});
    FakeWebViewController *view = f.open(u"http://site.test/page"_s);
    Fixture::post(view, u"us_a"_s, {{u"a"_s, u"xhr"_s}, {u"id"_s, u"1"_s}, {u"url"_s, u"http://localhost:%1/r"_s.arg(web.port())}});
    QTRY_VERIFY_WITH_TIMEOUT(Fixture::answer(view, u"1"_s), 10000);
    const QJsonObject answer = *Fixture::answer(view, u"1"_s);
    QCOMPARE(web.requestCount("/r"), 1);
    if (followed) {
        QCOMPARE(answer.value(u"status"_s).toInt(), 200);
        QCOMPARE(answer.value(u"body"_s).toString(), u"the secret"_s);
        QCOMPARE(web.requestCount("/secret"), 1);
    } else {
        QCOMPARE(answer.value(u"status"_s).toInt(), 0);
        QCOMPARE(answer.value(u"error"_s).toString(), u"redirect to a host not allowed by @connect: "_s + target);
        QVERIFY(answer.value(u"body"_s).toString().isEmpty());
        QCOMPARE(web.requestCount("/secret"), 0);
    }
}

void UserScriptChannelTest::requestTimesOutAndAnswersItsOwnPage()
{
    ScriptedHttpServer own;
    QVERIFY(own.listen());
    ScriptedResponse silent = ScriptedResponse::ok("late");
    silent.headerDelayMs = 600000;
    own.serve("/silent", silent);
    Fixture f({script(u"us_a"_s)});
    FakeWebViewController *background = f.open(own.url("/page").toString());
    FakeWebViewController *front = f.open(u"https://front.test/"_s);
    QVERIFY(f.state->activeTab()->controller() == front);
    Fixture::post(background, u"us_a"_s, {{u"a"_s, u"xhr"_s}, {u"id"_s, u"7"_s}, {u"url"_s, own.url("/silent").toString()}});
    QTRY_COMPARE(own.requestCount("/silent"), 1);
    f.clock.advance(UserScriptChannel::requestDefaultTimeoutMs - 1);
    QVERIFY(!Fixture::answer(background, u"7"_s));
    f.clock.advance(1);
    QTRY_VERIFY(Fixture::answer(background, u"7"_s));
    QCOMPARE(Fixture::answer(background, u"7"_s)->value(u"status"_s).toInt(), 0);
    QVERIFY(!Fixture::answer(background, u"7"_s)->value(u"error"_s).toString().isEmpty());
    QVERIFY(!Fixture::answer(front, u"7"_s));
}

// A server a script asks (the page's own, here) answers with more than the script may take in:
// plainly, or in a few kilobytes that inflate past it. The request stops there and says why.
void UserScriptChannelTest::requestBodyStopsAtItsLimit_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("deflated");
    QTest::addColumn<QString>("error");
    const qint64 limit = UserScriptChannel::requestMaxBytes;
    // Runs of letters of random lengths: about 15 to 1 deflated, under the client's own guard
    // against bombs (which refuses far steeper ratios by itself).
    QByteArray runs;
    quint32 seed = 7;
    while (runs.size() <= limit) {
        seed = seed * 1664525u + 1013904223u;
        runs.append(qsizetype(1 + (seed >> 8) % 40), char('a' + (seed >> 20) % 26));
    }
    QTest::addRow("deflated, inflating within the limit") << QByteArray(1024 * 1024, 'a') << true << QString();
    QTest::addRow("deflated, inflating past the limit") << runs << true << u"response too large"_s;
    QTest::addRow("deflated far past the limit, 1000 to 1") << QByteArray(limit + 1, 'a') << true << u"Decompression failed: "_s;
    QTest::addRow("plain, past the limit") << QByteArray(limit + 64 * 1024, 'a') << false << u"response too large"_s;
}

void UserScriptChannelTest::requestBodyStopsAtItsLimit()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, deflated);
    QFETCH(QString, error);
    ScriptedHttpServer own;
    QVERIFY(own.listen());
    // qCompress gives a zlib stream after four bytes of length: the "deflate" coding.
    ScriptedResponse answer = ScriptedResponse::ok(deflated ? qCompress(body, 9).mid(4) : body, "text/plain");
    if (deflated)
        answer.headers.emplaceBack("Content-Encoding", "deflate");
    own.serve("/big", answer);
    Fixture f({script(u"us_a"_s)});
    FakeWebViewController *view = f.open(own.url("/page").toString());
    Fixture::post(view, u"us_a"_s, {{u"a"_s, u"xhr"_s}, {u"id"_s, u"1"_s}, {u"url"_s, own.url("/big").toString()}});
    QTRY_VERIFY_WITH_TIMEOUT(Fixture::answer(view, u"1"_s), 30000);
    const QJsonObject got = *Fixture::answer(view, u"1"_s);
    QCOMPARE(got.value(u"error"_s).toString(), error);
    if (error.isEmpty()) {
        QCOMPARE(got.value(u"status"_s).toInt(), 200);
        QCOMPARE(got.value(u"body"_s).toString().size(), body.size());
    } else {
        QCOMPARE(got.value(u"status"_s).toInt(), 0);
        QVERIFY(got.value(u"body"_s).toString().isEmpty());
    }
}

// An answer of up to the limit is decoded and quoted twice for the page: held while it is made, the
// answer is made on another thread and the page has nothing yet; let go, the page gets it whole.
void UserScriptChannelTest::requestAnswerMadeOffTheUiThread()
{
    ScriptedHttpServer own;
    QVERIFY(own.listen());
    own.serve("/data", ScriptedResponse::ok("made \"there\"", "text/plain"));
    Fixture f({script(u"us_a"_s)});
    FakeWebViewController *view = f.open(own.url("/page").toString());
    struct Held {
        std::atomic<QThread *> reader = nullptr;
        QSemaphore release;
    };
    const auto held = std::make_shared<Held>();
    platform::setOffThreadReadWatchForTests([held] {
        held->reader = QThread::currentThread();
        held->release.acquire();
    });
    const auto unwatch = qScopeGuard([held] {
        platform::setOffThreadReadWatchForTests({});
        held->release.release(64);
    });
    Fixture::post(view, u"us_a"_s, {{u"a"_s, u"xhr"_s}, {u"id"_s, u"1"_s}, {u"url"_s, own.url("/data").toString()}});
    QTRY_VERIFY(held->reader.load());
    QVERIFY(held->reader.load() != QThread::currentThread());
    QVERIFY(!Fixture::answer(view, u"1"_s));
    held->release.release();
    QTRY_VERIFY(Fixture::answer(view, u"1"_s));
    QCOMPARE(Fixture::answer(view, u"1"_s)->value(u"body"_s).toString(), u"made \"there\""_s);
}

void UserScriptChannelTest::requestAnswerQuotedOnceWithinItsCap_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("whole");
    const qint64 cap = UserScriptChannel::requestAnswerMaxChars;
    const QByteArray unit = "\"\\\x01\x1f\n\r\t\xe2\x80\xa8\xe2\x80\xa9\xf0\x9f\x8e\x9e</script>abc";
    QTest::addRow("every character quoting takes care of") << unit.repeated(4096) << true;
    QTest::addRow("a body near its cap, plain") << QByteArray(UserScriptChannel::requestMaxBytes - 1024, 'a') << true;
    QTest::addRow("quotes just within the cap") << QByteArray(cap / 2 - 1024, '"') << true;
    QTest::addRow("quotes past the cap") << QByteArray(cap / 2 + 1024, '"') << false;
    QTest::addRow("control bytes past the cap") << QByteArray(cap / 6 + 1024, '\x01') << false;
}

// An answer's text quoted once, in one object of JSON the page's resolver is given: what comes
// back out of it is the body as it was; one whose quoting would pass the cap of the page's script
// is answered "response too large", and no script the page gets is longer than the cap.
void UserScriptChannelTest::requestAnswerQuotedOnceWithinItsCap()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, whole);
    ScriptedHttpServer own;
    QVERIFY(own.listen());
    own.serve("/data", ScriptedResponse::ok(body, "text/plain; charset=utf-8"));
    Fixture f({script(u"us_a"_s)});
    FakeWebViewController *view = f.open(own.url("/page").toString());
    Fixture::post(view, u"us_a"_s, {{u"a"_s, u"xhr"_s}, {u"id"_s, u"1"_s}, {u"url"_s, own.url("/data").toString()}});
    QTRY_VERIFY_WITH_TIMEOUT(Fixture::answer(view, u"1"_s), 30000);
    const QJsonObject got = *Fixture::answer(view, u"1"_s);
    for (const QString &s : view->scripts)
        QVERIFY(s.size() <= UserScriptChannel::requestAnswerMaxChars);
    if (whole) {
        QCOMPARE(got.value(u"error"_s).toString(), QString());
        QCOMPARE(got.value(u"status"_s).toInt(), 200);
        QVERIFY(got.value(u"body"_s).toString() == QString::fromUtf8(body));
    } else {
        QCOMPARE(got.value(u"error"_s).toString(), u"response too large"_s);
        QCOMPARE(got.value(u"status"_s).toInt(), 0);
        QVERIFY(got.value(u"body"_s).toString().isEmpty());
    }
}

void UserScriptChannelTest::enablingInjectsOnce()
{
    UserScript endScript = script(u"us_end"_s);
    endScript.runAt = u"document-end"_s;
    endScript.enabled = false;
    endScript.content = u"window.__endRan = 1;"_s;
    UserScript startScript = script(u"us_start"_s);
    startScript.runAt = u"document-start"_s;
    startScript.enabled = false;
    startScript.content = u"window.__startRan = 1;"_s;
    Fixture f({endScript, startScript});
    FakeWebViewController *view = f.open(u"https://site.test/page"_s);
    FakeWebViewController *store = f.open(u"https://chromewebstore.google.com/detail/x"_s);
    const auto runs = [](const FakeWebViewController *v, const QString &text) {
        return int(std::count_if(v->scripts.cbegin(), v->scripts.cend(), [&text](const QString &s) { return s.contains(text); }));
    };
    f.scripts.setEnabled(u"us_end"_s, true);
    f.scripts.setEnabled(u"us_start"_s, true);
    QTRY_COMPARE(runs(view, u"__endRan"_s), 1);
    QCOMPARE(runs(view, u"__startRan"_s), 0);
    QCOMPARE(runs(store, u"__endRan"_s), 0);
    // The page finishing again within 1.5 s does not run it a second time; later it does.
    f.clock.advance(1000);
    view->finishLoad(QUrl(u"https://site.test/page"_s));
    QCOMPARE(runs(view, u"__endRan"_s), 1);
    f.clock.advance(600);
    view->finishLoad(QUrl(u"https://site.test/page"_s));
    QCOMPARE(runs(view, u"__endRan"_s), 2);
    // Disabled and enabled again at once: injected again on enabling.
    f.scripts.setEnabled(u"us_end"_s, false);
    f.scripts.setEnabled(u"us_end"_s, true);
    QTRY_COMPARE(runs(view, u"__endRan"_s), 3);
}

void UserScriptChannelTest::removalOpensTheUninstallPageAndRestoresTheTheme()
{
    UserScript a{.id = u"crx_%1_cs0"_s.arg(QString(32, u'a')), .name = u"A"_s, .content = u"1;"_s};
    a.sourceType = u"crx"_s;
    UserScript b{.id = u"crx_%1_cs0"_s.arg(QString(32, u'b')), .name = u"B"_s, .content = u"1;"_s};
    b.sourceType = u"crx"_s;
    Fixture f({a, b});
    f.open(u"https://site.test/"_s);
    f.prefs.setString(u"corvane_ext_uninstall_url_"_s + QString(32, u'a'), u"https://bye.test/"_s);
    f.prefs.setString(u"corvane_ext_uninstall_url_"_s + QString(32, u'b'), u"javascript:alert(1)"_s);
    f.themes.applyFromExtension(QString(32, u'a'), QJsonObject{{u"colors"_s, QJsonObject{{u"frame"_s, u"#123456"_s}}}});
    // Removing another extension leaves the theme and opens nothing.
    f.scripts.remove(b.id);
    QTRY_VERIFY(!f.prefs.contains(u"corvane_ext_uninstall_url_"_s + QString(32, u'b')));
    QCOMPARE(f.state->tabs()->count(), 1);
    QCOMPARE(f.themes.accent(), std::optional<QRgb>(0xFF123456));
    f.scripts.remove(a.id);
    QTRY_COMPARE(f.state->tabs()->count(), 2);
    QCOMPARE(f.state->activeTab()->url(), u"https://bye.test/"_s);
    QVERIFY(!f.prefs.contains(u"corvane_ext_uninstall_url_"_s + QString(32, u'a')));
    QCOMPARE(f.themes.accent(), std::nullopt);
    QVERIFY(!f.prefs.contains(QString::fromLatin1(extensions::ExtensionThemeService::kStoreKey)));
}

QTEST_GUILESS_MAIN(UserScriptChannelTest)
#include "userscriptchanneltest.moc"
