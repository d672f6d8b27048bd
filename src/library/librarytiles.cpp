/*
 * Matches tracks with the item being played, orders and merges lists of files, and computes the
 * sizes and cover details that the track views show. Paths are compared through normAudioPath,
 * both when matching an item and when dropping repeats, so a change there alters both. A list for
 * display is first chosen by source, merged if it covers both sources, and then sorted. Nothing is
 * kept between calls but a compiled pattern, though path results depend on the current folder and
 * sorting by size or date reads the disk.
 */
#include "library/librarytiles.h"

#include "audio/audiomanager.h"
#include "audio/filetitles.h"
#include "platform/labeltext.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

namespace corvane::library::LibraryTiles {

QString normAudioPath(const QString &path)
{
    if (path.isEmpty())
        return path;
    if (QDir::isAbsolutePath(path))
        return path;
    // Only joined to the current folder: case, separators and any prefix stay as written.
    const QString current = QDir::currentPath();
    if (current.isEmpty())
        return path;
    // With the current folder /home/u, "music/a.mp3" gives "/home/u/music/a.mp3", while "./a.mp3"
    // gives "/home/u/./a.mp3", which does not equal "/home/u/a.mp3".
    return current + QLatin1Char('/') + path;
}

bool sameAudioPath(const QString &a, const QString &b)
{
    const QString na = normAudioPath(a);
    const QString nb = normAudioPath(b);
    // Without the checks for empty, an item that carries no path would match an empty file name.
    return !na.isEmpty() && !nb.isEmpty() && na == nb;
}

QString safeMediaExtra(const audio::MediaItem &item, const QString &key)
{
    return item.extras.value(key).toString();
}

bool matchesTrackMediaItem(const audio::MediaItem &item, const QString &file)
{
    QString pathExtra = safeMediaExtra(item, QStringLiteral("path"));
    // The second key is read only when the first is empty; a first path that differs is not
    // followed by a try of the second, but the item's id is still compared.
    if (pathExtra.isEmpty())
        pathExtra = safeMediaExtra(item, QStringLiteral("filePath"));
    const QString normalised = normAudioPath(file);
    return sameAudioPath(pathExtra, normalised) || sameAudioPath(item.id, normalised);
}

bool matchesTrackMediaItem(const audio::MediaItem &item, const audio::LibraryTrack &track)
{
    // A local file is known by its path, which may be written relative or absolute; other tracks
    // are compared as exact text below.
    if (track.isLocalFile())
        return matchesTrackMediaItem(item, track.ref);
    const QString ref = track.ref.trimmed();
    const QString id = track.id();
    QString urlExtra = safeMediaExtra(item, QStringLiteral("url"));
    if (urlExtra.isEmpty())
        urlExtra = safeMediaExtra(item, QStringLiteral("streamUrl"));
    return safeMediaExtra(item, QStringLiteral("trackId")) == id || item.id == id || item.id == ref || urlExtra == ref;
}

QString displayName(const QString &path) { return platform::LabelText::clean(audio::FileTitles::displayFileName(path)); }

QString fallbackTitle(const QString &path)
{
    // Only an ending at the very end goes, and only one: "a.mp3.flac" becomes "a.mp3". The pattern
    // is static so that it is compiled once.
    static const QRegularExpression extension(QStringLiteral("\\.(mp3|m4a|aac|wav|flac|ogg|opus|wma)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    QString name = displayName(path);
    name.remove(extension);
    return name;
}

QStringList applySort(const QStringList &files, SortOption option)
{
    struct Keyed {
        QString file;
        std::optional<qint64> key;
    };
    QList<Keyed> keyed;
    keyed.reserve(files.size());
    for (const QString &file : files) {
        // Size or time is read before sorting, so the comparison never touches the disk and a file
        // changing meanwhile cannot make the order inconsistent.
        Keyed entry{file, std::nullopt};
        if (option != SortOption::Name) {
            const QFileInfo info(file);
            if (info.exists())
                entry.key = option == SortOption::Size ? info.size() : info.lastModified().toMSecsSinceEpoch();
        }
        keyed.append(entry);
    }
    if (option == SortOption::Name) {
        std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
            // Lower-cased names compare by character code, not by number or language: "track10"
            // comes before "track2".
            return displayName(a.file).toLower() < displayName(b.file).toLower();
        });
    } else {
        std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
            if (!a.key || !b.key)
                return a.key.has_value() && !b.key.has_value();
            return *a.key > *b.key;
        });
    }
    QStringList sorted;
    sorted.reserve(keyed.size());
    for (const Keyed &entry : keyed)
        sorted.append(entry.file);
    return sorted;
}

QStringList mergeWithoutRepeats(const QStringList &appFiles, const QStringList &deviceFiles, bool dropEmpty)
{
    QStringList merged;
    QSet<QString> seen;
    for (const QStringList *list : {&appFiles, &deviceFiles}) {
        for (const QString &file : *list) {
            const QString key = normAudioPath(file);
            // The key decides what is a repeat, but the path is kept as written, and the app's
            // copy wins because its list comes first. With dropEmpty false, one empty path is kept
            // and further ones count as repeats.
            if ((dropEmpty && key.isEmpty()) || seen.contains(key))
                continue;
            seen.insert(key);
            merged.append(file);
        }
    }
    return merged;
}

QStringList visibleTracks(const QStringList &appFiles, const QStringList &deviceFiles, AudioSource source,
                          SortOption option)
{
    switch (source) {
    case AudioSource::Home:
        return applySort(appFiles, option);
    case AudioSource::Phone:
        return applySort(deviceFiles, option);
    case AudioSource::All:
        break;
    }
    return applySort(mergeWithoutRepeats(appFiles, deviceFiles, false), option);
}

// 800 by 600 is large by its shorter side, 1000 by 400 by its width; 700 by 500 is neither.
bool isLargeScreen(double width, double height) { return std::min(width, height) >= 600 || width >= 900; }

bool useSplitLibraryLayout(double width, double height) { return width >= 1200 && height >= 680 && width > height; }

double libraryContentMaxWidth(double width)
{
    // Tested from the widest down, so the first limit reached decides: 1200 gives 860 and 1199
    // gives 800.
    if (width >= 1500)
        return 940;
    if (width >= 1200)
        return 860;
    if (width >= 900)
        return 800;
    return 720;
}

double recentShelfHeight(double textScale, bool anyArtist)
{
    // At scale 1 with an artist this is 14.95 + 136 + 15.225 + 8 = 174.175, raised to 176; at
    // scale 1.5 it is 188.2625 and stands.
    const double height = 13 * textScale * 1.15 + 136 + (anyArtist ? 11.5 * textScale * 1.15 + 2 : 0) + 8;
    return std::max(height, 176.0);
}

double recommendationShelfHeight(double textScale)
{
    // At scale 1 this gives 169.9, raised to 188; at scale 1.5 it gives 191.85.
    const double height = 12.5 * textScale * 1.25 * 2 + 116 + 2 + 11 * textScale * 1.15 + 8;
    return std::max(height, 188.0);
}

int playlistHue(const QString &playlistId)
{
    // The first four bytes of the id's SHA-1: the same in every run and on every platform.
    const QByteArray digest = QCryptographicHash::hash(playlistId.toUtf8(), QCryptographicHash::Sha1);
    // Each byte passes through quint8 first: where char is signed, a byte of 0x80 or more would
    // otherwise widen with its upper bits set and spoil the other bytes.
    const quint32 value = (quint32(quint8(digest[0])) << 24) | (quint32(quint8(digest[1])) << 16)
                          | (quint32(quint8(digest[2])) << 8) | quint32(quint8(digest[3]));
    // The remainder is taken while unsigned, so the hue stays within 0 to 359; a value of 400
    // gives 40.
    return int(value % 360);
}

QString playlistInitial(const QString &name)
{
    const QString trimmed = name.trimmed();
    // A character stored as a surrogate pair would be cut in half by left(1), so such a name gets
    // no initial.
    if (trimmed.isEmpty() || trimmed.at(0).isHighSurrogate())
        return {};
    return trimmed.left(1).toUpper();
}

} // namespace corvane::library::LibraryTiles
