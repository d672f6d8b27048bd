#pragma once

namespace corvane::storage {

// Registers the gallery and the locked folder under their route names.
void registerScreens();

} // namespace corvane::storage
