// The browser page's settings entry and tab overview, and its face of the locked private tabs (PageTabs).
#include "browser/platformbrowserpagestate.h"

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

void PlatformBrowserPageState::persistLockedIncognitoTabs()
{
    m_tabsOwner->persistLockedIncognitoTabs();
}

} // namespace corvane::browser
