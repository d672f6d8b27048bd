/*
 * Wraps a media engine as a video player and builds the libmpv players. The engine holds the
 * playback state; the player reads it on demand, clamps it and turns the engine's signals into the
 * one changed(). initialize() must succeed before play, pause and seek reach the engine, while
 * volume and speed go through at once. A failed load and a later engine error both end in fail(),
 * which keeps the last message.
 */
#include "platform/videoplayer.h"

#include "platform/logging.h"
#include "platform/mpvframesource.h"
#include "platform/mpvmediaplayer.h"

#include <QPointer>


namespace corvane::platform {

VideoFrameSource::~VideoFrameSource() = default;

VideoPlayer::VideoPlayer(std::unique_ptr<MediaPlayer> engine, MediaSource source,
                         std::shared_ptr<VideoFrameSource> frames, QObject *parent)
    : QObject(parent)
    , m_engine(std::move(engine))
    , m_source(std::move(source))
    , m_frames(std::move(frames))
{
    connect(m_engine.get(), &MediaPlayer::playbackEvent, this, &VideoPlayer::changed);
    connect(m_engine.get(), &MediaPlayer::positionChanged, this, &VideoPlayer::changed);
    connect(m_engine.get(), &MediaPlayer::durationChanged, this, &VideoPlayer::changed);
    connect(m_engine.get(), &MediaPlayer::playingChanged, this, &VideoPlayer::changed);
    connect(m_engine.get(), &MediaPlayer::processingStateChanged, this, [this](ProcessingState state) {
        if (!m_looping || state != ProcessingState::Completed)
            return;
        // The engine has stopped and paused at the end, so going back is not enough and play() has
        // to follow. seekTo() does not wait: the seek has been asked for, not finished, when
        // play() is called.
        seekTo(0);
        play();
    });
    connect(m_engine.get(), &MediaPlayer::errorOccurred, this, [this](const QString &message) {
        // Until the source has loaded, a failure comes back as the status of load() and
        // initialize() records it, so the signal is not acted on here.
        if (!m_initialized)
            return;
        // The failure is stored first, so a listener of errorOccurred already finds hasError() and
        // errorMessage() up to date.
        fail(message);
        emit errorOccurred(m_errorMessage);
    });
}

VideoPlayer::~VideoPlayer()
{
    // The engine goes first: nothing it reports reaches a half-destroyed player.
    m_engine->disconnect(this);
}

QCoro::Task<Status> VideoPlayer::initialize()
{
    if (m_initialized)
        co_return Status();
    if (m_initializing)
        co_return Error{Error::Code::Invalid, QStringLiteral("the player is already opening")};
    m_initializing = true;
    // The player may be destroyed while the load is pending. This pointer lives in the coroutine's
    // own frame, so it can still be tested then, before any member is touched.
    QPointer<VideoPlayer> self(this);
    const Status loaded = co_await m_engine->load(m_source, 0);
    if (!self)
        co_return Error{Error::Code::Cancelled, QStringLiteral("the player was closed")};
    m_initializing = false;
    if (!loaded.ok()) {
        qCWarning(lcPlatform).noquote() << "video could not open:" << m_source.describe() << "-" << loaded.error().message;
        fail(loaded.error().message);
        co_return loaded;
    }
    m_initialized = true;
    emit changed();
    co_return Status();
}

void VideoPlayer::play()
{
    if (m_initialized)
        m_engine->play();
}

void VideoPlayer::pause()
{
    if (m_initialized)
        m_engine->pause();
}

void VideoPlayer::seekTo(qint64 positionMs)
{
    // The status is discarded, so a refused or failed seek goes unnoticed here; seek() returns it.
    seek(positionMs).then([](const Status &) {});
}

QCoro::Task<Status> VideoPlayer::seek(qint64 positionMs)
{
    if (!m_initialized)
        co_return Error{Error::Code::Invalid, QStringLiteral("the player is not open")};
    // With a duration of 90000, a request for 120000 goes to 90000 and one for -5 goes to 0. While
    // the duration is unknown (0) there is no upper bound.
    qint64 target = qMax<qint64>(0, positionMs);
    if (const qint64 duration = durationMs(); duration > 0)
        target = qMin(target, duration);
    co_return co_await m_engine->seek(target);
}

void VideoPlayer::setVolume(double volume)
{
    m_engine->setVolume(qBound(0.0, volume, 1.0));
    emit changed();
}

void VideoPlayer::setSpeed(double speed)
{
    if (speed <= 0)
        return;
    m_engine->setSpeed(speed);
}

bool VideoPlayer::buffering() const
{
    // A player that is still opening does not count as buffering, although its engine may be
    // loading.
    const ProcessingState state = m_engine->processingState();
    return m_initialized && (state == ProcessingState::Buffering || state == ProcessingState::Loading);
}

qint64 VideoPlayer::positionMs() const
{
    const qint64 position = qMax<qint64>(0, m_engine->positionMs());
    const qint64 duration = durationMs();
    return duration > 0 ? qMin(position, duration) : position;
}

double VideoPlayer::aspectRatio() const
{
    const QSize size = pictureSize();
    return size.width() > 0 && size.height() > 0 ? double(size.width()) / double(size.height()) : 0.0;
}

void VideoPlayer::fail(const QString &message)
{
    // The flag is tested along with the text because a first failure may have an empty message,
    // which equals the initial m_errorMessage and must still be recorded.
    if (m_failed && message == m_errorMessage)
        return;
    m_failed = true;
    m_errorMessage = message;
    emit changed();
}

PlayerBackends PlayerBackends::none()
{
    return {.audio = [](const PlayerBuffering &) { return std::unique_ptr<MediaPlayer>(); },
            .video = [](const MediaSource &) { return std::unique_ptr<VideoPlayer>(); }};
}

PlayerBackends mpvPlayerBackends()
{
    // Not asked whether an audio handle can be made: that would make it now. A player whose handle
    // cannot be made fails its loads with "the media engine is not available".
    return {.audio = [](const PlayerBuffering &buffering) -> std::unique_ptr<MediaPlayer> {
                return std::make_unique<MpvMediaPlayer>(MpvMediaPlayer::Options{buffering, {}});
            },
            .video = [](const MediaSource &source) -> std::unique_ptr<VideoPlayer> {
                MpvMediaPlayer::Options options;
                options.video = true;
                auto engine = std::make_unique<MpvMediaPlayer>(options);
                if (!engine->isValid())
                    return nullptr;
                // The frame source is built from the engine object itself. Moving the unique_ptr
                // afterwards passes on ownership but leaves the engine where it is.
                auto frames = std::make_shared<MpvFrameSource>(*engine);
                return std::make_unique<VideoPlayer>(std::move(engine), source, std::move(frames));
            }};
}

} // namespace corvane::platform
