#pragma once

#include "assistant/osselintent.h"

#include <QRegularExpression>
#include <QStringList>

#include <optional>

namespace corvane::assistant {

// Turns one typed or spoken request into an intent by 75 ordered rules: phrase lists in several
// languages, regular expressions and a few detectors. The first rule that fires decides. Phrase
// lists are matched forgivingly (anywhere, spaces ignored, two typing errors in longer phrases),
// but every rule is tried without that tolerance first, so a later rule's exact phrase beats an
// earlier rule's near miss ("decrease zoom" is no "increase zoom"). Pure and stateless.
class OsselIntentRouter {
public:
    static std::optional<ParsedIntent> parse(const QString &text);

    // The pieces the rules are made of, public for their tests.
    static int levenshtein(const QString &a, const QString &b);
    // Word windows of the text within two edits of the phrase (lengths within three).
    static bool fuzzyContains(const QString &text, const QString &phrase);
    static bool matches(const QString &text, const QStringList &phrases, bool fuzzy = true);
    static std::optional<QString> resolveNamedSite(const QString &text);
    static std::optional<QString> detectThemePalette(const QString &text);

    // A pattern written in the ECMAScript dialect the rules use: `\s` and `\S` stand for
    // ECMAScript's white-space class (wider than PCRE's ASCII one); `\b` stays ASCII.
    static QRegularExpression ecma(const QString &pattern,
                                   QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption);
};

} // namespace corvane::assistant
