#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace corvane::desktop {

// Any one JSON value written as text, scalars included (the document parser takes only objects
// and lists); none for text that is not exactly one value, with the parser's reason in error.
std::optional<QJsonValue> parseJsonValue(const QString &text, QString *error = nullptr);

// A value's text form: a text as it is, a number or a bool written out, a list or an object as
// its compact JSON, null and a missing value as empty text.
QString jsonValueText(const QJsonValue &value);

} // namespace corvane::desktop
