#pragma once

#include "audio/librarytrack.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace corvane::audio {
struct ResolvedAudio;
}
namespace corvane::downloads {
class IFailureReporter;
}
namespace corvane::platform {
class HttpClient;
class PrefsStore;
}
namespace corvane::storage {
class StorageService;
}

namespace corvane::library {

class LibraryService;

// One queued or running offline download of an online library track.
struct DownloadJob {
    QString trackId;
    audio::LibraryTrackKind kind = audio::LibraryTrackKind::DirectUrl;
    QString ref;
    QString displayTitle;
    QString displayArtist;
    std::optional<QString> artworkUrl;

    QJsonObject toJson() const;
    // None for a job without id or reference, or with a value of the wrong type.
    static std::optional<DownloadJob> fromJson(const QJsonObject &object);
};

enum class DownloadStage { Resolving,
                           Downloading,
                           Saving,
                           Done,
                           Failed };

struct DownloadProgress {
    QString trackId;
    double fraction = 0.0;
    DownloadStage stage = DownloadStage::Resolving;
    bool inProgress() const { return stage == DownloadStage::Resolving || stage == DownloadStage::Downloading || stage == DownloadStage::Saving; }
};

struct DownloadResult {
    QString trackId;
    bool success = false;
    QString localPath;
};

struct DownloadDashboard {
    int active = 0;
    int queued = 0;
    int completed = 0;
    int failed = 0;
    bool hasAnythingToShow() const { return active > 0 || queued > 0 || completed > 0 || failed > 0; }
    bool operator==(const DownloadDashboard &) const = default;
    QString toString() const;
};

// The audio library's offline download queue: an online track is resolved through the link
// resolver, its audio fetched to a private temporary file, saved into the Audio folder and put in
// place of the online track everywhere in the library. At most five run at once; the queue
// survives a restart. The library page, the add-link flow and the player queue tracks; the tiles,
// the player and the status bar follow its signals. A failed job goes to the failure reporter,
// without the link's query, unless its source is on the user's own machine or network.
class UrlAudioDownloader : public QObject {
    Q_OBJECT
public:
    static constexpr QLatin1StringView kQueueKey{"url_audio_dl_queue_v1"};
    static constexpr int kMaxRunning = 5;

    struct Services {
        platform::PrefsStore *prefs = nullptr;
        platform::HttpClient *http = nullptr;
        storage::StorageService *storage = nullptr;
        LibraryService *library = nullptr;
        // The link resolver (throws on failure).
        std::function<QCoro::Task<audio::ResolvedAudio>(QString link)> resolve{};
        // The private temporary folder; empty: none, every job fails.
        std::function<QString()> tempDir{};
        // A stalled transfer fails after this long without data.
        int idleTimeoutMs = 30000;
        // Where a failed job is reported, as the other transfers' failures are; null: only logged.
        downloads::IFailureReporter *reporter = nullptr;
    };

    explicit UrlAudioDownloader(Services services, QObject *parent = nullptr);
    ~UrlAudioDownloader() override;

    QCoro::Task<> bootstrap();
    QCoro::Task<> enqueueTrack(audio::LibraryTrack track);
    QCoro::Task<int> enqueueTracks(QList<audio::LibraryTrack> tracks);
    QCoro::Task<> prioritiseTrack(QString trackId);
    bool isActiveOrQueued(const QString &trackId) const;
    void dismissCompleted();
    QHash<QString, DownloadProgress> activeProgressSnapshot() const { return m_progress; }
    std::optional<DownloadProgress> progressFor(const QString &trackId) const;
    DownloadDashboard lastDashboard() const { return m_lastDashboard; }
    QList<DownloadJob> waiting() const { return m_waiting; }
    QList<DownloadJob> running() const { return m_running; }

    // The saved file's name: the title (or the job's title, or "audio_<hash>") and the link's
    // audio extension (".m4a" for video-site tracks and unknown endings), cleaned as every saved
    // name is.
    static QString finalFilenameFor(const DownloadJob &job, const QString &resolvedTitle);

signals:
    void progressed(const corvane::library::DownloadProgress &progress);
    void finished(const corvane::library::DownloadResult &result);
    void dashboardChanged(const corvane::library::DownloadDashboard &dashboard);

private:
    bool addJob(const audio::LibraryTrack &track);
    void pump();
    QCoro::Task<> runJob(DownloadJob job);
    QCoro::Task<QString> downloadToTemp(DownloadJob job, QString streamUrl);
    void reportFailure(const DownloadJob &job, const QString &source, const QString &failure, const QString &stage);
    void publish(const QString &trackId, double fraction, DownloadStage stage);
    void publishDashboard();
    void persistQueue();

    Services m_services;
    QList<DownloadJob> m_waiting;
    QList<DownloadJob> m_running;
    QHash<QString, DownloadProgress> m_progress;
    int m_completed = 0;
    int m_failed = 0;
    DownloadDashboard m_lastDashboard;
    bool m_bootstrapped = false;
};

} // namespace corvane::library
