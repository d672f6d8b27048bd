/*
 * Writes values as script text through Qt's compact JSON, then escapes the result.
 */
#include "platform/jsliteral.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace corvane::platform {

QString jsValueLiteral(const QJsonValue &value)
{
    // A document's top level is an array or object, so 5 goes in as [5].
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    QString out = QString::fromUtf8(array.mid(1, array.size() - 2)); // the one element, without the brackets
    // In JSON these sequences occur only inside strings, so replacing them leaves the structure
    // untouched.
    out.replace(QLatin1StringView("</"), QLatin1StringView("<\\/"));
    out.replace(QChar(0x2028), QLatin1StringView("\\u2028"));
    out.replace(QChar(0x2029), QLatin1StringView("\\u2029"));
    return out;
}

QString jsStringLiteral(QStringView text) { return jsValueLiteral(QJsonValue(text.toString())); }

} // namespace corvane::platform
