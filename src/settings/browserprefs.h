#pragma once

#include "settings/mcpserver.h"
#include "settings/searchengine.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <optional>

class QJsonObject;

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::settings {

// The browser preferences record: the browser settings nearly every subsystem reads, each a
// property with its own change signal (and settingChanged for listeners of many), kept as one JSON
// object under "browser_prefs_v1". It also keeps the download host policy and the tool-server list
// under keys of their own. One per process (instance()); tests build their own on their own store.
//
// Writes are synchronous on the calling (UI) thread: set() assigns, tells the listeners and writes
// the whole record to the preferences store before it returns. The store takes writes in call
// order and its file backend saves them in that order, so the newest value is always the one kept.
class BrowserPrefs : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString searchEngineId READ searchEngineId WRITE setSearchEngineId NOTIFY searchEngineIdChanged)
    Q_PROPERTY(bool aiEnabled READ aiEnabled WRITE setAiEnabled NOTIFY aiEnabledChanged)
    Q_PROPERTY(QString aiProviderId READ aiProviderId WRITE setAiProviderId NOTIFY aiProviderIdChanged)
    Q_PROPERTY(bool adBlockEnabled READ adBlockEnabled WRITE setAdBlockEnabled NOTIFY adBlockEnabledChanged)
    Q_PROPERTY(bool backgroundAudioEnabled READ backgroundAudioEnabled WRITE setBackgroundAudioEnabled NOTIFY backgroundAudioEnabledChanged)
    Q_PROPERTY(bool pipAllSites READ pipAllSites WRITE setPipAllSites NOTIFY pipAllSitesChanged)
    Q_PROPERTY(bool preferAudioOnly READ preferAudioOnly WRITE setPreferAudioOnly NOTIFY preferAudioOnlyChanged)
    Q_PROPERTY(bool videoAutoplayNext READ videoAutoplayNext WRITE setVideoAutoplayNext NOTIFY videoAutoplayNextChanged)
    Q_PROPERTY(bool youtubeAutoplayNext READ youtubeAutoplayNext WRITE setYoutubeAutoplayNext NOTIFY youtubeAutoplayNextChanged)
    Q_PROPERTY(bool videoBackgroundContinue READ videoBackgroundContinue WRITE setVideoBackgroundContinue NOTIFY videoBackgroundContinueChanged)
    Q_PROPERTY(bool showVideoMenu READ showVideoMenu WRITE setShowVideoMenu NOTIFY showVideoMenuChanged)
    Q_PROPERTY(bool ytRemoveRecommendations READ ytRemoveRecommendations WRITE setYtRemoveRecommendations NOTIFY ytRemoveRecommendationsChanged)
    Q_PROPERTY(bool ytRemoveShorts READ ytRemoveShorts WRITE setYtRemoveShorts NOTIFY ytRemoveShortsChanged)
    Q_PROPERTY(QStringList customAdBlockFilters READ customAdBlockFilters WRITE setCustomAdBlockFilters NOTIFY customAdBlockFiltersChanged)
    Q_PROPERTY(QStringList adBlockFilterSubscriptions READ adBlockFilterSubscriptions WRITE setAdBlockFilterSubscriptions NOTIFY adBlockFilterSubscriptionsChanged)
    Q_PROPERTY(bool httpsOnly READ httpsOnly WRITE setHttpsOnly NOTIFY httpsOnlyChanged)
    Q_PROPERTY(bool doNotTrack READ doNotTrack WRITE setDoNotTrack NOTIFY doNotTrackChanged)
    Q_PROPERTY(bool clearOnExit READ clearOnExit WRITE setClearOnExit NOTIFY clearOnExitChanged)
    Q_PROPERTY(bool safeBrowsing READ safeBrowsing WRITE setSafeBrowsing NOTIFY safeBrowsingChanged)
    Q_PROPERTY(bool blockPopups READ blockPopups WRITE setBlockPopups NOTIFY blockPopupsChanged)
    Q_PROPERTY(bool blockMixedContent READ blockMixedContent WRITE setBlockMixedContent NOTIFY blockMixedContentChanged)
    Q_PROPERTY(bool lockIncognitoTabs READ lockIncognitoTabs WRITE setLockIncognitoTabs NOTIFY lockIncognitoTabsChanged)
    Q_PROPERTY(bool blockNotificationPrompts READ blockNotificationPrompts WRITE setBlockNotificationPrompts NOTIFY blockNotificationPromptsChanged)
    Q_PROPERTY(bool appLockEnabled READ appLockEnabled WRITE setAppLockEnabled NOTIFY appLockEnabledChanged)
    Q_PROPERTY(int textZoomPercent READ textZoomPercent WRITE setTextZoomPercent NOTIFY textZoomPercentChanged)
    Q_PROPERTY(bool forceDesktop READ forceDesktop WRITE setForceDesktop NOTIFY forceDesktopChanged)
    Q_PROPERTY(bool showFullUrl READ showFullUrl WRITE setShowFullUrl NOTIFY showFullUrlChanged)
    Q_PROPERTY(bool forceDark READ forceDark WRITE setForceDark NOTIFY forceDarkChanged)
    Q_PROPERTY(QString forceDarkMode READ forceDarkMode WRITE setForceDarkMode NOTIFY forceDarkModeChanged)
    Q_PROPERTY(bool forceDarkDimMedia READ forceDarkDimMedia WRITE setForceDarkDimMedia NOTIFY forceDarkDimMediaChanged)
    Q_PROPERTY(QStringList forceDarkExcludedSites READ forceDarkExcludedSites WRITE setForceDarkExcludedSites NOTIFY forceDarkExcludedSitesChanged)
    Q_PROPERTY(bool showImages READ showImages WRITE setShowImages NOTIFY showImagesChanged)
    Q_PROPERTY(bool smoothScrolling READ smoothScrolling WRITE setSmoothScrolling NOTIFY smoothScrollingChanged)
    Q_PROPERTY(bool openSharedUrlsDirectly READ openSharedUrlsDirectly WRITE setOpenSharedUrlsDirectly NOTIFY openSharedUrlsDirectlyChanged)
    Q_PROPERTY(bool includeBookmarksInSavedLinks READ includeBookmarksInSavedLinks WRITE setIncludeBookmarksInSavedLinks NOTIFY includeBookmarksInSavedLinksChanged)
    Q_PROPERTY(QStringList savedLinksBookmarkUrls READ savedLinksBookmarkUrls WRITE setSavedLinksBookmarkUrls NOTIFY savedLinksBookmarkUrlsChanged)
    Q_PROPERTY(bool autoOpenDownloads READ autoOpenDownloads WRITE setAutoOpenDownloads NOTIFY autoOpenDownloadsChanged)
    Q_PROPERTY(bool askDownloadPath READ askDownloadPath WRITE setAskDownloadPath NOTIFY askDownloadPathChanged)
    Q_PROPERTY(bool downloadOnWifiOnly READ downloadOnWifiOnly WRITE setDownloadOnWifiOnly NOTIFY downloadOnWifiOnlyChanged)
    Q_PROPERTY(bool saveMediaToPhotos READ saveMediaToPhotos WRITE setSaveMediaToPhotos NOTIFY saveMediaToPhotosChanged)
    Q_PROPERTY(bool strictDownloadsEnabled READ strictDownloadsEnabled WRITE setStrictDownloadsEnabled NOTIFY strictDownloadsEnabledChanged)
    Q_PROPERTY(bool imageLongPressAutoSave READ imageLongPressAutoSave WRITE setImageLongPressAutoSave NOTIFY imageLongPressAutoSaveChanged)
    Q_PROPERTY(bool passwordManager READ passwordManager WRITE setPasswordManager NOTIFY passwordManagerChanged)
    Q_PROPERTY(bool savePasswords READ savePasswords WRITE setSavePasswords NOTIFY savePasswordsChanged)
    Q_PROPERTY(bool bottomNavEnabled READ bottomNavEnabled WRITE setBottomNavEnabled NOTIFY bottomNavEnabledChanged)
    Q_PROPERTY(QString translateEngine READ translateEngine WRITE setTranslateEngine NOTIFY translateEngineChanged)
    Q_PROPERTY(QStringList quickActionIds READ quickActionIds WRITE setQuickActionIds NOTIFY quickActionIdsChanged)
    Q_PROPERTY(QStringList menuTileIds READ menuTileIds WRITE setMenuTileIds NOTIFY menuTileIdsChanged)
    Q_PROPERTY(QStringList topBarActions READ topBarActions WRITE setTopBarActions NOTIFY topBarActionsChanged)
    Q_PROPERTY(QStringList bottomNavActions READ bottomNavActions WRITE setBottomNavActions NOTIFY bottomNavActionsChanged)
    Q_PROPERTY(QStringList pinnedExtensionIds READ pinnedExtensionIds WRITE setPinnedExtensionIds NOTIFY pinnedExtensionIdsChanged)
    Q_PROPERTY(int urlPillFlex READ urlPillFlex WRITE setUrlPillFlex NOTIFY urlPillFlexChanged)
    Q_PROPERTY(bool compactUrlBar READ compactUrlBar WRITE setCompactUrlBar NOTIFY compactUrlBarChanged)
    Q_PROPERTY(QString menuPlacement READ menuPlacement WRITE setMenuPlacement NOTIFY menuPlacementChanged)
    Q_PROPERTY(bool developerExtensionsEnabled READ developerExtensionsEnabled WRITE setDeveloperExtensionsEnabled NOTIFY developerExtensionsEnabledChanged)
    Q_PROPERTY(bool bottomNavSearchField READ bottomNavSearchField WRITE setBottomNavSearchField NOTIFY bottomNavSearchFieldChanged)
    Q_PROPERTY(bool musicLookups READ musicLookups WRITE setMusicLookups NOTIFY musicLookupsChanged)
    Q_PROPERTY(corvane::settings::SearchEngine searchEngine READ searchEngine NOTIFY searchEngineIdChanged)
    Q_PROPERTY(corvane::settings::AiProvider aiProvider READ aiProvider NOTIFY aiProviderIdChanged)
public:
    // Every observable setting, in the order the record stores them.
    enum class Setting {
        SearchEngineId,
        AiEnabled,
        AiProviderId,
        AdBlockEnabled,
        BackgroundAudioEnabled,
        PipAllSites,
        PreferAudioOnly,
        VideoAutoplayNext,
        YoutubeAutoplayNext,
        VideoBackgroundContinue,
        ShowVideoMenu,
        YtRemoveRecommendations,
        YtRemoveShorts,
        CustomAdBlockFilters,
        AdBlockFilterSubscriptions,
        HttpsOnly,
        DoNotTrack,
        ClearOnExit,
        SafeBrowsing,
        BlockPopups,
        BlockMixedContent,
        LockIncognitoTabs,
        BlockNotificationPrompts,
        AppLockEnabled,
        TextZoomPercent,
        ForceDesktop,
        ShowFullUrl,
        ForceDark,
        ForceDarkMode,
        ForceDarkDimMedia,
        ForceDarkExcludedSites,
        ShowImages,
        SmoothScrolling,
        OpenSharedUrlsDirectly,
        IncludeBookmarksInSavedLinks,
        SavedLinksBookmarkUrls,
        AutoOpenDownloads,
        AskDownloadPath,
        DownloadOnWifiOnly,
        SaveMediaToPhotos,
        StrictDownloadsEnabled,
        ImageLongPressAutoSave,
        PasswordManager,
        SavePasswords,
        BottomNavEnabled,
        TranslateEngine,
        QuickActionIds,
        MenuTileIds,
        TopBarActions,
        BottomNavActions,
        PinnedExtensionIds,
        UrlPillFlex,
        CompactUrlBar,
        MenuPlacement,
        DeveloperExtensionsEnabled,
        BottomNavSearchField,
        // The online lookups of the audio player: a song's title and artist go to the lyrics
        // service and the music catalogues (artwork, a track's real length). On by default.
        MusicLookups,
    };
    Q_ENUM(Setting)
    static constexpr int SettingCount = int(Setting::MusicLookups) + 1;

    static QString recordKey();     // "browser_prefs_v1"
    static QString hostPolicyKey(); // "corvane_dl_host_policy_v1"
    // Where earlier versions also kept the HTTPS-only switch; read once by initialize and removed.
    static QString legacyHttpsOnlyKey(); // "bs_https_upgrade"
    static QString mcpServersKey();      // "corvane_mcp_servers_v1"

    // A record on `store`, or on whatever PrefsStore::instance() is at each access when null.
    explicit BrowserPrefs(platform::PrefsStore *store = nullptr, QObject *parent = nullptr);
    ~BrowserPrefs() override;

    static BrowserPrefs &instance();

    // Re-reads the stored record (listeners hear only real changes), runs the toolbar-layout
    // migrations of older records, then loads the host policy and the tool-server list. A damaged
    // field falls back on its own; the rest of the record still loads.
    Q_INVOKABLE void initialize();
    // Writes the whole record. Code that uses assign() must call it.
    Q_INVOKABLE void save();
    // The common write path of screens, menus and the assistant: assigns and saves. Setting
    // showFullUrl also records that the user made that choice. A value of the wrong type (or an
    // unknown choice for forceDarkMode and menuPlacement) is refused with a warning; false then.
    bool set(Setting setting, const QVariant &value);
    // Assigns without saving; true when the value changed.
    bool assign(Setting setting, const QVariant &value);
    QVariant value(Setting setting) const { return m_values[int(setting)]; }

    static QString keyOf(Setting setting);
    static std::optional<Setting> settingForKey(const QString &key);
    // A setting as the stored record holds it, read without loading the record (for what is
    // decided before the preferences are loaded): its default when the record or the value is
    // missing or not allowed. Only settings without load rules of their own.
    static QVariant storedValue(const platform::PrefsStore &store, Setting setting);
    static QVariant defaultValue(Setting setting);

    // A fresh copy each time.
    static QStringList defaultTopBarActions();
    static QStringList defaultBottomNavActions();
    static QStringList defaultQuickActionIds();
    static QStringList defaultMenuTileIds();

    // Back to the default top bar, bottom bar, quick actions and menu placement; the menu tiles stay.
    Q_INVOKABLE void resetToolbarLayout();

    // Forced dark exclusions, entries as bare hosts without "www."; an entry covers its subdomains.
    static std::optional<QString> normalizeForceDarkHost(const QString &siteOrUrl);
    Q_INVOKABLE bool isForceDarkExcluded(const QString &url) const;
    // False (and no change) when the text is no site.
    Q_INVOKABLE bool addForceDarkExcludedSite(const QString &siteOrUrl);
    Q_INVOKABLE void removeForceDarkExcludedSite(const QString &host);

    // The chosen engine and AI provider (the first built-in one for an unknown id).
    SearchEngine searchEngine() const;
    AiProvider aiProvider() const;
    // Where a typed search goes: the AI provider while aiEnabled, else the search engine.
    Q_INVOKABLE QString buildSearchUrl(const QString &query) const;

    // Download host policy: "allow" or "block" per host (trimmed, lower-case, taken as given, so
    // "www." forms are separate entries). Anything else is ignored.
    Q_INVOKABLE void setDownloadHostPolicy(const QString &host, const QString &policy);
    // "allow", "block", or empty when the user never answered for this host.
    Q_INVOKABLE QString getDownloadHostPolicy(const QString &host) const;

    // Tool servers, in the user's order.
    QList<McpServer> mcpServers() const { return m_mcpServers; }
    QList<McpServer> enabledMcpServers() const;
    // Replaces the server with the same id in place, or appends it; refuses a blank id or url.
    bool upsertMcpServer(const McpServer &server);
    void removeMcpServer(const QString &id);
    void saveMcpServers();

    // True once the user has chosen the full-URL setting through set(); not observable.
    bool showFullUrlDesktopChoiceSet() const { return m_showFullUrlDesktopChoiceSet; }

    QString searchEngineId() const { return m_values[int(Setting::SearchEngineId)].toString(); }
    bool aiEnabled() const { return m_values[int(Setting::AiEnabled)].toBool(); }
    QString aiProviderId() const { return m_values[int(Setting::AiProviderId)].toString(); }
    bool adBlockEnabled() const { return m_values[int(Setting::AdBlockEnabled)].toBool(); }
    bool backgroundAudioEnabled() const { return m_values[int(Setting::BackgroundAudioEnabled)].toBool(); }
    bool pipAllSites() const { return m_values[int(Setting::PipAllSites)].toBool(); }
    bool preferAudioOnly() const { return m_values[int(Setting::PreferAudioOnly)].toBool(); }
    bool videoAutoplayNext() const { return m_values[int(Setting::VideoAutoplayNext)].toBool(); }
    bool youtubeAutoplayNext() const { return m_values[int(Setting::YoutubeAutoplayNext)].toBool(); }
    bool videoBackgroundContinue() const { return m_values[int(Setting::VideoBackgroundContinue)].toBool(); }
    bool showVideoMenu() const { return m_values[int(Setting::ShowVideoMenu)].toBool(); }
    bool ytRemoveRecommendations() const { return m_values[int(Setting::YtRemoveRecommendations)].toBool(); }
    bool ytRemoveShorts() const { return m_values[int(Setting::YtRemoveShorts)].toBool(); }
    QStringList customAdBlockFilters() const { return m_values[int(Setting::CustomAdBlockFilters)].toStringList(); }
    QStringList adBlockFilterSubscriptions() const { return m_values[int(Setting::AdBlockFilterSubscriptions)].toStringList(); }
    bool httpsOnly() const { return m_values[int(Setting::HttpsOnly)].toBool(); }
    bool doNotTrack() const { return m_values[int(Setting::DoNotTrack)].toBool(); }
    bool clearOnExit() const { return m_values[int(Setting::ClearOnExit)].toBool(); }
    bool safeBrowsing() const { return m_values[int(Setting::SafeBrowsing)].toBool(); }
    bool blockPopups() const { return m_values[int(Setting::BlockPopups)].toBool(); }
    bool blockMixedContent() const { return m_values[int(Setting::BlockMixedContent)].toBool(); }
    bool lockIncognitoTabs() const { return m_values[int(Setting::LockIncognitoTabs)].toBool(); }
    bool blockNotificationPrompts() const { return m_values[int(Setting::BlockNotificationPrompts)].toBool(); }
    bool appLockEnabled() const { return m_values[int(Setting::AppLockEnabled)].toBool(); }
    int textZoomPercent() const { return m_values[int(Setting::TextZoomPercent)].toInt(); }
    bool forceDesktop() const { return m_values[int(Setting::ForceDesktop)].toBool(); }
    bool showFullUrl() const { return m_values[int(Setting::ShowFullUrl)].toBool(); }
    bool forceDark() const { return m_values[int(Setting::ForceDark)].toBool(); }
    QString forceDarkMode() const { return m_values[int(Setting::ForceDarkMode)].toString(); }
    bool forceDarkDimMedia() const { return m_values[int(Setting::ForceDarkDimMedia)].toBool(); }
    QStringList forceDarkExcludedSites() const { return m_values[int(Setting::ForceDarkExcludedSites)].toStringList(); }
    bool showImages() const { return m_values[int(Setting::ShowImages)].toBool(); }
    bool smoothScrolling() const { return m_values[int(Setting::SmoothScrolling)].toBool(); }
    bool openSharedUrlsDirectly() const { return m_values[int(Setting::OpenSharedUrlsDirectly)].toBool(); }
    bool includeBookmarksInSavedLinks() const { return m_values[int(Setting::IncludeBookmarksInSavedLinks)].toBool(); }
    QStringList savedLinksBookmarkUrls() const { return m_values[int(Setting::SavedLinksBookmarkUrls)].toStringList(); }
    bool autoOpenDownloads() const { return m_values[int(Setting::AutoOpenDownloads)].toBool(); }
    bool askDownloadPath() const { return m_values[int(Setting::AskDownloadPath)].toBool(); }
    bool downloadOnWifiOnly() const { return m_values[int(Setting::DownloadOnWifiOnly)].toBool(); }
    bool saveMediaToPhotos() const { return m_values[int(Setting::SaveMediaToPhotos)].toBool(); }
    bool strictDownloadsEnabled() const { return m_values[int(Setting::StrictDownloadsEnabled)].toBool(); }
    bool imageLongPressAutoSave() const { return m_values[int(Setting::ImageLongPressAutoSave)].toBool(); }
    bool passwordManager() const { return m_values[int(Setting::PasswordManager)].toBool(); }
    bool savePasswords() const { return m_values[int(Setting::SavePasswords)].toBool(); }
    bool bottomNavEnabled() const { return m_values[int(Setting::BottomNavEnabled)].toBool(); }
    QString translateEngine() const { return m_values[int(Setting::TranslateEngine)].toString(); }
    QStringList quickActionIds() const { return m_values[int(Setting::QuickActionIds)].toStringList(); }
    QStringList menuTileIds() const { return m_values[int(Setting::MenuTileIds)].toStringList(); }
    QStringList topBarActions() const { return m_values[int(Setting::TopBarActions)].toStringList(); }
    QStringList bottomNavActions() const { return m_values[int(Setting::BottomNavActions)].toStringList(); }
    QStringList pinnedExtensionIds() const { return m_values[int(Setting::PinnedExtensionIds)].toStringList(); }
    int urlPillFlex() const { return m_values[int(Setting::UrlPillFlex)].toInt(); }
    bool compactUrlBar() const { return m_values[int(Setting::CompactUrlBar)].toBool(); }
    QString menuPlacement() const { return m_values[int(Setting::MenuPlacement)].toString(); }
    bool developerExtensionsEnabled() const { return m_values[int(Setting::DeveloperExtensionsEnabled)].toBool(); }
    bool bottomNavSearchField() const { return m_values[int(Setting::BottomNavSearchField)].toBool(); }
    bool musicLookups() const { return m_values[int(Setting::MusicLookups)].toBool(); }

    void setSearchEngineId(const QString &value) { set(Setting::SearchEngineId, QVariant::fromValue(value)); }
    void setAiEnabled(bool value) { set(Setting::AiEnabled, QVariant::fromValue(value)); }
    void setAiProviderId(const QString &value) { set(Setting::AiProviderId, QVariant::fromValue(value)); }
    void setAdBlockEnabled(bool value) { set(Setting::AdBlockEnabled, QVariant::fromValue(value)); }
    void setBackgroundAudioEnabled(bool value) { set(Setting::BackgroundAudioEnabled, QVariant::fromValue(value)); }
    void setPipAllSites(bool value) { set(Setting::PipAllSites, QVariant::fromValue(value)); }
    void setPreferAudioOnly(bool value) { set(Setting::PreferAudioOnly, QVariant::fromValue(value)); }
    void setVideoAutoplayNext(bool value) { set(Setting::VideoAutoplayNext, QVariant::fromValue(value)); }
    void setYoutubeAutoplayNext(bool value) { set(Setting::YoutubeAutoplayNext, QVariant::fromValue(value)); }
    void setVideoBackgroundContinue(bool value) { set(Setting::VideoBackgroundContinue, QVariant::fromValue(value)); }
    void setShowVideoMenu(bool value) { set(Setting::ShowVideoMenu, QVariant::fromValue(value)); }
    void setYtRemoveRecommendations(bool value) { set(Setting::YtRemoveRecommendations, QVariant::fromValue(value)); }
    void setYtRemoveShorts(bool value) { set(Setting::YtRemoveShorts, QVariant::fromValue(value)); }
    void setCustomAdBlockFilters(const QStringList &value) { set(Setting::CustomAdBlockFilters, QVariant::fromValue(value)); }
    void setAdBlockFilterSubscriptions(const QStringList &value) { set(Setting::AdBlockFilterSubscriptions, QVariant::fromValue(value)); }
    void setHttpsOnly(bool value) { set(Setting::HttpsOnly, QVariant::fromValue(value)); }
    void setDoNotTrack(bool value) { set(Setting::DoNotTrack, QVariant::fromValue(value)); }
    void setClearOnExit(bool value) { set(Setting::ClearOnExit, QVariant::fromValue(value)); }
    void setSafeBrowsing(bool value) { set(Setting::SafeBrowsing, QVariant::fromValue(value)); }
    void setBlockPopups(bool value) { set(Setting::BlockPopups, QVariant::fromValue(value)); }
    void setBlockMixedContent(bool value) { set(Setting::BlockMixedContent, QVariant::fromValue(value)); }
    void setLockIncognitoTabs(bool value) { set(Setting::LockIncognitoTabs, QVariant::fromValue(value)); }
    void setBlockNotificationPrompts(bool value) { set(Setting::BlockNotificationPrompts, QVariant::fromValue(value)); }
    void setAppLockEnabled(bool value) { set(Setting::AppLockEnabled, QVariant::fromValue(value)); }
    void setTextZoomPercent(int value) { set(Setting::TextZoomPercent, QVariant::fromValue(value)); }
    void setForceDesktop(bool value) { set(Setting::ForceDesktop, QVariant::fromValue(value)); }
    void setShowFullUrl(bool value) { set(Setting::ShowFullUrl, QVariant::fromValue(value)); }
    void setForceDark(bool value) { set(Setting::ForceDark, QVariant::fromValue(value)); }
    void setForceDarkMode(const QString &value) { set(Setting::ForceDarkMode, QVariant::fromValue(value)); }
    void setForceDarkDimMedia(bool value) { set(Setting::ForceDarkDimMedia, QVariant::fromValue(value)); }
    void setForceDarkExcludedSites(const QStringList &value) { set(Setting::ForceDarkExcludedSites, QVariant::fromValue(value)); }
    void setShowImages(bool value) { set(Setting::ShowImages, QVariant::fromValue(value)); }
    void setSmoothScrolling(bool value) { set(Setting::SmoothScrolling, QVariant::fromValue(value)); }
    void setOpenSharedUrlsDirectly(bool value) { set(Setting::OpenSharedUrlsDirectly, QVariant::fromValue(value)); }
    void setIncludeBookmarksInSavedLinks(bool value) { set(Setting::IncludeBookmarksInSavedLinks, QVariant::fromValue(value)); }
    void setSavedLinksBookmarkUrls(const QStringList &value) { set(Setting::SavedLinksBookmarkUrls, QVariant::fromValue(value)); }
    void setAutoOpenDownloads(bool value) { set(Setting::AutoOpenDownloads, QVariant::fromValue(value)); }
    void setAskDownloadPath(bool value) { set(Setting::AskDownloadPath, QVariant::fromValue(value)); }
    void setDownloadOnWifiOnly(bool value) { set(Setting::DownloadOnWifiOnly, QVariant::fromValue(value)); }
    void setSaveMediaToPhotos(bool value) { set(Setting::SaveMediaToPhotos, QVariant::fromValue(value)); }
    void setStrictDownloadsEnabled(bool value) { set(Setting::StrictDownloadsEnabled, QVariant::fromValue(value)); }
    void setImageLongPressAutoSave(bool value) { set(Setting::ImageLongPressAutoSave, QVariant::fromValue(value)); }
    void setPasswordManager(bool value) { set(Setting::PasswordManager, QVariant::fromValue(value)); }
    void setSavePasswords(bool value) { set(Setting::SavePasswords, QVariant::fromValue(value)); }
    void setBottomNavEnabled(bool value) { set(Setting::BottomNavEnabled, QVariant::fromValue(value)); }
    void setTranslateEngine(const QString &value) { set(Setting::TranslateEngine, QVariant::fromValue(value)); }
    void setQuickActionIds(const QStringList &value) { set(Setting::QuickActionIds, QVariant::fromValue(value)); }
    void setMenuTileIds(const QStringList &value) { set(Setting::MenuTileIds, QVariant::fromValue(value)); }
    void setTopBarActions(const QStringList &value) { set(Setting::TopBarActions, QVariant::fromValue(value)); }
    void setBottomNavActions(const QStringList &value) { set(Setting::BottomNavActions, QVariant::fromValue(value)); }
    void setPinnedExtensionIds(const QStringList &value) { set(Setting::PinnedExtensionIds, QVariant::fromValue(value)); }
    void setUrlPillFlex(int value) { set(Setting::UrlPillFlex, QVariant::fromValue(value)); }
    void setCompactUrlBar(bool value) { set(Setting::CompactUrlBar, QVariant::fromValue(value)); }
    void setMenuPlacement(const QString &value) { set(Setting::MenuPlacement, QVariant::fromValue(value)); }
    void setDeveloperExtensionsEnabled(bool value) { set(Setting::DeveloperExtensionsEnabled, QVariant::fromValue(value)); }
    void setBottomNavSearchField(bool value) { set(Setting::BottomNavSearchField, QVariant::fromValue(value)); }
    void setMusicLookups(bool value) { set(Setting::MusicLookups, QVariant::fromValue(value)); }

signals:
    void searchEngineIdChanged();
    void aiEnabledChanged();
    void aiProviderIdChanged();
    void adBlockEnabledChanged();
    void backgroundAudioEnabledChanged();
    void pipAllSitesChanged();
    void preferAudioOnlyChanged();
    void videoAutoplayNextChanged();
    void youtubeAutoplayNextChanged();
    void videoBackgroundContinueChanged();
    void showVideoMenuChanged();
    void ytRemoveRecommendationsChanged();
    void ytRemoveShortsChanged();
    void customAdBlockFiltersChanged();
    void adBlockFilterSubscriptionsChanged();
    void httpsOnlyChanged();
    void doNotTrackChanged();
    void clearOnExitChanged();
    void safeBrowsingChanged();
    void blockPopupsChanged();
    void blockMixedContentChanged();
    void lockIncognitoTabsChanged();
    void blockNotificationPromptsChanged();
    void appLockEnabledChanged();
    void textZoomPercentChanged();
    void forceDesktopChanged();
    void showFullUrlChanged();
    void forceDarkChanged();
    void forceDarkModeChanged();
    void forceDarkDimMediaChanged();
    void forceDarkExcludedSitesChanged();
    void showImagesChanged();
    void smoothScrollingChanged();
    void openSharedUrlsDirectlyChanged();
    void includeBookmarksInSavedLinksChanged();
    void savedLinksBookmarkUrlsChanged();
    void autoOpenDownloadsChanged();
    void askDownloadPathChanged();
    void downloadOnWifiOnlyChanged();
    void saveMediaToPhotosChanged();
    void strictDownloadsEnabledChanged();
    void imageLongPressAutoSaveChanged();
    void passwordManagerChanged();
    void savePasswordsChanged();
    void bottomNavEnabledChanged();
    void translateEngineChanged();
    void quickActionIdsChanged();
    void menuTileIdsChanged();
    void topBarActionsChanged();
    void bottomNavActionsChanged();
    void pinnedExtensionIdsChanged();
    void urlPillFlexChanged();
    void compactUrlBarChanged();
    void menuPlacementChanged();
    void developerExtensionsEnabledChanged();
    void bottomNavSearchFieldChanged();
    void musicLookupsChanged();
    void settingChanged(corvane::settings::BrowserPrefs::Setting setting);
    void mcpServersChanged();

private:
    platform::PrefsStore &store() const;
    // The value as the setting holds it, or nothing when it is of the wrong type or not allowed.
    static std::optional<QVariant> normalised(Setting setting, const QVariant &value);
    void loadRecord(const QJsonObject &record);
    void loadTypedSettings(const QJsonObject &record);
    void loadRuledSettings(const QJsonObject &record);
    void loadToolbarLists(const QJsonObject &record);
    void runLayoutMigrations(int storedVersion);
    void loadHostPolicy();
    void loadMcpServers();

    platform::PrefsStore *m_store = nullptr;
    std::array<QVariant, SettingCount> m_values;
    bool m_showFullUrlDesktopChoiceSet = false;
    QHash<QString, QString> m_hostPolicy;
    QList<McpServer> m_mcpServers;
};

} // namespace corvane::settings
