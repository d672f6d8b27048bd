#include "platform/boundedimage.h"

#include <QBuffer>
#include <QImageReader>
#include <QList>

#include <algorithm>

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

// A JPEG as its reader needs it: comments and application segments other than the picture's own
// (JFIF, the first EXIF for orientation, the colour profile up to kLargestJpegProfile, Adobe's
// colour transform) are left out, since the reader keeps every one in memory as it passes it
// (thousands of 64 KiB comments would otherwise all be held). Segments are found as the reader
// finds them: garbage between them skipped to the next marker, stuffed and restart markers inside
// the coded data passed over. The bytes come back untouched when nothing is left out.
QByteArray withoutExtraSegments(const QByteArray &bytes)
{
    const qsizetype size = bytes.size();
    const char *data = bytes.constData();
    QByteArray kept;
    qsizetype copiedTo = 0;
    qsizetype profileBytes = 0;
    bool exifKept = false;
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
    if (kept.isNull())
        return bytes;
    kept.append(data + copiedTo, size - copiedTo);
    return kept;
}

} // namespace

QImage BoundedImage::decode(const QByteArray &bytes, QSize requestedSize, QSize *sourceSize)
{
    QBuffer buffer;
    const bool jpeg = bytes.startsWith("\xff\xd8");
    buffer.setData(jpeg ? withoutExtraSegments(bytes) : bytes);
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
