/*
 * Checks what the intent dispatcher does for an intent and, through the assistant service, for a
 * typed sentence. services() hands the dispatcher recording callbacks, so pages, addresses and
 * routes end up in lists of the test object, while preferences are written to the process-wide
 * store and read back. init() empties both, detaches the host bridge and registers a made-up page
 * per route. Intents that lower a protection or destroy something return a confirmation first, and
 * the cases check that nothing changes until it is accepted. The active page is shared by the
 * process too, so cases that set one clear it again.
 */
#include "assistant/osselassistantservice.h"
#include "assistant/osselhostbridge.h"
#include "assistant/osselintentdispatcher.h"
#include "assistant/osselpagecontext.h"
#include "i18n/settingsstrings.h"
#include "navigation/navigationprefs.h"
#include "platform/appnavigator.h"
#include "platform/clock.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "support/awaittask.h"
#include "webview/browsersettingsservice.h"
#include "webview/fakewebviewcontroller.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using namespace corvane::assistant;
using namespace Qt::StringLiterals;

namespace {

// The language that most replies are compared in; catalog() looks its texts up, so the cases name
// keys instead of wording.
const OsselContext english{i18n::AppLocale(u"en"_s)};
QString catalog(const QString &key) { return i18n::SettingsStrings::getForLocale(english.locale, key); }

// The page a test registers under a route, as the folder owning the screen does in the program.
QUrl screenOf(QLatin1StringView route) { return QUrl(u"qrc:/screens"_s + QString(route) + u".qml"_s); }

// The outcome of a dispatch that may wait in virtual time.
struct Outcome {
    // Stays empty while the dispatch waits, and also when it ended by throwing.
    std::optional<OsselIntentResult> result;
    // The text of the exception. finished() reads an empty text as "nothing thrown", so an
    // exception without a message would look like a dispatch that still waits.
    QString error;
    bool finished() const { return result || !error.isEmpty(); }
};

// Runs a dispatch without waiting for it, so a case can advance the clock and look at the outcome
// in between. A dispatch that has nothing to wait for has already filled the outcome on return.
// The dispatcher is held by reference and has to live until the outcome is finished.
std::shared_ptr<Outcome> start(OsselIntentDispatcher &dispatcher, OsselIntent intent, IntentParams params = {})
{
    // Shared between the caller and the coroutine, so that either may go first while the dispatch
    // waits.
    auto outcome = std::make_shared<Outcome>();
    // The lambda has no captures on purpose: it is a temporary that is gone after this statement,
    // while the coroutine may still be waiting. Parameters are kept in the coroutine's own frame,
    // captures would be lost with the lambda.
    [](OsselIntentDispatcher &d, OsselIntent intent, IntentParams params, std::shared_ptr<Outcome> out) -> QCoro::Task<> {
        try {
            out->result = co_await d.dispatch(intent, params);
        } catch (const std::exception &e) {
            // An exception would otherwise stay in the dropped task and the case would see a
            // dispatch that never finishes.
            out->error = QString::fromUtf8(e.what());
        }
    }(dispatcher, intent, std::move(params), outcome);
    return outcome;
}

// Gives the same reply to any question or summary, whatever the page or language, so a case steers
// the dispatcher by setting one string.
class FakeAnswers : public OsselAnswers {
public:
    QString reply;
    QCoro::Task<QString> answer(QString, OptionalContext) override { co_return reply; }
    QCoro::Task<QString> askAboutActivePage(QString, OptionalContext) override { co_return reply; }
    QCoro::Task<QString> summariseActivePage(OptionalContext) override { co_return reply; }
    QCoro::Task<QString> summariseUrl(QString, OptionalContext) override { co_return reply; }
    // A reply that starts with "no quick" plays the part of the unanswered question; other replies
    // count as real answers.
    bool isNoQuickAnswer(const QString &text, const OptionalContext &) override { return text.startsWith(u"no quick"_s); }
};

} // namespace

class OsselIntentDispatcherTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void aScreenOfAnotherLayerOpensByItsRoute();
    void textSizeSteps_data();
    void textSizeSteps();
    void zoomIsStored();
    void normaliseAddress_data();
    void normaliseAddress();
    void goToUrlOpensTheAddress();
    void adBlockWritesAllThreeStores();
    void httpsOnlyWritesTheSwitchTheWebViewFollows();
    void hostBridgeWaitsThenGivesUp();
    void hostBridgeWithCallbacks();
    void navigatorNeverReady();
    void noQuickAnswerOpensASearch();
    void wrongParameterTypeFails();
    void pageToolsAndNotificationsOpenTheirScreens();
    void translateUsesTheSheetOverTheActivePage();
    void pageTextIntents_data();
    void pageTextIntents();
    void screensOfTheirOwn_data();
    void screensOfTheirOwn();
    void savedLinksScreensOpen_data();
    void savedLinksScreensOpen();
    void sentencesRunNothingUnlessAccepted_data();
    void sentencesRunNothingUnlessAccepted();
    void protectionTurnsOffOnlyWhenAccepted_data();
    void protectionTurnsOffOnlyWhenAccepted();
    void protectionSentences_data();
    void protectionSentences();

private:
    DispatcherServices services();
    // The older browser switches over the process's store, which init empties.
    webview::BrowserSettingsService m_browserSettings{platform::PrefsStore::instance()};
    // The bridge the dispatchers act through, which a case attaches its callbacks to.
    OsselHostBridge m_bridge;
    // Addresses opened in the browser, as full text, in the order of the calls.
    QStringList m_opened;
    // Pages accepted by showPage, the way into the assistant's screen host; a refused page is not
    // in here.
    QList<QUrl> m_pages;
    // Screens put onto the navigator directly: a page by its address, a route as "route " and its
    // name, the extensions as one word.
    QStringList m_own;
    // Properties from showPage, pushPage and pushRoute in one list, so an index fits m_pages or
    // m_own only while a case uses one of these ways.
    QList<QVariantMap> m_properties;
    // The answer of the screen callbacks; false makes the dispatcher see a navigator that cannot
    // take a page yet.
    bool m_navigatorReady = true;
    // Counts the refused calls of showPage too, which makes the retries visible.
    int m_pageAttempts = 0;
};

void OsselIntentDispatcherTest::init()
{
    // The store is emptied before the two preference objects read it again; the other way round
    // they would keep the values of the case before.
    platform::PrefsStore::instance().clear();
    settings::BrowserPrefs::instance().initialize();
    navigation::NavigationPrefs::instance().initialize();
    // Callbacks of an earlier case point at its local variables, which are gone by now, so the
    // bridge must let go of them before another dispatch.
    m_bridge.detach();
    m_opened.clear();
    m_pages.clear();
    m_own.clear();
    m_properties.clear();
    m_navigatorReady = true;
    m_pageAttempts = 0;
    // Each case starts from the test's own screens (a case may have put another page on a route).
    for (const QString &route : OsselIntentDispatcherImpl::screenRoutes()) {
        // Withdrawn first, so that the page registered below takes the place of one that an
        // earlier case left on the route.
        platform::AppNavigator::instance().withdrawRoute(route);
        platform::AppNavigator::instance().registerRoute(route, screenOf(QLatin1StringView(route.toLatin1())));
    }
}

// Builds the callbacks anew for each call. What is not set here, such as the answers, the
// clipboard or the translation sheet, is added by the cases that need it, on their copy and before
// the dispatcher is made.
DispatcherServices OsselIntentDispatcherTest::services()
{
    DispatcherServices s;
    s.hostBridge = &m_bridge;
    s.context = [] { return OptionalContext(english); };
    s.showPage = [this](const QUrl &page, const QVariantMap &properties) {
        // Counted before the ready check, so a refused try is seen as well.
        ++m_pageAttempts;
        if (m_navigatorReady) {
            m_pages.append(page);
            m_properties.append(properties);
        }
        return m_navigatorReady;
    };
    s.openInBrowser = [this](const QString &url) { m_opened.append(url); };
    // Unlike showPage, this one and the two below record a call even when the navigator is not
    // ready.
    s.pushPage = [this](const QUrl &page, const QVariantMap &properties) {
        m_own.append(page.toString());
        m_properties.append(properties);
        return m_navigatorReady;
    };
    s.pushRoute = [this](const QString &route, const QVariantMap &arguments) {
        // The prefix keeps a route apart from a page address in the same list.
        m_own.append(u"route "_s + route);
        m_properties.append(arguments);
        return m_navigatorReady;
    };
    s.openExtensions = [this] {
        m_own.append(u"extensions"_s);
        return m_navigatorReady;
    };
    return s;
}

void OsselIntentDispatcherTest::textSizeSteps_data()
{
    // The text size moves along fixed steps: in goes to the next step above the current size, out
    // to the next one below, and at either end the size stays. From 80, which is no step, in gives
    // 90 and out gives 75.
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("in");
    QTest::addColumn<int>("out");
    QTest::addRow("100") << 100 << 110 << 90;
    QTest::addRow("top step") << 150 << 150 << 125;
    QTest::addRow("bottom step") << 75 << 90 << 75;
    QTest::addRow("between steps") << 80 << 90 << 75;
    // 400 lies above the highest step, so there is none above it and the next below is 150: both
    // directions end there.
    QTest::addRow("above every step") << 400 << 150 << 150;
}

void OsselIntentDispatcherTest::textSizeSteps()
{
    QFETCH(int, current);
    QFETCH(int, in);
    QFETCH(int, out);
    QCOMPARE(OsselIntentDispatcherImpl::nextTextSize(OsselIntent::zoomIn, current), in);
    QCOMPARE(OsselIntentDispatcherImpl::nextTextSize(OsselIntent::zoomOut, current), out);
    // Reset gives 100 from any of the sizes in the table.
    QCOMPARE(OsselIntentDispatcherImpl::nextTextSize(OsselIntent::zoomReset, current), 100);
}

void OsselIntentDispatcherTest::zoomIsStored()
{
    auto &prefs = settings::BrowserPrefs::instance();
    // 80 is between the steps, so the stored 90 shows that the step was worked out from the stored
    // size and not from a default of 100.
    prefs.set(settings::BrowserPrefs::Setting::TextZoomPercent, 80);
    OsselIntentDispatcherImpl dispatcher(services(), m_browserSettings);
    auto outcome = start(dispatcher, OsselIntent::zoomIn);
    QVERIFY(outcome->result);
    QCOMPARE(outcome->result->message, catalog(u"ossel_done_zoom"_s).replace(u"{z}"_s, u"90"_s));
    prefs.initialize(); // what a restart reads back
    QCOMPARE(prefs.textZoomPercent(), 90);
}

void OsselIntentDispatcherTest::normaliseAddress_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("address");
    // The full stop that ends a sentence is cut off, and a host without a scheme gets https.
    QTest::addRow("host with a full stop") << u"example.com."_s << u"https://example.com"_s;
    // The space in front and the closing bracket go, while the http that was typed is kept and not
    // raised to https.
    QTest::addRow("closing bracket") << u" http://a.example/path)"_s << u"http://a.example/path"_s;
    QTest::addRow("scheme without a host") << u"http://"_s << QString();
    QTest::addRow("blank") << u"   "_s << QString();
    // An empty column means that no address may come out: a script must not be opened by way of a
    // typed address.
    QTest::addRow("script address") << u"javascript:alert(1)"_s << QString();
}

void OsselIntentDispatcherTest::normaliseAddress()
{
    QFETCH(QString, input);
    QFETCH(QString, address);
    // A missing address is turned into an empty string here, to compare with the empty column.
    QCOMPARE(OsselIntentDispatcherImpl::normaliseAddress(input).value_or(QString()), address);
}

void OsselIntentDispatcherTest::goToUrlOpensTheAddress()
{
    OsselIntentDispatcherImpl dispatcher(services(), m_browserSettings);
    auto outcome = start(dispatcher, OsselIntent::goToUrl, {{u"url"_s, u"example.com."_s}});
    QVERIFY(outcome->result && outcome->result->success);
    // The address is opened as it was normalised, and the reply below names that same form rather
    // than what was typed.
    QCOMPARE(m_opened, QStringList{u"https://example.com"_s});
    QCOMPARE(outcome->result->message, catalog(u"ossel_done_goto"_s).replace(u"{u}"_s, u"https://example.com"_s));

    // A scheme without a host fails with a reply and not with an exception, and the count below
    // shows that the browser was left alone.
    auto empty = start(dispatcher, OsselIntent::goToUrl, {{u"url"_s, u"http://"_s}});
    QVERIFY(empty->result && !empty->result->success);
    QCOMPARE(empty->result->message, catalog(u"ossel_url_empty"_s));
    QCOMPARE(m_opened.size(), 1);
}

void OsselIntentDispatcherTest::adBlockWritesAllThreeStores()
{
    auto &store = platform::PrefsStore::instance();
    auto &nav = navigation::NavigationPrefs::instance();
    auto &prefs = settings::BrowserPrefs::instance();
    // The three places start out disagreeing: the navigation and web view switches are on and the
    // browser preference is off. The toggle has to take this as on and therefore ask; reading the
    // preference alone would take it as off.
    nav.setAdBlock(true);
    prefs.set(settings::BrowserPrefs::Setting::AdBlockEnabled, false);
    m_browserSettings.setAdBlock(true);
    OsselIntentDispatcherImpl dispatcher(services(), m_browserSettings);

    // Turning it off asks first and changes nothing until accepted.
    auto asked = start(dispatcher, OsselIntent::toggleAdBlock);
    QVERIFY(asked->result && asked->result->awaitsConfirmation());
    QVERIFY(nav.adBlockEnabled());
    auto off = std::make_shared<Outcome>();
    // Runs the action that the confirmation holds back, which is what accepting it in the
    // conversation comes to.
    off->result = testsupport::awaitTask(asked->result->confirmation->run());
    QVERIFY(off->result);
    QCOMPARE(off->result->message, catalog(u"ossel_done_adblock_off"_s));
    // After the run the switch object, its stored key, the browser preference and the web view's
    // key all say off, so the stores agree again.
    QVERIFY(!nav.adBlockEnabled());
    QCOMPARE(store.getBool(navigation::NavigationPrefs::adBlockKey()), std::optional<bool>(false));
    QVERIFY(!prefs.adBlockEnabled());
    QCOMPARE(store.getBool(webview::BrowserSettingsService::adBlockKey), std::optional<bool>(false));

    // Turning blocking on lowers nothing, so the reply comes at once and no confirmation has to be
    // run.
    auto on = start(dispatcher, OsselIntent::toggleAdBlock);
    QCOMPARE(on->result->message, catalog(u"ossel_done_adblock_on"_s));
    QVERIFY(nav.adBlockEnabled());
    QVERIFY(prefs.adBlockEnabled());
    QCOMPARE(store.getBool(webview::BrowserSettingsService::adBlockKey), std::optional<bool>(true));
}

// The request hook of both web profiles follows the browser preference httpsOnly and its change
// signal; the intent must change that one.
void OsselIntentDispatcherTest::httpsOnlyWritesTheSwitchTheWebViewFollows()
{
    auto &prefs = settings::BrowserPrefs::instance();
    prefs.set(settings::BrowserPrefs::Setting::HttpsOnly, false);
    // Attached after the switch was set to its starting value, so only changes made by the intents
    // are counted.
    QSignalSpy changed(&prefs, &settings::BrowserPrefs::httpsOnlyChanged);
    OsselIntentDispatcherImpl dispatcher(services(), m_browserSettings);

    auto on = start(dispatcher, OsselIntent::toggleHttpsOnly);
    QVERIFY(on->result);
    QCOMPARE(on->result->message, catalog(u"ossel_done_https_on"_s));
    QVERIFY(prefs.httpsOnly());
    QCOMPARE(changed.size(), 1);
    // The older key must stay unwritten: a value there would be a second switch beside the one
    // that is followed.
    QCOMPARE(platform::PrefsStore::instance().contains(settings::BrowserPrefs::legacyHttpsOnlyKey()), false);

    // Turning it off asks first.
    auto asked = start(dispatcher, OsselIntent::toggleHttpsOnly);
    QVERIFY(asked->result && asked->result->awaitsConfirmation());
    QVERIFY(prefs.httpsOnly());
    auto off = std::make_shared<Outcome>();
    off->result = testsupport::awaitTask(asked->result->confirmation->run());
    QVERIFY(off->result);
    QCOMPARE(off->result->message, catalog(u"ossel_done_https_off"_s));
    QVERIFY(!prefs.httpsOnly());
    // One signal for turning on and one for turning off; asking in between gave none.
    QCOMPARE(changed.size(), 2);
}

void OsselIntentDispatcherTest::hostBridgeWaitsThenGivesUp()
{
    // Created before the first dispatch, so the retries wait in virtual time and pass only through
    // advance().
    platform::FakeClock clock;
    OsselIntentDispatcherImpl dispatcher(services(), m_browserSettings);
    // No callbacks are attached, so opening the history is tried again and again until the
    // dispatcher gives up.
    auto history = start(dispatcher, OsselIntent::openHistory);
    auto asked = start(dispatcher, OsselIntent::closeAllTabs);
    QVERIFY(asked->result && asked->result->awaitsConfirmation());
    auto closeAll = std::make_shared<Outcome>();
    // Ends without the clock being advanced, so closing the tabs is tried just once.
    closeAll->result = testsupport::awaitTask(asked->result->confirmation->run());
    QVERIFY(closeAll->result); // no retries
    QCOMPARE(closeAll->result->message, catalog(u"ossel_home_not_available"_s));
    // At 550 ms the history request still waits; the next 50 ms bring it to 600 ms, where it gives
    // up with a failed result instead of an exception.
    clock.advance(550);
    QVERIFY(!history->finished());
    clock.advance(50);
    QVERIFY(history->result);
    QVERIFY(!history->result->success);
    QCOMPARE(history->result->message, catalog(u"ossel_home_not_available"_s));
}

void OsselIntentDispatcherTest::hostBridgeWithCallbacks()
{
    platform::FakeClock clock;
    QStringList calls;
    OsselHostBridge::Callbacks callbacks;
    callbacks.showHistory = [&calls] { calls.append(u"history"_s); };
    // Throws, so that the way round a failing callback is taken; newTab below records that it was
    // reached.
    callbacks.openBrowser = [] { throw std::runtime_error("no browser"); };
    callbacks.newTab = [&calls] { calls.append(u"newTab"_s); };
    callbacks.addBookmark = [](QString, QString) -> QCoro::Task<QString> { co_return u"exists"_s; };
    // The callbacks write to a local list, so no dispatch may use them after this case; init()
    // detaches them before the next one.
    m_bridge.attach(callbacks);
    OsselIntentDispatcherImpl dispatcher(services(), m_browserSettings);

    auto history = start(dispatcher, OsselIntent::openHistory);
    // With the callback in place the first try succeeds, and the clock is not advanced at all.
    QVERIFY(history->result && history->result->success);
    QCOMPARE(history->result->message, catalog(u"ossel_done_open_history"_s));
    // A failing "open browser" falls back to a new tab in the same try.
    auto browser = start(dispatcher, OsselIntent::openBrowser);
    QVERIFY(browser->result && browser->result->success);
    // The history comes from the first request and the new tab from the second; a retry of either
    // would show up as another entry.
    QCOMPARE(calls, (QStringList{u"history"_s, u"newTab"_s}));
    auto bookmark = start(dispatcher, OsselIntent::bookmarkPage);
    QVERIFY(bookmark->result && !bookmark->result->success); // no active page
    // The bookmark callback is attached and would answer, yet the missing page is what the reply
    // is about.
    QCOMPARE(bookmark->result->message, catalog(u"ossel_no_active_page"_s));
}

void OsselIntentDispatcherTest::navigatorNeverReady()
{
    platform::FakeClock clock;
    m_navigatorReady = false;
    OsselIntentDispatcherImpl dispatcher(services(), m_browserSettings);
    auto outcome = start(dispatcher, OsselIntent::openDownloads);
    // 1000 ms are enough for all the tries, so the count below is final.
    clock.advance(1000);
    // A navigator that stays away ends in an exception, unlike the missing host bridge, which ends
    // in a failed result; the outcome therefore holds a text and no result.
    QCOMPARE(outcome->error, u"Corvane navigator is not ready"_s);
    QCOMPARE(m_pageAttempts, 12);

    m_navigatorReady = true;
    // The same dispatcher works again once the navigator is ready: giving up before leaves no mark
    // on it.
    auto shown = start(dispatcher, OsselIntent::openDownloads);
    QVERIFY(shown->result && shown->result->success);
    QCOMPARE(m_pages, QList<QUrl>{OsselIntentDispatcherImpl::pageFor(OsselIntent::openDownloads)});
}

// The language list belongs to the shell, which registers it under its route; the assistant names
// only the route.
void OsselIntentDispatcherTest::aScreenOfAnotherLayerOpensByItsRoute()
{
    const QUrl screen(u"qrc:/Somewhere/LanguageList.qml"_s);
    // init() has put the test's own page on this route, which has to go first; the next init()
    // puts it back.
    platform::AppNavigator::instance().withdrawRoute(platform::Routes::languageSelection);
    platform::AppNavigator::instance().registerRoute(platform::Routes::languageSelection, screen);
    // The page is looked up in the navigator at the moment of the call, so a page registered late
    // is found too.
    QCOMPARE(OsselIntentDispatcherImpl::pageFor(OsselIntent::openLanguageSettings), screen);
}

void OsselIntentDispatcherTest::noQuickAnswerOpensASearch()
{
    // Declared before the dispatcher, which keeps using it through the pointer in its services.
    FakeAnswers answers;
    DispatcherServices s = services();
    s.answers = &answers;
    OsselIntentDispatcherImpl dispatcher(s, m_browserSettings);

    answers.reply = u"no quick answer for that"_s;
    // The prompt is trimmed before it goes into the reply and the address.
    auto searched = start(dispatcher, OsselIntent::freeform, {{u"prompt"_s, u"  cats & dogs "_s}});
    QVERIFY(searched->result);
    QCOMPARE(searched->result->message, catalog(u"ossel_done_search"_s).replace(u"{q}"_s, u"cats & dogs"_s));
    // A space becomes %20 and the ampersand %26; left as it is, the ampersand would end the query
    // parameter and the search would be for "cats" alone.
    QCOMPARE(m_opened, QStringList{u"https://www.google.com/search?q=cats%20%26%20dogs"_s});

    answers.reply = u"Cats are small."_s;
    auto answered = start(dispatcher, OsselIntent::freeform, {{u"prompt"_s, u"cats"_s}});
    // A real answer becomes the reply itself, and the number of opened addresses stays at 1.
    QCOMPARE(answered->result->message, u"Cats are small."_s);
    QCOMPARE(m_opened.size(), 1);
}

void OsselIntentDispatcherTest::wrongParameterTypeFails()
{
    OsselIntentDispatcherImpl dispatcher(services(), m_browserSettings);
    // A number where a text is expected is not turned into "42": the dispatch throws, leaves no
    // result and opens no search.
    auto outcome = start(dispatcher, OsselIntent::searchWeb, {{u"query"_s, 42}});
    QVERIFY(!outcome->result);
    QVERIFY(!outcome->error.isEmpty());
    QVERIFY(m_opened.isEmpty());
}

// The developer tools open for the assistant's current page with its controller and address;
// without a page nothing opens. The notifications intent opens the notifications screen.
void OsselIntentDispatcherTest::pageToolsAndNotificationsOpenTheirScreens()
{
    OsselIntentDispatcherImpl dispatcher(services(), m_browserSettings);
    // The page context is shared by the process, so the case makes sure that it starts without a
    // page.
    OsselPageContext::instance().clear();
    auto none = start(dispatcher, OsselIntent::openDevTools);
    QVERIFY(none->result && !none->result->success);
    QCOMPARE(none->result->message, catalog(u"ossel_no_active_page"_s));
    QVERIFY(m_pages.isEmpty());

    webview::FakeWebViewController view(u"tab"_s);
    // The context is given a pointer to the local view; it is cleared further down, before the
    // view goes out of scope.
    OsselPageContext::instance().update(&view, u"Title"_s, u"https://site.test/a"_s);
    auto tools = start(dispatcher, OsselIntent::openDevTools);
    QVERIFY(tools->result && tools->result->success);
    QCOMPARE(m_pages, QList<QUrl>{screenOf(platform::Routes::devTools)});
    // The very controller of the active page is handed on, so the tools work on that page and not
    // on a new one.
    QCOMPARE(m_properties.first().value(u"controller"_s).value<webview::IWebViewController *>(), &view);
    QCOMPARE(m_properties.first().value(u"url"_s).toUrl(), QUrl(u"https://site.test/a"_s));
    OsselPageContext::instance().clear();

    auto notifications = start(dispatcher, OsselIntent::openNotifications);
    QVERIFY(notifications->result && notifications->result->success);
    QCOMPARE(m_pages.last(), screenOf(platform::Routes::notifications));
    // The notifications screen is opened without a message among its properties.
    QVERIFY(!m_properties.last().contains(u"message"_s));
}

// With a page the translation sheet opens over it; without one, or when the sheet does not
// open, the translator's start page opens in the browser.
void OsselIntentDispatcherTest::translateUsesTheSheetOverTheActivePage()
{
    QList<webview::IWebViewController *> sheets;
    // Captured by reference, so changing it later also changes what the dispatcher made below gets
    // as an answer.
    bool sheetOpens = true;
    DispatcherServices s = services();
    s.showTranslateSheet = [&](webview::IWebViewController *controller) {
        sheets.append(controller);
        return sheetOpens;
    };
    OsselIntentDispatcherImpl dispatcher(s, m_browserSettings);
    OsselPageContext::instance().clear();
    auto none = start(dispatcher, OsselIntent::translatePage);
    QVERIFY(none->result && none->result->success);
    QVERIFY(sheets.isEmpty());
    // Without a page the sheet is not even tried, since there is no controller to give it.
    QCOMPARE(m_opened, QStringList{u"https://translate.google.com/"_s});

    webview::FakeWebViewController view(u"tab"_s);
    OsselPageContext::instance().update(&view, u"Title"_s, u"https://site.test/a"_s);
    auto page = start(dispatcher, OsselIntent::translatePage);
    QVERIFY(page->result && page->result->success);
    QCOMPARE(page->result->message, catalog(u"ossel_done_translate"_s));
    QCOMPARE(sheets, QList<webview::IWebViewController *>{&view});
    // Still the one address from the first request: a sheet that opened leaves the browser alone.
    QCOMPARE(m_opened.size(), 1);

    // Now the sheet is tried with the page but refuses, so both lists grow to 2: the try itself
    // and the start page opened in its place.
    sheetOpens = false;
    start(dispatcher, OsselIntent::translatePage);
    QCOMPARE(sheets.size(), 2);
    QCOMPARE(m_opened.size(), 2);
    OsselPageContext::instance().clear();
}

// The page-text intents act on the active page: the script each runs, what each hands on (the
// address copied, the page kept for later, the link shared) and the reply, and without a page
// they fail and run nothing.
void OsselIntentDispatcherTest::pageTextIntents_data()
{
    // Held as a number in the table and cast back to the intent when the case dispatches it.
    QTest::addColumn<int>("intent");
    QTest::addColumn<IntentParams>("params");
    QTest::addColumn<bool>("withPage");
    QTest::addColumn<QString>("answer"); // what the page's scripts answer; "null": they fail
    // Scripts and hand-overs as exact text, so a change to a script by a single character has to
    // be made here too.
    QTest::addColumn<QStringList>("effects");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("locale");
    // Builds the script that scrolls by a share of the window; the argument is the distance as a
    // JavaScript expression.
    const auto scrollBy = [](const char *top) {
        return u"window.scrollBy({top:"_s + QLatin1StringView(top) + u",behavior:\"smooth\"});"_s;
    };
    // The third argument of window.find asks for forward search and the fourth wraps round at the
    // end, so a word above the current place is found as well.
    const QString find = u"window.find(\"cats\", false, false, true, false, true, false)"_s;
    const QString noPage = catalog(u"ossel_no_active_page"_s);
    QTest::addRow("scroll to the top") << int(OsselIntent::scrollPage) << IntentParams{{u"direction"_s, u"top"_s}} << true << u"true"_s
                                       << QStringList{u"window.scrollTo({top:0,behavior:\"smooth\"});"_s} << true
                                       << catalog(u"ossel_done_scroll_page"_s) << u"en"_s;
    QTest::addRow("scroll to the bottom")
        << int(OsselIntent::scrollPage) << IntentParams{{u"direction"_s, u"bottom"_s}} << true << u"true"_s
        << QStringList{u"window.scrollTo({top:document.body.scrollHeight,behavior:\"smooth\"});"_s} << true
        << catalog(u"ossel_done_scroll_page"_s) << u"en"_s;
    // One step is 85 percent of the window height, negative for up, so some lines of the last view
    // stay in sight.
    QTest::addRow("scroll up") << int(OsselIntent::scrollPage) << IntentParams{{u"direction"_s, u"up"_s}} << true << u"true"_s
                               << QStringList{scrollBy("-Math.round(window.innerHeight*0.85)")} << true
                               << catalog(u"ossel_done_scroll_page"_s) << u"en"_s;
    // Without a direction the page goes down by the same step.
    QTest::addRow("scroll without a direction") << int(OsselIntent::scrollPage) << IntentParams{} << true << u"true"_s
                                                << QStringList{scrollBy("Math.round(window.innerHeight*0.85)")} << true
                                                << catalog(u"ossel_done_scroll_page"_s) << u"en"_s;
    QTest::addRow("scroll without a page") << int(OsselIntent::scrollPage) << IntentParams{} << false << u"true"_s << QStringList{}
                                           << false << noPage << u"en"_s;
    // The quotation mark in the word is escaped in the script, where it would otherwise end the
    // string and let the rest run as code; the reply shows the word as it was typed.
    QTest::addRow("scroll to a word") << int(OsselIntent::scrollToText) << IntentParams{{u"text"_s, u"pri\"cing"_s}} << true << u"true"_s
                                      << QStringList{u"window.find(\"pri\\\"cing\", false, false, true, false, true, false);"_s} << true
                                      << catalog(u"ossel_done_scroll"_s).replace(u"{q}"_s, u"pri\"cing"_s) << u"en"_s;
    // Both the word and the page are missing, and the reply is about the word: the parameter is
    // checked before the page.
    QTest::addRow("scroll to no word, without a page")
        << int(OsselIntent::scrollToText) << IntentParams{} << false << u"true"_s << QStringList{} << false
        << catalog(u"ossel_scroll_no_text"_s) << u"en"_s;
    // " cats " is trimmed before it goes into the script and the reply.
    QTest::addRow("find a word that is there") << int(OsselIntent::findInPage) << IntentParams{{u"query"_s, u" cats "_s}} << true
                                               << u"true"_s << QStringList{find} << true << u"Found \"cats\" on this page."_s << u"en"_s;
    // Not finding the word is still a success: the page answered "false", so the search ran and
    // has an outcome to tell.
    QTest::addRow("find a word that is not there")
        << int(OsselIntent::findInPage) << IntentParams{{u"query"_s, u"cats"_s}} << true << u"false"_s << QStringList{find} << true
        << u"I couldn't find \"cats\" on this page."_s << u"en"_s;
    // No usable answer from the page is a failure, which is kept apart from "false" in the row
    // above.
    QTest::addRow("find where the page does not let it") << int(OsselIntent::findInPage) << IntentParams{{u"query"_s, u"cats"_s}}
                                                         << true << u"null"_s << QStringList{find} << false
                                                         << u"This page does not allow in-page search right now."_s << u"en"_s;
    // A query of spaces is as good as none, so no script runs although there is a page.
    QTest::addRow("find nothing") << int(OsselIntent::findInPage) << IntentParams{{u"query"_s, u"  "_s}} << true << u"true"_s
                                  << QStringList{} << false << u"Tell me what text to find on this page."_s << u"en"_s;
    QTest::addRow("print") << int(OsselIntent::printPage) << IntentParams{} << true << u"true"_s
                           << QStringList{u"window.print();"_s} << true << u"Opened the print dialog."_s << u"en"_s;
    // The script was run, so it stands among the effects, but the reply must not say that the
    // dialog opened.
    QTest::addRow("print where the page does not let it") << int(OsselIntent::printPage) << IntentParams{} << true << u"null"_s
                                                          << QStringList{u"window.print();"_s} << false
                                                          << u"Printing is not available for this page."_s << u"en"_s;
    QTest::addRow("print without a page") << int(OsselIntent::printPage) << IntentParams{} << false << u"true"_s << QStringList{}
                                          << false << noPage << u"en"_s;
    QTest::addRow("share") << int(OsselIntent::sharePage) << IntentParams{} << true << u"true"_s
                           << QStringList{u"shared https://site.test/a"_s} << true << catalog(u"ossel_done_shared"_s) << u"en"_s;
    QTest::addRow("share without a page") << int(OsselIntent::sharePage) << IntentParams{} << false << u"true"_s << QStringList{}
                                          << false << noPage << u"en"_s;
    // The title goes along with the address, both taken from the active page.
    QTest::addRow("keep for later") << int(OsselIntent::saveReadingList) << IntentParams{} << true << u"true"_s
                                    << QStringList{u"kept https://site.test/a as Title"_s} << true
                                    << catalog(u"ossel_done_saved_reading_list"_s) << u"en"_s;
    QTest::addRow("copy the address") << int(OsselIntent::copyPageUrl) << IntentParams{} << true << u"true"_s
                                      << QStringList{u"copied https://site.test/a"_s} << true << u"Copied the page address."_s << u"en"_s;
    QTest::addRow("copy without a page") << int(OsselIntent::copyPageUrl) << IntentParams{} << false << u"true"_s << QStringList{}
                                         << false << noPage << u"en"_s;
    // In the language of the moment, the query among the words.
    QTest::addRow("find a word that is there, in German")
        << int(OsselIntent::findInPage) << IntentParams{{u"query"_s, u"Katzen"_s}} << true << u"true"_s
        << QStringList{u"window.find(\"Katzen\", false, false, true, false, true, false)"_s} << true
        << u"\"Katzen\" auf dieser Seite gefunden."_s << u"de"_s;
    QTest::addRow("print where the page does not let it, in German")
        << int(OsselIntent::printPage) << IntentParams{} << true << u"null"_s << QStringList{u"window.print();"_s} << false
        << u"Diese Seite kann nicht gedruckt werden."_s << u"de"_s;
    // The word keeps its own script inside the JavaScript text; it is not turned into escape
    // sequences.
    QTest::addRow("find a word that is not there, in Arabic")
        << int(OsselIntent::findInPage) << IntentParams{{u"query"_s, u"قطط"_s}} << true << u"false"_s
        << QStringList{u"window.find(\"قطط\", false, false, true, false, true, false)"_s} << true
        << u"لم أجد \"قطط\" في هذه الصفحة."_s << u"ar"_s;
    QTest::addRow("copy the address, in Arabic") << int(OsselIntent::copyPageUrl) << IntentParams{} << true << u"true"_s
                                                 << QStringList{u"copied https://site.test/a"_s} << true << u"نسختُ عنوان الصفحة."_s
                                                 << u"ar"_s;
}

void OsselIntentDispatcherTest::pageTextIntents()
{
    QFETCH(int, intent);
    QFETCH(IntentParams, params);
    QFETCH(bool, withPage);
    QFETCH(QString, answer);
    QFETCH(QStringList, effects);
    QFETCH(bool, success);
    QFETCH(QString, message);
    QFETCH(QString, locale);
    QStringList handedOn;
    DispatcherServices s = services();
    // The language reaches the dispatcher through this callback and not with the intent, so the
    // same dispatch replies in the language of the row.
    s.context = [locale] { return OptionalContext(OsselContext{i18n::AppLocale(locale)}); };
    s.copyText = [&handedOn](const QString &text) { handedOn.append(u"copied "_s + text); };
    // The address is taken by value because this is a coroutine: a reference parameter could point
    // at a text that is gone after a wait.
    s.shareLink = [&handedOn](QString url) -> QCoro::Task<> {
        handedOn.append(u"shared "_s + url);
        co_return;
    };
    s.saveToReadingList = [&handedOn](QString url, QString title) -> QCoro::Task<> {
        handedOn.append(u"kept "_s + url + u" as "_s + title);
        co_return;
    };
    OsselIntentDispatcherImpl dispatcher(s, m_browserSettings);
    webview::FakeWebViewController view(u"tab"_s);
    // One answer for any script, which is enough since a row runs at most one.
    view.scriptAnswer = [answer](const QString &) { return std::optional<QString>(answer); };
    OsselPageContext::instance().clear();
    if (withPage)
        OsselPageContext::instance().update(&view, u"Title"_s, u"https://site.test/a"_s);
    auto outcome = start(dispatcher, OsselIntent(intent), params);
    // A script's answer may come by way of the event loop, so the outcome is waited for and not
    // read at once.
    QTRY_VERIFY(outcome->finished());
    // Cleared before the checks: a failed check returns from the case, and the context would keep
    // a pointer to the local view.
    OsselPageContext::instance().clear();
    QVERIFY2(outcome->result, qPrintable(outcome->error));
    QCOMPARE(outcome->result->message, message);
    QCOMPARE(outcome->result->success, success);
    // Scripts first, then what was handed on. A row has one kind or the other, so the order
    // between the two lists does not matter; an empty list means that nothing was done.
    QCOMPARE(view.scripts + handedOn, effects);
}

void OsselIntentDispatcherTest::screensOfTheirOwn_data()
{
    QTest::addColumn<int>("intent");
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("reply");
    // The audio library is the screen for the player too, and for playing music when there is
    // nothing to look for; only the replies differ.
    const QString library = screenOf(platform::Routes::audioLibrary).toString();
    QTest::addRow("audio library") << int(OsselIntent::openAudioLibrary) << QVariantMap() << library << u"ossel_done_open_audio"_s;
    QTest::addRow("audio player") << int(OsselIntent::openAudioPlayer) << QVariantMap() << library << u"ossel_done_open_audio_player"_s;
    // The query is spaces only and counts as no query, so no search is made.
    QTest::addRow("play without a query") << int(OsselIntent::playMusic) << QVariantMap{{u"query"_s, u"  "_s}} << library
                                          << u"ossel_done_open_audio_player"_s;
    QTest::addRow("help") << int(OsselIntent::openFaq) << QVariantMap() << screenOf(platform::Routes::help).toString()
                          << u"ossel_done_open_faq"_s;
    // Opened by route name, so the list holds the name with the "route " prefix and not a page
    // address.
    QTest::addRow("quick downloader") << int(OsselIntent::openQuickDownloader) << QVariantMap() << u"route /quick-download"_s
                                      << u"ossel_done_open_quick_downloader"_s;
    // An empty key stands for a reply that is compared as fixed text further down.
    QTest::addRow("extensions") << int(OsselIntent::openExtensions) << QVariantMap() << u"extensions"_s << QString();
}

// Screens with their own back button go onto the navigator themselves, not inside the
// assistant's screen host, and none of them is the stand-in page any more.
void OsselIntentDispatcherTest::screensOfTheirOwn()
{
    QFETCH(int, intent);
    QFETCH(QVariantMap, params);
    QFETCH(QString, shown);
    QFETCH(QString, reply);
    OsselIntentDispatcherImpl dispatcher(services(), m_browserSettings);
    IntentParams intentParams;
    // The table holds a plain QVariantMap, so its entries are carried over into the dispatcher's
    // parameter type one by one.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        intentParams.insert(it.key(), it.value());
    auto outcome = start(dispatcher, OsselIntent(intent), intentParams);
    QVERIFY(outcome->result && outcome->result->success);
    // Exactly one screen: a page pushed twice would have to be closed twice.
    QCOMPARE(m_own, QStringList{shown});
    QVERIFY(m_pages.isEmpty());
    if (!reply.isEmpty())
        QCOMPARE(outcome->result->message, catalog(reply));
    else
        QCOMPARE(outcome->result->message, u"Opened browser extensions."_s);
    if (shown.startsWith(u"route "_s)) {
        const QVariantMap arguments = m_properties.last();
        // The downloader was asked for without a link, so it starts with no address, not in audio
        // mode and without starting by itself.
        QCOMPARE(arguments.value(u"url"_s).toString(), QString());
        QCOMPARE(arguments.value(u"startInAudioMode"_s).toBool(), false);
        QCOMPARE(arguments.value(u"autoStartAfterSearch"_s).toBool(), false);
    }
}

// The saved links, the storage manager and the video playlists open as the screens themselves,
// with no link offered, not the stand-in page.
void OsselIntentDispatcherTest::savedLinksScreensOpen_data()
{
    QTest::addColumn<int>("intent");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("reply");
    QTest::addRow("saved links") << int(OsselIntent::openSavedLinks) << screenOf(platform::Routes::savedLinks).toString()
                                 << u"ossel_done_open_saved_links"_s;
    QTest::addRow("storage manager") << int(OsselIntent::openStorageManager)
                                     << screenOf(platform::Routes::storageManager).toString() << u"ossel_done_open_storage"_s;
    QTest::addRow("video playlists") << int(OsselIntent::openOnlinePlaylists)
                                     << screenOf(platform::Routes::onlineVideoPlaylists).toString()
                                     << u"ossel_done_open_playlists"_s;
}

void OsselIntentDispatcherTest::savedLinksScreensOpen()
{
    QFETCH(int, intent);
    QFETCH(QString, page);
    QFETCH(QString, reply);
    OsselIntentDispatcherImpl dispatcher(services(), m_browserSettings);
    auto opened = start(dispatcher, OsselIntent(intent));
    QVERIFY(opened->result && opened->result->success);
    QCOMPARE(opened->result->message, catalog(reply));
    // These screens go through showPage and so land in m_pages, unlike the ones with a back button
    // of their own.
    QCOMPARE(m_pages, QList<QUrl>{QUrl(page)});
    // No properties at all, hence no link is offered to the screen.
    QVERIFY(m_properties.first().isEmpty());
}

void OsselIntentDispatcherTest::sentencesRunNothingUnlessAccepted_data()
{
    // asks: the reply waits for accept or cancel; else nothing runs and nothing asks.
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<QString>("action"); // "clear" or "close"
    // The sentence holds the words of a command, but a negation turns it round; finding the words
    // alone must not be enough.
    QTest::addRow("en: don't clear data please") << u"don't clear data please"_s << false << u"clear"_s;
    QTest::addRow("en: how do i clear cache") << u"how do i clear cache"_s << false << u"clear"_s;
    QTest::addRow("en: I never want to clear data") << u"I never want to clear data"_s << false << u"clear"_s;
    // "clear browsing" is part of a complaint here, and a question about an action is not a
    // request for it.
    QTest::addRow("en: why did my clear browsing setting not work") << u"why did my clear browsing setting not work"_s << false << u"clear"_s;
    QTest::addRow("en: don't close all tabs") << u"don't close all tabs"_s << false << u"close"_s;
    QTest::addRow("de: den cache bitte nicht leeren") << u"den Cache bitte nicht leeren"_s << false << u"clear"_s;
    QTest::addRow("fr: pourquoi vider le cache") << u"pourquoi vider le cache"_s << false << u"clear"_s;
    // This sentence contains the whole command of the accepted Chinese row further down, with two
    // characters of negation in front and no space to part them.
    QTest::addRow("zh: don't clear cache") << u"不要清除缓存"_s << false << u"clear"_s;
    QTest::addRow("zh: how to clear cache") << u"如何清除缓存"_s << false << u"clear"_s;
    QTest::addRow("en: clear cache") << u"clear cache"_s << true << u"clear"_s;
    QTest::addRow("de: cache leeren") << u"Cache leeren"_s << true << u"clear"_s;
    QTest::addRow("es: borrar caché") << u"borrar caché"_s << true << u"clear"_s;
    QTest::addRow("zh: clear cache") << u"清除缓存"_s << true << u"clear"_s;
    QTest::addRow("en: close all tabs") << u"close all tabs"_s << true << u"close"_s;
}

void OsselIntentDispatcherTest::sentencesRunNothingUnlessAccepted()
{
    QFETCH(QString, sentence);
    QFETCH(bool, asks);
    QFETCH(QString, action);
    // Two counters, so that a sentence that runs the wrong one of the two actions is noticed as
    // well.
    int cleared = 0;
    int closed = 0;
    OsselHostBridge::Callbacks callbacks;
    callbacks.closeAllTabs = [&closed]() -> QCoro::Task<> {
        ++closed;
        co_return;
    };
    m_bridge.attach(callbacks);
    FakeAnswers answers;
    // Does not start with "no quick", so a sentence that ends up as a free question gets an answer
    // and no search is opened.
    answers.reply = u"An answer."_s;
    DispatcherServices s = services();
    s.answers = &answers;
    s.clearBrowsingData = [&cleared]() -> QCoro::Task<> {
        ++cleared;
        co_return;
    };
    // Declared after what its dispatcher's callbacks refer to, so it is destroyed before the
    // counters and the answers.
    OsselAssistantService service;
    service.setContextSource([] { return OptionalContext(english); });
    service.setDispatcher(std::make_unique<OsselIntentDispatcherImpl>(s, m_browserSettings));
    const auto ran = [&] { return action == u"clear"_s ? cleared : closed; };

    // The context is English for the sentences in other languages too: a command is understood
    // whatever language the interface has.
    testsupport::awaitTask(service.ask(sentence, english));
    QCOMPARE(ran(), 0);
    QCOMPARE(cleared + closed, 0);
    QVERIFY(m_opened.isEmpty()); // no search opened either
    // The reply is the last entry, and a confirmation is resolved by its place in the
    // conversation.
    const int last = service.messageCount() - 1;
    const QVariantMap reply = service.conversation().at(last).toMap();
    // Read from conversation(), the form with named values, so this also covers the flag and
    // button texts offered there.
    QCOMPARE(reply.value(u"awaitsConfirmation"_s).toBool(), asks);
    if (!asks)
        return;
    QCOMPARE(reply.value(u"cancelText"_s).toString(), catalog(u"cancel"_s));
    QVERIFY(!reply.value(u"acceptText"_s).toString().isEmpty());

    // Cancel runs nothing and asks no more; the same request accepted runs once.
    testsupport::awaitTask(service.resolveConfirmation(last, false));
    QCOMPARE(ran(), 0);
    QVERIFY(!service.conversation().at(last).toMap().value(u"awaitsConfirmation"_s).toBool());
    // Accepting after a cancel comes too late: the first decision counts and the held-back action
    // is gone.
    testsupport::awaitTask(service.resolveConfirmation(last, true));
    QCOMPARE(ran(), 0);

    testsupport::awaitTask(service.ask(sentence, english));
    // Counted anew, since the first request and its resolution have made the conversation longer
    // and the new confirmation has its own place.
    const int again = service.messageCount() - 1;
    testsupport::awaitTask(service.resolveConfirmation(again, true));
    QCOMPARE(ran(), 1);
    QVERIFY(service.messages().last().result && service.messages().last().result->success);
    testsupport::awaitTask(service.resolveConfirmation(again, true)); // a second press runs nothing
    QCOMPARE(ran(), 1);
    // Over two requests, one cancel and three accepts, a single action ran, and not the other one.
    QCOMPARE(cleared + closed, 1);
}

void OsselIntentDispatcherTest::protectionTurnsOffOnlyWhenAccepted_data()
{
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("onSentence");
    QTest::addRow("ad blocking") << u"turn off ad block"_s << u"adblock"_s << u"turn on ad block"_s;
    QTest::addRow("https only") << u"turn off https only"_s << u"https"_s << u"turn on https only"_s;
    QTest::addRow("fingerprint protection") << u"turn off fingerprint protection"_s << u"fingerprint"_s
                                            << u"turn on fingerprint protection"_s;
}

void OsselIntentDispatcherTest::protectionTurnsOffOnlyWhenAccepted()
{
    QFETCH(QString, sentence);
    QFETCH(QString, which);
    QFETCH(QString, onSentence);
    auto &prefs = settings::BrowserPrefs::instance();
    // All the switches start on, so that the sentence of the row has something to turn off and the
    // confirmation cannot be skipped as needless.
    navigation::NavigationPrefs::instance().setAdBlock(true);
    prefs.set(settings::BrowserPrefs::Setting::AdBlockEnabled, true);
    prefs.set(settings::BrowserPrefs::Setting::HttpsOnly, true);
    m_browserSettings.setFingerprintBlock(true);
    const auto on = [&] {
        if (which == u"adblock"_s)
            return navigation::NavigationPrefs::instance().adBlockEnabled() || prefs.adBlockEnabled();
        if (which == u"https"_s)
            return prefs.value(settings::BrowserPrefs::Setting::HttpsOnly).toBool();
        // The fingerprint switch has no plain getter in use here, so the settings are loaded
        // again, which shows the stored state.
        return testsupport::awaitTask(m_browserSettings.load()).fingerprintBlock;
    };
    OsselAssistantService service;
    service.setDispatcher(std::make_unique<OsselIntentDispatcherImpl>(services(), m_browserSettings));
    testsupport::awaitTask(service.ask(sentence, english));
    QVERIFY(service.messages().last().result && service.messages().last().result->awaitsConfirmation());
    // The confirmation is there but not accepted, so the protection must still be at work.
    QVERIFY(on());
    testsupport::awaitTask(service.resolveConfirmation(service.messageCount() - 1, false));
    QVERIFY(on());
    // The cancelled confirmation cannot be used again, so the sentence is said once more to get a
    // new one.
    testsupport::awaitTask(service.ask(sentence, english));
    testsupport::awaitTask(service.resolveConfirmation(service.messageCount() - 1, true));
    QVERIFY(!on());
    // Saying it again leaves it off; turning it back on lowers nothing: it runs at once.
    testsupport::awaitTask(service.ask(sentence, english));
    // The switch is off already, so there is nothing to lower and nothing to ask. A toggle would
    // have turned it back on, which the next check rules out.
    QVERIFY(service.messages().last().result && !service.messages().last().result->awaitsConfirmation());
    QVERIFY(!on());
    testsupport::awaitTask(service.ask(onSentence, english));
    QVERIFY(service.messages().last().result && !service.messages().last().result->awaitsConfirmation());
    QVERIFY(on());
}

void OsselIntentDispatcherTest::protectionSentences_data()
{
    // before: the switch first; asks: the reply waits for the user; after: the switch once the
    // reply ran (accepted, when it asked).
    QTest::addColumn<QString>("sentence");
    // Short name of the switch; the case sets just this one to "before" and reads it back at the
    // end.
    QTest::addColumn<QString>("which");
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<bool>("after");
    QTest::addRow("en: turn on do not track") << u"turn on do not track"_s << u"dnt"_s << false << false << true;
    // "enable" sets the switch and does not flip it: already on, it stays on.
    QTest::addRow("en: enable do not track, already on") << u"enable do not track"_s << u"dnt"_s << true << false << true;
    // A feeling rather than a command, and it is taken as a wish for the protection, which has to
    // stay on.
    QTest::addRow("en: I hate tracking") << u"I hate tracking"_s << u"dnt"_s << true << false << true;
    QTest::addRow("en: turn off do not track") << u"turn off do not track"_s << u"dnt"_s << true << true << false;
    QTest::addRow("en: turn on clean links") << u"turn on clean links"_s << u"clean"_s << true << false << true;
    QTest::addRow("en: turn off clean links") << u"turn off clean links"_s << u"clean"_s << true << true << false;
    QTest::addRow("en: enable https only") << u"enable https only"_s << u"https"_s << true << false << true;
    // The off-word is about the ads and not about the blocker, so blocking goes on. Compare "turn
    // off ad block" in the case above, which asks to lower it.
    QTest::addRow("en: turn off ads") << u"turn off ads"_s << u"adblock"_s << false << false << true;
    // The other way round: an on-word about ads lowers the protection and therefore has to ask.
    QTest::addRow("en: show ads") << u"show ads"_s << u"adblock"_s << true << true << false;
    // "stop" and "blocking" have to be read together; "blocking ads" alone would turn the switch
    // on.
    QTest::addRow("en: stop blocking ads") << u"stop blocking ads"_s << u"adblock"_s << true << true << false;
    QTest::addRow("en: turn off clear on exit") << u"turn off clear on exit"_s << u"exit"_s << true << true << false;
    QTest::addRow("en: disable fingerprint protection") << u"disable fingerprint protection"_s << u"fingerprint"_s << true << true
                                                        << false;
    QTest::addRow("de: do not track einschalten") << u"Do Not Track einschalten"_s << u"dnt"_s << false << false << true;
    QTest::addRow("de: do not track ausschalten") << u"Do Not Track ausschalten"_s << u"dnt"_s << true << true << false;
    // The German verb is split, with "ein" at the end of the sentence, so the direction cannot be
    // told from "schalte" alone.
    QTest::addRow("de: schalte den werbeblocker ein") << u"schalte den Werbeblocker ein"_s << u"adblock"_s << false << false << true;
    // "deaktivieren" contains "aktivieren", the on-word of the HTTPS row below, so the off-word
    // must not be read as the on-word inside it.
    QTest::addRow("de: werbeblocker deaktivieren") << u"Werbeblocker deaktivieren"_s << u"adblock"_s << true << true << false;
    QTest::addRow("de: werbung ausblenden") << u"Werbung ausblenden"_s << u"adblock"_s << false << false << true;
    QTest::addRow("de: nur https aktivieren") << u"nur HTTPS aktivieren"_s << u"https"_s << true << false << true;
    QTest::addRow("fr: active do not track") << u"active do not track"_s << u"dnt"_s << false << false << true;
    // The same trap in French: "désactive" ends in "active", which is the on-word of the row
    // above.
    QTest::addRow("fr: désactive le bloqueur de pub") << u"désactive le bloqueur de pub"_s << u"adblock"_s << true << true << false;
    QTest::addRow("fr: désactive les liens propres") << u"désactive les liens propres"_s << u"clean"_s << true << true << false;
    QTest::addRow("fr: active https uniquement") << u"active https uniquement"_s << u"https"_s << true << false << true;
    QTest::addRow("es: activa do not track") << u"activa do not track"_s << u"dnt"_s << false << false << true;
    QTest::addRow("es: desactiva el bloqueador de anuncios") << u"desactiva el bloqueador de anuncios"_s << u"adblock"_s << true
                                                             << true << false;
    // "Remove the ads" turns blocking on, although the verb removes something.
    QTest::addRow("es: quita los anuncios") << u"quita los anuncios"_s << u"adblock"_s << false << false << true;
    QTest::addRow("es: desactiva la protección de huellas digitales") << u"desactiva la protección de huellas digitales"_s
                                                                      << u"fingerprint"_s << true << true << false;
    QTest::addRow("zh: 开启请勿跟踪") << u"开启请勿跟踪"_s << u"dnt"_s << false << false << true;
    QTest::addRow("zh: 关闭请勿跟踪") << u"关闭请勿跟踪"_s << u"dnt"_s << true << true << false;
    QTest::addRow("zh: 关闭广告拦截") << u"关闭广告拦截"_s << u"adblock"_s << true << true << false;
    // This is the start of the sentence in the row above with the opposite meaning: without the
    // word for blocking at the end, it is the ads that are turned off. The longer phrase has to be
    // recognised first.
    QTest::addRow("zh: 关闭广告") << u"关闭广告"_s << u"adblock"_s << false << false << true;
    QTest::addRow("zh: 开启仅限 HTTPS") << u"开启仅限 HTTPS"_s << u"https"_s << false << false << true;
    QTest::addRow("zh: 关闭干净链接") << u"关闭干净链接"_s << u"clean"_s << true << true << false;
}

void OsselIntentDispatcherTest::protectionSentences()
{
    QFETCH(QString, sentence);
    QFETCH(QString, which);
    QFETCH(bool, before);
    QFETCH(bool, asks);
    QFETCH(bool, after);
    auto &prefs = settings::BrowserPrefs::instance();
    using settings::BrowserPrefs;
    // Stands in for the clean-links store, which the dispatcher reaches only through the two
    // callbacks set below.
    bool cleanLinks = before;
    // Only the switch named by the row gets the starting value; the others are off, so a sentence
    // that is matched to the wrong switch leaves this one as it was.
    navigation::NavigationPrefs::instance().setAdBlock(which == u"adblock"_s && before);
    prefs.set(BrowserPrefs::Setting::AdBlockEnabled, which == u"adblock"_s && before);
    prefs.set(BrowserPrefs::Setting::HttpsOnly, which == u"https"_s && before);
    prefs.set(BrowserPrefs::Setting::DoNotTrack, which == u"dnt"_s && before);
    prefs.set(BrowserPrefs::Setting::ClearOnExit, which == u"exit"_s && before);
    m_browserSettings.setFingerprintBlock(which == u"fingerprint"_s && before);
    const auto state = [&] {
        // Writing only one of the two stores when turning off would leave this at true.
        if (which == u"adblock"_s)
            return navigation::NavigationPrefs::instance().adBlockEnabled() || prefs.adBlockEnabled();
        if (which == u"https"_s)
            return prefs.value(BrowserPrefs::Setting::HttpsOnly).toBool();
        if (which == u"dnt"_s)
            return prefs.value(BrowserPrefs::Setting::DoNotTrack).toBool();
        if (which == u"exit"_s)
            return prefs.value(BrowserPrefs::Setting::ClearOnExit).toBool();
        if (which == u"clean"_s)
            return cleanLinks;
        // The name left over is "fingerprint"; a new name in the table needs its own branch above
        // or it would be read as this switch.
        return testsupport::awaitTask(m_browserSettings.load()).fingerprintBlock;
    };
    DispatcherServices s = services();
    s.cleanLinksEnabled = [&cleanLinks] { return cleanLinks; };
    s.setCleanLinksEnabled = [&cleanLinks](bool on) { cleanLinks = on; };
    OsselAssistantService service;
    service.setDispatcher(std::make_unique<OsselIntentDispatcherImpl>(s, m_browserSettings));
    testsupport::awaitTask(service.ask(sentence, english));
    // Copied, since the message list it comes from is a temporary and more messages follow.
    const std::optional<OsselIntentResult> reply = service.messages().last().result;
    // A sentence that was not taken as a command would have a plain text reply without a result;
    // the text is printed to show what it was taken for.
    QVERIFY2(reply, qPrintable(service.messages().last().text));
    QCOMPARE(reply->awaitsConfirmation(), asks);
    if (asks) {
        // Nothing changes before the user's word, nor when the user says no.
        QCOMPARE(state(), before);
        testsupport::awaitTask(service.resolveConfirmation(service.messageCount() - 1, false));
        QCOMPARE(state(), before);
        // Said a second time, because the cancel has used up the first confirmation.
        testsupport::awaitTask(service.ask(sentence, english));
        testsupport::awaitTask(service.resolveConfirmation(service.messageCount() - 1, true));
    }
    // A reply that did not ask has already run, so the switch is read without any further step.
    QCOMPARE(state(), after);
}

// Runs the cases with a core application and its event loop but no window system. The include
// below brings in the generated meta-object code, which a Q_OBJECT class defined in a source file
// needs in that same file.
QTEST_GUILESS_MAIN(OsselIntentDispatcherTest)
#include "osselintentdispatchertest.moc"
