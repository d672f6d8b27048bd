#pragma once

#include "filtering/dnrrule.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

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
    QList<CosmeticRule> cosmetic;
    // The hosts (normalised) of "@@||host^$generichide" and "$elemhide" exceptions (or their
    // "domain=" lists): their pages get no generic hiding, or no hiding at all.
    QStringList genericHideHosts;
    QStringList elemHideHosts;
};

// The cosmetic rules sorted for per-host answers, built once per rebuild.
struct CosmeticIndex {
    // Generic hiding selectors (no domains, no exclusions) minus the generic exceptions, in order.
    QStringList genericSelectors;
    // Those selectors by the name an element must carry for them to match (cosmeticKeyOf), as
    // indexes into genericSelectors; the few that no name finds are listed apart.
    QHash<QString, QList<int>> genericByKey;
    QList<int> genericUnkeyed;
    QList<CosmeticRule> genericWithExclusions;
    QList<CosmeticRule> genericExceptionsWithExclusions;
    // Rules with domains, each under every one of its domains (indexes into domainRuleList).
    QHash<QString, QList<int>> domainRules;
    QList<CosmeticRule> domainRuleList;
    QString genericCss;
    int ruleCount = 0;
    QStringList genericHideHosts;
    QStringList elemHideHosts;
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

// Sorts the rules into an index (runs on the rebuild's worker).
CosmeticIndex buildCosmeticIndex(const QList<CosmeticRule> &rules);

// Splits each text into lines and parses them in order, ids running on across texts, then indexes
// the cosmetic rules. Pure: the rebuild runs it on a worker with copies of the texts.
IndexedFilters parseFilterTextsIndexed(const QStringList &texts);

// Splits at LF, CR LF or CR.
QStringList splitListLines(const QString &text);

} // namespace corvane::filtering
