/*
 * Reads JSON text sent by page scripts and yields a value only when the token matches and the
 * fields pass their checks.
 */
#include "accounts/autofillmessages.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace corvane::accounts::autofillmessages {

namespace {
// Text that is not JSON, or is not an object, gives an empty object; the token comparison then
// fails, so the decoders need no parse check of their own.
QJsonObject objectOf(const QString &payload) { return QJsonDocument::fromJson(payload.toUtf8()).object(); }
} // namespace

std::optional<CapturedLogin> decodeCapturedLogin(const QString &payload, const QString &token)
{
    const QJsonObject message = objectOf(payload);
    // An empty expected token is refused first, because a missing "token" also reads as empty and
    // would match it.
    if (token.isEmpty() || message.value(QLatin1String("token")).toString() != token)
        return std::nullopt;
    CapturedLogin login{message.value(QLatin1String("username")).toString().trimmed(),
                        message.value(QLatin1String("password")).toString()};
    // The name is measured after trimming, so one made of spaces counts as empty; the password
    // keeps its spaces.
    if (login.username.isEmpty() || login.password.isEmpty() || login.username.size() > 1024 || login.password.size() > 4096)
        return std::nullopt;
    return login;
}

std::optional<QString> decodeCardFieldAsk(const QString &payload, const QString &token)
{
    const QJsonObject message = objectOf(payload);
    const QString document = message.value(QLatin1String("doc")).toString();
    if (token.isEmpty() || message.value(QLatin1String("token")).toString() != token
        || message.value(QLatin1String("type")).toString() != QLatin1String("cardField") || !isDocumentId(document))
        return std::nullopt;
    return document;
}

bool isDocumentId(const QString &text)
{
    // Anchored at the very end: "$" would let a final line break through.
    static const QRegularExpression hex(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{32}")));
    return hex.match(text).hasMatch();
}

} // namespace corvane::accounts::autofillmessages
