#pragma once

// What the benches measure and feed alike: the process's peak memory, and a picture too noisy to
// compress away.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>

namespace corvane::bench {

// The process's peak resident memory in KiB (VmHWM), or -1 where it cannot be read.
inline qint64 peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// A photograph-sized JPEG of at least `bytes`: noise over a gradient, so it does not compress away.
inline QByteArray noisyJpeg(qsizetype bytes)
{
    QRandomGenerator random(7);
    for (int edge = 1600;; edge += 200) {
        QImage image(edge, edge, QImage::Format_RGB32);
        for (int y = 0; y < edge; ++y) {
            auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
            for (int x = 0; x < edge; ++x)
                line[x] = qRgb((x * 255 / edge + int(random.bounded(96))) & 255, (y * 255 / edge + int(random.bounded(96))) & 255,
                               int(random.bounded(256)));
        }
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 95);
        if (out.size() >= bytes)
            return out;
    }
}

} // namespace corvane::bench
