/*
 * Follows filter lists from text to effect. Lines are parsed into request rules and hiding rules;
 * the request rules are compiled into one build that serves both the page script and the request
 * matcher, and the hiding rules go into an index from which a service answers with CSS for a host.
 * Most tests are tables run row by row. The compiler keeps its last build in static state under a
 * key made of counts, so tests with small rule sets call invalidate() before compiling, while each
 * service object is local and holds the index last applied to it.
 */
#include "corvane_config.h"

#include "filtering/adfilterservice.h"
#include "filtering/boundedregex.h"
#include "filtering/cosmeticscript.h"
#include "filtering/dnrcompiler.h"
#include "filtering/dnrmatcher.h"
#include "filtering/hostform.h"
#include "filtering/hostlookup.h"
#include "rulebyrule.h"
#include "support/quiethttp.h"
#include "support/testsupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace corvane::filtering;
using corvane::filteringtest::rulesOf;

// Builds a list from UTF-8 literals, so the tables can hold selectors and hosts past ASCII without
// a QStringLiteral around each entry.
static QStringList sl(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out.append(QString::fromUtf8(item));
    return out;
}

// Filter-list parsing, element hiding and the request rule compiler over the rules they produce.
class FilterRulesTest : public QObject {
    Q_OBJECT
private slots:
    void networkRuleMaps_data();
    void networkRuleMaps();
    void commentsAndHeadersUseNoId();
    void cosmeticLines_data();
    void hidingRulesAreHeldToTheirSites_data();
    void hidingRulesAreHeldToTheirSites();
    void requestRulesAreHeldToTheirSites_data();
    void requestRulesAreHeldToTheirSites();
    void cosmeticLines();
    void realListsParse_data();
    void realListsParse();
    void cssPerHost_data();
    void cssPerHost();
    void cssCachesAreBoundedFifo();
    void cosmeticKeys_data();
    void cosmeticKeys();
    void hidingSharesMakeTheWholeStyle_data();
    void hidingSharesMakeTheWholeStyle();
    void realListsHidingShares();
    void answersShareRulesOnlyWhenSurelyRead_data();
    void answersShareRulesOnlyWhenSurelyRead();
    void unsupportedSelectorVoidsOnlyItself();
    void urlFilterToRegex_data();
    void urlFilterToRegex();
    void pureHostAnchor_data();
    void pureHostAnchor();
    void hostForm_data();
    void hostForm();
    void compilerClassifiesAndCaps();
    void compilerCacheAndInvalidate();
    void rulesNoBuildKeepsAreDropped_data();
    void rulesNoBuildKeepsAreDropped();
    void listsPastTheCapsAreNotHeldWhole();
    void ruleNumbersOutOfRangeSkipTheRule_data();
    void ruleNumbersOutOfRangeSkipTheRule();
    void placeholdersInListTextStayData();
    void matcherAgreesWithTheRules_data();
    void matcherAgreesWithTheRules();
    void requiredGrams_data();
    void requiredGrams();
    void requiredTokens_data();
    void requiredTokens();
    void requiredLiteral_data();
    void requiredLiteral();
    void requiredWordsKeepTheirNeighbours();
    void slowExpressionsStayOffThePage_data();
    void slowExpressionsStayOffThePage();
    void quickOnPageShapes_data();
    void quickOnPageShapes();
    void slowExpressionsAreBoundedInTheRequestHook_data();
    void slowExpressionsAreBoundedInTheRequestHook();
    void listHostsLookedUpInPlace_data();
    void listHostsLookedUpInPlace();
    void manyListHostsEachFound();
};

// One list line against the exact JSON of the rule it becomes. The comparison is of text, so the
// order of the keys and of the entries in each array counts as well.
void FilterRulesTest::networkRuleMaps_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("json"); // empty: dropped
    // The frame most rows share: the first id after 0, priority 1 and the block action. Exceptions
    // are spelled out in full because they differ in both priority and action.
    const auto block = [](const QString &condition) {
        return QStringLiteral("{\"id\":1,\"priority\":1,\"action\":{\"type\":\"block\"},\"condition\":%1}").arg(condition);
    };
    // The party option is dropped but the rule is not, so this rule applies to requests of the
    // site itself too.
    QTest::addRow("party option ignored, type named") << "||ads.test^$script,third-party"
                                                      << block(QStringLiteral("{\"urlFilter\":\"||ads.test^\",\"resourceTypes\":[\"script\"]}"));
    // A block rule that names no type gets main_frame as an excluded type. Without it, a list
    // entry would stop the user from opening the site and not just stop other pages from loading
    // it.
    QTest::addRow("plain host") << "||ads.test^"
                                << block(QStringLiteral("{\"urlFilter\":\"||ads.test^\",\"excludedResourceTypes\":[\"main_frame\"]}"));
    // An exception gets priority 1000 against 1 for a block rule. In the domain list "~" marks a
    // site where the rule does not hold, and the two kinds go to separate arrays.
    QTest::addRow("exception with domains") << "@@||cdn.test^$script,domain=shop.test|~blog.test"
                                            << QStringLiteral("{\"id\":1,\"priority\":1000,\"action\":{\"type\":\"allow\"},\"condition\":{\"urlFilter\":"
                                                              "\"||cdn.test^\",\"resourceTypes\":[\"script\"],\"initiatorDomains\":[\"shop.test\"],"
                                                              "\"excludedInitiatorDomains\":[\"blog.test\"]}}");
    // Negating a type leaves the rule without named types, so main_frame is still added, after the
    // types the line itself excludes.
    QTest::addRow("negated type") << "||ads.test^$~script"
                                  << block(QStringLiteral("{\"urlFilter\":\"||ads.test^\",\"excludedResourceTypes\":[\"script\",\"main_frame\"]}"));
    // "img" and "image" are two names of one type and "xhr" is short for xmlhttprequest, so four
    // options give three types, in the order each was first seen.
    QTest::addRow("types once, first seen order") << "||ads.test^$img,script,image,xhr"
                                                  << block(QStringLiteral("{\"urlFilter\":\"||ads.test^\",\"resourceTypes\":[\"image\",\"script\",\"xmlhttprequest\"]}"));
    // These options ask for something other than blocking a request. Keeping the rule without its
    // option would block far more than the line says, so the whole line is dropped, the negated
    // form included.
    for (const char *options : {"redirect=noop.js", "removeparam=x", "popup", "~popup", "csp=script-src 'none'"})
        QTest::addRow("dropped $%s", options) << QStringLiteral("||ads.test^$") + QString::fromLatin1(options) << QString();
    // What follows the dollar sign begins with a digit, so it is not an option list and the text
    // from "$" on remains part of the address pattern.
    QTest::addRow("option list must start with a letter") << "||ads.test^$3p"
                                                          << block(QStringLiteral("{\"urlFilter\":\"||ads.test^$3p\",\"excludedResourceTypes\":[\"main_frame\"]}"));
    // From here on the table tests which unanchored patterns are too short to be let in, as a
    // pattern of two letters would match a great many ordinary addresses.
    QTest::addRow("two characters") << "ad" << QString();
    QTest::addRow("/ad/ too short") << "/ad/" << QString();
    // Text between two slashes is an expression: the slashes go and the inside lands in
    // regexFilter, not urlFilter.
    QTest::addRow("/banner/ as expression") << "/banner/"
                                            << block(QStringLiteral("{\"regexFilter\":\"banner\",\"excludedResourceTypes\":[\"main_frame\"]}"));
    QTest::addRow("/ad.js/ has a metacharacter") << "/ad.js/"
                                                 << block(QStringLiteral("{\"regexFilter\":\"ad.js\",\"excludedResourceTypes\":[\"main_frame\"]}"));
    QTest::addRow("ad.js") << "ad.js" << block(QStringLiteral("{\"urlFilter\":\"ad.js\",\"excludedResourceTypes\":[\"main_frame\"]}"));
    // Four characters are enough here because the hyphens pin the pattern down, while "adsrv"
    // further down has five letters and no separator and is dropped. "adserver" has none either
    // but is long enough with eight.
    QTest::addRow("-ad-") << "-ad-" << block(QStringLiteral("{\"urlFilter\":\"-ad-\",\"excludedResourceTypes\":[\"main_frame\"]}"));
    QTest::addRow("adserver") << "adserver" << block(QStringLiteral("{\"urlFilter\":\"adserver\",\"excludedResourceTypes\":[\"main_frame\"]}"));
    QTest::addRow("adserv too short") << "adserv_" << block(QStringLiteral("{\"urlFilter\":\"adserv_\",\"excludedResourceTypes\":[\"main_frame\"]}"));
    QTest::addRow("adsrv without separator") << "adsrv" << QString();
    // The length test is for block rules. "@@ad" is kept, and it also gets no excluded main_frame.
    QTest::addRow("exception skips the test") << "@@ad"
                                              << QStringLiteral("{\"id\":1,\"priority\":1000,\"action\":{\"type\":\"allow\"},\"condition\":{\"urlFilter\":\"ad\"}}");
    QTest::addRow("bare @@") << "@@" << QString();
    // Nothing stands before the dollar sign, so there is no pattern the option could belong to,
    // and the whole line is taken as the pattern.
    QTest::addRow("options only") << "$script"
                                  << block(QStringLiteral("{\"urlFilter\":\"$script\",\"excludedResourceTypes\":[\"main_frame\"]}"));
    // The hosts file format is not recognised: the line becomes a filter for that literal text,
    // blank included, and does not block the host it names.
    QTest::addRow("hosts file line") << "0.0.0.0 ads.test"
                                     << block(QStringLiteral("{\"urlFilter\":\"0.0.0.0 ads.test\",\"excludedResourceTypes\":[\"main_frame\"]}"));
    // The parser keeps the dot as written; it is the compiler that reads "||.ads.test^" as
    // ads.test, see the rows of urlFilterToRegex() and pureHostAnchor().
    QTest::addRow("leading dot kept in the filter")
        << "||.ads.test^" << block(QStringLiteral("{\"urlFilter\":\"||.ads.test^\",\"excludedResourceTypes\":[\"main_frame\"]}"));
    // A host anchor without a usable host is dropped at once, for block rules and exceptions
    // alike. The same goes for a lone dot and for an empty first label.
    QTest::addRow("no host") << "||^" << QString();
    QTest::addRow("a dot for a host") << "||.^" << QString();
    QTest::addRow("an empty first label") << "||..ads.test^" << QString();
    QTest::addRow("no host, an exception") << "@@||^$script" << QString();
    // Page domains are stored in their ASCII form, the form a page's host is compared in:
    // "Bücher.de" becomes xn--bcher-kva.de.
    QTest::addRow("international page domain")
        << "||ads.test^$domain=Bücher.de"
        << block(QStringLiteral("{\"urlFilter\":\"||ads.test^\",\"excludedResourceTypes\":[\"main_frame\"],"
                                "\"initiatorDomains\":[\"xn--bcher-kva.de\"]}"));
    QTest::addRow("domains normalised") << "||ads.test^$domain= WWW.Shop.TEST |~www.Blog.test"
                                        << block(QStringLiteral("{\"urlFilter\":\"||ads.test^\",\"excludedResourceTypes\":[\"main_frame\"],"
                                                                "\"initiatorDomains\":[\"shop.test\"],\"excludedInitiatorDomains\":[\"blog.test\"]}"));
    // Option names are case-sensitive. The unknown "SCRIPT" is ignored, so what remains is the
    // rule without a type, which blocks every type but main_frame.
    QTest::addRow("capital option names ignored") << "||ads.test^$SCRIPT"
                                                  << block(QStringLiteral("{\"urlFilter\":\"||ads.test^\",\"excludedResourceTypes\":[\"main_frame\"]}"));
}

// The starting number is 0, so the one rule a line can give gets id 1, the id written in the
// expected JSON.
void FilterRulesTest::networkRuleMaps()
{
    QFETCH(QString, line);
    QFETCH(QString, json);
    const ParsedFilters parsed = rulesOf({line}, 0);
    QVERIFY(parsed.cosmetic.isEmpty());
    if (json.isEmpty()) {
        QVERIFY(parsed.network.isEmpty());
        return;
    }
    QCOMPARE(parsed.network.size(), 1);
    QCOMPARE(QString::fromUtf8(parsed.network.first().toJson()), json);
}

// Only a request rule that is kept takes an id. Of eight lines read from 10 on, the header, the
// comment, the blanks, the too short "ad" and the hiding rule take none, so the two left get 11
// and 12.
void FilterRulesTest::commentsAndHeadersUseNoId()
{
    const ParsedFilters parsed = rulesOf(
        {QStringLiteral("[Adblock Plus 2.0]"), QStringLiteral("! comment"), QString(), QStringLiteral("   "),
         QStringLiteral("||one.test^"), QStringLiteral("ad"), QStringLiteral("##.x"), QStringLiteral("||two.test^")},
        10);
    QCOMPARE(parsed.network.size(), 2);
    QCOMPARE(parsed.network[0].id, 11);
    QCOMPARE(parsed.network[1].id, 12);
    QCOMPARE(parsed.cosmetic.size(), 1);
    // Across texts the ids run on, custom rules first.
    const IndexedFilters all = parseFilterTextsIndexed({QStringLiteral("||c.test^"), QStringLiteral("||l1.test^\r\n||l2.test^")});
    // The second text ends its first line with a carriage return and a line feed, which must not
    // become part of the filter. Its two rules carry on from the first text's id 1 and get 2 and
    // 3.
    QCOMPARE(all.parsed.network.size(), 3);
    QCOMPARE(all.parsed.network[0].urlFilter, QStringLiteral("||c.test^"));
    QCOMPARE(all.parsed.network[2].id, 3);
}

// Lines with a hiding marker: which parts of the domain list, the marker and the selector end up
// where, and which lines give no rule.
void FilterRulesTest::cosmeticLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QStringList>("domains");
    QTest::addColumn<QStringList>("excluded");
    QTest::addColumn<QString>("selector");
    QTest::addColumn<bool>("exception");
    QTest::addRow("domain rule") << "shop.test##.banner" << true << sl({"shop.test"}) << QStringList{} << ".banner" << false;
    // With only an excluded domain the rule has an empty domain list: it holds everywhere else.
    QTest::addRow("excluded domain") << "~shop.test##.banner" << true << QStringList{} << sl({"shop.test"}) << ".banner" << false;
    QTest::addRow("exception") << "shop.test#@#.banner" << true << sl({"shop.test"}) << QStringList{} << ".banner" << true;
    QTest::addRow("generic") << "##.banner" << true << QStringList{} << QStringList{} << ".banner" << false;
    // Each domain entry is trimmed on its own, after the "~" is taken off as well, and so is the
    // selector: "  .ad  " becomes ".ad".
    QTest::addRow("normalised") << " WWW.Shop.Test , ~www.M.Test ##  .ad  " << true << sl({"shop.test"})
                                << sl({"m.test"}) << ".ad" << false;
    // Not a valid selector, but it is kept as one. An answer gives each selector it is unsure of
    // its own rule, so such text voids nothing beside it.
    QTest::addRow("scriptlet-looking selector kept") << "shop.test##+js(noop)" << true << sl({"shop.test"})
                                                     << QStringList{} << "+js(noop)" << false;
    // These ask for more than hiding what a plain selector finds, or, in the last one, name
    // nothing at all. They are dropped whole, since cutting off the part that is not understood
    // would hide other elements.
    for (const char *dropped : {"shop.test##.x:has-text(Ad)", "shop.test#?#.x", "shop.test#$#.x { color: red }",
                                "shop.test##^script", "shop.test#%#//scriptlet(abort)", "shop.test##.x:style(a:b)",
                                "shop.test##.x:-abp-has(.y)", "shop.test##   "})
        QTest::addRow("dropped %s", dropped) << QString::fromLatin1(dropped) << false << QStringList{} << QStringList{} << QString() << false;
}

void FilterRulesTest::cosmeticLines()
{
    QFETCH(QString, line);
    QFETCH(bool, kept);
    const ParsedFilters parsed = rulesOf({line}, 0);
    // A line with a marker is never read as a network rule.
    QVERIFY(parsed.network.isEmpty());
    QCOMPARE(parsed.cosmetic.size(), kept ? 1 : 0);
    if (!kept)
        return;
    const CosmeticRule &rule = parsed.cosmetic.first();
    QTEST(rule.domains, "domains");
    QTEST(rule.excludedDomains, "excluded");
    QTEST(rule.selector, "selector");
    QTEST(rule.isException, "exception");
}

namespace {
// A hiding rule naming `sites` sites (every tenth written with "~"), from `first` on.
QString hidingRuleOf(qsizetype sites, qsizetype first = 0)
{
    QString line;
    // The entries numbered 9, 19 and so on are exclusions, which shows that both kinds count
    // toward the cap. Starting from `first` lets several rules name different sites.
    for (qsizetype i = 0; i < sites; ++i)
        line += (i % 10 == 9 ? QStringLiteral("~s%1.test,") : QStringLiteral("s%1.test,")).arg(first + i);
    // page.test comes on top of the numbered sites, so the rule names `sites` + 1 of them. Rows
    // that want a rule exactly at the cap therefore pass the cap less one.
    return line + QStringLiteral("page.test##.ad");
}
} // namespace

// Two caps on how many sites hiding rules may name, one for each rule and one for all rules
// together. A rule past either is dropped whole and counted, never shortened, as a rule cut short
// would apply to the wrong sites.
void FilterRulesTest::hidingRulesAreHeldToTheirSites_data()
{
    const qsizetype perRule = ParsedFilters::kMaxSitesPerHidingRule;
    // The rows below rely on the total being a multiple of the cap for one rule. Then this many
    // full rules use it up exactly, and a single further site is one too many.
    const qsizetype rulesToFill = ParsedFilters::kMaxHidingSites / perRule;
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("kept");        // cosmetic rules held, the plain ones with them
    QTest::addColumn<int>("dropped");     // counted, not held
    QTest::addColumn<bool>("pageHidden"); // the rules naming page.test hide its ".ad"
    QTest::addColumn<bool>("shopHidden"); // "shop.test##.banner" hides
    // One site less than the cap, with page.test it names the cap.
    QTest::addRow("a rule at the cap") << QStringList{hidingRuleOf(perRule - 1)} << 1 << 0 << true << false;
    // The first rule names one site more than the cap and goes; the two small rules after it are
    // kept, so a dropped rule uses up none of the room for others.
    QTest::addRow("a rule past the cap, its exclusions counted")
        << QStringList{hidingRuleOf(perRule), QStringLiteral("shop.test##.banner"), QStringLiteral("##.x")} << 2 << 1 << false << true;
    QTest::addRow("an exception past the cap") << QStringList{hidingRuleOf(perRule).replace(QStringLiteral("##"), QStringLiteral("#@#"))}
                                               << 0 << 1 << false << false;
    // Thousands of commas with nothing between them would pass the cap if entries were counted by
    // their separators. Only shop.test counts.
    QTest::addRow("empty entries are no sites")
        << QStringList{QString(perRule * 3, u',') + QStringLiteral(" , shop.test##.banner")} << 1 << 0 << false << true;
    // The sites of an exception that turns hiding off are held to the same caps.
    QString wholeSites;
    // One site less than the cap; the rows below add page.test, or x.test and page.test, to land
    // exactly on the cap or one past it.
    for (qsizetype i = 0; i < perRule - 1; ++i)
        wholeSites += QStringLiteral("s%1.test|").arg(i);
    // The selector begins with ".ad", which is the text the test searches for in the style of
    // page.test.
    const QString pageRule = QStringLiteral("page.test##.ad-page");
    // The exception is kept and turns hiding off on page.test, so the page rule is held and still
    // hides nothing there.
    QTest::addRow("an elemhide exception at the cap")
        << QStringList{QStringLiteral("@@$elemhide,domain=") + wholeSites + QStringLiteral("page.test"), pageRule} << 1 << 0 << false << false;
    // One site more and the exception itself is dropped, with the opposite effect on the page: its
    // own rule hides again.
    QTest::addRow("an elemhide exception past the cap")
        << QStringList{QStringLiteral("@@$elemhide,domain=") + wholeSites + QStringLiteral("x.test|page.test"), pageRule} << 1 << 1 << true
        << false;
    QStringList filling;
    // Each rule numbers its sites from i times the cap, so no two rules share a numbered site;
    // page.test is in all of them.
    for (qsizetype i = 0; i < rulesToFill; ++i)
        filling.append(hidingRuleOf(perRule - 1, i * perRule));
    // The exception names its site in the pattern and not in a domain list. That counts as a site
    // too, and with the total used up there is no room for it.
    QTest::addRow("past the lists' sites an exception naming a site is dropped")
        << (QStringList(filling) << QStringLiteral("@@||page.test^$elemhide")) << int(rulesToFill) << 1 << true << false;
    QTest::addRow("rules that fill the lists' sites") << filling << int(rulesToFill) << 0 << true << false;
    // Of the three lines added, only shop.test##.banner names a site and is dropped. A generic
    // rule and a generic exception take no room in the total, hence two more kept.
    filling << QStringLiteral("shop.test##.banner") << QStringLiteral("##.x") << QStringLiteral("#@#.y");
    QTest::addRow("past the lists' sites only rules naming sites are dropped")
        << filling << int(rulesToFill) + 2 << 1 << true << false;
}

// Reads the lines the way a rebuild does, with the compact flag on, then checks both what is held
// and what a page gets from it.
void FilterRulesTest::hidingRulesAreHeldToTheirSites()
{
    QFETCH(QStringList, lines);
    QFETCH(int, kept);
    QFETCH(int, dropped);
    QFETCH(bool, pageHidden);
    QFETCH(bool, shopHidden);
    ParsedFilters parsed;
    (void)parseListText(lines.join(u'\n'), 0, parsed, true);
    // In the compact reading simple generic selectors are held in a list of their own, so the
    // number kept is the sum of the two lists.
    QCOMPARE(parsed.cosmetic.size() + parsed.plainHiding.size(), kept);
    QCOMPARE(parsed.droppedCosmeticRules, dropped);
    QVERIFY(parsed.hidingSites <= ParsedFilters::kMaxHidingSites);
    // No rule is held past the cap, and those for ".ad" were all written to be exactly full. A
    // smaller number there would mean that a rule was cut short.
    for (const CosmeticRule &rule : std::as_const(parsed.cosmetic)) {
        QVERIFY(rule.domains.size() + rule.excludedDomains.size() <= ParsedFilters::kMaxSitesPerHidingRule);
        if (rule.selector == QStringLiteral(".ad"))
            QCOMPARE(rule.domains.size() + rule.excludedDomains.size(), ParsedFilters::kMaxSitesPerHidingRule);
    }
    // A rule kept hides where it names; the settings page counts the dropped ones with the rest.
    const IndexedFilters indexed = indexFilters(std::move(parsed), false);
    // The index counts the dropped rules too, so the total stays the number of rules read.
    QCOMPARE(indexed.index.ruleCount, kept + dropped);
    AdFilterService service{corvane::testsupport::quietHttp()};
    service.applyCosmeticIndex(indexed.index);
    // As a page of the host takes it (an "elemhide" exception takes all of it).
    QCOMPARE(service.cosmeticHostCssFor(QStringLiteral("page.test")).contains(QStringLiteral(".ad")), pageHidden);
    QCOMPARE(service.cosmeticHostCssFor(QStringLiteral("shop.test")).contains(QStringLiteral(".banner")), shopHidden);
}

namespace {
// A request rule blocking a script of its own host on `sites` sites (every tenth written with "~"),
// from `first` on, then page.test.
QString requestRuleOf(qsizetype sites, qsizetype first = 0, const QString &host = QStringLiteral("ads.test"))
{
    // Each rule blocks on a host of its own choosing, so a filling list can consist of rules that
    // differ in more than their sites.
    QString line = QStringLiteral("||%1^$script,domain=").arg(host);
    for (qsizetype i = 0; i < sites; ++i)
        line += (i % 10 == 9 ? QStringLiteral("~s%1.test|") : QStringLiteral("s%1.test|")).arg(first + i);
    // As with the hiding rules, page.test is named after the numbered sites, which makes `sites` +
    // 1 in all.
    return line + QStringLiteral("page.test");
}
} // namespace

// The same two caps applied to the domain lists of request rules, with a count of their own.
void FilterRulesTest::requestRulesAreHeldToTheirSites_data()
{
    const qsizetype perRule = ParsedFilters::kMaxSitesPerHidingRule;
    const qsizetype rulesToFill = ParsedFilters::kMaxHidingSites / perRule;
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("kept");    // request rules held
    QTest::addColumn<int>("dropped"); // counted, not held
    QTest::addColumn<int>("largest"); // sites of the largest rule held
    const QString plain = QStringLiteral("||plain.test^$script");
    // The rule without a domain list shows what the caps leave alone: it stays in every row that
    // has it, whatever happens to the rule before it.
    QTest::addRow("a rule at the cap") << QStringList{requestRuleOf(perRule - 1), plain} << 2 << 0 << int(perRule);
    // The rule that named sites is gone and only the plain one is left, so the largest list held
    // has no site at all.
    QTest::addRow("a rule past the cap, its exclusions counted") << QStringList{requestRuleOf(perRule), plain} << 1 << 1 << 0;
    QTest::addRow("an exception past the cap") << QStringList{QStringLiteral("@@") + requestRuleOf(perRule), plain} << 1 << 1 << 0;
    // A hiding exception dropped at the hiding caps is read as no request rule either.
    QString hidingSites;
    // The loop runs up to and including the cap, so with page.test in front the line names two
    // sites more than allowed.
    for (qsizetype i = 0; i <= perRule; ++i)
        hidingSites += QStringLiteral("|s%1.test").arg(i);
    // The dropped count is 0 because the line is counted with the hiding rules. It must not fall
    // through and become a request exception for page.test, which would let all of its requests
    // pass.
    QTest::addRow("a hiding exception past the cap")
        << QStringList{QStringLiteral("@@||page.test^$elemhide,domain=page.test") + hidingSites, plain} << 1 << 0 << 0;
    QTest::addRow("empty entries are no sites")
        << QStringList{QStringLiteral("||ads.test^$script,domain=") + QString(perRule * 3, u'|') + QStringLiteral("page.test")} << 1 << 0 << 1;
    QStringList filling;
    for (qsizetype i = 0; i < rulesToFill; ++i)
        filling.append(requestRuleOf(perRule - 1, i * perRule, QStringLiteral("ads%1.test").arg(i)));
    QTest::addRow("rules that fill the lists' sites") << filling << int(rulesToFill) << 0 << int(perRule);
    // After the filling rules one further site is too many, so the rule for more.test is dropped,
    // while the plain rule after it is still taken in.
    filling << QStringLiteral("||more.test^$script,domain=page.test") << plain;
    QTest::addRow("past the lists' sites only rules naming sites are dropped") << filling << int(rulesToFill) + 1 << 1 << int(perRule);
}

// The counterpart of hidingRulesAreHeldToTheirSites() for request rules; here the rules themselves
// are looked at and no page is asked.
void FilterRulesTest::requestRulesAreHeldToTheirSites()
{
    QFETCH(QStringList, lines);
    QFETCH(int, kept);
    QFETCH(int, dropped);
    QFETCH(int, largest);
    ParsedFilters parsed;
    (void)parseListText(lines.join(u'\n'), 0, parsed, true);
    QCOMPARE(parsed.network.size(), kept);
    QCOMPARE(parsed.droppedNetworkRules, dropped);
    QVERIFY(parsed.requestSites <= ParsedFilters::kMaxHidingSites);
    // The size of the largest list is compared exactly: at the cap it must be the full number,
    // which a shortened rule would miss.
    qsizetype most = 0;
    for (const DnrRule &rule : std::as_const(parsed.network))
        most = std::max(most, rule.initiatorDomains.size() + rule.excludedInitiatorDomains.size());
    QCOMPARE(most, qsizetype(largest));
    // A rule kept blocks where it names, and a rule dropped nowhere.
    const bool pageBlocked = largest > 0;
    bool blocksOnPage = false;
    for (const DnrRule &rule : std::as_const(parsed.network))
        blocksOnPage = blocksOnPage || rule.initiatorDomains.contains(QStringLiteral("page.test"));
    QCOMPARE(blocksOnPage, pageBlocked);
}

void FilterRulesTest::realListsParse_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addRow("easylist") << QStringList{QStringLiteral("easylist.txt")};
    QTest::addRow("easylist and easyprivacy") << QStringList{QStringLiteral("easylist.txt"), QStringLiteral("easyprivacy.txt")};
}

// Runs whole lists through the parser and the compiler. It ends early, without failing on the
// lists, when the shared data is not there.
void FilterRulesTest::realListsParse()
{
    QFETCH(QStringList, files);
    // The real lists are shared test data beside the checkout, not part of the repository.
    if (!corvane::testsupport::requireTestData(QStringLiteral(CORVANE_SHARED_DATA_DIR "/filter-lists")))
        return;
    QStringList texts;
    for (const QString &name : files) {
        QFile file(QStringLiteral(CORVANE_SHARED_DATA_DIR "/filter-lists/") + name);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        texts.append(QString::fromUtf8(file.readAll()));
    }
    const IndexedFilters result = parseFilterTextsIndexed(texts);
    // Real lists name a few hundred sites in a hiding rule at most: none is dropped at the caps.
    QCOMPARE(result.parsed.droppedCosmeticRules, 0);
    // Lower bounds, not exact numbers: the lists change over time, but a parser that gave up on
    // most lines would fall below them.
    QVERIFY(result.parsed.network.size() > 10000);
    QVERIFY(result.parsed.cosmetic.size() > 10000);
    // The ids run from 1 without a gap, also across the border between two lists.
    for (qsizetype i = 0; i < result.parsed.network.size(); ++i)
        QCOMPARE(result.parsed.network[i].id, int(i + 1));
    const std::shared_ptr<const CompiledDnr> compiled = DnrCompiler::compile({}, result.parsed.network);
    QVERIFY(compiled->hosts.size() > 1000);
    // Real lists hold more expression rules than the build takes, so the list is full to its cap.
    // The plain hosts checked above are held apart from it.
    QCOMPARE(compiled->block.size(), DnrCompiler::kBlockCap);
    const QString js = DnrCompiler::buildInterceptorJs({}, result.parsed.network);
    QVERIFY(js.contains(QStringLiteral("__cvDnrMatch")));
    // A placeholder still in the script would mean that the template was not filled in completely.
    QVERIFY(!js.contains(QStringLiteral("__RULES__")));
}

// Which selectors a host gets, and in what order. Generic ones come first, then those from rules
// that name sites, excluded sites included, each group in the order of its lines.
void FilterRulesTest::cssPerHost_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QStringList>("hidden"); // selectors in order; empty: no CSS
    const QStringList generic = sl({"##.a", "##.b"});
    QTest::addRow("no rules") << QStringList{} << "shop.test" << QStringList{};
    QTest::addRow("only generic") << generic << "any.test" << sl({".a", ".b"});
    // A generic exception takes back the generic rule for the same selector, on every host. The
    // rule shop.test##.ad is separate and stands, so shop.test gets ".ad" after ".x", and other
    // hosts get ".x" alone.
    const QStringList withException = sl({"##.ad", "#@#.ad", "shop.test##.ad", "##.x"});
    QTest::addRow("generic exception, other host") << withException << "other.test" << sl({".x"});
    QTest::addRow("generic exception, domain rule still hides") << withException << "m.shop.test" << sl({".x", ".ad"});
    // An exception for a site works on the selector, wherever it came from: a generic rule (.ad),
    // a rule with an excluded site (.g) or the site's own rule (.s).
    const QStringList domainException = sl({"##.ad", "~blog.test##.g", "shop.test##.s", "shop.test#@#.ad",
                                            "shop.test#@#.g", "shop.test#@#.s"});
    QTest::addRow("domain exception covers every source") << domainException << "www.shop.test" << QStringList{};
    QTest::addRow("domain exception, other host") << domainException << "other.test" << sl({".ad", ".g"});
    // An excluded site takes its subdomains with it, so a.shop.test is left out by "~shop.test".
    QTest::addRow("excluded host") << sl({"~shop.test##.ad", "##.x"}) << "a.shop.test" << sl({".x"});
    // On other hosts the rule holds, but it names a site and is filed with those. That is why
    // ".ad" comes after ".x" although its line is first.
    QTest::addRow("excluded elsewhere") << sl({"~shop.test##.ad", "##.x"}) << "blog.test" << sl({".x", ".ad"});
    // Sites are compared by whole labels: "myshop.test" ends with the letters of "shop.test" but
    // is no subdomain of it.
    QTest::addRow("subdomain, not suffix") << sl({"shop.test##.s"}) << "myshop.test" << QStringList{};
    // The walk up the labels of the host goes on to the last one: a.b.test, b.test, test.
    QTest::addRow("single label") << sl({"test##.t"}) << "a.b.test" << sl({".t"});
    QTest::addRow("capitals and www") << sl({"shop.test##.s"}) << "WWW.SHOP.TEST" << sl({".s"});
    // Line order holds within a group only. ".custom" and ".list" are generic and come first;
    // ".late" stands between them in the list but belongs to a site and goes to the end.
    QTest::addRow("custom rules come first")
        << sl({"##.custom", "shop.test##.late", "##.list"}) << "shop.test" << sl({".custom", ".list", ".late"});
}

// Asks for the same style twice, as CSS and as JSON text; the two must agree, down to both being
// empty when nothing is hidden.
void FilterRulesTest::cssPerHost()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, host);
    QFETCH(QStringList, hidden);
    AdFilterService service{corvane::testsupport::quietHttp()};
    service.applyCosmeticIndex(buildCosmeticIndex(rulesOf(lines, 0).cosmetic));
    const QString css = service.cosmeticCssFor(host);
    QCOMPARE(css, hidden.isEmpty() ? QString() : AdFilterService::cssBlock(hidden));
    const QString json = service.cosmeticCssJsonFor(host);
    if (hidden.isEmpty()) {
        QVERIFY(json.isEmpty());
        return;
    }
    // The JSON answer is a bare string, ready to be put into a script. It is wrapped in brackets
    // here because QJsonDocument reads only an array or an object at the top.
    QCOMPARE(QJsonDocument::fromJson("[" + json.toUtf8() + "]").array().at(0).toString(), css);
}

// The caches hold 64 hosts each and drop the one stored first, whether or not it was read since.
void FilterRulesTest::cssCachesAreBoundedFifo()
{
    AdFilterService service{corvane::testsupport::quietHttp()};
    service.applyCosmeticIndex(buildCosmeticIndex(rulesOf(sl({"##.a", "shop.test#@#.a"}), 0).cosmetic));
    service.cosmeticCssFor(QStringLiteral("h0.test"));
    // Hosts 1 to 63 join h0, which makes exactly 64 entries and drops none.
    for (int i = 1; i < 64; ++i) {
        service.cosmeticCssFor(QStringLiteral("h%1.test").arg(i));
        service.cosmeticCssFor(QStringLiteral("h0.test")); // reading does not refresh
    }
    QCOMPARE(service.cssCacheCount(), 64);
    QVERIFY(service.cssCacheHolds(QStringLiteral("h0.test")));
    // The 65th host pushes out h0, the one read most often and most recently. A cache that went by
    // last use would have kept it.
    service.cosmeticCssFor(QStringLiteral("h64.test"));
    QVERIFY(!service.cssCacheHolds(QStringLiteral("h0.test")));
    QCOMPARE(service.cssCacheCount(), 64);
    // An empty answer is cached as CSS, never as JSON.
    QVERIFY(service.cosmeticCssJsonFor(QStringLiteral("shop.test")).isEmpty());
    // shop.test has the only generic selector excepted, so its style is empty. Holding that in the
    // CSS cache spares working it out again, and the JSON side has nothing worth keeping.
    QVERIFY(service.cssCacheHolds(QStringLiteral("shop.test")));
    QVERIFY(!service.cssJsonCacheHolds(QStringLiteral("shop.test")));
    QVERIFY(!service.cosmeticCssJsonFor(QStringLiteral("www.Other.test")).isEmpty());
    QVERIFY(service.cssJsonCacheHolds(QStringLiteral("other.test")));
    // A new index empties both caches.
    service.applyCosmeticIndex(buildCosmeticIndex({}));
    QCOMPARE(service.cssCacheCount(), 0);
    QCOMPARE(service.cssJsonCacheCount(), 0);
}

// The key is one name the document must contain for the selector to match: an id or class of the
// last part, or its tag. An empty key means that no such name could be told, and the selector then
// has to be sent without waiting for a name.
void FilterRulesTest::cosmeticKeys_data()
{
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QString>("key");
    QTest::addRow("class") << ".ad-banner"
                           << ".ad-banner";
    QTest::addRow("id") << "#ad_top"
                        << "#ad_top";
    QTest::addRow("tag and id") << "div#sponsor"
                                << "#sponsor";
    // Any one of the names would do, as the element needs both; the first is taken so that a
    // selector is filed in one place.
    QTest::addRow("first of two classes") << ".a.b"
                                          << ".a";
    // The element that gets hidden is the one the last part describes. What stands before the
    // combinator tells where it is and is not used as a key.
    QTest::addRow("last compound decides") << ".wrap > div.ad"
                                           << ".ad";
    QTest::addRow("descendant") << "#main .promo"
                                << ".promo";
    QTest::addRow("sibling") << ".x ~ .y"
                             << ".y";
    QTest::addRow("adjacent sibling") << ".x+.y"
                                      << ".y";
    QTest::addRow("tab and line break") << ".x\t.y\n.z"
                                        << ".z";
    // The dot has no name after it, so there is no class to file under and the tag is what is
    // left.
    QTest::addRow("dot without a name") << "div."
                                        << "div";
    // HTML tag names match in either case, so they are filed in small letters. Classes and ids
    // keep theirs, as they are case-sensitive.
    QTest::addRow("capital tag") << ".box > IFRAME"
                                 << "iframe";
    QTest::addRow("tag of the last compound") << ".box > iframe"
                                              << "iframe";
    QTest::addRow("tag with attribute") << "a[href*=\"ads.example.com/\"]"
                                        << "a";
    QTest::addRow("dot inside an attribute") << "A[href^=\"http://x.test\"]"
                                             << "a";
    QTest::addRow("class after an attribute") << "div[data-x=\"a b\"].ad"
                                              << ".ad";
    // The name inside :not() is the one the element must lack. Filed under ".keep", the selector
    // would be asked for in just the wrong documents.
    QTest::addRow("name inside :not()") << "div:not(.keep)"
                                        << "div";
    QTest::addRow("space inside :not()") << ".ad:not(.a .b)"
                                         << ".ad";
    // The "~" belongs to the attribute test and is no sibling combinator. With neither id, class
    // nor tag outside the brackets there is no key.
    QTest::addRow("combinator inside an attribute") << "[class~=\"ad\"]"
                                                    << "";
    QTest::addRow("attribute alone") << "[id^=\"adframe_\"]"
                                     << "";
    QTest::addRow("universal") << "*[data-ad]"
                               << "";
    // An escaped name would have to be decoded before it could equal the name in a document, so
    // the selector is left without a key.
    QTest::addRow("escape") << "#\\5f _mom_ad_12"
                            << "";
    // Either part of a list can match on its own, so a document without ".a" may still need the
    // rule. A comma inside parentheses or an attribute value, as in the next rows, does not split
    // it.
    QTest::addRow("selector list") << ".a, .b"
                                   << "";
    QTest::addRow("list inside :not()") << "div:not(.a, .b)"
                                        << "div";
    QTest::addRow("list inside an attribute") << "a[title=\"a, b\"]"
                                              << "a";
    // From here on text that does not close what it opens. No key is read out of it, not even the
    // tag in front.
    QTest::addRow("unclosed bracket") << "div[data-x"
                                      << "";
    QTest::addRow("unclosed parenthesis") << "div:not(.a"
                                          << "";
    QTest::addRow("unclosed quote") << "a[href=\"x]"
                                    << "";
    QTest::addRow("unclosed quote after a tag") << "div\"x"
                                                << "";
    QTest::addRow("pseudo only") << ":root"
                                 << "";
}

void FilterRulesTest::cosmeticKeys()
{
    QFETCH(QString, selector);
    QFETCH(QString, key);
    QCOMPARE(cosmeticKeyOf(selector), key);
}

namespace {

// Takes a style apart into its selectors. The service writes one rule to a line; a line without
// the expected tail is kept whole, so it turns up as a difference instead of vanishing.
QSet<QString> selectorsOfCss(const QString &css)
{
    static const QString tail = QStringLiteral(" { display: none !important; }");
    QSet<QString> out;
    for (const QString &rule : css.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out.insert(rule.endsWith(tail) ? rule.chopped(tail.size()) : rule);
    return out;
}

// Every key the index's generic selectors are filed under, as a document holding every name would ask.
QStringList allKeys(const QList<CosmeticRule> &rules)
{
    // Selectors without a key are left out: no name asks for them, they come with the first
    // script. Keys of sites' rules and of exceptions are in the set too and must not bring those
    // rules back a second time.
    QSet<QString> keys;
    for (const CosmeticRule &rule : rules) {
        const QString key = cosmeticKeyOf(rule.selector);
        if (!key.isEmpty())
            keys.insert(key);
    }
    return keys.values();
}

} // namespace

// A page's style comes in two shares. The first script carries the host's own rules and the
// selectors without a key, and the rest is asked for by the names found in the document.
void FilterRulesTest::hidingSharesMakeTheWholeStyle_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QStringList>("names");     // the names the document holds; "*": every name
    QTest::addColumn<QStringList>("hostShare"); // selectors of the first script's style
    QTest::addColumn<QStringList>("asked");     // selectors the names bring
    // ".ad", "div#top", ".wrap > iframe" and ".other" have keys and wait to be asked for.
    // "[data-ad]" has none, and ".g" comes from a rule with an excluded site, so both are in the
    // first share. ".gone" is taken back by its exception.
    const QStringList lines = sl({"##.ad", "##div#top", "##.wrap > iframe", "##[data-ad]", "shop.test##.s",
                                  "shop.test#@#.ad", "~blog.test##.g", "#@#.gone", "##.gone", "##.other"});
    // The name "span" has nothing filed under it and brings nothing. "#top" brings "div#top"
    // although the document may hold it on another tag; the style sheet then decides.
    QTest::addRow("names bring their selectors only")
        << lines << "news.test" << sl({".ad", "#top", "span"}) << sl({"[data-ad]", ".g"}) << sl({".ad", "div#top"});
    QTest::addRow("a tag brings its selectors") << lines << "news.test" << sl({"iframe"}) << sl({"[data-ad]", ".g"})
                                                << sl({".wrap > iframe"});
    // shop.test has an exception for ".ad", so asking for that name brings nothing there while
    // ".other" still comes.
    QTest::addRow("host exception holds back a generic selector")
        << lines << "www.shop.test" << sl({".ad", ".other"}) << sl({"[data-ad]", ".g", ".s"}) << sl({".other"});
    // blog.test is excluded from ".g", which leaves "[data-ad]" alone in its first share.
    QTest::addRow("excluded host") << lines << "blog.test" << sl({".ad"}) << sl({"[data-ad]"}) << sl({".ad"});
    QTest::addRow("generic exception") << lines << "news.test" << sl({".gone"}) << sl({"[data-ad]", ".g"}) << QStringList{};
    QTest::addRow("every name, ordinary host") << lines << "news.test" << sl({"*"}) << sl({"[data-ad]", ".g"})
                                               << sl({".ad", "div#top", ".wrap > iframe", ".other"});
    QTest::addRow("every name, host with rules") << lines << "shop.test" << sl({"*"}) << sl({"[data-ad]", ".g", ".s"})
                                                 << sl({"div#top", ".wrap > iframe", ".other"});
    // The list for exceptions that switch hiding off. "generichide" takes away the generic rules
    // and leaves a site its own, while "elemhide" takes both.
    const QStringList hiding = sl({"##.ad", "##[data-ad]", "forum.test##.f", "@@||forum.test^$generichide",
                                   "@@$generichide,domain=video.test|~x.video.test", "@@||quiet.test^$elemhide",
                                   "quiet.test##.q", "@@||page.test/path$generichide"});
    QTest::addRow("generichide keeps the host's own") << hiding << "www.forum.test" << sl({".ad"}) << sl({".f"}) << QStringList{};
    // The sites can also come from the domain option. m.video.test lies below video.test and is
    // not x.video.test, the one excepted from it.
    QTest::addRow("generichide by its domain list") << hiding << "m.video.test" << sl({".ad"}) << QStringList{} << QStringList{};
    QTest::addRow("elemhide takes all") << hiding << "quiet.test" << sl({".ad"}) << QStringList{} << QStringList{};
    // This exception is for one folder of page.test. Hiding is decided by host, so it is not
    // applied, and the host keeps its generic rules.
    QTest::addRow("a path names no host") << hiding << "page.test" << sl({".ad"}) << sl({"[data-ad]"}) << sl({".ad"});
}

// The first script's share and the shares the names bring, for a document holding every name,
// hide what the whole style sheet hid.
void FilterRulesTest::hidingSharesMakeTheWholeStyle()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, host);
    QFETCH(QStringList, names);
    QFETCH(QStringList, hostShare);
    QFETCH(QStringList, asked);
    // The lines are joined into one text and go through the index that the application builds,
    // because the switch-off exceptions are read there and are not among the hiding rules.
    const IndexedFilters filters = parseFilterTextsIndexed({lines.join(QLatin1Char('\n'))});
    const QList<CosmeticRule> &rules = filters.parsed.cosmetic;
    AdFilterService service{corvane::testsupport::quietHttp()};
    service.applyCosmeticIndex(filters.index);
    // Only when every name was asked for can the two shares be compared with the whole style; with
    // a few names the second share is a part of it by design.
    const bool everyName = names == sl({"*"});
    const QStringList keys = everyName ? allKeys(rules) : names;
    const QSet<QString> first = selectorsOfCss(service.cosmeticHostCssFor(host));
    QCOMPARE(first, QSet<QString>(hostShare.cbegin(), hostShare.cend()));
    const QStringList answer = service.cosmeticSelectorsFor(host, keys);
    QCOMPARE(QSet<QString>(answer.cbegin(), answer.cend()), QSet<QString>(asked.cbegin(), asked.cend()));
    QCOMPARE(answer.size(), asked.size()); // each selector once
    if (everyName)
        QCOMPARE(first + QSet<QString>(answer.cbegin(), answer.cend()), selectorsOfCss(service.cosmeticCssFor(host)));
}

// On the real lists: the two shares of a document holding every name are the whole style sheet,
// and the first script's share stays small.
void FilterRulesTest::realListsHidingShares()
{
    if (!corvane::testsupport::requireTestData(QStringLiteral(CORVANE_SHARED_DATA_DIR "/filter-lists")))
        return;
    QStringList texts;
    for (const char *name : {"easylist.txt", "easyprivacy.txt"}) {
        QFile file(QStringLiteral(CORVANE_SHARED_DATA_DIR "/filter-lists/") + QString::fromUtf8(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        texts.append(QString::fromUtf8(file.readAll()));
    }
    const IndexedFilters filters = parseFilterTextsIndexed(texts);
    AdFilterService service{corvane::testsupport::quietHttp()};
    service.applyCosmeticIndex(filters.index);
    // Taken from the lists themselves, so each generic selector that has a key is certain to be
    // asked for.
    const QStringList keys = allKeys(filters.parsed.cosmetic);
    for (const QString &host : {QStringLiteral("news.example.org"), QStringLiteral("youtube.com"), QStringLiteral("ebay.com"),
                                QStringLiteral("reddit.com")}) {
        const QString hostCss = service.cosmeticHostCssFor(host);
        // Measured in UTF-8 bytes, the form the style travels in: 50 times 1024 is 51200. The
        // host's name is the failure message, since one loop covers all hosts.
        QVERIFY2(hostCss.toUtf8().size() < 50 * 1024, qPrintable(host));
        const QStringList answer = service.cosmeticSelectorsFor(host, keys);
        QCOMPARE(selectorsOfCss(hostCss) + QSet<QString>(answer.cbegin(), answer.cend()),
                 selectorsOfCss(service.cosmeticCssFor(host)));
    }
}

// Whether a selector is plain enough to stand in a comma list with others. In CSS one selector the
// engine cannot read voids the whole rule it stands in, so doubt costs a selector its place in the
// list.
void FilterRulesTest::answersShareRulesOnlyWhenSurelyRead_data()
{
    QTest::addColumn<QString>("selector");
    QTest::addColumn<bool>("shares");
    QTest::addRow("class") << ".ad-banner" << true;
    QTest::addRow("tag, id, classes") << "div#top.a.b" << true;
    QTest::addRow("combinators") << "#main > .wrap .ad + span ~ p" << true;
    QTest::addRow("attribute with a quoted value") << "a[href*=\"ads.example.com/\"]" << true;
    QTest::addRow("attribute present") << "div[data-ad]" << true;
    // The engine does know :not(), but the test goes by the form of the text and takes no
    // pseudo-class. Being too careful here only costs one more rule.
    QTest::addRow("pseudo-class") << "div:not(.keep)" << false;
    QTest::addRow("unknown to the engine") << "li.s-item:has(span)" << false;
    QTest::addRow("single-quoted value") << "a[href^='x']" << false;
    // A CSS name cannot begin with a digit, so this one would void the whole list.
    QTest::addRow("name starting with a digit") << ".1ad" << false;
    QTest::addRow("escape") << "#\\5f _mom" << false;
    QTest::addRow("quote in the value") << "a[title=\"a\\\"b\"]" << false;
    QTest::addRow("past ASCII") << ".réclame" << false;
}

// A selector the engine may not read has a rule of its own in an answer; one it surely reads
// shares a rule with others of its kind.
void FilterRulesTest::answersShareRulesOnlyWhenSurelyRead()
{
    QFETCH(QString, selector);
    QFETCH(bool, shares);
    // The selector in question stands between two plain ones. If it shares, all three form one
    // rule in their order; if not, the plain ones close up into one rule and it follows in its
    // own.
    const QStringList selectors = {QStringLiteral(".x1"), selector, QStringLiteral(".x2")};
    const QStringList rules = CosmeticScript::styleOf(selectors).split(QLatin1Char('\n'));
    const QString tail = QStringLiteral(" { display: none !important; }");
    if (shares) {
        QCOMPARE(rules, QStringList{QStringLiteral(".x1,") + selector + QStringLiteral(",.x2") + tail});
    } else {
        QCOMPARE(rules, (QStringList{QStringLiteral(".x1,.x2") + tail, selector + tail}));
    }
}

// In the whole style each selector has a rule to itself, so three selectors give three lines with
// one opening brace each.
void FilterRulesTest::unsupportedSelectorVoidsOnlyItself()
{
    // The real list's line: Chromium 102 rejects ":has()", which must not take the host's other rules with it.
    const QString line = QStringLiteral(
        "ebay.co.uk,ebay.com,ebay.com.au##li.s-item:has(span[class^=\"s-item__title--tagblock__SPONSORED\"])");
    AdFilterService service{corvane::testsupport::quietHttp()};
    service.applyCosmeticIndex(
        buildCosmeticIndex(rulesOf({line, QStringLiteral("ebay.com##.promo"), QStringLiteral("##.ad")}, 0).cosmetic));
    const QString css = service.cosmeticCssFor(QStringLiteral("ebay.com"));
    const QStringList rules = css.split(QLatin1Char('\n'));
    QCOMPARE(rules.size(), 3);
    for (const QString &rule : rules)
        QVERIFY2(rule.endsWith(QStringLiteral(" { display: none !important; }")) && rule.count(QLatin1Char('{')) == 1,
                 qPrintable(rule));
    // The plain selector of the same host must be intact, which is what a shared rule would have
    // lost.
    QVERIFY(rules.contains(QStringLiteral(".promo { display: none !important; }")));
}

// The list syntax turned into an expression. "||" becomes the scheme plus an optional run of
// subdomains, "*" any text, and "^" one character that is no letter, digit, underscore, dot,
// percent sign or hyphen.
void FilterRulesTest::urlFilterToRegex_data()
{
    QTest::addColumn<QString>("urlFilter");
    QTest::addColumn<QString>("regex");
    QTest::addRow("host anchor") << "||ads.test^"
                                 << "^https?:\\/\\/(?:[^\\/]+\\.)?ads\\.test[^A-Za-z0-9_.%-]";
    // A bar is an anchor only as the first or last character. Anywhere else, as in the next row,
    // it is a plain character and must be escaped, or it would split the expression in two.
    QTest::addRow("start and end anchors") << "|a.b/c*d|"
                                           << "^a\\.b/c.*d$";
    QTest::addRow("inner bar") << "a|b"
                               << "a\\|b";
    // An empty filter matches every address.
    QTest::addRow("empty") << ""
                           << ".*";
    QTest::addRow("specials") << "a+b?(c)[d]{e}$"
                              << "a\\+b\\?\\(c\\)\\[d\\]\\{e\\}\\$";
    // The dot is dropped, so the rule is the same as for "||ads.test^". The subdomain part already
    // ends in a dot of its own, and keeping a second would make the host itself not match.
    QTest::addRow("host anchor with a leading dot") << "||.ads.test^"
                                                    << "^https?:\\/\\/(?:[^\\/]+\\.)?ads\\.test[^A-Za-z0-9_.%-]";
    // Only the host is put in ASCII form. The path after the slash is left as it is, with its
    // wildcard still working.
    QTest::addRow("international host") << "||Bücher.de/ad*"
                                        << "^https?:\\/\\/(?:[^\\/]+\\.)?xn--bcher-kva\\.de/ad.*";
    // Characters the mapping turns into a delimiter are no delimiters of the pattern: the host is
    // left as written (no address has it), never cut short into another rule.
    const QString unmapped = QStringLiteral("^https?:\\/\\/(?:[^\\/]+\\.)?Bücher\\.de");
    QTest::addRow("international host, full-width slash") << "||Bücher.de\uFF0Fads^" << unmapped + QString::fromUtf8("\uFF0Fads[^A-Za-z0-9_.%-]");
    QTest::addRow("international host, full-width star") << "||Bücher.de\uFF0Aads" << unmapped + QString::fromUtf8("\uFF0Aads");
    QTest::addRow("international host, full-width caret") << "||Bücher.de\uFF3E" << unmapped + QString::fromUtf8("\uFF3E");
    QTest::addRow("international host, full-width colon") << "||Bücher.de\uFF1A8080/x" << unmapped + QString::fromUtf8("\uFF1A8080/x");
    QTest::addRow("international host, full-width question mark") << "||Bücher.de\uFF1Fq=1" << unmapped + QString::fromUtf8("\uFF1Fq=1");
    QTest::addRow("international host, full-width bar") << "||Bücher.de\uFF5C" << unmapped + QString::fromUtf8("\uFF5C");
    // A full-width or ideographic full stop is a dot of the host, mapped as one.
    QTest::addRow("international host, full-width dot") << "||Bücher\uFF0Ede/ad^"
                                                        << "^https?:\\/\\/(?:[^\\/]+\\.)?xn--bcher-kva\\.de/ad[^A-Za-z0-9_.%-]";
    QTest::addRow("international host, ideographic full stop") << "||Bücher\u3002de^"
                                                               << "^https?:\\/\\/(?:[^\\/]+\\.)?xn--bcher-kva\\.de[^A-Za-z0-9_.%-]";
    // The host ends at the first character no host holds, whichever it is.
    QTest::addRow("international host, then '='") << "||Bücher.de=x"
                                                  << "^https?:\\/\\/(?:[^\\/]+\\.)?xn--bcher-kva\\.de=x";
    QTest::addRow("international host, then '&' and a percent sign") << "||Bücher.de&%2F"
                                                                     << "^https?:\\/\\/(?:[^\\/]+\\.)?xn--bcher-kva\\.de&%2F";
    // An ASCII host needs no mapping, so the odd slash after it is just a character of the pattern
    // and the host still reads ads.test.
    QTest::addRow("ASCII host, full-width slash after it") << "||ads.test\uFF0Fx"
                                                           << "^https?:\\/\\/(?:[^\\/]+\\.)?ads\\.test\uFF0Fx";
}

void FilterRulesTest::urlFilterToRegex()
{
    QFETCH(QString, urlFilter);
    DnrRule rule;
    rule.urlFilter = urlFilter;
    rule.hasUrlFilter = true;
    QTEST(DnrCompiler::urlFilterToRegex(rule), "regex");
    // With both kinds set the expression wins, and it is returned untouched: it is a pattern
    // already, and escaping it would change its meaning.
    rule.regexFilter = QStringLiteral("raw[0-9]+");
    QCOMPARE(DnrCompiler::urlFilterToRegex(rule), QStringLiteral("raw[0-9]+"));
}

// A filter that says nothing but a host can go into the host list, where it is found by a look-up
// and not by trying expressions. The empty result means that it has to stay a rule.
void FilterRulesTest::pureHostAnchor_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("host");
    QTest::addRow("plain") << "||Ads.Test^"
                           << "ads.test";
    QTest::addRow("no caret") << "||a_b-c.test"
                              << "a_b-c.test";
    // A name without a dot is not taken as a host for the list, though it may be a rule.
    QTest::addRow("no dot") << "||localhost^"
                            << "";
    // A path narrows the rule. In the host list it would block the whole site.
    QTest::addRow("path") << "||ads.test/x"
                          << "";
    QTest::addRow("single bar") << "|ads.test^"
                                << "";
    QTest::addRow("empty") << "||^"
                           << "";
    QTest::addRow("leading dot") << "||.Ads.Test^"
                                 << "ads.test";
    QTest::addRow("a dot alone") << "||.^"
                                 << "";
    QTest::addRow("two leading dots") << "||..ads.test^"
                                      << "";
    // No host has an empty label, so there is nothing such an entry could be looked up as.
    QTest::addRow("an empty label inside") << "||ads..test^"
                                           << "";
    QTest::addRow("international") << "||Bücher.Example^"
                                   << "xn--bcher-kva.example";
    // Both spellings of an international name end up in one form, so it does not matter which one
    // the list uses.
    QTest::addRow("international, ASCII form") << "||XN--BCHER-KVA.example^"
                                               << "xn--bcher-kva.example";
    QTest::addRow("international, no valid ASCII form") << "||bü\u00a0cher.example^"
                                                        << "";
}

void FilterRulesTest::pureHostAnchor()
{
    QFETCH(QString, filter);
    QFETCH(QString, host);
    // A missing value and an empty one are treated alike here; the table writes both as "".
    QCOMPARE(DnrCompiler::pureHostAnchor(filter).value_or(QString()), host);
    QVERIFY(!DnrCompiler::pureHostAnchor(std::nullopt));
}

// Names that must come out equal if they mean the same host: capitals, dots at the end and
// international letters are all levelled.
void FilterRulesTest::hostForm_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("form");
    QTest::addRow("plain") << "ads.test"
                           << "ads.test";
    QTest::addRow("capitals") << "Ads.TEST"
                              << "ads.test";
    // A full domain name may be written with a dot at its end and means the same host, so a page
    // opened that way must not slip past the rules for it.
    QTest::addRow("a final dot") << "ads.test."
                                 << "ads.test";
    QTest::addRow("final dots") << "ads.test.."
                                << "ads.test";
    QTest::addRow("international") << "Bücher.de."
                                   << "xn--bcher-kva.de";
    QTest::addRow("ASCII form in capitals") << "XN--BCHER-KVA.DE"
                                            << "xn--bcher-kva.de";
    QTest::addRow("Cyrillic") << "Пример.РФ"
                              << "xn--e1afmkfd.xn--p1ai";
    // An IPv6 address contains no letters or labels to map and passes through.
    QTest::addRow("an IPv6 address") << "::1"
                                     << "::1";
    // A no-break space is not allowed in a host. The name comes back as written, so it stays
    // distinct and does not turn into an empty name.
    QTest::addRow("no ASCII form") << "bü\u00a0cher.de"
                                   << "bü\u00a0cher.de";
    QTest::addRow("empty") << ""
                           << "";
}

// The one form every host name is compared in; an address's host comes to the same form.
void FilterRulesTest::hostForm()
{
    QFETCH(QString, name);
    QFETCH(QString, form);
    QCOMPARE(corvane::filtering::hostForm(name), form);
    // As an address's host (which holds no empty label, and an IPv6 address only in brackets).
    if (!name.isEmpty() && !name.contains(QLatin1Char(':')) && !name.contains(QChar(0xa0)) && !name.contains(QLatin1StringView("..")))
        QCOMPARE(corvane::filtering::hostForm(QUrl(QStringLiteral("https://") + name + QStringLiteral("/x"))), form);
}

// Text that is not valid JSON gives an empty object here, without an error of its own; it would
// show up as a rule the compiler skips.
static QJsonObject ruleJson(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

namespace {

// A rule as the list parser would make it, with the numbersFit and hasCondition flags left at
// their defaults. Tests that want an unfit rule clear them afterwards.
DnrRule listRule(const QString &type, int priority, const QString &filter)
{
    DnrRule r;
    r.actionType = type;
    r.priority = priority;
    r.urlFilter = filter;
    r.hasUrlFilter = true;
    return r;
}

// What a build holds, in a form two builds compare by.
QStringList shapeOf(const CompiledDnr &built)
{
    // Rules are written out with the fields that decide a verdict or its order. The "--" after
    // each list keeps a rule from moving between block and allow unnoticed.
    QStringList out;
    for (const auto *list : {&built.block, &built.allow}) {
        for (const CompiledRule &r : *list)
            out << QStringLiteral("%1|%2|%3|%4|%5").arg(r.pattern).arg(r.priority).arg(r.types.join(u',')).arg(r.onPage).arg(r.token);
        out << QStringLiteral("--");
    }
    out << built.hosts;
    // Only the first operation of a header rule goes in, which is enough because the tests here
    // give each header rule one. value(0) yields an empty operation for a rule without any.
    for (const HeaderRule &h : built.headers)
        out << QStringLiteral("h:") + h.regex + h.operations.value(0).value;
    return out;
}

} // namespace

// Rule sets with the number of rules that no build would use. The caps are 6000 block rules, 2000
// allow rules and 1000 header rules.
void FilterRulesTest::rulesNoBuildKeepsAreDropped_data()
{
    QTest::addColumn<QList<DnrRule>>("rules");
    QTest::addColumn<qsizetype>("dropped");
    QList<DnrRule> block;
    // The multiplier scatters the priorities over 1 to 5: i = 0, 1, 2 gives 1, 5, 4. The first
    // 6000 rules are therefore not the ones to keep, and dropping from the end would fail.
    for (int i = 0; i < 7000; ++i)
        block << listRule(QStringLiteral("block"), (i * 7919) % 5 + 1, QStringLiteral("/b%1/").arg(i));
    QTest::addRow("block rules past the cap, priorities mixed") << block << qsizetype(1000);
    QList<DnrRule> allow;
    // "allow" and "allowAllRequests" share one cap, so 2600 of them leave 600 too many.
    for (int i = 0; i < 2600; ++i)
        allow << listRule(i % 3 ? QStringLiteral("allow") : QStringLiteral("allowAllRequests"), 1000 + i % 4, QStringLiteral("/a%1/").arg(i));
    QTest::addRow("allow rules past the cap") << allow << qsizetype(600);
    QList<DnrRule> headers;
    for (int i = 0; i < 1800; ++i) {
        DnrRule r = listRule(QStringLiteral("modifyHeaders"), 1, QStringLiteral("/h%1/").arg(i));
        // Every third too slow for the page: no header rule, and not counted toward the cap.
        if (i % 3 == 0)
            r.regexFilter = QStringLiteral("(a+)+h%1").arg(i);
        r.requestHeaders = {DnrHeaderOperation{.header = QStringLiteral("X-H"), .value = QString::number(i)}};
        headers << r;
    }
    // Of 1800 rules 600 have the slow expression and go whatever the room. That leaves 1200 for
    // 1000 places, so 200 more are dropped.
    QTest::addRow("header rules past the cap, some too slow for the page") << headers << qsizetype(600 + 200);
    QList<DnrRule> hosts = block;
    // The host rules are put in between the others, so a count by position would go wrong, and 500
    // of them repeat an earlier host. None counts toward the cap, and the number dropped stays
    // that of the block rules alone.
    for (int i = 0; i < 3000; ++i)
        hosts.insert(i * 2, listRule(QStringLiteral("block"), 1, QStringLiteral("||h%1.test^").arg(i % 2500)));
    QTest::addRow("host rules kept whatever their number") << hosts << qsizetype(1000);
    // Exactly as many good rules as fit. The three added ones have the highest priority and would
    // push good rules out if they were ranked before being recognised as unusable.
    QList<DnrRule> skipped = block.mid(0, 6000);
    DnrRule unfit = listRule(QStringLiteral("block"), 9, QStringLiteral("/unfit/"));
    unfit.numbersFit = false;
    DnrRule noCondition = listRule(QStringLiteral("block"), 9, QStringLiteral("/none/"));
    noCondition.hasCondition = false;
    skipped << unfit << noCondition << listRule(QStringLiteral("upgradeScheme"), 9, QStringLiteral("/up/"));
    QTest::addRow("rules a build skips") << skipped << qsizetype(3);
    QTest::addRow("within the caps") << block.mid(0, 5000) + allow.mid(0, 100) << qsizetype(0);
}

// The rules past the caps are let go before any of them is compiled, and every build, with an
// extension's rules before them or not, is what it was with all of them.
void FilterRulesTest::rulesNoBuildKeepsAreDropped()
{
    QFETCH(QList<DnrRule>, rules);
    QFETCH(qsizetype, dropped);
    QList<DnrRule> left = rules;
    // Works on the list in place and returns how many rules it took out.
    QCOMPARE(DnrCompiler::dropUnkept(left), dropped);
    QCOMPARE(left.size(), rules.size() - dropped);
    UserScript ext{.id = QStringLiteral("crx_a"), .name = QStringLiteral("Ext")};
    // The extension's rules compete for the same places as the lists' rules. Their priorities run
    // from 0 to 5, so some rank above and some below the block rules of the lists.
    for (int i = 0; i < 300; ++i) {
        ext.dnrRules << ruleJson(QStringLiteral(R"({"id":%1,"priority":%2,"action":{"type":"%3"},"condition":{"urlFilter":"/e%1/"}})")
                                     .arg(i + 1)
                                     .arg(i % 6)
                                     .arg(i % 2 ? QStringLiteral("block") : QStringLiteral("allow"))
                                     .toUtf8()
                                     .constData());
    }
    // Compares builds made from all the rules and from those left, first alone and then with the
    // extension. The second matters because the extension takes places away and so changes which
    // list rules still fit.
    for (const QList<UserScript> &entries : {QList<UserScript>{}, QList<UserScript>{ext}}) {
        const QStringList whole = shapeOf(*DnrCompiler::build(entries, rules, {}));
        const QStringList kept = shapeOf(*DnrCompiler::build(entries, left, {}));
        // Comparing the sizes first gives a short message when rules are missing, before the long
        // lists are compared.
        QCOMPARE(kept.size(), whole.size());
        QCOMPARE(kept, whole);
    }
}

// A list at its cap read as the rebuild reads it: never all its rules held, the count of its rules
// whole, and its verdicts those of the list read rule by rule.
void FilterRulesTest::listsPastTheCapsAreNotHeldWhole()
{
    QString list;
    // 40000 rounds of three lines, one block rule, one exception and one expression, each with
    // page domains so that none can move to the host list. With the line added after the loop that
    // makes 120001 rules.
    for (int i = 0; i < 40000; ++i) {
        list += QStringLiteral("||a%1.test^$domain=s%1.test|~t%1.test,script\n@@||b%1.test^$domain=s%1.test\n/x%1[0-9]+\\.js/$domain=s%1.test\n")
                    .arg(i);
    }
    // Excluding only main_frame is what a plain host rule has anyway, so this line still counts as
    // a host. It comes last, after the caps are long full, and must be kept.
    list += QStringLiteral("||host.test^$~main_frame\n");
    ParsedFilters compact;
    // The return value is the last id used. It counts dropped rules too, so the rules of a list
    // read afterwards get the same ids as in a full reading.
    QCOMPARE(parseListText(list, 0, compact, true), 120001);
    const ParsedFilters whole = rulesOf({list});
    QCOMPARE(whole.network.size(), 120001);
    QCOMPARE(compact.network.size() + compact.droppedNetworkRules, whole.network.size());
    // Both caps full and the one host rule on top.
    QCOMPARE(compact.network.size(), DnrCompiler::kBlockCap + DnrCompiler::kAllowCap + 1);
    QCOMPARE(shapeOf(*DnrCompiler::build({}, compact.network, {})), shapeOf(*DnrCompiler::build({}, whole.network, {})));
}

// An extension's rule whose id or priority no int holds is skipped, not ranked by a wrapped value.
void FilterRulesTest::ruleNumbersOutOfRangeSkipTheRule_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("priority"); // 0: skipped
    for (const char *field : {"id", "priority"}) {
        const QString name = QString::fromLatin1(field);
        // A change of the id leaves the rule's priority at 3, so that is what the id rows expect
        // when the rule is kept; in the priority rows the number itself comes back.
        const bool isPriority = name == QLatin1StringView("priority");
        QTest::addRow("%s 1e300", field) << name << QStringLiteral("1e300") << 0;
        QTest::addRow("%s -1e300", field) << name << QStringLiteral("-1e300") << 0;
        QTest::addRow("%s 2^63", field) << name << QStringLiteral("9223372036854775808") << 0;
        // 2147483648 is the first number past a 32-bit int and would wrap to the lowest priority
        // there is. The row with 2147483647 is the largest that is kept as it stands.
        QTest::addRow("%s 2^31", field) << name << QStringLiteral("2147483648") << 0;
        QTest::addRow("%s -2^31 - 1", field) << name << QStringLiteral("-2147483649") << 0;
        QTest::addRow("%s 2^31 - 1", field) << name << QStringLiteral("2147483647") << (isPriority ? 2147483647 : 3);
        QTest::addRow("%s -1", field) << name << QStringLiteral("-1") << (isPriority ? -1 : 3);
        // A fraction is cut off, not refused: 2.5 ranks as 2.
        QTest::addRow("%s 2.5", field) << name << QStringLiteral("2.5") << (isPriority ? 2 : 3);
    }
}

void FilterRulesTest::ruleNumbersOutOfRangeSkipTheRule()
{
    QFETCH(QString, field);
    QFETCH(QString, number);
    QFETCH(int, priority);
    // Each row compiles one entry with one rule, which the cache cannot tell from the row before.
    // Without this call every row would get the first row's build.
    DnrCompiler::invalidate();
    UserScript ext{.id = QStringLiteral("crx_n"), .name = QStringLiteral("Numbers")};
    QJsonObject rule = ruleJson(R"({"id":1,"priority":3,"action":{"type":"block"},)"
                                R"("condition":{"urlFilter":"/n/","resourceTypes":["script"]}})");
    // The number is read by the JSON parser, as it would be from an extension's rule file; a C++
    // literal could not carry all of these values. The array is needed because a bare number is no
    // document.
    rule.insert(field, QJsonDocument::fromJson(QStringLiteral("[%1]").arg(number).toUtf8()).array().first());
    ext.dnrRules = {rule};
    const auto compiled = DnrCompiler::compile({ext}, {});
    // A skipped rule is not in the build at all, instead of being there with a priority of 0.
    QCOMPARE(compiled->block.size(), priority ? 1 : 0);
    if (priority)
        QCOMPARE(compiled->block[0].priority, priority);
    DnrCompiler::invalidate();
}

// First how rules of every kind are sorted into the four lists of a build, then what happens when
// three of those lists overflow.
void FilterRulesTest::compilerClassifiesAndCaps()
{
    DnrCompiler::invalidate();
    // With no rule there is no script, so a page without rules is not given an empty matcher.
    QVERIFY(DnrCompiler::buildInterceptorJs({}, {}).isEmpty());
    UserScript ext{.id = QStringLiteral("crx_a"), .name = QStringLiteral("Ext")};
    // Rules 1 and 10 become block rules, 3 an allow rule, 4, 9 and 11 hosts, and 6 a header rule.
    // The rest give nothing: 2 has an unsupported action, 5 and 8 have no usable condition, and 7
    // changes no header. Rule 4 shows that an action that is no object is read as a block.
    ext.dnrRules = {
        ruleJson(R"({"id":1,"action":{"type":"redirect"},"condition":{"urlFilter":"||r.test^","resourceTypes":["script"]}})"),
        ruleJson(R"({"id":2,"action":{"type":"upgradeScheme"},"condition":{"urlFilter":"||u.test^"}})"),
        ruleJson(R"({"id":3,"action":{"type":"allowAllRequests"},"condition":{"urlFilter":"||a.test^"}})"),
        ruleJson(R"({"id":4,"action":"nonsense","condition":{"urlFilter":"||h.test^"}})"),
        ruleJson(R"({"id":5,"action":{"type":"block"},"condition":"not a map"})"),
        ruleJson(R"({"id":6,"action":{"type":"modifyHeaders","requestHeaders":[{"header":"X-A","value":"1"}]},"condition":{"urlFilter":"a"}})"),
        ruleJson(R"({"id":7,"action":{"type":"modifyHeaders","requestHeaders":[]},"condition":{"urlFilter":"a"}})"),
        ruleJson(R"({"id":8,"action":{"type":"modifyHeaders","requestHeaders":[{"header":"X-B","value":"2"}]}})"),
        ruleJson(R"({"id":9,"action":{"type":"block"},"condition":{"urlFilter":"||H.test^"}})"),
        ruleJson(R"({"id":10,"action":{"type":"block"},"condition":{"urlFilter":"||m.test^","requestMethods":["post"]}})"),
        ruleJson(R"({"id":11,"action":{"type":"block"},"condition":{"urlFilter":"||f.test^","excludedResourceTypes":["main_frame"]}})"),
    };
    // A rule that would be valid in a disabled extension: off.test must not turn up among the
    // hosts.
    UserScript disabled{.id = QStringLiteral("crx_b"), .name = QStringLiteral("Off"), .enabled = false, .dnrRules = {ruleJson(R"({"action":{"type":"block"},"condition":{"urlFilter":"||off.test^"}})")}};
    const auto compiled = DnrCompiler::compile({ext, disabled}, {});
    // A rule that names more than its host stays a rule; a host named twice is listed once.
    QCOMPARE(compiled->block.size(), 2);
    QCOMPARE(compiled->block[0].types, QStringList{QStringLiteral("script")});
    // Methods are written in small letters in the rules and held in capitals, as requests carry
    // them.
    QCOMPARE(compiled->block[1].methods, QStringList{QStringLiteral("POST")});
    QCOMPARE(compiled->allow.size(), 1);
    // Rule 9 names the host of rule 4 in a capital letter and adds no second entry. The excluded
    // main_frame of rule 11 does not make it more than a host.
    QCOMPARE(compiled->hosts, sl({"h.test", "f.test"}));
    QCOMPARE(compiled->headers.size(), 1);
    // The rule gave no operation, and "set" is what it gets.
    QCOMPARE(compiled->headers[0].operations[0].operation, QStringLiteral("set"));

    // 6500 block rules: the 6000 with the highest priority stay, with one line about it.
    QList<DnrRule> many;
    // The first 1000 rules have the low priority and the other 5500 the high one, so the order in
    // the list and the order by priority disagree.
    for (int i = 0; i < 6500; ++i) {
        DnrRule r;
        r.priority = i < 1000 ? 1 : 5;
        r.urlFilter = QStringLiteral("/b%1/").arg(i);
        r.hasUrlFilter = true;
        r.excludedResourceTypes = {QStringLiteral("main_frame")};
        many.append(r);
    }
    for (int i = 0; i < 2500; ++i) {
        DnrRule r;
        r.actionType = QStringLiteral("allow");
        r.priority = 1000;
        r.urlFilter = QStringLiteral("/a%1/").arg(i);
        r.hasUrlFilter = true;
        many.append(r);
    }
    for (int i = 0; i < 1100; ++i) {
        DnrRule r;
        r.actionType = QStringLiteral("modifyHeaders");
        r.urlFilter = QStringLiteral("/h%1/").arg(i);
        r.hasUrlFilter = true;
        r.requestHeaders = {DnrHeaderOperation{.header = QStringLiteral("X-H"), .value = QString::number(i)}};
        many.append(r);
    }
    DnrCompiler::invalidate();
    // The test also fails if this message does not come, so it checks that the line is logged. The
    // numbers count block rules only.
    QTest::ignoreMessage(QtInfoMsg, "[DNR] regex-rule cap hit: keeping 6000 of 6500 (host rules unaffected: 0)");
    const auto capped = DnrCompiler::compile({}, many);
    QCOMPARE(capped->block.size(), 6000);
    QCOMPARE(capped->allow.size(), 2000);
    QCOMPARE(capped->headers.size(), 1000);
    // Header rules have equal priority here and are kept in list order, so the last one held is
    // number 999 of 1100.
    QCOMPARE(capped->headers.last().operations.first().value, QStringLiteral("999"));
    QVERIFY(std::all_of(capped->block.cbegin(), capped->block.cbegin() + 6000,
                        [](const CompiledRule &r) { return r.priority == 5 || r.priority == 1; }));
    QCOMPARE(capped->block.first().priority, 5);
    // All 5500 rules of priority 5 come first, which leaves 500 places for the rules of priority
    // 1. Rules of equal priority keep their order, so those are /b0/ to /b499/ and the last place
    // has /b499/.
    QCOMPARE(capped->block[5999].priority, 1);
    QCOMPARE(capped->block[5999].pattern, QStringLiteral("/b499/"));
}

// The build is remembered between calls, and it is for whoever changes a rule to call
// invalidate().
void FilterRulesTest::compilerCacheAndInvalidate()
{
    DnrCompiler::invalidate();
    DnrRule rule;
    rule.urlFilter = QStringLiteral("||ads.test^");
    rule.hasUrlFilter = true;
    const QString first = DnrCompiler::buildInterceptorJs({}, {rule});
    // The key looks at counts only: a changed rule shows after invalidate().
    DnrRule other = rule;
    other.urlFilter = QStringLiteral("||other.test^");
    // One rule before and one rule after: the key is the same and the old script comes back,
    // although the host has changed.
    QCOMPARE(DnrCompiler::buildInterceptorJs({}, {other}), first);
    const int generation = DnrCompiler::generation();
    DnrCompiler::invalidate();
    // The number goes up by one with each call, so anyone who holds something made from a build
    // can see that it is out of date.
    QCOMPARE(DnrCompiler::generation(), generation + 1);
    const QString rebuilt = DnrCompiler::buildInterceptorJs({}, {other});
    QVERIFY(rebuilt != first);
    QVERIFY(rebuilt.contains(QStringLiteral("other.test")));
    // The empty result is cached like any other.
    DnrCompiler::invalidate();
    QVERIFY(DnrCompiler::buildInterceptorJs({}, {}).isEmpty());
    UserScript entry{.id = QStringLiteral("e"), .name = QStringLiteral("E")};
    // An entry without rules adds nothing to match, so the script is empty as well.
    QVERIFY(DnrCompiler::buildInterceptorJs({entry}, {}).isEmpty());
}

// List text ends up inside a script made from a template. A filter that happens to contain the
// name of a placeholder must come out as written and must not be replaced by another list's rules.
void FilterRulesTest::placeholdersInListTextStayData()
{
    DnrCompiler::invalidate();
    DnrRule rule;
    rule.urlFilter = QStringLiteral("/x__ALLOW__y/");
    rule.hasUrlFilter = true;
    rule.resourceTypes = {QStringLiteral("script")};
    DnrRule host;
    host.urlFilter = QStringLiteral("||__HOSTS__.test^");
    host.hasUrlFilter = true;
    const QString js = DnrCompiler::buildInterceptorJs({}, {rule, host});
    QVERIFY(js.contains(QStringLiteral("\"r\":\"/x__ALLOW__y/\"")));
    // There is no allow rule, so the slot is filled with an empty array; "__ALLOW__" remains only
    // inside the filter's text.
    QVERIFY(js.contains(QStringLiteral("var ALLOW = [];")));
    // The template is filled in one pass. "__A__" brings in the text "__B__", which is not looked
    // at again, while the "__B__" of the template itself becomes 2. A name without a value stays.
    QCOMPARE(DnrCompiler::fillTemplate(QStringLiteral("a __A__ b __B__ __C__"),
                                       {{QStringLiteral("__A__"), QStringLiteral("__B__")}, {QStringLiteral("__B__"), QStringLiteral("2")}}),
             QStringLiteral("a __B__ b 2 __C__"));
}

// Requests against small rule sets. The verdict tells a block by the host list from a block by a
// rule, so the rows also show which way a request was decided.
void FilterRulesTest::matcherAgreesWithTheRules_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("pageHost");
    QTest::addColumn<int>("verdict");
    const int allow = int(DnrMatcher::Verdict::Allow);
    const int byHost = int(DnrMatcher::Verdict::BlockedByHost);
    const int byRule = int(DnrMatcher::Verdict::BlockedByRule);
    const QStringList hostRule = sl({"||ads.test^"});
    QTest::addRow("host") << hostRule << "https://ads.test/x.js"
                          << "script"
                          << "page.test" << byHost;
    QTest::addRow("subdomain") << hostRule << "https://a.ads.test/"
                               << "image"
                               << "page.test" << byHost;
    QTest::addRow("suffix only") << hostRule << "https://myads.test/"
                                 << "image"
                                 << "page.test" << allow;
    // The walk up the labels stops short of the last one: a listed ads.test says nothing about the
    // host "test".
    QTest::addRow("last label") << hostRule << "https://test/"
                                << "image"
                                << "page.test" << allow;
    const QStringList typed = sl({"||ads.test^$script"});
    // A rule with a type goes through its expression, where "^" needs a character after the host.
    // This address ends with the host, so it does not match, whereas the host list would look at
    // the host alone.
    QTest::addRow("typed, bare host") << typed << "https://ads.test"
                                      << "script"
                                      << "page.test" << allow;
    QTest::addRow("typed, other type") << typed << "https://ads.test/a.png"
                                       << "image"
                                       << "page.test" << allow;
    QTest::addRow("typed") << typed << "https://ads.test/a.js"
                           << "script"
                           << "page.test" << byRule;
    // The host is on the list, and still the exception is honoured: a hit in the host list does
    // not end the search.
    QTest::addRow("allow wins") << sl({"||ads.test^", "@@||ads.test/ok^"}) << "https://ads.test/ok/1"
                                << "image"
                                << "page.test" << allow;
    // The page's host is a subdomain of the site the rule names, and that is enough.
    QTest::addRow("initiator") << sl({"/banner/$domain=shop.test"}) << "https://cdn.test/banner/1.png"
                               << "image"
                               << "m.shop.test" << byRule;
    QTest::addRow("other initiator") << sl({"/banner/$domain=shop.test"}) << "https://cdn.test/banner/1.png"
                                     << "image"
                                     << "blog.test" << allow;
    // A block rule for any address at all is not applied, or one such line would empty every page
    // of its images. The exception in the next row is as broad and does count.
    QTest::addRow("over-broad dropped") << sl({"*$image"}) << "https://x.test/a.png"
                                        << "image"
                                        << "p.test" << allow;
    QTest::addRow("empty allow allows all") << sl({"||ads.test^", "@@*"}) << "https://ads.test/"
                                            << "image"
                                            << "p.test" << allow;
    // The host is below a listed one and yet let through: without its check the user could not get
    // into the sites that use it.
    QTest::addRow("challenge") << sl({"||cloudflare.com^"}) << "https://challenges.cloudflare.com/x"
                               << "script"
                               << "p.test" << allow;
    // The site's own video stream is let through on its pages though its host is listed. The next
    // row shows that this does not extend to the site's ad requests.
    QTest::addRow("video site media") << sl({"||googlevideo.com^"}) << "https://r1.googlevideo.com/videoplayback"
                                      << "media"
                                      << "www.youtube.com" << allow;
    QTest::addRow("video site ad ping") << sl({"||youtube.com^"}) << "https://www.youtube.com/pagead/x"
                                        << "image"
                                        << "www.youtube.com" << byHost;
    // An exception for documents covers the opening of a page and nothing that the page loads, so
    // the image is still blocked.
    QTest::addRow("main frame allow never matches sub requests")
        << sl({"||x.test/track/", "@@||x.test/track/$document"}) << "https://x.test/track/1"
        << "image"
        << "p.test" << byRule;
}

void FilterRulesTest::matcherAgreesWithTheRules()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, url);
    QFETCH(QString, type);
    QFETCH(QString, pageHost);
    DnrCompiler::invalidate();
    // The matcher is built on the same compiled set the page script comes from; the lines go
    // through the parser first, so a row covers the whole way.
    const DnrMatcher matcher(DnrCompiler::compile({}, rulesOf(lines, 0).network));
    QFETCH(int, verdict);
    QCOMPARE(int(matcher.match(QUrl(url), type, QStringLiteral("GET"), pageHost)), verdict);
}

// Runs of three characters that every matching address must contain, in small letters. An address
// that lacks one can be ruled out without running the expression. An empty list makes no claim,
// which is the answer whenever the expression is not fully understood.
void FilterRulesTest::requiredGrams_data()
{
    QTest::addColumn<QString>("regex");
    QTest::addColumn<QStringList>("grams");
    // The "s" of "https?" is optional, so the first run ends at "http" and gives two grams. The
    // subdomain group may be absent and gives none, and "ads.test" gives six.
    QTest::addRow("host anchor") << "^https?:\\/\\/(?:[^\\/]+\\.)?ads\\.test[^A-Za-z0-9_.%-]"
                                 << sl({"htt", "ttp", "://", "ads", "ds.", "s.t", ".te", "tes", "est"});
    // "banners" and "bannerx" share only "banner", four grams; the lone "x" after the optional
    // letter is too short for one.
    QTest::addRow("optional char") << "banners?x" << sl({"ban", "ann", "nne", "ner"});
    // Neither word has to be there when either will do.
    QTest::addRow("alternatives") << "abc|def" << QStringList{};
    QTest::addRow("class escape") << "ab\\dcde" << sl({"cde"});
    QTest::addRow("capitals") << "ADS" << sl({"ads"});
    // "c" occurs at least once, so "abc" holds, but more of it may follow, so no gram reaches
    // across to "def".
    QTest::addRow("repeated char stays") << "abc+def" << sl({"abc", "def"});
    // "d" may be missing altogether, so it is in no gram; "ef" after it is too short.
    QTest::addRow("starred char dropped") << "abcd*ef" << sl({"abc"});
    QTest::addRow("counted char dropped") << "abcd{2}efgh" << sl({"abc", "efg", "fgh"});
    QTest::addRow("lazy repeat") << "abcd*?efg" << sl({"abc", "efg"});
    QTest::addRow("anchors and dots") << "^abc.def$" << sl({"abc", "def"});
    QTest::addRow("escaped punctuation") << "a\\/b\\.c" << sl({"a/b", "/b.", "b.c"});
    QTest::addRow("repeated group skipped") << "abc(?:xyz)+def" << sl({"abc", "def"});
    QTest::addRow("class skipped") << "abc[xyz]def" << sl({"abc", "def"});
    QTest::addRow("not ASCII") << "abc\u00e9def" << sl({"abc", "def"});
    QTest::addRow("escaped not ASCII") << "abc\\\u00e9def" << sl({"abc", "def"});
    QTest::addRow("short runs") << "ab.cd" << QStringList{};
    // The escape stands for a character that is not worked out here, and the whole expression is
    // given up instead of guessing at what surrounds it.
    QTest::addRow("character escape") << "abc\\x41def" << QStringList{};
    QTest::addRow("named reference") << "abc\\k<n>def" << QStringList{};
    // From here on broken expressions. Even a run read in full before the break is not used.
    QTest::addRow("trailing backslash") << "abcdef\\" << QStringList{};
    QTest::addRow("stray parenthesis") << "abc)def" << QStringList{};
    QTest::addRow("stray bracket") << "abc]def" << QStringList{};
    QTest::addRow("unclosed class") << "abcdef[xy" << QStringList{};
    QTest::addRow("unclosed group") << "abcdef(xy" << QStringList{};
    QTest::addRow("unclosed count") << "abcdef{2" << QStringList{};
}

void FilterRulesTest::requiredGrams()
{
    QFETCH(QString, regex);
    QTEST(DnrCompiler::requiredGrams(regex), "grams");
}

// The words the page looks rules up by: only words every matching address holds whole, so that no
// rule is missed; where the expression does not say what stands beside a word, the word is not
// taken.
void FilterRulesTest::requiredTokens_data()
{
    QTest::addColumn<QString>("regex");
    QTest::addColumn<QStringList>("tokens");
    // "http" may be followed by "s" and is no whole word. Before "ads" stands a slash or the dot
    // of a subdomain, and "test" is closed by the separator class.
    QTest::addRow("host anchor") << "^https?:\\/\\/(?:[^\\/]+\\.)?ads\\.test[^A-Za-z0-9_.%-]" << sl({"ads", "test"});
    // The "x" ends the expression but not necessarily the word in the address, so it is left out.
    QTest::addRow("host anchor, path") << "^https?:\\/\\/(?:[^\\/]+\\.)?Ads\\.test\\/x"
                                       << sl({"ads", "test"});
    // The underscore separates words here, which gives "ad" and "block" as two.
    QTest::addRow("inside a run") << "&ad_block=" << sl({"ad", "block"});
    // The address may read "loads.jsx", so neither side is certain.
    QTest::addRow("open ends") << "ads\\.js" << QStringList{};
    QTest::addRow("start and end anchors") << "^ads$" << sl({"ads"});
    QTest::addRow("after a wildcard") << ".*\\/track\\/" << sl({"track"});
    QTest::addRow("optional character") << "\\/banners?x\\/" << QStringList{};
    // "\/ad+\/" also matches "/addd/", so "ad" would miss addresses the rule is for.
    QTest::addRow("repeated letter") << "\\/ad+\\/" << QStringList{};
    QTest::addRow("repeated separator") << "\\/ads-+x" << sl({"ads"});
    // The separator may be absent, and then anything could stand before the word.
    QTest::addRow("optional separator") << "[^A-Za-z0-9_.%-]?ads\\/" << QStringList{};
    // This class still lets a digit stand before "ads", and a digit belongs to a word.
    QTest::addRow("other class") << "[^a-z]ads\\/" << QStringList{};
    QTest::addRow("word boundary") << "\\bads\\b" << QStringList{};
    QTest::addRow("group") << "(?:x)?ads\\/" << QStringList{};
    QTest::addRow("alternatives") << "\\/abc\\/|\\/def\\/" << QStringList{};
    QTest::addRow("character escape") << "\\/\\x61ds\\/" << QStringList{};
    QTest::addRow("unclosed class") << "\\/ads\\/[a" << QStringList{};
    QTest::addRow("separators, repeated") << "[^A-Za-z0-9_.%-]+ads[^A-Za-z0-9_.%-]" << sl({"ads"});
    QTest::addRow("separator, counted") << "[^A-Za-z0-9_.%-]{2}ads\\/" << QStringList{};
    QTest::addRow("repeated escaped separator") << "\\/+ads\\/" << sl({"ads"});
    // The counted word is passed over, but reading goes on after it: "x" between two slashes is
    // found.
    QTest::addRow("counted letter") << "\\/ad{2}\\/x\\/" << sl({"x"});
    QTest::addRow("repeated class") << "\\/[a-z]+\\/ads\\/" << sl({"ads"});
    QTest::addRow("subdomains after a word") << "^https?:\\/\\/x(?:[^\\/]+\\.)?ads\\/" << QStringList{};
    QTest::addRow("not ASCII beside a word") << "\\/ads\u00e9" << QStringList{};
    QTest::addRow("escaped not ASCII") << "\\/ads\\\u00e9" << QStringList{};
    // From here on broken expressions, which give no word at all although "/ads/" is in plain
    // sight in each of them.
    QTest::addRow("leading quantifier") << "*\\/ads\\/" << QStringList{};
    QTest::addRow("stray parenthesis") << "\\/ads\\/)" << QStringList{};
    QTest::addRow("stray bracket") << "\\/ads\\/]" << QStringList{};
    QTest::addRow("trailing backslash") << "\\/ads\\/\\" << QStringList{};
    QTest::addRow("unclosed group") << "\\/ads\\/(x" << QStringList{};
    QTest::addRow("unclosed count") << "\\/ads\\/x{2" << QStringList{};
    QTest::addRow("unclosed count after a class") << "\\/ads\\/\\d{2" << QStringList{};
}

void FilterRulesTest::requiredTokens()
{
    QFETCH(QString, regex);
    QTEST(DnrCompiler::requiredTokens(regex), "tokens");
}

// The longest text that a match must contain, in small letters. The pieces are given only for an
// expression made of nothing but texts with any text between them, since then finding them in
// order is the whole match.
void FilterRulesTest::requiredLiteral_data()
{
    QTest::addColumn<QString>("regex");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QStringList>("pieces"); // empty: the expression is more than texts
    QTest::addRow("escaped text") << "&Ad\\.vid="
                                  << "&ad.vid=" << sl({"&ad.vid="});
    QTest::addRow("any text after") << "\\/adx\\/.*"
                                    << "/adx/" << sl({"/adx/"});
    // Both texts are six characters long and the first one is taken as the literal. The pieces
    // keep their order.
    QTest::addRow("texts in order") << "&gerf=.*&Guro=.*?"
                                    << "&gerf=" << sl({"&gerf=", "&guro="});
    // The dot may be missing, so the literal ends before it. The expression is more than texts
    // with gaps, hence no pieces.
    QTest::addRow("repeated dot") << "ad\\.*x"
                                  << "ad" << QStringList{};
    // "ads.test" is preferred to the shorter "http" and "://" before it.
    QTest::addRow("host anchor") << "^https?:\\/\\/(?:[^\\/]+\\.)?ads\\.test[^A-Za-z0-9_.%-]"
                                 << "ads.test" << QStringList{};
    QTest::addRow("class escape") << "ad\\d"
                                  << "ad" << QStringList{};
    // The literal is found, but where it must stand cannot be said by pieces, so there are none.
    QTest::addRow("end anchor") << "-ad\\.jsp$"
                                << "-ad.jsp" << QStringList{};
    QTest::addRow("alternatives") << "abc|def"
                                  << "" << QStringList{};
    // Reading stops at the first character past ASCII, which an encoded address would hold in
    // another form.
    QTest::addRow("not ASCII") << "caf\u00e9"
                               << "caf" << QStringList{};
    // There is nothing to look for, and no pieces either, so the two results are both empty.
    QTest::addRow("any text alone") << ".*"
                                    << "" << QStringList{};
}

void FilterRulesTest::requiredLiteral()
{
    QFETCH(QString, regex);
    QFETCH(QString, literal);
    QFETCH(QStringList, pieces);
    const auto [text, texts] = DnrCompiler::requiredLiteral(regex);
    QCOMPARE(text, literal);
    QCOMPARE(texts, pieces);
}

// The characters beside a word are kept only where the expression spells them.
void FilterRulesTest::requiredWordsKeepTheirNeighbours()
{
    // Writes each word with its neighbours, and "?" where the neighbour is a null character, that
    // is, where the expression leaves it open.
    auto spelled = [](const QString &regex) {
        QStringList out;
        for (const DnrCompiler::RuleWord &w : DnrCompiler::requiredWords(regex))
            out.append((w.before.isNull() ? QStringLiteral("?") : QString(w.before)) + w.text
                       + (w.after.isNull() ? QStringLiteral("?") : QString(w.after)));
        return out;
    };
    QCOMPARE(spelled(QStringLiteral("&ad_block=")), sl({"&ad_", "_block="}));
    // Before "ads" a slash or a dot can stand, and after "test" any separator, so both are open;
    // the dot between them is spelled out.
    QCOMPARE(spelled(QStringLiteral("^https?:\\/\\/(?:[^\\/]+\\.)?ads\\.test[^A-Za-z0-9_.%-]")), sl({"?ads.", ".test?"}));
    // The start and the end of an address bound a word but are not characters, so they show as
    // open too.
    QCOMPARE(spelled(QStringLiteral("^ads\\/x$")), sl({"?ads/", "/x?"}));
}

// Rules that the request matcher handles but that may be too slow for the page. Each row has an
// address that must be blocked, so leaving a rule off the page is shown not to lose it.
void FilterRulesTest::slowExpressionsStayOffThePage_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("url"); // an address the rule matches
    QTest::addColumn<bool>("onPage");
    // A backtracking matcher takes exponential time on these for an address that almost matches.
    QTest::addRow("repeated group holding a repeat") << "/\\/(.*,){12}z/"
                                                     << "https://x.test/a,b,c,d,e,f,g,h,i,j,k,l,z" << false;
    QTest::addRow("repeated group holding a repeat, starred") << "/(a+)+bz/"
                                                              << "https://x.test/aaabz" << false;
    QTest::addRow("repeated non-capturing group") << "/(?:[a-z]+\\.)*evilx/"
                                                  << "https://x.test/a.b.evilx" << false;
    QTest::addRow("repeated alternatives") << "/(ab|a)*cz/"
                                           << "https://x.test/ababcz" << false;
    QTest::addRow("group in a group") << "/((a)*b){3,}qq/"
                                      << "https://x.test/abababqq" << false;
    // A back-reference has to be compared with what the group took, for every length the engine
    // tries.
    QTest::addRow("back-reference") << "/(ab)\\1zz/"
                                    << "https://x.test/ababzz" << false;
    QTest::addRow("many open-ended repeats") << "/a.*b.*c.*d.*e.*f.*g.*h/"
                                             << "https://x.test/abcdefgh" << false;
    // Without an anchor the match can start anywhere, and each ".*" can end anywhere after that,
    // so the work grows with a high power of the address's length.
    QTest::addRow("two open-ended repeats") << "/a.*b.*c/"
                                            << "https://x.test/abc" << false;
    // A filter with a wildcard after its host anchor has two open-ended repeats.
    QTest::addRow("a filter with a wildcard") << "||ads.example/*/pixel^"
                                              << "https://ads.example/a/pixel?x" << false;
    // Ordinary list expressions stay in the page.
    QTest::addRow("plain expression") << "/banner/"
                                      << "https://x.test/banner.png" << true;
    // The group occurs once at most and its digits are limited to three, so there is little to
    // retry. The row after it differs only in "\d+" and is refused.
    QTest::addRow("group repeated once at most") << "/(ads?\\d{1,3})?pixel/"
                                                 << "https://x.test/ads12pixel" << true;
    QTest::addRow("open-ended repeat anywhere in the address") << "/(ads?\\d+)?pixel/"
                                                               << "https://x.test/ads12pixel" << false;
    QTest::addRow("fixed group, repeated") << "/(ab){3}cd/"
                                           << "https://x.test/abababcd" << true;
    // Up to 40 characters from each starting point are acceptable; the same expression with an
    // open end is not.
    QTest::addRow("class repeats") << "/\\/[a-z0-9]{8,40}\\.gif$/"
                                   << "https://x.test/abcdefgh9.gif" << true;
    QTest::addRow("open-ended class repeats") << "/\\/[a-z0-9]{8,}\\.gif$/"
                                              << "https://x.test/abcdefgh9.gif" << false;
    // The parentheses are escaped and form no group. The one open-ended repeat is tried from a
    // single place, as the expression is anchored.
    QTest::addRow("escaped brackets") << "/^https:\\/\\/x\\.test\\/\\(x\\)+\\.js/"
                                      << "https://x.test/(x)).js" << true;
    // This filter has an open-ended repeat too, in the subdomain part, but only that one and
    // behind an anchor.
    QTest::addRow("a filter") << "||ads.example/pixel^"
                              << "https://ads.example/pixel?x" << true;
    QTest::addRow("two counted ranges") << "/[a-z]{0,4}[0-9]{1,8}x/"
                                        << "https://x.test/ab12x" << true;
}

// The page's matcher is a backtracking one: an expression that can keep it for long is left out of
// the page script at build time (so no address costs the page more than its other rules), and the
// request hook, whose matcher answers in time, still blocks what it matches.
void FilterRulesTest::slowExpressionsStayOffThePage()
{
    // Follows one rule through the build, the page script and the request matcher.
    QFETCH(QString, line);
    QFETCH(QString, url);
    QFETCH(bool, onPage);
    DnrCompiler::invalidate();
    const QList<DnrRule> network = rulesOf({line}, 0).network;
    QCOMPARE(network.size(), 1);
    const std::shared_ptr<const CompiledDnr> compiled = DnrCompiler::compile({}, network);
    // A slow rule is still in the build and only carries a flag; the script leaves it out and the
    // matcher does not.
    QCOMPARE(compiled->block.size(), 1);
    QCOMPARE(compiled->block.first().onPage, onPage);
    QCOMPARE(DnrCompiler::quickOnPage(compiled->block.first().pattern), onPage);
    const QString js = DnrCompiler::buildInterceptorJs({}, network);
    // Each rule in the script is an object that begins with its expression, so this text is there
    // exactly when a rule was written.
    QCOMPARE(js.contains(QLatin1StringView("{\"r\":")), onPage);
    const DnrMatcher matcher(compiled);
    // Only that the request is stopped matters here, not by which kind of rule.
    QVERIFY(matcher.match(QUrl(url), QStringLiteral("image"), QStringLiteral("GET"), QStringLiteral("page.test"))
            != DnrMatcher::Verdict::Allow);
}

// How each piece of an expression counts toward the page's verdict, malformed ones included (an
// extension's expression reaches the compiler unchecked).
void FilterRulesTest::quickOnPageShapes_data()
{
    // Small expressions, each for one point of the count. The verdict depends on repeats inside
    // repeats, on open-ended repeats that have to be retried, and on how many lengths the limited
    // ones allow.
    QTest::addColumn<QString>("regex");
    QTest::addColumn<bool>("onPage");
    QTest::addRow("plain") << "abc" << true;
    QTest::addRow("escaped digit zero") << "^a\\0+b" << true;
    // Look-arounds begin with the same parenthesis as a group but are not repeated and have no
    // open end.
    QTest::addRow("look-arounds") << "(?<=a)(?<!b)(?=c)(?!d)e" << true;
    // A group that occurs once at most adds nothing to the repeat inside it. From two times on, as
    // in the rows below, the same letters can be shared out between the rounds in many ways.
    QTest::addRow("optional group over a repeat") << "^(a+){0,1}x" << true;
    QTest::addRow("group counted once over a repeat") << "^(a+){1}x" << true;
    QTest::addRow("group counted twice over a repeat") << "(a+){2}x" << false;
    QTest::addRow("counted range over a repeat") << "(a+){2,5}x" << false;
    QTest::addRow("range from one over a repeat") << "(a+){1,5}x" << false;
    QTest::addRow("open count over a repeat") << "(a+){1,}x" << false;
    // The braces hold no number, so they are plain text and the group occurs once.
    QTest::addRow("brace that counts nothing") << "^(a+){x}" << true;
    QTest::addRow("alternatives of an inner group") << "((a|b))+" << false;
    QTest::addRow("alternatives beside a group") << "^(?:(a)|b+)" << true;
    QTest::addRow("lazy repeats") << "^(a*?)?b" << true;
    QTest::addRow("possessive marks") << "a*+b*+c*+d*+" << true;
    QTest::addRow("anchored open-ended repeat with optional parts") << "^https?://(a+)?b?c" << true;
    // This repeat can start at any place and is followed by something that may fail. In the next
    // row nothing follows it, so it never has to give anything back.
    QTest::addRow("open-ended repeat anywhere") << "a.*x" << false;
    QTest::addRow("open-ended repeat that ends the expression") << "/adx/.*" << true;
    // It ends its group, but "x" still follows, so the rule for a repeat at the end does not
    // apply.
    QTest::addRow("open-ended repeat that ends a group only") << "(a.*)x" << false;
    // The anchor has to hold for every alternative. Here "b" is free to match anywhere, so the
    // expression counts as not anchored.
    QTest::addRow("anchor in one alternative only") << "^a.*x|b" << false;
    QTest::addRow("anchor inside a group only") << "(^a)|b.*x" << false;
    QTest::addRow("a bar in a class is no alternative") << "^a[|]b.*x" << true;
    QTest::addRow("six open-ended repeats") << "a*b*c*d*e*f+" << false;
    QTest::addRow("two open-ended repeats") << "a*b+" << false;
    QTest::addRow("open-ended count") << "^a{2,}" << true;
    // A range this wide is as good as open-ended, and one of those behind an anchor is allowed.
    QTest::addRow("a range as wide as an address") << "^a{0,1999}" << true;
    QTest::addRow("a range wider than an address counts as open-ended") << "a{0,100000}b{0,100000}" << false;
    QTest::addRow("one range of forty") << "[a-z]{0,40}x" << true;
    // What counts is the product of the choices: five lengths times eight make 40 here. Three
    // ranges of 0 to 40 in the row below allow 41 times 41 times 41, which is 68921.
    QTest::addRow("two short ranges") << "[a-z]{0,4}[0-9]{1,8}x" << true;
    QTest::addRow("three ranges of forty") << "[a-z]{0,40}[a-z]{0,40}[a-z]{0,40}x" << false;
    QTest::addRow("four ranges of forty") << "[a-z]{0,40}[a-z]{0,40}[a-z]{0,40}[a-z]{0,40}x" << false;
    QTest::addRow("eight ranges of forty") << "[a-z]{0,40}[a-z]{0,40}[a-z]{0,40}[a-z]{0,40}[a-z]{0,40}[a-z]{0,40}[a-z]{0,40}[a-z]{0,40}" << false;
    QTest::addRow("seven open-ended repeats") << "a*b*c*d*e*f*g{2,}" << false;
    // An expression that does not close properly stays off the page, like one that is too slow.
    QTest::addRow("unclosed class") << "a[bc" << false;
    QTest::addRow("stray closing parenthesis") << "a)b" << false;
}

void FilterRulesTest::quickOnPageShapes()
{
    QFETCH(QString, regex);
    QTEST(DnrCompiler::quickOnPage(regex), "onPage");
}

void FilterRulesTest::slowExpressionsAreBoundedInTheRequestHook_data()
{
    // For each slow rule there are two addresses. The first shows that the rule still works, the
    // second that a near miss ends at the budget.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("matching"); // an address the rule matches
    QTest::addColumn<QString>("hostile");  // one it almost matches, where backtracking explodes
    const auto repeated = [](const QString &unit, int times) {
        QString out;
        for (int i = 0; i < times; ++i)
            out += unit;
        return out;
    };
    // Tried in full, each hostile address takes the engine a few hundred thousand steps: inside its
    // own limit of ten million, far past the request hook's budget.
    QTest::addRow("nested repeat") << "/(a+)+bz/"
                                   << "https://x.test/aaabz"
                                   << QStringLiteral("https://x.test/bz/") + repeated(QStringLiteral("a"), 18)
                                          + QStringLiteral("!z");
    // Again the required "z" comes first, where it helps no match. After it 20 commas are far more
    // than the twelve needed, and each round can take any number of them.
    QTest::addRow("repeated group of wildcards") << "/\\/(.*,){12}z/"
                                                 << "https://x.test/a,b,c,d,e,f,g,h,i,j,k,l,z"
                                                 << QStringLiteral("https://x.test/z/") + repeated(QStringLiteral("a,"), 20);
    QTest::addRow("repeated pair of repeats") << "/(x+x+)+yz/"
                                              << "https://x.test/xxyz"
                                              << QStringLiteral("https://x.test/yz/") + repeated(QStringLiteral("x"), 18)
                                                     + QStringLiteral("!z");
}

// The request hook runs every list expression with a budget of steps: an address that would keep a
// backtracking matcher busy stops the match at its budget, counts as no match and leaves the rule
// blocking what it matches.
void FilterRulesTest::slowExpressionsAreBoundedInTheRequestHook()
{
    QFETCH(QString, line);
    QFETCH(QString, matching);
    QFETCH(QString, hostile);
    DnrCompiler::invalidate();
    // Compiled from the list line, so the rule takes the same way as in the application,
    // prefilters included.
    const DnrMatcher matcher(DnrCompiler::compile({}, rulesOf({line}, 0).network));
    const QString image = QStringLiteral("image");
    const QString get = QStringLiteral("GET");
    const QString page = QStringLiteral("page.test");
    QCOMPARE(int(matcher.match(QUrl(matching), image, get, page)), int(DnrMatcher::Verdict::BlockedByRule));
    // The counter has to be 0 after the ordinary match; otherwise the 1 further down would not
    // show that it was the hostile address that was stopped.
    QCOMPARE(matcher.stoppedMatches(), qint64(0));
    QCOMPARE(int(matcher.match(QUrl(hostile), image, get, page)), int(DnrMatcher::Verdict::Allow));
    QCOMPARE(matcher.stoppedMatches(), qint64(1));
    // The expression itself stops in the same place, whoever runs it.
    const BoundedRegex re(line.mid(1, line.size() - 2), true);
    QVERIFY2(re.isValid(), qPrintable(re.errorString()));
    // The expression is taken out of its slashes and run directly on the encoded address. This
    // shows that the Allow above came from the step limit and not from a prefilter that skipped
    // the rule.
    QCOMPARE(int(re.match(QString::fromUtf8(QUrl(hostile).toEncoded()))), int(BoundedRegex::Outcome::OutOfSteps));
    QCOMPARE(int(re.match(QString::fromUtf8(QUrl(matching).toEncoded()))), int(BoundedRegex::Outcome::Match));
}

// The list is one text with a host to a line. It has six lines here, of which one is empty and one
// repeats ads.test, so four distinct hosts remain.
void FilterRulesTest::listHostsLookedUpInPlace_data()
{
    QTest::addColumn<QString>("packed");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("distinct");
    const QString list = QStringLiteral("ads.test\ntracker.test\n\nads.test\ncdn.ads.test\nlast.test");
    QTest::newRow("a listed host") << list << "tracker.test" << true << 4;
    QTest::newRow("the last line, no line end after it") << list << "last.test" << true << 4;
    QTest::newRow("a repeated host") << list << "ads.test" << true << 4;
    QTest::newRow("a subdomain listed of its own") << list << "cdn.ads.test" << true << 4;
    // The look-up answers for exactly the name it is given. Going up from a subdomain to its
    // parents is left to the caller, as the matcher's rows show.
    QTest::newRow("a subdomain not listed") << list << "x.ads.test" << false << 4;
    // This and the next rows are pieces of the text that a plain search would find: the start of a
    // line, its end, and two whole lines with the line end between them.
    QTest::newRow("the start of a listed host") << list << "ads" << false << 4;
    QTest::newRow("the end of a listed host") << list << "s.test" << false << 4;
    QTest::newRow("a listed host and more") << list << "ads.tests" << false << 4;
    QTest::newRow("two lines as one") << list << "ads.test\ntracker.test" << false << 4;
    QTest::newRow("a line end") << list << "\n"
                                << false << 4;
    QTest::newRow("nothing") << list << "" << false << 4;
    // Nothing is lowered here, so a name has to be brought to the form of the list before it is
    // looked up.
    QTest::newRow("capitals are another host") << list << "Ads.Test" << false << 4;
    QTest::newRow("an empty list") << QString() << "ads.test" << false << 0;
    // Empty lines are no hosts, so the list counts as empty and the empty name is not found in it.
    QTest::newRow("a list of line ends") << QStringLiteral("\n\n\n") << "" << false << 0;
    QTest::newRow("one host, ended") << QStringLiteral("only.test\n") << "only.test" << true << 1;
}

// The lists' hosts are found by their whole line, through either width of the table.
void FilterRulesTest::listHostsLookedUpInPlace()
{
    QFETCH(QString, packed);
    QFETCH(QString, host);
    QFETCH(bool, found);
    QFETCH(int, distinct);
    // The table can store positions in the text in a width that fits its length or in the wide
    // one. A short text would only use the first, so the second is asked for by name.
    for (const HostLookup::Offsets offsets : {HostLookup::Offsets::Fitting, HostLookup::Offsets::Wide}) {
        const std::shared_ptr<const HostLookup> lookup = HostLookup::build(packed, offsets);
        QCOMPARE(lookup->contains(host), found);
        QCOMPARE(lookup->size(), distinct);
        QCOMPARE(lookup->isEmpty(), distinct == 0);
        // The text comes back unchanged, empty lines and repeats included; only the table leaves
        // them out.
        QCOMPARE(lookup->packed(), packed);
    }
}

// Many hosts, many of them alike (each probe passes others of the same table): each is found, and
// a name one letter off none.
void FilterRulesTest::manyListHostsEachFound()
{
    QString packed;
    for (int i = 0; i < 50'000; ++i)
        packed += QStringLiteral("ad%1.example\n").arg(i);
    // The text now has 100000 lines, yet the size checked below is 50000: a repeat is recognised
    // in a crowded table as well.
    packed += packed; // each twice
    const std::shared_ptr<const HostLookup> lookup = HostLookup::build(packed);
    QCOMPARE(lookup->size(), 50'000);
    // The look-up holds the list's own text, not a copy of it.
    QVERIFY(lookup->packed().isSharedWith(packed));
    for (int i = 0; i < 50'000; ++i) {
        QVERIFY2(lookup->contains(QStringLiteral("ad%1.example").arg(i)), qPrintable(QString::number(i)));
        // Cut by one letter at the end, the name shares all the rest with a listed host, so only a
        // comparison of the whole line can refuse it.
        QVERIFY(!lookup->contains(QStringLiteral("ad%1.exampl").arg(i)));
        // The start of this host and of many others, which the table's probes pass.
        QVERIFY(!lookup->contains(QStringLiteral("ad%1").arg(i)));
    }
    // The numbers run from 0 to 49999, so this is the first name of the same pattern that is not
    // listed.
    QVERIFY(!lookup->contains(QStringLiteral("ad50000.example")));
}

QTEST_GUILESS_MAIN(FilterRulesTest)
#include "filterrulestest.moc"
