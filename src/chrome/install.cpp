#include "chrome/install.h"

#include "chrome/neighbours.h"
#include "shell/startupsteps.h"

namespace corvane::chrome {

void install() { ChromeNeighbours::install(shell::chromeNeighbourStandIns()); }

} // namespace corvane::chrome
