/*
 * Measures how many bytes each storage category takes up and empties a category on request.
 * StorageCleaner decides which paths belong to a category and how it is cleared; the page state
 * walks those paths, keeps one sum per category and turns the sums into text for QML. The state
 * holds only a pointer to the cleaner, so the cleaner must outlive it and has to be taken before
 * anything is loaded or cleared. Site-data folders are not emptied on the spot: a clear leaves a
 * marker file, and applyPendingSiteDataClear acts on it later.
 */
#include "downloadsui/storagemanagerpagestate.h"

#include "downloadsui/logging.h"
#include "i18n/catalogregistry.h"
#include "i18n/settingsstrings.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "storage/storageservice.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace corvane::downloadsui {

namespace {

using Category = StorageManagerPageState::Category;

QStringList downloadFolders()
{
    const platform::Paths &paths = platform::Paths::instance();
    return {paths.imagesDir(), paths.videosDir(), paths.audioDir(), paths.documentsDir()};
}

QString tempRoot()
{
    // An empty string stands for "no root". Callers must test for it, because QDir reads an empty
    // path as the current directory.
    const auto root = platform::Paths::instance().tempRoot();
    return root ? root.value() : QString();
}

QStringList call(const std::function<QStringList()> &fn)
{
    // Calling an empty std::function throws, so a service that was left unset counts as having no
    // paths.
    return fn ? fn() : QStringList();
}

} // namespace

std::function<bool(const QString &name)> StorageCleaner::queueFiles() const
{
    // The outer function is asked once per pass and hands back the test for single names. An empty
    // result means that no name is held back.
    const auto &inUse = m_services.temporaryNamesInUse;
    return inUse ? inUse() : std::function<bool(const QString &)>();
}

// The temporary root's entries that are cache: all but the download queue's.
QStringList StorageCleaner::temporaryCache() const
{
    const QString root = tempRoot();
    if (root.isEmpty())
        return {};
    const std::function<bool(const QString &name)> keep = queueFiles();
    QStringList out;
    for (const QFileInfo &entry : QDir(root).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!keep || !keep(entry.fileName()))
            out << entry.absoluteFilePath();
    }
    return out;
}

QStringList StorageCleaner::pathsFor(Category category) const
{
    switch (category) {
    case Category::Cache:
        // The engine's folders are listed here for measuring only; clearCategory empties them
        // through clearHttpCache.
        return temporaryCache() + call(m_services.engineCacheFolders);
    case Category::Cookies:
        return call(m_services.cookieFiles);
    case Category::History:
        // History has no paths to walk, so its measured size is 0 whatever it holds.
        return {};
    case Category::Downloads:
        return downloadFolders();
    case Category::SiteData:
        return call(m_services.siteDataFolders);
    }
    return {};
}

StorageManagerPageState::StorageManagerPageState(const StorageCleaner &cleaner, QObject *parent)
    : QObject(parent)
{
    takeCleaner(cleaner);
}

void StorageManagerPageState::takeCleaner(const StorageCleaner &cleaner)
{
    m_cleaner = &cleaner;
    loadAll();
}

// QML calls classBegin before it sets any property. The default constructor leaves m_cleaner null,
// so this is the point from which the view can load and clear.
void StorageManagerPageView::classBegin() { takeCleaner(uikit::tableOf<StorageManagerViews>(*this).cleaner); }

qint64 StorageManagerPageState::walkSize(const QString &path)
{
    const QFileInfo top(path);
    // A path that is itself a link counts as 0, so its target is not added. A missing path is 0 as
    // well, not an error.
    if (top.isSymLink() || !top.exists())
        return 0;
    if (top.isFile())
        return top.size();
    qint64 total = 0;
    QDirIterator it(path, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // size() on a link would give the size of its target. Linked folders are not entered
        // either, as the iterator is made without FollowSymlinks.
        if (!info.isSymLink() && info.isFile())
            total += info.size();
    }
    return total;
}

QString StorageManagerPageState::human(qint64 bytes)
{
    // Each limit belongs to the next unit: 1023 stays in bytes, 1536 becomes 1536 / 1024 = 1.5 for
    // unit_kb, and exactly 1048576 becomes 1.0 for unit_mb.
    if (bytes < 1024)
        return i18n::unitText(QStringLiteral("downloads"), QStringLiteral("unit_bytes"), double(bytes));
    if (bytes < 1024 * 1024)
        return i18n::unitText(QStringLiteral("downloads"), QStringLiteral("unit_kb"), double(bytes) / 1024.0, 1);
    if (bytes < 1024LL * 1024 * 1024)
        return i18n::unitText(QStringLiteral("downloads"), QStringLiteral("unit_mb"), double(bytes) / (1024.0 * 1024.0), 1);
    return i18n::unitText(QStringLiteral("downloads"), QStringLiteral("unit_gb"), double(bytes) / (1024.0 * 1024.0 * 1024.0), 2);
}

QString StorageManagerPageState::labelKeyFor(Category category)
{
    // Indexed by the enum's value, so the order must follow Category: Cookies is 1 and gives
    // "storage_cat_cookies". A new category needs an entry here, in the icons of categories() and
    // in categoryCount.
    static const char *const keys[] = {"storage_cat_cache", "storage_cat_cookies", "storage_cat_history",
                                       "storage_cat_downloads", "storage_cat_site_data"};
    return QLatin1String(keys[int(category)]);
}

qint64 StorageManagerPageState::totalBytes() const
{
    qint64 total = 0;
    for (qint64 b : m_bytes)
        total += b;
    return total;
}

QVariantList StorageManagerPageState::categories() const
{
    static const char *const icons[] = {"cached", "cookie", "history", "download", "storage"};
    QVariantList out;
    // A row's place in the list equals its Category value, which is also the number clear() takes.
    for (int i = 0; i < categoryCount; ++i) {
        const QString key = labelKeyFor(Category(i));
        out.append(QVariantMap{{QStringLiteral("labelKey"), key},
                               {QStringLiteral("descKey"), key + QStringLiteral("_desc")},
                               {QStringLiteral("icon"), QLatin1String(icons[i])},
                               {QStringLiteral("size"), human(m_bytes[i])}});
    }
    return out;
}

void StorageManagerPageState::measure(Category category)
{
    qint64 sum = 0;
    for (const QString &path : m_cleaner->pathsFor(category))
        sum += walkSize(path);
    m_bytes[int(category)] = sum;
}

void StorageManagerPageState::loadAll()
{
    for (int i = 0; i < categoryCount; ++i)
        measure(Category(i));
    m_autoClean = platform::PrefsStore::instance().getBool(autoCleanKey).value_or(false);
    // isLoading shares sizesChanged as its notify signal with the sizes, so the flag has to change
    // before the emit.
    m_loading = false;
    emit sizesChanged();
    emit autoCleanOnExitChanged();
}

void StorageManagerPageState::setAutoCleanOnExit(bool on)
{
    // Setting the same value again neither signals nor writes, which also stops a two-way binding
    // from going round in circles.
    if (m_autoClean == on)
        return;
    m_autoClean = on;
    emit autoCleanOnExitChanged();
    platform::PrefsStore::instance().setBool(autoCleanKey, on);
}

void StorageManagerPageState::clearChildren(const QString &folder, const std::function<bool(const QString &name)> &keep)
{
    const QFileInfo top(folder);
    // A folder that has been replaced by a link is left alone; listing it would delete the
    // children of the link's target.
    if (top.isSymLink() || !top.isDir())
        return;
    // The list is complete before the first delete. System is needed for links whose target is
    // gone, which QDir leaves out otherwise.
    const QFileInfoList children =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &child : children) {
        // Only the names of direct children are tested, so a folder that is kept stays with
        // everything in it.
        if (keep && keep(child.fileName()))
            continue;
        // A link goes itself; what it points to stays. QDir::removeRecursively does not follow
        // links inside the folder either.
        if (child.isSymLink() || !child.isDir()) {
            if (!QFile::remove(child.absoluteFilePath()))
                qCDebug(lcDownloadsUi) << "kept (cannot be deleted):" << child.fileName();
            continue;
        }
        QDir(child.absoluteFilePath()).removeRecursively();
    }
}

QString StorageManagerPageState::pendingSiteDataClearMarker()
{
    return platform::Paths::instance().appDataDir() + QStringLiteral("/clear_site_data_at_start");
}

void StorageManagerPageState::applyPendingSiteDataClear(const QStringList &siteDataFolders)
{
    const QString marker = pendingSiteDataClearMarker();
    if (!QFileInfo::exists(marker))
        return;
    for (const QString &folder : siteDataFolders)
        clearChildren(folder);
    // The marker goes last: if the program ends during the deletes, it is still there and the next
    // call runs the clear again.
    QFile::remove(marker);
}

void StorageCleaner::clearCategory(Category category) const
{
    const StorageManagerServices &s = m_services;
    switch (category) {
    case Category::Cache:
        // The partial files of paused and running downloads stay, or they could not resume.
        if (const QString root = tempRoot(); !root.isEmpty())
            StorageManagerPageState::clearChildren(root, queueFiles());
        if (s.clearHttpCache)
            s.clearHttpCache();
        break;
    case Category::Cookies:
    case Category::SiteData:
        // The two name the same data: either empties both. The cookie stores are cleared live;
        // the rest of the profile's data only while no profile uses it, at the next start.
        if (s.deleteAllCookies)
            s.deleteAllCookies();
        {
            // Opening for writing creates the file, and only its existence counts, so a second
            // clear changes nothing. The braces close it at once and keep its initialisation out
            // of the way of the later case labels.
            QFile marker(StorageManagerPageState::pendingSiteDataClearMarker());
            if (!marker.open(QIODevice::WriteOnly))
                qCWarning(lcDownloadsUi) << "the site-data clear cannot be scheduled";
        }
        break;
    case Category::History:
        if (s.clearHistory)
            s.clearHistory();
        platform::PrefsStore::instance().remove(QStringLiteral("browser_history"));
        break;
    case Category::Downloads: {
        storage::StorageService &storage = *s.storage;
        for (const QString &folder : downloadFolders()) {
            QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            // The paths are gathered before any is deleted, so the iterator does not run over
            // folders that change under it.
            QStringList files;
            while (it.hasNext())
                files << it.next();
            // The saved files' one delete road: the list, thumbnails and facts follow.
            for (const QString &file : files) {
                if (QFileInfo(file).isSymLink())
                    QFile::remove(file);
                else if (!storage.deleteFile(file))
                    qCDebug(lcDownloadsUi) << "kept (cannot be deleted):" << QFileInfo(file).fileName();
            }
            // The loop above saw files only; this takes the subfolders and the links to folders
            // that remain.
            StorageManagerPageState::clearChildren(folder);
        }
        break;
    }
    }
}

void StorageManagerPageState::clear(int category)
{
    // QML passes a plain number, and one outside the enum would index past m_bytes and the key
    // table.
    if (category < 0 || category >= categoryCount)
        return;
    const Category which = Category(category);
    m_cleaner->clearCategory(which);
    const QString label = i18n::SettingsStrings::get(labelKeyFor(which));
    emit messageRequested(i18n::catalogText(QStringLiteral("settings"), QStringLiteral("storage_cleared"), {{QStringLiteral("category"), label}}));
    // Read from disk instead of set to 0: files that could not be deleted still count, and the
    // site-data folders keep their content until the marker is acted on.
    measure(which);
    emit sizesChanged();
}

void StorageCleaner::cleanOnExit() const
{
    // Read from the store, not from a page's state, since no storage page needs to exist at exit.
    // A missing value means off.
    if (!platform::PrefsStore::instance().getBool(StorageManagerPageState::autoCleanKey).value_or(false))
        return;
    clearCategory(Category::Cache);
    // This deletes the cookies too, as both categories share one case in clearCategory.
    clearCategory(Category::SiteData);
}

} // namespace corvane::downloadsui
