#pragma once

#include <QLatin1StringView>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace corvane::video {

// Picture-in-picture over the method channel "com.tarnwick.corvane/pip". No host of this program
// serves the channel (the desktop has no picture-in-picture), so every call gets not-implemented and
// the screens treat the feature as unsupported; a host that serves it works unchanged. The
// composition root makes one and hands it to both video screens (the viewer through its engine's
// VideoViews, the online page through the viewer); every failure gives false or nothing.
class PipController {
public:
    static constexpr QLatin1StringView kChannel{"com.tarnwick.corvane/pip"};

    // True only for a reply of true.
    QCoro::Task<bool> isSupported() const;
    // True for a reply of true or a map whose "ok" is true.
    QCoro::Task<bool> enterPiP(int width, int height, QString source, qint64 positionMillis, double speed, bool isPlaying) const;
    // Sent without waiting; the reply is ignored.
    void setPipActive(bool active, int width = 16, int height = 9) const;

    // The screen that asked last hears the mode changes handed to deliverHostCall(). The host's
    // "pipModeChanged" calls could not come in on the channel itself (the in-process registry holds
    // one handler per channel, and the app's own calls on it must reach the host's). In this program
    // nothing calls deliverHostCall(): no host here serves the channel, so the screens never hear a
    // change; the tests stand in for a host.
    void listenPipMode(std::function<void(bool inPip)> onChange);
    void deliverHostCall(const QString &method, bool value);

    // A video size reduced to small whole numbers for the host (each term clamped to 1..150); 16:9
    // for a size that is not known.
    static std::pair<int, int> aspectRatio(qint64 width, qint64 height);
    static qint64 gcd(qint64 a, qint64 b);

private:
    std::function<void(bool inPip)> m_listener;
};

// Keeps the display awake while a video plays, over "com.tarnwick.corvane/wakelock" ("acquire",
// "release"); replies and failures are ignored. The screens track what they last sent.
class WakeLock {
public:
    static constexpr QLatin1StringView kChannel{"com.tarnwick.corvane/wakelock"};
    static void acquire();
    static void release();
    // Sends acquire or release when on differs from held, and remembers it there.
    static void update(bool &held, bool on);
};

} // namespace corvane::video
