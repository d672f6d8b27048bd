#include "filtering/adrequestfilter.h"

#include "filtering/adfilterservice.h"

namespace corvane::filtering {

AdRequestFilter::AdRequestFilter(AdFilterService *service, QObject *parent)
    : QObject(parent)
    , m_service(service)
{
}

AdRequestFilter &AdRequestFilter::instance()
{
    static AdRequestFilter filter;
    return filter;
}

AdFilterService &AdRequestFilter::service() const
{
    return m_service ? *m_service : AdFilterService::instance();
}

std::shared_ptr<const CompiledDnr> AdRequestFilter::currentRules() const
{
    static const QList<DnrRule> none;
    AdFilterService &s = service();
    return DnrCompiler::compile(emulatedEntries(), s.blockingEnabled() ? s.networkRules() : none);
}

bool AdRequestFilter::shouldBlock(const QUrl &url, const QString &type, const QString &method, const QUrl &pageUrl)
{
    const QString scheme = url.scheme();
    if (scheme != QLatin1StringView("http") && scheme != QLatin1StringView("https") && scheme != QLatin1StringView("ws")
        && scheme != QLatin1StringView("wss"))
        return false;
    const QString pageHost = pageUrl.host();
    if (service().isAllowlisted(pageHost))
        return false;
    const std::shared_ptr<const CompiledDnr> rules = currentRules();
    if (rules != m_compiled || !m_matcher) {
        m_compiled = rules;
        m_matcher = std::make_unique<DnrMatcher>(rules);
    }
    if (m_matcher->isEmpty())
        return false;
    const DnrMatcher::Verdict verdict = m_matcher->match(url, type, method, pageHost);
    if (verdict == DnrMatcher::Verdict::Allow)
        return false;
    emit requestBlocked(url, pageUrl, verdict == DnrMatcher::Verdict::BlockedByHost);
    return true;
}

} // namespace corvane::filtering
