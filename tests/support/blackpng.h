#pragma once

#include <QByteArray>
#include <QtEndian>

#include <zlib.h>

namespace corvane::testsupport {

// A black RGB PNG whose header says side x side. With every row it decodes to side * side * 4 bytes;
// with rows = 1 and width = 1 only the header claims the size, as a hostile server's would. Its rows
// are deflated as they are made, so that building it holds no picture. Its includer links zlib.
inline QByteArray blackPng(int side, int rows, int width)
{
    const auto chunk = [](QByteArray &out, const char *type, const QByteArray &data) {
        char length[4];
        qToBigEndian<quint32>(quint32(data.size()), length);
        out.append(length, 4);
        const QByteArray typed = QByteArray(type, 4) + data;
        out.append(typed);
        char crc[4];
        qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))), crc);
        out.append(crc, 4);
    };
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(side), header.data());
    qToBigEndian<quint32>(quint32(side), header.data() + 4);
    header[8] = 8; // bits per sample
    header[9] = 2; // RGB
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    chunk(out, "IHDR", header);
    QByteArray deflated;
    z_stream stream{};
    deflateInit(&stream, 9);
    const QByteArray row(1 + 3 * qsizetype(width), '\0');
    QByteArray space(1 << 16, Qt::Uninitialized);
    for (int y = 0; y < rows; ++y) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(row.constData()));
        stream.avail_in = uInt(row.size());
        const int flush = y + 1 == rows ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = reinterpret_cast<Bytef *>(space.data());
            stream.avail_out = uInt(space.size());
            deflate(&stream, flush);
            deflated.append(space.constData(), space.size() - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    chunk(out, "IDAT", deflated);
    chunk(out, "IEND", {});
    return out;
}

inline QByteArray blackPng(int side) { return blackPng(side, side, side); }

} // namespace corvane::testsupport
