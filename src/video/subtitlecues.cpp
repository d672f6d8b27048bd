/*
 * Turns subtitle text into cues timed in microseconds, and cues back into SRT. loadFile() runs
 * readAndParse() on a worker thread, which limits the size, decodes UTF-8 and calls parse(), where
 * chooseFormat() selects the parser. The SRT and WebVTT parsers cut the text into blocks at empty
 * lines and search each block for a timing line, while the ASS parser matches line by line. Line
 * endings are normalised first in all three, since the splitting knows only line feeds.
 */
#include "video/subtitlecues.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace corvane::video::SubtitleFormats {

namespace {

constexpr char16_t kBom = 0xFEFF;

// QChar::isSpace() does not count U+FEFF, which is a format character, hence the extra test.
bool isWhite(QChar c) { return c.isSpace() || c.unicode() == kBom; }

bool isBlank(QStringView text)
{
    for (const QChar c : text) {
        if (!isWhite(c))
            return false;
    }
    return true;
}

QString withoutLeadingBom(const QString &text)
{
    return text.startsWith(QChar(kBom)) ? text.mid(1) : text;
}

// Every CR LF pair, then every lone CR, becomes one LF.
QString normaliseLineEndings(QString text)
{
    // Pairs go first: replacing lone CRs beforehand would turn each CR LF into two line feeds, and
    // blockSeparator() would then cut the text at every line end.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

const QRegularExpression &blockSeparator()
{
    // A run of line feeds counts as one separator, so several empty lines in a row give no empty
    // blocks. A line that holds a space does not separate.
    static const QRegularExpression re(QStringLiteral("\n\n+"));
    return re;
}

qint64 clockUs(const QRegularExpressionMatch &m, int hours, int minutes, int seconds, int millis)
{
    // Group 0 would be the whole match, so it serves as the mark for a field the caller leaves
    // out, which counts 0. For 00:01:02,500 the sum is 62 s, then 62500 ms, then 62500000 µs.
    const auto number = [&m](int group) { return group > 0 ? m.capturedView(group).toLongLong() : 0; };
    return ((number(hours) * 3600 + number(minutes) * 60 + number(seconds)) * 1000 + number(millis)) * 1000;
}

// For WebVTT's optional hours group: "01:" counts 1 hour, absent counts none.
qint64 optionalHours(const QRegularExpressionMatch &m, int group)
{
    const QStringView captured = m.capturedView(group);
    // The captured group includes its colon, which chopped(1) takes off; the empty case is caught
    // first because there is nothing to chop.
    return captured.isEmpty() ? 0 : captured.chopped(1).toLongLong();
}

} // namespace

QString trimmed(QStringView text)
{
    // For text that is white throughout, begin runs up to end, the second loop stops at once and
    // the result is empty.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhite(text[begin]))
        ++begin;
    while (end > begin && isWhite(text[end - 1]))
        --end;
    return text.mid(begin, end - begin).toString();
}

namespace {

// The first line of a block that holds a timing, and its match; -1 when none does.
qsizetype findTimingLine(const QStringList &lines, const QRegularExpression &timing, QRegularExpressionMatch &match)
{
    // Searching, instead of expecting the timing at a fixed place, lets a cue number or an
    // identifier stand above it. The match goes out by reference because the parsers read the time
    // groups from it.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        match = timing.match(lines[i]);
        if (match.hasMatch())
            return i;
    }
    return -1;
}

} // namespace

CueList parseSrt(const QString &input)
{
    // Comma and dot are both accepted before the milliseconds. The pattern is not anchored, so
    // anything after the second time on the line is ignored. The Unicode option widens \s to
    // spaces such as U+00A0, while [0-9] keeps the digits ASCII.
    static const QRegularExpression timing(
        QStringLiteral("([0-9]{2}):([0-9]{2}):([0-9]{2})[,.]([0-9]{3})\\s*-->\\s*([0-9]{2}):([0-9]{2}):([0-9]{2})[,.]([0-9]{3})"),
        QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    CueList cues;
    const QString text = trimmed(normaliseLineEndings(withoutLeadingBom(input)));
    for (const QString &rawBlock : text.split(blockSeparator())) {
        const QStringList lines = trimmed(rawBlock).split(QLatin1Char('\n'));
        // A timing and a text need two lines at least. Empty input also ends here, since splitting
        // it yields one block with one empty line.
        if (lines.size() < 2)
            continue;
        QRegularExpressionMatch match;
        const qsizetype timingLine = findTimingLine(lines, timing, match);
        if (timingLine < 0)
            continue;
        // Blank lines go before the tags are removed, so a line of tags alone leaves an empty line.
        QStringList textLines;
        for (qsizetype i = timingLine + 1; i < lines.size(); ++i) {
            if (isBlank(lines[i]))
                continue;
            // Tags are removed line by line, so one that opens on this line and closes on the next
            // stays in the text.
            QString line = lines[i];
            line.remove(tag);
            textLines.append(trimmed(line));
        }
        const QString joined = textLines.join(QLatin1Char('\n'));
        if (joined.isEmpty())
            continue;
        cues.append({clockUs(match, 1, 2, 3, 4), clockUs(match, 5, 6, 7, 8), joined});
    }
    return cues;
}

CueList parseWebVtt(const QString &input)
{
    static const QRegularExpression header(QStringLiteral("^WEBVTT[^\n]*\n*"));
    static const QRegularExpression timing(
        QStringLiteral("([0-9]{2}:)?([0-9]{2}):([0-9]{2})\\.([0-9]{3})\\s*-->\\s*([0-9]{2}:)?([0-9]{2}):([0-9]{2})\\.([0-9]{3})"),
        QRegularExpression::UseUnicodePropertiesOption);
    CueList cues;
    QString text = normaliseLineEndings(withoutLeadingBom(input));
    // The header goes together with the line feeds after it. Text without a header is parsed all
    // the same, which matters when only the file extension led to this parser.
    if (const QRegularExpressionMatch m = header.match(text); m.hasMatch())
        text.remove(0, m.capturedLength());
    text = trimmed(text);
    for (const QString &rawBlock : text.split(blockSeparator())) {
        const QStringList lines = trimmed(rawBlock).split(QLatin1Char('\n'));
        QRegularExpressionMatch match;
        const qsizetype timingLine = findTimingLine(lines, timing, match);
        // Blocks without a timing, such as NOTE and STYLE blocks, drop out here.
        if (timingLine < 0)
            continue;
        QStringList textLines;
        for (qsizetype i = timingLine + 1; i < lines.size(); ++i) {
            if (!isBlank(lines[i]))
                textLines.append(lines[i]);
        }
        // Markup stays: no tag is removed and no character reference decoded.
        const QString joined = trimmed(textLines.join(QLatin1Char('\n')));
        if (joined.isEmpty())
            continue;
        // The hours group carries a colon that clockUs() could not read as a number, so hours are
        // passed as 0 and added separately. 01:02:03.004 gives 123004000 µs from clockUs() plus
        // 3600000000 for the hour, together 3723004000.
        const qint64 start = clockUs(match, 0, 2, 3, 4) + optionalHours(match, 1) * 3600 * 1000 * 1000;
        const qint64 end = clockUs(match, 0, 6, 7, 8) + optionalHours(match, 5) * 3600 * 1000 * 1000;
        cues.append({start, end, joined});
    }
    return cues;
}

namespace {

// h:mm:ss.ff: exactly three parts, else zero; the fraction always counts hundredths. A part that
// is no number, or one of a million or more, counts as zero (so no time can overflow).
qint64 assTimeUs(QStringView text)
{
    // 0:01:02.50 gives 62 seconds and a fraction of 50, so 62000000 + 500000 = 62500000 µs. A
    // single digit as in .5 counts as 5 hundredths, which is 50 ms.
    const QList<QStringView> parts = text.split(QLatin1Char(':'));
    if (parts.size() != 3)
        return 0;
    const QList<QStringView> secondParts = parts[2].split(QLatin1Char('.'));
    const auto number = [](QStringView v) -> qint64 {
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        // toLongLong() also clears ok when the digits overflow, so a very long run of digits ends
        // as 0 too.
        return ok && n < 1000000 ? n : 0;
    };
    const qint64 seconds = number(parts[0]) * 3600 + number(parts[1]) * 60 + number(secondParts.value(0));
    const qint64 fraction = secondParts.size() > 1 ? number(secondParts[1]) : 0;
    return seconds * 1000 * 1000 + fraction * 10 * 1000;
}

} // namespace

CueList parseAss(const QString &input)
{
    // Nine comma-terminated fields stand before the text; the last group takes the rest of the
    // line, so commas in the spoken text survive.
    static const QRegularExpression dialogue(
        QStringLiteral("^Dialogue:\\s*[0-9]+,([0-9:.]+),([0-9:.]+),[^,]*,[^,]*,[^,]*,[^,]*,[^,]*,[^,]*,(.*)$"),
        QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression overrideBlock(QStringLiteral("\\{[^}]+\\}"));
    CueList cues;
    for (const QString &rawLine : normaliseLineEndings(input).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = dialogue.match(trimmed(rawLine));
        if (!m.hasMatch())
            continue;
        QString text = m.captured(3);
        // Here {\i1}Hi\Nthere loses its braces and becomes Hi and there on two lines. A line made
        // of override blocks alone ends up empty and is dropped below.
        text.remove(overrideBlock);
        text.replace(QStringLiteral("\\N"), QStringLiteral("\n"));
        text = trimmed(text);
        if (text.isEmpty())
            continue;
        cues.append({assTimeUs(m.capturedView(1)), assTimeUs(m.capturedView(2)), text});
    }
    return cues;
}

Format chooseFormat(const QString &text, const QString &fileName)
{
    QStringView head = text;
    if (head.startsWith(QChar(kBom)))
        head = head.mid(1);
    qsizetype skip = 0;
    while (skip < head.size() && isWhite(head[skip]))
        ++skip;
    head = head.mid(skip);
    if (head.startsWith(QLatin1String("WEBVTT")))
        return Format::WebVtt;
    // This looks at the raw text, before line endings are normalised; CR LF files match as well,
    // because the LF comes directly before the word. It recognises a script that lacks the section
    // header, whatever the file is called.
    if (head.startsWith(QLatin1String("[Script Info]")) || text.contains(QLatin1String("\nDialogue:")))
        return Format::Ass;
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("vtt"))
        return Format::WebVtt;
    if (suffix == QLatin1String("ass") || suffix == QLatin1String("ssa"))
        return Format::Ass;
    // SRT is the fallback, so .sub files and names without an extension end up there unless their
    // content said otherwise.
    return Format::Srt;
}

CueList parse(const QString &text, const QString &fileName)
{
    // Without a default label the compiler can warn when a new Format value has no case; SRT
    // leaves the switch for the final return.
    switch (chooseFormat(text, fileName)) {
    case Format::WebVtt:
        return parseWebVtt(text);
    case Format::Ass:
        return parseAss(text);
    case Format::Srt:
        break;
    }
    return parseSrt(text);
}

platform::Result<QString> decodeUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a next
    // call. decode() converts only when its result becomes a QString, so hasError() must be asked
    // after that.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return platform::Error{platform::Error::Code::Corrupt, QStringLiteral("the file is not UTF-8 text")};
    return text;
}

namespace {

platform::Result<CueList> readAndParse(const QString &path)
{
    using platform::Error;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error{Error::Code::NotFound, QStringLiteral("the file cannot be read: ") + file.errorString()};
    if (file.size() > kMaxFileBytes)
        return Error{Error::Code::Invalid, QStringLiteral("the file is larger than %1 MiB").arg(kMaxFileBytes >> 20)};
    // The bounded read limits the memory used even if the file grows after the size check or
    // reports no size.
    const platform::Result<QString> text = decodeUtf8(file.read(kMaxFileBytes + 1));
    if (!text.ok())
        return text.error();
    CueList cues = parse(text.value(), QFileInfo(path).fileName());
    // An empty list becomes an error, so a successful result holds at least one cue.
    if (cues.isEmpty())
        return Error{Error::Code::Corrupt, QStringLiteral("No subtitle cues found")};
    return cues;
}

} // namespace

QCoro::Task<platform::Result<CueList>> loadFile(QString path)
{
    // The path is a by-value parameter: the coroutine keeps its own copy, and the caller's string
    // may go away while the job runs.
    QFuture<platform::Result<CueList>> parsed = QtConcurrent::run(&readAndParse, path);
    co_return co_await parsed;
}

QString srtTime(qint64 us)
{
    // Negative times count as 0. 3723004999 µs becomes 3723004 ms, which prints as 01:02:03,004.
    const qint64 ms = qMax<qint64>(0, us) / 1000;
    const qint64 hours = ms / 3600000;
    return QStringLiteral("%1:%2:%3,%4")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg((ms / 60000) % 60, 2, 10, QLatin1Char('0'))
        .arg((ms / 1000) % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

QString serializeCuesToSrt(const CueList &cues)
{
    QString out;
    for (qsizetype i = 0; i < cues.size(); ++i) {
        out += QString::number(i + 1) + QLatin1Char('\n');
        out += srtTime(cues[i].startUs) + QStringLiteral(" --> ") + srtTime(cues[i].endUs) + QLatin1Char('\n');
        // The empty line closes the block, which is where parseSrt() splits when the text is read
        // back.
        out += cues[i].text + QStringLiteral("\n\n");
    }
    return out;
}

QString currentText(const CueList &cues, qint64 positionUs, Pick pick)
{
    const SubCue *found = nullptr;
    // The list need not be sorted, so Last walks through all of it. With cues at 1–3 s and 3–5 s,
    // both contain position 3 s: Last shows the second and First the first.
    for (const SubCue &cue : cues) {
        if (cue.startUs <= positionUs && positionUs <= cue.endUs) {
            found = &cue;
            if (pick == Pick::First)
                break;
        }
    }
    return found ? found->text : QString();
}

} // namespace corvane::video::SubtitleFormats
