#include "downloads/contenttypes.h"

#include "downloads/filenames.h"
#include "storage/filenaming.h"

#include <QHash>
#include <QStringDecoder>
#include <QUrl>

#include <cctype>

namespace corvane::downloads::ContentTypes {

namespace {

const QHash<QString, QString> &extensionTable()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        auto add = [&t](std::initializer_list<const char *> types, const char *ext) {
            for (const char *type : types)
                t.insert(QString::fromLatin1(type), QString::fromLatin1(ext));
        };
        add({"audio/mpeg", "audio/mp3"}, ".mp3");
        add({"audio/mp4", "audio/m4a", "audio/x-m4a"}, ".m4a");
        add({"audio/aac", "audio/x-aac"}, ".aac");
        add({"audio/ogg", "audio/opus"}, ".ogg");
        add({"audio/flac", "audio/x-flac"}, ".flac");
        add({"audio/wav", "audio/x-wav", "audio/wave"}, ".wav");
        add({"audio/x-ms-wma"}, ".wma");
        add({"video/mp4"}, ".mp4");
        add({"video/webm"}, ".webm");
        add({"video/quicktime"}, ".mov");
        add({"video/x-matroska"}, ".mkv");
        add({"video/x-msvideo"}, ".avi");
        add({"video/3gpp", "video/3gpp2"}, ".3gp");
        add({"video/x-flv", "video/flv"}, ".flv");
        add({"video/mp2t"}, ".ts");
        add({"video/x-ms-wmv"}, ".wmv");
        add({"image/jpeg", "image/jpg"}, ".jpg");
        add({"image/png"}, ".png");
        add({"image/gif"}, ".gif");
        add({"image/webp"}, ".webp");
        add({"image/svg+xml"}, ".svg");
        add({"image/bmp", "image/x-ms-bmp"}, ".bmp");
        add({"image/heic"}, ".heic");
        add({"image/heif"}, ".heif");
        add({"image/avif"}, ".avif");
        add({"image/tiff", "image/x-tiff"}, ".tif");
        add({"application/vnd.openxmlformats-officedocument.wordprocessingml.document"}, ".docx");
        add({"application/vnd.openxmlformats-officedocument.presentationml.presentation"}, ".pptx");
        add({"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"}, ".xlsx");
        add({"application/vnd.openxmlformats-officedocument.presentationml.slideshow"}, ".ppsx");
        add({"application/vnd.openxmlformats-officedocument.spreadsheetml.template"}, ".xltx");
        add({"application/vnd.openxmlformats-officedocument.wordprocessingml.template"}, ".dotx");
        add({"application/msword", "application/vnd.ms-word", "application/x-msword"}, ".doc");
        add({"application/vnd.ms-excel", "application/x-msexcel"}, ".xls");
        add({"application/vnd.ms-powerpoint", "application/x-mspowerpoint"}, ".ppt");
        add({"application/vnd.oasis.opendocument.text"}, ".odt");
        add({"application/vnd.oasis.opendocument.spreadsheet"}, ".ods");
        add({"application/vnd.oasis.opendocument.presentation"}, ".odp");
        add({"application/pdf", "application/x-pdf"}, ".pdf");
        add({"application/rtf", "text/rtf"}, ".rtf");
        add({"application/epub+zip"}, ".epub");
        add({"application/x-mobipocket-ebook"}, ".mobi");
        add({"text/plain"}, ".txt");
        add({"text/csv"}, ".csv");
        add({"text/tab-separated-values"}, ".tsv");
        add({"text/markdown", "text/x-markdown"}, ".md");
        add({"application/json"}, ".json");
        add({"application/xml", "text/xml"}, ".xml");
        add({"text/calendar"}, ".ics");
        add({"application/zip", "application/x-zip-compressed"}, ".zip");
        add({"application/x-rar-compressed", "application/vnd.rar", "application/x-rar"}, ".rar");
        add({"application/x-7z-compressed"}, ".7z");
        add({"application/gzip", "application/x-gzip"}, ".gz");
        add({"application/x-tar"}, ".tar");
        add({"application/x-bzip2", "application/x-bzip"}, ".bz2");
        add({"application/x-xz"}, ".xz");
        add({"application/zstd", "application/x-zstd"}, ".zst");
        add({"application/vnd.android.package-archive"}, ".apk");
        add({"application/x-apple-diskimage"}, ".dmg");
        add({"application/x-msdownload", "application/x-msdos-program"}, ".exe");
        add({"application/x-debian-package", "application/vnd.debian.binary-package"}, ".deb");
        add({"application/x-rpm"}, ".rpm");
        add({"application/vnd.apple.installer+xml"}, ".pkg");
        return t;
    }();
    return table;
}

// Where the value of the parameter `name` begins (past "=" and white space), or -1. The name must
// stand on its own: "xfilename=" is another parameter, and "filename*=" is not "filename=".
qsizetype parameterValue(QStringView value, QLatin1StringView name)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype at = value.indexOf(name, from, Qt::CaseInsensitive);
        if (at < 0)
            return -1;
        from = at + 1;
        if (at > 0 && value.at(at - 1) != QLatin1Char(';') && !value.at(at - 1).isSpace())
            continue;
        qsizetype i = at + name.size();
        while (i < value.size() && value.at(i).isSpace())
            ++i;
        if (i >= value.size() || value.at(i) != QLatin1Char('='))
            continue;
        ++i;
        while (i < value.size() && value.at(i).isSpace())
            ++i;
        return i;
    }
}

// RFC 5987 section 3.2: charset'language'value-chars with percent escapes. UTF-8 and ISO-8859-1 (in
// any letter case) are read; another charset, a broken escape or bytes that are not UTF-8 give none.
std::optional<QString> decodeExtendedValue(QStringView text)
{
    const qsizetype first = text.indexOf(QLatin1Char('\''));
    const qsizetype second = first < 0 ? -1 : text.indexOf(QLatin1Char('\''), first + 1);
    if (second < 0)
        return std::nullopt;
    const QString charset = text.left(first).trimmed().toString().toLower();
    const bool utf8 = charset == QLatin1String("utf-8") || charset == QLatin1String("utf8");
    if (!utf8 && charset != QLatin1String("iso-8859-1"))
        return std::nullopt;
    const QStringView encoded = text.mid(second + 1);
    // value-chars are printable ASCII, and every "%" starts two hex digits.
    for (const QChar c : encoded)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return std::nullopt;
    const QByteArray ascii = encoded.toLatin1();
    for (qsizetype i = ascii.indexOf('%'); i >= 0; i = ascii.indexOf('%', i + 1)) {
        if (i + 2 >= ascii.size() || !std::isxdigit(uchar(ascii.at(i + 1))) || !std::isxdigit(uchar(ascii.at(i + 2))))
            return std::nullopt;
    }
    const QByteArray bytes = QByteArray::fromPercentEncoding(ascii);
    if (!utf8)
        return QString::fromLatin1(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

// The plain filename parameter: a token, or a quoted string whose backslash escapes are undone
// (RFC 6266 section 4.1). A quoted name ends at a semicolon as well as at its closing quote.
QString plainValue(QStringView value, qsizetype at)
{
    QString out;
    if (at < value.size() && value.at(at) == QLatin1Char('"')) {
        for (qsizetype i = at + 1; i < value.size(); ++i) {
            const QChar c = value.at(i);
            if (c == QLatin1Char('\\') && i + 1 < value.size()) {
                out.append(value.at(++i));
                continue;
            }
            if (c == QLatin1Char('"') || c == QLatin1Char(';') || c == QLatin1Char('\n'))
                break;
            out.append(c);
        }
        return out.trimmed();
    }
    for (qsizetype i = at; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char(';') || c == QLatin1Char('"') || c == QLatin1Char('\n'))
            break;
        out.append(c);
    }
    return out.trimmed();
}

} // namespace

std::optional<QString> extensionFromContentType(const std::optional<QString> &contentType)
{
    if (!contentType)
        return std::nullopt;
    const QString type = contentType->section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    const auto &table = extensionTable();
    if (const auto it = table.constFind(type); it != table.constEnd())
        return *it;
    if (type.startsWith(QLatin1String("audio/")))
        return QStringLiteral(".mp3");
    if (type.startsWith(QLatin1String("video/")))
        return QStringLiteral(".mp4");
    return std::nullopt;
}

std::optional<QString> parseContentDispositionFilename(const std::optional<QString> &value)
{
    if (!value || value->isEmpty())
        return std::nullopt;
    const QStringView text(*value);
    // The extended form first (the first one sent), then the plain one beside it.
    if (const qsizetype at = parameterValue(text, QLatin1StringView("filename*")); at >= 0) {
        QStringView raw = text.mid(at);
        // Some servers quote the extended value, which its grammar does not allow; read it anyway.
        if (raw.startsWith(QLatin1Char('"'))) {
            raw = raw.mid(1);
            const qsizetype close = raw.indexOf(QLatin1Char('"'));
            raw = close < 0 ? raw : raw.left(close);
        }
        const qsizetype end = raw.indexOf(QLatin1Char(';'));
        raw = (end < 0 ? raw : raw.left(end)).trimmed();
        if (const auto name = decodeExtendedValue(raw); name && !name->trimmed().isEmpty())
            return name->trimmed();
    }
    if (const qsizetype at = parameterValue(text, QLatin1StringView("filename")); at >= 0) {
        const QString name = plainValue(text, at);
        if (!name.isEmpty())
            return name;
    }
    return std::nullopt;
}

std::optional<Promotion> promotedFileName(const QString &current, const std::optional<QString> &disposition,
                                          const std::optional<QString> &contentType)
{
    const std::optional<QString> sent = parseContentDispositionFilename(disposition);
    const bool generated = FileNames::looksLikeGeneratedFilename(current);
    if (sent && generated) {
        QString name = FileNames::sanitize(*sent);
        if (storage::FileNaming::suffixOf(name).isEmpty()) {
            const QString currentExt = storage::FileNaming::suffixOf(current);
            if (!currentExt.isEmpty())
                name += currentExt;
            else if (const auto typed = extensionFromContentType(contentType))
                name += *typed;
        }
        if (name == current)
            return std::nullopt;
        return Promotion{Promotion::Kind::FromDisposition, name};
    }

    const QString old = storage::FileNaming::extensionOf(current);
    const std::optional<QString> typed = extensionFromContentType(contentType);
    if (!typed || *typed == old)
        return std::nullopt;
    const bool audioBehindVideo = typed->startsWith(QLatin1String(".m"))
                                  && contentType->toLower().startsWith(QLatin1String("audio/"))
                                  && (old == QLatin1String(".mp4") || old == QLatin1String(".mov"));
    if (!generated && old != QLatin1String(".bin") && !audioBehindVideo)
        return std::nullopt;
    const QString name = FileNames::sanitize(storage::FileNaming::baseNameOf(current) + *typed);
    if (name == current)
        return std::nullopt;
    return Promotion{Promotion::Kind::CorrectedExtension, name};
}

bool isWebPageContentType(const QString &contentType, bool includeLegacyJavascript)
{
    const QString ct = contentType.toLower();
    return ct.contains(QLatin1String("text/html")) || ct.contains(QLatin1String("text/plain"))
           || ct.startsWith(QLatin1String("application/json")) || ct.contains(QLatin1String("application/xml"))
           || ct.startsWith(QLatin1String("text/xml")) || ct.contains(QLatin1String("application/wasm"))
           || ct.contains(QLatin1String("application/javascript"))
           || (includeLegacyJavascript && ct.contains(QLatin1String("application/x-javascript")));
}

bool looksLikeWebPage(const QByteArray &head)
{
    const QByteArray start = head.left(16).toLower();
    for (const char *marker : {"<!doctype", "<html", "<?xml", "<rss", "<svg", "{", "["}) {
        if (start.startsWith(marker))
            return true;
    }
    return false;
}

bool hasMediaSignature(const QByteArray &head)
{
    const auto at = [&head](qsizetype offset, const char *bytes, qsizetype n) {
        return head.size() >= offset + n && head.mid(offset, n) == QByteArray(bytes, n);
    };
    return at(4, "ftyp", 4)                   // MP4 family
           || at(0, "\x1A\x45\xDF\xA3", 4)    // Matroska, WebM
           || at(0, "\x47", 1)                // MPEG transport stream
           || at(0, "FLV\x01", 4)             // FLV
           || at(0, "ID3", 3)                 // MP3 with a tag
           || at(0, "OggS", 4)                // Ogg
           || at(0, "RIFF", 4);               // AVI, WAV
}

} // namespace corvane::downloads::ContentTypes
