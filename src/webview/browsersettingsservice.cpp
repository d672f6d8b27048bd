#include "webview/browsersettingsservice.h"

#include "platform/prefsstore.h"

namespace corvane::webview {

BrowserSettings BrowserSettingsService::read(const platform::PrefsStore &prefs)
{
    BrowserSettings settings;
    settings.fingerprintBlock = prefs.getBool(fingerprintKey).value_or(false);
    const qint64 mode = prefs.getInt(cookieModeKey).value_or(0);
    settings.cookieMode = mode >= 0 && mode <= 2 ? int(mode) : 0;
    return settings;
}

QCoro::Task<BrowserSettings> BrowserSettingsService::load() const
{
    co_return read(m_prefs);
}

void BrowserSettingsService::setAdBlock(bool on)
{
    m_prefs.setBool(adBlockKey, on);
}

void BrowserSettingsService::setCookieMgmt(int mode)
{
    if (mode < 0 || mode > 2)
        return;
    m_prefs.setInt(cookieModeKey, mode);
}

void BrowserSettingsService::setFingerprintBlock(bool on)
{
    m_prefs.setBool(fingerprintKey, on);
}

} // namespace corvane::webview
