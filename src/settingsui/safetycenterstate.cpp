/*
 * Fills the safety centre from several stores and sends each switch change back to them, and
 * mirrors the block audit for its own page. The page state needs its neighbours table first,
 * because takeNeighbours starts load() and nearly every later step reaches a service through the
 * table. Setters update the in-memory Values and emit changed() before they write to a store, so
 * the score and switches follow at once. The app lock is the exception on its way on: it first
 * waits for hasCredential(). The audit state keeps a snapshot that is replaced whenever its
 * service reports a change.
 */
#include "settingsui/safetycenterstate.h"

#include "browser/browsinglibrary.h"
#include "navigation/navigationprefs.h"
#include "platform/localauth.h"
#include "platform/pingate.h"
#include "platform/zone.h"
#include "settings/browserprefs.h"
#include "settings/logging.h"
#include "settings/neighbours.h"
#include "settingsui/settingskit.h"
#include "uikit/qmltables.h"
#include "webview/browsersettingsservice.h"

#include <QPointer>

namespace corvane::settingsui {

using settings::BrowserPrefs;
using settings::SafetyAuditCategory;
using settings::kAllSafetyAuditCategories;
using settings::SafetyAuditService;
using settings::SettingsNeighbours;
using settings::ShareActions;
using settings::safetyAuditCategoryName;


// Counts the protections that hold, each worth one point. Both non-zero cookie modes earn the same
// point, and strict downloads is left out along with safe browsing. The defaults in Values give 6
// of 12: ad block, pop-ups, clean links, do not track, mixed content and notification prompts.
int SafetyCenterPageState::scoreOf(const Values &v)
{
    // Safe browsing is not among them: nothing on this system checks a page against a list of
    // dangerous sites, so its switch protects from nothing.
    const bool counted[] = {v.adBlock, v.cookieMode != 0, v.httpsOnly, v.fingerprint,
                            v.blockPopups, v.cleanLinks, v.clearOnExit, v.doNotTrack,
                            v.blockMixedContent, v.blockNotificationPrompts, v.appLock, v.lockedPrivateTabs};
    // The page shows the score against kScoreTotal, so adding or dropping an entry above must
    // change that constant too.
    static_assert(std::size(counted) == kScoreTotal);
    return int(std::count(std::begin(counted), std::end(counted), true));
}

// Delegates to the default constructor, which has no parent parameter, so the parent is set
// afterwards. The load is already under way when this returns, and loading() stays true until it
// finishes.
SafetyCenterPageState::SafetyCenterPageState(ScreenNeighbours neighbours, QObject *parent)
    : SafetyCenterPageState()
{
    setParent(parent);
    takeNeighbours(std::move(neighbours));
}

SafetyCenterPageState::SafetyCenterPageState() = default;

void SafetyCenterPageState::takeNeighbours(ScreenNeighbours neighbours)
{
    // The table must be in place before load(), which calls neighbours() as its first real step
    // and would end the program without it. ScreenNeighbours holds references and so cannot be
    // assigned; emplace builds a new one instead.
    m_neighbours.emplace(std::move(neighbours));
    platform::Zone::spawn(load());
}

const ScreenNeighbours &SafetyCenterPageState::neighbours() const
{
    // Made with a table, or by an engine that handed one over in classBegin; a view's state made
    // outside an engine has none and is a wiring fault.
    if (!m_neighbours)
        qFatal("a safety centre state was used before its engine handed it its neighbours");
    return *m_neighbours;
}

void SafetyCenterPageView::classBegin() { takeNeighbours(uikit::tableOf<ScreenNeighbours>(*this)); }

// Gathers the values from four places: the older browser switches, the preferences record, the
// navigation preferences and the sharing actions. Only the older switches are awaited; the rest is
// read after that in one stretch.
QCoro::Task<> SafetyCenterPageState::load()
{
    // The page can close during the wait. The guarded pointer turns null then, and no member may
    // be touched after the co_await until it has been checked.
    QPointer<SafetyCenterPageState> self(this);
    auto loading = neighbours().browserSettings.load();
    const webview::BrowserSettings older = co_await std::move(loading);
    if (!self)
        co_return;
    BrowserPrefs &prefs = BrowserPrefs::instance();
    prefs.initialize();
    ShareActions *share = SettingsNeighbours::current().share;
    // Without sharing actions, link cleaning shows as on, the same as the default in Values.
    const bool cleanLinks = share ? share->isCleanLinksEnabled() : true;

    Values v;
    // Ad blocking shows as on when either store says so. If navigation says off and the record
    // says on, the switch is on, which is why setAdBlock has to write both.
    v.adBlock = navigation::NavigationPrefs::instance().adBlockEnabled() || prefs.adBlockEnabled();
    v.fingerprint = older.fingerprintBlock;
    v.cookieMode = older.cookieMode;
    v.cleanLinks = cleanLinks;
    v.blockNotificationPrompts = prefs.blockNotificationPrompts();
    v.httpsOnly = prefs.httpsOnly();
    v.safeBrowsing = prefs.safeBrowsing();
    v.blockPopups = prefs.blockPopups();
    v.blockMixedContent = prefs.blockMixedContent();
    v.doNotTrack = prefs.doNotTrack();
    v.strictDownloads = prefs.strictDownloadsEnabled();
    v.appLock = prefs.appLockEnabled();
    v.clearOnExit = prefs.clearOnExit();
    v.lockedPrivateTabs = prefs.lockIncognitoTabs();
    // The whole set is replaced at once and announced by one changed(), so the page doesn't see a
    // mix of defaults and loaded values.
    m_values = v;
    m_loading = false;
    emit changed();
}

// The field must be a member of m_values, since the properties and the score read from there. The
// signal goes out even when the value is the same as before.
void SafetyCenterPageState::setValue(bool &field, bool on)
{
    field = on;
    emit changed();
}

// Writes three copies of the setting: navigation, the record and the older switches. Leaving the
// first or second on would make the next load() show the switch as on again.
void SafetyCenterPageState::setAdBlock(bool on)
{
    setValue(m_values.adBlock, on);
    navigation::NavigationPrefs::instance().setAdBlock(on);
    BrowserPrefs::instance().set(BrowserPrefs::Setting::AdBlockEnabled, on);
    neighbours().browserSettings.setAdBlock(on);
}

void SafetyCenterPageState::setFingerprint(bool on)
{
    setValue(m_values.fingerprint, on);
    neighbours().browserSettings.setFingerprintBlock(on);
}

void SafetyCenterPageState::setCookieMode(int mode)
{
    // Modes run from 0 to 2. Anything else is dropped with no signal and no write, so the shown
    // mode stays.
    if (mode < 0 || mode > 2)
        return;
    m_values.cookieMode = mode;
    emit changed();
    neighbours().browserSettings.setCookieMgmt(mode);
}

void SafetyCenterPageState::setCleanLinks(bool on)
{
    setValue(m_values.cleanLinks, on);
    if (ShareActions *share = SettingsNeighbours::current().share)
        share->setCleanLinksEnabled(on);
}

void SafetyCenterPageState::setHttpsOnly(bool on)
{
    setValue(m_values.httpsOnly, on);
    BrowserPrefs::instance().set(BrowserPrefs::Setting::HttpsOnly, on);
}

// Looks the key up once to get both the setting to write and the field to show.
// "lockIncognitoTabs" gives LockIncognitoTabs and lockedPrivateTabs: keys follow the record's
// names, which can differ from the property names. An unknown key is logged and changes nothing.
void SafetyCenterPageState::setPref(const QString &key, bool on)
{
    using S = BrowserPrefs::Setting;
    // A new plain switch needs its line here and its read in load(), otherwise it either can't be
    // set or shows its default.
    static const QHash<QString, std::pair<S, bool Values::*>> fields{
        {QStringLiteral("blockNotificationPrompts"), {S::BlockNotificationPrompts, &Values::blockNotificationPrompts}},
        {QStringLiteral("safeBrowsing"), {S::SafeBrowsing, &Values::safeBrowsing}},
        {QStringLiteral("blockPopups"), {S::BlockPopups, &Values::blockPopups}},
        {QStringLiteral("blockMixedContent"), {S::BlockMixedContent, &Values::blockMixedContent}},
        {QStringLiteral("doNotTrack"), {S::DoNotTrack, &Values::doNotTrack}},
        {QStringLiteral("strictDownloadsEnabled"), {S::StrictDownloadsEnabled, &Values::strictDownloads}},
        {QStringLiteral("clearOnExit"), {S::ClearOnExit, &Values::clearOnExit}},
        {QStringLiteral("lockIncognitoTabs"), {S::LockIncognitoTabs, &Values::lockedPrivateTabs}},
    };
    const auto it = fields.constFind(key);
    if (it == fields.constEnd()) {
        qCWarning(lcSettings) << "no safety switch" << key;
        return;
    }
    setValue(m_values.*(it->second), on);
    BrowserPrefs::instance().set(it->first, on);
}

// Tries local authentication first and reads the PIN only when that is absent or unsupported. A
// PIN counts when the read succeeded and the stored text is not empty. Exceptions end as false, so
// callers treat a failed check like having no way to unlock.
QCoro::Task<bool> SafetyCenterPageState::hasCredential()
{
    try {
        // The state may go while the check waits: what the check needs is taken first.
        const ScreenNeighbours sources = neighbours();
        if (platform::LocalAuth *auth = sources.localAuth()) {
            if (co_await auth->isSupported())
                co_return true;
        }
        platform::PinGate &gate = sources.pinGate();
        const auto pin = co_await gate.readPin();
        co_return pin.ok() && pin.value().has_value() && !pin.value()->isEmpty();
    } catch (const std::exception &error) {
        qCWarning(lcSettings) << "credential check failed:" << error.what();
        co_return false;
    }
}

void SafetyCenterPageState::setAppLock(bool on)
{
    // Switching off needs no credential and is done before returning; switching on goes through a
    // check that may finish later.
    if (!on) {
        setValue(m_values.appLock, false);
        BrowserPrefs::instance().set(BrowserPrefs::Setting::AppLockEnabled, false);
        return;
    }
    platform::Zone::spawn(switchAppLockOn());
}

// Turns the lock on only after a credential was found. On refusal the value is still false, yet
// changed() is emitted so that bindings read it again, and then the setup dialog is asked for.
QCoro::Task<> SafetyCenterPageState::switchAppLockOn()
{
    QPointer<SafetyCenterPageState> self(this);
    const bool can = co_await hasCredential();
    if (!self)
        co_return;
    if (can) {
        setValue(m_values.appLock, true);
        BrowserPrefs::instance().set(BrowserPrefs::Setting::AppLockEnabled, true);
        co_return;
    }
    // The switch stays off; the dialog offers the locked folder, where a PIN is set up.
    emit changed();
    emit appLockSetupAsked();
}

void SafetyCenterPageState::recheckAppLock() { platform::Zone::spawn(recheck()); }

// Runs the same check after setup, but stays silent when it fails: no signal and no second request
// for the dialog. On success it turns the lock on without another flip of the switch.
QCoro::Task<> SafetyCenterPageState::recheck()
{
    QPointer<SafetyCenterPageState> self(this);
    const bool can = co_await hasCredential();
    if (!self || !can)
        co_return;
    setValue(m_values.appLock, true);
    BrowserPrefs::instance().set(BrowserPrefs::Setting::AppLockEnabled, true);
}

void SafetyCenterPageState::clearBrowsingData()
{
    neighbours().library.clearHistory();
    SettingsKit::snack(SettingsKit::text("settings", "browsing_data_cleared"), 2000);
}

SafetyAuditViewState::SafetyAuditViewState(QObject *parent)
    : SafetyAuditViewState(SafetyAuditService::instance(), parent)
{
}

// The service is held by reference and must outlive this state. The first snapshot is taken here,
// so loading() is already false once construction ends.
SafetyAuditViewState::SafetyAuditViewState(SafetyAuditService &audit, QObject *parent)
    : QObject(parent)
    , m_audit(audit)
{
    connect(&m_audit, &SafetyAuditService::changed, this, &SafetyAuditViewState::reload);
    reload();
}

// Serves as the slot for the service's signal and as a direct call. The total, categories and
// hosts all come from this one snapshot, so they agree with each other.
void SafetyAuditViewState::reload()
{
    m_snapshot = m_audit.readSnapshot();
    m_loading = false;
    emit changed();
}

// Adds a row for every category whatever its count, so the list keeps its length and order.
QVariantList SafetyAuditViewState::categories() const
{
    QVariantList out;
    for (const SafetyAuditCategory category : kAllSafetyAuditCategories)
        out.append(QVariantMap{{QStringLiteral("key"), safetyAuditCategoryName(category)},
                               {QStringLiteral("count"), m_snapshot.countFor(category)}});
    return out;
}

QVariantList SafetyAuditViewState::topHosts() const
{
    QVariantList out;
    for (const auto &[host, count] : m_snapshot.topHosts())
        out.append(QVariantMap{{QStringLiteral("host"), host}, {QStringLiteral("count"), count}});
    return out;
}

void SafetyAuditViewState::reset()
{
    m_audit.reset();
    // Read again here so the page shows the emptied audit without relying on the service's signal.
    reload();
}

} // namespace corvane::settingsui
