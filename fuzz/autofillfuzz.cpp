// Feeds a message of the autofill channels, as a page sends it, to their readers. The first byte
// picks the reader: 0 a submitted sign-in, 1 a press in a card field; the rest is the message. The
// token the program's script would carry is "t0k"; a message with any other is no message, and what
// is read keeps the fields' limits.
#include "accounts/autofillmessages.h"

#include <QString>

#include <cstddef>
#include <cstdint>

using namespace corvane::accounts::autofillmessages;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 256 * 1024)
        return 0; // the channel's own limit
    const QString message = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QString token = QStringLiteral("t0k");
    if (data[0] % 2 == 0) {
        if (const auto login = decodeCapturedLogin(message, token)) {
            if (login->username.isEmpty() || login->password.isEmpty() || login->username.size() > 1024 || login->password.size() > 4096)
                __builtin_trap();
        }
        if (decodeCapturedLogin(message, QString()))
            __builtin_trap(); // no token, no login
    } else if (const auto document = decodeCardFieldAsk(message, token)) {
        if (!isDocumentId(*document))
            __builtin_trap();
    }
    return 0;
}
