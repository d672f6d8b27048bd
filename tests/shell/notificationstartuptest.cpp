#include "desktop/notificationservice.h"
#include "downloads/backgrounddownloadservice.h"
#include "platform/notifier.h"
#include "platform/prefsstore.h"
#include "shell/bootstrapstate.h"
#include "shell/localenotifier.h"
#include "shell/screencalls.h"
#include "uikit/sharedholders.h"
#include "app/startupsteps.h"
#include "downloads/centraldownloadmanager.h"
#include "filtering/userscriptservice.h"
#include "support/fakedesktop.h"
#include "support/notificationscreens.h"
#include "support/quiethttp.h"
#include "support/queueservices.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace corvane;
using namespace corvane::shell;
using namespace corvane::uikit;
using namespace Qt::StringLiterals;

// Start-up hands the screens the app's notification service once it has started, and the download
// notices' taps then reach its routing.
class NotificationStartupTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void startupOffersTheServiceOnlyOnceItStarted();
};

void NotificationStartupTest::startupOffersTheServiceOnlyOnceItStarted()
{
    platform::PrefsStore prefs;
    platform::PrefsStore::setInstance(&prefs);
    prefs.setBool(u"corvane_first_launch_v1"_s, false);
    prefs.setString(u"languageCode"_s, u"fr"_s);
    platform::FakeNotifier notifier;
    auto &service = desktop::NotificationService::instance();
    QStringList opened;
    service.setScreens(corvane::testsupport::recordingNotificationScreens(opened));
    corvane::filtering::UserScriptService scripts{corvane::testsupport::quietHttp()};
    // The program's download notices, over the notifier the taps come from.
    downloads::BackgroundDownloadService notices{notifier};
    downloads::CentralDownloadManager::Services queueServices = corvane::testsupport::queueServices();
    queueServices.notices = &notices;
    downloads::CentralDownloadManager downloadQueue{queueServices};
    const app::StartupParts startParts{};
    const auto services = app::makeDefaultBootstrapServices(scripts, downloadQueue, testsupport::quietHttp(), startParts, testsupport::quietDesktop().lifecycle, nullptr);

    // The service's own start fails first: the screens get none. (The service is the process's
    // one instance, so the failing start comes before the one that succeeds.)
    service.setPlugin({nullptr, [] { return platform::Status(platform::Error{platform::Error::Code::Unavailable, u"no plug-in"_s}); }});
    {
        BootstrapState state(prefs, {}, *services);
        QSignalSpy finished(&state, &BootstrapState::backgroundStartFinished);
        state.start();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(state.notifications(), nullptr);
        QVERIFY(!service.isInitialized());
    }

    service.setPlugin({});
    BootstrapState state(prefs, {}, *services);
    QSignalSpy finished(&state, &BootstrapState::backgroundStartFinished);
    state.start();
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(state.notifications(), &service);
    QVERIFY(service.isInitialized());
    QCOMPARE(service.language(), u"fr"_s);
    QCOMPARE(prefs.getString(u"notification_language"_s), u"fr"_s);
    QCOMPARE(downloadQueue.notices().language(), u"fr"_s);

    // A tapped download notice opens the downloads screen, once.
    emit notifier.activated(u"{\"target\":\"downloads\",\"source\":\"download_complete\",\"title\":\"a.mp4\"}"_s);
    QCOMPARE(opened, QStringList{u"downloads"_s});

    // The language picker's call, as the composition root sets it, reaches the started service.
    setScreenCalls(app::screenCalls(downloadQueue.notices()));
    QCoro::waitFor(setNotificationLanguage(u"ja"_s));
    QCOMPARE(service.language(), u"ja"_s);
    setDownloadNoticeLanguage(u"ja"_s);
    QCOMPARE(downloadQueue.notices().language(), u"ja"_s);
    setScreenCalls({});
}

QTEST_MAIN(NotificationStartupTest)
#include "notificationstartuptest.moc"
