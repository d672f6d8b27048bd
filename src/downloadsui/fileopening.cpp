#include "downloadsui/fileopening.h"

#include "storage/filenaming.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

namespace corvane::downloadsui::FileOpening {

using storage::FileNaming::extensionOf;

namespace {

QStringList words(const char *text)
{
    return QString::fromLatin1(text).split(u' ');
}

} // namespace

Group groupOf(const QString &path)
{
    static const QStringList video = words(".mp4 .mov .webm .mkv .avi .flv .3gp");
    static const QStringList audio = words(".mp3 .m4a .wav .aac .ogg .flac .opus");
    static const QStringList image = words(".jpg .jpeg .png .gif .webp .bmp");
    const QString ext = extensionOf(path);
    if (ext.isEmpty())
        return Group::Other;
    if (video.contains(ext))
        return Group::Video;
    if (audio.contains(ext))
        return Group::Audio;
    if (image.contains(ext))
        return Group::Image;
    if (ext == u".html" || ext == u".htm")
        return Group::SavedPage;
    if (ext == u".txt")
        return Group::Text;
    return Group::Other;
}

bool isMedia(const QString &path)
{
    const Group g = groupOf(path);
    return g == Group::Video || g == Group::Audio;
}

QString mimeType(const QString &extension)
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        const char *pairs[][2] = {
            {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"}, {".png", "image/png"}, {".gif", "image/gif"}, {".webp", "image/webp"}, {".svg", "image/svg+xml"}, {".bmp", "image/bmp"}, {".mp4", "video/mp4"}, {".webm", "video/webm"}, {".mov", "video/quicktime"}, {".avi", "video/x-msvideo"}, {".mkv", "video/x-matroska"}, {".flv", "video/x-flv"}, {".3gp", "video/3gpp"}, {".mp3", "audio/mpeg"}, {".m4a", "audio/mp4"}, {".wav", "audio/wav"}, {".aac", "audio/aac"}, {".ogg", "audio/ogg"}, {".flac", "audio/flac"}, {".opus", "audio/opus"}, {".pdf", "application/pdf"}, {".doc", "application/msword"}, {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"}, {".xls", "application/vnd.ms-excel"}, {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"}, {".ppt", "application/vnd.ms-powerpoint"}, {".pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"}, {".txt", "text/plain"}, {".html", "text/html"}, {".htm", "text/html"}, {".zip", "application/zip"}, {".rar", "application/x-rar-compressed"}, {".7z", "application/x-7z-compressed"}};
        for (const auto &p : pairs)
            t.insert(QString::fromLatin1(p[0]), QString::fromLatin1(p[1]));
        return t;
    }();
    return table.value(extension.toLower());
}

QString singleShareMimeType(const QString &fileName)
{
    const QString ext = extensionOf(fileName);
    if (words(".mp4 .mov .webm .mkv").contains(ext))
        return QStringLiteral("video/mp4");
    if (words(".mp3 .m4a .aac").contains(ext))
        return QStringLiteral("audio/mpeg");
    if (ext == u".jpg" || ext == u".jpeg")
        return QStringLiteral("image/jpeg");
    if (ext == u".png")
        return QStringLiteral("image/png");
    return QStringLiteral("application/octet-stream");
}

QString cleanFilenameForSharing(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        const bool keep = (c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'-'))
                          || c.isSpace();
        out.append(keep ? c : u'_');
    }
    if (out.size() > 100)
        out = storage::FileNaming::baseNameOf(out).left(95) + storage::FileNaming::suffixOf(out);
    return out;
}

platform::Result<QString> readTextPreview(const QString &path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return platform::Error{platform::Error::Code::Io, file.errorString()};
    QByteArray bytes = file.read(limit);
    const bool cut = !file.atEnd();
    if (cut) {
        // Leave out a character the limit cut in two: step back over continuation bytes to its lead.
        qsizetype i = bytes.size() - 1;
        int continuation = 0;
        while (i >= 0 && (uchar(bytes[i]) & 0xC0) == 0x80 && continuation < 3) {
            --i;
            ++continuation;
        }
        if (i >= 0) {
            const uchar lead = uchar(bytes[i]);
            const int needed = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2
                                              : lead >= 0xC0   ? 1
                                                               : 0;
            if (needed > continuation)
                bytes.truncate(i);
        }
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return platform::Error{platform::Error::Code::Corrupt, QStringLiteral("The file is not valid UTF-8 text")};
    return text;
}

QString cleanSavedPage(const QString &html)
{
    static const QRegularExpression style(QStringLiteral("<style[^>]*>.*?</style>"),
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression script(QStringLiteral("<script[^>]*>.*?</script>"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    static const QRegularExpression blank(QStringLiteral("\n{3,}"));
    QString text = html;
    text.remove(style);
    text.remove(script);
    text.remove(tag);
    text.replace(blank, QStringLiteral("\n\n"));
    return text.trimmed();
}

} // namespace corvane::downloadsui::FileOpening
