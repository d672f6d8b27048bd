#pragma once

#include "platform/httpclient.h"

#include <QCoro/QCoroTask>

namespace corvane::platform {

// One exchange whose body may not pass maxBytes: a larger answer is cancelled as it arrives and
// ends as an error (tooLarge tells it apart from a network failure).
struct CappedFetch {
    HttpResult result;
    bool tooLarge = false;
};
QCoro::Task<CappedFetch> fetchCapped(HttpRequest request, qint64 maxBytes);

} // namespace corvane::platform
