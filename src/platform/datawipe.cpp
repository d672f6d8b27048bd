#include "platform/datawipe.h"

namespace corvane::platform {

DataWipe &DataWipe::instance()
{
    static DataWipe wipe;
    return wipe;
}

void DataWipe::announce() { emit wiped(); }

} // namespace corvane::platform
