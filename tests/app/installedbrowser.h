#pragma once

#include "accounts/sitestoreservice.h"
#include "audio/sleeptimerservice.h"
#include "browser/browsertab.h"
#include "browser/browsinglibrary.h"
#include "browser/containerstoreservice.h"
#include "browser/lockedprivatetabs.h"
#include "browser/platformbrowserpagestate.h"
#include "downloads/centraldownloadmanager.h"
#include "downloadsui/downloadsrouter.h"
#include "downloadsui/onlinevideoplaylistservice.h"
#include "extensions/runtime/extensionruntime.h"
#include "filtering/adfilterservice.h"
#include "filtering/adrequestfilter.h"
#include "filtering/userscriptservice.h"
#include "extensions/extensionserver.h"
#include "extensions/extensionthemeservice.h"
#include "library/libraryservice.h"
#include "library/playhistoryservice.h"
#include "library/urlaudiodownloader.h"
#include "media/install.h"
#include "navigation/navigatorrequests.h"
#include "platform/camerapermission.h"
#include "platform/ffmpegrunner.h"
#include "platform/jsonfileprefsstore.h"
#include "platform/launcher.h"
#include "platform/memorytrim.h"
#include "platform/sharesheet.h"
#include "platform/paths.h"
#include "platform/pingate.h"
#include "platform/securestore.h"
#include "storage/privatevaultstore.h"
#include "storage/storageservice.h"
#include "webview/focusedediting.h"
#include "webview/install.h"
#include "webview/quickwebviewcontroller.h"

#include "support/quiethttp.h"
#include "desktop/desktopcommands.h"
#include "support/fakedesktop.h"
#include "support/loopbackonlynetwork.h"
#include "support/signedinaccount.h"
#include "support/scriptedhttpserver.h"

#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

// The browser page as the program builds it (the web view, media, downloads and navigation
// installs over the real engine, the preferences in a file), in a window that a test drives with
// mouse and key events handed to it the way the window system hands them (QTest events through
// QWindowSystemInterface, spontaneous like real input), over pages of a loopback server. The page
// suites derive from it.
// The suite's own folder, removed with the suite without a word: what the engine's threads still
// write into it as they stop would otherwise end in a warning after the test log has closed, which
// the test library answers with an abort.
class QuietTemporaryDir : public QTemporaryDir {
public:
    QuietTemporaryDir() { setAutoRemove(false); }
    ~QuietTemporaryDir() { QDir(path()).removeRecursively(); }
    QuietTemporaryDir(const QuietTemporaryDir &) = delete;
    QuietTemporaryDir &operator=(const QuietTemporaryDir &) = delete;
};

class InstalledBrowser : public QObject {
    Q_OBJECT
protected:
    // A small page with a title.
    static QByteArray html(const QByteArray &title, const QByteArray &body);

    // Once per suite: the installs, the window and the server's pages.
    void setUp();
    // Before each case: no stored tabs, no site permissions, nothing launched.
    void reset();
    // In the running case: a view that the page loads by its address and that no module linked into
    // the suite holds fails the case, as it would leave a screen of the program blank.
    static void failOnMissingViews();
    void closePage();

    QQuickItem *openPage(const QString &url);
    // The page with further properties (a sign-in capture key, handed-over links, ...).
    QQuickItem *openPage(const QString &url, const QVariantMap &properties);
    corvane::browser::PlatformBrowserPageState *page() const;
    corvane::media::PageDownloadCoordinator *downloads() const { return page()->media()->coordinator(); }
    corvane::webview::QuickWebViewController *viewOf(const corvane::browser::BrowserTab *tab) const;
    bool waitForPage(const corvane::browser::BrowserTab *tab, const QString &title);
    // Presses the centre of the page element matching selector, in the tab's view.
    bool clickInPage(const corvane::browser::BrowserTab *tab, const QString &selector);
    bool clickItem(QQuickItem *item);
    // A visible item of the window by its object name (delegates and pop-up content included).
    QQuickItem *itemNamed(const QString &name) const;
    QString evaluate(corvane::webview::IWebViewController *view, const QString &script);
    QString url(const QByteArray &path, const QString &host = QStringLiteral("127.0.0.1")) const;
    void typeAddress(const QString &address);

    QuietTemporaryDir m_root;
    // The desktop's command road the pages register with, as the composition root makes it; the
    // engine's key layer runs its bindings through it. Made first, it outlives every page.
    corvane::desktop::DesktopCommands m_commands;
    std::unique_ptr<corvane::platform::JsonFilePrefsStore> m_prefs;
    std::unique_ptr<corvane::platform::Paths> m_paths;
    // The desktop's layers the screens reach, attached to the engine as the program attaches its own.
    corvane::testsupport::FakeDesktop m_desktop;
    // The one launcher the browser's parts are handed: the desktop's.
    corvane::platform::FakeLauncher &m_launcher = m_desktop.launcher;
    // The one keychain: the desktop's, which the screens reach as well.
    corvane::platform::FakeSecureStore &m_secrets = m_desktop.secrets;
    // The locked folder's PIN gate, over the test's preferences and keychain.
    std::unique_ptr<corvane::platform::PinGate> m_pins;
    const corvane::platform::FfmpegRunner m_ffmpeg;
    corvane::platform::MemoryTrim m_trim;
    corvane::platform::FakeLifecycle m_lifecycle;
    std::unique_ptr<corvane::webview::Installed> m_web;
    std::unique_ptr<corvane::storage::StorageService> m_storage;
    std::unique_ptr<corvane::storage::PrivateVaultStore> m_vault;
    // The queue's saver and the queue, which the page media's records follow and so outlive them.
    std::unique_ptr<corvane::downloads::StorageFileSaver> m_saver;
    std::unique_ptr<corvane::downloads::CentralDownloadManager> m_queue;
    // The download surfaces' router, as the composition root makes it, over the test's storage and
    // launcher; the engine's views and the installs a test makes share it.
    corvane::platform::UnavailableShareSheet m_shareSheet;
    std::unique_ptr<corvane::downloadsui::DownloadsRouter> m_router;
    // What the router asks of the engine's main navigation, as the composition root makes it.
    corvane::navigation::NavigatorRequests m_navigator{nullptr};
    std::unique_ptr<corvane::media::Installed> m_media;
    // The online-video playlists the pages add to and their screen shows, over the test's preferences.
    std::unique_ptr<corvane::downloadsui::OnlineVideoPlaylistService> m_videoPlaylists;
    std::unique_ptr<corvane::browser::BrowsingLibrary> m_library;
    std::unique_ptr<corvane::browser::LockedPrivateTabs> m_privateTabs;
    corvane::browser::ContainerStoreService m_containers;
    corvane::extensions::ExtensionThemeService m_themes;
    corvane::extensions::ExtensionServer m_extensionServer{0};
    // The one store of scripts and extensions, which the runtime and the views the engine makes read.
    corvane::filtering::UserScriptService m_scripts{corvane::testsupport::quietHttp()};
    // The ad filter of the pages, over the process's stores, and the request filter over it.
    corvane::filtering::AdFilterService m_adFilters{corvane::testsupport::quietHttp()};
    corvane::filtering::AdRequestFilter m_adRequests{m_adFilters};
    std::unique_ptr<corvane::extensions::ExtensionRuntime> m_extensions;
    // The account the browser menu shows and the site store of the start screen's apps sheet:
    // quiet ones of the test's own, made before the engine, which outlives them.
    corvane::testsupport::OwnSignedInAccount m_account;
    corvane::platform::PrefsStore m_siteStorePrefs;
    corvane::accounts::SiteStoreService m_siteStore{&m_siteStorePrefs};
    // The library and the play history the audio library screen shows, over the test's preferences.
    std::unique_ptr<corvane::library::LibraryService> m_audioLibrary;
    std::unique_ptr<corvane::library::PlayHistoryService> m_playHistory;
    // The library views' offline download queue, which fetches nothing (no test here downloads a track).
    corvane::library::UrlAudioDownloader m_audioDownloads{{}};
    corvane::audio::SleepTimerService m_sleepTimer;
    // Before the engine: it outlives it.
    corvane::testsupport::LoopbackOnlyFactory m_network;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_page = nullptr;
    corvane::testsupport::ScriptedHttpServer m_server;
    // The camera permission the program hands its chrome: the desktop's.
    corvane::platform::DesktopCameraPermission m_desktopCamera{m_launcher};
    // The focus the menus' editing commands act on, remembered as the composition root makes it.
    corvane::webview::FocusedEditing m_editing;
};
