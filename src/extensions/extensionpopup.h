#pragma once

#include "browser/extensionpopupview.h"
#include "filtering/userscript.h"
#include "platform/clockwait.h"
#include "webview/iwebviewcontroller.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSizeF>
#include <QVariantMap>

#include <QCoroTask>

#include <optional>

namespace corvane::browser {
class PlatformBrowserPageState;
class BrowserTab;
}

namespace corvane::extensions {

class ExtensionRuntime;

// One open extension popup: the panel's state, its own web view and the handlers of that view. The
// browser page makes it (showExtensionInlinePage) and lays the panel out from panelLayout(); timers
// already started keep running against it after the panel closed, and act on nothing then.
class ExtensionPopup : public browser::ExtensionPopupView {
    Q_OBJECT
public:
    static constexpr qint64 warmUpWaitMs = 900;
    static constexpr qint64 overlayTimeoutMs = 4000;
    static constexpr qint64 splashCheckMs = 12000;
    static constexpr int maxMeasureAttempt = 8;
    static constexpr double narrowBelow = 600;
    static constexpr double minWidth = 240;
    static constexpr double minHeight = 160;

    // The panel's place and size on a screen (the window) of the given size.
    struct Layout {
        bool narrow = false;
        double maxWidth = 0;
        double maxHeight = 0;
        double width = 0;
        double height = 0;
        double x = 0;
        double y = 0;
        bool promote = false;
    };
    static Layout layoutFor(const QSizeF &screen, const std::optional<QSizeF> &measured);

    // runtime: the one that opens the popup, which outlives it (the popup goes with its page).
    ExtensionPopup(ExtensionRuntime &runtime, browser::PlatformBrowserPageState *page, filtering::UserScript entry, QString pagePath,
                   QString seedJson, webview::IWebViewController *view, QObject *parent = nullptr);

    webview::IWebViewController *controller() const override { return m_view; }
    bool isLoading() const override { return m_loading; }
    bool hasMeasuredSize() const override { return m_measured.has_value(); }
    std::optional<QSizeF> measuredSize() const { return m_measured; }
    QSizeF measuredSizeOrEmpty() const override { return m_measured.value_or(QSizeF()); }
    QString name() const override { return m_entry.name; }
    QString iconSource() const override;
    const filtering::UserScript &entry() const { return m_entry; }
    QString pagePath() const { return m_pagePath; }
    QString seedScript() const { return m_seedScript; }
    int loadGeneration() const { return m_generation; }
    bool reloadedOnce() const { return m_reloadedOnce; }
    // Whether the panel is still on screen (closing leaves the state to its timers).
    bool isOpen() const { return m_open; }

    QVariantMap panelLayout(double screenWidth, double screenHeight) const override;
    void close() override;
    void promote() override { promoteToTab(m_pagePath); }
    void promoteToTab(const QString &filePath);

    // The background start begun for the popup; the first load waits for it at most warmUpWaitMs.
    void setWarmUp(platform::SharedCompletion<bool> warmUp) { m_warmUp = std::move(warmUp); }
    // The popup's address in the engine when the extension runs natively (no seed, no shim then).
    void setNativeUrl(const QString &url) { m_nativeUrl = url; }
    QString nativeUrl() const { return m_nativeUrl; }
    QCoro::Task<> loadPopupDocument();
    QCoro::Task<> measure(int attempt = 0);
    // The panel's navigation decision (true: the view may go there).
    bool decideNavigation(const webview::NavigationRequest &request);
    // One message of the panel's own extension channel.
    QCoro::Task<> handleBridgeMessage(webview::ChannelMessage message);

    // The page scripts of the panel, exposed for the tests of their texts.
    static QString sizeFixScript();
    static QString measureScript();
    static QString probeScript();

private:
    void setLoading(bool loading);
    void onPageStarted(const QUrl &url);
    void onPageFinished();
    QCoro::Task<> splashRecovery(int generation);
    void openFromActiveTab(const QString &url, bool foreground);
    browser::BrowserTab *activeTab() const;
    bool pageMounted() const;

    ExtensionRuntime &m_runtime;
    QPointer<browser::PlatformBrowserPageState> m_page;
    filtering::UserScript m_entry;
    QString m_pagePath;
    QString m_seedJson;
    QString m_seedScript;
    QString m_nativeUrl;
    QPointer<webview::IWebViewController> m_view;
    std::optional<platform::SharedCompletion<bool>> m_warmUp;
    std::optional<QSizeF> m_measured;
    bool m_loading = true;
    bool m_reloadedOnce = false;
    bool m_open = true;
    int m_generation = 0;
};

} // namespace corvane::extensions
