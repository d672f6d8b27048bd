#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace corvane::audio {

// What a local media file says about itself.
struct AudioMetadata {
    // Never empty when the file name has any usable text.
    QString title{};
    QString artist{};
    std::optional<QByteArray> picture{};
    // Only when the tags give at least 5 s.
    std::optional<qint64> durationMs{};
    // The title or the artist is the file's name standing in for a tag: shown, never sent to a
    // lookup service.
    bool titleFromFileName = false;
    bool artistFromFileName = false;
};

// What the tag reader found in a file, before any fallback.
struct FileTags {
    bool readable = false;
    QString error;
    std::optional<QString> title;
    // Absent when the file has no artist tag at all (a blank one is present).
    std::optional<QString> artist;
    std::optional<QString> albumArtist;
    QByteArray picture;
    qint64 durationMs = 0;
};

// Reads title, artist, cover picture and length of local media files through TagLib, falling back
// to what the file name says, and remembers the last 200 answers by path and modification time,
// within a byte budget for their covers. The audio engine and the library screens ask it; reads
// run on a worker thread, and a cover leaves it only as one small picture (kCoverEdge at most).
class AudioMetadataService : public QObject {
    Q_OBJECT
public:
    static constexpr int kCacheLimit = 200;
    static constexpr qint64 kMinDurationMs = 5000;
    // The largest square a screen shows a cover in (the player's artwork).
    static constexpr int kCoverEdge = 520;
    // What the remembered covers may take together.
    static constexpr qint64 kCacheCoverBytes = 8 * 1024 * 1024;

    explicit AudioMetadataService(QObject *parent = nullptr);
    ~AudioMetadataService() override;

    // Never fails: a file the tags say nothing about gets its file-name title and artist.
    QCoro::Task<AudioMetadata> read(QString path);
    // The same answer read afresh on a worker thread, remembered nowhere.
    static QCoro::Task<AudioMetadata> readOnce(QString path);
    int cachedCount() const { return int(m_order.size()); }
    qint64 cachedCoverBytes() const { return m_coverBytes; }
    // How many reads went to the tag reader (cached answers not counted).
    int tagReads() const { return m_tagReads; }

    // The tag reader on one file; blocking, but never on an open: anything but a regular file (a
    // link counts by its target) is unreadable.
    static FileTags readTags(const QString &path);
    // The answer for a file from its tags and its file name.
    static AudioMetadata combine(const QString &path, const FileTags &tags);
    // An embedded picture as what the screens get: itself when it already is a small picture,
    // else scaled to fit kCoverEdge and encoded again; empty when it is no picture. Blocking.
    static QByteArray smallCover(const QByteArray &picture);

private:
    static QString memoKey(const QString &path);
    void remember(const QString &key, const AudioMetadata &metadata);

    QHash<QString, AudioMetadata> m_cache;
    QList<QString> m_order;
    qint64 m_coverBytes = 0;
    int m_tagReads = 0;
};

} // namespace corvane::audio
