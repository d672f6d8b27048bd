#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

namespace corvane::assistant {

// Voice input for the assistant: records one spoken request through the host's speech channel and
// answers its trimmed text, or an empty text when nothing was understood. A channel that answers
// that speech is unavailable shows the unavailable message. A second tap while a recording runs
// starts no second one (it waits for the same result).
class OsselVoiceInput {
public:
    static QCoro::Task<QString> listen();
    // Where the unavailable message goes (the message bar in the app; tests catch it).
    static void setNotice(std::function<void(const QString &text)> notice);
    static bool recording();
};

} // namespace corvane::assistant
