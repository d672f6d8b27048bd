#pragma once

#include "storage/filetypesniffer.h"
#include "storage/mediatypes.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace corvane::storage {

// The one owner of file names: where a name's extension starts, which characters a name may not
// hold, how long a name component may be, and which files can run code. Every subsystem that
// names, splits, cleans or classifies a file goes through here (the download queue, page
// downloads, the storage service, the downloads screens). Pure functions, so the Windows rules
// are tested here too; only canRunCode() looks at the file itself.
namespace FileNaming {

// The longest name component the file systems take (ext4, NTFS and APFS count differently; 255
// bytes of UTF-8 fits all of them).
inline constexpr int kMaxComponentBytes = 255;
// An extension is a short run of letters and digits; anything longer after the last dot belongs
// to the base ("Report v2.final draft", "a.<200 characters>").
inline constexpr qsizetype kMaxExtensionLength = 16;
// Longest base name a saved file keeps (the extension comes on top).
inline constexpr qsizetype kMaxBaseLength = 80;
// What an empty or unusable name becomes.
inline constexpr QStringView kFallbackName = u"download.bin";

struct SplitName {
    QString base;
    QString extension; // without the dot; empty when the name has none
    QString fileName() const { return extension.isEmpty() ? base : base + u'.' + extension; }
    bool operator==(const SplitName &) const = default;
};

// The last component of a path ("/" and "\" both separate).
QString fileNameOf(QStringView path);
// Splits a name (or the last component of a path) at its last dot when what follows is 1 to 16
// ASCII letters or digits and the dot is not the name's first character (".bashrc" has no
// extension). Case is kept.
SplitName split(QStringView name);
// The extension with its dot, lower-cased (".mp4"), or "" when there is none.
QString extensionOf(QStringView nameOrPath);
// The extension with its dot as written (".MP4"), or "".
QString suffixOf(QStringView name);
// The name without suffixOf(name).
QString baseNameOf(QStringView name);

// The characters no saved name may hold: < > : " / \ | ? * (the separators and Windows' reserved
// set), and the invisible ones: controls (U+0000-001F, DEL, U+0080-009F) and the bidirectional
// controls (U+061C, U+200E, U+200F, U+202A-202E, U+2066-2069), which make a name read as another
// ("invoice\u202Efdp.exe" shows as "invoiceexe.pdf").
bool isForbidden(QChar c);
bool hasForbidden(QStringView name);
QString removeForbidden(QStringView name);
QString replaceForbidden(QStringView name, QChar with = u'_');

// Bytes of the text in UTF-8.
qsizetype utf8Size(QStringView text);
// The longest start of text that takes at most maxBytes of UTF-8, cut between two characters as
// the user sees them (never inside a surrogate pair or a combined emoji).
QString cutToBytes(QStringView text, qsizetype maxBytes);
// At most maxUnits UTF-16 units, cut the same way.
QString cutToLength(QStringView text, qsizetype maxUnits);
// The base of name, cut so that the whole name with reserveBytes more takes at most 255 bytes.
QString fitBase(const SplitName &name, qsizetype reserveBytes = 0);
// The whole name with fitBase's base.
QString fitName(const SplitName &name, qsizetype reserveBytes = 0);

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9, in any case: Windows refuses them whatever follows.
bool isWindowsDeviceName(QStringView base);

// Cleans a wanted name: drops the forbidden characters, trims white space and leading or trailing
// dots, cuts the base to 80 characters and the whole name to 255 bytes, lower-cases the
// extension, and turns a Windows device name into a harmless one. Nothing usable left gives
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
// base_<ms>_<attempt>.ext (two saves in the same millisecond). The base gives way so that the
// name stays within 255 bytes.
QString clashName(const SplitName &name, qint64 epochMs, int attempt);
// A temporary file's name: prefix, then the name's extension (so tools that go by it still can),
// with room for reserveBytes more (segment endings such as ".part5").
QString temporaryName(QStringView prefix, QStringView name, qsizetype reserveBytes = 0);

// Programs, scripts, installers, shortcuts, desktop entries and the web documents a browser runs
// scripts in: opening one with the system can run code, so the user is asked first and auto-open
// never opens it. By the name alone.
bool nameCanRunCode(QStringView name);
// nameCanRunCode, or the file is marked executable, or its first bytes are an interpreter line,
// an ELF or a Windows program whatever its name.
bool canRunCode(const QString &path);

} // namespace FileNaming

} // namespace corvane::storage
