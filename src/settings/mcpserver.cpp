#include "settings/mcpserver.h"

#include "settings/orderedjson.h"

#include <QJsonObject>

namespace corvane::settings {

QByteArray McpServer::toJson() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("id"), id);
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("url"), url);
    object.insert(QStringLiteral("enabled"), enabled);
    object.insert(QStringLiteral("authRef"), authRef);
    return object.toJson();
}

std::optional<McpServer> McpServer::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    const auto text = [&object](const char *key) {
        const QJsonValue value = object.value(QLatin1String(key));
        return value.isUndefined() || value.isNull() ? QString() : jsonValueAsText(value).trimmed();
    };
    McpServer server;
    server.id = text("id");
    server.url = text("url");
    if (server.id.isEmpty() || server.url.isEmpty())
        return std::nullopt;
    server.name = text("name");
    if (server.name.isEmpty())
        server.name = server.url;
    const QJsonValue enabled = object.value(QLatin1String("enabled"));
    server.enabled = enabled.isUndefined() || (enabled.isBool() && enabled.toBool());
    server.authRef = text("authRef");
    return server;
}

} // namespace corvane::settings
