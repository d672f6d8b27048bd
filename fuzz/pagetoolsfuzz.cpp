// Feeds a message of the page tools' channels, as a page sends it, to their readers. The first byte
// picks the reader: 0 a link press, 1 an image press, 2 a permission request, 3 the site
// information probe's answer, 4 a history list the last visit is looked up in, 5 the find bar's
// counts; the rest is the message.
#include "browser/pagetoolsmessages.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>

#include <cstddef>
#include <cstdint>

using namespace corvane::browser::pagetoolsmessages;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 256 * 1024)
        return 0; // the channel's own limit
    const QString message = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0] % 6) {
    case 0:
        if (const auto press = decodeLinkPress(message))
            (void)press->url.size();
        break;
    case 1:
        if (const auto press = decodeImagePress(message))
            (void)press->title.size();
        break;
    case 2: {
        QString error;
        if (const auto request = decodeSitePermRequest(message, &error)) {
            for (const auto capability : request->capabilities)
                (void)wordOfCapability(capability);
        }
        break;
    }
    case 3:
        (void)aboutTextFromProbeJson(message);
        break;
    case 4: {
        const QJsonArray history = QJsonDocument::fromJson(message.toUtf8()).array();
        if (const auto at = lastVisitIn(history, QStringLiteral("example.com"), QStringLiteral("https://example.com/")))
            (void)at->toString(Qt::ISODate);
        break;
    }
    case 5:
        if (const auto counts = decodeFindCounts(message); counts && (counts->current < 0 || counts->total < 0))
            __builtin_trap(); // a count is never negative
        break;
    }
    return 0;
}
