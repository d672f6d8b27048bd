#pragma once

#include "downloads/downloaditem.h"

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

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
// Finished records kept beyond this many (the newest stay) are dropped as new ones come.
inline constexpr int kMaxRecords = 200;
// A stored address is cut to this many characters; a data: address keeps its scheme and type only.
inline constexpr int kMaxUrlChars = 4096;

// Writes the list; false (and a log line) when it could not be written.
bool save(platform::PrefsStore &prefs, const QList<downloads::DownloadItem> &items);
// Reads the list. A record still active belongs to a run that has ended, so it comes back failed;
// unreadable records are dropped, not the whole list.
QList<downloads::DownloadItem> load(const platform::PrefsStore &prefs);
// The record of a queue task as it stands now.
downloads::DownloadItem recordOf(const downloads::DownloadTask &task);
// The form of an address a record stores.
QString storedUrl(const QString &url);

} // namespace PageDownloadRecords

// The downloads the browser pages started themselves (the pill, the direct-download sheet, images,
// the navigations they queue), one record per queue task, oldest first. Each record follows its
// task as it runs, completes or fails, and every change of a record's state is stored under
// "activeDownloads" (its progress with each tenth more of the file and at the quit, its speed
// with the next change). Made once per run: what the
// stored list holds still active follows its task again once the queue has restored its own
// (reattach()), and is failed when the queue lost it. A stored list that cannot be read is left as
// it is for the whole run. A list that does not write (a detached window beside the running
// program, which owns the stored list) keeps its records in memory only.
class PageDownloadRecordList : public QObject {
    Q_OBJECT
public:
    // The records follow the tasks of queue, which outlives the list; once the queue says it has
    // restored its stored tasks, the list reattaches its own (see reattach()).
    enum class Writes { Stored,
                        MemoryOnly };
    PageDownloadRecordList(platform::PrefsStore &prefs, downloads::CentralDownloadManager &queue,
                           QObject *parent = nullptr, Writes writes = Writes::Stored);

    QList<downloads::DownloadItem> records() const;
    // A task a page started; a task already recorded, or one the queue does not know, adds nothing.
    void track(const QString &taskId);
    // Once the queue has restored its tasks: the stored records still active whose task it knows
    // follow it again, the others are failed.
    void reattach();
    // Drops every record that is complete or has failed (the others stay, in their order) and
    // stores what remains; the queue, its downloads and the saved files are left as they are.
    // Gives how many records were dropped.
    int clearFinished();

signals:
    void recordsChanged();

private:
    struct Entry {
        QString taskId; // empty for a record that follows no task
        downloads::DownloadItem item;
        bool waiting = false;             // stored active, until reattach() finds its task or fails it
        std::optional<QJsonValue> unread; // a stored record this version cannot read, written back as it was
    };
    void startFollowing();
    void follow();
    void trim();
    bool store();
    void storeAtQuit();

    platform::PrefsStore &m_prefs;
    downloads::CentralDownloadManager &m_queue;
    bool m_following = false;
    bool m_writes = true;
    bool m_unstored = false; // progress or speed changed since the last store
    QList<Entry> m_entries;
};

} // namespace corvane::media
