#pragma once

#include "downloads/downloadtask.h"
#include "downloads/tempfolder.h"

#include "platform/canceltoken.h"
#include "platform/clock.h"
#include "platform/httpclient.h"
#include "platform/required.h"
#include "platform/result.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace corvane::platform {
class HttpClient;
class Notifier;
class PrefsStore;
struct HttpResponse;
} // namespace corvane::platform

namespace corvane::storage {
class StorageService;
}

namespace corvane::downloads {

class BackgroundDownloadService;
class IConnectivity;
class IFailureReporter;
class IFileSaver;
enum class AnswerFault;
struct SpeedSample;
struct AttemptVerdict;
struct SegmentRun;

// The one app-wide download queue. Every download the product starts is a task here: the queue runs
// its own transfers (six parts when the server allows, else one connection with resume and
// retries), mirrors transfers that others run (tracked tasks) and lists files others saved
// (recorded tasks). Screens read tasks by value and steer them by id; tasksChanged() tells them
// to look again, at most every 200 ms. With a records store, the task list outlives the process
// and unfinished downloads continue where they stopped.
class CentralDownloadManager : public QObject {
    Q_OBJECT
public:
    struct Services {
        // Copies each finished download where it belongs (the program's: the storage service).
        platform::Given<IFileSaver> saver;
        platform::Given<platform::HttpClient> http;
        BackgroundDownloadService *notices = nullptr; // null: notices of the queue's own, shown nowhere
        IFailureReporter *reporter = nullptr;         // null: failures are only logged
        IConnectivity *connectivity = nullptr;        // null: never waits for Wi-Fi
        // Read when needed, never written (the program's: the browser preferences
        // downloadOnWifiOnly and autoOpenDownloads).
        platform::Required<bool()> downloadOnWifiOnly;
        platform::Required<bool()> autoOpenDownloads;
        // Opens a saved file with the system's default application.
        std::function<bool(const QString &path)> openFile{};
        // Where the task records are kept (null: memory only).
        platform::PrefsStore *records = nullptr;
        // Whose delete road finished tasks follow: a saved file deleted, renamed or locked away
        // takes its complete task with it.
        platform::Given<storage::StorageService> storage;
        // Folder of the temporary files (the program's: the private temporary root).
        TempFolder tempDir;
        // Diagnostics (the transfer bench): take one path whatever the server offers. SixParts
        // still needs ranges and a length, but not the 2 MiB minimum.
        enum class PathChoice { Automatic,
                                SingleOnly,
                                SixParts };
        PathChoice pathChoice = PathChoice::Automatic;
    };

    explicit CentralDownloadManager(Services services, QObject *parent = nullptr);
    ~CentralDownloadManager() override;

    // The notices the queue's downloads show (those it was handed, or its own).
    BackgroundDownloadService &notices() const { return *m_services.notices; }

    // Reads the stored task records and continues every download that was running.
    void restore();
    // The running downloads take the progress their transfers hold but have not told yet, and the
    // task records are stored with it: what the quit stores of a download is how far it got.
    void catchUpProgress();

    // Starts a download and gives its task id, or the id of the same request made moments ago by
    // the same requester (same address within 3 s, same name and type within 12 s). No headers:
    // browser-like defaults. requester names who asked (a page's origin, an extension; empty: the
    // program's own screens): a request is never taken for another requester's, so nobody can make
    // the queue drop a download someone else asked for by asking for one of the same name first.
    // keepOutOfRecords (a private tab's download): the task lives in memory only, never in the
    // stored task records. mayRedirectTo (a download asked for by an extension): every redirect of
    // the task's requests is judged by it before anything is sent to where it leads, and a refusal
    // fails the task; after a restart, when the check is no longer at hand, such a task follows
    // redirects within the host of its address only.
    QString startDownload(const QString &fileName, const QString &mediaType, const QString &url,
                          const std::optional<QMap<QString, QString>> &headers = std::nullopt,
                          bool keepOutOfRecords = false, platform::RedirectCheck mayRedirectTo = {},
                          const QString &requester = {});

    QList<DownloadTask> tasks() const;
    QList<DownloadTask> activeTasks() const;
    QList<DownloadTask> completedTasks() const;
    QList<DownloadTask> failedTasks() const;
    std::optional<DownloadTask> taskById(const QString &id) const;

    void cancelTask(const QString &id);
    void removeTask(const QString &id);
    void clearCompleted();
    // "Delete all data": what runs is cancelled, and every task leaves the list and its stored
    // records, so the next save writes none of them back.
    void forgetAll();
    void retryTask(const QString &id);
    void pauseTask(const QString &id);
    void resumeTask(const QString &id);

    // Transfers that another component runs, mirrored into a task. cancel, when given, is the
    // transfer's own token: cancelTask and removeTask fire it, and the task, once cancelled, takes
    // no more updates.
    QString trackExternalDownload(const QString &fileName, const QString &mediaType, bool keepOutOfRecords = false,
                                  std::optional<platform::CancelToken> cancel = std::nullopt);
    // The link a mirrored transfer fetches, sent with its failure report (no query, no user info).
    void setTrackedSource(const QString &id, const QString &url);
    void updateTrackedTask(const QString &id, std::optional<int> progress = std::nullopt,
                           std::optional<DownloadStatus> status = std::nullopt,
                           std::optional<QString> savedPath = std::nullopt,
                           std::optional<QString> errorMessage = std::nullopt);
    // A file another component already saved, listed as a complete task.
    QString recordCompleted(const QString &fileName, const QString &mediaType, const QString &savedPath);
    // Drops the complete tasks whose saved file is path (it left the product's folders).
    void forgetSavedFile(const QString &path);

    static std::optional<QString> extensionFromContentType(const std::optional<QString> &contentType);
    static std::optional<QString> parseContentDispositionFilename(const std::optional<QString> &value);
    static bool looksLikeGeneratedFilename(const QString &name);
    static QString friendlyGenericError(const QString &errorText);
    static QString platformLabelFor(const QString &url);
    static QMap<QString, QString> defaultHeaders(const QString &url);
    static QString dedupKeyForUrl(const QString &url);

    // The key of the stored task records.
    static QString recordsKey();
    // Finished tasks kept in the records beyond this many (the newest stay) are left out.
    static constexpr int kStoredFinishedTasks = 200;
    // Whether a name in the temporary folder belongs to a task the records keep for running again
    // (its partial file and the parts of its segmented run), for the start-up sweep.
    static std::function<bool(const QString &name)> storedTemporaryNames(const platform::PrefsStore &records);
    // The same for the tasks in the queue now (also those it does not record): what a cache clear
    // of the temporary folder leaves, so a paused or running download keeps its partial file.
    std::function<bool(const QString &name)> temporaryNamesInUse() const;

signals:
    void tasksChanged();
    // A task that this run carried to its end, its own transfer or a mirrored one, now has its
    // saved file. Tasks the stored records bring back and files listed as saved never say this.
    void taskCompleted(const QString &id);
    // restore() has read the stored task records (also when there were none): what follows a
    // stored task may look for it now.
    void restored();

private:
    struct Entry;
    using EntryPtr = std::shared_ptr<Entry>;
    struct RunFailure;

    EntryPtr find(const QString &id) const;
    void insertFront(const EntryPtr &entry);
    void notify();
    void emitNow();
    QByteArray statusesNow() const;
    void persist();
    void scheduleRun(const EntryPtr &entry, bool segmented);
    void watchForWifiResume(const EntryPtr &entry, bool segmented);
    void handleConnectivityChanged(bool wifiOrEthernet);
    void maybeAutoOpenTask(const EntryPtr &entry);
    void reportTaskFailure(const EntryPtr &entry);
    void maybePromoteFilenameFromResponse(const EntryPtr &entry, const std::optional<QString> &disposition,
                                          const std::optional<QString> &contentType);
    QString tempPathFor(const EntryPtr &entry);
    static QString partsPathFor(const QString &tempPath, const QString &id);
    void dropHeldParts(const EntryPtr &entry);
    void keepHeldParts(const EntryPtr &entry, const SegmentRun &run);
    platform::Result<QString> tempDir() const;
    bool isStale(const EntryPtr &entry, quint64 generation) const;
    void failRun(const EntryPtr &entry, const QString &message);

    struct RunStart {
        platform::CancelToken token;
        QString temp;
    };
    enum class AttemptStep { Stop,
                             Again,
                             Pause };
    QCoro::Task<bool> openRun(EntryPtr entry, quint64 generation);
    std::optional<RunStart> beginRun(const EntryPtr &entry);
    AttemptStep stepAfter(const EntryPtr &entry, const AttemptVerdict &verdict, const QString &temp, int attempt);
    QCoro::Task<void> execute(EntryPtr entry, bool fallback, quint64 generation);
    QCoro::Task<void> adoptMuxedFile(EntryPtr entry, quint64 generation, QUrl url);
    void watchSingleTransfer(const EntryPtr &entry, platform::HttpTransfer *raw, qint64 have, AnswerFault &fault,
                             SpeedSample &sample, qint64 &publishMs);
    QCoro::Task<void> finishSingle(EntryPtr entry, quint64 generation, QString temp, bool saidEmpty,
                                   std::optional<QString> contentType);
    struct SegmentProbe;
    enum class SegmentEnd { Stop,
                            OneConnection,
                            Assemble };
    QCoro::Task<void> executeSegmented(EntryPtr entry, quint64 generation);
    QCoro::Task<std::optional<SegmentProbe>> probeSegmented(EntryPtr entry, quint64 generation,
                                                            platform::CancelToken token);
    bool takeProbeAnswer(const EntryPtr &entry, const platform::HttpResponse &r, SegmentProbe &probe);
    std::shared_ptr<SegmentRun> startSegmentRun(const EntryPtr &entry, const QString &output,
                                                const platform::CancelToken &token, const SegmentProbe &probe);
    void attachSegmentRun(const EntryPtr &entry, const std::shared_ptr<SegmentRun> &run,
                          const platform::CancelToken &token);
    std::shared_ptr<SegmentRun> continueHeldParts(const EntryPtr &entry, const QString &output,
                                                  const platform::CancelToken &token, const SegmentProbe &probe);
    std::function<void()> segmentRefresh(EntryPtr entry, std::shared_ptr<SegmentRun> run);
    QCoro::Task<void> runSegments(EntryPtr entry, quint64 generation, std::shared_ptr<SegmentRun> run);
    SegmentEnd judgeSegmentRun(const EntryPtr &entry, quint64 generation, const SegmentRun &run, const QString &output);
    bool assembleSegments(const EntryPtr &entry, const SegmentRun &run, const QString &output);
    QCoro::Task<void> saveAndComplete(EntryPtr entry, quint64 generation, QString source, bool segmented);
    QCoro::Task<void> sleep(qint64 ms);

    // When none were handed: notices of the queue's own, shown by a notifier no one sees.
    std::unique_ptr<platform::Notifier> m_ownNotifier;
    std::unique_ptr<BackgroundDownloadService> m_ownNotices;
    Services m_services;
    QList<EntryPtr> m_tasks;
    QSet<QString> m_autoOpened;
    QHash<QString, qint64> m_recentUrls;
    QHash<QString, qint64> m_recentNames;
    QList<QPair<EntryPtr, bool>> m_waiting;
    bool m_watching = false;
    qint64 m_lastNotifyMs;
    platform::TimerHandle m_trailing;
    // Each task's status as the listeners were last told it.
    QByteArray m_toldStatuses;
    QString m_lastRecords;
};

} // namespace corvane::downloads
