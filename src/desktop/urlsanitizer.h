#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace corvane::platform {
class HttpClient;
}

namespace corvane::desktop {

// The hosts link cleaning knows: the short-link services whose links are resolved first, and the
// query keys each known site keeps. Settings of the build, with these values as defaults.
struct LinkCleaningHosts {
    QSet<QString> redirectHosts;
    QHash<QString, QStringList> allowedKeys; // a host without an entry keeps no query parameter
    static const LinkCleaningHosts &defaults();
};

// Turns a text holding a link into a short canonical link for sharing: the first link, short
// links resolved (one HEAD, then a GET, within an overall deadline), known sites moved to their
// canonical host and path, tracking and unneeded query parameters dropped, no fragment, no trailing
// slash, lower-case scheme and host. Used only by ShareHelper.
class UrlSanitizer {
public:
    static constexpr qint64 resolveDeadlineMs = 6000;

    explicit UrlSanitizer(LinkCleaningHosts hosts = LinkCleaningHosts::defaults())
        : m_hosts(std::move(hosts))
    {
    }

    // The cleaned link, nothing when the text holds no link; throws when the link does not parse.
    // Short links are resolved through http.
    QCoro::Task<std::optional<QString>> cleanAndResolve(QString text, platform::HttpClient &http) const;

    static std::optional<QString> extractFirstUrl(const QString &text);
    QCoro::Task<QString> maybeResolveRedirects(QString link, platform::HttpClient &http) const;
    // The steps after resolution, without network.
    QString cleanResolved(const QString &link) const;
    static QString canonicalize(const QString &link);
    QString stripQuery(const QString &link) const;
    static QString stripFragmentAndTrailingSlash(const QString &link);
    static bool isTrackerKey(const QString &key);

private:
    LinkCleaningHosts m_hosts;
};

} // namespace corvane::desktop
