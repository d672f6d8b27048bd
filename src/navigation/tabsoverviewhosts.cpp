/*
 * Gives the tab overview two sources of tabs: StoreTabsHost works directly on the saved list,
 * BrowserPageTabsHost on an open browser page, whose list can also hold private tabs. In the
 * first, overview positions are store positions and group members pass through unchanged; in the
 * second they are translated in both directions by tab id. Both read groups and thumbnails from
 * the shared services and turn the services' signals into overviewChanged. m_reporting is set
 * while a host passes on the overview's own group edit, so that the echo can be told from a change
 * made elsewhere.
 */
#include "navigation/tabsoverviewhosts.h"

#include "browser/browsinglibrary.h"
#include "browser/platformbrowserpagestate.h"
#include "navigation/mainnavcontrollerstate.h"
#include "navigation/tabgroupstore.h"
#include "navigation/tabmanagementservice.h"

#include <QBuffer>
#include <QImage>

namespace corvane::navigation {

// Returns how many bookmarks were really added; skipped tabs and results other than Added do not
// count, and a missing library gives 0.
int bookmarkOverviewTabs(browser::BrowsingLibrary *library, const QList<OverviewTab> &tabs)
{
    if (!library)
        return 0;
    int added = 0;
    for (const OverviewTab &t : tabs) {
        const QString url = t.url.trimmed();
        if (t.isIncognito || url.isEmpty() || url == QLatin1StringView("about:blank") || library->isBookmarked(url))
            continue;
        // A title of nothing but spaces is replaced by the address; any other title is passed on
        // untrimmed.
        const QString title = t.title.trimmed().isEmpty() ? url : t.title;
        if (library->addBookmark(url, title, false) == browser::BrowsingLibrary::BookmarkResult::Added)
            ++added;
    }
    return added;
}

// ---- StoreTabsHost

StoreTabsHost::StoreTabsHost(QObject *parent)
    : StoreTabsHost(nullptr, nullptr, nullptr, parent)
{
}

StoreTabsHost::StoreTabsHost(TabManagementService *tabs, TabGroupStore *groups, browser::BrowsingLibrary *library,
                             QObject *parent)
    : TabsOverviewHost(parent)
    , m_tabs(tabs)
    , m_groups(groups)
    , m_library(library)
{
    // The flag is false for tab changes and for group changes that groupChanged itself caused,
    // true for group changes from elsewhere. Closing a tab can thus bring two signals: one for the
    // list, one when the group store has moved its members.
    connect(&this->tabs(), &TabManagementService::changed, this, [this] { emit overviewChanged(false); });
    connect(&this->groups(), &TabGroupStore::changed, this, [this] { emit overviewChanged(!m_reporting); });
}

TabManagementService &StoreTabsHost::tabs() const
{
    return m_tabs ? *m_tabs : TabManagementService::instance();
}

TabGroupStore &StoreTabsHost::groups() const
{
    return m_groups ? *m_groups : TabGroupStore::instance();
}

browser::BrowsingLibrary *StoreTabsHost::library() const
{
    if (m_library)
        return m_library;
    // Looked up at each call, so a library installed after this host was built is still found;
    // until then the result is null and bookmarking does nothing.
    const MainNavNeighbours *neighbours = MainNavNeighbours::installed();
    return neighbours ? &neighbours->library : nullptr;
}

QList<OverviewTab> StoreTabsHost::overviewTabs() const
{
    QList<OverviewTab> out;
    for (const TabRecord &r : tabs().tabs())
        out.append({r.id, r.url, r.title, r.isPinned, r.isIncognito});
    return out;
}

int StoreTabsHost::overviewCurrentIndex() const
{
    return tabs().currentIndex();
}

QHash<QString, QByteArray> StoreTabsHost::overviewThumbnails() const
{
    return tabs().tabThumbnails();
}

QList<browser::TabGroup> StoreTabsHost::overviewGroups() const
{
    return groups().groups();
}

void StoreTabsHost::selectTab(int index)
{
    // This copy is taken before the switch, so the address sent with tabOpened is that of the
    // chosen tab even if a listener alters the list meanwhile.
    const QList<TabRecord> list = tabs().tabs();
    if (index < 0 || index >= list.size())
        return;
    tabs().switchToTab(index);
    emit tabOpened(index, list.at(index).url);
}

void StoreTabsHost::closeTab(int index)
{
    // The group store moves the members with their tabs.
    tabs().closeTab(index);
}

void StoreTabsHost::newTab()
{
    emit newTabRequested();
}

void StoreTabsHost::newIncognitoTab()
{
    emit privateTabRequested();
}

void StoreTabsHost::closeAll()
{
    tabs().closeAllTabs();
    // Closing the tabs normally makes the group store drop its groups by itself. If the list was
    // already empty, that store sees no change of ids, and this call is what removes groups still
    // held.
    groups().clear();
    emit allClosed();
}

void StoreTabsHost::openSettings()
{
    emit settingsRequested();
}

void StoreTabsHost::groupChanged(const browser::TabGroup &group)
{
    // apply signals changed() before it returns, so the flag is set while the listener above runs.
    // Restoring the earlier value instead of false keeps it set for an outer call when calls nest.
    const bool was = std::exchange(m_reporting, true);
    groups().apply(group);
    m_reporting = was;
}

void StoreTabsHost::togglePin(int index, bool pinned)
{
    if (index >= 0 && index < tabs().count())
        tabs().updateTabFlags(index, pinned);
}

void StoreTabsHost::bookmarkTabs(const QList<OverviewTab> &list)
{
    bookmarkOverviewTabs(library(), list);
}

void StoreTabsHost::openUrl(const QString &url, bool)
{
    // The store keeps ordinary tabs only.
    tabs().createTab(url);
}

void StoreTabsHost::loadGroups()
{
    // Runs outside groupChanged, so the signal that follows reaches the overview with the flag
    // true.
    groups().reload();
}

// ---- BrowserPageTabsHost

BrowserPageTabsHost::BrowserPageTabsHost(QObject *parent)
    : BrowserPageTabsHost(nullptr, nullptr, parent)
{
}

BrowserPageTabsHost::BrowserPageTabsHost(TabManagementService *tabs, TabGroupStore *groups, QObject *parent)
    : TabsOverviewHost(parent)
    , m_tabs(tabs)
    , m_groups(groups)
{
    connect(&this->tabs(), &TabManagementService::changed, this, [this] { emit overviewChanged(false); });
    connect(&this->groups(), &TabGroupStore::changed, this, [this] { emit overviewChanged(!m_reporting); });
}

TabManagementService &BrowserPageTabsHost::tabs() const
{
    return m_tabs ? *m_tabs : TabManagementService::instance();
}

TabGroupStore &BrowserPageTabsHost::groups() const
{
    return m_groups ? *m_groups : TabGroupStore::instance();
}

void BrowserPageTabsHost::setPage(browser::PlatformBrowserPageState *page)
{
    if (m_page == page)
        return;
    // Cuts the old page's connections one by one; the connections to the two services, made in the
    // constructor, have to outlive a change of page.
    for (const auto &c : std::as_const(m_pageConnections))
        disconnect(c);
    m_pageConnections.clear();
    m_page = page;
    if (m_page) {
        browser::TabListModel *model = m_page->tabs();
        auto changed = [this] { announce(); };
        m_pageConnections = {
            connect(model, &browser::TabListModel::countChanged, this, changed),
            connect(model, &browser::TabListModel::dataChanged, this, changed),
            connect(model, &browser::TabListModel::rowsMoved, this, changed),
            connect(m_page, &browser::PlatformBrowserPageState::currentIndexChanged, this, changed),
        };
    }
    emit pageChanged();
    // The tabs, and the positions the groups translate to, now belong to another page, hence true.
    emit overviewChanged(true);
}

void BrowserPageTabsHost::announce()
{
    emit overviewChanged(false);
}

QList<OverviewTab> BrowserPageTabsHost::overviewTabs() const
{
    QList<OverviewTab> out;
    if (!m_page)
        return out;
    for (const browser::BrowserTab *t : m_page->tabs()->tabs())
        out.append({t->id(), t->url(), t->title(), t->isPinned(), t->isIncognito()});
    return out;
}

int BrowserPageTabsHost::overviewCurrentIndex() const
{
    // A negative index from the page is reported as 0, as is a missing page.
    return m_page ? std::max(0, m_page->currentIndex()) : 0;
}

QHash<QString, QByteArray> BrowserPageTabsHost::overviewThumbnails() const
{
    return tabs().tabThumbnails();
}

QList<browser::TabGroup> BrowserPageTabsHost::overviewGroups() const
{
    // Store positions to page positions, through the tab ids.
    QList<browser::TabGroup> out;
    if (!m_page)
        return out;
    const QList<TabRecord> stored = tabs().tabs();
    // With A, B, C in the store and a private tab before them on the page, members 0 and 2 become
    // 1 and 3. A stored tab the page does not show is left out of this copy; a group that loses
    // all members that way is still returned, empty.
    for (browser::TabGroup g : groups().groups()) {
        QList<int> members;
        for (int i : std::as_const(g.indices)) {
            if (i < 0 || i >= stored.size())
                continue;
            const int at = m_page->tabs()->indexOfId(stored.at(i).id);
            if (at >= 0 && !members.contains(at))
                members.append(at);
        }
        g.indices = members;
        out.append(g);
    }
    return out;
}

void BrowserPageTabsHost::groupChanged(const browser::TabGroup &group)
{
    if (!m_page)
        return;
    // Page positions (which count private tabs) to the store's.
    const QList<TabRecord> stored = tabs().tabs();
    // The reverse of overviewGroups: with a private tab first and then A, B, C, page members 0, 1
    // and 3 become 0 and 2. The private tab has no counterpart in the store and drops out.
    browser::TabGroup translated = group;
    translated.indices.clear();
    for (int p : group.indices) {
        const browser::BrowserTab *tab = m_page->tabs()->at(p);
        if (!tab)
            continue;
        for (int i = 0; i < stored.size(); ++i) {
            if (stored.at(i).id == tab->id()) {
                translated.indices.append(i);
                break;
            }
        }
    }
    // A group whose members the store does not hold (yet) is not stored empty by mistake.
    if (translated.indices.isEmpty() && !group.indices.isEmpty())
        return;
    // Set around apply for the same reason as in StoreTabsHost: its signal must not look like a
    // change from elsewhere.
    const bool was = std::exchange(m_reporting, true);
    groups().apply(translated);
    m_reporting = was;
}

void BrowserPageTabsHost::selectTab(int index)
{
    if (!m_page)
        return;
    m_page->pageTabs()->switchTab(index);
    emit finished();
}

void BrowserPageTabsHost::closeTab(int index)
{
    if (m_page)
        m_page->pageTabs()->closeTab(index);
}

void BrowserPageTabsHost::newTab()
{
    if (!m_page)
        return;
    m_page->pageTabs()->addNewTab();
    emit finished();
}

void BrowserPageTabsHost::newIncognitoTab()
{
    if (!m_page)
        return;
    m_page->pageTabs()->addNewTab(QString(), true);
    emit finished();
}

void BrowserPageTabsHost::closeAll()
{
    if (!m_page)
        return;
    emit finished();
    // Runs from the end so that each close leaves the lower positions valid: with three tabs 2, 1,
    // 0. m_page is tested again at every step, as listeners run during a close and may detach the
    // page.
    for (int i = m_page->tabs()->count() - 1; i >= 0 && m_page; --i)
        m_page->pageTabs()->closeTab(i);
}

void BrowserPageTabsHost::openSettings()
{
    if (!m_page)
        return;
    emit finished();
    m_page->openSettings();
}

void BrowserPageTabsHost::togglePin(int index, bool pinned)
{
    // A missing page and a missing tab both end as a null pointer here, and nothing is pinned.
    if (browser::BrowserTab *tab = m_page ? m_page->tabs()->at(index) : nullptr)
        tab->setPinned(pinned);
}

void BrowserPageTabsHost::bookmarkTabs(const QList<OverviewTab> &list)
{
    bookmarkOverviewTabs(m_page ? m_page->library() : nullptr, list);
}

void BrowserPageTabsHost::openUrl(const QString &url, bool isPrivate)
{
    if (m_page)
        m_page->pageTabs()->addNewTab(url, isPrivate);
}

void BrowserPageTabsHost::storeThumbnail(const QString &tabId, const QVariant &image)
{
    const QImage picture = image.value<QImage>();
    if (tabId.isEmpty() || picture.isNull() || !m_page)
        return;
    // A private tab's page is never kept.
    const browser::BrowserTab *tab = m_page->tabs()->at(m_page->tabs()->indexOfId(tabId));
    // Private tabs and sign-in pop-ups have to be refused here, since updateThumbnail checks for
    // nothing but an empty id.
    if (!tab || tab->isIncognito() || tab->isAuthPopup())
        return;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG at quality 80, matching the ".jpg" files the store writes. If encoding fails, the tab
    // keeps its previous thumbnail.
    if (picture.save(&buffer, "JPEG", 80))
        tabs().updateThumbnail(tabId, bytes);
}

} // namespace corvane::navigation
