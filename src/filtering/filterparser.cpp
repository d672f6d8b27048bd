// Filter-list parsing: the Adblock Plus syntax with the uBlock Origin and AdGuard additions that
// public lists use, reduced to what the page rules and the hiding style sheet can honour.
#include "filtering/adfilterservice.h"
#include "filtering/dnrcompiler.h"
#include "filtering/hostform.h"

#include <algorithm>
#include <utility>

namespace corvane::filtering {

namespace {

inline bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

inline bool isAsciiDigit(QChar c)
{
    const char16_t u = c.unicode();
    return u >= '0' && u <= '9';
}

// "^~?[a-z][a-z0-9_-]*(=.*)?(,~?[a-z][a-z0-9_-]*(=.*)?)*$" without regard to case: a list of
// option names split by commas, where the first "=" takes the rest of the text.
bool isOptionList(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (true) {
        if (i < n && text[i] == QLatin1Char('~'))
            ++i;
        if (i >= n || !isAsciiLetter(text[i]))
            return false;
        ++i;
        while (i < n && (isAsciiLetter(text[i]) || isAsciiDigit(text[i]) || text[i] == QLatin1Char('_') || text[i] == QLatin1Char('-')))
            ++i;
        if (i == n || text[i] == QLatin1Char('='))
            return true;
        if (text[i] != QLatin1Char(','))
            return false;
        ++i;
    }
}

bool hasRegexMeta(QStringView text)
{
    static const QString meta = QStringLiteral("\\^$.|?*+()[]{}");
    for (QChar c : text) {
        if (meta.contains(c))
            return true;
    }
    return false;
}

void appendOnce(QStringList &list, const QString &value)
{
    if (!list.contains(value))
        list.append(value);
}

// "||" with no host after it (or after one "."), or a host that starts with an empty label: no
// address has such a host, and the expression it would make stops addresses of other kinds.
bool namesNoHost(QStringView pattern)
{
    if (!pattern.startsWith(QLatin1StringView("||")))
        return false;
    QStringView host = pattern.mid(2);
    if (host.startsWith(QLatin1Char('.')))
        host = host.mid(1);
    return host.isEmpty() || host.front() == QLatin1Char('.') || host.front() == QLatin1Char('^')
           || host.front() == QLatin1Char('|');
}

} // namespace

QString AdFilterService::normHost(const QString &host)
{
    QString h = hostForm(QStringView(host).trimmed());
    if (h.startsWith(QLatin1StringView("www.")))
        h.remove(0, 4);
    return h;
}

std::optional<QString> AdFilterService::resourceTypeFor(const QString &option)
{
    static const QHash<QString, QString> types = {
        {QStringLiteral("script"), QStringLiteral("script")},
        {QStringLiteral("image"), QStringLiteral("image")},
        {QStringLiteral("img"), QStringLiteral("image")},
        {QStringLiteral("stylesheet"), QStringLiteral("stylesheet")},
        {QStringLiteral("css"), QStringLiteral("stylesheet")},
        {QStringLiteral("object"), QStringLiteral("object")},
        {QStringLiteral("object-subrequest"), QStringLiteral("object")},
        {QStringLiteral("xmlhttprequest"), QStringLiteral("xmlhttprequest")},
        {QStringLiteral("xhr"), QStringLiteral("xmlhttprequest")},
        {QStringLiteral("subdocument"), QStringLiteral("sub_frame")},
        {QStringLiteral("frame"), QStringLiteral("sub_frame")},
        {QStringLiteral("media"), QStringLiteral("media")},
        {QStringLiteral("font"), QStringLiteral("font")},
        {QStringLiteral("websocket"), QStringLiteral("websocket")},
        {QStringLiteral("ping"), QStringLiteral("ping")},
        {QStringLiteral("beacon"), QStringLiteral("ping")},
        {QStringLiteral("other"), QStringLiteral("other")},
        {QStringLiteral("xhr-other"), QStringLiteral("other")},
        {QStringLiteral("document"), QStringLiteral("main_frame")},
        {QStringLiteral("doc"), QStringLiteral("main_frame")},
    };
    const auto it = types.constFind(option);
    if (it == types.constEnd())
        return std::nullopt;
    return *it;
}

bool AdFilterService::hasCosmeticMarker(const QString &line)
{
    return line.contains(QLatin1StringView("##")) || line.contains(QLatin1StringView("#@#"))
           || line.contains(QLatin1StringView("#?#")) || line.contains(QLatin1StringView("#$#"))
           || line.contains(QLatin1StringView("#%#"));
}

bool AdFilterService::isSpecificEnough(const QString &pattern)
{
    if (pattern.startsWith(QLatin1Char('|')))
        return true; // "||" and "|" alike
    qsizetype length = 0;
    bool separator = false;
    for (QChar c : pattern) {
        if (c == QLatin1Char('*') || c == QLatin1Char('^') || c == QLatin1Char('|'))
            continue;
        ++length;
        switch (c.unicode()) {
        case '/':
        case '.':
        case '-':
        case '_':
        case '=':
        case '?':
        case '&':
            separator = true;
            break;
        default:
            break;
        }
    }
    return separator ? length >= 3 : length >= 6;
}

namespace {
// The sites the "domain=" options of a request rule name, counted up to one past most.
qsizetype sitesNamedUpTo(QStringView options, qsizetype most)
{
    qsizetype sites = 0;
    for (QStringView option : options.tokenize(QLatin1Char(','))) {
        if (!option.startsWith(QLatin1StringView("domain=")))
            continue;
        for (QStringView entry : option.mid(7).tokenize(QLatin1Char('|'))) {
            if (!entry.isEmpty() && ++sites > most)
                return sites;
        }
    }
    return sites;
}
} // namespace

std::optional<DnrRule> AdFilterService::tryParseNetwork(const QString &line, int id, qsizetype maxSites, bool *overCap)
{
    QStringView text(line);
    bool exception = false;
    if (text.startsWith(QLatin1StringView("@@"))) {
        text = text.mid(2);
        exception = true;
    }
    QStringView pattern = text;
    QStringView options;
    bool hasOptions = false;
    const qsizetype dollar = text.lastIndexOf(QLatin1Char('$'));
    if (dollar >= 1 && isOptionList(text.mid(dollar + 1))) {
        options = text.mid(dollar + 1);
        pattern = text.left(dollar);
        hasOptions = true;
    }
    if (pattern.isEmpty())
        return std::nullopt;

    DnrRule rule;
    rule.id = id;
    rule.priority = exception ? 1000 : 1;
    rule.actionType = exception ? QStringLiteral("allow") : QStringLiteral("block");
    if (pattern.size() > 2 && pattern.startsWith(QLatin1Char('/')) && pattern.endsWith(QLatin1Char('/'))) {
        const QStringView expression = pattern.mid(1, pattern.size() - 2);
        if (!exception && !hasRegexMeta(expression) && !isSpecificEnough(expression.toString()))
            return std::nullopt;
        rule.regexFilter = expression.toString();
    } else {
        if ((!exception && !isSpecificEnough(pattern.toString())) || namesNoHost(pattern))
            return std::nullopt;
        rule.urlFilter = pattern.toString();
        rule.hasUrlFilter = true;
    }

    if (hasOptions) {
        // Counted before any is made a string: a rule naming more sites than it may is not read.
        const qsizetype sites = sitesNamedUpTo(options, maxSites);
        if (overCap)
            *overCap = sites > maxSites;
        if (sites > maxSites)
            return std::nullopt;
        rule.initiatorDomains.reserve(sites);
        static const QLatin1StringView dropped[] = {
            QLatin1StringView("redirect"), QLatin1StringView("removeparam"), QLatin1StringView("rewrite"),
            QLatin1StringView("csp"), QLatin1StringView("replace"), QLatin1StringView("inline-script"),
            QLatin1StringView("inline-font")};
        for (QStringView option : options.split(QLatin1Char(','))) {
            if (option.isEmpty())
                continue;
            if (option.startsWith(QLatin1StringView("domain="))) {
                for (QStringView entry : option.mid(7).split(QLatin1Char('|'))) {
                    if (entry.isEmpty())
                        continue;
                    if (entry.startsWith(QLatin1Char('~')))
                        rule.excludedInitiatorDomains.append(normHost(entry.mid(1).toString()));
                    else
                        rule.initiatorDomains.append(normHost(entry.toString()));
                }
                continue;
            }
            for (const QLatin1StringView &prefix : dropped) {
                if (option.startsWith(prefix))
                    return std::nullopt;
            }
            if (option == QLatin1StringView("popup") || option == QLatin1StringView("~popup"))
                return std::nullopt;
            const bool negated = option.startsWith(QLatin1Char('~'));
            const std::optional<QString> type = resourceTypeFor((negated ? option.mid(1) : option).toString());
            if (!type)
                continue; // party options, important, match-case and the rest
            appendOnce(negated ? rule.excludedResourceTypes : rule.resourceTypes, *type);
        }
    }
    if (!exception && rule.resourceTypes.isEmpty())
        appendOnce(rule.excludedResourceTypes, QStringLiteral("main_frame"));
    rule.hasResourceTypes = !rule.resourceTypes.isEmpty();
    return rule;
}

std::optional<CosmeticRule> AdFilterService::tryParseCosmetic(const QString &line, qsizetype maxSites, bool *overCap)
{
    if (overCap)
        *overCap = false;
    if (line.contains(QLatin1StringView("#$#")) || line.contains(QLatin1StringView("#?#"))
        || line.contains(QLatin1StringView("##^")) || line.contains(QLatin1StringView("#@#^")))
        return std::nullopt;
    const qsizetype exceptionAt = line.indexOf(QLatin1StringView("#@#"));
    const qsizetype hideAt = line.indexOf(QLatin1StringView("##"));
    qsizetype at = -1;
    bool exception = false;
    if (exceptionAt >= 0 && (hideAt < 0 || exceptionAt < hideAt)) {
        at = exceptionAt;
        exception = true;
    } else if (hideAt >= 0) {
        at = hideAt;
    } else {
        return std::nullopt;
    }
    const qsizetype separatorLength = exception ? 3 : 2;
    const QString selector = line.mid(at + separatorLength).trimmed();
    if (selector.isEmpty())
        return std::nullopt;
    static const QLatin1StringView rejected[] = {QLatin1StringView(":style("), QLatin1StringView(":remove("),
                                                 QLatin1StringView(":matches-path("), QLatin1StringView(":has-text("),
                                                 QLatin1StringView(":-abp-")};
    for (const QLatin1StringView &marker : rejected) {
        if (selector.contains(marker))
            return std::nullopt;
    }
    CosmeticRule rule;
    rule.selector = selector;
    rule.isException = exception;
    const QStringView domainPart = QStringView(line).left(at);
    if (!domainPart.isEmpty()) {
        // Counted before any is made a string: a rule naming more sites than it may is not read.
        qsizetype sites = 0;
        for (QStringView entry : domainPart.tokenize(QLatin1Char(','))) {
            if (!entry.trimmed().isEmpty() && ++sites > maxSites) {
                if (overCap)
                    *overCap = true;
                return std::nullopt;
            }
        }
        rule.domains.reserve(sites);
        for (QStringView entry : domainPart.tokenize(QLatin1Char(','))) {
            entry = entry.trimmed();
            if (entry.isEmpty())
                continue;
            if (entry.startsWith(QLatin1Char('~')))
                rule.excludedDomains.append(normHost(entry.mid(1).toString()));
            else
                rule.domains.append(normHost(entry.toString()));
        }
    }
    return rule;
}

namespace {

// The hosts an exception's "generichide" or "elemhide" option names: its "domain=" list, else the
// host of a pattern that is a host alone. A pattern with a path names pages, not a host: none. Its
// sites are held to the hiding rules' caps (they are counted with theirs): an exception naming more
// than either leaves is dropped whole before its sites are read, and counted: true then, and the
// line is read as no request rule either.
bool noteHidingException(const QString &line, ParsedFilters &out)
{
    const qsizetype dollar = line.lastIndexOf(QLatin1Char('$'));
    if (!line.startsWith(QLatin1StringView("@@")) || dollar < 2)
        return false;
    bool generic = false;
    bool all = false;
    QList<QStringView> domainLists;
    for (QStringView option : QStringView(line).mid(dollar + 1).split(QLatin1Char(','))) {
        if (option == QLatin1StringView("generichide") || option == QLatin1StringView("ghide"))
            generic = true;
        else if (option == QLatin1StringView("elemhide") || option == QLatin1StringView("ehide"))
            all = true;
        else if (option.startsWith(QLatin1StringView("domain=")))
            domainLists.append(option.mid(7));
    }
    if (!generic && !all)
        return false;
    const qsizetype most = ParsedFilters::sitesLeftAfter(out.hidingSites);
    qsizetype named = 0;
    for (QStringView list : std::as_const(domainLists))
        named += list.count(QLatin1Char('|')) + 1;
    if (named > most) {
        ++out.droppedCosmeticRules;
        return true;
    }
    QStringList domains;
    for (QStringView list : std::as_const(domainLists)) {
        for (QStringView entry : list.split(QLatin1Char('|'))) {
            if (!entry.isEmpty() && !entry.startsWith(QLatin1Char('~')))
                domains.append(AdFilterService::normHost(entry.toString()));
        }
    }
    if (domains.isEmpty()) {
        QStringView pattern = QStringView(line).mid(2, dollar - 2);
        if (!pattern.startsWith(QLatin1StringView("||")))
            return false;
        pattern = pattern.mid(2);
        if (pattern.endsWith(QLatin1Char('^')))
            pattern.chop(1);
        for (QChar c : pattern) {
            if (!(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-')))
                return false;
        }
        if (pattern.isEmpty())
            return false;
        if (most < 1) {
            ++out.droppedCosmeticRules;
            return true;
        }
        domains.append(AdFilterService::normHost(pattern.toString()));
    }
    out.hidingSites += domains.size();
    (all ? out.elemHideHosts : out.genericHideHosts).append(domains);
    return false;
}

} // namespace

namespace {

// A block rule that names a host and nothing else: no exception, no options, the host alone after
// "||" (the form DnrCompiler files in its host list). Its host in lower case, else none.
std::optional<QString> hostOnlyBlock(const QString &line)
{
    if (!line.startsWith(QLatin1StringView("||")) || line.contains(QLatin1Char('$')))
        return std::nullopt;
    return DnrCompiler::pureHostAnchor(line);
}

// One trimmed line into `out`; `next` is the number the next network rule takes.
void parseLineInto(const QString &line, int &next, ParsedFilters &out, bool compact)
{
    if (line.isEmpty() || line.startsWith(QLatin1Char('!')) || line.startsWith(QLatin1Char('[')))
        return;
    if (AdFilterService::hasCosmeticMarker(line)) {
        bool overCap = false;
        std::optional<CosmeticRule> rule = AdFilterService::tryParseCosmetic(line, ParsedFilters::sitesLeftAfter(out.hidingSites), &overCap);
        if (overCap)
            ++out.droppedCosmeticRules;
        if (rule) {
            out.hidingSites += rule->domains.size() + rule->excludedDomains.size();
            if (compact && rule->domains.isEmpty() && rule->excludedDomains.isEmpty() && !rule->isException)
                out.plainHiding.append(std::move(rule->selector));
            else
                out.cosmetic.append(std::move(*rule));
        }
        return;
    }
    if (compact) {
        if (const std::optional<QString> host = hostOnlyBlock(line)) {
            out.blockedHosts += *host;
            out.blockedHosts += QLatin1Char('\n');
            ++out.blockedHostCount;
            ++next;
            return;
        }
    }
    if (noteHidingException(line, out))
        return;
    bool overCap = false;
    if (std::optional<DnrRule> rule = AdFilterService::tryParseNetwork(line, next, ParsedFilters::sitesLeftAfter(out.requestSites), &overCap)) {
        out.requestSites += rule->initiatorDomains.size() + rule->excludedInitiatorDomains.size();
        out.network.append(std::move(*rule));
        ++next;
    } else if (overCap) {
        ++out.droppedNetworkRules;
    }
}

} // namespace

int parseListText(QStringView text, int startingNumber, ParsedFilters &out, bool compact)
{
    int next = startingNumber + 1;
    if (!compact) {
        forEachListLine(text, [&](QStringView raw) { parseLineInto(raw.trimmed().toString(), next, out, false); });
        return next - 1;
    }
    // The rules no build can keep are let go as the lines are read, each time the rules held have
    // doubled since the last such pass: a list at its cap never holds all its rules at once.
    constexpr qsizetype kFewestHeld = 32 * 1024;
    qsizetype dropAt = std::max(kFewestHeld, 2 * out.network.size());
    forEachListLine(text, [&](QStringView raw) {
        parseLineInto(raw.trimmed().toString(), next, out, true);
        if (out.network.size() >= dropAt) {
            out.droppedNetworkRules += DnrCompiler::dropUnkept(out.network);
            dropAt = std::max(kFewestHeld, 2 * out.network.size());
        }
    });
    out.droppedNetworkRules += DnrCompiler::dropUnkept(out.network);
    out.network.squeeze();
    return next - 1;
}

QStringList splitListLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            lines.append(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

IndexedFilters indexFilters(ParsedFilters parsed, bool keepCosmeticRules)
{
    IndexedFilters out;
    out.parsed = std::move(parsed);
    out.parsed.blockedHosts.squeeze();
    if (keepCosmeticRules) {
        out.index = buildCosmeticIndex(out.parsed.cosmetic, out.parsed.plainHiding);
    } else {
        out.index = buildCosmeticIndex(std::exchange(out.parsed.cosmetic, {}), std::exchange(out.parsed.plainHiding, {}));
    }
    // The hiding rules dropped at the sites' caps are counted with those kept, as the request
    // rules past theirs are.
    out.index.ruleCount += int(out.parsed.droppedCosmeticRules);
    // Made into sets here, on the rebuild's worker, and the lists freed here too rather than when
    // the UI thread lets the result go.
    const QStringList generic = std::exchange(out.parsed.genericHideHosts, {});
    const QStringList all = std::exchange(out.parsed.elemHideHosts, {});
    out.index.genericHideHosts = QSet<QString>(generic.cbegin(), generic.cend());
    out.index.elemHideHosts = QSet<QString>(all.cbegin(), all.cend());
    return out;
}

IndexedFilters parseFilterTextsIndexed(const QStringList &texts)
{
    ParsedFilters parsed;
    int number = 0;
    for (const QString &text : texts)
        number = parseListText(text, number, parsed, false);
    return indexFilters(std::move(parsed), true);
}

} // namespace corvane::filtering
