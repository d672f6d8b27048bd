#include "platform/httpbodytext.h"

#include <QStringDecoder>

namespace corvane::platform {

QString httpBodyText(const HttpResponse &response)
{
    const QByteArray type = response.header("Content-Type");
    QByteArray charset = "UTF-8";
    const qsizetype at = type.toLower().indexOf("charset=");
    if (at >= 0) {
        charset = type.mid(at + 8).trimmed();
        const qsizetype end = charset.indexOf(';');
        if (end >= 0)
            charset = charset.left(end);
        charset = charset.trimmed();
        if (charset.startsWith('"') && charset.endsWith('"') && charset.size() >= 2)
            charset = charset.mid(1, charset.size() - 2);
    }
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(response.body);
}

} // namespace corvane::platform
