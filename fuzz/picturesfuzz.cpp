// Feeds a picture from outside (a cover, catalogue art, a site's or package's icon) to the shared
// decoder, as the picture provider asks for it (at a tile's size, and at no size), and to the read
// of a header alone as a downloaded file's facts make it. The decoder refuses what is over its
// limits before a pixel is decoded; a picture whose reader would hold megabytes for a few bytes
// (a PNG's texts, a progressive JPEG's frame, an icon's PNG) shows as a timeout or as memory past
// the run's limit.
#include "platform/boundedimage.h"
#include "quietlog.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <cstddef>
#include <cstdint>

using corvane::platform::BoundedImage;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The largest picture any reader takes (the decoded-picture cap of the downloads screen).
    if (size > 64 * 1024 * 1024)
        return 0;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QSize stated;
    const QImage tile = BoundedImage::decode(bytes, QSize(96, 96), &stated);
    if (!tile.isNull() && (tile.width() > 96 || tile.height() > 96))
        __builtin_trap(); // never larger than asked
    const QImage whole = BoundedImage::decode(bytes, QSize());
    if (!whole.isNull() && (whole.width() > BoundedImage::kLargestEdge || whole.height() > BoundedImage::kLargestEdge))
        __builtin_trap();
    QBuffer buffer;
    buffer.setData(BoundedImage::readerBytes(bytes));
    if (buffer.open(QIODevice::ReadOnly)) {
        QImageReader reader(&buffer);
        reader.setDecideFormatFromContent(true);
        (void)reader.size();
    }
    return 0;
}
