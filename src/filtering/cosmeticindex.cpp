// Element hiding: the index of a rebuild and the per-host style sheet answers.
#include "filtering/adfilterservice.h"

#include "settings/orderedjson.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace corvane::filtering {

namespace {

// An insertion-ordered set of selectors.
class SelectorSet {
public:
    void add(const QString &selector)
    {
        if (!m_seen.contains(selector)) {
            m_seen.insert(selector);
            m_order.append(selector);
        }
    }
    void removeAll(const QSet<QString> &gone)
    {
        if (gone.isEmpty())
            return;
        m_order.removeIf([&](const QString &s) { return gone.contains(s); });
        // Forgotten here as well, or a selector taken out could not be added again.
        for (const QString &s : gone)
            m_seen.remove(s);
    }
    bool isEmpty() const { return m_order.isEmpty(); }
    const QStringList &list() const { return m_order; }
    // The selectors in order; the set is left empty.
    QStringList take()
    {
        m_seen = {};
        return std::exchange(m_order, {});
    }

private:
    QSet<QString> m_seen;
    QStringList m_order;
};

bool isNameChar(QChar c)
{
    // CSS names may hold non-ASCII characters without an escape, hence everything from 0x80 up.
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_' || u >= 0x80;
}

// Adds to a cache that drops its oldest entry first; a key already held keeps its value and its
// place. The order list must name exactly the map's keys, and bound must be at least 1, or the
// loop would take from an empty list.
template <typename Map, typename Order, typename Value>
void putBounded(Map &map, Order &order, const QString &key, const Value &value, int bound)
{
    if (map.contains(key))
        return;
    while (order.size() >= bound)
        map.remove(order.takeFirst());
    map.insert(key, value);
    order.append(key);
}

// Where the last compound of the selector starts: past the last combinator outside brackets,
// parentheses and quotes. -1 when the selector has no key (an escape, a list, or an open bracket,
// parenthesis or quote).
qsizetype lastCompoundStart(QStringView selector)
{
    int brackets = 0;
    int parens = 0;
    QChar quote;
    qsizetype start = 0;
    const qsizetype n = selector.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = selector.at(i);
        // Tested before the quote state, so an escape inside a quoted value also leaves the
        // selector without a key.
        if (c == QLatin1Char('\\'))
            return -1;
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        switch (c.unicode()) {
        case '"':
        case '\'':
            quote = c;
            break;
        case '[':
            ++brackets;
            break;
        case ']':
            --brackets;
            break;
        case '(':
            ++parens;
            break;
        case ')':
            --parens;
            break;
        // A comma at the top level means several subjects, which one key cannot stand for; one
        // inside ":is(a, b)" does no harm.
        case ',':
            if (brackets == 0 && parens == 0)
                return -1;
            break;
        case ' ':
        case '\t':
        case '\n':
        case '>':
        case '+':
        case '~':
            // Each combinator moves the start on, so for "div > .ad" it goes 4, 5, 6 and ends at
            // the ".". A combinator inside ":not(a > b)" leaves it alone.
            if (brackets == 0 && parens == 0)
                start = i + 1;
            break;
        default:
            break;
        }
    }
    if (!quote.isNull() || brackets != 0 || parens != 0)
        return -1;
    return start;
}

// The first class or id of the compound that starts at `start` (not one inside ":not(...)" or an
// attribute's value), or none.
QString compoundClassOrId(QStringView selector, qsizetype start)
{
    // Counting may begin at zero because lastCompoundStart only returns a place outside brackets,
    // parentheses and quotes.
    int brackets = 0;
    int parens = 0;
    QChar quote;
    const qsizetype n = selector.size();
    for (qsizetype i = start; i < n; ++i) {
        const QChar c = selector.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            quote = c;
        else if (c == QLatin1Char('['))
            ++brackets;
        else if (c == QLatin1Char(']'))
            --brackets;
        else if (c == QLatin1Char('('))
            ++parens;
        else if (c == QLatin1Char(')'))
            --parens;
        else if (brackets == 0 && parens == 0 && (c == QLatin1Char('.') || c == QLatin1Char('#'))) {
            qsizetype end = i + 1;
            while (end < n && isNameChar(selector.at(end)))
                ++end;
            // The leading "." or "#" stays in the key, which keeps classes, ids and tag names
            // apart in one map. A mark with no name after it is passed over and the search goes
            // on.
            if (end > i + 1)
                return selector.mid(i, end - i).toString();
        }
    }
    return {};
}

} // namespace

// Gives the one name an element must carry to match the selector: "div > p.ad" gives ".ad",
// "DIV[title]" gives "div", and "[href]" or "*" gives an empty key. One name is enough, since a
// matching element has every class and id of the last compound; naming the first of them keeps the
// selector under a single key.
QString cosmeticKeyOf(QStringView selector)
{
    const qsizetype start = lastCompoundStart(selector);
    if (start < 0)
        return {};
    const QString classOrId = compoundClassOrId(selector, start);
    if (!classOrId.isEmpty())
        return classOrId;
    // Else the compound's tag name.
    const qsizetype n = selector.size();
    qsizetype end = start;
    while (end < n && isNameChar(selector.at(end)))
        ++end;
    if (end == start || !selector.at(start).isLetter())
        return {};
    // Tag names are lowered so that "DIV" and "div" share a key; classes and ids above keep their
    // case.
    return selector.mid(start, end - start).toString().toLower();
}

CosmeticIndex buildCosmeticIndex(const QList<CosmeticRule> &rules, const QStringList &plainHiding)
{
    return buildCosmeticIndex(rules, QStringList(plainHiding));
}

CosmeticIndex buildCosmeticIndex(const QList<CosmeticRule> &rules, QStringList &&plainHidingTaken)
{
    // Taken, and let go of once the set holds its selectors.
    QStringList plainHiding = std::move(plainHidingTaken);
    CosmeticIndex index;
    // Counted before the list is emptied, with exceptions and duplicates included. The style sheet
    // look-ups read it only to learn whether there are rules at all.
    index.ruleCount = int(rules.size() + plainHiding.size());
    SelectorSet hiding;
    QSet<QString> exceptions;
    for (const CosmeticRule &rule : rules) {
        if (!rule.domains.isEmpty()) {
            // The domain map holds positions in domainRuleList, so a rule naming many domains is
            // stored once.
            const int at = int(index.domainRuleList.size());
            index.domainRuleList.append(rule);
            for (const QString &domain : rule.domains) {
                QList<int> &list = index.domainRules[domain];
                // Positions only grow, so a look at the last one is enough to keep a rule that
                // names the same domain twice from being listed twice.
                if (list.isEmpty() || list.last() != at)
                    list.append(at);
            }
        } else if (rule.isException) {
            // An exception that holds on every host can be settled now by dropping its selector
            // below. One with excluded domains depends on the host and is kept for the look-ups.
            if (!rule.excludedDomains.isEmpty())
                index.genericExceptionsWithExclusions.append(rule);
            else
                exceptions.insert(rule.selector);
        } else if (!rule.excludedDomains.isEmpty()) {
            index.genericWithExclusions.append(rule);
        } else {
            hiding.add(rule.selector);
        }
    }
    for (const QString &selector : std::as_const(plainHiding))
        hiding.add(selector);
    plainHiding = {};
    // Done after both sources are in, so an exception takes out its selector whichever source it
    // came from and wherever it stood among the rules.
    hiding.removeAll(exceptions);
    index.genericSelectors = hiding.take();
    // -1 ends a chain, and look-ups walk a chain until they meet it.
    index.genericSameKey.fill(-1, index.genericSelectors.size());
    // From the last selector back, so that each name ends up with its first selector and every
    // selector points on to the next of its name.
    for (int at = int(index.genericSelectors.size()) - 1; at >= 0; --at) {
        const QString &selector = index.genericSelectors.at(at);
        QString key = cosmeticKeyOf(selector);
        if (key.isEmpty()) {
            index.genericUnkeyed.append(at);
            continue;
        }
        // A selector that is its own key (".ad", "#banner") shares its text with the key.
        if (key == selector)
            key = selector;
        // With ".ad", "#x", "div.ad" at 0, 1, 2, the walk first files ".ad" at 2. On reaching 0 it
        // links 0 to 2 and files ".ad" at 0, so the chain reads 0, 2, -1.
        const auto it = index.genericByKey.find(key);
        if (it == index.genericByKey.end()) {
            index.genericByKey.insert(key, at);
        } else {
            index.genericSameKey[at] = *it;
            *it = at;
        }
    }
    // Gathered from the back, so turned round to stand in list order again.
    std::reverse(index.genericUnkeyed.begin(), index.genericUnkeyed.end());
    return index;
}

// One rule per selector: the engine drops a whole rule for one selector it does not know (Chromium
// 102 has no ":has()"), so each selector stands on its own and only a bad one is lost.
QString AdFilterService::cssBlock(const QStringList &selectors)
{
    static const QString tail = QStringLiteral(" { display: none !important; }");
    QString out;
    qsizetype size = 0;
    // The extra 1 is the line break between rules; the sum covers the whole text, so the appends
    // below need not grow the buffer.
    for (const QString &s : selectors)
        size += s.size() + tail.size() + 1;
    out.reserve(size);
    for (qsizetype i = 0; i < selectors.size(); ++i) {
        if (i > 0)
            out += QLatin1Char('\n');
        out += selectors.at(i);
        out += tail;
    }
    return out;
}

// A domain covers itself and its subdomains: "example.com" covers "ads.example.com" but not
// "badexample.com", as the character before the match must be a dot. Exclusions are asked first
// and win over any domain the rule names. A rule without domains applies wherever it is not
// excluded.
bool AdFilterService::domainApplies(const CosmeticRule &rule, const QString &host)
{
    auto covers = [&host](const QString &domain) {
        return host == domain
               || (host.size() > domain.size() && host.endsWith(domain) && host.at(host.size() - domain.size() - 1) == QLatin1Char('.'));
    };
    for (const QString &excluded : rule.excludedDomains) {
        if (covers(excluded))
            return false;
    }
    if (rule.domains.isEmpty())
        return true;
    for (const QString &domain : rule.domains) {
        if (covers(domain))
            return true;
    }
    return false;
}

// Looks up the host and then each parent, so "a.b.c" asks for "a.b.c", "b.c" and "c", and rules of
// the closest name come first. The result still holds exceptions and rules that exclude this host,
// so callers must check isException and domainApplies for each.
QList<int> AdFilterService::domainRulesFor(const QString &host) const
{
    QList<int> out;
    if (m_index.domainRules.isEmpty() || host.isEmpty())
        return out;
    // A rule naming both "example.com" and "shop.example.com" is met twice on the way up from the
    // shop host but returned once.
    QSet<int> seen;
    QStringView rest(host);
    while (true) {
        const auto it = m_index.domainRules.constFind(rest.toString());
        if (it != m_index.domainRules.constEnd()) {
            for (int at : *it) {
                if (!seen.contains(at)) {
                    seen.insert(at);
                    out.append(at);
                }
            }
        }
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        if (dot < 0)
            break;
        rest = rest.mid(dot + 1);
    }
    return out;
}

// All three caches are worked out from the index, so they must go with it or hosts would keep
// answers from the old rules. Each map is cleared together with its order list, as putBounded
// relies on the two matching.
void AdFilterService::applyCosmeticIndex(const CosmeticIndex &index)
{
    m_index = index;
    m_cssCache.clear();
    m_cssCacheOrder.clear();
    m_cssJsonCache.clear();
    m_cssJsonCacheOrder.clear();
    m_hostCosmetics.clear();
    m_hostCosmeticsOrder.clear();
}

// Builds the full sheet for a host, generic selectors included. The selectors are merged and
// filtered anew only where the host has rules of its own, is excluded from a generic rule or has a
// generic exception; otherwise the generic selectors serve as they are.
QString AdFilterService::cosmeticCssFor(const QString &rawHost)
{
    if (m_index.ruleCount == 0)
        return {};
    const QString host = normHost(rawHost);
    if (const auto it = m_cssCache.constFind(host); it != m_cssCache.constEnd())
        return *it;

    const QList<int> domainRules = domainRulesFor(host);
    bool excludedHere = false;
    for (const CosmeticRule &rule : std::as_const(m_index.genericWithExclusions)) {
        // These rules name no domains, so domainApplies can only fail here because the host is
        // excluded.
        if (!domainApplies(rule, host)) {
            excludedHere = true;
            break;
        }
    }
    bool exceptionHere = false;
    // An exclusion already leads to the full merge, so there is no need to look for an exception
    // as well.
    if (!excludedHere) {
        for (const CosmeticRule &rule : std::as_const(m_index.genericExceptionsWithExclusions)) {
            if (domainApplies(rule, host)) {
                exceptionHere = true;
                break;
            }
        }
    }

    QString answer;
    if (!domainRules.isEmpty() || excludedHere || exceptionHere) {
        QSet<QString> exceptions;
        for (int at : domainRules) {
            const CosmeticRule &rule = m_index.domainRuleList.at(at);
            if (rule.isException && domainApplies(rule, host))
                exceptions.insert(rule.selector);
        }
        for (const CosmeticRule &rule : std::as_const(m_index.genericExceptionsWithExclusions)) {
            if (domainApplies(rule, host))
                exceptions.insert(rule.selector);
        }
        SelectorSet hidden;
        for (const QString &s : std::as_const(m_index.genericSelectors))
            hidden.add(s);
        for (const CosmeticRule &rule : std::as_const(m_index.genericWithExclusions)) {
            if (domainApplies(rule, host))
                hidden.add(rule.selector);
        }
        for (int at : domainRules) {
            const CosmeticRule &rule = m_index.domainRuleList.at(at);
            if (!rule.isException && domainApplies(rule, host))
                hidden.add(rule.selector);
        }
        // Exceptions come off last, so they beat a selector whether a generic rule or a domain
        // rule added it.
        hidden.removeAll(exceptions);
        if (!hidden.isEmpty())
            answer = cssBlock(hidden.list());
    } else if (!m_index.genericWithExclusions.isEmpty()) {
        // No rule excludes this host and no exception touches it, so the rules go in unchecked;
        // the set still drops selectors that are also in the generic list.
        SelectorSet hidden;
        for (const QString &s : std::as_const(m_index.genericSelectors))
            hidden.add(s);
        for (const CosmeticRule &rule : std::as_const(m_index.genericWithExclusions))
            hidden.add(rule.selector);
        answer = cssBlock(hidden.list());
    } else {
        answer = m_index.genericSelectors.isEmpty() ? QString() : cssBlock(m_index.genericSelectors);
    }
    // An empty answer is stored too, so a host with nothing to hide is not worked out again.
    putBounded(m_cssCache, m_cssCacheOrder, host, answer, kCssCacheSize);
    return answer;
}

QString AdFilterService::cosmeticCssJsonFor(const QString &rawHost)
{
    const QString host = normHost(rawHost);
    if (const auto it = m_cssJsonCache.constFind(host); it != m_cssJsonCache.constEnd())
        return *it;
    const QString css = cosmeticCssFor(host);
    // Not stored here: cosmeticCssFor already remembers the empty sheet.
    if (css.isEmpty())
        return {};
    const QString json = QString::fromUtf8(settings::encodeJsonValue(css));
    putBounded(m_cssJsonCache, m_cssJsonCacheOrder, host, json, kCssCacheSize);
    return json;
}

// Works out what a host needs before its elements are known: its own rules, and the generic
// selectors that have no key. Keyed generic selectors are left to cosmeticSelectorsFor, which
// reads generic and exceptions from this answer. The host must already be normalised, as it is the
// cache key.
AdFilterService::HostCosmetics AdFilterService::hostCosmetics(const QString &host)
{
    if (const auto it = m_hostCosmetics.constFind(host); it != m_hostCosmetics.constEnd())
        return *it;
    HostCosmetics answer;
    // The host itself and every host it is under ("a.b.c": "b.c", "c"), each one look-up.
    auto named = [&host](const QSet<QString> &hosts) {
        if (hosts.isEmpty())
            return false;
        for (qsizetype at = 0; at <= host.size(); ++at) {
            if ((at == 0 || host.at(at - 1) == QLatin1Char('.')) && hosts.contains(host.mid(at)))
                return true;
        }
        return false;
    };
    // Such a host gets no hiding at all: css stays empty, and generic being false makes
    // cosmeticSelectorsFor answer nothing.
    if (named(m_index.elemHideHosts)) {
        answer.generic = false;
        putBounded(m_hostCosmetics, m_hostCosmeticsOrder, host, answer, kCssCacheSize);
        return answer;
    }
    // Here only the generic selectors are dropped; rules that name the host's domain still go into
    // css below.
    answer.generic = !named(m_index.genericHideHosts);
    const QList<int> domainRules = domainRulesFor(host);
    for (int at : domainRules) {
        const CosmeticRule &rule = m_index.domainRuleList.at(at);
        if (rule.isException && domainApplies(rule, host))
            answer.exceptions.insert(rule.selector);
    }
    for (const CosmeticRule &rule : std::as_const(m_index.genericExceptionsWithExclusions)) {
        if (domainApplies(rule, host))
            answer.exceptions.insert(rule.selector);
    }
    SelectorSet hidden;
    if (answer.generic) {
        for (int at : std::as_const(m_index.genericUnkeyed))
            hidden.add(m_index.genericSelectors.at(at));
        // Rules with excluded domains are not in the key map, so they must be sent here whether or
        // not their selector would have a key.
        for (const CosmeticRule &rule : std::as_const(m_index.genericWithExclusions)) {
            if (domainApplies(rule, host))
                hidden.add(rule.selector);
        }
    }
    for (int at : domainRules) {
        const CosmeticRule &rule = m_index.domainRuleList.at(at);
        if (!rule.isException && domainApplies(rule, host))
            hidden.add(rule.selector);
    }
    hidden.removeAll(answer.exceptions);
    if (!hidden.isEmpty())
        answer.css = cssBlock(hidden.list());
    putBounded(m_hostCosmetics, m_hostCosmeticsOrder, host, answer, kCssCacheSize);
    return answer;
}

QString AdFilterService::cosmeticHostCssFor(const QString &rawHost)
{
    if (m_index.ruleCount == 0)
        return {};
    return hostCosmetics(normHost(rawHost)).css;
}

// Answers with the keyed generic selectors for names found on a page. Keys must be written as
// cosmeticKeyOf makes them (".ad", "#banner", "div"); "DIV" finds nothing. The order follows keys,
// then the list order within one key.
QStringList AdFilterService::cosmeticSelectorsFor(const QString &rawHost, const QStringList &keys)
{
    QStringList out;
    if (m_index.genericByKey.isEmpty())
        return out;
    const HostCosmetics host = hostCosmetics(normHost(rawHost));
    if (!host.generic)
        return out;
    // A selector stands in one chain only, so this matters when keys repeats a name.
    QSet<int> seen;
    for (const QString &key : keys) {
        const auto it = m_index.genericByKey.constFind(key);
        if (it == m_index.genericByKey.constEnd())
            continue;
        for (int at = *it; at >= 0; at = m_index.genericSameKey.at(at)) {
            if (seen.contains(at))
                continue;
            seen.insert(at);
            const QString &selector = m_index.genericSelectors.at(at);
            // The chains are the same for all hosts, so this host's exceptions have to be taken
            // out here.
            if (!host.exceptions.contains(selector))
                out.append(selector);
        }
    }
    return out;
}

} // namespace corvane::filtering
