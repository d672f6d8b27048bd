#pragma once

#include <QString>
#include <QStringView>

class QUrl;

namespace corvane::filtering {

// The one form host names are compared in: by the ad blocker, on the rules' side (host rules,
// "domain=" lists, element hiding domains, hiding exceptions) and on the side of requests, pages and
// the allowlist; by scripts' @match/@include hosts, their @connect hosts and the hosts their requests
// name, and extensions' host permissions: without final dots, an international name in the ASCII
// form addresses carry, lower case. A name with no ASCII form is only lowered (no address has it as its host).
QString hostForm(QStringView name);
// The host of an address in that form.
QString hostForm(const QUrl &url);

} // namespace corvane::filtering
