// The composition root: builds the host window and plugs the application module into it.
#include "app/filteringinstall.h"
#include "host/entryarguments.h"
#include "host/hostwindow.h"
#include "host/logging.h"

#include "channels/channelnames.h"
#include "channels/methodchannel.h"
#include "downloads/centraldownloadmanager.h"
#include "downloads/pagestreamdownloads.h"
#include "downloads/storagefilesaver.h"
#include "downloads/services.h"
#include "platform/httpclient.h"
#include "platform/jsonfileprefsstore.h"
#include "platform/logging.h"
#include "platform/notifier.h"
#include "platform/securestore.h"
#include "platform/paths.h"
#include "settings/browserprefs.h"
#include "shell/applockgate.h"
#include "shell/bootstrapstate.h"
#include "shell/startup.h"
#include "shell/startupsteps.h"
#include "shell/windowmanager.h"
#include "shell/shellslots.h"
#include "browser/browsinglibrary.h"
#include "browser/platformbrowserpagestate.h"
#include "media/pagedownloadcoordinator.h"
#include "navigation/browsersession.h"
#include "navigation/platformglyphs.h"
#include "storage/storageservice.h"
#include "webview/urlrules.h"
#include "webview/webprofiles.h"
#include "webview/webviewhost.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Corvane_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Corvane_NavigationPlugin)
Q_IMPORT_QML_PLUGIN(Corvane_ChromePlugin)
Q_IMPORT_QML_PLUGIN(Corvane_BrowserPlugin)
Q_IMPORT_QML_PLUGIN(Corvane_MediaPlugin)
Q_IMPORT_QML_PLUGIN(Corvane_DownloadsuiPlugin)
Q_IMPORT_QML_PLUGIN(Corvane_StoragePlugin)
Q_IMPORT_QML_PLUGIN(Corvane_I18nPlugin)
Q_IMPORT_QML_PLUGIN(Corvane_WebviewPlugin)

using namespace corvane;

int main(int argc, char *argv[])
{
    // The launch arguments belong to the application module. Qt (and through it the web engine) is
    // built with the program name alone, so an argument such as a URL starting with "--" can never
    // act as a Qt or Chromium switch.
    platform::installMessagePattern();
    QStringList entryArguments = host::collectEntryArguments(argc, argv);
    const bool selfTest = entryArguments == QStringList{QStringLiteral("--self-test")};
    if (selfTest)
        entryArguments.clear();
    host::QtArguments qtArguments(argc, argv);
    // The web engine's scheme and start-up come before the application object.
    webview::WebProfiles::registerSchemes();
    webview::WebProfiles::prepareEngine();
    QGuiApplication app(qtArguments.argc(), qtArguments.argv());

    // The preferences file in the app-data folder, installed before anything reads a setting.
    const QString appData = platform::Paths::instance().appDataDir();
    platform::Paths::ensureDir(appData);
    platform::JsonFilePrefsStore prefs(appData + QStringLiteral("/prefs.json"));
    if (const auto loaded = prefs.load(); !loaded)
        qCWarning(lcHost).noquote() << "preferences:" << loaded.error().message;
    platform::PrefsStore::setInstance(&prefs);
    // Secrets go to the system keychain only; the HTTP client and notices serve every subsystem.
    platform::KeychainSecureStore secureStore;
    platform::SecureStore::setInstance(&secureStore);
    platform::HttpClient http;
    platform::HttpClient::setInstance(&http);
    platform::DBusNotifier notifier(QStringLiteral("Corvane"));
    platform::Notifier::setInstance(&notifier);
    // The download queue keeps its task records in the preferences so that downloads outlive the
    // process; the start-up sequence restores them. Auto-open refuses files that can run code.
    downloads::NetworkInformationConnectivity connectivity;
    downloads::CentralDownloadManager::Services downloadServices;
    downloadServices.records = &prefs;
    downloadServices.connectivity = &connectivity;
    downloadServices.openFile = [](const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    downloads::CentralDownloadManager downloadQueue(downloadServices);
    downloads::CentralDownloadManager::setInstance(&downloadQueue);
    // Browsing: the two profiles, each tab's view made by the web view host, the library over the
    // preferences; the main navigation opens browser pages drawn by the chrome.
    navigation::PlatformGlyphs::loadFonts();
    webview::WebProfiles webProfiles(appData + QStringLiteral("/web"));
    webview::WebViewHost webViewHost(&webProfiles);
    app::installFiltering(webProfiles);
    browser::BrowsingLibrary browsingLibrary(prefs);
    navigation::BrowserSession &browserSession = navigation::BrowserSession::instance();
    // Media on pages: every browser page has its own pill and download sheet over the shared queue,
    // page streams and storage; the strict gate answers from the browser preferences. The media the
    // interceptors see reach their page, and the engine's own downloads in either profile go to the
    // page on top.
    downloads::StorageFileSaver pageFileSaver(storage::StorageService::instance());
    downloads::PageStreamDownloads::Services streamServices;
    streamServices.saver = &pageFileSaver;
    downloads::PageStreamDownloads pageStreams(streamServices);
    media::PageDownloadCoordinator::Services pageDownloadServices;
    pageDownloadServices.streams = &pageStreams;
    pageDownloadServices.saver = &pageFileSaver;
    pageDownloadServices.savedFiles = [] { return storage::StorageService::instance().downloadedFiles(); };
    pageDownloadServices.strictDownloadsEnabled = [] { return settings::BrowserPrefs::instance().strictDownloadsEnabled(); };
    pageDownloadServices.hostPolicy = [](const QString &host) {
        return settings::BrowserPrefs::instance().getDownloadHostPolicy(host);
    };
    pageDownloadServices.setHostPolicy = [](const QString &host, const QString &policy) {
        settings::BrowserPrefs::instance().setDownloadHostPolicy(host, policy);
    };
    for (webview::WebProfile *profile : {webProfiles.ordinary(), webProfiles.offTheRecord()}) {
        media::PageDownloadCoordinator::watchRequests(profile->interceptor());
        media::PageDownloadCoordinator::routeProfileDownloads(profile->engineProfile(), [&browserSession] {
            browser::PlatformBrowserPageState *page = browserSession.activePage();
            return page ? page->mediaDownloads() : nullptr;
        });
    }
    browserSession.setPageFactory([&](QObject *parent) {
        auto *page = new browser::PlatformBrowserPageState(
            &browsingLibrary, browser::PlatformBrowserPageState::webViewFactory(&webViewHost), parent);
        page->setMediaDownloads(new media::PageDownloadCoordinator(pageDownloadServices, page));
        return page;
    });
    browserSession.setPageView(QUrl(QStringLiteral("qrc:/Corvane/Chrome/qml/BrowserPage.qml")));
    shell::ShellSlots::instance().setMainNavigation(QUrl(QStringLiteral("qrc:/Corvane/Navigation/qml/MainNavigation.qml")));
    // Declared before the window so that they outlive the root element it holds.
    shell::QWindowManager windowManager;
    shell::DefaultStartupSteps startup;

    host::HostWindow window(channels::ChannelRegistry::instance());
    QObject::connect(&window, &QQuickWindow::sceneGraphError, &app, [](QQuickWindow::SceneGraphError, const QString &message) {
        qCCritical(lcHost).noquote() << "the window cannot render:" << message;
        QCoreApplication::exit(1);
    });
    if (!window.initialize())
        return 1;

    // The application module plugs in here: its root QML goes into the window with
    // window.setRootComponent(url) (exit with 1 when that fails), it receives the accelerator
    // commands by setting a handler on the desktop-commands channel, and it starts with
    // entryArguments.
    qCDebug(lcHost) << "entry arguments:" << entryArguments.size();

    // The application module: accelerator commands reach it only while no lock screen shows; its
    // start-up sequence mounts the root element into the window.
    shell::DesktopCommandGate::instance().install(channels::ChannelRegistry::instance());
    shell::DesktopCommandGate::instance().setDownstream(
        [&browserSession](const channels::MethodCall &call, const channels::Responder &responder) {
            if (call.method != QLatin1StringView("command") || !call.arguments.canConvert<QString>()) {
                responder.notImplemented();
                return;
            }
            browserSession.handleDesktopCommand(call.arguments.toString());
            responder.success();
        });
    windowManager.setWindow(&window);
    startup.setWindowManager(&windowManager);
    startup.setFrameHook([&window](std::function<void()> callback) {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [connection, callback] {
            QObject::disconnect(*connection);
            callback();
        });
    });
    startup.setMounter([&window](shell::BootstrapState &state) {
        // "Follow the system" follows the app mode the window's frame already follows.
        shell::ThemeNotifier *theme = state.theme();
        theme->setSystemDark(window.darkFrame());
        QObject::connect(&window, &host::FramelessWindow::darkFrameChanged, theme,
                         [theme, &window] { theme->setSystemDark(window.darkFrame()); });
        window.engine().addImportPath(QStringLiteral("qrc:/"));
        if (!window.setRootComponent(QUrl(QStringLiteral("qrc:/Corvane/Shell/Main.qml"))))
            QCoreApplication::exit(1);
    });
    shell::runCorvane(entryArguments, startup);
    // An address given at launch opens in a new tab once the window has drawn; only web addresses.
    QObject::connect(&window, &host::HostWindow::firstFrameShown, &app, [entryArguments, &browserSession] {
        for (const QString &argument : entryArguments) {
            const QUrl url(argument, QUrl::StrictMode);
            if (url.isValid() && !url.host().isEmpty() && webview::UrlRules::isWebScheme(url)) {
                browserSession.openInNewTab(url.toString());
                break;
            }
        }
    }, Qt::SingleShotConnection);

    if (selfTest) {
        // A smoke test: the window is built and draws its first frame, then closes the way the caption
        // bar closes it, which ends the program with 0.
        QObject::connect(&window, &host::HostWindow::firstFrameShown, &app, [] {
            channels::ChannelRegistry::instance().invoke(channels::kWindowChromeChannel, QStringLiteral("close"), {},
                                                         [](const channels::MethodReply &) {});
        });
        QTimer::singleShot(60000, &app, [] {
            qCCritical(lcHost) << "self-test: no frame was rendered";
            QCoreApplication::exit(1);
        });
    }
    return app.exec();
}
