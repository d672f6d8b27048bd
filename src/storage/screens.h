#pragma once

#include "storage/lockedfoldercontroller.h"

class QQmlEngine;

namespace corvane::storage {

// Registers the gallery and the locked folder under their route names.
void registerScreens();

// The locked folder made by this engine reaches the browser through these.
void attachViews(QQmlEngine &engine, LockedFolderNeighbours neighbours);

} // namespace corvane::storage
