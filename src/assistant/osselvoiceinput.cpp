/*
 * Turns one spoken request into trimmed text by asking the speech channel to start recognition and
 * waiting for its reply; one flag shared by the whole process limits it to a single recording.
 */
#include "assistant/osselvoiceinput.h"

#include "assistant/logging.h"
#include "channels/channelnames.h"
#include "channels/methodchannel.h"
#include "i18n/browserwindowstrings.h"
#include "platform/messagebarhost.h"

#include <QObject>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace corvane::assistant {

namespace {

bool g_recording = false;

} // namespace

bool OsselVoiceInput::recording() { return g_recording; }

QCoro::Task<QString> OsselVoiceInput::listen()
{
    if (g_recording)
        co_return QString();
    // Raised before the wait and lowered right after it: a second call that arrives while this one
    // is suspended sees the flag and answers an empty text without reaching the channel.
    g_recording = true;
    const channels::MethodReply reply =
        co_await channels::ChannelRegistry::instance().call(channels::kSpeechChannel, u"startSpeechRecognition"_s);
    g_recording = false;
    if (reply.isSuccess())
        co_return reply.value.toString().trimmed();
    // Only the channel's own error codes refuse a result; the words of a transcript never do.
    if (reply.kind == channels::MethodReply::Kind::NotImplemented || reply.code == u"speech_unavailable"_s) {
        platform::MessageBarHost::instance().show(i18n::BrowserExtraStrings::get(u"voice_search_unavailable"_s));
    } else {
        qCInfo(lcAssistant) << "speech recognition ended without text:" << reply.code;
    }
    co_return QString();
}

} // namespace corvane::assistant
