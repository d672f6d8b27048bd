#pragma once

#include <QString>
#include <QStringList>

namespace corvane::testsupport {

// Writes a generated tone (ffmpeg's lavfi sine source) of the given length to path; the container and
// codec follow the extension unless codecArgs name them. False when ffmpeg failed.
bool makeTone(const QString &path, double seconds, int frequency = 440, const QStringList &codecArgs = {});
// Runs ffmpeg with the arguments (after -y -hide_banner -loglevel error); false when it failed.
bool runFfmpeg(const QStringList &arguments);

} // namespace corvane::testsupport
