// Filtering benchmark, our half: parse and index of the real lists, the matcher script build, what
// each document gets for a sample of hosts, and the request interceptor's matcher over a fixed
// request file. Writes the matcher script (which pages no longer get: it is the engine the peers
// are measured against), each sample host's hiding script and the request file for
// bench/filter/peers.mjs, which runs them in node. Run through bench/filter/run.sh.
#include "filtering/adfilterservice.h"
#include "filtering/cosmeticscript.h"
#include "filtering/dnrcompiler.h"
#include "filtering/dnrmatcher.h"
#include "platform/httpclient.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextStream>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

using namespace corvane::filtering;

namespace {

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Request {
    QString page;
    QString url;
    QString type;
};

// About 100,000 requests from a fixed seed: the lists' own hosts and paths, mixed with ordinary
// first-party and CDN addresses.
QList<Request> makeRequests(const QStringList &texts)
{
    QStringList hosts;
    QStringList paths;
    for (const QString &text : texts) {
        for (const QString &raw : splitListLines(text)) {
            const QString line = raw.trimmed();
            if (line.startsWith(QLatin1StringView("||")) && !line.contains(QLatin1Char('$'))) {
                const QString rest = line.mid(2);
                const qsizetype end = rest.indexOf(QLatin1Char('^'));
                const QString host = end > 0 ? rest.left(end) : QString();
                if (!host.isEmpty() && !host.contains(QLatin1Char('*')) && !host.contains(QLatin1Char('/')))
                    hosts.append(host);
            } else if (line.startsWith(QLatin1Char('/')) && !line.endsWith(QLatin1Char('/')) && !line.contains(QLatin1Char('$'))
                       && !line.contains(QLatin1Char('*')) && !line.contains(QLatin1Char('^')) && !line.contains(QLatin1StringView("##"))) {
                paths.append(line);
            }
        }
    }
    std::mt19937 rng(20201029);
    auto pick = [&](const QStringList &list) { return list.at(int(rng() % list.size())); };
    const QStringList types = {QStringLiteral("script"), QStringLiteral("image"), QStringLiteral("xmlhttprequest"),
                               QStringLiteral("stylesheet"), QStringLiteral("sub_frame"), QStringLiteral("font")};
    const QStringList ext = {QStringLiteral(".js"), QStringLiteral(".png"), QStringLiteral(""), QStringLiteral(".css"),
                             QStringLiteral(".html"), QStringLiteral(".woff2")};
    const QStringList cdns = {QStringLiteral("cdn.jsdelivr.net"), QStringLiteral("cdnjs.cloudflare.com"),
                              QStringLiteral("fonts.gstatic.com"), QStringLiteral("static.sitecdn.net"),
                              QStringLiteral("img.mediacdn.org")};
    QList<Request> out;
    out.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        const QString page = QStringLiteral("news%1.example.org").arg(int(rng() % 20));
        const int t = int(rng() % types.size());
        const int kind = int(rng() % 100);
        QString url;
        if (kind < 35 && !hosts.isEmpty())
            url = QStringLiteral("https://%1/x/%2%3").arg(pick(hosts)).arg(rng() % 1000).arg(ext[t]);
        else if (kind < 50 && !paths.isEmpty())
            url = QStringLiteral("https://%1%2%3").arg(pick(cdns), pick(paths)).arg(rng() % 100);
        else if (kind < 75)
            url = QStringLiteral("https://%1/assets/%2/main%3%4").arg(page).arg(rng() % 50).arg(rng() % 9).arg(ext[t]);
        else
            url = QStringLiteral("https://%1/lib/v%2/file%3%4").arg(pick(cdns)).arg(rng() % 5).arg(rng() % 300).arg(ext[t]);
        out.append({page, url, types[t]});
    }
    return out;
}

// List rules whose expressions backtrack without end on a crafted address, with such an address.
struct HostileRule {
    QString rule;
    QString url;
};

QList<HostileRule> hostileRules()
{
    // Every literal an expression needs follows the run that makes it backtrack (so no engine can
    // refuse the address on sight), just not where the expression needs it.
    const QString base = QStringLiteral("https://x.example/");
    return {
        {QStringLiteral("/\\/(.*,){12}z/"), base + QString(QLatin1Char(',')).repeated(28) + QStringLiteral("!z")},
        {QStringLiteral("/\\/(a+)+\\.js/"), base + QString(QLatin1Char('a')).repeated(28) + QStringLiteral("!.js")},
        {QStringLiteral("/(x|xx)+\\.png$/"), base + QString(QLatin1Char('x')).repeated(40) + QStringLiteral("!.png")},
        {QStringLiteral("/\\/(\\w*,)*\\w*q/"), base + QStringLiteral("ab,").repeated(14) + QStringLiteral("!q")},
        // Bounded repeats one after another, on a short address and a long one.
        {QStringLiteral("/") + QStringLiteral("[a-z]{0,40}").repeated(8) + QStringLiteral("9/"), base + QString(QLatin1Char('a')).repeated(50)},
        {QStringLiteral("/") + QStringLiteral("[a-z]{0,40}").repeated(8) + QStringLiteral("9/"), base + QString(QLatin1Char('a')).repeated(1980)},
        // The worst the page's check lets in, unanchored and anchored, and the nearest it leaves out,
        // on an address of the page's limit.
        {QStringLiteral("/[a-z]{0,40}9/"), base + QString(QLatin1Char('a')).repeated(1980)},
        {QStringLiteral("|https://x.example/*9"), base + QString(QLatin1Char('a')).repeated(1980)},
        {QStringLiteral("/a.*9/"), base + QString(QLatin1Char('a')).repeated(1980)},
        {QStringLiteral("||x.example/*a*9"), base + QString(QLatin1Char('a')).repeated(1980)},
    };
}

double medianUs(const std::function<void()> &work, int runs)
{
    QList<double> us;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        us.append(timer.nsecsElapsed() / 1e3);
    }
    return median(us);
}

// The worst expression shapes: what one address costs a backtracking matcher (here PCRE2, which
// gives up at its match limit; the page script's engine, where the rule ran before the parse-time
// check, has no such limit), whether the rule is in the page script now, and what the request
// interceptor's matcher spends on the address.
void hostileRows(QTextStream &out, const QString &outDir)
{
    out << "worst expression shapes (per address):\n";
    // Each shape and whether the page gets it, for pageshapes.mjs to time in the page's engine.
    QJsonArray shapes;
    for (const HostileRule &h : hostileRules()) {
        const IndexedFilters parsed = parseFilterTextsIndexed({h.rule});
        if (parsed.parsed.network.isEmpty()) {
            out << "  " << h.rule << ": not a network rule\n";
            continue;
        }
        const QString pattern = DnrCompiler::urlFilterToRegex(parsed.parsed.network.first());
        DnrCompiler::invalidate();
        const QString script = DnrCompiler::buildInterceptorJs({}, parsed.parsed.network);
        const bool inScript = script.contains(pattern) || script.contains(QString(pattern).replace(u'\\', QStringLiteral("\\\\")));
        const QRegularExpression backtracking(pattern, QRegularExpression::CaseInsensitiveOption);
        bool matched = false;
        const double beforeUs = medianUs([&] { matched = backtracking.match(h.url).hasMatch(); }, 5);
        const DnrMatcher matcher(DnrCompiler::compile({}, parsed.parsed.network));
        const QUrl url(h.url);
        bool blocked = false;
        const double afterUs = medianUs(
            [&] {
                blocked = matcher.match(url, QStringLiteral("script"), QStringLiteral("GET"), QStringLiteral("x.example"))
                          != DnrMatcher::Verdict::Allow;
            },
            5);
        shapes.append(QJsonObject{{QStringLiteral("rule"), h.rule}, {QStringLiteral("pattern"), pattern}, {QStringLiteral("url"), h.url}, {QStringLiteral("onPage"), DnrCompiler::quickOnPage(pattern)}});
        out << "  " << h.rule << " on " << h.url.size() << " chars: backtracking matcher (match limit) "
            << QString::number(beforeUs, 'f', 1) << " us" << (matched ? ", matched" : "") << "; page script "
            << (DnrCompiler::quickOnPage(pattern) || inScript ? "holds it" : "leaves it out") << "; request interceptor "
            << QString::number(afterUs, 'f', 1) << " us" << (blocked ? ", blocked" : ", allowed") << "\n";
    }
    QFile file(outDir + QStringLiteral("/page-shapes.json"));
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(shapes).toJson(QJsonDocument::Compact));
}

// The hosts whose documents are measured: one the lists know nothing of, and some they hold rules for.
const QStringList kSampleHosts = {QStringLiteral("news0.example.org"), QStringLiteral("www.youtube.com"),
                                  QStringLiteral("www.ebay.com"), QStringLiteral("www.reddit.com"),
                                  QStringLiteral("www.amazon.com"), QStringLiteral("edition.cnn.com"),
                                  QStringLiteral("github.com"), QStringLiteral("en.wikipedia.org")};

// What a document of each sample host gets: before, the whole matcher script and the whole style
// sheet; now, the hiding script with the host's share, and the answers to its names. A document's
// names are its tags and a few hundred class and id names; here the tags of an ordinary page and
// 300 names drawn from the lists' own keys (each one an ad name, so the answers are the most a
// document of that size gets).
void documentRows(QTextStream &out, const QString &outDir, const IndexedFilters &filters, qsizetype oldMatcherBytes)
{
    // Nothing is fetched: the client is only what the service is made with.
    corvane::platform::HttpClient http;
    AdFilterService service{http};
    service.applyCosmeticIndex(filters.index);
    QStringList keys = filters.index.genericByKey.keys();
    std::sort(keys.begin(), keys.end());
    std::mt19937 rng(20261231);
    QStringList names = {QStringLiteral("html"), QStringLiteral("body"), QStringLiteral("div"), QStringLiteral("span"),
                         QStringLiteral("a"), QStringLiteral("img"), QStringLiteral("p"), QStringLiteral("ul"),
                         QStringLiteral("li"), QStringLiteral("script"), QStringLiteral("iframe"), QStringLiteral("section"),
                         QStringLiteral("header"), QStringLiteral("footer"), QStringLiteral("nav"), QStringLiteral("aside"),
                         QStringLiteral("button"), QStringLiteral("ins"), QStringLiteral("article"), QStringLiteral("form")};
    for (int i = 0; i < 300 && !keys.isEmpty(); ++i)
        names.append(keys.at(int(rng() % keys.size())));
    out << "per document (script bytes the page gets; before: matcher script and whole style sheet):\n";
    const QStringList tags = names.mid(0, 20);
    QList<double> answerUs;
    double mostKiB = 0;
    for (const QString &host : kSampleHosts) {
        const qsizetype before = oldMatcherBytes + service.cosmeticCssJsonFor(host).toUtf8().size();
        const QString script = CosmeticScript::build(service.cosmeticHostCssFor(host), true, QStringLiteral("CorvaneAdBlock"),
                                                     QString(32, u'k'), {});
        QElapsedTimer timer;
        timer.start();
        const QStringList selectors = service.cosmeticSelectorsFor(host, names);
        const QString answer = CosmeticScript::answer(selectors, 1);
        answerUs.append(timer.nsecsElapsed() / 1e3);
        const QString tagAnswer = CosmeticScript::answer(service.cosmeticSelectorsFor(host, tags), 1);
        QFile file(outDir + QStringLiteral("/hiding-") + host + QStringLiteral(".js"));
        if (file.open(QIODevice::WriteOnly))
            file.write(script.toUtf8());
        out << "  " << host << ": before " << before / 1024 << " KiB; now first script "
            << QString::number(script.toUtf8().size() / 1024.0, 'f', 1) << " KiB; answers for its tags "
            << QString::number(tagAnswer.toUtf8().size() / 1024.0, 'f', 1) << " KiB, with 300 ad names "
            << QString::number(answer.toUtf8().size() / 1024.0, 'f', 1) << " KiB (" << selectors.size() << " selectors)\n";
        mostKiB = qMax(mostKiB, (script.toUtf8().size() + answer.toUtf8().size()) / 1024.0);
    }
    out << "  app side per names message: median " << QString::number(median(answerUs), 'f', 0) << " us\n";
    const QString networkPart = DnrCompiler::buildInterceptorJs({}, {});
    out << "  network rules in the page: " << networkPart.size() / 1024 << " KiB (the request hook holds them)\n";
    out << "goal: what a document gets, first script and answers with 300 ad names, < 50 KiB: most "
        << QString::number(mostKiB, 'f', 1) << " KiB " << (mostKiB < 50 ? "met" : "NOT met") << "\n";
    out << "goal: no network rule in the page: " << networkPart.size() / 1024 << " KiB "
        << (networkPart.size() < 1024 ? "met" : "NOT met") << "\n";
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: filter <out dir> <list file>...\n");
        return 2;
    }
    const QString outDir = args.at(1);
    QDir().mkpath(outDir);
    QStringList texts;
    for (const QString &path : args.mid(2)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
        texts.append(QString::fromUtf8(file.readAll()));
    }

    QList<double> parseMs, buildMs;
    IndexedFilters filters;
    QString script;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        filters = parseFilterTextsIndexed(texts);
        parseMs.append(timer.nsecsElapsed() / 1e6);
        DnrCompiler::invalidate();
        timer.restart();
        script = DnrCompiler::buildInterceptorJs({}, filters.parsed.network);
        buildMs.append(timer.nsecsElapsed() / 1e6);
    }
    QFile js(outDir + QStringLiteral("/interceptor.js"));
    if (!js.open(QIODevice::WriteOnly))
        return 1;
    js.write(script.toUtf8());
    js.close();

    const QList<Request> requests = makeRequests(texts);
    QJsonArray list;
    for (const Request &r : requests)
        list.append(QJsonArray{r.page, r.url, r.type});
    QFile requestFile(outDir + QStringLiteral("/requests.json"));
    if (!requestFile.open(QIODevice::WriteOnly))
        return 1;
    requestFile.write(QJsonDocument(list).toJson(QJsonDocument::Compact));
    requestFile.close();

    // The request interceptor's matcher over the same requests.
    const DnrMatcher matcher(DnrCompiler::compile({}, filters.parsed.network));
    QList<double> rates;
    QList<int> verdicts(requests.size());
    QList<double> perRequestUs;
    for (int run = 0; run < 5; ++run) {
        perRequestUs.clear();
        QElapsedTimer all;
        all.start();
        for (qsizetype i = 0; i < requests.size(); ++i) {
            QElapsedTimer one;
            one.start();
            const QUrl url(requests[i].url);
            verdicts[i] = matcher.match(url, requests[i].type, QStringLiteral("GET"), requests[i].page) != DnrMatcher::Verdict::Allow;
            perRequestUs.append(one.nsecsElapsed() / 1e3);
        }
        rates.append(requests.size() / (all.nsecsElapsed() / 1e9));
    }
    QFile verdictFile(outDir + QStringLiteral("/network-verdicts.txt"));
    if (!verdictFile.open(QIODevice::WriteOnly))
        return 1;
    QByteArray bits;
    for (int v : verdicts)
        bits.append(v ? '1' : '0');
    verdictFile.write(bits);
    verdictFile.close();
    std::sort(perRequestUs.begin(), perRequestUs.end());
    const auto blocked = std::count(verdicts.cbegin(), verdicts.cend(), 1);

    QTextStream out(stdout);
    out << "ours (C++): " << filters.parsed.network.size() << " network rules, " << filters.parsed.cosmetic.size()
        << " cosmetic rules\n";
    out << "  parse and index: median " << QString::number(median(parseMs), 'f', 1) << " ms\n";
    out << "  matcher script build (no longer sent to pages): median " << QString::number(median(buildMs), 'f', 1)
        << " ms, " << script.size() / 1024 << " KiB\n";
    out << "  peak memory (process): " << peakRssKb() / 1024 << " MiB\n";
    out << "  request interceptor matcher: median " << QString::number(median(rates), 'f', 0) << " requests/s, p50 "
        << QString::number(perRequestUs.at(perRequestUs.size() / 2), 'f', 1) << " us, p99 "
        << QString::number(perRequestUs.at(perRequestUs.size() * 99 / 100), 'f', 1) << " us, blocked "
        << QString::number(100.0 * blocked / requests.size(), 'f', 1) << " %\n";
    documentRows(out, outDir, filters, script.toUtf8().size());
    hostileRows(out, outDir);
    out << "COMPILE_MS " << QString::number(median(parseMs) + median(buildMs), 'f', 2) << "\n";
    out.flush();
    return 0;
}
