#pragma once

#include <QQuickWindow>

#include <optional>

namespace corvane::host {

// Whether the window's frame should be dark, from the system's "apps use the light theme" value:
// dark when it is 0, light otherwise, nothing (keep the current one) when it could not be read.
std::optional<bool> darkFrameForLightThemeValue(std::optional<quint32> appsUseLightTheme);

// The frameless top-level window the host's main window is built on: no system caption or border,
// the whole window is client area; resize borders along its edges; a minimum size; a dark or light
// frame that follows the system's app mode. Derived windows get the mouse events that are not for
// the borders through handleContentMouseEvent.
class FramelessWindow : public QQuickWindow {
    Q_OBJECT
    Q_PROPERTY(bool darkFrame READ darkFrame NOTIFY darkFrameChanged)
public:
    // Width of the sizing strips along the edges, in logical pixels.
    static constexpr int kResizeBorder = 8;

    explicit FramelessWindow(QWindow *parent = nullptr);

    // Creates the native window, hidden, with the title, origin and size in logical pixels. False
    // when the native window cannot be created.
    bool createHidden(const QString &title, QPoint origin, QSize size);

    bool darkFrame() const { return m_darkFrame; }

Q_SIGNALS:
    void darkFrameChanged();

protected:
    bool event(QEvent *event) override;
    // Mouse events inside the window that are not for the resize borders; true when consumed.
    virtual bool handleContentMouseEvent(QMouseEvent *event);
    // The system's "apps use the light theme" value; nothing when it cannot be read.
    virtual std::optional<quint32> systemAppsUseLightTheme() const;

    void applySystemThemeMode();

private:
    bool handleBorderMouseEvent(QMouseEvent *event);

    bool m_darkFrame = false;
    bool m_borderCursor = false;
};

} // namespace corvane::host
