#pragma once

#include <QRgb>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane::navigation {

// How the start screen's clipboard pill names a copied link: which links get the pill, the
// platform's catalog key and colour, the link sheet's label and the address lines. Domain
// fragments are plain substrings of the lower-cased link.
namespace ClipboardLinks {

struct Platform {
    QString nameKey;           // a main-navigation catalog key ("platform_link" when none matches)
    std::optional<QRgb> color; // none: the app accent
};

// The domain of the search engine whose addresses (redirects wrapping other links) never get the pill.
inline constexpr QLatin1StringView searchEngineDomain{"google.com"};

// A text worth a look: an http(s) address, or a text with a common top-level domain in it.
// The link to handle ("https://" put in front of a bare one), or none.
std::optional<QString> candidateLink(const QString &clipboardText);
bool isWebAddress(const QString &text);
bool isPillUrl(const QString &url);
Platform platformOf(const QString &url);
// The link sheet's own English label: "TikTok", "Instagram", ... or "Link".
QString sheetLabel(const QString &url);
// host + "/" + path (no query or fragment); the host alone; the text itself when it does not parse.
QString addressLine(const QString &url);
// At most 50 characters: else the first 47 and "…".
QString shortAddress(const QString &url);

} // namespace ClipboardLinks

} // namespace corvane::navigation
