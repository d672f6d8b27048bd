// The reader of the video site's timed-text answers (caption tracks as <text start= dur=> elements),
// apart from the service's lookups so that it builds on its own.
#include "video/youtubesubtitleservice.h"

#include "platform/checkednumbers.h"

#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace corvane::video {

QString YouTubeSubtitleService::decodeXmlEntities(QString text)
{
    text.replace(QLatin1String("&amp;"), QLatin1String("&"))
        .replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&apos;"), QLatin1String("'"))
        .replace(QLatin1String("&#39;"), QLatin1String("'"));
    static const QRegularExpression numeric(QStringLiteral("&#(\\d+);"));
    QString out;
    qsizetype last = 0;
    for (QRegularExpressionMatchIterator it = numeric.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        bool ok = false;
        const qulonglong code = m.capturedView(1).toULongLong(&ok);
        // Past the last code point, or a surrogate half: the replacement character.
        if (!ok || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            out += QChar(QChar::ReplacementCharacter);
        else {
            const char32_t point = char32_t(code);
            out += QString::fromUcs4(&point, 1);
        }
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

namespace {

// What each <text> element of a timed-text answer holds, found in one pass. The attributes come
// first and in order: start="seconds", then optionally dur="seconds"; anything else up to '>' is
// skipped, and the body runs to the first </text>.
struct TimedTextElement {
    QStringView start;
    QStringView duration;
    QStringView body;
};

bool isNumberChar(QChar c) { return c.isDigit() || c == u'.'; }

// At `at`, the attribute name="digits and dots"; on a match, `at` moves past it.
std::optional<QStringView> numericAttribute(QStringView xml, qsizetype &at, QLatin1String name)
{
    qsizetype i = at;
    if (!xml.mid(i, name.size()).startsWith(name, Qt::CaseInsensitive))
        return std::nullopt;
    i += name.size();
    if (i + 1 >= xml.size() || xml[i] != u'=' || xml[i + 1] != u'"')
        return std::nullopt;
    i += 2;
    const qsizetype valueStart = i;
    while (i < xml.size() && isNumberChar(xml[i]))
        ++i;
    if (i == valueStart || i >= xml.size() || xml[i] != u'"')
        return std::nullopt;
    at = i + 1;
    return xml.mid(valueStart, i - valueStart);
}

qsizetype skipSpaces(QStringView xml, qsizetype i)
{
    while (i < xml.size() && xml[i].isSpace())
        ++i;
    return i;
}

// Linear in the answer: a header that does not fit moves on to the next "<text", and once no '>'
// or no "</text>" is left nothing later can match either, so the scan stops.
QList<TimedTextElement> timedTextElements(QStringView xml)
{
    static const QLatin1String open("<text");
    static const QLatin1String close("</text>");
    QList<TimedTextElement> elements;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = xml.indexOf(open, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        from = at + 1;
        qsizetype i = at + open.size();
        if (i >= xml.size() || !xml[i].isSpace())
            continue;
        i = skipSpaces(xml, i);
        const auto start = numericAttribute(xml, i, QLatin1String("start"));
        if (!start)
            continue;
        QStringView duration;
        if (const qsizetype afterSpaces = skipSpaces(xml, i); afterSpaces > i) {
            qsizetype j = afterSpaces;
            if (const auto dur = numericAttribute(xml, j, QLatin1String("dur"))) {
                duration = *dur;
                i = j;
            }
        }
        const qsizetype headEnd = xml.indexOf(u'>', i);
        if (headEnd < 0)
            break;
        const qsizetype bodyEnd = xml.indexOf(close, headEnd + 1, Qt::CaseInsensitive);
        if (bodyEnd < 0)
            break;
        elements.append({*start, duration, xml.mid(headEnd + 1, bodyEnd - headEnd - 1)});
        from = bodyEnd + close.size();
    }
    return elements;
}

// Every "<...>" with something inside removed, in one pass (a '<' with no '>' after it stays).
QString withoutTags(const QString &text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype lt = text.indexOf(u'<', i);
        if (lt < 0)
            break;
        const qsizetype gt = text.indexOf(u'>', lt + 1);
        if (gt < 0)
            break;
        out += QStringView(text).mid(i, lt - i);
        if (gt == lt + 1) {
            out += u'<';
            i = lt + 1;
        } else {
            i = gt + 1;
        }
    }
    out += QStringView(text).mid(i);
    return out;
}

} // namespace

CueList YouTubeSubtitleService::parseTimedTextXml(const QString &xml)
{
    CueList cues;
    for (const TimedTextElement &element : timedTextElements(xml)) {
        bool ok = false;
        double start = element.start.toDouble(&ok);
        if (!ok || !std::isfinite(start))
            start = 0;
        double duration = element.duration.toDouble(&ok);
        if (!ok || !std::isfinite(duration))
            duration = 2;
        QString text = element.body.trimmed().toString();
        if (text.isEmpty())
            continue;
        text = withoutTags(decodeXmlEntities(text)).trimmed();
        if (text.isEmpty())
            continue;
        // Milliseconds round half away from zero, as the timed-text times are meant; a cue whose
        // times do not fit (the answer's digits are unbounded) is dropped.
        using platform::checked::Fraction;
        const auto startMs = platform::checked::toInt64(start * 1000.0, Fraction::Nearest, 0);
        const auto durationMs = platform::checked::toInt64(duration * 1000.0, Fraction::Nearest, 0);
        const auto startUs = startMs ? platform::checked::multiply(*startMs, 1000) : std::nullopt;
        const auto endMs = startMs && durationMs ? platform::checked::add(*startMs, *durationMs) : std::nullopt;
        const auto endUs = endMs ? platform::checked::multiply(*endMs, 1000) : std::nullopt;
        if (!startUs || !endUs)
            continue;
        cues.append({*startUs, *endUs, text});
    }
    return cues;
}

} // namespace corvane::video
