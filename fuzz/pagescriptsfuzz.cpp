// Feeds what page scripts hand back to the view to its readers: the first byte picks the reader
// (0 an own world's mail, as the view's collector gets it from the world's outbox; 1 the value
// of an extension's script run in a tab, as its wrapper hands it back; 2 any script's value as
// the engine gives it; 3 the answer of a script run in the view's bounded form, as the page's walk
// hands it over), the rest is the script's value as JSON text. Mail is kept only on an own world's
// channels, an extension's answer is a result, an error or nothing, and a bounded answer is JSON
// text or an error, never both. The engine caps no script's value; the harness takes what the
// other page readers take at most (16 MiB).
#include "extensions/extensionmessages.h"
#include "webview/pagechannels.h"
#include "webview/scriptvalue.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

using namespace corvane;
using webview::PageChannels::WorldLetter;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > (16 << 20))
        return 0;
    const QString value = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0] % 4) {
    case 0: {
        const QStringList channels = webview::PageChannels::ownWorldChannels();
        for (const WorldLetter &letter : webview::PageChannels::readWorldMail(value)) {
            if (!channels.contains(letter.channel))
                __builtin_trap(); // an own world posts on its own channels only
        }
        break;
    }
    case 1: {
        const QJsonObject answer = extensions::extmessages::tabScriptAnswer(value);
        if (answer.size() > 1 || (answer.size() == 1 && !answer.contains(u"result") && !answer.contains(u"error")))
            __builtin_trap();
        break;
    }
    case 2:
        (void)extensions::extmessages::decodeScriptValue(value);
        break;
    default: {
        const webview::ScriptResult read = webview::scriptResultOfAnswer(value);
        if (read.ok == read.json.isEmpty() || read.ok != read.error.isEmpty())
            __builtin_trap();
        break;
    }
    }
    return 0;
}
