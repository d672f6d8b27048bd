#pragma once

#include "platform/result.h"

#include <QString>

#include <functional>

namespace corvane::platform {

// Where the program keeps its files: the app-data and cache folders, the product folders the user
// sees (<Downloads or Documents>/Corvane/{Images,Videos,Audio,Documents}), the locked-media folder
// (<Documents>/LockedMedia) and the one private temporary root that every temporary file goes under.
// The composition root keeps the default (QStandardPaths); tests install one with a root folder so
// nothing touches the real home folder. Folders are made when first asked for.
class Paths {
public:
    // An empty root: the platform's standard locations. Otherwise every folder lies below root
    // (root/data, root/cache, root/Downloads/Corvane/..., root/Documents/LockedMedia, root/tmp).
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
    // Private to the user (mode 0700): it holds what the user locked away.
    QString lockedMediaDir() const;
    // The private temporary root, mode 0700, below the cache folder (on disk, not in a RAM-backed
    // /tmp, since partial downloads can be large). Checked and tightened on every call.
    QString tempRoot() const;
    // Removes what a crash or an early quit left in the private temporary root (viewing, restore
    // and share copies, partial downloads), keeping the entries that keep() names. Runs at
    // start-up, before anything writes there; links are removed, never followed. Answers how many
    // entries went.
    int sweepTempRoot(const std::function<bool(const QString &name)> &keep) const;

    // Makes dir and its parents if missing; with privateDir, dir is made (or set to) mode 0700.
    static Status ensureDir(const QString &dir, bool privateDir = false);

private:
    QString standardOrRoot(int location, const QString &underRoot) const;

    QString m_root;
};

} // namespace corvane::platform
