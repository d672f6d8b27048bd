#pragma once

#include "filtering/filterlists.h"
#include "filtering/hostlookup.h"
#include "filtering/requestrules.h"
#include "platform/canceltoken.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace corvane::platform {
class HttpClient;
class PrefsStore;
}
namespace corvane::settings {
class BrowserPrefs;
}

namespace corvane::filtering {

// One subscribed filter list.
struct FilterSubscription {
    QString url;
    bool enabled = false;
    QString title;
    qint64 ruleCount = 0;
    qint64 lastUpdatedMs = 0; // wall-clock ms since the epoch of the last good fetch; 0: never

    QByteArray toJson() const;
    // None when a count or the time is a number out of range (below 0, past 64 bits, not finite);
    // a fraction reads as its whole part, text or other non-numbers there as 0.
    static std::optional<FilterSubscription> fromJson(const QJsonObject &object);
};

enum class AdFilterCategory { Ads,
                              Privacy,
                              Annoyances,
                              Security };

// A built-in list the settings page offers. The list's server is a ServiceHosts entry, its path fixed.
struct AdFilterPreset {
    QString name;
    QString description;
    QString url;
    AdFilterCategory category = AdFilterCategory::Ads;
    bool defaultOn = false;
};

// The filter-list engine: keeps the subscriptions and the allowlist, fetches each list into a cache
// file, merges the lists with the user's custom lines and turns them (on a worker) into network rules
// and an element-hiding index. It blocks nothing itself: the request filter matches its network
// rules in the request hook, and the browser page asks it per host for the allowlist and the hiding
// style (the host's share, and the generic selectors for the names a document holds); the ad-block
// settings page lists and changes what it keeps. The filtering's install makes the program's one
// and the composition root hands it to its users; its lists come through the client it is made
// with. Tests build their own over their own stores and client.
class AdFilterService : public QObject {
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
public:
    static QString allowlistKey() { return QStringLiteral("corvane_adblock_allowlist_v1"); }
    static QString subscriptionsKey() { return QStringLiteral("corvane_adblock_subs_v1"); }
    static QString seededKey() { return QStringLiteral("corvane_adblock_defaults_seeded_v1"); }
    static QString lastAutoUpdateKey() { return QStringLiteral("corvane_adblock_last_autoupdate_ms"); }
    static constexpr qint64 kFetchTimeoutMs = 25000;
    // The largest lists in use are a few megabytes; a longer answer is refused as it arrives.
    static constexpr qint64 kMaxListBytes = 32 * 1024 * 1024;
    static constexpr qint64 kAutoUpdateMs = 604800000; // 7 days
    static constexpr int kCssCacheSize = 64;

    // The ServiceHosts names of the list publishers, registered with their defaults by registerHosts().
    static QString easyListService() { return QStringLiteral("filterlists.easylist"); }
    static QString adServersService() { return QStringLiteral("filterlists.adservers"); }
    static QString uBlockService() { return QStringLiteral("filterlists.ublock"); }
    static QString adGuardService() { return QStringLiteral("filterlists.adguard"); }
    static QString fanboyService() { return QStringLiteral("filterlists.fanboy"); }
    static void registerHosts();

    // Fetching the lists through http, over `store` and `prefs`, or the process-wide ones at each
    // access when null.
    explicit AdFilterService(platform::HttpClient &http, platform::PrefsStore *store = nullptr,
                             settings::BrowserPrefs *prefs = nullptr, QObject *parent = nullptr);
    ~AdFilterService() override;

    // The navigation preference's switch (the other of the two); none reads as off, so the browser
    // preference decides. Set by the composition root.
    void setNavigationSwitch(std::function<bool()> read) { m_navigationSwitch = std::move(read); }
    // How the settings page sets that switch (NavigationPrefs::setAdBlock in the program).
    void setNavigationSwitchWriter(std::function<void(bool)> write) { m_navigationWriter = std::move(write); }
    void writeNavigationSwitch(bool value)
    {
        if (m_navigationWriter)
            m_navigationWriter(value);
    }

    // First call: loads, seeds the presets once and rebuilds from the cached lists; nothing is
    // fetched. Later calls: a rebuild.
    QCoro::Task<> initialize();
    // A web page has loaded in a tab (the program calls it once the page's own request has gone
    // out, so that no fetch stands before it): the first time in a run (once initialize has rebuilt)
    // while blocking is on, or when blocking is switched on after that page, the lists never fetched
    // are fetched and the weekly update runs, without waiting. Nothing is fetched while blocking is
    // off. Once per run: a list whose fetch failed is tried again in the next run, at its first page.
    void noteWebPageOpening();
    // The first page of the run has asked for the lists (noteWebPageOpening).
    bool listsWanted() const { return m_listsWanted; }

    int revision() const { return m_revision; }
    bool isInitialized() const { return m_initialized; }
    // The network rules, less those that name a host and nothing else: those are held as their
    // hosts alone (blockedHosts, one per line), which the request hook blocks the same way; and
    // less those ranked past the request rules' caps, which no build could keep (only counted).
    const QList<DnrRule> &networkRules() const { return m_networkRules; }
    const QString &blockedHosts() const { return m_blockedHosts; }
    // Those hosts as the request hook looks them up, made with them on the rebuild's worker (null
    // before the first rebuild).
    const std::shared_ptr<const HostLookup> &hostLookup() const { return m_hostLookup; }
    qsizetype networkRuleCount() const { return m_networkRules.size() + m_droppedRuleCount + m_blockedHostCount; }
    // The emulated entries whose request rules are ranked and capped with the lists' rules (the
    // request filter's source; none until set), and a count that moves with every change of them
    // (an install, removal or switch; none: only the changes noted here count). Setting them makes
    // the request rules anew.
    void setRequestEntriesSource(std::function<QList<UserScript>()> source, std::function<quint64()> revision = {});
    // The entries' rules changed: the request rules are made anew on a worker.
    void noteRequestEntriesChanged()
    {
        ++m_entriesNoted;
        refreshRequestRules();
    }
    // Moves with every change of the entries (noted here or counted by the source): request rules
    // made at another revision are not the rules as they stand.
    quint64 requestEntriesRevision() const { return m_entriesNoted + (m_entriesRevision ? m_entriesRevision() : 0); }
    // The request hook's whole rules of ordinary or private pages, made on a worker (with the lists
    // on the rebuild's, or on a change of the entries or of the switch) and handed over only while
    // they are the rules as they stand (null before).
    const std::shared_ptr<const RequestRules> &requestRules(bool forPrivate) const
    {
        return m_requestRules[forPrivate ? 1 : 0];
    }
    // What the request hook's rules of a profile are made from as things stand.
    RequestRules::Inputs requestInputs(bool forPrivate) const;
    // Whether rules made on a worker are the rules as they stand: made at the entries' revision
    // from the lists' rules held now (while blocking is on), without looking at the entries.
    bool isCurrent(const RequestRules &rules) const;
    // The element-hiding rules read (the index holds them; the rules themselves are not kept).
    qsizetype cosmeticRuleCount() const { return m_index.ruleCount; }
    bool isUpdating() const { return m_updating; }
    QList<FilterSubscription> subscriptions() const { return m_subscriptions; }
    QStringList allowlistedHosts() const;
    bool isAllowlisted(const QString &host) const;
    QCoro::Task<> setAllowlisted(QString host, bool allowed);
    QCoro::Task<> addSubscription(QString url);
    QCoro::Task<> removeSubscription(QString url);
    QCoro::Task<> setSubscriptionEnabled(QString url, bool enabled);
    QCoro::Task<bool> updateSubscription(QString url);
    QCoro::Task<> updateAll();
    // Either switch on turns blocking on.
    bool blockingEnabled() const;

    QString cosmeticCssFor(const QString &host);
    QString cosmeticCssJsonFor(const QString &host);
    // Element hiding as a page takes it, in two shares that together hide what cosmeticCssFor does:
    // the style a document of the host gets with its first script (the host's own selectors, the
    // generic ones with exclusions that apply to it and those no name finds, less the host's
    // exceptions), and the generic selectors for names the document holds (keys as cosmeticKeyOf
    // gives them), less the same exceptions, asked for as the names appear. A host with a
    // "generichide" exception gets no generic selectors, one with "elemhide" no hiding at all.
    QString cosmeticHostCssFor(const QString &host);
    QStringList cosmeticSelectorsFor(const QString &host, const QStringList &keys);

    static QList<AdFilterPreset> presets();
    static QStringList defaultSeedUrls();

    // Rebuilds the rules from the cache files and the custom rules; a request during a pass leads to
    // exactly one more pass.
    QCoro::Task<> rebuild();
    int rebuildPasses() const { return m_passes; }

    // The cache file of a list (its folder made when missing).
    static QString cacheFileFor(const QString &url);
    static QString stableHash(const QString &url);
    static std::optional<QString> titleFromText(const QString &text);
    static QString titleFromUrl(const QString &url);

    // Parsing (pure, used on the rebuild's worker).
    // overCap (left as it is for a line with no options) tells a rule dropped for naming more than maxSites sites.
    static std::optional<DnrRule> tryParseNetwork(const QString &line, int id, qsizetype maxSites = ParsedFilters::kMaxSitesPerHidingRule,
                                                  bool *overCap = nullptr);
    static std::optional<CosmeticRule> tryParseCosmetic(const QString &line, qsizetype maxSites = ParsedFilters::kMaxSitesPerHidingRule, bool *overCap = nullptr);
    static bool hasCosmeticMarker(const QString &line);
    static bool isSpecificEnough(const QString &pattern);
    static std::optional<QString> resourceTypeFor(const QString &option);
    // A host as the allowlist, element hiding and "domain=" lists hold and compare it: hostForm,
    // without blanks around it or a leading "www.".
    static QString normHost(const QString &host);

    // Cosmetic answers over the installed index.
    void applyCosmeticIndex(const CosmeticIndex &index);
    QList<int> domainRulesFor(const QString &normalisedHost) const;
    static bool domainApplies(const CosmeticRule &rule, const QString &normalisedHost);
    static QString cssBlock(const QStringList &selectors);
    int cssCacheCount() const { return int(m_cssCacheOrder.size()); }
    int cssJsonCacheCount() const { return int(m_cssJsonCacheOrder.size()); }
    bool cssCacheHolds(const QString &normalisedHost) const { return m_cssCache.contains(normalisedHost); }
    bool cssJsonCacheHolds(const QString &normalisedHost) const { return m_cssJsonCache.contains(normalisedHost); }

signals:
    void revisionChanged();
    // Either ad-blocking switch changed (the browser preference directly, the navigation one
    // through noteNavigationSwitchChanged()).
    void blockingEnabledChanged();

public slots:
    void noteNavigationSwitchChanged() { emit blockingEnabledChanged(); }

private:
    platform::PrefsStore &store() const;
    settings::BrowserPrefs &prefs() const;
    QCoro::Task<> rebuildOnce();
    // Installs those of the made rules that are the rules as they stand: whether both were.
    bool adoptRequestRules(const RequestRuleSet &made);
    void refreshRequestRules();
    QCoro::Task<> refreshRequestRulesLoop();
    void bump();
    void persistSubs();
    void persistAllowlist();
    void startListFetches();
    void maybeStartListFetches();
    QCoro::Task<> fetchMissingLists();
    QCoro::Task<> maybeAutoUpdate();
    void onCustomRulesChanged();
    void loadState();
    qint64 wallNowMs() const;

    platform::PrefsStore *m_store;
    settings::BrowserPrefs *m_prefs;
    platform::HttpClient &m_http;
    // Cancelled as the service goes: its reads on workers end unanswered.
    platform::CancelToken m_closed;
    std::function<bool()> m_navigationSwitch;
    std::function<void(bool)> m_navigationWriter;
    int m_revision = 0;
    QList<DnrRule> m_networkRules;
    QString m_blockedHosts;
    std::shared_ptr<const HostLookup> m_hostLookup;
    std::function<QList<UserScript>()> m_requestEntries;
    std::function<quint64()> m_entriesRevision;
    quint64 m_entriesNoted = 0;
    RequestRuleSet m_requestRules;
    bool m_refreshingRequestRules = false;
    bool m_requestRulesPending = false;
    qsizetype m_blockedHostCount = 0;
    qsizetype m_droppedRuleCount = 0;
    QList<FilterSubscription> m_subscriptions;
    QStringList m_allowlist; // insertion order, unique
    bool m_initialized = false;
    // initialize has rebuilt from the cache files.
    bool m_ready = false;
    bool m_listsWanted = false;
    bool m_listsFetched = false;
    // The lists asked for in this run: a failed one is not asked again before the next run.
    QSet<QString> m_triedThisRun;
    bool m_updating = false;
    bool m_rebuilding = false;
    bool m_rebuildPending = false;
    int m_passes = 0;
    CosmeticIndex m_index;
    struct HostCosmetics {
        QString css;
        QSet<QString> exceptions;
        bool generic = true; // false on a host with a "generichide" or "elemhide" exception
    };
    HostCosmetics hostCosmetics(const QString &normalisedHost);
    QHash<QString, HostCosmetics> m_hostCosmetics;
    QList<QString> m_hostCosmeticsOrder;
    QHash<QString, QString> m_cssCache;
    QList<QString> m_cssCacheOrder;
    QHash<QString, QString> m_cssJsonCache;
    QList<QString> m_cssJsonCacheOrder;
};

} // namespace corvane::filtering
