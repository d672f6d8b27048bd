/*
 * Follows a horizontal drag as a target time and fetches a JPEG frame for it. Each move shifts the
 * target and asks for the two-second bucket it falls in. The first request starts a coroutine that
 * loops until the frame held matches the latest wish; requests made meanwhile only replace that
 * wish.
 */
#include "video/gesturescrub.h"

#include "platform/clocktext.h"
#include "platform/ffmpegrunner.h"
#include "video/logging.h"

#include <cmath>

namespace corvane::video {

namespace {

// A drag across the whole window moves this far.
constexpr double kScrubSpanMs = 240000.0;
constexpr qint64 kBucketMs = 2000;

const QString kMinus = QStringLiteral("\u2212");

QString clockOf(qint64 ms) { return platform::clockText(ms, platform::ClockMinutes::Padded); }

QCoro::Task<std::optional<QByteArray>> extractWithFfmpeg(const platform::FfmpegRunner *ffmpeg, QString path, qint64 positionMs)
{
    platform::FfmpegRequest request;
    // "-ss" stands before "-i", so ffmpeg seeks in the input instead of decoding everything up to
    // the position. 4500 ms is written as "4.500".
    request.arguments = {QStringLiteral("-ss"), QString::number(double(positionMs) / 1000.0, 'f', 3),
                         QStringLiteral("-i"), path,
                         QStringLiteral("-frames:v"), QStringLiteral("1"),
                         // At most 320 wide, the height following the aspect (never upscaled).
                         QStringLiteral("-vf"), QStringLiteral("scale='min(320,iw)':-2"),
                         QStringLiteral("-q:v"), QStringLiteral("10"),
                         QStringLiteral("-f"), QStringLiteral("image2pipe"),
                         QStringLiteral("-c:v"), QStringLiteral("mjpeg"),
                         QStringLiteral("pipe:1")};
    request.timeout = std::chrono::seconds(15);
    request.maxOutputBytes = 4 * 1024 * 1024;
    const platform::FfmpegResult result = co_await ffmpeg->run(request);
    if (!result.ok() || result.output.isEmpty()) {
        qCDebug(lcVideo) << "preview frame failed:" << result.errorText;
        co_return std::nullopt;
    }
    co_return result.output;
}

} // namespace

GestureScrub::GestureScrub(QObject *parent)
    : QObject(parent)
{
}

GestureScrub::FrameExtractor GestureScrub::ffmpegExtractor(const platform::FfmpegRunner &ffmpeg)
{
    // Only the runner's address is kept, so the runner must outlive the extractor and its running
    // extractions.
    return [runner = &ffmpeg](QString path, qint64 positionMs) { return extractWithFfmpeg(runner, std::move(path), positionMs); };
}

bool GestureScrub::setVideoPath(const QString &path)
{
    if (path == m_videoPath)
        return false;
    m_videoPath = path;
    return true;
}

void GestureScrub::begin(qint64 positionMs, qint64 durationMs)
{
    m_active = true;
    m_startMs = m_targetMs = positionMs;
    m_durationMs = durationMs;
    clearPreview();
    emit changed();
}

void GestureScrub::move(double dx, double windowWidth)
{
    if (!m_active || windowWidth <= 0)
        return;
    // dx is the step since the last call, as it is added to the target and not to the start: 100
    // in a window 1000 wide adds 24000 ms.
    const qint64 offset = qint64(std::lround(dx / windowWidth * kScrubSpanMs));
    m_targetMs = qBound<qint64>(0, m_targetMs + offset, m_durationMs);
    emit changed();
    requestPreviewFrame(m_targetMs);
}

QString GestureScrub::deltaText() const
{
    const qint64 delta = m_targetMs - m_startMs;
    return (delta < 0 ? kMinus : QStringLiteral("+")) + clockOf(std::abs(delta));
}

QString GestureScrub::positionText() const { return clockOf(m_targetMs) + QStringLiteral(" / ") + clockOf(m_durationMs); }

void GestureScrub::clearPreview()
{
    m_previewFrame.clear();
    // Buckets count from 0, so -1 matches none and the next request is not taken for one already
    // shown.
    m_previewBucket = -1;
    emit previewChanged();
}

QString GestureScrub::previewSource() const
{
    if (m_previewFrame.isEmpty())
        return {};
    return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(m_previewFrame.toBase64());
}

void GestureScrub::requestPreviewFrame(qint64 targetMs)
{
    if (m_videoPath.isEmpty())
        return;
    // A target of 5300 ms falls in bucket 2, whose frame is taken at 4000 ms.
    const int bucket = int(qMax<qint64>(0, targetMs) / kBucketMs);
    if (bucket == m_previewBucket)
        return;
    // Noted before the busy test, because the running loop reads it after its current frame.
    m_wantedBucket = bucket;
    if (m_previewBusy || !m_extract)
        return;
    m_previewBusy = true;
    generateWantedPreview().then([] {});
}

QCoro::Task<> GestureScrub::generateWantedPreview()
{
    // One extraction at a time; while it runs only the latest wish is kept.
    QPointer<GestureScrub> self(this);
    while (m_wantedBucket && *m_wantedBucket != m_previewBucket) {
        const int bucket = *m_wantedBucket;
        const std::optional<QByteArray> frame = co_await m_extract(m_videoPath, qint64(bucket) * kBucketMs);
        if (!self)
            co_return;
        // Leaves the loop rather than the coroutine, so that the busy flag is cleared; left set,
        // it would block later previews.
        if (!m_active)
            break;
        // A failed frame ends the loop instead of being tried again at once. A later request sets
        // a new wish.
        if (!frame) {
            m_wantedBucket.reset();
            break;
        }
        m_previewFrame = *frame;
        m_previewBucket = bucket;
        emit previewChanged();
    }
    m_previewBusy = false;
}

} // namespace corvane::video
