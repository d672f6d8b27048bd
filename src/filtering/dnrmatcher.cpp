/*
 * Decides for each request whether it goes through, is blocked by its host or is blocked by a
 * rule. Construction sorts the compiled rules into two indexes, keyed where possible by a word or
 * three-letter piece that a matching address must contain, so a request skips the keyed rules
 * whose key its address lacks. A request then meets the exemptions, the allow rules, the host
 * look-up and the block rules in that order, and the first that applies ends the check. The
 * indexes do not change after construction; matching writes nothing to the matcher but an atomic
 * count of stopped matches.
 */
#include "filtering/dnrmatcher.h"

#include "filtering/buildcounter.h"
#include "filtering/hostform.h"

#include <QElapsedTimer>
#include <QVarLengthArray>

#include <algorithm>
#include <optional>

namespace corvane::filtering {

namespace {

// True for the entry itself and for names under it. The size test keeps the index from falling
// below zero, and the dot test refuses a mere shared ending: against "youtube.com",
// "m.youtube.com" has its dot at 13 - 11 - 1 = 1 and passes, while "notyoutube.com" has a "t" at 2
// and fails. Both sides must already be in the same letter case.
bool covers(const QString &host, const QString &entry)
{
    return host == entry
           || (host.size() > entry.size() && host.endsWith(entry) && host.at(host.size() - entry.size() - 1) == QLatin1Char('.'));
}

const QStringList &controlAddresses()
{
    static const QStringList addresses = {
        QStringLiteral("https://example.com/"),
        QStringLiteral("https://www.google.com/"),
        QStringLiteral("https://m.youtube.com/"),
        QStringLiteral("https://en.wikipedia.org/"),
        QStringLiteral("https://example.com/assets/css/main.min.css"),
        QStringLiteral("https://example.com/static/js/app.bundle.js"),
        QStringLiteral("https://example.com/images/logo.png"),
        QStringLiteral("https://example.com/lib/fonts/font.woff2"),
        QStringLiteral("https://cdn.example.com/code/player/index.html"),
    };
    return addresses;
}

// Asked only for requests made by a page of the video site. False blocks nothing by itself: the
// request loses this exemption and goes on to the allow rules, the hosts and the block rules in
// match.
bool videoSiteAllows(const QUrl &url)
{
    const QString host = url.host().toLower();
    const QString path = url.path(QUrl::FullyEncoded).toLower();
    const QString query = url.query(QUrl::FullyEncoded).toLower();
    if (covers(host, QStringLiteral("youtube.com")) || covers(host, QStringLiteral("youtube-nocookie.com"))) {
        static const QStringList ads = {QStringLiteral("/pagead/"), QStringLiteral("/api/stats/ads"),
                                        QStringLiteral("/api/stats/qoe"), QStringLiteral("/api/stats/atr"),
                                        QStringLiteral("/ptracking"), QStringLiteral("/pcs/activeview"),
                                        QStringLiteral("/error_204")};
        for (const QString &prefix : ads) {
            if (path.startsWith(prefix))
                return false;
        }
        return true;
    }
    if (host == QLatin1StringView("youtubei.googleapis.com") || covers(host, QStringLiteral("ytimg.com"))
        || covers(host, QStringLiteral("ggpht.com")))
        return true;
    if (covers(host, QStringLiteral("googlevideo.com")))
        return !(query.contains(QLatin1StringView("oad=")) || query.contains(QLatin1StringView("ctier=l"))
                 || path.startsWith(QLatin1StringView("/initplayback")) || path.contains(QLatin1StringView("/videogoodput")));
    return false;
}

// What a request brings to a rule besides its address.
struct RequestFacts {
    // type and pageHost are references, so the facts must not outlive the call that gathers them;
    // method is held by value because toUpper returns a new string.
    const QString &type;
    QString method; // upper case
    const QString &pageHost;
};

// The rule's conditions other than its address: the request's type, its method and the page that asks.
bool conditionsHold(const CompiledRule &rule, const RequestFacts &request)
{
    if (!rule.types.isEmpty() && !rule.types.contains(request.type))
        return false;
    if (rule.excludedTypes.contains(request.type))
        return false;
    // A request whose method is not given passes this test even when the rule names methods.
    if (!request.method.isEmpty() && !rule.methods.isEmpty() && !rule.methods.contains(request.method))
        return false;
    // An empty page host is covered by no named initiator, so a rule limited to initiators does
    // not apply to it. When a page is under both lists, the exclusion below wins.
    if (!rule.initiators.isEmpty()
        && std::none_of(rule.initiators.cbegin(), rule.initiators.cend(),
                        [&](const QString &d) { return covers(request.pageHost, d); }))
        return false;
    return std::none_of(rule.excludedInitiators.cbegin(), rule.excludedInitiators.cend(),
                        [&](const QString &d) { return covers(request.pageHost, d); });
}

// Whether the plain texts stand in the lowered address in this order.
bool piecesInOrder(const QStringList &pieces, const QString &lower)
{
    qsizetype at = 0;
    for (const QString &piece : pieces) {
        at = lower.indexOf(piece, at);
        if (at < 0)
            return false;
        // The next search starts past this piece, so pieces cannot share characters: "ab" and "bc"
        // are not found in "abc", just as "ab.*bc" would not match it. Taking the first place each
        // time leaves the most text for the pieces that follow.
        at += piece.size();
    }
    return true;
}

} // namespace

bool isVideoSiteHost(const QString &rawHost)
{
    const QString host = rawHost.toLower();
    return covers(host, QStringLiteral("youtube.com")) || covers(host, QStringLiteral("youtu.be"))
           || covers(host, QStringLiteral("youtube-nocookie.com"));
}

bool isChallengeUrl(const QUrl &url)
{
    if (covers(url.host().toLower(), QStringLiteral("challenges.cloudflare.com")))
        return true;
    // Cloudflare serves these paths under the visited site's own host, so here the path decides on
    // any host. Its letter case is kept, unlike the host's.
    const QString path = url.path(QUrl::FullyEncoded);
    return path.startsWith(QLatin1StringView("/cdn-cgi/challenge-platform/"))
           || path.startsWith(QLatin1StringView("/cdn-cgi/challenge/"));
}

namespace {

BuildCounter &matchersMade()
{
    static BuildCounter counter;
    return counter;
}

} // namespace

qint64 DnrMatcher::buildCount()
{
    return matchersMade().all();
}

qint64 DnrMatcher::uiThreadBuildCount()
{
    return matchersMade().onUiThread();
}

DnrMatcher::DnrMatcher(std::shared_ptr<const CompiledDnr> compiled)
    : m_compiled(std::move(compiled))
{
    matchersMade().count();
    // From here on m_compiled is not null, so compiled() can dereference it. The index records and
    // m_listHosts point to data it owns, and holding the shared pointer keeps them valid.
    if (!m_compiled)
        m_compiled = std::make_shared<CompiledDnr>();
    m_block = buildIndex(m_compiled->block, false);
    m_allow = buildIndex(m_compiled->allow, true);
    for (const QString &host : m_compiled->hosts)
        m_hostSet.insert(host);
    m_listHosts = m_compiled->listHosts.get();
}

DnrMatcher::Index DnrMatcher::buildIndex(const QList<CompiledRule> &rules, bool isAllow)
{
    Index index;
    for (const CompiledRule &rule : rules) {
        const BoundedRegex re(rule.pattern, true);
        // A pattern that does not compile gets no record, so it does not count in size or keep
        // isEmpty() from being true.
        if (!re.isValid())
            continue;
        // Allow rules skip this test, since a broad one can only let requests through.
        if (!isAllow) {
            // A block rule that matches a plain page, or cannot tell within its steps, is dropped.
            bool broad = false;
            for (const QString &control : controlAddresses()) {
                if (re.match(control) != BoundedRegex::Outcome::NoMatch) {
                    broad = true;
                    break;
                }
            }
            if (broad)
                continue;
        }
        // The index lists hold places in records, not pointers, because append may move the
        // records. Each rule is filed once, by its word, else by its piece, else in rest, so one
        // request does not try it by two routes.
        const int at = int(index.records.size());
        index.records.append({&rule, re});
        if (!rule.token.isEmpty())
            index.words[rule.token].append(at);
        else if (!rule.gram.isEmpty())
            index.grams[rule.gram].append(at);
        else
            index.rest.append(at);
        ++index.size;
    }
    return index;
}

bool DnrMatcher::matches(const Index &index, const QString &url, const QString &type, const QString &method,
                         const QString &pageHost) const
{
    if (index.size == 0)
        return false;
    QElapsedTimer started;
    started.start();
    // Counted over words, pieces and rest together. The clock is read only at multiples of 64, so
    // the 64th record is the first that can be refused for time, and a request with fewer
    // candidates is always tried in full.
    int visited = 0;
    const RequestFacts request{type, method.toUpper(), pageHost};
    const QString lower = url.toLower();
    // A rule made of plain texts needs no expression over an address of nothing but ASCII.
    const bool ascii = std::all_of(url.cbegin(), url.cend(), [](QChar c) { return c.unicode() < 0x80; });
    auto test = [&](const Record &record) {
        const CompiledRule &rule = *record.rule;
        if (!conditionsHold(rule, request))
            return false;
        // A cheap refusal before the expression runs: an address without this text cannot match.
        if (!rule.literal.isEmpty() && !lower.contains(rule.literal))
            return false;
        if (!rule.pieces.isEmpty() && ascii)
            return piecesInOrder(rule.pieces, lower);
        switch (record.re.match(url)) {
        case BoundedRegex::Outcome::Match:
            return true;
        case BoundedRegex::Outcome::NoMatch:
            return false;
        // Giving up counts as no match in either list: a stopped allow rule exempts nothing and a
        // stopped block rule blocks nothing. The counter orders no other data between threads, so
        // relaxed is enough.
        case BoundedRegex::Outcome::OutOfSteps:
            m_stoppedMatches.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        return false;
    };
    // The same give-up as the page: no answer past 4 ms.
    auto outOfTime = [&] { return (++visited & 63) == 0 && started.elapsed() >= 4; };
    // The records at these places in turn: a match decides, and so does running out of time (no
    // match then); none when the list is done without either.
    auto decide = [&](const QList<int> &places) -> std::optional<bool> {
        for (int at : places) {
            if (outOfTime())
                return false;
            if (test(index.records.at(at)))
                return true;
        }
        return std::nullopt;
    };
    // The rules by the words of the address, each word once.
    QVarLengthArray<const QList<int> *, 32> seenWords;
    for (const QString &word : DnrCompiler::addressTokens(url)) {
        const auto it = index.words.constFind(word);
        // A repeated word finds the same list, so comparing list addresses is enough to skip it.
        // They stay valid because the index is not changed here.
        if (it == index.words.constEnd() || std::find(seenWords.cbegin(), seenWords.cend(), &*it) != seenWords.cend())
            continue;
        seenWords.append(&*it);
        if (const std::optional<bool> decided = decide(*it))
            return *decided;
    }
    QSet<QStringView> seen;
    // Slides a window of three characters: "abcd" gives "abc" and "bcd". The views kept in seen
    // point into lower, which must stay unchanged while the set is in use.
    for (qsizetype p = 0; !index.grams.isEmpty() && p + 3 <= lower.size(); ++p) {
        const QStringView gram = QStringView(lower).mid(p, 3);
        const auto it = index.grams.constFind(gram.toString());
        if (it == index.grams.constEnd() || seen.contains(gram))
            continue;
        seen.insert(gram);
        if (const std::optional<bool> decided = decide(*it))
            return *decided;
    }
    // Rules with neither key could match any address, so they are tried whenever no keyed rule has
    // decided.
    return decide(index.rest).value_or(false);
}

DnrMatcher::Verdict DnrMatcher::match(const QUrl &rawUrl, const QString &type, const QString &method,
                                      const QString &rawPageHost) const
{
    if (!rawUrl.isValid() || rawUrl.isEmpty())
        return Verdict::Allow;
    // "ads.test." names the same host as "ads.test": every rule sees it without the final dots.
    QUrl url = rawUrl;
    if (QString dotted = url.host(); dotted.endsWith(QLatin1Char('.'))) {
        while (dotted.endsWith(QLatin1Char('.')))
            dotted.chop(1);
        url.setHost(dotted);
    }
    if (isChallengeUrl(url))
        return Verdict::Allow;
    const QString pageHost = hostForm(rawPageHost);
    // The exemption depends on the page that asks; the same address asked for by another site's
    // page goes through the lists.
    if (isVideoSiteHost(pageHost) && videoSiteAllows(url))
        return Verdict::Allow;
    const QString address = QString::fromUtf8(url.toEncoded());
    // An allow match ends the check before hosts and block rules are read, and no priorities are
    // compared here. Running out of time in this list counts as no match, so the block checks
    // still follow.
    if (matches(m_allow, address, type, method, pageHost))
        return Verdict::Allow;
    const QString host = hostForm(url);
    const bool listed = m_listHosts && !m_listHosts->isEmpty();
    if (!host.isEmpty() && (listed || !m_hostSet.isEmpty())) {
        // The host and each name of two labels or more it ends with.
        const qsizetype labels = host.count(QLatin1Char('.')) + 1;
        qsizetype at = 0;
        // "a.ads.test" has three labels, so "a.ads.test" and then "ads.test" are looked up, and
        // the loop stops before "test". A host of one label is not looked up at all.
        for (qsizetype i = 0; i + 2 <= labels; ++i) {
            const QStringView name = QStringView(host).mid(at);
            // The list look-up takes the view as it is, while the set needs a string copied from
            // it, so the set is asked second and only when it holds something.
            if ((listed && m_listHosts->contains(name)) || (!m_hostSet.isEmpty() && m_hostSet.contains(name.toString())))
                return Verdict::BlockedByHost;
            at = host.indexOf(QLatin1Char('.'), at) + 1;
        }
    }
    if (matches(m_block, address, type, method, pageHost))
        return Verdict::BlockedByRule;
    return Verdict::Allow;
}

} // namespace corvane::filtering
