// The browser page's settings entry and its locked private tabs.
#include "browser/lockedprivatetabs.h"
#include "browser/platformbrowserpagestate.h"
#include "settings/browserprefs.h"

#include <QTimer>

namespace corvane::browser {

void PlatformBrowserPageState::openSettings()
{
    // After the current frame, so that a menu or sheet that asked has closed first.
    QTimer::singleShot(0, this, [this] {
        if (m_mounted)
            emit settingsRequested();
    });
}

void PlatformBrowserPageState::showTabsOverview()
{
    if (m_mounted)
        emit tabsOverviewRequested();
}

void PlatformBrowserPageState::connectLockedPrivateTabs()
{
    // Switched on while private tabs are open: they are kept from now on.
    connect(&settings::BrowserPrefs::instance(), &settings::BrowserPrefs::lockIncognitoTabsChanged, this,
            &PlatformBrowserPageState::persistLockedIncognitoTabs);
}

void PlatformBrowserPageState::watchPrivateTab(BrowserTab *tab)
{
    connect(tab, &BrowserTab::urlChanged, this, &PlatformBrowserPageState::persistLockedIncognitoTabs);
    connect(tab, &BrowserTab::titleChanged, this, &PlatformBrowserPageState::persistLockedIncognitoTabs);
    persistLockedIncognitoTabs();
}

void PlatformBrowserPageState::persistLockedIncognitoTabs()
{
    if (!m_mounted || !settings::BrowserPrefs::instance().lockIncognitoTabs())
        return;
    QList<LockedPrivateTabs::Tab> tabs;
    for (const BrowserTab *tab : m_tabs->tabs()) {
        if (tab->isIncognito() && !tab->isAuthPopup() && !tab->url().isEmpty()
            && tab->url() != QLatin1StringView("about:blank"))
            tabs.append({tab->url(), tab->title()});
    }
    LockedPrivateTabs::instance().setOpenTabs(this, tabs);
}

} // namespace corvane::browser
