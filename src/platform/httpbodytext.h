#pragma once

#include "platform/httpclient.h"
#include "platform/readstop.h"

#include <QString>

namespace corvane::platform {

// The body of an answer as text, decoded by the charset its Content-Type names (UTF-8 when it
// names none, or one Qt does not know). Service clients and the extractors read pages with it.
QString httpBodyText(const HttpResponse &response);
// The same, decoded a piece at a time on the caller's (worker) thread so that the owner's stop ends
// it between pieces: a stopped decode gives back empty text. Some charsets take half a second for a
// page at the in-memory limit, so pages are decoded with this off the UI thread.
QString httpBodyText(const HttpResponse &response, const ReadStop &stop);

} // namespace corvane::platform
