#include "chrome/neighbours.h"

namespace corvane::chrome {

ChromeNeighbours &ChromeNeighbours::current()
{
    static ChromeNeighbours neighbours;
    return neighbours;
}

void ChromeNeighbours::install(const ChromeNeighbours &neighbours) { current() = neighbours; }

} // namespace corvane::chrome
