#include "accounts/install.h"

#include "accounts/browsersyncservice.h"
#include "browser/browsinglibrary.h"
#include "navigation/navigationprefs.h"
#include "navigation/tabmanagementservice.h"
#include "platform/cloudconfig.h"
#include "settings/browserprefs.h"

namespace corvane::accounts {

namespace {
QCoro::Task<> runDetached(QCoro::Task<bool> task) { co_await std::move(task); }
} // namespace

Installed::~Installed()
{
    BrowserAccountService::setInstance(nullptr);
    SiteStoreService::setInstance(nullptr);
    platform::CloudDocs::setInstance(nullptr);
    platform::CloudAuth::setInstance(nullptr);
}

void followBrowsingLibrary(browser::BrowsingLibrary &library)
{
    QObject::connect(&library, &browser::BrowsingLibrary::bookmarksChanged, &library, [] {
        if (!BrowserSyncService::isApplyingRemote())
            [[maybe_unused]] auto push = runDetached(BrowserSyncService::pushBookmarks());
    });
    QObject::connect(&library, &browser::BrowsingLibrary::historyChanged, &library, [] {
        if (!BrowserSyncService::isApplyingRemote())
            [[maybe_unused]] auto push = runDetached(BrowserSyncService::pushHistory());
    });
}

std::unique_ptr<Installed> install(const InstallServices &services)
{
    auto installed = std::make_unique<Installed>();
    const platform::CloudConfig config = platform::CloudConfig::current();
    platform::CloudConfig::registerDefaultHosts();
    installed->auth = std::make_unique<platform::RestCloudAuth>(*services.http, *services.secrets, config);
    platform::CloudAuth::setInstance(installed->auth.get());
    if (config.isSetUp()) {
        installed->docs = std::make_unique<platform::RestCloudDocs>(*services.http, *installed->auth, config);
        platform::CloudDocs::setInstance(installed->docs.get());
    }
    installed->siteStore = std::make_unique<SiteStoreService>(services.prefs);
    SiteStoreService::setInstance(installed->siteStore.get());
    BrowserAccountService::Services accountServices;
    accountServices.prefs = services.prefs;
    accountServices.secrets = services.secrets;
    accountServices.auth = installed->auth.get();
    accountServices.launcher = services.launcher;
    accountServices.config = config;
    installed->account = std::make_unique<BrowserAccountService>(accountServices);
    BrowserAccountService::setInstance(installed->account.get());
    if (services.library)
        followBrowsingLibrary(*services.library);
    SiteStoreService *siteStore = installed->siteStore.get();
    QObject::connect(installed->account.get(), &BrowserAccountService::allDataDeleted, siteStore, [siteStore] {
        settings::BrowserPrefs::instance().initialize();
        navigation::NavigationPrefs::instance().initialize();
        navigation::TabManagementService::instance().closeAllTabs();
        siteStore->reload();
    });
    return installed;
}

} // namespace corvane::accounts
