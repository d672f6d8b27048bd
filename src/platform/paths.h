#pragma once

#include "platform/result.h"

#include <QString>

#include <functional>

namespace corvane::platform {

// Where the program keeps its files: the app-data and cache folders, the product folders the user
// sees (<Downloads or Documents>/Corvane/{Images,Videos,Audio,Documents}), the locked-media folder
// (<Documents>/LockedMedia), the installed extensions (<Documents>/corvane_extensions) and the one
// private temporary root that every temporary file goes under.
// The composition root keeps the default (QStandardPaths); tests install one with a root folder so
// nothing touches the real home folder. Folders are made when first asked for.
class Paths {
public:
    // An empty root: the platform's standard locations. Otherwise every folder lies below root
    // (root/data, root/cache, root/Downloads/Corvane/..., root/Documents/LockedMedia,
    // root/Documents/corvane_extensions, root/tmp).
    explicit Paths(const QString &root = {});
    ~Paths();

    static Paths &instance();
    // Installs the paths (nullptr: back to the standard ones). Uninstalls itself when destroyed.
    static void setInstance(Paths *paths);

    QString root() const { return m_root; }

    QString appDataDir() const;
    QString cacheDir() const;
    // <Downloads>/Corvane, or <Documents>/Corvane where the platform has no downloads folder.
    QString productDir() const;
    QString imagesDir() const;
    QString videosDir() const;
    QString audioDir() const;
    QString documentsDir() const;
    // The user's own documents folder (not the product's Documents folder above).
    QString userDocumentsDir() const;
    // <Documents>/corvane_extensions: one folder per installed browser extension, named by its id.
    QString extensionsDir() const;
    // The two private folders, mode 0700, checked on every call. Either answers an error instead of
    // the folder when it is a link, belongs to another user or is open to others: what is in it may
    // have been read, planted or swapped, so nothing is put there.
    // What the user locked away.
    Result<QString> lockedMediaDir() const;
    // The temporary root below the cache folder (on disk, not in a RAM-backed /tmp, since partial
    // downloads can be large) that every temporary file goes under.
    Result<QString> tempRoot() const;
    // Removes what a crash or an early quit left in the private temporary root (viewing, restore
    // and share copies, partial downloads), keeping the entries that keep() names. Runs at
    // start-up, before anything writes there; links are removed, never followed. Answers how many
    // entries went.
    int sweepTempRoot(const std::function<bool(const QString &name)> &keep) const;
    // The names under the temporary root of the clear copies of locked files (viewing folders and
    // restore copies). The sweep never keeps them, whatever keep() says: the stored records that
    // name kept files are in the editable preferences.
    static constexpr QLatin1StringView kLockedViewPrefix{"locked-view-"};
    static constexpr QLatin1StringView kRestorePrefix{"restore-"};

    // True for a file in the locked folder or under the private temporary root (the viewing copies
    // of locked files among them): nothing about such a file is cached, looked up online or kept
    // after it is closed. Links are judged by their target.
    bool keepsNoTraces(const QString &path) const;

    // Makes dir and its parents if missing. With privateDir, dir is made mode 0700, and an existing
    // dir that is a link, is not the user's own or is open to others is refused (Denied).
    static Status ensureDir(const QString &dir, bool privateDir = false);

private:
    QString standardOrRoot(int location, const QString &underRoot) const;
    QString lockedMediaPath() const;
    QString tempRootPath() const;

    QString m_root;
};

} // namespace corvane::platform
