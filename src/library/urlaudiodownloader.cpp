/*
 * Keeps a queue of remote audio tracks and turns its jobs into saved local files, at most
 * kMaxRunning at a time. The enqueue methods restore the stored queue first and append to
 * m_waiting; pump moves jobs to m_running and starts runJob, which resolves the link, downloads to
 * a temporary file, saves it, swaps the library entry and calls pump again. Both lists are written
 * to the preferences, so unfinished jobs come back through bootstrap. The lists have no lock: the
 * work interleaves only where a coroutine waits, and after each wait runJob checks that the
 * downloader still exists.
 */
#include "library/urlaudiodownloader.h"

#include "audio/audiomanager.h"
#include "audio/audiourlservice.h"
#include "downloads/failures.h"
#include "downloads/services.h"
#include "library/libraryservice.h"
#include "library/logging.h"
#include "platform/clock.h"
#include "platform/hostnames.h"
#include "platform/httpclient.h"
#include "platform/logging.h"
#include "platform/prefsstore.h"
#include "storage/filenaming.h"
#include "storage/filetypesniffer.h"
#include "storage/storageservice.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>

#include <stdexcept>

namespace corvane::library {

namespace {

constexpr char kUserAgent[] = "Mozilla/5.0 (Linux; Android 10) AppleWebKit/537.36";

// Carries a failure text from any step to the catch in runJob. The text travels as UTF-8, which is
// how runJob reads it back.
class JobFailure : public std::runtime_error {
public:
    explicit JobFailure(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// A text field: absent or null gives empty, a text itself, anything else none.
std::optional<QString> readText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return QString();
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

quint64 trackHash(const QString &trackId) { return audio::RemoteStart::stableTrackHash(trackId); }

} // namespace

// The stored form of a job, read back by fromJson. artworkUrl is written only when set, so an
// unset one is still unset after a restart.
QJsonObject DownloadJob::toJson() const
{
    QJsonObject object{{QStringLiteral("trackId"), trackId},
                       {QStringLiteral("kind"), audio::kindName(kind)},
                       {QStringLiteral("ref"), ref},
                       {QStringLiteral("displayTitle"), displayTitle},
                       {QStringLiteral("displayArtist"), displayArtist}};
    if (artworkUrl)
        object.insert(QStringLiteral("artworkUrl"), *artworkUrl);
    return object;
}

// Tolerates missing texts but not wrong types: an absent title becomes empty, while a number as
// title rejects the whole job. trackId and ref must be non-empty, since the queue finds jobs by
// the one and downloads from the other.
std::optional<DownloadJob> DownloadJob::fromJson(const QJsonObject &object)
{
    const std::optional<QString> kind = readText(object, QStringLiteral("kind"));
    const std::optional<QString> trackId = readText(object, QStringLiteral("trackId"));
    const std::optional<QString> ref = readText(object, QStringLiteral("ref"));
    const std::optional<QString> title = readText(object, QStringLiteral("displayTitle"));
    const std::optional<QString> artist = readText(object, QStringLiteral("displayArtist"));
    const std::optional<QString> artwork = readText(object, QStringLiteral("artworkUrl"));
    if (!kind || !trackId || !ref || !title || !artist || !artwork || trackId->isEmpty() || ref->isEmpty())
        return std::nullopt;
    DownloadJob job;
    job.trackId = *trackId;
    // A kind name that kindFromName does not know is treated as a direct link instead of losing
    // the job.
    job.kind = audio::kindFromName(*kind).value_or(audio::LibraryTrackKind::DirectUrl);
    // A file is never downloaded; a stored local job is read as the direct link it names.
    if (job.kind == audio::LibraryTrackKind::LocalFile)
        job.kind = audio::LibraryTrackKind::DirectUrl;
    job.ref = *ref;
    job.displayTitle = *title;
    job.displayArtist = *artist;
    // readText gives empty text both for a missing value and for a stored empty one, so the key is
    // looked at again: null or absent leaves artworkUrl unset, while "" sets it to an empty text.
    if (object.contains(QStringLiteral("artworkUrl")) && !object.value(QStringLiteral("artworkUrl")).isNull())
        job.artworkUrl = *artwork;
    return job;
}

QString DownloadDashboard::toString() const
{
    return QStringLiteral("DownloadDashboard(active: %1, queued: %2, completed: %3, failed: %4)")
        .arg(active)
        .arg(queued)
        .arg(completed)
        .arg(failed);
}

UrlAudioDownloader::UrlAudioDownloader(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

UrlAudioDownloader::~UrlAudioDownloader() = default;

// Reads the stored queue once and starts it. There is no wait inside, so the queue is complete
// when the call returns.
QCoro::Task<> UrlAudioDownloader::bootstrap()
{
    if (m_bootstrapped)
        co_return;
    // Set before reading, so a list that cannot be read is not tried again; it stays stored until
    // the next persistQueue replaces it.
    m_bootstrapped = true;
    const QString stored = m_services.prefs ? m_services.prefs->getString(kQueueKey).value_or(QString()) : QString();
    if (!stored.isEmpty()) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isArray()) {
            qCWarning(lcLibrary).noquote() << "UrlAudioDownloader: bootstrap failed:"
                                           << (error.error != QJsonParseError::NoError ? error.errorString()
                                                                                       : QStringLiteral("not a list"));
        } else {
            for (const QJsonValue &element : document.array()) {
                if (!element.isObject())
                    continue;
                // One unreadable entry is skipped without losing the others, and a second entry
                // with the same trackId is dropped.
                const std::optional<DownloadJob> job = DownloadJob::fromJson(element.toObject());
                if (job && !isActiveOrQueued(job->trackId))
                    m_waiting.append(*job);
            }
        }
    }
    pump();
}

// Only appends to m_waiting. Saving, announcing and starting are left to the caller, so that a
// batch does each of them once. False means a local file or a track that is already waiting or
// running.
bool UrlAudioDownloader::addJob(const audio::LibraryTrack &track)
{
    if (track.isLocalFile())
        return false;
    const QString id = track.id();
    if (isActiveOrQueued(id))
        return false;
    m_waiting.append(DownloadJob{id, track.kind, track.ref, track.title.value_or(QString()), track.artist.value_or(QString()),
                                 track.artworkUrl});
    return true;
}

QCoro::Task<> UrlAudioDownloader::enqueueTrack(audio::LibraryTrack track)
{
    // Without the restore, persistQueue below would overwrite the stored jobs with a list that
    // holds only the new one.
    if (!m_bootstrapped)
        co_await bootstrap();
    if (!addJob(track))
        co_return;
    persistQueue();
    // Announced before pump as well: on an idle downloader listeners first see the job as queued,
    // then as active.
    publishDashboard();
    pump();
}

// Returns how many tracks were really added. A repeat within the list is caught too, because the
// first one is already in m_waiting: the same link twice plus a local file gives 1.
QCoro::Task<int> UrlAudioDownloader::enqueueTracks(QList<audio::LibraryTrack> tracks)
{
    if (!m_bootstrapped)
        co_await bootstrap();
    int added = 0;
    for (const audio::LibraryTrack &track : tracks) {
        if (addJob(track))
            ++added;
    }
    if (added > 0) {
        persistQueue();
        publishDashboard();
        pump();
    }
    co_return added;
}

QCoro::Task<> UrlAudioDownloader::prioritiseTrack(QString trackId)
{
    // Starts at 1 because the job at 0 is next anyway. A running or unknown trackId matches
    // nothing here and changes nothing, and no running job is interrupted to make room.
    for (qsizetype i = 1; i < m_waiting.size(); ++i) {
        if (m_waiting[i].trackId == trackId) {
            m_waiting.move(i, 0);
            persistQueue();
            break;
        }
    }
    co_return;
}

// Keeps trackId unique across both lists, which runJob depends on when it removes its job by id.
bool UrlAudioDownloader::isActiveOrQueued(const QString &trackId) const
{
    const auto same = [&trackId](const DownloadJob &job) { return job.trackId == trackId; };
    return std::any_of(m_running.begin(), m_running.end(), same) || std::any_of(m_waiting.begin(), m_waiting.end(), same);
}

void UrlAudioDownloader::dismissCompleted()
{
    if (m_completed == 0 && m_failed == 0)
        return;
    m_completed = 0;
    m_failed = 0;
    publishDashboard();
}

// Has a value only while runJob is at work on the track; a waiting or finished one gives none.
std::optional<DownloadProgress> UrlAudioDownloader::progressFor(const QString &trackId) const
{
    const auto it = m_progress.constFind(trackId);
    if (it == m_progress.constEnd())
        return std::nullopt;
    return *it;
}

// Fills the free slots from the front of the queue. It need not save: moving the first waiting job
// to the end of m_running leaves the stored order, running then waiting, as it was.
void UrlAudioDownloader::pump()
{
    // Noted before the loop, which may empty m_waiting; the dashboard has to be published if any
    // job was taken.
    const bool anything = m_running.size() < kMaxRunning && !m_waiting.isEmpty();
    while (m_running.size() < kMaxRunning && !m_waiting.isEmpty()) {
        const DownloadJob job = m_waiting.takeFirst();
        // Listed as running before runJob starts, because a job that fails without having to wait
        // removes itself from m_running before runJob returns.
        m_running.append(job);
        runJob(job);
    }
    if (anything)
        publishDashboard();
}

// Takes one job from link to library entry. A failing step throws, and both outcomes meet after
// the catch, where the slot is freed and the next job started. The job is held by value, as its
// list entry may move or go while the coroutine waits.
QCoro::Task<> UrlAudioDownloader::runJob(DownloadJob job)
{
    QPointer<UrlAudioDownloader> self(this);
    const QString id = job.trackId;
    publish(id, 0.0, DownloadStage::Resolving);
    QString failure;
    QString savedPath;
    const audio::LibraryTrack track{job.kind, job.ref, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    const QString source = audio::RemoteStart::sourceUrlForRemoteTrack(track);
    // The step a failure ended, as the reports name it.
    QString stage = QStringLiteral("resolve");
    try {
        if (!m_services.resolve)
            throw JobFailure(QStringLiteral("no link resolver"));
        const audio::ResolvedAudio resolved = co_await m_services.resolve(source);
        // The downloader may be destroyed during any wait; from then on no member may be touched.
        if (!self)
            co_return;
        publish(id, 0.0, DownloadStage::Downloading);
        stage = QStringLiteral("file_transfer");
        const QString temp = co_await downloadToTemp(job, resolved.streamUrl);
        if (!self)
            co_return;
        publish(id, 1.0, DownloadStage::Saving);
        stage = QStringLiteral("save");
        const platform::Result<QString> saved =
            co_await m_services.storage->saveFile(temp, finalFilenameFor(job, resolved.title), true);
        // Removed before the check on self and before the result is looked at, so the temporary
        // file goes whether the save worked, failed or outlived the downloader.
        QFile::remove(temp);
        if (!self)
            co_return;
        if (!saved.ok())
            throw JobFailure(QStringLiteral("StorageService.saveFile returned null"));
        savedPath = saved.value();
        // The entry is found by the remote track's id and becomes a local track at the saved path.
        if (m_services.library)
            m_services.library->replaceTrack(id, audio::LibraryTrack::local(savedPath, resolved.durationMs));
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
        // An empty failure means success below, so an exception without a message must be given a
        // text.
        if (failure.isEmpty())
            failure = QStringLiteral("unknown error");
    }
    if (!self)
        co_return;
    if (failure.isEmpty()) {
        publish(id, 1.0, DownloadStage::Done);
        ++m_completed;
        // The job is still in m_running while finished is emitted: a slot that enqueues the same
        // track at once is refused as a duplicate.
        emit finished(DownloadResult{id, true, savedPath});
    } else {
        qCWarning(lcLibrary).noquote() << "UrlAudioDownloader: job" << id << "failed:" << failure;
        reportFailure(job, source, failure, stage);
        publish(id, 0.0, DownloadStage::Failed);
        ++m_failed;
        emit finished(DownloadResult{id, false, {}});
    }
    // Has to come before persistQueue, or the ended job would be stored and downloaded again at
    // the next start. This holds for failed jobs too: they leave the queue and are not retried.
    m_running.removeIf([&id](const DownloadJob &running) { return running.trackId == id; });
    m_progress.remove(id);
    persistQueue();
    publishDashboard();
    pump();
}

// Fetches the stream into a new file in the temporary folder and returns its path, which the
// caller then has to remove. A finished transfer is not enough: status, length, type and first
// bytes are checked in turn, and on any error the file is deleted before the failure is thrown.
QCoro::Task<QString> UrlAudioDownloader::downloadToTemp(DownloadJob job, QString streamUrl)
{
    const QString dir = m_services.tempDir ? m_services.tempDir() : QString();
    if (dir.isEmpty() || !m_services.http)
        throw JobFailure(QStringLiteral("no temporary folder"));
    const QUrl url(streamUrl);
    // A playlist of segments is no audio file: saving it would keep a text file of links.
    if (url.path().endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive))
        throw JobFailure(QStringLiteral("HLS streams cannot be saved offline"));
    // The time in milliseconds gives a later try of the same track a name of its own.
    const QString temp = QStringLiteral("%1/corvane_dl_%2_%3.part")
                             .arg(dir)
                             .arg(trackHash(job.trackId))
                             .arg(platform::Clock::instance().now().toMSecsSinceEpoch());
    platform::HttpRequest request;
    request.url = url;
    request.headers = {{QByteArray("User-Agent"), QByteArray(kUserAgent)}};
    request.idleTimeoutMs = m_services.idleTimeoutMs;
    // The byte count is checked against the stated length.
    request.identityEncoding = true;
    request.saveToFile = temp;
    // Owned by the coroutine, so the transfer lives through the wait and until its result has been
    // read.
    std::unique_ptr<platform::HttpTransfer> transfer(m_services.http->start(request));
    QPointer<UrlAudioDownloader> self(this);
    const QString id = job.trackId;
    connect(transfer.get(), &platform::HttpTransfer::progress, this, [this, id](qint64 received, qint64 total) {
        // A total below 1 gives no usable share, so nothing is published then. Otherwise 250 of
        // 1000 bytes gives 0.25, and more bytes than stated stay at 1.0.
        if (total >= 1)
            publish(id, std::clamp(double(received) / double(total), 0.0, 1.0), DownloadStage::Downloading);
    });
    const platform::HttpResult result = co_await transfer->waitForFinished();
    QString error;
    if (!result.ok()) {
        // A status outside 200 to 299 says more than the client's message and is preferred;
        // without one, as when no answer came, the message is used.
        error = result.error().status > 0 && (result.error().status < 200 || result.error().status > 299)
                    ? QStringLiteral("HTTP %1").arg(result.error().status)
                    : result.error().message;
    } else {
        const platform::HttpResponse &response = result.value();
        const QByteArray type = response.header("Content-Type").toLower();
        // The first match decides the text, so an error page is reported by its status rather than
        // as a wrong type. The length check is skipped when contentLength is negative.
        if (!response.isSuccess())
            error = QStringLiteral("HTTP %1").arg(response.status);
        else if (response.contentLength >= 0 && response.bodyBytes < response.contentLength)
            error = QStringLiteral("the body ended after %1 of %2 bytes").arg(response.bodyBytes).arg(response.contentLength);
        else if (type.contains("mpegurl"))
            error = QStringLiteral("HLS streams cannot be saved offline");
        else if (type.startsWith("text/html") || type.startsWith("application/xhtml"))
            error = QStringLiteral("The link did not lead to a media file");
        else if (response.bodyBytes == 0)
            error = QStringLiteral("The link did not lead to a media file");
        if (error.isEmpty()) {
            // What the bytes are, whatever the type says: a playlist or a page is no track.
            QFile body(temp);
            QByteArray head;
            if (body.open(QIODevice::ReadOnly))
                head = body.read(512);
            if (storage::FileTypeSniffer::isPageOrPlaylist(head)) {
                // A UTF-8 byte order mark is cut off first, since it would hide the #EXTM3U that
                // tells a playlist from a page.
                const QByteArray text = (head.startsWith("\xEF\xBB\xBF") ? head.mid(3) : head).trimmed();
                error = text.startsWith("#EXTM3U") ? QStringLiteral("HLS streams cannot be saved offline")
                                                   : QStringLiteral("The link did not lead to a media file");
            }
        }
    }
    if (!error.isEmpty()) {
        // The file opened for the look at its first bytes is closed by now, which Windows needs
        // before it can be deleted.
        QFile::remove(temp);
        throw JobFailure(error);
    }
    co_return temp;
}

// Passes a failed job on to the reporter, if there is one. The label and the address are derived
// from source, the track's own link, and not from the resolved stream address.
void UrlAudioDownloader::reportFailure(const DownloadJob &job, const QString &source, const QString &failure,
                                       const QString &stage)
{
    // A source on the user's own machine or network names no site, and its address is theirs alone.
    if (!m_services.reporter || platform::isLocalNetworkHost(QUrl(source).host()))
        return;
    // The resolver's and the client's texts may carry addresses.
    const QString error = platform::redactUrlsInText(failure);
    if (!downloads::Failures::shouldReport(error))
        return;
    const QVariantMap meta{{QStringLiteral("mediaType"), QStringLiteral("audio")},
                           {QStringLiteral("source"), QStringLiteral("audio_library")},
                           {QStringLiteral("kind"), audio::kindName(job.kind)},
                           {QStringLiteral("stage"), stage}};
    m_services.reporter->report(error, meta, downloads::Failures::platformLabelFor(source),
                                downloads::Failures::reportableUrl(source));
}

// Takes the name from the resolved title, then the title the job was queued with, then the track's
// hash. The extension comes from the link, not from the downloaded bytes, with .m4a where the link
// shows no listed one.
QString UrlAudioDownloader::finalFilenameFor(const DownloadJob &job, const QString &resolvedTitle)
{
    QString base = resolvedTitle;
    if (base.isEmpty())
        base = job.displayTitle;
    if (base.isEmpty())
        base = QStringLiteral("audio_%1").arg(trackHash(job.trackId));
    QString extension = QStringLiteral(".m4a");
    if (job.kind != audio::LibraryTrackKind::Youtube) {
        QString path = job.ref.toLower();
        const qsizetype query = path.indexOf(QLatin1Char('?'));
        // The query is cut off so that it cannot choose the extension: "Song.MP3?x=1" gives .mp3,
        // while "play?f=a.mp3" is read as "play" and keeps .m4a.
        if (query >= 0)
            path.truncate(query);
        for (const char *candidate : {".mp3", ".m4a", ".aac", ".ogg", ".flac", ".wav", ".opus", ".wma"}) {
            if (path.endsWith(QLatin1String(candidate))) {
                extension = QLatin1String(candidate);
                break;
            }
        }
    }
    return storage::FileNaming::named(base, extension, storage::MediaType::Audio).fileName();
}

void UrlAudioDownloader::publish(const QString &trackId, double fraction, DownloadStage stage)
{
    const DownloadProgress progress{trackId, fraction, stage};
    // Stored before the signal, so a slot that asks progressFor gets the same value.
    m_progress.insert(trackId, progress);
    emit progressed(progress);
}

void UrlAudioDownloader::publishDashboard()
{
    const DownloadDashboard dashboard{int(m_running.size()), int(m_waiting.size()), m_completed, m_failed};
    // Callers may publish freely: the signal goes out only when one of the four numbers differs
    // from the last ones announced.
    if (dashboard == m_lastDashboard)
        return;
    m_lastDashboard = dashboard;
    emit dashboardChanged(dashboard);
}

void UrlAudioDownloader::persistQueue()
{
    if (!m_services.prefs)
        return;
    QJsonArray array;
    // Running jobs go first, so those cut off by a shutdown are the first to start again, from the
    // beginning. With both lists empty an empty array is stored, which clears the earlier queue.
    for (const QList<DownloadJob> *list : {&m_running, &m_waiting}) {
        for (const DownloadJob &job : *list)
            array.append(job.toJson());
    }
    m_services.prefs->setString(kQueueKey, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

} // namespace corvane::library
