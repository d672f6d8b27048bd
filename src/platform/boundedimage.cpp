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

} // namespace

QImage BoundedImage::decode(const QByteArray &bytes, QSize requestedSize, QSize *sourceSize)
{
    QBuffer buffer;
    buffer.setData(bytes);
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
