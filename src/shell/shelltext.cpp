#include "shell/shelltext.h"

#include "i18n/browserwindowstrings.h"
#include "i18n/applocale.h"
#include "i18n/settingsstrings.h"
#include "shell/sharedholders.h"

#include <QHash>

namespace corvane::shell {

QString shellText(const QString &key)
{
    static const QHash<QString, QString> english = [] {
        const char *pairs[][2] = {
            // App lock
            {"app_lock_locked_title", "Corvane is locked"},
            {"app_lock_locked_sub", "Unlock to continue"},
            {"app_lock_unlock_button", "Unlock"},
            {"enter_pin", "Enter PIN"},
            // Onboarding
            {"ob_welcome_title", "Corvane"},
            {"ob_welcome_body", "Your private corner of the web — calm, fast, and ad-free."},
            {"ob_c_private", "Private"},
            {"ob_c_fast", "Fast"},
            {"ob_c_yours", "Yours"},
            {"ob_browser_title", "A browser you control"},
            {"ob_browser_body", "Make it yours — themes, accents and layout. Ads and trackers blocked, extensions "
                                "like uBlock, on every site."},
            {"ob_c_themes", "Themes"},
            {"ob_c_adblocker", "Ad-blocker"},
            {"ob_c_everysite", "Every site"},
            {"ob_ext_title", "Real extensions"},
            {"ob_ext_body", "Install uBlock Origin, Dark Reader and more from the Chrome Web Store and Firefox "
                            "Add-ons."},
            {"ob_ext_ubo", "uBlock Origin"},
            {"ob_ext_dark", "Dark Reader"},
            {"ob_ext_adguard", "AdGuard"},
            {"ob_ext_tamper", "Tampermonkey"},
            {"ob_video_title", "Watch your way"},
            {"ob_video_body", "Swipe for brightness and volume, pop out picture-in-picture, add subtitles, and keep "
                              "playing in the background."},
            {"ob_c_gestures", "Gestures"},
            {"ob_c_pip", "Picture-in-picture"},
            {"ob_c_subtitles", "Subtitles"},
            {"ob_shield_title", "Shielded & private"},
            {"ob_shield_body", "Locked down by default — no tracking, secure DNS, HTTPS-only, app lock, and a private "
                               "folder only you can open."},
            {"ob_c_notracking", "No tracking"},
            {"ob_c_securedns", "Secure DNS"},
            {"ob_c_applock", "App lock"},
            {"ob_music_title", "Your music, organized"},
            {"ob_music_body", "A tidy player and library — browse by artist, genre and year."},
            {"ob_c_artist", "Artist"},
            {"ob_c_genre", "Genre"},
            {"ob_c_year", "Year"},
            {"ob_default_title", "Make Corvane your default"},
            {"ob_default_body", "Open every link ad-free. Set Corvane as your default browser."},
            {"ob_set_default", "Set as default"},
            {"ob_finale_title", "Hi, let's start!"},
            {"ob_finale_body", "Customise your experience — then enjoy and explore."},
            {"ob_cta_get_started", "Get started"},
            {"ob_cta_continue", "Continue"},
            {"ob_cta_lets_go", "Let's go"},
            {"ob_skip", "Skip"},
            {"ob_version", "Version {version}"},
            // Palettes
            {"theme_color_crimson", "Crimson"},
            {"theme_color_ocean", "Ocean"},
            {"theme_color_forest", "Forest"},
            {"theme_color_royal", "Royal"},
            {"theme_color_sunset", "Sunset"},
            {"theme_color_rose", "Rose"},
            {"theme_color_teal", "Teal"},
            {"theme_color_indigo", "Indigo"},
            {"theme_color_amber", "Amber"},
            {"theme_color_slate", "Slate"},
            {"theme_color_mocha", "Mocha"},
            {"theme_color_leaf", "Leaf"},
            {"theme_color_cream", "Cream"},
            {"theme_color_coral", "Coral"},
            {"theme_color_lavender", "Lavender"},
            {"theme_color_ochre", "Ochre"},
            {"theme_color_mint", "Mint"},
            {"theme_color_magenta", "Magenta"},
            {"theme_color_cobalt", "Cobalt"},
            {"theme_color_sand", "Sand"},
            {"theme_color_custom", "Custom Ossel colour"},
        };
        QHash<QString, QString> t;
        for (const auto &p : pairs)
            t.insert(QString::fromUtf8(p[0]), QString::fromUtf8(p[1]));
        return t;
    }();
    // The catalogs that are part of the build answer first; the rest stay English for now.
    QString text;
    if (key.startsWith(QLatin1String("theme_color_")))
        text = i18n::SettingsStrings::get(key);
    else if (key.startsWith(QLatin1String("app_lock_")))
        text = i18n::BrowserExtraStrings::get(key);
    if (!text.isEmpty() && text != key)
        return text;
    return english.value(key, key);
}

ShellTextQml::ShellTextQml(QObject *parent)
    : QObject(parent)
{
    connect(&i18n::AppLocaleSource::instance(), &i18n::AppLocaleSource::localeChanged, this, [this] {
        ++m_revision;
        emit revisionChanged();
    });
}

QString ShellTextQml::get(const QString &key, int) const { return shellText(key); }

} // namespace corvane::shell
