/*
 * Backs the site list page and the page of a single site with data from one SiteSettingsService.
 * Neither state keeps a copy of the permissions: rows and texts are built from the store on each
 * read, and edits go straight to it. The store's changed signal is passed on as each state's own,
 * which makes the views read again after an edit from either page. The list state adds a query and
 * a filter, the detail state a host, and changing one of these emits the same signal.
 */
#include "settingsui/sitesettingsstate.h"

#include "i18n/catalogregistry.h"
#include "platform/clock.h"
#include "settings/neighbours.h"
#include "settingsui/settingskit.h"

#include <cmath>

namespace corvane::settingsui {

using settings::SiteCapability;
using settings::kAllSiteCapabilities;
using settings::SitePermissionState;
using settings::SitePermissions;
using settings::SiteSettingsService;
using settings::siteIconPage;

namespace {

QString siteText(const QString &key, const i18n::Params &params = {})
{
    return i18n::catalogText(QStringLiteral("site_settings"), key, params);
}

QString count(qint64 n) { return QString::number(n); }

// Halves upwards.
qint64 roundHalfUp(double value) { return qint64(std::floor(value + 0.5)); }

} // namespace

// Picks the largest unit that fits, testing from months down to minutes. Integer division drops
// the remainder, so 90,000,000 ms, a day and an hour, reads as 1 day. Months begin after day 60
// and are rounded: 61 days is 61 / 30 = 2.03, shown as 2, and 75 days is 2.5, shown as 3. A visit
// later than nowMs gives a negative difference, fails each test and reads as just now.
QString relativeVisitTime(qint64 lastVisitMs, qint64 nowMs)
{
    const qint64 d = nowMs - lastVisitMs;
    const qint64 days = d / 86'400'000;
    if (days > 60)
        return siteText(QStringLiteral("site_time_months_ago"), {{QStringLiteral("count"), count(roundHalfUp(days / 30.0))}});
    if (days >= 1)
        return siteText(QStringLiteral("site_time_days_ago"), {{QStringLiteral("count"), count(days)}});
    if (d >= 3'600'000)
        return siteText(QStringLiteral("site_time_hours_ago"), {{QStringLiteral("count"), count(d / 3'600'000)}});
    if (d >= 60'000)
        return siteText(QStringLiteral("site_time_minutes_ago"), {{QStringLiteral("count"), count(d / 60'000)}});
    return siteText(QStringLiteral("site_time_just_now"));
}

SiteSettingsPageState::SiteSettingsPageState(QObject *parent)
    : SiteSettingsPageState(SiteSettingsService::instance(), parent)
{
}

// Holds the store by reference, so a store passed in must outlive this object. The other
// constructor passes the shared instance.
SiteSettingsPageState::SiteSettingsPageState(SiteSettingsService &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    // Connected before load() is called, so a change the store reports while loading already
    // reaches the view.
    connect(&m_store, &SiteSettingsService::changed, this, &SiteSettingsPageState::changed);
    // The store loads once; the list shows what it holds until then.
    m_store.load();
}

// Snaps the slider to whole weeks, then applies the store's limits. 24 / 7 = 3.43 rounds to 3 and
// gives 21 days; 24.5 / 7 = 3.5 rounds up to 4 and gives 28. The clamp comes last, so the limits
// hold whatever the rounding produced.
int SiteSettingsPageState::cleanupDaysForSlider(double value)
{
    const qint64 days = roundHalfUp(value / 7.0) * 7;
    return int(std::clamp<qint64>(days, SiteSettingsService::kMinCleanupDays, SiteSettingsService::kMaxCleanupDays));
}

void SiteSettingsPageState::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    emit changed();
}

void SiteSettingsPageState::setFilter(const QString &filter)
{
    // An unknown filter name is dropped and the current one stays. sites() compares these same
    // strings, so a new filter has to be added in both places.
    if (m_filter == filter || (filter != QLatin1StringView("all") && filter != QLatin1StringView("allowed") && filter != QLatin1StringView("blocked")))
        return;
    m_filter = filter;
    emit changed();
}

QVariantList SiteSettingsPageState::sites() const
{
    // Both sides are lowered, so the host search ignores case. The text is not trimmed: a space
    // typed in the field has to occur in the host.
    const QString q = m_query.toLower();
    QVariantList out;
    for (const SitePermissions &site : m_store.sites()) {
        if (!q.isEmpty() && !site.host.toLower().contains(q))
            continue;
        // The two filters ask whether at least one permission has the wanted state, so they
        // overlap. A site with one permission granted and another blocked is listed under both,
        // and a site with neither appears under "all" alone.
        const auto has = [&site](SitePermissionState wanted) {
            return std::any_of(site.permissions.cbegin(), site.permissions.cend(),
                               [wanted](SitePermissionState s) { return s == wanted; });
        };
        if (m_filter == QLatin1StringView("allowed") && !has(SitePermissionState::Grant))
            continue;
        if (m_filter == QLatin1StringView("blocked") && !has(SitePermissionState::Block))
            continue;
        out.append(QVariantMap{{QStringLiteral("host"), site.host},
                               {QStringLiteral("changedCount"), site.changedCount()},
                               {QStringLiteral("iconUrl"), siteIconPage(site.host)}});
    }
    return out;
}

void SiteSettingsPageState::setCleanupFromSlider(double value)
{
    const int days = cleanupDaysForSlider(value);
    // Many slider positions give the same number of days, so the store is written when the result
    // differs. Moving from 22 to 24 stays at 21 days and writes nothing more.
    if (days != m_store.autoCleanupDays())
        m_store.setAutoCleanupDays(days);
}

void SiteSettingsPageState::cleanUpNow()
{
    // The cleanup returns how many sites it removed, and zero has its own message so the user is
    // not told of a cleanup of 0 sites.
    const int removed = m_store.runAutoCleanup();
    SettingsKit::snack(removed == 0 ? siteText(QStringLiteral("site_cleanup_none"))
                                    : siteText(QStringLiteral("site_cleanup_done"), {{QStringLiteral("count"), count(removed)}}),
                       3000);
}

void SiteSettingsPageState::clearAll() { m_store.clearAll(); }

SiteDetailPageState::SiteDetailPageState(QObject *parent)
    : SiteDetailPageState(SiteSettingsService::instance(), parent)
{
}

SiteDetailPageState::SiteDetailPageState(SiteSettingsService &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    connect(&m_store, &SiteSettingsService::changed, this, &SiteDetailPageState::changed);
}

void SiteDetailPageState::setHost(const QString &host)
{
    // The permissions, visit line and icon all follow from the host, so one signal renews the
    // whole page.
    if (m_host == host)
        return;
    m_host = host;
    emit changed();
}

QVariantList SiteDetailPageState::capabilities() const
{
    // Paired with kAllSiteCapabilities by position, so the order must match and there must be a
    // row for each capability. A missing row would send the index past the end of this array; a
    // swapped one would show a state under the wrong label.
    static const std::pair<const char *, const char *> rows[] = {
        {"location", "location_on_rounded"},
        {"camera", "videocam_rounded"},
        {"microphone", "mic_rounded"},
        {"notifications", "notifications_rounded"},
        {"popups", "open_in_new_rounded"},
        {"javascript", "code_rounded"},
        {"cookies", "cookie_rounded"},
        {"autoplay", "volume_up_rounded"},
    };
    const SitePermissions site = m_store.permissionsFor(m_host);
    QVariantList out;
    int i = 0;
    for (const SiteCapability capability : kAllSiteCapabilities) {
        // The first column is both the row's key and the stem of its catalogue keys: "camera"
        // gives site_cap_camera for the label and site_cap_camera_desc for the description.
        const QString label = QStringLiteral("site_cap_") + QString::fromLatin1(rows[i].first);
        out.append(QVariantMap{{QStringLiteral("key"), QString::fromLatin1(rows[i].first)},
                               {QStringLiteral("icon"), QString::fromLatin1(rows[i].second)},
                               {QStringLiteral("label"), siteText(label)},
                               {QStringLiteral("description"), siteText(label + QStringLiteral("_desc"))},
                               {QStringLiteral("state"), int(site.stateFor(capability))}});
        ++i;
    }
    return out;
}

QString SiteDetailPageState::visitLine() const
{
    const SitePermissions site = m_store.permissionsFor(m_host);
    const qint64 last = site.lastVisit.toMSecsSinceEpoch();
    // A timestamp of zero stands for a site without a recorded visit. Without this test it would
    // be counted from 1970 and shown as hundreds of months ago.
    if (last == 0)
        return siteText(QStringLiteral("site_detail_never_visited"));
    return siteText(QStringLiteral("site_detail_last_visited"),
                    {{QStringLiteral("when"), relativeVisitTime(last, platform::Clock::instance().now().toMSecsSinceEpoch())}});
}

QString SiteDetailPageState::iconUrl() const { return siteIconPage(m_host); }

void SiteDetailPageState::setPermission(int capabilityIndex, int state)
{
    // Both numbers come from the view, so they are checked before one indexes the array and the
    // other is cast to the enum. The index is the row's position in capabilities(), and the state
    // uses the same numbers those rows report. Anything out of range is ignored.
    if (capabilityIndex < 0 || capabilityIndex >= int(std::size(kAllSiteCapabilities)) || state < 0 || state > 2)
        return;
    m_store.setPermission(m_host, kAllSiteCapabilities[capabilityIndex], SitePermissionState(state));
}

void SiteDetailPageState::reset() { m_store.resetHost(m_host); }

} // namespace corvane::settingsui
