#pragma once

#include "audio/audioartworkservice.h"
#include "audio/audiometadataservice.h"
#include "audio/librarytrack.h"
#include "platform/clockwait.h"
#include "platform/joinedlookups.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace corvane::platform {
class FfmpegRunner;
class HttpClient;
class Paths;
} // namespace corvane::platform

namespace corvane::storage {
class ThumbnailService;
}

namespace corvane::audio {

// A now-playing record: what the screens, the play history and the widget mirror show of a queue
// entry. Extras carry filePath, path, kind, trackId and url.
struct MediaItem {
    QString id{};
    QString title{};
    QString album{};
    QString artist{};
    std::optional<qint64> durationMs{};
    QUrl artUri{};
    QVariantMap extras{};
    bool operator==(const MediaItem &) const = default;

    // A local file's title or artist that is its file name standing in for a tag (flags in the
    // extras): shown, never sent to a lookup service.
    static constexpr char kTitleFromFileName[] = "titleFromFileName";
    static constexpr char kArtistFromFileName[] = "artistFromFileName";
    bool titleFromFileName() const { return extras.value(QLatin1String(kTitleFromFileName)).toBool(); }
    bool artistFromFileName() const { return extras.value(QLatin1String(kArtistFromFileName)).toBool(); }
    // Another record's extras (a library track's) in place of these, with what the tags said of
    // the title and artist kept.
    void takeExtras(QVariantMap other)
    {
        for (const char *flag : {kTitleFromFileName, kArtistFromFileName}) {
            if (extras.contains(QLatin1String(flag)))
                other.insert(QLatin1String(flag), extras.value(QLatin1String(flag)));
        }
        extras = std::move(other);
    }
};

// The now-playing records of the audio engine and their covers: a local file's art (memory and disk
// caches, embedded tags, a video frame, a sidecar image, the catalogue), an online track's art (its
// own picture link, then the catalogue) and the app logo as the cover of last resort. AudioManager
// owns it and publishes what it builds.
class NowPlayingArt {
public:
    // What the covers come from.
    struct Sources {
        const platform::Paths *paths = nullptr;
        platform::HttpClient *http = nullptr;
        // Makes a video file's cover from a frame (none: no frame covers).
        const platform::FfmpegRunner *ffmpeg = nullptr;
        std::function<QCoro::Task<AudioMetadata>(const QString &path)> readTags;
        std::function<QCoro::Task<std::optional<QByteArray>>(const QString &artist, const QString &title)> fetchArtwork;
        std::function<QCoro::Task<std::optional<QString>>(const QString &artist, const QString &title)> cachedArtworkFile;
        QString appLogoAsset;
        // The length a full record carries (the engine's effective duration at the time).
        std::function<std::optional<qint64>()> currentDuration;
    };

    // The waits run with context: once it is gone, nothing more is asked of this object.
    NowPlayingArt(Sources sources, QObject *context);
    ~NowPlayingArt();

    static MediaItem minimalItem(const QString &file);
    static MediaItem minimalItemForTrack(const LibraryTrack &track);
    QCoro::Task<MediaItem> buildItem(QString file);
    QCoro::Task<MediaItem> buildItemForTrack(LibraryTrack track);

    QCoro::Task<std::optional<QByteArray>> extractArt(QString file);
    // Whether uri is the copy of the app's logo handed as the art of an item that has none.
    bool isAppLogoArt(const QUrl &uri) const { return m_appLogoArtUri && *m_appLogoArtUri == uri; }
    // The bytes extractArt found for a file, when it has looked.
    std::optional<QByteArray> cachedArtBytes(const QString &file) const { return m_artBytesByPath.value(file); }
    QString artworkCacheFileForPath(const QString &path) const;
    static std::optional<QByteArray> readSidecarArtwork(const QString &file);
    static std::optional<QString> cleanTitleForItunesSearch(const QString &text);
    QCoro::Task<std::optional<QUrl>> resolveArtworkUriForTrack(QString artist, std::optional<QString> artworkUrl, QString title);
    QCoro::Task<std::optional<QUrl>> cacheRemoteArtwork(QString link);
    // The kept copy of a picture link, when cacheRemoteArtwork has one in memory.
    std::optional<QUrl> knownRemoteArtwork(const QString &link) const
    {
        const auto known = m_remoteArtUriByUrl.constFind(link);
        return known == m_remoteArtUriByUrl.constEnd() ? std::nullopt : std::optional<QUrl>(*known);
    }
    QCoro::Task<std::optional<QUrl>> appLogoArtUri();
    // Drops the covers held in memory, by path and by picture link; a download under way is not
    // joined by those who ask from now on ("Delete all data": its registered drop).
    void forgetAll();

private:
    QCoro::Task<std::optional<QUrl>> artUriForFile(QString file);
    // Art bytes and the name of the source that gave them.
    struct FoundArt {
        std::optional<QByteArray> bytes;
        QString source;
    };
    QCoro::Task<FoundArt> findArt(QString file);
    QCoro::Task<FoundArt> fetchCatalogueArt(AudioMetadata tags);
    QCoro::Task<std::optional<QUrl>> downloadRemoteArtwork(QString link);

    Sources m_sources;
    QObject *m_context;
    std::unique_ptr<storage::ThumbnailService> m_thumbnailService;
    QHash<QString, std::optional<QByteArray>> m_artBytesByPath;
    std::optional<QUrl> m_appLogoArtUri;
    QHash<QString, QUrl> m_remoteArtUriByUrl;
    platform::JoinedLookups<QString, std::optional<QUrl>> m_remoteArtLookups;
    // Names this object in the wipe's registry while it lives.
    std::unique_ptr<QObject> m_wipeOwner;
};

} // namespace corvane::audio
