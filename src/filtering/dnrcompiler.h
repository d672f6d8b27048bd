#pragma once

#include "filtering/dnrrule.h"
#include "filtering/hostlookup.h"
#include "filtering/userscript.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace corvane::filtering {

// One compiled allow or block rule of the page rules.
struct CompiledRule {
    QString pattern;                // "r"
    QStringList types;              // "t"
    QStringList excludedTypes;      // "xt"
    QStringList initiators;         // "i"
    QStringList excludedInitiators; // "xi"
    QStringList methods;            // "m"
    int priority = 1;
    QString gram;       // "k": without a word, a three-letter piece every match contains, or empty
    QString token;      // "w": a whole word every match contains (lower case), or empty
    QChar tokenBefore;  // "wb": the character every match has right before it, or none
    QChar tokenAfter;   // "wa": the character every match has right after it, or none
    QString literal;    // "s": the longest text every match contains (lower case), or empty
    QStringList pieces; // "p": texts (lower case) when the expression is nothing but them joined by ".*"
    bool onPage = true; // false: an expression that can take too long, matched by the request hook only
};

struct HeaderRule {
    QString regex;
    QList<DnrHeaderOperation> operations;
};

// The page rules of one build: what the page script enforces and the request interceptor consults.
struct CompiledDnr {
    QList<CompiledRule> block;
    QList<CompiledRule> allow;
    QStringList hosts;
    // The filter lists' hosts, blocked like hosts (made with the lists, shared, never changed).
    std::shared_ptr<const HostLookup> listHosts;
    QList<HeaderRule> headers;
    bool isEmpty() const
    {
        return block.isEmpty() && allow.isEmpty() && hosts.isEmpty() && (!listHosts || listHosts->isEmpty())
               && headers.isEmpty();
    }
};

// Compiles declarative request rules (those of the installed entries whose rules are emulated, and
// extra rules: the ad filter's network rules while blocking is on) into the lists the request hook
// matches and the page script that enforces them in the page (which the browser builds from the
// entries' rules alone). Static, with a cache per build that invalidate() drops; the browser page
// invalidates on every filter change.
class DnrCompiler {
public:
    static constexpr int kBlockCap = 6000;
    static constexpr int kAllowCap = 2000;
    static constexpr int kHeaderCap = 1000;

    // Drops the rules no build can keep, whatever rules come before or after them: those a build
    // skips, the block and allow rules ranked past their caps among these rules (more rules can only
    // rank them lower), and the header rules past the first kHeaderCap the page takes. Every build
    // with the rules left gives what it gives with all of them; answers how many were dropped.
    static qsizetype dropUnkept(QList<DnrRule> &rules);

    static QString buildInterceptorJs(const QList<UserScript> &entries, const QList<DnrRule> &extraRules);
    // The header script alone, for the world of the content scripts, whose fetch the page rules do
    // not wrap: it sets that world's __cvHeaderRules (to an empty list when there are none).
    static QString buildHeaderRulesJs(const QList<UserScript> &entries, const QList<DnrRule> &extraRules);
    // The page script of buildInterceptorJs wrapped so that every request it stops in the page is
    // posted on the channel with the key (the key stays in the script's closures).
    static QString withBlockReports(const QString &interceptorJs, const QString &channel, const QString &key);
    // The compiled lists behind the script (cached with it). extraHosts: hosts blocked with their
    // subdomains, each what a block rule "||host^" with no options would be, looked up as they are
    // (the build only holds the look-up: it is made where the lists are read).
    static std::shared_ptr<const CompiledDnr> compile(const QList<UserScript> &entries, const QList<DnrRule> &extraRules,
                                                      std::shared_ptr<const HostLookup> extraHosts = {});
    // The same with the hosts one per line (lower case), as ParsedFilters::blockedHosts holds
    // them; their look-up is made here when the build is not cached.
    static std::shared_ptr<const CompiledDnr> compile(const QList<UserScript> &entries, const QList<DnrRule> &extraRules,
                                                      const QString &extraHosts);
    // A build made here and now, not cached: the work of compile without its cache, which any thread
    // may run (the ad filter makes the request hook's builds on its workers).
    static std::shared_ptr<const CompiledDnr> build(const QList<UserScript> &entries, const QList<DnrRule> &extraRules,
                                                    std::shared_ptr<const HostLookup> extraHosts);
    // How many builds this process has made (cached or not), and how many of them on the UI thread.
    static qint64 buildCount();
    static qint64 uiThreadBuildCount();
    static void invalidate();
    static int generation();

    static QString urlFilterToRegex(const DnrRule &condition);
    // Whether a backtracking matcher (the page's) answers for the expression in time on any
    // address: no repeated group that holds a repeat or alternatives, no back-reference, and the
    // product of the places it is tried from (one when anchored at the start, else every character
    // of a kPageAddressLength address) and what its repeats may each take (an open-ended one
    // kPageAddressLength characters, a counted range its width, an optional part two; a possessive
    // one, or one that ends the expression, nothing to give back) at most kPageRepeatBudget: when
    // anchored, one open-ended repeat
    // with a few optional parts beside it; else no open-ended repeat and only short ranges.
    // An expression that fails is left to the request hook, which still blocks what it matches.
    static constexpr double kPageAddressLength = 2000;
    static constexpr double kPageRepeatBudget = kPageAddressLength * 64;
    static bool quickOnPage(const QString &regex);
    // The host a block rule "||host^" (or "||.host^", the same) names when it names nothing else, as
    // the host list holds it (hostName); none for any other filter.
    static std::optional<QString> pureHostAnchor(const std::optional<QString> &filter);
    // A host name as the host list holds it (hostForm). None when no request can have it as its
    // host or as a host under it: an empty label, a character no host name holds, a single label.
    static std::optional<QString> hostName(QStringView name);
    // The lower-case three-letter pieces that every text the expression matches contains
    // (conservative: none when the expression has alternatives or is not understood).
    static QStringList requiredGrams(const QString &regex);
    // The lower-case words (runs of ASCII letters and digits) that every text the expression matches
    // holds whole, with a character that is no letter or digit, or the text's edge, on both sides
    // (conservative like requiredGrams).
    static QStringList requiredTokens(const QString &regex);
    // Those words where they stand, with the character known to stand before and after each
    // (none where the expression does not say).
    struct RuleWord {
        QString text;
        QChar before;
        QChar after;
    };
    static QList<RuleWord> requiredWords(const QString &regex);
    // The longest text (lower case) that every text the expression matches contains (empty when
    // there is none), and, when the expression is nothing but texts joined by ".*", those texts.
    static std::pair<QString, QStringList> requiredLiteral(const QString &regex);
    // The words of a text as the page script splits an address (lower case, in order, repeats kept).
    static QStringList addressTokens(QStringView text);

    // The page script with the lists filled in, in one pass over the template.
    static QString fillTemplate(const QString &templ, const QHash<QString, QString> &values);
    static QString interceptorTemplate();
    static QString headerTemplate();
    static QString headerScript(const QList<HeaderRule> &rules);
};

} // namespace corvane::filtering
