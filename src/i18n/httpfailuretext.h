#pragma once

#include <QString>

namespace corvane::platform {
struct HttpError;
}

namespace corvane::i18n {

// The code of the downloads catalog's text for a failed HTTP transfer, by its code and transport.
QString httpFailureKey(const platform::HttpError &error);

// What a screen shows for a failed HTTP transfer, in the app's language. The error's message is
// the technical detail for logs; it is never part of these words.
QString httpFailureText(const platform::HttpError &error);

} // namespace corvane::i18n
