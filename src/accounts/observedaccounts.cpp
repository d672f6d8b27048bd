#include "accounts/observedaccounts.h"

#include "accounts/accountprofile.h"
#include "platform/prefsstore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace corvane::accounts {

namespace {
QJsonArray storedObjects(const platform::PrefsStore &prefs, bool &present)
{
    const QString text = prefs.getString(observedAccountsKey).value_or(QString());
    present = !text.isEmpty();
    QJsonArray objects;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isArray()) {
        present = false;
        return objects;
    }
    for (const QJsonValue &item : doc.array()) {
        if (item.isObject())
            objects.append(item);
    }
    return objects;
}
} // namespace

QVariantList readObservedGoogleAccounts(const platform::PrefsStore &prefs)
{
    bool present = false;
    return storedObjects(prefs, present).toVariantList();
}

void forgetObservedGoogleAccount(platform::PrefsStore &prefs, const QString &key)
{
    bool present = false;
    const QJsonArray objects = storedObjects(prefs, present);
    if (!present)
        return;
    QJsonArray kept;
    for (const QJsonValue &item : objects) {
        const QJsonObject entry = item.toObject();
        if (entry.value(QStringLiteral("sub")).toString() == key
            || entry.value(QStringLiteral("email")).toString().toLower() == key.toLower())
            continue;
        kept.append(entry);
    }
    prefs.setString(observedAccountsKey, QString::fromUtf8(QJsonDocument(kept).toJson(QJsonDocument::Compact)));
}

QString observedInitialsOf(const QString &name, const QString &email)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QStringList words = name.trimmed().split(spaces, Qt::SkipEmptyParts);
    if (words.size() >= 2)
        return (firstCharacter(words.first()) + firstCharacter(words.last())).toUpper();
    if (words.size() == 1)
        return firstCharacter(words.first()).toUpper();
    return email.isEmpty() ? QStringLiteral("?") : firstCharacter(email).toUpper();
}

} // namespace corvane::accounts
