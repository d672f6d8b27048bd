#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSize>

#include <QWindow>

namespace corvane::shell {

// What the locale holder needs of the main window: title bar style, minimum size, size and
// centring. Each call answers false when the window cannot be reached.
class WindowManager {
public:
    virtual ~WindowManager() = default;
    virtual QCoro::Task<bool> ensureInitialized() = 0;
    virtual QCoro::Task<bool> setTitleBarHidden(bool windowButtonsVisible) = 0;
    virtual QCoro::Task<bool> setMinimumSize(QSize size) = 0;
    virtual QCoro::Task<bool> setSize(QSize size) = 0;
    virtual QCoro::Task<bool> center() = 0;
};

// The window manager over the app's QWindow. The window has no system caption of its own, so
// "hidden title bar" only keeps it that way.
class QWindowManager : public WindowManager {
public:
    void setWindow(QWindow *window);
    QWindow *window() const { return m_window; }

    QCoro::Task<bool> ensureInitialized() override;
    QCoro::Task<bool> setTitleBarHidden(bool windowButtonsVisible) override;
    QCoro::Task<bool> setMinimumSize(QSize size) override;
    QCoro::Task<bool> setSize(QSize size) override;
    QCoro::Task<bool> center() override;

private:
    QPointer<QWindow> m_window;
};

} // namespace corvane::shell
