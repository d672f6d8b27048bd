#pragma once

#include "platform/pingate.h"
#include "storage/privatevaultstore.h"
#include "storage/storageservice.h"

#include <memory>

namespace corvane::platform {
class Paths;
class PrefsStore;
class SecureStore;
} // namespace corvane::platform

namespace corvane::storage {

// The product's folders, the one PIN gate and the locked folder, each handed by reference to its
// users (the app lock, the settings screens and the sensitive actions take this PIN gate).
struct Installed {
    Installed(const platform::Paths &paths, platform::PrefsStore &prefs, platform::SecureStore &secrets);

    platform::PinGate pinGate;
    StorageService service;
    PrivateVaultStore vault;
};

// Storage over the preferences and the keychain. A locked folder that holds anything is opened
// at once, so what a crash left in it is put right before any screen shows it.
std::unique_ptr<Installed> install(const platform::Paths &paths, platform::PrefsStore &prefs,
                                   platform::SecureStore &secrets);

} // namespace corvane::storage
