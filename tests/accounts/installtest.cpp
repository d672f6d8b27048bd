#include "accounts/install.h"
#include "browser/browsinglibrary.h"
#include "navigation/navigationprefs.h"
#include "platform/httpclient.h"
#include "platform/launcher.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "settings/browserprefs.h"

#include <QStandardPaths>
#include <QTest>

#include <QCoroTask>

using namespace corvane;

// The subsystem as the composition root installs it.
class InstallTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // After "Delete all data" nothing that kept preferences in memory writes them back.
    void deletedDataIsReadAgain()
    {
        platform::PrefsStore prefs;
        platform::PrefsStore::setInstance(&prefs);
        platform::HttpClient http;
        platform::FakeSecureStore secrets;
        platform::FakeLauncher launcher;
        browser::BrowsingLibrary library(prefs);
        auto installed = accounts::install({.http = &http, .secrets = &secrets, .prefs = &prefs, .library = &library,
                                            .launcher = &launcher});
        QCOMPARE(&accounts::BrowserAccountService::instance(), installed->account.get());
        QCOMPARE(platform::CloudAuth::instance(), installed->auth.get());

        settings::BrowserPrefs &browserPrefs = settings::BrowserPrefs::instance();
        browserPrefs.initialize();
        QVERIFY(browserPrefs.set(settings::BrowserPrefs::Setting::HttpsOnly, true));
        navigation::NavigationPrefs::instance().setBottomNav(true);
        QCoro::waitFor(installed->siteStore->addCategory(QStringLiteral("Mine")));
        library.addBookmark(QStringLiteral("https://kept.test/"), QStringLiteral("K"), false);

        QCoro::waitFor(installed->account->deleteAllData());
        QVERIFY(!browserPrefs.httpsOnly());
        QVERIFY(!navigation::NavigationPrefs::instance().bottomNavEnabled());
        QVERIFY(installed->siteStore->isEmpty());
        QVERIFY(library.bookmarks().isEmpty());
        // The next save writes what is set from then on, not the deleted record.
        QVERIFY(browserPrefs.set(settings::BrowserPrefs::Setting::DoNotTrack, false));
        settings::BrowserPrefs reread(&prefs);
        reread.initialize();
        QVERIFY(!reread.httpsOnly());

        installed.reset();
        QVERIFY(!platform::CloudAuth::instance());
        platform::PrefsStore::setInstance(nullptr);
    }
};

QTEST_GUILESS_MAIN(InstallTest)
#include "installtest.moc"
