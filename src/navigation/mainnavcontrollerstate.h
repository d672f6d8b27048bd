#pragma once

#include "navigation/clipboardpill.h"
#include "navigation/homepagejump.h"
#include "navigation/homeshortcuts.h"
#include "navigation/searchsuggestions.h"
#include "navigation/startlists.h"
#include "navigation/startsearch.h"
#include "platform/clock.h"
#include "platform/lifecycle.h"
#include "platform/required.h"
#include "navigation/shortcut.h"
#include "navigation/startpagestores.h"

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
// it out and pushes the routes it asks for. Its view reads each owner of one job through a constant
// property: the search field (search), the stored lists (lists), the copied-link pill (pill) and
// the shortcut tiles (tiles); the tab count, the sheets, the browser launch and the home-page jump
// are the face's own.
class MainNavControllerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(corvane::navigation::StartSearch *search READ search CONSTANT)
    Q_PROPERTY(corvane::navigation::StartLists *lists READ lists CONSTANT)
    Q_PROPERTY(corvane::navigation::ClipboardPill *pill READ pill CONSTANT)
    Q_PROPERTY(corvane::navigation::HomeShortcuts *tiles READ tiles CONSTANT)
    Q_PROPERTY(int tabCount READ tabCount NOTIFY tabCountChanged)
    Q_PROPERTY(bool launchingBrowser READ launchingBrowser NOTIFY launchingBrowserChanged)
    Q_PROPERTY(bool mounted READ mounted NOTIFY mountedChanged)
    // The default-browser answer: -1 not known yet, 0 no, 1 yes.
    Q_PROPERTY(int isDefaultBrowser READ isDefaultBrowser NOTIFY isDefaultBrowserChanged)
    // The view's page view (the three pages); the home-page jump waits until it is in a window.
    Q_PROPERTY(QObject *pageView READ pageView WRITE setPageView NOTIFY pageViewChanged)
public:
    static constexpr int historyShown = StartLists::historyShown;

    // Null services: the process-wide ones; it follows the returns to the front lifecycle reports, fetches suggestions through http, the pill
    // reads clipboard (null: its engine's DesktopLayers, as QML makes it), the field's engines and others' shortcuts (null: its StartPageStores).
    explicit MainNavControllerState(QObject *parent = nullptr);
    MainNavControllerState(platform::PrefsStore *store, TabManagementService *tabs, BrowserSession *session, platform::Lifecycle *lifecycle,
                           platform::HttpClient *http, platform::Clipboard *clipboard, CustomEngineStore *engines, ShortcutService *shortcuts, QObject *parent = nullptr);
    ~MainNavControllerState() override;

    StartSearch *search() const { return m_search; }
    StartLists *lists() const { return m_lists; }
    ClipboardPill *pill() const { return m_pill; }
    HomeShortcuts *tiles() const { return m_tiles; }
    int tabCount() const { return m_tabCount; }
    bool launchingBrowser() const { return m_launching; }
    bool mounted() const { return m_mounted; }
    int isDefaultBrowser() const { return m_isDefaultBrowser; }
    QObject *pageView() const { return m_jump->view(); }
    void setPageView(QObject *view);

    static constexpr int pillShownMs = ClipboardPill::kShownMs;
    static constexpr int clipboardCheckAtStartMs = 600;
    static constexpr int clipboardCheckOnResumeMs = 400;

    // The library sheets (the assistant and the browser page open them too).
    Q_INVOKABLE void showHistorySheet();
    Q_INVOKABLE void showBookmarksSheet();
    // "added", "exists" or "unavailable" (a blank address, no library, or the write did not hold).
    QString addBookmark(const QString &url, const QString &title) { return m_lists->addBookmark(url, title); }

    // The quit dialog's answer; the default-browser tile.
    Q_INVOKABLE void openAudioLibrary();
    Q_INVOKABLE void openMediaSaver(const QString &url);
    Q_INVOKABLE void confirmFullExit();
    Q_INVOKABLE void quitAnswered(bool quit);
    Q_INVOKABLE void checkDefaultBrowser();
    Q_INVOKABLE void requestDefaultBrowser();

    // The assistant's actions: back to the start page with every screen above it closed, a private
    // tab, every tab closed, the browser on the current tab (or the engine's home page).
    void goHome();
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
    void jumpToMainHomeSoon() { m_jump->soon(); }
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
    // The More sheet (a pull past the top of the start page) and the add-shortcut sheet.
    Q_INVOKABLE void showMoreSheet();
    Q_INVOKABLE void showAddShortcutSheet();
    // The apps sheet (the user's site store), over the stored shortcuts read again.
    Q_INVOKABLE void showAppsSheet();
    // The tabs sheet (the tab overview over the stored tabs) and what it closed with: a tab to
    // open (tabIndex), a private tab, the settings, or nothing (-1 and no flag: the start page).
    Q_INVOKABLE void showTabsSheet();
    Q_INVOKABLE void tabsSheetClosed(bool privateTab, bool openSettings, int tabIndex);

signals:
    void tabCountChanged();
    void launchingBrowserChanged();
    void mountedChanged();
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
    // For the view: close every screen and sheet above the start screen and show the start page.
    void homeRequested();
    // For the view: the quit dialog; answer with quitAnswered().
    void quitDialogRequested();
    void isDefaultBrowserChanged();
    void pageViewChanged();
    // For the view: the page view to page 1 at once, without animation.
    void mainHomeJumpRequested();

private:
    platform::PrefsStore &store() const;
    TabManagementService &tabStore() const;
    BrowserSession &session() const;
    void followServices();
    void updateTabCount();
    void setLaunching(bool launching);
    void onHomeRequestsChanged();

    platform::PrefsStore *m_store = nullptr;
    QPointer<platform::Lifecycle> m_lifecycle;
    TabManagementService *m_tabs = nullptr;
    BrowserSession *m_session = nullptr;
    ShortcutService *m_shortcuts = nullptr;
    int m_tabCount = 0;
    bool m_launching = false;
    bool m_mounted = true;
    bool m_attached = false;
    int m_isDefaultBrowser = -1;
    int m_homeRequestsSeen = 0;
    HomeShortcuts *m_tiles;
    StartLists *m_lists;
    ClipboardPill *m_pill;
    StartSearch *m_search;
    HomePageJump *m_jump;
};

} // namespace corvane::navigation
