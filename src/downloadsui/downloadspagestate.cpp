/*
 * Merges the stored files and the queue's unfinished tasks into one list, m_items, and turns it
 * into rows for each tab. take() wires the queue, storage, thumbnail and fact signals, and must
 * run before a method that uses m_queue or m_storage. A new file leads to buildListFromStorage(),
 * while a plain task change runs only mergeCdmTasks(); both ways end in publish(), which filters
 * by tab and search. m_removedPaths keeps files that went away from returning through a late
 * rebuild.
 */
#include "downloadsui/downloadspagestate.h"

#include "downloads/centraldownloadmanager.h"
#include "downloadsui/fileopening.h"
#include "downloadsui/logging.h"
#include "i18n/downloadpagestrings.h"
#include "i18n/downloadstrings.h"
#include "platform/clock.h"
#include "platform/desktoplayers.h"
#include "platform/ffmpegrunner.h"
#include "platform/messagebarhost.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "uikit/qmltables.h"
#include "storage/filenaming.h"
#include "storage/storageservice.h"

#include <QFileInfo>
#include <QPointer>
#include <QUrl>

using corvane::downloads::DownloadStatus;
using corvane::downloads::DownloadTask;
using corvane::i18n::DownloadStrings;

namespace corvane::downloadsui {

namespace FileNaming = storage::FileNaming;

namespace {

using storage::FileNaming::fileNameOf;

QString ds(const char *key, const i18n::Params &params = {})
{
    return DownloadStrings::get(QString::fromLatin1(key), params);
}

// The tab an entry shows in: in progress, completed or failed.
int tabOf(const downloads::DownloadItem &item)
{
    return item.isComplete ? 1 : item.isFailed ? 2
                                               : 0;
}

} // namespace

DownloadsPageState::DownloadsPageState(downloads::CentralDownloadManager &queue, storage::StorageService &storage,
                                       const platform::FfmpegRunner &ffmpeg, Services services, QObject *parent)
    : DownloadsPageState(std::move(services), parent)
{
    take(queue, storage, ffmpeg);
}

// m_services is declared ahead of m_prefs and m_pathsService, so it already holds the moved-in
// services when they are bound; the services parameter is moved-from by then. m_queue and
// m_storage stay null until take().
DownloadsPageState::DownloadsPageState(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_prefs(m_services.prefs ? *m_services.prefs : platform::PrefsStore::instance())
    , m_pathsService(m_services.paths ? *m_services.paths : platform::Paths::instance())
{
    for (auto &tab : m_tabs)
        tab = std::make_unique<DownloadListModel>();
}

void DownloadsPageState::take(downloads::CentralDownloadManager &queue, storage::StorageService &storage, const platform::FfmpegRunner &ffmpeg)
{
    m_queue = &queue;
    connect(m_queue, &downloads::CentralDownloadManager::tasksChanged, this, &DownloadsPageState::handleQueueChanged);
    m_storage = &storage;
    m_facts.take(ffmpeg, m_storage->mediaFacts());
    m_thumbnails.take(ffmpeg, m_storage->thumbnailCacheDir(), [this](const QString &path) { return m_removedPaths.contains(path); });
    connect(&m_thumbnails, &DownloadThumbnails::arrived, this, &DownloadsPageState::publish);
    connect(&m_facts, &DownloadFileFacts::probed, this, &DownloadsPageState::publish);
    connect(&i18n::AppLocaleSource::instance(), &i18n::AppLocaleSource::localeChanged, this, &DownloadsPageState::publish);
    // Files saved without a queue task (page downloads, the quick downloader) appear live too.
    connect(m_storage, &storage::StorageService::fileSaved, this, [this](const QString &path) {
        if (!m_paths.contains(path) && !m_removedPaths.contains(path))
            buildListFromStorage(false).then([] {});
    });
    // The delete road: a file deleted, locked away or renamed anywhere (the gallery, another
    // screen) leaves this list at once, thumbnail and all.
    connect(m_storage, &storage::StorageService::fileRemoved, this, &DownloadsPageState::handleFileGone);
    // A rename is a removal of the old path plus a rebuild, which takes the new path from the
    // storage.
    connect(m_storage, &storage::StorageService::fileRenamed, this, [this](const QString &oldPath, const QString &) {
        handleFileGone(oldPath);
        buildListFromStorage(false).then([] {});
    });

    // The first frame shows the stored files the service already knows, without touching the disk.
    for (const QString &path : m_storage->downloadedFiles()) {
        m_items.append(storedEntry(path, fileNameOf(path)));
        m_paths.append(path);
    }
    // Sorted by name instead of through applySorting(), whose default date order reads each file's
    // time from disk.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [](const Entry &a, const Entry &b) { return a.item.name.toLower() < b.item.name.toLower(); });
    publish();
}

DownloadsPageState::Entry DownloadsPageState::storedEntry(const QString &path, const QString &name)
{
    Entry e;
    e.path = path;
    e.item.name = name;
    e.item.url = path;
    e.item.progress = 100;
    e.item.isComplete = true;
    return e;
}

DownloadsPageState::~DownloadsPageState()
{
    // Without start() the saved preferences were never read, and writing would replace them with
    // defaults. The false leaves the saved offset and tab alone.
    if (m_started)
        saveScrollPosition(m_lastScroll, false);
}

void DownloadsPageState::start()
{
    if (m_started)
        return;
    m_started = true;
    // Comes before the build, so the first sort already uses the saved key and direction.
    loadScrollPosition();
    initializeServices().then([] {});
    // Counts up to 2: a stored 0 becomes 1, 1 becomes 2, then nothing more is written. A page gone
    // before the 1.5 s are over isn't counted.
    const qint64 shown = m_prefs.getInt(kTutorialKey).value_or(0);
    if (shown < 2) {
        QPointer<DownloadsPageState> self(this);
        platform::Clock::instance().singleShot(1500, this, [self, shown] {
            if (self)
                self->m_prefs.setInt(kTutorialKey, shown + 1);
        });
    }
}

// Builds the list once from what the storage knows after initializing and again after the folder
// scan. The page can be destroyed during a co_await, so self is checked before members are touched
// again.
QCoro::Task<void> DownloadsPageState::initializeServices()
{
    QPointer<DownloadsPageState> self(this);
    co_await m_storage->initialize();
    if (!self)
        co_return;
    co_await buildListFromStorage(false);
    if (!self)
        co_return;
    co_await m_storage->rebuildDownloadedFilesList();
    if (!self)
        co_return;
    co_await buildListFromStorage(false);
}

void DownloadsPageState::loadDownloads()
{
    buildListFromStorage(true).then([] {});
}

// Replaces the whole list rather than patching it. Nothing is awaited after getDownloadedFiles(),
// so the rest runs in one piece and overlapping calls can't mix their entries: the last to resume
// wins.
QCoro::Task<void> DownloadsPageState::buildListFromStorage(bool fullRescan)
{
    QPointer<DownloadsPageState> self(this);
    if (fullRescan) {
        co_await m_storage->rebuildDownloadedFilesList();
        if (!self)
            co_return;
    }
    const QStringList files = co_await m_storage->getDownloadedFiles();
    if (!self)
        co_return;

    QStringList paths;
    QSet<QString> seen;
    // Read after the wait, so a path inserted meanwhile is still found. seen drops the overlap:
    // files a, b and listed b, c give a, b, c.
    const QStringList listed = m_storage->downloadedFiles();
    for (const QStringList *source : {&files, &listed})
        for (const QString &path : *source)
            if (!m_removedPaths.contains(path) && !seen.contains(path)) {
                seen.insert(path);
                paths.append(path);
            }
    m_paths = paths;
    m_items.clear();
    for (const QString &path : paths)
        m_items.append(storedEntry(path, fileNameOf(path)));
    // Finished tasks fill in for files the storage doesn't list, if the file is still on disk.
    // Appending to m_paths at once keeps out a second task with the same saved path.
    for (const DownloadTask &task : m_queue->completedTasks()) {
        const QString path = task.savedPath.value_or(QString());
        if (path.isEmpty() || m_removedPaths.contains(path) || m_paths.contains(path))
            continue;
        if (!listed.contains(path) && !QFileInfo(path).isFile())
            continue;
        m_paths.append(path);
        m_items.append(storedEntry(path, task.fileName));
    }
    // The order counts: tasks join before the sort, applySorting() publishes the rows, and only
    // then is the view asked to restore its offset, which needs rows to scroll over. openPending()
    // is last because its entry must be listed by then.
    mergeCdmTasks();
    applySorting();
    m_thumbnails.warm(m_paths);
    emit listBuilt();
    emit restoreScrollRequested();
    m_opened.openPending();
}

void DownloadsPageState::handleFileGone(const QString &path)
{
    // Goes in before the rest, so a rebuild already waiting on the storage leaves this path out
    // when it resumes.
    m_removedPaths.insert(path);
    m_thumbnails.forget(path);
    const bool listed = m_paths.removeAll(path) > 0;
    // Looked up before removeIf() takes the entry away.
    const QString key = entryByKey(path) ? path : QString();
    m_items.removeIf([&](const Entry &e) { return !e.path.isEmpty() && e.path == path; });
    m_selection.forget(path);
    m_opened.forget(key);
    if (path == m_player.playingFilePath())
        m_player.stopPlayback();
    if (listed || !key.isEmpty())
        publish();
}

// Makes the task entries anew from the queue and leaves stored files alone. Finished tasks are
// skipped, as their files are listed as stored entries. The caller publishes.
void DownloadsPageState::mergeCdmTasks()
{
    m_items.removeIf([](const Entry &e) { return !e.taskId.isEmpty(); });
    m_tasksById.clear();
    for (const DownloadTask &task : m_queue->tasks()) {
        if (task.status == DownloadStatus::Complete)
            continue;
        Entry e;
        e.taskId = task.id;
        e.item.name = task.fileName;
        e.item.url = task.url;
        e.item.progress = task.progress;
        e.item.isFailed = task.status == DownloadStatus::Failed || task.status == DownloadStatus::Cancelled;
        e.item.isPaused = task.status == DownloadStatus::Paused;
        e.item.type = task.mediaType;
        e.item.downloadSpeed = task.speed;
        // Prepending turns the queue's order round: tasks A, B come out as B, A. Date sorting
        // treats them as equal and keeps that.
        m_items.prepend(e);
        m_tasksById.insert(task.id, task);
    }
}

// Progress and status changes only need new task entries and a publish. A finished file not yet in
// m_paths is recorded in the storage first, because the rebuild reads its list there; the rebuild
// merges the tasks itself.
void DownloadsPageState::handleQueueChanged()
{
    QStringList fresh;
    for (const DownloadTask &task : m_queue->completedTasks()) {
        const QString path = task.savedPath.value_or(QString());
        if (!path.isEmpty() && !m_paths.contains(path) && !m_removedPaths.contains(path))
            fresh.append(path);
    }
    if (fresh.isEmpty()) {
        mergeCdmTasks();
        publish();
        return;
    }
    for (const QString &path : fresh)
        m_storage->insertDownloadedFile(path, storage::StorageService::Persist::Yes);
    buildListFromStorage(false).then([] {});
}

void DownloadsPageState::applySorting()
{
    // Groups come ahead of the sort key and ignore the direction. Tasks and stored files never
    // share one, so a date comparison doesn't pit an entry without a path against a file.
    const auto group = [](const Entry &e) { return e.item.isFailed ? 2 : e.item.isComplete ? 1
                                                                                           : 0; };
    const QString by = m_sortBy;
    const auto compare = [by](const Entry &a, const Entry &b) -> int {
        if (by == u"name")
            return a.item.name.toLower().compare(b.item.name.toLower());
        if (by == u"type")
            return FileNaming::extensionOf(a.item.name).compare(FileNaming::extensionOf(b.item.name));
        // By date: each entry's own file; entries without one (queue tasks) compare equal.
        if (a.path.isEmpty() || b.path.isEmpty())
            return 0;
        const QFileInfo fa(a.path);
        const QFileInfo fb(b.path);
        if (!fa.exists() || !fb.exists())
            return a.item.name.compare(b.item.name);
        const qint64 ta = fa.lastModified().toMSecsSinceEpoch();
        const qint64 tb = fb.lastModified().toMSecsSinceEpoch();
        // Compared rather than subtracted, as a difference in milliseconds may not fit an int:
        // files 30 days apart differ by 2,592,000,000, above the limit of 2,147,483,647.
        return ta < tb ? -1 : ta > tb ? 1
                                      : 0;
    };
    const bool ascending = m_sortAscending;
    std::stable_sort(m_items.begin(), m_items.end(), [&](const Entry &a, const Entry &b) {
        const int ga = group(a);
        const int gb = group(b);
        if (ga != gb)
            return ga < gb;
        const int c = compare(a, b);
        // Strict in both directions, so equal entries answer false either way, as std::stable_sort
        // requires, and keep their order. Negating the ascending result would break that.
        return ascending ? c < 0 : c > 0;
    });
    publish();
}

bool DownloadsPageState::matchesSearch(const Entry &e) const
{
    return m_searchQuery.isEmpty() || e.item.name.toLower().contains(m_searchQuery.toLower());
}

// Keeps the order of m_items. A stored file has an empty taskId and finds no task, so its segment
// fields and status label keep their defaults.
QList<DownloadRow> DownloadsPageState::rowsFor(int tab) const
{
    QList<DownloadRow> rows;
    for (const Entry &e : m_items) {
        if (tabOf(e.item) != tab || !matchesSearch(e))
            continue;
        DownloadRow r;
        r.key = e.key();
        r.name = e.item.name;
        r.path = e.path;
        r.taskId = e.taskId;
        r.url = e.item.url;
        r.progress = e.item.progress;
        r.isComplete = e.item.isComplete;
        r.isFailed = e.item.isFailed;
        r.isPaused = e.item.isPaused;
        r.speed = e.item.downloadSpeed;
        r.platform = e.item.platform.value_or(QString());
        if (const auto it = m_tasksById.constFind(e.taskId); it != m_tasksById.constEnd()) {
            r.segmented = it->segmented;
            r.connections = it->activeConnections;
            r.segments = it->segmented ? it->segmentProgress : QList<int>();
            r.statusLabel = it->statusLabel();
        }
        // Reads only cached facts, as this runs on each publish. When a probe ends, probed()
        // publishes again and the quality can appear.
        if (!e.path.isEmpty())
            if (const std::optional<MediaFacts> facts = m_facts.cached(e.path))
                r.quality = facts->value(QStringLiteral("quality"));
        r.selected = m_selection.contains(r.key);
        r.thumbnail = FileOpening::groupOf(e.path) == FileOpening::Group::Image && !e.path.isEmpty()
                          ? QUrl::fromLocalFile(e.path).toString()
                          : m_thumbnails.thumbnailOf(e.path);
        rows.append(r);
    }
    return rows;
}

void DownloadsPageState::publish()
{
    for (int tab = 0; tab < 3; ++tab)
        m_tabs[tab]->setRows(rowsFor(tab));
}

// The pointer leads into m_items and is good only until the list changes, so callers that change
// it copy what they need first.
const DownloadsPageState::Entry *DownloadsPageState::entryByKey(const QString &key) const
{
    for (const Entry &e : m_items)
        if (e.key() == key)
            return &e;
    return nullptr;
}

void DownloadsPageState::setCurrentTabIndex(int index)
{
    if (index < 0 || index > 2 || index == m_currentTabIndex)
        return;
    m_currentTabIndex = index;
    m_player.stopPlayback();
    m_opened.collapse();
    emit currentTabIndexChanged();
}

void DownloadsPageState::setSearchQuery(const QString &text)
{
    const QString query = text.trimmed();
    if (query == m_searchQuery)
        return;
    m_searchQuery = query;
    publish();
    emit searchQueryChanged();
}

void DownloadsPageState::setSearchFocused(bool focused)
{
    if (focused == m_searchFocused)
        return;
    m_searchFocused = focused;
    emit searchFocusChanged();
}

void DownloadsPageState::loadScrollPosition()
{
    m_lastScroll = m_prefs.getDouble(kScrollKey).value_or(0);
    emit lastScrollPositionChanged();
    m_sortBy = m_prefs.getString(kSortByKey).value_or(QStringLiteral("date"));
    m_sortAscending = m_prefs.getBool(kSortAscendingKey).value_or(false);
    emit sortChanged();
    const qint64 tab = m_prefs.getInt(kTabKey).value_or(1);
    // Checked as a qint64 before the cast: a stored 4294967297 cut to 32 bits would become 1 and
    // pass for a valid tab.
    if (tab >= 0 && tab <= 2)
        setCurrentTabIndex(int(tab));
}

// The sort is written on every call, offset and tab only when attached. An unchanged offset is
// written too, but not signalled.
void DownloadsPageState::saveScrollPosition(double offset, bool attached)
{
    if (attached) {
        if (offset != m_lastScroll) {
            m_lastScroll = offset;
            emit lastScrollPositionChanged();
        }
        m_prefs.setDouble(kScrollKey, offset);
        m_prefs.setInt(kTabKey, m_currentTabIndex);
    }
    m_prefs.setString(kSortByKey, m_sortBy);
    m_prefs.setBool(kSortAscendingKey, m_sortAscending);
}

// From date descending, choosing name gives name ascending, name again gives name descending, and
// date returns to date descending, newest first.
void DownloadsPageState::chooseSort(const QString &value)
{
    if (value == m_sortBy) {
        m_sortAscending = !m_sortAscending;
    } else {
        m_sortBy = value;
        m_sortAscending = value == u"name" || value == u"type";
    }
    applySorting();
    m_prefs.setString(kSortByKey, m_sortBy);
    m_prefs.setBool(kSortAscendingKey, m_sortAscending);
    emit sortChanged();
}

// key must be listed, as the lookup's result is used directly. The entry is copied because
// fileRemoved() makes handleFileGone() take the original out of m_items while its taskId is still
// needed.
platform::Result<bool> DownloadsPageState::dropEntry(const QString &key, bool fromDisk)
{
    const Entry entry = *entryByKey(key);
    bool deleted = false;
    if (fromDisk && !entry.path.isEmpty()) {
        if (entry.path == m_player.playingFilePath())
            m_player.stopPlayback();
        // A file already gone is no failure: the entry still leaves the list and the answer is
        // false.
        if (QFileInfo::exists(entry.path)) {
            // The storage service's delete road; its fileRemoved() takes the entry off the list.
            if (const platform::Status removed = m_storage->deleteFile(entry.path); !removed.ok())
                return removed.error();
            deleted = true;
        }
    }
    m_items.removeIf([&](const Entry &e) { return e.key() == key; });
    if (!entry.taskId.isEmpty())
        m_queue->removeTask(entry.taskId);
    m_opened.forget(key);
    return deleted;
}

bool DownloadsPageState::deleteEntry(const QString &key, bool fromDisk)
{
    const Entry *found = entryByKey(key);
    if (!found)
        return false;
    const QString name = found->item.name;
    if (const platform::Result<bool> dropped = dropEntry(key, fromDisk); !dropped.ok()) {
        showMessage(ds("delete_failed", {{QStringLiteral("error"), dropped.error().message}}));
        return false;
    }
    publish();
    showMessage(ds("deleted_message", {{QStringLiteral("filename"), name}}));
    return true;
}

QString DownloadsPageState::pathOf(const QString &key) const
{
    const Entry *e = entryByKey(key);
    return e ? e->path : QString();
}

QString DownloadsPageState::nameOf(const QString &key) const
{
    const Entry *e = entryByKey(key);
    return e ? e->item.name : fileNameOf(key);
}

// Publishing is left to the caller. The old path counts as removed, so a rebuild can't list it
// again. The new one must leave m_removedPaths: if a.mp4 was deleted earlier and b.mp4 is now
// renamed to a.mp4, rebuilds would otherwise filter it out.
void DownloadsPageState::moveEntry(const QString &path, const QString &newPath, const QString &newName)
{
    m_removedPaths.insert(path);
    m_removedPaths.remove(newPath);
    m_paths.removeAll(path);
    if (!m_paths.contains(newPath))
        m_paths.prepend(newPath);
    m_items.removeIf([&](const Entry &e) { return e.path == path; });
    m_items.prepend(storedEntry(newPath, newName));
    m_opened.rekey(path, newPath);
    m_selection.rekey(path, newPath);
}

void DownloadsPageState::clearCompleted()
{
    // Goes before m_paths.clear(): handleQueueChanged() takes a finished task whose path is not in
    // m_paths for a new file, so a queue signal after the clear could list it again.
    m_queue->clearCompleted();
    m_items.removeIf([](const Entry &e) { return e.item.isComplete; });
    m_paths.clear();
    m_opened.collapse();
    m_player.stopPlayback();
    publish();
    showMessage(ds("completed_downloads_cleared"));
}

void DownloadsPageState::clearFailed()
{
    for (const DownloadTask &task : m_queue->failedTasks())
        m_queue->removeTask(task.id);
    m_items.removeIf([](const Entry &e) { return e.item.isFailed; });
    // Collapses only when the opened entry was among those removed; an open finished file stays
    // open.
    if (!m_opened.key().isEmpty() && !entryByKey(m_opened.key()))
        m_opened.collapse();
    publish();
    showMessage(ds("failed_downloads_cleared"));
}

// A given service wins. The engine's is looked up on each call, since a page made by QML has no
// engine yet during construction.
platform::Launcher &DownloadsPageState::launcher() const
{
    return m_services.launcher ? *m_services.launcher : uikit::tableOf<platform::DesktopLayers>(*this).launcher;
}

platform::ShareSheet &DownloadsPageState::shareSheet() const
{
    return m_services.shareSheet ? *m_services.shareSheet : uikit::tableOf<platform::DesktopLayers>(*this).shareSheet;
}

const platform::VideoPlayerFactory &DownloadsPageState::videoPlayers() const
{
    return m_services.createVideoPlayer ? m_services.createVideoPlayer : uikit::tableOf<platform::DesktopLayers>(*this).players.video;
}

void DownloadsPageState::showMessage(const QString &text)
{
    emit messageShown(text);
    if (m_services.showMessage)
        m_services.showMessage(text);
    else
        platform::MessageBarHost::instance().show(text, 3000);
}

} // namespace corvane::downloadsui
