/*
 * Tells a file's format from its leading bytes, whatever its name says. sniff() tries fixed
 * signatures in turn and the first match wins; for ISO media, Ogg and Matroska a helper reads
 * further in to tell the formats of one container apart. sniffFile() only feeds it the head of a
 * file. isPageOrPlaylist() is a separate text check that sniff() does not call. Nothing is kept
 * between calls.
 */
#include "storage/filetypesniffer.h"

#include <QFile>

#include <cstring>

namespace corvane::storage {

namespace {

bool startsWith(QByteArrayView head, QByteArrayView magic, qsizetype at = 0)
{
    // The size is compared first because sliced() must stay inside the view; a head that ends
    // before the magic does is simply no match.
    return head.size() >= at + magic.size() && head.sliced(at, magic.size()) == magic;
}

// char may be signed, and 0xFF would then read as -1 and never equal 0xFF; the cast gives the
// tests below 0 to 255.
quint8 byteAt(QByteArrayView head, qsizetype i) { return static_cast<quint8>(head.at(i)); }

SniffedType make(MediaType type, const char *extension)
{
    return SniffedType{type, QString::fromLatin1(extension)};
}

std::optional<SniffedType> sniffIsoMedia(QByteArrayView head)
{
    // Box size, "ftyp", then the major brand.
    if (!startsWith(head, "ftyp", 4) || head.size() < 12)
        return std::nullopt;
    const QByteArrayView brand = head.sliced(8, 4);
    if (brand == "M4A " || brand == "M4B " || brand == "M4P ")
        return make(MediaType::Audio, "m4a");
    if (brand == "M4V " || brand == "M4VH" || brand == "M4VP")
        return make(MediaType::Video, "m4v");
    if (brand == "qt  ")
        return make(MediaType::Video, "mov");
    if (brand.startsWith("3gp") || brand.startsWith("3g2"))
        return make(MediaType::Video, "3gp");
    if (brand == "avif" || brand == "avis")
        return make(MediaType::Image, "avif");
    if (brand == "heic" || brand == "heix" || brand == "mif1" || brand == "msf1")
        return make(MediaType::Image, "heic");
    // Any other brand is taken for MP4, so a brand that needs its own type must be tested above.
    return make(MediaType::Video, "mp4");
}

std::optional<SniffedType> sniffOgg(QByteArrayView head)
{
    // The first page's packet starts after the 27-byte header and its segment table.
    if (head.size() < 28)
        return make(MediaType::Audio, "ogg");
    // Byte 26 counts the segments, with one table byte each: a count of 1 puts the packet at 27 +
    // 1 = 28.
    const qsizetype packet = 27 + byteAt(head, 26);
    if (startsWith(head, "OpusHead", packet))
        return make(MediaType::Audio, "opus");
    if (startsWith(head, "\x80theora", packet))
        return make(MediaType::Video, "ogv");
    return make(MediaType::Audio, "ogg");
}

std::optional<SniffedType> sniffMatroska(QByteArrayView head)
{
    // The DocType element (0x42 0x82) sits in the EBML header at the start; its value follows closely.
    const QByteArrayView header = head.first(std::min<qsizetype>(head.size(), 64));
    const qsizetype doctype = header.indexOf("\x42\x82");
    // Eight bytes hold the two ID bytes, a one-byte size and "webm", 7 in all. When no ID turns up
    // in the first 64 bytes, the answer is mkv.
    if (doctype >= 0 && header.sliced(doctype).first(std::min<qsizetype>(header.size() - doctype, 8)).indexOf("webm") >= 0)
        return make(MediaType::Video, "webm");
    return make(MediaType::Video, "mkv");
}

} // namespace

std::optional<SniffedType> FileTypeSniffer::sniff(QByteArrayView head)
{
    // Also lets the frame tests below read bytes 0 to 2 without another size check.
    if (head.size() < 4)
        return std::nullopt;
    if (startsWith(head, "\xFF\xD8\xFF"))
        return make(MediaType::Image, "jpg");
    if (startsWith(head, "\x89PNG\r\n\x1A\n"))
        return make(MediaType::Image, "png");
    if (startsWith(head, "GIF87a") || startsWith(head, "GIF89a"))
        return make(MediaType::Image, "gif");
    if (startsWith(head, "RIFF") && head.size() >= 12) {
        const QByteArrayView form = head.sliced(8, 4);
        if (form == "WEBP")
            return make(MediaType::Image, "webp");
        if (form == "WAVE")
            return make(MediaType::Audio, "wav");
        if (form == "AVI ")
            return make(MediaType::Video, "avi");
    }
    // "BM" alone is too weak: the header's reserved words are zero and the pixel offset is small.
    if (startsWith(head, "BM") && head.size() >= 14 && head.sliced(6, 4) == QByteArrayView("\0\0\0\0", 4)
        && byteAt(head, 12) == 0 && byteAt(head, 13) == 0)
        return make(MediaType::Image, "bmp");
    if (auto iso = sniffIsoMedia(head))
        return iso;
    if (startsWith(head, "\x1A\x45\xDF\xA3"))
        return sniffMatroska(head);
    if (startsWith(head, "FLV\x01"))
        return make(MediaType::Video, "flv");
    // Transport stream packets are 188 bytes long and start with 0x47, so the next packet's byte
    // is checked too: a single "G" proves little.
    if (head.size() > 188 && byteAt(head, 0) == 0x47 && byteAt(head, 188) == 0x47)
        return make(MediaType::Video, "ts");
    if (startsWith(head, "OggS"))
        return sniffOgg(head);
    if (startsWith(head, "fLaC"))
        return make(MediaType::Audio, "flac");
    if (startsWith(head, "#!AMR"))
        return make(MediaType::Audio, "amr");
    if (startsWith(head, "ID3"))
        return make(MediaType::Audio, "mp3");
    if (byteAt(head, 0) == 0xFF) {
        const quint8 b = byteAt(head, 1);
        // ADTS (AAC) has layer bits 00; MPEG audio frames use the other layers.
        if ((b & 0xF6) == 0xF0)
            return make(MediaType::Audio, "aac");
        // 0xFB gives 0xE0 and 0x02 here, so it is MP3, while 0xF1 & 0xF6 is 0xF0 and was taken for
        // AAC above. Four set high bits in the third byte are a bitrate index no valid frame has.
        if ((b & 0xE0) == 0xE0 && (b & 0x06) != 0 && (byteAt(head, 2) & 0xF0) != 0xF0)
            return make(MediaType::Audio, "mp3");
    }
    if (startsWith(head, "%PDF-"))
        return make(MediaType::Document, "pdf");
    if (startsWith(head, "PK\x03\x04"))
        return make(MediaType::Document, "zip");
    return std::nullopt;
}

std::optional<SniffedType> FileTypeSniffer::sniffFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // An empty file needs no case of its own: sniff() turns down less than 4 bytes.
    return sniff(file.read(kHeadSize));
}


bool FileTypeSniffer::isPageOrPlaylist(QByteArrayView head)
{
    if (head.startsWith("\xEF\xBB\xBF"))
        head = head.sliced(3);
    qsizetype i = 0;
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n'))
        ++i;
    // Sixteen bytes cover the longest marker, "<!doctype html" (14), and lowering the case lets
    // "<HTML>" match. Empty or all-blank input leaves start empty, which gives false.
    const QByteArray start = head.sliced(i, qMin<qsizetype>(16, head.size() - i)).toByteArray().toLower();
    for (const char *marker : {"<!doctype html", "<!--", "#extm3u"}) {
        if (start.startsWith(marker))
            return true;
    }
    // The tags a web browser's sniffing reads as a page, each followed by a space or its end: a
    // server that names a page a video may open it with any of them (a comment, a script).
    for (const char *tag : {"<html", "<head", "<body", "<script", "<iframe", "<h1", "<div", "<font", "<table", "<a",
                            "<style", "<title", "<b", "<br", "<p"}) {
        const qsizetype size = qsizetype(std::strlen(tag));
        // The byte after the tag keeps "<b" from matching "<bdi>"; a head that ends right after
        // the tag does not count.
        if (start.startsWith(tag) && start.size() > size && (start.at(size) == ' ' || start.at(size) == '>'))
            return true;
    }
    return false;
}

} // namespace corvane::storage
