#pragma once

#include "platform/httpclient.h"

#include <QCoro/QCoroTask>

namespace corvane::video {

// One exchange of a subtitle or lyrics service whose body may not pass maxBytes: a larger answer is
// cancelled as it arrives and ends as an error (tooLarge tells it apart from a network failure).
struct CappedFetch {
    platform::HttpResult result;
    bool tooLarge = false;
};
QCoro::Task<CappedFetch> fetchCapped(platform::HttpRequest request, qint64 maxBytes);

} // namespace corvane::video
