#pragma once

#include <QString>

namespace corvane::platform {
class Paths;
}

namespace corvane::audio {

// The players' prebuffer folder (<temp root>/corvane_prebuf), made when missing; empty when the temp
// root is unsafe, never the working directory.
QString prebufferDir(const platform::Paths &paths);
// Removes the files a run before left in the prebuffer folder.
void purgePrebufferCache(const platform::Paths &paths);

} // namespace corvane::audio
