/*
 * Turns intents into their names and back through one table indexed by the enumerator's number.
 * The table is built on first use and both directions read it, so an entry's place is what ties a
 * name to its intent.
 */
#include "assistant/osselintent.h"

#include <array>

using namespace Qt::StringLiterals;

namespace corvane::assistant {

namespace {
// Entries stand in the enum's order: newTab is number 9 in both. An enumerator added without its
// name here still compiles, because std::array fills the missing end with empty strings, and the
// names after the gap would then belong to the wrong intents.
const std::array<QString, kOsselIntentCount> &names()
{
    static const std::array<QString, kOsselIntentCount> table{
        u"openDownloads"_s,
        u"openSettings"_s,
        u"openSafetyCenter"_s,
        u"openHistory"_s,
        u"openBookmarks"_s,
        u"openSavedLinks"_s,
        u"openAudioLibrary"_s,
        u"openGallery"_s,
        u"openHomePage"_s,
        u"newTab"_s,
        u"newPrivateTab"_s,
        u"closeAllTabs"_s,
        u"switchThemeLight"_s,
        u"switchThemeDark"_s,
        u"switchThemeSystem"_s,
        u"switchThemePalette"_s,
        u"toggleAdBlock"_s,
        u"toggleHttpsOnly"_s,
        u"toggleDoNotTrack"_s,
        u"toggleClearOnExit"_s,
        u"clearBrowsingData"_s,
        u"goToUrl"_s,
        u"searchWeb"_s,
        u"freeform"_s,
        u"toggleReaderMode"_s,
        u"summarisePage"_s,
        u"openAudioPlayer"_s,
        u"playMusic"_s,
        u"checkWebsite"_s,
        u"explainFeature"_s,
        u"browserBack"_s,
        u"browserForward"_s,
        u"browserRefresh"_s,
        u"toggleFingerprintProtection"_s,
        u"toggleCleanLinks"_s,
        u"openStorageManager"_s,
        u"openLanguageSettings"_s,
        u"translatePage"_s,
        u"openAiAssistant"_s,
        u"openFaq"_s,
        u"openLockedFolder"_s,
        u"openTabsManagement"_s,
        u"openSubtitleHub"_s,
        u"askAboutPage"_s,
        u"scrollToText"_s,
        u"readPageAloud"_s,
        u"stopSpeaking"_s,
        u"openQuickDownloader"_s,
        u"unlockHome"_s,
        u"openOnlinePlay"_s,
        u"openAccount"_s,
        u"openPaymentMethods"_s,
        u"openSiteSettings"_s,
        u"openOnlinePlaylists"_s,
        u"openBrowser"_s,
        u"openExtensions"_s,
        u"openNotifications"_s,
        u"openOsselDiagnostics"_s,
        u"openDevTools"_s,
        u"bookmarkPage"_s,
        u"sharePage"_s,
        u"saveReadingList"_s,
        u"zoomIn"_s,
        u"zoomOut"_s,
        u"zoomReset"_s,
        u"scrollPage"_s,
        u"findInPage"_s,
        u"copyPageUrl"_s,
        u"printPage"_s,
        u"listMcpTools"_s,
        u"mcpToolCall"_s,
    };
    return table;
}
} // namespace

// The number is used as an index unchecked, so intent has to be a declared enumerator.
QString osselIntentName(OsselIntent intent) { return names()[size_t(intent)]; }

// Compares whole names including their case, so "newTab" stops at i = 9 and yields OsselIntent(9),
// while "newtab" runs to the end and yields nothing.
std::optional<OsselIntent> osselIntentFromName(const QString &name)
{
    for (size_t i = 0; i < names().size(); ++i)
        if (names()[i] == name)
            return OsselIntent(i);
    return std::nullopt;
}

} // namespace corvane::assistant
