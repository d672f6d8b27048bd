#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace corvane::platform {

// The one decoder for pictures that came from outside (covers, catalogue art, site and package
// icons): only raster formats (PNG, JPEG, GIF, WebP, BMP, ICO; a vector picture can name other
// files, a pipe among them), a header's size is checked before any pixel is decoded, only the first
// frame is read, a JPEG's comments and foreign metadata and a PNG's texts are left out before its
// reader sees them, an icon's PNG is read as a PNG, and the result is scaled to fit the size asked
// for. Blocking: callers run it off the UI thread.
class BoundedImage {
public:
    // The largest edge a picture is decoded to when no size is asked: more than any view shows.
    static constexpr int kLargestEdge = 1024;
    // A JPEG is decoded straight at a fraction of its size, so it may say up to this edge.
    static constexpr int kLargestSourceEdge = 16384;
    // But a progressive JPEG's reader (or one whose first scan holds fewer components than its
    // frame) holds the whole frame's coefficients at any scale: at most this many bytes of them (a
    // 33 Mi-pixel photo of the usual colour sampling, 16 Mi pixels of full colour sampling).
    static constexpr qint64 kLargestJpegFrameBytes = 96LL * 1024 * 1024;
    // Other formats are decoded whole before scaling: at most this many pixels (64 MiB as RGBA).
    static constexpr qint64 kLargestSourcePixels = 4096LL * 4096LL;
    // A JPEG's colour profile is kept up to this many bytes; its comments and other application
    // data are never handed to the reader.
    static constexpr qsizetype kLargestJpegProfile = 1024 * 1024;

    // The bytes a picture's reader is handed, for a caller that only reads a header: a JPEG without
    // the segments above, a PNG without its texts and other chunks its picture does not need.
    static QByteArray readerBytes(const QByteArray &bytes);

    // The picture in bytes within the limits, scaled to fit requestedSize (either edge alone keeps
    // the proportion; none: kLargestEdge), never enlarged; null when it is refused or does not
    // decode. sourceSize, when given, receives the size the header states.
    static QImage decode(const QByteArray &bytes, QSize requestedSize, QSize *sourceSize = nullptr);
};

} // namespace corvane::platform
