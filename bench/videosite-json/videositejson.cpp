// How long StringUtility::extractJson takes on a player-response script followed by code, against
// JSON.parse of the same object in node (timed inside node), for a 2 MB and an 8 MB object.
// Prints milliseconds and the ratio; the 8 MB time should be about four times the 2 MB one.

#include "videosite/parsing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

using corvane::videosite::StringUtility;

namespace {

// A player response of about size bytes: formats with URLs, texts with escapes and braces inside.
QString playerObject(qsizetype size)
{
    // Sizes are counted in UTF-16 units, which equal UTF-8 bytes here because the text is plain
    // ASCII. The loop checks the size before each entry, so the result overshoots by about one
    // entry at most.
    QString json = QStringLiteral("{\"playabilityStatus\":{\"status\":\"OK\"},\"streamingData\":{\"adaptiveFormats\":[");
    int i = 0;
    while (json.size() < size) {
        if (i)
            json += u',';
        // Both %1 places take the first arg. The product i * 7919 fits an int up to i = 271181,
        // well above the tens of thousands of entries that 8 MB takes.
        json += QStringLiteral("{\"itag\":%1,\"url\":\"https://cdn.test/videoplayback?expire=%2&id=o-%3&itag=%1&source=x&sig=AOq0QJ8wRQ\","
                               "\"mimeType\":\"video/mp4; codecs=\\\"avc1.640028\\\"\",\"bitrate\":%4,\"width\":1920,\"height\":1080,"
                               "\"qualityLabel\":\"1080p\",\"fps\":30,\"note\":\"braces } { and \\\"quotes\\\" in text\",\"approxDurationMs\":\"%5\"}")
                    .arg(i % 400)
                    .arg(1700000000 + i)
                    .arg(i * 7919)
                    .arg(100000 + i)
                    .arg(i * 33);
        ++i;
    }
    json += QStringLiteral("]},\"videoDetails\":{\"title\":\"bench\"}}");
    return json;
}

QString scriptAround(const QString &object)
{
    // This prefix must stay equal to the one main passes to extractJson, or the search ends in
    // qFatal.
    QString script = QStringLiteral("var ytInitialPlayerResponse = ") + object + QStringLiteral(";var meta = 1;");
    // Each repetition has 16 characters and balanced braces, so the tail is 320,000 characters at
    // both sizes. Work that covered the whole script linearly would therefore grow about 3.6
    // times, not 4.
    for (int i = 0; i < 20000; ++i)
        script += QStringLiteral("if(a){b({c:1});}");
    return script;
}

// Keeping the fastest run drops those slowed by other load on the machine. With runs at 0 the
// starting value 1e18 comes back.
double bestMs(int runs, const std::function<void()> &work)
{
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

// JSON.parse of the file's text, best of runs, timed inside node; -1 when node is missing.
double nodeParseMs(const QString &path, int runs)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty())
        return -1;
    // With -e, process.argv[1] is the first argument after the program, here the path. The file is
    // read before the clock starts, so only parsing is timed.
    const QString program = QStringLiteral(
                                "const fs=require('fs');const t=fs.readFileSync(process.argv[1],'utf8');let best=1e18;"
                                "for(let i=0;i<%1;i++){const s=process.hrtime.bigint();JSON.parse(t);const e=Number(process.hrtime.bigint()-s)/1e6;if(e<best)best=e;}"
                                "console.log(best.toFixed(3));")
                                .arg(runs);
    QProcess process;
    process.start(node, {QStringLiteral("-e"), program, path});
    // A failed start, a run beyond two minutes and a non-zero exit also give -1, which main prints
    // as n/a.
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return -1;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed().toDouble();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    double previous = 0;
    for (const qsizetype megabytes : {2, 8}) {
        const QString object = playerObject(megabytes * 1024 * 1024);
        const QString script = scriptAround(object);
        const int before = StringUtility::decodeCount();
        const double ms = bestMs(5, [&] {
            if (!StringUtility::extractJson(script, QStringLiteral("var ytInitialPlayerResponse = ")))
                qFatal("the object was not found");
        });
        // The divisor must match the run count given to bestMs. The division drops any remainder:
        // 7 decodes over 5 runs would show as 1.
        const int decodes = (StringUtility::decodeCount() - before) / 5;

        const QString path = dir.filePath(QStringLiteral("object-%1.json").arg(megabytes));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        file.write(object.toUtf8());
        // Closing flushes the buffered text, so node reads the whole object.
        file.close();
        const double nodeMs = nodeParseMs(path, 5);

        out << megabytes << " MB object + 20000 braces of code: extractJson " << QString::number(ms, 'f', 2) << " ms ("
            << decodes << " decode per call); node JSON.parse " << (nodeMs < 0 ? QStringLiteral("n/a") : QString::number(nodeMs, 'f', 2) + QStringLiteral(" ms"))
            << "; ratio " << (nodeMs > 0 ? QString::number(ms / nodeMs, 'f', 2) : QStringLiteral("n/a"));
        // The label holds because 2 comes first and only one size follows; a third would be
        // compared with 8 MB.
        if (previous > 0)
            out << "; growth from 2 MB " << QString::number(ms / previous, 'f', 2) << "x";
        out << Qt::endl;
        previous = ms;
    }
    return 0;
}
