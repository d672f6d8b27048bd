#include "filtering/dnrcompiler.h"

#include "filtering/logging.h"
#include "settings/orderedjson.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <tuple>
#include <utility>

namespace corvane::filtering {

namespace {

struct CacheKey {
    int generation = -1;
    int scriptCount = -1;
    int ruleCount = -1;
    std::optional<size_t> idHash;
    bool operator==(const CacheKey &other) const = default;
};

struct Cache {
    int generation = 0;
    // The latest builds, the most recent first: ordinary and private pages ask for different entries in
    // turn, and the page script (the entries' rules alone) and the request hook (with the ad filter's
    // rules) for different rules.
    static constexpr int kBuilds = 4;
    QList<std::pair<CacheKey, std::shared_ptr<const CompiledDnr>>> builds;
    std::optional<QString> interceptorJs;
    CacheKey jsKey;
};

Cache &cache()
{
    static Cache c;
    return c;
}

CacheKey keyFor(const QList<UserScript> &entries, const QList<DnrRule> &extraRules)
{
    CacheKey key;
    key.generation = cache().generation;
    key.scriptCount = 0;
    key.ruleCount = int(extraRules.size());
    size_t hash = 0;
    for (const UserScript &entry : entries) {
        if (!entry.enabled)
            continue;
        ++key.scriptCount;
        key.ruleCount += int(entry.dnrRules.size());
        hash ^= qHash(entry.id, 0);
    }
    key.idHash = hash;
    return key;
}

bool isAsciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

bool isPlainHostChar(QChar c)
{
    return isAsciiAlnum(c) || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('_');
}

// The index after the bracketed class of the expression that starts at `at` ('['), or -1.
qsizetype classEnd(const QString &regex, qsizetype at)
{
    const qsizetype n = regex.size();
    ++at;
    if (at < n && regex.at(at) == QLatin1Char('^'))
        ++at;
    if (at < n && regex.at(at) == QLatin1Char(']'))
        ++at;
    while (at < n && regex.at(at) != QLatin1Char(']'))
        at += regex.at(at) == QLatin1Char('\\') ? 2 : 1;
    return at < n ? at + 1 : -1;
}

// The index after the group of the expression that starts at `at` ('('), or -1.
qsizetype groupEnd(const QString &regex, qsizetype at)
{
    int depth = 0;
    while (at < regex.size()) {
        const QChar g = regex.at(at);
        if (g == QLatin1Char('\\')) {
            at += 2;
            continue;
        }
        if (g == QLatin1Char('[')) {
            at = classEnd(regex, at);
            if (at < 0)
                return -1;
            continue;
        }
        if (g == QLatin1Char('('))
            ++depth;
        else if (g == QLatin1Char(')') && --depth == 0)
            return at + 1;
        ++at;
    }
    return -1;
}

// Picks for each rule without a word its rarest required piece, so the page looks at few rules per
// address.
void assignGrams(QList<CompiledRule> &rules)
{
    QList<QStringList> grams;
    grams.reserve(rules.size());
    QHash<QString, int> frequency;
    for (const CompiledRule &rule : std::as_const(rules)) {
        grams.append(rule.token.isEmpty() ? DnrCompiler::requiredGrams(rule.pattern) : QStringList());
        for (const QString &g : std::as_const(grams.last()))
            ++frequency[g];
    }
    for (qsizetype i = 0; i < rules.size(); ++i) {
        QString best;
        int bestCount = 0;
        for (const QString &g : std::as_const(grams[i])) {
            const int count = frequency.value(g);
            if (best.isEmpty() || count < bestCount) {
                best = g;
                bestCount = count;
            }
        }
        rules[i].gram = best;
    }
}

// Picks for each rule the whole word of its addresses that the fewest rules share, passing over the
// words most addresses hold; a rule without one keeps its three-letter piece.
void assignTokens(QList<CompiledRule> &rules)
{
    static const QSet<QString> common = {
        QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("www"), QStringLiteral("com"),
        QStringLiteral("net"), QStringLiteral("org"), QStringLiteral("js"), QStringLiteral("css"),
        QStringLiteral("html"), QStringLiteral("htm"), QStringLiteral("php"), QStringLiteral("png"),
        QStringLiteral("jpg"), QStringLiteral("gif"), QStringLiteral("svg"), QStringLiteral("webp"),
        QStringLiteral("json"), QStringLiteral("cdn"), QStringLiteral("static"), QStringLiteral("assets"),
        QStringLiteral("img"), QStringLiteral("images"), QStringLiteral("min"), QStringLiteral("api"),
        QStringLiteral("v1"), QStringLiteral("v2"), QStringLiteral("index"),
        QStringLiteral("lib"), QStringLiteral("wp"), QStringLiteral("content"), QStringLiteral("uploads"),
    };
    // A word is counted with the characters beside it: the page looks it up the same way.
    auto keyOf = [](const DnrCompiler::RuleWord &w) { return QString(w.before) + w.text + QString(w.after); };
    QList<QList<DnrCompiler::RuleWord>> words;
    words.reserve(rules.size());
    QHash<QString, int> frequency;
    for (const CompiledRule &rule : std::as_const(rules)) {
        words.append(DnrCompiler::requiredWords(rule.pattern));
        for (const DnrCompiler::RuleWord &w : std::as_const(words.last()))
            ++frequency[keyOf(w)];
    }
    for (qsizetype i = 0; i < rules.size(); ++i) {
        const DnrCompiler::RuleWord *best = nullptr;
        long bestScore = 0;
        for (const DnrCompiler::RuleWord &w : std::as_const(words[i])) {
            long score = frequency.value(keyOf(w));
            if (common.contains(w.text))
                score += 100000;
            if (w.text.size() == 1)
                score += 50000;
            if (!best || score < bestScore || (score == bestScore && w.text.size() > best->text.size())) {
                best = &w;
                bestScore = score;
            }
        }
        if (best) {
            rules[i].tokenBefore = best->before;
            rules[i].tokenAfter = best->after;
        }
        rules[i].token = best ? best->text : QString();
        std::tie(rules[i].literal, rules[i].pieces) = DnrCompiler::requiredLiteral(rules[i].pattern);
    }
}

// A JSON string of the text (quotes included), escaped so that it is also a JavaScript string.
void appendJsonString(QString &out, QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    auto escaped = [&out](char16_t u) {
        out += QLatin1StringView("\\u");
        for (int shift = 12; shift >= 0; shift -= 4)
            out += QLatin1Char(hex[(u >> shift) & 0xf]);
    };
    out += QLatin1Char('"');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u == '"' || u == '\\') {
            out += QLatin1Char('\\');
            out += QChar(u);
        } else if (u < 0x20 || u == 0x2028 || u == 0x2029) {
            escaped(u);
        } else if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            out += QChar(u);
            out += text.at(++i);
        } else if (QChar::isSurrogate(u)) {
            escaped(u); // a lone half of a pair
        } else {
            out += QChar(u);
        }
    }
    out += QLatin1Char('"');
}

QString stringsJson(const QStringList &values)
{
    QString out;
    out.reserve(values.size() * 24);
    out += QLatin1Char('[');
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        appendJsonString(out, values.at(i));
    }
    out += QLatin1Char(']');
    return out;
}

// The rules as the page script reads them, written out directly (the lists are large).
QString compiledJson(const QList<CompiledRule> &rules)
{
    QString out;
    out.reserve(rules.size() * 96);
    out += QLatin1Char('[');
    auto field = [&out](const char *name) {
        out += QLatin1Char(',');
        out += QLatin1Char('"');
        out += QLatin1StringView(name);
        out += QLatin1StringView("\":");
    };
    // Empty lists are left out: the page reads a missing list as empty.
    auto list = [&](const char *name, const QStringList &values) {
        if (values.isEmpty())
            return;
        field(name);
        out += QLatin1Char('[');
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (i)
                out += QLatin1Char(',');
            appendJsonString(out, values.at(i));
        }
        out += QLatin1Char(']');
    };
    bool first = true;
    for (qsizetype r = 0; r < rules.size(); ++r) {
        const CompiledRule &rule = rules.at(r);
        // An expression that could hold the page for long stays with the request hook.
        if (!rule.onPage)
            continue;
        if (!first)
            out += QLatin1Char(',');
        first = false;
        out += QLatin1StringView("{\"r\":");
        appendJsonString(out, rule.pattern);
        list("t", rule.types);
        list("xt", rule.excludedTypes);
        list("i", rule.initiators);
        list("xi", rule.excludedInitiators);
        list("m", rule.methods);
        if (!rule.literal.isEmpty()) {
            field("s");
            appendJsonString(out, rule.literal);
        }
        list("p", rule.pieces);
        if (!rule.token.isEmpty()) {
            field("w");
            appendJsonString(out, rule.token);
            if (!rule.tokenBefore.isNull()) {
                field("wb");
                appendJsonString(out, QStringView(&rule.tokenBefore, 1));
            }
            if (!rule.tokenAfter.isNull()) {
                field("wa");
                appendJsonString(out, QStringView(&rule.tokenAfter, 1));
            }
        } else if (!rule.gram.isEmpty()) {
            field("k");
            appendJsonString(out, rule.gram);
        }
        out += QLatin1Char('}');
    }
    out += QLatin1Char(']');
    return out;
}

QString compact(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QString resourceText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(lcFiltering) << "missing resource" << path;
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace

int DnrCompiler::generation()
{
    return cache().generation;
}

void DnrCompiler::invalidate()
{
    Cache &c = cache();
    ++c.generation;
    c.builds.clear();
    c.interceptorJs.reset();
}

bool DnrCompiler::quickOnPage(const QString &regex)
{
    // Per open group: whether it holds a repeat or alternatives so far.
    struct Group {
        bool repeats = false;
        bool alternatives = false;
    };
    QList<Group> open{Group{}};
    int openEnded = 0;
    // What the next quantifier applies to: a closed group (its contents), or a single atom.
    std::optional<Group> lastGroup;
    const qsizetype n = regex.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = regex.at(i);
        if (c == QLatin1Char('\\')) {
            if (i + 1 < n && regex.at(i + 1).isDigit() && regex.at(i + 1) != QLatin1Char('0'))
                return false; // back-reference
            lastGroup.reset();
            i += 2;
            continue;
        }
        if (c == QLatin1Char('[')) {
            const qsizetype end = classEnd(regex, i);
            if (end < 0)
                return false;
            lastGroup.reset();
            i = end;
            continue;
        }
        if (c == QLatin1Char('(')) {
            open.append(Group{});
            lastGroup.reset();
            ++i;
            if (i < n && regex.at(i) == QLatin1Char('?'))
                i += (i + 1 < n && regex.at(i + 1) == QLatin1Char('<') && i + 2 < n
                      && (regex.at(i + 2) == QLatin1Char('=') || regex.at(i + 2) == QLatin1Char('!'))) ? 3 : 2;
            continue;
        }
        if (c == QLatin1Char(')')) {
            if (open.size() < 2)
                return false;
            lastGroup = open.takeLast();
            // The outer group holds whatever the inner one held.
            open.last().repeats = open.last().repeats || lastGroup->repeats;
            open.last().alternatives = open.last().alternatives || lastGroup->alternatives;
            ++i;
            continue;
        }
        if (c == QLatin1Char('|')) {
            open.last().alternatives = true;
            lastGroup.reset();
            ++i;
            continue;
        }
        const bool star = c == QLatin1Char('*') || c == QLatin1Char('+');
        const bool question = c == QLatin1Char('?');
        bool braces = false;
        bool many = star; // may repeat more than once
        bool unbounded = star;
        qsizetype next = i + 1;
        if (c == QLatin1Char('{')) {
            static const QRegularExpression counted(QStringLiteral("^\\{(\\d+)(,(\\d*))?\\}"));
            const QRegularExpressionMatch m = counted.match(QStringView(regex).mid(i));
            if (m.hasMatch()) {
                braces = true;
                const int low = m.captured(1).toInt();
                unbounded = m.hasCaptured(2) && m.captured(3).isEmpty();
                many = unbounded || (m.hasCaptured(3) ? m.captured(3).toInt() > 1 : low > 1);
                next = i + m.capturedLength();
            }
        }
        if (star || question || braces) {
            if (many && lastGroup && (lastGroup->repeats || lastGroup->alternatives))
                return false; // a repeated group that holds a repeat or alternatives
            if (unbounded && ++openEnded > 6)
                return false;
            open.last().repeats = true;
            lastGroup.reset();
            // A lazy or possessive mark belongs to the quantifier.
            if (next < n && (regex.at(next) == QLatin1Char('?') || regex.at(next) == QLatin1Char('+')))
                ++next;
            i = next;
            continue;
        }
        lastGroup.reset();
        ++i;
    }
    return true;
}

QString DnrCompiler::urlFilterToRegex(const DnrRule &condition)
{
    if (!condition.regexFilter.isEmpty())
        return condition.regexFilter;
    if (!condition.hasUrlFilter || condition.urlFilter.isEmpty())
        return QStringLiteral(".*");
    const QString &p = condition.urlFilter;
    QString out;
    out.reserve(p.size() * 2 + 32);
    qsizetype i = 0;
    if (p.startsWith(QLatin1StringView("||"))) {
        out += QStringLiteral("^https?:\\/\\/(?:[^\\/]+\\.)?");
        i = 2;
    } else if (p.startsWith(QLatin1Char('|'))) {
        out += QLatin1Char('^');
        i = 1;
    }
    static const QString special = QStringLiteral(".+?^${}()|[]\\");
    for (; i < p.size(); ++i) {
        const QChar c = p.at(i);
        if (c == QLatin1Char('*'))
            out += QStringLiteral(".*");
        else if (c == QLatin1Char('^'))
            out += QStringLiteral("[^A-Za-z0-9_.%-]");
        else if (c == QLatin1Char('|') && i == p.size() - 1)
            out += QLatin1Char('$');
        else if (special.contains(c)) {
            out += QLatin1Char('\\');
            out += c;
        } else
            out += c;
    }
    return out;
}

std::optional<QString> DnrCompiler::pureHostAnchor(const std::optional<QString> &filter)
{
    if (!filter || !filter->startsWith(QLatin1StringView("||")))
        return std::nullopt;
    QString rest = filter->mid(2);
    if (rest.endsWith(QLatin1Char('^')))
        rest.chop(1);
    if (rest.isEmpty() || !rest.contains(QLatin1Char('.')))
        return std::nullopt;
    for (QChar c : std::as_const(rest)) {
        if (!isPlainHostChar(c))
            return std::nullopt;
    }
    return rest.toLower();
}

QStringList DnrCompiler::requiredGrams(const QString &regex)
{
    QStringList runs;
    QString current;
    auto flush = [&] {
        if (current.size() >= 3)
            runs.append(current);
        current.clear();
    };
    const qsizetype n = regex.size();
    // Skips a bracketed class starting at i ('['); returns the index after it, or -1.
    qsizetype i = 0;
    while (i < n) {
        const QChar c = regex.at(i);
        if (c == QLatin1Char('\\')) {
            if (i + 1 >= n)
                return {};
            const QChar d = regex.at(i + 1);
            i += 2;
            if (isAsciiAlnum(d)) {
                // Escapes that spell a character or name a group are not followed here.
                if (d == QLatin1Char('x') || d == QLatin1Char('u') || d == QLatin1Char('c') || d == QLatin1Char('k'))
                    return {};
                flush(); // a class or an assertion (\d, \b, \w ...), or a back reference
                continue;
            }
            if (d.unicode() >= 0x20 && d.unicode() < 0x7f)
                current += d;
            else
                flush();
        } else if (c == QLatin1Char('[')) {
            flush();
            i = classEnd(regex, i);
            if (i < 0)
                return {};
        } else if (c == QLatin1Char('(')) {
            // A group is not counted on: it may be optional, a look-around or hold alternatives.
            flush();
            i = groupEnd(regex, i);
            if (i < 0)
                return {};
        } else if (c == QLatin1Char('|')) {
            return {};
        } else if (c == QLatin1Char(')') || c == QLatin1Char(']')) {
            return {};
        } else if (c == QLatin1Char('.') || c == QLatin1Char('^') || c == QLatin1Char('$')) {
            flush();
            ++i;
        } else if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('{') || c == QLatin1Char('+')) {
            if (c == QLatin1Char('+')) {
                flush();
            } else {
                if (!current.isEmpty())
                    current.chop(1);
                flush();
            }
            if (c == QLatin1Char('{')) {
                const qsizetype close = regex.indexOf(QLatin1Char('}'), i);
                if (close < 0)
                    return runs.isEmpty() ? QStringList() : QStringList();
                i = close;
            }
            ++i;
            if (i < n && regex.at(i) == QLatin1Char('?'))
                ++i; // lazy
        } else {
            if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
                current += c;
            else
                flush();
            ++i;
        }
    }
    flush();
    QStringList grams;
    QSet<QString> seen;
    for (const QString &run : std::as_const(runs)) {
        const QString lower = run.toLower();
        for (qsizetype k = 0; k + 3 <= lower.size(); ++k) {
            const QString g = lower.mid(k, 3);
            if (!seen.contains(g)) {
                seen.insert(g);
                grams.append(g);
            }
        }
    }
    return grams;
}

namespace {

bool isWordChar(QChar c)
{
    return isAsciiAlnum(c);
}

// Calls visit(start, end) for each run of letters and digits of the text.
template<typename Visit>
void forEachWord(QStringView text, Visit visit)
{
    qsizetype k = 0;
    while (k < text.size()) {
        if (!isWordChar(text.at(k))) {
            ++k;
            continue;
        }
        qsizetype end = k;
        while (end < text.size() && isWordChar(text.at(end)))
            ++end;
        visit(k, end);
        k = end;
    }
}

// A literal run of an expression and whether the text beside each end of it is known to be no
// letter or digit (or the text's edge).
struct LiteralRun {
    QString text;
    bool leftBounded = false;
    bool rightBounded = false;
};

// The literal runs of an expression in order; nullopt when the expression is not understood.
std::optional<QList<LiteralRun>> literalRuns(const QString &regex)
{
    // The class the rules' separator stands for: one character that is no letter or digit.
    static const QString separator = QStringLiteral("[^A-Za-z0-9_.%-]");
    static const QString subdomains = QStringLiteral("(?:[^\\/]+\\.)?");
    QList<LiteralRun> runs;
    LiteralRun current;
    auto flush = [&](bool rightBounded) {
        current.rightBounded = rightBounded;
        if (!current.text.isEmpty())
            runs.append(current);
        current = LiteralRun();
    };
    const qsizetype n = regex.size();
    auto isQuantifier = [&](qsizetype at) {
        if (at >= n)
            return false;
        const QChar q = regex.at(at);
        return q == QLatin1Char('*') || q == QLatin1Char('?') || q == QLatin1Char('{') || q == QLatin1Char('+');
    };
    // Skips the quantifier at `at` (with its lazy mark); returns the index after it, or -1.
    auto skipQuantifier = [&](qsizetype at) -> qsizetype {
        if (regex.at(at) == QLatin1Char('{')) {
            const qsizetype close = regex.indexOf(QLatin1Char('}'), at);
            if (close < 0)
                return -1;
            at = close;
        }
        ++at;
        if (at < n && regex.at(at) == QLatin1Char('?'))
            ++at;
        return at;
    };
    // After an element that is not a literal character: a quantifier on it is skipped, and nothing
    // is known of the text beside it.
    auto afterElement = [&](qsizetype at) -> qsizetype {
        flush(false);
        current.leftBounded = false;
        if (isQuantifier(at))
            return skipQuantifier(at);
        return at;
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = regex.at(i);
        QChar literal;
        qsizetype next = i + 1;
        if (c == QLatin1Char('\\')) {
            if (i + 1 >= n)
                return std::nullopt;
            const QChar d = regex.at(i + 1);
            next = i + 2;
            if (isAsciiAlnum(d)) {
                // Escapes that spell a character or name a group are not followed here.
                const char16_t u = d.unicode();
                if (u == 'x' || u == 'u' || u == 'c' || u == 'k')
                    return std::nullopt;
                i = afterElement(next); // a class or an assertion (\d, \b, \w ...), or a back reference
                if (i < 0)
                    return std::nullopt;
                continue;
            }
            literal = d;
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = classEnd(regex, i);
            if (end < 0)
                return std::nullopt;
            const bool nonWord = QStringView(regex).mid(i, end - i) == separator;
            if (nonWord && !(isQuantifier(end) && regex.at(end) != QLatin1Char('+'))) {
                flush(true);
                current.leftBounded = true;
                i = isQuantifier(end) ? skipQuantifier(end) : end;
            } else {
                i = afterElement(end);
            }
            if (i < 0)
                return std::nullopt;
            continue;
        } else if (c == QLatin1Char('(')) {
            if (QStringView(regex).mid(i).startsWith(subdomains)) {
                // Either a dot or the text before the group comes before what follows it.
                const bool before = !current.text.isEmpty() && !isWordChar(current.text.back());
                flush(false);
                current.leftBounded = before;
                i += subdomains.size();
                continue;
            }
            const qsizetype end = groupEnd(regex, i);
            if (end < 0)
                return std::nullopt;
            i = afterElement(end);
            if (i < 0)
                return std::nullopt;
            continue;
        } else if (c == QLatin1Char('|') || c == QLatin1Char(')') || c == QLatin1Char(']')) {
            return std::nullopt;
        } else if (c == QLatin1Char('^')) {
            flush(false);
            current.leftBounded = true; // the start of the text
            ++i;
            continue;
        } else if (c == QLatin1Char('$')) {
            flush(true); // the end of the text
            current.leftBounded = false;
            ++i;
            continue;
        } else if (c == QLatin1Char('.')) {
            i = afterElement(i + 1);
            if (i < 0)
                return std::nullopt;
            continue;
        } else if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('{') || c == QLatin1Char('+')) {
            return std::nullopt; // a quantifier with nothing before it
        } else {
            literal = c;
        }
        if (literal.unicode() < 0x20 || literal.unicode() >= 0x7f) {
            i = afterElement(next);
            if (i < 0)
                return std::nullopt;
            continue;
        }
        if (isQuantifier(next)) {
            if (regex.at(next) == QLatin1Char('+')) {
                // At least one: the character is there, and may be there again after it.
                current.text += literal;
                const bool repeatsNonWord = !isWordChar(literal);
                flush(false);
                current.leftBounded = repeatsNonWord;
            } else {
                flush(false);
                current.leftBounded = false;
            }
            i = skipQuantifier(next);
            if (i < 0)
                return std::nullopt;
            continue;
        }
        current.text += literal;
        i = next;
    }
    flush(false);
    return runs;
}

} // namespace

QList<DnrCompiler::RuleWord> DnrCompiler::requiredWords(const QString &regex)
{
    const std::optional<QList<LiteralRun>> runs = literalRuns(regex);
    if (!runs)
        return {};
    QList<RuleWord> words;
    for (const LiteralRun &run : *runs) {
        const QString &t = run.text;
        forEachWord(t, [&](qsizetype k, qsizetype end) {
            const bool left = k > 0 || run.leftBounded;
            const bool right = end < t.size() || run.rightBounded;
            if (left && right)
                words.append({t.mid(k, end - k).toLower(), k > 0 ? t.at(k - 1) : QChar(), end < t.size() ? t.at(end) : QChar()});
        });
    }
    return words;
}

QStringList DnrCompiler::requiredTokens(const QString &regex)
{
    QStringList tokens;
    for (const RuleWord &word : requiredWords(regex)) {
        if (!tokens.contains(word.text))
            tokens.append(word.text);
    }
    return tokens;
}

std::pair<QString, QStringList> DnrCompiler::requiredLiteral(const QString &regex)
{
    static const QString special = QStringLiteral(".^$*+?()[]{}|\\");
    QStringList pieces;
    QString piece;
    bool isPlain = !regex.isEmpty();
    for (qsizetype i = 0; i < regex.size() && isPlain; ++i) {
        QChar c = regex.at(i);
        if (c == QLatin1Char('.') && i + 1 < regex.size() && regex.at(i + 1) == QLatin1Char('*')) {
            // Any text, the empty one too, between two pieces (a lazy mark changes nothing here).
            i += (i + 2 < regex.size() && regex.at(i + 2) == QLatin1Char('?')) ? 2 : 1;
            if (!piece.isEmpty())
                pieces.append(piece.toLower());
            piece.clear();
            continue;
        }
        if (c == QLatin1Char('\\')) {
            if (i + 1 >= regex.size() || isAsciiAlnum(regex.at(i + 1)))
                isPlain = false;
            else
                c = regex.at(++i);
        } else if (special.contains(c)) {
            isPlain = false;
        }
        if (c.unicode() < 0x20 || c.unicode() >= 0x7f)
            isPlain = false;
        piece += c;
    }
    if (!piece.isEmpty())
        pieces.append(piece.toLower());
    if (!isPlain || pieces.isEmpty())
        pieces.clear();
    const std::optional<QList<LiteralRun>> runs = literalRuns(regex);
    QString longest;
    if (runs) {
        for (const LiteralRun &run : *runs) {
            if (run.text.size() > longest.size())
                longest = run.text;
        }
    }
    return {longest.toLower(), pieces};
}

QStringList DnrCompiler::addressTokens(QStringView text)
{
    QStringList out;
    forEachWord(text, [&](qsizetype k, qsizetype end) { out.append(text.mid(k, end - k).toString().toLower()); });
    return out;
}

std::shared_ptr<const CompiledDnr> DnrCompiler::compile(const QList<UserScript> &entries, const QList<DnrRule> &extraRules)
{
    Cache &c = cache();
    const CacheKey key = keyFor(entries, extraRules);
    for (qsizetype i = 0; i < c.builds.size(); ++i) {
        if (c.builds.at(i).first == key) {
            if (i > 0)
                c.builds.move(i, 0);
            return c.builds.first().second;
        }
    }

    auto out = std::make_shared<CompiledDnr>();
    QSet<QString> hostSet;
    auto take = [&](const DnrRule &rule) {
        if (!rule.numbersFit)
            return;
        const QString &type = rule.actionType;
        if (type == QLatin1StringView("modifyHeaders")) {
            if (!rule.hasCondition)
                return;
            HeaderRule header{urlFilterToRegex(rule), rule.requestHeaders};
            if (!header.operations.isEmpty())
                out->headers.append(header);
            return;
        }
        const bool allow = type == QLatin1StringView("allow") || type == QLatin1StringView("allowAllRequests");
        const bool block = type == QLatin1StringView("block") || type == QLatin1StringView("redirect");
        if ((!allow && !block) || !rule.hasCondition)
            return;
        if (block && rule.resourceTypes.isEmpty() && rule.initiatorDomains.isEmpty()
            && rule.excludedInitiatorDomains.isEmpty() && rule.requestMethods.isEmpty()
            && std::all_of(rule.excludedResourceTypes.cbegin(), rule.excludedResourceTypes.cend(),
                           [](const QString &t) { return t == QLatin1StringView("main_frame"); })
            && rule.regexFilter.isEmpty()) {
            if (const std::optional<QString> host =
                    pureHostAnchor(rule.hasUrlFilter ? std::optional<QString>(rule.urlFilter) : std::nullopt)) {
                if (!hostSet.contains(*host)) {
                    hostSet.insert(*host);
                    out->hosts.append(*host);
                }
                return;
            }
        }
        CompiledRule compiled;
        compiled.pattern = urlFilterToRegex(rule);
        compiled.types = rule.resourceTypes;
        compiled.excludedTypes = rule.excludedResourceTypes;
        compiled.initiators = rule.initiatorDomains;
        compiled.excludedInitiators = rule.excludedInitiatorDomains;
        compiled.methods = rule.requestMethods;
        compiled.priority = rule.priority;
        compiled.onPage = quickOnPage(compiled.pattern);
        (allow ? out->allow : out->block).append(compiled);
    };
    // The enabled entries' rules in entry order, then the extra rules (read in place: they are many).
    for (const UserScript &entry : entries) {
        if (!entry.enabled)
            continue;
        for (const QJsonObject &rule : entry.dnrRules)
            take(DnrRule::fromJson(rule));
    }
    for (const DnrRule &rule : extraRules)
        take(rule);
    auto byPriority = [](const CompiledRule &a, const CompiledRule &b) { return a.priority > b.priority; };
    std::stable_sort(out->block.begin(), out->block.end(), byPriority);
    std::stable_sort(out->allow.begin(), out->allow.end(), byPriority);
    if (out->block.size() > kBlockCap) {
        qCInfo(lcFiltering).noquote() << QStringLiteral("[DNR] regex-rule cap hit: keeping %1 of %2 (host rules unaffected: %3)")
                                             .arg(kBlockCap)
                                             .arg(out->block.size())
                                             .arg(out->hosts.size());
        out->block.resize(kBlockCap);
    }
    if (out->allow.size() > kAllowCap)
        out->allow.resize(kAllowCap);
    if (out->headers.size() > kHeaderCap)
        out->headers.resize(kHeaderCap);
    assignTokens(out->block);
    assignTokens(out->allow);
    assignGrams(out->block);
    assignGrams(out->allow);
    c.builds.prepend({key, out});
    while (c.builds.size() > Cache::kBuilds)
        c.builds.removeLast();
    return out;
}

QString DnrCompiler::interceptorTemplate()
{
    static const QString text = resourceText(QStringLiteral(":/corvane/filtering/scripts/dnrinterceptor.js"));
    return text;
}

QString DnrCompiler::headerTemplate()
{
    static const QString text = resourceText(QStringLiteral(":/corvane/filtering/scripts/dnrheaders.js"));
    return text;
}

QString DnrCompiler::fillTemplate(const QString &templ, const QHash<QString, QString> &values)
{
    // One pass: text spliced in is never searched again, so a list line that holds a placeholder
    // name stays data.
    QString out;
    out.reserve(templ.size());
    qsizetype i = 0;
    const qsizetype n = templ.size();
    while (i < n) {
        const qsizetype at = templ.indexOf(QLatin1StringView("__"), i);
        if (at < 0) {
            out += QStringView(templ).mid(i);
            break;
        }
        out += QStringView(templ).mid(i, at - i);
        bool replaced = false;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            if (QStringView(templ).mid(at).startsWith(it.key())) {
                out += it.value();
                i = at + it.key().size();
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            out += QLatin1Char('_');
            i = at + 1;
        }
    }
    return out;
}

QString DnrCompiler::buildInterceptorJs(const QList<UserScript> &entries, const QList<DnrRule> &extraRules)
{
    Cache &c = cache();
    const CacheKey key = keyFor(entries, extraRules);
    if (c.interceptorJs && c.jsKey == key)
        return *c.interceptorJs;
    const std::shared_ptr<const CompiledDnr> compiled = compile(entries, extraRules);
    QString js;
    if (!compiled->isEmpty()) {
        js = fillTemplate(interceptorTemplate(),
                          {{QStringLiteral("__RULES__"), compiledJson(compiled->block)},
                           {QStringLiteral("__ALLOW__"), compiledJson(compiled->allow)},
                           {QStringLiteral("__HOSTS__"), stringsJson(compiled->hosts)}});
        if (!compiled->headers.isEmpty()) {
            js += QLatin1Char('\n');
            js += headerScript(compiled->headers);
        }
    }
    c.interceptorJs = js;
    c.jsKey = key;
    return js;
}

QString DnrCompiler::headerScript(const QList<HeaderRule> &rules)
{
    QJsonArray headers;
    for (const HeaderRule &rule : rules) {
        QJsonArray ops;
        for (const DnrHeaderOperation &op : rule.operations) {
            QJsonObject o;
            o.insert(QStringLiteral("header"), op.header);
            o.insert(QStringLiteral("operation"), op.operation);
            if (op.hasValue)
                o.insert(QStringLiteral("value"), op.value);
            ops.append(o);
        }
        QJsonObject h;
        h.insert(QStringLiteral("regex"), rule.regex);
        h.insert(QStringLiteral("requestHeaders"), ops);
        headers.append(h);
    }
    return fillTemplate(headerTemplate(), {{QStringLiteral("__HEADER_RULES__"), compact(headers)}});
}

QString DnrCompiler::buildHeaderRulesJs(const QList<UserScript> &entries, const QList<DnrRule> &extraRules)
{
    return headerScript(compile(entries, extraRules)->headers);
}

QString DnrCompiler::withBlockReports(const QString &interceptorJs, const QString &channel, const QString &key)
{
    if (interceptorJs.isEmpty())
        return {};
    static const QString reporter = resourceText(QStringLiteral(":/corvane/filtering/scripts/dnrreport.js"));
    auto literal = [](const QString &text) { return compact(QJsonArray{text}).mid(1).chopped(1); };
    // The rules see the reporter as a parameter of the function around them, never as a global.
    return QStringLiteral("(function (__cvDnrReport) {\n") + interceptorJs + QStringLiteral("\n})(")
        + fillTemplate(reporter, {{QStringLiteral("__CHANNEL__"), literal(channel)}, {QStringLiteral("__KEY__"), literal(key)}})
        + QStringLiteral(");");
}

} // namespace corvane::filtering
