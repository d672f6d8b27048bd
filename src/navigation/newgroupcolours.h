#pragma once

#include <QColor>
#include <QVariantList>

namespace corvane::navigation {

// The colours new tab groups take: a group made by dropping one tab onto another takes the app
// accent, then five colours of its own in turn (one group in six has the accent); the create
// dialog offers the accent and five choices after it.
class NewGroupColours {
public:
    // The colour of a group made while groupCount groups exist.
    static QColor next(qsizetype groupCount, const QColor &accent);
    // The dialog's choices after the accent.
    static QVariantList dialogChoices();
};

} // namespace corvane::navigation
