#pragma once

#include "extensions/runtime/requester.h"
#include "filtering/userscript.h"
#include "platform/httpclient.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QMap>
#include <QObject>

#include <functional>
#include <optional>

namespace corvane::browser {
class ContainerStoreService;
}
namespace corvane::downloads {
class CentralDownloadManager;
}
namespace corvane::platform {
class PrefsStore;
}

namespace corvane::extensions {

class ExtensionRuntime;
class ExtensionThemeService;

// The extension bridge's host actions: sign-in flows that end at the extension's redirect address,
// downloads into the browser's queue, the uninstall address, translated messages, containers and
// theme colours.
class ExtensionHostActions : public QObject {
public:
    // A sign-in flow opens its address in a new tab and ends when that tab (or a pop-up of it)
    // reaches the extension's redirect address, after 300 s, or when the page goes.
    static constexpr qint64 authFlowWaitMs = 300000;
    static constexpr auto kUninstallUrlPrefix = "corvane_ext_uninstall_url_";

    // runtime: the page worked in (its tabs, sign-in flows and notices) and which views are private;
    // queue: where the extensions' downloads go.
    ExtensionHostActions(ExtensionRuntime &runtime, browser::ContainerStoreService &containers, ExtensionThemeService &themes,
                         platform::PrefsStore &prefs, downloads::CentralDownloadManager &queue);

    static QString identityRedirectPrefix(const QString &extensionId);
    QCoro::Task<QJsonObject> performLaunchWebAuthFlow(QJsonObject request, filtering::UserScript entry);
    QJsonObject performExtensionDownload(const ExtRequester &requester, const QJsonObject &request,
                                         const filtering::UserScript &entry);
    // Where extension downloads go: the handed queue unless set (tests).
    // mayRedirectTo judges every redirect of the download's requests by the extension's host access.
    using DownloadStarter = std::function<void(const QString &fileName, const QString &mediaType, const QString &url,
                                               const std::optional<QMap<QString, QString>> &headers, bool keepOutOfRecords,
                                               platform::RedirectCheck mayRedirectTo)>;
    void setDownloadStarter(DownloadStarter starter) { m_downloadStarter = std::move(starter); }
    QJsonObject performSetUninstallUrl(const QJsonObject &request, const filtering::UserScript &entry);
    static QJsonObject performI18nMessages(const filtering::UserScript &entry);
    QJsonObject performContainerAction(const QString &action, const QJsonObject &request);
    QJsonObject performThemeUpdate(const QJsonObject &request, const filtering::UserScript &entry);

private:
    ExtensionRuntime &m_runtime;
    browser::ContainerStoreService &m_containers;
    ExtensionThemeService &m_themes;
    platform::PrefsStore &m_prefs;
    downloads::CentralDownloadManager &m_queue;
    DownloadStarter m_downloadStarter;
};

} // namespace corvane::extensions
