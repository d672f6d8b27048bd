#pragma once

#include "filtering/userscript.h"
#include "platform/clockwait.h"
#include "platform/required.h"
#include "webview/iwebviewcontroller.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>

namespace corvane::browser {
class BrowserTab;
}

namespace corvane::filtering {
class UserScriptService;
}

namespace corvane::extensions {


// Native engine extensions: an installed extension handed to an engine that hosts extensions runs
// there instead of the emulation (a staged copy of its folder, recopied only when its manifest
// changed, and the engine's id remembered for reuse), kept in step with the store's events, and a
// native page that stays on an empty mount reloaded. Once the engine answers "not_supported", or
// leaves a question unanswered, nothing more is tried for the runtime's life; this engine always
// answers "not_supported". One of the extension
// runtime's owners.
class NativeEngineExtensions : public QObject {
    Q_OBJECT
public:
    // What the owner takes from the runtime it serves.
    struct Runtime {
        // Whether the runtime works in a page that is on screen.
        platform::Required<bool()> mounted;
        // The first view of that page's tabs, which asks the engine; null without one.
        platform::Required<webview::IWebViewController *()> firstView;
        // An extension moved to the engine: its request rules leave the emulation.
        platform::Required<void()> rulesChanged;
    };

    static constexpr qint64 nativeListWaitMs = 10000;
    static constexpr qint64 nativeAddWaitMs = 25000;
    static constexpr auto kNativeExtensionPrefix = "corvane_windows_native_extension_";
    struct StagedPackage {
        QString directory;
        bool refreshed = false;
    };

    // scripts: the store whose natively run extensions it marks.
    NativeEngineExtensions(Runtime runtime, filtering::UserScriptService &scripts, QObject *parent = nullptr);
    ~NativeEngineExtensions() override;

    static QString nativeSafeKey(const QString &key);
    static QString nativeStagingRoot();
    static std::optional<StagedPackage> prepareWindowsNativeExtensionDirectory(const filtering::UserScript &entry,
                                                                               const QString &extensionId);
    webview::IWebViewController *windowsNativeExtensionController() const { return m_runtime.firstView(); }
    QCoro::Task<std::optional<QString>> ensureWindowsNativeExtension(filtering::UserScript entry,
                                                                     webview::IWebViewController *controller);
    bool isWindowsNativeExtensionUrl(const QUrl &url) const;
    QCoro::Task<> recoverBlankWindowsNativeExtensionPage(browser::BrowserTab *tab, QUrl url);
    QCoro::Task<> syncWindowsNativeExtensionEvent(filtering::UserScriptEvent event);
    const QHash<QString, QString> &windowsNativeExtensionIds() const { return m_nativeIds; }
    bool windowsNativeExtensionsUnsupported() const { return m_nativeUnsupported; }
    // Whether the engine runs the extension of this key itself.
    bool runsNatively(const QString &extensionKey) const { return m_nativeIds.contains(extensionKey); }

private:
    QCoro::Task<std::optional<QString>> handOverNativeExtension(filtering::UserScript entry,
                                                                QPointer<webview::IWebViewController> controller);
    // The engine's answer within waitMs. An engine that leaves a question unanswered that long is
    // taken to host nothing from then on, as after "not_supported" (the entry's hand-over logged as
    // failed with what went unanswered): each later hand-over would keep the popup or background
    // that asked waiting as long again.
    QCoro::Task<std::optional<webview::IWebViewController::EngineExtensionResult>>
    engineAnswer(QFuture<webview::IWebViewController::EngineExtensionResult> question, qint64 waitMs,
                 filtering::UserScript entry, const char *unanswered);
    // The engine runs the extension under engineId: its rules leave the emulation.
    void adoptNativeExtension(const QString &id, const QString &engineId);
    void nativeInstallUnavailable(const filtering::UserScript &entry,
                                  const webview::IWebViewController::EngineExtensionResult &answer);

    const Runtime m_runtime;
    filtering::UserScriptService &m_scripts;
    QHash<QString, QString> m_nativeIds;
    QHash<QString, platform::SharedCompletion<std::optional<QString>>> m_nativeInstalls;
    bool m_nativeUnsupported = false;
    bool m_nativeEngineAsked = false;
};

} // namespace corvane::extensions
