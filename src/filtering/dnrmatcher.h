#pragma once

#include "filtering/boundedregex.h"
#include "filtering/dnrcompiler.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QUrl>

#include <atomic>
#include <memory>

namespace corvane::filtering {

// The page rules as the request interceptor consults them: the same allow list, block list and host
// set, the same exemptions and the same answers as the page script's matcher, so an address is
// blocked whichever way the page asks for it (its own HTML, a script, an element added later).
class DnrMatcher {
public:
    enum class Verdict { Allow,
                         BlockedByHost,
                         BlockedByRule };

    explicit DnrMatcher(std::shared_ptr<const CompiledDnr> compiled);

    // url: absolute address; type: a resource type of the rule form; pageHost: the page's host.
    Verdict match(const QUrl &url, const QString &type, const QString &method, const QString &pageHost) const;
    bool isEmpty() const
    {
        return m_hostSet.isEmpty() && (!m_listHosts || m_listHosts->isEmpty()) && m_block.size == 0 && m_allow.size == 0;
    }
    const CompiledDnr &compiled() const { return *m_compiled; }
    // Expression matches that ran out of their steps (BoundedRegex) and so counted as no match.
    qint64 stoppedMatches() const { return m_stoppedMatches.load(std::memory_order_relaxed); }

private:
    struct Record {
        const CompiledRule *rule;
        BoundedRegex re;
    };
    struct Index {
        QHash<QString, QList<int>> words;
        QHash<QString, QList<int>> grams;
        QList<int> rest;
        QList<Record> records;
        int size = 0;
    };
    static Index buildIndex(const QList<CompiledRule> &rules, bool isAllow);
    bool matches(const Index &index, const QString &url, const QString &type, const QString &method,
                 const QString &pageHost) const;

    std::shared_ptr<const CompiledDnr> m_compiled;
    Index m_block;
    Index m_allow;
    // The hosts of the rules; the filter lists' hosts are looked up where they were made.
    QSet<QString> m_hostSet;
    const HostLookup *m_listHosts = nullptr;
    mutable std::atomic<qint64> m_stoppedMatches{0};
};

// Whether a page host takes the video site's own exemptions, and whether it is a challenge page.
bool isVideoSiteHost(const QString &host);
bool isChallengeUrl(const QUrl &url);

} // namespace corvane::filtering
