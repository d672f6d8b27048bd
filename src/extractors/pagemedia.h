#pragma once

#include "platform/html.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace corvane::extractors {

// The media address a page names itself, in the generic extractor's order: the Open Graph and
// Twitter card values, a JSON-LD block's contentUrl, the first video element (its src or its first
// source's src or srcset), a data attribute that names a media file, then a media address in an
// inline script. Relative addresses resolve against pageUrl (or the page's <base href>); a value
// that gives no http(s) address is passed over, so a page naming only such values has none.
std::optional<QString> findPageMedia(const platform::HtmlDocument &document, const QUrl &pageUrl);

} // namespace corvane::extractors
