#pragma once

#include "audio/audioartworkservice.h"
#include "audio/audiourlservice.h"
#include "downloads/centraldownloadmanager.h"
#include "extensions/extensionthemeservice.h"

namespace corvane::testsupport {

// The extension theme colours, the music catalogue, the link service and the download queue of a test's start-up steps, made before the
// steps that are handed them (a base listed ahead of the steps).
struct OwnExtensionThemes {
    extensions::ExtensionThemeService extensionThemes;
    audio::AudioArtworkService catalogue;
    audio::AudioUrlService links;
    downloads::CentralDownloadManager downloadQueue{downloads::CentralDownloadManager::Services{}};
};

} // namespace corvane::testsupport
