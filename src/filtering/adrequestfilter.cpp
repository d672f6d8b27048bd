#include "filtering/adrequestfilter.h"

#include "filtering/adfilterservice.h"
#include "filtering/hostform.h"
#include "platform/loopbackhttpserver.h"

namespace corvane::filtering {

namespace {

// Whether a request comes from the program itself: no page (an extension's background document, the
// program's own fetches), one of its internal pages, or a page its own servers serve.
bool isOwnFirstParty(const QUrl &pageUrl)
{
    return pageUrl.isEmpty() || pageUrl.scheme() == QLatin1StringView("corvane")
           || platform::LoopbackHttpServer::isOwnOrigin(pageUrl);
}

} // namespace

AdRequestFilter::AdRequestFilter(AdFilterService &service, QObject *parent)
    : QObject(parent)
    , m_service(service)
{
}

void AdRequestFilter::setEntriesSource(EntriesSource source, std::function<quint64()> revision)
{
    m_entries = source;
    service().setRequestEntriesSource(std::move(source), std::move(revision));
}

void AdRequestFilter::noteEntriesChanged()
{
    service().noteRequestEntriesChanged();
}

std::shared_ptr<const RequestRules> AdRequestFilter::readyRules(bool forPrivate) const
{
    const AdFilterService &s = service();
    const std::shared_ptr<const RequestRules> &made = s.requestRules(forPrivate);
    if (!made || !s.isCurrent(*made))
        return nullptr;
    return made;
}

bool AdRequestFilter::rulesReady(bool forPrivate) const
{
    return bool(readyRules(forPrivate));
}

QList<UserScript> AdRequestFilter::emulatedEntries(bool forPrivate) const
{
    QList<UserScript> entries = m_entries ? m_entries() : QList<UserScript>();
    return forPrivate ? privateTabEntries(std::move(entries)) : entries;
}

QList<UserScript> AdRequestFilter::privateTabEntries(QList<UserScript> entries)
{
    entries.removeIf([](const UserScript &e) { return !e.runsInPrivate(); });
    return entries;
}

std::shared_ptr<const CompiledDnr> AdRequestFilter::currentRules(bool forPrivate) const
{
    if (const std::shared_ptr<const RequestRules> ready = readyRules(forPrivate))
        return ready->compiled;
    // A change whose worker has not handed its rules over yet: built here, once.
    static const QList<DnrRule> none;
    AdFilterService &s = service();
    const bool blocking = s.blockingEnabled();
    return DnrCompiler::compile(emulatedEntries(forPrivate), blocking ? s.networkRules() : none,
                                blocking ? s.hostLookup() : std::shared_ptr<const HostLookup>());
}

bool AdRequestFilter::shouldBlock(const QUrl &url, const QString &type, const QString &method, const QUrl &pageUrl,
                                  bool fromPrivateProfile)
{
    const QString scheme = url.scheme();
    if (scheme != QLatin1StringView("http") && scheme != QLatin1StringView("https") && scheme != QLatin1StringView("ws")
        && scheme != QLatin1StringView("wss"))
        return false;
    // What the program's own pages on this machine (the extensions' origins among them) load from
    // their own servers is no list's to stop, whatever "||localhost^" a list guarding the local
    // network holds. A web page's requests to those ports stay with the lists: keeping public pages
    // off this machine is what such rules are for.
    if (platform::LoopbackHttpServer::isOwnOrigin(url) && isOwnFirstParty(pageUrl))
        return false;
    const QString pageHost = hostForm(pageUrl);
    if (service().isAllowlisted(pageHost))
        return false;
    std::shared_ptr<const DnrMatcher> matcher;
    Matching &matching = m_matching[fromPrivateProfile ? 1 : 0];
    if (const std::shared_ptr<const RequestRules> ready = readyRules(fromPrivateProfile)) {
        matcher = ready->matcher;
        // What was built here while the worker made these is let go.
        matching = {};
    } else {
        const std::shared_ptr<const CompiledDnr> rules = currentRules(fromPrivateProfile);
        if (rules != matching.compiled || !matching.matcher) {
            matching.compiled = rules;
            matching.matcher = std::make_shared<const DnrMatcher>(rules);
        }
        matcher = matching.matcher;
    }
    if (matcher->isEmpty())
        return false;
    const DnrMatcher::Verdict verdict = matcher->match(url, type, method, pageHost);
    if (verdict == DnrMatcher::Verdict::Allow)
        return false;
    emit requestBlocked(url, pageUrl, verdict == DnrMatcher::Verdict::BlockedByHost);
    return true;
}

} // namespace corvane::filtering
