#pragma once

#include "platform/httpclient.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace corvane::platform {

// One exchange whose body may not pass maxBytes: an answer whose stated length is larger is refused
// at its head, before any of the body, and one that runs past the cap stops at the piece that would
// pass it, which is not kept (so no more than maxBytes is ever held); either ends as an error
// (tooLarge tells it apart from a network failure). The whole answer, from the
// request to its last byte, has wholeAnswerMs() (platform/wholeanswer.h); one still coming then is
// stopped and ends as an IdleTimeout, however steadily it trickles.
struct CappedFetch {
    HttpResult result;
    bool tooLarge = false;
};
QCoro::Task<CappedFetch> fetchCapped(HttpClient &http, HttpRequest request, qint64 maxBytes);

// Cancels the transfer as soon as its body passes maxBytes (the reason says so); the flag turns
// true when it did. For callers that run the transfer themselves.
std::shared_ptr<bool> capBody(HttpTransfer *transfer, qint64 maxBytes);

} // namespace corvane::platform
