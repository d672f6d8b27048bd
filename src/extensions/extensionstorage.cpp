/*
 * Names the preferences that hold extensions' stored items and rebuilds one extension's whole
 * storage as a JSON text. seedJson() picks the items by prefix(), turns each into a value with
 * decode() and gives up in favour of fallbackSeed() when a preference has an unexpected type.
 */
#include "extensions/extensionstorage.h"

#include "platform/prefsstore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace corvane::extensions::ExtensionStorage {

QString prefix(const QString &extensionId, const QString &area)
{
    return QStringLiteral("corvane_ext_") + extensionId + u'_' + area + u'_';
}

QJsonValue decode(const QString &stored, bool textWhenNotJson)
{
    QJsonParseError error{};
    // QJsonDocument has traditionally taken only an object or array at the top, so the brackets
    // let a bare 5 or "a" parse as well. They also explain the size check: empty text gives no
    // element and "1,2" gives two, and neither is one JSON value.
    const QJsonDocument doc = QJsonDocument::fromJson('[' + stored.toUtf8() + ']', &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return textWhenNotJson ? QJsonValue(stored) : QJsonValue(QJsonValue::Null);
    return doc.array().at(0);
}

QString fallbackSeed() { return QStringLiteral("{\"local\":{},\"sync\":{},\"session\":{},\"managed\":{}}"); }

QString seedJson(const QString &extensionId)
{
    const platform::PrefsStore &prefs = platform::PrefsStore::instance();
    const QStringList keys = prefs.keys();
    // QJsonObject sorts its members; the areas keep their fixed order by writing them one by one.
    QString out = QStringLiteral("{");
    bool first = true;
    for (const QString &area : {QStringLiteral("local"), QStringLiteral("sync"), QStringLiteral("session"), QStringLiteral("managed")}) {
        const QString p = prefix(extensionId, area);
        QJsonObject items;
        for (const QString &key : keys) {
            if (!key.startsWith(p))
                continue;
            const QVariant value = prefs.value(key);
            if (value.typeId() != QMetaType::QString)
                return fallbackSeed();
            // What follows the prefix is the item's name, underscores included:
            // "corvane_ext_abc_local_my_key" gives "my_key".
            items.insert(key.mid(p.size()), decode(value.toString(), true));
        }
        if (!first)
            out += u',';
        first = false;
        out += u'"' + area + QStringLiteral("\":") + QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact));
    }
    return out + u'}';
}

} // namespace corvane::extensions::ExtensionStorage
