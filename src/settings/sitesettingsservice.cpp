/*
 * Keeps per-site permission overrides in memory as one list of host and Entry, and mirrors that
 * list to a single JSON record in the prefs store. load() fills the list once; visits, changes and
 * clean-ups call it first, edit the list and then have persist() write the whole record where
 * needed. That order matters, because persist() writes what is in memory and would otherwise
 * replace stored sites with an empty list. Numbers stay raw in Entry and become a
 * SitePermissionState only in view(), which builds the copies callers get.
 */
#include "settings/sitesettingsservice.h"

#include "platform/clock.h"
#include "platform/prefsstore.h"
#include "settings/logging.h"
#include "settings/orderedjson.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace corvane::settings {

namespace {

constexpr qint64 kHourMs = 60LL * 60 * 1000;
constexpr qint64 kDayMs = 24 * kHourMs;
// The range of dates the record's time stamps can name (that of ECMAScript dates).
constexpr double kMaxTimestampMs = 8.64e15;

// Drops the fraction towards zero (3.9 gives 3, -3.9 gives -3) and yields nothing for a non-number
// or a magnitude above the limit. The range check has to come before the cast, since converting an
// out-of-range double to qint64 is undefined.
std::optional<qint64> wholeNumber(const QJsonValue &value, double limit)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = std::trunc(value.toDouble());
    if (!std::isfinite(number) || std::abs(number) > limit)
        return std::nullopt;
    return qint64(number);
}

// Any number other than 1 or 2 reads as Ask. Only the view is affected: the Entry keeps the raw
// number, so persist() writes it back unchanged.
SitePermissionState stateOf(qint64 stored)
{
    switch (stored) {
    case 1:
        return SitePermissionState::Grant;
    case 2:
        return SitePermissionState::Block;
    default:
        return SitePermissionState::Ask;
    }
}

} // namespace

SitePermissionState SitePermissions::stateFor(SiteCapability capability) const
{
    return permissions.value(capability, SitePermissionState::Ask);
}

// Counts states rather than map entries, because view() also inserts a capability whose stored
// number maps to Ask.
int SitePermissions::changedCount() const
{
    return int(std::count_if(permissions.cbegin(), permissions.cend(),
                             [](SitePermissionState state) { return state != SitePermissionState::Ask; }));
}

QString SiteSettingsService::recordKey()
{
    return QStringLiteral("site_settings_v1");
}

// The store is held as a plain pointer and never deleted here, so a store passed in has to outlive
// the service.
SiteSettingsService::SiteSettingsService(platform::PrefsStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
}

SiteSettingsService::~SiteSettingsService() = default;

SiteSettingsService &SiteSettingsService::instance()
{
    static SiteSettingsService service;
    return service;
}

platform::PrefsStore &SiteSettingsService::store() const
{
    return m_store ? *m_store : platform::PrefsStore::instance();
}

qint64 SiteSettingsService::nowMs() const
{
    return platform::Clock::instance().now().toMSecsSinceEpoch();
}

QString SiteSettingsService::normalizeHost(const QString &host)
{
    QString text = host.trimmed().toLower();
    if (text.startsWith(QStringLiteral("http://")))
        text.remove(0, 7);
    if (text.startsWith(QStringLiteral("https://")))
        text.remove(0, 8);
    text.truncate(text.indexOf(QLatin1Char('/')) < 0 ? text.size() : text.indexOf(QLatin1Char('/')));
    text.truncate(text.indexOf(QLatin1Char(':')) < 0 ? text.size() : text.indexOf(QLatin1Char(':')));
    if (text.startsWith(QStringLiteral("www.")))
        text.remove(0, 4);
    return text;
}

// Compares exactly, so callers pass a host that went through normalizeHost(). The position holds
// only until an entry is removed from m_sites.
qsizetype SiteSettingsService::indexOf(const QString &host) const
{
    for (qsizetype i = 0; i < m_sites.size(); ++i) {
        if (m_sites.at(i).first == host)
            return i;
    }
    return -1;
}

void SiteSettingsService::reload()
{
    // All three fields go back to their initial values before load(): it returns at once while
    // m_loaded is set, and it leaves the period alone when the record is empty or has no usable
    // number.
    m_sites.clear();
    m_autoCleanupDays = kDefaultCleanupDays;
    m_loaded = false;
    load();
    emit changed();
}

void SiteSettingsService::load()
{
    if (m_loaded)
        return;
    // Set before reading, so an empty or unreadable record is not parsed again on each call, and a
    // changed() handler that calls load() returns at once.
    m_loaded = true;
    const QString text = store().getString(recordKey()).value_or(QString());
    if (text.isEmpty())
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        // The next write replaces the unreadable record.
        qCWarning(lcSettingsSites).noquote() << QStringLiteral("[SiteSettingsService] load failed: ") + error.errorString();
        emit changed();
        return;
    }
    if (!document.isObject())
        return;
    const QJsonObject record = document.object();
    const QJsonValue days = record.value(QStringLiteral("autoCleanupDays"));
    // A stored 3 becomes 7 and 1000 becomes 365; a missing, non-numeric or larger than 1e9 value
    // keeps the default of 60. The period must be known before removeStale() runs below.
    if (const auto stored = wholeNumber(days, 1e9))
        m_autoCleanupDays = int(std::clamp<qint64>(*stored, kMinCleanupDays, kMaxCleanupDays));

    const QJsonObject sites = record.value(QStringLiteral("sites")).toObject();
    for (auto it = sites.constBegin(); it != sites.constEnd(); ++it) {
        if (!it.value().isObject())
            continue;
        const QJsonObject site = it.value().toObject();
        Entry entry;
        for (auto member = site.constBegin(); member != site.constEnd(); ++member) {
            // "ts" shares the object with the capability keys, so it is picked out by name and the
            // other numeric members become overrides. A missing or unusable time stamp counts as
            // the epoch, which makes the site stale under a present-day clock.
            if (member.key() == QStringLiteral("ts")) {
                entry.lastVisitMs = wholeNumber(member.value(), kMaxTimestampMs).value_or(0);
            } else if (const auto number = wholeNumber(member.value(), 1e15)) {
                entry.overrides.append({member.key(), *number});
            }
        }
        m_sites.append({it.key(), entry});
    }
    // Drops sites from memory only; the stored record changes at the next persist().
    removeStale();
    emit changed();
}

QList<SitePermissions> SiteSettingsService::sites() const
{
    // Sorts a copy, so the order in m_sites, which persist() writes, stays as it is. Sites with
    // equal times keep their order from that list.
    QList<std::pair<QString, Entry>> ordered = m_sites;
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) {
        return a.second.lastVisitMs > b.second.lastVisitMs;
    });
    QList<SitePermissions> out;
    for (const auto &[host, entry] : ordered)
        out.append(view(host, entry));
    return out;
}

SitePermissions SiteSettingsService::permissionsFor(const QString &host) const
{
    const QString key = normalizeHost(host);
    const qsizetype index = indexOf(key);
    if (index < 0)
        return {key, {}, QDateTime::fromMSecsSinceEpoch(0)};
    return view(key, m_sites.at(index).second);
}

SitePermissions SiteSettingsService::view(const QString &host, const Entry &entry)
{
    SitePermissions permissions{host, {}, QDateTime::fromMSecsSinceEpoch(entry.lastVisitMs)};
    for (const auto &[key, stored] : entry.overrides) {
        // Keys that siteCapabilityFromKey() does not recognise are left out of the copy but remain
        // in the Entry.
        if (const auto capability = siteCapabilityFromKey(key))
            permissions.permissions.insert(*capability, stateOf(stored));
    }
    return permissions;
}

void SiteSettingsService::noteVisit(const QString &host)
{
    load();
    const qsizetype index = indexOf(normalizeHost(host));
    // Visits never create an entry; only setPermission() and load() do.
    if (index < 0)
        return;
    Entry &entry = m_sites[index].second;
    const qint64 now = nowMs();
    const qint64 previous = entry.lastVisitMs;
    entry.lastVisitMs = now;
    // Page loads come often; the time of a visit only matters to the clean-up, which counts days.
    if (now - previous >= kHourMs)
        persist();
}

void SiteSettingsService::setPermission(const QString &host, SiteCapability capability, SitePermissionState state)
{
    load();
    const QString key = normalizeHost(host);
    if (key.isEmpty())
        return;
    const qsizetype index = indexOf(key);
    // Works on a copy, because only after the edit is it known whether the entry is stored,
    // replaced or removed.
    Entry entry = index >= 0 ? m_sites.at(index).second : Entry();
    const QString storageKey = siteCapabilityKey(capability);
    const auto existing = std::find_if(entry.overrides.begin(), entry.overrides.end(),
                                       [&storageKey](const auto &pair) { return pair.first == storageKey; });
    if (state == SitePermissionState::Ask) {
        if (existing != entry.overrides.end())
            entry.overrides.erase(existing);
    } else {
        const qint64 stored = state == SitePermissionState::Grant ? 1 : 2;
        if (existing != entry.overrides.end())
            existing->second = stored;
        else
            entry.overrides.append({storageKey, stored});
    }
    entry.lastVisitMs = nowMs();
    // Clearing the last override removes the site altogether. An override under an unrecognised
    // key still counts and keeps the entry.
    if (entry.overrides.isEmpty()) {
        if (index >= 0)
            m_sites.removeAt(index);
    } else if (index >= 0) {
        m_sites[index].second = entry;
    } else {
        m_sites.append({key, entry});
    }
    persist();
    emit changed();
}

void SiteSettingsService::resetHost(const QString &host)
{
    load();
    const qsizetype index = indexOf(normalizeHost(host));
    if (index >= 0)
        m_sites.removeAt(index);
    persist();
    emit changed();
}

void SiteSettingsService::clearAll()
{
    // Needed although the list is emptied next: persist() also writes the clean-up period, and
    // without loading a stored 90 would be replaced by the default 60.
    load();
    m_sites.clear();
    persist();
    emit changed();
}

int SiteSettingsService::removeStale()
{
    // With 60 days the cutoff lies 5,184,000,000 ms before now. A visit exactly at the cutoff is
    // kept.
    const qint64 cutoff = nowMs() - qint64(m_autoCleanupDays) * kDayMs;
    return int(m_sites.removeIf([cutoff](const auto &site) { return site.second.lastVisitMs < cutoff; }));
}

int SiteSettingsService::runAutoCleanup()
{
    load();
    const int removed = removeStale();
    if (removed > 0) {
        persist();
        emit changed();
    }
    return removed;
}

void SiteSettingsService::setAutoCleanupDays(int days)
{
    // Loading applies the old period first, so sites already too old under it are gone even if the
    // new period is longer.
    load();
    m_autoCleanupDays = std::clamp(days, kMinCleanupDays, kMaxCleanupDays);
    // Saves the new period even when no site is stale; the second write below follows only if
    // sites were dropped.
    persist();
    if (removeStale() > 0)
        persist();
    emit changed();
}

// Rebuilds the record from memory, so a top-level member other than the three written here is not
// carried over. Overrides are written in list order, including numbers and keys this code does not
// interpret.
void SiteSettingsService::persist()
{
    OrderedJsonObject sites;
    for (const auto &[host, entry] : std::as_const(m_sites)) {
        OrderedJsonObject site;
        for (const auto &[key, stored] : entry.overrides)
            site.insert(key, stored);
        site.insert(QStringLiteral("ts"), entry.lastVisitMs);
        // The site is already serialised JSON, so it is inserted as encoded text and not as a
        // string value.
        sites.insertEncoded(host, site.toJson());
    }
    OrderedJsonObject record;
    record.insert(QStringLiteral("version"), 1);
    record.insert(QStringLiteral("autoCleanupDays"), m_autoCleanupDays);
    record.insertEncoded(QStringLiteral("sites"), sites.toJson());
    store().setString(recordKey(), QString::fromUtf8(record.toJson()));
}

} // namespace corvane::settings
