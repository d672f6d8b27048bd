/*
 * Keeps facts per path in a hash that mirrors one JSON text in the preferences. Lookups and
 * changes first run load(), which parses that text once; store() and forget() then write the whole
 * hash back through persist(). An entry counts as a hit only while its stamp equals the one
 * stampOf() computes from the file now on disk.
 */
#include "storage/mediafactscache.h"

#include "platform/prefsstore.h"
#include "storage/logging.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace corvane::storage {

MediaFactsCache::MediaFactsCache(platform::PrefsStore &prefs, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
{
}

MediaFactsCache::~MediaFactsCache() = default;

QString MediaFactsCache::stampOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return QStringLiteral("missing");
    // A 2048-byte file modified 5000 ms after the epoch gives "2048:5000"; the content itself is
    // not read.
    return QString::number(info.size()) + u':' + QString::number(info.lastModified().toMSecsSinceEpoch());
}

void MediaFactsCache::reload()
{
    // Nothing is read here: with the flag cleared, the next lookup or change parses the preference
    // again.
    m_entries.clear();
    m_loaded = false;
}

void MediaFactsCache::load() const
{
    if (m_loaded)
        return;
    // Set before parsing, so unreadable text is warned about once and the cache then works as an
    // empty one.
    m_loaded = true;
    const QString text = m_prefs.getString(kCacheKey).value_or(QString());
    if (text.isEmpty())
        return;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (!doc.isObject()) {
        qCWarning(lcStorage) << "Error loading persisted media info cache:" << error.errorString();
        return;
    }
    const QJsonObject all = doc.object();
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (!it.value().isObject())
            continue;
        const QJsonObject o = it.value().toObject();
        Entry entry;
        for (auto f = o.begin(); f != o.end(); ++f) {
            const QString value = f.value().isString() ? f.value().toString() : f.value().toVariant().toString();
            if (f.key() == u"stamp")
                entry.stamp = value;
            else
                entry.facts.insert(f.key(), value);
        }
        m_entries.insert(it.key(), entry);
    }
}

void MediaFactsCache::persist()
{
    QJsonObject all;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        QJsonObject o;
        for (auto f = it->facts.cbegin(); f != it->facts.cend(); ++f)
            o.insert(f.key(), f.value());
        // Inserted after the facts, so a fact keyed "stamp" could not replace the entry's own
        // stamp.
        o.insert(QStringLiteral("stamp"), it->stamp);
        all.insert(it.key(), o);
    }
    if (all.isEmpty())
        m_prefs.remove(kCacheKey);
    else
        m_prefs.setString(kCacheKey, QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact)));
}

std::optional<MediaFacts> MediaFactsCache::cached(const QString &path) const
{
    load();
    const auto it = m_entries.constFind(path);
    // A stale entry is passed over but not removed, so holds() still reports it.
    if (it == m_entries.constEnd() || it->stamp != stampOf(path))
        return std::nullopt;
    return it->facts;
}

bool MediaFactsCache::holds(const QString &path) const
{
    load();
    return m_entries.contains(path);
}

void MediaFactsCache::store(const QString &path, const MediaFacts &facts, const QString &stamp)
{
    load();
    // A file that went away while it was measured is not remembered.
    if (!QFileInfo(path).isFile())
        return;
    // The caller's stamp is kept instead of a fresh one: if the file changed after it was taken,
    // cached() sees the mismatch.
    m_entries.insert(path, {facts, stamp});
    persist();
}

void MediaFactsCache::forget(const QString &path)
{
    load();
    if (m_entries.remove(path) == 0)
        return;
    persist();
}

} // namespace corvane::storage
