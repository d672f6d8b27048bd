/*
 * Wires the assistant to the rest of the program. The install function builds the shared helpers
 * and returns them in StartupHooks; installIntentDispatcher later turns those hooks into a table
 * of callbacks that the dispatcher acts through. A main navigation plugs its own actions into the
 * hooks' bridge separately, so many callbacks look up their target when they run and fall back to
 * a no-op or a fixed answer if it is absent. The table also holds plain pointers into the hooks,
 * so the hooks must stay alive for as long as the dispatcher uses it.
 */
#include "assistant/install.h"

#include "assistant/assistantviews.h"
#include "assistant/logging.h"
#include "assistant/osselassistantservice.h"
#include "assistant/osselbrainservice.h"
#include "assistant/osseldiagnosticsservice.h"
#include "assistant/osselintentdispatcher.h"
#include "assistant/osselmcprouting.h"
#include "assistant/osselmcpservice.h"
#include "assistant/osselpagecontext.h"
#include "assistant/osselvoiceinput.h"
#include "assistant/osselvoiceservice.h"
#include "desktop/translatesheetstate.h"
#include "downloadsui/linkstorageservice.h"
#include "downloadsui/storagemanagerpagestate.h"
#include "i18n/applocale.h"
#include "assistant/osselhostbridge.h"
#include "navigation/browsersession.h"
#include "navigation/mainnavcontrollerstate.h"
#include "platform/clipboard.h"
#include "settings/neighbours.h"
#include "platform/appnavigator.h"
#include "uikit/qmltables.h"
#include "uikit/sharedholders.h"
#include "uikit/themecolorservice.h"
#include "uikit/themenotifier.h"
#include "uikit/themepalette.h"

using namespace Qt::StringLiterals;

namespace corvane::assistant {

namespace {

// Shared by registerScreenHost and the dispatcher's showPage, which must agree on it: a page is
// shown by pushing this route, not the page's own URL.
const QString kScreenRoute = u"/ossel-screen"_s;

// The settings card's switch is the assistant's own.
class AssistantSwitchImpl : public settings::AssistantSwitch {
public:
    AssistantSwitchImpl()
    {
        // Passing this as the context object ends the connection together with the switch, so the
        // lambda cannot run on a destroyed one.
        connect(&OsselAssistantService::instance(), &OsselAssistantService::changed, this, [this] {
            if (std::exchange(m_last, OsselAssistantService::instance().enabled()) != m_last)
                emit changed();
        });
    }
    bool enabled() const override { return OsselAssistantService::instance().enabled(); }
    void setEnabled(bool enabled) override { OsselAssistantService::instance().setEnabled(enabled); }

private:
    bool m_last = OsselAssistantService::instance().enabled();
};

// The settings' ways into the assistant's own screens.
class AssistantScreens : public settings::NeighbourScreens {
public:
    // Finishes as soon as the page is pushed, without waiting for it to close, so the answer is an
    // empty QVariant in each case. A screen other than the two handled here opens nothing.
    QCoro::Task<QVariant> open(Screen screen) override
    {
        if (screen == Screen::McpServers) {
            platform::AppNavigator::instance().push(QUrl(u"qrc:/Corvane/Assistant/qml/McpServersSettingsPage.qml"_s));
            co_return QVariant();
        }
        if (screen == Screen::AssistantDiagnostics) {
            platform::AppNavigator::instance().push(QUrl(u"qrc:/Corvane/Assistant/qml/OsselDiagnosticsPage.qml"_s));
            co_return QVariant();
        }
        co_return QVariant();
    }
};

// Evaluated afresh on each call, so a language change shows in the next context. Callers must cope
// with nullopt, which they get until the bootstrap state exists.
OptionalContext appContext()
{
    // The screens exist once the bootstrap state is up; their language is the app's.
    if (!uikit::SharedHolders::instance().bootstrap())
        return std::nullopt;
    return OsselContext{i18n::currentLocale()};
}

using NavPointer = QPointer<navigation::MainNavControllerState>;

// A free function rather than a coroutine lambda: the pointer and both strings are copied into the
// coroutine's own frame and do not depend on the closure that started it. A navigation that is
// gone or not mounted answers "unavailable" instead of failing.
QCoro::Task<QString> addBookmarkOn(NavPointer nav, QString url, QString title)
{
    co_return nav && nav->mounted() ? nav->addBookmark(url, title) : u"unavailable"_s;
}

// Needs only that the navigation object still exists; unlike the actions wrapped by
// attachHostBridge, it does not ask whether it is mounted.
QCoro::Task<> closeAllTabsOn(NavPointer nav)
{
    if (nav)
        nav->closeAllTabs();
    co_return;
}

// Takes the callback by value so that it survives in the coroutine frame while listening is
// suspended; a reference could dangle by the time the text arrives. An empty callback is allowed
// and drops the text.
QCoro::Task<> listenAndHandOn(std::function<void(const QString &)> done)
{
    const QString heard = co_await OsselVoiceInput::listen();
    if (done)
        done(heard);
}

} // namespace

// The returned task is dropped on purpose: a QCoro task carries on without its handle. The caller
// gets control back while listening goes on and cannot cancel it, so whatever the callback
// captures must still be valid when it is called.
void listenForSearch(std::function<void(const QString &)> done) { listenAndHandOn(std::move(done)); }

void installIntentDispatcher(const StartupHooks &startup, webview::BrowserSettingsService &browserSettings)
{
    OsselAssistantService::instance().setDispatcher(std::make_unique<OsselIntentDispatcherImpl>(dispatcherServices(startup), browserSettings));
}

// Fills the table by copying the hooks' functions and taking raw pointers to the bridge and the
// answers. The settings' neighbours are looked up inside the callbacks, so one that is registered
// or replaced after this call is still found.
DispatcherServices dispatcherServices(const StartupHooks &startup)
{
    DispatcherServices s;
    s.context = appContext;
    s.showPage = [](const QUrl &page, const QVariantMap &properties) {
        return platform::AppNavigator::instance().pushRoute(kScreenRoute, {{u"page"_s, page}, {u"pageProperties"_s, properties}});
    };
    // The empty last argument means nobody receives the page's result; openExtensions is the entry
    // that does use one.
    s.pushPage = [](const QUrl &page, const QVariantMap &properties) {
        return platform::AppNavigator::instance().pushForResult(page, properties, {});
    };
    s.pushRoute = [](const QString &route, const QVariantMap &arguments) {
        return platform::AppNavigator::instance().pushRoute(route, arguments);
    };
    s.openExtensions = [] {
        // As from the settings: an address the page asks for opens in a tab of the browser.
        return platform::AppNavigator::instance().pushForResult(
            QUrl(u"qrc:/Corvane/Chrome/qml/ExtensionsPage.qml"_s), {{u"closesItself"_s, true}}, [](const QVariant &result) {
                // A page closed without an address gives an empty string, which matches none of
                // the prefixes, so no tab opens. Other schemes are ignored as well.
                const QString address = result.toString();
                if (address.startsWith(u"http://"_s) || address.startsWith(u"https://"_s) || address.startsWith(u"file://"_s))
                    navigation::BrowserSession::instance().openInNewTab(address);
            });
    };
    s.openInBrowser = [](const QString &url) { navigation::BrowserSession::instance().openInNewTab(url); };
    // The number is cast unchecked, so callers must pass a value that ThemeMode defines. Without a
    // theme notifier the request is dropped.
    s.setThemeMode = [](int mode) {
        if (uikit::ThemeNotifier *theme = uikit::SharedHolders::instance().theme())
            theme->setThemeMode(uikit::ThemeMode(mode));
    };
    // Answers the selected palette's labelKey, not the id that was passed in, so the caller can
    // name what was really chosen.
    s.selectPalette = [](const QString &id) {
        const uikit::ThemePalette palette = uikit::ThemePalettes::byId(id);
        uikit::ThemeColorService::instance().select(palette);
        return palette.labelKey;
    };
    s.copyText = startup.copyText;
    s.shareLink = [](QString url) -> QCoro::Task<> {
        if (settings::ShareActions *share = settings::SettingsNeighbours::current().share)
            co_await share->shareText(url, QString(), QRectF());
    };
    s.saveToReadingList = startup.saveToReadingList;
    s.clearBrowsingData = startup.clearBrowsingData;
    s.hostBridge = startup.hostBridge.get();
    s.showTranslateSheet = startup.showTranslateSheet;
    // Three answers: nullopt when there is no quick downloader, true when this call switched the
    // button on, false when it was on already. The state is read before the set, or the answer
    // would be lost: with the button off, wasOff is true, the button goes on, and a second call
    // answers false.
    s.unlockHome = []() -> std::optional<bool> {
        settings::QuickDownloaderSwitches *quick = settings::SettingsNeighbours::current().quickDownloader;
        if (!quick)
            return std::nullopt;
        const bool wasOff = !quick->floatingButton();
        quick->setFloatingButtonEnabled(true); // also unlocks the quick-download tile
        return wasOff;
    };
    // Without a gate the answer is false, so an action that depends on it is refused rather than
    // let through unasked.
    s.authenticate = [](QString reason) -> QCoro::Task<bool> {
        settings::SensitiveCheck *gate = settings::SettingsNeighbours::current().sensitiveCheck;
        if (!gate)
            co_return false;
        co_return co_await gate->authenticate(reason);
    };
    // Counts as on when there are no share actions. Setting it is a no-op in that case, so it
    // still reads true after being set to false.
    s.cleanLinksEnabled = [] {
        settings::ShareActions *share = settings::SettingsNeighbours::current().share;
        return share ? share->isCleanLinksEnabled() : true;
    };
    s.setCleanLinksEnabled = [](bool on) {
        if (settings::ShareActions *share = settings::SettingsNeighbours::current().share)
            share->setCleanLinksEnabled(on);
    };
    // Not an owning pointer, unlike the tool-server client below: the hooks' shared_ptr has to
    // keep the object alive.
    s.answers = startup.answers.get();
    s.speak = [](QString text, OptionalContext context) { return OsselVoiceService::instance().speak(text, context); };
    s.stopSpeaking = [] { OsselVoiceService::instance().stop(); };
    // The dispatcher's calls keep install's tool-server client alive for as long as they are held.
    const std::shared_ptr<OsselMcpService> mcp = startup.mcp;
    // Without a client these three entries are left unset, so whoever calls them has to test them
    // first.
    if (mcp) {
        s.listMcpTools = [mcp](OptionalContext context) { return OsselMcpRouting::listMcpTools(*mcp, context); };
        s.callMcpTool = [mcp](QString prompt, QString server, QString tool, OptionalContext context) {
            return OsselMcpRouting::callMcpTool(*mcp, prompt, server, tool, context);
        };
        s.tryFreeformTool = [mcp](QString prompt, OptionalContext context) { return OsselMcpRouting::tryFreeformTool(*mcp, prompt, context); };
    }
    return s;
}

void registerScreenHost()
{
    platform::AppNavigator::instance().registerRoute(kScreenRoute, QUrl(u"qrc:/Corvane/Assistant/qml/OsselScreenHost.qml"_s));
}

// Callable again for each new navigation. The callbacks hold a QPointer, which turns null when the
// navigation is destroyed, so a bridge that is still attached never reaches a dead object.
void attachHostBridge(OsselHostBridge &bridge, navigation::MainNavControllerState *state)
{
    const NavPointer nav(state);
    // Each action finds the screen gone as a no-op that still ran.
    const auto when = [nav](auto action) {
        // The check runs when the action is called, not when it is attached. For example, if the
        // navigation is destroyed after attaching and showHistory is then called, nav is null and
        // the sheet is never requested.
        return [nav, action] {
            if (nav && nav->mounted())
                action(nav.data());
        };
    };
    OsselHostBridge::Callbacks callbacks;
    callbacks.showHistory = when([](navigation::MainNavControllerState *n) { n->showHistorySheet(); });
    callbacks.showBookmarks = when([](navigation::MainNavControllerState *n) { n->showBookmarksSheet(); });
    callbacks.newTab = when([](navigation::MainNavControllerState *n) { n->goHome(); });
    callbacks.goHome = when([](navigation::MainNavControllerState *n) { n->goHome(); });
    callbacks.newPrivateTab = when([](navigation::MainNavControllerState *n) { n->openPrivateTab(); });
    callbacks.openBrowser = when([](navigation::MainNavControllerState *n) { n->openBrowserOnCurrentTab(); });
    callbacks.closeAllTabs = [nav] { return closeAllTabsOn(nav); };
    callbacks.addBookmark = [nav](QString url, QString title) { return addBookmarkOn(nav, url, title); };
    // The raw state goes along as the identity that detachHostBridge later passes to detachFrom;
    // the callbacks themselves use the guarded pointer.
    bridge.attach(std::move(callbacks), state);
}

void detachHostBridge(OsselHostBridge &bridge, navigation::MainNavControllerState *state) { bridge.detachFrom(state); }

void openChatSheet() { OsselAssistantService::instance().requestChatSheet(); }

void attachViews(QQmlEngine &engine, AssistantViews views) { uikit::attachTable(engine, std::move(views)); }

// Dereferences both pointers, so it needs hooks that came from install; default-made ones hold
// null. The result is only references and keeps neither service alive.
AssistantViews viewsOf(const StartupHooks &startup) { return {.diagnostics = *startup.diagnostics, .mcp = *startup.mcp}; }

// The lambdas stored in the hooks capture storage, links, clipboard and translateSheets by
// reference, so these must outlive every copy of the hooks and of the dispatcher's table.
StartupHooks install(const downloadsui::StorageCleaner &storage, downloadsui::LinkStorageService &links, platform::Clipboard &clipboard,
                     platform::HttpClient &http, platform::SecureStore &secrets, desktop::TranslateSheetHost &translateSheets)
{
    auto &service = OsselAssistantService::instance();
    service.setContextSource(appContext);
    service.setSpeaker([](QString text, OptionalContext context) { return OsselVoiceService::instance().speak(text, context); });
    // Done before the hooks are handed out, so the route is known by the time a dispatcher built
    // from them can push a page.
    registerScreenHost();

    StartupHooks startup;
    startup.assistant = &service;
    startup.pageContext = &OsselPageContext::instance();
    startup.answers = std::make_shared<OsselBrainService>(http);
    startup.mcp = std::make_shared<OsselMcpService>(http, secrets);
    // Must follow the line that makes mcp, which is dereferenced here. StartupHooks also declares
    // mcp before diagnostics, so diagnostics is released first when the hooks are destroyed.
    startup.diagnostics = std::make_shared<OsselDiagnosticsService>(http, *startup.mcp);
    startup.diagnostics->copyInto(clipboard);
    OsselPageContext::followBrowserPages();

    startup.floatingLauncher = QUrl(u"qrc:/Corvane/Assistant/qml/OsselFloatingHost.qml"_s);
    // Clears just these three categories, one after another, and never suspends, so the work is
    // done by the time the caller gets the task back. A category added to the cleaner is not
    // cleared here until it is listed.
    startup.clearBrowsingData = [&storage]() -> QCoro::Task<> {
        using Category = downloadsui::StorageCleaner::Category;
        for (const Category category : {Category::History, Category::Cache, Category::Cookies})
            storage.clearCategory(category);
        co_return;
    };
    startup.saveToReadingList = [&links](QString url, QString title) -> QCoro::Task<> {
        co_await links.add(std::move(url), std::move(title));
    };
    startup.copyText = [&clipboard](const QString &text) { clipboard.setText(text); };
    startup.hostBridge = std::make_shared<OsselHostBridge>();
    startup.showTranslateSheet = [&translateSheets](webview::IWebViewController *controller) { return translateSheets.show(controller); };
    return startup;
}

settings::AssistantSwitch &settingsSwitch()
{
    // Made on the first call and shared from then on, so its connection to the assistant service
    // is set up once however often the settings ask for it.
    static AssistantSwitchImpl assistantSwitch;
    return assistantSwitch;
}

settings::NeighbourScreens &settingsScreens()
{
    static AssistantScreens screens;
    return screens;
}

} // namespace corvane::assistant
