#pragma once

#include "extensions/extensionthemeservice.h"

namespace corvane::testsupport {

// The extension theme colours of a test's start-up steps, made before the steps that are handed
// them (a base listed ahead of the steps).
struct OwnExtensionThemes {
    extensions::ExtensionThemeService extensionThemes;
};

} // namespace corvane::testsupport
