#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>

#include <QTemporaryDir>

#include <optional>

namespace corvane::testsupport {

// Writes a generated tone (ffmpeg's lavfi sine source) of the given length to path; the container and
// codec follow the extension unless codecArgs name them. False when ffmpeg failed.
bool makeTone(const QString &path, double seconds, int frequency = 440, const QStringList &codecArgs = {});
// Runs ffmpeg with the arguments (after -y -hide_banner -loglevel error); false when it failed.
bool runFfmpeg(const QStringList &arguments);

// Tags written into a media file with TagLib. An absent value writes nothing; a present one, even
// blank, writes that tag.
struct TestTags {
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> albumArtist;
    QByteArray picture; // PNG or JPEG bytes; empty: none
};
bool writeTags(const QString &path, const TestTags &tags);
// A PNG of one colour.
QByteArray solidPng(QRgb colour, int size = 64);

// An ffmpeg that never finishes: it writes a few bytes to its last argument (the output), notes its
// process id and runs until it is killed. Point an FfmpegRunner at program() to hold a run open.
class StuckFfmpeg {
public:
    StuckFfmpeg();
    // Ends a process that is still running (a test that failed before it was stopped).
    ~StuckFfmpeg();
    StuckFfmpeg(const StuckFfmpeg &) = delete;
    StuckFfmpeg &operator=(const StuckFfmpeg &) = delete;
    bool isValid() const { return m_valid; }
    QString program() const { return m_dir.filePath(QStringLiteral("ffmpeg")); }
    // Once it runs: "/proc/<pid>" of the process (gone when it has ended), else empty.
    QString processPath() const;

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};

} // namespace corvane::testsupport
