#pragma once

#include "platform/html.h"

#include <QString>

#include <optional>

namespace corvane::extractors {

// The media address a page names itself, in the generic extractor's order: the Open Graph and
// Twitter card values, a JSON-LD block's contentUrl, the first video element (its src or its first
// source), a data attribute that names a media file, then a media address in an inline script.
std::optional<QString> findPageMedia(const platform::HtmlDocument &document);

} // namespace corvane::extractors
