#pragma once

#include <QString>

class QHostAddress;
class QUrl;

namespace corvane::platform {

// Host names as cookie stores and request headers write them: the ASCII form of an international
// name ("xn--bcher-kva.de" for "bücher.de", also when it was typed in A-labels) in lower case, and an
// IPv6 literal in brackets ("[::1]"). A leading dot, as in a domain cookie's domain, is kept.
QString asciiHost(const QString &host);
QString asciiHost(const QUrl &url);

// A host on this machine as this program's own resolver sees it: "localhost" (any case) or a loopback
// address, IPv6 with or without brackets. A name under ".localhost" is not one here: the system's
// resolver may send it anywhere.
bool isLoopbackHost(const QString &host);

// An address on this machine or a private network: loopback, 10/8, 172.16/12, 192.168/16,
// link-local, and IPv6 unique-local and site-local.
bool isLocalNetworkAddress(const QHostAddress &address);
// A host on this machine or a private network: such an address (IPv6 with or without brackets),
// "localhost", a name under ".localhost" or ".local", or a name of one label; none at all counts too.
bool isLocalNetworkHost(const QString &host);

} // namespace corvane::platform
