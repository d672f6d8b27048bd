/*
 * Sorts files into four kinds by extension, using fixed lists searched without regard to case.
 * mediaTypeForExtension() asks the lists in a set order and falls back to Document;
 * pathMatchesType() puts a path's extension through that same choice, so the two agree.
 */
#include "storage/mediatypes.h"

#include "storage/filenaming.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace corvane::storage {

namespace {

using namespace Qt::StringLiterals;

// N is deduced, so lists of different lengths share this search. Whole strings must match: "JPG"
// finds "jpg", "jp" finds nothing, and neither does an empty extension.
template <std::size_t N>
bool contains(const std::array<QLatin1StringView, N> &set, QStringView extension)
{
    return std::any_of(set.begin(), set.end(), [extension](QLatin1StringView e) {
        return extension.compare(e, Qt::CaseInsensitive) == 0;
    });
}

constexpr std::array kImage{"jpg"_L1, "jpeg"_L1, "png"_L1, "gif"_L1, "webp"_L1, "bmp"_L1, "svg"_L1,
                            "heic"_L1, "heif"_L1, "avif"_L1, "tif"_L1, "tiff"_L1, "ico"_L1};
// The first eight are the ones the thumbnail service makes frames of.
constexpr std::array kVideo{"mp4"_L1, "mov"_L1, "m4v"_L1, "mkv"_L1, "webm"_L1, "avi"_L1, "3gp"_L1,
                            "flv"_L1, "ts"_L1, "m2ts"_L1, "mts"_L1, "wmv"_L1, "mpg"_L1, "mpeg"_L1,
                            "ogv"_L1};
// No extension stands in two lists: "ogg" is audio, "ogv" video. A shared one would go to the list
// mediaTypeForExtension() asks first.
constexpr std::array kAudio{"mp3"_L1, "m4a"_L1, "aac"_L1, "ogg"_L1, "opus"_L1, "flac"_L1, "wav"_L1,
                            "wma"_L1, "amr"_L1, "weba"_L1};
// Being listed here changes the type only when the caller passes isAudio; otherwise an unlisted
// extension becomes a document as well.
constexpr std::array kDocument{"pdf"_L1, "doc"_L1, "docx"_L1, "xls"_L1, "xlsx"_L1, "ppt"_L1,
                               "pptx"_L1, "odt"_L1, "ods"_L1, "odp"_L1, "rtf"_L1, "txt"_L1,
                               "csv"_L1, "md"_L1, "json"_L1, "xml"_L1, "html"_L1, "htm"_L1,
                               "epub"_L1, "zip"_L1, "rar"_L1, "7z"_L1, "tar"_L1, "gz"_L1,
                               "apk"_L1, "exe"_L1, "msi"_L1, "dmg"_L1, "deb"_L1, "iso"_L1,
                               "srt"_L1, "vtt"_L1, "torrent"_L1};

} // namespace

QString folderName(MediaType type)
{
    switch (type) {
    case MediaType::Image: return QStringLiteral("Images");
    case MediaType::Video: return QStringLiteral("Videos");
    case MediaType::Audio: return QStringLiteral("Audio");
    case MediaType::Document: break;
    }
    // Document leaves the switch by its break and is answered here, so each path returns a name.
    return QStringLiteral("Documents");
}

std::optional<MediaType> mediaTypeFromName(QStringView name)
{
    // " Videos " becomes "videos" and gives Video; the match is on the whole word, so "audios"
    // gives no type.
    const QString n = name.trimmed().toString().toLower();
    if (n == "image"_L1 || n == "images"_L1)
        return MediaType::Image;
    if (n == "video"_L1 || n == "videos"_L1)
        return MediaType::Video;
    if (n == "audio"_L1)
        return MediaType::Audio;
    if (n == "document"_L1 || n == "documents"_L1)
        return MediaType::Document;
    return std::nullopt;
}

bool isImageExtension(QStringView extension) { return contains(kImage, extension); }
bool isVideoExtension(QStringView extension) { return contains(kVideo, extension); }
bool isAudioExtension(QStringView extension) { return contains(kAudio, extension); }
bool isDocumentExtension(QStringView extension) { return contains(kDocument, extension); }

bool isKnownExtension(QStringView extension)
{
    return isImageExtension(extension) || isVideoExtension(extension) || isAudioExtension(extension)
           || isDocumentExtension(extension);
}

MediaType mediaTypeForExtension(QStringView extension, bool isAudio)
{
    if (isImageExtension(extension))
        return MediaType::Image;
    if (isVideoExtension(extension))
        return MediaType::Video;
    if (isAudioExtension(extension))
        return MediaType::Audio;
    // With isAudio set, an unknown or empty extension gives Audio and "pdf" stays Document; "mp4"
    // has already returned Video above.
    if (isAudio && !isDocumentExtension(extension))
        return MediaType::Audio;
    return MediaType::Document;
}

bool pathMatchesType(QStringView path, MediaType type)
{
    // isAudio stays false here, so a path with an unknown extension matches Document even if its
    // download was audio.
    return mediaTypeForExtension(FileNaming::split(path).extension) == type;
}

} // namespace corvane::storage
