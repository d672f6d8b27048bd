#pragma once

#include "filtering/filterlists.h"

#include <QString>
#include <QStringList>

namespace corvane::filteringtest {

// Lines of a list read by the rebuild's reader with every rule kept as a rule (no host or selector
// held apart, none let go past the caps), network rules numbered from startingNumber + 1 on: what
// the lists' rules say, to hold the compact reading and the matchers against.
inline filtering::ParsedFilters rulesOf(const QStringList &lines, int startingNumber = 0)
{
    filtering::ParsedFilters parsed;
    (void)filtering::parseListText(lines.join(QLatin1Char('\n')), startingNumber, parsed, false);
    return parsed;
}

} // namespace corvane::filteringtest
