#include "media/pagedownloadrecords.h"

#include "media/logging.h"

#include "downloads/centraldownloadmanager.h"
#include "downloads/downloadtask.h"
#include "platform/prefsstore.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace corvane::media {

namespace PageDownloadRecords {

bool save(platform::PrefsStore &prefs, const QList<downloads::DownloadItem> &items)
{
    QJsonArray array;
    for (const auto &item : items)
        array.append(item.toJson());
    const QByteArray text = QJsonDocument(array).toJson(QJsonDocument::Compact);
    if (text.isEmpty()) {
        qCWarning(lcMedia) << "Error saving active downloads: the list could not be encoded";
        return false;
    }
    if (!prefs.setString(QString(kKey), QString::fromUtf8(text))) {
        qCWarning(lcMedia).noquote() << "Error saving active downloads: the list is" << text.size()
                                     << "bytes, more than the preferences hold";
        return false;
    }
    return true;
}

QList<downloads::DownloadItem> load(const platform::PrefsStore &prefs)
{
    QList<downloads::DownloadItem> out;
    const auto text = prefs.getString(QString(kKey));
    if (!text)
        return out;
    const QJsonArray array = QJsonDocument::fromJson(text->toUtf8()).array();
    for (const auto &value : array) {
        auto item = downloads::DownloadItem::fromJson(value.toObject());
        if (!item || !value.isObject())
            continue;
        if (item->isActive())
            item->isFailed = true;
        out.append(*item);
    }
    return out;
}

downloads::DownloadItem recordOf(const downloads::DownloadTask &task)
{
    using downloads::DownloadStatus;
    downloads::DownloadItem item;
    item.name = task.fileName;
    item.url = task.url;
    item.progress = task.progress;
    item.isComplete = task.status == DownloadStatus::Complete;
    // A download the user cancelled did not reach its file either.
    item.isFailed = task.status == DownloadStatus::Failed || task.status == DownloadStatus::Cancelled;
    if (item.isFailed)
        item.error = task.errorMessage;
    item.isPaused = task.status == DownloadStatus::Paused;
    item.isBlob = task.url.startsWith(QLatin1StringView("blob:")) || task.url.startsWith(QLatin1StringView("data:"));
    if (!task.mediaType.isEmpty())
        item.type = task.mediaType;
    item.downloadSpeed = item.isActive() ? task.speed : 0;
    item.activeConnections = task.activeConnections;
    return item;
}

} // namespace PageDownloadRecords

PageDownloadRecordList::PageDownloadRecordList(platform::PrefsStore &prefs, downloads::CentralDownloadManager *queue,
                                               QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_queue(queue)
{
    const QList<downloads::DownloadItem> stored = PageDownloadRecords::load(prefs);
    for (const downloads::DownloadItem &item : stored)
        m_entries.append({QString(), item});
    // What the last run left running is stored as failed, so no later read takes it for running.
    if (prefs.contains(QString(PageDownloadRecords::kKey)))
        store();
}

namespace {
QPointer<PageDownloadRecordList> g_current;
}

PageDownloadRecordList *PageDownloadRecordList::current()
{
    return g_current;
}

void PageDownloadRecordList::setCurrent(PageDownloadRecordList *list)
{
    g_current = list;
}

downloads::CentralDownloadManager &PageDownloadRecordList::queue()
{
    if (!m_queue)
        m_queue = &downloads::CentralDownloadManager::instance();
    return *m_queue;
}

QList<downloads::DownloadItem> PageDownloadRecordList::records() const
{
    QList<downloads::DownloadItem> out;
    out.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        out.append(entry.item);
    return out;
}

void PageDownloadRecordList::track(const QString &taskId)
{
    if (taskId.isEmpty())
        return;
    for (const Entry &entry : std::as_const(m_entries))
        if (entry.taskId == taskId)
            return;
    const auto task = queue().taskById(taskId);
    if (!task)
        return;
    if (!m_following) {
        m_following = true;
        connect(&queue(), &downloads::CentralDownloadManager::tasksChanged, this, &PageDownloadRecordList::follow);
    }
    m_entries.append({taskId, PageDownloadRecords::recordOf(*task)});
    store();
    emit recordsChanged();
}

void PageDownloadRecordList::follow()
{
    bool changed = false;
    for (Entry &entry : m_entries) {
        if (entry.taskId.isEmpty() || !entry.item.isActive())
            continue;
        const auto task = queue().taskById(entry.taskId);
        downloads::DownloadItem now = entry.item;
        if (task) {
            now = PageDownloadRecords::recordOf(*task);
        } else {
            // The user took the task off the queue before it finished.
            now.isFailed = true;
            now.downloadSpeed = 0;
        }
        if (now != entry.item) {
            entry.item = now;
            changed = true;
        }
    }
    if (!changed)
        return;
    store();
    emit recordsChanged();
}

int PageDownloadRecordList::clearFinished()
{
    const qsizetype before = m_entries.size();
    m_entries.removeIf([](const Entry &entry) { return entry.item.isComplete || entry.item.isFailed; });
    const int dropped = int(before - m_entries.size());
    store();
    if (dropped > 0)
        emit recordsChanged();
    return dropped;
}

void PageDownloadRecordList::store()
{
    PageDownloadRecords::save(m_prefs, records());
}

} // namespace corvane::media
