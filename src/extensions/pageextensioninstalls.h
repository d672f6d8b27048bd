#pragma once

#include "browser/pageextensions.h"
#include "filtering/extensionpermissionpreview.h"
#include "filtering/userscript.h"
#include "filtering/userscriptservice.h"
#include "platform/clock.h"
#include "platform/clockwait.h"
#include "webview/iwebviewcontroller.h"

#include <QColor>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace corvane::browser {
class BrowserPageSignals;
class BrowserTab;
}

namespace corvane::extensions {

class ExtensionRuntime;

// Extension installs started from the browser page: the add-on and user-script prompts with their
// progress cards and the installed pill, the permission review, the installed-extensions sheet and
// installs from extension store pages. The runtime makes one for each browser page, which owns it
// and shows it to QML as its extensionInstalls; the installs emit the page's signals themselves (what their
// own properties show on their own) and reach the few page operations they need through Page.
class PageExtensionInstalls : public browser::ExtensionInstallsView, public browser::PageInstalls {
    Q_OBJECT
    QML_ANONYMOUS
public:
    // What the installs take from the page they serve.
    using Page = browser::ExtensionInstallsPage;

    // The store's installers the prompts use (the user-script store's own unless tests set others).
    struct ExtensionInstallers {
        using Confirm = filtering::UserScriptService::ConfirmInstall;
        std::function<QCoro::Task<filtering::InstallResult>(QString slug, Confirm confirm, QString name)> fromAmoSlug;
        std::function<QCoro::Task<filtering::InstallResult>(QString url, Confirm confirm, QString name)> fromXpiUrl;
        std::function<QCoro::Task<filtering::InstallResult>(QString link)> fromUrl;
        std::function<QCoro::Task<filtering::InstallResult>(QString id, Confirm confirm, std::optional<QString> name,
                                                            filtering::UserScriptService::InstallProgress progress)>
            fromExtensionId;
    };

    struct ExtensionDetail {
        QString id;
        QString name;
        QString kind; // "chrome" or "firefox"
        QString slug;
        bool operator==(const ExtensionDetail &) const = default;
    };

    static constexpr qint64 addonCardTimeoutMs = 60000;
    static constexpr qint64 userScriptCardTimeoutMs = 30000;
    static constexpr qint64 installedPillMs = 2600;
    static constexpr qint64 installErrorBarMs = 3000;
    static constexpr qint64 postInstallSurfaceMs = 700;
    static constexpr qint64 storeInstallTapGapMs = 1500;
    // Settings: the hosts that name an add-on's origin in the prompt and pick a user script's source.
    static constexpr auto kAddonsSiteHostKey = "corvane_addons_site_host_v1";
    static constexpr auto kUserScriptSitesKey = "corvane_userscript_site_domains_v1";
    static constexpr auto kFirefoxStoreHostsKey = "corvane_firefox_store_hosts_v1";
    static constexpr auto kScriptSearchHostKey = "corvane_script_search_host_v1";

    // Its prompts, cards and bars are announced on the page's own signals; a finished install
    // starts its background in the runtime.
    PageExtensionInstalls(std::unique_ptr<Page> page, browser::BrowserPageSignals &out, ExtensionRuntime &runtime,
                          QObject *parent = nullptr);
    browser::ExtensionInstallsView *viewObject() override { return this; }
    ~PageExtensionInstalls() override;

    void setExtensionInstallers(ExtensionInstallers installers) { m_installers = std::move(installers); }
    ExtensionInstallers extensionInstallers() const;

    QCoro::Task<> promptInstallFirefoxAddon(QString xpiUrl, QString amoSlug = {}, QString displayName = {});
    QCoro::Task<> promptInstallUserScript(QString link);
    static QString userScriptDedupeKey(const QString &link);
    static QString addonDisplayName(const QString &xpiUrl, const QString &amoSlug, const QString &displayName);
    static QString userScriptDisplayName(const QString &link);
    static QString userScriptSourceLabel(const QString &link);
    // A tab's navigation to a user-script file or an add-on package: refused (true), and the prompt
    // follows after the frame.
    bool interceptInstallAddress(browser::BrowserTab *tab, const QUrl &url) override;
    // The store banner follows the tab's address, the store page gets its install buttons marked
    // and the tab's install channel is served.
    void connectExtensionInstalls(browser::BrowserTab *tab, webview::IWebViewController *controller) override;
    const QSet<QString> &offeredAddonKeys() const { return m_offeredAddonKeys; }
    const QSet<QString> &offeredUserScriptKeys() const { return m_offeredUserScriptKeys; }
    // The progress cards on the page, one per confirmed install: {id, addon}.
    QVariantList installCards() const override;
    Q_INVOKABLE void showExtensionInstalledPill(const QString &name);
    Q_INVOKABLE void dismissExtInstalledPill();
    // The pill's action: closes it and asks for the extensions page after the frame.
    void manageFromInstalledPill() override;
    QString installedPillText() const override { return m_pillText; }
    // The permission review of every extension install from this page: true only for Install.
    QCoro::Task<bool> showExtensionPermissionReview(QString name, filtering::ExtensionPermissionPreview preview,
                                                    QString iconUrl = {});
    // The install sheet for a script file handed to the program, named as the script names itself
    // (else by the file): true only for Install; false at once while the page is not on screen.
    QCoro::Task<bool> confirmUserScriptInstall(QString fileName, QString scriptName = {});
    void answerInstallSheet(int id, bool yes) override;
    int openInstallSheets() const { return int(m_installSheets.size()); }

    // The installed-extensions sheet and what the extensions page closes with.
    static QVariantList installedExtensionRows(const QList<filtering::UserScript> &entries);
    Q_INVOKABLE void showInstalledExtensionsSheet();
    // A row's action after the sheet closed: "popup", "options" or "website".
    void runInstalledExtensionAction(const QString &entryId, const QString &action) override;
    // What the extensions page closes with ("corvane-popup://<entry id>", an options page's file
    // address, a web address).
    Q_INVOKABLE void handleExtensionsPageResult(const QString &result);

    // Store pages.
    static std::optional<ExtensionDetail> extensionDetailFromUrl(const QString &url);
    static std::optional<QString> amoSlugFromUrl(const QString &url);
    static bool isFirefoxAddonStoreUrl(const QString &url);
    static QString slugTitle(const QString &slug);
    static QString fmtBytes(qint64 bytes);
    static std::optional<QString> unsupportedStoreExtension(const QString &id, const QString &name);
    // The script that marks a store page's install buttons and posts taps on ExtInstallChannel.
    static QString storePageScript();
    void handleExtInstallMessage(browser::BrowserTab *tab, const webview::ChannelMessage &message);
    QCoro::Task<> handleChromeExtensionInstall(QString id, QString displayName = {});
    const QSet<QString> &storeInstallsInFlight() const { return m_storeInstallsInFlight; }
    const QSet<QString> &dismissedStoreBannerIds() const { return m_dismissedStoreBannerIds; }
    // The banner over the current tab's store page: {id, name, kind, slug}, or empty.
    QVariantMap storeBanner() const override;
    void installFromStoreBanner() override;
    void dismissStoreBanner() override;
    // The store install's progress dialog: shown, fraction (-1 none), size line.
    bool storeProgressShown() const override { return m_storeProgress.shown; }
    double storeProgressFraction() const override { return m_storeProgress.fraction; }
    QString storeProgressSizeLine() const override;
    void cancelStoreInstall() override;
    // The failure dialog's actions.
    void retryStoreInstall(const QString &id, const QString &name) override;
    void searchUserScriptInstead(const QString &name) override;

    // The page goes: the pill closes and every open sheet answers no.
    void dispose() override;

private:
    bool mounted() const { return m_page->isMounted(); }
    QCoro::Task<bool> askInstallSheet(QString title, QString subtitle, bool addon);
    int addInstallCard(bool addon);
    void removeInstallCard(int id);
    void finishInstallRun(int card, platform::TimerHandle &timer, const filtering::InstallResult &result);
    QCoro::Task<bool> reviewForRun(int card, QString name, filtering::ExtensionPermissionPreview preview, QString iconUrl);

    std::unique_ptr<Page> m_page;
    browser::BrowserPageSignals &m_signals;
    ExtensionRuntime &m_runtime;
    ExtensionInstallers m_installers;
    QSet<QString> m_offeredAddonKeys;
    QSet<QString> m_offeredUserScriptKeys;
    QList<std::pair<int, bool>> m_installCards; // card id, add-on card
    int m_nextInstallCard = 1;
    QString m_pillText;
    platform::TimerHandle m_pillTimer;
    int m_nextInstallSheet = 1;
    QHash<int, platform::Completion<bool>> m_installSheets;
    QList<filtering::UserScript> m_sheetSnapshot;
    QSet<QString> m_storeInstallsInFlight;
    QSet<QString> m_dismissedStoreBannerIds;
    struct StoreProgress {
        bool shown = false;
        bool cancelled = false;
        double fraction = -1;
        qint64 bytes = 0;
        qint64 total = 0;
    };
    StoreProgress m_storeProgress;
};

} // namespace corvane::extensions
