/*
 * Brings a stored Google sign-in back through the real start-up steps. The user signs in first,
 * and start() then makes the next process. The steps set up the cloud layer, install the site
 * store's push and start the account service, in that order. At the end the account service is
 * destroyed, and the push still held by the site store has to come back with false and send
 * nothing.
 */
#include "audio/audiourlservice.h"
#include "extensions/extensionthemeservice.h"
#include "accounts/browseraccountservice.h"
#include "accounts/sitestoreservice.h"
#include "accountsfixture.h"
#include "shell/bootstrapservices.h"
#include "app/startupsteps.h"
#include "downloads/centraldownloadmanager.h"
#include "library/playhistoryservice.h"
#include "filtering/userscriptservice.h"
#include "audio/audioartworkservice.h"
#include "support/fakedesktop.h"
#include "support/mpvplayers.h"
#include "support/pathffmpeg.h"
#include "support/quiethttp.h"
#include "support/queueservices.h"
#include "webview/browsersettingsservice.h"

#include <QTest>

using namespace corvane;
using accountstest::AccountsFixture;

// The production start-up steps set up the cloud layers, install the site store's push and start
// the account service.
class AccountsStartupTest : public QObject {
    Q_OBJECT
private slots:
    void startUpRunsTheAccountStart()
    {
        AccountsFixture f;
        f.siteStore->setCloudPush({});
        f.initialize();
        const QString uid = f.signInWithGoogle(QStringLiteral("g-st"));
        f.start(); // a new process: the session is only in the secure store

        extensions::ExtensionThemeService extensionThemes;

        audio::AudioArtworkService catalogue{testsupport::quietHttp()};
        audio::AudioUrlService links;
        library::PlayHistoryService history(platform::PrefsStore::instance(), [] {});
        filtering::UserScriptService scripts{testsupport::quietHttp()};
        downloads::CentralDownloadManager downloadQueue{corvane::testsupport::queueServices()};
        // The parts are raw pointers and the fixture keeps ownership. Once f.service is reset
        // below, nothing may reach the account service through them.
        const app::StartupParts startParts{.accounts = {.account = f.service.get(), .sync = f.sync.get(), .auth = f.auth.get(), .siteStore = f.siteStore.get()}};
        webview::BrowserSettingsService browserSettings(platform::PrefsStore::instance());
        app::DefaultStartupSteps steps{extensionThemes, catalogue, links, scripts, history, downloadQueue, browserSettings, testsupport::quietHttp(), testsupport::pathFfmpeg(), startParts, testsupport::quietDesktop().lifecycle, testsupport::mpvPlayers()};
        QVERIFY(!steps.cloudAppInitialized());
        QCoro::waitFor(steps.initCloudApp());
        QVERIFY(steps.cloudAppInitialized());
        shell::BootstrapServices &services = steps.bootstrapServices();
        services.installSiteStorePushHook();
        QVERIFY(f.siteStore->cloudPush());
        QCoro::waitFor(services.initAccounts());
        // The service counts as initialized once initAccounts() is done, but the user and type are
        // polled because the stored session may arrive later through the event loop.
        QVERIFY(f.service->initialized());
        QTRY_COMPARE(f.service->currentUid(), uid);
        QTRY_COMPARE(f.service->type(), accounts::BrowserAccountService::Type::Google);
        // The first sync has to be over before commits are counted, or one still under way would
        // look like a push.
        f.waitForFirstSync(3);

        // Once the account service is gone, a change of the site store pushes nothing, though the
        // sync it ran is still there.
        const int commits = f.cloud.requestCount(QStringLiteral("commit"));
        f.service.reset();
        // The first call fetches the hook, the second runs it.
        QVERIFY(!QCoro::waitFor(f.siteStore->cloudPush()()));
        QCOMPARE(f.cloud.requestCount(QStringLiteral("commit")), commits);
    }
};

QTEST_GUILESS_MAIN(AccountsStartupTest)
#include "accountsstartuptest.moc"
