#include "filtering/dnrcompiler.h"

#include "filtering/buildcounter.h"
#include "filtering/hostform.h"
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
    qsizetype hostChars = 0;
    size_t hostHash = 0;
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

CacheKey keyFor(const QList<UserScript> &entries, const QList<DnrRule> &extraRules, qsizetype hostChars = 0,
                size_t hostHash = 0)
{
    CacheKey key;
    key.generation = cache().generation;
    key.hostChars = hostChars;
    key.hostHash = hostHash;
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

// Whether a quantifier (*, ?, + or a counted one) stands at `at`.
bool isQuantifierAt(const QString &regex, qsizetype at)
{
    if (at >= regex.size())
        return false;
    const QChar q = regex.at(at);
    return q == QLatin1Char('*') || q == QLatin1Char('?') || q == QLatin1Char('{') || q == QLatin1Char('+');
}

// The index after the quantifier at `at` (with its lazy mark), or -1 when a counted one is not closed.
qsizetype quantifierEnd(const QString &regex, qsizetype at)
{
    if (regex.at(at) == QLatin1Char('{')) {
        const qsizetype close = regex.indexOf(QLatin1Char('}'), at);
        if (close < 0)
            return -1;
        at = close;
    }
    ++at;
    if (at < regex.size() && regex.at(at) == QLatin1Char('?'))
        ++at; // lazy
    return at;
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
        QStringLiteral("http"),
        QStringLiteral("https"),
        QStringLiteral("www"),
        QStringLiteral("com"),
        QStringLiteral("net"),
        QStringLiteral("org"),
        QStringLiteral("js"),
        QStringLiteral("css"),
        QStringLiteral("html"),
        QStringLiteral("htm"),
        QStringLiteral("php"),
        QStringLiteral("png"),
        QStringLiteral("jpg"),
        QStringLiteral("gif"),
        QStringLiteral("svg"),
        QStringLiteral("webp"),
        QStringLiteral("json"),
        QStringLiteral("cdn"),
        QStringLiteral("static"),
        QStringLiteral("assets"),
        QStringLiteral("img"),
        QStringLiteral("images"),
        QStringLiteral("min"),
        QStringLiteral("api"),
        QStringLiteral("v1"),
        QStringLiteral("v2"),
        QStringLiteral("index"),
        QStringLiteral("lib"),
        QStringLiteral("wp"),
        QStringLiteral("content"),
        QStringLiteral("uploads"),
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

namespace {

// Reads an expression the way quickOnPage judges it: per open group, whether it holds a repeat or
// alternatives so far, and the product of the choices the whole's repeats leave a backtracking
// matcher.
class RepeatScan {
public:
    RepeatScan(const QString &regex, double starts)
        : m_regex(regex)
        , m_choices(starts)
    {
    }
    bool quick();

private:
    struct Group {
        bool repeats = false;
        bool alternatives = false;
    };
    // A quantifier at the scan's place: how it repeats and where what follows it starts.
    struct Repeat {
        bool found = false;
        bool many = false; // may repeat more than once
        bool unbounded = false;
        double choices = 1; // how many counts it may take
        qsizetype next = 0;
    };

    bool escape();
    bool bracketClass();
    void openGroup();
    bool closeGroup();
    void alternative();
    Repeat repeatHere() const;
    bool repeatOrAtom();

    const QString &m_regex;
    qsizetype m_i = 0;
    QList<Group> m_open{Group{}};
    double m_choices; // the places a match is tried from, times what the repeats so far may take
    // What the next quantifier applies to: a closed group (its contents), or a single atom.
    std::optional<Group> m_lastGroup;
};

bool RepeatScan::quick()
{
    while (m_i < m_regex.size()) {
        const QChar c = m_regex.at(m_i);
        bool ok = true;
        if (c == QLatin1Char('\\'))
            ok = escape();
        else if (c == QLatin1Char('['))
            ok = bracketClass();
        else if (c == QLatin1Char('('))
            openGroup();
        else if (c == QLatin1Char(')'))
            ok = closeGroup();
        else if (c == QLatin1Char('|'))
            alternative();
        else
            ok = repeatOrAtom();
        if (!ok)
            return false;
    }
    return true;
}

bool RepeatScan::escape()
{
    const qsizetype n = m_regex.size();
    if (m_i + 1 < n && m_regex.at(m_i + 1).isDigit() && m_regex.at(m_i + 1) != QLatin1Char('0'))
        return false; // back-reference
    m_lastGroup.reset();
    m_i += 2;
    return true;
}

bool RepeatScan::bracketClass()
{
    const qsizetype end = classEnd(m_regex, m_i);
    if (end < 0)
        return false;
    m_lastGroup.reset();
    m_i = end;
    return true;
}

void RepeatScan::openGroup()
{
    const qsizetype n = m_regex.size();
    m_open.append(Group{});
    m_lastGroup.reset();
    ++m_i;
    if (m_i < n && m_regex.at(m_i) == QLatin1Char('?'))
        m_i += (m_i + 1 < n && m_regex.at(m_i + 1) == QLatin1Char('<') && m_i + 2 < n
                && (m_regex.at(m_i + 2) == QLatin1Char('=') || m_regex.at(m_i + 2) == QLatin1Char('!')))
                   ? 3
                   : 2;
}

bool RepeatScan::closeGroup()
{
    if (m_open.size() < 2)
        return false;
    m_lastGroup = m_open.takeLast();
    // The outer group holds whatever the inner one held.
    m_open.last().repeats = m_open.last().repeats || m_lastGroup->repeats;
    m_open.last().alternatives = m_open.last().alternatives || m_lastGroup->alternatives;
    ++m_i;
    return true;
}

void RepeatScan::alternative()
{
    m_open.last().alternatives = true;
    m_lastGroup.reset();
    ++m_i;
}

RepeatScan::Repeat RepeatScan::repeatHere() const
{
    const QChar c = m_regex.at(m_i);
    const bool star = c == QLatin1Char('*') || c == QLatin1Char('+');
    Repeat repeat{.found = star || c == QLatin1Char('?'), .many = star, .unbounded = star, .choices = star ? DnrCompiler::kPageAddressLength : 2, .next = m_i + 1};
    if (c == QLatin1Char('{')) {
        static const QRegularExpression counted(QStringLiteral("^\\{(\\d+)(,(\\d*))?\\}"));
        const QRegularExpressionMatch m = counted.match(QStringView(m_regex).mid(m_i));
        if (m.hasMatch()) {
            repeat.found = true;
            const double low = m.captured(1).toDouble();
            repeat.unbounded = m.hasCaptured(2) && m.captured(3).isEmpty();
            const double high = repeat.unbounded ? DnrCompiler::kPageAddressLength : m.hasCaptured(3) ? m.captured(3).toDouble()
                                                                                                      : low;
            repeat.many = repeat.unbounded || high > 1;
            // No address is longer than the page's limit, so no count past it is ever tried.
            repeat.choices = std::max(1.0, std::min(high, DnrCompiler::kPageAddressLength) - std::min(low, high) + 1);
            repeat.next = m_i + m.capturedLength();
        }
    }
    return repeat;
}

bool RepeatScan::repeatOrAtom()
{
    const Repeat repeat = repeatHere();
    if (!repeat.found) {
        m_lastGroup.reset();
        ++m_i;
        return true;
    }
    if (repeat.many && m_lastGroup && (m_lastGroup->repeats || m_lastGroup->alternatives))
        return false; // a repeated group that holds a repeat or alternatives
    m_open.last().repeats = true;
    m_lastGroup.reset();
    // A lazy or possessive mark belongs to the quantifier; a possessive repeat gives nothing back.
    qsizetype next = repeat.next;
    const bool possessive = next < m_regex.size() && m_regex.at(next) == QLatin1Char('+');
    if (next < m_regex.size() && (m_regex.at(next) == QLatin1Char('?') || possessive))
        ++next;
    m_i = next;
    // Repeats one after another (or one inside another) multiply what a failing match may try; one
    // that ends the whole expression (a filter's trailing wildcard) is never taken back.
    const bool last = next >= m_regex.size() && m_open.size() == 1;
    if (!possessive && !last)
        m_choices *= repeat.choices;
    return m_choices <= DnrCompiler::kPageRepeatBudget;
}

// Whether the expression can match only at the start of the address: a leading "^" with no
// alternative beside it at the top level.
bool anchoredAtStart(const QString &regex)
{
    if (!regex.startsWith(QLatin1Char('^')))
        return false;
    int depth = 0;
    for (qsizetype i = 1; i < regex.size(); ++i) {
        const QChar c = regex.at(i);
        if (c == QLatin1Char('\\'))
            ++i;
        else if (c == QLatin1Char('[')) {
            const qsizetype end = classEnd(regex, i);
            if (end < 0)
                return false;
            i = end - 1;
        } else if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (c == QLatin1Char('|') && depth == 0)
            return false;
    }
    return true;
}

} // namespace

bool DnrCompiler::quickOnPage(const QString &regex)
{
    // An expression that may match anywhere is tried from every place of the address.
    RepeatScan scan(regex, anchoredAtStart(regex) ? 1 : kPageAddressLength);
    return scan.quick();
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
        // "||.host" names the host and those under it, as "||host" does.
        if (i < p.size() && p.at(i) == QLatin1Char('.'))
            ++i;
        // An international host is matched in the ASCII form that addresses carry. The host ends at
        // the first ASCII character no host name holds (the pattern's delimiters among them), found
        // before the mapping; a character the mapping would turn into a delimiter (a full-width "/"
        // or "*") leaves the host as written (no address has it), never a shorter host.
        qsizetype end = i;
        bool ascii = true;
        while (end < p.size() && (p.at(end).unicode() >= 0x80 || isPlainHostChar(p.at(end)))) {
            ascii = ascii && p.at(end).unicode() < 0x80;
            ++end;
        }
        if (!ascii) {
            const QString host = hostForm(QStringView(p).mid(i, end - i));
            if (!host.isEmpty() && std::all_of(host.cbegin(), host.cend(), isPlainHostChar)) {
                DnrRule asAscii = condition;
                asAscii.urlFilter = QStringLiteral("||") + host + p.mid(end);
                return urlFilterToRegex(asAscii);
            }
        }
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

std::optional<QString> DnrCompiler::hostName(QStringView name)
{
    const QString host = hostForm(name);
    if (host.isEmpty() || host.startsWith(QLatin1Char('.')) || !host.contains(QLatin1Char('.'))
        || host.contains(QLatin1StringView("..")))
        return std::nullopt;
    for (QChar c : host) {
        if (!isPlainHostChar(c))
            return std::nullopt;
    }
    return host;
}

std::optional<QString> DnrCompiler::pureHostAnchor(const std::optional<QString> &filter)
{
    if (!filter || !filter->startsWith(QLatin1StringView("||")))
        return std::nullopt;
    QStringView rest = QStringView(*filter).mid(2);
    if (rest.endsWith(QLatin1Char('^')))
        rest.chop(1);
    // "||.host^": the host and the names under it, as "||host^".
    if (rest.startsWith(QLatin1Char('.')))
        rest = rest.mid(1);
    return hostName(rest);
}

namespace {

// The literal runs of an expression that requiredGrams counts on, as they are read.
struct GramRuns {
    QStringList runs;
    QString current;
    void flush()
    {
        if (current.size() >= 3)
            runs.append(current);
        current.clear();
    }
};

// Reads the escape at `at`; the index after it, or -1 when the expression is not understood.
qsizetype readGramEscape(GramRuns &scan, const QString &regex, qsizetype at)
{
    if (at + 1 >= regex.size())
        return -1;
    const QChar d = regex.at(at + 1);
    if (isAsciiAlnum(d)) {
        // Escapes that spell a character or name a group are not followed here.
        if (d == QLatin1Char('x') || d == QLatin1Char('u') || d == QLatin1Char('c') || d == QLatin1Char('k'))
            return -1;
        scan.flush(); // a class or an assertion (\d, \b, \w ...), or a back reference
        return at + 2;
    }
    if (d.unicode() >= 0x20 && d.unicode() < 0x7f)
        scan.current += d;
    else
        scan.flush();
    return at + 2;
}

// Reads the quantifier at `at`: the character it repeats is not counted on unless at least one
// stands there. The index after it, or -1.
qsizetype readGramQuantifier(GramRuns &scan, const QString &regex, qsizetype at)
{
    if (regex.at(at) != QLatin1Char('+') && !scan.current.isEmpty())
        scan.current.chop(1);
    scan.flush();
    return quantifierEnd(regex, at);
}

// The runs of three characters or more that every match holds; nullopt when the expression has
// alternatives or is not understood.
std::optional<QStringList> gramRuns(const QString &regex)
{
    GramRuns scan;
    const qsizetype n = regex.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = regex.at(i);
        if (c == QLatin1Char('\\')) {
            i = readGramEscape(scan, regex, i);
        } else if (c == QLatin1Char('[')) {
            scan.flush();
            i = classEnd(regex, i);
        } else if (c == QLatin1Char('(')) {
            // A group is not counted on: it may be optional, a look-around or hold alternatives.
            scan.flush();
            i = groupEnd(regex, i);
        } else if (c == QLatin1Char('|') || c == QLatin1Char(')') || c == QLatin1Char(']')) {
            return std::nullopt;
        } else if (c == QLatin1Char('.') || c == QLatin1Char('^') || c == QLatin1Char('$')) {
            scan.flush();
            ++i;
        } else if (isQuantifierAt(regex, i)) {
            i = readGramQuantifier(scan, regex, i);
        } else {
            if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
                scan.current += c;
            else
                scan.flush();
            ++i;
        }
        if (i < 0)
            return std::nullopt;
    }
    scan.flush();
    return scan.runs;
}

// The distinct lower-case three-letter pieces of the runs, in order.
QStringList distinctGrams(const QStringList &runs)
{
    QStringList grams;
    QSet<QString> seen;
    for (const QString &run : runs) {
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

} // namespace

QStringList DnrCompiler::requiredGrams(const QString &regex)
{
    const std::optional<QStringList> runs = gramRuns(regex);
    return runs ? distinctGrams(*runs) : QStringList();
}

namespace {

bool isWordChar(QChar c)
{
    return isAsciiAlnum(c);
}

// Calls visit(start, end) for each run of letters and digits of the text.
template <typename Visit>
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

// Reads an expression into its literal runs, in order, with what is known of the text beside each:
// what requiredWords and requiredLiteral build on.
class LiteralScan {
public:
    explicit LiteralScan(const QString &regex)
        : m_regex(regex)
    {
    }
    std::optional<QList<LiteralRun>> runs();

private:
    void flush(bool rightBounded);
    // Each reads the element at `at` and returns the index after it, or -1 when the expression is
    // not understood.
    qsizetype afterElement(qsizetype at);
    qsizetype escapeAt(qsizetype at);
    qsizetype classAt(qsizetype at);
    qsizetype groupAt(qsizetype at);
    qsizetype literalAt(QChar literal, qsizetype next);

    const QString &m_regex;
    QList<LiteralRun> m_runs;
    LiteralRun m_current;
};

std::optional<QList<LiteralRun>> LiteralScan::runs()
{
    const qsizetype n = m_regex.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = m_regex.at(i);
        if (c == QLatin1Char('\\')) {
            i = escapeAt(i);
        } else if (c == QLatin1Char('[')) {
            i = classAt(i);
        } else if (c == QLatin1Char('(')) {
            i = groupAt(i);
        } else if (c == QLatin1Char('|') || c == QLatin1Char(')') || c == QLatin1Char(']')) {
            return std::nullopt;
        } else if (c == QLatin1Char('^')) {
            flush(false);
            m_current.leftBounded = true; // the start of the text
            ++i;
        } else if (c == QLatin1Char('$')) {
            flush(true); // the end of the text
            m_current.leftBounded = false;
            ++i;
        } else if (c == QLatin1Char('.')) {
            i = afterElement(i + 1);
        } else if (isQuantifierAt(m_regex, i)) {
            return std::nullopt; // a quantifier with nothing before it
        } else {
            i = literalAt(c, i + 1);
        }
        if (i < 0)
            return std::nullopt;
    }
    flush(false);
    return m_runs;
}

void LiteralScan::flush(bool rightBounded)
{
    m_current.rightBounded = rightBounded;
    if (!m_current.text.isEmpty())
        m_runs.append(m_current);
    m_current = LiteralRun();
}

// After an element that is not a literal character: a quantifier on it is skipped, and nothing is
// known of the text beside it.
qsizetype LiteralScan::afterElement(qsizetype at)
{
    flush(false);
    m_current.leftBounded = false;
    if (isQuantifierAt(m_regex, at))
        return quantifierEnd(m_regex, at);
    return at;
}

qsizetype LiteralScan::escapeAt(qsizetype at)
{
    if (at + 1 >= m_regex.size())
        return -1;
    const QChar d = m_regex.at(at + 1);
    if (isAsciiAlnum(d)) {
        // Escapes that spell a character or name a group are not followed here.
        const char16_t u = d.unicode();
        if (u == 'x' || u == 'u' || u == 'c' || u == 'k')
            return -1;
        return afterElement(at + 2); // a class or an assertion (\d, \b, \w ...), or a back reference
    }
    return literalAt(d, at + 2);
}

qsizetype LiteralScan::classAt(qsizetype at)
{
    // The class the rules' separator stands for: one character that is no letter or digit.
    static const QString separator = QStringLiteral("[^A-Za-z0-9_.%-]");
    const qsizetype end = classEnd(m_regex, at);
    if (end < 0)
        return -1;
    const bool nonWord = QStringView(m_regex).mid(at, end - at) == separator;
    if (nonWord && !(isQuantifierAt(m_regex, end) && m_regex.at(end) != QLatin1Char('+'))) {
        flush(true);
        m_current.leftBounded = true;
        return isQuantifierAt(m_regex, end) ? quantifierEnd(m_regex, end) : end;
    }
    return afterElement(end);
}

qsizetype LiteralScan::groupAt(qsizetype at)
{
    static const QString subdomains = QStringLiteral("(?:[^\\/]+\\.)?");
    if (QStringView(m_regex).mid(at).startsWith(subdomains)) {
        // Either a dot or the text before the group comes before what follows it.
        const bool before = !m_current.text.isEmpty() && !isWordChar(m_current.text.back());
        flush(false);
        m_current.leftBounded = before;
        return at + subdomains.size();
    }
    const qsizetype end = groupEnd(m_regex, at);
    if (end < 0)
        return -1;
    return afterElement(end);
}

// A literal character (plain or escaped) that ends at `next`.
qsizetype LiteralScan::literalAt(QChar literal, qsizetype next)
{
    if (literal.unicode() < 0x20 || literal.unicode() >= 0x7f)
        return afterElement(next);
    if (!isQuantifierAt(m_regex, next)) {
        m_current.text += literal;
        return next;
    }
    if (m_regex.at(next) == QLatin1Char('+')) {
        // At least one: the character is there, and may be there again after it.
        m_current.text += literal;
        const bool repeatsNonWord = !isWordChar(literal);
        flush(false);
        m_current.leftBounded = repeatsNonWord;
    } else {
        flush(false);
        m_current.leftBounded = false;
    }
    return quantifierEnd(m_regex, next);
}

// The literal runs of an expression in order; nullopt when the expression is not understood.
std::optional<QList<LiteralRun>> literalRuns(const QString &regex)
{
    LiteralScan scan(regex);
    return scan.runs();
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

namespace {

// The build cached under the key, moved to the front of the cache; null when there is none.
std::shared_ptr<const CompiledDnr> cachedBuild(Cache &c, const CacheKey &key)
{
    for (qsizetype i = 0; i < c.builds.size(); ++i) {
        if (c.builds.at(i).first == key) {
            if (i > 0)
                c.builds.move(i, 0);
            return c.builds.first().second;
        }
    }
    return nullptr;
}

CompiledRule compiledRuleOf(const DnrRule &rule)
{
    CompiledRule compiled;
    compiled.pattern = DnrCompiler::urlFilterToRegex(rule);
    compiled.types = rule.resourceTypes;
    compiled.excludedTypes = rule.excludedResourceTypes;
    compiled.initiators = rule.initiatorDomains;
    compiled.excludedInitiators = rule.excludedInitiatorDomains;
    compiled.methods = rule.requestMethods;
    compiled.priority = rule.priority;
    compiled.onPage = DnrCompiler::quickOnPage(compiled.pattern);
    return compiled;
}

// What a build does with a rule, told from the rule alone (no expression made).
enum class RuleKind { Skipped,
                      Header,
                      Host,
                      Block,
                      Allow };

RuleKind kindOf(const DnrRule &rule)
{
    if (!rule.numbersFit || !rule.hasCondition)
        return RuleKind::Skipped;
    const QString &type = rule.actionType;
    if (type == QLatin1StringView("modifyHeaders"))
        return rule.requestHeaders.isEmpty() ? RuleKind::Skipped : RuleKind::Header;
    if (type == QLatin1StringView("allow") || type == QLatin1StringView("allowAllRequests"))
        return RuleKind::Allow;
    if (type != QLatin1StringView("block") && type != QLatin1StringView("redirect"))
        return RuleKind::Skipped;
    const bool hostOnly =
        rule.resourceTypes.isEmpty() && rule.initiatorDomains.isEmpty() && rule.excludedInitiatorDomains.isEmpty()
        && rule.requestMethods.isEmpty()
        && std::all_of(rule.excludedResourceTypes.cbegin(), rule.excludedResourceTypes.cend(),
                       [](const QString &t) { return t == QLatin1StringView("main_frame"); })
        && rule.regexFilter.isEmpty()
        && DnrCompiler::pureHostAnchor(rule.hasUrlFilter ? std::optional<QString>(rule.urlFilter) : std::nullopt);
    return hostOnly ? RuleKind::Host : RuleKind::Block;
}

// A header rule's place on the page: its rule, or none when its expression is too slow for the
// page (header rules run only there, so such a rule is no rule at all: left in, it would hold
// every content script's request of every page).
std::optional<HeaderRule> headerRuleOf(const DnrRule &rule)
{
    HeaderRule header{DnrCompiler::urlFilterToRegex(rule), rule.requestHeaders};
    if (!DnrCompiler::quickOnPage(header.regex))
        return std::nullopt;
    return header;
}

// The rules of one kind in the order taken, the highest priority first (ties in order), cut to
// the cap: the stable ranking, made on the rules' places alone.
QList<const DnrRule *> rankedAndCut(QList<const DnrRule *> rules, qsizetype cap)
{
    std::stable_sort(rules.begin(), rules.end(), [](const DnrRule *a, const DnrRule *b) { return a->priority > b->priority; });
    if (rules.size() > cap)
        rules.resize(cap);
    return rules;
}

// The enabled entries' rules in entry order, then the extra rules (read in place: they are many),
// sorted by kind first; only the rules that stand after the ranking and the caps are compiled.
// The extra hosts' look-up is held as it is.
void takeRules(CompiledDnr &out, const QList<UserScript> &entries, const QList<DnrRule> &extraRules,
               std::shared_ptr<const HostLookup> extraHosts)
{
    QList<DnrRule> entryRules;
    for (const UserScript &entry : entries) {
        if (!entry.enabled)
            continue;
        for (const QJsonObject &rule : entry.dnrRules)
            entryRules.append(DnrRule::fromJson(rule));
    }
    QSet<QString> hostSet;
    QList<const DnrRule *> block;
    QList<const DnrRule *> allow;
    const auto take = [&](const DnrRule &rule) {
        switch (kindOf(rule)) {
        case RuleKind::Skipped:
            break;
        case RuleKind::Header:
            // Kept in order up to the cap, so no expression is made past it.
            if (out.headers.size() < DnrCompiler::kHeaderCap) {
                if (std::optional<HeaderRule> header = headerRuleOf(rule))
                    out.headers.append(std::move(*header));
            }
            break;
        case RuleKind::Host: {
            const QString host = *DnrCompiler::pureHostAnchor(rule.urlFilter);
            if (!hostSet.contains(host)) {
                hostSet.insert(host);
                out.hosts.append(host);
            }
            break;
        }
        case RuleKind::Block:
            block.append(&rule);
            break;
        case RuleKind::Allow:
            allow.append(&rule);
            break;
        }
    };
    for (const DnrRule &rule : std::as_const(entryRules))
        take(rule);
    for (const DnrRule &rule : extraRules)
        take(rule);
    out.listHosts = std::move(extraHosts);
    if (block.size() > DnrCompiler::kBlockCap) {
        qCInfo(lcFiltering).noquote() << QStringLiteral("[DNR] regex-rule cap hit: keeping %1 of %2 (host rules unaffected: %3)")
                                             .arg(DnrCompiler::kBlockCap)
                                             .arg(block.size())
                                             .arg(out.hosts.size() + (out.listHosts ? out.listHosts->size() : 0));
    }
    for (const DnrRule *rule : rankedAndCut(std::move(block), DnrCompiler::kBlockCap))
        out.block.append(compiledRuleOf(*rule));
    for (const DnrRule *rule : rankedAndCut(std::move(allow), DnrCompiler::kAllowCap))
        out.allow.append(compiledRuleOf(*rule));
}

} // namespace

qsizetype DnrCompiler::dropUnkept(QList<DnrRule> &rules)
{
    const DnrRule *const first = rules.constData();
    QList<const DnrRule *> block;
    QList<const DnrRule *> allow;
    QList<bool> kept(rules.size(), false);
    int headers = 0;
    for (qsizetype i = 0; i < rules.size(); ++i) {
        const DnrRule &rule = first[i];
        switch (kindOf(rule)) {
        case RuleKind::Skipped:
            break;
        case RuleKind::Header:
            if (headers < kHeaderCap && headerRuleOf(rule)) {
                ++headers;
                kept[i] = true;
            }
            break;
        case RuleKind::Host:
            kept[i] = true;
            break;
        case RuleKind::Block:
            block.append(&rule);
            break;
        case RuleKind::Allow:
            allow.append(&rule);
            break;
        }
    }
    for (const DnrRule *rule : rankedAndCut(std::move(block), kBlockCap))
        kept[rule - first] = true;
    for (const DnrRule *rule : rankedAndCut(std::move(allow), kAllowCap))
        kept[rule - first] = true;
    const qsizetype left = std::count(kept.cbegin(), kept.cend(), true);
    if (left == rules.size())
        return 0;
    QList<DnrRule> keep;
    keep.reserve(left);
    const bool own = rules.isDetached();
    for (qsizetype i = 0; i < rules.size(); ++i) {
        if (kept.at(i))
            keep.append(own ? std::move(rules[i]) : rules.at(i));
    }
    const qsizetype dropped = rules.size() - keep.size();
    rules = std::move(keep);
    return dropped;
}

namespace {

BuildCounter &buildsMade()
{
    static BuildCounter counter;
    return counter;
}

// A build made and kept in the cache under its key.
std::shared_ptr<const CompiledDnr> compileUncached(const CacheKey &key, const QList<UserScript> &entries,
                                                   const QList<DnrRule> &extraRules,
                                                   std::shared_ptr<const HostLookup> extraHosts)
{
    Cache &c = cache();
    std::shared_ptr<const CompiledDnr> out = DnrCompiler::build(entries, extraRules, std::move(extraHosts));
    c.builds.prepend({key, out});
    while (c.builds.size() > Cache::kBuilds)
        c.builds.removeLast();
    return out;
}

} // namespace

std::shared_ptr<const CompiledDnr> DnrCompiler::build(const QList<UserScript> &entries, const QList<DnrRule> &extraRules,
                                                      std::shared_ptr<const HostLookup> extraHosts)
{
    buildsMade().count();
    auto out = std::make_shared<CompiledDnr>();
    takeRules(*out, entries, extraRules, std::move(extraHosts));
    assignTokens(out->block);
    assignTokens(out->allow);
    assignGrams(out->block);
    assignGrams(out->allow);
    return out;
}

qint64 DnrCompiler::buildCount()
{
    return buildsMade().all();
}

qint64 DnrCompiler::uiThreadBuildCount()
{
    return buildsMade().onUiThread();
}

std::shared_ptr<const CompiledDnr> DnrCompiler::compile(const QList<UserScript> &entries, const QList<DnrRule> &extraRules,
                                                        std::shared_ptr<const HostLookup> extraHosts)
{
    Cache &c = cache();
    const CacheKey key = extraHosts ? keyFor(entries, extraRules, extraHosts->packed().size(), extraHosts->textHash())
                                    : keyFor(entries, extraRules);
    if (std::shared_ptr<const CompiledDnr> cached = cachedBuild(c, key))
        return cached;
    return compileUncached(key, entries, extraRules, std::move(extraHosts));
}

std::shared_ptr<const CompiledDnr> DnrCompiler::compile(const QList<UserScript> &entries, const QList<DnrRule> &extraRules,
                                                        const QString &extraHosts)
{
    Cache &c = cache();
    const CacheKey key = keyFor(entries, extraRules, extraHosts.size(), qHash(extraHosts, 0));
    if (std::shared_ptr<const CompiledDnr> cached = cachedBuild(c, key))
        return cached;
    return compileUncached(key, entries, extraRules, HostLookup::build(extraHosts));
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
