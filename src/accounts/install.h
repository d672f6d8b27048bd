#pragma once

#include "accounts/browseraccountservice.h"
#include "accounts/browsersyncservice.h"
#include "accounts/credentialautofill.h"
#include "accounts/datatransferservice.h"
#include "accounts/failurereportservice.h"
#include "accounts/paymentautofill.h"
#include "accounts/paymentmethodsservice.h"
#include "accounts/ratingdialogmanager.h"
#include "accounts/sensitiveactiongate.h"
#include "accounts/sitestoreservice.h"
#include "accounts/views.h"
#include "platform/cloudclients.h"

#include <QUrl>

#include <memory>

namespace corvane::browser {
class BrowsingLibrary;
}
namespace corvane::filtering {
class UserScriptService;
}
namespace corvane::platform {
class FilePicker;
class HttpClient;
class Launcher;
class LocalAuth;
class PinGate;
class PrefsStore;
class SecureStore;
class ShareSheet;
} // namespace corvane::platform

namespace corvane::downloads {
class CentralDownloadManager;
}

namespace corvane::accounts {

struct InstallServices {
    // The cloud clients the composition root made; they outlive the accounts part.
    platform::CloudClients &cloud;
    // The keychain the saved passwords, cards and the account's secrets are kept in.
    platform::SecureStore &secrets;
    platform::PrefsStore *prefs = nullptr;
    browser::BrowsingLibrary *library = nullptr;
    // Opens the system browser for provider sign-in, and the product's page from the rating prompt.
    platform::Launcher &launcher;
    // The dialogs the data imports pick their files in, and the sheet its exports are shared in.
    platform::FilePicker &filePicker;
    platform::ShareSheet &shareSheet;
    // The platform's local authentication in front of saved passwords and cards (none: the PIN only).
    platform::LocalAuth *localAuth = nullptr;
    // The installed user scripts, read again after a data wipe (none in a program without them).
    filtering::UserScriptService *scripts = nullptr;
    // The download queue: "Delete all data" empties it, and exports saved into the documents
    // folder are listed in it.
    downloads::CentralDownloadManager &downloads;
    // The PIN in front of the saved passwords and cards (the locked folder's and the app lock's).
    platform::PinGate &pinGate;
    // The stores of other features the browsing data's cloud sync calls (the site store is the one
    // install makes).
    CloudSyncPeers syncPeers = {};
};

// The site store and the account service, which the composition root hands to their users, over
// the cloud clients it was handed.
struct Installed {
    Installed() = default;
    Installed(const Installed &) = delete;
    ~Installed();

    platform::CloudAuth *auth = nullptr;
    platform::CloudDocs *docs = nullptr; // none when the build has no cloud project
    // The browsing data's cloud sync, made once here and handed to its users; it outlives them.
    std::unique_ptr<BrowserSyncService> sync;
    std::unique_ptr<SiteStoreService> siteStore;
    std::unique_ptr<BrowserAccountService> account;
    std::unique_ptr<SensitiveActionGate> gate;
    std::unique_ptr<DataTransferService> dataTransfer;
    std::unique_ptr<PaymentMethodsService> paymentMethods;
    // Asks for a star rating after a few downloads, drawn by the dialog host (opening the product's
    // page through the launcher it was given).
    std::unique_ptr<RatingDialogManager> rating;
    // Saves and fills logins on every ordinary tab's pages.
    std::unique_ptr<CredentialAutofill> autofill;
    // Offers and fills saved cards on every tab's checkout pages, behind the gate.
    std::unique_ptr<PaymentAutofill> paymentAutofill;
    // The queue install was handed, which the personal data's exports are listed in.
    downloads::CentralDownloadManager *downloads = nullptr;
    // The sensitive-action gate's dialogs, drawn above the screens by the root element's dialog host.
    QUrl dialogHost;
};

// The accounts subsystem in the running program. The start-up sequence reads the stored session
// and starts the account service; bookmarks and history are pushed after every change of the
// library; after "Delete all data" the services that keep preferences in memory read them again.
// The sensitive-action gate guards the settings' personal-data screens, its dialogs drawn by the
// root element's dialog host.
std::unique_ptr<Installed> install(const InstallServices &services);

// The personal-data services' links to the browser pages (autofill of logins and cards) and the
// downloads (saved exports); the settings reach the gate and the data service through the
// composition root's table.
void installPersonalData(Installed &installed);

// The dialog host's table over the installed gate, card picker and rating prompt; made once
// installPersonalData has made the card picker.
GateDialogs gateDialogs(Installed &installed);

// The account views' table over the installed account service.
SignedInAccount signedInAccount(Installed &installed);

// The site store section's table over the installed site store.
SiteStoreViews siteStoreViews(Installed &installed);

// The screens' table over the installed services.
AccountScreens accountScreens(Installed &installed);

// The settings' ways into the saved-passwords and payment-cards pages.
settings::NeighbourScreens &settingsScreens();

// The failure reports of the download queue and the quick downloader; made before the queue, which
// is handed it (the composition root hands it to the quick downloader too).
std::unique_ptr<FailureReportService> installFailureReports(platform::HttpClient &http);

// Pushes bookmarks and history to the cloud through sync after every change of the library, except
// while a pull of sync writes them; until context goes (sync outlives it).
void followBrowsingLibrary(browser::BrowsingLibrary &library, BrowserSyncService &sync, const QObject &context);

} // namespace corvane::accounts
