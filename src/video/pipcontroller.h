#pragma once

#include <QLatin1StringView>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace corvane::video {

// Picture-in-picture over the method channel "com.tarnwick.corvane/pip". No host of this program
// serves the channel (the desktop has no picture-in-picture), so every call gets not-implemented and
// the screens treat the feature as unsupported; a host that serves it works unchanged. Both video
// screens use it; every failure gives false or nothing.
class PipController {
public:
    static constexpr QLatin1StringView kChannel{"com.tarnwick.corvane/pip"};

    // True only for a reply of true.
    static QCoro::Task<bool> isSupported();
    // True for a reply of true or a map whose "ok" is true.
    static QCoro::Task<bool> enterPiP(int width, int height, QString source, qint64 positionMillis, double speed, bool isPlaying);
    // Sent without waiting; the reply is ignored.
    static void setPipActive(bool active, int width = 16, int height = 9);

    // The screen that asked last receives the host's "pipModeChanged" calls, which a host hands over
    // with deliverHostCall() (the in-process channel registry holds one handler per channel, and
    // the app's own calls on this channel must reach the host's). No host of this program serves
    // the channel (above), so nothing here calls deliverHostCall() and the screens hear no change.
    static void listenPipMode(std::function<void(bool inPip)> onChange);
    static void deliverHostCall(const QString &method, bool value);

    // A video size reduced to small whole numbers for the host (each term clamped to 1..150); 16:9
    // for a size that is not known.
    static std::pair<int, int> aspectRatio(qint64 width, qint64 height);
    static qint64 gcd(qint64 a, qint64 b);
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
