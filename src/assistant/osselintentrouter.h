#pragma once

#include "assistant/osselintent.h"

#include <QRegularExpression>
#include <QStringList>

#include <optional>

namespace corvane::assistant {

// Turns one typed or spoken request into an intent by 75 ordered rules: phrase lists in several
// languages, regular expressions and a few detectors. The first rule that fires decides, except
// that a longer phrase holding the one that fired wins ("快速下载器" over "下载"). A request that
// says "not" before it asks for anything, or sets a condition, routes nowhere, and a question only
// to the intents that answer (else to an explanation): none ever carries out an action. Phrase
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
    // The first of the phrases that matches, as matches() finds it.
    static std::optional<QString> matchedPhrase(const QString &text, const QStringList &phrases, bool fuzzy = true);
    // "Don't clear my data", "ich will den Cache nicht leeren", "不要清除缓存"; a "not" inside what
    // a request carries ("play no woman no cry") does not count.
    static bool isNegated(const QString &text);
    // "How do I clear the cache", "why did … not work", "wie leere ich …", "如何清除缓存"; a polite
    // request ("can you clear the cache?") is none.
    static bool isQuestion(const QString &text);
    // "If it rains …", "turn it off when I leave", "wenn …", "si …", "如果…": a request that hangs on
    // a condition, which the assistant never sets up; a condition inside what a request carries
    // ("play what if") does not count.
    static bool isConditional(const QString &text);
    // A request to be carried out as it stands: no question, no "not", no condition. Nothing else
    // reaches a tool server.
    static bool asksToAct(const QString &text);
    // A negated or conditional request that would otherwise have named something to do: the
    // assistant answers that it leaves things as they are.
    static bool declines(const QString &text);
    // The switches of a protection (ad blocking, HTTPS-only, do-not-track, clearing on exit,
    // fingerprint protection, link cleaning); the router gives them a "direction", "on" or "off".
    static bool isProtectionSwitch(OsselIntent intent);
    // The way the sentence turns the protection: its verb ("turn off", "enable", "désactive",
    // "关闭"), turned round when it speaks of what the protection keeps away ("turn off ads",
    // "I hate tracking"); "on" when it names no way or both.
    static QString protectionDirection(const QString &text, OsselIntent intent);
    static std::optional<QString> resolveNamedSite(const QString &text);
    static std::optional<QString> detectThemePalette(const QString &text);

    // A pattern written in the ECMAScript dialect the rules use: `\s` and `\S` stand for
    // ECMAScript's white-space class (wider than PCRE's ASCII one); `\b` stays ASCII.
    static QRegularExpression ecma(const QString &pattern,
                                   QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption);
};

} // namespace corvane::assistant
