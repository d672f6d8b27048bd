#pragma once

#include "platform/result.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace corvane::desktop {

enum class NotificationType { Info,
                              Success,
                              Warning,
                              Error };

// One entry of the in-app notification list, as the list's preference key stores it: the JSON
// object with "id", "title", "message", "createdAt", "type", "isRead" and "data" (null when none).
struct NotificationModel {
    QString id;
    QString title;
    QString message;
    QDateTime createdAt;
    NotificationType type = NotificationType::Info;
    bool isRead = false;
    // Where a tap leads ({"target": "downloads", ...}); none: a tap opens nothing.
    std::optional<QVariantMap> data;

    QJsonObject toJson() const;
    // Missing or null fields take their defaults ("createdAt": now, "type": info); a value of the
    // wrong kind makes the whole entry unreadable.
    static platform::Result<NotificationModel> fromJson(const QJsonObject &json, const QDateTime &now);

    static QString typeName(NotificationType type);
    // The icon: the name of a glyph of the app's icon vocabulary (an outlined information sign, a
    // check mark in a filled circle, a warning triangle, an outlined error sign).
    static QString icon(NotificationType type);
    // The type's colour (blue, green, orange, red).
    static QString colour(NotificationType type);
    // ISO 8601 with milliseconds; a final Z for a time in UTC, no zone for a local one.
    static QString formatTime(const QDateTime &time);

    bool operator==(const NotificationModel &) const = default;
};

} // namespace corvane::desktop
