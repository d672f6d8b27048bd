#pragma once

#include "platform/result.h"
#include "storage/mediatypes.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace corvane::platform {
class Paths;
class PrefsStore;
} // namespace corvane::platform

namespace corvane::storage {

class MediaFactsCache;

// The product's download folders (<Downloads or Documents>/Corvane/{Images,Videos,Audio,Documents})
// and the list of files saved into them. Every finished download ends here: the download engine,
// the page downloads and the quick downloader hand their temporary file to saveFile(); the
// downloads screen, the gallery and the audio library list what is saved. It is also the one road
// by which a saved file leaves: deleting, renaming and moving into the locked folder go through
// it, and it takes the file's thumbnails and media facts with it and tells every list.
class StorageService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)
    Q_PROPERTY(QStringList downloadedFiles READ downloadedFiles NOTIFY downloadedFilesChanged)
public:
    // The preference that keeps the saved-file list between runs (a string list of full paths).
    static constexpr QLatin1StringView kDownloadedFilesCacheKey{"ss_downloaded_files_cache"};

    StorageService(const platform::Paths &paths, platform::PrefsStore &prefs, QObject *parent = nullptr);
    ~StorageService() override;

    bool isReady() const { return m_ready; }

    // Makes the base folder and its four subfolders and loads the saved-file list (keeping the
    // paths that still exist). Runs once; later calls return at once, calls made while it runs
    // wait for it. Never fails: the service is ready afterwards even if a folder could not be made.
    QCoro::Task<void> initialize();
    // No permission is needed to write the product's folders here.
    QCoro::Task<bool> requestStoragePermission();

    QString baseFolder() const;
    QString folderFor(MediaType type) const;
    // Files other parts of the product keep for the user outside the four folders.
    QString appStorageFolder() const;

    // Copies a finished download into the folder of its type and answers the saved file's full
    // path, or an error (NotFound: no file at sourcePath; Io: the copy failed). Nothing is ever
    // overwritten, and the source stays where it is: the caller deletes its temporary file.
    //  - wantedName is cleaned to one safe file name (forbidden and control characters removed,
    //    trimmed, base cut to 80 characters, extension lower-cased; "download.bin" when nothing
    //    is left). With no extension it takes sourcePath's (when that is a known one) or the one
    //    the file's first bytes show.
    //  - The type follows the extension; an unknown one counts as audio when isAudio is set, else
    //    as a document, and a document whose bytes are an image, a video or audio gets that
    //    format's extension appended and goes with that type.
    //  - A taken name becomes <base>_<epoch ms>.<ext> (then <base>_<epoch ms>_<n>.<ext>).
    // The saved path is appended to downloadedFiles(). Initialises the service when needed.
    QCoro::Task<platform::Result<QString>> saveFile(QString sourcePath, QString wantedName, bool isAudio = false);

    // The saved-file list: full paths, persisted under kDownloadedFilesCacheKey. Read at once; it is
    // empty until initialize() has loaded it.
    QStringList downloadedFiles() const { return m_downloadedFiles; }
    enum class Persist { No,
                         Yes };
    // Puts the path at the front of the list unless it is already in it.
    void insertDownloadedFile(const QString &path, Persist persist = Persist::Yes);
    // Drops oldPath and puts newPath at the front (a file opened from where it was moved to).
    void replaceDownloadedFile(const QString &oldPath, const QString &newPath, Persist persist = Persist::No);
    // Drops a path from the list (its file was deleted or moved away from the product's folders).
    void removeDownloadedFile(const QString &path, Persist persist = Persist::Yes);

    // Rescans the four folders and the app storage folder, adds the listed paths that still exist,
    // sorts newest modification first and stores the result as the new list.
    QCoro::Task<void> rebuildDownloadedFilesList();
    // The files of the type's folder (all four without a type) and the app storage folder, listed
    // recursively, plus the listed paths; each once, only existing files whose extension belongs
    // to the type; newest modification first. Initialises the service when needed.
    QCoro::Task<QStringList> getDownloadedFiles(std::optional<MediaType> mediaType = std::nullopt);
    // Where a file of that name is now: in the Images, Videos, Audio, Documents and app storage
    // folders in turn, the direct child of that name, else the first file of that name found
    // deeper down. Only the name's last component is used.
    QCoro::Task<std::optional<QString>> getAlternateFilePath(QString fileName);
    // Renames a saved file within its folder and answers the new path. newName is cleaned as in
    // saveFile (the old extension when it has none). A path that no longer exists is looked up by
    // its file name. Errors: NotFound (no such file), Invalid (a file of the new name exists),
    // Denied (the file is outside the product's folders), Io. An unchanged name answers the path.
    // The old path's thumbnails and facts go; fileRenamed() tells the lists.
    QCoro::Task<platform::Result<QString>> renameFile(QString path, QString newName);

    // Deletes a saved file (Denied outside the product's folders, Io when the file stays) and
    // forgets it: out of the saved-file list, its thumbnails and media facts dropped, fileRemoved()
    // sent. A file that is already gone is only forgotten.
    platform::Status deleteFile(const QString &path);
    // After "Delete all data": every cover, thumbnail and fact kept of any file goes (the two
    // halves below, each registered with the wipe by the install).
    void forgetAllTraces();
    // Every thumbnail of any file, on disk, and the measured facts in memory (read again).
    void forgetThumbnails();
    // Every cover kept of any file or remote track, on disk.
    void forgetAlbumArt();
    // Whether path lies in the product's folders or the app storage folder.
    bool isInsideOwnFolders(const QString &path) const;

    // The measured facts of saved files (the downloads screen fills it).
    MediaFactsCache &mediaFacts() const { return *m_facts; }
    QString thumbnailCacheDir() const;

    // How files are deleted (QFile::remove unless a test makes it fail).
    void setFileRemover(std::function<bool(const QString &path)> remover) { m_remove = std::move(remover); }

signals:
    void readyChanged();
    void downloadedFilesChanged();
    // A file was saved by saveFile().
    void fileSaved(const QString &path, corvane::storage::MediaType type);
    // A saved file left by the delete road (deleted, moved into the locked folder).
    void fileRemoved(const QString &path);
    void fileRenamed(const QString &oldPath, const QString &newPath);

private:
    QStringList searchRoots() const;
    void setDownloadedFiles(QStringList files, Persist persist);
    void forgetTraces(const QString &path);

    const platform::Paths &m_paths;
    platform::PrefsStore &m_prefs;
    std::unique_ptr<MediaFactsCache> m_facts;
    std::function<bool(const QString &path)> m_remove;
    QStringList m_downloadedFiles;
    enum class Init { NotStarted,
                      Running,
                      Done } m_init = Init::NotStarted;
    bool m_ready = false;
};

} // namespace corvane::storage
