/*
 * Builds compact JSON text whose members keep the order they were inserted in. Values are encoded
 * as they come in and held as bytes, so writing an object only joins finished pieces, and one
 * object's output can go into another through insertEncoded(). Keys and plain values share
 * encodeJsonValue(), which leaves the escaping to Qt.
 */
#include "settings/orderedjson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cmath>

namespace corvane::settings {

void OrderedJsonObject::insert(const QString &key, const QJsonValue &value)
{
    insertEncoded(key, encodeJsonValue(value));
}

void OrderedJsonObject::insertEncoded(const QString &key, const QByteArray &json)
{
    // No search for an existing key: inserting one twice writes it twice.
    m_members.append({key, json});
}

QByteArray OrderedJsonObject::toJson() const
{
    QByteArray out("{");
    bool first = true;
    for (const auto &[key, json] : m_members) {
        if (!first)
            out += ',';
        first = false;
        out += encodeJsonValue(key);
        out += ':';
        out += json;
    }
    out += '}';
    return out;
}

QByteArray encodeJsonValue(const QJsonValue &value)
{
    // QJsonDocument only encodes arrays and objects: wrap the value and cut the brackets off.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // The text "a" is encoded as ["a"], and dropping the first and last byte leaves "a" with its
    // quotes.
    return wrapped.mid(1, wrapped.size() - 2);
}

QByteArray encodeJsonArray(const QList<QByteArray> &encodedItems)
{
    QByteArray out("[");
    for (qsizetype i = 0; i < encodedItems.size(); ++i) {
        if (i > 0)
            out += ',';
        out += encodedItems.at(i);
    }
    out += ']';
    return out;
}

QString jsonValueAsText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Below 9.0e15 a double holds whole numbers exactly and fits qint64: 3.0 becomes "3",
        // while 2.5 takes the shortest form below.
        if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 9.0e15)
            return QString::number(qint64(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    case QJsonValue::Array:
    case QJsonValue::Object:
        break;
    }
    return QString::fromUtf8(encodeJsonValue(value));
}

} // namespace corvane::settings
