#include "i18n/startcatalogs.h"

#include "i18n/accountstrings.h"
#include "i18n/browserwindowstrings.h"
#include "i18n/downloadpagestrings.h"
#include "i18n/mediastrings.h"
#include "i18n/navigationstrings.h"
#include "i18n/settingsstrings.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace corvane::i18n {

QFuture<void> prefetchStartCatalogs(const AppLocale &locale)
{
    return QtConcurrent::run(QThreadPool::globalInstance(), [locale] {
        // Any key reads a catalog's tables for the locale; the texts themselves are not wanted.
        const QString key;
        // What every launch asks for while its first screen is made: the browser window's texts,
        // the locked folder's PIN prompt, the rating and payment prompts, the settings and the
        // floating quick downloader, and the onboarding's.
        BrowserExtraStrings::getForLocale(locale, key); // with the extension and permission catalogs
        LockedFolderStrings::getForLocale(locale, key);
        RatingDialogStrings::getForLocale(locale, key);
        PaymentMethodsStrings::getForLocale(locale, key);
        SettingsStrings::getForLocale(locale, key);
        FloatingStrings::getForLocale(locale, key);
        OnboardingStrings::getForLocale(locale, key);
        // A launch with a web page: the browser page and its chrome, before the page's request.
        MainNavStrings::getForLocale(locale, key);
        BrowserUIStrings::getForLocale(locale, key);
        DesktopMenuStrings::getForLocale(locale, key);
        DesktopTabContextStrings::tables(locale);
        chrome::SettingsStrings::getForLocale(locale, key);
        AuthCookieStrings::getForLocale(locale, key);
        // Just after it: the audio player's bar, the extension store's name and the home page.
        AudioPlayerStrings::getForLocale(locale, key);
        ExtensionStoreStrings::getForLocale(locale);
        HomeStrings::getForLocale(locale, key);
    });
}

} // namespace corvane::i18n
