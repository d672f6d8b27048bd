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
// What an empty or unusable name of a document becomes (other kinds: fallbackName()).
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
// ("invoice\u202Efdp.exe" shows as "invoiceexe.pdf"), and the zero-width space, word joiner and
// byte-order mark (U+200B, U+2060, U+FEFF), which make two names that look the same.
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

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 (and COM or LPT with a superscript 1, 2 or 3), in any
// case: Windows refuses them whatever follows.
bool isWindowsDeviceName(QStringView base);

// What a name that keeps nothing usable becomes, by what the file holds: "video.mp4",
// "audio.m4a", "image" (its bytes give the extension when it is saved), "download.bin".
SplitName fallbackName(MediaType kind);

// The one file-name policy: every road that names a saved file (a server's name, a link's, a
// page's or a video's title, a caller's) goes through here. Every run of white space becomes one
// space; the forbidden characters go; leading dots, dashes and spaces go (a hidden file, a name
// read as an option), trailing dots and spaces too (Windows drops them); the extension is kept,
// lower-cased, and the base gives way so that the whole name with reserveBytes more takes at most
// 255 bytes of UTF-8, cut between two characters; a Windows device name gets a "_". Nothing
// usable left gives fallbackName(kind); only a known extension left gives the word of its own
// kind with it ("<>.mp3" is "audio.mp3"). The result never holds a separator and is never "." or
// "..".
SplitName clean(QStringView wanted, MediaType kind = MediaType::Document, qsizetype reserveBytes = 0);
// A name made of a title (a page's, a video's, a song's) and an extension ("mp4" or ".mp4"): the
// whole title is the base, its dots are no extension, and the same rules as clean() apply.
SplitName named(QStringView title, QStringView extension, MediaType kind, qsizetype reserveBytes = 0);
// clean(wanted, kind, reserveBytes).fileName().
QString cleanName(QStringView wanted, MediaType kind = MediaType::Document, qsizetype reserveBytes = 0);

// The n-th other name for a name that is taken: "base (n).ext", the base giving way so that the
// name stays within 255 bytes.
QString numberedName(const SplitName &name, int n);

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
