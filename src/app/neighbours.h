#pragma once

#include "chrome/neighbours.h"
#include "desktop/install.h"
#include "home/homepagestate.h"
#include "library/libraryviews.h"
#include "navigation/mainnavcontrollerstate.h"
#include "settings/neighbours.h"
#include "settingsui/screenneighbours.h"
#include "storage/lockedfoldercontroller.h"

#include <functional>
#include <memory>

namespace corvane::audio {
class IPlaylistService;
}
namespace corvane::browser {
class BrowsingLibrary;
class LockedPrivateTabs;
struct PageNeighbours;
} // namespace corvane::browser
namespace corvane::downloads {
class CentralDownloadManager;
class VideoSiteDownloads;
class YoutubeDownloadService;
}
namespace corvane::desktop {
class NotificationService;
class ShareHelper;
}
namespace corvane::downloadsui {
class DownloadsRouter;
class OnlineVideoPlaylistService;
}

namespace corvane::filtering {
class AdFilterService;
class AdRequestFilter;
}
namespace corvane::navigation {
class CustomEngineStore;
class FaviconCacheService;
class ShortcutService;
} // namespace corvane::navigation
namespace corvane::platform {
class CameraPermission;
class HttpClient;
class Launcher;
class Clipboard;
class SecureStore;
class ShareSheet;
class PinGate;
} // namespace corvane::platform
namespace corvane::webview {
class FocusedEditing;
}

namespace corvane::video {
class VideoPlaybackSettings;
}
namespace corvane::assistant {
class OsselHostBridge;
}

namespace corvane::app {

// What the settings use of the personal data, made by accounts::install.
struct PersonalDataNeighbours {
    settings::DataTransfer &dataTransfer;
    settings::SensitiveCheck &sensitiveCheck;
};

// The settings screens' share actions: link cleaning's switch and texts, through share into sheet
// (both outlive them).
class SheetShareActions : public settings::ShareActions {
public:
    SheetShareActions(platform::ShareSheet &sheet, desktop::ShareHelper &share)
        : m_sheet(sheet)
        , m_share(share)
    {
    }
    bool isCleanLinksEnabled() override;
    void setCleanLinksEnabled(bool enabled) override;
    QCoro::Task<> shareText(QString text, QString subject, QRectF anchor) override;

private:
    platform::ShareSheet &m_sheet;
    desktop::ShareHelper &m_share;
};

// The settings screens' view of NotificationService's master switch: the desktop grants, and keeps
// no page per app, so its way to the system's settings is launcher's notification settings (the
// launcher outlives the switch).
class LauncherNotificationSwitch : public settings::NotificationSwitch {
public:
    explicit LauncherNotificationSwitch(platform::Launcher &launcher);
    bool enabled() const override;
    void loadEnabledFromPrefs() override;
    bool isOsPermissionGranted() override;
    void setEnabled(bool enabled) override;
    Permission permissionStatus() override { return Permission::Granted; }
    Permission requestPermission() override { return Permission::Granted; }
    bool openAppSettings() override;

private:
    static desktop::NotificationService &service();
    platform::Launcher &m_launcher;
};

// The video options page's view of the program's playback options' preferred quality (playback
// outlives the view).
class PlaybackQualitySetting : public settings::VideoQualitySetting {
public:
    explicit PlaybackQualitySetting(video::VideoPlaybackSettings &playback);
    QString preferredQuality() const override;
    void setPreferredQuality(const QString &quality) override;

private:
    video::VideoPlaybackSettings &m_playback;
};

// What the settings screens use of other subsystems, whole: the start screen's CustomEngineStore,
// NotificationService's master switch (notifications), the quick downloader's two switches,
// videoQuality (the playback options' preferred quality), the assistant's switch, sharing through share, the data
// transfers and the sensitive-action gate, and every screen of another subsystem, each sent to the
// subsystem that owns it. Built once the accounts and the assistant are installed; the adapters,
// share and notifications live for the process, engines (the program's) as long as the table.
settings::SettingsNeighbours settingsNeighbours(const PersonalDataNeighbours &personalData, settings::ShareActions &share,
                                                settings::NotificationSwitch &notifications, settings::VideoQualitySetting &videoQuality,
                                                navigation::CustomEngineStore &engines);

// What the browser chrome calls in other subsystems: the tab overview, page translation and saving
// the page go to their owners; links are shared through share into sheet, their short links
// resolved through http; the history and bookmarks open the start screen's sheets; the media button
// is the quick downloader's floating button; voice search is the assistant's listening for a search;
// the QR scanner asks camera; the menu's items run through desktop's commands, and the page's
// translation and save open desktop's sheets. Camera, sheet, http and desktop must live as long as
// the table.
chrome::ChromeNeighbours chromeNeighbours(platform::CameraPermission &camera, platform::ShareSheet &sheet, platform::HttpClient &http,
                                          desktop::DesktopCommands &desktop, desktop::ShareHelper &share);

// What the start screen calls in other subsystems: the browsing library, the default-browser
// service, sharing into sheet, the full exit, the quick downloader's offers and copied-link memory, and what the
// home page opens for the media saver and the audio library; voice search is the assistant's, as in
// the chrome's table; the host bridge is the assistant's hostBridge; the full exit cancels the
// downloads of queue (which, like sheet, hostBridge and share, outlives the table); tabs are shared
// through share. Built once the assistant is installed.
navigation::MainNavNeighbours mainNavNeighbours(browser::BrowsingLibrary &library, const home::HomeScreens &home,
                                                downloads::CentralDownloadManager &queue, platform::ShareSheet &sheet,
                                                assistant::OsselHostBridge &hostBridge, desktop::ShareHelper &share);
// The full exit after the quit dialog: audio stopped, every download not complete, failed or
// cancelled cancelled, then exit(0) 250 ms later.
void quitFully(downloads::CentralDownloadManager &queue, std::function<void(int code)> exit);

// The screens the home page opens: the saved links (through router, which outlives the screens),
// the audio library, and the quick download (a video-site link downloads on the device into the
// queue through videoSite; other links go to the quick downloader).
home::HomeScreens homeScreens(downloadsui::DownloadsRouter &router, downloads::VideoSiteDownloads *videoSite);

// What the locked folder reaches of the browser: the private tabs kept behind it, and a kept tab
// reopened in a private tab of the browser session.
storage::LockedFolderNeighbours lockedFolderNeighbours(storage::KeptPrivateTabs &tabs);

// What the settings hub and the safety centre reach: the library whose history and bookmarks they
// clear, the start-up's default-browser request, the app lock's local authentication, the program's
// PIN gate and the older browser switches of the web view's install.
settingsui::ScreenNeighbours settingsScreens(browser::BrowsingLibrary &library, webview::BrowserSettingsService &browserSettings,
                                             platform::PinGate &pinGate);

// Every browser page registers with the desktop's command road (commands), opens an extension's pages
// inline through its runtime, keeps its private tabs in the browser's one kept list and adds pages
// to the online-video playlists of playlists; its external links open through launcher and its
// tools copy into clipboard, and the sign-in cookies they capture go into secrets; its ad blocking
// is the program's ad filter's and counts the blocks of its request filter (all outlive the pages).
browser::PageNeighbours pageNeighbours(browser::LockedPrivateTabs &privateTabs, downloadsui::OnlineVideoPlaylistService &playlists,
                                       platform::Launcher &launcher, platform::Clipboard &clipboard, platform::SecureStore &secrets,
                                       filtering::AdFilterService &adFilters, filtering::AdRequestFilter &adRequests,
                                       desktop::DesktopPageCommands &commands);

// The audio library's playlists: the video-site service's preview and listing of a playlist (the
// service outlives the answer).
std::unique_ptr<audio::IPlaylistService> videoSitePlaylists(downloads::YoutubeDownloadService &videoSite);

// What the library's views reach: the music search, radio and warming of links; the site icons of online tracks without catalogue art from the
// browser's icon cache (icons), so a host is asked once for every screen, and not at all while pictures are off;
// the lyrics of the lyrics service; the for-you feed recommendations and the tag reader tags (which outlive the views).
library::LibraryViews libraryViews(audio::AudioUrlService &links, audio::AudioLyricsService &lyrics,
                                   audio::AudioArtworkService &catalogue, navigation::FaviconCacheService &icons,
                                   library::RecommendationFeed &recommendations, audio::AudioMetadataService &tags);

// What desktop commands, key bindings and launcher links open, and the audio they control; the
// downloads screen and the saved links open through router, and the page save is pageSaver's (both
// outlive them). The window answers whether the navigator is up and runs a callback after its next
// frame. The menus' editing commands go to the focus editing remembers.
desktop::InstallServices desktopServices(downloadsui::DownloadsRouter &router, std::function<bool()> navigatorReady,
                                         std::function<void(std::function<void()>)> afterFrame, desktop::PageSaver &pageSaver,
                                         webview::FocusedEditing &editing);

// What the launcher links' quick screens open, for the engine that makes them; a quick link goes
// onto the start page through shortcuts (the program's, outliving the engine).
desktop::WidgetScreenServices quickScreenServices(navigation::ShortcutService &shortcuts);

} // namespace corvane::app
