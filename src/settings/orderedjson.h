#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace corvane::settings {

// QJsonObject keeps its keys sorted, but our stored records have a fixed key order (readers and
// backups diff them), so they are written through this small builder instead.
class OrderedJsonObject {
public:
    void insert(const QString &key, const QJsonValue &value);
    // `json` must already be one encoded JSON value (a nested ordered object).
    void insertEncoded(const QString &key, const QByteArray &json);
    bool isEmpty() const { return m_members.isEmpty(); }
    QByteArray toJson() const;

private:
    QList<std::pair<QString, QByteArray>> m_members;
};

// One JSON value in compact form.
QByteArray encodeJsonValue(const QJsonValue &value);

// A JSON array written in the given order of already encoded values.
QByteArray encodeJsonArray(const QList<QByteArray> &encodedItems);

// How a stored list item that is not a string is taken as text: numbers without a needless ".0",
// booleans and null by their JSON spelling, arrays and objects as compact JSON.
QString jsonValueAsText(const QJsonValue &value);

} // namespace corvane::settings
