#pragma once

#include "storage/filetypesniffer.h"
#include "storage/mediatypes.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace corvane::storage {

// The rules that turn a name from outside (a server, a page, the user) into one safe file-name
// component for the product's folders. Pure functions, so the Windows rules are tested here too.
namespace FileNaming {

// Longest base name kept (the extension comes on top).
inline constexpr qsizetype kMaxBaseLength = 80;
// What an empty or unusable name becomes.
inline constexpr QStringView kFallbackName = u"download.bin";

struct SplitName {
    QString base;
    QString extension; // lower-case, no dot; empty when the name has none
    QString fileName() const { return extension.isEmpty() ? base : base + u'.' + extension; }
    bool operator==(const SplitName &) const = default;
};

// Splits at the last dot. Only a short run of letters and digits after it counts as an
// extension, so "Report v2.final draft" keeps its whole text as the base.
SplitName split(QStringView name);

// Cleans a wanted name: removes < > : " / \ | ? * and control characters, trims white space and
// leading or trailing dots, cuts the base to 80 characters, lower-cases the extension, and
// turns a Windows device name (CON, NUL, COM1...) into a harmless one. Nothing usable left gives
// "download.bin". The result never contains a separator and is never "." or "..".
SplitName clean(QStringView wanted);

// Where a saved file goes and under which name.
struct SavePlan {
    SplitName name;
    MediaType type = MediaType::Document;
    bool operator==(const SavePlan &) const = default;
};

// The name and type of a file being saved: the cleaned wanted name; with no extension, the
// source file's extension when it is a known one, else the sniffed one; the type from the
// extension (unknown counts as audio when isAudio, else a document); a document whose bytes are
// an image, a video or audio gets the sniffed extension appended and that type.
SavePlan planSave(QStringView wantedName, QStringView sourcePath, const std::optional<SniffedType> &sniffed,
                  bool isAudio);

// The name to try when the planned one is taken: attempt 0 is base_<ms>.ext, later attempts
// base_<ms>_<attempt>.ext (two saves in the same millisecond).
QString clashName(const SplitName &name, qint64 epochMs, int attempt);

} // namespace FileNaming

} // namespace corvane::storage
