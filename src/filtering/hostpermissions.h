#pragma once

#include <QString>
#include <QStringList>

class QUrl;

namespace corvane::filtering {

struct UserScript;

// The sites an extension was granted, its match patterns read strictly: "<all_urls>"; a scheme ("*"
// for http, https, ws and wss); a host that is "*", "*.name" (the name and every host under it) or
// one host exactly, with an optional port ("*" or a number; none: any port); and a path glob.
// Unlike the content-script matching, nothing is taken off a host ("www.", "m."): a grant for
// www.example.com reaches that host and no other. The extension runtime asks it before it hands an
// extension cookies, fetched bodies or a tab's address and title, and before it runs its code in a tab.
class HostPermissions {
public:
    explicit HostPermissions(QStringList patterns);
    // An extension's grants: its host permissions (its content-script patterns among them) and the
    // host entries a version-2 manifest lists among its permissions.
    static HostPermissions of(const UserScript &entry);

    // Whether the pattern grants the address (scheme, host, port and path).
    static bool patternGrants(const QString &pattern, const QUrl &url);
    // Whether some pattern grants the address.
    bool grants(const QUrl &url) const;
    // Whether some pattern reaches host over scheme, whatever the path (a cookie's domain, which
    // every path of the host sees). host is lower case, without a leading dot.
    bool grantsHost(const QString &scheme, const QString &host) const;
    const QStringList &patterns() const { return m_patterns; }

private:
    QStringList m_patterns;
};

} // namespace corvane::filtering
