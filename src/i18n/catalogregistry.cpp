/*
 * Turns a catalog name, a key and placeholder values into finished text in the app's current
 * language. One hash, built once, maps each name to a function of a common signature, so callers
 * need not know which class serves a name. Some entries look the text up and fill it here, while
 * others hand the values to a class that takes them itself. Number texts take the same path once
 * the number is written out as a string.
 */
#include "i18n/catalogregistry.h"

#include "i18n/accountstrings.h"
#include "i18n/applocale.h"
#include "i18n/browserwindowstrings.h"
#include "i18n/downloadpagestrings.h"
#include "i18n/downloadstrings.h"
#include "i18n/mediastrings.h"
#include "i18n/navigationstrings.h"
#include "i18n/settingsstrings.h"

#include <functional>

namespace corvane::i18n {

namespace {

using Lookup = std::function<QString(const QString &key, const Params &params)>;

// Catalogs whose callers fill the placeholders after the lookup.
Lookup plain(QString (*get)(const QString &))
{
    // Filling comes after the lookup, so placeholders are replaced in whatever get returns, a
    // fallback included.
    return [get](const QString &key, const Params &params) { return fillPlaceholders(get(key), params); };
}

// Built on the first call, which C++ makes thread-safe, and constant from then on, so iterators
// from separate calls belong to the same hash and can be compared.
const QHash<QString, Lookup> &registry()
{
    // plain accepts only a function taking the key alone. A class whose get also takes the values
    // needs a lambda and must not be filled again here, since a second pass would search values
    // already inserted. "notification" wants a language tag first, and "extension_store" ignores
    // both arguments, so any key gives the same text.
    static const QHash<QString, Lookup> map{
        {QStringLiteral("settings"), plain(&SettingsStrings::get)},
        {QStringLiteral("browser_extra"), plain(&BrowserExtraStrings::get)},
        {QStringLiteral("bookmark"), plain(&BookmarkStrings::get)},
        {QStringLiteral("desktop_menu"), plain(&DesktopMenuStrings::get)},
        {QStringLiteral("browser_ui"), plain(&BrowserUIStrings::get)},
        {QStringLiteral("chrome_settings"), plain(&chrome::SettingsStrings::get)},
        {QStringLiteral("main_nav"), plain(&MainNavStrings::get)},
        {QStringLiteral("home"), plain(&HomeStrings::get)},
        {QStringLiteral("tabs_nav"), [](const QString &key, const Params &params) { return TabsNavStrings::get(key, params); }},
        {QStringLiteral("onboarding"), plain(&OnboardingStrings::get)},
        {QStringLiteral("link_storage"), plain(&LinkStorageStrings::get)},
        {QStringLiteral("themes"), plain(&ThemesStrings::get)},
        {QStringLiteral("links_urls"), plain(&LinksUrlsStrings::get)},
        {QStringLiteral("app_update"), [](const QString &key, const Params &params) { return AppUpdateStrings::get(key, params); }},
        {QStringLiteral("rating_dialog"), plain(&RatingDialogStrings::get)},
        {QStringLiteral("audio_player"), plain(&AudioPlayerStrings::get)},
        {QStringLiteral("audio_player_chrome"), plain(&AudioPlayerChromeStrings::get)},
        {QStringLiteral("audio_player_layout"), plain(&AudioPlayerLayoutStrings::get)},
        {QStringLiteral("media_player"), plain(&MediaPlayerStrings::get)},
        {QStringLiteral("gallery"), plain(&GalleryStrings::get)},
        {QStringLiteral("locked_folder"), plain(&LockedFolderStrings::get)},
        {QStringLiteral("quick_download"), plain(&QuickDownloadStrings::get)},
        {QStringLiteral("qserver"), plain(&QServerStrings::get)},
        {QStringLiteral("notification"),
         [](const QString &key, const Params &params) {
             // The notices name their language by the app's locale code.
             return fillPlaceholders(NotificationStrings::get(twoRegionTag(currentLocale()), key), params);
         }},
        {QStringLiteral("media_detection_toggle"), plain(&MediaDetectionToggleStrings::get)},
        {QStringLiteral("downloads"), [](const QString &key, const Params &params) { return DownloadStrings::get(key, params); }},
        {QStringLiteral("youtube"), plain(&YoutubeStrings::get)},
        {QStringLiteral("download1"), plain(&Download1Strings::get)},
        {QStringLiteral("floating"), plain(&FloatingStrings::get)},
        {QStringLiteral("downloads_search"), [](const QString &key, const Params &params) { return DownloadsSearchStrings::get(key, params); }},
        {QStringLiteral("quality"), plain(&QualityStrings::get)},
        {QStringLiteral("auth_cookie"), [](const QString &key, const Params &params) { return AuthCookieStrings::get(key, params); }},
        {QStringLiteral("faq"), plain(&FAQStrings::get)},
        {QStringLiteral("payment_methods"), plain(&PaymentMethodsStrings::get)},
        {QStringLiteral("search_engine"), plain(&SearchEngineStrings::get)},
        {QStringLiteral("account"), [](const QString &key, const Params &params) { return AccountStrings::get(key, params); }},
        {QStringLiteral("ios_account"), plain(&IosAccountStrings::get)},
        {QStringLiteral("mcp"), [](const QString &key, const Params &params) { return McpStrings::get(key, params); }},
        {QStringLiteral("site_settings"), plain(&SiteSettingsStrings::get)},
        {QStringLiteral("data_transfer"), [](const QString &key, const Params &params) { return DataTransferStrings::get(key, params); }},
        {QStringLiteral("settings_search"), plain(&SettingsSearchStrings::get)},
        {QStringLiteral("extension_store"), [](const QString &, const Params &) { return ExtensionStoreStrings::get(); }},
    };
    return map;
}

} // namespace

// Tells whether the name is registered, not whether a key has a text. The match is exact and
// case-sensitive.
bool hasCatalog(const QString &catalog)
{
    return registry().contains(catalog);
}

// An unregistered name is no error: the key itself is filled and returned. With an unknown
// catalog, key "Left: {n}" and n = "3" give "Left: 3". Callers that must tell this apart ask
// hasCatalog first.
QString catalogText(const QString &catalog, const QString &key, const Params &params)
{
    const auto it = registry().constFind(catalog);
    return it == registry().constEnd() ? fillPlaceholders(key, params) : (*it)(key, params);
}

// The number goes in under both names because a text uses one or the other, and an entry whose
// name the text lacks changes nothing. With an unregistered catalog the key "unit_mb" comes back
// as it is and the number is lost, as it holds no placeholder.
QString unitText(const QString &catalog, const QString &key, double value, int decimals)
{
    const QString number = decimalText(value, decimals, currentLocale());
    return catalogText(catalog, key, {{QStringLiteral("size"), number}, {QStringLiteral("rate"), number}});
}

} // namespace corvane::i18n
