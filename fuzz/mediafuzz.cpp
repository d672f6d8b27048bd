// Feeds a message of the media channel, as a page sends it (a JSON object), to the media
// detection's reader: the event, the address resolved against the view's own, the bounded texts.
// The view is an ordinary page when the first byte is even, a page under a blob origin when odd
// (the relative addresses resolve differently).
#include "media/mediamessage.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>

using namespace corvane::media;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 256 * 1024)
        return 0; // the channel's own limit; the reader refuses far less
    static const QUrl page(QStringLiteral("https://www.example.com/watch/1?v=2#t=3"));
    static const QUrl blobPage(QStringLiteral("blob:https://www.example.com/7f3a"));
    const QString payload = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<MediaMessage> message = decodeMediaMessage(payload, size > 0 && (data[0] & 1) ? blobPage : page);
    if (message && !message->url.isEmpty())
        (void)message->url.toString();
    return 0;
}
