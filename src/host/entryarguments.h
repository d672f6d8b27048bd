#pragma once

#include <QByteArrayView>
#include <QStringList>

namespace corvane::host {

// Decodes one command-line argument as UTF-8. Text that is not valid UTF-8 becomes the empty string,
// so one damaged argument never shifts or corrupts the others.
QString decodeArgument(QByteArrayView bytes);

// The arguments the program was started with, for the application module: every argument after the
// program path, in order. They are never handed to Qt or to the web engine (see QtArguments).
QStringList collectEntryArguments(int argc, const char *const *argv);

// The argument vector Qt is built with: the program name and nothing else, so that no launch argument
// (a URL starting with "--", say) can act as a Qt or Chromium switch. Keeps its storage alive for the
// lifetime of the application object, as QGuiApplication requires.
class QtArguments {
public:
    QtArguments(int argc, const char *const *argv);
    QtArguments(const QtArguments &) = delete;
    QtArguments &operator=(const QtArguments &) = delete;

    int &argc() { return m_argc; }
    char **argv() { return m_argv; }

private:
    QByteArray m_programName;
    int m_argc = 1;
    char *m_argv[2] = {nullptr, nullptr};
};

} // namespace corvane::host
