/*
 * Converts notifications to and from their stored JSON and gives each type its name, icon and
 * colour. toJson() and fromJson() mirror each other: the type goes through the same names, the
 * time through formatTime(), and absent data through a JSON null. Reading is strict about the kind
 * of a value but lenient about a missing one, and the first bad field ends it with a Corrupt
 * error.
 */
#include "desktop/notificationmodel.h"

#include <QJsonValue>
#include <QTimeZone>

namespace corvane::desktop {

using namespace Qt::StringLiterals;

namespace {

platform::Error unreadable(const QString &what)
{
    return platform::Error{platform::Error::Code::Corrupt, what};
}

} // namespace

QString NotificationModel::typeName(NotificationType type)
{
    // Info leaves the switch by break and shares the final return with any value outside the enum.
    switch (type) {
    case NotificationType::Success:
        return u"success"_s;
    case NotificationType::Warning:
        return u"warning"_s;
    case NotificationType::Error:
        return u"error"_s;
    case NotificationType::Info:
        break;
    }
    return u"info"_s;
}

// The icon of a type has the type's own name.
QString NotificationModel::icon(NotificationType type) { return typeName(type); }

QString NotificationModel::colour(NotificationType type)
{
    switch (type) {
    case NotificationType::Success:
        return u"#4caf50"_s;
    case NotificationType::Warning:
        return u"#ff9800"_s;
    case NotificationType::Error:
        return u"#f44336"_s;
    case NotificationType::Info:
        break;
    }
    return u"#2196f3"_s;
}

QString NotificationModel::formatTime(const QDateTime &time)
{
    const QString text = time.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
    // Only UTC gets a mark: a UTC time reads 2024-05-06T07:08:09.010Z, the same local time has no
    // Z. fromJson() relies on this to tell the two apart.
    return time.timeSpec() == Qt::UTC ? text + u'Z' : text;
}

QJsonObject NotificationModel::toJson() const
{
    return QJsonObject{{u"id"_s, id},
                       {u"title"_s, title},
                       {u"message"_s, message},
                       {u"createdAt"_s, formatTime(createdAt)},
                       {u"type"_s, typeName(type)},
                       {u"isRead"_s, isRead},
                       {u"data"_s, data ? QJsonValue(QJsonObject::fromVariantMap(*data)) : QJsonValue()}};
}

platform::Result<NotificationModel> NotificationModel::fromJson(const QJsonObject &json, const QDateTime &now)
{
    NotificationModel n;
    // Answers false only for a value of the wrong kind. A missing or null one leaves the target
    // untouched, so the field keeps its default.
    const auto text = [&json](const QString &key, QString &out) {
        const QJsonValue v = json.value(key);
        if (v.isUndefined() || v.isNull())
            return true;
        if (!v.isString())
            return false;
        out = v.toString();
        return true;
    };
    for (const auto &[key, field] : {std::pair{u"id"_s, &n.id}, {u"title"_s, &n.title}, {u"message"_s, &n.message}}) {
        if (!text(key, *field))
            return unreadable(u"\"%1\" is not a text"_s.arg(key));
    }
    QString created;
    if (!text(u"createdAt"_s, created))
        return unreadable(u"\"createdAt\" is not a text"_s);
    // Still null means that the field was missing or null, as the helper did not write to it.
    if (created.isNull()) {
        n.createdAt = now;
    } else {
        // A text ending in Z is read as UTC and one without a zone as local time, the reverse of
        // formatTime().
        n.createdAt = QDateTime::fromString(created, Qt::ISODateWithMs);
        if (!n.createdAt.isValid())
            return unreadable(u"\"createdAt\" is not a date: "_s + created);
    }
    // Anything but the exact names of the other three, missing included, reads as info.
    const QString type = json.value(u"type"_s).toString();
    // Info needs no branch, as the member starts with it.
    if (type == "success"_L1)
        n.type = NotificationType::Success;
    else if (type == "warning"_L1)
        n.type = NotificationType::Warning;
    else if (type == "error"_L1)
        n.type = NotificationType::Error;
    const QJsonValue read = json.value(u"isRead"_s);
    if (!read.isUndefined() && !read.isNull()) {
        // There is no conversion: 1 or "true" makes the entry unreadable, while a missing value
        // leaves it unread.
        if (!read.isBool())
            return unreadable(u"\"isRead\" is not a boolean"_s);
        n.isRead = read.toBool();
    }
    const QJsonValue data = json.value(u"data"_s);
    if (!data.isUndefined() && !data.isNull()) {
        if (!data.isObject())
            return unreadable(u"\"data\" is not an object"_s);
        n.data = data.toObject().toVariantMap();
    }
    return n;
}

} // namespace corvane::desktop
