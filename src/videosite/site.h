#pragma once

#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcVideoSiteHttp)
Q_DECLARE_LOGGING_CATEGORY(lcVideoSiteRetry)
Q_DECLARE_LOGGING_CATEGORY(lcVideoSiteStreams)
Q_DECLARE_LOGGING_CATEGORY(lcVideoSiteHls)
Q_DECLARE_LOGGING_CATEGORY(lcVideoSiteSearch)

namespace corvane::videosite {

// Where the video site lives. The hosts are ServiceHosts entries (registered with their defaults on
// first use, so a test points them elsewhere first); the two API keys are preferences.
namespace site {
inline constexpr auto kWebService = "videosite.web";
inline constexpr auto kShortLinkService = "videosite.shortLink";
inline constexpr auto kImageService = "videosite.image";
inline constexpr auto kAntiAbuseService = "videosite.antiAbuse";
inline constexpr auto kLinkDomainService = "videosite.linkDomain";
inline constexpr auto kNoCookieService = "videosite.noCookie";
inline constexpr auto kBrowseKeyPref = "videosite.browseKey";
inline constexpr auto kPlayerKeyPref = "videosite.playerKey";

void registerDefaults();

// https://<web host><path>?<query>
QUrl webUrl(const QString &path, const QString &query = {});
// scheme://host of the web host, as an Origin header writes it.
QString webOrigin();
QString shortLinkHost();
QString imageUrl(const QString &path);
// The domain whose "/sorry/" pages are the operator's anti-abuse pages.
QString antiAbuseDomain();
// The site's main domain label, as link patterns match it.
QString domainLabel();
// An address of the site: its host is the main, short-link or privacy-enhanced embed domain or a
// name under one. Judged by the parsed host, never by the text: a page that only names the site in
// its path or query ("https://a.test/?u=youtube.com") is not one, nor is "notyoutube.com".
bool isSiteLink(const QString &link);
QString browseKey();
QString playerKey();
} // namespace site

// A media type: type, subtype and parameters (names lower-cased, values as written, unquoted).
struct MediaType {
    QString type;
    QString subtype;
    QList<std::pair<QString, QString>> parameters;

    // A text without "type/subtype" is a FormatError.
    static MediaType parse(const QString &text);
    QString parameter(const QString &name) const; // empty when absent
    bool hasParameter(const QString &name) const;
    // type/subtype followed by "; name=value" for each parameter (quoted where needed).
    QString toString() const;
    bool operator==(const MediaType &) const = default;
};

} // namespace corvane::videosite
