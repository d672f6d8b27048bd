#pragma once

#include <functional>

namespace corvane::platform {

// For tests: called on the reading thread as each read of readOffThread (offthreadread.h) begins
// (null: none). A test may hold it to watch the caller's thread go on while a read is in progress.
void setOffThreadReadWatchForTests(std::function<void()> watch);

} // namespace corvane::platform
