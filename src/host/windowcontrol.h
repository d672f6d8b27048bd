#pragma once

#include <QPointer>
#include <QRect>

#include <optional>

class QWindow;

namespace corvane::host {

// The window operations behind the caption band and the window-chrome channel, in logical pixels.
// Tests fake it, since a display without a window manager neither moves nor maximises windows.
class IWindowControl {
public:
    virtual ~IWindowControl() = default;
    // Nothing when the window is gone.
    virtual std::optional<QRect> geometry() const = 0;
    virtual void setGeometry(QRect rect) = 0;
    virtual void setPosition(QPoint position) = 0;
    // The work area of the screen nearest the window; nothing when it cannot be read.
    virtual std::optional<QRect> workArea() const = 0;
    virtual bool isSystemMaximized() const = 0;
    virtual void showNormal() = 0;
    virtual void minimize() = 0;
    // Covers the whole screen, without the window's frame, or leaves that state.
    virtual void setFullScreen(bool on) = 0;
    // Asks the window to close; the close itself happens after the caller has returned.
    virtual void requestClose() = 0;
    // Hands the move to the window manager; false when it cannot take it.
    virtual bool startSystemMove() = 0;
    virtual void requestRedraw() = 0;
    virtual double devicePixelRatio() const = 0;
};

class WindowControlImpl : public IWindowControl {
public:
    explicit WindowControlImpl(QWindow *window);

    std::optional<QRect> geometry() const override;
    void setGeometry(QRect rect) override;
    void setPosition(QPoint position) override;
    std::optional<QRect> workArea() const override;
    bool isSystemMaximized() const override;
    void showNormal() override;
    void minimize() override;
    void setFullScreen(bool on) override;
    void requestClose() override;
    bool startSystemMove() override;
    void requestRedraw() override;
    double devicePixelRatio() const override;

private:
    QPointer<QWindow> m_window;
};

// The pseudo-maximise of the main window: it keeps its normal state and covers the work area of its
// screen; the rectangle it had is saved and put back on restore. The caption band's button and
// double-click and the window-chrome channel share one of these.
class PseudoMaximize {
public:
    void toggle(IWindowControl &window);
    // Leaves the pseudo-maximised state, if there is one; true when the window was restored.
    bool restore(IWindowControl &window);

    bool isPseudoMaximized() const { return m_pseudoMaximized; }
    bool hasSavedRect() const { return m_hasSavedRect; }
    QRect savedRect() const { return m_savedRect; }

private:
    bool m_pseudoMaximized = false;
    bool m_hasSavedRect = false;
    QRect m_savedRect;
};

} // namespace corvane::host
