#pragma once

#include "filtering/dnrrule.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace corvane::filtering {

// One element-hiding rule of a filter list.
struct CosmeticRule {
    QStringList domains;         // normalised; empty: every site
    QStringList excludedDomains; // normalised, written with "~"
    QString selector;            // trimmed, never empty
    bool isException = false;    // "#@#"
};

// What parsing one or more list texts gives: network rules and cosmetic rules, each in line order.
struct ParsedFilters {
    QList<DnrRule> network;
    // Block rules that name a host and nothing else ("||host^" with no options), when the parse
    // was asked to hold them so: each host alone (lower case), one per line, rather than a rule of
    // its own. They still take their place in the rules' numbering, and the request hook blocks
    // them and their subdomains as it would the rules (DnrCompiler takes them as extraHosts).
    QString blockedHosts;
    qsizetype blockedHostCount = 0;
    // Network rules that no build of the request rules could keep (ranked past the caps), counted
    // by the same parse rather than held (DnrCompiler::dropUnkept).
    qsizetype droppedNetworkRules = 0;
    // Element hiding by a selector alone ("##selector": no domains, no exception), held so by the
    // same parse: the selectors alone, in line order, rather than rules.
    QStringList plainHiding;
    QList<CosmeticRule> cosmetic;
    // A rule is held to the sites it names (the sites before "##", or a request rule's "domain="
    // list, its "~" exclusions with them): one naming more than kMaxSitesPerHidingRule, or more
    // than the kMaxHidingSites all the lists' rules of its kind may name together leave, is dropped
    // whole before its sites are read, and only counted. Ordinary lists name a few hundred sites in
    // a rule at most. Hiding rules and request rules each have their own kMaxHidingSites.
    static constexpr qsizetype kMaxSitesPerHidingRule = 5000;
    static constexpr qsizetype kMaxHidingSites = 300000;
    // The most sites the next rule may name when its kind's rules name `named` already.
    static constexpr qsizetype sitesLeftAfter(qsizetype named)
    {
        return std::min(kMaxSitesPerHidingRule, std::max<qsizetype>(0, kMaxHidingSites - named));
    }
    qsizetype hidingSites = 0;
    // The sites the request rules' "domain=" lists name (a rule dropped past the caps is counted
    // in droppedNetworkRules).
    qsizetype requestSites = 0;
    qsizetype droppedCosmeticRules = 0;
    // The hosts (normalised) of "@@||host^$generichide" and "$elemhide" exceptions (or their
    // "domain=" lists): their pages get no generic hiding, or no hiding at all. They are held to the
    // same caps as the hiding rules' sites and counted in hidingSites with them.
    QStringList genericHideHosts;
    QStringList elemHideHosts;
};

// The cosmetic rules sorted for per-host answers, built once per rebuild.
struct CosmeticIndex {
    // Generic hiding selectors (no domains, no exclusions) minus the generic exceptions, in order.
    QStringList genericSelectors;
    // Those selectors by the name an element must carry for them to match (cosmeticKeyOf): the
    // index into genericSelectors of the first selector of a name, and for each selector the index
    // of the next of the same name (-1 after the last); the few that no name finds are listed apart.
    QHash<QString, int> genericByKey;
    QList<int> genericSameKey;
    QList<int> genericUnkeyed;
    QList<CosmeticRule> genericWithExclusions;
    QList<CosmeticRule> genericExceptionsWithExclusions;
    // Rules with domains, each under every one of its domains (indexes into domainRuleList).
    QHash<QString, QList<int>> domainRules;
    QList<CosmeticRule> domainRuleList;
    int ruleCount = 0;
    // The hosts of the "generichide" and "elemhide" exceptions, by name: a page's host and each
    // host it is under are looked up, so a page's answer costs its host's labels, not the lists'.
    QSet<QString> genericHideHosts;
    QSet<QString> elemHideHosts;
};

// The result of a rebuild's worker: the parsed rules and their cosmetic index.
struct IndexedFilters {
    ParsedFilters parsed;
    CosmeticIndex index;
};

// The name an element must carry for the selector to match it, read from the selector's last
// compound: ".name" for a class, "#name" for an id, else its tag name in lower case; empty when
// the compound names none of them (or the selector is a list, or has escapes).
QString cosmeticKeyOf(QStringView selector);

// Sorts the rules into an index (runs on the rebuild's worker); plainHiding are the selectors of
// rules "##selector" held apart (ParsedFilters::plainHiding), taken after the rules.
CosmeticIndex buildCosmeticIndex(const QList<CosmeticRule> &rules, const QStringList &plainHiding = {});
// The same, the selectors let go of as soon as they are taken in.
CosmeticIndex buildCosmeticIndex(const QList<CosmeticRule> &rules, QStringList &&plainHiding);

// Splits each text into lines and parses them in order, ids running on across texts, then indexes
// the cosmetic rules. Pure: every rule comes back as a rule.
IndexedFilters parseFilterTextsIndexed(const QStringList &texts);

// Indexes the cosmetic rules of what was parsed. keepCosmeticRules false drops them once indexed
// (the index is what answers), so that a list's rules are not held twice.
IndexedFilters indexFilters(ParsedFilters parsed, bool keepCosmeticRules);

// Parses the lines of one list text (LF, CR LF or CR) into `out`, numbering its network rules from
// startingNumber + 1 on, without a copy of the text's lines; answers the last number used.
// compact: host-only block rules go to out.blockedHosts, plain hiding to out.plainHiding, and the
// network rules no build can keep are let go while the text is read (out.droppedNetworkRules).
int parseListText(QStringView text, int startingNumber, ParsedFilters &out, bool compact);

// The lines of a text at LF, CR LF or CR (as splitListLines gives them), each as a view.
template <typename F>
void forEachListLine(QStringView text, F &&take)
{
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            take(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        take(text.mid(start));
}

// Splits at LF, CR LF or CR.
QStringList splitListLines(const QString &text);

} // namespace corvane::filtering
