#pragma once

#include "storage/mediatypes.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace corvane::storage {

// What a file's first bytes say it is: the type and the usual extension (no dot) of the format.
struct SniffedType {
    MediaType type = MediaType::Document;
    QString extension;
    bool operator==(const SniffedType &) const = default;
};

// Recognises the formats downloads usually bring: JPEG, PNG, GIF, WebP, BMP, the ISO media family
// (ftyp), Matroska/WebM, AVI, FLV, MPEG-TS, MP3 (ID3 or a frame header), AAC (ADTS), Ogg, FLAC,
// WAV, AMR, PDF and ZIP. Anything else gives std::nullopt.
class FileTypeSniffer {
public:
    // How many leading bytes sniffing looks at; fewer are fine.
    static constexpr qsizetype kHeadSize = 4096;

    static std::optional<SniffedType> sniff(QByteArrayView head);
    // Reads the head of the file; a missing or unreadable file gives std::nullopt.
    static std::optional<SniffedType> sniffFile(const QString &path);

    // The first bytes are those of a web page ("<!doctype html", a comment, "<html", "<script", the
    // other tags a browser's sniffing reads as a page) or of an HLS playlist ("#EXTM3U"), after any
    // byte-order mark and white space: text, never a media file.
    static bool isPageOrPlaylist(QByteArrayView head);
};

} // namespace corvane::storage
