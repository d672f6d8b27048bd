#pragma once

namespace corvane::chrome {

// Installs what the chrome calls in other subsystems (those not built yet stand in).
void install();

} // namespace corvane::chrome
