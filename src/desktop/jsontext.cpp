#include "desktop/jsontext.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace corvane::desktop {

std::optional<QJsonValue> parseJsonValue(const QString &text, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text.toUtf8() + "]", &parseError);
    if (parseError.error != QJsonParseError::NoError || doc.array().size() != 1) {
        if (error)
            *error = parseError.error != QJsonParseError::NoError ? parseError.errorString() : QStringLiteral("not one JSON value");
        return std::nullopt;
    }
    return doc.array().first();
}

} // namespace corvane::desktop
