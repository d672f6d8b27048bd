/*
 * Backs the ad-block settings page: it turns filter service and preference state into
 * display-ready values, and page actions into calls on those two. Reads are computed afresh on
 * each call, so the page learns of a change only through the signals wired in connectSources().
 * Most actions start a service task and return at once; the outcome comes back as a revision
 * change, a message, or both. A service must be set, by the constructor or by classBegin(), before
 * properties are read or actions called.
 */
#include "filtering/adblocksettingspagestate.h"

#include "filtering/adfilterviews.h"
#include "i18n/browserwindowstrings.h"
#include "platform/clock.h"
#include "settings/browserprefs.h"

#include <QUrl>
#include <QVariantMap>

namespace corvane::filtering {

AdBlockSettingsPageState::AdBlockSettingsPageState(QObject *parent)
    : QObject(parent)
{
}

AdBlockSettingsPageState::AdBlockSettingsPageState(AdFilterService &service, settings::BrowserPrefs *prefs, QObject *parent)
    : QObject(parent)
    , m_service(&service)
    , m_prefs(prefs)
{
    connectSources();
}

AdBlockSettingsPageState::~AdBlockSettingsPageState() = default;

void AdBlockSettingsPageState::classBegin()
{
    // An object made over a given service is already wired; connecting again would emit every
    // signal twice.
    if (m_service)
        return;
    m_service = &adFiltersOf(*this);
    connectSources();
}

// Needs m_service set, since service() dereferences it. Both service signals lead to the one
// changed(), while custom rules have their own signal so that an edit there rereads only that
// list.
void AdBlockSettingsPageState::connectSources()
{
    connect(&service(), &AdFilterService::revisionChanged, this, &AdBlockSettingsPageState::changed);
    connect(&service(), &AdFilterService::blockingEnabledChanged, this, &AdBlockSettingsPageState::changed);
    connect(&prefs(), &settings::BrowserPrefs::customAdBlockFiltersChanged, this,
            &AdBlockSettingsPageState::customRulesChanged);
}

// Has no null check: a default-constructed object has no service until classBegin() has run.
AdFilterService &AdBlockSettingsPageState::service() const
{
    return *m_service;
}

settings::BrowserPrefs &AdBlockSettingsPageState::prefs() const
{
    return m_prefs ? *m_prefs : settings::BrowserPrefs::instance();
}

QString AdBlockSettingsPageState::text(const QString &key)
{
    return i18n::BrowserExtraStrings::get(key);
}

void AdBlockSettingsPageState::setHost(const QString &host)
{
    // Compared after trimming and lower-casing, so " Example.COM " set over "example.com" emits
    // nothing.
    const QString lower = host.trimmed().toLower();
    if (m_host == lower)
        return;
    m_host = lower;
    emit hostChanged();
    // siteBlocked() depends on m_host but notifies through changed(), so a new host has to emit
    // both signals.
    emit changed();
}

int AdBlockSettingsPageState::revision() const { return service().revision(); }
bool AdBlockSettingsPageState::enabled() const { return service().blockingEnabled(); }
// An empty host is not allowlisted, so this reads true until a host is set.
bool AdBlockSettingsPageState::siteBlocked() const { return !service().isAllowlisted(m_host); }
int AdBlockSettingsPageState::networkRuleCount() const { return int(service().networkRuleCount()); }
int AdBlockSettingsPageState::cosmeticRuleCount() const { return int(service().cosmeticRuleCount()); }
bool AdBlockSettingsPageState::isUpdating() const { return service().isUpdating(); }
QStringList AdBlockSettingsPageState::allowlist() const
{
    // Held in ASCII form; listed as the user wrote it (an entry removed in this form is found again).
    QStringList shown = service().allowlistedHosts();
    for (QString &host : shown)
        host = QUrl::fromAce(host.toLatin1());
    return shown;
}
QStringList AdBlockSettingsPageState::customRules() const { return prefs().customAdBlockFilters(); }

QString AdBlockSettingsPageState::listStat() const
{
    // Gives enabled over total: two enabled lists out of three read "2/3", and no lists read
    // "0/0".
    const QList<FilterSubscription> subs = service().subscriptions();
    const auto on = std::count_if(subs.cbegin(), subs.cend(), [](const FilterSubscription &s) { return s.enabled; });
    return QString::number(on) + QLatin1Char('/') + QString::number(subs.size());
}

// Joins the rule count, left out when zero, with the age of the last fetch. An age of 90000000 ms
// gives days = 1 and shows "1d"; 10800000 ms gives days = 0, hours = 3 and shows "3h".
QString AdBlockSettingsPageState::meta(const FilterSubscription &s, qint64 nowMs)
{
    QStringList parts;
    if (s.ruleCount > 0)
        parts.append(QString::number(s.ruleCount) + QLatin1Char(' ') + text(QStringLiteral("adblock_rules_suffix")));
    // Zero marks a list that has not been fetched yet; new subscriptions start with it.
    if (s.lastUpdatedMs <= 0) {
        parts.append(text(QStringLiteral("adblock_not_fetched")));
    } else {
        // Both divisions drop the remainder. If the clock was set back the age is negative, hours
        // stays below 1 and the line reads as just updated.
        const qint64 age = nowMs - s.lastUpdatedMs;
        const qint64 days = age / 86400000;
        const qint64 hours = age / 3600000;
        if (days >= 1)
            parts.append(text(QStringLiteral("adblock_updated_prefix")) + QLatin1Char(' ') + QString::number(days) + QLatin1Char('d'));
        else if (hours < 1)
            parts.append(text(QStringLiteral("adblock_updated_just_now")));
        else
            parts.append(text(QStringLiteral("adblock_updated_prefix")) + QLatin1Char(' ') + QString::number(hours) + QLatin1Char('h'));
    }
    return parts.join(QStringLiteral(" \u00b7 "));
}

QString AdBlockSettingsPageState::rowTitle(const FilterSubscription &s)
{
    if (!s.title.isEmpty())
        return s.title;
    // Strict parsing decides between the host and the raw text: an address that does not parse is
    // shown as it was entered, so the row still says something.
    const QUrl url(s.url, QUrl::StrictMode);
    if (!url.isValid())
        return s.url;
    return url.host();
}

QString AdBlockSettingsPageState::categoryLabel(AdFilterCategory category)
{
    switch (category) {
    case AdFilterCategory::Ads:
        return text(QStringLiteral("adblock_cat_ads"));
    case AdFilterCategory::Privacy:
        return text(QStringLiteral("adblock_cat_privacy"));
    case AdFilterCategory::Annoyances:
        return text(QStringLiteral("adblock_cat_annoyances"));
    // Leaves the switch for the shared return below, which also catches a value outside the
    // enumerators. With no default case, compilers can warn when a new category is not handled
    // here.
    case AdFilterCategory::Security:
        break;
    }
    return text(QStringLiteral("adblock_cat_security"));
}

QColor AdBlockSettingsPageState::categoryColor(AdFilterCategory category)
{
    switch (category) {
    case AdFilterCategory::Ads:
        return QColor::fromRgba(0xFF1976D2);
    case AdFilterCategory::Privacy:
        return QColor::fromRgba(0xFF00796B);
    case AdFilterCategory::Annoyances:
        return QColor::fromRgba(0xFF7E57C2);
    case AdFilterCategory::Security:
        break;
    }
    return QColor::fromRgba(0xFFD32F2F);
}

QVariantList AdBlockSettingsPageState::subscriptions() const
{
    // Read once so that all rows are aged against the same moment.
    const qint64 now = platform::Clock::instance().now().toMSecsSinceEpoch();
    QVariantList out;
    for (const FilterSubscription &s : service().subscriptions()) {
        out.append(QVariantMap{{QStringLiteral("url"), s.url},
                               {QStringLiteral("title"), rowTitle(s)},
                               {QStringLiteral("meta"), meta(s, now)},
                               {QStringLiteral("enabled"), s.enabled}});
    }
    return out;
}

// Walks the categories in the order the page shows them and gathers each one's presets. A category
// missing from this list would never appear, even if presets carry it.
QVariantList AdBlockSettingsPageState::presetGroups() const
{
    const QList<FilterSubscription> subs = service().subscriptions();
    QVariantList groups;
    for (AdFilterCategory category :
         {AdFilterCategory::Ads, AdFilterCategory::Privacy, AdFilterCategory::Annoyances, AdFilterCategory::Security}) {
        QVariantList rows;
        for (const AdFilterPreset &preset : AdFilterService::presets()) {
            if (preset.category != category)
                continue;
            // Matched on the exact address text, so the same list subscribed under another
            // spelling of its address still shows as not added.
            const bool added = std::any_of(subs.cbegin(), subs.cend(), [&](const FilterSubscription &s) { return s.url == preset.url; });
            rows.append(QVariantMap{{QStringLiteral("name"), preset.name},
                                    {QStringLiteral("subtitle"), added ? text(QStringLiteral("adblock_added")) : preset.description},
                                    {QStringLiteral("url"), preset.url},
                                    {QStringLiteral("added"), added}});
        }
        // A category without presets gets no heading.
        if (rows.isEmpty())
            continue;
        groups.append(QVariantMap{{QStringLiteral("label"), categoryLabel(category)},
                                  {QStringLiteral("color"), categoryColor(category)},
                                  {QStringLiteral("rows"), rows}});
    }
    return groups;
}

// Every message passes through here, so once dispose() has cleared m_shown, tasks that finish
// later stay silent even though the object still exists.
void AdBlockSettingsPageState::snack(const QString &key)
{
    if (m_shown)
        emit messageRequested(text(key));
}

// The service reports blocking as on when either the navigation switch or the preference is on, so
// both are written; changing one alone could leave it on.
void AdBlockSettingsPageState::setEnabled(bool value)
{
    service().writeNavigationSwitch(value);
    prefs().set(settings::BrowserPrefs::Setting::AdBlockEnabled, QVariant::fromValue(value));
    if (m_shown)
        emit changed();
}

void AdBlockSettingsPageState::setSiteBlocked(bool blocked)
{
    // Without a host there is no site to switch.
    if (m_host.isEmpty())
        return;
    // The allowlist means the opposite of blocked, hence the negation. The task's end needs no
    // handling: the service bumps its revision, which reaches the page as changed().
    service().setAllowlisted(m_host, !blocked).then([] {});
}

void AdBlockSettingsPageState::setSubscriptionEnabled(const QString &url, bool enabled)
{
    service().setSubscriptionEnabled(url, enabled).then([] {});
}

void AdBlockSettingsPageState::refreshSubscription(const QString &url)
{
    snack(QStringLiteral("adblock_updating"));
    // The fetch can outlast the page. The guarded pointer turns null when this object is
    // destroyed, so the continuation then does nothing.
    QPointer<AdBlockSettingsPageState> self(this);
    service().updateSubscription(url).then([self](bool ok) {
        if (self)
            self->snack(ok ? QStringLiteral("adblock_updated") : QStringLiteral("adblock_update_failed"));
    });
}

void AdBlockSettingsPageState::deleteSubscription(const QString &url)
{
    service().removeSubscription(url).then([] {});
}

void AdBlockSettingsPageState::updateAll()
{
    // The service's updateAll() returns at once while a pass is running, which would bring up the
    // finished message too early.
    if (service().isUpdating())
        return;
    snack(QStringLiteral("adblock_updating_all"));
    QPointer<AdBlockSettingsPageState> self(this);
    service().updateAll().then([self] {
        if (self)
            self->snack(QStringLiteral("adblock_lists_updated"));
    });
}

void AdBlockSettingsPageState::addList(const QString &raw)
{
    const QString url = raw.trimmed();
    if (url.isEmpty())
        return;
    // The prefix test covers both http and https but is case-sensitive. The service makes the same
    // test without a message, so the refusal is reported here.
    if (!url.startsWith(QLatin1StringView("http"))) {
        snack(QStringLiteral("adblock_invalid_url"));
        return;
    }
    snack(QStringLiteral("adblock_fetching"));
    QPointer<AdBlockSettingsPageState> self(this);
    service().addSubscription(url).then([self] {
        if (self)
            self->snack(QStringLiteral("adblock_list_added"));
    });
}

// The address comes from a presetGroups() row, so it is not checked for a message here as
// addList() does with typed text.
void AdBlockSettingsPageState::addPreset(const QString &url)
{
    snack(QStringLiteral("adblock_fetching"));
    QPointer<AdBlockSettingsPageState> self(this);
    service().addSubscription(url).then([self] {
        if (self)
            self->snack(QStringLiteral("adblock_added"));
    });
}

void AdBlockSettingsPageState::addCustomRule(const QString &raw)
{
    const QString rule = raw.trimmed();
    QStringList list = prefs().customAdBlockFilters();
    // Blank input and a rule already listed leave the preference untouched, so no rebuild is set
    // off. The comparison is on the exact trimmed text.
    if (rule.isEmpty() || list.contains(rule))
        return;
    list.append(rule);
    // No service call is needed: the service listens for the custom filter change and rebuilds by
    // itself.
    prefs().set(settings::BrowserPrefs::Setting::CustomAdBlockFilters, QVariant::fromValue(list));
}

void AdBlockSettingsPageState::deleteRule(int index)
{
    QStringList list = prefs().customAdBlockFilters();
    // The index refers to the list as customRules() last gave it; the list may have become shorter
    // since, so it is checked against the present one.
    if (index < 0 || index >= list.size())
        return;
    list.removeAt(index);
    prefs().set(settings::BrowserPrefs::Setting::CustomAdBlockFilters, QVariant::fromValue(list));
}

void AdBlockSettingsPageState::addAllowlisted(const QString &raw)
{
    // Only trimmed here; the service brings the host into its stored form, so the raw text may
    // differ from the entry that is listed later.
    const QString host = raw.trimmed();
    if (host.isEmpty())
        return;
    QPointer<AdBlockSettingsPageState> self(this);
    service().setAllowlisted(host, true).then([self] {
        if (self)
            self->snack(QStringLiteral("adblock_site_allowed"));
    });
}

void AdBlockSettingsPageState::removeAllowlisted(const QString &host)
{
    service().setAllowlisted(host, false).then([] {});
}

} // namespace corvane::filtering
