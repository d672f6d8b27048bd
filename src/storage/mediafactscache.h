#pragma once

#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>

#include <optional>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::storage {

// The facts shown about a saved file: display texts under the keys "size", "format",
// "resolution", "quality", "duration" and "bitrate" (absent when unknown).
using MediaFacts = QMap<QString, QString>;

// The measured facts of saved files, per full path, kept across restarts under kCacheKey. The
// storage service owns the one cache, so a file that leaves the product's folders (deleted,
// locked, renamed) leaves it too; the downloads screen measures and reads. An entry holds the
// file's size and modification time, so a different file under an old name is never shown with
// the old file's facts.
class MediaFactsCache : public QObject {
    Q_OBJECT
public:
    static constexpr QLatin1StringView kCacheKey{"downloads_media_info_cache_v2"};

    explicit MediaFactsCache(platform::PrefsStore &prefs, QObject *parent = nullptr);
    ~MediaFactsCache() override;

    // The file's size and modification time as the entries record them ("missing" without a file).
    static QString stampOf(const QString &path);

    // The facts when they belong to the file now at path.
    std::optional<MediaFacts> cached(const QString &path) const;
    // Whether any entry is kept for the path (also a stale one).
    bool holds(const QString &path) const;
    // Keeps facts measured of the file that had stamp, and persists the cache.
    void store(const QString &path, const MediaFacts &facts, const QString &stamp);
    // Drops the path's entry and persists the cache when there was one.
    void forget(const QString &path);
    // Drops what it holds in memory and reads the stored entries again (after "Delete all data").
    void reload();

private:
    struct Entry {
        MediaFacts facts;
        QString stamp;
    };
    void load() const;
    void persist();

    platform::PrefsStore &m_prefs;
    mutable QHash<QString, Entry> m_entries;
    mutable bool m_loaded = false;
};

} // namespace corvane::storage
