#pragma once

#include "platform/canceltoken.h"
#include "platform/result.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace corvane::platform {
class FfmpegRunner;
}

namespace corvane::audio {

// Turns a downloaded video file into an audio file with FFmpeg: the audio stream copied as it is,
// or, when the container cannot take it, re-encoded to AAC at 192 kbit/s. The quick downloader's
// audio-only downloads run it. Paths go to FFmpeg as arguments, never through a command line. A
// cancel of the caller's token kills FFmpeg; an extraction that fails or is cancelled leaves no
// output file.
class AudioExtractorService {
public:
    static constexpr qint64 kMinOutputBytes = 1024;
    // Fraction done (0 to 1) and a status text.
    using Progress = std::function<void(double fraction, const QString &status)>;

    // The output path, or why there is none (Cancelled when cancel fired).
    static QCoro::Task<platform::Result<QString>> extractAudio(QString input, Progress progress, QString output,
                                                               const platform::FfmpegRunner &runner,
                                                               platform::CancelToken cancel = {});
};

} // namespace corvane::audio
