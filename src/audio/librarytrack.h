#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane::audio {

// Where a track comes from; the names are the stored JSON texts.
enum class LibraryTrackKind { LocalFile,
                              DirectUrl,
                              Youtube };

QString kindName(LibraryTrackKind kind);
std::optional<LibraryTrackKind> kindFromName(const QString &name);

// One audio item of the library, the play history, the download queue and the players: a local
// file, a direct audio URL or a video-site video played as audio, with optional display facts. A
// plain value; two tracks are the same track when their ids are equal.
struct LibraryTrack {
    LibraryTrackKind kind = LibraryTrackKind::LocalFile;
    // The absolute path, the URL or the video id, by kind.
    QString ref;
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> artworkUrl;
    std::optional<qint64> durationMs;

    static LibraryTrack local(const QString &path, std::optional<qint64> durationMs = std::nullopt);
    static LibraryTrack directUrl(const QString &url, std::optional<QString> title = std::nullopt,
                                  std::optional<QString> artist = std::nullopt,
                                  std::optional<QString> artworkUrl = std::nullopt,
                                  std::optional<qint64> durationMs = std::nullopt);
    static LibraryTrack youtube(const QString &videoId, std::optional<QString> title = std::nullopt,
                                std::optional<QString> artist = std::nullopt,
                                std::optional<QString> artworkUrl = std::nullopt,
                                std::optional<qint64> durationMs = std::nullopt);

    // "yt:" + video id, "url:" + the normalised URL, "local:" + the path as given.
    QString id() const;
    bool isLocalFile() const { return kind == LibraryTrackKind::LocalFile; }

    QJsonObject toJson() const;
    // None for an object without a ref or with a value of the wrong JSON type; never throws.
    static std::optional<LibraryTrack> fromJson(const QJsonObject &object);

    // The URL with its tracking parameters (utm_*, fbclid, igshid) removed and its query written in
    // one canonical form; always ends its query with "?" even when nothing is left.
    static QString normaliseUrl(const QString &text);
};

// A named list of tracks. A plain value: changes make a new playlist with the same id and
// creation time.
struct AudioPlaylist {
    QString id;
    QString name;
    QDateTime createdAt;
    QList<LibraryTrack> tracks;

    AudioPlaylist copyWith(std::optional<QString> newName, std::optional<QList<LibraryTrack>> newTracks = std::nullopt) const;
    // Each track's path for a local file, its id otherwise.
    QStringList trackPaths() const;

    QJsonObject toJson() const;
    static std::optional<AudioPlaylist> fromJson(const QJsonObject &object);

    // The stored form of a creation time: local time without zone ("2024-06-10T08:30:00.000"), or
    // UTC with a final Z for a time that was read with a zone.
    static QString formatCreatedAt(const QDateTime &time);
};

} // namespace corvane::audio
