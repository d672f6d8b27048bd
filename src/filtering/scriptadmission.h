#pragma once

#include "filtering/installerror.h"
#include "filtering/userscript.h"

#include <QString>

#include <optional>

namespace corvane::filtering {

// Why the entry may not join the user-script store (none when it may): a user script whose page
// patterns hold more expressions ("/.../") than UserScriptService::kMaxPageExpressions, each of
// which would be compiled and run at every page load. Every way in is held to it: an install or
// update, a pull from another device, the stored list read at start.
std::optional<ExtensionInstallError> storeRefusal(const UserScript &entry);

// Whether the entry may join the store; the one it keeps out is logged.
bool admittedToStore(const UserScript &entry);

} // namespace corvane::filtering
