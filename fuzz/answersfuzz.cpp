// Feeds a reply of the assistant's answer services to its readers, as a free question or a
// summary's translation reads it: the first byte picks the reader (the instant-answer reply, whose
// abstract and related topics are both read; the encyclopedia's page summary; its search reply;
// the translation service's reply for one line), the rest is the reply's body. Bounded by the
// answer cap (answers::kMaxAnswerBytes); Qt's reader bounds the nesting. What a reader keeps is
// made of the reply's own texts and never outgrows it.
#include "assistant/osselanswers.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace answers = corvane::assistant::answers;

namespace {

// A kept text holds at most the reply's characters and the few words put round them.
void checkKept(const std::optional<QString> &kept, qsizetype replyBytes)
{
    if (kept && kept->size() > replyBytes + 64)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > size_t(answers::kMaxAnswerBytes) + 1)
        return 0;
    const QByteArray body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0] % 4) {
    case 0:
        if (const std::optional<QJsonObject> answer = answers::instantAnswer(body)) {
            checkKept(answers::instantAbstract(*answer), body.size());
            const QStringList topics = answers::relatedTopics(*answer);
            if (topics.size() > 3)
                __builtin_trap();
            checkKept(topics.join(QLatin1Char('\n')), body.size());
        }
        break;
    case 1:
        checkKept(answers::encyclopediaSummary(body, QStringLiteral("asked")), body.size());
        break;
    case 2:
        checkKept(answers::encyclopediaFirstTitle(body), body.size());
        break;
    default:
        checkKept(answers::translatedLine(body), body.size());
        break;
    }
    return 0;
}
