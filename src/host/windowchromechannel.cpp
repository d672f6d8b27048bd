/*
 * Carries out window calls by name: handle() picks the operation, and the responder gets exactly
 * one answer on each path. Toggling and moveBy() go through the PseudoMaximize object first, since
 * it remembers the rectangle to go back to; the other operations act on the IWindowControl
 * directly. Both objects are held by reference, so they must outlive the channel.
 */
#include "host/windowchromechannel.h"

#include "host/windowcontrol.h"
#include "host/windowgeometry.h"

#include <cmath>

namespace corvane::host {

double readNumberArgument(const channels::MethodCall &call, const QString &key, double defaultValue)
{
    return call.doubleArg(key).value_or(defaultValue);
}

WindowChromeChannel::WindowChromeChannel(IWindowControl &window, PseudoMaximize &maximize)
    : m_window(window)
    , m_maximize(maximize)
{
}

void WindowChromeChannel::handle(const channels::MethodCall &call, const channels::Responder &responder)
{
    const QString &method = call.method;
    if (method == QLatin1StringView("beginDrag")) {
        // The window manager runs the move after this returns; there is no move loop to wait for.
        m_window.startSystemMove();
        responder.success();
    } else if (method == QLatin1StringView("moveBy")) {
        moveBy(call, responder);
    } else if (method == QLatin1StringView("toggleMaximize")) {
        m_maximize.toggle(m_window);
        responder.success();
    } else if (method == QLatin1StringView("setFullScreen")) {
        // {"fullScreen": bool}: the media viewer's full-screen button.
        const std::optional<bool> on = call.arguments.typeId() == QMetaType::QVariantMap
                                           ? call.boolArg(QStringLiteral("fullScreen"))
                                           : std::nullopt;
        // Arguments that are not a map end up here too, and the window is left as it was.
        if (!on) {
            responder.error(QStringLiteral("invalid_arguments"), QStringLiteral("setFullScreen requires fullScreen"));
            return;
        }
        m_window.setFullScreen(*on);
        responder.success();
    } else if (method == QLatin1StringView("minimize")) {
        m_window.minimize();
        responder.success();
    } else if (method == QLatin1StringView("close")) {
        // WindowControlImpl queues the close, so the answer below goes out before the window
        // starts to close.
        m_window.requestClose();
        responder.success();
    } else {
        responder.notImplemented();
    }
}

void WindowChromeChannel::moveBy(const channels::MethodCall &call, const channels::Responder &responder)
{
    if (call.arguments.typeId() != QMetaType::QVariantMap) {
        responder.error(QStringLiteral("invalid_arguments"), QStringLiteral("moveBy requires dx and dy"));
        return;
    }
    // Either maximised state has to end before the geometry is read, because the offset is added
    // to the restored corner, not to that of the work area. The system state is looked at only
    // when restore() did nothing.
    if (!m_maximize.restore(m_window) && m_window.isSystemMaximized())
        m_window.showNormal();
    const std::optional<QRect> rect = m_window.geometry();
    if (!rect) {
        responder.error(QStringLiteral("window_bounds"), QStringLiteral("Unable to read window bounds"));
        return;
    }
    const double scale = m_window.devicePixelRatio();
    // A missing dx or dy counts as 0. At scale 1.5 a dx of 10.5 gives 15.75, cut to 15 device
    // pixels, which is 10 logical pixels below.
    const QPoint device = moveOffset(readNumberArgument(call, QStringLiteral("dx"), 0),
                                     readNumberArgument(call, QStringLiteral("dy"), 0), scale);
    // Window positions are logical here; the offset is worked out in device pixels as the caller
    // expects and brought back to logical ones.
    const QPoint logical = scale == 1.0 ? device
                                        : QPoint(truncateToInt(std::round(device.x() / scale)),
                                                 truncateToInt(std::round(device.y() / scale)));
    m_window.setPosition(clampedWindowPosition(rect->topLeft(), logical));
    responder.success();
}

} // namespace corvane::host
