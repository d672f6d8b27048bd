#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringView>

namespace corvane::platform {

// A text as a JavaScript string literal, quotes included, for code the app builds and hands to a
// page: JSON's string form, with "</" written "<\/" so that a value inside an HTML <script> element
// cannot close it, and U+2028 and U+2029 escaped, which older engines take as line ends. The
// literal evaluates to exactly the text.
QString jsStringLiteral(QStringView text);

// Any JSON value (object, array, text, number) as script text with the same guards: the value a
// script reads back is exactly the value given.
QString jsValueLiteral(const QJsonValue &value);

} // namespace corvane::platform
