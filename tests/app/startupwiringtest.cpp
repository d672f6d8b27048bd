/*
 * Builds the program's start-up steps and the composition root's tables over fake, quiet or
 * loopback parts, then checks that a call reaches the very part that was handed in. A typical test
 * makes the stores and services first, the steps or table last, runs one step and looks at the
 * handed part for the effect. Restarts are played by two sets of objects over one preferences file
 * or secure store, the first set destroyed before the second is made. Several parts are
 * process-wide (the preferences instance, service hosts, the app navigator, the notification and
 * assistant services), so tests that point them at locals also put them back.
 */
#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "extensions/extensionthemeservice.h"
#include "browser/browsinglibrary.h"
#include "accounts/browsersyncservice.h"
#include "accounts/install.h"
#include "accounts/sitestoreservice.h"
#include "app/desktopwiring.h"
#include "app/neighbours.h"
#include "app/startupsteps.h"
#include "shell/shellslots.h"
#include "library/playhistoryservice.h"
#include "browser/browsinglibrary.h"
#include "assistant/osselassistantservice.h"
#include "browser/lockedprivatetabs.h"
#include "browser/platformbrowserpagestate.h"
#include "assistant/osselintentdispatcher.h"
#include "assistant/osselvoiceservice.h"
#include "channels/channelnames.h"
#include "channels/methodchannel.h"
#include "chrome/chromeflags.h"
#include "desktop/install.h"
#include "desktop/notificationservice.h"
#include "desktop/pagesaver.h"
#include "desktop/widgetrouterservice.h"
#include "downloadsui/downloadsrouter.h"
#include "downloadsui/linkstorageservice.h"
#include "downloadsui/onlinevideoplaylistservice.h"
#include "extensionfixture.h"
#include "filtering/adfilterservice.h"
#include "filtering/adrequestfilter.h"
#include "filtering/userscriptservice.h"
#include "filtering/userscriptviews.h"
#include "i18n/mediastrings.h"
#include "library/install.h"
#include "library/trackartworkstate.h"
#include "navigation/shortcutservice.h"
#include "navigation/faviconservice.h"
#include "navigation/mainnavcontrollerstate.h"
#include "navigation/searchsuggestions.h"
#include "platform/appnavigator.h"
#include "platform/camerapermission.h"
#include "platform/clock.h"
#include "platform/httpclient.h"
#include "platform/notifier.h"
#include "platform/install.h"
#include "platform/launcher.h"
#include "platform/messagebarhost.h"
#include "platform/servicehosts.h"
#include "platform/prefsstore.h"
#include "platform/jsonfileprefsstore.h"
#include "library/mediasyncservice.h"
#include "settings/browserprefs.h"
#include "platform/paths.h"
#include "platform/pingate.h"
#include "platform/securestore.h"
#include "platform/sharesheet.h"
#include "shell/applockgate.h"
#include "shell/screencalls.h"
#include "host/hostwindow.h"
#include "storage/gallerymodel.h"
#include "storage/storageservice.h"
#include "webview/browsersettingsservice.h"
#include "webview/focusedediting.h"
#include "webview/fakewebviewcontroller.h"
#include "storage/keptprivatetabs.h"
#include "audio/audioartworkservice.h"
#include "audio/audioservices.h"
#include "audio/audiourlservice.h"
#include "audio/videositeclient.h"
#include "support/quietshare.h"
#include "support/mpvplayers.h"
#include "support/pathffmpeg.h"
#include "support/programsiteicons.h"
#include "support/quiethttp.h"
#include "support/fakedesktop.h"
#include "support/awaittask.h"
#include "support/loopbackcloud.h"
#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"
#include "support/heldreads.h"
#include "support/notificationscreens.h"
#include "support/videoplaylistsofatest.h"
#include "support/homescreens.h"
#include "support/quietviews.h"
#include "support/queueservices.h"
#include "support/downloadsrouting.h"
#include "support/quiethostbridge.h"

#include <QJsonArray>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QJsonDocument>
#include <QFile>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane;
using namespace Qt::StringLiterals;
using testsupport::awaitTask;

// What the production start-up steps and the composition root's tables call: the assistant's own
// services, its voice input, and the audio library's media sync, each the real one.
class StartupWiringTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once before the first test. In test mode QStandardPaths answers with
    // separate test locations, so code that asks it for a folder does not get the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void libraryTilesShareTheBrowsersSiteIcons();
    void libraryViewsSearchTheLinkServiceTheyAreGiven();
    void linksResolveThroughTheServiceTheyAreGiven();
    void assistantStepsReachTheAssistant();
    void voiceSearchIsTheAssistantsVoiceInput();
    void qrScannerAsksTheCameraPermissionItIsGiven();
    void homeSearchKnowsAPrivateTab();
    void cloudSyncRunsTheMediaSync();
    void siteStoreSyncAfterTheAccountsPartIsGoneDoesNothing();
    void startUpReadsTheSessionIntoTheAccountsAuthentication();
    void favouriteRemovedOfflineStaysRemovedAfterARestartAndThePull();
    void libraryChangeMadeAsTheProgramQuitsIsThereAfterARestart();
    void switchLeavesTheNextAccountsCloudWithoutThePreviousOnesUnsyncedRecords();
    void oneDocumentStoreCarriesEverySyncAfterARestart();
    void launcherLinksOpenTheirScreens_data();
    void launcherLinksOpenTheirScreens();
    void appLockFollowsTheStoredSwitch();
    void startupRestoresTheQueueItIsGiven();
    void downloadToastShowsWhereTheDownloadNoticesDo();
    void savedPageGoesIntoTheStorageItIsGiven();
    void settingsAndLockedFolderTablesReachTheirOwners();
    void browserPagesAddToTheOnlineVideoPlaylists();
    void viewsPickFilesInTheProgramsPicker();
    void sharesGoIntoTheSheetTheyAreGiven_data();
    void sharesGoIntoTheSheetTheyAreGiven();
    void viewsShareInTheProgramsSheet();
    void viewsFetchThroughTheProgramsClient();
    void sheetsKeepTheClientTheyWereMadeWith();
};

// Runs the three assistant steps and reads the result from the assistant's process-wide services.
// Those services outlive a test, so this one relies on no earlier test having turned the assistant
// on, unmuted or muted its voice, or set a dispatcher.
void StartupWiringTest::assistantStepsReachTheAssistant()
{
    // Handed to the two apply steps by argument and not made the process-wide instance. Both
    // values are true because the services are checked to be false first: a step that did nothing
    // would leave them false and fail below.
    platform::PrefsStore prefs;
    prefs.setBool(u"ossel_enabled_v1"_s, true);
    prefs.setBool(u"ossel_voice_muted_v1"_s, true);
    QVERIFY(!assistant::OsselAssistantService::instance().enabled());
    QVERIFY(!assistant::OsselVoiceService::instance().muted());
    QVERIFY(!assistant::OsselAssistantService::instance().dispatcher());

    // The parts are locals and the steps object is declared after them. Locals are destroyed in
    // reverse order, so the steps go before anything they were built from; a new part belongs
    // above the steps as well.
    extensions::ExtensionThemeService extensionThemes;

    audio::AudioArtworkService catalogue{testsupport::quietHttp()};
    audio::AudioUrlService links;
    library::PlayHistoryService history(platform::PrefsStore::instance(), [] {});
    filtering::UserScriptService scripts{testsupport::quietHttp()};
    downloads::CentralDownloadManager downloadQueue{corvane::testsupport::queueServices()};
    const app::StartupParts startParts{};
    // The older browser switches of the program, in a store of their own here.
    platform::PrefsStore olderSwitches;
    // Made over its own store rather than the process-wide one. That difference is what lets the
    // end of the test tell which switches the spoken command changed.
    webview::BrowserSettingsService browserSettings(olderSwitches);
    app::DefaultStartupSteps steps{extensionThemes, catalogue, links, scripts, history, downloadQueue, browserSettings, testsupport::quietHttp(), testsupport::pathFfmpeg(), startParts, testsupport::quietDesktop().lifecycle, testsupport::mpvPlayers()};
    steps.applyAssistantPrefs(prefs);
    steps.applyVoicePrefs(prefs);
    steps.installIntentDispatcher();
    QVERIFY(assistant::OsselAssistantService::instance().enabled());
    QVERIFY(assistant::OsselVoiceService::instance().muted());
    // dynamic_cast gives null both when no dispatcher is set and when the one set is of another
    // type, so the single check covers both cases.
    QVERIFY(dynamic_cast<assistant::OsselIntentDispatcherImpl *>(assistant::OsselAssistantService::instance().dispatcher()));

    // The spoken fingerprint protection turns on the switches the start-up was handed, and no others.
    std::optional<assistant::OsselIntentResult> said;
    // The coroutine takes what it needs as parameters and captures nothing. The closure is a
    // temporary that ends with this statement, while the coroutine may still be suspended in
    // dispatch; captures would be gone by then. The two references stay good because the
    // dispatcher and said both live past the wait below.
    [](assistant::OsselIntentDispatcher &d, std::optional<assistant::OsselIntentResult> &out) -> QCoro::Task<> {
        // The result is assigned when dispatch has finished, so an empty optional means "still
        // running" and a filled one means "done", whether or not the intent succeeded.
        out = co_await d.dispatch(assistant::OsselIntent::toggleFingerprintProtection, assistant::IntentParams());
    }(*assistant::OsselAssistantService::instance().dispatcher(), said);
    // Spins the event loop until the coroutine has finished, which a plain QVERIFY would not do.
    // Success is checked apart from it on the next line.
    QTRY_VERIFY(said.has_value());
    QVERIFY(said->success);
    // Compared as an optional, so a key that was never written fails here just as a stored false
    // would. The check after it asks the process-wide store for the same key: had the dispatcher
    // looked the switches up there, this one would be missing and that one present.
    QCOMPARE(olderSwitches.getBool(webview::BrowserSettingsService::fingerprintKey), std::optional<bool>(true));
    QVERIFY(!platform::PrefsStore::instance().contains(webview::BrowserSettingsService::fingerprintKey));
    // The dispatcher goes before the switches it was handed.
    assistant::OsselAssistantService::instance().setDispatcher(nullptr);
}

// The start-up restores the kept tasks of the queue the program hands it, not of another one:
// a download stopped in the last run is listed again in that queue.
void StartupWiringTest::startupRestoresTheQueueItIsGiven()
{
    // Stands for the store the last run left behind. It is given to the queue through its services
    // and is not made the process-wide instance, so a start-up that restored from that instance
    // would find nothing.
    platform::PrefsStore records;
    // The id is what the test looks the task up by, before and after the restore. The status text
    // "failed" has to come back as DownloadStatus::Failed and the file name unchanged.
    const QJsonObject record{{u"id"_s, u"kept-1"_s},
                             {u"url"_s, u"http://127.0.0.1:9/kept.mp4"_s},
                             {u"fileName"_s, u"kept.mp4"_s},
                             {u"mediaType"_s, u"video"_s},
                             {u"status"_s, u"failed"_s},
                             {u"errorMessage"_s, u"stopped"_s}};
    // The queue keeps its tasks as the text of a JSON array under its own key. The key is asked of
    // the manager, so the test does not break if it is renamed.
    records.setString(downloads::CentralDownloadManager::recordsKey(),
                      QString::fromUtf8(QJsonDocument(QJsonArray{record}).toJson(QJsonDocument::Compact)));
    // The program's download notices, handed to the queue the start-up is given.
    platform::FakeNotifier notifier;
    downloads::BackgroundDownloadService notices{notifier};
    // Starts from the quiet test services and replaces two of them. Both are handed over as
    // pointers, so records and notices are declared above the queue and outlive it.
    downloads::CentralDownloadManager::Services kept = corvane::testsupport::queueServices();
    kept.records = &records;
    kept.notices = &notices;
    downloads::CentralDownloadManager queue{kept};
    // A spy records only what is emitted after it is made, so it has to exist before the start-up
    // step runs. It also shows that the restore happens once and not twice.
    QSignalSpy restored(&queue, &downloads::CentralDownloadManager::restored);
    // Constructing the queue does not read the stored tasks. Without this check the later lookup
    // could pass although the start-up step had done nothing.
    QVERIFY(!queue.taskById(u"kept-1"_s));

    extensions::ExtensionThemeService extensionThemes;
    audio::AudioArtworkService catalogue{testsupport::quietHttp()};
    audio::AudioUrlService links;
    library::PlayHistoryService history(records, [] {});
    filtering::UserScriptService scripts{testsupport::quietHttp()};
    const app::StartupParts startParts{};
    webview::BrowserSettingsService browserSettings(platform::PrefsStore::instance());
    app::DefaultStartupSteps steps{extensionThemes, catalogue, links, scripts, history, queue, browserSettings, testsupport::quietHttp(), testsupport::pathFfmpeg(), startParts, testsupport::quietDesktop().lifecycle, testsupport::mpvPlayers()};
    // The steps are given the queue and no word of the records inside it. The kept task can turn
    // up in this queue only if the step asks this queue to restore.
    awaitTask(steps.bootstrapServices().initBackgroundDownloads());

    QCOMPARE(restored.size(), 1);
    const auto task = queue.taskById(u"kept-1"_s);
    QVERIFY(task);
    QCOMPARE(task->fileName, u"kept.mp4"_s);
    QCOMPARE(task->status, downloads::DownloadStatus::Failed);

    // The app's language reaches those notices, and the language picker's call does too.
    awaitTask(steps.bootstrapServices().setNotificationLanguage(nullptr, u"fr"_s));
    QCOMPARE(notices.language(), u"fr"_s);
    // Installs the table through which the shell's language call finds the download notices. The
    // table is process-wide and made over a local object, so it is emptied again two lines on; the
    // language set in between stays in notices and is read from there.
    shell::setScreenCalls(app::screenCalls(notices));
    shell::setDownloadNoticeLanguage(u"ja"_s);
    shell::setScreenCalls({});
    QCOMPARE(notices.language(), u"ja"_s);
}

// The start-up brings up the app's notification service over the notifier of the download notices
// the program made (main.cpp makes them over the platform's own): the download-complete toast of a
// saved file shows there, and a tap on it opens the downloads screen.
void StartupWiringTest::downloadToastShowsWhereTheDownloadNoticesDo()
{
    // Declared above the guard, so it is destroyed after the guard has run and the process-wide
    // pointer does not outlast the store.
    platform::PrefsStore prefs;
    platform::PrefsStore::setInstance(&prefs);
    auto &service = desktop::NotificationService::instance();
    // The notification service is one for the whole process and would carry this test's plugin and
    // screens into the next test. A scope guard also runs when a failed check returns from the
    // function early.
    const auto restore = qScopeGuard([&service] {
        service.setPlugin({});
        service.setScreens({});
        platform::PrefsStore::setInstance(nullptr);
    });
    platform::FakeNotifier notifier;
    downloads::BackgroundDownloadService notices{notifier};
    downloads::CentralDownloadManager::Services handed = corvane::testsupport::queueServices();
    // The one path from the notifier to the steps: notices is made over the notifier, the queue
    // gets notices, and the steps get the queue. Nothing in this test hands the notifier to the
    // notification service directly.
    handed.notices = &notices;
    downloads::CentralDownloadManager queue{handed};
    extensions::ExtensionThemeService extensionThemes;
    audio::AudioArtworkService catalogue{testsupport::quietHttp()};
    audio::AudioUrlService links;
    library::PlayHistoryService history(prefs, [] {});
    filtering::UserScriptService scripts{testsupport::quietHttp()};
    const app::StartupParts startParts{};
    webview::BrowserSettingsService browserSettings(prefs);
    app::DefaultStartupSteps steps{extensionThemes, catalogue, links, scripts, history, queue, browserSettings, testsupport::quietHttp(), testsupport::pathFfmpeg(), startParts, testsupport::quietDesktop().lifecycle, testsupport::mpvPlayers()};
    QCOMPARE(steps.bootstrapServices().notificationService(), &service);

    // The returned value says that the toast was accepted; the notifier's list says where it went.
    // Both are needed, since a service over another notifier could report success and leave this
    // list empty.
    QVERIFY(awaitTask(service.showDownloadComplete(u"clip.mp4"_s)));
    QCOMPARE(notifier.shown.size(), 1);
    QCOMPARE(notifier.shown.first().title, u"Download complete"_s);
    QCOMPARE(notifier.shown.first().body, u"clip.mp4"_s);

    // The real screens are replaced by a recorder before the tap, so the tap adds a name to this
    // list instead of opening a window.
    QStringList opened;
    service.setScreens(corvane::testsupport::recordingNotificationScreens(opened));
    // Plays the tap by sending back the payload the notifier was given with the toast. The payload
    // is not written out here, so the test follows it from the service to the notifier and back
    // whatever its form.
    emit notifier.activated(notifier.shown.first().payload);
    QCOMPARE(opened, QStringList{u"downloads"_s});
}

// The desktop wiring saves a browser page into the saved files the program hands it: the copy is
// listed by that storage, and whoever follows it hears of the file.
void StartupWiringTest::savedPageGoesIntoTheStorageItIsGiven()
{
    platform::Paths paths(testsupport::makeScratchDir(u"savedpage"_s));
    platform::Paths::setInstance(&paths); // the page's temporary copy is made under its folders
    const auto restore = qScopeGuard([] { platform::Paths::setInstance(nullptr); });
    platform::PrefsStore prefs;
    storage::StorageService files(paths, prefs);
    // The storage is brought up before the spy is attached, so the single fileSaved counted at the
    // end belongs to the page that is saved and not to anything the start does.
    awaitTask(files.initialize());
    QSignalSpy saved(&files, &storage::StorageService::fileSaved);
    downloads::CentralDownloadManager queue{corvane::testsupport::queueServices()};
    // A registry of the test's own for this window, so its handlers do not mix with those of the
    // process-wide registry that other tests use.
    channels::ChannelRegistry channels;
    host::HostWindow window(channels);
    platform::FakeLauncher launcher;
    platform::UnavailableShareSheet shareSheet;
    downloadsui::DownloadsRouter router(files, launcher, shareSheet);
    desktop::DesktopCommands commands;
    shell::ShellSlots shellSlots{nullptr};
    navigation::ShortcutService shortcuts(&prefs);
    webview::FocusedEditing editing;
    // files is the one storage passed in here, and commands is what the test saves through
    // afterwards. If the wiring saved anywhere else, neither the listing nor the signal of files
    // would show the page.
    installDesktop(window, queue, router, files, commands, shellSlots, shortcuts, editing);

    webview::FakeWebViewController view(u"tab-1"_s);
    view.setTitle(u"Notes"_s);
    // Takes the browser engine's part in saving: it writes a small page to the path it is asked
    // for. An empty string means the page was written, any other text is the error, so a failure
    // to open or write is reported and not passed over.
    view.savePageAnswer = [](const QString &path, webview::IWebViewController::SavePageFormat) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("<html>notes</html>") < 0)
            return u"not written"_s;
        return QString();
    };
    const platform::Result<QString> kept = awaitTask(commands.pageSaver.save(&view, u"html_only"_s));
    // The message tests kept once more before it reads error(), because there is no error to read
    // when the save went well.
    QVERIFY2(kept, qPrintable(kept ? QString() : kept.error().message));
    // The slash keeps a neighbouring folder from matching. With a product folder /x/Files, the
    // path /x/Files2/a.html begins with "/x/Files" but not with "/x/Files/".
    QVERIFY2(kept.value().startsWith(paths.productDir() + u'/'), qPrintable(kept.value()));
    QVERIFY(files.downloadedFiles().contains(kept.value()));
    // One file, one signal, and its first argument is the same path that save returned. The page's
    // temporary copy must therefore not be announced as a saved file.
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.first().first().toString(), kept.value());
}

// The lock gate's switch is the browser preference appLockEnabled: read when the preferences are
// loaded and followed while the program runs.
void StartupWiringTest::appLockFollowsTheStoredSwitch()
{
    platform::PrefsStore prefs;
    platform::PrefsStore::setInstance(&prefs);
    shell::AppLockSetting setting;
    // Puts the test's switch into the process-wide lock services and keeps the pointer that was
    // there, so that the test can put it back at its end.
    shell::AppLockSetting *const before = std::exchange(shell::AppLockServices::current().setting, &setting);
    settings::BrowserPrefs &browser = settings::BrowserPrefs::instance();
    extensions::ExtensionThemeService extensionThemes;
    audio::AudioArtworkService catalogue{testsupport::quietHttp()};
    audio::AudioUrlService links;
    library::PlayHistoryService history(platform::PrefsStore::instance(), [] {});
    filtering::UserScriptService scripts{testsupport::quietHttp()};
    downloads::CentralDownloadManager downloadQueue{corvane::testsupport::queueServices()};
    const app::StartupParts startParts{};
    webview::BrowserSettingsService browserSettings(platform::PrefsStore::instance());
    app::DefaultStartupSteps steps{extensionThemes, catalogue, links, scripts, history, downloadQueue, browserSettings, testsupport::quietHttp(), testsupport::pathFfmpeg(), startParts, testsupport::quietDesktop().lifecycle, testsupport::mpvPlayers()};
    awaitTask(steps.initBrowserPrefs());
    // Compares the two with each other instead of with a fixed value: whatever the preference
    // holds after loading, the lock's switch has to agree with it.
    QCOMPARE(setting.enabled(), browser.appLockEnabled());
    // No event loop runs between a change and its check, so the switch has to follow within the
    // call. Turning it on and then off shows that both directions are followed, and leaves the
    // preference off.
    browser.setAppLockEnabled(true);
    QVERIFY(setting.enabled());
    browser.setAppLockEnabled(false);
    QVERIFY(!setting.enabled());
    shell::AppLockServices::current().setting = before;
    platform::PrefsStore::setInstance(nullptr);
}

// The start screen's search asks the browser page's private flag before it sends what is typed.
void StartupWiringTest::homeSearchKnowsAPrivateTab()
{
    platform::PrefsStore prefs;
    browser::BrowsingLibrary library(prefs);
    downloads::CentralDownloadManager queue{corvane::testsupport::queueServices()};
    const navigation::MainNavNeighbours n = app::mainNavNeighbours(library, corvane::testsupport::quietHomeScreens(), queue, testsupport::quietDesktop().shareSheet, testsupport::quietHostBridge(), testsupport::quietShare());
    // Checks that the composition root filled in this entry before the test calls it.
    QVERIFY(n.privateTabActive.function());
    // The flag changes after the table was made, and the table's answer changes with it. The entry
    // therefore has to read the flag at each call; a value copied when the table was built would
    // fail one of the two checks. The last change leaves the flag off for the tests that follow.
    chrome::ChromeFlags::instance().setPrivateTabActive(true);
    QVERIFY(n.privateTabActive());
    chrome::ChromeFlags::instance().setPrivateTabActive(false);
    QVERIFY(!n.privateTabActive());
}

// Starts a voice search from the chrome's table and follows it to the host's speech channel and
// back. The answer comes through a callback, so the test collects what is heard in a list and
// waits for it.
void StartupWiringTest::voiceSearchIsTheAssistantsVoiceInput()
{
    // The host's speech channel hears one request.
    int recordings = 0;
    // Takes the host's place on the process-wide registry. Only startSpeechRecognition is
    // answered; any other method gets notImplemented, so a call under a wrong name brings no text
    // and the wait below runs out.
    channels::ChannelRegistry::instance().setHandler(
        QString(channels::kSpeechChannel), [&recordings](const channels::MethodCall &call, const channels::Responder &responder) {
            if (call.method != u"startSpeechRecognition"_s)
                return responder.notImplemented();
            ++recordings;
            // The blanks at both ends are there on purpose: the channel answers "  corvane news "
            // and the search must receive "corvane news", so the text has to be trimmed on its
            // way.
            responder.success(u"  corvane news "_s);
        });
    QStringList heard;
    platform::DesktopCameraPermission camera{testsupport::quietDesktop().launcher};
    desktop::DesktopCommands commands;
    app::chromeNeighbours(camera, testsupport::quietDesktop().shareSheet, testsupport::quietDesktop().http, commands, testsupport::quietShare()).voiceSearch([&heard](const QString &text) { heard.append(text); });
    // Compares the whole list, so a second delivery of the same text would fail as well as none.
    // The count of recordings then shows that one search opened the microphone channel once.
    QTRY_COMPARE(heard, QStringList{u"corvane news"_s});
    QCOMPARE(recordings, 1);
    // The handler holds a reference to the local counter, so it is taken off the registry before
    // the function ends.
    channels::ChannelRegistry::instance().setHandler(QString(channels::kSpeechChannel), {});
}

// The chrome's QR scanner asks the camera permission the composition root hands it, and opens that
// one's settings from the blocked message.
void StartupWiringTest::qrScannerAsksTheCameraPermissionItIsGiven()
{
    platform::FakeLauncher launcher;
    platform::FakeCameraPermission camera{launcher};
    desktop::DesktopCommands commands;
    // The pair of answers leads to the blocked message: the permission is not granted yet, so the
    // scanner asks, and the answer to that one request says that asking again is of no use.
    camera.statusAnswer = platform::CameraPermission::Status::Denied;
    camera.requestAnswer = platform::CameraPermission::Status::PermanentlyDenied;
    platform::MessageBarHost &messages = platform::MessageBarHost::instance();
    // The message bar is one for the whole process; without this a message still showing would be
    // there when the next test looks at it.
    const auto restore = qScopeGuard([&messages] { messages.dismiss(); });
    app::chromeNeighbours(camera, testsupport::quietDesktop().shareSheet, testsupport::quietDesktop().http, commands, testsupport::quietShare()).scanQr(nullptr, &messages);
    QCOMPARE(camera.requests, 1);
    QVERIFY(messages.shown());
    QSignalSpy opened(&messages, &platform::MessageBarHost::actionTriggered);
    // Presses the message's button. The fake camera permission was made over this test's launcher,
    // so the settings it opens are counted there, which shows that the scanner used the permission
    // it was handed.
    messages.triggerAction();
    QCOMPARE(opened.count(), 1);
    QCOMPARE(launcher.cameraSettingsOpened, 1);
}

// Composes the account sync over an installed library and a loopback cloud, then runs one pull and
// one push through the sync's peers. The effects are read at both ends: in the library and the
// playlists after the pull, on the server after the push.
void StartupWiringTest::cloudSyncRunsTheMediaSync()
{
    testsupport::LoopbackCloud cloud;
    QVERIFY(cloud.start());
    platform::PrefsStore prefs;
    platform::PrefsStore::setInstance(&prefs);
    testsupport::VideoPlaylistsOfATest playlists;
    // The library and the sync made later share the same cloud clients, so the user who signs in
    // below is the one whose documents both of them handle.
    const auto installed = library::install(prefs, playlists.sync(), {.auth = cloud.auth.get(), .docs = cloud.docs.get(), .policy = &cloud.policy});
    const QString uid = cloud.signInWithProvider();
    QVERIFY(!uid.isEmpty());
    // Written straight to the server, as if another device had put it there. It has to come after
    // the sign-in because the user's id is part of the document's path.
    cloud.server.putDocument(u"userLibrary/"_s + uid,
                             {{u"favourites"_s, QJsonArray{QJsonObject{{u"kind"_s, u"youtube"_s}, {u"ref"_s, u"v2"_s}}}}});
    const QJsonArray remotePlaylists{QJsonObject{{u"id"_s, u"p1"_s}, {u"name"_s, u"Cats"_s}}};
    cloud.server.putDocument(u"userVideoPlaylists/"_s + uid, {{u"playlists"_s, remotePlaylists}});

    extensions::ExtensionThemeService extensionThemes;

    audio::AudioArtworkService catalogue{testsupport::quietHttp()};
    audio::AudioUrlService links;
    library::PlayHistoryService history(platform::PrefsStore::instance(), [] {});
    filtering::UserScriptService scripts{testsupport::quietHttp()};
    downloads::CentralDownloadManager downloadQueue{corvane::testsupport::queueServices()};
    const app::StartupParts startParts{};
    webview::BrowserSettingsService browserSettings(platform::PrefsStore::instance());
    app::DefaultStartupSteps steps{extensionThemes, catalogue, links, scripts, history, downloadQueue, browserSettings, testsupport::quietHttp(), testsupport::pathFfmpeg(), startParts, testsupport::quietDesktop().lifecycle, testsupport::mpvPlayers()};
    awaitTask(steps.initCloudApp());
    downloadsui::LinkStorageService savedLinks(cloud.docs.get());
    // The peers are given the installed library's own sync. This is the join under test: the
    // account service has no other way to the library here.
    accounts::BrowserSyncService sync(cloud.docs.get(), app::cloudSyncPeers(scripts, installed->sync, savedLinks));
    // The account service's full sync pulls the user's documents into the library and the playlists.
    QVERIFY(awaitTask(sync.peers().mediaPullAll()));
    QCOMPARE(installed->library.favourites().size(), 1);
    QCOMPARE(*playlists.playlists, remotePlaylists);
    // Its switch's push writes the history document.
    QVERIFY(!cloud.server.document(u"userPlayHistory/"_s + uid));
    // The test has just made sure that no history document exists, so the one found afterwards
    // comes from this push and not from the pull before it.
    awaitTask(sync.peers().mediaPushPlayHistory());
    QVERIFY(cloud.server.document(u"userPlayHistory/"_s + uid));
    platform::PrefsStore::setInstance(nullptr);
}

// The composition makes one cloud authentication and hands it to the accounts; the start-up reads
// the stored session into that same one, so after a restart over the secure store the user signed
// in last time is there again.
void StartupWiringTest::startUpReadsTheSessionIntoTheAccountsAuthentication()
{
    testsupport::FakeCloudServer server;
    QVERIFY(server.listen());
    server.install();
    platform::PrefsStore prefs;
    platform::PrefsStore::setInstance(&prefs);
    const auto restore = qScopeGuard([] {
        platform::PrefsStore::setInstance(nullptr);
        platform::ServiceHosts::instance().clear();
    });
    // The HTTP client and the secure store are declared outside the first run's block and serve
    // both runs. The first run's cloud clients end with the block, so a session can pass to the
    // second only through what was stored.
    platform::HttpClient http;
    platform::FakeSecureStore secrets;
    QString uid;
    {
        platform::CloudClients before(http, secrets, server.config());
        awaitTask(before.auth.initialize());
        // Signs in for real against the loopback server, which leaves a session of the form the
        // authentication itself stores. Only the user's id is carried out of the block, for the
        // comparison at the end.
        const platform::CloudUserResult user =
            awaitTask(before.auth.signInWithCredential({platform::CloudAuth::googleProviderId, u"restart-user"_s, QString()}));
        QVERIFY(user.ok());
        uid = user.value().uid;
    }

    // The next run, composed as src/app composes it.
    platform::CloudClients cloud(http, secrets, server.config());
    platform::FakeLauncher launcher;
    platform::FakeFilePicker picker;
    platform::UnavailableShareSheet sheet;
    platform::PinGate pins(prefs, secrets);
    downloads::CentralDownloadManager downloadQueue{corvane::testsupport::queueServices()};
    const auto accountParts = accounts::install({.cloud = cloud,
                                                 .secrets = secrets,
                                                 .prefs = &prefs,
                                                 .launcher = launcher,
                                                 .filePicker = picker,
                                                 .shareSheet = sheet,
                                                 .downloads = downloadQueue,
                                                 .pinGate = pins});
    shell::ShellSlots shellSlots{nullptr};
    // The steps learn of the accounts through this member alone. The test never initializes the
    // second authentication itself, so finding it initialized later proves that the step went
    // through here.
    const app::StartupParts startParts{.accounts = app::useAccounts(*accountParts, shellSlots)};
    extensions::ExtensionThemeService extensionThemes;
    audio::AudioArtworkService catalogue{testsupport::quietHttp()};
    audio::AudioUrlService links;
    library::PlayHistoryService history(prefs, [] {});
    filtering::UserScriptService scripts{testsupport::quietHttp()};
    webview::BrowserSettingsService browserSettings(prefs);
    app::DefaultStartupSteps steps{extensionThemes, catalogue, links, scripts, history, downloadQueue, browserSettings, testsupport::quietHttp(), testsupport::pathFfmpeg(), startParts, testsupport::quietDesktop().lifecycle, testsupport::mpvPlayers()};
    // Asked before and after the step, which shows that constructing the steps does not yet read
    // the session.
    QVERIFY(!steps.cloudAppInitialized());
    awaitTask(steps.initCloudApp());
    QVERIFY(steps.cloudAppInitialized());
    QVERIFY(cloud.auth.isInitialized());
    // If nobody is signed in, the uid of a default user is compared, so the test fails with two
    // readable values instead of reading an empty optional.
    QCOMPARE(cloud.auth.currentUser().value_or(platform::CloudUser{}).uid, uid);
}

// The site store goes with the accounts part, before the library and the downloads parts: a
// site-store push or pull started after that, or a sync composed again over a store that went,
// leaves the cloud as it was and reaches no store.
void StartupWiringTest::siteStoreSyncAfterTheAccountsPartIsGoneDoesNothing()
{
    testsupport::LoopbackCloud cloud;
    QVERIFY(cloud.start());
    platform::PrefsStore prefs;
    platform::PrefsStore::setInstance(&prefs);
    const auto restore = qScopeGuard([] { platform::PrefsStore::setInstance(nullptr); });
    // Held by pointer so that it can be destroyed in the middle of the test while the sync made
    // over it lives on, which is the order in which the parts go at a quit.
    auto store = std::make_unique<accounts::SiteStoreService>(&prefs, nullptr, &cloud.policy);
    extensions::ExtensionThemeService extensionThemes;
    audio::AudioArtworkService catalogue{testsupport::quietHttp()};
    audio::AudioUrlService links;
    library::PlayHistoryService history(platform::PrefsStore::instance(), [] {});
    filtering::UserScriptService scripts{testsupport::quietHttp()};
    downloads::CentralDownloadManager downloadQueue{corvane::testsupport::queueServices()};
    // No library is installed: the media sync has nothing to copy.
    library::MediaSyncService media({});
    downloadsui::LinkStorageService savedLinks(cloud.docs.get());
    // Makes a sync whose peers name the given site store by plain pointer and do not own it. The
    // same composition serves twice: once for a store that lives during the first push and once
    // for a store that goes before one.
    const auto composed = [&scripts, &media, &savedLinks, &cloud](accounts::SiteStoreService *siteStore) {
        accounts::CloudSyncPeers peers = app::cloudSyncPeers(scripts, media, savedLinks);
        peers.siteStore = siteStore;
        return std::make_unique<accounts::BrowserSyncService>(cloud.docs.get(), std::move(peers));
    };
    const auto sync = composed(store.get());
    const app::StartupParts startParts{.accounts = {.sync = sync.get()}};
    webview::BrowserSettingsService browserSettings(platform::PrefsStore::instance());
    app::DefaultStartupSteps steps{extensionThemes, catalogue, links, scripts, history, downloadQueue, browserSettings, testsupport::quietHttp(), testsupport::pathFfmpeg(), startParts, testsupport::quietDesktop().lifecycle, testsupport::mpvPlayers()};
    awaitTask(steps.initCloudApp());
    const QString uid = cloud.signInWithProvider();
    QVERIFY(!uid.isEmpty());
    const QString path = u"users/%1/siteStore/data"_s.arg(uid);
    // While the store lives its catalogue goes up.
    QVERIFY(awaitTask(sync->pushSiteStore()));
    // Shows that the push does work while the store is there. Without it the later checks, which
    // expect that nothing changes, would also pass for a sync that never pushes.
    QVERIFY(cloud.server.document(path));
    // Taken after the successful push, so any later commit raises the count above this baseline.
    const int commits = cloud.server.requestCount(u"commit"_s);

    store.reset();
    // With the store gone the push still reports success and does not write. The document is then
    // replaced directly on the server so that the pull has something to bring, and the pull must
    // end well with no store to put it in.
    QVERIFY(awaitTask(sync->pushSiteStore()));
    cloud.server.putDocument(path, {{u"categories"_s, QJsonArray{QJsonObject{{u"id"_s, u"c1"_s}, {u"name"_s, u"News"_s}}}}});
    QVERIFY(awaitTask(sync->pullSiteStore()));
    QCOMPARE(cloud.server.requestCount(u"commit"_s), commits);

    // Nor does a sync composed over a store that went before it pushed.
    auto next = std::make_unique<accounts::SiteStoreService>(&prefs, nullptr, &cloud.policy);
    const auto again = composed(next.get());
    // Here the store goes between composing the sync and its first push. The first sync had
    // already pushed once, so this covers a sync that has nothing left from an earlier run to lean
    // on.
    next.reset();
    QVERIFY(awaitTask(again->pushSiteStore()));
    QCOMPARE(cloud.server.requestCount(u"commit"_s), commits);
}

namespace {

// Kept at namespace level because a Qt message handler is a plain function pointer and cannot
// carry state of its own. A test that uses the list empties it first.
QStringList g_syncLines;
QtMessageHandler g_previousHandler = nullptr;

// Collects the media sync's log lines and passes every message on, so the test's own output stays
// complete. The log is how the test learns that a push was refused.
void captureSync(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("[MediaSync]")))
        g_syncLines.append(message);
    // The pointer is null until a test installs this handler and stores the one it replaced.
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

// A favourite and a playlist track added, and the program quits before the worker that writes
// their save out has run: the next start over the same preferences file shows both.
void StartupWiringTest::libraryChangeMadeAsTheProgramQuitsIsThereAfterARestart()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString prefsFile = home.filePath(u"prefs.json"_s);
    QString list;
    {
        // The first run. Its objects are destroyed in reverse order at the closing brace, which is
        // this test's quit: held goes first, then the library, the playlists and last the store.
        // The changes have to get into the file on that way.
        platform::JsonFilePrefsStore prefs(prefsFile);
        QVERIFY(prefs.load());
        testsupport::VideoPlaylistsOfATest playlists;
        const auto installed = library::install(prefs, playlists.sync(), {});
        QVERIFY(awaitTask(installed->library.untilLoaded()));
        // Made before the writes are held back, because the test is about the later changes. The
        // id is needed again after the restart, so it is kept outside the block.
        list = installed->library.createPlaylist(u"Evening"_s).id;
        testsupport::HeldReads held;
        QVERIFY(installed->library.toggleFavourite(audio::LibraryTrack::youtube(u"fav"_s, u"F"_s)));
        installed->library.addToPlaylist(list, audio::LibraryTrack::youtube(u"song"_s, u"S"_s));
        // Waits until a piece of background work has begun, and the next check shows that the
        // favourite has still not reached the store. Together they fix the moment of the quit: the
        // save is under way and not done.
        QTRY_VERIFY(held.started() >= 1);
        QVERIFY(!prefs.getString(library::LibraryService::kFavouritesKey).value_or(QString()).contains(u"fav"_s));
    }
    // A new store that reads the file from disk. It shares no memory with the first, so what it
    // shows was really written.
    platform::JsonFilePrefsStore prefs(prefsFile);
    QVERIFY(prefs.load());
    testsupport::VideoPlaylistsOfATest playlists;
    const auto installed = library::install(prefs, playlists.sync(), {});
    // The library loads in the background; its lists are read only after it has finished.
    QVERIFY(awaitTask(installed->library.untilLoaded()));
    QCOMPARE(installed->library.favourites().size(), 1);
    QCOMPARE(installed->library.favourites().first().ref, u"fav"_s);
    const std::optional<audio::AudioPlaylist> playlist = installed->library.playlistFor(list);
    QVERIFY(playlist);
    // The playlist was saved before the changes and the track was not, so finding the playlist is
    // not enough: it must also hold the one track.
    QCOMPARE(playlist->tracks.size(), 1);
    QCOMPARE(playlist->tracks.first().ref, u"song"_s);
}

// A favourite removed while the cloud refuses every write, then the program quits and starts again
// over the same preferences file: the start-up sync pulls a copy that still holds the favourite,
// and it stays removed; the copy then holds its removal for the other devices.
void StartupWiringTest::favouriteRemovedOfflineStaysRemovedAfterARestartAndThePull()
{
    testsupport::LoopbackCloud cloud;
    QVERIFY(cloud.start());
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString prefsFile = home.filePath(u"prefs.json"_s);
    const QString uid = cloud.signInWithProvider();
    QVERIFY(!uid.isEmpty());
    // Builds an entry in the form the cloud copy uses. The same helper writes the copy and looks
    // an entry up in it; contains compares whole objects, so kind and ref must both agree.
    const auto favourite = [](const char *ref) {
        return QJsonObject{{u"kind"_s, u"youtube"_s}, {u"ref"_s, QLatin1String(ref)}};
    };
    cloud.server.putDocument(u"userLibrary/"_s + uid, {{u"favourites"_s, QJsonArray{favourite("gone"), favourite("kept")}}});
    // The list is shared by the whole process, so it is emptied before this test begins to listen.
    g_syncLines.clear();
    g_previousHandler = qInstallMessageHandler(captureSync);
    const auto restoreHandler = qScopeGuard([] { qInstallMessageHandler(g_previousHandler); });
    // The refs are sorted, so the comparisons do not depend on the order in which the pull or the
    // merge lists the favourites.
    const auto favourites = [](const library::Installed &installed) {
        QStringList refs;
        for (const audio::LibraryTrack &track : installed.library.favourites())
            refs.append(track.ref);
        refs.sort();
        return refs;
    };

    {
        platform::JsonFilePrefsStore prefs(prefsFile);
        QVERIFY(prefs.load());
        platform::PrefsStore::setInstance(&prefs);
        testsupport::VideoPlaylistsOfATest playlists;
        const auto installed = library::install(prefs, playlists.sync(), {.auth = cloud.auth.get(), .docs = cloud.docs.get(), .policy = &cloud.policy});
        extensions::ExtensionThemeService extensionThemes;
        audio::AudioArtworkService catalogue{testsupport::quietHttp()};
        audio::AudioUrlService links;
        library::PlayHistoryService history(platform::PrefsStore::instance(), [] {});
        filtering::UserScriptService scripts{testsupport::quietHttp()};
        downloads::CentralDownloadManager downloadQueue{corvane::testsupport::queueServices()};
        const app::StartupParts startParts{};
        webview::BrowserSettingsService browserSettings(platform::PrefsStore::instance());
        app::DefaultStartupSteps steps{extensionThemes, catalogue, links, scripts, history, downloadQueue, browserSettings, testsupport::quietHttp(), testsupport::pathFfmpeg(), startParts, testsupport::quietDesktop().lifecycle, testsupport::mpvPlayers()};
        awaitTask(steps.initCloudApp());
        downloadsui::LinkStorageService savedLinks(cloud.docs.get());
        accounts::BrowserSyncService sync(cloud.docs.get(), app::cloudSyncPeers(scripts, installed->sync, savedLinks));
        QVERIFY(awaitTask(sync.peers().mediaPullAll()));
        // Both favourites have arrived before one is removed. The toggle below would otherwise add
        // "gone" instead of removing it.
        QCOMPARE(favourites(*installed), (QStringList{u"gone"_s, u"kept"_s}));
        // Prepared just before the removal, so the commit that is refused is the one the removal
        // causes.
        cloud.server.failNext(u"commit"_s, 503, u"UNAVAILABLE"_s);
        installed->library.toggleFavourite(audio::LibraryTrack::youtube(u"gone"_s, u"G"_s));
        // Waits for the refusal to be logged, which proves that the push was tried and failed.
        // Closing the run earlier would test a push that never started, which is another case.
        QTRY_COMPARE(g_syncLines.filter(u"[MediaSync] Library push error: UNAVAILABLE"_s).size(), 1);
        QCOMPARE(favourites(*installed), QStringList{u"kept"_s});
        // The removal has to be in the file before the run ends, since the file is all the next
        // run knows of it.
        QVERIFY(prefs.flush());
        platform::PrefsStore::setInstance(nullptr);
    }
    // The cloud copy still lists the removed favourite. This is the condition for the second half:
    // the pull after the restart will bring "gone" back unless the device remembers the removal.
    QVERIFY(cloud.server.document(u"userLibrary/"_s + uid)->value(u"favourites"_s).toArray().contains(favourite("gone")));

    // The next start over the same file.
    platform::JsonFilePrefsStore prefs(prefsFile);
    QVERIFY(prefs.load());
    platform::PrefsStore::setInstance(&prefs);
    const auto restore = qScopeGuard([] { platform::PrefsStore::setInstance(nullptr); });
    testsupport::VideoPlaylistsOfATest playlists;
    const auto installed = library::install(prefs, playlists.sync(), {.auth = cloud.auth.get(), .docs = cloud.docs.get(), .policy = &cloud.policy});
    extensions::ExtensionThemeService extensionThemes;
    audio::AudioArtworkService catalogue{testsupport::quietHttp()};
    audio::AudioUrlService links;
    library::PlayHistoryService history(platform::PrefsStore::instance(), [] {});
    filtering::UserScriptService scripts{testsupport::quietHttp()};
    downloads::CentralDownloadManager downloadQueue{corvane::testsupport::queueServices()};
    const app::StartupParts startParts{};
    webview::BrowserSettingsService browserSettings(platform::PrefsStore::instance());
    app::DefaultStartupSteps steps{extensionThemes, catalogue, links, scripts, history, downloadQueue, browserSettings, testsupport::quietHttp(), testsupport::pathFfmpeg(), startParts, testsupport::quietDesktop().lifecycle, testsupport::mpvPlayers()};
    awaitTask(steps.initCloudApp());
    downloadsui::LinkStorageService savedLinks(cloud.docs.get());
    accounts::BrowserSyncService sync(cloud.docs.get(), app::cloudSyncPeers(scripts, installed->sync, savedLinks));
    QVERIFY(awaitTask(sync.peers().mediaPullAll()));
    // The pull brought "gone" and "kept", the file held "kept" and the removal, and the merged
    // list is "kept" alone. A merge that simply joined the two lists would show both.
    QCOMPARE(favourites(*installed), QStringList{u"kept"_s});
    // Pushed by hand and awaited, so the document read next is the one this push left.
    QVERIFY(awaitTask(installed->sync.pushLibrary()));
    const QJsonObject copy = *cloud.server.document(u"userLibrary/"_s + uid);
    QVERIFY(!copy.value(u"favourites"_s).toArray().contains(favourite("gone")));
    // Removals are stored under a name made of the record's kind and the track's own id. The id is
    // asked of the same kind of track, not spelt out, and does not depend on the title.
    const QString record = u"favourite:"_s + audio::LibraryTrack::youtube(u"gone"_s, u"G"_s).id();
    const QJsonObject removal = copy.value(u"deleted"_s).toObject().value(record).toObject();
    // If any level of the document is missing, the chain of lookups gives an empty object and an
    // undefined value, which differs from true, so the check fails cleanly.
    QCOMPARE(removal.value(u"removed"_s), QJsonValue(true));
}

namespace {

// What the account service runs when an account signs in (its first sync), through the peers the
// program hands the sync: the user scripts' account, the saved links, then every pull and push.
void firstSyncOf(accounts::BrowserSyncService &sync, const QString &uid)
{
    accounts::CloudSyncPeers &peers = sync.peers();
    peers.setExtensionSyncUid(uid);
    awaitTask(peers.syncSavedLinks(uid));
    // Pull before push: what the account's copy already holds is taken in first, and the push then
    // sends the merged state. Each task is awaited before the next begins, so the caller may look
    // at the server as soon as this returns.
    awaitTask(sync.pullAll());
    awaitTask(sync.pushAll());
}

// Lists the names of the scripts in one user's cloud copy by walking all the server's documents. A
// user without any gives an empty list.
QStringList scriptDocuments(const testsupport::FakeCloudServer &server, const QString &uid)
{
    QStringList names;
    for (const QString &path : server.documentPaths()) {
        // The slash and the folder name after the id keep users apart: for the id "a" the prefix
        // is "users/a/extensions/", which a document of the user "ab" does not begin with.
        if (path.startsWith(u"users/%1/extensions/"_s.arg(uid)))
            names.append(server.document(path)->value(u"name"_s).toString());
    }
    return names;
}

// Reads the saved links of one user's document. A missing document counts as one without links, so
// a test may compare with an empty list whether or not the user has ever pushed.
QStringList linkUrls(const testsupport::FakeCloudServer &server, const QString &uid)
{
    QStringList urls;
    const std::optional<QJsonObject> doc = server.document(u"userLinks/"_s + uid);
    for (const QJsonValue &link : doc.value_or(QJsonObject()).value(u"links"_s).toArray())
        urls.append(link.toObject().value(u"url"_s).toString());
    return urls;
}

// The names of the scripts the store shows now, without the built-in ones. Leaving those out lets
// a test expect an empty list for an account that has installed nothing.
QStringList userScriptNames(const filtering::UserScriptService &store)
{
    QStringList names;
    for (const filtering::UserScript &entry : store.scripts()) {
        if (entry.sourceType != u"builtin"_s)
            names.append(entry.name);
    }
    return names;
}

} // namespace

// Alice saves a link and installs a user script while her cloud copy cannot be written; she signs
// out and bob signs in on the same device: the sync the program runs for him sends neither to his
// copy, and neither is shown to him (set aside, kept on the device); when alice signs in again both
// come back and reach her copy.
void StartupWiringTest::switchLeavesTheNextAccountsCloudWithoutThePreviousOnesUnsyncedRecords()
{
    filteringtest::ExtensionFixture scripts;
    testsupport::LoopbackCloud cloud;
    QVERIFY(cloud.start());
    scripts.useCloud(cloud.docs.get());
    extensions::ExtensionThemeService extensionThemes;
    audio::AudioArtworkService catalogue{testsupport::quietHttp()};
    audio::AudioUrlService links;
    library::PlayHistoryService history(platform::PrefsStore::instance(), [] {});
    downloads::CentralDownloadManager downloadQueue{corvane::testsupport::queueServices()};
    const app::StartupParts startParts{};
    webview::BrowserSettingsService browserSettings(platform::PrefsStore::instance());
    app::DefaultStartupSteps steps{extensionThemes, catalogue, links, *scripts.store, history, downloadQueue, browserSettings, testsupport::quietHttp(), testsupport::pathFfmpeg(), startParts, testsupport::quietDesktop().lifecycle, testsupport::mpvPlayers()};
    awaitTask(steps.initCloudApp());
    // No library is installed: the media sync has nothing to copy.
    library::MediaSyncService media({});
    downloadsui::LinkStorageService savedLinks(cloud.docs.get());
    accounts::BrowserSyncService sync(cloud.docs.get(), app::cloudSyncPeers(*scripts.store, media, savedLinks));
    const QString alice = cloud.signInWithProvider(u"alice"_s);
    QVERIFY(!alice.isEmpty());
    // The first account's sync has run to its end before anything is saved. What follows is
    // therefore an ordinary change made while signed in, and not part of the first sync.
    firstSyncOf(sync, alice);

    // Taken after the first sync, so the next commit to arrive can be recognised as the one the
    // saved link causes.
    const int commits = cloud.server.requestCount(u"commit"_s);
    cloud.server.failNext(u"commit"_s, 503, u"UNAVAILABLE"_s);
    // Saving succeeds although the cloud will refuse the write: the link is kept on the device
    // first and its upload is a separate matter.
    QVERIFY(awaitTask(savedLinks.add(u"https://a.test/alice-offline"_s, u"A"_s)).ok());
    // The count rises by one when the link's push has reached the server, so the prepared refusal
    // has been used up before the script is installed.
    QTRY_COMPARE(cloud.server.requestCount(u"commit"_s), commits + 1);
    // A minimal user script: the header block gives it the name that the later comparisons look
    // for, and the single line after it is its body.
    const QByteArray source = "// ==UserScript==\n// @name Alice's script\n// @match https://a.test/*\n// ==/UserScript==\nalice();\n";
    QVERIFY(awaitTask(scripts.store->installFromText(QString::fromUtf8(source))).ok());
    // The starting point for the switch: both records exist on the device and neither is in the
    // first account's copy. They are exactly the records that a careless sync would send to
    // whoever signs in next.
    QCOMPARE(linkUrls(cloud.server, alice), QStringList());
    QCOMPARE(scriptDocuments(cloud.server, alice), QStringList());

    awaitTask(cloud.auth->signOut());
    // Tells the user scripts that nobody is signed in. Signing out of the authentication does not
    // do it here, because this test plays the account service's part itself.
    sync.peers().setExtensionSyncUid(QString());
    const QString bob = cloud.signInWithProvider(u"bob"_s);
    // Makes sure that the two names really are two users; with one id for both, every check on the
    // second copy would be a check on the first.
    QVERIFY(!bob.isEmpty() && bob != alice);
    firstSyncOf(sync, bob);
    QCOMPARE(linkUrls(cloud.server, bob), QStringList());
    QCOMPARE(scriptDocuments(cloud.server, bob), QStringList());
    // The second user must not see the records on the device either, not just find them missing
    // from the cloud copy. They are gone from view and not deleted, as the return of the first
    // user shows.
    QCOMPARE(userScriptNames(*scripts.store), QStringList());
    QCOMPARE(downloadsui::LinkStorageService::getAll().value().size(), 0);

    // The same provider name has to give the same id as before, otherwise this would be a third
    // user and nothing could come back.
    QCOMPARE(cloud.signInWithProvider(u"alice"_s), alice);
    firstSyncOf(sync, alice);
    QCOMPARE(userScriptNames(*scripts.store), QStringList{u"Alice's script"_s});
    QCOMPARE(scriptDocuments(cloud.server, alice), QStringList{u"Alice's script"_s});
    QCOMPARE(linkUrls(cloud.server, alice), QStringList{u"https://a.test/alice-offline"_s});
    // Asked again at the end, since the records have become visible once more and another full
    // sync has run in the meantime.
    QCOMPARE(scriptDocuments(cloud.server, bob), QStringList());
}

namespace {

// The program's cloud part over one preferences file, composed as src/app composes it: one set of
// cloud clients, whose document store the saved links, the user scripts, the audio library and the
// accounts' browsing-data sync are each handed, and the account's sync over their peers.
struct CloudPart {
    // Members are made in the order they are declared in below, not in the order of this list. The
    // file is therefore loaded before anything that reads the preferences is built, and the cloud
    // clients exist before the links and scripts that take their document store.
    CloudPart(const QString &prefsFile, platform::HttpClient &http, platform::SecureStore &secrets, const platform::CloudConfig &config)
        : prefs(prefsFile)
        , loaded(prefs.load())
        , cloud(http, secrets, config)
        , savedLinks(cloud.docs.get())
        , scripts(http, cloud.docs.get())
        , pins(prefs, secrets)
    {
        platform::PrefsStore::setInstance(&prefs);
        // The library comes before the accounts, because the peers handed to the accounts refer to
        // the library's sync. Both find the preferences already set as the process-wide instance.
        library = library::install(prefs, playlists.sync(), {.auth = &cloud.auth, .docs = cloud.docs.get(), .policy = &cloud.policy});
        accountParts = accounts::install({.cloud = cloud,
                                          .secrets = secrets,
                                          .prefs = &prefs,
                                          .launcher = launcher,
                                          .filePicker = picker,
                                          .shareSheet = sheet,
                                          .scripts = &scripts,
                                          .downloads = queue,
                                          .pinGate = pins,
                                          .syncPeers = app::cloudSyncPeers(scripts, library->sync, savedLinks)});
    }
    // Takes the parts down against the order they were made in: the accounts, whose peers point
    // into the library, then the library, then the store is written out with whatever the two left
    // in it. The process-wide pointer goes last, while the store still exists.
    ~CloudPart()
    {
        accountParts.reset();
        library.reset();
        prefs.flush();
        platform::PrefsStore::setInstance(nullptr);
    }
    // The stored session read, then the account service started, as the start-up does.
    void start()
    {
        // The session first, then the account service, so that the service finds the user of the
        // last run, if there is one, when it starts.
        awaitTask(cloud.auth.initialize());
        awaitTask(accountParts->account->initialize());
    }

    // Declared first and so destroyed last; the members below are built over it. Moving a member
    // changes when it is made, whatever the constructor's list says.
    platform::JsonFilePrefsStore prefs;
    // A constructor cannot return the result of loading, so it is kept here for the test to check.
    bool loaded;
    platform::CloudClients cloud;
    downloadsui::LinkStorageService savedLinks;
    // The constructor names this member with the client and document store it was given, and that
    // takes the place of the initializer written here.
    filtering::UserScriptService scripts{testsupport::quietHttp()};
    testsupport::VideoPlaylistsOfATest playlists;
    // Held by pointer because it is made in the constructor's body, after the process-wide
    // preferences are set, and ended by hand in the destructor.
    std::unique_ptr<library::Installed> library;
    platform::FakeLauncher launcher;
    platform::FakeFilePicker picker;
    platform::UnavailableShareSheet sheet;
    platform::PinGate pins;
    downloads::CentralDownloadManager queue{corvane::testsupport::queueServices()};
    std::unique_ptr<accounts::Installed> accountParts;
};

// Reads the url of every entry in one list of a document. A missing document or field gives an
// empty list, which lets a waiting comparison ask again and again until the document appears.
QStringList urlsIn(const std::optional<QJsonObject> &document, const QString &field)
{
    QStringList urls;
    for (const QJsonValue &entry : document.value_or(QJsonObject()).value(field).toArray())
        urls.append(entry.toObject().value(u"url"_s).toString());
    return urls;
}

} // namespace

// What was saved signed out (a link, a bookmark, a favourite) is still there after a restart over
// the same home, and when the user signs in there, the account's sync carries each into its cloud
// copy through the one document store of the composition.
void StartupWiringTest::oneDocumentStoreCarriesEverySyncAfterARestart()
{
    testsupport::FakeCloudServer server;
    QVERIFY(server.listen());
    server.install();
    const auto restore = qScopeGuard([] { platform::ServiceHosts::instance().clear(); });
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString prefsFile = home.filePath(u"prefs.json"_s);
    platform::HttpClient http;
    platform::FakeSecureStore secrets;
    const QString link = u"https://saved.test/offline"_s;
    const QString bookmark = u"https://bookmark.test/"_s;
    {
        CloudPart first(prefsFile, http, secrets, server.config());
        QVERIFY(first.loaded);
        // Nobody has signed in yet, so the accounts start without a user and what follows is saved
        // on the device alone.
        first.start();
        QVERIFY(awaitTask(first.savedLinks.add(link, u"Offline"_s)).ok());
        // The bookmark is written to the store directly, as the text of a JSON array, because no
        // bookmarks service is part of this composition.
        first.prefs.setString(u"bookmarks"_s, QString::fromUtf8(QJsonDocument(QJsonArray{QJsonObject{
                                                                                  {u"url"_s, bookmark}, {u"title"_s, u"B"_s}}})
                                                                    .toJson(QJsonDocument::Compact)));
        QVERIFY(awaitTask(first.library->library.untilLoaded()));
        QVERIFY(first.library->library.toggleFavourite(audio::LibraryTrack::youtube(u"fav"_s, u"F"_s)));
    }
    // Nothing has gone to the cloud during the signed-out run. Whatever the server holds later was
    // therefore sent after the restart and the sign-in.
    QCOMPARE(server.documentPaths(), QStringList());

    CloudPart second(prefsFile, http, secrets, server.config());
    QVERIFY(second.loaded);
    QVERIFY(second.cloud.docs);
    // Compares addresses and not contents: the accounts, the scripts and the links must hold the
    // very same document store. The check before it rules out that they agree merely because all
    // are null.
    QCOMPARE(second.accountParts->sync->docs(), second.cloud.docs.get());
    QCOMPARE(second.scripts.firestoreOrNull(), second.cloud.docs.get());
    QCOMPARE(second.savedLinks.firestoreInstance(), second.cloud.docs.get());
    second.start();
    QCOMPARE(downloadsui::LinkStorageService::getAll().value().size(), 1);
    // The sign-in is the only trigger. The test calls no pull or push afterwards, so the documents
    // below appear because the account service noticed the new user.
    const platform::CloudUserResult user =
        awaitTask(second.cloud.auth.signInWithCredential({platform::CloudAuth::googleProviderId, u"one-store"_s, QString()}));
    QVERIFY(user.ok());
    const QString uid = user.value().uid;
    // The sync runs in the background and its parts finish in no agreed order, so each document is
    // waited for on its own.
    QTRY_COMPARE(urlsIn(server.document(u"userLinks/"_s + uid), u"links"_s), QStringList{link});
    QTRY_COMPARE(urlsIn(server.document(u"userBookmarks/"_s + uid), u"bookmarks"_s), QStringList{bookmark});
    // The document must exist before the next line reads through the optional, so its arrival is
    // waited for first and its contents afterwards.
    QTRY_VERIFY(server.document(u"userLibrary/"_s + uid));
    QTRY_COMPARE(server.document(u"userLibrary/"_s + uid)->value(u"favourites"_s).toArray().size(), 1);
    QCOMPARE(server.document(u"userLibrary/"_s + uid)->value(u"favourites"_s).toArray().first().toObject().value(u"ref"_s).toString(),
             u"fav"_s);
    // Lets the last library push finish before the parts and the server are taken down.
    QTRY_COMPARE(second.library->sync.pushesUnderWay(), 0);
}

// Pairs each launcher link with the page it has to push. The bookmarks row has an empty page,
// which means a return to the main navigation and no push at all.
void StartupWiringTest::launcherLinksOpenTheirScreens_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QUrl>("pushed"); // empty: back to the main navigation alone
    QTest::addRow("bookmarks") << u"corvane://widget/bookmarks"_s << QUrl();
    QTest::addRow("audio") << u"corvane://widget/audio"_s << library::audioLibraryPage();
    QTest::addRow("audio-library") << u"corvane://widget/audio-library"_s << library::audioLibraryPage();
    // The path decodes to /gone.mp3, which is not there, so the link falls back to the library
    // page instead of opening a player with nothing to play.
    QTest::addRow("audio-now of a missing file") << u"corvane://widget/audio-now?path=%2Fgone.mp3"_s << library::audioLibraryPage();
    // Left open at "path=" because the file's place is known only while the test runs; the test
    // makes the file and completes the link.
    QTest::addRow("audio-now of a file") << u"corvane://widget/audio-now?path="_s << library::audioPlayerScreenPage();
}

// The launcher links open their screens on the app navigator through the composition root's tables.
void StartupWiringTest::launcherLinksOpenTheirScreens()
{
    QFETCH(QString, link);
    QFETCH(QUrl, pushed);
    platform::AppNavigator &navigator = platform::AppNavigator::instance();
    // The audio player's route as the library registers it; once an earlier case has run the
    // library's install, its own registration.
    const bool ownRoute = navigator.route(platform::Routes::audioPlayer).isEmpty();
    if (ownRoute)
        navigator.registerRoute(platform::Routes::audioPlayer, library::audioPlayerScreenPage());
    // Withdraws the route only if this case registered it. A route registered by the library's own
    // install belongs to the library and stays.
    const auto withdraw = qScopeGuard([&navigator, ownRoute] {
        if (ownRoute)
            navigator.withdrawRoute(platform::Routes::audioPlayer);
    });
    QCOMPARE(navigator.route(platform::Routes::audioPlayer), library::audioPlayerScreenPage());
    QString file;
    // Picks out the one row with an unfinished link. In the other rows file stays empty, and the
    // end of the test uses that to skip the check of the pushed file.
    if (link.endsWith(u"path="_s)) {
        file = testsupport::makeScratchDir(u"launcherlinks"_s) + u"/song.mp3"_s;
        QFile song(file);
        QVERIFY(song.open(QIODevice::WriteOnly));
        song.write("ID3");
        song.close();
        // The whole path is encoded, slashes included: /tmp/song.mp3 becomes %2Ftmp%2Fsong.mp3.
        // Any character with a meaning of its own in a query then arrives as part of the path.
        link += QString::fromLatin1(QUrl::toPercentEncoding(file));
    }
    desktop::PageSaver pageSaver{nullptr};
    webview::FocusedEditing editing;
    desktop::InstallServices services = app::desktopServices(
        testsupport::quietRouter(), [] { return true; }, {}, pageSaver, editing);
    // Gives the process-wide router the screens of the table under test and leaves its other
    // services empty. They are emptied again at the end, since the table was made over locals.
    desktop::WidgetRouterService::instance().setServices({}, services.routerScreens);
    QSignalSpy pushes(&navigator, &platform::AppNavigator::pushRequested);
    QSignalSpy toRoot(&navigator, &platform::AppNavigator::popToRootRequested);
    desktop::WidgetRouterService::instance().handleUri(QUrl(link));
    // Each branch also checks that the other signal stayed silent, so a link that both went back
    // and pushed a page would not pass.
    if (pushed.isEmpty()) {
        QTRY_COMPARE(toRoot.size(), 1);
        QCOMPARE(pushes.size(), 0);
    } else {
        QTRY_COMPARE(pushes.size(), 1);
        QCOMPARE(pushes.first().at(0).toUrl(), pushed);
        QCOMPARE(toRoot.size(), 0);
        if (!file.isEmpty())
            QCOMPARE(pushes.first().at(1).toMap().value(u"file"_s).toString(), file);
    }
    desktop::WidgetRouterService::instance().setServices({}, {});
}

// An online track's tile shows its site's icon from the browser's own icon cache: a host the
// browser has fetched costs the tile no request, and with pictures off the tile asks nothing.
void StartupWiringTest::libraryTilesShareTheBrowsersSiteIcons()
{
    platform::PrefsStore store;
    platform::PrefsStore::setInstance(&store);
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    prefs.initialize();
    // Picture loading is set back to its default while this test's store is still the instance,
    // and only then is the store withdrawn. The preferences object is shared, so the next test
    // would otherwise start with pictures off.
    const auto restore = qScopeGuard([&prefs] {
        prefs.assign(settings::BrowserPrefs::Setting::ShowImages,
                     settings::BrowserPrefs::defaultValue(settings::BrowserPrefs::Setting::ShowImages));
        platform::PrefsStore::setInstance(nullptr);
    });
    // Removes icons left on disk by an earlier run; a stored one would answer the first lookup and
    // the count of requests would be wrong. A folder that does not exist counts as removed.
    QVERIFY(QDir(navigation::FaviconCacheService::defaultFolder()).removeRecursively());
    testsupport::ScriptedHttpServer sites;
    QVERIFY(sites.listen());
    // The PNG signature followed by 200 filler bytes, 208 in all. It looks like a PNG from its
    // first bytes but is no complete picture.
    QByteArray png("\x89PNG\r\n\x1a\n");
    png.append(QByteArray(200, 'p'));
    sites.serve("/seen.test/favicon.ico", testsupport::ScriptedResponse::ok(png, "image/png"));
    sites.serve("/dark.test/favicon.ico", testsupport::ScriptedResponse::ok(png, "image/png"));
    // Sends the icon lookups to the loopback server, where the site's host becomes the first part
    // of the path: the icon of seen.test is asked for at /seen.test/favicon.ico.
    platform::ServiceHosts::instance().setBaseUrl(navigation::FaviconCacheService::testSiteService(), sites.url("/"));

    // The browser shows the site's icon first.
    QVERIFY(awaitTask(testsupport::programSiteIconCache().bytesFor(u"https://seen.test/page"_s)));
    QCOMPARE(sites.requestCount("/seen.test/favicon.ico"), 1);
    audio::AudioLyricsService lyrics{testsupport::quietHttp()};
    audio::AudioArtworkService catalogue{testsupport::quietHttp()};
    audio::AudioUrlService links;
    // Makes a tile as QML would: classBegin, then the properties, then componentComplete. Here no
    // engine does it, so the calls are made by hand and in that order.
    const auto tileOf = [&links, &lyrics, &catalogue](const QString &url) {
        auto tile = std::make_unique<library::TrackArtworkState>(app::libraryViews(links, lyrics, catalogue, testsupport::programSiteIconCache(), testsupport::quietRecommendations(), testsupport::quietTags()));
        tile->classBegin();
        tile->setTrack(audio::LibraryTrack::directUrl(url).toJson().toVariantMap());
        tile->componentComplete();
        return tile;
    };
    {
        const auto tile = tileOf(u"https://seen.test/song.mp3"_s);
        QTRY_VERIFY(!tile->siteIconSource().isEmpty());
    }
    // Counts the requests for every path, and the one made by the browser's lookup is still the
    // only one. The tile has its icon and asked for nothing, so it came from the shared cache.
    QCOMPARE(sites.requests().size(), 1);

    prefs.setShowImages(false);
    {
        // Built by hand and not with the helper, because the spy has to be attached before
        // componentComplete, where the helper would already have let loading begin.
        library::TrackArtworkState tile(app::libraryViews(links, lyrics, catalogue, testsupport::programSiteIconCache(), testsupport::quietRecommendations(), testsupport::quietTags()));
        QSignalSpy loaded(&tile, &library::TrackArtworkState::loaded);
        tile.classBegin();
        tile.setTrack(audio::LibraryTrack::directUrl(u"https://dark.test/song.mp3"_s).toJson().toVariantMap());
        tile.componentComplete();
        // Waits for the tile to say that it has finished. An empty icon checked earlier could just
        // mean that the answer was still to come.
        QTRY_VERIFY(!loaded.isEmpty());
        QVERIFY(tile.siteIconSource().isEmpty());
    }
    QCOMPARE(sites.requests().size(), 1);
}

namespace {

// A video-site client whose every search finds one song of this name.
class OneSongSite final : public audio::ISorvex {
public:
    explicit OneSongSite(QString name)
        : m_name(std::move(name))
    {
    }
    // There is no co_await or co_return in this body, so it is an ordinary function and throws at
    // the call itself, not when the task is awaited. Searching needs neither streams nor a video,
    // so a search that asked for them would show up here.
    QCoro::Task<QList<audio::SiteAudioStream>> audioStreams(QString, audio::SiteProfile) override { throw std::runtime_error("no streams"); }
    QCoro::Task<audio::SiteVideo> video(QString) override { throw std::runtime_error("no video"); }
    QCoro::Task<std::optional<QList<audio::SiteVideo>>> relatedVideos(audio::SiteVideo) override { co_return std::nullopt; }
    QCoro::Task<QList<audio::SiteVideo>> search(QString) override
    {
        audio::SiteVideo song;
        // Fills the name up with zeros to 11 characters: "First" gets six and becomes
        // "First000000", "Second" gets five and becomes "Second00000". There are eight zeros to
        // take from, so a name needs at least three characters to reach the full length.
        song.id = m_name + u"00000000"_s.left(11 - m_name.size());
        song.title = m_name;
        song.author = u"Band"_s;
        song.durationMs = 200000;
        co_return QList<audio::SiteVideo>{song};
    }
    void close() override {}

private:
    QString m_name;
};

} // namespace

// The library views' music is the link service the program hands the table: two tables over two
// services each search their own.
void StartupWiringTest::libraryViewsSearchTheLinkServiceTheyAreGiven()
{
    platform::PrefsStore store;
    // The service is given a way to make its client rather than a client, and each of the two
    // services makes one with a different song. The title found by a search therefore tells which
    // service was asked.
    audio::AudioUrlService first({.makeClient = [] { return std::make_unique<OneSongSite>(u"First"_s); }, .prefs = &store});
    audio::AudioUrlService second({.makeClient = [] { return std::make_unique<OneSongSite>(u"Second"_s); }, .prefs = &store});
    audio::AudioLyricsService lyrics{testsupport::quietHttp()};
    audio::AudioArtworkService catalogue{testsupport::quietHttp()};
    const library::LibraryViews one = app::libraryViews(first, lyrics, catalogue, testsupport::programSiteIconCache(), testsupport::quietRecommendations(), testsupport::quietTags());
    const library::LibraryViews two = app::libraryViews(second, lyrics, catalogue, testsupport::programSiteIconCache(), testsupport::quietRecommendations(), testsupport::quietTags());
    // The same words are searched through both tables. Were the music looked up in some shared
    // place, the two answers would be the same.
    const QList<audio::YouTubeMusicSearchResult> fromOne = awaitTask(one.music.search(u"song"_s));
    const QList<audio::YouTubeMusicSearchResult> fromTwo = awaitTask(two.music.search(u"song"_s));
    QCOMPARE(fromOne.size(), 1);
    QCOMPARE(fromOne.first().title, u"First"_s);
    QCOMPARE(fromTwo.size(), 1);
    QCOMPARE(fromTwo.first().title, u"Second"_s);
}

// The add-from-link sheet and the audio engine resolve a link through the link service the program
// hands them: a link one service knows comes back as it knows it, the other's as a plain file.
void StartupWiringTest::linksResolveThroughTheServiceTheyAreGiven()
{
    platform::PrefsStore store;
    audio::AudioUrlService first({.makeClient = {}, .prefs = &store});
    audio::AudioUrlService second({.makeClient = {}, .prefs = &store});
    const QString link = u"https://songs.test/tune.mp3"_s;
    // Teaches one service about the link without any network. The two services share a preferences
    // store, so the second one not knowing the link also shows that this knowledge is not passed
    // on through the store.
    first.prime({.streamUrl = u"https://cdn.test/known.mp3"_s, .sourceUrl = link, .title = u"Known"_s, .author = u"Band"_s, .thumbnailUrl = std::nullopt, .isYouTube = false, .durationMs = std::nullopt});
    audio::AudioLyricsService lyrics{testsupport::quietHttp()};
    audio::AudioArtworkService catalogue{testsupport::quietHttp()};
    const library::LibraryViews one = app::libraryViews(first, lyrics, catalogue, testsupport::programSiteIconCache(), testsupport::quietRecommendations(), testsupport::quietTags());
    const library::LibraryViews two = app::libraryViews(second, lyrics, catalogue, testsupport::programSiteIconCache(), testsupport::quietRecommendations(), testsupport::quietTags());
    QCOMPARE(awaitTask(one.links.resolve(link)).title, u"Known"_s);
    // A service that does not know the link takes the title from the file name: /tune.mp3 gives
    // "tune".
    QCOMPARE(awaitTask(two.links.resolve(link)).title, u"tune"_s);

    audio::AudioServices engine{.http = testsupport::quietHttp()};
    // Points the engine's link calls at the first service. Before this line the engine was given
    // nothing but an HTTP client.
    audio::askLinks(engine, first);
    QCOMPARE(awaitTask(engine.resolve(link)).title, u"Known"_s);
    // Forgetting through the engine has to reach the service itself. Asked directly afterwards,
    // the service no longer says "Known" and falls back to "tune".
    engine.forget(link);
    QCOMPARE(awaitTask(first.resolve(link)).title, u"tune"_s);
}

// The browser pages the program makes add to the user's online-video playlists: the pages' table
// lists, makes and fills the store's playlists.
void StartupWiringTest::browserPagesAddToTheOnlineVideoPlaylists()
{
    platform::PrefsStore store;
    platform::PrefsStore::setInstance(&store);
    const auto restore = qScopeGuard([] { platform::PrefsStore::setInstance(nullptr); });
    downloadsui::OnlineVideoPlaylistService playlists(&store);
    platform::FakeSecureStore secure;
    browser::LockedPrivateTabs privateTabs(secure, [] { return false; });
    filtering::AdFilterService adFilters{testsupport::quietHttp()};
    filtering::AdRequestFilter adRequests{adFilters};
    desktop::DesktopCommands commands;
    const browser::PageNeighbours pages = app::pageNeighbours(privateTabs, playlists, testsupport::quietDesktop().launcher, testsupport::quietDesktop().clipboard, testsupport::quietDesktop().secrets,
                                                              adFilters, adRequests, commands.commands);
    // The table is reached through a pointer, which is checked before use because nothing
    // guarantees here that the composition attached one.
    const browser::PageMedia::VideoPlaylists::Calls *calls = pages.videoPlaylists.calls();
    QVERIFY(calls);
    const std::optional<QString> cats = calls->create(u"Cats"_s);
    QVERIFY(cats);
    QVERIFY(calls->add(*cats, u"https://v.test/watch"_s, u"A cat"_s));
    // The same address a second time is refused with false, and the single entry counted at the
    // end shows that the refusal left the playlist as it was.
    QVERIFY(!calls->add(*cats, u"https://v.test/watch"_s, u"A cat"_s));
    QVERIFY(calls->playlists().contains(std::pair{*cats, u"Cats"_s}));
    // Read from the service and not through the table, so the test sees that the table changed the
    // user's own playlists and not a copy.
    const QList<downloadsui::OnlineVideoPlaylist> held = playlists.playlists();
    const auto kept = std::find_if(held.cbegin(), held.cend(), [&cats](const downloadsui::OnlineVideoPlaylist &p) { return p.id == *cats; });
    QVERIFY(kept != held.cend());
    QCOMPARE(kept->entries.size(), 1);
}

// Defines main, which runs the class's test slots. It needs the class declaration above and not
// the bodies, so the member functions defined after it are run like the others.
QTEST_MAIN(StartupWiringTest)
// The tables the composition attaches for the settings screens and the locked folder: the library
// and the PIN gate it is given, the app lock's local authentication asked at each check, and the
// locked folder's kept tabs.
void StartupWiringTest::settingsAndLockedFolderTablesReachTheirOwners()
{
    platform::PrefsStore prefs;
    browser::BrowsingLibrary library(prefs);
    webview::BrowserSettingsService browserSettings(prefs);
    platform::FakeSecureStore secrets;
    platform::PinGate gate(prefs, secrets);
    const settingsui::ScreenNeighbours screens = app::settingsScreens(library, browserSettings, gate);
    // Addresses are compared, so the table has to refer to the very objects it was given; an equal
    // copy would fail.
    QCOMPARE(&screens.library, &library);
    QCOMPARE(&screens.browserSettings, &browserSettings);
    QCOMPARE(&screens.pinGate(), &gate);
    shell::AppLockServices &lock = shell::AppLockServices::current();
    // Asked through a call, as the app lock services are process-wide and what they hold can be
    // replaced while the settings table exists.
    QCOMPARE(screens.localAuth(), lock.localAuth);

    testsupport::NoKeptPrivateTabs tabs;
    const storage::LockedFolderNeighbours folder = app::lockedFolderNeighbours(tabs);
    // The address is converted to the base type first, so both sides have the type that the table
    // holds.
    QCOMPARE(&folder.privateTabs, static_cast<storage::KeptPrivateTabs *>(&tabs));
}

namespace {

// A loopback server that answers every question with an empty list, standing in for the named
// suggestion services until it goes; their own addresses come back then.
class LoopbackSuggestions {
public:
    explicit LoopbackSuggestions(std::initializer_list<QLatin1StringView> services)
    {
        // The server has to listen before its address is asked for, since the address is what the
        // hosts are pointed at below. The result is kept for the test, as a constructor cannot
        // return it.
        m_listening = m_server.listen();
        m_server.setHandler([](const testsupport::RecordedRequest &) -> std::optional<testsupport::ScriptedResponse> {
            return testsupport::ScriptedResponse::ok("[]", "application/json");
        });
        // Registers the services' own addresses first, so that there is something to remember
        // before each is replaced.
        navigation::SearchSuggestions::registerServiceHosts();
        platform::ServiceHosts &hosts = platform::ServiceHosts::instance();
        for (const QLatin1StringView service : services) {
            // The old address is saved before the new one is set; the other way round the
            // destructor would put the loopback address back.
            m_before.insert(QString(service), hosts.baseUrl(QString(service)));
            hosts.setBaseUrl(QString(service), m_server.url("/"));
        }
    }
    // Puts back the addresses of the services it replaced and no others. The server is a member,
    // so it is still there while this body runs and goes after it.
    ~LoopbackSuggestions()
    {
        for (auto it = m_before.cbegin(); it != m_before.cend(); ++it)
            platform::ServiceHosts::instance().setBaseUrl(it.key(), it.value());
    }
    bool listening() const { return m_listening; }
    // Counts requests for all the named services together, because they all lead to this one
    // server.
    qsizetype asked() const { return m_server.requests().size(); }

private:
    testsupport::ScriptedHttpServer m_server;
    QHash<QString, QUrl> m_before;
    bool m_listening = false;
};

// The state a view's one line of QML makes in engine, or null with the component's error said.
std::unique_ptr<QObject> madeByQml(QQmlEngine &engine, const QByteArray &qml, const QString &name)
{
    QQmlComponent view(&engine);
    // The QML comes from memory; the address gives its imports a base and puts the view's name
    // into error messages.
    view.setData(qml, QUrl(u"qrc:/desktoplayers/"_s + name));
    std::unique_ptr<QObject> made(view.create());
    if (!made)
        qWarning("%s: %s", qPrintable(name), qPrintable(view.errorString()));
    return made;
}

} // namespace

// The desktop's layers the program makes reach the states its views' engine makes: the extensions
// page made by QML opens its file dialog in the program's own picker, over the main window.
void StartupWiringTest::viewsPickFilesInTheProgramsPicker()
{
    const QString root = testsupport::makeScratchDir(u"desktop-layers"_s);
    platform::Installed layers(root + u"/prefs.json"_s);
    filtering::UserScriptService scripts{testsupport::quietHttp()};
    QQuickWindow window;
    window.resize(800, 600);
    window.show();
    // The dialog opens over this window, so the window has to be on the screen before the page
    // asks for a file.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    // The picker, the desktop's layers and the scripts are all attached to the engine before the
    // page is made, because the page looks to its engine for them.
    layers.filePicker.attach(&engine, &window);
    attachDesktopLayers(engine, layers);
    filtering::attachUserScripts(engine, {.scripts = scripts});
    const std::unique_ptr<QObject> page = madeByQml(engine, "import Corvane.Chrome\nExtensionsPageState {}\n", u"extensions.qml"_s);
    QVERIFY(page);
    // Called by name because the test holds the page as a plain QObject. invokeMethod gives false
    // when there is no such method, so a renamed one fails at this line.
    QVERIFY(QMetaObject::invokeMethod(page.get(), "installFromFile"));
    QTRY_VERIFY(layers.filePicker.openDialog());
    QCOMPARE(layers.filePicker.openDialog()->property("visible").toBool(), true);
    // Cancelled, the page installs nothing and is ready again.
    QVERIFY(QMetaObject::invokeMethod(layers.filePicker.openDialog(), "reject"));
    // Waits until the page has taken in the cancellation. If it stayed busy, the user could not
    // try another file.
    QTRY_VERIFY(!page->property("busy").toBool());
    QCOMPARE(scripts.scripts().size(), 0);
}

// One row for each table that can share. The second column is the text expected in the sheet,
// which for the browser menu differs from what goes in.
void StartupWiringTest::sharesGoIntoTheSheetTheyAreGiven_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("shared");
    QTest::addRow("the browser menu's link, cleaned") << u"chrome"_s << u"https://example.com/a"_s;
    QTest::addRow("the start screen's tabs") << u"start screen"_s << u"two tabs"_s;
    QTest::addRow("the settings' text") << u"settings"_s << u"a settings text"_s;
}

// Each table of the composition root shares into the sheet it is handed, never another.
void StartupWiringTest::sharesGoIntoTheSheetTheyAreGiven()
{
    QFETCH(QString, from);
    QFETCH(QString, shared);
    platform::FakeShareSheet sheet;
    platform::FakeCameraPermission camera{testsupport::quietDesktop().launcher};
    platform::PrefsStore prefs;
    browser::BrowsingLibrary library(prefs);
    downloads::CentralDownloadManager queue{corvane::testsupport::queueServices()};
    desktop::ShareHelper share(prefs);
    app::SheetShareActions settingsShare(sheet, share);
    desktop::DesktopCommands commands;
    if (from == u"chrome"_s)
        app::chromeNeighbours(camera, sheet, testsupport::quietDesktop().http, commands, share).shareLink(u"https://example.com/a?utm_source=mail"_s);
    else if (from == u"start screen"_s)
        app::mainNavNeighbours(library, testsupport::quietHomeScreens(), queue, sheet, testsupport::quietHostBridge(), share).shareText(shared, u"Tabs"_s);
    else
        testsupport::awaitTask(settingsShare.shareText(shared, u"Settings"_s, QRectF()));
    // Exactly one request, in the sheet that was handed over. The quiet desktop has a sheet of its
    // own, and a table that used that one would leave this list empty.
    QTRY_COMPARE(sheet.requests.size(), 1);
    QCOMPARE(sheet.requests.first().text, shared);
}

// The program's one HTTP client reaches the states its views' engine makes: the add-shortcut
// sheet's suggestions, the address field's web suggestions and the add-site sheet's all go out
// through it, and through no other client of the process.
void StartupWiringTest::viewsFetchThroughTheProgramsClient()
{
    const QString root = testsupport::makeScratchDir(u"desktop-http"_s);
    platform::Installed layers(root + u"/prefs.json"_s);
    // Lets the views' waiting time after typing pass at once instead of in real time.
    platform::FakeClock clock;
    // Each suggestion service listed here leads to the loopback server, so the test does not
    // depend on which of them a view asks.
    const LoopbackSuggestions suggestions(
        {navigation::SearchSuggestions::googleSuggest, navigation::SearchSuggestions::bingSuggest,
         navigation::SearchSuggestions::duckDuckGoSuggest, navigation::SearchSuggestions::braveSuggest,
         navigation::SearchSuggestions::ecosiaSuggest, navigation::SearchSuggestions::yahooSuggest,
         navigation::SearchSuggestions::startpageSuggest, navigation::SearchSuggestions::baiduSuggest});
    QVERIFY(suggestions.listening());
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    attachDesktopLayers(engine, layers);
    // Watches the network manager of the program's own client, which is how the test can tell that
    // client from any other in the process.
    QSignalSpy answered(layers.http.networkAccessManager(), &QNetworkAccessManager::finished);
    const std::unique_ptr<QObject> sheet = madeByQml(engine, "import Corvane.Navigation\nAddShortcutSheetState {}\n", u"shortcut.qml"_s);
    const std::unique_ptr<QObject> field = madeByQml(engine, "import Corvane.Chrome\nUrlSuggestionsState {}\n", u"field.qml"_s);
    const std::unique_ptr<QObject> site = madeByQml(engine, "import Corvane.Accounts\nAddSiteSheetState {}\n", u"site.qml"_s);
    QVERIFY(sheet && field && site);

    QVERIFY(QMetaObject::invokeMethod(sheet.get(), "onChanged", Q_ARG(QString, u"git"_s)));
    QVERIFY(QMetaObject::invokeMethod(field.get(), "textChanged", Q_ARG(QString, u"cat"_s)));
    // This sheet is opened before text is typed into it; the other two take text straight away.
    QVERIFY(QMetaObject::invokeMethod(site.get(), "open"));
    QVERIFY(QMetaObject::invokeMethod(site.get(), "onChanged", Q_ARG(QString, u"dog"_s)));
    // One step of the clock after all three have been given their text, so all three waiting times
    // end together.
    clock.advance(1000);
    // The two counts belong together: three requests reached the server and three were finished by
    // the program's client. A view with a client of its own would still be counted by the server
    // and would leave the second count short.
    QTRY_COMPARE(suggestions.asked(), 3);
    QTRY_COMPARE(answered.count(), 3);
}

// The add-site sheet QML makes takes its engine's client as it is made: a table handed to the engine
// later does not change where its suggestions are asked.
void StartupWiringTest::sheetsKeepTheClientTheyWereMadeWith()
{
    platform::FakeClock clock;
    const LoopbackSuggestions suggestions({navigation::SearchSuggestions::duckDuckGoSuggest});
    QVERIFY(suggestions.listening());
    // Two desktops with an HTTP client each. The first is attached before the sheet is made and
    // the second after it, so the sheet's choice shows in which client answers.
    testsupport::FakeDesktop made;
    testsupport::FakeDesktop later;
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    made.attachTo(engine);
    const std::unique_ptr<QObject> site = madeByQml(engine, "import Corvane.Accounts\nAddSiteSheetState {}\n", u"site.qml"_s);
    QVERIFY(site);
    later.attachTo(engine);
    QSignalSpy throughMade(made.http.networkAccessManager(), &QNetworkAccessManager::finished);
    QSignalSpy throughLater(later.http.networkAccessManager(), &QNetworkAccessManager::finished);
    QVERIFY(QMetaObject::invokeMethod(site.get(), "open"));
    QVERIFY(QMetaObject::invokeMethod(site.get(), "onChanged", Q_ARG(QString, u"dog"_s)));
    clock.advance(1000);
    // The server's count shows that a request was made at all; the client counts then show whose
    // it was. Zero for the later client would mean nothing if no request had gone out.
    QTRY_COMPARE(suggestions.asked(), 1);
    QTRY_COMPARE(throughMade.count(), 1);
    QCOMPARE(throughLater.count(), 0);
}

// The program's own sheet reaches a state its views' engine makes: on this desktop it has none, so
// the gallery made by QML says it could not share.
void StartupWiringTest::viewsShareInTheProgramsSheet()
{
    const QString root = testsupport::makeScratchDir(u"desktop-sheet"_s);
    platform::Installed layers(root + u"/prefs.json"_s);
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    testsupport::attachQuietViews(engine);
    attachDesktopLayers(engine, layers);
    const std::unique_ptr<QObject> made = madeByQml(engine, "import Corvane.Storage\nGalleryModel {}\n", u"gallery.qml"_s);
    QVERIFY(made);
    auto *gallery = qobject_cast<storage::GalleryModel *>(made.get());
    QVERIFY(gallery);
    // An empty file is enough: sharing needs something on disk to name, and the contents play no
    // part in the failure expected here.
    QFile image(root + u"/a.png"_s);
    QVERIFY(image.open(QIODevice::WriteOnly));
    image.close();
    // Attached before the share, because the message may be sent during the call or after it; the
    // waiting comparison below allows for both.
    QSignalSpy messages(gallery, &storage::GalleryModel::message);
    gallery->share(image.fileName());
    QTRY_COMPARE(messages.count(), 1);
    // The expected text is looked up under the same key the program uses, so the test holds in
    // whatever language the strings are set to.
    QCOMPARE(messages.first().first().toString(), i18n::MediaPlayerStrings::get(u"share_failed"_s));
}

#include "startupwiringtest.moc"
