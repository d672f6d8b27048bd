#pragma once

#include "extensions/runtime/requester.h"
#include "filtering/userscript.h"
#include "platform/clockwait.h"
#include "webview/webviewtypes.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <memory>

namespace corvane::webview {
class IWebViewController;
}

namespace corvane::extensions {

class ExtensionRuntime;

// The extensions' backgrounds and what talks to them: one hidden view per emulated extension's
// background (its page, or a harness that loads its scripts), at most four by spawn order, shared
// by every page of the runtime; the runtime messages sent to a background and the long-lived ports
// between a page and its extension's background. onInstalled fires once per installation,
// onStartup at every spawn; the first tab a freshly installed background opens is its welcome tab.
class ExtensionBackgrounds : public QObject {
public:
    static constexpr int maxBackgroundControllers = 4;
    static constexpr qint64 backgroundLoadWaitMs = 25000;
    static constexpr qint64 backgroundLifecycleDelayMs = 1500;
    static constexpr qint64 backgroundListenerWaitMs = 15000;
    static constexpr qint64 backgroundListenerPauseMs = 150;
    static constexpr qint64 backgroundListenerProbeMs = 450;
    static constexpr qint64 backgroundListenerSettleMs = 1500;
    static constexpr qint64 backgroundWarmProbeMs = 600;
    static constexpr qint64 backgroundStartupGapMs = 120;
    static constexpr auto kOnInstalledFiredPrefix = "corvane_ext_onInstalled_fired_";

    // runtime: the page worked in (its views, tabs and signals), the store, the server, the native
    // extensions, the bridge that performs a background's requests and the popup.
    explicit ExtensionBackgrounds(ExtensionRuntime &runtime);

    QList<QObject *> backgroundViews() const;
    webview::IWebViewController *backgroundControllerFor(const QString &extensionId) const;
    QCoro::Task<> runBackgroundOnInstall(filtering::UserScript entry);
    QCoro::Task<bool> spawnBackgroundController(filtering::UserScript entry, QString pagePath, bool fireOnInstalled,
                                                bool fireLifecycleEvents = false, bool firstSpawn = false);
    void evictExtensionBackgroundIfNeeded(const QString &extensionId);
    QCoro::Task<> ensureExtensionBackgroundWarm(QUrl url);
    QCoro::Task<> waitForExtensionBackgroundListener(QString extensionId, bool settleAfterRegistration = false);
    static QString buildBackgroundHarness(const filtering::UserScript &entry, const QStringList &scripts, bool modules,
                                          bool fireOnInstalled);
    // The start-up pass: every enabled extension that declares a background, 120 ms apart, once the
    // first page is visually ready (its load at 0.8, checked every 250 ms, at most 32 times).
    void startExtensionBackgrounds();
    QCoro::Task<> startBackgroundUnlessNative(filtering::UserScript entry);
    static constexpr int visualReadyChecks = 32;
    static constexpr qint64 visualReadyCheckMs = 250;
    static constexpr double visualReadyProgress = 0.8;
    QCoro::Task<> waitForInitialPageVisualReady();
    QCoro::Task<> startExtensionBackgroundsWhenReady();
    // A removed extension's background goes with it.
    void dropBackgroundOf(const QString &extensionId);
    // The last page went: the backgrounds' views (which it laid out), the ports and what the
    // runtime messages remembered go.
    void clear();

    // Runtime messages to the extension's background: started on demand, readiness probed, the
    // dispatch run there and its parked answer polled for.
    static constexpr int runtimeReadyProbes = 12;
    static constexpr qint64 runtimeReadyProbeMs = 1000;
    static constexpr qint64 runtimeReadyPauseMs = 250;
    static constexpr int runtimeResultPolls = 14;
    static constexpr qint64 runtimeFirstPollMs = 100;
    static constexpr qint64 runtimePollGapMs = 2500;
    static constexpr qint64 runtimePollLimitMs = 1000;
    QCoro::Task<QJsonObject> performRuntimeMessage(ExtRequester requester, QJsonObject request, filtering::UserScript entry);
    // The sender object a runtime message carries (the asking tab's, when a tab asked).
    QJsonObject runtimeMessageSender(const ExtRequester &requester, const QJsonObject &request, const QString &id,
                                     const QJsonValue &msg);
    // Tabs whose message came from a document still without an address: their next page start
    // injects their document-start extension scripts once more.
    const QSet<QString> &committedRetryTabIds() const { return m_committedRetryTabIds; }
    // Whether the tab was waiting for that run; it is not from now on.
    bool takeCommittedRetry(const QString &tabId) { return m_committedRetryTabIds.remove(tabId); }
    // "<extension id>:<tab index>" to the last script id a message of that extension from there carried.
    const QHash<QString, QString> &extensionDocumentIds() const { return m_extensionDocumentIds; }
    // Ports between a page and its extension's background: only the port's two ends use it.
    QCoro::Task<QJsonObject> performPortAction(ExtRequester requester, QString action, QJsonObject request,
                                               filtering::UserScript entry);
    // The sender object the background's onConnect gets.
    QJsonObject portSender(const ExtRequester &requester, const QJsonObject &request, const QString &id) const;
    int extensionPortCount() const { return int(m_extensionPorts.size()); }

private:
    struct BackgroundRun {
        QPointer<webview::IWebViewController> view;
        filtering::UserScript entry;
        QString extensionId;
        int welcomeTabs = 0;
        bool loadFailed = false;
        platform::Completion<bool> started;
    };
    struct ExtensionPort {
        ExtRequester opener;
        QPointer<webview::IWebViewController> background;
        QString extensionId;
    };
    bool mounted() const;
    // The hidden view of a background run, its channel and its navigations served; none when the
    // page makes no view.
    webview::IWebViewController *makeBackgroundView(const std::shared_ptr<BackgroundRun> &run);
    void handleBackgroundBridgeMessage(const std::shared_ptr<BackgroundRun> &run, const webview::ChannelMessage &message);
    void dropBackground(const std::shared_ptr<BackgroundRun> &run, bool blank);

    ExtensionRuntime &m_runtime;
    QHash<QString, std::shared_ptr<BackgroundRun>> m_backgrounds;
    QList<std::shared_ptr<BackgroundRun>> m_backgroundOrder;
    QHash<QString, platform::SharedCompletion<bool>> m_backgroundSpawns;
    QSet<QString> m_committedRetryTabIds;
    QHash<QString, QString> m_extensionDocumentIds;
    QHash<QString, ExtensionPort> m_extensionPorts;
};

} // namespace corvane::extensions
