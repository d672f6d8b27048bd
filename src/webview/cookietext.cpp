// The page's own cookie text (document.cookie, as a script's JSON answer) read into name and value
// pairs: the fallback of the sign-in capture when the profile's cookie store has none.
#include "webview/cookiejar.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

namespace corvane::webview {

QString CookieJar::decodeJsString(const QString &result)
{
    if (result.size() > 3 && result.startsWith(QLatin1Char('"')) && result.endsWith(QLatin1Char('"'))) {
        const auto doc = QJsonDocument::fromJson(QByteArrayLiteral("[") + result.toUtf8() + QByteArrayLiteral("]"));
        if (doc.isArray() && doc.array().at(0).isString())
            return doc.array().at(0).toString();
        return result.mid(1, result.size() - 2);
    }
    return result;
}

QList<std::pair<QString, QString>> CookieJar::parseCookieText(const QString &text)
{
    QList<std::pair<QString, QString>> out;
    if (text.trimmed().isEmpty())
        return out;
    // Where each name sits in out: a text of many names stays linear.
    QHash<QString, qsizetype> at;
    for (const QString &part : text.split(QLatin1Char(';'))) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString name = part.left(eq).trimmed();
        if (name.isEmpty())
            continue;
        const QString value = part.mid(eq + 1).trimmed();
        if (const auto existing = at.constFind(name); existing != at.cend()) {
            out[*existing].second = value;
        } else {
            at.insert(name, out.size());
            out.append({name, value});
        }
    }
    return out;
}

} // namespace corvane::webview
