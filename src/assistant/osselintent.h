#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <optional>

namespace corvane::assistant {

// Everything the assistant can carry out. The router makes them, the service passes them on and
// the dispatcher carries them out; none is ever stored or sent anywhere.
enum class OsselIntent {
    openDownloads,
    openSettings,
    openSafetyCenter,
    openHistory,
    openBookmarks,
    openSavedLinks,
    openAudioLibrary,
    openGallery,
    openHomePage,
    newTab,
    newPrivateTab,
    closeAllTabs,
    switchThemeLight,
    switchThemeDark,
    switchThemeSystem,
    switchThemePalette,
    toggleAdBlock,
    toggleHttpsOnly,
    toggleDoNotTrack,
    toggleClearOnExit,
    clearBrowsingData,
    goToUrl,
    searchWeb,
    freeform,
    toggleReaderMode,
    summarisePage,
    openAudioPlayer,
    playMusic,
    checkWebsite,
    explainFeature,
    browserBack,
    browserForward,
    browserRefresh,
    toggleFingerprintProtection,
    toggleCleanLinks,
    openStorageManager,
    openLanguageSettings,
    translatePage,
    openAiAssistant,
    openFaq,
    openLockedFolder,
    openTabsManagement,
    openSubtitleHub,
    askAboutPage,
    scrollToText,
    readPageAloud,
    stopSpeaking,
    openQuickDownloader,
    unlockHome,
    openOnlinePlay,
    openAccount,
    openPaymentMethods,
    openSiteSettings,
    openOnlinePlaylists,
    openBrowser,
    openExtensions,
    openNotifications,
    openOsselDiagnostics,
    openDevTools,
    bookmarkPage,
    sharePage,
    saveReadingList,
    zoomIn,
    zoomOut,
    zoomReset,
    scrollPage,
    findInPage,
    copyPageUrl,
    printPage,
    listMcpTools,
    mcpToolCall,
};
inline constexpr int kOsselIntentCount = int(OsselIntent::mcpToolCall) + 1;

// The enumerator's own name ("openDownloads"), for logs and tests.
QString osselIntentName(OsselIntent intent);
std::optional<OsselIntent> osselIntentFromName(const QString &name);

// The parameters of a request: string keys ("url", "query", "prompt", "palette", "domain", "text",
// "direction", "tool", "server") to values the router always makes strings.
using IntentParams = QHash<QString, QVariant>;

// One parsed request: what was asked and its parameters.
struct ParsedIntent {
    OsselIntent intent;
    IntentParams params;

    friend bool operator==(const ParsedIntent &, const ParsedIntent &) = default;
};

} // namespace corvane::assistant
