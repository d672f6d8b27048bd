/*
 * Passes requests between the download side and the main navigation as signals, so neither has to
 * call the other. Notice taps go through m_pending and deliver(), which hold them until the
 * navigator is ready; finished tasks are looked up in the watched queue and announced by path.
 * m_screenShown follows the navigator's opened and closed reports and keeps a second downloads
 * screen from being requested. Taps and openDownloadsScreen() share that flag, but only the latter
 * leaves a callback for the closing.
 */
#include "downloadsui/downloadsrouter.h"

#include "downloads/centraldownloadmanager.h"
#include "downloadsui/downloadsviews.h"
#include "downloadsui/logging.h"
#include "navigation/navigatorrequests.h"
#include "platform/launcher.h"
#include "platform/sharesheet.h"
#include "storage/storageservice.h"

#include <QJSEngine>
#include <QJsonDocument>
#include <QJsonObject>

namespace corvane::downloadsui {

using downloads::DownloadStatus;
using downloads::DownloadTask;

DownloadsRouter::DownloadsRouter(storage::StorageService &storage, platform::Launcher &launcher, platform::ShareSheet &shareSheet,
                                 QObject *parent)
    : QObject(parent)
    , m_storage(storage)
    , m_launcher(launcher)
    , m_shareSheet(shareSheet)
{
}

DownloadsRouter *DownloadsRouter::create(QQmlEngine *engine, QJSEngine *)
{
    DownloadsRouter *router = &uikit::engineTable<DownloadsViews>(*engine, "DownloadsRouter").router;
    // The QML engine would otherwise take ownership of a singleton returned from create() and
    // delete a router that belongs to C++.
    QJSEngine::setObjectOwnership(router, QJSEngine::CppOwnership);
    return router;
}

void DownloadsRouter::watch(downloads::CentralDownloadManager &queue)
{
    // Drops the links to the earlier queue. Watching the same queue twice would otherwise connect
    // the slot twice and announce each download two times.
    if (m_queue)
        disconnect(m_queue, nullptr, this, nullptr);
    m_queue = &queue;
    // Only a download that just finished announces itself: the queue says so for the tasks it
    // carried to their end in this run, never for the complete ones its records bring back.
    connect(m_queue, &downloads::CentralDownloadManager::taskCompleted, this, &DownloadsRouter::handleTaskCompleted);
}

void DownloadsRouter::handleTaskCompleted(const QString &id)
{
    if (!m_queue)
        return;
    // The signal carries only an id, so the task is read afresh; one that is gone, no longer
    // complete or without a saved path announces nothing.
    const std::optional<DownloadTask> task = m_queue->taskById(id);
    if (!task || task->status != DownloadStatus::Complete || !task->savedPath || task->savedPath->isEmpty())
        return;
    emit downloadCompleted(*task->savedPath);
}

void DownloadsRouter::attach(navigation::NavigatorRequests &navigator)
{
    // A second round of connects would double each request and each report.
    if (m_attached)
        return;
    m_attached = true;
    using navigation::NavigatorRequests;
    connect(this, &DownloadsRouter::downloadsScreenRequested, &navigator, &NavigatorRequests::downloadsScreenRequested);
    connect(this, &DownloadsRouter::linkStorageRequested, &navigator, &NavigatorRequests::linkStorageRequested);
    connect(this, &DownloadsRouter::downloadCompleted, &navigator, &NavigatorRequests::downloadCompletePopupRequested);
    connect(this, &DownloadsRouter::downloadedFileOpenRequested, &navigator, &NavigatorRequests::downloadedFileOpenRequested);
    connect(&navigator, &NavigatorRequests::downloadsScreenOpened, this, &DownloadsRouter::screenOpened);
    connect(&navigator, &NavigatorRequests::downloadsScreenClosed, this, &DownloadsRouter::screenClosed);
    connect(&navigator, &NavigatorRequests::shareFileRequested, this, &DownloadsRouter::shareFile);
    connect(&navigator, &NavigatorRequests::downloadsFolderRequested, this, &DownloadsRouter::openDownloadsFolder);
    connect(&navigator, &NavigatorRequests::readyChanged, this, [this, &navigator] { setNavigatorReady(navigator.ready()); });
    // The navigator may have become ready before the connect above, in which case no further
    // readyChanged would come; its present state is taken over here, and a waiting tap is
    // delivered at once.
    setNavigatorReady(navigator.ready());
}

void DownloadsRouter::setNavigatorReady(bool ready)
{
    if (ready == m_navigatorReady)
        return;
    m_navigatorReady = ready;
    // Without a navigator no closing report can be counted on, and a flag left true would block
    // later requests.
    if (!ready)
        m_screenShown = false;
    emit navigatorReadyChanged();
    if (ready && m_pending)
        deliver();
}

void DownloadsRouter::handleNotificationPayload(const QString &payload)
{
    if (payload.isEmpty())
        return;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(payload.toUtf8(), &error);
    // Covers text that does not parse as well as valid JSON of another kind, such as an array.
    if (!doc.isObject()) {
        qCWarning(lcDownloadsUi) << "a tapped notice carried no target:" << error.errorString();
        return;
    }
    // A missing or non-string target reads as an empty string and ends in the branch below.
    const QString target = doc.object().value(QStringLiteral("target")).toString();
    if (target != QLatin1StringView("downloads")) {
        qCInfo(lcDownloadsUi) << "a tapped notice names a screen this app does not open here:" << target;
        return;
    }
    // A flag, not a counter: three taps before the navigator is ready lead to one request.
    m_pending = true;
    if (m_navigatorReady)
        deliver();
}

void DownloadsRouter::deliver()
{
    // Cleared before the check below, so a tap made while the screen shows is dropped and does not
    // reopen it after closing.
    m_pending = false;
    // One screen at a time: while the one a tap opened is shown, further taps change nothing.
    if (m_screenShown)
        return;
    emit downloadsScreenRequested();
}

bool DownloadsRouter::openDownloadsScreen(std::function<void()> onClosed)
{
    if (!m_navigatorReady || m_screenShown)
        return false;
    emit downloadsScreenRequested();
    // The answer relies on the navigator calling screenOpened() during the emit, over direct
    // connections. If the report has not come by now, the request counts as not shown and onClosed
    // is discarded.
    if (!m_screenShown)
        return false;
    m_onScreenClosed = std::move(onClosed);
    return true;
}

void DownloadsRouter::screenOpened()
{
    m_screenShown = true;
}

void DownloadsRouter::screenClosed()
{
    m_screenShown = false;
    // The callback is taken out before it runs, so it runs once, and it may itself call
    // openDownloadsScreen() and leave a new callback. The flag is already false by then, so that
    // call is not refused.
    if (auto closed = std::exchange(m_onScreenClosed, {}))
        closed();
}

void DownloadsRouter::shareFile(const QString &path)
{
    platform::ShareRequest request;
    request.files.append({path, QString()}); // the pop-up declares no type
    m_shareSheet.share(request).then([](platform::ShareOutcome) {});
}

bool DownloadsRouter::openDownloadsFolder()
{
    return m_launcher.openFolder(m_storage.baseFolder());
}

void DownloadsRouter::openLinkStorage(const QString &initialUrl)
{
    emit linkStorageRequested(initialUrl);
}

void DownloadsRouter::openQuickDownload(const QString &url)
{
    // Calling an empty std::function would throw, so without an installed downloader the request
    // does nothing.
    if (m_quickDownload)
        m_quickDownload(url);
}

} // namespace corvane::downloadsui
