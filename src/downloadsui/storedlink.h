#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace corvane::downloadsui {

// A saved link's time: microseconds since the epoch, and whether it was read with a zone (then it is
// held and written in UTC with a "Z"; otherwise it is local time written without a zone).
struct LinkTime {
    qint64 micros = 0;
    bool utc = false;

    // The instant of time, in UTC (written with its "Z").
    static LinkTime fromDateTime(const QDateTime &time);
    // The ISO-8601 forms we read: a date, optionally a time with seconds and a fraction, optionally
    // "Z" or an offset. std::nullopt for anything else.
    static std::optional<LinkTime> parse(const QString &text);
    // 2024-06-10T14:03:22.123, with three more digits when the microseconds are not zero, and a
    // trailing Z for a UTC time.
    QString toText() const;
    QDateTime toDateTime() const;

    friend bool operator==(const LinkTime &, const LinkTime &) = default;
};

// One saved link, as the saved-links store keeps it and the cloud copy carries it.
struct StoredLink {
    QString id;
    QString url;
    QString title;
    std::optional<QString> ogImage;
    std::optional<QString> ogDesc;
    LinkTime createdAt;
    LinkTime updatedAt;
    // The account the link was saved under (platform::AccountRecords); none: saved signed out.
    std::optional<QString> account;
    // Only entries the saved-links screen builds from browser bookmarks; never stored.
    bool isBookmark = false;

    // Keys in the stored order: id, url, title, ogImage, ogDesc, createdAt, updatedAt, then account
    // when there is one.
    QByteArray toJsonText() const;
    QJsonObject toJson() const;
    // Fails (std::nullopt, with the reason in error) without id, url or either date as text.
    static std::optional<StoredLink> fromJson(const QJsonObject &object, QString *error = nullptr);

    friend bool operator==(const StoredLink &, const StoredLink &) = default;
};

} // namespace corvane::downloadsui
