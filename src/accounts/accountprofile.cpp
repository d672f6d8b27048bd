/*
 * Converts an account profile to and from JSON and works out the short texts that stand for it on
 * screen. Reading tells two failures apart: a member of the wrong kind sets the error text, while
 * a missing identity returns none without one. The display texts are computed on each call from
 * the name and e-mail, so they cannot go stale.
 */
#include "accounts/accountprofile.h"

#include "i18n/accountstrings.h"
#include "platform/checkednumbers.h"
#include "settings/orderedjson.h"

#include <QRegularExpression>

namespace corvane::accounts {

namespace {
// A text member: absent or null gives none; anything but text is an error.
bool readText(const QJsonObject &json, const char *key, std::optional<QString> &out, QString *error)
{
    const QJsonValue value = json.value(QLatin1StringView(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString()) {
        if (error)
            *error = QStringLiteral("\"%1\" is not text").arg(QLatin1StringView(key));
        return false;
    }
    out = value.toString();
    return true;
}
} // namespace

QJsonObject AccountProfile::toJson() const
{
    QJsonObject json{{QStringLiteral("uid"), uid}, {QStringLiteral("provider"), provider}};
    if (name)
        json.insert(QStringLiteral("name"), *name);
    if (email)
        json.insert(QStringLiteral("email"), *email);
    if (photo)
        json.insert(QStringLiteral("photo"), *photo);
    // JSON numbers are doubles, which hold whole milliseconds exactly up to 2^53.
    json.insert(QStringLiteral("lastUsed"), double(lastUsed));
    return json;
}

// QJsonObject sorts its keys, so the member order has to come from this builder. A member added to
// toJson must be added here as well, or the two forms drift apart.
QByteArray AccountProfile::toOrderedJson() const
{
    settings::OrderedJsonObject json;
    json.insert(QStringLiteral("uid"), uid);
    json.insert(QStringLiteral("provider"), provider);
    if (name)
        json.insert(QStringLiteral("name"), *name);
    if (email)
        json.insert(QStringLiteral("email"), *email);
    if (photo)
        json.insert(QStringLiteral("photo"), *photo);
    json.insert(QStringLiteral("lastUsed"), double(lastUsed));
    return json.toJson();
}

std::optional<AccountProfile> AccountProfile::fromJson(const QJsonObject &json, QString *error)
{
    AccountProfile profile;
    std::optional<QString> uid;
    std::optional<QString> provider;
    // The chain stops at the first member of the wrong kind, so the error names that one.
    if (!readText(json, "uid", uid, error) || !readText(json, "provider", provider, error)
        || !readText(json, "name", profile.name, error) || !readText(json, "email", profile.email, error)
        || !readText(json, "photo", profile.photo, error))
        return std::nullopt;
    const QJsonValue lastUsed = json.value(QStringLiteral("lastUsed"));
    if (!lastUsed.isUndefined() && !lastUsed.isNull() && !lastUsed.isDouble()) {
        if (error)
            *error = QStringLiteral("\"lastUsed\" is not a number");
        return std::nullopt;
    }
    // Milliseconds since the epoch, so not below 0; a fraction of one is dropped.
    const std::optional<qint64> lastUsedMs =
        lastUsed.isDouble() ? platform::checked::jsonInt64(lastUsed, platform::checked::Fraction::TowardZero, 0) : 0;
    // An absent or null time has become 0 by now, so none here means a number that did not
    // convert, such as -5.
    if (!lastUsedMs) {
        if (error)
            *error = QStringLiteral("\"lastUsed\" is out of range");
        return std::nullopt;
    }
    // The error text is left untouched, so a caller can tell an entry to skip from one that must
    // end the loading.
    if (!uid || uid->isEmpty() || !provider)
        return std::nullopt;
    profile.uid = *uid;
    profile.provider = *provider;
    profile.lastUsed = *lastUsedMs;
    return profile;
}

QString firstCharacter(const QString &text)
{
    if (text.isEmpty())
        return {};
    // U+1F600 takes two UTF-16 units, and left(1) would cut it in half. A lone high surrogate as
    // the whole text is returned as it is.
    return text.left(text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1);
}

// " ada  lovelace king" gives "AL": the third word is ignored. "ada" gives "A".
QString initialsOfWords(const QString &text)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QStringList words = text.trimmed().split(spaces, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    if (words.size() >= 2)
        return (firstCharacter(words.at(0)) + firstCharacter(words.at(1))).toUpper();
    return firstCharacter(words.at(0)).toUpper();
}

// Takes the first that is not blank: the name, the part of the e-mail before its first @, the
// whole e-mail when it has no @, then a translated title.
QString AccountProfile::label() const
{
    const QString trimmedName = name.value_or(QString()).trimmed();
    if (!trimmedName.isEmpty())
        return trimmedName;
    const QString trimmedEmail = email.value_or(QString()).trimmed();
    if (trimmedEmail.contains(QLatin1Char('@')))
        return trimmedEmail.section(QLatin1Char('@'), 0, 0);
    if (!trimmedEmail.isEmpty())
        return trimmedEmail;
    return i18n::AccountStrings::get(QStringLiteral("account_title"));
}

// Does not build on label(): an account with neither name nor e-mail shows "?", not the initials
// of the translated title.
QString AccountProfile::initials() const
{
    const QString fromName = initialsOfWords(name.value_or(QString()));
    if (!fromName.isEmpty())
        return fromName;
    const QString trimmedEmail = email.value_or(QString()).trimmed();
    return trimmedEmail.isEmpty() ? QStringLiteral("?") : firstCharacter(trimmedEmail).toUpper();
}

// A snapshot: a later change to the profile does not reach a map already handed out. Unset e-mail
// and photo become empty text, so views need no check for a missing value.
QVariantMap AccountProfile::toVariant() const
{
    return {{QStringLiteral("uid"), uid},
            {QStringLiteral("provider"), provider},
            {QStringLiteral("label"), label()},
            {QStringLiteral("initials"), initials()},
            {QStringLiteral("email"), email.value_or(QString())},
            {QStringLiteral("photo"), photo.value_or(QString())},
            {QStringLiteral("isGoogle"), isGoogle()},
            {QStringLiteral("isApple"), isApple()}};
}

} // namespace corvane::accounts
