#include "platform/boundedimage.h"

#include <QBuffer>
#include <QImageReader>
#include <QList>

#include <algorithm>
#include <array>
#include <string_view>

namespace corvane::platform {

namespace {

QSize fitted(QSize size, QSize requested)
{
    QSize box(BoundedImage::kLargestEdge, BoundedImage::kLargestEdge);
    if (requested.width() > 0 && requested.height() > 0)
        box = requested.boundedTo(box);
    else if (requested.width() > 0)
        box = QSize(std::min(requested.width(), BoundedImage::kLargestEdge), BoundedImage::kLargestEdge);
    else if (requested.height() > 0)
        box = QSize(BoundedImage::kLargestEdge, std::min(requested.height(), BoundedImage::kLargestEdge));
    if (size.width() <= box.width() && size.height() <= box.height())
        return size;
    return size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

quint16 bigEndian16(const char *at) { return quint16((quint8(at[0]) << 8) | quint8(at[1])); }
quint32 bigEndian32(const char *at) { return (quint32(bigEndian16(at)) << 16) | bigEndian16(at + 2); }
quint32 littleEndian32(const char *at)
{
    return quint32(quint8(at[0])) | (quint32(quint8(at[1])) << 8) | (quint32(quint8(at[2])) << 16) | (quint32(quint8(at[3])) << 24);
}

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

// A PNG as its reader needs it: only the chunks that make its picture (the header, palette, data and
// end, transparency and the colour facts). Its texts are left out above all: the reader inflates each
// compressed one, up to megabytes from a few kilobytes, before it reaches the first pixel, so a
// picture of a thousand of them cost seconds. The bytes come back untouched when nothing is left out;
// a chunk of the picture's own cut short is kept as it is for the reader to refuse.
QByteArray withoutExtraChunks(const QByteArray &bytes)
{
    static constexpr std::array<std::string_view, 12> kept{"IHDR", "PLTE", "IDAT", "IEND", "tRNS", "gAMA",
                                                           "cHRM", "sRGB", "iCCP", "sBIT", "bKGD", "pHYs"};
    const qsizetype size = bytes.size();
    const char *data = bytes.constData();
    QByteArray out;
    qsizetype copiedTo = 0;
    qsizetype at = 8;
    while (size - at >= 12) {
        const qint64 length = bigEndian32(data + at);
        const std::string_view type(data + at + 4, 4);
        const bool keep = std::find(kept.begin(), kept.end(), type) != kept.end();
        // A chunk cut short (a file's head read alone) is left out too when it is not the picture's.
        const bool cut = length > size - at - 12;
        if (cut && keep)
            break;
        const qsizetype end = cut ? size : at + 12 + qsizetype(length);
        if (!keep) {
            if (out.isNull())
                out.reserve(size);
            out.append(data + copiedTo, at - copiedTo);
            copiedTo = end;
        }
        at = end;
        if (type == "IEND")
            break;
    }
    if (out.isNull())
        return bytes;
    out.append(data + copiedTo, size - copiedTo);
    return out;
}

// The PNG an icon file holds as its first picture (the one read), or nothing when it holds another
// kind. Its list states a size of at most 256 px whatever the PNG behind it says, so the PNG is
// read as a PNG, under the same limits.
QByteArray pngInIcon(const QByteArray &bytes)
{
    if (bytes.size() < 6 + 16)
        return {};
    const char *entry = bytes.constData() + 6;
    const qint64 length = littleEndian32(entry + 8);
    const qint64 offset = littleEndian32(entry + 12);
    if (offset >= bytes.size() || length > bytes.size() - offset || length < 8)
        return {};
    const QByteArray image = bytes.mid(offset, length);
    return image.startsWith(QByteArray::fromRawData(kPngSignature, 8)) ? image : QByteArray();
}

// What a JPEG's reader holds when it keeps the whole frame's coefficients (64 of two bytes a block
// of each component, at the component's sampling), from its frame header's body.
qint64 frameCoefficientBytes(const char *body, qsizetype length)
{
    const qint64 height = bigEndian16(body + 1);
    const qint64 width = bigEndian16(body + 3);
    const int components = quint8(body[5]);
    if (length < 6 + 3 * components)
        return 0;
    int largestH = 1;
    int largestV = 1;
    for (int i = 0; i < components; ++i) {
        largestH = std::max(largestH, quint8(body[6 + 3 * i + 1]) >> 4);
        largestV = std::max(largestV, quint8(body[6 + 3 * i + 1]) & 0x0f);
    }
    qint64 bytes = 0;
    for (int i = 0; i < components; ++i) {
        const int h = std::max(1, quint8(body[6 + 3 * i + 1]) >> 4);
        const int v = std::max(1, quint8(body[6 + 3 * i + 1]) & 0x0f);
        // Whole blocks of whole units (the reader pads each edge to them).
        const qint64 across = ((width * h + largestH - 1) / largestH + 7) / 8 + h;
        const qint64 down = ((height * v + largestV - 1) / largestV + 7) / 8 + v;
        bytes += across * down * 64 * 2;
    }
    return bytes;
}

// Whether a JPEG's reader holds its whole frame, and how much that is: a progressive frame, or a
// first scan of fewer components than the frame's, makes it keep the whole picture's coefficients
// at any scale it is asked to decode at.
struct FrameFacts {
    int components = -1;
    qint64 bytes = 0;
    bool held = false;
    bool scanSeen = false;

    void note(quint8 code, const char *body, qsizetype length)
    {
        if ((code == 0xc2 || code == 0xc6 || code == 0xca || code == 0xce) && length >= 6)
            held = true;
        if (code >= 0xc0 && code <= 0xcf && code != 0xc4 && code != 0xc8 && code != 0xcc && length >= 6 && components < 0) {
            components = quint8(body[5]);
            bytes = frameCoefficientBytes(body, length);
        }
        if (code == 0xda && length >= 1 && !scanSeen) {
            scanSeen = true;
            held = held || (components > 0 && quint8(body[0]) < components);
        }
    }
};

// A JPEG as its reader needs it: comments and application segments other than the picture's own
// (JFIF, the first EXIF for orientation, the colour profile up to kLargestJpegProfile, Adobe's
// colour transform) are left out, since the reader keeps every one in memory as it passes it
// (thousands of 64 KiB comments would otherwise all be held). Segments are found as the reader
// finds them: garbage between them skipped to the next marker, stuffed and restart markers inside
// the coded data passed over. The bytes come back untouched when nothing is left out.
QByteArray withoutExtraSegments(const QByteArray &bytes, qint64 *wholeFrameBytes)
{
    const qsizetype size = bytes.size();
    const char *data = bytes.constData();
    QByteArray kept;
    qsizetype copiedTo = 0;
    qsizetype profileBytes = 0;
    bool exifKept = false;
    FrameFacts frame;
    const auto dropped = [&](qsizetype from, qsizetype to) {
        if (kept.isNull())
            kept.reserve(size);
        kept.append(data + copiedTo, from - copiedTo);
        copiedTo = to;
    };
    const auto startsWith = [&](qsizetype at, qsizetype end, const char *tag, qsizetype length) {
        return end - at >= length && std::equal(tag, tag + length, data + at);
    };
    qsizetype at = 2;
    while (at < size) {
        // The next marker: 0xFF, any fill bytes, then its code.
        if (quint8(data[at]) != 0xff) {
            ++at;
            continue;
        }
        const qsizetype start = at;
        while (at < size && quint8(data[at]) == 0xff)
            ++at;
        if (at >= size)
            break;
        const quint8 code = quint8(data[at++]);
        // Stuffed bytes and restart markers in coded data, and the markers without a length.
        if (code == 0x00 || code == 0x01 || code == 0xd8 || (code >= 0xd0 && code <= 0xd7))
            continue;
        if (code == 0xd9)
            break;
        if (size - at < 2)
            break;
        const qsizetype length = bigEndian16(data + at);
        if (length < 2 || size - at < length)
            break;
        const qsizetype body = at + 2;
        const qsizetype end = at + length;
        bool keep = true;
        frame.note(code, data + body, length - 2);
        if (code == 0xfe) {
            keep = false;
        } else if (code == 0xe0) {
            keep = startsWith(body, end, "JFIF\0", 5) || startsWith(body, end, "JFXX\0", 5);
        } else if (code == 0xe1) {
            keep = !exifKept && startsWith(body, end, "Exif\0\0", 6);
            exifKept = exifKept || keep;
        } else if (code == 0xe2) {
            keep = startsWith(body, end, "ICC_PROFILE\0", 12) && profileBytes + length <= BoundedImage::kLargestJpegProfile;
            if (keep)
                profileBytes += length;
        } else if (code == 0xee) {
            keep = startsWith(body, end, "Adobe", 5);
        } else if (code > 0xe0 && code < 0xf0) {
            keep = false;
        }
        if (!keep)
            dropped(start, end);
        at = end;
    }
    *wholeFrameBytes = frame.held ? frame.bytes : 0;
    if (kept.isNull())
        return bytes;
    kept.append(data + copiedTo, size - copiedTo);
    return kept;
}

// The bytes handed to a reader; wholeFrameBytes receives what a JPEG's reader holds of its whole
// frame (nothing when it decodes as it reads).
QByteArray forReader(const QByteArray &bytes, qint64 *wholeFrameBytes)
{
    if (bytes.startsWith("\xff\xd8"))
        return withoutExtraSegments(bytes, wholeFrameBytes);
    if (bytes.startsWith(QByteArray::fromRawData(kPngSignature, 8)))
        return withoutExtraChunks(bytes);
    return bytes;
}

} // namespace

QByteArray BoundedImage::readerBytes(const QByteArray &bytes)
{
    qint64 wholeFrameBytes = 0;
    return forReader(bytes, &wholeFrameBytes);
}

QImage BoundedImage::decode(const QByteArray &bytes, QSize requestedSize, QSize *sourceSize)
{
    const QByteArray iconPng = bytes.startsWith(QByteArray("\0\0\1\0", 4)) ? pngInIcon(bytes) : QByteArray();
    if (!iconPng.isEmpty())
        return decode(iconPng, requestedSize, sourceSize);
    QBuffer buffer;
    qint64 wholeFrameBytes = 0;
    buffer.setData(forReader(bytes, &wholeFrameBytes));
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format().toLower();
    static const QList<QByteArray> raster{"png", "jpeg", "gif", "webp", "bmp", "ico"};
    if (!raster.contains(format))
        return {};
    // The header's size decides before any pixel is decoded: a few bytes can claim a billion.
    const QSize size = reader.size();
    if (sourceSize)
        *sourceSize = size;
    if (!size.isValid() || size.isEmpty() || size.width() > kLargestSourceEdge || size.height() > kLargestSourceEdge)
        return {};
    if (format != "jpeg" && qint64(size.width()) * size.height() > kLargestSourcePixels)
        return {};
    if (format == "jpeg" && wholeFrameBytes > kLargestJpegFrameBytes)
        return {};
    const QSize target = fitted(size, requestedSize);
    if (target != size)
        reader.setScaledSize(target);
    // The first frame only: an animation of thousands of frames costs what one does.
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return {};
    if (image.size() != target)
        image = image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace corvane::platform
