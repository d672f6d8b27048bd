#pragma once

#include "platform/required.h"
#include "uikit/qmltables.h"

#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <functional>
#include <utility>

namespace corvane::storage {
class StorageService;
}

namespace corvane::downloadsui {

class StorageCleaner;

// What the storage manager clears through others: the web engine's caches and cookies of both
// profiles, the browsing history, and the saved files (their one delete road). The composition
// root fills it for its StorageCleaner; a test gives folders of its own.
struct StorageManagerServices {
    // The saved files: a clear of the downloads deletes each through it.
    platform::Given<storage::StorageService> storage;
    // The engine's HTTP cache folders (measured with the cache) and its clear of both profiles.
    std::function<QStringList()> engineCacheFolders{};
    std::function<void()> clearHttpCache{};
    // The cookie files of the ordinary profile (measured) and the cookie stores' delete-all.
    std::function<QStringList()> cookieFiles{};
    std::function<void()> deleteAllCookies{};
    // The profile's site data folders (measured); cleared at the next start, before any profile
    // is live, through pendingSiteDataClearMarker.
    std::function<QStringList()> siteDataFolders{};
    std::function<void()> clearHistory{};
    // Which names in the private temporary folder the download queue still needs (the partial files
    // of its paused and running tasks): no cache clear, by hand or on exit, touches them.
    std::function<std::function<bool(const QString &name)>()> temporaryNamesInUse{};
};

// The storage manager: how much the browser's data takes in five categories (cache, cookies,
// history, downloads, site data), a Clear for each and the "Auto-clean on exit" switch. Every
// delete stays inside the product's own folders: the private temporary root, the engine's folders
// the profiles name, and the product's download folders (never the locked folder). The download
// queue's partial files in the temporary root are not cache: they are neither counted nor cleared.
// What it measures and clears goes through the program's StorageCleaner; the engine makes it as
// StorageManagerPageView.
class StorageManagerPageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList categories READ categories NOTIFY sizesChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY sizesChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY sizesChanged)
    Q_PROPERTY(bool autoCleanOnExit READ autoCleanOnExit WRITE setAutoCleanOnExit NOTIFY autoCleanOnExitChanged)
public:
    enum class Category { Cache,
                          Cookies,
                          History,
                          Downloads,
                          SiteData };
    static constexpr int categoryCount = 5;
    static inline const QString autoCleanKey = QStringLiteral("storage_auto_clean_on_exit");

    explicit StorageManagerPageState(const StorageCleaner &cleaner, QObject *parent = nullptr);

    QVariantList categories() const;
    QString totalText() const { return human(totalBytes()); }
    bool isLoading() const { return m_loading; }
    bool autoCleanOnExit() const { return m_autoClean; }
    void setAutoCleanOnExit(bool on);

    Q_INVOKABLE void loadAll();
    Q_INVOKABLE void clear(int category);
    qint64 bytesOf(Category category) const { return m_bytes[int(category)]; }
    qint64 totalBytes() const;

    static qint64 walkSize(const QString &path);
    static QString human(qint64 bytes);
    static QString labelKeyFor(Category category);
    // Removes the children of folder (a link itself, never what it points to) but those keep
    // takes; the folder stays.
    static void clearChildren(const QString &folder, const std::function<bool(const QString &name)> &keep = {});
    // A site-data clear waiting for the next start: the marker, and its work before the profiles.
    static QString pendingSiteDataClearMarker();
    static void applyPendingSiteDataClear(const QStringList &siteDataFolders);

signals:
    void sizesChanged();
    void autoCleanOnExitChanged();
    void messageRequested(const QString &text);

protected:
    // For the view, which takes the cleaner from its engine when the engine starts it.
    StorageManagerPageState() = default;
    void takeCleaner(const StorageCleaner &cleaner);

private:
    void measure(Category category);

    const StorageCleaner *m_cleaner = nullptr;
    std::array<qint64, categoryCount> m_bytes{};
    bool m_loading = true;
    bool m_autoClean = false;
};

// The storage manager's measure and clear of each category over the program's services, made once
// by the composition root and handed to the screens, the assistant and the exit clean-up.
class StorageCleaner {
public:
    using Category = StorageManagerPageState::Category;

    explicit StorageCleaner(StorageManagerServices services)
        : m_services(std::move(services))
    {
    }

    QStringList pathsFor(Category category) const;
    // Empties one category; what is not the manager's own goes through the services.
    void clearCategory(Category category) const;
    // The cache and site-data clean-up of "Auto-clean on exit", when the switch is on.
    void cleanOnExit() const;

private:
    QStringList temporaryCache() const;
    std::function<bool(const QString &name)> queueFiles() const;

    StorageManagerServices m_services;
};

// What the storage screen that QML makes reaches: the program's cleaner.
struct StorageManagerViews {
    const StorageCleaner &cleaner;
};

// The storage screens this engine makes measure and clear through views.
inline void attachStorageManagerViews(QQmlEngine &engine, StorageManagerViews views) { uikit::attachTable(engine, views); }

// The state as QML makes it, registered under the state's name: the cleaner comes from the
// engine's StorageManagerViews.
class StorageManagerPageView : public StorageManagerPageState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(StorageManagerPageState)
public:
    StorageManagerPageView() = default;
    void classBegin() override;
    void componentComplete() override {}
};

} // namespace corvane::downloadsui
