/*
 * Holds the destructor's body; the header only declares it.
 */
#include "storage/keptprivatetabs.h"

namespace corvane::storage {

KeptPrivateTabs::~KeptPrivateTabs() = default;

} // namespace corvane::storage
