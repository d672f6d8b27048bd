#include "platform/labeltext.h"

#include <QList>

#include <algorithm>

namespace corvane::platform::LabelText {

namespace {

bool isLineOrSpaceControl(char16_t u)
{
    // Tab, line feed, vertical tab, form feed, carriage return, the C1 next line and the Unicode
    // line and paragraph separators.
    return (u >= 0x09 && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool isOtherControl(char16_t u) { return u < 0x20 || (u >= 0x7F && u <= 0x9F); }

bool isOverride(char16_t u) { return u == 0x202D || u == 0x202E; }

bool opensEmbedding(char16_t u) { return u == 0x202A || u == 0x202B; }
bool opensIsolate(char16_t u) { return u >= 0x2066 && u <= 0x2068; }
constexpr char16_t kPopEmbedding = 0x202C;
constexpr char16_t kPopIsolate = 0x2069;

} // namespace

QString clean(QStringView text)
{
    // First pass: controls out, spacing folded, overrides out; the positions of kept openers
    // remembered so that unpaired ones can go after.
    QString out;
    out.reserve(text.size());
    QList<qsizetype> open; // positions in out of openers not yet closed
    QList<qsizetype> drop; // positions in out of unpaired direction characters
    bool lastWasSpace = false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (isLineOrSpaceControl(u) || u == u' ') {
            if (!lastWasSpace)
                out.append(u' ');
            lastWasSpace = true;
            continue;
        }
        if (isOtherControl(u) || isOverride(u))
            continue;
        lastWasSpace = false;
        if (opensEmbedding(u) || opensIsolate(u)) {
            open.append(out.size());
        } else if (u == kPopEmbedding || u == kPopIsolate) {
            // A closer pairs with the newest opener of its kind; anything else is unpaired.
            const bool wantIsolate = u == kPopIsolate;
            if (!open.isEmpty() && opensIsolate(out.at(open.last()).unicode()) == wantIsolate) {
                open.removeLast();
            } else {
                drop.append(out.size());
            }
        }
        out.append(c);
    }
    if (drop.isEmpty() && open.isEmpty())
        return out.trimmed();
    drop.append(open);
    std::sort(drop.begin(), drop.end());
    // One pass, so that a label of a million unpaired characters costs what a plain one does; a
    // character that went from between two spaces leaves one space.
    QString kept;
    kept.reserve(out.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (next < drop.size() && drop.at(next) == i) {
            ++next;
            continue;
        }
        if (out.at(i) == u' ' && kept.endsWith(u' '))
            continue;
        kept.append(out.at(i));
    }
    return kept.trimmed();
}

} // namespace corvane::platform::LabelText
