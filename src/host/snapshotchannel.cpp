/*
 * Answers a captureRect call with a JPEG thumbnail of part of the window. The handler turns the
 * arguments into a request in device pixels and checks it before it grabs the window, so a request
 * that can give no image costs no grab. The encoder then crops, scales and places the grabbed
 * pixels on a black target. Bad arguments, a failed grab and a failed encoding all end in the same
 * empty success reply.
 */
#include "host/snapshotchannel.h"

#include "host/logging.h"
#include "host/windowchromechannel.h"
#include "host/windowgeometry.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

namespace corvane::host {

std::optional<SnapshotRequest> parseSnapshotRequest(const channels::MethodCall &call)
{
    if (call.arguments.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    // The ratio applies to the source rectangle alone: at 1.5 a left of 100 becomes 150, while a
    // targetWidth of 360 stays 360.
    const double ratio = readNumberArgument(call, QStringLiteral("devicePixelRatio"), 1);
    SnapshotRequest r;
    // The rectangle stays within a few screens of the window, so its edges never overflow.
    const auto screens = [&](const char *key, int screenLength) {
        return clampToScreens(truncateToInt(readNumberArgument(call, QLatin1StringView(key), 0) * ratio), screenLength);
    };
    r.x = screens("left", kLargestScreen.width());
    r.y = screens("top", kLargestScreen.height());
    r.width = screens("width", kLargestScreen.width());
    r.height = screens("height", kLargestScreen.height());
    const QSize target = fitSnapshotTarget(QSize(truncateToInt(readNumberArgument(call, QStringLiteral("targetWidth"), 360)),
                                                 truncateToInt(readNumberArgument(call, QStringLiteral("targetHeight"), 480))));
    r.targetWidth = target.width();
    r.targetHeight = target.height();
    r.quality = truncateToInt(readNumberArgument(call, QStringLiteral("quality"), 82));
    return r;
}

int clampJpegQuality(int quality)
{
    return std::clamp(quality, 10, 100);
}

bool isCapturable(const SnapshotRequest &r)
{
    const QSize target(r.targetWidth, r.targetHeight);
    // A target that fitting would change is too large and is refused, so a request not made by the
    // parser cannot allocate an oversized image either.
    return r.width >= 2 && r.height >= 2 && r.targetWidth >= 1 && r.targetHeight >= 1
           && fitSnapshotTarget(target) == target;
}

QByteArray encodeSnapshot(const QImage &windowImage, const SnapshotRequest &r)
{
    if (!isCapturable(r) || windowImage.isNull())
        return {};
    QImage source = windowImage;
    // With another ratio the painter would draw the scaled part smaller than its pixel size. The
    // caller's image keeps its own ratio.
    source.setDevicePixelRatio(1); // work in the image's own pixels

    QImage target(r.targetWidth, r.targetHeight, QImage::Format_RGB32);
    if (target.isNull())
        return {};
    target.fill(Qt::black);

    const QRect requested(r.x, r.y, r.width, r.height);
    const QRect inside = requested.intersected(source.rect());
    if (!inside.isEmpty()) {
        // Scales come from the requested size, not the visible part, so a cut-off part keeps its
        // place. With x -100 and width 400 onto a target width of 200, sx is 0.5; the visible 300
        // pixels land at 50, 150 wide, and the first 50 columns stay black.
        const double sx = double(r.targetWidth) / r.width;
        const double sy = double(r.targetHeight) / r.height;
        const QRectF placed((inside.x() - r.x) * sx, (inside.y() - r.y) * sy, inside.width() * sx,
                            inside.height() * sy);
        // A thin sliver can round to a size of 0, which would scale to a null image; each side is
        // kept at 1 or more.
        const QSize scaledSize = placed.size().toSize().expandedTo(QSize(1, 1));
        // Area-averaging downscale of the cropped part first, so the encoder only sees the small image.
        const QImage scaled = source.copy(inside).scaled(scaledSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&target);
        painter.drawImage(placed.topLeft(), scaled);
    }

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(clampJpegQuality(r.quality));
    if (!writer.write(target)) {
        qCWarning(lcHost) << "snapshot encoding failed:" << writer.errorString();
        return {};
    }
    return bytes;
}

SnapshotChannel::SnapshotChannel(Grabber grab)
    : m_grab(std::move(grab))
{
}

void SnapshotChannel::handle(const channels::MethodCall &call, const channels::Responder &responder)
{
    if (call.method != QLatin1StringView("captureRect")) {
        responder.notImplemented();
        return;
    }
    const std::optional<SnapshotRequest> request = parseSnapshotRequest(call);
    // The caller treats null as "no thumbnail", for bad arguments as for a failed capture.
    if (!request || !isCapturable(*request) || !m_grab) {
        responder.success();
        return;
    }
    const QByteArray jpeg = encodeSnapshot(m_grab(), *request);
    if (jpeg.isEmpty())
        responder.success();
    else
        responder.success(jpeg);
}

} // namespace corvane::host
