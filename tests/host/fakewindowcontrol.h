/*
 * Lets tests run window and channel code without a real window. One half keeps the window's state
 * in plain fields and logs the requests made of it, the other runs a single handler and hands back
 * its reply.
 */
#pragma once

#include "channels/methodchannel.h"
#include "host/windowcontrol.h"

#include <QStringList>

namespace corvane::host::test {

// A window in memory: it records what was asked of it, and moves and maximises like a window under
// a window manager that does as it is told.
class FakeWindowControl : public IWindowControl {
public:
    QRect rect{10, 10, 1280, 720};
    QRect work{0, 0, 1920, 1040};
    bool readable = true;
    bool workReadable = true;
    bool systemMaximized = false;
    // When false, startSystemMove() is still logged but reports that no move began.
    bool systemMoveAvailable = false;
    double ratio = 1.0;
    QStringList calls;

    std::optional<QRect> geometry() const override { return readable ? std::optional<QRect>(rect) : std::nullopt; }
    void setGeometry(QRect r) override
    {
        rect = r;
        calls << QStringLiteral("setGeometry");
    }
    void setPosition(QPoint p) override
    {
        // Moves the rectangle and keeps its size.
        rect.moveTopLeft(p);
        calls << QStringLiteral("setPosition");
    }
    std::optional<QRect> workArea() const override { return workReadable ? std::optional<QRect>(work) : std::nullopt; }
    bool isSystemMaximized() const override { return systemMaximized; }
    void showNormal() override
    {
        // Only the flag changes; the rectangle stays as it is.
        systemMaximized = false;
        calls << QStringLiteral("showNormal");
    }
    void minimize() override { calls << QStringLiteral("minimize"); }
    void setFullScreen(bool on) override { calls << (on ? QStringLiteral("fullScreen") : QStringLiteral("leaveFullScreen")); }
    void requestClose() override { calls << QStringLiteral("close"); }
    bool startSystemMove() override
    {
        calls << QStringLiteral("startSystemMove");
        return systemMoveAvailable;
    }
    // Left out of the log, so expected call lists do not depend on redraws.
    void requestRedraw() override {}
    double devicePixelRatio() const override { return ratio; }
};

// Calls a handler and returns its one reply.
template <typename Handler>
channels::MethodReply callHandler(Handler &&handler, const QString &method, const QVariant &arguments = {})
{
    channels::MethodReply result;
    int replies = 0;
    {
        // The responder lives in an inner scope and is gone before the replies are counted. The
        // handler has to answer before it returns, as nothing here waits for a later reply.
        channels::Responder responder([&](channels::MethodReply reply) {
            result = std::move(reply);
            ++replies;
        });
        handler(channels::MethodCall{method, channels::toCodecValue(arguments)}, responder);
    }
    // QVERIFY cannot be used in a function that returns a value, so a wrong count ends the
    // process.
    if (replies != 1)
        qFatal("a handler answered %d times", replies);
    return result;
}

} // namespace corvane::host::test
