#pragma once

#include "platform/readstop.h"

#include <QString>

#include <QtGlobal>

namespace pugi {
class xml_document;
}

namespace corvane::videosite {

// What one XML document from the site (a DASH manifest, a caption track) may hold. Each bound is
// on a fact of the text the parser cannot get round: its bytes; the '<' that every element,
// comment and instruction starts with (so at most twice that many nodes, text included); the '='
// that every attribute has; and the depth of the tree as built. Entities are never expanded
// beyond XML's own five and character references, and a DOCTYPE is skipped, so a text of nested
// entity definitions stays its own size.
struct XmlLimits {
    qsizetype maxBytes = 0;
    qsizetype maxMarkup = 0;     // '<' in the text
    qsizetype maxAttributes = 0; // '=' in the text
    int maxDepth = 0;            // elements inside one another; 0: not checked
};

// Parses text into document under limits, looking at stop as it goes. Past a limit or not XML a
// FormatError that names what (`what` starts the message, as in "The DASH manifest"), and the
// document is left empty; stopped, an HttpClientClosedException (the one owner of these reads is
// the site's client, which stops them when it closes).
void loadXml(pugi::xml_document &document, const QString &text, const XmlLimits &limits, const QString &what,
             const platform::ReadStop &stop);

} // namespace corvane::videosite
