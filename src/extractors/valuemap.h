#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>

namespace corvane::extractors {

// A map from text keys to values that keeps its keys in the order they were first set: the shape of
// every extraction result, media format and header set the extractors hand out. A missing key reads
// the same as a key set to null (an invalid QVariant). Nested maps are stored as ValueMap, lists of
// maps as QList<ValueMap>, lists of texts as QStringList.
class ValueMap {
public:
    ValueMap() = default;
    ValueMap(std::initializer_list<std::pair<QString, QVariant>> entries);

    bool contains(const QString &key) const;
    // Present and not null.
    bool has(const QString &key) const { return !value(key).isNull(); }
    QVariant value(const QString &key) const;

    // The value as text: texts as they are, numbers in decimal, booleans "true"/"false"; empty for a
    // missing or null value, and for maps and lists.
    QString text(const QString &key) const;
    // Present and not null, and its text is not empty.
    bool hasText(const QString &key) const { return !text(key).isEmpty(); }
    std::optional<QString> optionalText(const QString &key) const;
    bool flag(const QString &key, bool fallback = false) const;
    qint64 integer(const QString &key, qint64 fallback = 0) const;
    // A nested map (empty when the value is none).
    ValueMap map(const QString &key) const;
    bool hasMap(const QString &key) const;
    // A list of maps; std::nullopt when the value is missing, null or not such a list.
    std::optional<QList<ValueMap>> maps(const QString &key) const;
    // A list's elements as texts (each element's text form); empty when the value is no list.
    QStringList texts(const QString &key) const;

    // Sets the value; a key already present keeps its place.
    void insert(const QString &key, const QVariant &value);
    void insert(const QString &key, const ValueMap &value) { insert(key, QVariant::fromValue(value)); }
    void insert(const QString &key, const QList<ValueMap> &value) { insert(key, QVariant::fromValue(value)); }
    void insert(const QString &key, const QString &value) { insert(key, QVariant(value)); }
    void insert(const QString &key, const char *value) { insert(key, QVariant(QString::fromUtf8(value))); }
    void insert(const QString &key, bool value) { insert(key, QVariant(value)); }
    void insert(const QString &key, int value) { insert(key, QVariant(qint64(value))); }
    void insert(const QString &key, qint64 value) { insert(key, QVariant(value)); }
    void insert(const QString &key, const QStringList &value) { insert(key, QVariant(value)); }
    // Sets the key to null (present, reads as missing).
    void insertNull(const QString &key) { insert(key, QVariant()); }
    void remove(const QString &key);

    QStringList keys() const;
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QList<std::pair<QString, QVariant>> &entries() const { return m_entries; }

    bool operator==(const ValueMap &other) const { return m_entries == other.m_entries; }
    bool operator!=(const ValueMap &other) const { return !(*this == other); }

    // The text form of any value, as text() gives it.
    static QString textOf(const QVariant &value);

private:
    QList<std::pair<QString, QVariant>> m_entries;
};

// What an extractor hands back (url, title, filename, platform, thumbnail, formats, ...), and one
// rendition in its format lists (url, quality, qualityNum, extension, streamType, ...).
using ExtractionResult = ValueMap;
using MediaFormat = ValueMap;
using MediaFormats = QList<ValueMap>;

} // namespace corvane::extractors

Q_DECLARE_METATYPE(corvane::extractors::ValueMap)
