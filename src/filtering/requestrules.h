#pragma once

#include "filtering/dnrmatcher.h"
#include "filtering/dnrrule.h"
#include "filtering/hostlookup.h"
#include "filtering/userscript.h"

#include <QList>

#include <array>
#include <memory>

namespace corvane::filtering {

// The request hook's rules of one profile made whole: the emulated entries' rules and the filter
// lists' rules compiled, ranked and capped together and indexed for matching, with what they were
// made from. Made on a worker and never changed after, so the hook only matches with them.
struct RequestRules {
    // What they are made from. The lists are implicitly shared: the copies held here keep the
    // data the service and the entries' store hold, so any change to those is new data.
    struct Inputs {
        QList<UserScript> entries;
        QList<DnrRule> rules;
        std::shared_ptr<const HostLookup> hosts;
        // The entries' revision when they were read (AdFilterService::requestEntriesRevision).
        quint64 entriesRevision = 0;
    };

    Inputs inputs;
    std::shared_ptr<const CompiledDnr> compiled;
    std::shared_ptr<const DnrMatcher> matcher;

    // Whether these were made from the very rules given (not a copy of equal content: the same
    // data), so they give the verdicts a build of those rules would.
    bool madeFrom(const QList<UserScript> &entries, const QList<DnrRule> &rules, const HostLookup *hosts) const;
    // Whether these were made from the entries at the revision and from the very rules given: what
    // a request asks, so that no request copies or compares the entries.
    bool madeAt(quint64 entriesRevision, const QList<DnrRule> &rules, const HostLookup *hosts) const;
    // Compiles and indexes (the work of a worker).
    static std::shared_ptr<const RequestRules> make(Inputs inputs);
};

// The two profiles' rules (ordinary pages, private pages).
using RequestRuleSet = std::array<std::shared_ptr<const RequestRules>, 2>;

} // namespace corvane::filtering
