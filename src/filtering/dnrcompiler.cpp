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
    std::shared_ptr<const CompiledDnr> compiled;
    CacheKey compiledKey;
    // The build before it: ordinary and private pages ask for different entries in turn.
    std::shared_ptr<const CompiledDnr> previous;
    CacheKey previousKey;
    std::optional<QString> interceptorJs;
    CacheKey jsKey;
    std::optional<QList<DnrMainFrameRule>> mainFrameRules;
    CacheKey mainFrameKey;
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

// The enabled entries' rules in entry order (with the entry's name), then the extra rules.
QList<std::pair<DnrRule, std::optional<QString>>> gather(const QList<UserScript> &entries,
                                                         const QList<DnrRule> &extraRules)
{
    QList<std::pair<DnrRule, std::optional<QString>>> out;
    for (const UserScript &entry : entries) {
        if (!entry.enabled)
            continue;
        for (const QJsonObject &rule : entry.dnrRules)
            out.append({DnrRule::fromJson(rule), entry.name});
    }
    out.reserve(out.size() + extraRules.size());
    for (const DnrRule &rule : extraRules)
        out.append({rule, std::nullopt});
    return out;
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

// Picks for each rule its rarest required piece, so the page looks at few rules per address.
void assignGrams(QList<CompiledRule> &rules)
{
    QList<QStringList> grams;
    grams.reserve(rules.size());
    QHash<QString, int> frequency;
    for (const CompiledRule &rule : std::as_const(rules)) {
        grams.append(DnrCompiler::requiredGrams(rule.pattern));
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

QJsonArray compiledJson(const QList<CompiledRule> &rules)
{
    QJsonArray out;
    for (const CompiledRule &rule : rules) {
        QJsonObject o;
        o.insert(QStringLiteral("r"), rule.pattern);
        o.insert(QStringLiteral("t"), QJsonArray::fromStringList(rule.types));
        o.insert(QStringLiteral("xt"), QJsonArray::fromStringList(rule.excludedTypes));
        o.insert(QStringLiteral("i"), QJsonArray::fromStringList(rule.initiators));
        o.insert(QStringLiteral("xi"), QJsonArray::fromStringList(rule.excludedInitiators));
        o.insert(QStringLiteral("m"), QJsonArray::fromStringList(rule.methods));
        if (!rule.gram.isEmpty())
            o.insert(QStringLiteral("k"), rule.gram);
        out.append(o);
    }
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
    c.compiled.reset();
    c.previous.reset();
    c.interceptorJs.reset();
    c.mainFrameRules.reset();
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
    auto skipClass = [&](qsizetype i) -> qsizetype {
        ++i;
        if (i < n && regex.at(i) == QLatin1Char('^'))
            ++i;
        if (i < n && regex.at(i) == QLatin1Char(']'))
            ++i;
        while (i < n) {
            if (regex.at(i) == QLatin1Char('\\'))
                i += 2;
            else if (regex.at(i) == QLatin1Char(']'))
                return i + 1;
            else
                ++i;
        }
        return -1;
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = regex.at(i);
        if (c == QLatin1Char('\\')) {
            if (i + 1 >= n)
                return {};
            const QChar d = regex.at(i + 1);
            i += 2;
            if (isAsciiAlnum(d)) {
                flush(); // a class or an assertion (\d, \b, \w ...), or a back reference
                continue;
            }
            if (d.unicode() >= 0x20 && d.unicode() < 0x7f)
                current += d;
            else
                flush();
        } else if (c == QLatin1Char('[')) {
            flush();
            i = skipClass(i);
            if (i < 0)
                return {};
        } else if (c == QLatin1Char('(')) {
            // A group is not counted on: it may be optional, a look-around or hold alternatives.
            flush();
            int depth = 0;
            while (i < n) {
                const QChar g = regex.at(i);
                if (g == QLatin1Char('\\')) {
                    i += 2;
                    continue;
                }
                if (g == QLatin1Char('[')) {
                    i = skipClass(i);
                    if (i < 0)
                        return {};
                    continue;
                }
                if (g == QLatin1Char('('))
                    ++depth;
                else if (g == QLatin1Char(')') && --depth == 0) {
                    ++i;
                    break;
                }
                ++i;
            }
            if (depth != 0)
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

std::shared_ptr<const CompiledDnr> DnrCompiler::compile(const QList<UserScript> &entries, const QList<DnrRule> &extraRules)
{
    Cache &c = cache();
    const CacheKey key = keyFor(entries, extraRules);
    if (c.compiled && c.compiledKey == key)
        return c.compiled;
    if (c.previous && c.previousKey == key) {
        std::swap(c.compiled, c.previous);
        std::swap(c.compiledKey, c.previousKey);
        return c.compiled;
    }

    auto out = std::make_shared<CompiledDnr>();
    QSet<QString> hostSet;
    for (const auto &[rule, entryName] : gather(entries, extraRules)) {
        Q_UNUSED(entryName)
        const QString &type = rule.actionType;
        if (type == QLatin1StringView("modifyHeaders")) {
            if (!rule.hasCondition)
                continue;
            HeaderRule header{urlFilterToRegex(rule), rule.requestHeaders};
            if (!header.operations.isEmpty())
                out->headers.append(header);
            continue;
        }
        const bool allow = type == QLatin1StringView("allow") || type == QLatin1StringView("allowAllRequests");
        const bool block = type == QLatin1StringView("block") || type == QLatin1StringView("redirect");
        if ((!allow && !block) || !rule.hasCondition)
            continue;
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
                continue;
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
        (allow ? out->allow : out->block).append(compiled);
    }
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
    assignGrams(out->block);
    assignGrams(out->allow);
    c.previous = std::exchange(c.compiled, out);
    c.previousKey = std::exchange(c.compiledKey, key);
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
                          {{QStringLiteral("__RULES__"), compact(compiledJson(compiled->block))},
                           {QStringLiteral("__ALLOW__"), compact(compiledJson(compiled->allow))},
                           {QStringLiteral("__HOSTS__"), compact(QJsonArray::fromStringList(compiled->hosts))}});
        if (!compiled->headers.isEmpty()) {
            QJsonArray headers;
            for (const HeaderRule &rule : compiled->headers) {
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
            js += QLatin1Char('\n');
            js += fillTemplate(headerTemplate(), {{QStringLiteral("__HEADER_RULES__"), compact(headers)}});
        }
    }
    c.interceptorJs = js;
    c.jsKey = key;
    return js;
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

QList<DnrMainFrameRule> DnrCompiler::buildMainFrameRules(const QList<UserScript> &entries,
                                                         const QList<DnrRule> &extraRules)
{
    Cache &c = cache();
    const CacheKey key = keyFor(entries, extraRules);
    if (c.mainFrameRules && c.mainFrameKey == key)
        return *c.mainFrameRules;
    QList<DnrMainFrameRule> out;
    for (const auto &[rule, entryName] : gather(entries, extraRules)) {
        if ((rule.actionType != QLatin1StringView("block") && rule.actionType != QLatin1StringView("redirect"))
            || !rule.hasCondition)
            continue;
        if (rule.hasResourceTypes && !rule.resourceTypes.contains(QLatin1StringView("main_frame")))
            continue;
        if (rule.excludedResourceTypes.contains(QLatin1StringView("main_frame")))
            continue;
        if (rule.domainType == QLatin1StringView("thirdParty") || !rule.initiatorDomains.isEmpty())
            continue;
        if (!rule.hasResourceTypes && rule.regexFilter.isEmpty()
            && pureHostAnchor(rule.hasUrlFilter ? std::optional<QString>(rule.urlFilter) : std::nullopt))
            continue;
        if (out.size() >= kMainFrameCap)
            continue;
        QRegularExpression pattern(urlFilterToRegex(rule), QRegularExpression::CaseInsensitiveOption);
        if (!pattern.isValid())
            continue;
        out.append({entryName, pattern});
    }
    c.mainFrameRules = out;
    c.mainFrameKey = key;
    return out;
}

} // namespace corvane::filtering
