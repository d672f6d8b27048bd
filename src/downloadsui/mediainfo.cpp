/*
 * Works out the display facts of a media file: the extension gives the kind, the kind decides how
 * the file is measured (ffprobe for video and audio, the header for pictures), and build turns the
 * numbers into texts. triggerIfNeeded starts probe and announces its end with the probed signal;
 * probe answers from the cache, or awaits measure and stores what it gives. The object may go
 * while a measurement is awaited, so both hold a QPointer and test it before touching members
 * again. The measurements share m_stop, which the destructor cancels.
 */
#include "downloadsui/mediainfo.h"
#include "i18n/catalogregistry.h"

#include "downloadsui/logging.h"
#include "platform/boundedimage.h"
#include "platform/clocktext.h"
#include "platform/ffmpegrunner.h"
#include "platform/offthreadread.h"
#include "storage/filenaming.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace corvane::downloadsui {

namespace MediaInfoFormat {

using storage::FileNaming::extensionOf;

Kind kindOf(const QString &path)
{
    // The entries keep their dot because extensionOf returns it, and a file without an extension
    // matches none of them.
    static const QStringList video = QStringLiteral(".mp4 .mov .webm .mkv .avi .flv .3gp .m4v").split(u' ');
    static const QStringList audio = QStringLiteral(".mp3 .m4a .wav .aac .ogg .flac .opus .weba").split(u' ');
    static const QStringList image = QStringLiteral(".jpg .jpeg .png .gif .webp .bmp").split(u' ');
    const QString ext = extensionOf(path);
    if (video.contains(ext))
        return Kind::Video;
    if (audio.contains(ext))
        return Kind::Audio;
    if (image.contains(ext))
        return Kind::Image;
    return Kind::Other;
}

QString size(qint64 bytes)
{
    // Units are steps of 1024, tested from the largest down: 1572864 bytes misses the first test,
    // passes the second and gives 1.5 for the unit_mb text.
    if (bytes >= 1073741824)
        return i18n::unitText(QStringLiteral("downloads"), QStringLiteral("unit_gb"), double(bytes) / 1073741824.0, 2);
    if (bytes >= 1048576)
        return i18n::unitText(QStringLiteral("downloads"), QStringLiteral("unit_mb"), double(bytes) / 1048576.0, 1);
    if (bytes >= 1024)
        return i18n::unitText(QStringLiteral("downloads"), QStringLiteral("unit_kb"), double(bytes) / 1024.0);
    return i18n::unitText(QStringLiteral("downloads"), QStringLiteral("unit_bytes"), double(bytes));
}

QString duration(qint64 seconds)
{
    // Capped before the change to milliseconds, since a larger count times 1000 would overflow
    // qint64.
    constexpr qint64 most = std::numeric_limits<qint64>::max() / 1000;
    return platform::clockText(std::min(seconds, most) * 1000, platform::ClockMinutes::Padded);
}

QString resolution(int width, int height)
{
    return QString::number(width) + QChar(0x00D7) + QString::number(height);
}

QString videoQuality(int width, int height)
{
    // Taking the shorter side gives upright and wide clips the same label: 1080 × 1920 and 1920 ×
    // 1080 both read 1080p. The table must stay in falling order, as the first bound reached wins;
    // below 240 the side itself is the label, so 320 × 180 reads 180p.
    const int side = std::min(width, height);
    static const std::pair<int, const char *> table[] = {{4320, "8K"}, {2160, "4K"}, {1440, "2K"}, {1080, "1080p"}, {720, "720p"}, {480, "480p"}, {360, "360p"}, {240, "240p"}};
    for (const auto &[least, label] : table)
        if (side >= least)
            return QString::fromLatin1(label);
    return QString::number(side) + u'p';
}

QString imageQuality(int width, int height)
{
    // A picture goes by its longer side: 1500 × 1000 passes the 1280 bound and reads HD. Under
    // 1280 the text is empty, and build then leaves the quality out.
    const int side = std::max(width, height);
    static const std::pair<int, const char *> table[] = {{7680, "8K"}, {3840, "4K"}, {2560, "2K"}, {1920, "FHD"}, {1280, "HD"}};
    for (const auto &[least, label] : table)
        if (side >= least)
            return QString::fromLatin1(label);
    return {};
}

QString audioQuality(qint64 kbps)
{
    // The bounds lie below the rates they name, so a measured average that falls a little short
    // still gets its label: 245 reads 256k. Under 56 there is none.
    static const std::pair<int, const char *> table[] = {{300, "320k"}, {240, "256k"}, {180, "192k"}, {140, "160k"}, {112, "128k"}, {56, "64k"}};
    for (const auto &[least, label] : table)
        if (kbps >= least)
            return QString::fromLatin1(label);
    return {};
}

qint64 bitrateKbps(qint64 bytes, qint64 seconds)
{
    if (bytes <= 0 || seconds < 1)
        return 0;
    // 4000000 bytes over 200 seconds are 32000 kilobits, so 160 kbps. Working in double keeps the
    // multiplication by 8 from overflowing.
    return qint64(std::llround(double(bytes) * 8.0 / 1000.0 / double(seconds)));
}

MediaFacts build(const QString &path, qint64 bytes, int width, int height, qint64 seconds)
{
    MediaFacts facts;
    if (bytes >= 0)
        facts.insert(QStringLiteral("size"), size(bytes));
    const QString ext = extensionOf(path);
    // Unlike the other facts, the format is set in every case, as an empty text when the name has
    // no extension; mid(1) drops the dot.
    facts.insert(QStringLiteral("format"), ext.isEmpty() ? QString() : ext.mid(1).toUpper());
    const Kind kind = kindOf(path);
    if ((kind == Kind::Video || kind == Kind::Image) && width > 0 && height > 0) {
        facts.insert(QStringLiteral("resolution"), resolution(width, height));
        const QString quality = kind == Kind::Video ? videoQuality(width, height) : imageQuality(width, height);
        if (!quality.isEmpty())
            facts.insert(QStringLiteral("quality"), quality);
    }
    if ((kind == Kind::Video || kind == Kind::Audio) && seconds >= 1) {
        facts.insert(QStringLiteral("duration"), duration(seconds));
        // The rate is an average over the whole file, so for a video it covers picture and sound
        // together. A missing file (bytes below 0) counts as 0 bytes and gets no bitrate.
        const qint64 kbps = bitrateKbps(std::max<qint64>(bytes, 0), seconds);
        if (kbps > 0) {
            facts.insert(QStringLiteral("bitrate"), i18n::unitText(QStringLiteral("downloads"), QStringLiteral("unit_about_kbps"), double(kbps)));
            if (kind == Kind::Audio) {
                const QString quality = audioQuality(kbps);
                if (!quality.isEmpty())
                    facts.insert(QStringLiteral("quality"), quality);
                // Must come after the rate's label, which it replaces: a .flac at 900 kbps is
                // first given 320k, then FLAC.
                if (ext == u".flac" || ext == u".wav")
                    facts.insert(QStringLiteral("quality"), ext.mid(1).toUpper());
            }
        }
    }
    return facts;
}

QSize imageHeaderSize(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(kImageHeaderBytes);
    // A PNG states its size in its first chunk, which is all that is read of it (its reader would
    // first read every chunk up to the pixels: texts of megabytes, each inflated).
    if (head.startsWith("\x89PNG\r\n\x1a\n") && head.size() >= 24 && head.mid(12, 4) == "IHDR") {
        // Width and height are big-endian at bytes 16 and 20, behind the 8-byte signature and the
        // chunk's length and type of 4 bytes each; hence the 24 bytes asked for above.
        const auto edge = [&head](int at) { return qFromBigEndian<quint32>(head.constData() + at); };
        // An edge above INT_MAX would not fit the int of QSize, and 0 is no size; both give an
        // invalid one.
        if (edge(16) == 0 || edge(20) == 0 || edge(16) > quint32(INT_MAX) || edge(20) > quint32(INT_MAX))
            return {};
        return QSize(int(edge(16)), int(edge(20)));
    }
    QBuffer buffer;
    buffer.setData(platform::BoundedImage::readerBytes(head));
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // Checked before size() is asked, so a format that another Qt image plugin recognises, such as
    // SVG, is turned away here.
    static const QList<QByteArray> raster{"png", "jpeg", "gif", "webp", "bmp"};
    if (!raster.contains(reader.format().toLower()))
        return {};
    return reader.size();
}

} // namespace MediaInfoFormat

// Both references are kept, not copied: the runner and the cache must outlive the probe.
MediaInfoProbe::MediaInfoProbe(const platform::FfmpegRunner &runner, storage::MediaFactsCache &cache, QObject *parent)
    : QObject(parent)
    , m_runner(runner)
    , m_cache(cache)
{
}

// The measurements under way stop: ffprobe is killed and nothing of its answer is kept.
MediaInfoProbe::~MediaInfoProbe() { m_stop.cancel(QStringLiteral("the media facts probe is gone")); }

std::optional<MediaFacts> MediaInfoProbe::cached(const QString &path) const
{
    return m_cache.cached(path);
}

void MediaInfoProbe::triggerIfNeeded(const QString &path)
{
    if (path.isEmpty() || cached(path) || m_inFlight.contains(path))
        return;
    // Must precede the call: a QCoro task runs at once up to its first suspension, and for a file
    // of Kind::Other it can finish without any. The callback would then remove the path before it
    // was inserted, and it would count as in flight for good.
    m_inFlight.insert(path);
    QPointer<MediaInfoProbe> self(this);
    probe(path).then([self, path](const MediaFacts &) {
        if (!self)
            return;
        // Removed before the signal, so a slot that asks isProbing gets false and may trigger the
        // path again.
        self->m_inFlight.remove(path);
        emit self->probed(path);
    });
}

QCoro::Task<MediaFacts> MediaInfoProbe::probe(QString path)
{
    if (const std::optional<MediaFacts> hit = cached(path))
        co_return *hit;
    // Taken before measuring: if the file is replaced meanwhile, the facts are stored under the
    // earlier stamp and not under the new file's.
    const QString stamp = storage::MediaFactsCache::stampOf(path);
    QPointer<MediaInfoProbe> self(this);
    const MediaFacts facts = co_await measure(path);
    if (!self)
        co_return facts;
    m_cache.store(path, facts, stamp);
    co_return facts;
}

MediaInfoFormat::Probed MediaInfoFormat::fromProbe(const platform::FfprobeResult &probe, Kind kind)
{
    Probed facts;
    // A duration past any real one (or none) counts as unknown.
    const double seconds = probe.durationSeconds().value_or(0);
    // Rounded down, so 125.9 gives 125, and 0.6 gives 0, which build treats as unknown. The upper
    // bound also keeps the cast within qint64.
    if (seconds > 0 && seconds < 1e12)
        facts.seconds = qint64(std::floor(seconds));
    if (kind != Kind::Video)
        return facts;
    for (const QJsonValue &s : probe.json.value(u"streams").toArray()) {
        const QJsonObject stream = s.toObject();
        if (stream.value(u"codec_type").toString() == u"video") {
            // toInt gives 0 for a missing or non-numeric value, which build takes as unknown.
            facts.width = stream.value(u"width").toInt();
            facts.height = stream.value(u"height").toInt();
            break;
        }
    }
    return facts;
}

QCoro::Task<MediaFacts> MediaInfoProbe::measure(QString path)
{
    using namespace MediaInfoFormat;
    const QFileInfo info(path);
    // -1 stands for no file (a directory included): nothing is measured and build leaves the size
    // out.
    const qint64 bytes = info.isFile() ? info.size() : -1;
    int width = 0;
    int height = 0;
    qint64 seconds = 0;
    const Kind kind = kindOf(path);
    if (bytes >= 0 && (kind == Kind::Video || kind == Kind::Audio)) {
        const auto limit = kind == Kind::Video ? std::chrono::seconds(10) : std::chrono::seconds(8);
        // A local copy, because the probe may be gone when the coroutine resumes; from here on
        // only locals are used.
        const platform::CancelToken stop = m_stop;
        const platform::FfprobeResult probed = co_await m_runner.probe(info.absoluteFilePath(), limit, stop);
        if (stop.isCancelled())
            co_return MediaFacts{};
        if (probed.ok()) {
            const Probed facts = fromProbe(probed, kind);
            width = facts.width;
            height = facts.height;
            seconds = facts.seconds;
        } else {
            // Not fatal: the numbers stay 0 and build still gives size and format.
            qCDebug(lcDownloadsUi) << "media facts: ffprobe gave nothing:" << probed.run.errorText
                                   << (probed.unreadable ? probed.parseError : QString());
        }
    } else if (bytes >= 0 && kind == Kind::Image) {
        const platform::CancelToken stop = m_stop;
        QCoro::Task<std::optional<QSize>> reading = platform::readOffThread(stop, [path] { return imageHeaderSize(path); });
        const std::optional<QSize> size = co_await reading;
        if (!size || stop.isCancelled())
            co_return MediaFacts{};
        // An unrecognised header leaves 0 × 0, so resolution and quality are left out.
        if (size->isValid()) {
            width = size->width();
            height = size->height();
        }
    }
    co_return build(path, bytes, width, height, seconds);
}

} // namespace corvane::downloadsui
