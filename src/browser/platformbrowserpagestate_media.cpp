// The browser page's face of its media: PageMedia keeps the detection and download coordinator on
// the active tab and serves the pill's add-to-playlist; the page forwards its calls.
#include "browser/platformbrowserpagestate.h"

#include "browser/pagemedia.h"

namespace corvane::browser {

// What the media may read of the page: the active tab and the links it was opened with.
class PlatformBrowserPageState::MediaPage final : public PageMedia::Page {
public:
    explicit MediaPage(PlatformBrowserPageState &page) : m_page(page) {}
    BrowserTab *activeTab() const override { return m_page.activeTab(); }
    QStringList failedLinks() const override { return m_page.failedLinks(); }

private:
    PlatformBrowserPageState &m_page;
};

void PlatformBrowserPageState::makePageMedia()
{
    m_mediaOwner = std::make_unique<PageMedia>(std::make_unique<MediaPage>(*this), *this, this);
}

void PlatformBrowserPageState::setVideoPlaylists(VideoPlaylists playlists)
{
    PageMedia::setVideoPlaylists(std::move(playlists));
}

media::PageDownloadCoordinator *PlatformBrowserPageState::mediaDownloads() const
{
    return m_mediaOwner->coordinator();
}

void PlatformBrowserPageState::setMediaDownloads(media::PageDownloadCoordinator *coordinator)
{
    m_mediaOwner->setCoordinator(coordinator);
}

void PlatformBrowserPageState::followMediaTab()
{
    m_mediaOwner->followActiveTab();
}

void PlatformBrowserPageState::pillAddToPlaylist()
{
    m_mediaOwner->pillAddToPlaylist();
}

QVariantList PlatformBrowserPageState::playlistChoices() const
{
    return m_mediaOwner->playlistChoices();
}

QString PlatformBrowserPageState::playlistText(const QString &key)
{
    return PageMedia::playlistText(key);
}

void PlatformBrowserPageState::addPillVideoTo(const QString &playlistId)
{
    m_mediaOwner->addPillVideoTo(playlistId);
}

void PlatformBrowserPageState::addPillVideoToNewPlaylist(const QString &name)
{
    m_mediaOwner->addPillVideoToNewPlaylist(name);
}

} // namespace corvane::browser
