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
    QString title;
    QString artist;
    std::optional<QByteArray> picture;
    // Only when the tags give at least 5 s.
    std::optional<qint64> durationMs;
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
// to what the file name says, and remembers the last 200 answers by path and modification time.
// The audio engine and the library screens ask it; reads run on a worker thread.
class AudioMetadataService : public QObject {
    Q_OBJECT
public:
    static constexpr int kCacheLimit = 200;
    static constexpr qint64 kMinDurationMs = 5000;

    explicit AudioMetadataService(QObject *parent = nullptr);
    ~AudioMetadataService() override;
    static AudioMetadataService &instance();

    // Never fails: a file the tags say nothing about gets its file-name title and artist.
    QCoro::Task<AudioMetadata> read(QString path);
    int cachedCount() const { return int(m_order.size()); }
    // How many reads went to the tag reader (cached answers not counted).
    int tagReads() const { return m_tagReads; }

    // The tag reader on one file; blocking, but never on an open: anything but a regular file (a
    // link counts by its target) is unreadable.
    static FileTags readTags(const QString &path);
    // The answer for a file from its tags and its file name.
    static AudioMetadata combine(const QString &path, const FileTags &tags);

private:
    static QString memoKey(const QString &path);
    void remember(const QString &key, const AudioMetadata &metadata);

    QHash<QString, AudioMetadata> m_cache;
    QList<QString> m_order;
    int m_tagReads = 0;
};

} // namespace corvane::audio
