/*
 * Turns a download record into JSON for storage and back again. Writing goes through toJson(),
 * whose values toJsonText() puts out once more, key by key, in a fixed order. Reading goes through
 * small typed readers, which leave a field at its default when its key is absent or null and
 * refuse a value of another type. fromJson() chains them, so one refusal drops the whole record.
 * The key names stand separately in toJson(), in the order list and in fromJson(), so a new field
 * has to be added to all three.
 */
#include "downloads/downloaditem.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>

namespace corvane::downloads {

namespace {

// Writes an empty optional as null instead of leaving the key out, so the record has the same keys
// whatever is set. readText() takes null as absent, so the field comes back empty.
QJsonValue optionalText(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

bool absent(const QJsonValue &v)
{
    return v.isUndefined() || v.isNull();
}

// Text is a QString or a std::optional<QString>: either way an absent or null value leaves out as
// it is, and a value of another type fails the read.
template <typename Text>
bool readText(const QJsonObject &json, const char *key, Text &out)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (absent(v))
        return true;
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}

bool readBool(const QJsonObject &json, const char *key, bool &out)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (absent(v))
        return true;
    if (!v.isBool())
        return false;
    out = v.toBool();
    return true;
}

bool readInt(const QJsonObject &json, const char *key, int &out)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (absent(v))
        return true;
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // 2.5 fails because its floor is 2. The bound keeps the cast below within int, since
    // converting a double out of range is undefined behaviour. It is symmetric, so -2147483648 is
    // refused too.
    if (d != std::floor(d) || std::abs(d) > 2147483647.0)
        return false;
    out = int(d);
    return true;
}

bool readDouble(const QJsonObject &json, const char *key, double &out)
{
    const QJsonValue v = json.value(QLatin1String(key));
    if (absent(v))
        return true;
    if (!v.isDouble())
        return false;
    out = v.toDouble();
    return true;
}

} // namespace

QJsonObject DownloadItem::toJson() const
{
    // A QJsonObject sorts its keys: toJsonText() writes them in their documented order.
    QJsonObject json;
    json.insert(QStringLiteral("name"), name);
    json.insert(QStringLiteral("url"), url);
    json.insert(QStringLiteral("progress"), progress);
    json.insert(QStringLiteral("isComplete"), isComplete);
    json.insert(QStringLiteral("isFailed"), isFailed);
    json.insert(QStringLiteral("isBlob"), isBlob);
    json.insert(QStringLiteral("platform"), optionalText(platform));
    json.insert(QStringLiteral("mediaId"), optionalText(mediaId));
    json.insert(QStringLiteral("type"), optionalText(type));
    json.insert(QStringLiteral("isPaused"), isPaused);
    json.insert(QStringLiteral("error"), optionalText(error));
    json.insert(QStringLiteral("downloadSpeed"), downloadSpeed);
    json.insert(QStringLiteral("activeConnections"), activeConnections);
    json.insert(QStringLiteral("taskId"), taskId);
    return json;
}

QByteArray DownloadItem::toJsonText() const
{
    const QJsonObject json = toJson();
    static const char *const order[] = {"name", "url", "progress", "isComplete", "isFailed",
                                        "isBlob", "platform", "mediaId", "type", "isPaused",
                                        "error", "downloadSpeed", "activeConnections", "taskId"};
    QByteArray out = "{";
    for (const char *key : order) {
        // The text starts as "{", so a size of 1 means that no key is written yet and no comma is
        // due.
        if (out.size() > 1)
            out += ',';
        // One-element arrays give each value its JSON spelling: "[<value>]".
        const QByteArray value =
            QJsonDocument(QJsonArray{json.value(QLatin1String(key))}).toJson(QJsonDocument::Compact);
        // For a progress of 40 the array text is "[40]", and mid(1, 2) leaves 40. The key goes in
        // unescaped, so the names in the list must need no escaping.
        out += '"' + QByteArray(key) + "\":" + value.mid(1, value.size() - 2);
    }
    return out + '}';
}

std::optional<DownloadItem> DownloadItem::fromJson(const QJsonObject &json)
{
    DownloadItem item;
    // The chain stops at the first refusal. Fields read up to then are already set, which does no
    // harm because the half-filled item is dropped.
    const bool ok = readText(json, "name", item.name) && readText(json, "url", item.url)
                    && readInt(json, "progress", item.progress) && readBool(json, "isComplete", item.isComplete)
                    && readBool(json, "isFailed", item.isFailed) && readBool(json, "isBlob", item.isBlob)
                    && readText(json, "platform", item.platform)
                    && readText(json, "mediaId", item.mediaId) && readText(json, "type", item.type)
                    && readText(json, "error", item.error) && readBool(json, "isPaused", item.isPaused)
                    && readDouble(json, "downloadSpeed", item.downloadSpeed)
                    && readInt(json, "activeConnections", item.activeConnections)
                    && readText(json, "taskId", item.taskId);
    if (!ok)
        return std::nullopt;
    return item;
}

} // namespace corvane::downloads
