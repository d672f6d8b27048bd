#pragma once

#include <QCoroTask>
#include <QString>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::webview {

// The older browser switches the safety centre and the privacy scripts read.
struct BrowserSettings {
    bool fingerprintBlock = false;
    int cookieMode = 0; // 0 allow all, 1 block third-party, 2 block all
};

// Reads and writes the older browser switches in one preferences store. The web view's install
// makes the program's one over the program's store; the safety centre and the assistant are handed
// it by reference.
class BrowserSettingsService {
public:
    static inline const QString fingerprintKey = QStringLiteral("bs_fingerprint_block");
    static inline const QString cookieModeKey = QStringLiteral("bs_cookie_mgmt");
    static inline const QString adBlockKey = QStringLiteral("bs_ad_block");

    explicit BrowserSettingsService(platform::PrefsStore &prefs)
        : m_prefs(prefs)
    {
    }
    BrowserSettingsService(const BrowserSettingsService &) = delete;
    BrowserSettingsService &operator=(const BrowserSettingsService &) = delete;

    // The switches as a store holds them (a cookie mode out of range reads as allow all).
    static BrowserSettings read(const platform::PrefsStore &prefs);

    QCoro::Task<BrowserSettings> load() const;
    void setAdBlock(bool on);
    // A mode out of 0..2 is ignored.
    void setCookieMgmt(int mode);
    void setFingerprintBlock(bool on);

private:
    platform::PrefsStore &m_prefs;
};

} // namespace corvane::webview
