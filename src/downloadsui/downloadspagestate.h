#pragma once

#include "downloads/downloaditem.h"
#include "downloads/downloadtask.h"
#include "downloadsui/downloadlistmodel.h"
#include "downloadsui/downloadfilefacts.h"
#include "downloadsui/downloadsfileopener.h"
#include "downloadsui/downloadsinlineplayer.h"
#include "downloadsui/downloadsopenedentry.h"
#include "downloadsui/downloadsrename.h"
#include "downloadsui/downloadsselection.h"
#include "downloadsui/downloadssharing.h"
#include "downloadsui/downloadtaskcontrols.h"
#include "downloadsui/downloadthumbnails.h"
#include "downloadsui/mediainfo.h"
#include "platform/sharesheet.h"
#include "platform/videoplayer.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace corvane::platform {
class FfmpegRunner;
class Launcher;
class Paths;
class PrefsStore;
} // namespace corvane::platform
namespace corvane::storage {
class StorageService;
} // namespace corvane::storage
namespace corvane::downloads {
class CentralDownloadManager;
}

namespace corvane::downloadsui {

// The downloads screen's state: one list of entries built from the stored files and the queue's
// unfinished tasks, split over the three tabs (in progress, completed, failed), sorted and searched,
// and the entry a tap opened. Entries are addressed by their key (the full path of a stored file,
// "task:" + id of a queue task), never by a file name, so two entries of the same name never stand
// in for each other. Its owners do the rest, each read by the view through its own constant
// property: the selection, the inline player, opening files, sharing, renaming, the files' facts and
// the queue controls. The engine makes it as DownloadsPageView, which takes the queue from the
// engine's DownloadsViews when the engine starts it.
class DownloadsPageState : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int currentTabIndex READ currentTabIndex WRITE setCurrentTabIndex NOTIFY currentTabIndexChanged)
    Q_PROPERTY(QString sortBy READ sortBy NOTIFY sortChanged)
    Q_PROPERTY(bool sortAscending READ sortAscending NOTIFY sortChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(bool isSearchFocused READ isSearchFocused WRITE setSearchFocused NOTIFY searchFocusChanged)
    Q_PROPERTY(double lastScrollPosition READ lastScrollPosition NOTIFY lastScrollPositionChanged)
    Q_PROPERTY(corvane::downloadsui::DownloadListModel *inProgress READ inProgress CONSTANT)
    Q_PROPERTY(corvane::downloadsui::DownloadListModel *completed READ completed CONSTANT)
    Q_PROPERTY(corvane::downloadsui::DownloadListModel *failed READ failed CONSTANT)
    Q_PROPERTY(corvane::downloadsui::DownloadsOpenedEntry *opened READ opened CONSTANT)
    Q_PROPERTY(corvane::downloadsui::DownloadsSelection *selection READ selection CONSTANT)
    Q_PROPERTY(corvane::downloadsui::DownloadsInlinePlayer *player READ player CONSTANT)
    Q_PROPERTY(corvane::downloadsui::DownloadsFileOpener *opener READ opener CONSTANT)
    Q_PROPERTY(corvane::downloadsui::DownloadsSharing *sharing READ sharing CONSTANT)
    Q_PROPERTY(corvane::downloadsui::DownloadsRename *renamer READ renamer CONSTANT)
    Q_PROPERTY(corvane::downloadsui::DownloadFileFacts *facts READ facts CONSTANT)
    Q_PROPERTY(corvane::downloadsui::DownloadTaskControls *tasks READ tasks CONSTANT)
public:
    static constexpr QLatin1StringView kTabKey{"downloads_tab_index"};
    static constexpr QLatin1StringView kScrollKey{"downloads_scroll_position"};
    static constexpr QLatin1StringView kSortByKey{"downloads_sort_by"};
    static constexpr QLatin1StringView kSortAscendingKey{"downloads_sort_ascending"};
    static constexpr QLatin1StringView kTutorialKey{"downloads_tutorial_count"};

    using SharedFile = platform::SharedFile;
    struct Services {
        platform::PrefsStore *prefs = nullptr;
        const platform::Paths *paths = nullptr;
        // Opens files with the system's default application (null: its engine's, platform::DesktopLayers).
        platform::Launcher *launcher = nullptr;
        // The system share sheet (null: its engine's, platform::DesktopLayers).
        platform::ShareSheet *shareSheet = nullptr;
        // A message for the bar (null: the app's message bars, 3 s).
        std::function<void(const QString &text)> showMessage;
        // The inline player's players (empty: its engine's, platform::DesktopLayers::players).
        platform::VideoPlayerFactory createVideoPlayer;
    };

    // ffmpeg makes the thumbnails and reads the media facts (it outlives the state).
    DownloadsPageState(downloads::CentralDownloadManager &queue, storage::StorageService &storage, const platform::FfmpegRunner &ffmpeg, Services services, QObject *parent = nullptr);
    ~DownloadsPageState() override;

    int currentTabIndex() const { return m_currentTabIndex; }
    void setCurrentTabIndex(int index);
    QString sortBy() const { return m_sortBy; }
    bool sortAscending() const { return m_sortAscending; }
    QString searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString &text);
    bool isSearchFocused() const { return m_searchFocused; }
    void setSearchFocused(bool focused);
    double lastScrollPosition() const { return m_lastScroll; }
    DownloadListModel *inProgress() const { return m_tabs[0].get(); }
    DownloadListModel *completed() const { return m_tabs[1].get(); }
    DownloadListModel *failed() const { return m_tabs[2].get(); }
    DownloadListModel *tabAt(int tab) const { return m_tabs[tab].get(); }
    DownloadsOpenedEntry *opened() { return &m_opened; }
    DownloadsSelection *selection() { return &m_selection; }
    DownloadsInlinePlayer *player() { return &m_player; }
    DownloadsFileOpener *opener() { return &m_opener; }
    DownloadsSharing *sharing() { return &m_sharing; }
    DownloadsRename *renamer() { return &m_rename; }
    DownloadFileFacts *facts() { return &m_facts; }
    DownloadTaskControls *tasks() { return &m_taskControls; }
    MediaInfoProbe &mediaInfo() { return m_facts.probe(); }

    // After the first frame: reads the saved tab, offset and sort, starts the services, builds the list.
    Q_INVOKABLE void start();
    QCoro::Task<void> initializeServices();
    // The refresh button: a rescan of the folders, then a new list.
    Q_INVOKABLE void loadDownloads();
    QCoro::Task<void> buildListFromStorage(bool fullRescan);
    void loadScrollPosition();
    // The list's current offset, when a list is attached.
    Q_INVOKABLE void saveScrollPosition(double offset, bool attached = true);

    // A sort menu entry: the same key flips the direction, another starts in its own default.
    Q_INVOKABLE void chooseSort(const QString &value);
    Q_INVOKABLE void clearCompleted();
    Q_INVOKABLE void clearFailed();

    // Deletes an entry: its file when fromDisk and it has one, its queue task when it has one.
    Q_INVOKABLE bool deleteEntry(const QString &key, bool fromDisk);

    // The stored files the list holds, in list order.
    QStringList downloadedFilePaths() const { return m_paths; }

    // An entry of the list: a stored file or a queue task.
    struct Entry {
        downloads::DownloadItem item;
        QString path;   // stored file
        QString taskId; // queue task
        QString key() const { return taskId.isEmpty() ? path : QStringLiteral("task:") + taskId; }
    };
    const Entry *entryByKey(const QString &key) const;

    // What the owners work with: the queue, the storage, the services the screen was given (or its
    // engine's), the message bar, and the list itself.
    downloads::CentralDownloadManager &queue() const { return *m_queue; }
    storage::StorageService &storage() const { return *m_storage; }
    const platform::Paths &paths() const { return m_pathsService; }
    platform::Launcher &launcher() const;
    platform::ShareSheet &shareSheet() const;
    const platform::VideoPlayerFactory &videoPlayers() const;
    void showMessage(const QString &text);
    // The tabs' rows again, after the list, the selection or the facts changed.
    void publish();
    bool lists(const QString &key) const { return entryByKey(key) != nullptr; }
    bool listsTask(const QString &taskId) const { return m_tasksById.contains(taskId); }
    // An entry's stored file ("" for none) and its name (a file's own when the list has no entry).
    QString pathOf(const QString &key) const;
    QString nameOf(const QString &key) const;
    // Takes a listed entry off: its file first when fromDisk and it has one (when that fails the
    // entry stays, and the storage's error is the answer), then its queue task; true when a file
    // was deleted. The tabs are not published.
    platform::Result<bool> dropEntry(const QString &key, bool fromDisk);
    // A stored file renamed: its entry, selection and tap follow it to the new path.
    void moveEntry(const QString &path, const QString &newPath, const QString &newName);

signals:
    void currentTabIndexChanged();
    void sortChanged();
    void searchQueryChanged();
    void searchFocusChanged();
    void lastScrollPositionChanged();
    void listBuilt();
    // Asks the view to restore the list's offset to lastScrollPosition.
    void restoreScrollRequested();
    void messageShown(const QString &text);

protected:
    // A state QML makes takes its queue, storage and runner from its engine once it has one (take).
    DownloadsPageState(Services services, QObject *parent);
    void take(downloads::CentralDownloadManager &queue, storage::StorageService &storage, const platform::FfmpegRunner &ffmpeg);

private:
    void handleQueueChanged();
    void handleFileGone(const QString &path);
    void mergeCdmTasks();
    void applySorting();
    QList<DownloadRow> rowsFor(int tab) const;
    bool matchesSearch(const Entry &e) const;
    static Entry storedEntry(const QString &path, const QString &name);

    Services m_services;
    storage::StorageService *m_storage = nullptr;
    downloads::CentralDownloadManager *m_queue = nullptr;
    platform::PrefsStore &m_prefs;
    const platform::Paths &m_pathsService;
    std::unique_ptr<DownloadListModel> m_tabs[3];

    QList<Entry> m_items;
    QStringList m_paths;
    QHash<QString, downloads::DownloadTask> m_tasksById;
    QSet<QString> m_removedPaths;
    QString m_sortBy = QStringLiteral("date");
    bool m_sortAscending = false;
    QString m_searchQuery;
    bool m_searchFocused = false;
    int m_currentTabIndex = 1;
    double m_lastScroll = 0;
    bool m_started = false;
    DownloadFileFacts m_facts{this};
    DownloadThumbnails m_thumbnails{this};
    DownloadsSelection m_selection{*this};
    DownloadsOpenedEntry m_opened{*this};
    DownloadsInlinePlayer m_player{*this};
    DownloadsSharing m_sharing{*this};
    DownloadsFileOpener m_opener{*this};
    DownloadsRename m_rename{*this};
    DownloadTaskControls m_taskControls{*this};
};

} // namespace corvane::downloadsui
