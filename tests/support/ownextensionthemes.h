#pragma once

#include "audio/audioartworkservice.h"
#include "audio/audiourlservice.h"
#include "downloads/centraldownloadmanager.h"
#include "extensions/extensionthemeservice.h"
#include "filtering/userscriptservice.h"
#include "library/playhistoryservice.h"
#include "platform/prefsstore.h"
#include "support/quiethttp.h"
#include "support/queueservices.h"
#include "webview/browsersettingsservice.h"

namespace corvane::testsupport {

// The extension theme colours, the music catalogue, the link service, the store of scripts, the play
// history (over the preferences installed when it is made, pushing nowhere), the download queue and
// the older browser switches (over the same preferences) of a test's start-up steps, made before the steps that are handed them (a base listed ahead of the steps).
struct OwnExtensionThemes {
    extensions::ExtensionThemeService extensionThemes;
    audio::AudioArtworkService catalogue{testsupport::quietHttp()};
    audio::AudioUrlService links;
    filtering::UserScriptService scripts{testsupport::quietHttp()};
    library::PlayHistoryService history{platform::PrefsStore::instance(), [] {}};
    downloads::CentralDownloadManager downloadQueue{corvane::testsupport::queueServices()};
    webview::BrowserSettingsService browserSettings{platform::PrefsStore::instance()};
};

} // namespace corvane::testsupport
