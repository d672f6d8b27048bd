#pragma once

#include "storage/lockedfoldercontroller.h"
#include "storage/privatevaultstore.h"
#include "storage/storageservice.h"
#include "uikit/qmltables.h"

namespace corvane::storage {

// The stores the gallery and the locked folder that QML makes show and change (both outlive the
// engine), attached to the engine that makes them.
struct StorageStores {
    StorageService &storage;
    PrivateVaultStore &vault;
};

// Registers the gallery and the locked folder under their route names.
void registerScreens();

// The locked folder made by this engine reaches the browser through these.
void attachViews(QQmlEngine &engine, LockedFolderNeighbours neighbours);

// The gallery, the locked folder and the player this engine makes show the stores in stores.
inline void attachStores(QQmlEngine &engine, StorageStores stores) { uikit::attachTable(engine, stores); }

// The stores of the engine that made state (a wiring fault of the program when it has none).
inline StorageStores storesOf(const QObject &state) { return uikit::tableOf<StorageStores>(state); }

} // namespace corvane::storage
