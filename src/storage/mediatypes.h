#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace corvane::storage {

// The four kinds of saved file; each has its own product folder.
enum class MediaType { Image,
                       Video,
                       Audio,
                       Document };

// The folder name of a type under the product's base folder ("Images", "Videos", "Audio", "Documents").
QString folderName(MediaType type);

// "image(s)", "video(s)", "audio", "document(s)" in any case; "all", empty or anything else give
// std::nullopt (no filter). The screens pass these words ("videos" from the home page).
std::optional<MediaType> mediaTypeFromName(QStringView name);

// Extensions are given without the dot; case does not matter.
bool isImageExtension(QStringView extension);
bool isVideoExtension(QStringView extension);
bool isAudioExtension(QStringView extension);
bool isDocumentExtension(QStringView extension);
// True for any extension of the four sets above.
bool isKnownExtension(QStringView extension);

// The type a saved file gets from its extension: an image, video or audio extension gives that
// type; anything else (a document extension, an unknown one, none) is a document, or audio when
// the caller says the download was audio and the extension is not a known document one.
MediaType mediaTypeForExtension(QStringView extension, bool isAudio = false);

// Whether a path's extension belongs to the type (a document is anything that is not media).
bool pathMatchesType(QStringView path, MediaType type);

} // namespace corvane::storage
