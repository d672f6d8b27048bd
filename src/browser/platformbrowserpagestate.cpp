/*
 * Holds a browser page together over its life: the constructor makes the owners and announces the
 * page to its neighbours, open() gives it a first tab, and dispose() takes it apart in a fixed
 * order. In between, desktop command ids become calls on the tab, navigation and library owners,
 * or signals for the view. The shared state is m_mounted: dispose() clears it, and from then on
 * commands, settings, the tab overview and inline extension pages do nothing.
 */
#include "browser/platformbrowserpagestate.h"

#include "browser/lockedprivatetabs.h"

#include <QTimer>

namespace corvane::browser {

PlatformBrowserPageState::PlatformBrowserPageState(BrowsingLibrary *library, ControllerFactory factory,
                                                   PageExtensions &extensions, PageNeighbours neighbours, QObject *parent)
    : BrowserPageSignals(parent)
    , m_library(library)
    , m_factory(std::move(factory))
    , m_ext(&extensions)
    , m_neighbours(std::move(neighbours))
{
    // The owners come first because started() is handed this page, and accessors such as tabs() go
    // straight through the owner pointers.
    makeOwners();
    m_neighbours.started(this);
}

PlatformBrowserPageState::~PlatformBrowserPageState()
{
    dispose();
}

void PlatformBrowserPageState::dispose()
{
    // Makes a second call harmless: after an explicit dispose() the destructor returns here.
    if (!m_mounted)
        return;
    // The private tabs open now stay behind the locked folder (while that is on).
    m_neighbours.privateTabs.pageClosed(this);
    // The runtime can be showing a popup of another page; only one parented to this page is
    // closed.
    if (m_ext->popupObject() && m_ext->popupObject()->parent() == this)
        m_ext->closeExtensionPopup();
    m_mounted = false;
    m_popups->dispose();
    // The runtime serves other pages on: what it kept for this page's tabs goes.
    if (m_ext->attachedPageCount() > 1) {
        for (BrowserTab *tab : tabs()->tabs())
            m_ext->forgetTab(tab);
    }
    // Follows the count above, which still includes this page: beside one other page it reads 2
    // and the tabs are forgotten, alone it reads 1 and the loop is skipped.
    m_ext->detachPage(*this);
    m_neighbours.disposed(this);
    m_installs->dispose();
    m_tools->dispose();
    emit mountedChanged();
}

void PlatformBrowserPageState::open(const PageArgs &args)
{
    m_args = args;
    m_tabsOwner->addNewTab(args.initialUrl, args.openAsPrivate);
}

void PlatformBrowserPageState::countBlockedPopup()
{
    ++m_blockedPopups;
    emit blockedCountsChanged();
}

void PlatformBrowserPageState::countBlockedAd()
{
    ++m_blockedAds;
    emit blockedCountsChanged();
}

// True means the id belongs to the page, not that anything changed: "next_tab" without tabs still
// gives true.
bool PlatformBrowserPageState::handleDesktopCommand(const QString &id)
{
    if (!m_mounted)
        return false;
    const int count = tabs()->count();
    if (id == QLatin1StringView("new_tab")) {
        m_tabsOwner->addNewTab(QStringLiteral("about:blank"));
    } else if (id == QLatin1StringView("new_incognito_tab")) {
        m_tabsOwner->addNewTab({}, true);
    } else if (id == QLatin1StringView("reopen_closed_tab")) {
        m_tabsOwner->reopenClosedTab();
    } else if (id == QLatin1StringView("close_tab")) {
        m_tabsOwner->closeTab(currentIndex());
    } else if (id == QLatin1StringView("next_tab")) {
        if (count > 0)
            m_tabsOwner->switchTab((currentIndex() + 1) % count);
    } else if (id == QLatin1StringView("previous_tab")) {
        // Adding count keeps the remainder from going negative: from index 0 of 3 tabs, (0 - 1 +
        // 3) % 3 is 2, the last tab. The guard prevents a division by zero.
        if (count > 0)
            m_tabsOwner->switchTab((currentIndex() - 1 + count) % count);
    } else if (id == QLatin1StringView("select_last_tab")) {
        m_tabsOwner->switchTab(count - 1);
    } else if (id.startsWith(QLatin1StringView("select_tab_"))) {
        bool ok = false;
        // 11 is the length of "select_tab_". Ids count from 1, so "select_tab_3" switches to index
        // 2.
        const int n = id.mid(11).toInt(&ok);
        if (!ok)
            return false;
        m_tabsOwner->switchTab(n - 1);
    } else if (id == QLatin1StringView("focus_address")) {
        emit focusAddressRequested();
    } else if (id == QLatin1StringView("reload_page")) {
        m_nav->reload();
    } else if (id == QLatin1StringView("find_in_page")) {
        m_nav->setFindBarVisible(true);
    } else if (id == QLatin1StringView("back")) {
        m_nav->goBack();
    } else if (id == QLatin1StringView("forward")) {
        m_nav->goForward();
    } else if (id == QLatin1StringView("bookmark_page")) {
        m_libraryOwner->addBookmark();
    } else if (id == QLatin1StringView("downloads")) {
        emit downloadsPopoverRequested(false);
    } else if (id == QLatin1StringView("settings")) {
        openSettings();
    } else {
        return false;
    }
    return true;
}

void PlatformBrowserPageState::openSettings()
{
    // After the current frame, so that a menu or sheet that asked has closed first.
    QTimer::singleShot(0, this, [this] {
        // Checked again because the page may be disposed of between the request and the timer.
        if (m_mounted)
            emit settingsRequested();
    });
}

void PlatformBrowserPageState::showTabsOverview()
{
    if (m_mounted)
        emit tabsOverviewRequested();
}

webview::UserGestureTracker &PlatformBrowserPageState::gestures() const
{
    // A tracker that was set wins; otherwise one is made on first use and kept, so that repeated
    // calls share one record.
    if (m_gestures)
        return *m_gestures;
    if (!m_ownGestures)
        m_ownGestures = std::make_unique<webview::UserGestureTracker>();
    return *m_ownGestures;
}

void PlatformBrowserPageState::openExtensionInlinePage(const filtering::UserScript &entry, bool popup)
{
    if (!m_mounted)
        return;
    m_neighbours.openExtensionInline(this, entry, popup);
}

void PlatformBrowserPageState::showInRuntime(PlatformBrowserPageState *page, const filtering::UserScript &entry, bool popup)
{
    page->m_ext->showExtensionInlinePage(entry, popup);
}

} // namespace corvane::browser
