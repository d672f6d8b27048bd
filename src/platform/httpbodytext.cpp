/*
 * Turns a response body into text: both overloads get their decoder from one helper, and the
 * second feeds it piece by piece, polling the stop.
 */
#include "platform/httpbodytext.h"

#include <QStringDecoder>

namespace corvane::platform {

namespace {

constexpr qsizetype kDecodePiece = 1024 * 1024;

QStringDecoder decoderFor(const HttpResponse &response)
{
    const QByteArray type = response.header("Content-Type");
    QByteArray charset = "UTF-8";
    // QByteArray lowers ASCII only, so the offset also fits the original: text/html;
    // charset="utf-8"; a=b is cut to "utf-8", then unquoted.
    const qsizetype at = type.toLower().indexOf("charset=");
    if (at >= 0) {
        charset = type.mid(at + 8).trimmed();
        const qsizetype end = charset.indexOf(';');
        if (end >= 0)
            charset = charset.left(end);
        charset = charset.trimmed();
        // A lone quote both starts and ends the value; the size check keeps it from passing as a
        // pair.
        if (charset.startsWith('"') && charset.endsWith('"') && charset.size() >= 2)
            charset = charset.mid(1, charset.size() - 2);
    }
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder;
}

} // namespace

QString httpBodyText(const HttpResponse &response)
{
    QStringDecoder decoder = decoderFor(response);
    return decoder.decode(response.body);
}

QString httpBodyText(const HttpResponse &response, const ReadStop &stop)
{
    QStringDecoder decoder = decoderFor(response);
    QString text;
    const QByteArray &body = response.body;
    for (qsizetype at = 0; at < body.size(); at += kDecodePiece) {
        if (stop.stopped())
            return {};
        // The decoder keeps a sequence cut between two pieces for the next one.
        text += decoder.decode(QByteArrayView(body).sliced(at, qMin(kDecodePiece, body.size() - at)));
    }
    // A stop during the last piece meets no further check in the loop, so it is asked for here.
    return stop.stopped() ? QString() : text;
}

} // namespace corvane::platform
