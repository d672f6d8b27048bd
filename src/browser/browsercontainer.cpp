/*
 * Converts cookie containers between JSON and the struct. Reading takes four text fields and uses
 * a default for one that is missing or of another type. Writing adds two derived fields that
 * reading ignores, so the colour code follows the colour name.
 */
#include "browser/browsercontainer.h"

namespace corvane::browser {

namespace {
QString textOr(const QJsonObject &object, const QString &key, const QString &fallback)
{
    // An empty string is still a string and is kept; a number, null or missing key gives the
    // fallback.
    const QJsonValue v = object.value(key);
    return v.isString() ? v.toString() : fallback;
}
} // namespace

BrowserContainer BrowserContainer::fromJson(const QJsonObject &object)
{
    BrowserContainer c;
    c.cookieStoreId = textOr(object, QStringLiteral("cookieStoreId"), QString());
    // The new struct already holds its defaults, so each is passed back as its own fallback.
    c.name = textOr(object, QStringLiteral("name"), c.name);
    c.color = textOr(object, QStringLiteral("color"), c.color);
    c.icon = textOr(object, QStringLiteral("icon"), c.icon);
    return c;
}

QString BrowserContainer::colorCodeFor(const QString &color)
{
    static const QHash<QString, QString> codes = {
        {QStringLiteral("blue"), QStringLiteral("#37adff")},
        {QStringLiteral("turquoise"), QStringLiteral("#00c79a")},
        {QStringLiteral("green"), QStringLiteral("#51cd00")},
        {QStringLiteral("yellow"), QStringLiteral("#ffcb00")},
        {QStringLiteral("orange"), QStringLiteral("#ff9f00")},
        {QStringLiteral("red"), QStringLiteral("#ff613d")},
        {QStringLiteral("pink"), QStringLiteral("#ff4bda")},
        {QStringLiteral("purple"), QStringLiteral("#af51f5")},
    };
    // The lookup is case-sensitive, so Red falls through to blue's code while red gives #ff613d.
    return codes.value(color, QStringLiteral("#37adff"));
}

QJsonObject BrowserContainer::toJson() const
{
    return {{QStringLiteral("cookieStoreId"), cookieStoreId},
            {QStringLiteral("name"), name},
            {QStringLiteral("color"), color},
            {QStringLiteral("colorCode"), colorCodeFor(color)},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("iconUrl"), QStringLiteral("resource://usercontext-content/") + icon + QStringLiteral(".svg")}};
}

} // namespace corvane::browser
