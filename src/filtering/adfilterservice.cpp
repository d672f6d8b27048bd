/*
 * Keeps the ad filter subscriptions and the allowlist, downloads the lists into cache files and
 * turns those files and the custom rules into the rules that requests and pages are matched
 * against. initialize() loads the stored state and builds from the cache; the first web page then
 * starts the downloads, and each list that arrives is stored, recorded and followed by a rebuild.
 * Rebuilds copy their inputs on the service's thread, parse on a worker and take over the result
 * back on the service's thread, ending in a revision bump. Coroutines can outlive the service, so
 * code that resumes after a wait checks a guarded pointer before touching members.
 */
#include "filtering/adfilterservice.h"

#include "filtering/adrequestfilter.h"
#include "filtering/logging.h"
#include "platform/cappedfetch.h"
#include "platform/checkednumbers.h"
#include "platform/clock.h"
#include "platform/httpclient.h"
#include "platform/offthreadread.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"
#include "settings/browserprefs.h"
#include "settings/orderedjson.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <utility>

namespace corvane::filtering {

namespace {

// A missing or non-numeric count reads as 0, while an empty result is left for a number that
// cannot be taken as a 64-bit integer; fromJson() then refuses the whole entry.
std::optional<qint64> countOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    return platform::checked::jsonInt64(value, platform::checked::Fraction::TowardZero, 0);
}

// Null and missing values become an empty string, not the text "null", so loadState() can
// recognise an entry without an address and drop it.
QString valueAsText(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return {};
    return settings::jsonValueAsText(value);
}

// The host is held as a function giving a service key, not as text, so the address is put together
// on each presets() call from the base then in force.
struct PresetRow {
    const char *name;
    const char *description;
    QString (*service)();
    const char *path;
    AdFilterCategory category;
    bool defaultOn;
};

} // namespace

QByteArray FilterSubscription::toJson() const
{
    settings::OrderedJsonObject o;
    o.insert(QStringLiteral("url"), url);
    o.insert(QStringLiteral("enabled"), enabled);
    o.insert(QStringLiteral("title"), title);
    // JSON numbers are doubles, exact for whole numbers up to 2^53; millisecond times of about
    // 1.7e12 lie far below that.
    o.insert(QStringLiteral("ruleCount"), double(ruleCount));
    o.insert(QStringLiteral("lastUpdatedMs"), double(lastUpdatedMs));
    return o.toJson();
}

std::optional<FilterSubscription> FilterSubscription::fromJson(const QJsonObject &object)
{
    const std::optional<qint64> ruleCount = countOf(object.value(QLatin1StringView("ruleCount")));
    const std::optional<qint64> lastUpdatedMs = countOf(object.value(QLatin1StringView("lastUpdatedMs")));
    if (!ruleCount || !lastUpdatedMs)
        return std::nullopt;
    FilterSubscription s;
    s.url = valueAsText(object.value(QLatin1StringView("url")));
    // Only a JSON true enables the list; a missing value, a 1 or the text "true" all read as off.
    s.enabled = object.value(QLatin1StringView("enabled")) == QJsonValue(true);
    s.title = valueAsText(object.value(QLatin1StringView("title")));
    s.ruleCount = *ruleCount;
    s.lastUpdatedMs = *lastUpdatedMs;
    return s;
}

void AdFilterService::registerHosts()
{
    auto &hosts = platform::ServiceHosts::instance();
    hosts.setDefault(easyListService(), QUrl(QStringLiteral("https://easylist.to")));
    hosts.setDefault(adServersService(), QUrl(QStringLiteral("https://pgl.yoyo.org")));
    hosts.setDefault(uBlockService(), QUrl(QStringLiteral("https://ublockorigin.github.io")));
    hosts.setDefault(adGuardService(), QUrl(QStringLiteral("https://filters.adtidy.org")));
    hosts.setDefault(fanboyService(), QUrl(QStringLiteral("https://secure.fanboy.co.nz")));
}

QList<AdFilterPreset> AdFilterService::presets()
{
    // The look-ups below need the default hosts, and presets() is static and may run before
    // initialize().
    registerHosts();
    static const PresetRow rows[] = {
        {"EasyList", "The core ad-blocking list", &easyListService, "/easylist/easylist.txt", AdFilterCategory::Ads, true},
        {"EasyPrivacy", "Blocks trackers and analytics", &easyListService, "/easylist/easyprivacy.txt",
         AdFilterCategory::Privacy, true},
        {"Peter Lowe's Ad/tracking", "Ad and tracking server host list", &adServersService,
         "/adservers/serverlist.php?hostformat=adblockplus&mimetype=plaintext", AdFilterCategory::Ads, true},
        {"uBlock filters", "uBlock Origin house rules", &uBlockService, "/uAssets/filters/filters.txt",
         AdFilterCategory::Ads, false},
        {"uBlock \u2014 Badware risks", "Known malware / scam hosts", &uBlockService, "/uAssets/filters/badware.txt",
         AdFilterCategory::Security, false},
        {"AdGuard Base", "AdGuard's main ad filter", &adGuardService, "/extension/ublock/filters/2.txt",
         AdFilterCategory::Ads, false},
        {"EasyList Cookie", "Hide cookie-consent banners", &fanboyService, "/fanboy-cookiemonster.txt",
         AdFilterCategory::Annoyances, false},
        {"Fanboy Annoyances", "Overlays, newsletters, widgets", &fanboyService, "/fanboy-annoyance.txt",
         AdFilterCategory::Annoyances, false},
        {"AdGuard Social", "Hide social-media widgets", &adGuardService, "/extension/ublock/filters/4.txt",
         AdFilterCategory::Annoyances, false},
        {"AdGuard Mobile Ads", "Ads specific to mobile pages", &adGuardService, "/extension/ublock/filters/11.txt",
         AdFilterCategory::Ads, false},
    };
    QList<AdFilterPreset> out;
    for (const PresetRow &row : rows) {
        // The base's own path is kept; the fixed path and its query follow it as written.
        QString base = platform::ServiceHosts::instance().baseUrl(row.service()).toString();
        // The fixed paths start with a slash, so a base ending in one or more slashes would
        // otherwise give a double slash and a different address, which no longer equals the stored
        // subscription.
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        out.append({QString::fromUtf8(row.name), QString::fromUtf8(row.description),
                    base + QString::fromUtf8(row.path), row.category, row.defaultOn});
    }
    return out;
}

// With the table above this gives three addresses, in table order: EasyList, EasyPrivacy and the
// ad server host list.
QStringList AdFilterService::defaultSeedUrls()
{
    QStringList out;
    for (const AdFilterPreset &preset : presets()) {
        if (preset.defaultOn)
            out.append(preset.url);
    }
    return out;
}

AdFilterService::AdFilterService(platform::HttpClient &http, platform::PrefsStore *store, settings::BrowserPrefs *prefs,
                                 QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_prefs(prefs)
    , m_http(http)
{
    // Blocking on or off changes which rules the request hook matches.
    connect(this, &AdFilterService::blockingEnabledChanged, this, &AdFilterService::refreshRequestRules);
}

// Worker jobs are started with this token, so closing the service calls off those still under way.
AdFilterService::~AdFilterService() { m_closed.cancel(QStringLiteral("the ad blocker is closed")); }

platform::PrefsStore &AdFilterService::store() const
{
    return m_store ? *m_store : platform::PrefsStore::instance();
}

settings::BrowserPrefs &AdFilterService::prefs() const
{
    return m_prefs ? *m_prefs : settings::BrowserPrefs::instance();
}

qint64 AdFilterService::wallNowMs() const
{
    return platform::Clock::instance().now().toMSecsSinceEpoch();
}

bool AdFilterService::blockingEnabled() const
{
    // The navigation switch is optional and can only turn blocking on; when it is unset or false,
    // the preference decides.
    if (m_navigationSwitch && m_navigationSwitch())
        return true;
    return prefs().adBlockEnabled();
}

void AdFilterService::bump()
{
    ++m_revision;
    emit revisionChanged();
}

// Builds the state in a fixed order: allowlist, stored subscriptions, addresses known only to the
// preferences, then the defaults on a first run. The stored record goes first because it carries
// titles, counts and the enabled state, which an address from the preferences lacks.
void AdFilterService::loadState()
{
    platform::PrefsStore &s = store();
    m_allowlist.clear();
    for (const QString &entry : s.getStringList(allowlistKey()).value_or(QStringList())) {
        // Stored hosts are normalised again and duplicates dropped, so isAllowlisted() can compare
        // entries directly.
        const QString host = normHost(entry);
        if (!host.isEmpty() && !m_allowlist.contains(host))
            m_allowlist.append(host);
    }

    const QString stored = s.getString(subscriptionsKey()).value_or(QString());
    if (!stored.isEmpty()) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8(), &error);
        // An unreadable record ends the load here. Neither the merge nor the seeding runs, so
        // persistSubs() does not write over the record during this load.
        if (error.error != QJsonParseError::NoError) {
            qCWarning(lcFiltering).noquote() << "[AdFilter] init load failed:" << error.errorString();
            return;
        }
        if (doc.isArray()) {
            m_subscriptions.clear();
            for (const QJsonValue &item : doc.array()) {
                if (!item.isObject())
                    continue;
                const std::optional<FilterSubscription> sub = FilterSubscription::fromJson(item.toObject());
                if (!sub) {
                    qCWarning(lcFiltering).noquote() << "[AdFilter] skipped a stored list with a count out of range";
                    continue;
                }
                if (!sub->url.isEmpty())
                    m_subscriptions.append(*sub);
            }
        }
    }

    // Looks at the live list on each call, so an address repeated within the preferences is also
    // added only once.
    auto known = [this](const QString &url) {
        return std::any_of(m_subscriptions.cbegin(), m_subscriptions.cend(),
                           [&](const FilterSubscription &s) { return s.url == url; });
    };
    for (const QString &raw : prefs().adBlockFilterSubscriptions()) {
        const QString url = raw.trimmed();
        if (url.isEmpty() || known(url))
            continue;
        // Enters with an empty title and zero counts; the first successful fetch fills them in.
        m_subscriptions.append({url, true, QString(), 0, 0});
    }

    // The defaults are added once per profile store. Without the flag, a default list the user
    // removed would return at the next start.
    if (!s.getBool(seededKey()).value_or(false)) {
        s.setBool(seededKey(), true);
        for (const QString &url : defaultSeedUrls()) {
            if (!known(url))
                m_subscriptions.append({url, true, titleFromUrl(url), 0, 0});
        }
        persistSubs();
    }
}

QCoro::Task<> AdFilterService::initialize()
{
    // A later call only rebuilds. The flag is set before the first wait, so a call made while the
    // first is still waiting does not load the state or connect the signals again.
    if (m_initialized) {
        co_await rebuild();
        co_return;
    }
    m_initialized = true;
    registerHosts();
    loadState();
    connect(&prefs(), &settings::BrowserPrefs::customAdBlockFiltersChanged, this,
            &AdFilterService::onCustomRulesChanged);
    // Passes the preference's change on as the service's own signal, which the constructor has
    // already tied to refreshRequestRules().
    connect(&prefs(), &settings::BrowserPrefs::adBlockEnabledChanged, this, &AdFilterService::blockingEnabledChanged);
    QPointer<AdFilterService> self(this);
    co_await rebuild();
    if (!self)
        co_return;
    // Set only after the first rebuild, so downloads do not compete with it. A page opened or a
    // switch turned on during that wait is picked up by the direct maybeStartListFetches() call
    // below.
    m_ready = true;
    // The lists are fetched once the first web page of the run has loaded, not at start-up, and
    // only while blocking is on.
    connect(this, &AdFilterService::blockingEnabledChanged, this, &AdFilterService::maybeStartListFetches);
    maybeStartListFetches();
}

void AdFilterService::noteWebPageOpening()
{
    // Remembered because the page may open before initialize() has finished or while blocking is
    // off; whichever condition is met last starts the fetches.
    m_listsWanted = true;
    maybeStartListFetches();
}

void AdFilterService::maybeStartListFetches()
{
    // Nothing uses the lists while blocking is off: they are fetched when it goes on.
    if (!m_ready || !m_listsWanted || m_listsFetched || !blockingEnabled())
        return;
    // Set before the start, so signals arriving while the downloads run cannot begin a second
    // round. It is not cleared again here, which makes this once per run.
    m_listsFetched = true;
    startListFetches();
}

void AdFilterService::startListFetches()
{
    // One after the other: a list the missing-list fetch just stored is no longer stale, so a first
    // use fetches each list once. A fetch that fails waits for the next run's first page.
    [](QPointer<AdFilterService> self) -> QCoro::Task<> {
        // The pointer is passed as a parameter because a coroutine copies its parameters into its
        // frame; a lambda capture would live in the temporary lambda, which is gone after the
        // first wait.
        co_await self->fetchMissingLists();
        if (self)
            co_await self->maybeAutoUpdate();
    }(this)
                                              .then([] {});
}

void AdFilterService::onCustomRulesChanged()
{
    // Nobody awaits this rebuild, so a failure would go unseen unless logged here.
    rebuild().then([] {}, [](const std::exception &e) { qCWarning(lcFiltering).noquote() << "[AdFilter] rebuild failed:" << e.what(); });
}

// Writes two records from the same list: the full entries to the store and the bare addresses to
// the preferences. loadState() adds any preference address the store lacks, so both have to change
// together.
void AdFilterService::persistSubs()
{
    QList<QByteArray> items;
    QStringList urls;
    for (const FilterSubscription &s : std::as_const(m_subscriptions)) {
        items.append(s.toJson());
        urls.append(s.url);
    }
    store().setString(subscriptionsKey(), QString::fromUtf8(settings::encodeJsonArray(items)));
    // Written at once (set() saves the record): a stored list that lags behind would bring removed
    // lists back at the next start.
    prefs().set(settings::BrowserPrefs::Setting::AdBlockFilterSubscriptions, QVariant::fromValue(urls));
}

void AdFilterService::persistAllowlist()
{
    store().setStringList(allowlistKey(), m_allowlist);
}

QStringList AdFilterService::allowlistedHosts() const
{
    QStringList out = m_allowlist;
    std::sort(out.begin(), out.end());
    return out;
}

// Matches the host itself or a subdomain of an entry. For entry "example.com", host
// "ads.example.com" has 15 characters against 11, and the character at 15 - 11 - 1 = 3 is a dot,
// so it matches. For "badexample.com" the character at 2 is "d", so it does not.
bool AdFilterService::isAllowlisted(const QString &rawHost) const
{
    if (rawHost.isEmpty())
        return false;
    const QString host = normHost(rawHost);
    if (host.isEmpty())
        return false;
    for (const QString &entry : m_allowlist) {
        if (host == entry
            || (host.size() > entry.size() && host.endsWith(entry) && host.at(host.size() - entry.size() - 1) == QLatin1Char('.')))
            return true;
    }
    return false;
}

// Changes the list, stores it and bumps the revision. No rebuild is needed, since neither
// rebuildOnce() nor requestInputs() reads the allowlist.
QCoro::Task<> AdFilterService::setAllowlisted(QString rawHost, bool allowed)
{
    const QString host = normHost(rawHost);
    if (host.isEmpty())
        co_return;
    if (allowed) {
        if (!m_allowlist.contains(host))
            m_allowlist.append(host);
    } else {
        // Removes the exact host only; a subdomain stays allowed while an entry for its parent
        // domain remains.
        m_allowlist.removeAll(host);
    }
    persistAllowlist();
    bump();
}

// The file is found by the address alone, so the same address has to give the same name on every
// run. The folder is created on the way, so callers can write at once.
QString AdFilterService::cacheFileFor(const QString &url)
{
    const QString dir = platform::Paths::instance().appDataDir() + QStringLiteral("/adblock_lists");
    platform::Paths::ensureDir(dir);
    return dir + QStringLiteral("/list_") + stableHash(url) + QStringLiteral(".txt");
}

// Hashes the UTF-8 bytes with 64-bit FNV-1a. Any change to the result, its sign or its padding
// included, renames the cache files, and stored lists would count as missing and be fetched again.
QString AdFilterService::stableHash(const QString &url)
{
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const char byte : url.toUtf8()) {
        hash ^= quint8(byte);
        hash *= 0x100000001b3ULL;
    }
    const qint64 value = qint64(hash);
    QString text;
    // The hash is written as a signed number: all bits set is -1, giving "-1" and, once padded to
    // 16 characters, "00000000000000-1" with the minus inside. Subtracting in unsigned arithmetic
    // also works for the smallest value, whose plain negation would overflow.
    if (value < 0)
        text = QLatin1Char('-') + QString::number(quint64(0) - quint64(value), 16);
    else
        text = QString::number(quint64(value), 16);
    return text.rightJustified(16, QLatin1Char('0'));
}

std::optional<QString> AdFilterService::titleFromText(const QString &text)
{
    static const QRegularExpression title(QStringLiteral("^!\\s*Title:\\s*(.+)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    // Only the first 64K characters are split and at most 30 lines tried, so a list of many
    // megabytes costs little here. A line "! Title: EasyList" gives "EasyList", and the first
    // match wins.
    const QStringList lines = splitListLines(text.left(64 * 1024));
    for (qsizetype i = 0; i < lines.size() && i < 30; ++i) {
        const QRegularExpressionMatch m = title.match(lines.at(i).trimmed());
        if (m.hasMatch())
            return m.captured(1).trimmed();
    }
    return std::nullopt;
}

// Uses the last path segment: "/fanboy-annoyance.txt" becomes "fanboy annoyance". An address with
// no path gives its host. A path ending in a slash gives an empty title, which the first fetch can
// fill from the list itself.
QString AdFilterService::titleFromUrl(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return url;
    const QString path = parsed.path();
    QString part;
    if (path.isEmpty() || path == QLatin1StringView("/")) {
        part = path.isEmpty() ? parsed.host() : QString();
    } else {
        part = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    }
    part.remove(QStringLiteral(".txt"));
    part.replace(QLatin1Char('-'), QLatin1Char(' '));
    return part;
}

namespace {

// What keeping a fetched list found.
struct Kept {
    // Not empty means the list could not be stored; the count and title are then left unset.
    QString error;
    qint64 count = 0;
    std::optional<QString> title;
};

// Writes the list's bytes as they came to its cache file (the rebuild decodes them as this does),
// then counts its rules and reads its title; each copy is let go of once used.
Kept keepList(QByteArray bytes, const QString &path)
{
    Kept kept;
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves the earlier list intact and a rebuild reading meanwhile does not meet half a file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0 || !file.commit()) {
        kept.error = file.errorString();
        return kept;
    }
    const QString text = QString::fromUtf8(std::exchange(bytes, QByteArray()));
    // Counts lines that are neither blank nor comments. This is the number shown for the list, not
    // the number of rules the parser accepts.
    forEachListLine(text, [&](QStringView line) {
        const QStringView t = line.trimmed();
        if (!t.isEmpty() && !t.startsWith(QLatin1Char('!')))
            ++kept.count;
    });
    kept.title = AdFilterService::titleFromText(text);
    return kept;
}

} // namespace

// Fetches one list, stores it, updates its entry and rebuilds; true means all of that succeeded.
// The address is taken by value because the caller's string may be gone once the coroutine
// resumes.
QCoro::Task<bool> AdFilterService::updateSubscription(QString url)
{
    platform::HttpRequest request;
    request.url = QUrl(url);
    // The whole fetch has 25 s; the client's own time-outs stay for a dead connection.
    request.connectTimeoutMs = int(kFetchTimeoutMs);
    request.idleTimeoutMs = int(kFetchTimeoutMs);
    platform::CancelToken token;
    request.cancel = token;
    // Serves as the timer's context: it lives in the coroutine's frame, so the timer is tied to
    // this fetch and not to the service.
    QObject guard;
    platform::TimerHandle deadline = platform::Clock::instance().singleShot(
        kFetchTimeoutMs, &guard, [token]() mutable { token.cancel(QStringLiteral("timed out after 25 s")); });
    // The service may be gone by the time a wait ends (a coroutine outlives its object): every
    // wait below is followed by a look at self.
    QPointer<AdFilterService> self(this);
    auto fetching = platform::fetchCapped(m_http, request, kMaxListBytes);
    platform::CappedFetch fetched = co_await std::move(fetching);
    // The limit covers the download only; storing the list and rebuilding may take longer.
    deadline.cancel();
    if (!self)
        co_return false;
    if (!fetched.result) {
        qCWarning(lcFiltering).noquote() << "[AdFilter] fetch" << QUrl(url).toDisplayString(QUrl::RemoveQuery)
                                         << "failed:" << fetched.result.error().message;
        co_return false;
    }
    // An empty body counts as a failure too. On these early exits the earlier cache file, count
    // and title stay as they were, so the old rules remain in use.
    if (fetched.result.value().status != 200 || fetched.result.value().body.isEmpty())
        co_return false;
    // The body goes to the worker alone: nothing here holds a copy while the list is kept and read.
    QByteArray body = std::exchange(fetched.result.value().body, QByteArray());

    // A list may be tens of megabytes: it is kept, decoded and counted on a worker.
    auto keeping = platform::readOffThread(m_closed, [body = std::move(body), path = cacheFileFor(url)]() mutable {
        return keepList(std::exchange(body, QByteArray()), path);
    });
    const std::optional<Kept> kept = co_await std::move(keeping);
    if (!self || !kept)
        co_return false;
    if (!kept->error.isEmpty()) {
        qCWarning(lcFiltering).noquote() << "[AdFilter] fetch" << QUrl(url).toDisplayString(QUrl::RemoveQuery)
                                         << "failed:" << kept->error;
        co_return false;
    }
    const qint64 now = wallNowMs();
    // The entry is searched for again after the waits, since subscriptions may have been added,
    // removed or reordered meanwhile; a reference taken earlier could dangle.
    for (FilterSubscription &s : m_subscriptions) {
        if (s.url != url)
            continue;
        s.ruleCount = kept->count;
        s.lastUpdatedMs = now;
        // A title already present is kept, whether it came from the address or from an earlier
        // fetch.
        if (s.title.isEmpty())
            s.title = kept->title.value_or(titleFromUrl(url));
    }
    persistSubs();
    // An error in the rebuild becomes a plain false, so a loop over several lists goes on to the
    // next one.
    try {
        co_await rebuild();
    } catch (const std::exception &e) {
        qCWarning(lcFiltering).noquote() << "[AdFilter] fetch" << QUrl(url).toDisplayString(QUrl::RemoveQuery)
                                         << "failed:" << e.what();
        co_return false;
    }
    co_return true;
}

QCoro::Task<> AdFilterService::updateAll()
{
    if (m_updating)
        co_return;
    // isUpdating() reads this flag, and the page rereads it only on a revision change, hence a
    // bump at the start and another at the end.
    m_updating = true;
    bump();
    // Iterates over a copy because the subscriptions can change during the waits, which would
    // invalidate the loop's iterators.
    const QList<FilterSubscription> snapshot = m_subscriptions;
    QPointer<AdFilterService> self(this);
    for (const FilterSubscription &s : snapshot) {
        if (s.enabled)
            co_await updateSubscription(s.url);
        if (!self)
            co_return;
    }
    m_updating = false;
    bump();
}

QCoro::Task<> AdFilterService::addSubscription(QString raw)
{
    const QString url = raw.trimmed();
    if (url.isEmpty() || !url.startsWith(QLatin1StringView("http")))
        co_return;
    for (const FilterSubscription &s : std::as_const(m_subscriptions)) {
        // An address already present is left as it is, even if disabled, and is not fetched again.
        if (s.url == url)
            co_return;
    }
    m_subscriptions.append({url, true, titleFromUrl(url), 0, 0});
    // Stored before the download, so a list whose first fetch fails stays subscribed and is tried
    // again as missing on a later run.
    persistSubs();
    co_await updateSubscription(url);
}

QCoro::Task<> AdFilterService::removeSubscription(QString url)
{
    m_subscriptions.removeIf([&](const FilterSubscription &s) { return s.url == url; });
    // Deleting the cache file means that adding the same address later starts from a new download.
    QFile::remove(cacheFileFor(url));
    persistSubs();
    co_await rebuild();
}

// Does not download or delete anything. A disabled list keeps its cache file, so enabling it again
// takes only a rebuild; one without a file adds no rules until it is fetched.
QCoro::Task<> AdFilterService::setSubscriptionEnabled(QString url, bool enabled)
{
    for (FilterSubscription &s : m_subscriptions) {
        if (s.url == url)
            s.enabled = enabled;
    }
    persistSubs();
    co_await rebuild();
}

QCoro::Task<> AdFilterService::fetchMissingLists()
{
    const QList<FilterSubscription> snapshot = m_subscriptions;
    QPointer<AdFilterService> self(this);
    for (const FilterSubscription &s : snapshot) {
        if (s.enabled && !QFile::exists(cacheFileFor(s.url))) {
            // Noted before the fetch, whatever its outcome, so that maybeAutoUpdate(), which
            // follows, does not ask for the same list again.
            m_triedThisRun.insert(s.url);
            co_await updateSubscription(s.url);
        }
        if (!self)
            co_return;
    }
}

QCoro::Task<> AdFilterService::maybeAutoUpdate()
{
    const qint64 last = store().getInt(lastAutoUpdateKey()).value_or(0);
    const qint64 now = wallNowMs();
    // This first gate limits how often a pass runs at all; the test inside the loop then picks the
    // lists that are themselves old enough.
    if (now - last < kAutoUpdateMs)
        co_return;
    // Stamped before the downloads, so a pass that fails is not repeated until the interval has
    // gone by.
    store().setInt(lastAutoUpdateKey(), now);
    QStringList stale;
    for (const FilterSubscription &s : std::as_const(m_subscriptions)) {
        // A list asked for moments ago as missing, whose fetch failed, waits for the next run.
        if (s.enabled && now - s.lastUpdatedMs >= kAutoUpdateMs && !m_triedThisRun.contains(s.url))
            stale.append(s.url);
    }
    if (stale.isEmpty())
        co_return;
    qCInfo(lcFiltering).noquote() << "[AdFilter] auto-updating" << stale.size() << "stale list(s)";
    QPointer<AdFilterService> self(this);
    for (const QString &url : stale) {
        co_await updateSubscription(url);
        if (!self)
            co_return;
    }
}

// Runs one rebuild at a time. Calls made during a pass only ask for another and return at once, so
// three of them lead to one extra pass, and their callers continue before that pass has finished.
QCoro::Task<> AdFilterService::rebuild()
{
    if (m_rebuilding) {
        m_rebuildPending = true;
        co_return;
    }
    m_rebuilding = true;
    QPointer<AdFilterService> self(this);
    try {
        do {
            // Cleared before the pass takes its inputs; clearing it afterwards would lose a
            // request made while the worker ran.
            m_rebuildPending = false;
            co_await rebuildOnce();
            if (!self)
                co_return;
        } while (m_rebuildPending);
    } catch (...) {
        // Without this reset, later calls would see a rebuild as still running and only set the
        // pending flag, so no rebuild would start again.
        if (self)
            m_rebuilding = false;
        throw;
    }
    m_rebuilding = false;
}

void AdFilterService::setRequestEntriesSource(std::function<QList<UserScript>()> source, std::function<quint64()> revision)
{
    // The source is called when inputs are gathered, before work goes to a worker, so it runs on
    // the service's thread.
    m_requestEntries = std::move(source);
    m_entriesRevision = std::move(revision);
    ++m_entriesNoted;
    refreshRequestRules();
}

// Copies what one profile's request rules are made from, so the worker needs nothing from the
// service. With blocking off the rules and hosts stay empty, but the entries still count.
RequestRules::Inputs AdFilterService::requestInputs(bool forPrivate) const
{
    RequestRules::Inputs inputs;
    // Kept with the entries so that isCurrent() can later tell whether they have changed since.
    inputs.entriesRevision = requestEntriesRevision();
    if (m_requestEntries)
        inputs.entries = m_requestEntries();
    if (forPrivate)
        inputs.entries = AdRequestFilter::privateTabEntries(std::move(inputs.entries));
    if (blockingEnabled()) {
        inputs.rules = m_networkRules;
        inputs.hosts = m_hostLookup;
    }
    return inputs;
}

namespace {

// Both profiles' request rules, made once when the private pages' are the ordinary pages' own.
RequestRuleSet makeRequestRules(std::array<RequestRules::Inputs, 2> inputs)
{
    RequestRuleSet made;
    made[0] = RequestRules::make(std::move(inputs[0]));
    // Slot 0 is for ordinary pages and slot 1 for private ones. The finished set is compared
    // because inputs[0] has already been moved from.
    if (made[0]->madeFrom(inputs[1].entries, inputs[1].rules, inputs[1].hosts.get()))
        made[1] = made[0];
    else
        made[1] = RequestRules::make(std::move(inputs[1]));
    return made;
}

} // namespace

// Judges each profile separately: a current set is taken over and an outdated one dropped, leaving
// the rules already in use. False tells the caller that at least one profile was not served.
bool AdFilterService::adoptRequestRules(const RequestRuleSet &made)
{
    bool current = true;
    for (const bool forPrivate : {false, true}) {
        const std::shared_ptr<const RequestRules> &rules = made[forPrivate ? 1 : 0];
        if (rules && isCurrent(*rules))
            m_requestRules[forPrivate ? 1 : 0] = rules;
        else
            current = false;
    }
    return current;
}

bool AdFilterService::isCurrent(const RequestRules &rules) const
{
    // With blocking off, the empty list and null look-up mirror what requestInputs() leaves unset,
    // so rules made without the lists count as current.
    static const QList<DnrRule> none;
    const bool blocking = blockingEnabled();
    return rules.madeAt(requestEntriesRevision(), blocking ? m_networkRules : none, blocking ? m_hostLookup.get() : nullptr);
}

void AdFilterService::refreshRequestRules()
{
    // Before the first rebuild there is nothing to match with; that rebuild makes them.
    if (m_passes == 0)
        return;
    // A running loop is only told to go round once more, so a burst of changes does not start
    // several workers.
    if (m_refreshingRequestRules) {
        m_requestRulesPending = true;
        return;
    }
    refreshRequestRulesLoop().then([] {}, [](const std::exception &e) { qCWarning(lcFiltering).noquote() << "[AdFilter] request rules failed:" << e.what(); });
}

QCoro::Task<> AdFilterService::refreshRequestRulesLoop()
{
    // The coroutine runs straight up to its first wait, so the flag is set before
    // refreshRequestRules() returns and a second call cannot start another loop.
    m_refreshingRequestRules = true;
    QPointer<AdFilterService> self(this);
    // However the loop ends (a worker that threw included), the next change may start one again.
    const auto ended = qScopeGuard([this, self] {
        // The frame can be destroyed after the service, so the flag is touched only while the
        // service exists.
        if (self)
            m_refreshingRequestRules = false;
    });
    // A change while a worker makes them leads to one more pass; what a pass makes is handed over
    // only while it is the rules as they stand (a rebuild may have handed over newer ones).
    do {
        // Cleared before the inputs are copied: a change after this point sets it again and is
        // covered by the next round.
        m_requestRulesPending = false;
        std::array<RequestRules::Inputs, 2> inputs = {requestInputs(false), requestInputs(true)};
        auto making = platform::readOffThread(m_closed, [inputs = std::move(inputs)]() mutable {
            return makeRequestRules(std::move(inputs));
        });
        const std::optional<RequestRuleSet> made = co_await std::move(making);
        if (!self || !made)
            co_return;
        // The result needs no handling: a change reported through refreshRequestRules() has set
        // the pending flag, and a rebuild hands over its own rules.
        adoptRequestRules(*made);
    } while (m_requestRulesPending);
}

QCoro::Task<> AdFilterService::rebuildOnce()
{
    // From the first pass on, refreshRequestRules() acts on changes; before that it returns at
    // once.
    ++m_passes;
    const QStringList custom = prefs().customAdBlockFilters();
    // The request hook's rules are made with the lists, from the entries and the switch as they
    // stand now (a change while the worker runs makes them again).
    std::array<RequestRules::Inputs, 2> request = {requestInputs(false), requestInputs(true)};
    // Read here because the worker must not reach into the preferences, and at the same point as
    // the inputs above so that both agree.
    const bool blocking = blockingEnabled();
    // The enabled lists' cache files, each with the address it is logged under.
    QList<std::pair<QString, QString>> lists;
    for (const FilterSubscription &s : std::as_const(m_subscriptions)) {
        if (s.enabled)
            lists.append({cacheFileFor(s.url), QUrl(s.url).toDisplayString(QUrl::RemoveQuery)});
    }
    // Reading the lists (tens of megabytes each), parsing and indexing them stay off the UI thread.
    QPointer<AdFilterService> self(this);
    // Each text is read, parsed and let go before the next: one list's text at a time, never the
    // file's bytes and its text together past the decode.
    auto indexing = platform::readOffThread(m_closed, [custom, lists, request = std::move(request), blocking]() mutable {
        // The worker holds only copies and never uses the service. Custom rules are parsed first,
        // then the lists in subscription order, and the number returned by one text is passed to
        // the next so that numbering runs on across them.
        ParsedFilters parsed;
        int number = 0;
        if (!custom.isEmpty())
            number = parseListText(custom.join(QLatin1Char('\n')), number, parsed, true);
        for (const auto &[path, shown] : lists) {
            QString text;
            {
                QFile file(path);
                // A list not downloaded yet, or one that cannot be opened, is passed over and the
                // remaining ones still take effect.
                if (!file.exists())
                    continue;
                if (!file.open(QIODevice::ReadOnly)) {
                    qCWarning(lcFiltering).noquote() << "[AdFilter] rebuild sub" << shown << "failed:" << file.errorString();
                    continue;
                }
                text = QString::fromUtf8(file.readAll());
            }
            number = parseListText(text, number, parsed, true);
        }
        // The request hook's look-up of the hosts is made here too, so no request waits for it.
        std::shared_ptr<const HostLookup> hosts = HostLookup::build(parsed.blockedHosts);
        IndexedFilters indexed = indexFilters(std::move(parsed), false);
        // And the request hook's whole rules: the lists' with the entries', compiled, ranked,
        // capped and indexed, so no request builds them.
        for (RequestRules::Inputs &inputs : request) {
            // The inputs were copied with the previous rules in them, so the newly parsed ones
            // replace those. With blocking off they stay empty, yet the lists are parsed and kept
            // all the same, so turning blocking on needs only new request rules and not a rebuild.
            if (blocking) {
                inputs.rules = indexed.parsed.network;
                inputs.hosts = hosts;
            }
        }
        RequestRuleSet requestRules = makeRequestRules(std::move(request));
        return std::tuple(std::move(indexed), std::move(hosts), std::move(requestRules));
    });
    auto indexed = co_await std::move(indexing);
    if (!self || !indexed)
        co_return; // the service went away while the worker ran
    IndexedFilters &result = std::get<0>(*indexed);
    // These members have to be replaced before adoptRequestRules() below, because isCurrent()
    // compares the new request rules with them; in the other order, rules made from the new lists
    // would be judged outdated.
    m_networkRules = std::move(result.parsed.network);
    m_blockedHosts = std::move(result.parsed.blockedHosts);
    m_hostLookup = std::move(std::get<1>(*indexed));
    m_blockedHostCount = result.parsed.blockedHostCount;
    m_droppedRuleCount = result.parsed.droppedNetworkRules;
    if (result.parsed.droppedCosmeticRules > 0)
        qCInfo(lcFiltering).noquote() << "[AdFilter] dropped" << result.parsed.droppedCosmeticRules << "hiding rule(s) naming too many sites";
    // Entries or the switch changed while the worker ran: the request rules are made again.
    if (!adoptRequestRules(std::get<2>(*indexed)))
        refreshRequestRules();
    applyCosmeticIndex(result.index);
    // Comes last, so a listener that reads counts or rules on revisionChanged finds the new state
    // throughout.
    bump();
}

} // namespace corvane::filtering
