#pragma once

#include "platform/httpclient.h"

#include <QString>

namespace corvane::platform {

// The body of an answer as text, decoded by the charset its Content-Type names (UTF-8 when it
// names none, or one Qt does not know). Service clients and the extractors read pages with it.
QString httpBodyText(const HttpResponse &response);

} // namespace corvane::platform
