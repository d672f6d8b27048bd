#include "webview/browsersettingsservice.h"

#include "platform/prefsstore.h"

namespace corvane::webview {

QCoro::Task<BrowserSettings> BrowserSettingsService::load()
{
    const auto &prefs = platform::PrefsStore::instance();
    BrowserSettings settings;
    settings.fingerprintBlock = prefs.getBool(fingerprintKey).value_or(false);
    const qint64 mode = prefs.getInt(cookieModeKey).value_or(0);
    settings.cookieMode = mode >= 0 && mode <= 2 ? int(mode) : 0;
    co_return settings;
}

void BrowserSettingsService::setAdBlock(bool on)
{
    platform::PrefsStore::instance().setBool(adBlockKey, on);
}

void BrowserSettingsService::setCookieMgmt(int mode)
{
    if (mode < 0 || mode > 2)
        return;
    platform::PrefsStore::instance().setInt(cookieModeKey, mode);
}

void BrowserSettingsService::setFingerprintBlock(bool on)
{
    platform::PrefsStore::instance().setBool(fingerprintKey, on);
}

} // namespace corvane::webview
