/*
 * Runs the start screen: it wires the helper objects together, listens to the tab store, browser
 * session, lifecycle and shortcut services, and turns what happens into signals the view answers
 * with pages and sheets. The constructor only builds the helpers; initState() makes the
 * connections, loads the stored values and then passes on page requests that came earlier.
 * dispose() clears m_mounted, a flag the helpers read through a hook, and gives up the session and
 * the host bridge. Calls into other parts of the program go through one process-wide neighbours
 * table, which may be absent and is looked up at each use.
 */
#include "navigation/mainnavcontrollerstate.h"

#include "home/tasks.h"
#include "navigation/browsersession.h"
#include "navigation/navigationprefs.h"
#include "navigation/shortcutservice.h"
#include "navigation/tabmanagementservice.h"
#include "platform/clock.h"
#include "platform/desktoplayers.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "uikit/qmltables.h"

#include <QTimer>

namespace corvane::navigation {

namespace {

std::optional<MainNavNeighbours> g_neighbours;
// Becomes null by itself when the screen it points to is deleted.
QPointer<MainNavControllerState> g_active;

} // namespace

const MainNavNeighbours *MainNavNeighbours::installed() { return g_neighbours ? &*g_neighbours : nullptr; }

void MainNavNeighbours::install(MainNavNeighbours neighbours)
{
    // The table holds a reference member and so cannot be assigned; the old one is destroyed and
    // the new one built in its place. Callers fetch the table through installed() when they need
    // it instead of keeping the pointer.
    g_neighbours.reset();
    g_neighbours.emplace(std::move(neighbours));
}

void MainNavNeighbours::uninstall() { g_neighbours.reset(); }

MainNavControllerState *MainNavControllerState::active() { return g_active.data(); }

MainNavControllerState::MainNavControllerState(QObject *parent)
    : MainNavControllerState(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, parent)
{
}

MainNavControllerState::MainNavControllerState(platform::PrefsStore *store, TabManagementService *tabs, BrowserSession *session,
                                               platform::Lifecycle *lifecycle, platform::HttpClient *http, platform::Clipboard *clipboard, CustomEngineStore *engines, ShortcutService *shortcuts, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_lifecycle(lifecycle)
    , m_tabs(tabs)
    , m_session(session)
    , m_shortcuts(shortcuts)
{
    // The helpers get functions, not values, so the store and the mounted flag are read at the
    // moment of use.
    const auto storeHook = [this]() -> platform::PrefsStore & { return this->store(); };
    const auto mountedHook = [this] { return m_mounted; };
    m_tiles = new HomeShortcuts({storeHook, mountedHook}, this);
    m_lists = new StartLists({storeHook, mountedHook}, this);
    // The clipboard memory is asked for through the table each time, so a table installed after
    // this constructor is still found.
    m_pill = new ClipboardPill(
        {[] { return MainNavNeighbours::installed() ? &MainNavNeighbours::installed()->clipboard : nullptr; },
         [](const QString &link) {
             if (const MainNavNeighbours *neighbours = MainNavNeighbours::installed())
                 neighbours->offerLink(link);
         },
         mountedHook, [this, clipboard]() -> platform::Clipboard & { return clipboard ? *clipboard : uikit::tableOf<platform::DesktopLayers>(*this).clipboard; }},
        this);
    // Needs m_lists and m_tiles, which it takes by reference, so both must be built before it. The
    // http client and the engine store are looked up when first wanted, not here.
    m_search = new StartSearch(*m_lists, *m_tiles,
                               {storeHook, mountedHook, [this](const QString &url) { openBrowser(url); }, [this](const QString &url) { openMediaSaver(url); },
                                [this, http]() -> platform::HttpClient & { return http ? *http : uikit::tableOf<platform::DesktopLayers>(*this).http; }, [this, engines]() -> CustomEngineStore & { return engines ? *engines : uikit::tableOf<StartPageStores>(*this).engines; }},
                               this);
    m_jump = new HomePageJump(mountedHook, this);
    connect(m_jump, &HomePageJump::jumpRequested, this, &MainNavControllerState::mainHomeJumpRequested);
}

MainNavControllerState::~MainNavControllerState()
{
    // Does nothing if dispose() already ran. The helpers are children of this object and are
    // deleted after this body, so dispose() can still use them.
    dispose();
}

platform::PrefsStore &MainNavControllerState::store() const
{
    return m_store ? *m_store : platform::PrefsStore::instance();
}

TabManagementService &MainNavControllerState::tabStore() const
{
    return m_tabs ? *m_tabs : TabManagementService::instance();
}

BrowserSession &MainNavControllerState::session() const
{
    return m_session ? *m_session : BrowserSession::instance();
}

// Meant to run once per object: a second run would connect each handler again, and one tab update
// would then be handled twice.
void MainNavControllerState::initState()
{
    m_search->follow();
    m_lists->follow();
    tabStore().initialize();
    // Counted by hand here because the connection to tabUpdated is made only afterwards.
    updateTabCount();
    connect(&tabStore(), &TabManagementService::tabUpdated, this, [this] {
        if (m_mounted)
            updateTabCount();
    });
    BrowserSession &session = this->session();
    connect(&session, &BrowserSession::browserRequested, this, [this](const QString &url, bool isPrivate, bool asNewTab) {
        if (m_mounted)
            emit browserRequested(url, isPrivate, asNewTab);
    });
    // A shortcut added from another screen shows at once.
    connect(m_shortcuts ? m_shortcuts : &uikit::tableOf<StartPageStores>(*this).shortcuts, &ShortcutService::shortcutAdded, this, [this] {
        if (m_mounted)
            m_tiles->load();
    });
    // The clipboard, 600 ms after the start and 400 ms after each return to the front (with the
    // stored state reloaded).
    QPointer<MainNavControllerState> self(this);
    // The check may come due after the screen was disposed or deleted; m_mounted covers the first
    // case and the QPointer the second.
    platform::Clock::instance().singleShot(clipboardCheckAtStartMs, this, [self] {
        if (self && self->m_mounted)
            self->m_pill->check();
    });
    // The chosen object is kept so that dispose() disconnects from the same one that is connected
    // here.
    m_lifecycle = m_lifecycle ? m_lifecycle.get() : &uikit::tableOf<platform::DesktopLayers>(*this).lifecycle;
    connect(m_lifecycle, &platform::Lifecycle::resumed, this, [this] {
        if (!m_mounted)
            return;
        loadPrefs();
        QPointer<MainNavControllerState> self(this);
        // Each return schedules its own check, so two quick returns lead to two checks.
        platform::Clock::instance().singleShot(clipboardCheckOnResumeMs, this, [self] {
            if (self && self->m_mounted)
                self->m_pill->check();
        });
    });
    // Set here and not in the constructor, so a screen that was built but never started is not
    // reported by active(). A screen started later takes the place over.
    g_active = this;
    if (const MainNavNeighbours *neighbours = MainNavNeighbours::installed()) {
        neighbours->attachHostBridge(this);
        neighbours->followHomeRequests(this, [this] { onHomeRequestsChanged(); });
    }
    // Asked once directly, after the subscription: requests counted before it would otherwise wait
    // for the next change. The remembered count keeps the same request from being acted on twice.
    onHomeRequestsChanged();
    loadPrefs();
    // Tells dispose() that there is a navigator and a host bridge to detach.
    m_attached = true;
    // What was asked before the start screen existed (an address given at launch) opens now.
    const auto pending = session.attachNavigator();
    for (const BrowserSession::PageRequest &request : pending)
        emit browserRequested(request.url, request.isPrivate, request.asNewTab);
}

void MainNavControllerState::dispose()
{
    if (!m_mounted)
        return;
    // Cleared before the clean-up, so whatever the steps below set off already finds the screen
    // unmounted, and a second dispose() returns at the top.
    m_mounted = false;
    // Another screen may have started since; its registration must stay.
    if (g_active == this)
        g_active = nullptr;
    m_pill->stop();
    m_search->stop();
    m_jump->stop();
    // Null when the lifecycle object died first, or when none was given and initState() never ran.
    if (m_lifecycle)
        disconnect(m_lifecycle, nullptr, this, nullptr);
    // Drops every connection from the preferences to the lists helper, whichever signal it was
    // made for.
    disconnect(&NavigationPrefs::instance(), nullptr, m_lists, nullptr);
    // Without initState() nothing was attached, so there is nothing to detach.
    if (m_attached) {
        session().detachNavigator();
        if (const MainNavNeighbours *neighbours = MainNavNeighbours::installed())
            neighbours->detachHostBridge(this);
    }
    emit mountedChanged();
}

// Acts only on a count higher than the last one seen. With 2 seen and 3 reported, one jump follows
// and 3 is remembered; another call with 3 does nothing. A rise from 0 to 3 also makes a single
// jump.
void MainNavControllerState::onHomeRequestsChanged()
{
    const MainNavNeighbours *neighbours = MainNavNeighbours::installed();
    if (!m_mounted || !neighbours)
        return;
    const int count = neighbours->homeRequestCount();
    if (count <= m_homeRequestsSeen)
        return;
    m_homeRequestsSeen = count;
    jumpToMainHomeSoon();
}

void MainNavControllerState::setPageView(QObject *view)
{
    if (m_jump->setView(view))
        emit pageViewChanged();
}

void MainNavControllerState::updateTabCount()
{
    const int count = tabStore().count();
    if (m_tabCount == count)
        return;
    m_tabCount = count;
    emit tabCountChanged();
}

void MainNavControllerState::showMoreSheet()
{
    if (m_mounted)
        emit moreSheetRequested();
}

void MainNavControllerState::showTabsSheet()
{
    if (m_mounted)
        emit tabsSheetRequested();
}

void MainNavControllerState::tabsSheetClosed(bool privateTab, bool openSettings, int tabIndex)
{
    if (!m_mounted)
        return;
    // The settings win over a private tab, and a private tab over an index, should more than one
    // be given.
    if (openSettings) {
        emit settingsPageRequested();
        return;
    }
    if (privateTab) {
        openPrivateTab();
        return;
    }
    const QList<TabRecord> tabs = tabStore().tabs();
    // The index comes from the view and is checked against the tabs stored now: with three tabs, 0
    // to 2 open a page, while -1 or 3 only refresh the count.
    if (tabIndex >= 0 && tabIndex < tabs.size()) {
        openBrowser(tabs.at(tabIndex).url);
        return;
    }
    updateTabCount();
}

void MainNavControllerState::showAddShortcutSheet()
{
    if (m_mounted)
        emit addShortcutSheetRequested();
}

void MainNavControllerState::showAppsSheet()
{
    if (!m_mounted)
        return;
    // A shortcut another screen stored meanwhile shows from here on.
    m_tiles->load();
    emit appsSheetRequested();
}

void MainNavControllerState::loadPrefs()
{
    m_tiles->load();
    m_lists->load();
}

void MainNavControllerState::openBrowser(const QString &url)
{
    if (!m_mounted)
        return;
    // Compared as a whole and case-sensitively; any other spelling goes on as an ordinary browser
    // request.
    if (url == QLatin1StringView("corvane://extension-store")) {
        emit extensionStoreRequested();
        return;
    }
    emit browserRequested(url, false, false);
}

void MainNavControllerState::handleNavUrl(const QString &url)
{
    if (url == QLatin1StringView("corvane://extension-store"))
        emit extensionStoreRequested();
    else if (url == QLatin1StringView("corvane://history"))
        showHistorySheet();
    else if (url == QLatin1StringView("corvane://bookmarks"))
        showBookmarksSheet();
    else if (url == QLatin1StringView("corvane://account"))
        emit accountSheetRequested();
    else
        openBrowser(url);
}

// The flag is also the latch that allows one launch per swipe: launchBrowserFromSwipe() sets it
// and browserClosed() releases it.
void MainNavControllerState::setLaunching(bool launching)
{
    if (m_launching == launching)
        return;
    m_launching = launching;
    emit launchingBrowserChanged();
}

void MainNavControllerState::pagePositionChanged(double position, bool settling)
{
    if (m_launching || !m_mounted)
        return;
    // At 1.95 the browser launches in either case. At 1.7 it launches only while the page is
    // settling, so a finger still holding it there can turn back; at 1.4 nothing happens.
    if (position >= 1.92 || (settling && position >= 1.5))
        launchBrowserFromSwipe();
}

void MainNavControllerState::launchBrowserFromSwipe()
{
    if (m_launching || !m_mounted)
        return;
    // Set before the delayed part, so position changes that arrive in between are turned away by
    // the guards.
    setLaunching(true);
    // After the frame in which the swipe ended, so the view can settle back on the start page.
    QTimer::singleShot(0, this, [this] {
        // Disposed while waiting: the latch is released, since no browser page will open and
        // report its closing.
        if (!m_mounted) {
            setLaunching(false);
            return;
        }
        // The page view is sent back first, then the browser page is asked for. The address is
        // worked out now, so a tab change since the swipe counts.
        emit startPageRequested();
        emit browserRequested(currentTabOrHomeUrl(), false, false);
    });
}

void MainNavControllerState::openAudioLibrary()
{
    if (const MainNavNeighbours *neighbours = MainNavNeighbours::installed())
        neighbours->openAudioLibrary();
}

void MainNavControllerState::openMediaSaver(const QString &url)
{
    if (const MainNavNeighbours *neighbours = MainNavNeighbours::installed())
        neighbours->openMediaSaver(url);
}

void MainNavControllerState::confirmFullExit()
{
    if (m_mounted)
        emit quitDialogRequested();
}

void MainNavControllerState::quitAnswered(bool quit)
{
    if (!quit)
        return;
    if (const MainNavNeighbours *neighbours = MainNavNeighbours::installed())
        neighbours->exitApp();
}

void MainNavControllerState::checkDefaultBrowser()
{
    const MainNavNeighbours *neighbours = MainNavNeighbours::installed();
    if (!neighbours)
        return;
    // Copied out of the table, which may be replaced or removed while the coroutine waits.
    std::function<QCoro::Task<bool>()> ask = neighbours->isDefaultBrowser.function();
    QPointer<MainNavControllerState> self(this);
    // The lambda captures nothing and takes its values as parameters. Parameters live in the
    // coroutine's frame, while captures would be gone with the temporary lambda after the first
    // suspension.
    home::detach([](QPointer<MainNavControllerState> self, std::function<QCoro::Task<bool>()> ask) -> QCoro::Task<> {
        const bool isDefault = co_await ask();
        // The screen may have been deleted or disposed while the answer was awaited.
        if (!self || !self->m_mounted)
            co_return;
        const int answer = isDefault ? 1 : 0;
        // The value starts at -1, so the first answer signals whether it is yes or no; later ones
        // do so only when they differ.
        if (self->m_isDefaultBrowser != answer) {
            self->m_isDefaultBrowser = answer;
            emit self->isDefaultBrowserChanged();
        }
    }(self, ask),
                 "asking for the default browser");
}

void MainNavControllerState::requestDefaultBrowser()
{
    const MainNavNeighbours *neighbours = MainNavNeighbours::installed();
    if (!neighbours)
        return;
    std::function<QCoro::Task<>()> request = neighbours->requestDefaultBrowser.function();
    QPointer<MainNavControllerState> self(this);
    home::detach([](QPointer<MainNavControllerState> self, std::function<QCoro::Task<>()> request) -> QCoro::Task<> {
        // The request returns no result, so the outcome is learned by asking the system again
        // afterwards.
        co_await request();
        // The system takes a moment to report the new default.
        platform::Clock::instance().singleShot(700, self, [self] {
            if (self)
                self->checkDefaultBrowser();
        });
    }(self, request),
                 "asking to become the default browser");
}

QString MainNavControllerState::currentTabOrHomeUrl() const
{
    const TabManagementService &tabs = tabStore();
    // The current address is read only when there is at least one tab.
    return tabs.count() == 0 ? settings::BrowserPrefs::instance().searchEngine().homeUrl() : tabs.currentUrl();
}

void MainNavControllerState::goHome()
{
    if (m_mounted)
        emit homeRequested();
}

void MainNavControllerState::openPrivateTab()
{
    if (m_mounted)
        emit browserRequested(QStringLiteral("about:blank"), true, false);
}

void MainNavControllerState::closeAllTabs()
{
    // The tabs are closed even on a disposed screen; only the shown count depends on m_mounted.
    tabStore().closeAllTabs();
    if (m_mounted)
        updateTabCount();
}

void MainNavControllerState::openBrowserOnCurrentTab()
{
    if (m_mounted)
        openBrowser(currentTabOrHomeUrl());
}

void MainNavControllerState::browserClosed()
{
    // The stored values may have changed while the browser page was open, so they are read again
    // before the latch is released for the next swipe.
    loadPrefs();
    if (m_mounted)
        setLaunching(false);
}

void MainNavControllerState::showHistorySheet()
{
    if (m_mounted)
        emit historySheetRequested();
}

void MainNavControllerState::showBookmarksSheet()
{
    if (m_mounted)
        emit bookmarksSheetRequested();
}

} // namespace corvane::navigation
