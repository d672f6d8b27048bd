#pragma once

#include "channels/methodchannel.h"

#include <QImage>

#include <functional>
#include <optional>

namespace corvane::host {

// A snapshot request in device pixels relative to the window's client area.
struct SnapshotRequest {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int targetWidth = 360;
    int targetHeight = 480;
    int quality = 82;
};

// Nothing when the arguments are not a map; missing or mistyped entries take their defaults.
std::optional<SnapshotRequest> parseSnapshotRequest(const channels::MethodCall &call);
int clampJpegQuality(int quality);
// True when the request can give an image: a source of at least 2 x 2 and a target of at least 1 x 1,
// no larger than the largest screen (parseSnapshotRequest fits a larger one into it).
bool isCapturable(const SnapshotRequest &request);
// The rectangle of the window's own rendering, scaled to the target size and encoded as JPEG. Parts
// of the rectangle outside the window are black. Empty on failure.
QByteArray encodeSnapshot(const QImage &windowImage, const SnapshotRequest &request);

// Serves the snapshot channel. It grabs the window's own rendering, never the screen, so windows that
// lie over the main window never show in a thumbnail.
class SnapshotChannel {
public:
    using Grabber = std::function<QImage()>;
    explicit SnapshotChannel(Grabber grab);

    void handle(const channels::MethodCall &call, const channels::Responder &responder);

private:
    Grabber m_grab;
};

} // namespace corvane::host
