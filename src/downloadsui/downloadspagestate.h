#pragma once

#include "downloads/downloaditem.h"
#include "downloads/downloadtask.h"
#include "downloadsui/downloadlistmodel.h"
#include "downloadsui/mediainfo.h"
#include "platform/sharesheet.h"
#include "platform/videoplayer.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>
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
class ThumbnailService;
} // namespace corvane::storage
namespace corvane::downloads {
class CentralDownloadManager;
}

namespace corvane::downloadsui {

// How the system's default application took a file.
enum class OpenResult { Opened,
                        NotFound,
                        NoApplication,
                        PermissionDenied,
                        OtherError };

// The control overlay of the downloads screen's inline player: its aspect ratio (fixed when the
// video opened), no looping, the speed menu's speeds and the speed chosen there, and the clock text
// of its times (the players' own, as the library's player writes them: "05:07", "1:02:03").
class InlineVideoControls : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(double aspectRatio READ aspectRatio CONSTANT)
    Q_PROPERTY(bool looping READ looping CONSTANT)
    Q_PROPERTY(QVariantList speeds READ speeds CONSTANT)
    Q_PROPERTY(double playbackSpeed READ playbackSpeed NOTIFY playbackSpeedChanged)
public:
    static constexpr double kSpeeds[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0};

    InlineVideoControls(platform::VideoPlayer *player, double aspectRatio, QObject *parent = nullptr);

    double aspectRatio() const { return m_aspectRatio; }
    bool looping() const { return false; }
    QVariantList speeds() const;
    double playbackSpeed() const { return m_speed; }
    Q_INVOKABLE void setSpeed(double speed);
    Q_INVOKABLE static QString clockText(qint64 ms);

signals:
    void playbackSpeedChanged();

private:
    QPointer<platform::VideoPlayer> m_player;
    double m_aspectRatio;
    double m_speed = 1.0;
};

// The downloads screen's state: one list of entries built from the stored files and the queue's
// unfinished tasks, split over the three tabs (in progress, completed, failed), sorted, searched,
// with selection, the per-entry actions and opening files. Entries are addressed by their key (the
// full path of a stored file, "task:" + id of a queue task), never by a file name, so two entries
// of the same name never stand in for each other. The engine makes it as DownloadsPageView, which
// takes the queue from the engine's DownloadsViews when the engine starts it.
class DownloadsPageState : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int currentTabIndex READ currentTabIndex WRITE setCurrentTabIndex NOTIFY currentTabIndexChanged)
    Q_PROPERTY(QString sortBy READ sortBy NOTIFY sortChanged)
    Q_PROPERTY(bool sortAscending READ sortAscending NOTIFY sortChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(bool isSearchFocused READ isSearchFocused WRITE setSearchFocused NOTIFY searchFocusChanged)
    Q_PROPERTY(bool isSelectionMode READ isSelectionMode NOTIFY selectionChanged)
    Q_PROPERTY(QStringList selectedItems READ selectedItems NOTIFY selectionChanged)
    Q_PROPERTY(double lastScrollPosition READ lastScrollPosition NOTIFY lastScrollPositionChanged)
    Q_PROPERTY(corvane::downloadsui::DownloadListModel *inProgress READ inProgress CONSTANT)
    Q_PROPERTY(corvane::downloadsui::DownloadListModel *completed READ completed CONSTANT)
    Q_PROPERTY(corvane::downloadsui::DownloadListModel *failed READ failed CONSTANT)
    Q_PROPERTY(QVariantMap selectedDownload READ selectedDownload NOTIFY selectedDownloadChanged)
    Q_PROPERTY(QString playingFilePath READ playingFilePath NOTIFY playingFilePathChanged)
    Q_PROPERTY(corvane::platform::VideoPlayer *videoController READ videoController NOTIFY videoPlayerChanged)
    Q_PROPERTY(corvane::downloadsui::InlineVideoControls *videoControlsController READ videoControlsController NOTIFY videoPlayerChanged)
    Q_PROPERTY(bool isVideoPlaying READ isVideoPlaying NOTIFY videoPlayerChanged)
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
    bool isSelectionMode() const { return m_selectionMode; }
    QStringList selectedItems() const { return m_selected; }
    double lastScrollPosition() const { return m_lastScroll; }
    DownloadListModel *inProgress() const { return m_tabs[0].get(); }
    DownloadListModel *completed() const { return m_tabs[1].get(); }
    DownloadListModel *failed() const { return m_tabs[2].get(); }
    QVariantMap selectedDownload() const;
    QString playingFilePath() const { return m_playingFilePath; }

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
    Q_INVOKABLE void toggleSelectionMode();
    Q_INVOKABLE void toggleItemSelection(const QString &key);
    // The current tab's entries (after the search) join the selection.
    Q_INVOKABLE void selectAllItems();
    Q_INVOKABLE void deselectAllItems();
    // Deletes the selected entries (the confirmation was given); answers how many files went.
    Q_INVOKABLE int deleteSelectedItems();
    Q_INVOKABLE void shareSelectedItems();
    Q_INVOKABLE void clearCompleted();
    Q_INVOKABLE void clearFailed();

    // A tap on an entry: a finished file opens (audio and video play, the others open as
    // openFile does; a second tap on the one playing inline stops it) and its media-facts probe
    // starts. Unfinished and failed entries, and entries without a file, are left as they are.
    Q_INVOKABLE void selectDownload(const QString &key);
    // A finished download opened from outside the screen (the browser's downloads pop-over): as a
    // tap on its row, once the list holds it.
    Q_INVOKABLE void openDownloadedFile(const QString &path);
    Q_INVOKABLE void collapse();

    // Deletes an entry: its file when fromDisk and it has one, its queue task when it has one.
    Q_INVOKABLE bool deleteEntry(const QString &key, bool fromDisk);
    // Queue controls by task id.
    Q_INVOKABLE void retryTask(const QString &taskId);
    Q_INVOKABLE void cancelTask(const QString &taskId);
    Q_INVOKABLE void pauseTask(const QString &taskId);
    Q_INVOKABLE void resumeTask(const QString &taskId);

    // The rename dialog's check of a new base name: "" when it may be used, else the message.
    Q_INVOKABLE static QString validateRename(const QString &text, const QString &initialName);
    Q_INVOKABLE static QString baseName(const QString &name);
    Q_INVOKABLE static QString extension(const QString &name);
    // Gives the stored file at path the new base name (its extension kept).
    Q_INVOKABLE void renameFile(const QString &path, const QString &newBase);
    QCoro::Task<bool> rename(QString path, QString newBase);
    Q_INVOKABLE void shareFile(const QString &path);

    // The facts of a stored file ("" until measured) and the file-facts texts.
    Q_INVOKABLE QVariantMap mediaFacts(const QString &path) const;
    Q_INVOKABLE QString factsLine(const QString &path, bool dialog) const;
    Q_INVOKABLE void probeMediaInfo(const QString &path);
    MediaInfoProbe &mediaInfo() { return *m_probe; }

    // Opens a stored file by its type: see the *Requested signals.
    Q_INVOKABLE void openFile(const QString &path);
    // Hands the file to the system. A file that can run code needs confirmedRun.
    Q_INVOKABLE void openWithSystem(const QString &path, bool confirmedRun = false);
    // Plays a stored audio or video file: audio in the full-screen player, a video in the inline
    // player; when neither can start, the file opens as by openFile.
    Q_INVOKABLE void playMedia(const QString &path);
    // Opens the inline player on a video and starts it; fails when the file is missing or the
    // player cannot open it.
    QCoro::Task<platform::Status> setupVideoPlayer(QString path);
    platform::VideoPlayer *videoController() const { return m_videoController.get(); }
    InlineVideoControls *videoControlsController() const { return m_videoControls.get(); }
    bool isVideoPlaying() const { return m_isVideoPlaying; }
    // The inline player's box: the full width, the height from the aspect ratio (16:9 when it is not
    // above 0), clamped to the offered height (300 when there is no bound, a negative height).
    Q_INVOKABLE static QSizeF inlinePlayerSize(double width, double offeredHeight, double aspectRatio);
    // Pauses and releases the inline player and its controls.
    Q_INVOKABLE void stopPlayback();
    // Pushes the audio player on the file with the list's audio files as its queue; when it closes,
    // restoreScrollRequested(). False when no player could be shown.
    bool openAudioPlayerScreen(const QString &path);
    // The text of a .txt or a saved page for the preview sheet (first MiB).
    Q_INVOKABLE QString previewText(const QString &path);
    Q_INVOKABLE static QUrl fileUrl(const QString &path) { return QUrl::fromLocalFile(path); }
    Q_INVOKABLE static QString fileTypeColor(const QString &extension);
    Q_INVOKABLE static QString fileTypeIcon(const QString &extension);

    // Entries as the tabs see them (for tests and the counts).
    QList<downloads::DownloadItem> downloadItems() const;
    QStringList downloadedFilePaths() const { return m_paths; }
    QString keyForName(const QString &name) const;

signals:
    void currentTabIndexChanged();
    void sortChanged();
    void searchQueryChanged();
    void searchFocusChanged();
    void selectionChanged();
    void lastScrollPositionChanged();
    void selectedDownloadChanged();
    void playingFilePathChanged();
    void videoPlayerChanged();
    void listBuilt();
    // Asks the view to restore the list's offset to lastScrollPosition.
    void restoreScrollRequested();
    // Opening a file: the view asks the user and calls back.
    void openChoiceRequested(const QString &path, const QString &title);
    void textOpenChoiceRequested(const QString &path, bool savedPage);
    void runConfirmationRequested(const QString &path);
    void imageViewerRequested(const QString &path);
    void browserPageRequested(const QUrl &url);
    void messageShown(const QString &text);

protected:
    // A state QML makes takes its queue, storage and runner from its engine once it has one (take).
    DownloadsPageState(Services services, QObject *parent);
    void take(downloads::CentralDownloadManager &queue, storage::StorageService &storage, const platform::FfmpegRunner &ffmpeg);

private:
    struct Entry {
        downloads::DownloadItem item;
        QString path;   // stored file
        QString taskId; // queue task
        QString key() const { return taskId.isEmpty() ? path : QStringLiteral("task:") + taskId; }
    };

    void handleQueueChanged();
    void handleFileGone(const QString &path);
    void mergeCdmTasks();
    // Asks once per file for the thumbnails of the listed videos; rows show them when done.
    void warmThumbnailQueue();
    void applySorting();
    void publish();
    QList<DownloadRow> rowsFor(int tab) const;
    bool matchesSearch(const Entry &e) const;
    const Entry *entryByKey(const QString &key) const;
    void showMessage(const QString &text);
    OpenResult openWithDesktop(const QString &path);
    // Hands the files to the share sheet; done runs with its outcome while this state lives.
    void share(QList<SharedFile> files, std::function<void(platform::ShareOutcome)> done);
    QList<SharedFile> makeShareCopies(const QStringList &paths, bool cleanForSelection, qint64 keepMs);
    void finishOpen(const QString &path, OpenResult result, bool retried);
    void shareAsFileFallback(const QString &path);
    void setPlaying(const QString &path);

    Services m_services;
    storage::StorageService *m_storage = nullptr;
    downloads::CentralDownloadManager *m_queue = nullptr;
    platform::PrefsStore &m_prefs;
    const platform::Paths &m_pathsService;
    std::unique_ptr<MediaInfoProbe> m_probe;
    std::unique_ptr<DownloadListModel> m_tabs[3];
    std::unique_ptr<storage::ThumbnailService> m_thumbnails;
    QSet<QString> m_thumbnailRequested;
    QHash<QString, QString> m_thumbnailFiles;

    QList<Entry> m_items;
    QStringList m_paths;
    QHash<QString, downloads::DownloadTask> m_tasksById;
    QSet<QString> m_removedPaths;
    QStringList m_selected;
    QString m_selectedKey;
    QString m_playingFilePath;
    QString m_pendingOpen;
    std::unique_ptr<platform::VideoPlayer> m_videoController;
    std::unique_ptr<InlineVideoControls> m_videoControls;
    bool m_isVideoPlaying = false;
    // Bumped whenever playback stops, so an inline player that opens late is dropped.
    quint64 m_playbackSeq = 0;
    QString m_sortBy = QStringLiteral("date");
    bool m_sortAscending = false;
    QString m_searchQuery;
    bool m_searchFocused = false;
    bool m_selectionMode = false;
    int m_currentTabIndex = 1;
    double m_lastScroll = 0;
    bool m_started = false;
};

} // namespace corvane::downloadsui
