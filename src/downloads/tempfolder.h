#pragma once

#include "platform/result.h"

#include <QString>

#include <functional>

namespace corvane::platform {
class Paths;
}

namespace corvane::downloads {

// Where a download keeps its partial and working files: a folder it is always handed (there is no
// default, and an empty folder ends the program at once), either read on each use (the program's
// private temporary root, whose checks run every time) or one fixed folder.
class TempFolder {
public:
    // The private temporary root of paths, which outlives the download.
    static TempFolder privateRootOf(const platform::Paths &paths);
    // The folder read answers on each use (an error: none to write to now).
    explicit TempFolder(std::function<platform::Result<QString>()> read);
    // One folder the caller made and keeps.
    TempFolder(const QString &folder);

    platform::Result<QString> read() const { return m_read(); }

private:
    std::function<platform::Result<QString>()> m_read;
};

} // namespace corvane::downloads
