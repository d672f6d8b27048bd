#pragma once

#include "platform/httpclient.h"

#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace corvane::extensions {

// What one request of an extension or a user script may reach: none to go on, or why an address is
// refused.
using ReachCheck = std::function<std::optional<QString>(const QUrl &url)>;

struct ExtensionFetchLimits {
    qint64 wholeMs = -1; // the whole exchange, redirects included, on the Clock (< 0: none)
    QString timeoutReason = QStringLiteral("timed out");
    qint64 maxBytes = -1; // each hop's body (< 0: none)
};

struct ExtensionFetchResult {
    platform::HttpResult result;
    bool tooLarge = false;  // the body passed maxBytes (result: the cancel)
    int tooLargeStatus = 0; // the status that came with it
    bool refused = false;   // a redirect led where mayReach refused (result: an error with its words)
};

// The fetches the extension runtime makes for extensions and user scripts (the fetch proxy, a user
// script's cross-origin request). Their redirects are followed here one hop at a time, by the HTTP
// client's rules, so that every address a hop leads to is checked before anything is sent there:
// an extension allowed one host cannot read another through a redirect. The first address is the
// caller's to check. Every hop goes through http.
QCoro::Task<ExtensionFetchResult> fetchCheckingEachHop(platform::HttpClient &http, platform::HttpRequest request, ReachCheck mayReach,
                                                       ExtensionFetchLimits limits);

} // namespace corvane::extensions
