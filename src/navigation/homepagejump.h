#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

namespace corvane::navigation {

// The start screen's jump to its home page: asked for any number of times, it waits for the page
// view's next frame in a window, then asks the view once to jump (jumpRequested). Without a page
// view in a window it waits until the view is given or enters one.
class HomePageJump : public QObject {
    Q_OBJECT
public:
    explicit HomePageJump(std::function<bool()> mounted, QObject *parent = nullptr);

    QObject *view() const { return m_view; }
    // False when the view is the one already given.
    bool setView(QObject *view);
    void soon();
    // The screen goes: a frame waited for no longer counts.
    void stop() { disconnect(m_frame); }

signals:
    void jumpRequested();

private:
    void waitForFrame();
    void handleFrame();

    std::function<bool()> m_mounted;
    QPointer<QObject> m_view;
    bool m_waiting = false;
    int m_wait = 0;
    QMetaObject::Connection m_frame;
};

} // namespace corvane::navigation
