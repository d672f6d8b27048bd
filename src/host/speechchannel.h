#pragma once

#include "channels/methodchannel.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace corvane::host {

// How one recognition ended.
struct SpeechOutcome {
    enum class Status {
        Recognized,  // text holds what was heard, possibly empty
        Unavailable, // no recogniser for the language
        NoSpeech,    // nothing heard, or the recognition was cancelled
        Failed,      // errorMessage holds the recogniser's own message, when it gave one
    };
    Status status = Status::Failed;
    QString text;
    QString errorMessage;
};

// A one-shot speech recogniser. Each call listens once and finishes with its own outcome; calls may
// overlap.
class ISpeechRecognizer {
public:
    virtual ~ISpeechRecognizer() = default;
    virtual QCoro::Task<SpeechOutcome> recognizeOnce() = 0;
};

// The recogniser of a system that has none.
class UnavailableSpeechRecognizer : public ISpeechRecognizer {
public:
    QCoro::Task<SpeechOutcome> recognizeOnce() override;
};

// The reply a recognition outcome gets on the speech channel.
channels::MethodReply speechReply(const SpeechOutcome &outcome);

// Serves the speech channel: a presence test at once, and one-shot recognitions that reply when the
// recogniser has finished.
class SpeechChannel {
public:
    explicit SpeechChannel(ISpeechRecognizer &recognizer);
    void handle(const channels::MethodCall &call, const channels::Responder &responder);

private:
    ISpeechRecognizer &m_recognizer;
};

} // namespace corvane::host
