#pragma once

#include <QCoroTask>

namespace corvane::webview {

// The older browser switches the safety centre and the privacy scripts read.
struct BrowserSettings {
    bool fingerprintBlock = false;
    int cookieMode = 0; // 0 allow all, 1 block third-party, 2 block all
};

// Reads and writes the older browser switches in the preferences store.
class BrowserSettingsService {
public:
    static inline const QString fingerprintKey = QStringLiteral("bs_fingerprint_block");
    static inline const QString cookieModeKey = QStringLiteral("bs_cookie_mgmt");
    static inline const QString adBlockKey = QStringLiteral("bs_ad_block");

    static QCoro::Task<BrowserSettings> load();
    static void setAdBlock(bool on);
    static void setCookieMgmt(int mode);
    static void setFingerprintBlock(bool on);
};

} // namespace corvane::webview
