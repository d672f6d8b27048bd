#pragma once

#include "filtering/dnrcompiler.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QUrl>

#include <memory>

namespace corvane::filtering {

// The page rules as the request interceptor consults them: the same allow list, block list and host
// set, the same exemptions and the same answers as the page script's matcher, so an address is
// blocked whichever way the page asks for it (its own HTML, a script, an element added later).
class DnrMatcher {
public:
    enum class Verdict { Allow, BlockedByHost, BlockedByRule };

    explicit DnrMatcher(std::shared_ptr<const CompiledDnr> compiled);

    // url: absolute address; type: a resource type of the rule form; pageHost: the page's host.
    Verdict match(const QUrl &url, const QString &type, const QString &method, const QString &pageHost) const;
    bool isEmpty() const { return m_hostSet.isEmpty() && m_block.size == 0 && m_allow.size == 0; }
    const CompiledDnr &compiled() const { return *m_compiled; }

private:
    struct Record {
        const CompiledRule *rule;
        QRegularExpression re;
    };
    struct Index {
        QHash<QString, QList<int>> words;
        QHash<QString, QList<int>> grams;
        QList<int> rest;
        QList<Record> records;
        int size = 0;
    };
    static Index buildIndex(const QList<CompiledRule> &rules, bool isAllow);
    static bool matches(const Index &index, const QString &url, const QString &type, const QString &method,
                        const QString &pageHost);

    std::shared_ptr<const CompiledDnr> m_compiled;
    Index m_block;
    Index m_allow;
    QSet<QString> m_hostSet;
};

// Whether a page host takes the video site's own exemptions, and whether it is a challenge page.
bool isVideoSiteHost(const QString &host);
bool isChallengeUrl(const QUrl &url);

} // namespace corvane::filtering
