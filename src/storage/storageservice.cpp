/*
 * Copies finished downloads into one folder per type, keeps the ordered list of saved paths in
 * memory and in the preferences, and finds, renames and deletes files in those folders. Scans,
 * copies and renames run on QtConcurrent workers that get copies of what they need, so the members
 * stay with the calling thread. The coroutines that use the list first await initialize(), then
 * check through a QPointer that the service still exists. The signals about a single file go out
 * last, so a listener that reads the list finds the change already made.
 */
#include "storage/storageservice.h"

// Awaited futures and tasks are held in named locals: GCC 12 destroys a capturing lambda made
// inside a co_await expression twice (its captured strings lose a reference each time).

#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "storage/artcache.h"
#include "storage/filenaming.h"
#include "storage/fileops.h"
#include "storage/filetypesniffer.h"
#include "storage/logging.h"
#include "storage/mediafactscache.h"
#include "storage/thumbnailservice.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace corvane::storage {

namespace {

using platform::Error;

// What an operation answers when its service went while it waited.
Error gone() { return Error{Error::Code::Cancelled, QStringLiteral("The storage service has shut down")}; }

// The order counts: searchRoots() lists the folders in it, and a lookup by name gets them in that
// order.
constexpr std::array kAllTypes{MediaType::Image, MediaType::Video, MediaType::Audio, MediaType::Document};

// Carries the outcome from the worker back to saveFile(), which needs the type as well for
// fileSaved(). It starts as an error, so success has to be set explicitly.
struct SaveWork {
    platform::Result<QString> saved = Error{Error::Code::Other, QString()};
    MediaType type = MediaType::Document;
};

// Runs on a worker thread, so the folders and the time come in as arguments and the service itself
// is not touched.
SaveWork save(const QString &source, const QString &wantedName, bool isAudio, const QHash<MediaType, QString> &folders,
              qint64 epochMs)
{
    SaveWork work;
    const FileNaming::SavePlan plan = FileNaming::planSave(wantedName, source, FileTypeSniffer::sniffFile(source), isAudio);
    work.type = plan.type;
    const QString folder = folders.value(plan.type);
    if (const platform::Status made = platform::Paths::ensureDir(folder); !made) {
        work.saved = made.error();
        return work;
    }
    // Cleaning leaves one plain component; this keeps it so whatever the cleaning rules become.
    if (!FileOps::isInside(folder + u'/' + plan.name.fileName(), folder)) {
        work.saved = Error{Error::Code::Invalid, QStringLiteral("Unusable file name")};
        return work;
    }
    work.saved = FileOps::copyIntoFolder(source, folder, plan.name, epochMs);
    return work;
}

// Keeps the order and the first of equal paths: for a, b, a with b gone from the disk the answer
// is just a.
QStringList existingFiles(const QStringList &paths)
{
    QStringList kept;
    for (const QString &path : paths) {
        if (QFileInfo(path).isFile() && !kept.contains(path))
            kept.append(path);
    }
    return kept;
}

QStringList pathsOf(const QList<FileOps::Entry> &entries)
{
    QStringList paths;
    paths.reserve(entries.size());
    for (const FileOps::Entry &e : entries)
        paths.append(e.path);
    return paths;
}

} // namespace

// Both references are kept for the service's whole life, so paths and prefs must outlive it.
StorageService::StorageService(const platform::Paths &paths, platform::PrefsStore &prefs, QObject *parent)
    : QObject(parent)
    , m_paths(paths)
    , m_prefs(prefs)
    , m_facts(std::make_unique<MediaFactsCache>(prefs))
{
}

// Defined here because the header only declares MediaFactsCache, and its unique_ptr needs the
// complete type to delete it.
StorageService::~StorageService() = default;

QString StorageService::baseFolder() const { return m_paths.productDir(); }

QString StorageService::folderFor(MediaType type) const { return baseFolder() + u'/' + folderName(type); }

QString StorageService::appStorageFolder() const { return m_paths.appDataDir() + QStringLiteral("/app_storage"); }

QString StorageService::thumbnailCacheDir() const { return ThumbnailService::diskCacheDir(m_paths); }

void StorageService::forgetTraces(const QString &path)
{
    ThumbnailService::forget(path, thumbnailCacheDir());
    ArtCache::forget(m_paths, path);
    m_facts->forget(path);
}

void StorageService::forgetThumbnails()
{
    ThumbnailService::forgetAll(thumbnailCacheDir());
    m_facts->reload();
}

void StorageService::forgetAlbumArt() { ArtCache::forgetAll(m_paths); }

void StorageService::forgetAllTraces()
{
    forgetThumbnails();
    forgetAlbumArt();
}

// Runs at once on the calling thread. A failed removal returns before the list and the caches are
// touched, so a file that stays on disk also stays listed.
platform::Status StorageService::deleteFile(const QString &path)
{
    if (path.isEmpty() || !isInsideOwnFolders(path))
        return Error{Error::Code::Denied, QStringLiteral("%1 is not in the product's folders").arg(path)};
    if (QFileInfo::exists(path)) {
        const bool removed = m_remove ? m_remove(path) : QFile::remove(path);
        // The remover's answer alone is not enough: a file still there after a reported success
        // also counts as a failure.
        if (!removed || QFileInfo::exists(path)) {
            qCWarning(lcStorage) << "could not delete" << QFileInfo(path).fileName();
            return Error{Error::Code::Io, QStringLiteral("Cannot delete %1").arg(QFileInfo(path).fileName())};
        }
    }
    removeDownloadedFile(path, Persist::Yes);
    forgetTraces(path);
    emit fileRemoved(path);
    return {};
}

// The first call does the loading and a call made meanwhile waits for readyChanged(). Callers must
// check that the service still exists after awaiting this, since it also returns when the service
// went during the load.
QCoro::Task<void> StorageService::initialize()
{
    if (m_init == Init::Done)
        co_return;
    if (m_init == Init::Running) {
        auto loaded = qCoro(this, &StorageService::readyChanged);
        co_await loaded;
        co_return;
    }
    // Set before the first wait, so that a second call takes the waiting branch instead of loading
    // again.
    m_init = Init::Running;
    for (MediaType type : kAllTypes) {
        if (const platform::Status made = platform::Paths::ensureDir(folderFor(type)); !made)
            qCWarning(lcStorage) << "cannot make the product folder:" << made.error().message;
    }
    const QStringList cached = m_prefs.getStringList(kDownloadedFilesCacheKey).value_or(QStringList());
    // The check runs on a worker: a service gone meanwhile (its owner shut down) takes nothing in.
    const QPointer<StorageService> self(this);
    QFuture<QStringList> checking = QtConcurrent::run(existingFiles, cached);
    const QStringList kept = co_await checking;
    if (!self)
        co_return;
    // Anything saved while the list was loading goes after the loaded paths.
    QStringList merged = kept;
    // With a and b loaded and b and c added meanwhile, the list becomes a, b, c.
    for (const QString &path : std::as_const(m_downloadedFiles)) {
        if (!merged.contains(path))
            merged.append(path);
    }
    // Assigned directly, not through setDownloadedFiles(): loading writes nothing to the
    // preferences, and the change is announced even when the list is empty.
    m_downloadedFiles = merged;
    // The state is complete before the signals go out, because readyChanged() resumes the waiting
    // calls, which then read the list.
    m_init = Init::Done;
    m_ready = true;
    emit downloadedFilesChanged();
    emit readyChanged();
}

QCoro::Task<bool> StorageService::requestStoragePermission() { co_return true; }

// The strings are taken by value because the coroutine goes on after its caller's arguments may be
// gone.
QCoro::Task<platform::Result<QString>> StorageService::saveFile(QString sourcePath, QString wantedName, bool isAudio)
{
    const QPointer<StorageService> self(this);
    co_await initialize();
    if (!self)
        co_return gone();
    if (!QFileInfo(sourcePath).isFile()) {
        qCWarning(lcStorage) << "nothing to save: no file at" << sourcePath;
        co_return Error{Error::Code::NotFound, QStringLiteral("No file at %1").arg(sourcePath)};
    }
    // The folder paths are worked out before the worker starts, since folderFor() reads the
    // service.
    QHash<MediaType, QString> folders;
    for (MediaType type : kAllTypes)
        folders.insert(type, folderFor(type));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QFuture<SaveWork> saving = QtConcurrent::run(save, sourcePath, wantedName, isAudio, folders, now);
    const SaveWork work = co_await saving;
    if (!self)
        co_return work.saved; // saved, though no list is there to take it in
    if (!work.saved) {
        qCWarning(lcStorage) << "saving" << sourcePath << "failed:" << work.saved.error().message;
        co_return work.saved;
    }
    const QString path = *work.saved;
    // Read only now, after the waiting, so changes made during the copy are kept. A path already
    // listed moves to the end: y, x becomes x, y when y is saved.
    QStringList files = m_downloadedFiles;
    files.removeAll(path);
    files.append(path);
    setDownloadedFiles(files, Persist::Yes);
    // There is no media store to index the file in on the desktop.
    qCDebug(lcStorage) << "saved" << path;
    emit fileSaved(path, work.type);
    co_return path;
}

// Stores before comparing: a list changed earlier with Persist::No still reaches the preferences
// when the same list comes again with Persist::Yes. The comparison includes the order, so a mere
// reordering is announced too.
void StorageService::setDownloadedFiles(QStringList files, Persist persist)
{
    if (persist == Persist::Yes)
        m_prefs.setStringList(kDownloadedFilesCacheKey, files);
    if (files == m_downloadedFiles)
        return;
    m_downloadedFiles = std::move(files);
    emit downloadedFilesChanged();
}

// A path already listed keeps its place, and then nothing is stored, even with Persist::Yes.
void StorageService::insertDownloadedFile(const QString &path, Persist persist)
{
    if (path.isEmpty() || m_downloadedFiles.contains(path))
        return;
    QStringList files = m_downloadedFiles;
    files.prepend(path);
    setDownloadedFiles(files, persist);
}

// For a, old, new, b the result is new, a, b. The new path goes in even when the old one was not
// listed.
void StorageService::replaceDownloadedFile(const QString &oldPath, const QString &newPath, Persist persist)
{
    QStringList files = m_downloadedFiles;
    files.removeAll(oldPath);
    files.removeAll(newPath);
    files.prepend(newPath);
    setDownloadedFiles(files, persist);
}

// Edits the stored list separately, so paths held only in memory are not stored as a side effect.
// With n, a, b in memory and a, b stored, removing a leaves n, b in memory and b stored.
void StorageService::removeDownloadedFile(const QString &path, Persist persist)
{
    QStringList files = m_downloadedFiles;
    files.removeAll(path);
    if (persist == Persist::Yes) {
        QStringList stored = m_prefs.getStringList(kDownloadedFilesCacheKey).value_or(QStringList());
        if (stored.removeAll(path) > 0)
            m_prefs.setStringList(kDownloadedFilesCacheKey, stored);
    }
    // Persist::No, because the stored list is already done and Persist::Yes would write the whole
    // list in memory over it.
    setDownloadedFiles(files, Persist::No);
}

// The app storage folder must stay last: getDownloadedFiles() cuts it off by position.
QStringList StorageService::searchRoots() const
{
    QStringList roots;
    for (MediaType type : kAllTypes)
        roots.append(folderFor(type));
    roots.append(appStorageFolder());
    return roots;
}

bool StorageService::isInsideOwnFolders(const QString &path) const
{
    return FileOps::isInside(path, baseFolder()) || FileOps::isInside(path, appStorageFolder());
}

QCoro::Task<void> StorageService::rebuildDownloadedFilesList()
{
    // The listing runs on a worker: a service gone meanwhile (its owner shut down) stores nothing.
    const QPointer<StorageService> self(this);
    co_await initialize();
    if (!self)
        co_return;
    const QStringList roots = searchRoots();
    // QtConcurrent::run copies its arguments, so the worker reads a snapshot of the list and not
    // the member.
    QFuture<QList<FileOps::Entry>> listing = QtConcurrent::run(FileOps::listFiles, roots, m_downloadedFiles);
    const QList<FileOps::Entry> entries = co_await listing;
    if (self)
        setDownloadedFiles(pathsOf(entries), Persist::Yes);
}

QCoro::Task<QStringList> StorageService::getDownloadedFiles(std::optional<MediaType> mediaType)
{
    const QPointer<StorageService> self(this);
    co_await initialize();
    if (!self)
        co_return {};
    QStringList roots;
    if (mediaType)
        roots.append(folderFor(*mediaType));
    else
        roots = searchRoots().mid(0, kAllTypes.size());
    // Added for both cases, since the mid() above keeps just the four type folders.
    roots.append(appStorageFolder());
    QFuture<QList<FileOps::Entry>> listing = QtConcurrent::run(FileOps::listFiles, roots, m_downloadedFiles);
    const QList<FileOps::Entry> entries = co_await listing;
    QStringList files;
    for (const FileOps::Entry &e : entries) {
        // The filter is needed even when one type's folder was asked for, because the app storage
        // folder and the saved list can hold files of other types.
        if (!mediaType || pathMatchesType(e.path, *mediaType))
            files.append(e.path);
    }
    co_return files;
}

QCoro::Task<std::optional<QString>> StorageService::getAlternateFilePath(QString fileName)
{
    const QPointer<StorageService> self(this);
    co_await initialize();
    if (!self)
        co_return std::nullopt;
    // Only a name is looked up, never a path from outside.
    const QString name = QFileInfo(QString(fileName).replace(u'\\', u'/')).fileName();
    // A name ending in a slash leaves an empty last component, while "." and ".." come through
    // fileName() unchanged; none of them names a file.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        co_return std::nullopt;
    const QStringList roots = searchRoots();
    QFuture<std::optional<QString>> finding = QtConcurrent::run(FileOps::findByName, roots, name);
    const std::optional<QString> found = co_await finding;
    co_return found;
}

// Works in stages: find the file, build the new name, move it on a worker, then bring the list and
// caches up to date. A failure in the earlier stages leaves the list and caches as they were.
QCoro::Task<platform::Result<QString>> StorageService::renameFile(QString path, QString newName)
{
    const QPointer<StorageService> self(this);
    co_await initialize();
    if (!self)
        co_return gone();
    QString source = path;
    if (!QFileInfo(source).isFile()) {
        const QString name = QFileInfo(path).fileName();
        auto lookup = getAlternateFilePath(name);
        const std::optional<QString> found = co_await lookup;
        if (!self)
            co_return gone();
        if (!found)
            co_return Error{Error::Code::NotFound, QStringLiteral("No file at %1").arg(path)};
        source = *found;
    }
    const QFileInfo sourceInfo(source);
    // Tested after the lookup, so the check covers the file that will really be moved and not just
    // the path asked for.
    if (!isInsideOwnFolders(source))
        co_return Error{Error::Code::Denied, QStringLiteral("%1 is not in the product's folders").arg(source)};

    // The old extension is lower-cased when it is reused: "Trip" for clip.MP4 gives Trip.mp4.
    FileNaming::SplitName name = FileNaming::clean(newName);
    if (name.extension.isEmpty())
        name.extension = FileNaming::split(sourceInfo.fileName()).extension.toLower();
    const QString target = sourceInfo.absolutePath() + u'/' + FileNaming::fitName(name);
    // The comparison is case-sensitive, so a.MP4 renamed to "a" does go on, to a.mp4. An equal
    // name ends here without a signal.
    if (target == sourceInfo.absoluteFilePath())
        co_return source;

    // Captures copies and not the service, so the move can finish even if the service goes
    // meanwhile.
    const auto move = [source, target]() -> platform::Result<QString> {
        switch (FileOps::renameNoReplace(source, target)) {
        case FileOps::Claim::Done:
            return target;
        case FileOps::Claim::Taken:
            return Error{Error::Code::Invalid, QStringLiteral("A file named %1 exists").arg(QFileInfo(target).fileName())};
        case FileOps::Claim::Failed:
            break;
        }
        // Renaming can fail where copying works (a file system that refuses the rename call).
        const FileNaming::SplitName wanted = FileNaming::split(QFileInfo(target).fileName());
        if (QFileInfo::exists(target))
            return Error{Error::Code::Invalid, QStringLiteral("A file named %1 exists").arg(wanted.fileName())};
        auto copied = FileOps::copyIntoFolder(source, QFileInfo(target).absolutePath(), wanted, 0);
        if (!copied)
            return copied;
        // The name can be taken between the check above and the copy, which then lands under
        // another name. That copy is removed and the source stays, so the rename either gets the
        // exact name or is refused.
        if (*copied != target) {
            QFile::remove(*copied);
            return Error{Error::Code::Invalid, QStringLiteral("A file named %1 exists").arg(wanted.fileName())};
        }
        // If the source cannot be removed, the copy is taken back so as not to leave the file
        // under two names.
        if (!QFile::remove(source)) {
            QFile::remove(target);
            return Error{Error::Code::Io, QStringLiteral("Cannot remove %1 after copying it").arg(source)};
        }
        return target;
    };
    QFuture<platform::Result<QString>> moving = QtConcurrent::run(move);
    const platform::Result<QString> moved = co_await moving;
    // The move's result is still answered, but the members can no longer be used.
    if (!self)
        co_return moved;
    if (!moved) {
        qCWarning(lcStorage) << "renaming" << source << "failed:" << moved.error().message;
        co_return moved;
    }
    QStringList files = m_downloadedFiles;
    // The file keeps its place: a, old, b becomes a, new, b. An unlisted file goes to the front.
    const qsizetype at = files.indexOf(source);
    if (at >= 0)
        files[at] = *moved;
    else
        files.prepend(*moved);
    // The new path may already be listed from an earlier file of that name; the first of the two
    // stays.
    files.removeDuplicates();
    setDownloadedFiles(files, Persist::Yes);
    forgetTraces(source);
    // The new path is cleared too, since an earlier file of that name may have left thumbnails or
    // facts that do not fit this one.
    forgetTraces(*moved);
    emit fileRenamed(source, *moved);
    co_return *moved;
}

} // namespace corvane::storage
