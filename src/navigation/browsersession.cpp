/*
 * Builds browser pages from the tab store and writes their tabs back to it, while keeping the list
 * of open pages and the one on top. Requests for a page go through requestBrowser(), which signals
 * an attached main navigation or queues them in m_pending until attachNavigator() collects them.
 * The navigation then calls openPageWith(), which restores the stored tabs, opens a new one if
 * needed and connects the page to storeTabsOf(). prepareLaunchPage() may run that step early for a
 * single queued request and park the page in m_prepared, where the next openPageWith() either
 * takes it or discards it. closePage() must run before a page is deleted, as it saves the tabs and
 * picks the next page on top.
 */
#include "navigation/browsersession.h"

#include "browser/browsertab.h"
#include "browser/tablistmodel.h"
#include "navigation/logging.h"
#include "navigation/tabmanagementservice.h"
#include "platform/datawipe.h"
#include "webview/quickwebviewcontroller.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <algorithm>
#include <utility>

namespace corvane::navigation {

using browser::BrowserTab;
using browser::PlatformBrowserPageState;

BrowserSession::BrowserSession(TabManagementService *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    // Every tab the program keeps, stored or on screen, is this one store of the wipe.
    platform::DataWipe::instance().registerStore(QStringLiteral("tabs"), this, [this] { forgetAllTabs(); });
    // A launch's page no screen took by the quit goes while the services it was made over remain;
    // this session outlives them.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            if (!m_prepared)
                return;
            // Emptied before the page is closed, so nothing that reacts to the closing can still
            // find it here.
            const Prepared prepared = *std::exchange(m_prepared, std::nullopt);
            if (prepared.page) {
                closePage(prepared.page);
                // Deleted on the spot, while the services are still there, and not left to an
                // event loop that is ending.
                delete prepared.page;
            }
        });
}

BrowserSession &BrowserSession::instance()
{
    // With a null store, store() turns to the shared service each time it is used, so making the
    // session does not need it yet.
    static BrowserSession session(nullptr);
    return session;
}

BrowserSession *BrowserSession::create(QQmlEngine *, QJSEngine *)
{
    BrowserSession *session = &instance();
    // The session is a static object shared by all engines, so no QML engine may delete it.
    QQmlEngine::setObjectOwnership(session, QQmlEngine::CppOwnership);
    return session;
}

TabManagementService &BrowserSession::store() const
{
    return m_store ? *m_store : TabManagementService::instance();
}

void BrowserSession::setPageView(const QUrl &url)
{
    if (m_pageView == url)
        return;
    m_pageView = url;
    emit pageViewChanged();
}

PlatformBrowserPageState *BrowserSession::openPage(QObject *owner, const QString &initialUrl, bool isPrivate,
                                                   bool asNewTab)
{
    return openPageWith(owner, initialUrl, isPrivate, asNewTab, {}, {}, {});
}

PlatformBrowserPageState *BrowserSession::openPageWith(QObject *owner, const QString &initialUrl, bool isPrivate,
                                                       bool asNewTab, const QString &signInCaptureDomain,
                                                       const QString &imageSearchUploadPath, const QStringList &failedLinks)
{
    if (m_prepared) {
        const Prepared prepared = *std::exchange(m_prepared, std::nullopt);
        // The prepared request was stored with its address trimmed, so the new one is trimmed
        // before comparing. The three extra arguments must be empty, because the prepared page was
        // opened without them.
        const bool same = prepared.request.url == initialUrl.trimmed() && prepared.request.isPrivate == isPrivate
                          && prepared.request.asNewTab == asNewTab && signInCaptureDomain.isEmpty()
                          && imageSearchUploadPath.isEmpty() && failedLinks.isEmpty();
        if (prepared.page && same) {
            // Only the parent changes, from the session to the view. The page is already
            // connected, listed in m_pages and stored, so the steps below must not run again for
            // it.
            prepared.page->setParent(owner);
            return prepared.page;
        }
        // Some other page came first: the launch's goes, as if it had never been made.
        if (prepared.page) {
            closePage(prepared.page);
            prepared.page->deleteLater();
        }
    }
    if (!m_factory) {
        qCWarning(lcNavigation) << "no browser page can be made: the page factory is missing";
        return nullptr;
    }
    PlatformBrowserPageState *page = m_factory(owner);
    if (!page)
        return nullptr;
    // The page is returned to QML from an invokable method; this keeps the JavaScript engine from
    // collecting it, so its C++ owner decides when it goes.
    QQmlEngine::setObjectOwnership(page, QQmlEngine::CppOwnership);
    page->popups()->setSignInHintSource(m_signInHint);

    QList<PlatformBrowserPageState::StoredTab> stored;
    for (const TabRecord &tab : store().tabs())
        stored.append({tab.url, tab.title, tab.id, tab.isPinned});
    const QString url = initialUrl.trimmed();
    // With 3 stored tabs an index of 7 becomes 2 and -1 becomes 0; -1 here means that there are no
    // stored tabs.
    const int storedCurrent = stored.isEmpty() ? -1 : std::clamp(store().currentIndex(), 0, int(stored.size()) - 1);
    const bool handedOver = !signInCaptureDomain.isEmpty() || !imageSearchUploadPath.isEmpty() || !failedLinks.isEmpty();
    // The test for storedCurrent below 0 must come before stored[storedCurrent], which it guards.
    // With plain arguments, an empty address or the stored current tab's own one opens nothing
    // new; a different address does.
    const bool opensTab = handedOver || isPrivate || asNewTab || storedCurrent < 0
                          || (!url.isEmpty() && url != stored[storedCurrent].url);
    // The stored tab that was on screen loads only if it stays there: a tab opened over it would
    // otherwise wait for its page (and a launch's page for both).
    page->pageTabs()->restoreTabs(stored, store().currentIndex(), !opensTab);

    if (opensTab || !page->activeTab()) {
        PlatformBrowserPageState::PageArgs args;
        args.initialUrl = url;
        args.openAsPrivate = isPrivate;
        args.signInCaptureDomain = signInCaptureDomain;
        args.imageSearchUploadPath = imageSearchUploadPath;
        args.failedLinks = failedLinks;
        page->open(args);
    }

    // Connected only after the tabs are restored and the new one is opened, so a half-built list
    // is never written over the stored one. The storeTabsOf() call below then saves the finished
    // list once.
    connect(page, &PlatformBrowserPageState::ordinaryTabsChanged, this, [this, page] { storeTabsOf(page); });
    // Pages deleted without closePage() leave null pointers behind, which are dropped here.
    m_pages.removeAll(nullptr);
    m_pages.append(page);
    m_active = page;
    emit activePageChanged();
    storeTabsOf(page);
    return page;
}

PlatformBrowserPageState *BrowserSession::pageOwning(const webview::IWebViewController *view) const
{
    // Without this, a null view would match the first tab that has no controller.
    if (!view)
        return nullptr;
    for (const auto &page : m_pages) {
        if (!page || !page->isMounted())
            continue;
        for (const BrowserTab *tab : page->tabs()->tabs()) {
            if (tab->controller() == view)
                return page;
        }
    }
    return nullptr;
}

void BrowserSession::closePage(PlatformBrowserPageState *page)
{
    if (!page)
        return;
    // The order matters: the tabs are saved while the page is still mounted, then the signals are
    // cut, so that tab changes during dispose() cannot overwrite what was just saved. The page
    // itself is not deleted; that is left to the caller.
    if (page->isMounted())
        storeTabsOf(page);
    disconnect(page, nullptr, this, nullptr);
    page->dispose();
    m_pages.removeAll(page);
    m_pages.removeAll(nullptr);
    // With pages A and B open, closing B puts A on top and signals it; closing A leaves B on top
    // without a signal.
    PlatformBrowserPageState *top = m_pages.isEmpty() ? nullptr : m_pages.last().data();
    if (m_active != top) {
        m_active = top;
        emit activePageChanged();
    }
}

// Does nothing for a null or unmounted page. Private tabs and sign-in popups are passed on too,
// marked by their flags, in the page's own order and with its current index; nothing is filtered
// here.
void BrowserSession::storeTabsOf(PlatformBrowserPageState *page)
{
    if (!page || !page->isMounted())
        return;
    QList<TabRecord> records;
    for (const BrowserTab *tab : page->tabs()->tabs()) {
        TabRecord r;
        r.id = tab->id();
        r.url = tab->url();
        r.title = tab->title();
        r.isPinned = tab->isPinned();
        r.isIncognito = tab->isIncognito();
        r.isAuthPopup = tab->isAuthPopup();
        r.openerTabId = tab->openerTabId();
        r.groupId = tab->groupId();
        r.groupLabel = tab->groupLabel();
        r.cookieStoreId = tab->cookieStoreId();
        records.append(r);
    }
    store().importTabsFromPlatformBrowser(records, page->currentIndex());
}

void BrowserSession::forgetAllTabs()
{
    // The store first, while it still knows the old tabs' snapshot files.
    store().closeAllTabs();
    // A request still waiting would bring its address back once a main navigation attaches.
    m_pending.clear();
    m_pages.removeAll(nullptr);
    for (const auto &page : std::as_const(m_pages)) {
        if (page && page->isMounted())
            page->pageTabs()->forgetAllTabs();
    }
    // Saves what each page is left with. The list runs from oldest to newest, so the page on top
    // is stored last.
    for (const auto &page : std::as_const(m_pages))
        storeTabsOf(page);
}

// A mounted page on top gets every command, whatever its id. Without one, only the three ids below
// have an effect and others are ignored.
void BrowserSession::handleDesktopCommand(const QString &id)
{
    if (m_active && m_active->isMounted()) {
        m_active->handleDesktopCommand(id);
        return;
    }
    if (id == QLatin1StringView("new_tab"))
        requestBrowser(QStringLiteral("about:blank"), false, true);
    else if (id == QLatin1StringView("new_incognito_tab"))
        requestBrowser(QString(), true, true);
    else if (id == QLatin1StringView("settings"))
        emit settingsRequested();
}

void BrowserSession::openBrowserPage(const QString &url, bool isPrivate)
{
    requestBrowser(url, isPrivate, false);
}

void BrowserSession::requestBrowser(const QString &url, bool isPrivate, bool asNewTab)
{
    if (m_navigators > 0)
        emit browserRequested(url, isPrivate, asNewTab);
    else
        m_pending.append({url, isPrivate, asNewTab});
}

// The first navigation to attach gets all waiting requests in the order they were made; a second
// one gets an empty list, so no request is opened twice.
QList<BrowserSession::PageRequest> BrowserSession::attachNavigator()
{
    ++m_navigators;
    return std::exchange(m_pending, {});
}

void BrowserSession::detachNavigator()
{
    // Kept from going below zero: at -1 the next attach would only bring the count back to 0, and
    // requests would go on waiting although a navigation is there.
    m_navigators = std::max(0, m_navigators - 1);
}

void BrowserSession::prepareLaunchPage(QQmlEngine &engine, const QSizeF &size, std::function<void()> requested)
{
    // Exactly one request must be waiting: with two it would not be clear which page to make
    // first, so neither is prepared.
    if (m_navigators > 0 || m_pending.size() != 1 || m_prepared) {
        requested();
        return;
    }
    // Copied and left in m_pending, so that the main navigation still receives it from
    // attachNavigator() and its openPage() call finds the prepared page.
    const PageRequest request = m_pending.first();
    PlatformBrowserPageState *page = openPage(this, request.url, request.isPrivate, request.asNewTab);
    BrowserTab *tab = page ? page->activeTab() : nullptr;
    auto *controller = tab ? qobject_cast<webview::QuickWebViewController *>(tab->controller()) : nullptr;
    if (!controller) {
        if (page) {
            closePage(page);
            delete page;
        }
        requested();
        return;
    }
    // Set only after openPage() has returned, as that call would take a prepared page for itself,
    // and before prepareView(), so the page can already be found when requested runs.
    m_prepared = Prepared{page, {request.url.trimmed(), request.isPrivate, request.asNewTab}};
    controller->prepareView(engine, size, std::move(requested));
}

// A page on top takes the address directly and no request is made; otherwise the request waits if
// no main navigation is attached.
void BrowserSession::openInNewTab(const QString &url)
{
    if (m_active && m_active->isMounted())
        m_active->pageTabs()->addNewTab(url);
    else
        requestBrowser(url, false, true);
}

void BrowserSession::openInNewPrivateTab(const QString &url)
{
    if (m_active && m_active->isMounted())
        m_active->pageTabs()->addNewTab(url, true);
    else
        requestBrowser(url, true, true);
}

} // namespace corvane::navigation
