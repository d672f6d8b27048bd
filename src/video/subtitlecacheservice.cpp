/*
 * Keeps one subtitle text per video on disk and finds, replaces or removes it by a hash of the
 * video's path. Reading, writing and clearing stop early on a blank path or when cacheDir() is
 * empty. ingestFile() loads and checks an outside file on a worker thread, then passes its text to
 * writeSrt(), so both ways in end in the same writeEntry() job. Looking up and removing entries
 * touches the disk on the calling thread.
 */
#include "video/subtitlecacheservice.h"

#include "platform/clock.h"
#include "platform/paths.h"
#include "video/logging.h"
#include "video/subtitlecues.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace corvane::video {

namespace {

bool isBlank(const QString &text) { return SubtitleFormats::trimmed(text).isEmpty(); }

// Qt does the quoting and escaping: the text is wrapped in an array of one, and cutting the first
// and last byte leaves the bare JSON string, quotes included.
QByteArray jsonString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2); // the one element, without the brackets
}

// QSaveFile writes to a temporary file that commit() renames over the target, so a failure leaves
// the old file as it was. A failed write() makes commit() return false, hence its own result is
// not looked at.
bool writeWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

// Off the UI thread: the .srt, then the .meta; a failure stops what is left.
void writeEntry(const QString &dir, const QString &key, const QByteArray &text, const QByteArray &meta)
{
    if (!writeWhole(dir + QLatin1Char('/') + key + QStringLiteral(".srt"), text))
        return;
    writeWhole(dir + QLatin1Char('/') + key + QStringLiteral(".meta"), meta);
}

std::optional<QString> readText(const QString &path)
{
    QFile file(path);
    // The size is tested before readAll(), so an oversized file is never loaded; exactly
    // kMaxFileBytes still passes.
    if (!file.open(QIODevice::ReadOnly) || file.size() > SubtitleFormats::kMaxFileBytes)
        return std::nullopt;
    const platform::Result<QString> text = SubtitleFormats::decodeUtf8(file.readAll());
    if (!text.ok())
        return std::nullopt;
    return text.value();
}

} // namespace

QString SubtitleCacheService::cacheDir()
{
    // The static runs the lambda once, even if several threads ask first, so a failed mkpath() is
    // logged once and not tried again.
    static const QString dir = [] {
        const QString path = platform::Paths::instance().appDataDir() + QStringLiteral("/subtitles_cache");
        if (!QDir().mkpath(path)) {
            qCWarning(lcVideo) << "SubtitleCacheService: the cache folder cannot be made:" << path;
            return QString();
        }
        return path;
    }();
    return dir;
}

QString SubtitleCacheService::keyFor(const QString &videoPath)
{
    // The path is hashed without normalising: two spellings of one file, such as C:/a.mkv and
    // c:/a.mkv, get different keys.
    return QString::fromLatin1(QCryptographicHash::hash(videoPath.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QByteArray SubtitleCacheService::metaJson(const QString &sourceLabel, const QDateTime &savedAt, const QString &videoPath)
{
    // The members in this order; QJsonObject would sort them.
    return "{\"source\":" + jsonString(sourceLabel) + ",\"savedAt\":"
           + jsonString(savedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")))
           + ",\"language\":null,\"videoPath\":" + jsonString(videoPath) + "}";
}

QCoro::Task<std::optional<CachedSubtitle>> SubtitleCacheService::read(QString videoPath)
{
    if (isBlank(videoPath))
        co_return std::nullopt;
    const QString dir = cacheDir();
    if (dir.isEmpty())
        co_return std::nullopt;
    const QString srt = dir + QLatin1Char('/') + keyFor(videoPath) + QStringLiteral(".srt");
    if (!QFileInfo::exists(srt))
        co_return std::nullopt;
    // Just the path is handed out; the text is neither opened nor decoded here.
    co_return CachedSubtitle{srt};
}

QCoro::Task<> SubtitleCacheService::writeSrt(QString videoPath, QString sourceLabel, QString text)
{
    // Blank text leaves an existing entry alone; removing one is the work of clear().
    if (isBlank(videoPath) || isBlank(text))
        co_return;
    const QString dir = cacheDir();
    if (dir.isEmpty())
        co_return;
    const QByteArray meta = metaJson(sourceLabel, platform::Clock::instance().now(), videoPath);
    QFuture<void> written = QtConcurrent::run(&writeEntry, dir, keyFor(videoPath), text.toUtf8(), meta);
    co_await written;
}

QCoro::Task<> SubtitleCacheService::ingestFile(QString videoPath, QString subtitleFile, QString sourceLabel)
{
    if (isBlank(videoPath))
        co_return;
    QFuture<std::optional<QString>> reading = QtConcurrent::run(&readText, subtitleFile);
    const std::optional<QString> text = co_await reading;
    // No text means the file could not be opened, was too large or was not UTF-8; the earlier
    // entry then stays.
    if (!text || isBlank(*text))
        co_return;
    co_await writeSrt(videoPath, sourceLabel, *text);
}

QCoro::Task<> SubtitleCacheService::clear(QString videoPath)
{
    if (isBlank(videoPath))
        co_return;
    const QString dir = cacheDir();
    if (dir.isEmpty())
        co_return;
    const QString base = dir + QLatin1Char('/') + keyFor(videoPath);
    // The .srt goes first because it alone makes the entry exist: if removing the .meta fails,
    // read() still reports a miss.
    for (const QString &suffix : {QStringLiteral(".srt"), QStringLiteral(".meta")}) {
        if (QFileInfo::exists(base + suffix))
            QFile::remove(base + suffix);
    }
    co_return;
}

} // namespace corvane::video
