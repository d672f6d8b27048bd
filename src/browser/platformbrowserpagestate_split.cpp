#include "browser/platformbrowserpagestate.h"

// The tab strip's context menu and the split view: two tabs side by side, the active one and its
// partner, each in a pane of its own.

namespace corvane::browser {

int PlatformBrowserPageState::splitPartnerIndex() const
{
    if (!m_splitPartner || m_splitPartner == activeTab())
        return -1;
    return m_tabs->indexOf(m_splitPartner);
}

void PlatformBrowserPageState::openSplitView(int partnerIndex, bool partnerOnLeft)
{
    if (!m_mounted || partnerIndex < 0 || partnerIndex >= m_tabs->count() || partnerIndex == m_current)
        return;
    BrowserTab *partner = m_tabs->at(partnerIndex);
    // A tab restored from the store gets its view once it is shown.
    if (!partner->controller())
        loadInTab(partner, partner->url());
    m_splitPartner = partner;
    m_splitPartnerLeft = partnerOnLeft;
    emit splitChanged();
}

void PlatformBrowserPageState::closeSplitView()
{
    if (!m_splitPartner)
        return;
    m_splitPartner = nullptr;
    emit splitChanged();
}

void PlatformBrowserPageState::splitWithNextTab()
{
    if (!m_mounted)
        return;
    if (splitPartnerIndex() >= 0)
        closeSplitView();
    else if (m_tabs->count() > 1)
        emit splitChooserRequested();
}

BrowserTab *PlatformBrowserPageState::duplicateTab(int index)
{
    if (!m_mounted || index < 0 || index >= m_tabs->count())
        return nullptr;
    const BrowserTab *source = m_tabs->at(index);
    BrowserTab::Options options;
    options.isIncognito = source->isIncognito();
    options.groupId = source->groupId();
    options.groupLabel = source->groupLabel();
    options.cookieStoreId = source->cookieStoreId();
    auto *tab = new BrowserTab(source->title(), source->url(), options);
    tab->setParent(this);
    ensureController(tab);
    insertTab(index + 1, tab, true);
    markUserInitiatedLoad(tab->id());
    loadInTab(tab, tab->url());
    if (!tab->isIncognito())
        emit ordinaryTabsChanged();
    return tab;
}

void PlatformBrowserPageState::handleDesktopTabContextCommand(int index, const QString &command)
{
    if (!m_mounted || index < 0 || index >= m_tabs->count())
        return;
    if (command == QLatin1StringView("duplicate_tab")) {
        duplicateTab(index);
    } else if (command == QLatin1StringView("split_left") || command == QLatin1StringView("split_right")) {
        const bool left = command == QLatin1StringView("split_left");
        if (index != m_current) {
            openSplitView(index, left);
        } else if (m_tabs->count() > 1) {
            // The active tab's own menu: it goes to that side, its neighbour to the other.
            const int neighbour = index + 1 < m_tabs->count() ? index + 1 : index - 1;
            openSplitView(neighbour, !left);
        }
    } else if (command == QLatin1StringView("close_split_view")) {
        closeSplitView();
    }
}

} // namespace corvane::browser
