/*
 * Compiles one profile's request rules and tells whether a finished set still fits its inputs.
 * madeFrom compares the entries one by one, while madeAt trusts their revision number; both
 * compare rule lists by shared data, not content.
 */
#include "filtering/requestrules.h"

namespace corvane::filtering {

namespace {

template <typename T>
bool sameData(const QList<T> &a, const QList<T> &b)
{
    // The held copy keeps its data alive, so an equal address means the same unchanged list. Empty
    // lists need no shared data to count as the same.
    return a.size() == b.size() && (a.isEmpty() || a.constData() == b.constData());
}

} // namespace

bool RequestRules::madeFrom(const QList<UserScript> &entries, const QList<DnrRule> &rules, const HostLookup *hosts) const
{
    if (inputs.hosts.get() != hosts || !sameData(inputs.rules, rules) || inputs.entries.size() != entries.size())
        return false;
    // The build reads an entry's switch and its rules alone.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const UserScript &made = inputs.entries.at(i);
        const UserScript &asked = entries.at(i);
        if (made.enabled != asked.enabled || !sameData(made.dnrRules, asked.dnrRules))
            return false;
    }
    return true;
}

bool RequestRules::madeAt(quint64 entriesRevision, const QList<DnrRule> &rules, const HostLookup *hosts) const
{
    return inputs.entriesRevision == entriesRevision && inputs.hosts.get() == hosts && sameData(inputs.rules, rules);
}

std::shared_ptr<const RequestRules> RequestRules::make(Inputs inputs)
{
    auto made = std::make_shared<RequestRules>();
    made->compiled = DnrCompiler::build(inputs.entries, inputs.rules, inputs.hosts);
    made->matcher = std::make_shared<const DnrMatcher>(made->compiled);
    // Moved last, because the build above still reads the inputs.
    made->inputs = std::move(inputs);
    return made;
}

} // namespace corvane::filtering
