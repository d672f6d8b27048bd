#include "downloadsui/downloadtaskcontrols.h"

#include "downloads/centraldownloadmanager.h"
#include "downloadsui/downloadspagestate.h"

namespace corvane::downloadsui {

DownloadTaskControls::DownloadTaskControls(DownloadsPageState &page)
    : QObject(&page)
    , m_page(page)
{
}

void DownloadTaskControls::retryTask(const QString &taskId)
{
    if (m_page.listsTask(taskId))
        m_page.queue().retryTask(taskId);
}

void DownloadTaskControls::cancelTask(const QString &taskId)
{
    if (m_page.listsTask(taskId))
        m_page.queue().cancelTask(taskId);
}

void DownloadTaskControls::pauseTask(const QString &taskId)
{
    if (m_page.listsTask(taskId))
        m_page.queue().pauseTask(taskId);
}

void DownloadTaskControls::resumeTask(const QString &taskId)
{
    if (m_page.listsTask(taskId))
        m_page.queue().resumeTask(taskId);
}

} // namespace corvane::downloadsui
