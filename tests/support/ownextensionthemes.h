#pragma once

#include "audio/audioartworkservice.h"
#include "audio/audiourlservice.h"
#include "extensions/extensionthemeservice.h"

namespace corvane::testsupport {

// The extension theme colours, the music catalogue and the link service of a test's start-up steps, made before the
// steps that are handed them (a base listed ahead of the steps).
struct OwnExtensionThemes {
    extensions::ExtensionThemeService extensionThemes;
    audio::AudioArtworkService catalogue;
    audio::AudioUrlService links;
};

} // namespace corvane::testsupport
