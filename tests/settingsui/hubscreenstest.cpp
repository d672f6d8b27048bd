#include "downloads/centraldownloadmanager.h"
#include "localonlynetwork.h"

#include "accounts/datatransferservice.h"
#include "accounts/passwordfiles.h"
#include "accounts/install.h"
#include "app/neighbours.h"
#include "app/startupsteps.h"
#include "shell/shellslots.h"
#include "assistant/assistantviews.h"
#include "assistant/install.h"
#include "desktop/translatesheetstate.h"
#include "downloadsui/storagemanagerpagestate.h"
#include "assistant/osselbrainservice.h"
#include "assistant/osseldiagnosticsservice.h"
#include "browser/browsinglibrary.h"
#include "downloadsui/install.h"
#include "i18n/applocale.h"
#include "uikit/platformglyphs.h"
#include "uikit/settingsstyle.h"
#include "platform/appnavigator.h"
#include "platform/clock.h"
#include "platform/filepicker.h"
#include "platform/sharesheet.h"
#include "platform/httpclient.h"
#include "platform/launcher.h"
#include "platform/pingate.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "platform/servicehosts.h"
#include "settings/browserprefs.h"
#include "settings/neighbours.h"
#include "settingsui/datatransferflows.h"
#include "settingsui/install.h"
#include "settingsui/settingskit.h"
#include "settingsui/subpagestates.h"
#include "support/quietshare.h"
#include "support/quietviews.h"
#include "support/downloadsrouting.h"
#include "support/fakedesktop.h"
#include "support/heldpipe.h"
#include "support/heldreads.h"
#include "support/quickitems.h"
#include "support/quietsettingsviews.h"
#include "video/videoplaybacksettings.h"
#include "support/queueservices.h"

#include <QBuffer>
#include <QFile>
#include <QJsonObject>
#include <QThreadPool>
#include <QPointer>
#include <QScopeGuard>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QQmlNetworkAccessManagerFactory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <QCoroTask>

#include <quazip.h>
#include <quazipfile.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif


using namespace corvane;
using settingsui::SettingsKit;

namespace {

// The hub as the first page of the settings' own stack. The screens of other subsystems are
// pushed on the app's navigator, which this window leaves unanswered: the test reads the pushes.
const QByteArray kWindow = R"(
import QtQuick
import QtQuick.Controls
ApplicationWindow {
    width: 1000; height: 1600; visible: true
    function pushPage(url) { stack.push(url) }
    StackView {
        id: stack
        objectName: "stack"
        anchors.fill: parent
        initialItem: "qrc:/Corvane/Settings/qml/SettingsPage.qml"
    }
}
)";

const QString kPin = QStringLiteral("2580");


// The button showing this text (a tile's title, a link's label), under from.
QQuickItem *buttonWithText(QQuickItem *from, const QString &text)
{
    if (!from || !from->isVisible())
        return nullptr;
    if (from->inherits("QQuickAbstractButton")
        && (from->property("title").toString() == text || from->property("text").toString() == text))
        return from;
    if (from->property("text").toString() == text) {
        for (QQuickItem *it = from->parentItem(); it; it = it->parentItem()) {
            if (it->inherits("QQuickAbstractButton"))
                return it;
        }
    }
    for (QQuickItem *child : from->childItems()) {
        if (QQuickItem *found = buttonWithText(child, text))
            return found;
    }
    return nullptr;
}

// A ZIP archive of these members, in this order.
QByteArray zipOf(const QList<std::pair<QString, QByteArray>> &members)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    for (const auto &[name, content] : members) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)) || file.write(content) != content.size())
            return {};
        file.close();
    }
    zip.close();
    return zip.getZipError() == ZIP_OK ? bytes : QByteArray();
}

// What the heap holds (glibc's count; -1 elsewhere).
qint64 heapInUse()
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    const struct mallinfo2 now = mallinfo2();
    return qint64(now.uordblks + now.hblkhd);
#else
    return -1;
#endif
}

} // namespace

// The hub's rows served by other subsystems, with those subsystems installed as the program
// installs them (settings, then the saved links', the personal data's and the assistant's screens):
// each row pushes its subsystem's screen on the app's navigator, behind the PIN where the data is
// personal; the backup page's flows run over the installed data service.
class HubScreensTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void rowOpensItsScreen_data();
    void rowOpensItsScreen();
    void backupRowsUseTheDataService();
    void aRestoreIsStoppedFromItsScreen();
    void videoQualityIsThePlayers();
    void notificationSettingsGoToTheLauncher();
    void diagnosticsPageGoesBack();
    void hubShowsNoSystemsLogo();
    void everyHubRowShowsItsIconAndItsOwnSubtitle();

private:
    QQuickItem *stack() const { return testsupport::findItem(m_window->contentItem(), QStringLiteral("stack")); }
    QQuickItem *top() const { return qvariant_cast<QQuickItem *>(stack()->property("currentItem")); }
    // Taps the row of this text on the page shown; the page it pushes on the settings' stack
    // becomes the one shown.
    void tap(const QString &text);

    std::unique_ptr<platform::FakeClock> m_clock;
    std::unique_ptr<platform::PrefsStore> m_prefs;
    std::unique_ptr<platform::FakeSecureStore> m_secrets;
    std::unique_ptr<platform::PinGate> m_pins;
    std::unique_ptr<platform::HttpClient> m_http;
    std::unique_ptr<platform::CloudClients> m_cloud;
    std::unique_ptr<platform::FakeLauncher> m_launcher;
    // The settings' notification switch, over the test's launcher.
    std::unique_ptr<app::LauncherNotificationSwitch> m_notifications;
    // The players' playback options, whose quality the video options page shows and sets.
    video::VideoPlaybackSettings m_playback;
    std::unique_ptr<app::PlaybackQualitySetting> m_videoQuality = std::make_unique<app::PlaybackQualitySetting>(m_playback);
    platform::UnavailableShareSheet m_shareSheet;
    std::unique_ptr<platform::FakeFilePicker> m_picker;
    std::unique_ptr<browser::BrowsingLibrary> m_library;
    std::unique_ptr<webview::BrowserSettingsService> m_browserSettings;
    std::unique_ptr<downloads::CentralDownloadManager> m_queue;
    std::unique_ptr<accounts::Installed> m_accounts;
    // What the assistant's install answered (its diagnostics the screens' engine hands over).
    // The translate sheet's host the assistant is handed.
    desktop::TranslateSheetHost m_translateSheets{nullptr};
    assistant::StartupHooks m_assistant;
    settingsuitest::LocalOnlyNetwork m_network;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QObject> m_root;
    QQuickWindow *m_window = nullptr;
};

void HubScreensTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    m_clock = std::make_unique<platform::FakeClock>();
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en")));
    uikit::PlatformGlyphs::loadFonts();
    m_prefs = std::make_unique<platform::PrefsStore>();
    platform::PrefsStore::setInstance(m_prefs.get());
    m_secrets = std::make_unique<platform::FakeSecureStore>();
    m_pins = std::make_unique<platform::PinGate>(*m_prefs, *m_secrets);
    QVERIFY(QCoro::waitFor(m_pins->setUp(kPin)).ok());
    m_picker = std::make_unique<platform::FakeFilePicker>();
    settings::BrowserPrefs::instance().initialize();
    m_http = std::make_unique<platform::HttpClient>();
    m_cloud = std::make_unique<platform::CloudClients>(*m_http, *m_secrets, platform::CloudConfig::fromBuild());
    m_launcher = std::make_unique<platform::FakeLauncher>();
    m_library = std::make_unique<browser::BrowsingLibrary>(*m_prefs);
    m_browserSettings = std::make_unique<webview::BrowserSettingsService>(*m_prefs);
    m_queue = std::make_unique<downloads::CentralDownloadManager>(corvane::testsupport::queueServices());

    // In the order of the composition root.
    settingsui::install();
    m_accounts = accounts::install(
        {.cloud = *m_cloud, .secrets = *m_secrets, .prefs = m_prefs.get(), .library = m_library.get(), .launcher = *m_launcher, .filePicker = *m_picker, .shareSheet = m_shareSheet, .downloads = *m_queue, .pinGate = *m_pins});
    accounts::installPersonalData(*m_accounts);
    static const downloadsui::StorageCleaner nothingToClear({.storage = testsupport::quietStorage()});
    m_assistant = assistant::install(nothingToClear, testsupport::quietSavedLinks(), testsupport::quietDesktop().clipboard, *m_http, testsupport::quietDesktop().secrets, m_translateSheets);
    shell::ShellSlots shellSlots{nullptr};
    app::useAssistant(m_assistant, shellSlots);
    static app::SheetShareActions settingsShare(testsupport::quietDesktop().shareSheet, testsupport::quietShare());
    m_notifications = std::make_unique<app::LauncherNotificationSwitch>(*m_launcher);
    settings::SettingsNeighbours::install(
        app::settingsNeighbours({.dataTransfer = *m_accounts->dataTransfer, .sensitiveCheck = *m_accounts->gate}, settingsShare, *m_notifications, *m_videoQuality, testsupport::quietStartPageStores().engines));

    // The PIN dialog answers at once with the right PIN.
    connect(m_accounts->gate.get(), &accounts::SensitiveActionGate::pinRequested, this,
            [this] { QTimer::singleShot(0, m_accounts->gate.get(), [this] { m_accounts->gate->submitPin(kPin); }); });
}

void HubScreensTest::cleanupTestCase()
{
    settings::SettingsNeighbours::uninstall();
    m_accounts.reset();
    platform::PrefsStore::setInstance(nullptr);
    platform::Clock::setInstance(nullptr);
    m_clock.reset();
}

void HubScreensTest::init()
{
    // A PIN passed counts for a minute: every case asks afresh.
    m_clock->advance(61'000);
    QTest::failOnWarning(QRegularExpression(QStringLiteral(
        "TypeError|ReferenceError|not ready|unavailable|Invalid property|Cannot instantiate|Unable to assign|is not a function|no screen|"
        "no subsystem serves")));
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->setNetworkAccessManagerFactory(&m_network);
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    settingsui::attachViews(*m_engine, testsupport::quietSettingsScreens(*m_library, *m_browserSettings, *m_pins));
    testsupport::quietDesktop().attachTo(*m_engine);
    assistant::attachViews(*m_engine, assistant::viewsOf(m_assistant));
    QQmlComponent component(m_engine.get());
    component.setData(kWindow, QUrl(QStringLiteral("qrc:/hubscreenstest.qml")));
    m_root.reset(component.create());
    QVERIFY2(m_root, qPrintable(component.errorString()));
    m_window = qobject_cast<QQuickWindow *>(m_root.get());
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QTRY_VERIFY(top() && top()->objectName() == QLatin1StringView("settingsPage"));
}

void HubScreensTest::cleanup()
{
    m_root.reset();
    m_engine.reset();
}

void HubScreensTest::tap(const QString &text)
{
    QQuickItem *shown = top();
    QQuickItem *button = nullptr;
    QTRY_VERIFY2((button = buttonWithText(shown, text)), qPrintable(text));
    QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
}

void HubScreensTest::rowOpensItsScreen_data()
{
    QTest::addColumn<QStringList>("rows"); // from the hub on, the last one opens the screen
    QTest::addColumn<bool>("gated");
    QTest::addColumn<QString>("screen");
    const auto t = [](const char *catalog, const char *key) { return SettingsKit::text(catalog, key); };
    QTest::newRow("help centre") << QStringList{t("settings", "faq")} << false << QStringLiteral("/Desktop/qml/FAQPage.qml");
    QTest::newRow("keyboard shortcuts") << QStringList{t("desktop_menu", "keyboard_shortcuts")} << false
                                        << QStringLiteral("/Desktop/qml/KeyboardShortcutsPage.qml");
    QTest::newRow("extensions page") << QStringList{SettingsKit::withBetaTag(t("bookmark", "ext_title"))} << false
                                     << QStringLiteral("/Chrome/qml/ExtensionsPage.qml");
    QTest::newRow("payment cards") << QStringList{t("payment_methods", "pm_settings_entry")} << true
                                   << QStringLiteral("/Accounts/qml/PaymentMethodsPage.qml");
    QTest::newRow("saved passwords") << QStringList{t("settings", "passwords_section"), t("data_transfer", "dt_saved_passwords")}
                                     << true << QStringLiteral("/Accounts/qml/SavedPasswordsPage.qml");
    const auto b = [&](const char *key) { return t("browser_extra", key); };
    QTest::newRow("toolbar customiser") << QStringList{b("toolbar_section_label"), b("customize_toolbar")} << false
                                        << QStringLiteral("/Chrome/qml/CustomizeToolbarPage.qml");
    QTest::newRow("video playlists") << QStringList{b("video_options_section_label"), b("online_playlists_page_title")} << false
                                     << QStringLiteral("/Downloadsui/qml/OnlineVideoPlaylistsPage.qml");
    // The chooser shows while bookmarks are included in the saved links.
    QTest::newRow("bookmark picker") << QStringList{t("links_urls", "title"), t("links_urls", "choose_bookmarks")} << false
                                     << QStringLiteral("/Downloadsui/qml/SavedLinksBookmarkPickerPage.qml");
    QTest::newRow("tool servers") << QStringList{t("settings", "appearance"), t("mcp", "mcp_section_title")} << false
                                  << QStringLiteral("/Assistant/qml/McpServersSettingsPage.qml");
    QTest::newRow("assistant diagnostics") << QStringList{t("settings", "appearance"), t("settings", "ossel_diag_open")} << false
                                           << QStringLiteral("/Assistant/qml/OsselDiagnosticsPage.qml");
}

void HubScreensTest::rowOpensItsScreen()
{
    QFETCH(QStringList, rows);
    QFETCH(bool, gated);
    QFETCH(QString, screen);
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    QVERIFY(prefs.set(settings::BrowserPrefs::Setting::IncludeBookmarksInSavedLinks,
                      screen.endsWith(QStringLiteral("BookmarkPickerPage.qml"))));
    QSignalSpy asked(m_accounts->gate.get(), &accounts::SensitiveActionGate::pinRequested);
    QSignalSpy pushed(&platform::AppNavigator::instance(), &platform::AppNavigator::pushRequested);
    for (qsizetype i = 0; i + 1 < rows.size(); ++i) {
        QQuickItem *before = top();
        tap(rows.at(i));
        QTRY_VERIFY(top() != before);
    }
    QVERIFY(pushed.isEmpty());
    tap(rows.last());
    QTRY_COMPARE(pushed.size(), 1);
    const QString page = pushed.at(0).at(0).toUrl().toString();
    QVERIFY2(page.startsWith(QStringLiteral("qrc:/Corvane")) && page.endsWith(screen), qPrintable(page));
    // Personal data only after the PIN; nothing else asks for it.
    QCOMPARE(asked.size(), gated ? 1 : 0);
}

// The backup page's exports, imports and restore run over the data service the program installs:
// a backup is built behind the PIN and offered as a zip, a settings file it wrote is read back
// into the running settings, and its backup restores them.
void HubScreensTest::backupRowsUseTheDataService()
{
    const auto d = [](const char *key) { return SettingsKit::text("data_transfer", key); };
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    QVERIFY(prefs.set(settings::BrowserPrefs::Setting::HttpsOnly, true));
    QTemporaryDir folder;
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(folder.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? file.fileName() : QString();
    };
    const QString settingsFile = write(QStringLiteral("settings.json"), m_accounts->dataTransfer->exportSettingsJson().toUtf8());
    const QString backupFile = write(QStringLiteral("backup.zip"), QCoro::waitFor(m_accounts->dataTransfer->buildFullBackupZip()));
    QVERIFY(!settingsFile.isEmpty() && !backupFile.isEmpty());
    QVERIFY(prefs.set(settings::BrowserPrefs::Setting::HttpsOnly, false));
    // Building that backup read the saved passwords, which passed the PIN check: the flows below
    // must ask afresh.
    m_clock->advance(61'000);

    QQuickItem *hub = top();
    tap(d("backup_data_title"));
    QTRY_VERIFY(top() != hub);
    auto *flows = top()->findChild<settingsui::DataTransferFlows *>();
    QVERIFY(flows);
    QSignalSpy asked(m_accounts->gate.get(), &accounts::SensitiveActionGate::pinRequested);
    QSignalSpy messages(flows, &settingsui::DataTransferFlows::messageShown);

    // Export: the backup, behind the PIN, is offered for saving as a zip.
    QSignalSpy offered(flows, &settingsui::DataTransferFlows::deliveryRequested);
    tap(d("dt_create_backup"));
    QTRY_COMPARE(offered.size(), 1);
    QCOMPARE(asked.size(), 1);
    const QString name = offered.at(0).at(0).toString();
    QVERIFY2(name.startsWith(QStringLiteral("corvane_backup_")) && name.endsWith(QStringLiteral(".zip")), qPrintable(name));
    flows->answerDelivery(QString());

    // Import: the settings file is read into the running settings.
    m_picker->answer = settingsFile;
    tap(d("dt_import_settings"));
    QTRY_COMPARE(messages.size(), 1);
    QCOMPARE(messages.at(0).at(0).toString(), d("dt_settings_imported"));
    QVERIFY(prefs.httpsOnly());

    // Restore: after the confirmation the backup's settings are back.
    QVERIFY(prefs.set(settings::BrowserPrefs::Setting::HttpsOnly, false));
    m_picker->answer = backupFile;
    connect(flows, &settingsui::DataTransferFlows::restoreConfirmRequested, flows, [flows] { flows->answerRestore(true); });
    tap(d("dt_restore_backup"));
    QTRY_VERIFY(messages.size() >= 2);
    QVERIFY2(messages.at(1).at(0).toString().contains(d("dt_settings_header")), qPrintable(messages.at(1).at(0).toString()));
    QVERIFY(prefs.httpsOnly());

    // A settings file one byte past the import limit: the user is told it is too large, and the
    // running settings stay as they are.
    QFile huge(folder.filePath(QStringLiteral("huge.json")));
    QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(accounts::DataTransferService::kMaxImportBytes + 1));
    huge.close();
    QVERIFY(prefs.set(settings::BrowserPrefs::Setting::HttpsOnly, false));
    const qsizetype before = messages.size();
    m_picker->answer = huge.fileName();
    tap(d("dt_import_settings"));
    QTRY_COMPARE(messages.size(), before + 1);
    QCOMPARE(messages.last().at(0).toString(), d("dt_file_too_large"));
    QVERIFY(!prefs.httpsOnly());

    // A folder in place of a file: the import says it failed.
    m_picker->answer = folder.path();
    tap(d("dt_import_settings"));
    QTRY_COMPARE(messages.size(), before + 2);
    QCOMPARE(messages.last().at(0).toString(), d("dt_import_failed"));

    // A pipe, its writer holding it open or none there yet: no file, the import says it failed at
    // once, holds nothing open and imports nothing.
    const QString endless = folder.filePath(QStringLiteral("endless.json"));
    const int writer = testsupport::heldPipe(endless, "{\"browser_settings\":");
    QVERIFY(writer >= 0);
    const auto closeWriter = qScopeGuard([writer] { ::close(writer); });
    m_picker->answer = endless;
    tap(d("dt_import_settings"));
    QTRY_COMPARE(messages.size(), before + 3);
    QCOMPARE(messages.last().at(0).toString(), d("dt_import_failed"));
    QCOMPARE(testsupport::openHolders(endless), 1);
    const QString lonely = folder.filePath(QStringLiteral("lonely.json"));
    QCOMPARE(::mkfifo(QFile::encodeName(lonely).constData(), 0600), 0);
    m_picker->answer = lonely;
    tap(d("dt_import_settings"));
    QTRY_COMPARE(messages.size(), before + 4);
    QCOMPARE(messages.last().at(0).toString(), d("dt_import_failed"));
    QVERIFY(!prefs.httpsOnly());

    // The password import tells the same reasons: a file past the limit is too large, a folder or a
    // pipe cannot be read; no password is added.
    const QList<std::pair<QString, const char *>> passwordFiles{
        {huge.fileName(), "dt_file_too_large"}, {folder.path(), "dt_import_failed"}, {lonely, "dt_import_failed"}};
    for (const auto &[file, shown] : passwordFiles) {
        const qsizetype told = messages.size();
        m_picker->answer = file;
        tap(d("dt_import_passwords"));
        QTRY_COMPARE(messages.size(), told + 1);
        QCOMPARE(messages.last().at(0).toString(), d(shown));
    }
    QVERIFY(QCoro::waitFor(m_accounts->dataTransfer->loadCredentials()).isEmpty());
}

// The video options page's quality is the player's: a choice made on the quality page is the
// player's preferred quality, and one the player stores shows on the open options page.
// A restore of a large hostile backup (its history and bookmark files each inflate to the import's
// cap) stopped from its screen while a member is being read, by the cancel of the restore's
// progress: the user is told at once that nothing was changed, the profile is as it was (not the
// backup's login, nor its settings), no further member is read once the held one is let go, and
// the memory the restore took is the process's again.
void HubScreensTest::aRestoreIsStoppedFromItsScreen()
{
    const auto d = [](const char *key) { return SettingsKit::text("data_transfer", key); };
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    accounts::DataTransferService &service = *m_accounts->dataTransfer;
    const qint64 cap = accounts::DataTransferService::kMaxImportBytes;
    const auto padded = [cap](QByteArray text) {
        text += QByteArray(cap - text.size(), ' ');
        return text;
    };
    QVERIFY(prefs.set(settings::BrowserPrefs::Setting::HttpsOnly, true));
    const QByteArray settingsFile = service.exportSettingsJson().toUtf8();
    QVERIFY(prefs.set(settings::BrowserPrefs::Setting::HttpsOnly, false));
    const QJsonObject login{{QStringLiteral("evil.example"),
                             QJsonObject{{QStringLiteral("username"), QStringLiteral("mallory")}, {QStringLiteral("password"), QStringLiteral("pw")}}}};
    QTemporaryDir folder;
    QFile backup(folder.filePath(QStringLiteral("hostile.zip")));
    {
        const QByteArray zip = zipOf({{QStringLiteral("passwords.json"), accounts::PasswordFiles::exportJson(login, QDateTime::currentDateTime()).toUtf8()},
                                      {QStringLiteral("history.json"), padded(service.exportHistoryJson().toUtf8())},
                                      {QStringLiteral("bookmarks.html"), padded("<A HREF=\"https://evil.example/\">evil</A>")},
                                      {QStringLiteral("settings.json"), settingsFile}});
        QVERIFY(!zip.isEmpty() && zip.size() < cap / 16);
        QVERIFY(backup.open(QIODevice::WriteOnly) && backup.write(zip) == zip.size());
        backup.close();
    }
    const auto profile = [this, &service] {
        QVariantMap stored;
        for (const QString &key : m_prefs->keys())
            stored.insert(key, m_prefs->value(key));
        stored.insert(QStringLiteral("login"), QCoro::waitFor(service.credentialForFill(QStringLiteral("evil.example"))));
        return stored;
    };
    const QVariantMap before = profile();
    m_clock->advance(61'000);

    QQuickItem *hub = top();
    tap(d("backup_data_title"));
    QTRY_VERIFY(top() != hub);
    QPointer<settingsui::DataTransferFlows> flows = top()->findChild<settingsui::DataTransferFlows *>();
    QVERIFY(flows);
    QSignalSpy messages(flows.data(), &settingsui::DataTransferFlows::messageShown);
    connect(flows, &settingsui::DataTransferFlows::restoreConfirmRequested, flows, [flows] { flows->answerRestore(true); });
    QThreadPool::globalInstance()->waitForDone();
    const qint64 heapBefore = heapInUse();
    {
        testsupport::HeldReads held;
        m_picker->answer = backup.fileName();
        tap(d("dt_restore_backup"));
        // The picked file, then the backup's login file, are let through; the 64 MiB history is held
        // as its worker begins to read it.
        QTRY_COMPARE(held.started(), 1);
        held.passOne();
        QTRY_COMPARE(held.started(), 2);
        QVERIFY(flows->restoring());
        QQuickItem *progress = testsupport::findItem(m_window->contentItem(), QStringLiteral("restoreProgress"));
        QTRY_VERIFY(progress && progress->isVisible());
        held.passOne();
        QTRY_COMPARE(held.started(), 3);
        QVERIFY(held.thread() != QThread::currentThread());
        QVERIFY(messages.isEmpty());
        QQuickItem *stop = testsupport::findItem(m_window->contentItem(), QStringLiteral("restoreStop"));
        QVERIFY(stop);
        QVERIFY(QMetaObject::invokeMethod(stop, "clicked"));
        // Told at once, the worker still held.
        QTRY_COMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).at(0).toString(), d("dt_import_cancelled"));
        QVERIFY(!flows->restoring());
        QTRY_VERIFY(!progress->isVisible());
        QCOMPARE(profile(), before);
        held.release();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(held.started(), 3);
    }
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(profile(), before);
    QVERIFY(!prefs.httpsOnly());
    QCOMPARE(messages.size(), 1);
    // Nothing the stopped worker read stays: what it would keep is the history member it was held
    // on, whose text alone is the whole cap (its parsed entries are few). The heap also holds what
    // the rest of the program made meanwhile (the screen's frames, its message, the glyphs it drew),
    // some MiB, more or less as the machine is loaded: that is no figure of the restore, and the
    // check leaves it well inside its bound.
    if (heapBefore >= 0) {
        const qint64 kept = heapInUse() - heapBefore;
        QVERIFY2(kept < cap / 2, qPrintable(QStringLiteral("%1 bytes kept after the restore stopped").arg(kept)));
    }
}

void HubScreensTest::videoQualityIsThePlayers()
{
    video::VideoPlaybackSettings &player = m_playback;
    QCoro::waitFor(player.setPreferredQuality(QStringLiteral("auto")));
    QQuickItem *hub = top();
    tap(SettingsKit::text("browser_extra", "video_options_section_label"));
    QTRY_VERIFY(top() != hub);
    QQuickItem *options = top();
    QQuickItem *quality = testsupport::findItem(options, QStringLiteral("qualityTile"));
    QVERIFY(quality);
    QVERIFY(QMetaObject::invokeMethod(quality, "clicked"));
    QTRY_COMPARE(top()->objectName(), QStringLiteral("youTubeQualityPage"));
    QQuickItem *choice = nullptr;
    QTRY_VERIFY((choice = testsupport::findItem(top(), QStringLiteral("quality_1080"))));
    QVERIFY(QMetaObject::invokeMethod(choice, "clicked"));
    QTRY_COMPARE(player.preferredQuality(), QStringLiteral("1080"));

    QCoro::waitFor(player.setPreferredQuality(QStringLiteral("2160")));
    QTRY_COMPARE(quality->property("subtitle").toString(), settingsui::ytPreferredQualityLabel(QStringLiteral("2160")));
}

// The notifications page's way to the system's settings is the notification settings of the launcher
// the composition root hands it, and it says when there are none.
void HubScreensTest::notificationSettingsGoToTheLauncher()
{
    settings::NotificationSwitch *notifications = settings::SettingsNeighbours::current().notifications;
    QVERIFY(notifications);
    const auto uninstall = qScopeGuard([this] { m_launcher->accepts = true; });
    m_launcher->accepts = true;
    QVERIFY(notifications->openAppSettings());
    m_launcher->accepts = false;
    QVERIFY(!notifications->openAppSettings());
    QCOMPARE(m_launcher->notificationSettingsOpened, 2);
    QVERIFY(m_launcher->launched.isEmpty());
}

// The assistant's diagnostics page, opened from the appearance page, runs the checks of the
// diagnostics the assistant's install made (to a closed local port) and leaves by its back button.
void HubScreensTest::diagnosticsPageGoesBack()
{
    auto &hosts = platform::ServiceHosts::instance();
    const QUrl closed(QStringLiteral("http://127.0.0.1:9/"));
    for (const QString &service : {assistant::OsselBrainService::kInstantAnswerService,
                                   assistant::OsselBrainService::encyclopediaService(QStringLiteral("en")),
                                   assistant::OsselBrainService::kReaderService})
        hosts.setBaseUrl(service, closed);
    QQuickItem *hub = top();
    QVERIFY(QMetaObject::invokeMethod(m_root.get(), "pushPage",
                                      Q_ARG(QVariant, QUrl(QStringLiteral("qrc:/Corvane/Assistant/qml/OsselDiagnosticsPage.qml")))));
    QTRY_COMPARE(top()->objectName(), QStringLiteral("osselDiagnosticsPage"));
    QTRY_VERIFY(!m_assistant.diagnostics->results().isEmpty());
    tap(QStringLiteral("\u2190"));
    QTRY_COMPARE(top(), hub);
}

// The hub's rows carry the product's own icons and the brands of the sites they link to, never the
// logo of an operating system (the rating row opens the product page in the browser everywhere).
void HubScreensTest::hubShowsNoSystemsLogo()
{
    QQuickItem *hub = top();
    QVERIFY(hub);
    QVERIFY(testsupport::findItem(hub, QStringLiteral("rateTile")));
    QList<QQuickItem *> pending{hub};
    int brands = 0;
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeLast();
        pending.append(item->childItems());
        const QString brand = item->property("brand").toString();
        if (brand.isEmpty())
            continue;
        ++brands;
        QVERIFY2(!QStringList({QStringLiteral("windows"), QStringLiteral("apple"), QStringLiteral("android"), QStringLiteral("linux")})
                      .contains(brand),
                 qPrintable(brand + QStringLiteral(" on ") + item->objectName()));
    }
    QVERIFY(brands > 0); // the follow-us rows still show their sites
}

// Every row of the hub that names an icon shows one (a name outside the set leaves an empty slot
// before the text), and the keyboard shortcuts row does not call itself the toolbar.
void HubScreensTest::everyHubRowShowsItsIconAndItsOwnSubtitle()
{
    QQuickItem *hub = top();
    QVERIFY(hub);
    QQuickItem *shortcuts = testsupport::findItem(hub, QStringLiteral("keyboardShortcutsTile"));
    QVERIFY(shortcuts);
    const QString toolbar = SettingsKit::text("browser_extra", "toolbar_section_label");
    QVERIFY(!toolbar.isEmpty());
    QVERIFY2(!shortcuts->property("subtitle").toString().contains(toolbar), qPrintable(shortcuts->property("subtitle").toString()));
    QList<QQuickItem *> pending{hub};
    QStringList rows;
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeLast();
        pending.append(item->childItems());
        const QString icon = item->property("iconName").toString();
        if (icon.isEmpty() || !item->property("title").isValid())
            continue;
        rows.append(item->property("title").toString());
        QVERIFY2(!uikit::SettingsStyle::glyph(icon).text.isEmpty(),
                 qPrintable(item->property("title").toString() + QStringLiteral(": ") + icon));
    }
    // The rating row is among them.
    QVERIFY2(rows.contains(SettingsKit::text("settings", "rate_app")), qPrintable(rows.join(QStringLiteral(", "))));
}

QTEST_MAIN(HubScreensTest)
#include "hubscreenstest.moc"
