#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace corvane::desktop {

// Any one JSON value written as text, scalars included (the document parser takes only objects
// and lists); none for text that is not exactly one value, with the parser's reason in error.
std::optional<QJsonValue> parseJsonValue(const QString &text, QString *error = nullptr);

} // namespace corvane::desktop
