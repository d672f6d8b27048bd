#pragma once

#include <QUrl>

#include <functional>
#include <memory>

namespace corvane::browser {
class BrowsingLibrary;
}
namespace corvane::platform {
class HttpClient;
class PrefsStore;
class SecureStore;
} // namespace corvane::platform

namespace corvane::accounts {

// What the accounts subsystem takes from the composition root.
struct AccountsServices {
    platform::HttpClient *http = nullptr;
    platform::SecureStore *secrets = nullptr;
    platform::PrefsStore *prefs = nullptr;
    browser::BrowsingLibrary *library = nullptr;
    // Opens a URL in the system's default browser; answers whether it could.
    std::function<bool(const QUrl &)> openExternal;
};

// The installed subsystem; it lives as long as the program and uninstalls what it installed.
class AccountsInstallation {
public:
    virtual ~AccountsInstallation() = default;
};

// The accounts subsystem in the running program: the REST cloud layers of the build's cloud
// project (set up by the start-up sequence), the site store, the account service (started by the
// bootstrap), bookmark and history pushes on every change of the library, and the re-reads of the
// preferences other services keep in memory after "Delete all data".
std::unique_ptr<AccountsInstallation> install(const AccountsServices &services);

// Pushes bookmarks and history to the cloud after every change of the library, except while a
// pull writes them.
void followBrowsingLibrary(browser::BrowsingLibrary &library);

} // namespace corvane::accounts
