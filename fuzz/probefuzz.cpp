// Feeds what the media tools print about a stored file to the program's readers of it. The first
// byte picks the reader, the rest is the program's output:
//   0 ffprobe's JSON answer (format and streams), read as the downloads screen reads it into a
//     file's facts, as a video and as a sound file
//   1 ffmpeg's progress stream, fed in pieces of the size the second byte gives (1 to 256 bytes,
//     as the pipe may hand them over), its blocks read as a download's progress reads them
// ffprobe's answer is read up to FfprobeResult::kMaxOutputBytes (the run stops past it); the
// progress stream has no end of its own.
#include "downloadsui/mediainfo.h"
#include "platform/ffmpegrunner.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

using namespace corvane;
using downloadsui::MediaInfoFormat::Kind;

namespace {

void readProbe(const QByteArray &output)
{
    platform::FfmpegResult run;
    run.status = platform::FfmpegStatus::Succeeded;
    run.exitCode = 0;
    run.output = output;
    const platform::FfprobeResult probe = platform::FfprobeResult::read(std::move(run));
    for (const Kind kind : {Kind::Video, Kind::Audio}) {
        const auto facts = downloadsui::MediaInfoFormat::fromProbe(probe, kind);
        if (facts.seconds < 0)
            __builtin_trap(); // a duration is never negative
        (void)downloadsui::MediaInfoFormat::build(QStringLiteral("/media/clip.mp4"), qint64(output.size()), facts.width,
                                                  facts.height, facts.seconds);
    }
}

void readProgress(const QByteArray &stream, int piece)
{
    platform::FfmpegProgressParser parser;
    for (qsizetype at = 0; at < stream.size(); at += piece)
        (void)parser.feed(QByteArrayView(stream.constData() + at, qMin<qsizetype>(piece, stream.size() - at)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > size_t(platform::FfprobeResult::kMaxOutputBytes) + 2)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    if (data[0] % 2 == 0)
        readProbe(rest);
    else
        readProgress(rest, 1 + data[1]);
    return 0;
}
