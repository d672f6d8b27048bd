/*
 * Answers the screen's questions about a stored file from two separate sources: the media facts
 * the probe has cached, and a fixed table looked up by extension. The reading methods only ask for
 * cached facts, so a path without any gets an empty map or a fallback text. probeMediaInfo() is
 * the call that asks for a measurement, and probed() is the cue to read again. take() must run
 * before any of these, because it creates the probe they use; the colour and glyph lookups are
 * static and need no probe.
 */
#include "downloadsui/downloadfilefacts.h"

#include "storage/filenaming.h"

#include <QStringList>

namespace corvane::downloadsui {

namespace FileNaming = storage::FileNaming;

DownloadFileFacts::DownloadFileFacts(QObject *parent)
    : QObject(parent)
{
}

DownloadFileFacts::~DownloadFileFacts() = default;

void DownloadFileFacts::take(const platform::FfmpegRunner &ffmpeg, storage::MediaFactsCache &cache)
{
    m_probe = std::make_unique<MediaInfoProbe>(ffmpeg, cache);
    // Signal is chained to signal, so listeners connect to this object and need not know the
    // probe, which a further take() would replace.
    connect(m_probe.get(), &MediaInfoProbe::probed, this, &DownloadFileFacts::probed);
}

QVariantMap DownloadFileFacts::mediaFacts(const QString &path) const
{
    QVariantMap out;
    if (const std::optional<MediaFacts> facts = m_probe->cached(path))
        for (auto it = facts->cbegin(); it != facts->cend(); ++it)
            out.insert(it.key(), it.value());
    return out;
}

QString DownloadFileFacts::factsLine(const QString &path, bool dialog) const
{
    const std::optional<MediaFacts> facts = m_probe->cached(path);
    // Without facts the dialog still shows the extension in capitals, while the row shows nothing.
    if (!facts)
        return dialog ? FileNaming::extensionOf(path).toUpper() : QString();
    // The order of the keys is the order on screen; the dialog has the bitrate in addition.
    const QStringList keys = dialog ? QStringList{QStringLiteral("format"), QStringLiteral("quality"), QStringLiteral("resolution"),
                                                  QStringLiteral("duration"), QStringLiteral("bitrate"), QStringLiteral("size")}
                                    : QStringList{QStringLiteral("format"), QStringLiteral("quality"), QStringLiteral("resolution"),
                                                  QStringLiteral("duration"), QStringLiteral("size")};
    QStringList parts;
    // A fact that is missing or empty is left out before joining, so no separator stands alone:
    // "MP4" and "3 MB" alone give "MP4 · 3 MB".
    for (const QString &k : keys)
        if (const QString v = facts->value(k); !v.isEmpty())
            parts.append(v);
    if (parts.isEmpty())
        return dialog ? FileNaming::extensionOf(path).toUpper() : QString();
    return parts.join(dialog ? QStringLiteral("  \u00B7  ") : QStringLiteral(" \u00B7 "));
}

void DownloadFileFacts::probeMediaInfo(const QString &path)
{
    m_probe->triggerIfNeeded(path);
}

namespace {

// How a file's type shows in the list: its colour and its glyph, by extension group.
struct FileTypeLook {
    const char *extensions;
    const char *color;
    const char *icon;
};

const FileTypeLook &fileTypeLook(const QString &extension)
{
    // Extensions are lower case, with their dot, and parted by one space. The colours are hex
    // values except "accent", which goes out as that word, so users of fileTypeColor() must handle
    // both. The table is static because a reference into it is returned.
    static const FileTypeLook looks[] = {
        {".jpg .jpeg .png .gif .webp .bmp", "#7C3AED", "photo"},
        {".mp4 .mov .webm .avi .mkv .flv .3gp .m4v", "accent", "movie"},
        {".mp3 .m4a .wav .aac .ogg .flac .opus .weba", "#0891B2", "music_note"},
        {".pdf", "#DC2626", "picture_as_pdf"},
        {".doc .docx", "#1D4ED8", "article"},
        {".xls .xlsx", "#16A34A", "grid_on"},
        {".ppt .pptx", "#EA580C", "present_to_all"},
        {".txt", "#6B7280", "text_snippet"},
        {".zip .rar .7z", "#D97706", "folder_zip"},
        {".apk", "#3DDC84", "android"},
    };
    static const FileTypeLook other{"", "#6B7280", "insert_drive_file"};
    const QString ext = extension.toLower();
    // The list is split and whole entries are compared, so ".doc" does not match inside ".docx".
    // An empty or unlisted extension falls through to the plain file look.
    for (const FileTypeLook &look : looks) {
        if (QString::fromLatin1(look.extensions).split(u' ').contains(ext))
            return look;
    }
    return other;
}

} // namespace

QString DownloadFileFacts::fileTypeColor(const QString &extension)
{
    return QString::fromLatin1(fileTypeLook(extension).color);
}

QString DownloadFileFacts::fileTypeIcon(const QString &extension)
{
    return QString::fromLatin1(fileTypeLook(extension).icon);
}

} // namespace corvane::downloadsui
