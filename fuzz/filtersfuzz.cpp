// Feeds a filter list, or an extension's declarative request rules, through the steps a list takes
// from download to request: parsing into network and hiding rules, the hiding index and its style
// sheet, the rule compiler (page rules and main-frame rules) and the request matcher on a few
// addresses. An input starting "[" is also read as an extension's rules file.
#include "filtering/adfilterservice.h"
#include "filtering/dnrcompiler.h"
#include "filtering/dnrmatcher.h"
#include "filtering/filterlists.h"
#include "filtering/userscript.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <utility>

using namespace corvane::filtering;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The longest list a subscription serves is a few megabytes; longer inputs only slow the run.
    if (size > 4 * 1024 * 1024)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);

    // Two subscriptions: the ids of the second run on after the first's.
    const qsizetype cut = text.indexOf(QChar(u'\0'));
    const QStringList texts = cut < 0 ? QStringList{text} : QStringList{text.left(cut), text.mid(cut + 1)};
    const IndexedFilters filters = parseFilterTextsIndexed(texts);
    for (const CosmeticRule &rule : filters.parsed.cosmetic) {
        if (rule.selector.isEmpty())
            __builtin_trap(); // a hiding rule always has a selector
        (void)AdFilterService::domainApplies(rule, QStringLiteral("www.example.com"));
    }
    (void)AdFilterService::cssBlock(filters.index.genericSelectors);

    QList<UserScript> entries;
    if (size > 0 && data[0] == '[') {
        QList<QJsonObject> rules;
        for (const QJsonValue &rule : QJsonDocument::fromJson(bytes).array()) {
            if (rule.isObject())
                rules.append(rule.toObject());
        }
        entries.append(UserScript{.id = QStringLiteral("crx_fuzz"), .name = QStringLiteral("Fuzz"), .dnrRules = rules});
    }

    // The same lists read the way the ad blocker keeps them (host-only rules as hosts, plain hiding
    // as selectors) must hide and block exactly as the rules do.
    ParsedFilters compactParse;
    int number = 0;
    for (const QString &one : texts)
        number = parseListText(one, number, compactParse, true);
    const IndexedFilters compact = indexFilters(std::move(compactParse), false);
    if (compact.index.genericSelectors != filters.index.genericSelectors || compact.index.ruleCount != filters.index.ruleCount)
        __builtin_trap();

    DnrCompiler::invalidate();
    const auto compiled = DnrCompiler::compile(entries, filters.parsed.network);
    const DnrMatcher matcher(compiled);
    DnrCompiler::invalidate();
    const DnrMatcher compactMatcher(DnrCompiler::compile(entries, compact.parsed.network, compact.parsed.blockedHosts));
    QList<QUrl> urls = {QUrl(QStringLiteral("https://ads.example.com/banner/ad.js?x=1")),
                        QUrl(QStringLiteral("https://www.example.com/")),
                        QUrl(QStringLiteral("http://cdn.example.net/track.gif"))};
    const QString firstHost = compact.parsed.blockedHosts.section(QLatin1Char('\n'), 0, 0);
    if (!firstHost.isEmpty())
        urls.append(QUrl(QStringLiteral("https://sub.") + firstHost + QStringLiteral("/x.js")));
    for (const QUrl &url : std::as_const(urls)) {
        for (const QString &type : {QStringLiteral("script"), QStringLiteral("main_frame")}) {
            const auto verdict = matcher.match(url, type, QStringLiteral("GET"), QStringLiteral("www.example.com"));
            if (compactMatcher.match(url, type, QStringLiteral("GET"), QStringLiteral("www.example.com")) != verdict)
                __builtin_trap();
        }
        (void)matcher.match(url, QStringLiteral("main_frame"), QStringLiteral("POST"), QString());
    }
    return 0;
}
