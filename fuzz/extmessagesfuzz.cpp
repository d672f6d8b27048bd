// Feeds a message of the extension runtime's channels, as an extension's script or a user script
// sends it, to their readers. The first byte picks the reader: 0 a request of the extension bridge
// (with its tab id and cookie expiry read as the actions read them), 1 a message of the user-script
// channel (and its cross-origin request when it is one); the rest is the message.
#include "extensions/extensionmessages.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

using namespace corvane::extensions::extmessages;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 256 * 1024)
        return 0; // the channel's own limit
    const QString message = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (data[0] % 2 == 0) {
        if (const auto request = decodeBridgeRequest(message)) {
            (void)tabIndexOf(request->request.value(u"tabId"));
            if (const auto expires = cookieExpiryOf(request->request.value(u"expirationDate")))
                (void)expires->toMSecsSinceEpoch();
        }
        return 0;
    }
    QString error;
    if (const auto decoded = decodeUserScriptMessage(message, &error)) {
        if (decoded->kind == QLatin1StringView("xhr"))
            (void)decodeUserScriptFetch(decoded->request, &error);
    }
    return 0;
}
