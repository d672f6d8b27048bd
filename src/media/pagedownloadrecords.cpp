#include "media/pagedownloadrecords.h"

#include "media/logging.h"

#include "downloads/centraldownloadmanager.h"
#include "downloads/downloadtask.h"
#include "platform/datawipe.h"
#include "platform/orderedjson.h"
#include "platform/prefsstore.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

#include <algorithm>

namespace corvane::media {

namespace PageDownloadRecords {

namespace {
bool saveArray(platform::PrefsStore &prefs, const QJsonArray &array);
}

bool save(platform::PrefsStore &prefs, const QList<downloads::DownloadItem> &items)
{
    QJsonArray array;
    for (const auto &item : items)
        array.append(item.toJson());
    return saveArray(prefs, array);
}

namespace {

bool saveArray(platform::PrefsStore &prefs, const QJsonArray &array)
{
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

} // namespace

namespace {

// The stored list as it stands: every value of the array in its order (null when there is no
// list, or it is not an array this version can read).
std::optional<QJsonArray> storedArray(const platform::PrefsStore &prefs, bool &unreadable)
{
    unreadable = false;
    const auto text = prefs.getString(QString(kKey));
    if (!text)
        return QJsonArray();
    const QByteArray utf8 = text->toUtf8();
    if (platform::qtJsonLimit(utf8) == platform::JsonLimit::TooLarge) {
        unreadable = true;
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        unreadable = true;
        return std::nullopt;
    }
    return document.array();
}

bool sameState(const downloads::DownloadItem &a, const downloads::DownloadItem &b)
{
    return a.name == b.name && a.url == b.url && a.isComplete == b.isComplete && a.isFailed == b.isFailed
           && a.isPaused == b.isPaused && a.error == b.error && a.type == b.type && a.taskId == b.taskId;
}

} // namespace

QList<downloads::DownloadItem> load(const platform::PrefsStore &prefs)
{
    QList<downloads::DownloadItem> out;
    bool unreadable = false;
    const auto array = storedArray(prefs, unreadable);
    if (!array)
        return out;
    for (const auto &value : *array) {
        auto item = downloads::DownloadItem::fromJson(value.toObject());
        if (!item || !value.isObject())
            continue;
        if (item->isActive())
            item->isFailed = true;
        out.append(*item);
    }
    return out;
}

QString storedUrl(const QString &url)
{
    if (url.startsWith(QLatin1StringView("data:"), Qt::CaseInsensitive)) {
        // The bytes stay out: "data:" and the media type before the first ';' or ','.
        const qsizetype end = url.indexOf(QRegularExpression(QStringLiteral("[;,]")), 5);
        return url.left(std::min<qsizetype>(end < 0 ? url.size() : end, 5 + 255));
    }
    return url.left(kMaxUrlChars);
}

downloads::DownloadItem recordOf(const downloads::DownloadTask &task)
{
    using downloads::DownloadStatus;
    downloads::DownloadItem item;
    item.name = task.fileName;
    item.url = storedUrl(task.url);
    item.taskId = task.id;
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

PageDownloadRecordList::PageDownloadRecordList(platform::PrefsStore &prefs, downloads::CentralDownloadManager &queue,
                                               QObject *parent, Writes writes)
    : QObject(parent)
    , m_prefs(prefs)
    , m_queue(queue)
    , m_writes(writes == Writes::Stored)
{
    connect(&m_queue, &downloads::CentralDownloadManager::restored, this, &PageDownloadRecordList::reattach);
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &PageDownloadRecordList::storeAtQuit);
    // "Delete all data" has emptied the stored list by the time it announces: the records held here
    // go with it, so no later change writes them back, and a list left unread may be written anew.
    platform::DataWipe::instance().registerStore(m_writes ? QStringLiteral("page download records")
                                                          : QStringLiteral("a window's page download records"),
                                                 this, [this, writes] {
                                                     m_entries.clear();
                                                     m_writes = writes == Writes::Stored;
                                                     emit recordsChanged();
                                                 });
    bool unreadable = false;
    const auto array = PageDownloadRecords::storedArray(prefs, unreadable);
    if (!array) {
        // Another version's form or a damaged text: it stays as it is, and this run's records
        // are kept in memory.
        qCWarning(lcMedia) << "The stored page download records could not be read; they are left as they are";
        m_writes = false;
        return;
    }
    bool failed = false;
    for (const QJsonValue &value : *array) {
        const auto item = value.isObject() ? downloads::DownloadItem::fromJson(value.toObject()) : std::nullopt;
        if (!item) {
            m_entries.append({QString(), {}, false, value});
            continue;
        }
        Entry entry{item->taskId, *item, false, {}};
        if (item->isActive()) {
            if (item->taskId.isEmpty()) {
                // Running when an earlier run ended, with no task to follow.
                entry.item.isFailed = true;
                entry.item.downloadSpeed = 0;
                failed = true;
            } else {
                entry.waiting = true;
            }
        }
        m_entries.append(entry);
    }
    // What is stored as running but can no longer run is stored as failed, so no later read takes
    // it for running; a list nothing changed in is left as it is.
    if (failed)
        store();
}

QList<downloads::DownloadItem> PageDownloadRecordList::records() const
{
    QList<downloads::DownloadItem> out;
    out.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        if (!entry.unread)
            out.append(entry.item);
    return out;
}

void PageDownloadRecordList::startFollowing()
{
    if (m_following)
        return;
    m_following = true;
    connect(&m_queue, &downloads::CentralDownloadManager::tasksChanged, this, &PageDownloadRecordList::follow);
}

void PageDownloadRecordList::track(const QString &taskId)
{
    if (taskId.isEmpty())
        return;
    for (const Entry &entry : std::as_const(m_entries))
        if (entry.taskId == taskId)
            return;
    const auto task = m_queue.taskById(taskId);
    if (!task)
        return;
    startFollowing();
    m_entries.append({taskId, PageDownloadRecords::recordOf(*task), false, {}});
    trim();
    store();
    emit recordsChanged();
}

void PageDownloadRecordList::reattach()
{
    bool changed = false;
    for (Entry &entry : m_entries) {
        if (!entry.waiting)
            continue;
        entry.waiting = false;
        changed = true;
        if (const auto task = m_queue.taskById(entry.taskId)) {
            entry.item = PageDownloadRecords::recordOf(*task);
            startFollowing();
        } else {
            // The queue did not bring its task back.
            entry.item.isFailed = true;
            entry.item.downloadSpeed = 0;
        }
    }
    if (!changed)
        return;
    store();
    emit recordsChanged();
}

void PageDownloadRecordList::follow()
{
    bool changed = false;
    bool stateChanged = false;
    for (Entry &entry : m_entries) {
        // A failed or complete record follows its task too: the queue retries and resumes a task
        // under the same id.
        if (entry.taskId.isEmpty() || entry.waiting || entry.unread)
            continue;
        const auto task = m_queue.taskById(entry.taskId);
        downloads::DownloadItem now = entry.item;
        if (task) {
            now = PageDownloadRecords::recordOf(*task);
        } else if (entry.item.isActive()) {
            // The user took the task off the queue before it finished.
            now.isFailed = true;
            now.downloadSpeed = 0;
        }
        if (now != entry.item) {
            // A tenth more of the file is stored too, so a restart after a crash shows about where it was.
            stateChanged = stateChanged || !PageDownloadRecords::sameState(now, entry.item)
                           || now.progress / 10 != entry.item.progress / 10;
            entry.item = now;
            changed = true;
        }
    }
    if (!changed)
        return;
    // Progress and speed alone change many times a second: they are stored with the next change
    // of a record's state.
    if (stateChanged)
        store();
    else
        m_unstored = true;
    emit recordsChanged();
}

void PageDownloadRecordList::storeAtQuit()
{
    // The progress reached since the last stored change goes with the queue's tasks at the quit,
    // as the tasks have it now (their last notice may be older), and the tasks have what their
    // transfers brought (whose last progress may be older still).
    if (m_following) {
        m_queue.catchUpProgress();
        follow();
    }
    if (m_unstored)
        store();
}

void PageDownloadRecordList::trim()
{
    qsizetype excess = m_entries.size() - PageDownloadRecords::kMaxRecords;
    for (qsizetype i = 0; excess > 0 && i < m_entries.size();) {
        const Entry &entry = m_entries.at(i);
        if (!entry.unread && !entry.waiting && !entry.item.isActive()) {
            m_entries.removeAt(i);
            --excess;
        } else {
            ++i;
        }
    }
}

int PageDownloadRecordList::clearFinished()
{
    const qsizetype before = m_entries.size();
    m_entries.removeIf([](const Entry &entry) {
        return !entry.unread && !entry.waiting && (entry.item.isComplete || entry.item.isFailed);
    });
    const int dropped = int(before - m_entries.size());
    if (dropped > 0) {
        store();
        emit recordsChanged();
    }
    return dropped;
}

bool PageDownloadRecordList::store()
{
    if (!m_writes)
        return false;
    QJsonArray array;
    for (const Entry &entry : std::as_const(m_entries))
        array.append(entry.unread ? *entry.unread : QJsonValue(entry.item.toJson()));
    // saveArray logs a refusal; what was stored before stays, and the next change tries again.
    m_unstored = false;
    return PageDownloadRecords::saveArray(m_prefs, array);
}

} // namespace corvane::media
