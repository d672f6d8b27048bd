/*
 * Sends picture-in-picture and wake-lock requests over method channels and reads the replies
 * defensively. Requests whose outcome matters are coroutines that await the reply and reduce it to
 * a bool; the others go through send(), which drops the reply. Mode changes travel the other way,
 * from deliverHostCall() to the single stored listener.
 */
#include "video/pipcontroller.h"

#include "channels/methodchannel.h"

#include <QVariantMap>

#include <algorithm>

namespace corvane::video {

namespace {

void send(QLatin1StringView channel, const QString &method, const QVariant &arguments = {})
{
    channels::ChannelRegistry::instance().invoke(QString(channel), method, arguments, [](const channels::MethodReply &) {});
}

} // namespace

QCoro::Task<bool> PipController::isSupported() const
{
    auto calling = channels::ChannelRegistry::instance().call(QString(kChannel), QStringLiteral("isPipSupported"));
    const channels::MethodReply reply = co_await std::move(calling);
    // The type is checked first because toBool() also converts other types: a reply of the number
    // 1 would otherwise count as true.
    co_return reply.isSuccess() && reply.value.typeId() == QMetaType::Bool &&reply.value.toBool();
}

QCoro::Task<bool> PipController::enterPiP(int width, int height, QString source, qint64 positionMillis, double speed, bool isPlaying) const
{
    const QVariantMap arguments{{QStringLiteral("width"), width},
                                {QStringLiteral("height"), height},
                                {QStringLiteral("source"), source},
                                {QStringLiteral("positionMillis"), positionMillis},
                                {QStringLiteral("speed"), speed},
                                {QStringLiteral("isPlaying"), isPlaying}};
    auto calling = channels::ChannelRegistry::instance().call(QString(kChannel), QStringLiteral("enterPiP"), arguments);
    const channels::MethodReply reply = co_await std::move(calling);
    if (!reply.isSuccess())
        co_return false;
    if (reply.value.typeId() == QMetaType::Bool)
        co_return reply.value.toBool();
    if (reply.value.typeId() == QMetaType::QVariantMap) {
        // A map without "ok" yields an invalid QVariant, which fails the type check and gives
        // false.
        const QVariant ok = reply.value.toMap().value(QStringLiteral("ok"));
        co_return ok.typeId() == QMetaType::Bool &&ok.toBool();
    }
    co_return false;
}

void PipController::setPipActive(bool active, int width, int height) const
{
    send(kChannel, QStringLiteral("setPipActive"),
         QVariantMap{{QStringLiteral("active"), active}, {QStringLiteral("width"), width}, {QStringLiteral("height"), height}});
}

// Replaces the previous listener; an empty function stops the delivery.
void PipController::listenPipMode(std::function<void(bool)> onChange) { m_listener = std::move(onChange); }

void PipController::deliverHostCall(const QString &method, bool value)
{
    // Other method names are ignored. The listener is tested because calling an empty
    // std::function throws.
    if (method == QLatin1String("pipModeChanged") && m_listener)
        m_listener(value);
}

// Euclid's algorithm on absolute values: 1920 and 1080 leave 840, 240, 120, then 0, giving 120.
// The result is 0 only when both arguments are 0.
qint64 PipController::gcd(qint64 a, qint64 b)
{
    a = qAbs(a);
    b = qAbs(b);
    while (b != 0) {
        const qint64 r = a % b;
        a = b;
        b = r;
    }
    return a;
}

std::pair<int, int> PipController::aspectRatio(qint64 width, qint64 height)
{
    if (width <= 0 || height <= 0)
        return {16, 9};
    // Both sizes are positive here, so the divisor is at least 1. 1920 by 1080 becomes 16:9, while
    // 3000 by 10 reduces to 300:1 and is clamped to 150:1.
    const qint64 divisor = gcd(width, height);
    return {int(std::clamp<qint64>(width / divisor, 1, 150)), int(std::clamp<qint64>(height / divisor, 1, 150))};
}

// Inside this class kChannel is the wake-lock channel, not PipController's.
void WakeLock::acquire() { send(kChannel, QStringLiteral("acquire")); }

void WakeLock::release() { send(kChannel, QStringLiteral("release")); }

void WakeLock::update(bool &held, bool on)
{
    if (on == held)
        return;
    // Records what was requested, not what the host confirmed, since no reply is read. Calling
    // again with the same value sends nothing.
    held = on;
    if (on)
        acquire();
    else
        release();
}

} // namespace corvane::video
