#pragma once

#include "browser/browsertab.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace corvane::browser {

// The browser page's outward signals, each declared once: the page state QML sees is one of these,
// and the owners it is made of (its tabs, navigation, media, tools and extension installs) emit on
// it directly, so no signal is relayed from an owner to the page.
class BrowserPageSignals : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    explicit BrowserPageSignals(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

signals:
    void extensionPopupChanged();
    void currentIndexChanged();
    void loadingChanged();
    void progressChanged();
    void blockedCountsChanged();
    void currentBookmarkedChanged();
    void mountedChanged();
    // The ordinary tabs or the active one changed: the tab store saves them.
    void ordinaryTabsChanged();
    // Asks the route to pop (back with nothing left to go back to).
    void leaveRequested();
    // Asks the route to pop with a result (the captured Cookie header, or an invalid value).
    void routePopRequested(const QVariant &result);
    void lastTabClosed();
    // A page of this tab asked to be printed.
    void printRequested(corvane::browser::BrowserTab *tab);
    // The view shows the split view's tab chooser.
    void splitChooserRequested();
    // The view opens the tab strip's context menu at the tab.
    void tabContextMenuRequested(int index);
    void focusAddressRequested();
    // The downloads popover, at the top right or (bottomCentre) above the bottom edge.
    void downloadsPopoverRequested(bool bottomCentre);
    // A link the browser does not open itself (another app, a store); the chrome asks first.
    void externalLinkRequested(const QString &url);
    // A page's pop-up was refused (for the block audit), with the opening page's host.
    void popupBlocked(const QString &openerHost);
    // A short message for the page's message bar, in the app's language.
    void messageRequested(const QString &text, int durationMs);
    // A notice whose text is made already (for the app's message bar host).
    void noticeRequested(const QString &text, int durationMs);
    // The same in the message bar's success colour.
    void successNoticeRequested(const QString &text, int durationMs);
    // The view pushes the settings hub.
    void settingsRequested();
    // The pill's add-to-playlist waits for the user's choice of playlist.
    void playlistChooserRequested();
    void tabsOverviewRequested();
    // addNewTab added a private tab: the view may show the private-tab introduction.
    void privateTabAdded();
    // The sheets of a press on a link or an image (host: the image address's host, or empty).
    void linkSheetRequested(corvane::browser::BrowserTab *tab, const QString &url, const QString &text);
    void imageSheetRequested(corvane::browser::BrowserTab *tab, const QString &url, const QString &title,
                             const QString &host);
    // The view shows the permission dialog and answers with answerSitePermissionDialog; the
    // capabilities are the request words in order ("camera", "microphone", ...).
    void sitePermissionDialogRequested(int id, const QString &host, const QStringList &capabilities);
    // The site information sheet with what it shows: host, displayHost, secure, isPrivate,
    // faviconUrl (empty in a private tab), lastVisitText, hasLastVisit, aboutText.
    void siteInfoSheetRequested(const QVariantMap &info);
    void clearSiteCookiesConfirmRequested(const QString &displayHost);
    void backgroundViewsChanged();
    // Extension installs: the page's views show these and answer answerInstallSheet.
    void installSheetRequested(int id, const QString &title, const QString &subtitle, bool addon);
    void permissionReviewRequested(int id, const QString &name, const QString &version, const QVariantList &rows,
                                   const QString &iconUrl);
    // A coloured message bar (the install error bar, the store's green note), and the clearing of all.
    void extensionMessageRequested(const QString &text, int durationMs, const QColor &color);
    void messageBarsCleared();
    void extensionsPageRequested();
    void installedExtensionsSheetRequested(const QVariantList &rows);
    void storeInstallFailed(const QString &id, const QString &name, const QString &message);
    void storeExtensionUnsupported(const QString &title, const QString &message);
};

} // namespace corvane::browser
