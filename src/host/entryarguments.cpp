#include "host/entryarguments.h"

#include <QStringDecoder>

namespace corvane::host {

QString decodeArgument(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {};
    return text;
}

QStringList collectEntryArguments(int argc, const char *const *argv)
{
    QStringList arguments;
    if (!argv)
        return arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(argv[i] ? decodeArgument(QByteArrayView(argv[i])) : QString());
    return arguments;
}

QtArguments::QtArguments(int argc, const char *const *argv)
    : m_programName(argc > 0 && argv && argv[0] && argv[0][0] ? QByteArray(argv[0]) : QByteArrayLiteral("corvane"))
{
    m_argv[0] = m_programName.data();
}

} // namespace corvane::host
