#pragma once

#include "navigation/clipboardpill.h"
#include "navigation/homeshortcuts.h"
#include "navigation/searchsuggestions.h"
#include "platform/clock.h"
#include "platform/required.h"
#include "navigation/shortcut.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace corvane::browser {
class BrowsingLibrary;
}
namespace corvane::platform {
class HttpClient;
class PrefsStore;
}

namespace corvane::navigation {

class BrowserSession;
class MainNavControllerState;
class TabManagementService;

// What the start screen calls in other parts of the program, whole: every member is given (a
// table that leaves one out, or gives it as null, does not compile). The composition root builds it
// once, after the subsystems it names are installed, and installs it; nothing changes it after.
// Tests install their own recorders.
struct MainNavNeighbours {
    // The browsing library: the one owner of the stored history and bookmarks.
    browser::BrowsingLibrary &library;
    // The quick-download screen on a link.
    platform::Required<void(const QString &url)> openMediaSaver;
    // Whether the browser's current tab is a private one: nothing typed then goes to a
    // suggestion service.
    platform::Required<bool()> privateTabActive;
    // A typed or pasted link offered to the quick downloader's floating overlay.
    platform::Required<void(const QString &link)> offerLink;
    // Takes back an offer made from typing whose text went on as a navigation or was replaced.
    platform::Required<void(const QString &link)> withdrawOffer;
    // One voice recognition; done gets the text (empty: nothing recognised, already explained).
    platform::Required<void(std::function<void(const QString &text)> done)> listen;
    // The assistant's host bridge: attach at start-up, detach at dispose.
    platform::Required<void(MainNavControllerState *)> attachHostBridge;
    platform::Required<void(MainNavControllerState *)> detachHostBridge;
    // The share sheet with a text and its subject (the tab overview's bulk share).
    platform::Required<void(const QString &text, const QString &subject)> shareText;
    // The audio library on its own (a track's player opens over it).
    platform::Required<void()> openAudioLibrary;
    // The quit dialog's "Quit now": audio stopped, unfinished downloads cancelled, the process ended with 0.
    platform::Required<void()> exitApp;
    // The default-browser tile: whether the app is the system's default browser, and the request to make it so.
    platform::Required<QCoro::Task<bool>()> isDefaultBrowser;
    platform::Required<QCoro::Task<>()> requestDefaultBrowser;
    // The quick downloader's requests to bring the home page forward: how many it has made, and a
    // call that runs changed (in context, while it lives) each time that may have moved, a service
    // offered later included.
    platform::Required<int()> homeRequestCount;
    platform::Required<void(QObject *context, std::function<void()> changed)> followHomeRequests;
    // The quick downloader's memory of copied links.
    using ClipboardMemory = navigation::ClipboardMemory;
    ClipboardMemory clipboard;

    // The installed table; null until the composition root (or a test) installs one, and then a
    // start screen does nothing that needs another part of the program (no offers, no copied-link
    // memory, no screens of others).
    static const MainNavNeighbours *installed();
    // Replaces the installed table as a whole.
    static void install(MainNavNeighbours neighbours);
    static void uninstall();
};

// The start screen's state: the three pages side by side (home, start page, the browser launch
// placeholder), the stored values it shows, and the browser pages it opens. MainNavigation.qml lays
// it out and pushes the routes it asks for.
class MainNavControllerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int tabCount READ tabCount NOTIFY tabCountChanged)
    Q_PROPERTY(bool bottomLayout READ bottomLayout NOTIFY storedStateChanged)
    Q_PROPERTY(QVariantList history READ history NOTIFY storedStateChanged)
    Q_PROPERTY(QVariantList bookmarks READ bookmarks NOTIFY storedStateChanged)
    Q_PROPERTY(bool launchingBrowser READ launchingBrowser NOTIFY launchingBrowserChanged)
    Q_PROPERTY(bool mounted READ mounted NOTIFY mountedChanged)
    // The start page's shortcuts in grid order: {label, url, iconKey, faviconUrl, tileLabel, iconKind}.
    Q_PROPERTY(QVariantList shortcuts READ shortcuts NOTIFY shortcutsChanged)
    Q_PROPERTY(bool editingShortcuts READ editingShortcuts WRITE setEditingShortcuts NOTIFY editingShortcutsChanged)
    // The search field: its text and focus come from the view; every change runs the listeners.
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool searchFocused READ searchFocused WRITE setSearchFocused NOTIFY searchFocusedChanged)
    // Rows under the field: {label, value, isSearch, icon}.
    Q_PROPERTY(QVariantList suggestions READ suggestions NOTIFY suggestionsChanged)
    Q_PROPERTY(bool searchOverlayOpen READ searchOverlayOpen NOTIFY searchOverlayOpenChanged)
    Q_PROPERTY(bool searchIsMediaUrl READ searchIsMediaUrl NOTIFY searchIsMediaUrlChanged)
    Q_PROPERTY(bool voiceListening READ voiceListening NOTIFY voiceChanged)
    Q_PROPERTY(bool voiceSearching READ voiceSearching NOTIFY voiceChanged)
    Q_PROPERTY(QString appLanguageCode READ appLanguageCode NOTIFY appLanguageCodeChanged)
    // The chosen engine's icon for the field: a built-in engine's bundled icon, the icon a custom
    // engine was given, else the icon of its page (the shared site icon cache's, by host).
    Q_PROPERTY(QString engineIconUrl READ engineIconUrl NOTIFY engineChanged)
    Q_PROPERTY(QString engineIconPage READ engineIconPage NOTIFY engineChanged)
    // Up to three chips {host, shownHost, label, url}; in edit mode without the shortcuts' sites.
    Q_PROPERTY(QVariantList mostVisited READ mostVisited NOTIFY mostVisitedChanged)
    // The history sheet's blocks {label, items}, the bookmarks sheet's rows (with domain, initial, color).
    Q_PROPERTY(QVariantList historyGroups READ historyGroups NOTIFY storedStateChanged)
    Q_PROPERTY(QVariantList bookmarkRows READ bookmarkRows NOTIFY storedStateChanged)
    // The clipboard pill: the copied link it offers, whether it shows, and how it names the platform.
    Q_PROPERTY(QString clipboardPillUrl READ clipboardPillUrl NOTIFY clipboardPillChanged)
    Q_PROPERTY(bool clipboardPillVisible READ clipboardPillVisible NOTIFY clipboardPillChanged)
    Q_PROPERTY(QString pillPlatformName READ pillPlatformName NOTIFY clipboardPillChanged)
    Q_PROPERTY(QColor pillPlatformColor READ pillPlatformColor NOTIFY clipboardPillChanged)
    Q_PROPERTY(QString pillAddress READ pillAddress NOTIFY clipboardPillChanged)
    // The platform colour's relative luminance (1 without a colour of its own).
    Q_PROPERTY(double pillLuminance READ pillLuminance NOTIFY clipboardPillChanged)
    // The default-browser answer: -1 not known yet, 0 no, 1 yes.
    Q_PROPERTY(int isDefaultBrowser READ isDefaultBrowser NOTIFY isDefaultBrowserChanged)
    // The view's page view (the three pages); the home-page jump waits until it is in a window.
    Q_PROPERTY(QObject *pageView READ pageView WRITE setPageView NOTIFY pageViewChanged)
public:
    static constexpr int historyShown = 30;

    // Null services: the process-wide ones.
    explicit MainNavControllerState(QObject *parent = nullptr);
    MainNavControllerState(platform::PrefsStore *store, TabManagementService *tabs, BrowserSession *session,
                           QObject *parent = nullptr);
    ~MainNavControllerState() override;

    int tabCount() const { return m_tabCount; }
    bool bottomLayout() const { return m_bottomLayout; }
    QVariantList history() const { return m_history; }
    QVariantList bookmarks() const { return m_bookmarks; }
    bool launchingBrowser() const { return m_launching; }
    bool mounted() const { return m_mounted; }
    QVariantList shortcuts() const { return m_shortcuts.rows(); }
    const QList<Shortcut> &shortcutList() const { return m_shortcuts.list(); }
    bool editingShortcuts() const { return m_shortcuts.editing(); }
    void setEditingShortcuts(bool editing) { m_shortcuts.setEditing(editing); }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    bool searchFocused() const { return m_searchFocused; }
    void setSearchFocused(bool focused);
    QVariantList suggestions() const;
    const QList<Suggestion> &suggestionList() const { return m_suggestions; }
    bool searchOverlayOpen() const { return m_searchOverlayOpen; }
    bool searchIsMediaUrl() const { return m_searchIsMediaUrl; }
    bool voiceListening() const { return m_voiceListening; }
    bool voiceSearching() const { return m_voiceSearching; }
    QString appLanguageCode() const { return m_appLanguageCode; }
    QString engineIconUrl() const;
    QString engineIconPage() const;
    QVariantList mostVisited() const;
    QVariantList historyGroups() const;
    QVariantList bookmarkRows() const;
    int isDefaultBrowser() const { return m_isDefaultBrowser; }
    QObject *pageView() const { return m_pageView; }
    void setPageView(QObject *view);
    QString clipboardPillUrl() const { return m_pill.url(); }
    bool clipboardPillVisible() const { return m_pill.visible(); }
    QString pillPlatformName() const { return m_pill.platformName(); }
    QColor pillPlatformColor() const { return m_pill.platformColor(); }
    QString pillAddress() const { return m_pill.address(); }
    double pillLuminance() const { return m_pill.luminance(); }

    static constexpr int pillShownMs = ClipboardPill::kShownMs;
    static constexpr int clipboardCheckAtStartMs = 600;
    static constexpr int clipboardCheckOnResumeMs = 400;
    // The clipboard check (ClipboardPill): a copied media-platform link shows the pill for 7 s;
    // another web address goes to the quick downloader. The first time, the view asks whether to
    // detect copied links.
    Q_INVOKABLE void checkClipboard() { m_pill.check(); }
    Q_INVOKABLE void clipboardPromptAnswered(bool detect) { m_pill.promptAnswered(detect); }
    Q_INVOKABLE void dismissPill() { m_pill.dismiss(); }
    // The pill's open button: the pill hides and the link sheet opens.
    Q_INVOKABLE void onPillTap() { m_pill.tap(); }
    // The link sheet's label and shown address of a link.
    Q_INVOKABLE static QString linkSheetLabel(const QString &url);
    Q_INVOKABLE static QString linkSheetAddress(const QString &url);

    // Search: the rows of an empty focused field, the suggestion service's request, its language,
    // a submitted text, a tapped row, closing the search, voice input.
    QList<Suggestion> recentSuggestions() const;
    QUrl suggestUrl(const QString &query) const;
    QString effectiveLangCode() const;
    QCoro::Task<> fetchAutoComplete(QString query);
    Q_INVOKABLE void onSearchSubmit(const QString &text);
    Q_INVOKABLE void tapSuggestion(int index);
    // A row tapped in the view: by its own value, so a search ended by the same tap (on the
    // overlay behind it) still opens what the row showed.
    Q_INVOKABLE void tapSuggestionRow(const QString &value, bool isSearch);
    Q_INVOKABLE void dismissSearch();
    Q_INVOKABLE void releaseSearchFocus();
    Q_INVOKABLE void startHomeVoiceSearch();
    Q_INVOKABLE QString voiceStatusLabel() const;
    Q_INVOKABLE static QString tabBadgeText(int count) { return SearchSuggestions::badgeText(count); }
    // A chip tapped: a shortcut in edit mode, else its page.
    Q_INVOKABLE void tapMostVisited(int index);
    // The engine picker: the built-in engines, then the user's own {id, name, logo, page, selected}.
    Q_INVOKABLE QVariantList enginePickerRows() const;
    Q_INVOKABLE void chooseEngine(const QString &id);
    Q_INVOKABLE void showEnginePickerSheet();

    // The library sheets and their changes, all through the browsing library.
    Q_INVOKABLE void showHistorySheet();
    Q_INVOKABLE void showBookmarksSheet();
    Q_INVOKABLE void removeHistoryEntry(const QString &url, const QString &title, const QString &timestamp);
    Q_INVOKABLE void clearHistory();
    Q_INVOKABLE void removeBookmark(const QString &url);
    // "added", "exists" or "unavailable" (a blank address, no library, or the write did not hold).
    QString addBookmark(const QString &url, const QString &title);

    // The More sheet: the saved links {name, url} of "quick_access_sites"; the bottom search bar
    // switch; the quit dialog's answer; the default-browser tile.
    Q_INVOKABLE QVariantList moreSavedLinks() const;
    Q_INVOKABLE void setBottomBar(bool bottom);
    Q_INVOKABLE void openAudioLibrary();
    Q_INVOKABLE void openMediaSaver(const QString &url);
    Q_INVOKABLE void confirmFullExit();
    Q_INVOKABLE void quitAnswered(bool quit);
    Q_INVOKABLE void checkDefaultBrowser();
    Q_INVOKABLE void requestDefaultBrowser();
    // The save-media card's subtitle: the first 40 characters, then "…".
    Q_INVOKABLE static QString shortQuery(const QString &query);
    // A URL's host without its first "www." (the URL itself when it has none).
    Q_INVOKABLE static QString domainOf(const QString &url);

    // The assistant's actions: back to the start page with every screen above it closed, a private
    // tab, every tab closed, the browser on the current tab (or the engine's home page).
    Q_INVOKABLE void goHome();
    void openPrivateTab();
    void closeAllTabs();
    void openBrowserOnCurrentTab();
    // The current stored tab's address, or the chosen engine's home page without tabs.
    QString currentTabOrHomeUrl() const;

    // The start screen that started last and is still there (the browser page's history and
    // bookmarks open its sheets); null when none is.
    static MainNavControllerState *active();

    // The quick downloader's open-home requests (the neighbours' count) bring the home page forward
    // after the next frame; a count raised before the start screen started is acted on when it starts.
    void jumpToMainHomeSoon();
    int homeRequestsSeen() const { return m_homeRequestsSeen; }

    // The start-up: the navigation switches, the tab store, then the stored values.
    Q_INVOKABLE void initState();
    Q_INVOKABLE void dispose();
    Q_INVOKABLE void loadPrefs();
    // A browser page on `url` (the extension store page has its own screen, not built yet).
    Q_INVOKABLE void openBrowser(const QString &url);
    Q_INVOKABLE void handleNavUrl(const QString &url);
    // The swipe reached the browser page: once per swipe, the current stored tab (or the engine's
    // home page with none) opens. The view calls browserClosed() when that page is gone.
    Q_INVOKABLE void launchBrowserFromSwipe();
    // The view's answer to a page position change (settling: not under a finger).
    Q_INVOKABLE void pagePositionChanged(double position, bool settling);
    Q_INVOKABLE void browserClosed();
    // The shortcut tiles (HomeShortcuts): false when nothing changed.
    Q_INVOKABLE bool removeShortcut(int index) { return m_shortcuts.remove(index); }
    Q_INVOKABLE bool addShortcut(const QString &label, const QString &url) { return m_shortcuts.add(label, url); }
    Q_INVOKABLE bool addShortcutEntry(const QVariantMap &entry) { return m_shortcuts.addEntry(entry); }
    // The catalog text of a main-navigation key, trimmed; the fallback when it is missing, blank or
    // only the key itself.
    Q_INVOKABLE static QString safeMainNavText(const QString &key, const QString &fallback);
    // The More sheet (a pull past the top of the start page) and the add-shortcut sheet.
    Q_INVOKABLE void showMoreSheet();
    Q_INVOKABLE void showAddShortcutSheet();
    // The apps sheet (the user's site store), over the stored shortcuts read again.
    Q_INVOKABLE void showAppsSheet();
    // The first start screen of the program hands the keyboard to its search field: true once per
    // process. The field then has the keyboard without its suggestions over the screen, which come
    // with the first key or a new press in it.
    Q_INVOKABLE bool claimStartFocus();
    // The tabs sheet (the tab overview over the stored tabs) and what it closed with: a tab to
    // open (tabIndex), a private tab, the settings, or nothing (-1 and no flag: the start page).
    Q_INVOKABLE void showTabsSheet();
    Q_INVOKABLE void tabsSheetClosed(bool privateTab, bool openSettings, int tabIndex);

signals:
    void tabCountChanged();
    void storedStateChanged();
    void launchingBrowserChanged();
    void mountedChanged();
    void shortcutsChanged();
    void editingShortcutsChanged();
    // For the view: push a browser page route.
    void browserRequested(const QString &url, bool isPrivate, bool asNewTab);
    // For the view: back to the start page, at once.
    void startPageRequested();
    void historySheetRequested();
    void bookmarksSheetRequested();
    void accountSheetRequested();
    void extensionStoreRequested();
    void moreSheetRequested();
    void tabsSheetRequested();
    // For the view: push the settings hub; loadPrefs() runs when it closes.
    void settingsPageRequested();
    void addShortcutSheetRequested();
    void appsSheetRequested();
    void enginePickerRequested();
    void searchTextChanged();
    void searchFocusedChanged();
    void suggestionsChanged();
    void searchOverlayOpenChanged();
    void searchIsMediaUrlChanged();
    void voiceChanged();
    void appLanguageCodeChanged();
    void engineChanged();
    void mostVisitedChanged();
    // For the view: close every screen and sheet above the start screen and show the start page.
    void homeRequested();
    // For the view: the quit dialog; answer with quitAnswered().
    void quitDialogRequested();
    void isDefaultBrowserChanged();
    void clipboardPillChanged();
    // For the view: the first-use dialog of copied-link detection; answer with clipboardPromptAnswered().
    void clipboardPromptRequested();
    // For the view: the link sheet of a copied link.
    void linkActionSheetRequested(const QString &url);
    // For the view: take the keyboard focus away from the search field.
    void searchFocusReleaseRequested();
    void pageViewChanged();
    // For the view: the page view to page 1 at once, without animation.
    void mainHomeJumpRequested();

private:
    platform::PrefsStore &store() const;
    TabManagementService &tabStore() const;
    BrowserSession &session() const;
    void updateTabCount();
    void setLaunching(bool launching);
    void onUrlChanged();
    void onSearchFocusChange();
    void setSuggestions(QList<Suggestion> list);
    void setOverlayOpen(bool open);
    void setVoice(bool listening, bool searching);
    void loadLibraryLists();
    void readAppLanguage();

    platform::PrefsStore *m_store = nullptr;
    TabManagementService *m_tabs = nullptr;
    BrowserSession *m_session = nullptr;
    int m_tabCount = 0;
    bool m_bottomLayout = false;
    QVariantList m_history;
    QVariantList m_bookmarks;
    bool m_launching = false;
    bool m_mounted = true;
    bool m_attached = false;
    HomeShortcuts m_shortcuts;
    QString m_searchText;
    bool m_searchFocused = false;
    // The field took the keyboard at the program's start and shows nothing over the screen yet.
    bool m_quietFocus = false;
    QList<Suggestion> m_suggestions;
    bool m_searchOverlayOpen = false;
    bool m_searchIsMediaUrl = false;
    bool m_voiceListening = false;
    bool m_voiceSearching = false;
    QString m_appLanguageCode;
    int m_isDefaultBrowser = -1;
    ClipboardPill m_pill;
    // The typing pause before the web suggestions of the search field are asked for.
    platform::TimerHandle m_suggestPause;
    // The typed link waiting for the field to be quiet, and the one last offered from typing.
    QString m_pendingOffer;
    platform::TimerHandle m_offerTimer;
    QString m_offered;
    void offerTyped(const QString &link);
    void dropTypedOffer();
    // The home-page jump: one step waits for the page view's next frame at a time.
    void waitForHomeJumpFrame();
    void handleHomeJumpFrame();
    void onHomeRequestsChanged();
    int m_homeRequestsSeen = 0;
    QPointer<QObject> m_pageView;
    bool m_homeJumpWaiting = false;
    int m_homeJumpWait = 0;
    QMetaObject::Connection m_homeJumpFrame;
};

} // namespace corvane::navigation
