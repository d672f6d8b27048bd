/*
 * Turns file paths into names for the screen: it takes the text after the last separator, drops a
 * media extension and replaces clutter with spaces. Both title functions run the hashtag, site
 * word and download patterns in the same order and collapse the spaces once at the end; they
 * differ in the pictographs they match and in how they treat hyphens. The patterns are
 * function-local statics, compiled on first use and shared by later calls. The split into artist
 * and title needs a name whose spaced hyphen has survived, as titleFromFilename leaves it.
 */
#include "audio/filetitles.h"

#include "platform/labeltext.h"

#include <QRegularExpression>

namespace corvane::audio::FileTitles {

namespace {

const QRegularExpression &mediaExtension()
{
    // The $ anchor ties the match to the end, so inner extensions stay: "a.mp3.mp4" becomes
    // "a.mp3".
    static const QRegularExpression re(QStringLiteral("\\.(mp3|m4a|aac|wav|flac|ogg|opus|wma|mp4|mov|m4v|mkv|webm|avi|3gp|flv)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &hashtag()
{
    static const QRegularExpression re(QStringLiteral("#\\S+"));
    return re;
}

const QRegularExpression &siteWords()
{
    static const QRegularExpression re(
        QStringLiteral("\\b(instagram|facebook|tiktok|youtube|twitter|x)\\s*(post|video|clip|reel|story)?\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &downloadMark()
{
    static const QRegularExpression re(QStringLiteral("\\bdownload(\\s*\\(\\d+\\))?\\b"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &whitespaceRun()
{
    static const QRegularExpression re(QStringLiteral("\\s+"));
    return re;
}

QString collapse(QString text) { return text.replace(whitespaceRun(), QStringLiteral(" ")).trimmed(); }

// U+2600 to U+27BF counts whatever from and to are; callers choose only the other range.
bool isPictograph(char32_t c, char32_t from, char32_t to) { return (c >= from && c <= to) || (c >= 0x2600 && c <= 0x27BF); }

// Every code point of the ranges replaced by `with` (empty: dropped).
QString replacePictographs(const QString &text, char32_t from, char32_t to, const QString &with)
{
    QString out;
    out.reserve(text.size());
    // Walks code points, not UTF-16 units: a character above U+FFFF takes two units in a QString,
    // and neither half alone would fall in the ranges.
    for (char32_t c : text.toUcs4()) {
        if (isPictograph(c, from, to))
            out += with;
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

} // namespace

QString displayFileName(const QString &path)
{
    const qsizetype cut = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? path : path.mid(cut + 1);
}

QString withoutMediaExtension(const QString &name)
{
    QString out = name;
    return out.remove(mediaExtension());
}

QString withoutAudioExtension(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("\\.(mp3|m4a|aac|wav|flac|ogg|opus)$"), QRegularExpression::CaseInsensitiveOption);
    QString out = name;
    return out.remove(re);
}

QString stripPictographRunes(const QString &text) { return replacePictographs(text, 0x1F000, 0x1FFFF, {}); }

QString deriveTitleFromFilename(const QString &path)
{
    const QString bare = withoutMediaExtension(displayFileName(path));
    QString text = stripPictographRunes(bare);
    static const QRegularExpression dashes(QStringLiteral("[_\\-]+"));
    // Hashtags go before dashes, while underscores still hold them together: "#my_tag" vanishes
    // whole, but as "#my tag" it would leave "tag" behind.
    for (const QRegularExpression *re : {&hashtag(), &siteWords(), &downloadMark(), &dashes})
        text.replace(*re, QStringLiteral(" "));
    text = collapse(text);
    // A name from someone else's file is shown as written, on one line.
    return platform::LabelText::clean(text.isEmpty() ? bare : text);
}

QString titleFromFilename(const QString &path)
{
    const QString bare = withoutMediaExtension(displayFileName(path));
    QString text = bare;
    for (const QRegularExpression *re : {&hashtag(), &siteWords(), &downloadMark()})
        text.replace(*re, QStringLiteral(" "));
    // A space here, where stripPictographRunes leaves nothing, keeps words apart that only an
    // emoji separated.
    text = replacePictographs(text, 0x1F300, 0x1FAFF, QStringLiteral(" "));
    // Runs of underscores and hyphens become spaces, except one hyphen between two spaces.
    static const QRegularExpression dashes(QStringLiteral("[_\\-]+"));
    QString cleaned;
    qsizetype last = 0;
    // Rebuilt match by match because the replacement depends on the neighbours. "Artist - My_Song"
    // becomes "Artist - My Song", while the "_-_" of "A_-_B" is one run of three and becomes a
    // space.
    for (auto it = dashes.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        cleaned += text.mid(last, m.capturedStart() - last);
        const qsizetype start = m.capturedStart();
        const qsizetype end = m.capturedEnd();
        const bool spacedHyphen = m.captured() == QLatin1String("-") && start > 0 && end < text.size()
                                  && text.at(start - 1) == QLatin1Char(' ') && text.at(end) == QLatin1Char(' ');
        cleaned += spacedHyphen ? QStringLiteral("-") : QStringLiteral(" ");
        last = end;
    }
    cleaned += text.mid(last);
    cleaned = collapse(cleaned);
    return platform::LabelText::clean(cleaned.isEmpty() ? bare : cleaned);
}

std::optional<std::pair<QString, QString>> artistTitleFromFilename(const QString &cleanedName)
{
    const qsizetype at = cleanedName.indexOf(QStringLiteral(" - "));
    // Also catches a missing separator (-1). "A - " has size 4 and at 1, so 1 >= 4 - 3 refuses it;
    // "A - B" has size 5 and passes.
    if (at <= 0 || at >= cleanedName.size() - 3)
        return std::nullopt;
    const QString artist = cleanedName.left(at).trimmed();
    const QString title = cleanedName.mid(at + 3).trimmed();
    if (artist.isEmpty() || title.isEmpty())
        return std::nullopt;
    return std::make_pair(artist, title);
}

} // namespace corvane::audio::FileTitles
