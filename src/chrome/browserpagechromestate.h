#pragma once

#include "browser/platformbrowserpagestate.h"
#include "chrome/browsermenu.h"
#include "chrome/extensioncount.h"
#include "chrome/pagedownloadcount.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace corvane::chrome {

struct ChromeNeighbours;

// The chrome's share of the browser page: address submission, the back handling with its exit
// hint, and the labels and sizes every bar uses. BrowserPage.qml makes one per page and hands it
// the page state. The extensions it counts are its engine's store (UserScriptViews, from
// classBegin), or the store a maker in C++ hands in.
class BrowserPageChromeState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(corvane::browser::PlatformBrowserPageState *page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(QStringList bottomNavActions READ bottomNavActions NOTIFY bottomNavActionsChanged)
    // The toolbar's ids (topBarActions as the row reads it).
    Q_PROPERTY(QStringList toolbarActions READ toolbarIds NOTIFY toolbarActionsChanged)
    // Downloads of the queue still under way: the toolbar's downloads badge.
    Q_PROPERTY(int downloadsInProgress READ downloadsInProgress NOTIFY downloadsInProgressChanged)
    // The page's desktop-site flag, following BrowserPrefs.forceDesktop.
    Q_PROPERTY(bool desktopSite READ desktopSite NOTIFY desktopSiteChanged)
    Q_PROPERTY(int extensionCount READ extensionCount NOTIFY extensionCountChanged)
    // The on-screen keyboard's height while it shows, else 0; follows the input method.
    Q_PROPERTY(qreal keyboardInset READ keyboardInset WRITE setKeyboardInset NOTIFY keyboardInsetChanged)
    Q_PROPERTY(QStringList navTrail READ navTrail NOTIFY navTrailChanged)
    Q_PROPERTY(bool navTrailForward READ navTrailForward NOTIFY navTrailChanged)
    Q_PROPERTY(QString searchLogoUrl READ searchLogoUrl NOTIFY searchLogoUrlChanged)
    Q_PROPERTY(QVariantList searchEngineRows READ searchEngineRows NOTIFY searchLogoUrlChanged)
public:
    static constexpr int exitHintWindowMs = 1500;
    static constexpr int exitHintDurationMs = 1400;

    explicit BrowserPageChromeState(QObject *parent = nullptr);
    explicit BrowserPageChromeState(filtering::UserScriptService &scripts, QObject *parent = nullptr);
    void classBegin() override;
    void componentComplete() override {}

    browser::PlatformBrowserPageState *page() const { return m_page; }
    void setPage(browser::PlatformBrowserPageState *page);

    // Where submitted text goes: the AI provider while AI search is on, else an address or a search
    // of the chosen engine. Never empty for non-empty text.
    static QString submissionTarget(const QString &text);
    // Loads submitted text in the current tab (or a new one when there is none).
    Q_INVOKABLE void onTitleSubmitted(const QString &text);
    // The page's back handler: back in the view, else the exit hint, else (a second press within
    // 1.5 s) leave the browser page.
    Q_INVOKABLE void handleBack();

    // The toolbar row's controls from the user's top-bar list: "home" read as "app_home"; unknown
    // and repeated ids, and those the tab strip shows (new tab, private tab, menu), left out;
    // "app_home" first and "url_bar" right after it when the list lacks them.
    Q_INVOKABLE static QStringList toolbarIds(const QStringList &topBarActions);
    Q_INVOKABLE QStringList toolbarIds() const;

    // A control of the toolbar row by its quick-action id; ids the row does not draw do nothing.
    Q_INVOKABLE void runToolbarAction(const QString &id);
    // An application menu item's command, on the road every desktop command takes.
    Q_INVOKABLE void runDesktopCommand(const QString &commandId);
    int downloadsInProgress() const;
    // The icon (stock name) and label of a quick action, for the row's buttons.
    Q_INVOKABLE static QString actionIcon(const QString &id);
    Q_INVOKABLE static QString actionLabel(const QString &id);
    // The tab context menu's texts: open split view, left, right, close split view, duplicate tab.
    Q_INVOKABLE static QStringList tabContextTexts();
    // Listens once and submits what was heard; errors and silence leave the page as it is.
    Q_INVOKABLE void voiceSearch();
    // The toolbar customiser, after the frame (a long press on the toolbar's controls).
    Q_INVOKABLE void openCustomizeToolbar();
    bool desktopSite() const { return m_desktopSite; }
    // The listener on BrowserPrefs.forceDesktop: the flag copied, then (the profiles have taken the
    // new user agent) the active tab loads its page again unless it is blank.
    void applyUserAgent();
    // The active page printed by the engine to a PDF file the user picks; the outcome in the message bar.
    Q_INVOKABLE void printToPdf();
    // The same for a tab whose page asked to be printed (window.print()).
    void printTab(browser::BrowserTab *tab);

    // The browser menu over the page (browserMenuRequested: the page lays it out).
    Q_INVOKABLE void showBrowserMenu();
    // The user's bottom-bar list, and the ids the pill shows of it at a window width.
    QStringList bottomNavActions() const;
    Q_INVOKABLE static QStringList bottomNavIds(const QStringList &stored, double windowWidth);
    Q_INVOKABLE static bool bottomNavSearchField(const QStringList &shown, double windowWidth);

    // The user's installed extensions and scripts (one per extension, the built-in ones left out).
    int extensionCount() const { return m_extensions.count(); }
    qreal keyboardInset() const { return m_keyboardInset; }
    void setKeyboardInset(qreal inset);
    // The search sheet over the page (searchSheetRequested), with the page's history and the
    // active tab's private flag.
    Q_INVOKABLE void showBrowserSearchSheet();
    // The sheet of the active tab's back history (newest first) or forward history: navTrail
    // holds its entries, then navTrailSheetRequested.
    Q_INVOKABLE void showNavTrailSheet(bool forward);
    QStringList navTrail() const { return m_navTrail; }
    bool navTrailForward() const { return m_navTrailForward; }
    // A tab's trail before its place, newest first (back), or after it (forward).
    static QStringList navTrailEntries(const QStringList &trail, int index, bool forward);
    // The search sheet's logo: the AI provider's favicon while AI answers are on, else the engine's.
    static QString searchLogoUrl();
    // The built-in engines in their order: {id, name, favicon, selected}; selected only while AI
    // answers are off.
    static QVariantList searchEngineRows();
    // AI answers off, then the engine; each write stored before the next.
    Q_INVOKABLE static void chooseSearchEngine(const QString &id);
    // One capture of the voice service for the search sheet or the address bar (each takes the
    // answer only while it listens): voiceHeard with the trimmed text (empty: nothing usable heard).
    Q_INVOKABLE void listenForSearch();
    // A tap on a pill control that is neither back, forward, home, search nor downloads (those the
    // bar runs itself): tabs, reload, new tab (back to the start screen), bookmarks,
    // history, extensions, the customiser, settings and menu (the browser menu).
    Q_INVOKABLE void pillAction(const QString &id);
    // The toolbar customiser (the pill's long presses and its customise control).
    Q_INVOKABLE void openCustomizeToolbarRoot();

    // The stored text zoom on the active page (also after every load of it).
    Q_INVOKABLE void applyZoom();
    // The tab overview of the main navigation.
    Q_INVOKABLE void showTabsOverview();
    // The browsing history of the start screen, over the page.
    Q_INVOKABLE void showHistory();
    // The toolbar's extensions button: the installed-extensions sheet over the page.
    Q_INVOKABLE void showInstalledExtensionsSheet();
    // What the extensions page closed with goes to the browser page (an address opens as a tab, a
    // popup request opens that extension's popup).
    Q_INVOKABLE void handleExtensionsPageResult(const QString &result);
    // Hands a link to the system's share facility; failures are only logged.
    Q_INVOKABLE void shareLink(const QString &url);
    Q_INVOKABLE static bool menuUsesSidePanel(double w, double h) { return BrowserMenu::usesSidePanel(w, h); }
    Q_INVOKABLE static double menuSidePanelWidth(double w) { return BrowserMenu::sidePanelWidth(w); }
    // What the menu sees of the page when it opens, and what the page does for its entries; only
    // the side panel gets the live zoom bar.
    BrowserMenu::Snapshot menuSnapshot() const;
    BrowserMenuCallbacks menuCallbacks(bool sidePanel);
    // The lower-case host of the active tab for the ad-block settings page (empty: none).
    static QString adBlockSettingsHost(const QString &url);
    // The page's own download records: the complete and failed ones removed, the rest stored again.
    void clearFinishedDownloadRecords();

    Q_INVOKABLE static QString browserChromeLabel(const QString &key, const QString &fallback);
    Q_INVOKABLE static double chromeFontSize(double base, bool isTablet) { return isTablet ? base + 2 : base; }
    Q_INVOKABLE static double chromeIconSize(double base, bool isTablet) { return isTablet ? base + 4 : base; }

signals:
    void pageChanged();
    void bottomNavActionsChanged();
    void toolbarActionsChanged();
    void downloadsInProgressChanged();
    void desktopSiteChanged();
    void extensionCountChanged();
    void keyboardInsetChanged();
    void searchLogoUrlChanged();
    void voiceHeard(const QString &text);
    void searchSheetRequested(const QVariantList &history, bool privateTab);
    void navTrailChanged();
    void navTrailSheetRequested();
    void searchEnginePickerRequested();
    // For the message bar host: a text, how long it shows, and red for a failure.
    void messageRequested(const QString &text, int durationMs, bool isError);
    void leaveRequested();
    void browserMenuRequested();
    // The downloads screen (the opener of the page shows it).
    void downloadsPageRequested();
    // The view opens the extensions page.
    void extensionsPageRequested();
    // The view opens the developer panel.
    void debugInfoRequested();
    // The view opens the add-to-home sheet for the active tab's address.
    void addToHomeRequested(const QString &url);
    // A tool screen of another subsystem, as a dialog-sized panel or a full page.
    void toolPageRequested(const QUrl &page, const QVariantMap &properties, int maxWidth, int maxHeight);

private:
    // Runs after the current frame while the page is still shown.
    void afterFrame(std::function<void(browser::PlatformBrowserPageState *)> action);
    void runInActiveTab(const QString &script);
    // The menu's callbacks, by family.
    void addPageCallbacks(BrowserMenuCallbacks &cb, const ChromeNeighbours &n);
    void addSwitchCallbacks(BrowserMenuCallbacks &cb);
    void addToolCallbacks(BrowserMenuCallbacks &cb, const ChromeNeighbours &n, bool sidePanel);
    void addShareCallbacks(BrowserMenuCallbacks &cb, const ChromeNeighbours &n);
    // Calls call with the page, when there is one.
    std::function<void()> withPage(std::function<void(browser::PlatformBrowserPageState *)> call);
    // Calls call after the current frame while the page is still shown.
    std::function<void()> afterFrameCall(std::function<void(browser::PlatformBrowserPageState *)> call);
    // Runs op on the page, when there is one.
    std::function<void()> pageAction(void (browser::PlatformBrowserPageState::*op)());

    QPointer<browser::PlatformBrowserPageState> m_page;
    QMetaObject::Connection m_loadConnection, m_printConnection;
    PageDownloadCount m_downloadCount; // the running downloads of the page's queue
    ExtensionCount m_extensions;       // the store's, from the constructor or the engine's table
    qint64 m_lastBackPressMs = -1;
    bool m_desktopSite = false;
    qreal m_keyboardInset = 0;
    QStringList m_navTrail;
    bool m_navTrailForward = false;
};

} // namespace corvane::chrome
