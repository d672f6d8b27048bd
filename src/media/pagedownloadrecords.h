#pragma once

#include "downloads/downloaditem.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::downloads {
class CentralDownloadManager;
struct DownloadTask;
} // namespace corvane::downloads

namespace corvane::media {

// The browser page's own download records, kept under "activeDownloads" as a JSON array.
namespace PageDownloadRecords {

inline constexpr QLatin1StringView kKey{"activeDownloads"};

// Writes the list; false (and a log line) when it could not be written.
bool save(platform::PrefsStore &prefs, const QList<downloads::DownloadItem> &items);
// Reads the list. A record still active belongs to a run that has ended, so it comes back failed;
// unreadable records are dropped, not the whole list.
QList<downloads::DownloadItem> load(const platform::PrefsStore &prefs);
// The record of a queue task as it stands now.
downloads::DownloadItem recordOf(const downloads::DownloadTask &task);

} // namespace PageDownloadRecords

// The downloads the browser pages started themselves (the pill, the direct-download sheet, images,
// the navigations they queue), one record per queue task, oldest first. Each record follows its
// task as it runs, completes or fails, and every change is stored under "activeDownloads". Made
// once per run: what the stored list holds still active belonged to a run that has ended, and is
// failed when the list is read.
class PageDownloadRecordList : public QObject {
    Q_OBJECT
public:
    // queue: null is CentralDownloadManager::instance(), looked up when the first record is added.
    PageDownloadRecordList(platform::PrefsStore &prefs, downloads::CentralDownloadManager *queue = nullptr,
                           QObject *parent = nullptr);

    // The list of this run, which the composition root installs (null until then).
    static PageDownloadRecordList *current();
    static void setCurrent(PageDownloadRecordList *list);

    QList<downloads::DownloadItem> records() const;
    // A task a page started; a task already recorded, or one the queue does not know, adds nothing.
    void track(const QString &taskId);
    // Drops every record that is complete or has failed (the others stay, in their order) and
    // stores what remains; the queue, its downloads and the saved files are left as they are.
    // Gives how many records were dropped.
    int clearFinished();

signals:
    void recordsChanged();

private:
    struct Entry {
        QString taskId; // empty for a record read from an earlier run
        downloads::DownloadItem item;
    };
    downloads::CentralDownloadManager &queue();
    void follow();
    void store();

    platform::PrefsStore &m_prefs;
    QPointer<downloads::CentralDownloadManager> m_queue;
    bool m_following = false;
    QList<Entry> m_entries;
};

} // namespace corvane::media
