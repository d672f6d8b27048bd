/*
 * Loads XML text into a pugixml document in stages, cheapest first: size and character counts on
 * the raw bytes, then the parse, then a walk over the built tree for depth. The stop is looked at
 * before the counting, after the parse and during the walk. Every failure leaves the document
 * empty, so a caller cannot go on with half a tree.
 */
#include "videosite/xmlinput.h"

#include "videosite/errors.h"

#include <pugixml.hpp>

#include <algorithm>

namespace corvane::videosite {

namespace {

// Empties the document before throwing, because a stop may be seen when the tree is already built.
void checkStop(pugi::xml_document &document, const platform::ReadStop &stop)
{
    if (stop.stopped()) {
        document.reset();
        throw HttpClientClosedException();
    }
}

} // namespace

void loadXml(pugi::xml_document &document, const QString &text, const XmlLimits &limits, const QString &what,
             const platform::ReadStop &stop)
{
    document.reset();
    checkStop(document, stop);
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() > limits.maxBytes)
        throw FormatError(QStringLiteral("%1 is larger than %2 bytes").arg(what).arg(limits.maxBytes));
    // Closing tags count too, so an element with a separate closing tag uses two of maxMarkup.
    const qsizetype markup = std::count(utf8.cbegin(), utf8.cend(), '<');
    if (markup > limits.maxMarkup)
        throw FormatError(QStringLiteral("%1 has more than %2 elements").arg(what).arg(limits.maxMarkup));
    const qsizetype attributes = std::count(utf8.cbegin(), utf8.cend(), '=');
    if (attributes > limits.maxAttributes)
        throw FormatError(QStringLiteral("%1 has more than %2 attributes").arg(what).arg(limits.maxAttributes));
    // load_buffer() parses a copy of its own, so the tree does not depend on utf8 after this
    // function returns.
    const pugi::xml_parse_result parsed = document.load_buffer(utf8.constData(), size_t(utf8.size()));
    if (!parsed) {
        document.reset();
        throw FormatError(QStringLiteral("Invalid %1: %2").arg(what.startsWith(QLatin1String("The ")) ? what.mid(4) : what, QString::fromUtf8(parsed.description())));
    }
    checkStop(document, stop);
    if (limits.maxDepth <= 0)
        return;
    // The depth as built, in one walk that keeps no stack of its own.
    int depth = 0;
    qsizetype visited = 0;
    for (pugi::xml_node node = document.first_child(); node;) {
        // Looks at the stop once every 4096 nodes.
        if ((++visited & 0xfff) == 0)
            checkStop(document, stop);
        // Only elements with children add depth. With maxDepth 2, a holding b holding an empty c
        // passes; once c holds text, depth reaches 3 and the load fails.
        if (node.type() == pugi::node_element && node.first_child()) {
            if (++depth > limits.maxDepth) {
                document.reset();
                throw FormatError(QStringLiteral("%1 nests deeper than %2 elements").arg(what).arg(limits.maxDepth));
            }
            node = node.first_child();
            continue;
        }
        // Climbs from a last sibling until some ancestor has a next one, taking back one depth per
        // element left. Reaching the document itself ends the walk.
        while (node && !node.next_sibling()) {
            node = node.parent();
            if (node == document)
                node = pugi::xml_node();
            else
                --depth;
        }
        if (node)
            node = node.next_sibling();
    }
}

} // namespace corvane::videosite
