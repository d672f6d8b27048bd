#include "browser/platformbrowserpagestate.h"

// The browser page's face of the tab strip's context menu and the split view: PageTabs keeps them.

namespace corvane::browser {

int PlatformBrowserPageState::splitPartnerIndex() const { return m_tabsOwner->splitPartnerIndex(); }

void PlatformBrowserPageState::openSplitView(int partnerIndex, bool partnerOnLeft)
{
    m_tabsOwner->openSplitView(partnerIndex, partnerOnLeft);
}

void PlatformBrowserPageState::closeSplitView() { m_tabsOwner->closeSplitView(); }

void PlatformBrowserPageState::splitWithNextTab() { m_tabsOwner->splitWithNextTab(); }

BrowserTab *PlatformBrowserPageState::duplicateTab(int index) { return m_tabsOwner->duplicateTab(index); }

void PlatformBrowserPageState::handleDesktopTabContextCommand(int index, const QString &command)
{
    m_tabsOwner->handleDesktopTabContextCommand(index, command);
}

} // namespace corvane::browser
