#pragma once

#include "platform/canceltoken.h"
#include "platform/clockwait.h"
#include "platform/joinedlookups.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace corvane::platform {
class HttpClient;
class PrefsStore;
} // namespace corvane::platform

namespace corvane::audio {

enum class AudioLyricsStatus { Loaded,
                               NotFound,
                               NetworkError,
                               MissingMetadata };
// "loaded", "notFound", "networkError", "missingMetadata".
QString lyricsStatusName(AudioLyricsStatus status);

// One timed line of synced lyrics.
struct SyncedLyricLine {
    qint64 timeMs = 0;
    QString text;
    bool operator==(const SyncedLyricLine &) const = default;
};

// What a lyrics lookup found, with why it found nothing when it did not.
struct AudioLyricsResult {
    QString title;
    QString artist;
    QString album;
    QString plainLyrics;
    QString syncedLyricsRaw;
    QList<SyncedLyricLine> syncedLines;
    bool isInstrumental = false;
    AudioLyricsStatus status = AudioLyricsStatus::NotFound;
    std::optional<qint64> durationMs;

    bool hasSyncedLyrics() const { return !syncedLines.isEmpty(); }
    bool hasPlainLyrics() const { return !plainLyrics.trimmed().isEmpty(); }
    static AudioLyricsResult empty(const QString &artist, AudioLyricsStatus status, const QString &title);
    // The stored record, stamped with savedAtMs (milliseconds since the epoch).
    QJsonObject toJson(qint64 savedAtMs) const;
    // None for a status this program does not write: an unknown outcome is no "not found".
    static std::optional<AudioLyricsResult> fromJson(const QJsonObject &object);
};

// Finds the lyrics of a track, time-synced where possible, in the public LRCLIB database: cleans the
// artist and title it is given (file names, video titles), tries up to nine query variants, scores
// each record and keeps the best, and remembers the outcome in the preferences for 30 days (found)
// or a day (not found, failed). The player's lyrics sheet asks it. Anonymous: no key or cookie.
class AudioLyricsService : public QObject {
    Q_OBJECT
public:
    // The ServiceHosts name of the lyrics database, shared with the video player's lyrics.
    static constexpr auto kLrclibService = "lrclib";
    static constexpr auto kCachePrefix = "corvane_audio_lyrics_v2_";
    static constexpr qint64 kFoundTtlMs = 2592000000LL;
    static constexpr qint64 kMissTtlMs = 86400000LL;
    static constexpr int kMinScore = 80;

    // Over the given client (and preferences; null: the process's own).
    explicit AudioLyricsService(platform::HttpClient &http, platform::PrefsStore *prefs = nullptr, QObject *parent = nullptr);
    ~AudioLyricsService() override;

    static void registerHosts();

    // Always answers a result; its status says whether lyrics were found. Askers of one song share
    // one lookup; each says through gone when it no longer waits, and when the last one has gone the
    // lookup's requests stop (its answer is then a network error, and nothing is stored).
    QCoro::Task<AudioLyricsResult> fetchLyrics(QString artist, QString title, std::optional<qint64> durationMs = std::nullopt,
                                               bool forceRefresh = false, platform::CancelToken gone = {});

    // The text rules, for tests.
    struct QueryVariant {
        QString title;
        QString artist;
        QString label;
        bool operator==(const QueryVariant &) const = default;
    };
    static QList<SyncedLyricLine> parseSyncedLyrics(const QString &text);
    static QString cleanTitle(const QString &text);
    static QString cleanArtist(const QString &text);
    static QString stripBracketNoise(const QString &text);
    static QString stripFeaturing(const QString &artist);
    static std::optional<std::pair<QString, QString>> splitArtistTitle(const QString &text);
    static bool looksLikeHostOrSource(const QString &text);
    static QString normalize(const QString &text);
    static QString normalizeAggressive(const QString &text);
    static QList<QueryVariant> buildVariants(const QString &artist, const QString &title);
    static int scoreCandidate(const AudioLyricsResult &result, const QString &queryTitle, const QString &queryArtist,
                              std::optional<qint64> queryDurationMs);
    static bool isStrictlyBetter(const AudioLyricsResult &candidate, int candidateScore,
                                 const std::optional<AudioLyricsResult> &best, int bestScore);
    static QString cacheKey(const QString &title, const QString &artist);

private:
    struct Outcome {
        QList<AudioLyricsResult> records;
        std::optional<QString> error;
        bool rateLimited = false;
    };
    // Who still waits for one running lookup, and its stop.
    struct Waiting {
        int count = 0;
        platform::CancelToken stop;
    };
    QCoro::Task<AudioLyricsResult> fetchLyricsInternal(QString title, QString artist, std::optional<qint64> durationMs,
                                                       bool forceRefresh, platform::CancelToken stop);
    QCoro::Task<Outcome> queryVariant(QueryVariant variant, std::optional<qint64> durationMs, platform::CancelToken stop);
    std::optional<AudioLyricsResult> readCache(const QString &key);
    void writeCache(const QString &key, const AudioLyricsResult &result, qint64 ttlMs);
    platform::PrefsStore &prefs() const;

    platform::HttpClient &m_http;
    platform::PrefsStore *m_prefs;
    platform::JoinedLookups<QString, AudioLyricsResult> m_lookups;
    QHash<QString, std::shared_ptr<Waiting>> m_waiting;
};

} // namespace corvane::audio
