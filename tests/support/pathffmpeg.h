#pragma once

#include "platform/ffmpegrunner.h"

namespace corvane::testsupport {

// A runner of the ffmpeg and ffprobe on PATH, for a test that hands the program's parts a runner
// it does not watch.
inline const platform::FfmpegRunner &pathFfmpeg()
{
    static const platform::FfmpegRunner runner;
    return runner;
}

} // namespace corvane::testsupport
