#pragma once

#include <QLatin1StringView>
#include <QObject>
#include <QPointer>

#include <functional>

class QWindow;

namespace corvane::host {

// Turns the 19 accelerator key presses of one window into commands, whichever item has the focus.
// Installed on the application object: it claims the key in the shortcut-override step, so no
// shortcut takes it, and swallows the press at the window before any item sees it. Releases go on
// as usual.
class AcceleratorFilter : public QObject {
    Q_OBJECT
public:
    using Sender = std::function<void(QLatin1StringView command)>;
    AcceleratorFilter(QWindow *window, Sender send, QObject *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool belongsToWindow(QObject *object) const;

    QPointer<QWindow> m_window;
    Sender m_send;
};

} // namespace corvane::host
