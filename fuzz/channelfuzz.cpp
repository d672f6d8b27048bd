// Feeds a channel message as a page sends it (JSON through the web channel) to the method-channel
// codec and registry: the codec checks and copies, the registry's dispatch to a handler that reads
// its typed arguments and replies with what it was given, and a call to a channel with no handler.
#include "channels/methodchannel.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

#include <cstddef>
#include <cstdint>

using namespace corvane::channels;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    static ChannelRegistry *registry = [] {
        auto *r = new ChannelRegistry;
        r->setHandler(QStringLiteral("fuzz"), [](const MethodCall &call, const Responder &responder) {
            (void)call.stringArg(QStringLiteral("url"));
            (void)call.intArg(QStringLiteral("id"));
            (void)call.doubleArg(QStringLiteral("position"));
            (void)call.boolArg(QStringLiteral("paused"));
            if (call.method == QLatin1String("error"))
                responder.error(QStringLiteral("bad"), call.method, call.arguments);
            else if (call.method != QLatin1String("drop"))
                responder.success(call.arguments);
        });
        return r;
    }();

    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QJsonObject message = doc.object();
    const QVariant arguments = doc.isArray() ? QVariant(doc.toVariant()) : message.value(QLatin1String("arguments")).toVariant();
    (void)isCodecValue(arguments);
    const QVariant copy = toCodecValue(arguments);
    if (!isCodecValue(copy))
        __builtin_trap(); // the codec form of any value is a codec value
    int replies = 0;
    const QString method = message.value(QLatin1String("method")).toString();
    registry->invoke(message.value(QLatin1String("channel")).toString(QStringLiteral("fuzz")), method, arguments,
                     [&replies](const MethodReply &) { ++replies; });
    if (replies != 1)
        __builtin_trap(); // every call gets exactly one reply
    return 0;
}
