#include "platform/mpvmediaplayer.h"

#include "platform/clockwait.h"
#include "platform/logging.h"
#include "platform/mpvlibrary.h"

#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::platform {

namespace {

// Only code that holds a core calls the library: it is open by then.
const MpvLibrary &mpv() { return MpvLibrary::loaded(); }

// The protocols a network source may reach through FFmpeg, so that a remote playlist or manifest
// cannot open local files or other schemes.
constexpr const char *kNetworkProtocols = "http,https,tls,tcp,crypto";
// The protocols a local source may reach: a local playlist or manifest that names a segment on the
// network cannot make the player fetch it (and so tell whoever made the file when it was opened).
constexpr const char *kLocalProtocols = "file,crypto,data";
// How much of a local file is read to see whether it is a playlist that names network addresses.
constexpr qint64 kPlaylistHeadBytes = 64 * 1024;

QString seconds(qint64 ms) { return QString::number(double(ms) / 1000.0, 'f', 3); }

QString mpvError(int code) { return QString::fromUtf8(mpv().errorString(code)); }

} // namespace

QString MpvMediaPlayer::localRefusal(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {}; // the player's own open reports what is missing
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return QStringLiteral("not a regular file: ") + path;
    }
    QByteArray head(kPlaylistHeadBytes, Qt::Uninitialized);
    const ssize_t got = ::read(fd, head.data(), size_t(head.size()));
    ::close(fd);
    head.truncate(qMax<qsizetype>(0, got));
    // Text playlists and manifests, whatever the file's name says: HLS and M3U, PLS, DASH, SMIL
    // and FFmpeg's concat lists.
    static const QRegularExpression playlist(QStringLiteral("^(\\x{feff})?\\s*(#EXTM3U|#EXTINF|\\[playlist\\]|<\\?xml|<MPD|<smil|ffconcat)"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromUtf8(head);
    if (!playlist.match(text).hasMatch())
        return {};
    static const QRegularExpression address(QStringLiteral("([a-z][a-z0-9+.-]*)://"), QRegularExpression::CaseInsensitiveOption);
    for (auto it = address.globalMatch(text); it.hasNext();) {
        if (it.next().captured(1).compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
            return QStringLiteral("this local file is a playlist that names addresses on the network; it is not played");
    }
    return {};
}

QList<std::pair<QString, QString>> MpvMediaPlayer::bufferingOptions(const PlayerBuffering &b)
{
    // mpv has one read-ahead window in seconds and one resume threshold; the table maps onto them:
    // the minimum buffer is the read-ahead without cache, the maximum the cache's read-ahead, the
    // start threshold the initial cache pause (the resume threshold follows after the first start,
    // see load()). Time over size lifts the byte cap so that the seconds govern. mpv keeps reading
    // while paused, so the network-while-paused switch has nothing to map to, and its read-ahead
    // already is the preferred forward buffer.
    const auto secs = [](qint64 ms) { return QString::number(double(ms) / 1000.0, 'g', 6); };
    return {
        {QStringLiteral("demuxer-readahead-secs"), secs(b.minBufferMs)},
        {QStringLiteral("cache-secs"), secs(b.maxBufferMs)},
        {QStringLiteral("cache-pause"), b.waitToMinimizeStalls ? QStringLiteral("yes") : QStringLiteral("no")},
        {QStringLiteral("cache-pause-initial"), QStringLiteral("yes")},
        {QStringLiteral("cache-pause-wait"), secs(b.bufferForPlaybackMs)},
        {QStringLiteral("demuxer-max-bytes"),
         b.preferTimeOverSizeThresholds ? QStringLiteral("1GiB") : QStringLiteral("150MiB")},
        {QStringLiteral("demuxer-max-back-bytes"), QString::number(b.backBufferMs > 0 ? 50 * 1024 * 1024 : 0)},
    };
}

MpvMediaPlayer::MpvMediaPlayer(Options options, QObject *parent)
    : MediaPlayer(parent)
    , m_options(std::move(options))
{
    // The render glue of a video player needs the core at once; an audio player waits for its first
    // load, so that the players made with the audio engine at start cost no mpv threads or buffers
    // until something is played.
    if (m_options.video)
        ensureCore();
}

bool MpvMediaPlayer::ensureCore() const
{
    if (m_handle)
        return true;
    if (m_coreFailed)
        return false;
    m_coreFailed = !const_cast<MpvMediaPlayer *>(this)->startCore();
    return !m_coreFailed;
}

bool MpvMediaPlayer::startCore()
{
    if (!MpvLibrary::load())
        return false;
    m_core = std::shared_ptr<mpv_handle>(mpv().create(), [](mpv_handle *handle) {
        if (handle)
            mpv().terminateDestroy(handle);
    });
    m_handle = m_core.get();
    if (!m_handle) {
        m_core.reset();
        qCWarning(lcPlatform) << "libmpv could not start (the numeric locale must be \"C\")";
        return false;
    }
    applyCoreOptions();
    if (const int rc = mpv().initialize(m_handle); rc < 0) {
        qCWarning(lcPlatform) << "libmpv could not start:" << mpvError(rc);
        m_core.reset();
        m_handle = nullptr;
        return false;
    }
    observeCoreProperties();
    mpv().requestLogMessages(m_handle, "warn");
    // libmpv calls this from its own threads; the events are drained on the UI thread.
    mpv().setWakeupCallback(
        m_handle,
        [](void *ctx) {
            auto *self = static_cast<MpvMediaPlayer *>(ctx);
            QMetaObject::invokeMethod(self, &MpvMediaPlayer::drainEvents, Qt::QueuedConnection);
        },
        this);
    // What was asked of the player before its core existed.
    if (m_volume != 1.0)
        setProperty("volume", QString::number(m_volume * 100.0, 'f', 1));
    if (m_speed != 1.0)
        setProperty("speed", QString::number(m_speed, 'g', 6));
    if (m_playing)
        setProperty("pause", QStringLiteral("no"));
    return true;
}

QList<std::pair<QString, QString>> MpvMediaPlayer::coreOptions() const
{
    QList<std::pair<QString, QString>> settings = {
        {QStringLiteral("vid"), QStringLiteral("no")},
        {QStringLiteral("ytdl"), QStringLiteral("no")},
        {QStringLiteral("load-scripts"), QStringLiteral("no")},
        // mpv's own overlay scripts (statistics, console) answer only key bindings, which are off:
        // left out, no player starts a script thread of its own.
        {QStringLiteral("load-stats-overlay"), QStringLiteral("no")},
        {QStringLiteral("load-osd-console"), QStringLiteral("no")},
        {QStringLiteral("load-auto-profiles"), QStringLiteral("no")},
        {QStringLiteral("config"), QStringLiteral("no")},
        {QStringLiteral("hr-seek"), QStringLiteral("yes")},
        {QStringLiteral("idle"), QStringLiteral("yes")},
        // The file stays loaded at its end, so that a restart is a seek and the end is a state.
        {QStringLiteral("keep-open"), QStringLiteral("yes")},
        {QStringLiteral("pause"), QStringLiteral("yes")},
        {QStringLiteral("audio-display"), QStringLiteral("no")},
        {QStringLiteral("terminal"), QStringLiteral("no")},
        {QStringLiteral("input-default-bindings"), QStringLiteral("no")},
        {QStringLiteral("osc"), QStringLiteral("no")},
        {QStringLiteral("load-unsafe-playlists"), QStringLiteral("no")},
        {QStringLiteral("audio-client-name"), QStringLiteral("Corvane")},
    };
    // By default the system's outputs in mpv's own order, then silence: on a machine without a sound
    // device playback still runs (and ends) in time instead of ending at once.
    settings.append({QStringLiteral("ao"), m_options.audioOutput.isEmpty()
                                               ? QStringLiteral("pipewire,pulse,alsa,jack,sdl,null")
                                               : m_options.audioOutput});
    if (m_options.video) {
        // Pictures go through the render API once a surface attaches; until then the null output
        // takes them, so that a file without sound still plays (and a later attach shows it).
        settings.append({QStringLiteral("vid"), QStringLiteral("auto")});
        settings.append({QStringLiteral("vo"), QStringLiteral("null")});
        settings.append({QStringLiteral("hwdec"), QStringLiteral("no")});
        // The surface's box decides the proportions (the viewer's aspect modes stretch on purpose).
        settings.append({QStringLiteral("keepaspect"), QStringLiteral("no")});
    }
    settings.append(bufferingOptions(m_options.buffering));
    return settings;
}

void MpvMediaPlayer::applyCoreOptions()
{
    const QList<std::pair<QString, QString>> settings = coreOptions();
    for (const auto &[name, value] : settings) {
        const int rc = mpv().setOptionString(m_handle, name.toUtf8().constData(), value.toUtf8().constData());
        if (rc < 0)
            qCWarning(lcPlatform) << "mpv option" << name << "=" << value << "refused:" << mpvError(rc);
    }
}

void MpvMediaPlayer::observeCoreProperties()
{
    mpv().observeProperty(m_handle, 0, "pause", MPV_FORMAT_FLAG);
    mpv().observeProperty(m_handle, 0, "time-pos", MPV_FORMAT_DOUBLE);
    mpv().observeProperty(m_handle, 0, "duration", MPV_FORMAT_DOUBLE);
    mpv().observeProperty(m_handle, 0, "demuxer-cache-time", MPV_FORMAT_DOUBLE);
    mpv().observeProperty(m_handle, 0, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv().observeProperty(m_handle, 0, "eof-reached", MPV_FORMAT_FLAG);
    mpv().observeProperty(m_handle, 0, "idle-active", MPV_FORMAT_FLAG);
    mpv().observeProperty(m_handle, 0, "speed", MPV_FORMAT_DOUBLE);
    if (m_options.video) {
        mpv().observeProperty(m_handle, 0, "dwidth", MPV_FORMAT_INT64);
        mpv().observeProperty(m_handle, 0, "dheight", MPV_FORMAT_INT64);
    }
}

MpvMediaPlayer::~MpvMediaPlayer()
{
    if (!m_handle)
        return;
    mpv().setWakeupCallback(m_handle, nullptr, nullptr);
    // A surface may still hold the core until its render context is freed: nothing plays meanwhile.
    if (m_core.use_count() > 1) {
        mpv().setPropertyString(m_handle, "pause", "yes");
        const char *stop[] = {"stop", nullptr};
        mpv().commandAsync(m_handle, 0, stop);
    }
    m_core.reset();
    m_handle = nullptr;
}

void MpvMediaPlayer::setVideoOutputAttached(bool attached)
{
    if (!m_options.video || !ensureCore())
        return;
    // Changing the output re-creates it; the current picture is drawn again on the new one. Not
    // waited for: the switch needs the render thread, which may itself be waiting for this thread.
    const char *value = attached ? "libmpv" : "null";
    if (const int rc = mpv().setPropertyAsync(m_handle, 0, "vo", MPV_FORMAT_STRING, &value); rc < 0) {
        qCWarning(lcPlatform) << "mpv video output" << value << "refused:" << mpvError(rc);
        return;
    }
    // A paused or finished video decodes nothing more by itself: a seek in place (queued behind
    // the switch) draws its current picture on the new output.
    if (attached && !m_idle) {
        const char *redraw[] = {"seek", "0", "relative+exact", nullptr};
        mpv().commandAsync(m_handle, 0, redraw);
    }
}

QString MpvMediaPlayer::option(const QString &name) const
{
    if (!ensureCore())
        return {};
    char *value = mpv().getPropertyString(m_handle, name.toUtf8().constData());
    if (!value)
        return {};
    const QString text = QString::fromUtf8(value);
    mpv().free(value);
    return text;
}

bool MpvMediaPlayer::setProperty(const char *name, const QString &value)
{
    if (!m_handle || value.isNull())
        return false;
    const int rc = mpv().setPropertyString(m_handle, name, value.toUtf8().constData());
    if (rc < 0)
        qCDebug(lcPlatform) << "mpv property" << name << "refused:" << mpvError(rc);
    return rc >= 0;
}

namespace {

// Sets a key-value list option (demuxer-lavf-o, stream-lavf-o) through a node map.
void setKeyValueList(mpv_handle *handle, const char *name, const QList<std::pair<QByteArray, QByteArray>> &pairs)
{
    std::vector<mpv_node> values(size_t(pairs.size()));
    std::vector<char *> keys(size_t(pairs.size()));
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        values[size_t(i)].format = MPV_FORMAT_STRING;
        values[size_t(i)].u.string = const_cast<char *>(pairs[i].second.constData());
        keys[size_t(i)] = const_cast<char *>(pairs[i].first.constData());
    }
    mpv_node_list list{int(pairs.size()), values.data(), keys.data()};
    mpv_node node;
    node.format = MPV_FORMAT_NODE_MAP;
    node.u.list = &list;
    if (const int rc = mpv().setProperty(handle, name, MPV_FORMAT_NODE, &node); rc < 0)
        qCDebug(lcPlatform) << "mpv property" << name << "refused:" << mpvError(rc);
}

void setStringList(mpv_handle *handle, const char *name, const QList<QByteArray> &items)
{
    std::vector<mpv_node> values(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        values[size_t(i)].format = MPV_FORMAT_STRING;
        values[size_t(i)].u.string = const_cast<char *>(items[i].constData());
    }
    mpv_node_list list{int(items.size()), values.data(), nullptr};
    mpv_node node;
    node.format = MPV_FORMAT_NODE_ARRAY;
    node.u.list = &list;
    if (const int rc = mpv().setProperty(handle, name, MPV_FORMAT_NODE, &node); rc < 0)
        qCDebug(lcPlatform) << "mpv property" << name << "refused:" << mpvError(rc);
}

} // namespace

quint64 MpvMediaPlayer::sendCommand(const QStringList &args)
{
    const quint64 id = m_nextCommandId++;
    if (!m_handle)
        return id;
    QList<QByteArray> utf8;
    for (const QString &arg : args)
        utf8.append(arg.toUtf8());
    std::vector<const char *> argv;
    for (const QByteArray &arg : std::as_const(utf8))
        argv.push_back(arg.constData());
    argv.push_back(nullptr);
    if (const int rc = mpv().commandAsync(m_handle, id, argv.data()); rc < 0) {
        // Reported like a failed reply, on the next turn.
        QMetaObject::invokeMethod(
            this, [this, id, rc] { emit commandSettled(id, false, mpvError(rc)); }, Qt::QueuedConnection);
    }
    return id;
}

QCoro::Task<Status> MpvMediaPlayer::checkLocalSource(MediaSource source)
{
    const quint64 request = ++m_loadRequests;
    if (source.kind == MediaSource::Kind::Url)
        co_return Status();
    const QString path = source.kind == MediaSource::Kind::FileUrl ? source.url.toLocalFile() : source.path;
    QPointer<MpvMediaPlayer> self(this);
    QFuture<QString> checking = QtConcurrent::run(&MpvMediaPlayer::localRefusal, path);
    const QString refusal = co_await checking;
    if (!self)
        co_return Error{Error::Code::Cancelled, QStringLiteral("the player is gone")};
    if (request != m_loadRequests)
        co_return Error{Error::Code::Cancelled, QStringLiteral("replaced by a newer load")};
    if (!refusal.isEmpty()) {
        qCWarning(lcPlatform).noquote() << "local source refused:" << refusal;
        co_return Error{Error::Code::Denied, refusal};
    }
    co_return Status();
}

QCoro::Task<Status> MpvMediaPlayer::load(MediaSource source, qint64 startMs)
{
    if (!ensureCore())
        co_return Error{Error::Code::Unavailable, QStringLiteral("the media engine is not available")};
    if (const QString refusal = source.refusal(); !refusal.isEmpty())
        co_return Error{Error::Code::Invalid, refusal};
    QPointer<MpvMediaPlayer> self(this);
    auto checking = checkLocalSource(source);
    if (const Status checked = co_await checking; !self || !checked.ok())
        co_return checked;
    if (m_loadPending)
        settleLoad(false, QStringLiteral("replaced by a newer load"));
    const quint64 seq = ++m_loadSeq;
    m_loadPending = true;
    m_loadEntry = -1;
    m_network = source.kind == MediaSource::Kind::Url;

    setProperty("start", seconds(qMax<qint64>(0, startMs)));
    QList<QByteArray> headers;
    for (const auto &[name, value] : source.headers)
        headers.append(name + ": " + value);
    setStringList(m_handle, "http-header-fields", headers);
    if (m_network) {
        const QList<std::pair<QByteArray, QByteArray>> whitelist{{"protocol_whitelist", kNetworkProtocols}};
        setKeyValueList(m_handle, "stream-lavf-o", whitelist);
        setKeyValueList(m_handle, "demuxer-lavf-o", whitelist);
        setProperty("cache-pause-wait", QString::number(double(m_options.buffering.bufferForPlaybackMs) / 1000.0));
        m_startedOnce = false;
    } else {
        const QList<std::pair<QByteArray, QByteArray>> whitelist{{"protocol_whitelist", kLocalProtocols}};
        setKeyValueList(m_handle, "stream-lavf-o", whitelist);
        setKeyValueList(m_handle, "demuxer-lavf-o", whitelist);
    }
    // A local file's references (playlist entries, reference movies) could name an address: not followed.
    setProperty("access-references", m_network ? QStringLiteral("yes") : QStringLiteral("no"));
    setProperty("demuxer", source.kind == MediaSource::Kind::FileDemuxer ? QStringLiteral("lavf") : QStringLiteral(""));

    QString target;
    switch (source.kind) {
    case MediaSource::Kind::FilePath:
    case MediaSource::Kind::FileDemuxer:
        target = source.path;
        break;
    case MediaSource::Kind::FileUrl:
    case MediaSource::Kind::Url:
        target = source.url.toString(QUrl::FullyEncoded);
        break;
    }
    m_idle = false;
    m_eof = false;
    m_pausedForCache = false;
    if (m_durationMs) {
        m_durationMs.reset();
        emit durationChanged(-1);
    }
    m_positionMs = qMax<qint64>(0, startMs);
    setLoading(true);

    Completion<Status> done;
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &MpvMediaPlayer::loadSettled, this,
                          [seq, done, connection](quint64 settled, bool ok, const QString &message) mutable {
                              if (settled != seq)
                                  return;
                              QObject::disconnect(*connection);
                              done.complete(ok ? Status() : Status(Error{Error::Code::Io, message}));
                          });
    const quint64 command = sendCommand({QStringLiteral("loadfile"), target, QStringLiteral("replace")});
    auto commandConnection = std::make_shared<QMetaObject::Connection>();
    *commandConnection = connect(this, &MpvMediaPlayer::commandSettled, this,
                                 [this, command, seq, commandConnection](quint64 id, bool ok, const QString &message) {
                                     if (id != command)
                                         return;
                                     QObject::disconnect(*commandConnection);
                                     if (!ok && m_loadPending && m_loadSeq == seq) {
                                         setLoading(false);
                                         settleLoad(false, message);
                                     }
                                 });
    co_return co_await done.wait();
}

void MpvMediaPlayer::settleLoad(bool ok, const QString &message)
{
    if (!m_loadPending)
        return;
    m_loadPending = false;
    const quint64 seq = m_loadSeq;
    // Resumed on the next turn, so that a waiting load never runs inside the event it settles on.
    QMetaObject::invokeMethod(
        this, [this, seq, ok, message] { emit loadSettled(seq, ok, message); }, Qt::QueuedConnection);
}

QCoro::Task<void> MpvMediaPlayer::stop()
{
    ++m_loadRequests; // a load still checking its file ends there
    if (m_loadPending)
        settleLoad(false, QStringLiteral("stopped"));
    if (m_handle) {
        setProperty("pause", QStringLiteral("yes"));
        sendCommand({QStringLiteral("stop")});
    }
    m_idle = true;
    m_eof = false;
    m_pausedForCache = false;
    setLoading(false);
    if (m_playing) {
        m_playing = false;
        emit playingChanged(false);
    }
    refreshState();
    emit playbackEvent();
    co_return;
}

void MpvMediaPlayer::play()
{
    if (m_coreFailed)
        return;
    setProperty("pause", QStringLiteral("no")); // without a core yet: applied when it starts
    if (!m_playing) {
        m_playing = true;
        emit playingChanged(true);
        emit playbackEvent();
    }
}

void MpvMediaPlayer::pause()
{
    if (m_coreFailed)
        return;
    setProperty("pause", QStringLiteral("yes"));
    if (m_playing) {
        m_playing = false;
        emit playingChanged(false);
        emit playbackEvent();
    }
}

QCoro::Task<Status> MpvMediaPlayer::seek(qint64 positionMs)
{
    if (!m_handle || m_idle)
        co_return Error{Error::Code::Invalid, QStringLiteral("nothing is loaded")};
    const qint64 target = qMax<qint64>(0, positionMs);
    Completion<Status> done;
    auto connection = std::make_shared<QMetaObject::Connection>();
    const quint64 id = m_nextCommandId;
    *connection = connect(this, &MpvMediaPlayer::commandSettled, this,
                          [id, done, connection](quint64 settled, bool ok, const QString &message) mutable {
                              if (settled != id)
                                  return;
                              QObject::disconnect(*connection);
                              done.complete(ok ? Status() : Status(Error{Error::Code::Io, message}));
                          });
    sendCommand({QStringLiteral("seek"), seconds(target), QStringLiteral("absolute+exact")});
    m_positionMs = target;
    if (m_eof) {
        m_eof = false;
        refreshState();
    }
    emit positionChanged(target);
    emit playbackEvent();
    co_return co_await done.wait();
}

qint64 MpvMediaPlayer::livePositionMs() const
{
    double seconds = 0;
    if (!m_handle || m_loading || m_idle || m_eof || mpv().getProperty(m_handle, "time-pos", MPV_FORMAT_DOUBLE, &seconds) < 0
        || !std::isfinite(seconds))
        return m_positionMs;
    return qint64(std::floor(seconds * 1000.0));
}

void MpvMediaPlayer::setVolume(double volume)
{
    m_volume = qBound(0.0, volume, 1.0);
    setProperty("volume", QString::number(m_volume * 100.0, 'f', 1));
}

void MpvMediaPlayer::setSpeed(double speed)
{
    if (speed <= 0)
        return;
    setProperty("speed", QString::number(speed, 'g', 6));
    if (m_speed != speed) {
        m_speed = speed;
        emit playbackEvent();
    }
}

ProcessingState MpvMediaPlayer::processingState() const
{
    if (m_loading)
        return ProcessingState::Loading;
    if (m_idle)
        return ProcessingState::Idle;
    if (m_eof)
        return ProcessingState::Completed;
    if (m_pausedForCache)
        return ProcessingState::Buffering;
    return ProcessingState::Ready;
}

void MpvMediaPlayer::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    refreshState();
}

void MpvMediaPlayer::refreshState()
{
    const ProcessingState state = processingState();
    if (state == m_lastState)
        return;
    m_lastState = state;
    emit processingStateChanged(state);
}

void MpvMediaPlayer::drainEvents()
{
    if (!m_handle)
        return;
    for (;;) {
        mpv_event *event = mpv().waitEvent(m_handle, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

void MpvMediaPlayer::handleEvent(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto *property = static_cast<const mpv_event_property *>(event.data);
        handleProperty(property->name, property->format, property->data);
        break;
    }
    case MPV_EVENT_START_FILE: {
        const auto *start = static_cast<const mpv_event_start_file *>(event.data);
        m_currentEntry = start->playlist_entry_id;
        if (m_loadPending && m_loadEntry < 0)
            m_loadEntry = start->playlist_entry_id;
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        if (m_loadPending && m_loadEntry >= 0 && m_loadEntry == m_currentEntry) {
            // The length is known once the file is open; its property event may come a little later.
            double seconds = 0;
            if (mpv().getProperty(m_handle, "duration", MPV_FORMAT_DOUBLE, &seconds) >= 0 && std::isfinite(seconds)
                && seconds > 0) {
                const qint64 duration = qint64(std::floor(seconds * 1000.0));
                if (m_durationMs != duration) {
                    m_durationMs = duration;
                    emit durationChanged(duration);
                }
            }
            if (m_options.video)
                readContainerVideoSize();
            setLoading(false);
            refreshState();
            emit playbackEvent();
            settleLoad(true, {});
        }
        break;
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(event.data);
        if (m_loadPending && end->playlist_entry_id == m_loadEntry) {
            if (end->reason == MPV_END_FILE_REASON_REDIRECT) {
                m_loadEntry = -1; // a playlist: the first entry it expands to is the one loading
            } else if (end->reason == MPV_END_FILE_REASON_ERROR || end->reason == MPV_END_FILE_REASON_EOF) {
                setLoading(false);
                m_idle = true;
                refreshState();
                settleLoad(false, end->reason == MPV_END_FILE_REASON_ERROR ? mpvError(end->error)
                                  : m_options.video                        ? QStringLiteral("the source has nothing to play")
                                                                           : QStringLiteral("the source has no playable audio"));
            }
        } else if (!m_loadPending && end->playlist_entry_id == m_currentEntry) {
            if (end->reason == MPV_END_FILE_REASON_ERROR) {
                m_idle = true;
                refreshState();
                emit errorOccurred(mpvError(end->error));
            }
        }
        break;
    }
    case MPV_EVENT_COMMAND_REPLY:
        emit commandSettled(event.reply_userdata, event.error >= 0, event.error >= 0 ? QString() : mpvError(event.error));
        break;
    case MPV_EVENT_LOG_MESSAGE: {
        const auto *message = static_cast<const mpv_event_log_message *>(event.data);
        qCDebug(lcPlatform).noquote() << "mpv" << message->prefix << QString::fromUtf8(message->text).trimmed();
        break;
    }
    default:
        break;
    }
}

void MpvMediaPlayer::readContainerVideoSize()
{
    // The decoder reports the display size a moment after the file opened; until then the
    // container's picture size, turned and with its pixel aspect, stands in.
    const auto integer = [this](const char *name) -> int64_t {
        int64_t value = 0;
        return mpv().getProperty(m_handle, name, MPV_FORMAT_INT64, &value) >= 0 ? value : 0;
    };
    if (const int64_t w = integer("dwidth"), h = integer("dheight"); w > 0 && h > 0) {
        m_videoSize = QSize(int(w), int(h));
        return;
    }
    double width = double(integer("current-tracks/video/demux-w"));
    double height = double(integer("current-tracks/video/demux-h"));
    double par = 0;
    if (mpv().getProperty(m_handle, "current-tracks/video/demux-par", MPV_FORMAT_DOUBLE, &par) >= 0 && std::isfinite(par)
        && par > 0)
        width *= par;
    const int64_t rotation = integer("current-tracks/video/demux-rotation");
    if (rotation == 90 || rotation == 270)
        std::swap(width, height);
    m_videoSize = width > 0 && height > 0 ? QSize(int(std::lround(width)), int(std::lround(height))) : QSize();
}

void MpvMediaPlayer::handleProperty(const char *name, int format, void *data)
{
    const QByteArrayView key(name);
    const bool has = format != MPV_FORMAT_NONE && data;
    const auto flag = [&] { return has && format == MPV_FORMAT_FLAG && *static_cast<int *>(data) != 0; };
    const auto number = [&]() -> std::optional<double> {
        if (has && format == MPV_FORMAT_DOUBLE && std::isfinite(*static_cast<double *>(data)))
            return *static_cast<double *>(data);
        return std::nullopt;
    };
    if (key == "pause") {
        const bool playing = has && !flag();
        if (playing != m_playing) {
            m_playing = playing;
            emit playingChanged(playing);
        }
    } else if (key == "time-pos") {
        // At the end the position stays at the end, whatever late update still comes.
        if (const auto seconds = number(); seconds && !m_loading && !m_eof) {
            const qint64 ms = qint64(std::floor(*seconds * 1000.0));
            if (ms != m_positionMs) {
                m_positionMs = ms;
                emit positionChanged(ms);
            }
        }
    } else if (key == "duration") {
        std::optional<qint64> duration;
        if (const auto seconds = number(); seconds && *seconds > 0)
            duration = qint64(std::floor(*seconds * 1000.0));
        if (duration != m_durationMs) {
            m_durationMs = duration;
            emit durationChanged(duration.value_or(-1));
        }
    } else if (key == "demuxer-cache-time") {
        m_bufferedMs = qint64(number().value_or(0) * 1000.0);
    } else if (key == "paused-for-cache") {
        const bool paused = flag();
        if (m_pausedForCache && !paused && m_network && !m_startedOnce) {
            // The start threshold served the first start; stalls from now on wait for the resume one.
            m_startedOnce = true;
            setProperty("cache-pause-wait",
                        QString::number(double(m_options.buffering.bufferForPlaybackAfterRebufferMs) / 1000.0));
        }
        m_pausedForCache = paused;
    } else if (key == "eof-reached") {
        m_eof = flag() && !m_idle;
        // mpv pauses at the end (keep-open); the flag may come a moment after this one, and so may
        // the last position.
        if (m_eof && m_playing) {
            m_playing = false;
            emit playingChanged(false);
        }
        if (m_eof && m_durationMs && m_positionMs < *m_durationMs) {
            m_positionMs = *m_durationMs;
            emit positionChanged(m_positionMs);
        }
    } else if (key == "idle-active") {
        if (flag() && !m_loadPending)
            m_idle = true;
    } else if (key == "speed") {
        if (const auto speed = number())
            m_speed = *speed;
    } else if (key == "dwidth" || key == "dheight") {
        const int value = has && format == MPV_FORMAT_INT64 ? int(*static_cast<int64_t *>(data)) : 0;
        if (key == "dwidth")
            m_videoSize.setWidth(value);
        else
            m_videoSize.setHeight(value);
    }
    refreshState();
    emit playbackEvent();
}

} // namespace corvane::platform
