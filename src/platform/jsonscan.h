#pragma once

#include <QStringView>

#include <optional>

namespace corvane::platform {

// The JSON object a page embeds in its script text ("var data = {...};"), found by one scan: the
// brace at start and the brace that balances it, braces inside strings not counted. Only that brace
// can close a valid object, however much code with braces of its own follows it; the caller decodes
// the object once. Empty when text[start] is not "{" or the object never closes.
std::optional<QStringView> balancedObject(QStringView text, qsizetype start);

} // namespace corvane::platform
