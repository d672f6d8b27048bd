/*
 * Turns a server's Content-Type and Content-Disposition, and the first bytes of a body, into
 * decisions about a download's file name and kind. One lookup table maps media types to
 * extensions; the name promotion reads both headers through the two small parsers here and weighs
 * the result against the current name. The page and signature checks are independent of that path
 * and work on plain text or byte prefixes. Nothing is kept between calls except the table, which
 * is constant once built, so calls may come in any order.
 */
#include "downloads/contenttypes.h"

#include "downloads/filenames.h"
#include "storage/contentdisposition.h"
#include "storage/filenaming.h"

#include <QHash>
#include <QUrl>


namespace corvane::downloads::ContentTypes {

namespace {

// The table is filled on the first call and shared afterwards; the language guarantees that a
// local static is initialised once even when threads race to it. Keys must be lower case and carry
// no parameters, because the lookup normalises the header that way before searching.
const QHash<QString, QString> &extensionTable()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        // Gives several spellings of a type the same extension. Insert replaces an existing key,
        // so a type listed twice would keep the later extension. Extensions include the dot
        // because callers append them directly to a base name.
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

} // namespace

std::optional<QString> extensionFromContentType(const std::optional<QString> &contentType)
{
    if (!contentType)
        return std::nullopt;
    // Cuts parameters and evens out case, so "Audio/MPEG; charset=x" is looked up as "audio/mpeg"
    // and gives ".mp3".
    const QString type = contentType->section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    const auto &table = extensionTable();
    if (const auto it = table.constFind(type); it != table.constEnd())
        return *it;
    // These prefix guesses must follow the exact lookup, or "audio/flac" would become ".mp3". They
    // catch only unlisted subtypes; an unlisted image or application type gets no extension.
    if (type.startsWith(QLatin1String("audio/")))
        return QStringLiteral(".mp3");
    if (type.startsWith(QLatin1String("video/")))
        return QStringLiteral(".mp4");
    return std::nullopt;
}

std::optional<QString> parseContentDispositionFilename(const std::optional<QString> &value)
{
    // An empty header counts as an absent one, so the parser is only called with text.
    if (!value || value->isEmpty())
        return std::nullopt;
    return storage::ContentDisposition::filename(*value);
}

std::optional<Promotion> promotedFileName(const QString &current, const std::optional<QString> &disposition,
                                          const std::optional<QString> &contentType)
{
    std::optional<QString> sent = parseContentDispositionFilename(disposition);
    // A name that keeps nothing usable ("...", "/:?") names nothing.
    if (sent && storage::FileNaming::clean(*sent) == storage::FileNaming::fallbackName(storage::MediaType::Document))
        sent.reset();
    // Decides how far the name may change: a server name is used only in place of a generated one,
    // while a meaningful name can at most get a new extension further down.
    const bool generated = FileNames::looksLikeGeneratedFilename(current);
    if (sent && generated) {
        QString name = storage::FileNaming::cleanName(*sent);
        // A server name without a suffix borrows the current one first and falls back to the media
        // type only if there is none. With a generated current name ending in ".pdf", a sent
        // "report" becomes "report.pdf" whatever the type says.
        if (storage::FileNaming::suffixOf(name).isEmpty()) {
            const QString currentExt = storage::FileNaming::suffixOf(current);
            if (!currentExt.isEmpty())
                name += currentExt;
            else if (const auto typed = extensionFromContentType(contentType))
                name += *typed;
        }
        // An unchanged name ends the decision here; the extension correction below is not tried
        // once a usable server name has been applied.
        if (name == current)
            return std::nullopt;
        return Promotion{Promotion::Kind::FromDisposition, name};
    }

    const QString old = storage::FileNaming::extensionOf(current);
    const std::optional<QString> typed = extensionFromContentType(contentType);
    // No known type, or one that agrees with the current extension, leaves nothing to correct.
    // Past this point contentType is certain to hold a value, which the dereference below relies
    // on.
    if (!typed || *typed == old)
        return std::nullopt;
    // Audio served under a video name: "song.mp4" with "audio/mpeg" becomes "song.mp3". Only audio
    // extensions starting with ".m" qualify, so "audio/ogg" leaves a meaningful "song.mp4" alone.
    const bool audioBehindVideo = typed->startsWith(QLatin1String(".m"))
                                  && contentType->toLower().startsWith(QLatin1String("audio/"))
                                  && (old == QLatin1String(".mp4") || old == QLatin1String(".mov"));
    // Keeps a meaningful extension even when the type disagrees: "photo.png" sent as "image/jpeg"
    // stays, while "data.bin" sent as "application/pdf" becomes "data.pdf".
    if (!generated && old != QLatin1String(".bin") && !audioBehindVideo)
        return std::nullopt;
    const QString name = storage::FileNaming::cleanName(storage::FileNaming::baseNameOf(current) + *typed);
    // Compared again because cleaning may bring the rebuilt name back to the current one, and a
    // promotion always means a real change.
    if (name == current)
        return std::nullopt;
    return Promotion{Promotion::Kind::CorrectedExtension, name};
}

bool isWebPageContentType(const QString &contentType, bool includeLegacyJavascript)
{
    // Matching is by substring or prefix rather than equality, so parameters such as ";
    // charset=utf-8" need no stripping. An empty type matches nothing and gives false.
    const QString ct = contentType.toLower();
    return ct.contains(QLatin1String("text/html")) || ct.contains(QLatin1String("text/plain"))
           || ct.startsWith(QLatin1String("application/json")) || ct.contains(QLatin1String("application/xml"))
           || ct.startsWith(QLatin1String("text/xml")) || ct.contains(QLatin1String("application/wasm"))
           || ct.contains(QLatin1String("application/javascript"))
           || (includeLegacyJavascript && ct.contains(QLatin1String("application/x-javascript")));
}

bool looksLikeWebPage(const QByteArray &head)
{
    // Sixteen bytes are enough for the longest marker, the nine of "<!doctype", and lowering them
    // lets "<!DOCTYPE" match too. An empty head gives false.
    const QByteArray start = head.left(16).toLower();
    for (const char *marker : {"<!doctype", "<html", "<?xml", "<rss", "<svg", "{", "["}) {
        if (start.startsWith(marker))
            return true;
    }
    return false;
}

bool hasMediaSignature(const QByteArray &head)
{
    // Compares n bytes at an offset; a head too short to hold them is simply no match, so the MP4
    // test needs at least eight bytes.
    const auto at = [&head](qsizetype offset, const char *bytes, qsizetype n) {
        return head.size() >= offset + n && head.mid(offset, n) == QByteArray(bytes, n);
    };
    // An MP4 file opens with a four-byte box size, which varies, so its marker is looked for at
    // offset 4 and the others at the start.
    return at(4, "ftyp", 4)                // MP4 family
           || at(0, "\x1A\x45\xDF\xA3", 4) // Matroska, WebM
           || at(0, "\x47", 1)             // MPEG transport stream
           || at(0, "FLV\x01", 4)          // FLV
           || at(0, "ID3", 3)              // MP3 with a tag
           || at(0, "OggS", 4)             // Ogg
           || at(0, "RIFF", 4);            // AVI, WAV
}

} // namespace corvane::downloads::ContentTypes
