/*
 * Derives comparison keys and free names for downloads from addresses, proposed names and saved
 * paths. The functions keep no state between calls; the caller supplies the paths to compare with.
 * Name cleaning, splitting and numbering are delegated to storage::FileNaming, so the keys and
 * candidates follow its rules.
 */
#include "downloads/filenames.h"

#include "storage/filenaming.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

namespace corvane::downloads::FileNames {

namespace FileNaming = storage::FileNaming;

// Only the part before the slash counts, so "video/mp4" is looked up as "video"; a word the lookup
// does not know becomes Document.
storage::MediaType kindOf(const QString &mediaType)
{
    return storage::mediaTypeFromName(mediaType.section(u'/', 0, 0)).value_or(storage::MediaType::Document);
}

QString dedupKeyForUrl(const QString &url)
{
    QUrl parsed(url, QUrl::StrictMode);
    // Text that cannot be parsed still gets a usable key, its own lower-cased form.
    if (!parsed.isValid() || url.isEmpty())
        return url.toLower();
    static const QSet<QString> dropped = {QStringLiteral("t"), QStringLiteral("_"), QStringLiteral("cb"),
                                          QStringLiteral("cachebust")};
    const QUrlQuery query(parsed);
    QUrlQuery kept;
    QSet<QString> seen;
    // A query of "id=7&t=99&id=8" leaves "id=7": t is dropped and the second id is already seen.
    // Parameters are not sorted, so the same ones in another order make a different key.
    for (const auto &[key, value] : query.queryItems(QUrl::FullyEncoded)) {
        // One value per name: the first one wins, in the order the names first appear.
        if (seen.contains(key))
            continue;
        seen.insert(key);
        // The name is decoded and lowered for this test only, so "CB" is dropped like "cb".
        if (dropped.contains(QUrl::fromPercentEncoding(key.toUtf8()).toLower()))
            continue;
        kept.addQueryItem(key, value);
    }
    parsed.setFragment(QString());
    // A null query removes the question mark too, so an address whose parameters were all dropped
    // gets the same key as one without a query.
    if (kept.isEmpty())
        parsed.setQuery(QString());
    else
        parsed.setQuery(kept.query(QUrl::FullyEncoded), QUrl::StrictMode);
    parsed.setFragment(QString()); // an emptied fragment is no fragment
    QString text = parsed.toString(QUrl::FullyEncoded | QUrl::RemoveFragment);
    return text.toLower();
}

QString dedupKeyForName(const QString &fileName, const QString &mediaType)
{
    // The media type goes in unchanged, so one name under "video" and under "video/mp4" makes two
    // keys.
    return FileNaming::cleanName(fileName, kindOf(mediaType)).toLower() + QLatin1Char('|') + mediaType;
}

QString uniqueFileName(const QString &proposed, const QStringList &savedPaths)
{
    const FileNaming::SplitName parts = FileNaming::clean(proposed);
    QSet<QString> taken;
    for (const QString &path : savedPaths)
        taken.insert(FileNaming::fileNameOf(path));
    QString candidate = parts.fileName();
    // The unnumbered name is tried first. The loop ends because taken is finite, provided
    // numberedName gives a different name for each counter.
    for (int counter = 1; taken.contains(candidate); ++counter)
        candidate = FileNaming::numberedName(parts, counter);
    return candidate;
}

bool looksLikeGeneratedFilename(const QString &name)
{
    const QString base = FileNaming::baseNameOf(name);
    // Needs an underscore and at least ten digits at the very end: "clip_1234567890" matches,
    // "clip_2024" does not.
    static const QRegularExpression stamped(QStringLiteral("_\\d{10,}$"));
    if (stamped.match(base).hasMatch())
        return true;
    static const QSet<QString> generic = {
        QStringLiteral("download"), QStringLiteral("file"), QStringLiteral("video"), QStringLiteral("audio"),
        QStringLiteral("media"), QStringLiteral("song"), QStringLiteral("track"), QStringLiteral("music"),
        QStringLiteral("movie"), QStringLiteral("clip"), QStringLiteral("image"), QStringLiteral("photo"),
        QStringLiteral("picture"), QStringLiteral("document"), QStringLiteral("doc"), QStringLiteral("item"),
        QStringLiteral("content"), QStringLiteral("resource"), QStringLiteral("attachment"),
        QStringLiteral("asset"), QStringLiteral("get"), QStringLiteral("fetch"), QStringLiteral("show"),
        QStringLiteral("view"), QStringLiteral("load")};
    const QString word = base.toLower().trimmed();
    if (word.isEmpty())
        return false;
    if (generic.contains(word))
        return true;
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QStringList words = word.split(spaces, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return false;
    // One word outside the list makes the name a real one: "video file" is generic, "holiday
    // video" is not.
    for (const QString &w : words) {
        if (!generic.contains(w))
            return false;
    }
    return true;
}

} // namespace corvane::downloads::FileNames
