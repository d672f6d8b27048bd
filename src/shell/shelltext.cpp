/*
 * Looks up user-visible texts by key and lets QML follow a change of language. shellText() picks a
 * string catalog by the key's prefix, falls back to a built-in English table and in the end to the
 * key itself. ShellTextQml offers the same lookup to QML and counts locale changes in a revision
 * that bindings can read, so they run again.
 */
#include "shell/shelltext.h"

#include "i18n/browserwindowstrings.h"
#include "i18n/navigationstrings.h"
#include "i18n/applocale.h"
#include "i18n/settingsstrings.h"
#include "shell/sharedholders.h"

#include <QHash>

namespace corvane::shell {

QString shellText(const QString &key)
{
    // Built on the first call and kept for the process; later calls only read it.
    static const QHash<QString, QString> english = [] {
        const char *pairs[][2] = {
            // App lock
            {"app_lock_locked_title", "Corvane is locked"},
            {"app_lock_locked_sub", "Unlock to continue"},
            {"app_lock_unlock_button", "Unlock"},
            {"enter_pin", "Enter PIN"},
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
    // A key such as "enter_pin" matches no prefix and goes straight to the table. The table has no
    // "ob_" rows, so an onboarding key its catalog lacks comes back unchanged.
    if (key.startsWith(QLatin1String("theme_color_")))
        text = i18n::SettingsStrings::get(key);
    else if (key.startsWith(QLatin1String("app_lock_")))
        text = i18n::BrowserExtraStrings::get(key);
    else if (key.startsWith(QLatin1String("ob_")))
        text = i18n::OnboardingStrings::get(key);
    // A result equal to the key counts as a miss, like an empty one, so the English table gets its
    // turn.
    if (!text.isEmpty() && text != key)
        return text;
    return english.value(key, key);
}

ShellTextQml::ShellTextQml(QObject *parent)
    : QObject(parent)
{
    // With this as the context object the connection ends with it. The counter rises before the
    // signal, so a binding that reads it again sees a new number.
    connect(&i18n::AppLocaleSource::instance(), &i18n::AppLocaleSource::localeChanged, this, [this] {
        ++m_revision;
        emit revisionChanged();
    });
}

// The int is ignored here: passing the revision property only makes the calling QML binding depend
// on it.
QString ShellTextQml::get(const QString &key, int) const { return shellText(key); }

} // namespace corvane::shell
