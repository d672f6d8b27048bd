#include "chrome/livezoombarstate.h"

#include "settings/browserprefs.h"

#include <algorithm>

namespace corvane::chrome {

LiveZoomBarState::LiveZoomBarState(QObject *parent)
    : QObject(parent)
{
}

void LiveZoomBarState::setPage(browser::PlatformBrowserPageState *page)
{
    if (m_page == page)
        return;
    m_page = page;
    const int start = std::clamp(settings::BrowserPrefs::instance().textZoomPercent(), minPct, maxPct);
    if (start != m_pct) {
        m_pct = start;
        emit pctChanged();
    }
    emit pageChanged();
}

void LiveZoomBarState::set(int percent, bool commit)
{
    const int value = std::clamp(percent, minPct, maxPct);
    if (value != m_pct) {
        m_pct = value;
        emit pctChanged();
        if (m_page)
            m_page->navigation()->applyLiveZoom(value);
    }
    if (commit)
        settings::BrowserPrefs::instance().setTextZoomPercent(value);
}

void LiveZoomBarState::done()
{
    settings::BrowserPrefs::instance().setTextZoomPercent(m_pct);
    if (m_page)
        m_page->navigation()->setZoomBarVisible(false);
}

} // namespace corvane::chrome
