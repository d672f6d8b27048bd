#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace corvane::audio {

// A load that a newer load or a stop has overtaken.
class StaleAudioLoadException : public std::exception {
public:
    const char *what() const noexcept override { return "Stale audio load ignored because a newer track was selected."; }
};

// A start that failed; the message is what the player or the file system said.
class AudioError : public std::exception {
public:
    explicit AudioError(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toUtf8())
    {
    }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

} // namespace corvane::audio
