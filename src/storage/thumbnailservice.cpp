#include "storage/thumbnailservice.h"

// Awaited tasks and futures are held in named locals, as in the storage service (GCC 12 destroys
// a capturing lambda made inside a co_await expression twice).

#include "platform/datawipe.h"
#include "platform/ffmpegrunner.h"
#include "platform/paths.h"
#include "storage/logging.h"

#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QSaveFile>

#include <array>
#include <memory>

namespace corvane::storage {

namespace {

using namespace Qt::StringLiterals;

constexpr std::array kVideoEndings{".mp4"_L1, ".mov"_L1, ".m4v"_L1, ".mkv"_L1,
                                   ".webm"_L1, ".avi"_L1, ".3gp"_L1, ".flv"_L1};
constexpr auto kGenerateTimeout = std::chrono::seconds(30);

bool isJpeg(const QByteArray &bytes) { return bytes.startsWith("\xFF\xD8\xFF") && bytes.size() > 100; }

// The status time changes whenever a file is rewritten, even if its size and modification time
// are set back to the old ones.
QString cacheKey(const QFileInfo &info)
{
    return info.absoluteFilePath() + u'|' + QString::number(info.size()) + u'|'
           + QString::number(info.lastModified().toMSecsSinceEpoch()) + u'|'
           + QString::number(info.metadataChangeTime().toMSecsSinceEpoch());
}

QString hashOf(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// <hash of the path>-<hash of the key>.jpg: every thumbnail of a path shares its first half, so
// forget() finds them all without knowing the file's old size and times.
QString diskPath(const QString &dir, const QString &path, const QString &key)
{
    return dir + u'/' + hashOf(path) + u'-' + hashOf(key) + QStringLiteral(".jpg");
}

QList<ThumbnailService *> &liveServices()
{
    static QList<ThumbnailService *> services;
    return services;
}

platform::FfmpegRequest frameRequest(const QString &path, const char *seek)
{
    platform::FfmpegRequest request;
    request.timeout = kGenerateTimeout;
    request.maxOutputBytes = 8 * 1024 * 1024;
    request.arguments = QStringList{QStringLiteral("-ss"), QString::fromLatin1(seek), QStringLiteral("-i"), path,
                                    QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-an"),
                                    QStringLiteral("-sn"), QStringLiteral("-vf"), QStringLiteral("scale='min(480,iw)':-2"),
                                    QStringLiteral("-c:v"), QStringLiteral("mjpeg"), QStringLiteral("-f"),
                                    QStringLiteral("image2"), QStringLiteral("pipe:1")};
    return request;
}

} // namespace

ThumbnailService::ThumbnailService(const platform::FfmpegRunner &runner, QString diskCacheDir, QObject *parent)
    : QObject(parent)
    , m_runner(runner)
    , m_diskDir(std::move(diskCacheDir))
    , m_memory(kMemoryCacheSize)
{
    liveServices().append(this);
}

ThumbnailService::~ThumbnailService()
{
    liveServices().removeAll(this);
}

QString ThumbnailService::diskCacheDir(const platform::Paths &paths)
{
    return paths.cacheDir() + QStringLiteral("/thumbnails");
}

void ThumbnailService::forget(const QString &path, const QString &diskCacheDir)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString prefix = hashOf(absolute) + u'-';
    QDir dir(diskCacheDir);
    for (const QString &name : dir.entryList({prefix + u'*'}, QDir::Files))
        dir.remove(name);
    for (ThumbnailService *service : std::as_const(liveServices()))
        service->dropMemory(absolute);
}

void ThumbnailService::forgetAll(const QString &diskCacheDir)
{
    QDir dir(diskCacheDir);
    if (dir.exists() && !dir.removeRecursively())
        qCWarning(lcStorage) << "could not empty the thumbnail cache";
    for (ThumbnailService *service : std::as_const(liveServices()))
        service->m_memory.clear();
}

void ThumbnailService::dropOlderCaches(const platform::Paths &paths)
{
    for (const QString &name : {QStringLiteral("gallery-thumbs"), QStringLiteral("downloads-thumbs")}) {
        QDir old(paths.cacheDir() + u'/' + name);
        if (old.exists() && old.removeRecursively())
            qCInfo(lcStorage) << "removed an older thumbnail cache:" << name;
    }
    QDir disk(diskCacheDir(paths));
    for (const QString &file : disk.entryList({QStringLiteral("*.jpg")}, QDir::Files))
        if (!file.contains(u'-'))
            disk.remove(file);
}

void ThumbnailService::dropMemory(const QString &absolutePath)
{
    const QString prefix = absolutePath + u'|';
    const QList<QString> keys = m_memory.keys();
    for (const QString &key : keys)
        if (key.startsWith(prefix))
            m_memory.remove(key);
}

bool ThumbnailService::isVideoFile(const QString &path)
{
    const QString lower = path.toLower();
    return std::any_of(kVideoEndings.begin(), kVideoEndings.end(),
                       [&](QLatin1StringView ending) { return lower.endsWith(ending); });
}

QCoro::Task<std::optional<QByteArray>> ThumbnailService::getVideoThumbnail(QString file)
{
    try {
        const QFileInfo info(file);
        if (!info.isFile())
            co_return std::nullopt;
        const QString key = cacheKey(info);
        if (const QByteArray *hit = m_memory.object(key))
            co_return *hit;
        if (const auto running = m_inFlight.constFind(key); running != m_inFlight.constEnd()) {
            QFuture<std::optional<QByteArray>> shared = *running;
            const std::optional<QByteArray> bytes = co_await shared;
            co_return bytes;
        }

        QPromise<std::optional<QByteArray>> promise;
        promise.start();
        m_inFlight.insert(key, promise.future());
        QPointer<ThumbnailService> self(this);
        const platform::WipeMark started;
        auto making = produce(info.absoluteFilePath(), key, started);
        const std::optional<QByteArray> bytes = co_await making;
        if (self) {
            m_inFlight.remove(key);
            // A file deleted or locked away meanwhile leaves nothing behind, nor does a locked one,
            // nor a frame asked for before "Delete all data".
            if (bytes && !started.wiped() && QFileInfo::exists(info.absoluteFilePath())
                && !platform::Paths::instance().keepsNoTraces(info.absoluteFilePath()))
                m_memory.insert(key, new QByteArray(*bytes));
        }
        promise.addResult(bytes);
        promise.finish();
        co_return bytes;
    } catch (const std::exception &e) {
        qCWarning(lcStorage) << "thumbnail failed:" << e.what();
    } catch (...) {
        qCWarning(lcStorage) << "thumbnail failed";
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> ThumbnailService::produce(QString path, QString key, platform::WipeMark started)
{
    // The frame of a locked video (or of its viewing copy) is made for the moment and never kept.
    const bool keep = !platform::Paths::instance().keepsNoTraces(path);
    const QString cached = diskPath(m_diskDir, path, key);
    QFile disk(cached);
    if (keep && disk.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = disk.readAll();
        if (isJpeg(bytes))
            co_return bytes;
    }
    disk.close();

    const platform::FfmpegRunner &runner = m_runner;
    const QString diskDir = m_diskDir;
    // A video shorter than the seek point yields no frame at all; its first frame does.
    std::optional<QByteArray> bytes;
    for (const char *seek : {"1", "0"}) {
        auto running = runner.run(frameRequest(path, seek));
        const platform::FfmpegResult result = co_await running;
        if (result.ok() && isJpeg(result.output)) {
            bytes = result.output;
            break;
        }
        if (!result.ok()) {
            qCDebug(lcStorage) << "no thumbnail for" << path << result.errorText;
            break;
        }
    }
    if (!bytes)
        co_return std::nullopt;

    // The file may have been deleted or locked away while its frame was made, or all data
    // deleted: then no copy of the frame is kept.
    if (!keep || started.wiped() || !QFileInfo::exists(path))
        co_return bytes;
    if (platform::Paths::ensureDir(diskDir)) {
        QSaveFile out(cached);
        if (!out.open(QIODevice::WriteOnly) || out.write(*bytes) != bytes->size() || !out.commit())
            qCDebug(lcStorage) << "thumbnail not cached on disk:" << out.errorString();
    }
    co_return bytes;
}

QCoro::Task<std::optional<QString>> ThumbnailService::getVideoThumbnailFile(QString file)
{
    auto making = getVideoThumbnail(file);
    const std::optional<QByteArray> bytes = co_await making;
    const QFileInfo info(file);
    if (!bytes || !info.isFile())
        co_return std::nullopt;
    const QString cached = diskPath(m_diskDir, info.absoluteFilePath(), cacheKey(info));
    if (!QFileInfo::exists(cached))
        co_return std::nullopt;
    co_return cached;
}

QCoro::Task<void> ThumbnailService::preloadThumbnails(QStringList files)
{
    for (const QString &file : std::as_const(files)) {
        if (!isVideoFile(file))
            continue;
        const QFileInfo info(file);
        if (info.isFile() && m_memory.contains(cacheKey(info)))
            continue;
        // Not awaited: the generation goes on by itself and its failures are ignored.
        auto started = getVideoThumbnail(file);
        Q_UNUSED(started);
    }
    co_return;
}

} // namespace corvane::storage
