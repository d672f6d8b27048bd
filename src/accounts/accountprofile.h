#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace corvane::accounts {

// One Google or Apple account used on this machine, remembered so the user can switch back to it.
// The account service keeps the list ("bac_profiles_v1"); the switcher and the account page show it.
struct AccountProfile {
    QString uid;
    QString provider; // "google" or "apple"
    std::optional<QString> name;
    std::optional<QString> email;
    std::optional<QString> photo;
    qint64 lastUsed = 0; // milliseconds since the epoch

    // "uid", "provider", then "name", "email", "photo" when set, then "lastUsed".
    QJsonObject toJson() const;
    // The same members encoded in that order, as the stored list keeps them.
    QByteArray toOrderedJson() const;
    // None when "uid" is missing or empty or "provider" is missing. A value of the wrong kind is an
    // error (error set, none returned): it ends the loading of the list.
    static std::optional<AccountProfile> fromJson(const QJsonObject &json, QString *error = nullptr);

    QString label() const;
    QString initials() const;
    bool isGoogle() const { return provider == QLatin1StringView("google"); }
    bool isApple() const { return provider == QLatin1StringView("apple"); }

    // What the views read: uid, provider, label, initials, email, photo, isGoogle, isApple.
    QVariantMap toVariant() const;

    bool operator==(const AccountProfile &) const = default;
};

// The first character of text (a surrogate pair whole), or empty text.
QString firstCharacter(const QString &text);
// The first letters of the first two words of text (split at runs of white space), in capitals;
// the first letter alone for one word; empty for blank text.
QString initialsOfWords(const QString &text);

} // namespace corvane::accounts
