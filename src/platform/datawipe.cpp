#include "platform/datawipe.h"

namespace corvane::platform {

DataWipe &DataWipe::instance()
{
    static DataWipe wipe;
    return wipe;
}

void DataWipe::announce()
{
    ++m_generation;
    emit wiped();
}

} // namespace corvane::platform
