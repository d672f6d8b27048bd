#include "host/framelesswindow.h"

#include "host/framepacer.h"
#include "host/windowgeometry.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QQuickGraphicsConfiguration>
#include <QSurfaceFormat>

namespace corvane::host {

std::optional<bool> darkFrameForLightThemeValue(std::optional<quint32> appsUseLightTheme)
{
    if (!appsUseLightTheme)
        return std::nullopt;
    return *appsUseLightTheme == 0;
}

FramelessWindow::FramelessWindow(QWindow *parent)
    : QQuickWindow(parent)
{
    setFlags(Qt::Window | Qt::FramelessWindowHint);
    // The scene is 2D only and drawn back to front, so the window's surface carries no depth and
    // stencil buffer: on a software renderer that buffer is another four bytes a pixel (4 MB for
    // 1280 x 800) of the process's own memory. Clips stay rectangles (the scissor), which is all the
    // screens ask for; a clip under a rotation would need the stencil.
    QSurfaceFormat surface = format();
    surface.setDepthBufferSize(0);
    surface.setStencilBufferSize(0);
    setFormat(surface);
    QQuickGraphicsConfiguration graphics = graphicsConfiguration();
    graphics.setDepthBufferFor2D(false);
    setGraphicsConfiguration(graphics);
    setMinimumSize(kMinimumWindowSize);
    setColor(Qt::black);
    new FramePacer(this);
}

bool FramelessWindow::createHidden(const QString &title, QPoint origin, QSize size)
{
    setTitle(title);
    // Qt positions and sizes in logical pixels and scales them for the screen itself.
    setGeometry(QRect(origin, size));
    create();
    if (!handle())
        return false;
    applySystemThemeMode();
    return true;
}

std::optional<quint32> FramelessWindow::systemAppsUseLightTheme() const
{
    // Qt 6.4 has no colour-scheme query; the platform theme's palette says whether apps are dark.
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightness() < 128 ? 0u : 1u;
}

void FramelessWindow::applySystemThemeMode()
{
    const std::optional<bool> dark = darkFrameForLightThemeValue(systemAppsUseLightTheme());
    if (!dark || *dark == m_darkFrame)
        return;
    m_darkFrame = *dark;
    Q_EMIT darkFrameChanged();
}

bool FramelessWindow::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ApplicationPaletteChange:
    case QEvent::ThemeChange:
        applySystemThemeMode();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (handleBorderMouseEvent(mouse) || handleContentMouseEvent(mouse))
            return true;
        break;
    }
    default:
        break;
    }
    return QQuickWindow::event(event);
}

bool FramelessWindow::handleContentMouseEvent(QMouseEvent *)
{
    return false;
}

bool FramelessWindow::handleBorderMouseEvent(QMouseEvent *event)
{
    const HitCode hit = resizeHitTest(QRect(QPoint(0, 0), size()), event->position().toPoint(), kResizeBorder,
                                      kResizeBorder);
    const Qt::Edges edges = edgesForHitCode(hit);
    if (event->type() == QEvent::MouseMove && event->buttons() == Qt::NoButton) {
        if (edges) {
            const bool diagonal = (edges & (Qt::LeftEdge | Qt::RightEdge)) && (edges & (Qt::TopEdge | Qt::BottomEdge));
            Qt::CursorShape shape = (edges & (Qt::LeftEdge | Qt::RightEdge)) ? Qt::SizeHorCursor : Qt::SizeVerCursor;
            if (diagonal)
                shape = (hit == HitCode::TopLeft || hit == HitCode::BottomRight) ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
            setCursor(shape);
            m_borderCursor = true;
        } else if (m_borderCursor) {
            unsetCursor();
            m_borderCursor = false;
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress && event->button() == Qt::LeftButton && edges)
        return startSystemResize(edges);
    return false;
}

} // namespace corvane::host
