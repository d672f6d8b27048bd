#include "downloadsui/downloadspagestate.h"

#include "downloads/centraldownloadmanager.h"
#include "downloadsui/fileopening.h"
#include "downloadsui/logging.h"
#include "i18n/catalogregistry.h"
#include "i18n/downloadpagestrings.h"
#include "i18n/downloadstrings.h"
#include "platform/appnavigator.h"
#include "platform/clock.h"
#include "platform/clocktext.h"
#include "platform/desktoplayers.h"
#include "platform/ffmpegrunner.h"
#include "platform/launcher.h"
#include "platform/messagebarhost.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "uikit/qmltables.h"
#include "storage/filenaming.h"
#include "storage/storageservice.h"
#include "storage/thumbnailservice.h"


#include <QCoreApplication>
#include <cmath>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <QUuid>

using corvane::downloads::DownloadStatus;
using corvane::downloads::DownloadTask;
using corvane::i18n::Download1Strings;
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

QString filesWord(qsizetype count)
{
    return ds(count == 1 ? "file_singular" : "file_plural");
}

} // namespace

DownloadsPageState::DownloadsPageState(downloads::CentralDownloadManager &queue, storage::StorageService &storage,
                                       const platform::FfmpegRunner &ffmpeg, Services services, QObject *parent)
    : DownloadsPageState(std::move(services), parent)
{
    take(queue, storage, ffmpeg);
}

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
    m_probe = std::make_unique<MediaInfoProbe>(ffmpeg, m_storage->mediaFacts());
    m_thumbnails = std::make_unique<storage::ThumbnailService>(ffmpeg, m_storage->thumbnailCacheDir());
    connect(m_probe.get(), &MediaInfoProbe::probed, this, &DownloadsPageState::publish);
    connect(&i18n::AppLocaleSource::instance(), &i18n::AppLocaleSource::localeChanged, this, &DownloadsPageState::publish);
    // Files saved without a queue task (page downloads, the quick downloader) appear live too.
    connect(m_storage, &storage::StorageService::fileSaved, this, [this](const QString &path) {
        if (!m_paths.contains(path) && !m_removedPaths.contains(path))
            buildListFromStorage(false).then([] {});
    });
    // The delete road: a file deleted, locked away or renamed anywhere (the gallery, another
    // screen) leaves this list at once, thumbnail and all.
    connect(m_storage, &storage::StorageService::fileRemoved, this, &DownloadsPageState::handleFileGone);
    connect(m_storage, &storage::StorageService::fileRenamed, this, [this](const QString &oldPath, const QString &) {
        handleFileGone(oldPath);
        buildListFromStorage(false).then([] {});
    });

    // The first frame shows the stored files the service already knows, without touching the disk.
    for (const QString &path : m_storage->downloadedFiles()) {
        Entry e;
        e.path = path;
        e.item.name = fileNameOf(path);
        e.item.url = path;
        e.item.progress = 100;
        e.item.isComplete = true;
        m_items.append(e);
        m_paths.append(path);
    }
    std::stable_sort(m_items.begin(), m_items.end(),
                     [](const Entry &a, const Entry &b) { return a.item.name.toLower() < b.item.name.toLower(); });
    publish();
}

DownloadsPageState::~DownloadsPageState()
{
    if (m_started)
        saveScrollPosition(m_lastScroll, false);
}

void DownloadsPageState::start()
{
    if (m_started)
        return;
    m_started = true;
    loadScrollPosition();
    initializeServices().then([] {});
    const qint64 shown = m_prefs.getInt(kTutorialKey).value_or(0);
    if (shown < 2) {
        QPointer<DownloadsPageState> self(this);
        platform::Clock::instance().singleShot(1500, this, [self, shown] {
            if (self)
                self->m_prefs.setInt(kTutorialKey, shown + 1);
        });
    }
}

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
    const QStringList listed = m_storage->downloadedFiles();
    for (const QStringList *source : {&files, &listed})
        for (const QString &path : *source)
            if (!m_removedPaths.contains(path) && !seen.contains(path)) {
                seen.insert(path);
                paths.append(path);
            }
    m_paths = paths;
    m_items.clear();
    for (const QString &path : paths) {
        Entry e;
        e.path = path;
        e.item.name = fileNameOf(path);
        e.item.url = path;
        e.item.progress = 100;
        e.item.isComplete = true;
        m_items.append(e);
    }
    for (const DownloadTask &task : m_queue->completedTasks()) {
        const QString path = task.savedPath.value_or(QString());
        if (path.isEmpty() || m_removedPaths.contains(path) || m_paths.contains(path))
            continue;
        if (!listed.contains(path) && !QFileInfo(path).isFile())
            continue;
        m_paths.append(path);
        Entry e;
        e.path = path;
        e.item.name = task.fileName;
        e.item.url = path;
        e.item.progress = 100;
        e.item.isComplete = true;
        m_items.append(e);
    }
    mergeCdmTasks();
    applySorting();
    warmThumbnailQueue();
    emit listBuilt();
    emit restoreScrollRequested();
    if (!m_pendingOpen.isEmpty())
        selectDownload(std::exchange(m_pendingOpen, {}));
}

void DownloadsPageState::warmThumbnailQueue()
{
    for (const QString &path : std::as_const(m_paths)) {
        if (!storage::ThumbnailService::isVideoFile(path) || m_thumbnailRequested.contains(path))
            continue;
        m_thumbnailRequested.insert(path);
        QPointer<DownloadsPageState> self(this);
        m_thumbnails->getVideoThumbnailFile(path).then([self, path](const std::optional<QString> &file) {
            if (!self)
                return;
            if (!file) {
                self->m_thumbnailRequested.remove(path); // asked again with the next list build
                return;
            }
            if (self->m_removedPaths.contains(path))
                return;
            self->m_thumbnailFiles.insert(path, QUrl::fromLocalFile(*file).toString());
            self->publish();
        });
    }
}

void DownloadsPageState::handleFileGone(const QString &path)
{
    m_removedPaths.insert(path);
    m_thumbnailFiles.remove(path);
    m_thumbnailRequested.remove(path);
    const bool listed = m_paths.removeAll(path) > 0;
    const QString key = entryByKey(path) ? path : QString();
    m_items.removeIf([&](const Entry &e) { return !e.path.isEmpty() && e.path == path; });
    if (m_selected.removeAll(path) > 0)
        emit selectionChanged();
    if (!key.isEmpty() && m_selectedKey == key)
        collapse();
    if (path == m_playingFilePath)
        stopPlayback();
    if (listed || !key.isEmpty())
        publish();
}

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
        m_items.prepend(e);
        m_tasksById.insert(task.id, task);
    }
}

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
        return ascending ? c < 0 : c > 0;
    });
    publish();
}

bool DownloadsPageState::matchesSearch(const Entry &e) const
{
    return m_searchQuery.isEmpty() || e.item.name.toLower().contains(m_searchQuery.toLower());
}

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
        if (!e.path.isEmpty())
            if (const std::optional<MediaFacts> facts = m_probe->cached(e.path))
                r.quality = facts->value(QStringLiteral("quality"));
        r.selected = m_selected.contains(r.key);
        r.thumbnail = FileOpening::groupOf(e.path) == FileOpening::Group::Image && !e.path.isEmpty()
                          ? QUrl::fromLocalFile(e.path).toString()
                          : m_thumbnailFiles.value(e.path);
        rows.append(r);
    }
    return rows;
}

void DownloadsPageState::publish()
{
    for (int tab = 0; tab < 3; ++tab)
        m_tabs[tab]->setRows(rowsFor(tab));
}

QList<downloads::DownloadItem> DownloadsPageState::downloadItems() const
{
    QList<downloads::DownloadItem> out;
    for (const Entry &e : m_items)
        out.append(e.item);
    return out;
}

QString DownloadsPageState::keyForName(const QString &name) const
{
    for (const Entry &e : m_items)
        if (e.item.name == name)
            return e.key();
    return {};
}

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
    stopPlayback();
    collapse();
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
    if (tab >= 0 && tab <= 2)
        setCurrentTabIndex(int(tab));
}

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

void DownloadsPageState::toggleSelectionMode()
{
    m_selectionMode = !m_selectionMode;
    if (!m_selectionMode)
        m_selected.clear();
    publish();
    emit selectionChanged();
}

void DownloadsPageState::toggleItemSelection(const QString &key)
{
    if (m_selected.contains(key))
        m_selected.removeAll(key);
    else
        m_selected.append(key);
    if (m_selectionMode && m_selected.isEmpty())
        m_selectionMode = false;
    else if (!m_selected.isEmpty())
        m_selectionMode = true;
    publish();
    emit selectionChanged();
}

void DownloadsPageState::selectAllItems()
{
    for (const DownloadRow &r : m_tabs[m_currentTabIndex]->rows())
        if (!m_selected.contains(r.key))
            m_selected.append(r.key);
    publish();
    emit selectionChanged();
}

void DownloadsPageState::deselectAllItems()
{
    m_selected.clear();
    publish();
    emit selectionChanged();
}

bool DownloadsPageState::deleteEntry(const QString &key, bool fromDisk)
{
    const Entry *found = entryByKey(key);
    if (!found)
        return false;
    const Entry entry = *found;
    if (fromDisk && !entry.path.isEmpty()) {
        if (entry.path == m_playingFilePath)
            stopPlayback();
        if (QFileInfo::exists(entry.path)) {
            // The storage service's delete road; its fileRemoved() takes the entry off the list.
            if (const platform::Status deleted = m_storage->deleteFile(entry.path); !deleted.ok()) {
                showMessage(ds("delete_failed", {{QStringLiteral("error"), deleted.error().message}}));
                return false;
            }
        }
    }
    m_items.removeIf([&](const Entry &e) { return e.key() == key; });
    if (!entry.taskId.isEmpty())
        m_queue->removeTask(entry.taskId);
    if (m_selectedKey == key)
        collapse();
    publish();
    showMessage(ds("deleted_message", {{QStringLiteral("filename"), entry.item.name}}));
    return true;
}

int DownloadsPageState::deleteSelectedItems()
{
    int deleted = 0;
    int failures = 0;
    const QStringList keys = m_selected;
    for (const QString &key : keys) {
        const Entry *found = entryByKey(key);
        if (!found)
            continue;
        const Entry entry = *found;
        if (!entry.path.isEmpty()) {
            if (entry.path == m_playingFilePath)
                stopPlayback();
            if (QFileInfo::exists(entry.path)) {
                if (!m_storage->deleteFile(entry.path).ok()) {
                    qCWarning(lcDownloadsUi) << "Failed to delete" << entry.item.name;
                    ++failures;
                    continue;
                }
                ++deleted;
            }
        }
        if (!entry.taskId.isEmpty())
            m_queue->removeTask(entry.taskId);
        m_items.removeIf([&](const Entry &e) { return e.key() == key; });
        if (m_selectedKey == key)
            collapse();
    }
    m_selected.clear();
    m_selectionMode = false;
    publish();
    emit selectionChanged();
    if (failures > 0)
        showMessage(ds("delete_some_failed", {{QStringLiteral("deleted"), QString::number(deleted)}, {QStringLiteral("failed"), QString::number(failures)}}));
    else
        showMessage(ds("deleted_multiple", {{QStringLiteral("count"), QString::number(deleted)},
                                            {QStringLiteral("files"), filesWord(deleted)}}));
    return deleted;
}

QList<DownloadsPageState::SharedFile> DownloadsPageState::makeShareCopies(const QStringList &paths, bool forSelection,
                                                                          qint64 keepMs)
{
    QList<SharedFile> copies;
    if (paths.isEmpty())
        return copies;
    // A folder of its own under the private temporary root: no fixed names that another user or
    // program could take over, and one clean-up for the whole share.
    const platform::Result<QString> tempRoot = m_pathsService.tempRoot();
    if (!tempRoot)
        return copies;
    const QString dir = tempRoot.value() + QStringLiteral("/share-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!QDir().mkpath(dir))
        return copies;
    for (const QString &path : paths) {
        const QString name = fileNameOf(path);
        const QString clean = forSelection ? FileOpening::cleanFilenameForSharing(name) : FileNaming::replaceForbidden(name);
        const QString target = dir + u'/' + clean;
        QFile::remove(target);
        if (!QFile::copy(path, target))
            continue;
        copies.append({target, forSelection ? FileOpening::mimeType(FileNaming::extensionOf(clean))
                                            : FileOpening::singleShareMimeType(clean)});
    }
    platform::Clock::instance().singleShot(keepMs, QCoreApplication::instance(), [dir] { QDir(dir).removeRecursively(); });
    return copies;
}

void DownloadsPageState::shareSelectedItems()
{
    QStringList paths;
    for (const QString &key : std::as_const(m_selected))
        if (const Entry *e = entryByKey(key); e && !e->path.isEmpty() && QFileInfo(e->path).isFile())
            paths.append(e->path);
    const QList<SharedFile> copies = makeShareCopies(paths, true, 10'000);
    if (copies.isEmpty()) {
        showMessage(ds("no_files_to_share"));
        return;
    }
    share(copies, [this](platform::ShareOutcome outcome) {
        if (outcome == platform::ShareOutcome::Unavailable) {
            showMessage(ds("share_retry_many"));
            return;
        }
        if (outcome != platform::ShareOutcome::Shared)
            return;
        m_selectionMode = false;
        m_selected.clear();
        publish();
        emit selectionChanged();
    });
}

void DownloadsPageState::shareFile(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        showMessage(ds("file_gone"));
        return;
    }
    const QList<SharedFile> copies = makeShareCopies({path}, false, 15'000);
    if (copies.isEmpty()) {
        showMessage(ds("share_retry_one"));
        return;
    }
    share(copies, [this](platform::ShareOutcome outcome) {
        if (outcome == platform::ShareOutcome::Unavailable)
            showMessage(ds("share_retry_one"));
    });
}

void DownloadsPageState::share(QList<SharedFile> files, std::function<void(platform::ShareOutcome)> done)
{
    platform::ShareRequest request;
    request.files = std::move(files);
    platform::ShareSheet &sheet = m_services.shareSheet ? *m_services.shareSheet : uikit::tableOf<platform::DesktopLayers>(*this).shareSheet;
    sheet.share(std::move(request)).then([self = QPointer<DownloadsPageState>(this), done = std::move(done)](platform::ShareOutcome outcome) {
        if (self)
            done(outcome);
    });
}

void DownloadsPageState::clearCompleted()
{
    m_queue->clearCompleted();
    m_items.removeIf([](const Entry &e) { return e.item.isComplete; });
    m_paths.clear();
    collapse();
    stopPlayback();
    publish();
    showMessage(ds("completed_downloads_cleared"));
}

void DownloadsPageState::clearFailed()
{
    for (const DownloadTask &task : m_queue->failedTasks())
        m_queue->removeTask(task.id);
    m_items.removeIf([](const Entry &e) { return e.item.isFailed; });
    if (!m_selectedKey.isEmpty() && !entryByKey(m_selectedKey))
        collapse();
    publish();
    showMessage(ds("failed_downloads_cleared"));
}

QVariantMap DownloadsPageState::selectedDownload() const
{
    const Entry *e = entryByKey(m_selectedKey);
    if (!e)
        return {};
    return {{QStringLiteral("key"), e->key()},
            {QStringLiteral("name"), e->item.name},
            {QStringLiteral("path"), e->path},
            {QStringLiteral("taskId"), e->taskId},
            {QStringLiteral("progress"), e->item.progress},
            {QStringLiteral("isComplete"), e->item.isComplete},
            {QStringLiteral("isFailed"), e->item.isFailed}};
}

void DownloadsPageState::selectDownload(const QString &key)
{
    const Entry *e = entryByKey(key);
    // Only a finished entry with its file opens; the list never shows a second copy of a row.
    if (!e || !e->item.isComplete || e->path.isEmpty())
        return;
    const QString path = e->path;
    m_probe->triggerIfNeeded(path);
    // A second tap on the entry that plays inline lets the player go.
    if (m_selectedKey == key && !m_playingFilePath.isEmpty() && m_playingFilePath == path) {
        collapse();
        stopPlayback();
        return;
    }
    if (!FileOpening::isMedia(path)) {
        collapse();
        openFile(path);
        return;
    }
    // An audio or video file plays at once: audio in the audio player, a video inline.
    if (m_selectedKey != key) {
        m_selectedKey = key;
        emit selectedDownloadChanged();
    }
    playMedia(path);
}

void DownloadsPageState::openDownloadedFile(const QString &path)
{
    if (path.isEmpty())
        return;
    if (entryByKey(path))
        selectDownload(path);
    else
        m_pendingOpen = path;
}

void DownloadsPageState::collapse()
{
    if (m_selectedKey.isEmpty())
        return;
    m_selectedKey.clear();
    emit selectedDownloadChanged();
}

void DownloadsPageState::retryTask(const QString &taskId)
{
    if (m_tasksById.contains(taskId))
        m_queue->retryTask(taskId);
}

void DownloadsPageState::cancelTask(const QString &taskId)
{
    if (m_tasksById.contains(taskId))
        m_queue->cancelTask(taskId);
}

void DownloadsPageState::pauseTask(const QString &taskId)
{
    if (m_tasksById.contains(taskId))
        m_queue->pauseTask(taskId);
}

void DownloadsPageState::resumeTask(const QString &taskId)
{
    if (m_tasksById.contains(taskId))
        m_queue->resumeTask(taskId);
}

QString DownloadsPageState::validateRename(const QString &text, const QString &initialName)
{
    const QString name = text.trimmed();
    if (name.isEmpty())
        return Download1Strings::get(QStringLiteral("rename_empty_error"));
    if (name == initialName)
        return Download1Strings::get(QStringLiteral("rename_same_error"));
    if (FileNaming::hasForbidden(name))
        return Download1Strings::get(QStringLiteral("rename_invalid_error"));
    return {};
}

QString DownloadsPageState::extension(const QString &name)
{
    return FileNaming::suffixOf(name);
}

QString DownloadsPageState::baseName(const QString &name)
{
    return FileNaming::baseNameOf(name);
}

void DownloadsPageState::renameFile(const QString &path, const QString &newBase)
{
    rename(path, newBase).then([](bool) {});
}

namespace {

// What a failed rename tells the user, in the language of the moment: the storage's own words
// (English, with the file's path) only reach the log.
QString renameFailure(const platform::Result<QString> &renamed)
{
    const auto d1 = [](const char *key, const i18n::Params &params = {}) {
        return i18n::catalogText(QStringLiteral("download1"), QString::fromLatin1(key), params);
    };
    if (renamed.ok())
        return d1("rename_failed_plain");
    qCWarning(lcDownloadsUi).noquote() << "rename failed:" << renamed.error().message;
    const auto because = [&](const char *reason) { return d1("rename_failed", {{QStringLiteral("error"), d1(reason)}}); };
    switch (renamed.error().code) {
    case platform::Error::Code::NotFound:
        return because("rename_reason_missing");
    case platform::Error::Code::Denied:
        return because("rename_reason_outside");
    case platform::Error::Code::Invalid:
        return d1("rename_exists_error");
    default:
        return d1("rename_failed_plain");
    }
}

} // namespace

QCoro::Task<bool> DownloadsPageState::rename(QString path, QString newBase)
{
    const Entry *found = entryByKey(path);
    const QString oldName = found ? found->item.name : fileNameOf(path);
    if (!validateRename(newBase, baseName(oldName)).isEmpty())
        co_return false;
    const QString newName = newBase.trimmed() + extension(oldName);
    const QString target = QFileInfo(path).absolutePath() + u'/' + newName;
    if (QFileInfo::exists(target)) {
        showMessage(Download1Strings::get(QStringLiteral("rename_exists_error")));
        co_return false;
    }
    if (path == m_playingFilePath)
        stopPlayback();
    QPointer<DownloadsPageState> self(this);
    const platform::Result<QString> renamed = co_await m_storage->renameFile(path, newName);
    if (!self)
        co_return renamed.ok();
    if (!renamed.ok() || renamed.value().isEmpty()) {
        showMessage(renameFailure(renamed));
        co_return false;
    }
    const QString newPath = renamed.value();
    m_removedPaths.insert(path);
    m_removedPaths.remove(newPath);
    m_paths.removeAll(path);
    if (!m_paths.contains(newPath))
        m_paths.prepend(newPath);
    m_items.removeIf([&](const Entry &e) { return e.path == path; });
    Entry e;
    e.path = newPath;
    e.item.name = newName;
    e.item.url = newPath;
    e.item.progress = 100;
    e.item.isComplete = true;
    m_items.prepend(e);
    if (m_selectedKey == path) {
        m_selectedKey = newPath;
        emit selectedDownloadChanged();
    }
    if (const qsizetype i = m_selected.indexOf(path); i >= 0) {
        m_selected[i] = newPath;
        emit selectionChanged();
    }
    co_await buildListFromStorage(false);
    if (!self)
        co_return true;
    showMessage(oldName + QStringLiteral(" \u2192 ") + newName);
    co_return true;
}

QVariantMap DownloadsPageState::mediaFacts(const QString &path) const
{
    QVariantMap out;
    if (const std::optional<MediaFacts> facts = m_probe->cached(path))
        for (auto it = facts->cbegin(); it != facts->cend(); ++it)
            out.insert(it.key(), it.value());
    return out;
}

QString DownloadsPageState::factsLine(const QString &path, bool dialog) const
{
    const std::optional<MediaFacts> facts = m_probe->cached(path);
    if (!facts)
        return dialog ? FileNaming::extensionOf(path).toUpper() : QString();
    const QStringList keys = dialog ? QStringList{QStringLiteral("format"), QStringLiteral("quality"), QStringLiteral("resolution"),
                                                  QStringLiteral("duration"), QStringLiteral("bitrate"), QStringLiteral("size")}
                                    : QStringList{QStringLiteral("format"), QStringLiteral("quality"), QStringLiteral("resolution"),
                                                  QStringLiteral("duration"), QStringLiteral("size")};
    QStringList parts;
    for (const QString &k : keys)
        if (const QString v = facts->value(k); !v.isEmpty())
            parts.append(v);
    if (parts.isEmpty())
        return dialog ? FileNaming::extensionOf(path).toUpper() : QString();
    return parts.join(dialog ? QStringLiteral("  \u00B7  ") : QStringLiteral(" \u00B7 "));
}

void DownloadsPageState::probeMediaInfo(const QString &path)
{
    m_probe->triggerIfNeeded(path);
}

void DownloadsPageState::setPlaying(const QString &path)
{
    if (path == m_playingFilePath)
        return;
    m_playingFilePath = path;
    emit playingFilePathChanged();
}

void DownloadsPageState::stopPlayback()
{
    ++m_playbackSeq;
    if (m_videoController)
        m_videoController->pause();
    const bool hadPlayer = m_videoController || m_videoControls || m_isVideoPlaying;
    m_isVideoPlaying = false;
    m_videoControls.reset();
    m_videoController.reset();
    if (hadPlayer)
        emit videoPlayerChanged();
    setPlaying({});
}

QSizeF DownloadsPageState::inlinePlayerSize(double width, double offeredHeight, double aspectRatio)
{
    const double aspect = std::isfinite(aspectRatio) && aspectRatio > 0 ? aspectRatio : 16.0 / 9.0;
    const double bound = offeredHeight < 0 || !std::isfinite(offeredHeight) ? 300.0 : offeredHeight;
    return QSizeF(width, qBound(0.0, width / aspect, bound));
}

QCoro::Task<platform::Status> DownloadsPageState::setupVideoPlayer(QString path)
{
    using platform::Error;
    if (!QFileInfo(path).isFile())
        co_return Error{Error::Code::NotFound, QStringLiteral("Video file not found")};
    const quint64 seq = ++m_playbackSeq;
    const platform::VideoPlayerFactory &makePlayer =
        m_services.createVideoPlayer ? m_services.createVideoPlayer : uikit::tableOf<platform::DesktopLayers>(*this).players.video;
    std::unique_ptr<platform::VideoPlayer> made = makePlayer(platform::MediaSource::file(path));
    if (!made)
        co_return Error{Error::Code::Unavailable, QStringLiteral("no video player")};
    m_videoController = std::move(made);
    platform::VideoPlayer *player = m_videoController.get();
    emit videoPlayerChanged();
    QPointer<DownloadsPageState> self(this);
    QPointer<platform::VideoPlayer> guard(player);
    const platform::Status opened = co_await player->initialize();
    if (!self || !guard || seq != m_playbackSeq)
        co_return Error{Error::Code::Cancelled, QStringLiteral("playback was stopped")};
    if (!opened.ok())
        co_return opened;
    m_videoControls = std::make_unique<InlineVideoControls>(player, player->aspectRatio());
    player->play();
    m_isVideoPlaying = true;
    emit videoPlayerChanged();
    co_return platform::Status();
}

void DownloadsPageState::openFile(const QString &path)
{
    using FileOpening::Group;
    const QString ext = FileNaming::extensionOf(path);
    switch (FileOpening::groupOf(path)) {
    case Group::Video:
    case Group::Audio:
        emit openChoiceRequested(path, ds("open_file_title", {{QStringLiteral("extension"), ext.mid(1).toUpper()}}));
        return;
    case Group::Image:
        if (QFileInfo(path).isFile())
            emit imageViewerRequested(path);
        else
            showMessage(ds("open_file_failed", {{QStringLiteral("error"), ds("open_error_image_missing")}}));
        stopPlayback();
        return;
    case Group::SavedPage:
    case Group::Text:
        if (!QFileInfo(path).isFile()) {
            showMessage(ds("open_file_failed", {{QStringLiteral("error"), ds("open_error_missing")}}));
            return;
        }
        emit textOpenChoiceRequested(path, FileOpening::groupOf(path) == Group::SavedPage);
        return;
    case Group::Other:
        openWithSystem(path, false);
        return;
    }
}

void DownloadsPageState::playMedia(const QString &path)
{
    stopPlayback();
    if (!QFileInfo(path).isFile()) {
        showMessage(ds("open_file_failed", {{QStringLiteral("error"), ds("open_error_missing_named", {{QStringLiteral("name"), fileNameOf(path)}})}}));
        return;
    }
    setPlaying(path);
    if (FileOpening::groupOf(path) == FileOpening::Group::Audio) {
        if (openAudioPlayerScreen(path))
            return;
        stopPlayback();
        showMessage(ds("open_file_failed", {{QStringLiteral("error"), ds("open_error_external")}}));
        openFile(path);
        return;
    }
    QPointer<DownloadsPageState> self(this);
    [](QPointer<DownloadsPageState> self, QString path) -> QCoro::Task<void> {
        const platform::Status started = co_await self->setupVideoPlayer(path);
        if (!self || started.ok() || started.error().code == platform::Error::Code::Cancelled)
            co_return;
        qCWarning(lcDownloadsUi).noquote() << "the inline player could not start:" << started.error().message;
        self->stopPlayback();
        self->showMessage(ds("open_file_failed", {{QStringLiteral("error"), ds("open_error_external")}}));
        self->openFile(path);
    }(self, path)
                                                               .then([] {});
}

InlineVideoControls::InlineVideoControls(platform::VideoPlayer *player, double aspectRatio, QObject *parent)
    : QObject(parent)
    , m_player(player)
    , m_aspectRatio(aspectRatio)
{
}

QVariantList InlineVideoControls::speeds() const
{
    QVariantList out;
    for (const double s : kSpeeds)
        out.append(s);
    return out;
}

QString InlineVideoControls::clockText(qint64 ms) { return platform::clockText(ms, platform::ClockMinutes::Padded); }

void InlineVideoControls::setSpeed(double speed)
{
    if (speed <= 0)
        return;
    if (m_player)
        m_player->setSpeed(speed);
    if (speed != m_speed) {
        m_speed = speed;
        emit playbackSpeedChanged();
    }
}

bool DownloadsPageState::openAudioPlayerScreen(const QString &path)
{
    // The list's audio files in list order are the queue; a file not among them goes first.
    QStringList queue;
    for (const QString &stored : std::as_const(m_paths)) {
        if (FileOpening::groupOf(stored) == FileOpening::Group::Audio)
            queue.append(stored);
    }
    int start = int(queue.indexOf(path));
    if (start < 0) {
        queue.prepend(path);
        start = 0;
    }
    stopPlayback();
    QPointer<DownloadsPageState> self(this);
    const QVariantMap properties{{QStringLiteral("file"), path},
                                 {QStringLiteral("playlist"), queue},
                                 {QStringLiteral("initialIndex"), start}};
    // Back from the player, the list returns to where it was.
    return platform::AppNavigator::instance().pushRoute(platform::Routes::audioPlayer, properties, [self] {
        if (self)
            emit self->restoreScrollRequested();
    });
}

void DownloadsPageState::openWithSystem(const QString &path, bool confirmedRun)
{
    if (FileNaming::canRunCode(path) && !confirmedRun) {
        emit runConfirmationRequested(path);
        return;
    }
    finishOpen(path, openWithDesktop(path), false);
}

void DownloadsPageState::finishOpen(const QString &path, OpenResult result, bool retried)
{
    switch (result) {
    case OpenResult::Opened:
        return;
    case OpenResult::NoApplication:
        shareAsFileFallback(path);
        return;
    case OpenResult::PermissionDenied:
        showMessage(ds("permission_denied"));
        return;
    case OpenResult::OtherError:
        showMessage(ds("open_file_failed", {{QStringLiteral("error"), ds("open_error_unknown")}}));
        return;
    case OpenResult::NotFound:
        break;
    }
    if (retried) {
        showMessage(ds("file_gone"));
        return;
    }
    QPointer<DownloadsPageState> self(this);
    const QString name = fileNameOf(path);
    [](QPointer<DownloadsPageState> self, QString path, QString name) -> QCoro::Task<void> {
        const std::optional<QString> found = co_await self->m_storage->getAlternateFilePath(name);
        if (!self)
            co_return;
        if (!found) {
            self->showMessage(ds("file_gone"));
            co_return;
        }
        // Another file than the one the user chose: one that can run code is asked about anew.
        if (FileNaming::canRunCode(*found)) {
            emit self->runConfirmationRequested(*found);
            co_return;
        }
        const OpenResult again = self->openWithDesktop(*found);
        if (again == OpenResult::Opened)
            self->m_storage->replaceDownloadedFile(path, *found, storage::StorageService::Persist::No);
        else if (again == OpenResult::NoApplication)
            self->shareAsFileFallback(*found);
        else
            self->showMessage(ds("file_gone"));
    }(self, path, name)
                                                                             .then([] {});
}

void DownloadsPageState::shareAsFileFallback(const QString &path)
{
    share({{path, FileOpening::mimeType(FileNaming::extensionOf(path))}}, [this](platform::ShareOutcome outcome) {
        if (outcome == platform::ShareOutcome::Unavailable)
            showMessage(ds("open_unsupported_type"));
    });
}

OpenResult DownloadsPageState::openWithDesktop(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return OpenResult::NotFound;
    if (!info.isReadable())
        return OpenResult::PermissionDenied;
    return (m_services.launcher ? *m_services.launcher : uikit::tableOf<platform::DesktopLayers>(*this).launcher).openFile(path) ? OpenResult::Opened : OpenResult::NoApplication;
}

QString DownloadsPageState::previewText(const QString &path)
{
    const platform::Result<QString> text = FileOpening::readTextPreview(path);
    if (!text.ok()) {
        showMessage(ds("open_file_failed", {{QStringLiteral("error"), text.error().message}}));
        return {};
    }
    return FileOpening::groupOf(path) == FileOpening::Group::SavedPage ? FileOpening::cleanSavedPage(text.value())
                                                                       : text.value();
}

namespace {

// How a file's type shows in the list: its colour and its glyph, by extension group.
struct FileTypeLook {
    const char *extensions;
    const char *color;
    const char *icon;
};

const FileTypeLook &fileTypeLook(const QString &extension)
{
    static const FileTypeLook looks[] = {
        {".jpg .jpeg .png .gif .webp .bmp", "#7C3AED", "photo"},
        {".mp4 .mov .webm .avi .mkv .flv .3gp .m4v", "accent", "movie"},
        {".mp3 .m4a .wav .aac .ogg .flac .opus .weba", "#0891B2", "music_note"},
        {".pdf", "#DC2626", "picture_as_pdf"},
        {".doc .docx", "#1D4ED8", "article"},
        {".xls .xlsx", "#16A34A", "grid_on"},
        {".ppt .pptx", "#EA580C", "present_to_all"},
        {".txt", "#6B7280", "text_snippet"},
        {".zip .rar .7z", "#D97706", "folder_zip"},
        {".apk", "#3DDC84", "android"},
    };
    static const FileTypeLook other{"", "#6B7280", "insert_drive_file"};
    const QString ext = extension.toLower();
    for (const FileTypeLook &look : looks) {
        if (QString::fromLatin1(look.extensions).split(u' ').contains(ext))
            return look;
    }
    return other;
}

} // namespace

QString DownloadsPageState::fileTypeColor(const QString &extension)
{
    return QString::fromLatin1(fileTypeLook(extension).color);
}

QString DownloadsPageState::fileTypeIcon(const QString &extension)
{
    return QString::fromLatin1(fileTypeLook(extension).icon);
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
