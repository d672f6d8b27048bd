#include "navigation/mainnavcontrollerstate.h"

#include "browser/browsinglibrary.h"
#include "home/tasks.h"
#include "i18n/navigationstrings.h"
#include "navigation/browsersession.h"
#include "navigation/clipboardlinks.h"
#include "navigation/customenginestore.h"
#include "navigation/libraryrecords.h"
#include "navigation/logging.h"
#include "navigation/navigationprefs.h"
#include "navigation/shortcutservice.h"
#include "navigation/tabmanagementservice.h"
#include "platform/clock.h"
#include "platform/lifecycle.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"

#include <QJsonArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QJsonDocument>
#include <QTimer>
#include <QUrl>

#include <exception>

namespace corvane::navigation {

namespace {

std::optional<QVariantList> readList(const platform::PrefsStore &store, const QString &key)
{
    const QString text = store.getString(key).value_or(QStringLiteral("[]"));
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isArray())
        return std::nullopt;
    return doc.array().toVariantList();
}

std::optional<MainNavNeighbours> g_neighbours;
QPointer<MainNavControllerState> g_active;

} // namespace

const MainNavNeighbours *MainNavNeighbours::installed() { return g_neighbours ? &*g_neighbours : nullptr; }

void MainNavNeighbours::install(MainNavNeighbours neighbours)
{
    g_neighbours.reset();
    g_neighbours.emplace(std::move(neighbours));
}

void MainNavNeighbours::uninstall() { g_neighbours.reset(); }

MainNavControllerState *MainNavControllerState::active() { return g_active.data(); }

MainNavControllerState::MainNavControllerState(QObject *parent)
    : MainNavControllerState(nullptr, nullptr, nullptr, parent)
{
}

MainNavControllerState::MainNavControllerState(platform::PrefsStore *store, TabManagementService *tabs,
                                               BrowserSession *session, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_tabs(tabs)
    , m_session(session)
    , m_shortcuts({[this]() -> platform::PrefsStore & { return this->store(); }, [this] { return m_mounted; }})
    , m_pill({[] { return MainNavNeighbours::installed() ? &MainNavNeighbours::installed()->clipboard : nullptr; },
              [](const QString &link) {
                  if (const MainNavNeighbours *neighbours = MainNavNeighbours::installed())
                      neighbours->offerLink(link);
              },
              [this] { return m_mounted; }})
{
    connect(&m_shortcuts, &HomeShortcuts::listChanged, this, &MainNavControllerState::shortcutsChanged);
    connect(&m_shortcuts, &HomeShortcuts::editingChanged, this, &MainNavControllerState::editingShortcutsChanged);
    connect(&m_pill, &ClipboardPill::changed, this, &MainNavControllerState::clipboardPillChanged);
    connect(&m_pill, &ClipboardPill::promptRequested, this, &MainNavControllerState::clipboardPromptRequested);
    connect(&m_pill, &ClipboardPill::linkSheetRequested, this, &MainNavControllerState::linkActionSheetRequested);
}

QString MainNavControllerState::linkSheetLabel(const QString &url) { return ClipboardLinks::sheetLabel(url); }

QString MainNavControllerState::linkSheetAddress(const QString &url) { return ClipboardLinks::shortAddress(url); }

MainNavControllerState::~MainNavControllerState()
{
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

void MainNavControllerState::readAppLanguage()
{
    const QString code = store().getString(QStringLiteral("app_language")).value_or(QString());
    if (code.isEmpty() || !m_mounted)
        return;
    const QString normalized = code.toLower().replace(u'_', u'-');
    if (normalized == m_appLanguageCode)
        return;
    m_appLanguageCode = normalized;
    emit appLanguageCodeChanged();
}

void MainNavControllerState::initState()
{
    CustomEngineStore &engines = CustomEngineStore::instance();
    engines.load();
    readAppLanguage();
    settings::BrowserPrefs &browserPrefs = settings::BrowserPrefs::instance();
    for (auto signal : {&settings::BrowserPrefs::searchEngineIdChanged, &settings::BrowserPrefs::aiEnabledChanged,
                        &settings::BrowserPrefs::aiProviderIdChanged})
        connect(&browserPrefs, signal, this, &MainNavControllerState::engineChanged);
    connect(&engines, &CustomEngineStore::enginesChanged, this, &MainNavControllerState::engineChanged);
    connect(this, &MainNavControllerState::storedStateChanged, this, &MainNavControllerState::mostVisitedChanged);
    connect(this, &MainNavControllerState::shortcutsChanged, this, &MainNavControllerState::mostVisitedChanged);
    connect(this, &MainNavControllerState::editingShortcutsChanged, this, &MainNavControllerState::mostVisitedChanged);
    // Changes made anywhere (a browser page, sync, the sheets) show at once.
    if (const MainNavNeighbours *neighbours = MainNavNeighbours::installed()) {
        connect(&neighbours->library, &browser::BrowsingLibrary::historyChanged, this, [this] { loadLibraryLists(); });
        connect(&neighbours->library, &browser::BrowsingLibrary::bookmarksChanged, this, [this] { loadLibraryLists(); });
    }
    NavigationPrefs &prefs = NavigationPrefs::instance();
    prefs.initialize();
    connect(&prefs, &NavigationPrefs::bottomNavEnabledChanged, this, [this] {
        if (!m_mounted)
            return;
        m_bottomLayout = NavigationPrefs::instance().bottomNavEnabled();
        emit storedStateChanged();
    });
    tabStore().initialize();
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
    connect(&ShortcutService::instance(), &ShortcutService::shortcutAdded, this, [this] {
        if (m_mounted)
            m_shortcuts.load();
    });
    // The clipboard, 600 ms after the start and 400 ms after each return to the front (with the
    // stored state reloaded).
    QPointer<MainNavControllerState> self(this);
    platform::Clock::instance().singleShot(clipboardCheckAtStartMs, this, [self] {
        if (self && self->m_mounted)
            self->checkClipboard();
    });
    connect(&platform::Lifecycle::instance(), &platform::Lifecycle::resumed, this, [this] {
        if (!m_mounted)
            return;
        loadPrefs();
        QPointer<MainNavControllerState> self(this);
        platform::Clock::instance().singleShot(clipboardCheckOnResumeMs, this, [self] {
            if (self && self->m_mounted)
                self->checkClipboard();
        });
    });
    g_active = this;
    if (const MainNavNeighbours *neighbours = MainNavNeighbours::installed()) {
        neighbours->attachHostBridge(this);
        neighbours->followHomeRequests(this, [this] { onHomeRequestsChanged(); });
    }
    onHomeRequestsChanged();
    loadPrefs();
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
    m_mounted = false;
    if (g_active == this)
        g_active = nullptr;
    m_pill.stop();
    m_suggestPause.cancel();
    disconnect(m_homeJumpFrame);
    disconnect(&platform::Lifecycle::instance(), nullptr, this, nullptr);
    disconnect(&NavigationPrefs::instance(), nullptr, this, nullptr);
    if (m_attached) {
        session().detachNavigator();
        if (const MainNavNeighbours *neighbours = MainNavNeighbours::installed())
            neighbours->detachHostBridge(this);
    }
    emit mountedChanged();
}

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
    if (view == m_pageView)
        return;
    if (auto *old = qobject_cast<QQuickItem *>(m_pageView.data()))
        disconnect(old, &QQuickItem::windowChanged, this, nullptr);
    m_pageView = view;
    if (auto *item = qobject_cast<QQuickItem *>(view)) {
        connect(item, &QQuickItem::windowChanged, this, [this] {
            if (m_homeJumpWaiting && !m_homeJumpFrame)
                waitForHomeJumpFrame();
        });
    }
    emit pageViewChanged();
    if (m_homeJumpWaiting && !m_homeJumpFrame)
        waitForHomeJumpFrame();
}

void MainNavControllerState::jumpToMainHomeSoon()
{
    // One waiting step serves every request made meanwhile: they all jump to the same page.
    if (!m_mounted || m_homeJumpWaiting)
        return;
    m_homeJumpWaiting = true;
    waitForHomeJumpFrame();
}

void MainNavControllerState::waitForHomeJumpFrame()
{
    auto *view = qobject_cast<QQuickItem *>(m_pageView.data());
    QQuickWindow *window = view ? view->window() : nullptr;
    // Without a page view in a window there is no frame to wait for: the step runs again once
    // the view is given or enters a window.
    if (!window)
        return;
    // The frame is reported from the render thread: queued, the step runs on this one. Frames
    // queued before the connection went are stale: only this wait's first one counts.
    const int wait = ++m_homeJumpWait;
    m_homeJumpFrame = connect(
        window, &QQuickWindow::frameSwapped, this,
        [this, wait] {
            if (wait == m_homeJumpWait && m_homeJumpWaiting)
                handleHomeJumpFrame();
        },
        Qt::QueuedConnection);
    window->update();
}

void MainNavControllerState::handleHomeJumpFrame()
{
    disconnect(m_homeJumpFrame);
    m_homeJumpFrame = {};
    ++m_homeJumpWait;
    if (!m_mounted) {
        m_homeJumpWaiting = false;
        return;
    }
    auto *view = qobject_cast<QQuickItem *>(m_pageView.data());
    if (!view || !view->window()) {
        waitForHomeJumpFrame();
        return;
    }
    m_homeJumpWaiting = false;
    emit mainHomeJumpRequested();
}

void MainNavControllerState::updateTabCount()
{
    const int count = tabStore().count();
    if (m_tabCount == count)
        return;
    m_tabCount = count;
    emit tabCountChanged();
}

QString MainNavControllerState::safeMainNavText(const QString &key, const QString &fallback)
{
    try {
        const QString text = i18n::MainNavStrings::get(key).trimmed();
        return !text.isEmpty() && text != key ? text : fallback;
    } catch (const std::exception &e) {
        qCWarning(lcNavigation).noquote() << "MainNavStrings missing/bad key" << (QLatin1Char('"') + key + QLatin1Char('"'))
                                          << ':' << e.what();
        return fallback;
    }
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
    if (openSettings) {
        emit settingsPageRequested();
        return;
    }
    if (privateTab) {
        openPrivateTab();
        return;
    }
    const QList<TabRecord> tabs = tabStore().tabs();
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
    m_shortcuts.load();
    emit appsSheetRequested();
}

void MainNavControllerState::loadPrefs()
{
    m_shortcuts.load();
    loadLibraryLists();
}

void MainNavControllerState::loadLibraryLists()
{
    const platform::PrefsStore &s = store();
    const auto bottom = s.contains(NavigationPrefs::bottomNavKey()) ? s.getBool(NavigationPrefs::bottomNavKey())
                                                                    : std::optional<bool>(false);
    const auto history = readList(s, QStringLiteral("history"));
    const auto bookmarks = readList(s, QStringLiteral("bookmarks"));
    // Nothing of this block applies when one part is damaged.
    if (!bottom || !history || !bookmarks || !m_mounted)
        return;
    m_bottomLayout = *bottom;
    m_history = history->mid(0, historyShown);
    m_bookmarks = *bookmarks;
    emit storedStateChanged();
}

void MainNavControllerState::openBrowser(const QString &url)
{
    if (!m_mounted)
        return;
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
    if (position >= 1.92 || (settling && position >= 1.5))
        launchBrowserFromSwipe();
}

void MainNavControllerState::launchBrowserFromSwipe()
{
    if (m_launching || !m_mounted)
        return;
    setLaunching(true);
    // After the frame in which the swipe ended, so the view can settle back on the start page.
    QTimer::singleShot(0, this, [this] {
        if (!m_mounted) {
            setLaunching(false);
            return;
        }
        emit startPageRequested();
        emit browserRequested(currentTabOrHomeUrl(), false, false);
    });
}

QVariantList MainNavControllerState::moreSavedLinks() const
{
    const auto list = readList(store(), QStringLiteral("quick_access_sites"));
    QVariantList out;
    if (!list)
        return out;
    for (const QVariant &v : *list) {
        const QVariantMap o = v.toMap();
        out.append(QVariantMap{{QStringLiteral("name"), o.value(QStringLiteral("name")).toString()},
                               {QStringLiteral("url"), o.value(QStringLiteral("url")).toString()}});
    }
    return out;
}

void MainNavControllerState::setBottomBar(bool bottom)
{
    NavigationPrefs::instance().setBottomNav(bottom);
    if (m_bottomLayout == bottom)
        return;
    m_bottomLayout = bottom;
    emit storedStateChanged();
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

QString MainNavControllerState::domainOf(const QString &url)
{
    return LibraryRecords::historyDomain(url);
}

QString MainNavControllerState::shortQuery(const QString &query)
{
    return query.size() > 40 ? query.left(40) + QStringLiteral("…") : query;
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
    std::function<QCoro::Task<bool>()> ask = neighbours->isDefaultBrowser.function();
    QPointer<MainNavControllerState> self(this);
    home::detach([](QPointer<MainNavControllerState> self, std::function<QCoro::Task<bool>()> ask) -> QCoro::Task<> {
        const bool isDefault = co_await ask();
        if (!self || !self->m_mounted)
            co_return;
        const int answer = isDefault ? 1 : 0;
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

QVariantList MainNavControllerState::historyGroups() const
{
    QVariantList out;
    const auto groups = LibraryRecords::groupHistoryByDate(m_history, platform::Clock::instance().now(),
                                                           i18n::MainNavStrings::get(QStringLiteral("date_today")),
                                                           i18n::MainNavStrings::get(QStringLiteral("date_yesterday")));
    for (const LibraryRecords::DayGroup &group : groups) {
        QVariantList items;
        for (const QVariant &entry : group.items)
            items.append(LibraryRecords::row(entry, u'G'));
        out.append(QVariantMap{{QStringLiteral("label"), group.label}, {QStringLiteral("items"), items}});
    }
    return out;
}

QVariantList MainNavControllerState::bookmarkRows() const
{
    QVariantList out;
    for (const QVariant &entry : m_bookmarks)
        out.append(LibraryRecords::row(entry, u'B'));
    return out;
}

void MainNavControllerState::removeHistoryEntry(const QString &url, const QString &title, const QString &timestamp)
{
    for (qsizetype i = 0; i < m_history.size(); ++i) {
        const QVariantMap entry = m_history.at(i).toMap();
        if (entry.value(QStringLiteral("url")).toString() == url && entry.value(QStringLiteral("title")).toString() == title
            && entry.value(QStringLiteral("timestamp")).toString() == timestamp) {
            m_history.removeAt(i);
            emit storedStateChanged();
            break;
        }
    }
    if (const MainNavNeighbours *neighbours = MainNavNeighbours::installed())
        neighbours->library.removeHistoryEntry(url, title, timestamp);
}

void MainNavControllerState::clearHistory()
{
    m_history.clear();
    emit storedStateChanged();
    if (const MainNavNeighbours *neighbours = MainNavNeighbours::installed())
        neighbours->library.clearHistory();
}

void MainNavControllerState::removeBookmark(const QString &url)
{
    const auto before = m_bookmarks.size();
    m_bookmarks.removeIf([&url](const QVariant &b) { return b.toMap().value(QStringLiteral("url")).toString() == url; });
    if (m_bookmarks.size() != before)
        emit storedStateChanged();
    if (const MainNavNeighbours *neighbours = MainNavNeighbours::installed())
        neighbours->library.removeBookmark(url);
}

QString MainNavControllerState::addBookmark(const QString &url, const QString &title)
{
    const QString unavailable = QStringLiteral("unavailable");
    if (url.trimmed().isEmpty())
        return unavailable;
    for (const QVariant &b : std::as_const(m_bookmarks))
        if (Shortcuts::sameShortcutUrl(b.toMap().value(QStringLiteral("url")).toString(), url))
            return QStringLiteral("exists");
    const MainNavNeighbours *neighbours = MainNavNeighbours::installed();
    if (!neighbours)
        return unavailable;
    browser::BrowsingLibrary *library = &neighbours->library;
    using Result = browser::BrowsingLibrary::BookmarkResult;
    const Result result = library->addBookmark(url, title.trimmed().isEmpty() ? url : title, false);
    if (result == Result::AlreadyBookmarked)
        return QStringLiteral("exists");
    // Added only when the stored list holds it now.
    if (result != Result::Added || !library->isBookmarked(url))
        return unavailable;
    loadLibraryLists();
    return QStringLiteral("added");
}

} // namespace corvane::navigation
