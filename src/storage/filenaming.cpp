/*
 * Turns titles, links and paths into file names that keep to the length limit, and judges whether
 * a file can run code. A wanted name takes one path: white space is collapsed and forbidden
 * characters dropped, the ends trimmed, the extension split off, then finished() guards device
 * names and cuts the base to the byte budget. Numbered, stamped and temporary names do no cleaning
 * of their own; they reserve room for what they add and go through the same cut. No changing state
 * is kept between calls, and only canRunCode() touches the disk.
 */
#include "storage/filenaming.h"

#include <QFile>
#include <QFileInfo>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>

namespace corvane::storage::FileNaming {

namespace {

using namespace Qt::StringLiterals;

bool isTrimmedAtEnds(QChar c) { return c.isSpace() || c == u'.'; }
// A dash counts only at the start, so "-a-" becomes "a-".
bool isTrimmedAtStart(QChar c) { return isTrimmedAtEnds(c) || c == u'-'; }

// Every run of white space (tabs and line ends too) as one space, the forbidden characters
// dropped.
QString collapsed(QStringView s)
{
    QString out;
    out.reserve(s.size());
    bool space = false;
    for (QChar c : s) {
        // White space is tested before the forbidden set because tabs and line ends belong to
        // both: in the other order two words parted by a tab would be joined.
        if (c.isSpace()) {
            space = true;
            continue;
        }
        if (isForbidden(c))
            continue;
        // Written only once a kept character follows, so trailing white space vanishes and "a : b"
        // gives "a b" with a single space. A leading run still leaves one space, which the callers
        // trim.
        if (space)
            out.append(u' ');
        space = false;
        out.append(c);
    }
    return out;
}

// Without leading dots, dashes and spaces, or trailing dots and spaces.
QString trimmed(QStringView s)
{
    qsizetype from = 0;
    while (from < s.size() && isTrimmedAtStart(s.at(from)))
        ++from;
    qsizetype to = s.size();
    // The test to > from ends this loop when the first one has consumed everything: "..." gives an
    // empty string.
    while (to > from && isTrimmedAtEnds(s.at(to - 1)))
        --to;
    return s.mid(from, to - from).toString();
}

// Declared early because clean() and named() call it before its definition. The unnamed namespace
// further down is the same one, so both places mean one function.
SplitName finished(SplitName parts, MediaType kind, qsizetype reserveBytes);

// The base alone, for a name whose extension is already settled; fallbackName() pairs it with an
// extension.
QString fallbackBase(MediaType kind)
{
    switch (kind) {
    case MediaType::Video: return u"video"_s;
    case MediaType::Audio: return u"audio"_s;
    case MediaType::Image: return u"image"_s;
    case MediaType::Document: break;
    }
    return u"download"_s;
}

bool isExtensionText(QStringView ext)
{
    // ASCII only, so an extension takes as many bytes as it has characters. Empty text fails,
    // which leaves a name such as "notes." whole.
    return !ext.isEmpty() && ext.size() <= kMaxExtensionLength
           && std::all_of(ext.begin(), ext.end(), [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 0x80; });
}

// Cuts at the last character boundary where fits(prefix length) still holds.
template <typename Fits>
QString cutWhere(QStringView text, Fits fits)
{
    if (fits(text))
        return text.toString();
    // The walk stops at the first prefix that does not fit, so fits must not turn true again for a
    // longer one. With 2 bytes allowed, "aé" keeps "a", as its prefixes take 1 and 3 bytes. When
    // even the first character is too large the result is empty.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype kept = 0;
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        if (!fits(text.left(next)))
            break;
        kept = next;
    }
    return text.left(kept).toString();
}

// The one list of names that can run code when opened.
constexpr std::array kRunnable{
    // Windows programs, installers, scripts and shortcuts
    ".exe"_L1,
    ".com"_L1,
    ".scr"_L1,
    ".pif"_L1,
    ".msi"_L1,
    ".msix"_L1,
    ".msp"_L1,
    ".bat"_L1,
    ".cmd"_L1,
    ".ps1"_L1,
    ".psm1"_L1,
    ".vbs"_L1,
    ".vbe"_L1,
    ".js"_L1,
    ".jse"_L1,
    ".wsf"_L1,
    ".wsh"_L1,
    ".hta"_L1,
    ".cpl"_L1,
    ".msc"_L1,
    ".lnk"_L1,
    ".url"_L1,
    ".reg"_L1,
    ".dll"_L1,
    // Unix programs and scripts
    ".sh"_L1,
    ".bash"_L1,
    ".zsh"_L1,
    ".csh"_L1,
    ".ksh"_L1,
    ".fish"_L1,
    ".run"_L1,
    ".bin"_L1,
    ".elf"_L1,
    ".out"_L1,
    ".so"_L1,
    ".appimage"_L1,
    ".desktop"_L1,
    ".deb"_L1,
    ".rpm"_L1,
    // interpreters any system may have
    ".jar"_L1,
    ".py"_L1,
    ".pyw"_L1,
    ".pl"_L1,
    ".rb"_L1,
    ".php"_L1,
    // other systems' packages and scripts
    ".apk"_L1,
    ".dmg"_L1,
    ".pkg"_L1,
    ".app"_L1,
    ".command"_L1,
    ".action"_L1,
    ".workflow"_L1,
    ".scpt"_L1,
    ".applescript"_L1,
    // documents a browser runs scripts in
    ".html"_L1,
    ".htm"_L1,
    ".xhtml"_L1,
    ".svg"_L1,
};

} // namespace

QString fileNameOf(QStringView path)
{
    // lastIndexOf() gives -1 when there is no separator, so mid(0) returns the whole text. A path
    // that ends in a separator gives an empty name.
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(slash + 1).toString();
}

SplitName split(QStringView name)
{
    const QString component = fileNameOf(name);
    const qsizetype dot = component.lastIndexOf(u'.');
    // Only the last dot is tried: "a.tar.gz" gives "a.tar" and "gz". When what follows it is
    // rejected, the whole component becomes the base.
    if (dot > 0 && isExtensionText(QStringView(component).mid(dot + 1)))
        return SplitName{component.left(dot), component.mid(dot + 1)};
    return SplitName{component, QString()};
}

QString extensionOf(QStringView nameOrPath)
{
    const QString ext = split(nameOrPath).extension;
    return ext.isEmpty() ? QString() : u'.' + ext.toLower();
}

QString suffixOf(QStringView name)
{
    const QString ext = split(name).extension;
    return ext.isEmpty() ? QString() : u'.' + ext;
}

QString baseNameOf(QStringView name)
{
    return split(name).base;
}

bool isForbidden(QChar c)
{
    // Judges one UTF-16 unit at a time. The halves of a surrogate pair lie outside all the values
    // below, so removing or replacing forbidden units cannot break a pair.
    const char16_t u = c.unicode();
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
        return true;
    switch (u) {
    case u'<':
    case u'>':
    case u':':
    case u'"':
    case u'/':
    case u'\\':
    case u'|':
    case u'?':
    case u'*':
    case 0x061C:
    case 0x200B:
    case 0x200E:
    case 0x200F:
    case 0x2060:
    case 0xFEFF:
        return true;
    default:
        return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
    }
}

bool hasForbidden(QStringView name)
{
    return std::any_of(name.begin(), name.end(), isForbidden);
}

QString removeForbidden(QStringView name)
{
    // Unlike collapsed(), this drops tabs and line ends without leaving a space, and trims
    // nothing.
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        if (!isForbidden(c))
            out.append(c);
    }
    return out;
}

QString replaceForbidden(QStringView name, QChar with)
{
    QString out = name.toString();
    // One unit for one unit, so the length stays the same. The replacement is not tested, so it
    // must be an allowed character itself.
    for (QChar &c : out) {
        if (isForbidden(c))
            c = with;
    }
    return out;
}

qsizetype utf8Size(QStringView text)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < 0x80)
            bytes += 1;
        else if (u < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            // A pair is one code point of 4 bytes, so its second half is skipped. A lone half
            // falls through to the last branch and counts 3.
            bytes += 4;
            ++i;
        } else
            bytes += 3;
    }
    return bytes;
}

QString cutToBytes(QStringView text, qsizetype maxBytes)
{
    return cutWhere(text, [maxBytes](QStringView prefix) { return utf8Size(prefix) <= maxBytes; });
}

QString cutToLength(QStringView text, qsizetype maxUnits)
{
    return cutWhere(text, [maxUnits](QStringView prefix) { return prefix.size() <= maxUnits; });
}

QString fitBase(const SplitName &name, qsizetype reserveBytes)
{
    // The 1 is the dot. With "mp4" and nothing reserved the tail is 4, so the base may take 251
    // bytes. The max() below stops a large reserve from making the budget negative; the base is
    // then empty.
    const qsizetype tail = name.extension.isEmpty() ? 0 : 1 + utf8Size(name.extension);
    return cutToBytes(name.base, std::max<qsizetype>(0, kMaxComponentBytes - reserveBytes - tail));
}

QString fitName(const SplitName &name, qsizetype reserveBytes)
{
    return SplitName{fitBase(name, reserveBytes), name.extension}.fileName();
}

bool isWindowsDeviceName(QStringView base)
{
    static const std::array names{"CON"_L1, "PRN"_L1, "AUX"_L1, "NUL"_L1};
    // Compares the whole text, so the caller must first cut off whatever follows the first dot, as
    // finished() does.
    if (std::any_of(names.begin(), names.end(), [&](QLatin1StringView n) { return base.compare(n, Qt::CaseInsensitive) == 0; }))
        return true;
    // The size test comes first so that at(3) exists. "COM10" and "COM0" both fail.
    return base.size() == 4
           && (base.startsWith("COM"_L1, Qt::CaseInsensitive) || base.startsWith("LPT"_L1, Qt::CaseInsensitive))
           && ((base.at(3) >= u'1' && base.at(3) <= u'9') || base.at(3) == u'\u00B9' || base.at(3) == u'\u00B2'
               || base.at(3) == u'\u00B3');
}

SplitName fallbackName(MediaType kind)
{
    switch (kind) {
    case MediaType::Video: return SplitName{fallbackBase(kind), u"mp4"_s};
    case MediaType::Audio: return SplitName{fallbackBase(kind), u"m4a"_s};
    case MediaType::Image: return SplitName{fallbackBase(kind), QString()};
    case MediaType::Document: break;
    }
    return split(kFallbackName);
}

SplitName clean(QStringView wanted, MediaType kind, qsizetype reserveBytes)
{
    // Trailing dots and spaces first, so that "song.mp3 " keeps its extension.
    QString text = collapsed(wanted);
    while (!text.isEmpty() && isTrimmedAtEnds(text.back()))
        text.chop(1);
    // The count is needed afterwards: the character just before the rest tells ".mp3", an
    // extension alone, from "-mp3", whose rest is an ordinary base.
    qsizetype lead = 0;
    while (lead < text.size() && isTrimmedAtStart(text.at(lead)))
        ++lead;
    const QString rest = text.mid(lead);
    // Nothing but an extension (".mp3", what "/:?.mp3" leaves): the name its kind gives, with it.
    if (lead > 0 && text.at(lead - 1) == u'.' && isExtensionText(rest) && isKnownExtension(rest.toLower()))
        return SplitName{fallbackBase(mediaTypeForExtension(rest.toLower())), rest.toLower()};
    // Separators were already dropped, so split() sees one component: "a/b.mp3" becomes "ab.mp3".
    // ".bashrc" arrives here as the base "bashrc", and an empty rest gets its fallback name in
    // finished().
    return finished(split(rest), kind, reserveBytes);
}

SplitName named(QStringView title, QStringView extension, MediaType kind, qsizetype reserveBytes)
{
    // One leading dot is taken off. Text that is still no plain extension, such as "tar.gz", is
    // left out of the name altogether.
    const QString ext = extension.startsWith(u'.') ? extension.mid(1).toString() : extension.toString();
    return finished(SplitName{collapsed(title), isExtensionText(ext) ? ext : QString()}, kind, reserveBytes);
}

namespace {

SplitName finished(SplitName parts, MediaType kind, qsizetype reserveBytes)
{
    parts.extension = parts.extension.toLower();
    // Splitting can leave an untidy end: "song .mp3" has the base "song ". The base is trimmed
    // again after the cut, which may itself end on a space or dot, and the underscore goes in
    // before the cut so that its byte is counted.
    parts.base = trimmed(parts.base);
    // Windows takes "CON.tar" for the device too: what comes before the first dot counts.
    if (const QString stem = parts.base.section(u'.', 0, 0); isWindowsDeviceName(stem.trimmed()))
        parts.base.insert(stem.size(), u'_');
    // The extension is at most 16 ASCII characters, so the base always keeps some of itself.
    parts.base = trimmed(fitBase(parts, reserveBytes));
    // A title with nothing usable can still come with an extension. A known extension then chooses
    // the word, whatever kind the caller gave; an unknown one leaves the choice to kind.
    if (parts.base.isEmpty())
        return parts.extension.isEmpty()
                   ? fallbackName(kind)
                   : SplitName{fallbackBase(isKnownExtension(parts.extension) ? mediaTypeForExtension(parts.extension) : kind),
                               parts.extension};
    return parts;
}

} // namespace

QString cleanName(QStringView wanted, MediaType kind, qsizetype reserveBytes)
{
    return clean(wanted, kind, reserveBytes).fileName();
}

QString numberedName(const SplitName &name, int n)
{
    // The mark's bytes are reserved before it is added: for " (2)" and "mp4" the base gets 255 - 4
    // - 4 = 247 bytes.
    const QString mark = u" ("_s + QString::number(n) + u')';
    return SplitName{fitBase(name, utf8Size(mark)) + mark, name.extension}.fileName();
}

SavePlan planSave(QStringView wantedName, QStringView sourcePath, const std::optional<SniffedType> &sniffed,
                  bool isAudio)
{
    SavePlan plan{clean(wantedName), MediaType::Document};
    if (plan.name.extension.isEmpty()) {
        const QString sourceExtension = split(sourcePath).extension.toLower();
        // A temporary file's own ending (".part", ".tmp") says nothing about its content.
        if (isKnownExtension(sourceExtension))
            plan.name.extension = sourceExtension;
        else if (sniffed)
            plan.name.extension = sniffed->extension;
    }
    plan.type = mediaTypeForExtension(plan.name.extension, isAudio);
    // Sniffed media bytes outrank an ending that only means a document: "photo.xyz" with a sniffed
    // "png" image becomes "photo.xyz.png", the old ending moving into the base.
    if (plan.type == MediaType::Document && sniffed && sniffed->type != MediaType::Document) {
        plan.name.base = plan.name.fileName();
        plan.name.extension = sniffed->extension;
        plan.type = sniffed->type;
    }
    // clean() measured the base against the extension it had then. One added since may push the
    // name past the limit, so the base is cut again.
    plan.name.base = fitBase(plan.name, 0);
    return plan;
}

QString clashName(const SplitName &name, qint64 epochMs, int attempt)
{
    // A 13-digit time makes a 14-byte stamp, which with "mp4" leaves the base 255 - 14 - 4 = 237
    // bytes.
    QString stamp = u'_' + QString::number(epochMs);
    if (attempt > 0)
        stamp += u'_' + QString::number(attempt);
    return SplitName{fitBase(name, utf8Size(stamp)) + stamp, name.extension}.fileName();
}

QString temporaryName(QStringView prefix, QStringView name, qsizetype reserveBytes)
{
    // The prefix is used as it stands, so a leading dot survives. If room runs short the prefix is
    // cut and the extension stays whole.
    return fitName(SplitName{prefix.toString(), split(name).extension}, reserveBytes);
}

bool nameCanRunCode(QStringView name)
{
    // extensionOf() lower-cases, so entries of kRunnable must be lower case and carry their dot.
    const QString ext = extensionOf(name);
    return !ext.isEmpty()
           && std::any_of(kRunnable.begin(), kRunnable.end(), [&](QLatin1StringView e) { return ext == e; });
}

bool canRunCode(const QString &path)
{
    if (nameCanRunCode(path))
        return true;
    const QFileInfo info(path);
    // isFile() is needed because folders usually carry the execute bit too.
    if (info.isFile() && info.isExecutable())
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Four bytes hold the longest mark, the ELF one. Its literal is split in two because a hex
    // escape swallows the hex digits after it, and "E" is one.
    const QByteArray head = file.read(4);
    // Scripts with an interpreter line, ELF programs and Windows programs, whatever their names.
    return head.startsWith("#!") || head.startsWith("\x7f"
                                                    "ELF")
           || head.startsWith("MZ");
}

} // namespace corvane::storage::FileNaming
