#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace corvane::filtering {
class UserScriptService;
}

namespace corvane::chrome {

class BrowserPageChromeState;

// What the browser page does for the menu's entries; the page fills it when the menu opens
// (BrowserPageChromeState::menuCallbacks), tests fill it with recorders.
struct BrowserMenuCallbacks {
    std::function<void()> onHome, onAppHome, onBack, onForward, onReload, onOpenDownloads, onOpenHistory,
        onOpenBookmarks, onOpenExtensions, onAddBookmark, onClearDownloads, onShowDebugInfo, onNewTab;
    std::function<void(bool)> onToggleDesktopMode, onToggleAdBlock, onToggleBottomNav;
    std::function<void()> onOpenAdBlockSettings, onShowTabs, onPickSearchEngine, onOpenSettings, onOpenSafetyCenter,
        onFindInPage, onSavePage;
    std::function<void()> onShowLiveZoom; // the side panel's only
    std::function<void()> onTranslate, onReadMode, onVoiceSearch, onNewIncognitoTab, onEnterFullscreen;
    // What the menu does itself through its neighbours: share, copy, page scripts, the customiser.
    std::function<void(const QString &url)> shareLink, copyLink;
    std::function<void(const QString &script)> runScript;
    std::function<void()> addToHome, openCustomizeToolbar, scanQr, toggleMediaButton, print;
    std::function<bool()> mediaButtonEnabled;
};

// The browser menu's content: the snapshot of the page taken when it opens (address, three flags,
// tab count), the strip and tile rows built from the user's lists, and what each entry does. The
// QML panel or sheet lays it out; every entry that leaves the menu asks it to close first
// (closeRequested) and then runs. The extensions row counts its engine's store (UserScriptViews,
// from classBegin).
class BrowserMenu : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_MOC_INCLUDE("chrome/browserpagechromestate.h")
    Q_PROPERTY(corvane::chrome::BrowserPageChromeState *chromeState READ chromeState WRITE setChromeState NOTIFY snapshotChanged)
    Q_PROPERTY(bool sidePanel READ sidePanel WRITE setSidePanel NOTIFY snapshotChanged)
    Q_PROPERTY(QString tabUrl READ tabUrl NOTIFY snapshotChanged)
    Q_PROPERTY(bool isDesktopMode READ isDesktopMode NOTIFY snapshotChanged)
    Q_PROPERTY(bool isAdBlockEnabled READ isAdBlockEnabled NOTIFY snapshotChanged)
    Q_PROPERTY(bool isBottomNavEnabled READ isBottomNavEnabled NOTIFY snapshotChanged)
    Q_PROPERTY(int tabCount READ tabCount NOTIFY snapshotChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY snapshotChanged)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY snapshotChanged)
    Q_PROPERTY(QString chipHost READ chipHost NOTIFY snapshotChanged)
    Q_PROPERTY(bool chipSecure READ chipSecure NOTIFY snapshotChanged)
    Q_PROPERTY(QString tabCountText READ tabCountText NOTIFY snapshotChanged)
    Q_PROPERTY(QVariantList quickActions READ quickActions NOTIFY quickActionsChanged)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY sectionsChanged)
    Q_PROPERTY(int zoomPercent READ zoomPercent NOTIFY zoomPercentChanged)
    Q_PROPERTY(QVariantList quickActionChoices READ quickActionChoices NOTIFY quickActionsChanged)
    Q_PROPERTY(QVariantList shownTiles READ shownTiles NOTIFY sectionsChanged)
    Q_PROPERTY(QVariantList hiddenTiles READ hiddenTiles NOTIFY sectionsChanged)
public:
    static constexpr int zoomStepMin = 75;
    static constexpr int zoomStepMax = 200;
    static constexpr int zoomRowMax = 150;

    explicit BrowserMenu(QObject *parent = nullptr);
    // Made in C++ over this store.
    explicit BrowserMenu(filtering::UserScriptService &scripts, QObject *parent = nullptr);
    void classBegin() override;
    void componentComplete() override {}

    BrowserPageChromeState *chromeState() const;
    void setChromeState(BrowserPageChromeState *chrome);
    bool sidePanel() const { return m_sidePanel; }
    void setSidePanel(bool side);

    struct Snapshot {
        QString tabUrl;
        // The tab's own word that its shown page is secure (not read off the address).
        bool isSecure = false;
        bool isDesktopMode = false;
        bool isAdBlockEnabled = false;
        bool isBottomNavEnabled = false;
        int tabCount = 0;
        bool canGoBack = false;
        bool canGoForward = false;
    };
    void setSnapshot(const Snapshot &snapshot, const BrowserMenuCallbacks &callbacks);

    QString tabUrl() const { return m_snap.tabUrl; }
    bool isDesktopMode() const { return m_snap.isDesktopMode; }
    bool isAdBlockEnabled() const { return m_snap.isAdBlockEnabled; }
    bool isBottomNavEnabled() const { return m_snap.isBottomNavEnabled; }
    int tabCount() const { return m_snap.tabCount; }
    bool canGoBack() const { return m_snap.canGoBack; }
    bool canGoForward() const { return m_snap.canGoForward; }
    QString chipHost() const;
    bool chipSecure() const { return m_snap.isSecure; }
    QString tabCountText() const { return tabCountText(m_snap.tabCount); }
    static QString tabCountText(int count);

    // The strip: one entry per known id of quickActionIds ({id, icon, outlined, label}).
    QVariantList quickActions() const;
    // The tile cards: runs of rows by section, the zoom row before the first display row
    // ({header, rows: [{id, kind, icon, outlined, label, subtitle, trailing, value}]}); the extensions
    // row's trailing is "badge" with its count in badge while extensions are installed.
    QVariantList sections() const;
    int zoomPercent() const;

    // The customisation sheets. Every catalogue action with whether the strip holds it; ticking
    // appends it, unticking removes its first occurrence.
    QVariantList quickActionChoices() const;
    Q_INVOKABLE void setQuickActionTicked(const QString &id, bool ticked);
    // The menu sheet: the shown tiles in stored order and the available ones not shown; each edit
    // stores the edited order merged back into the stored list.
    QVariantList shownTiles() const;
    QVariantList hiddenTiles() const;
    Q_INVOKABLE void addTile(const QString &id);
    Q_INVOKABLE void removeTile(const QString &id);
    Q_INVOKABLE void moveTile(int from, int to);

    Q_INVOKABLE void dispatchQuickAction(const QString &id);
    Q_INVOKABLE void activateTile(const QString &id);
    Q_INVOKABLE void setTileSwitch(const QString &id, bool value);
    // The zoom row's buttons (75 .. 150, stored on every press).
    Q_INVOKABLE void zoomRowStep(int delta);
    Q_INVOKABLE void zoomRowTapped();
    // A strip drop: the shown list reordered (the new position counted as a gap) and stored whole.
    Q_INVOKABLE void reorderQuickActions(int from, int to);
    // The window's share of the side panel: 36 % of its width, 360 .. 460.
    static double sidePanelWidth(double windowWidth);
    // The side panel at "side_drawer" or when both sides are at least 600.
    static bool usesSidePanel(double windowWidth, double windowHeight);

    // The quick actions' zoom: the next percent of a step (75 .. 200), none when it does not change.
    static std::optional<int> zoomStep(int current, int delta);
    // A percent as a factor in its shortest form with ".0" for whole numbers ("1.1", "0.75", "2.0").
    static QString zoomFactorText(int percent);
    static QString zoomScript(int percent);
    void applyZoomDelta(int delta);

    // An action's label as the strip names it ("Back" for back).
    Q_INVOKABLE static QString actionLabel(const QString &id);

    // Closes the menu for an entry that leaves it (the account tile's way to the account page).
    Q_INVOKABLE void requestClose() { emit closeRequested(); }

signals:
    void snapshotChanged();
    void quickActionsChanged();
    void sectionsChanged();
    void zoomPercentChanged();
    void closeRequested();
    void customizeQuickActionsRequested();
    void customizeMenuRequested();
    // A short message for the message bar above the menu.
    void messageRequested(const QString &text, int durationMs);

private:
    bool runPlainQuickAction(const QString &id);
    void runStateQuickAction(const QString &id);
    void close() { emit closeRequested(); }
    QStringList shownTileIds() const;
    void storeShownTiles(const QStringList &shown);
    static void call(const std::function<void()> &f)
    {
        if (f)
            f();
    }

    void watchScripts(filtering::UserScriptService &scripts);

    QPointer<BrowserPageChromeState> m_chrome;
    QPointer<filtering::UserScriptService> m_scripts;
    bool m_sidePanel = false;
    Snapshot m_snap;
    BrowserMenuCallbacks m_cb;
};

} // namespace corvane::chrome
