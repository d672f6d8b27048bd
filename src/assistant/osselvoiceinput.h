#pragma once

#include <QCoroTask>
#include <QString>

namespace corvane::assistant {

// Voice input for the assistant: records one spoken request through the host's speech channel and
// answers its trimmed text, or an empty text when nothing was understood. A channel that answers
// that speech is unavailable shows the unavailable message in the app's message bar. A second tap
// while a recording runs starts no second one (it answers an empty text).
class OsselVoiceInput {
public:
    static QCoro::Task<QString> listen();
    static bool recording();
};

} // namespace corvane::assistant
