#pragma once

#include "audio/cataloguehits.h"
#include "platform/clockwait.h"
#include "platform/joinedlookups.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace corvane::platform {
class HttpClient;
class Paths;
class WipeMark;
} // namespace corvane::platform

namespace corvane::audio {

// A catalogue length for a song, with how well the catalogue matched it.
struct TrackDurationLookup {
    qint64 durationMs = 0;
    int score = 0;
    // "iTunes", "Deezer" or "unknown".
    QString catalogue = QStringLiteral("unknown");
    QString variant = QStringLiteral("unknown");
    // "TrackDurationLookup(215s, score=285, source=iTunes, variant=seed)"
    QString toString() const;
};

// Finds cover art and a song's canonical length for audio known only by a (often dirty) artist
// and title, in two public music catalogues (iTunes Search and Deezer), scoring every hit against
// the query. Art is kept in memory (80 entries) and on disk (the cover cache's audio_art folder,
// with empty files as day-long miss markers); lengths in memory. The audio engine asks it for now-playing art
// and the catalogue clip; the library screens for their tiles. Anonymous: no key or cookie is sent.
class AudioArtworkService : public QObject {
    Q_OBJECT
public:
    static constexpr auto kItunesService = "itunes";
    static constexpr auto kDeezerService = "deezer";
    static constexpr int kMemCacheLimit = 80;
    static constexpr qint64 kMissMarkerMs = 86400000;
    static constexpr int kMinArtworkScore = 55;
    static constexpr int kDurationFloor = 30;

    // Over the given client and folders (null paths: the process's own).
    explicit AudioArtworkService(platform::HttpClient &http, const platform::Paths *paths = nullptr, QObject *parent = nullptr);
    ~AudioArtworkService() override;

    // The catalogues' public endpoints as ServiceHosts defaults.
    static void registerHosts();

    // Art bytes, or none (nothing found, or the title cleans to nothing). Never throws.
    QCoro::Task<std::optional<QByteArray>> fetchArtwork(QString artist, QString title);
    // The disk-cache file of the seed when it holds art; sends nothing.
    QCoro::Task<std::optional<QString>> cachedFile(QString artist, QString title);
    // A length from 20 s to 30 min with a score of at least 30, or none.
    QCoro::Task<std::optional<TrackDurationLookup>> fetchTrackDurationScored(QString artist, QString title);

    // The text rules, for the engine and for tests.
    struct Seed {
        QString title;
        QString artist;
    };
    struct QueryVariant {
        QString title;
        QString artist;
        QString label;
        bool operator==(const QueryVariant &) const = default;
    };
    static QString stripBracketNoise(const QString &text);
    static QString stripFeaturing(const QString &text);
    static QString cleanTitle(const QString &text);
    static QString cleanArtist(const QString &text);
    static std::optional<std::pair<QString, QString>> splitArtistTitle(const QString &text);
    static QStringList tokenize(const QString &text);
    static double overlap(const QStringList &x, const QStringList &y);
    static std::optional<Seed> normalizeSeed(const QString &artist, const QString &title);
    static QList<QueryVariant> buildVariants(const Seed &seed);
    static int scoreCandidate(const QString &album, const QString &candidateArtist, const QString &candidateTitle,
                              const QString &queryArtist, const QString &queryTitle);
    static QString cacheKey(const QString &title, const QString &artist);
    QString cacheFileFor(const QString &key) const;

    // The memory caches' keys, oldest first.
    QStringList memCacheKeys() const { return m_memOrder; }
    QStringList durationCacheKeys() const { return m_durationOrder; }
    // Drops every cover and length held in memory; a lookup under way is not joined by those who
    // ask from now on ("Delete all data": its registered drop).
    void forgetAll();

private:
    struct ArtworkCandidate {
        QString source;
        QString title;
        QString artist;
        QString url;
        int score = 0;
    };
    using CatalogueHit = catalogue::Hit;
    QCoro::Task<std::optional<QByteArray>> fetchArtworkImpl(QString key, Seed seed);
    QCoro::Task<std::optional<TrackDurationLookup>> fetchTrackDurationImpl(Seed seed);
    QCoro::Task<std::optional<QByteArray>> downloadImage(QString url);
    // The small copy of the picture in a disk-cache file; empty when it holds none.
    static QCoro::Task<QByteArray> readSmallCopy(QString path);
    // The hits of one query; throws a text on a failed request or a reply of the wrong shape
    // (which counts as none).
    QCoro::Task<QJsonArray> catalogueResults(QUrl url, bool forDuration, const char *field);
    QCoro::Task<QList<CatalogueHit>> queryItunes(QueryVariant variant, bool forDuration);
    QCoro::Task<QList<CatalogueHit>> queryDeezer(QueryVariant variant, bool forDuration);
    void persistNegative(const platform::WipeMark &started, const QString &key);
    void addToMemCache(const QString &key, const std::optional<QByteArray> &bytes);
    void addDurationToCache(const QString &key, const std::optional<TrackDurationLookup> &lookup);

    platform::HttpClient &m_http;
    const platform::Paths *m_paths;
    QHash<QString, std::optional<QByteArray>> m_memCache;
    QStringList m_memOrder;
    platform::JoinedLookups<QString, std::optional<QByteArray>> m_artworkLookups;
    QHash<QString, std::optional<TrackDurationLookup>> m_durationCache;
    QStringList m_durationOrder;
    platform::JoinedLookups<QString, std::optional<TrackDurationLookup>> m_durationLookups;
};

} // namespace corvane::audio
