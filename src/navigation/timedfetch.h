#pragma once

#include "platform/httpclient.h"

#include <QCoro/QCoroTask>

namespace corvane::navigation {

// One request with a time limit on the whole exchange (on Clock, so tests run it in virtual time):
// when the limit passes first, the transfer is cancelled and the answer is a TimedOut-like
// Cancelled error. A caller's own token in the request still cancels it too. With maxBytes >= 0, a
// body that passes it is cancelled as it arrives (a Cancelled error saying the answer is too large).
QCoro::Task<platform::HttpResult> fetchWithin(platform::HttpClient &http, platform::HttpRequest request,
                                              qint64 limitMs, qint64 maxBytes = -1);

} // namespace corvane::navigation
