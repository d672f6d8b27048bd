#pragma once

#include <QJsonValue>
#include <QMetaType>
#include <QString>

#include <optional>

namespace corvane::settings {

// A tool server the user configured for the assistant. The bearer token never lives here: authRef
// only names the secure-store entry that holds it ("mcp_token_<id>"), or is empty.
struct McpServer {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString url MEMBER url)
    Q_PROPERTY(bool enabled MEMBER enabled)
    Q_PROPERTY(QString authRef MEMBER authRef)
    Q_PROPERTY(bool hasAuth READ hasAuth)
public:
    QString id;
    QString name;
    QString url;
    bool enabled = true;
    QString authRef;

    bool hasAuth() const { return !authRef.trimmed().isEmpty(); }

    // {"id","name","url","enabled","authRef"} in this key order, compact.
    QByteArray toJson() const;
    // Nothing for a non-object or a blank id or url; texts trimmed; name falls back to the url;
    // enabled when the key is absent, otherwise only when it holds exactly true.
    static std::optional<McpServer> fromJson(const QJsonValue &json);

    bool operator==(const McpServer &) const = default;
};

} // namespace corvane::settings

Q_DECLARE_METATYPE(corvane::settings::McpServer)
