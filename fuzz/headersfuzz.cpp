// Feeds a server's Content-Disposition and Content-Type values to the rules the download queue
// applies to an answer: the name the server sends, the extension of its type, the promotion of the
// task's name and the web-page checks. The input is "<disposition>\n<content type>\n<current name>",
// read as UTF-8 or, when its first byte is odd, as ISO-8859-1 (both reach the queue from servers).
// Each line's bytes are also read as the HTTP client reads an answer's Content-Range.
#include "downloads/contenttypes.h"
#include "platform/contentrange.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

using namespace corvane::downloads;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0; // far above any header a server gets through the network stack
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = (size > 0 && (data[0] & 1)) ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
    const QList<QString> parts = text.split(QLatin1Char('\n'));
    const std::optional<QString> disposition = parts.value(0);
    const std::optional<QString> contentType =
        parts.size() > 1 ? std::optional<QString>(parts[1]) : std::nullopt;
    const QString current = parts.size() > 2 ? parts[2] : QStringLiteral("videoplayback_1718000000.bin");

    (void)ContentTypes::parseContentDispositionFilename(disposition);
    (void)ContentTypes::extensionFromContentType(contentType);
    (void)ContentTypes::promotedFileName(current, disposition, contentType);
    if (contentType) {
        (void)ContentTypes::isWebPageContentType(*contentType, true);
        (void)ContentTypes::isWebPageContentType(*contentType, false);
    }
    (void)ContentTypes::looksLikeWebPage(bytes.left(64));
    (void)ContentTypes::hasMediaSignature(bytes.left(64));
    for (const QByteArray &line : bytes.split('\n'))
        (void)corvane::platform::parseContentRange(line);
    return 0;
}
