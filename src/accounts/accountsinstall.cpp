/*
 * Builds the account services in order of dependence, publishes them as process-wide instances and
 * connects the browsing library to sync. The caller owns the returned object, and the services
 * live exactly as long as it does. Cloud documents are set up only when the cloud configuration is
 * complete enough to count as set up.
 */
#include "accounts/accountsinstall.h"

#include "accounts/browseraccountservice.h"
#include "accounts/browsersyncservice.h"
#include "accounts/sitestoreservice.h"
#include "browser/browsinglibrary.h"
#include "navigation/navigationprefs.h"
#include "navigation/tabmanagementservice.h"
#include "platform/cloudauth.h"
#include "platform/cloudconfig.h"
#include "platform/clouddocs.h"
#include "settings/browserprefs.h"

namespace corvane::accounts {

namespace {
// Drops the bool result. Taking the task by value moves it into this coroutine's frame, which
// keeps it alive until it is done.
QCoro::Task<> runDetached(QCoro::Task<bool> task) { co_await std::move(task); }

class Installation : public AccountsInstallation {
public:
    // The http and secrets services are dereferenced here and must not be null; the library may
    // be.
    explicit Installation(const AccountsServices &services)
    {
        const platform::CloudConfig config = platform::CloudConfig::current();
        platform::CloudConfig::registerDefaultHosts();
        m_auth = std::make_unique<platform::RestCloudAuth>(*services.http, *services.secrets, config);
        platform::CloudAuth::setInstance(m_auth.get());
        if (config.isSetUp()) {
            m_docs = std::make_unique<platform::RestCloudDocs>(*services.http, *m_auth, config);
            platform::CloudDocs::setInstance(m_docs.get());
        }
        m_siteStore = std::make_unique<SiteStoreService>(services.prefs);
        SiteStoreService::setInstance(m_siteStore.get());
        BrowserAccountService::Services accountServices;
        accountServices.prefs = services.prefs;
        accountServices.secrets = services.secrets;
        accountServices.auth = m_auth.get();
        accountServices.openExternal = services.openExternal;
        accountServices.config = config;
        // Comes after m_auth, whose bare pointer it receives.
        m_account = std::make_unique<BrowserAccountService>(accountServices);
        BrowserAccountService::setInstance(m_account.get());
        if (services.library)
            followBrowsingLibrary(*services.library);
        // The account is also the context object, so the connection ends with it, while
        // m_siteStore still exists.
        QObject::connect(m_account.get(), &BrowserAccountService::allDataDeleted, m_account.get(), [this] {
            settings::BrowserPrefs::instance().initialize();
            navigation::NavigationPrefs::instance().initialize();
            navigation::TabManagementService::instance().closeAllTabs();
            m_siteStore->reload();
        });
    }

    ~Installation() override
    {
        // Unpublished in reverse order while the services are still alive; the members are
        // destroyed only after this body.
        BrowserAccountService::setInstance(nullptr);
        SiteStoreService::setInstance(nullptr);
        platform::CloudDocs::setInstance(nullptr);
        platform::CloudAuth::setInstance(nullptr);
    }

private:
    // The declaration order matters: members are destroyed from last to first, so the account and
    // the documents go before the m_auth they were given.
    std::unique_ptr<platform::RestCloudAuth> m_auth;
    std::unique_ptr<platform::RestCloudDocs> m_docs;
    std::unique_ptr<SiteStoreService> m_siteStore;
    std::unique_ptr<BrowserAccountService> m_account;
};
} // namespace

// Call once for each library: a second call would connect again and start two pushes for one
// change. The library is the context object, so the connections last as long as it does.
void followBrowsingLibrary(browser::BrowsingLibrary &library)
{
    QObject::connect(&library, &browser::BrowsingLibrary::bookmarksChanged, &library, [] {
        // A change that sync itself is writing into the library must not be pushed straight back.
        if (!BrowserSyncService::isApplyingRemote())
            [[maybe_unused]] auto push = runDetached(BrowserSyncService::pushBookmarks());
    });
    QObject::connect(&library, &browser::BrowsingLibrary::historyChanged, &library, [] {
        if (!BrowserSyncService::isApplyingRemote())
            [[maybe_unused]] auto push = runDetached(BrowserSyncService::pushHistory());
    });
}

std::unique_ptr<AccountsInstallation> install(const AccountsServices &services)
{
    return std::make_unique<Installation>(services);
}

} // namespace corvane::accounts
