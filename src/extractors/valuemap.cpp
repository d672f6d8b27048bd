/*
 * Stores key and value pairs in a list and finds a key by walking it from the front, so a lookup
 * costs more as the map grows. insert() overwrites a key where it stands, which keeps keys unique
 * and in the order they were first set. The typed readers go through value(), which gives an
 * invalid QVariant for a missing key, and they answer a wrong type with a fallback or an empty
 * value instead of an error.
 */
#include "extractors/valuemap.h"

namespace corvane::extractors {

ValueMap::ValueMap(std::initializer_list<std::pair<QString, QVariant>> entries)
{
    // Goes through insert(), so a repeated key keeps its first place and takes the last value.
    for (const auto &[key, value] : entries)
        insert(key, value);
}

// True for a key set to null as well, where has() is false.
bool ValueMap::contains(const QString &key) const
{
    for (const auto &entry : m_entries) {
        if (entry.first == key)
            return true;
    }
    return false;
}

QVariant ValueMap::value(const QString &key) const
{
    for (const auto &entry : m_entries) {
        if (entry.first == key)
            return entry.second;
    }
    return {};
}

QString ValueMap::textOf(const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QByteArray:
        return value.toString();
    // Maps and lists end here, and so does any other type not named above.
    default:
        return {};
    }
}

QString ValueMap::text(const QString &key) const { return textOf(value(key)); }

std::optional<QString> ValueMap::optionalText(const QString &key) const
{
    const QVariant v = value(key);
    if (v.isNull())
        return std::nullopt;
    // A list or map is not null, so it gives an empty text here and not std::nullopt.
    return textOf(v);
}

bool ValueMap::flag(const QString &key, bool fallback) const
{
    const QVariant v = value(key);
    // No conversion: the number 1 or the text "true" gives the fallback.
    return v.metaType().id() == QMetaType::Bool ? v.toBool() : fallback;
}

qint64 ValueMap::integer(const QString &key, qint64 fallback) const
{
    const QVariant v = value(key);
    bool ok = false;
    // Converts where Qt can: the text "42" gives 42, while "42p" or a missing key gives the
    // fallback.
    const qint64 n = v.toLongLong(&ok);
    return ok ? n : fallback;
}

ValueMap ValueMap::map(const QString &key) const
{
    const QVariant v = value(key);
    return v.metaType() == QMetaType::fromType<ValueMap>() ? v.value<ValueMap>() : ValueMap();
}

bool ValueMap::hasMap(const QString &key) const { return value(key).metaType() == QMetaType::fromType<ValueMap>(); }

std::optional<QList<ValueMap>> ValueMap::maps(const QString &key) const
{
    const QVariant v = value(key);
    if (v.metaType() == QMetaType::fromType<QList<ValueMap>>())
        return v.value<QList<ValueMap>>();
    return std::nullopt;
}

QStringList ValueMap::texts(const QString &key) const
{
    const QVariant v = value(key);
    if (v.metaType() == QMetaType::fromType<QStringList>())
        return v.toStringList();
    QStringList out;
    if (v.metaType() == QMetaType::fromType<QVariantList>()) {
        // An element without a text form is added as an empty text, so positions match the source
        // list.
        for (const QVariant &element : v.toList())
            out.append(textOf(element));
    }
    return out;
}

void ValueMap::insert(const QString &key, const QVariant &value)
{
    for (auto &entry : m_entries) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    m_entries.emplaceBack(key, value);
}

void ValueMap::remove(const QString &key)
{
    m_entries.removeIf([&key](const auto &entry) { return entry.first == key; });
}

QStringList ValueMap::keys() const
{
    QStringList out;
    out.reserve(m_entries.size());
    for (const auto &entry : m_entries)
        out.append(entry.first);
    return out;
}

} // namespace corvane::extractors
