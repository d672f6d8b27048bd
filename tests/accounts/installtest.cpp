/*
 * Wires the accounts subsystem together with real stores and fake platform pieces, then checks the
 * result through the objects it hands back. Two cases call the install function and compare
 * addresses, so that the account, the sync and the app's start-up are shown to share one set of
 * objects; the third asks the default start-up services for the backend holder. The preferences
 * store is a process-wide instance, so those two cases point it at a local store first and clear
 * it last, after the installed objects are gone.
 */
#include "accounts/install.h"
#include "accounts/backendservice.h"
#include "browser/browsinglibrary.h"
#include "downloads/centraldownloadmanager.h"
#include "navigation/navigationprefs.h"
#include "platform/httpclient.h"
#include "platform/filepicker.h"
#include "platform/launcher.h"
#include "platform/pingate.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "platform/sharesheet.h"
#include "settings/browserprefs.h"
#include "settings/neighbours.h"
#include "platform/appnavigator.h"
#include "app/startupsteps.h"
#include "filtering/userscriptservice.h"
#include "shell/shellslots.h"
#include "support/fakedesktop.h"
#include "support/quiethttp.h"
#include "support/queueservices.h"

#include <QSignalSpy>

#include <QStandardPaths>
#include <QTest>

#include <QCoroTask>

using namespace corvane;

// The subsystem as the composition root installs it.
class InstallTest : public QObject {
    Q_OBJECT
private slots:
    // Test mode moves the standard paths to separate test locations, so stores opened by the cases
    // do not touch the user's own settings. It runs before the first case, hence before a
    // PrefsStore is made.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // After "Delete all data" nothing that kept preferences in memory writes them back.
    void deletedDataIsReadAgain()
    {
        // Declared first and so destroyed last: the clients, the PIN gate, the library and the
        // installed accounts below are all given this store or something built on it.
        platform::PrefsStore prefs;
        platform::PrefsStore::setInstance(&prefs);
        platform::HttpClient http;
        platform::FakeSecureStore secrets;
        // A build with a cloud project: its document store is the one the sync and the account use.
        platform::CloudConfig project;
        // With both a key and a project id set, CloudClients makes its document store; the check
        // on cloud.docs guards the pointer comparisons that follow, which would prove little with
        // null on both sides.
        project.apiKey = QStringLiteral("key");
        project.projectId = QStringLiteral("project");
        platform::CloudClients cloud(http, secrets, project);
        QVERIFY(cloud.docs);
        platform::PinGate pins(prefs, secrets);
        platform::FakeLauncher launcher;
        platform::FakeFilePicker picker;
        platform::UnavailableShareSheet sheet;
        browser::BrowsingLibrary library(prefs);
        downloads::CentralDownloadManager queue{corvane::testsupport::queueServices()};
        auto installed = accounts::install({.cloud = cloud, .secrets = secrets, .prefs = &prefs, .library = &library, .launcher = launcher, .filePicker = picker, .shareSheet = sheet, .downloads = queue, .pinGate = pins});
        // Addresses are compared, not values: an equal but separate account, or a sync with a
        // document store of its own, would fail here.
        QCOMPARE(&accounts::signedInAccount(*installed).account, installed->account.get());
        QCOMPARE(installed->auth, &cloud.auth);
        QCOMPARE(installed->docs, cloud.docs.get());
        QCOMPARE(installed->sync->docs(), cloud.docs.get());

        settings::BrowserPrefs &browserPrefs = settings::BrowserPrefs::instance();
        browserPrefs.initialize();
        // One value is placed in each holder that must forget: browser preferences, navigation
        // preferences, site categories and bookmarks. Without them the checks after the deletion
        // would pass on holders that were empty from the start.
        QVERIFY(browserPrefs.set(settings::BrowserPrefs::Setting::HttpsOnly, true));
        navigation::NavigationPrefs::instance().setBottomNav(true);
        QCoro::waitFor(installed->siteStore->addCategory(QStringLiteral("Mine")));
        library.addBookmark(QStringLiteral("https://kept.test/"), QStringLiteral("K"), false);

        // The same live objects are asked again afterwards, without being rebuilt, so a holder
        // that emptied its stored record but kept its value in memory is caught.
        QCoro::waitFor(installed->account->deleteAllData());
        QVERIFY(!browserPrefs.httpsOnly());
        QVERIFY(!navigation::NavigationPrefs::instance().bottomNavEnabled());
        QVERIFY(installed->siteStore->isEmpty());
        QVERIFY(library.bookmarks().isEmpty());
        // The next save writes what is set from then on, not the deleted record.
        QVERIFY(browserPrefs.set(settings::BrowserPrefs::Setting::DoNotTrack, false));
        // A second object over the same store shows what was really saved. Had the first one kept
        // HttpsOnly as true in memory, saving DoNotTrack could have put it back, and this fresh
        // read would return true.
        settings::BrowserPrefs reread(&prefs);
        reread.initialize();
        QVERIFY(!reread.httpsOnly());

        // The installed objects go before the shared instance is cleared, because they were given
        // this store; the clearing keeps the static pointer from outliving the local it names.
        installed.reset();
        platform::PrefsStore::setInstance(nullptr);
    }

    // The accounts' screens for the settings open the saved-passwords and payment-cards pages and
    // nothing else; installing the personal data leaves the settings' table alone (the composition
    // root makes it whole); logins kept in the clear by older versions move into the secure store
    // at start-up.
    void personalDataReachesTheSettings()
    {
        platform::PrefsStore prefs;
        platform::PrefsStore::setInstance(&prefs);
        const QString key = accounts::DataTransferService::kCredentialsKey.toString();
        // The old form of the record, placed in the plain preferences before the install, so that
        // the move has something to find at start-up.
        prefs.setString(key, QStringLiteral(R"({"old.example":{"username":"u","password":"p","updatedAt":1}})"));
        platform::HttpClient http;
        platform::FakeSecureStore secrets;
        platform::CloudClients cloud(http, secrets, platform::CloudConfig::fromBuild());
        platform::PinGate pins(prefs, secrets);
        platform::FakeLauncher launcher;
        platform::FakeFilePicker picker;
        platform::UnavailableShareSheet sheet;
        downloads::CentralDownloadManager queue{corvane::testsupport::queueServices()};
        auto installed = accounts::install({.cloud = cloud, .secrets = secrets, .prefs = &prefs, .launcher = launcher, .filePicker = picker, .shareSheet = sheet, .downloads = queue, .pinGate = pins});
        accounts::installPersonalData(*installed);
        shell::ShellSlots shellSlots{nullptr};
        // Needs the personal data installed on the line before last: the start-up result is
        // compared below with the same account, sync, authentication and site store that the
        // install returned.
        const app::AccountsStartup started = app::useAccounts(*installed, shellSlots);
        QCOMPARE(started.account.data(), installed->account.get());
        QCOMPARE(started.sync, installed->sync.get());
        QCOMPARE(started.auth, &cloud.auth);
        QCOMPARE(started.siteStore.data(), installed->siteStore.get());
        QCOMPARE(installed->sync->peers().siteStore.data(), installed->siteStore.get());
        QVERIFY(!shellSlots.dialogHost().isEmpty());
        const settings::SettingsNeighbours &n = settings::SettingsNeighbours::current();
        QVERIFY(!n.sensitiveCheck && !n.dataTransfer && !n.screens);
        QVERIFY(installed->gate && installed->dataTransfer);
        settings::NeighbourScreens &screens = accounts::settingsScreens();
        // The move finishes some time after the install returns, so the check polls. Only once the
        // plain copy is gone is the secure store searched for the entry, which shows that it was
        // moved and not just dropped.
        QTRY_VERIFY(!prefs.contains(key));
        QVERIFY(secrets.entries().value(key).contains(QStringLiteral("old.example")));

        // Page openings are counted on the application-wide navigator. The count goes 1 for
        // passwords, 2 for payment cards, and stays at 2 for McpServers, a screen these accounts
        // do not open.
        QSignalSpy pushed(&platform::AppNavigator::instance(), &platform::AppNavigator::pushRequested);
        QCoro::waitFor(screens.open(settings::NeighbourScreens::Screen::SavedPasswords));
        QCOMPARE(pushed.size(), 1);
        QVERIFY(pushed.at(0).at(0).toUrl().toString().endsWith(QStringLiteral("SavedPasswordsPage.qml")));
        QCoro::waitFor(screens.open(settings::NeighbourScreens::Screen::PaymentMethods));
        QCOMPARE(pushed.size(), 2);
        QVERIFY(pushed.at(1).at(0).toUrl().toString().endsWith(QStringLiteral("PaymentMethodsPage.qml")));
        QCOMPARE(&accounts::accountScreens(*installed).paymentMethods, installed->paymentMethods.get());
        QCoro::waitFor(screens.open(settings::NeighbourScreens::Screen::McpServers));
        QCOMPARE(pushed.size(), 2);

        installed.reset();
        platform::PrefsStore::setInstance(nullptr);
    }

    // The start-up makes the backend holder it offers the screens.
    void backendHolder()
    {
        // The scripts and the download queue are handed to the services by the call below, so they
        // are declared first and outlive them.
        corvane::filtering::UserScriptService scripts{corvane::testsupport::quietHttp()};
        downloads::CentralDownloadManager downloadQueue{corvane::testsupport::queueServices()};
        const app::StartupParts startParts{};
        const auto services = app::makeDefaultBootstrapServices(scripts, downloadQueue, testsupport::quietHttp(), startParts, testsupport::quietDesktop().lifecycle, nullptr);
        // The caller owns the created object, hence the unique_ptr; it is declared after the
        // services and is therefore destroyed before them.
        std::unique_ptr<QObject> backend(services->createBackend());
        QVERIFY(qobject_cast<accounts::BackendService *>(backend.get()));
    }
};

// Runs on a core application without a GUI: the cases need an event loop for their coroutines but
// open no window.
QTEST_GUILESS_MAIN(InstallTest)
#include "installtest.moc"
