#include "chrome/pagedownloadcount.h"

#include "browser/pagemedia.h"
#include "browser/platformbrowserpagestate.h"
#include "downloads/centraldownloadmanager.h"
#include "media/pagedownloadcoordinator.h"

namespace corvane::chrome {

namespace {

media::PageDownloadCoordinator *coordinatorOf(const browser::PlatformBrowserPageState *page)
{
    return page ? page->media()->coordinator() : nullptr;
}

} // namespace

PageDownloadCount::PageDownloadCount(QObject *parent)
    : QObject(parent)
{
}

void PageDownloadCount::follow(browser::PlatformBrowserPageState *page)
{
    disconnect(m_coordinatorConnection);
    m_page = page;
    if (page)
        m_coordinatorConnection = connect(page->media(), &browser::PageMedia::coordinatorChanged, this, &PageDownloadCount::followQueue);
    followQueue();
}

int PageDownloadCount::count() const
{
    const media::PageDownloadCoordinator *coordinator = coordinatorOf(m_page);
    if (!coordinator)
        return 0;
    using downloads::DownloadStatus;
    int count = 0;
    for (const downloads::DownloadTask &task : coordinator->queue().tasks()) {
        if (task.status == DownloadStatus::Queued || task.status == DownloadStatus::Downloading
            || task.status == DownloadStatus::Saving)
            ++count;
    }
    return count;
}

void PageDownloadCount::followQueue()
{
    disconnect(m_queueConnection);
    if (media::PageDownloadCoordinator *coordinator = coordinatorOf(m_page))
        m_queueConnection = connect(&coordinator->queue(), &downloads::CentralDownloadManager::tasksChanged, this, &PageDownloadCount::changed);
    emit changed();
}

} // namespace corvane::chrome
