/*
 * Builds the web part of the program and ties it to the settings. install makes the profiles, the
 * view host and the older switches as one bundle, then lets both profiles take the current
 * preferences and follow their changes, and last connects the internal pages, the cache wipe and
 * the safety records. The caller owns the bundle; the signal connections have one of its members
 * as sender or context, so they end when it is destroyed.
 */
#include "webview/install.h"

#include "i18n/applocale.h"
#include "settings/browserprefs.h"
#include "settings/safetyauditservice.h"
#include "platform/datawipe.h"
#include "platform/prefsstore.h"
#include "webview/browsersettingsservice.h"

#include <QQuickWebEngineProfile>

namespace corvane::webview {

QString acceptLanguage()
{
    // Read afresh on each call, so a caller that wants to follow the language must ask again after
    // localeChanged.
    const i18n::AppLocale locale = i18n::AppLocaleSource::instance().locale();
    return WebProfiles::acceptLanguageFor(locale.language(), locale.country());
}

// Only the host is compared, in any letter case; path and query play no part. std::nullopt means
// there is no page here for that address.
std::optional<QByteArray> internalPage(const QUrl &url)
{
    // The new-tab address is turned into the engine's home page before it loads; a frame or a
    // history entry that still reaches the handler gets an empty page instead of an error.
    if (url.host().compare(QLatin1StringView("newtab"), Qt::CaseInsensitive) == 0)
        return QByteArrayLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title></title></head><body></body></html>");
    return std::nullopt;
}

void followBrowserPreferences(WebProfiles &profiles)
{
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    // Outlives this function inside the connections. The references it holds are to the
    // preferences singleton and to the profiles, which are also the context object, so it is not
    // called once they are gone.
    const auto apply = [&profiles, &prefs] {
        const QString language = acceptLanguage();
        for (WebProfile *profile : {profiles.ordinary(), profiles.offTheRecord()}) {
            profile->interceptor()->setDoNotTrack(prefs.doNotTrack());
            // Worked out from defaultUserAgent() rather than from the agent set last, so switching
            // the desktop mode on and off does not build on an earlier result.
            profile->setUserAgent(WebProfiles::userAgentFor(prefs.forceDesktop(), profile->defaultUserAgent()));
            profile->setAcceptLanguage(language);
        }
    };
    // The signals tell of changes only; without this first call the profiles would miss the values
    // already stored.
    apply();
    QObject::connect(&prefs, &settings::BrowserPrefs::doNotTrackChanged, &profiles, apply);
    QObject::connect(&prefs, &settings::BrowserPrefs::forceDesktopChanged, &profiles, apply);
    QObject::connect(&i18n::AppLocaleSource::instance(), &i18n::AppLocaleSource::localeChanged, &profiles, apply);
}

void followProtectionPreferences(WebProfiles &profiles)
{
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    const auto apply = [&profiles, &prefs] {
        for (WebProfile *profile : {profiles.ordinary(), profiles.offTheRecord()}) {
            profile->interceptor()->setHttpsOnly(prefs.httpsOnly());
            // Turned round on purpose: the preference says block, the profile is told what to
            // allow.
            profile->setInsecureContentAllowed(!prefs.blockMixedContent());
        }
    };
    const auto applyCookieMode = [&profiles] {
        // A missing value reads as 0. 1 blocks third-party cookies and 2 blocks all; any other
        // number, such as 0 or 7, allows all.
        const qint64 stored = platform::PrefsStore::instance().getInt(BrowserSettingsService::cookieModeKey).value_or(0);
        const auto mode = stored == 1   ? WebProfile::CookieMode::BlockThirdParty
                          : stored == 2 ? WebProfile::CookieMode::BlockAll
                                        : WebProfile::CookieMode::AllowAll;
        for (WebProfile *profile : {profiles.ordinary(), profiles.offTheRecord()})
            profile->setCookieMode(mode);
    };
    apply();
    applyCookieMode();
    QObject::connect(&prefs, &settings::BrowserPrefs::httpsOnlyChanged, &profiles, apply);
    QObject::connect(&prefs, &settings::BrowserPrefs::blockMixedContentChanged, &profiles, apply);
    // The store reports changes of other keys too, so the key is compared before the mode is
    // applied. The lambda keeps its own copy of applyCookieMode, whose local variable ends with
    // this function.
    QObject::connect(&platform::PrefsStore::instance(), &platform::PrefsStore::valueChanged, &profiles,
                     [applyCookieMode](const QString &key) {
                         if (key == BrowserSettingsService::cookieModeKey)
                             applyCookieMode();
                     });
}

std::unique_ptr<Installed> install(const QString &appDataDir, platform::PrefsStore &prefs, platform::MemoryTrim &trim,
                                   platform::Launcher &launcher, platform::Lifecycle &lifecycle)
{
    // Made on the heap before anything is connected, because the callbacks below keep the
    // addresses of its members. Returning the unique_ptr moves ownership but leaves those
    // addresses as they are.
    auto installed = std::make_unique<Installed>(appDataDir + QStringLiteral("/web"), prefs, trim, launcher, lifecycle);
    followBrowserPreferences(installed->profiles);
    followProtectionPreferences(installed->profiles);
    // Each profile has its own scheme handler, so both need the provider.
    for (WebProfile *profile : {installed->profiles.ordinary(), installed->profiles.offTheRecord()})
        profile->schemeHandler()->setPageProvider(internalPage);
    // The engine's page cache keeps the address and body of every page visited: "Delete all data"
    // empties it with the rest, in both profiles.
    platform::DataWipe::instance().registerStore(QStringLiteral("web page cache"), &installed->profiles,
                                                 [profiles = &installed->profiles] {
                                                     // Runs long after install has returned, so it holds
                                                     // a pointer to the profiles and not a reference to
                                                     // the local unique_ptr. The profiles must still
                                                     // exist when the wipe calls it.
                                                     for (WebProfile *profile : {profiles->ordinary(), profiles->offTheRecord()})
                                                         profile->engineProfile()->clearHttpCache();
                                                 });
    // A page that ran with the fingerprint defence is one block of its kind in the safety centre.
    QObject::connect(&installed->views, &WebViewHost::fingerprintDefenceApplied, &settings::SafetyAuditService::instance(),
                     [](const QString &host) {
                         // Adds one record per signal under the page's host; repeated signals for
                         // one host are not merged here.
                         settings::SafetyAuditService::instance().recordBlock(
                             settings::SafetyAuditCategory::FingerprintAttempts, host);
                     });
    return installed;
}

} // namespace corvane::webview
