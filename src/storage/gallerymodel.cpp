/*
 * Feeds the gallery grid from the storage service's file list. reload() fetches the list, keeps
 * the rows that pass the filter, swaps them in as one reset and then asks for video thumbnails,
 * which arrive later and update only their own rows. Single rows leave through dropPath(), driven
 * by the storage service's signals and not by the actions themselves. take() must have handed over
 * the stores before the model lists or acts on files. Answers that come later are guarded by a
 * QPointer, as the model may be destroyed first.
 */
#include "storage/gallerymodel.h"

#include "i18n/mediastrings.h"
#include "platform/ffmpegrunner.h"
#include "platform/labeltext.h"
#include "platform/desktoplayers.h"
#include "platform/paths.h"
#include "platform/sharesheet.h"
#include "storage/filenaming.h"
#include "storage/logging.h"
#include "storage/mediatypes.h"
#include "storage/privatevaultstore.h"
#include "storage/screens.h"
#include "storage/storageservice.h"
#include "storage/thumbnailservice.h"
#include "uikit/qmltables.h"

#include <QCryptographicHash>
#include <QDir>

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QUrl>

namespace corvane::storage {

namespace {

// Goes by the extension alone, so a file with an unknown one or none counts as a document, and
// passes() keeps it out of the grid.
QString kindOf(const QString &path)
{
    const QString ext = FileNaming::split(path).extension;
    if (isImageExtension(ext))
        return QStringLiteral("image");
    if (isVideoExtension(ext))
        return QStringLiteral("video");
    if (isAudioExtension(ext))
        return QStringLiteral("audio");
    return QStringLiteral("document");
}

bool passes(const QString &filter, const QString &kind)
{
    if (kind == u"document")
        return false; // the gallery shows media only
    if (filter == u"images")
        return kind == u"image";
    if (filter == u"videos")
        return kind == u"video";
    if (filter == u"audio")
        return kind == u"audio";
    return true;
}

} // namespace

GalleryModel::GalleryModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

GalleryModel::GalleryModel(StorageService &storage, PrivateVaultStore &vault, const platform::Paths &paths,
                           platform::ShareSheet &sheet, const platform::FfmpegRunner &ffmpeg, QObject *parent)
    : QAbstractListModel(parent)
{
    take(storage, vault, paths, sheet, ffmpeg);
}

// QML calls this before it sets the properties, so a filter written in QML, which starts a reload,
// already finds m_storage set.
void GalleryModel::classBegin()
{
    const StorageStores stores = storesOf(*this);
    const platform::DesktopLayers desktop = uikit::tableOf<platform::DesktopLayers>(*this);
    take(stores.storage, stores.vault, platform::Paths::instance(), desktop.shareSheet, desktop.ffmpeg);
}

// Runs once per model, from the constructor or from classBegin(); a second run would connect the
// slots twice.
void GalleryModel::take(StorageService &storage, PrivateVaultStore &vault, const platform::Paths &paths, platform::ShareSheet &sheet,
                        const platform::FfmpegRunner &ffmpeg)
{
    m_sheet = &sheet;
    m_storage = &storage;
    m_vault = &vault;
    m_paths = &paths;
    m_thumbnails = std::make_unique<ThumbnailService>(ffmpeg, storage.thumbnailCacheDir());
    // The delete road: a file deleted, locked away or renamed anywhere leaves the grid at once
    // (with its preview); new files and new names come with a reload.
    connect(m_storage, &StorageService::fileRemoved, this, &GalleryModel::dropPath);
    connect(m_storage, &StorageService::fileRenamed, this, [this](const QString &oldPath, const QString &) {
        dropPath(oldPath);
        refresh();
    });
}

// Defined here, where ThumbnailService is a complete type, as the unique_ptr needs to delete it;
// the header only declares that class.
GalleryModel::~GalleryModel() = default;

int GalleryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant GalleryModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        // A file someone else put in the folder may have any name: shown on one line, as written.
        return platform::LabelText::clean(QFileInfo(row.path).fileName());
    case PathRole:
        return row.path;
    case KindRole:
        return row.kind;
    case UrlRole:
        return QUrl::fromLocalFile(row.path);
    case ModifiedRole:
        return row.modified;
    case PreviewRole:
        // An image is its own preview. A video gives "" until requestThumbnails() has stored its
        // picture, and audio stays at "".
        return row.kind == u"image" ? QUrl::fromLocalFile(row.path).toString() : m_previews.value(row.path);
    default:
        return {};
    }
}

QHash<int, QByteArray> GalleryModel::roleNames() const
{
    return {{PathRole, "path"}, {NameRole, "name"}, {KindRole, "kind"}, {UrlRole, "url"}, {ModifiedRole, "modified"}, {PreviewRole, "preview"}};
}

void GalleryModel::setFilter(const QString &filter)
{
    // An unknown name falls back to "all", so setting one while "all" is on changes nothing and
    // starts no reload.
    const QString value = (filter == u"images" || filter == u"videos" || filter == u"audio") ? filter : QStringLiteral("all");
    if (value == m_filter)
        return;
    m_filter = value;
    emit filterChanged();
    refresh();
}

void GalleryModel::refresh()
{
    reload().then([] {});
}

QCoro::Task<void> GalleryModel::reload()
{
    // Numbers this run so that a newer one outdates it: with two calls under way, the first
    // resumes holding 1, finds 2 and stops, leaving the rows and m_loading to the second.
    const quint64 generation = ++m_generation;
    m_loading = true;
    emit loadingChanged();
    QPointer<GalleryModel> self(this);
    const QStringList files = co_await m_storage->getDownloadedFiles();
    if (!self || generation != m_generation)
        co_return;
    QList<Row> rows;
    for (const QString &path : files) {
        const QString kind = kindOf(path);
        if (passes(m_filter, kind))
            rows.append({path, kind, QFileInfo(path).lastModified()});
    }
    setRows(std::move(rows));
    requestThumbnails();
    m_loading = false;
    emit loadingChanged();
}

void GalleryModel::setRows(QList<Row> rows)
{
    // Going from 5 images to 5 videos resets the model without countChanged, as the number stays
    // the same.
    const int before = rowCount();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (before != rowCount())
        emit countChanged();
}

void GalleryModel::requestThumbnails()
{
    for (const Row &row : std::as_const(m_rows)) {
        // m_asked outlives reloads, so a video is asked for once, even if no thumbnail came of it;
        // only dropPath() clears the mark.
        if (row.kind != u"video" || m_asked.contains(row.path))
            continue;
        m_asked.insert(row.path);
        QPointer<GalleryModel> self(this);
        const QString path = row.path;
        m_thumbnails->getVideoThumbnailFile(path).then([self, path](const std::optional<QString> &file) {
            if (!self || !file)
                return;
            // Kept by path, since the rows may have been replaced while the thumbnail was made; a
            // video now filtered out shows it when it returns.
            self->m_previews.insert(path, QUrl::fromLocalFile(*file).toString());
            for (qsizetype i = 0; i < self->m_rows.size(); ++i)
                if (self->m_rows.at(i).path == path)
                    emit self->dataChanged(self->index(int(i)), self->index(int(i)), {PreviewRole});
        });
    }
}

void GalleryModel::dropPath(const QString &path)
{
    // Forgotten even when the filter hides the file, so a new file under the same path gets a
    // thumbnail of its own.
    m_previews.remove(path);
    m_asked.remove(path);
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).path != path)
            continue;
        beginRemoveRows({}, int(i), int(i));
        m_rows.removeAt(i);
        endRemoveRows();
        emit countChanged();
        return;
    }
}

bool GalleryModel::remove(const QString &path)
{
    // On success the row is not touched here: the fileRemoved connection made in take() leads to
    // dropPath().
    if (!m_storage->deleteFile(path).ok()) {
        emit message(i18n::MediaPlayerStrings::get(QStringLiteral("delete")) + QStringLiteral(": ") + QFileInfo(path).fileName());
        return false;
    }
    return true;
}

void GalleryModel::moveToLockedFolder(const QString &path)
{
    moveToLocked(path).then([](bool) {});
}

// Takes the path by value, because the coroutine still needs it after the caller's string may be
// gone. moved() comes last for every outcome, after pinSetupRequested() when there is no PIN,
// unless the model was destroyed meanwhile.
QCoro::Task<bool> GalleryModel::moveToLocked(QString path)
{
    QPointer<GalleryModel> self(this);
    const platform::Result<QString> result = co_await m_vault->moveToLockedFolder(path);
    if (!self)
        co_return result.ok();
    if (result.ok()) {
        emit message(i18n::GalleryStrings::get(QStringLiteral("file_moved_to_locked")));
    } else if (PrivateVaultStore::isNoPin(result.error())) {
        emit message(i18n::LockedFolderStrings::get(QStringLiteral("move_needs_pin")));
        emit pinSetupRequested(path);
    } else {
        qCWarning(lcStorage) << "move to the locked folder failed:" << result.error().message;
        emit message(i18n::GalleryStrings::get(QStringLiteral("failed_move_to_locked")));
    }
    emit moved(path, result.ok());
    co_return result.ok();
}

void GalleryModel::share(const QString &path)
{
    platform::ShareRequest request;
    // MatchExtension settles the type from the name without opening the file.
    request.files.append({path, QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name()});
    QPointer<GalleryModel> self(this);
    m_sheet->share(std::move(request)).then([self](platform::ShareOutcome outcome) {
        if (self && outcome == platform::ShareOutcome::Unavailable)
            emit self->message(i18n::MediaPlayerStrings::get(QStringLiteral("share_failed")));
    });
}

QStringList GalleryModel::paths() const
{
    QStringList out;
    for (const Row &r : m_rows)
        out.append(r.path);
    return out;
}

// Wants the row's word, such as "image"; the filter's "images" matches no row here, and in
// pathsExceptKind() it would leave none out.
QStringList GalleryModel::pathsOfKind(const QString &kind) const
{
    QStringList out;
    for (const Row &row : m_rows) {
        if (row.kind == kind)
            out.append(row.path);
    }
    return out;
}

QStringList GalleryModel::pathsExceptKind(const QString &kind) const
{
    QStringList out;
    for (const Row &row : m_rows) {
        if (row.kind != kind)
            out.append(row.path);
    }
    return out;
}

} // namespace corvane::storage
