#include "accounts/install.h"

#include "accounts/browsersyncservice.h"
#include "browser/browsinglibrary.h"
#include "browser/platformbrowserpagestate.h"
#include "downloads/centraldownloadmanager.h"
#include "filtering/userscriptservice.h"
#include "navigation/navigationprefs.h"
#include "platform/cloudconfig.h"
#include "platform/datawipe.h"
#include "platform/launcher.h"
#include "platform/pingate.h"
#include "settings/neighbours.h"
#include "platform/appnavigator.h"
#include "platform/zone.h"
#include "accounts/logging.h"
#include "settings/browserprefs.h"
#include "settings/sitesettingsservice.h"

namespace corvane::accounts {

namespace {
QCoro::Task<> runDetached(QCoro::Task<bool> task) { co_await std::move(task); }

const QUrl kSavedPasswordsPage{QStringLiteral("qrc:/Corvane/Accounts/qml/SavedPasswordsPage.qml")};
const QUrl kPaymentMethodsPage{QStringLiteral("qrc:/Corvane/Accounts/qml/PaymentMethodsPage.qml")};

// Opens the saved-passwords and payment-cards pages (the settings have passed the gate before).
class PersonalDataScreens : public settings::NeighbourScreens {
public:
    QCoro::Task<QVariant> open(Screen screen) override
    {
        if (screen == Screen::SavedPasswords || screen == Screen::PaymentMethods)
            platform::AppNavigator::instance().push(screen == Screen::SavedPasswords ? kSavedPasswordsPage : kPaymentMethodsPage);
        co_return QVariant();
    }
};

QCoro::Task<> moveLegacyCredentials(DataTransferService *service)
{
    const platform::Status moved = co_await service->migrateLegacyCredentials();
    if (!moved.ok())
        qCWarning(lcPersonalData).noquote() << "[DataTransfer] the older saved logins could not be moved:" << moved.error().message;
}
} // namespace

Installed::~Installed()
{
    if (autofill)
        browser::PlatformBrowserPageState::clearControllerHooks();
    if (siteStore)
        siteStore->setCloudPush({});
}

void followBrowsingLibrary(browser::BrowsingLibrary &library, BrowserSyncService &sync, const QObject &context)
{
    QObject::connect(&library, &browser::BrowsingLibrary::bookmarksChanged, &context, [&sync] {
        // A claim rewrites the list, and the change it makes pushes it.
        if (sync.claimNewEntries(browser::BrowsingLibrary::bookmarksKey))
            return;
        if (!sync.isApplyingRemote())
            [[maybe_unused]]
            auto push = runDetached(sync.pushBookmarks());
    });
    QObject::connect(&library, &browser::BrowsingLibrary::historyChanged, &context, [&sync] {
        // A claim rewrites the list, and the change it makes pushes it.
        if (sync.claimNewEntries(browser::BrowsingLibrary::historyKey))
            return;
        if (!sync.isApplyingRemote())
            [[maybe_unused]]
            auto push = runDetached(sync.pushHistory());
    });
}

void installPersonalData(Installed &installed)
{
    // Exports saved into the documents folder are listed among the downloads.
    installed.dataTransfer->setSavedFileRecorder([queue = installed.downloads](const QString &fileName, const QString &kind, const QString &path) {
        queue->recordCompleted(fileName, kind, path);
    });
    installed.autofill = std::make_unique<CredentialAutofill>(*installed.dataTransfer);
    installed.paymentAutofill = std::make_unique<PaymentAutofill>(*installed.paymentMethods, *installed.gate);
    browser::PlatformBrowserPageState::addControllerHook(
        [autofill = installed.autofill.get(), cards = installed.paymentAutofill.get()](browser::BrowserTab *tab,
                                                                                       webview::IWebViewController *controller) {
            autofill->attach(controller, tab && tab->isIncognito());
            cards->attach(controller);
        });
    // Logins still kept in the clear by older versions move into the secure store now, not at the
    // first read.
    platform::Zone::spawn(moveLegacyCredentials(installed.dataTransfer.get()));
}

std::unique_ptr<FailureReportService> installFailureReports(platform::HttpClient &http)
{
    return std::make_unique<FailureReportService>(http);
}

std::unique_ptr<Installed> install(const InstallServices &services)
{
    auto installed = std::make_unique<Installed>();
    installed->downloads = &services.downloads;
    auto &navigator = platform::AppNavigator::instance();
    navigator.registerRoute(platform::Routes::account, QUrl(QStringLiteral("qrc:/Corvane/Accounts/qml/BrowserAccountPage.qml")));
    navigator.registerRoute(platform::Routes::paymentMethods, QUrl(QStringLiteral("qrc:/Corvane/Accounts/qml/PaymentMethodsPage.qml")));
    navigator.registerRoute(platform::Routes::siteStoreSection, QUrl(QStringLiteral("qrc:/Corvane/Accounts/qml/SiteStoreSection.qml")));
    const platform::CloudConfig config = services.cloud.config;
    platform::CloudConfig::registerDefaultHosts();
    installed->auth = &services.cloud.auth;
    installed->docs = services.cloud.docs.get();
    installed->siteStore = std::make_unique<SiteStoreService>(services.prefs, nullptr, &services.cloud.policy);
    CloudSyncPeers peers = services.syncPeers;
    peers.siteStore = installed->siteStore.get();
    installed->sync = std::make_unique<BrowserSyncService>(installed->docs, std::move(peers));
    BrowserAccountService::Services accountServices{.launcher = services.launcher};
    accountServices.prefs = services.prefs;
    accountServices.config = config;
    installed->account = std::make_unique<BrowserAccountService>(*installed->sync, &services.cloud.auth, services.secrets, accountServices);
    if (services.library)
        followBrowsingLibrary(*services.library, *installed->sync, *installed->account);
    SiteStoreService *siteStore = installed->siteStore.get();
    platform::DataWipe &wipe = platform::DataWipe::instance();
    // The preferences records read their emptied copies again as the site store does.
    wipe.registerStore(QStringLiteral("site store"), siteStore, [siteStore] {
        settings::BrowserPrefs::instance().initialize();
        navigation::NavigationPrefs::instance().initialize();
        siteStore->reload();
    });
    wipe.registerStore(QStringLiteral("site settings"), siteStore, [] { settings::SiteSettingsService::instance().reload(); });
    // The user scripts (and extensions' content scripts) read their emptied catalogue again.
    if (filtering::UserScriptService *scripts = services.scripts)
        wipe.registerStore(QStringLiteral("user scripts"), scripts, [scripts] { scripts->load(); });
    // The download list and what it stores: the saves after the wipe write none of it back.
    wipe.registerStore(QStringLiteral("downloads"), siteStore, [queue = &services.downloads] { queue->forgetAll(); });
    installed->gate = std::make_unique<SensitiveActionGate>(services.pinGate,
                                                            services.localAuth);
    installed->dataTransfer = std::make_unique<DataTransferService>(services.secrets, *services.prefs, services.filePicker, services.shareSheet);
    installed->dataTransfer->setGate(installed->gate.get());
    // The logins an open screen read through the gate are gone with their secure entry.
    wipe.registerStore(QStringLiteral("passwords"), installed->dataTransfer.get(),
                       [logins = installed->dataTransfer.get()] { logins->dropShownCredentials(); });
    installed->paymentMethods = std::make_unique<PaymentMethodsService>(services.secrets);
    installed->paymentMethods->setGate(installed->gate.get());
    // The deleted cards would otherwise be offered on pages and written back by the next save.
    wipe.registerStore(QStringLiteral("cards"), installed->paymentMethods.get(),
                       [cards = installed->paymentMethods.get()] { cards->reload(); });
    installed->rating = std::make_unique<RatingDialogManager>(*services.prefs, services.launcher);
    installed->dialogHost = QUrl(QStringLiteral("qrc:/Corvane/Accounts/qml/SensitiveGateDialogs.qml"));
    return installed;
}

GateDialogs gateDialogs(Installed &installed)
{
    return {.gate = *installed.gate, .cards = *installed.paymentAutofill, .rating = *installed.rating};
}

SignedInAccount signedInAccount(Installed &installed) { return {.account = *installed.account, .sync = *installed.sync}; }

SiteStoreViews siteStoreViews(Installed &installed) { return {.store = *installed.siteStore}; }

AccountScreens accountScreens(Installed &installed)
{
    return {.paymentMethods = *installed.paymentMethods, .dataTransfer = *installed.dataTransfer};
}

settings::NeighbourScreens &settingsScreens()
{
    static PersonalDataScreens screens;
    return screens;
}

} // namespace corvane::accounts
