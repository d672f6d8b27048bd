#include "browser/platformbrowserpagestate.h"

#include "browser/browsertab.h"

// The media side of the browser page: one detection and download coordinator that follows the
// active tab's view.

namespace corvane::browser {

void PlatformBrowserPageState::setMediaDownloads(media::PageDownloadCoordinator *coordinator)
{
    if (m_media == coordinator)
        return;
    if (m_media)
        m_media->attach(nullptr);
    m_media = coordinator;
    followMediaTab();
    emit mediaDownloadsChanged();
}

void PlatformBrowserPageState::followMediaTab()
{
    disconnect(m_mediaTabConnection);
    if (!m_media)
        return;
    QSet<QUrl> failed;
    for (const QString &link : std::as_const(m_args.failedLinks))
        failed.insert(QUrl(link));
    m_media->setFailedLinks(failed);
    BrowserTab *tab = activeTab();
    m_media->attach(tab ? tab->controller() : nullptr);
    if (!tab)
        return;
    // A restored tab gets its view when first shown.
    m_mediaTabConnection = connect(tab, &BrowserTab::controllerChanged, this, [this, tab = QPointer<BrowserTab>(tab)] {
        if (m_media && tab && activeTab() == tab)
            m_media->attach(tab->controller());
    });
}

} // namespace corvane::browser
