#pragma once

#include <QJsonObject>
#include <QString>

namespace corvane::browser {

// A cookie container that extensions create and tabs belong to (by cookieStoreId).
struct BrowserContainer {
    QString cookieStoreId;
    QString name = QStringLiteral("Container");
    QString color = QStringLiteral("blue");
    QString icon = QStringLiteral("circle");

    static BrowserContainer fromJson(const QJsonObject &object);
    // Adds colorCode (the colour's hex code, blue's for an unknown colour) and iconUrl.
    QJsonObject toJson() const;
    static QString colorCodeFor(const QString &color);
};

} // namespace corvane::browser
