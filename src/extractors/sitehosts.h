#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace corvane::extractors {

// The hosts the extraction service knows, in one place: the five host tables that site recognition
// reads, the ordered site-key rules, and the fixed addresses the site extractors and the two-stream
// downloads send with their requests. Entries are lower case; an entry ending in "." is a label
// prefix (it matches any host that contains it), any other entry matches the host itself and its
// sub-domains (see MultiPlatformDownloadService::hostMatches). A new site extractor adds its hosts
// here and its key to the rules.
namespace SiteHosts {

// Sites with an extractor of their own, plus the PeerTube label prefixes, the broadcaster whose key
// is "bbc" and one news network that is in newsHosts() too.
const QStringList &directExtractorHosts();
// Adult video sites (site key "tube").
const QStringList &tubeHosts();
// News, business and sports media (site key "news").
const QStringList &newsHosts();
// Sites whose pages are left to the in-app browser's media detection.
const QStringList &browserDetectedHosts();
// Hosts whose bare home page is recognised; holds kPeerTubeMarker, which matches differently.
const QStringList &homepageHosts();

// The entry of homepageHosts() that matches any host containing it followed by a dot.
inline constexpr auto kPeerTubeMarker = "peertube";

// One site-key rule: the first rule whose host text the host contains (as a substring) decides.
struct KeyRule {
    QString hostText;
    QString key;
};
const QList<KeyRule> &siteKeyRules();

// The site's home page that Bilibili's requests and media downloads carry as Referer.
inline constexpr auto kBilibiliReferer = "https://www.bilibili.com/";

} // namespace SiteHosts

} // namespace corvane::extractors
