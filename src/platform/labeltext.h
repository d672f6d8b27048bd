#pragma once

#include <QString>
#include <QStringView>

namespace corvane::platform::LabelText {

// The one cleaner of labels that come from outside (tags, titles from pages and sites, file names
// shown): what the screens show, the stores keep and a sync sends. Line breaks, tabs and other
// white space controls fold into one space; the other control characters (C0, DEL, C1) go; the
// direction overrides (U+202D, U+202E) always go, since they show the characters in another
// order than the one written; an embedding or isolate (U+202A, U+202B, U+2066-2068) stays only
// with its closer (U+202C, U+2069), and a closer only with its opener, so that nothing leaks into
// the text around the label. The result is trimmed.
QString clean(QStringView text);

} // namespace corvane::platform::LabelText
