/*
 * Serves the speech channel by turning each recognition outcome into one method reply. A ping is
 * answered at once; a recognition is started and its continuation sends the reply, with a thrown
 * exception treated as a plain failure.
 */
#include "host/speechchannel.h"

#include <exception>

namespace corvane::host {

namespace {
// Shared by silence and failure, which a caller can tell apart only by the message.
const QString kFailed = QStringLiteral("speech_failed");
} // namespace

QCoro::Task<SpeechOutcome> UnavailableSpeechRecognizer::recognizeOnce()
{
    co_return SpeechOutcome{SpeechOutcome::Status::Unavailable, {}, {}};
}

channels::MethodReply speechReply(const SpeechOutcome &outcome)
{
    switch (outcome.status) {
    case SpeechOutcome::Status::Recognized:
        return channels::MethodReply::success(outcome.text);
    case SpeechOutcome::Status::Unavailable:
        return channels::MethodReply::error(QStringLiteral("speech_unavailable"),
                                            QStringLiteral("Windows speech recognition is not available for this language"));
    case SpeechOutcome::Status::NoSpeech:
        return channels::MethodReply::error(kFailed, QStringLiteral("No speech detected or recognition was cancelled"));
    case SpeechOutcome::Status::Failed:
        break;
    }
    // Reached for Failed. A default-made outcome is Failed with no message, so it gets the general
    // text.
    return channels::MethodReply::error(kFailed, outcome.errorMessage.isEmpty()
                                                     ? QStringLiteral("Windows speech recognition could not start")
                                                     : outcome.errorMessage);
}

// The recogniser is held by reference and must outlive the channel.
SpeechChannel::SpeechChannel(ISpeechRecognizer &recognizer)
    : m_recognizer(recognizer)
{
}

// Both continuations copy the responder and do not capture the channel, so a late reply touches no
// member of it. The exception's own text is dropped.
void SpeechChannel::handle(const channels::MethodCall &call, const channels::Responder &responder)
{
    if (call.method == QLatin1StringView("ping")) {
        responder.success(true);
    } else if (call.method == QLatin1StringView("startSpeechRecognition")) {
        // The responder travels with the recognition and replies when it ends; the handler returns now.
        m_recognizer.recognizeOnce().then(
            [responder](const SpeechOutcome &outcome) { responder.reply(speechReply(outcome)); },
            [responder](const std::exception &) { responder.reply(speechReply({})); });
    } else {
        responder.notImplemented();
    }
}

} // namespace corvane::host
