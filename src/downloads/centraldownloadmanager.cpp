#include "downloads/centraldownloadmanager.h"

#include "downloads/backgrounddownloadservice.h"
#include "downloads/contenttypes.h"
#include "downloads/failures.h"
#include "downloads/filenames.h"
#include "downloads/logging.h"
#include "downloads/segmentplanner.h"
#include "downloads/services.h"
#include "downloads/transferutil.h"
#include "storage/filenaming.h"
#include "storage/storageservice.h"

#include "platform/checkednumbers.h"
#include "platform/httpclient.h"
#include "platform/logging.h"
#include "platform/notifier.h"
#include "platform/prefsstore.h"

#include <QScopeGuard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane::downloads {

using platform::CancelToken;
using platform::Clock;
using platform::HttpError;
using platform::HttpRequest;
using platform::HttpResponse;
using platform::HttpResult;
using platform::HttpTransfer;

namespace {

constexpr qint64 kNotifyIntervalMs = 200;
// What the segmented path appends to a task's temporary name for its parts (".part5", "_seg5").
constexpr qsizetype kTempEndingBytes = 16;
constexpr qint64 kUrlWindowMs = 3000;
constexpr qint64 kNameWindowMs = 12000;
constexpr qint64 kPruneAgeMs = 300000;
constexpr int kAttempts = 4;
constexpr qint64 kMinFileBytes = 512;
constexpr qint64 kSmallVideoBytes = 5 * 1024 * 1024;

const QString kMobileAgent = QStringLiteral(
    "Mozilla/5.0 (Linux; Android 11; SM-G998B) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Mobile "
    "Safari/537.36");

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

int clampRound(double value, int lo, int hi)
{
    if (!std::isfinite(value))
        return lo;
    return std::clamp(int(std::lround(value)), lo, hi);
}

void prune(QHash<QString, qint64> &map, qint64 now)
{
    if (map.size() <= 64)
        return;
    for (auto it = map.begin(); it != map.end();) {
        if (now - it.value() > kPruneAgeMs)
            it = map.erase(it);
        else
            ++it;
    }
}

// Secrets of a request never go into the stored task records.
bool isSecretHeader(const QString &name)
{
    return name.compare(QLatin1String("Cookie"), Qt::CaseInsensitive) == 0
           || name.compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0
           || name.compare(QLatin1String("Proxy-Authorization"), Qt::CaseInsensitive) == 0;
}

} // namespace

struct CentralDownloadManager::Entry {
    DownloadTask task;
    std::optional<CancelToken> token;
    QString tempPath;
    bool tracked = false;
    // The stored record of a finished task, kept so that progress of the running ones does not
    // rebuild it; made again when the task's status changes.
    QByteArray record;
    std::optional<DownloadStatus> recordStatus;
    bool unrecorded = false; // a private tab's: never in the stored records
    // A mirrored transfer's link, for its failure report only (the task itself has no address).
    QString reportSource;
    // Judges each redirect of the task's requests (null: none); checksRedirects is kept in the
    // records, so a task that had a judge never follows redirects freely after a restart.
    platform::RedirectCheck mayRedirectTo;
    bool checksRedirects = false;
    // Who asked for it (startDownload's requester); only that requester's requests are its duplicates.
    QString requester;
    // Bumped by every new run; a run that finds another generation lets the newer one be.
    quint64 generation = 0;
    // The six parts of a run are still on (a pause has not wound them down yet), and a resume came
    // meanwhile: the next run starts once they have stopped, from what they left.
    bool partsRunning = false;
    bool resumeWhenStopped = false;
};

// How a run ended when it did not end in a saved file.
struct CentralDownloadManager::RunFailure {
    bool cancelled = false;
    QString message;
};

CentralDownloadManager::CentralDownloadManager(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_lastNotifyMs(std::numeric_limits<qint64>::min() / 2)
{
    if (!m_services.notices) {
        m_ownNotifier = std::make_unique<platform::FakeNotifier>();
        m_ownNotices = std::make_unique<BackgroundDownloadService>(*m_ownNotifier);
        m_services.notices = m_ownNotices.get();
    }
    if (m_services.connectivity)
        connect(m_services.connectivity, &IConnectivity::changed, this,
                &CentralDownloadManager::handleConnectivityChanged);
    storage::StorageService &storage = *m_services.storage;
    connect(&storage, &storage::StorageService::fileRemoved, this, &CentralDownloadManager::forgetSavedFile);
    connect(&storage, &storage::StorageService::fileRenamed, this,
            [this](const QString &oldPath, const QString &) { forgetSavedFile(oldPath); });
}

CentralDownloadManager::~CentralDownloadManager()
{
    m_trailing.cancel();
}

QString CentralDownloadManager::recordsKey()
{
    return QStringLiteral("corvane_download_tasks_v1");
}

std::optional<QString> CentralDownloadManager::extensionFromContentType(const std::optional<QString> &contentType)
{
    return ContentTypes::extensionFromContentType(contentType);
}

std::optional<QString> CentralDownloadManager::parseContentDispositionFilename(const std::optional<QString> &value)
{
    return ContentTypes::parseContentDispositionFilename(value);
}

bool CentralDownloadManager::looksLikeGeneratedFilename(const QString &name)
{
    return FileNames::looksLikeGeneratedFilename(name);
}

QString CentralDownloadManager::friendlyGenericError(const QString &errorText)
{
    return Failures::friendlyGenericError(errorText);
}

QString CentralDownloadManager::platformLabelFor(const QString &url)
{
    return Failures::platformLabelFor(url);
}

QString CentralDownloadManager::dedupKeyForUrl(const QString &url)
{
    return FileNames::dedupKeyForUrl(url);
}

QMap<QString, QString> CentralDownloadManager::defaultHeaders(const QString &url)
{
    QString origin;
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (parsed.isValid() && !parsed.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
        origin = scheme + QStringLiteral("://") + parsed.host();
        const int port = parsed.port();
        if (port != -1 && port != (scheme == QLatin1String("http") ? 80 : 443))
            origin += QLatin1Char(':') + QString::number(port);
    }
    return {{QStringLiteral("User-Agent"), kMobileAgent},
            {QStringLiteral("Accept"), QStringLiteral("*/*")},
            {QStringLiteral("Accept-Language"), QStringLiteral("en-US,en;q=0.9")},
            {QStringLiteral("Referer"), origin},
            {QStringLiteral("Origin"), origin},
            {QStringLiteral("Connection"), QStringLiteral("keep-alive")}};
}

// ---- the task list ---------------------------------------------------------------------------

CentralDownloadManager::EntryPtr CentralDownloadManager::find(const QString &id) const
{
    for (const EntryPtr &entry : m_tasks) {
        if (entry->task.id == id)
            return entry;
    }
    return nullptr;
}

std::optional<DownloadTask> CentralDownloadManager::taskById(const QString &id) const
{
    if (const EntryPtr entry = find(id))
        return entry->task;
    return std::nullopt;
}

QList<DownloadTask> CentralDownloadManager::tasks() const
{
    QList<DownloadTask> out;
    for (const EntryPtr &entry : m_tasks)
        out.append(entry->task);
    return out;
}

QList<DownloadTask> CentralDownloadManager::activeTasks() const
{
    QList<DownloadTask> out;
    for (const EntryPtr &entry : m_tasks) {
        if (entry->task.isActive())
            out.append(entry->task);
    }
    return out;
}

QList<DownloadTask> CentralDownloadManager::completedTasks() const
{
    QList<DownloadTask> out;
    for (const EntryPtr &entry : m_tasks) {
        if (entry->task.status == DownloadStatus::Complete)
            out.append(entry->task);
    }
    return out;
}

QList<DownloadTask> CentralDownloadManager::failedTasks() const
{
    QList<DownloadTask> out;
    for (const EntryPtr &entry : m_tasks) {
        if (entry->task.status == DownloadStatus::Failed || entry->task.status == DownloadStatus::Cancelled)
            out.append(entry->task);
    }
    return out;
}

void CentralDownloadManager::insertFront(const EntryPtr &entry)
{
    m_tasks.prepend(entry);
    notify();
}

void CentralDownloadManager::notify()
{
    // The records follow every change at once (they leave out what changes all the time), so a
    // process that dies between two listener calls has stored its last state.
    persist();
    // Progress is told at most every kNotifyIntervalMs; a task that starts, ends or changes state
    // is told at once, so a finished download shows as finished the moment it is.
    Clock &clock = Clock::instance();
    const qint64 now = clock.nowMs();
    if (now - m_lastNotifyMs >= kNotifyIntervalMs || statusesNow() != m_toldStatuses) {
        m_lastNotifyMs = now;
        m_trailing.cancel();
        emitNow();
        return;
    }
    if (m_trailing.isActive())
        return;
    m_trailing = clock.singleShot(kNotifyIntervalMs - (now - m_lastNotifyMs), this, [this] {
        m_lastNotifyMs = Clock::instance().nowMs();
        emitNow();
    });
}

void CentralDownloadManager::emitNow()
{
    m_toldStatuses = statusesNow();
    emit tasksChanged();
}

QByteArray CentralDownloadManager::statusesNow() const
{
    QByteArray statuses;
    statuses.reserve(m_tasks.size());
    for (const EntryPtr &entry : m_tasks)
        statuses.append(char(entry->task.status));
    return statuses;
}

namespace {

QByteArray recordOf(const DownloadTask &t, const QString &tempPath, bool tracked, bool checksRedirects)
{
    QJsonObject record{{QStringLiteral("id"), t.id},
                       {QStringLiteral("url"), t.url},
                       {QStringLiteral("fileName"), t.fileName},
                       {QStringLiteral("mediaType"), t.mediaType},
                       {QStringLiteral("status"), statusName(t.status)}};
    // A complete task is only listed; the others may run again (resume, retry) and need their
    // request; only a running one has a partial file.
    if (t.status != DownloadStatus::Complete) {
        QJsonObject headers;
        for (auto it = t.headers.constBegin(); it != t.headers.constEnd(); ++it) {
            if (!isSecretHeader(it.key()))
                headers.insert(it.key(), it.value());
        }
        record.insert(QStringLiteral("headers"), headers);
        record.insert(QStringLiteral("tracked"), tracked);
        if (checksRedirects)
            record.insert(QStringLiteral("checksRedirects"), true);
    }
    if (t.isActive() || t.status == DownloadStatus::Paused) {
        record.insert(QStringLiteral("tempPath"), tempPath);
        // The version the partial file holds bytes of, so a resume after a restart keeps to it.
        if (t.validator)
            record.insert(QStringLiteral("validator"),
                          QJsonObject{{QStringLiteral("etag"), t.validator->etag},
                                      {QStringLiteral("lastModified"), t.validator->lastModified},
                                      {QStringLiteral("total"), double(t.validator->total)}});
        // What each part of a paused six-part transfer holds, so a resume after a restart asks for
        // the rest of each part only.
        if (t.status == DownloadStatus::Paused && !t.partBytes.isEmpty()) {
            QJsonArray parts;
            for (const qint64 bytes : t.partBytes)
                parts.append(double(bytes));
            record.insert(QStringLiteral("partBytes"), parts);
        }
    }
    // Progress of a running task changes all the time and is learnt again from the file.
    if (!t.isActive())
        record.insert(QStringLiteral("progress"), t.progress);
    if (t.savedPath)
        record.insert(QStringLiteral("savedPath"), *t.savedPath);
    if (t.errorMessage)
        record.insert(QStringLiteral("errorMessage"), *t.errorMessage);
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

} // namespace

void CentralDownloadManager::persist()
{
    if (!m_services.records)
        return;
    QByteArray text("[");
    int finished = 0;
    bool first = true;
    for (const EntryPtr &entry : m_tasks) {
        if (entry->unrecorded)
            continue;
        const DownloadTask &t = entry->task;
        const bool done = !t.isActive() && t.status != DownloadStatus::Paused;
        if (done && ++finished > kStoredFinishedTasks)
            continue;
        // A finished task's record stays as it was made until its status changes.
        if (!done || entry->recordStatus != t.status || entry->record.isEmpty()) {
            entry->record = recordOf(t, entry->tempPath, entry->tracked, entry->checksRedirects);
            entry->recordStatus = done ? std::optional<DownloadStatus>(t.status) : std::nullopt;
        }
        if (!first)
            text += ',';
        first = false;
        text += entry->record;
    }
    text += ']';
    const QString records = QString::fromUtf8(text);
    if (records == m_lastRecords)
        return;
    m_lastRecords = records;
    m_services.records->setString(recordsKey(), records);
}

namespace {

// A task's partial file, and the parts of its segmented run beside it.
struct TemporaryNames {
    QStringList exact;
    QStringList prefixes;

    void add(const QString &id, const QString &tempFileName)
    {
        exact << tempFileName;
        prefixes << tempFileName + u'.' << QStringLiteral("corvane_") + id + QStringLiteral("_seg");
    }
    std::function<bool(const QString &name)> matcher() const
    {
        return [exact = exact, prefixes = prefixes](const QString &name) {
            return exact.contains(name)
                   || std::any_of(prefixes.begin(), prefixes.end(), [&](const QString &p) { return name.startsWith(p); });
        };
    }
};

} // namespace

std::function<bool(const QString &name)> CentralDownloadManager::temporaryNamesInUse() const
{
    TemporaryNames names;
    for (const EntryPtr &entry : m_tasks) {
        const QString temp = QFileInfo(entry->tempPath).fileName();
        if (temp.isEmpty() || entry->task.id.isEmpty())
            continue;
        const DownloadStatus status = entry->task.status;
        if (entry->task.isActive() || status == DownloadStatus::Paused || status == DownloadStatus::Queued)
            names.add(entry->task.id, temp);
    }
    return names.matcher();
}

std::function<bool(const QString &name)> CentralDownloadManager::storedTemporaryNames(const platform::PrefsStore &records)
{
    TemporaryNames names;
    const QJsonArray list = QJsonDocument::fromJson(records.getString(recordsKey()).value_or(QString()).toUtf8()).array();
    for (const QJsonValue &value : list) {
        const QJsonObject r = value.toObject();
        const auto status = statusFromName(r.value(QStringLiteral("status")).toString());
        const QString id = r.value(QStringLiteral("id")).toString();
        const QString temp = QFileInfo(r.value(QStringLiteral("tempPath")).toString()).fileName();
        if (!status || id.isEmpty() || temp.isEmpty())
            continue;
        const bool mayRun = *status == DownloadStatus::Queued || *status == DownloadStatus::Downloading
                            || *status == DownloadStatus::Saving || *status == DownloadStatus::Paused;
        if (!mayRun)
            continue;
        names.add(id, temp);
    }
    return names.matcher();
}

void CentralDownloadManager::catchUpProgress()
{
    // Each transfer's progress lands on its task at once (the queue's own connection).
    m_services.http->reportHeldProgress();
    persist();
}

void CentralDownloadManager::forgetSavedFile(const QString &path)
{
    if (path.isEmpty())
        return;
    const qsizetype before = m_tasks.size();
    m_tasks.removeIf([&](const EntryPtr &e) {
        return e->task.status == DownloadStatus::Complete && e->task.savedPath == path;
    });
    if (m_tasks.size() != before)
        notify();
}

namespace {

// What each part of a paused six-part transfer holds, from its stored record. Counts that no run
// of the task's length can hold are none: the resume starts over.
void takeHeldParts(DownloadTask &t, const QJsonValue &stored)
{
    const QJsonArray parts = stored.toArray();
    if (!t.validator || t.validator->total <= 0 || parts.size() != SegmentPlanner::kSegments)
        return;
    const QList<SegmentBounds> bounds = SegmentPlanner::plan(t.validator->total);
    QList<qint64> held;
    QList<int> shown;
    for (int i = 0; i < SegmentPlanner::kSegments; ++i) {
        const auto bytes = platform::checked::jsonInt64(parts.at(i), platform::checked::Fraction::Refuse, 0);
        if (!bytes || *bytes > bounds.value(i).length())
            return;
        held.append(*bytes);
        shown.append(clampRound(double(*bytes) / double(bounds[i].length()) * 100, 0, 100));
    }
    t.partBytes = held;
    t.segmented = true;
    t.activeConnections = SegmentPlanner::kSegments;
    t.segmentProgress = shown;
}

} // namespace

void CentralDownloadManager::restore()
{
    const auto said = qScopeGuard([this] { emit restored(); });
    if (!m_services.records)
        return;
    const auto text = m_services.records->getString(recordsKey());
    if (!text)
        return;
    const QJsonArray list = QJsonDocument::fromJson(text->toUtf8()).array();
    QList<EntryPtr> resumed;
    for (const QJsonValue &value : list) {
        const QJsonObject r = value.toObject();
        const QString id = r.value(QStringLiteral("id")).toString();
        const auto status = statusFromName(r.value(QStringLiteral("status")).toString());
        if (id.isEmpty() || !status || find(id))
            continue;
        auto entry = std::make_shared<Entry>();
        DownloadTask &t = entry->task;
        t.id = id;
        t.url = r.value(QStringLiteral("url")).toString();
        t.fileName = r.value(QStringLiteral("fileName")).toString();
        t.mediaType = r.value(QStringLiteral("mediaType")).toString();
        t.status = *status;
        t.progress = r.value(QStringLiteral("progress")).toInt(0);
        if (r.contains(QStringLiteral("savedPath")))
            t.savedPath = r.value(QStringLiteral("savedPath")).toString();
        if (r.contains(QStringLiteral("errorMessage")))
            t.errorMessage = r.value(QStringLiteral("errorMessage")).toString();
        const QJsonObject headers = r.value(QStringLiteral("headers")).toObject();
        for (auto it = headers.constBegin(); it != headers.constEnd(); ++it)
            t.headers.insert(it.key(), it.value().toString());
        if (r.contains(QStringLiteral("validator"))) {
            const QJsonObject v = r.value(QStringLiteral("validator")).toObject();
            // A length no file has (1e300, below zero, a fraction) is an unknown one.
            const qint64 total = platform::checked::jsonInt64(v.value(QStringLiteral("total")),
                                                              platform::checked::Fraction::Refuse, 0)
                                     .value_or(-1);
            t.validator = ResourceValidator{v.value(QStringLiteral("etag")).toString(),
                                            v.value(QStringLiteral("lastModified")).toString(), total};
        }
        entry->tempPath = r.value(QStringLiteral("tempPath")).toString();
        entry->tracked = r.value(QStringLiteral("tracked")).toBool();
        if (t.status == DownloadStatus::Paused)
            takeHeldParts(t, r.value(QStringLiteral("partBytes")));
        if (r.value(QStringLiteral("checksRedirects")).toBool()) {
            // The judge the task was started with went with the old process: its redirects stay on
            // the host of its address.
            entry->checksRedirects = true;
            entry->mayRedirectTo = [host = QUrl(t.url).host().toLower()](const QUrl &next) -> std::optional<QString> {
                if (next.host().toLower() == host)
                    return std::nullopt;
                return QStringLiteral("Redirect to ") + next.host() + QStringLiteral(" refused");
            };
        }
        if (t.isActive()) {
            if (entry->tracked) {
                // The component that ran it is gone with the old process.
                t.status = DownloadStatus::Failed;
                t.errorMessage = Failures::kGeneric;
            } else {
                t.status = DownloadStatus::Queued;
                resumed.append(entry);
                // Parts that were running when the process ended left no count of what they
                // wrote: their file is of no use, and the task continues over one connection.
                if (const QString parts = partsPathFor(entry->tempPath, t.id); !parts.isEmpty())
                    discardFile(parts);
            }
        }
        m_tasks.append(entry);
    }
    notify();
    for (const EntryPtr &entry : resumed) {
        qCInfo(lcDownloads) << "[CDM] continuing" << entry->task.fileName << "after a restart";
        scheduleRun(entry, false);
    }
}

// ---- starting ---------------------------------------------------------------------------------

QString CentralDownloadManager::startDownload(const QString &fileName, const QString &mediaType, const QString &url,
                                              const std::optional<QMap<QString, QString>> &headers,
                                              bool keepOutOfRecords, platform::RedirectCheck mayRedirectTo,
                                              const QString &requester)
{
    const qint64 now = Clock::instance().nowMs();
    // The windows are kept per requester, and only a task of the same requester is returned.
    const QString scope = requester + QChar(0);
    if (!url.isEmpty() && !url.startsWith(QLatin1String("data:"))) {
        const QString urlKey = dedupKeyForUrl(url);
        const QString key = scope + urlKey;
        if (const auto it = m_recentUrls.constFind(key); it != m_recentUrls.constEnd() && now - *it < kUrlWindowMs) {
            for (const EntryPtr &entry : m_tasks) {
                if (entry->requester == requester
                    && (entry->task.url == url || dedupKeyForUrl(entry->task.url) == urlKey)) {
                    qCInfo(lcDownloads).noquote()
                        << "[CDM] dedup: ignoring duplicate enqueue for" << Failures::reportableUrl(url) << "(task"
                        << entry->task.id << "started" << (now - *it) << "ms ago)";
                    return entry->task.id;
                }
            }
        }
        m_recentUrls.insert(key, now);
        prune(m_recentUrls, now);
    }
    if (!url.isEmpty()) {
        const QString nameKey = FileNames::dedupKeyForName(fileName, mediaType);
        const QString key = scope + nameKey;
        if (const auto it = m_recentNames.constFind(key); it != m_recentNames.constEnd() && now - *it < kNameWindowMs) {
            for (const EntryPtr &entry : m_tasks) {
                if (entry->requester == requester
                    && entry->task.fileName.toLower() + QLatin1Char('|') + entry->task.mediaType == nameKey) {
                    qCInfo(lcDownloads) << "[CDM] dedup: ignoring duplicate enqueue of" << fileName << "(task"
                                        << entry->task.id << "started" << (now - *it) << "ms ago)";
                    return entry->task.id;
                }
            }
        }
        m_recentNames.insert(key, now);
        prune(m_recentNames, now);
    }

    auto entry = std::make_shared<Entry>();
    DownloadTask &t = entry->task;
    t.id = newId();
    t.fileName = storage::FileNaming::cleanName(fileName, FileNames::kindOf(mediaType));
    t.url = url;
    t.mediaType = mediaType;
    t.headers = headers ? *headers : defaultHeaders(url);
    entry->unrecorded = keepOutOfRecords;
    entry->checksRedirects = bool(mayRedirectTo);
    entry->mayRedirectTo = std::move(mayRedirectTo);
    entry->requester = requester;
    insertFront(entry);

    const bool segmented = m_services.pathChoice != Services::PathChoice::SingleOnly && !url.isEmpty()
                           && !url.startsWith(QLatin1String("blob:")) && !url.startsWith(QLatin1String("data:"));
    const bool wifiOnly = m_services.downloadOnWifiOnly();
    const quint64 generation = ++entry->generation;
    QMetaObject::invokeMethod(
        this,
        [this, entry, segmented, wifiOnly, generation] {
            if (isStale(entry, generation) || entry->task.status != DownloadStatus::Queued)
                return; // cancelled or removed before it began
            if (wifiOnly && m_services.connectivity) {
                const std::optional<bool> wifi = m_services.connectivity->hasWifiOrEthernet();
                if (wifi && !*wifi) {
                    entry->task.status = DownloadStatus::Paused;
                    entry->task.errorMessage = Failures::kWaitingForWifi;
                    notify();
                    watchForWifiResume(entry, segmented);
                    return;
                }
            }
            if (segmented)
                executeSegmented(entry, generation);
            else
                execute(entry, false, generation);
        },
        Qt::QueuedConnection);
    return t.id;
}

void CentralDownloadManager::scheduleRun(const EntryPtr &entry, bool segmented)
{
    const quint64 generation = ++entry->generation;
    QMetaObject::invokeMethod(
        this,
        [this, entry, segmented, generation] {
            if (isStale(entry, generation))
                return;
            if (segmented)
                executeSegmented(entry, generation);
            else
                execute(entry, false, generation);
        },
        Qt::QueuedConnection);
}

void CentralDownloadManager::watchForWifiResume(const EntryPtr &entry, bool segmented)
{
    const bool known = std::any_of(m_waiting.cbegin(), m_waiting.cend(),
                                   [&entry](const auto &w) { return w.first->task.id == entry->task.id; });
    if (!known)
        m_waiting.append({entry, segmented});
    m_watching = true;
}

void CentralDownloadManager::handleConnectivityChanged(bool wifiOrEthernet)
{
    if (!m_watching || !wifiOrEthernet)
        return;
    const auto waiting = std::exchange(m_waiting, {});
    for (const auto &[entry, segmented] : waiting) {
        if (entry->task.status != DownloadStatus::Paused || !find(entry->task.id))
            continue;
        entry->task.status = DownloadStatus::Downloading;
        entry->task.errorMessage.reset();
        notify();
        const quint64 generation = ++entry->generation;
        if (segmented)
            executeSegmented(entry, generation);
        else
            execute(entry, false, generation);
    }
    if (m_waiting.isEmpty())
        m_watching = false;
}

// ---- steering ---------------------------------------------------------------------------------

void CentralDownloadManager::cancelTask(const QString &id)
{
    const EntryPtr entry = find(id);
    if (!entry)
        return;
    DownloadTask &t = entry->task;
    if (!t.isActive() && t.status != DownloadStatus::Paused)
        return;
    const bool wasPaused = t.status == DownloadStatus::Paused;
    t.status = DownloadStatus::Cancelled;
    t.speed = 0;
    if (entry->token)
        entry->token->cancel(QStringLiteral("user_cancelled"));
    entry->resumeWhenStopped = false;
    dropHeldParts(entry);
    notify();
    if (!wasPaused)
        m_services.notices->cancelAll(id);
}

void CentralDownloadManager::removeTask(const QString &id)
{
    const EntryPtr entry = find(id);
    if (!entry)
        return;
    cancelTask(id);
    m_tasks.removeIf([&id](const EntryPtr &e) { return e->task.id == id; });
    // A partial file nobody can resume any more.
    if (!entry->tempPath.isEmpty())
        discardFile(entry->tempPath);
    dropHeldParts(entry);
    notify();
}

void CentralDownloadManager::clearCompleted()
{
    m_tasks.removeIf([](const EntryPtr &e) {
        const DownloadStatus s = e->task.status;
        const bool finished =
            s == DownloadStatus::Complete || s == DownloadStatus::Failed || s == DownloadStatus::Cancelled;
        if (finished && !e->tempPath.isEmpty())
            discardFile(e->tempPath);
        return finished;
    });
    notify();
}

void CentralDownloadManager::forgetAll()
{
    QStringList running;
    for (const EntryPtr &entry : std::as_const(m_tasks)) {
        if (entry->task.isActive() || entry->task.status == DownloadStatus::Paused)
            running.append(entry->task.id);
    }
    for (const QString &id : std::as_const(running))
        cancelTask(id);
    for (const EntryPtr &entry : std::as_const(m_tasks)) {
        if (!entry->tempPath.isEmpty())
            discardFile(entry->tempPath);
    }
    m_tasks.clear();
    m_lastRecords.clear();
    notify();
}

void CentralDownloadManager::pauseTask(const QString &id)
{
    const EntryPtr entry = find(id);
    if (!entry || entry->task.status != DownloadStatus::Downloading)
        return;
    entry->task.status = DownloadStatus::Paused;
    entry->task.speed = 0;
    // A tracked transfer cannot continue where it stopped, so a pause does not stop it.
    if (entry->token && !entry->tracked)
        entry->token->cancel(QStringLiteral("paused"));
    notify();
    m_services.notices->cancelAll(id);
}

void CentralDownloadManager::resumeTask(const QString &id)
{
    const EntryPtr entry = find(id);
    if (!entry || entry->task.status != DownloadStatus::Paused)
        return;
    DownloadTask &t = entry->task;
    t.status = DownloadStatus::Queued;
    t.errorMessage.reset();
    if (entry->partsRunning) {
        // The parts are still winding down from the pause: the resume follows once they have stopped.
        entry->resumeWhenStopped = true;
        notify();
        return;
    }
    // Six parts that each kept what they fetched go on where they stopped; else one connection
    // continues the partial file.
    const bool parts = !t.partBytes.isEmpty();
    if (!parts) {
        t.segmented = false;
        t.activeConnections = 1;
        t.segmentProgress.clear();
    }
    notify();
    scheduleRun(entry, parts);
}

void CentralDownloadManager::retryTask(const QString &id)
{
    const EntryPtr entry = find(id);
    if (!entry || entry->task.isActive())
        return;
    DownloadTask &t = entry->task;
    entry->resumeWhenStopped = false;
    dropHeldParts(entry);
    t.status = DownloadStatus::Queued;
    t.progress = 0;
    t.errorMessage.reset();
    t.speed = 0;
    t.segmented = false;
    t.activeConnections = 1;
    t.segmentProgress.clear();
    notify();
    scheduleRun(entry, false);
}

QString CentralDownloadManager::trackExternalDownload(const QString &fileName, const QString &mediaType,
                                                      bool keepOutOfRecords, std::optional<CancelToken> cancel)
{
    auto entry = std::make_shared<Entry>();
    entry->tracked = true;
    entry->unrecorded = keepOutOfRecords;
    entry->token = cancel;
    entry->task.id = newId();
    // Shown as the storage will save it ("video/mp4" counts as a video).
    entry->task.fileName = storage::FileNaming::cleanName(fileName, FileNames::kindOf(mediaType));
    entry->task.mediaType = mediaType;
    entry->task.status = DownloadStatus::Downloading;
    insertFront(entry);
    m_services.notices->startDownload(entry->task.id, fileName);
    return entry->task.id;
}

void CentralDownloadManager::setTrackedSource(const QString &id, const QString &url)
{
    if (const EntryPtr entry = find(id); entry && entry->tracked)
        entry->reportSource = url;
}

void CentralDownloadManager::updateTrackedTask(const QString &id, std::optional<int> progress,
                                               std::optional<DownloadStatus> status, std::optional<QString> savedPath,
                                               std::optional<QString> errorMessage)
{
    const EntryPtr entry = find(id);
    if (!entry)
        return;
    DownloadTask &t = entry->task;
    // A transfer that was cancelled may still report on its way out; the user's cancel stands.
    if (t.status == DownloadStatus::Cancelled)
        return;
    const bool failedBefore = t.status == DownloadStatus::Failed;
    const bool completeBefore = t.status == DownloadStatus::Complete;
    if (progress)
        t.progress = std::clamp(*progress, 0, 100);
    if (status)
        t.status = *status;
    if (savedPath)
        t.savedPath = savedPath;
    if (errorMessage)
        t.errorMessage = errorMessage;
    switch (t.status) {
    case DownloadStatus::Complete:
        m_services.notices->stopDownload(id, true, t.fileName);
        maybeAutoOpenTask(entry);
        break;
    case DownloadStatus::Failed:
    case DownloadStatus::Cancelled:
        m_services.notices->stopDownload(id, false, t.fileName, t.errorMessage);
        break;
    default:
        m_services.notices->updateProgress(id, t.fileName, t.progress / 100.0);
        break;
    }
    notify();
    // A mirrored transfer's failure is reported like the queue's own, once as it fails.
    if (t.status == DownloadStatus::Failed && !failedBefore)
        reportTaskFailure(entry);
    if (t.status == DownloadStatus::Complete && !completeBefore && t.savedPath && !t.savedPath->isEmpty())
        emit taskCompleted(id);
}

QString CentralDownloadManager::recordCompleted(const QString &fileName, const QString &mediaType,
                                                const QString &savedPath)
{
    auto entry = std::make_shared<Entry>();
    entry->tracked = true;
    DownloadTask &t = entry->task;
    t.id = newId();
    t.fileName = fileName;
    t.mediaType = mediaType;
    t.status = DownloadStatus::Complete;
    t.progress = 100;
    t.savedPath = savedPath;
    insertFront(entry);
    maybeAutoOpenTask(entry);
    return t.id;
}

void CentralDownloadManager::maybeAutoOpenTask(const EntryPtr &entry)
{
    const DownloadTask &t = entry->task;
    if (!m_services.autoOpenDownloads() || !t.savedPath || t.savedPath->isEmpty() || m_autoOpened.contains(t.id))
        return;
    m_autoOpened.insert(t.id);
    if (storage::FileNaming::canRunCode(*t.savedPath)) {
        qCInfo(lcDownloads) << "[CDM auto-open] not opening a file that can run code:" << t.fileName;
        return;
    }
    if (!m_services.openFile || !m_services.openFile(*t.savedPath))
        qCWarning(lcDownloads) << "[CDM auto-open] the system could not open" << t.fileName;
}

void CentralDownloadManager::reportTaskFailure(const EntryPtr &entry)
{
    // A private tab's download leaves nothing of itself anywhere: not in the records, not in a
    // report to the backend.
    if (entry->unrecorded)
        return;
    const DownloadTask &t = entry->task;
    // A mirrored transfer's text comes from another component and may carry its addresses.
    const QString error = entry->tracked ? platform::redactUrlsInText(t.errorMessage.value_or(QString()))
                                         : t.errorMessage.value_or(QString());
    if (!Failures::shouldReport(error))
        return;
    const QVariantMap meta{{QStringLiteral("mediaType"), t.mediaType},
                           {QStringLiteral("source"), entry->tracked ? QStringLiteral("app") : QStringLiteral("browser")},
                           {QStringLiteral("segmented"), t.segmented},
                           {QStringLiteral("stage"), QStringLiteral("file_transfer")}};
    const QString source = t.url.isEmpty() ? entry->reportSource : t.url;
    const QString url = Failures::reportableUrl(source);
    if (m_services.reporter)
        m_services.reporter->report(error, meta, Failures::platformLabelFor(source), url);
    else
        qCInfo(lcDownloads) << "download failed:" << error << url;
}

void CentralDownloadManager::maybePromoteFilenameFromResponse(const EntryPtr &entry,
                                                              const std::optional<QString> &disposition,
                                                              const std::optional<QString> &contentType)
{
    DownloadTask &t = entry->task;
    const auto promotion = ContentTypes::promotedFileName(t.fileName, disposition, contentType);
    if (!promotion)
        return;
    if (promotion->kind == ContentTypes::Promotion::Kind::FromDisposition)
        qCInfo(lcDownloads) << "[CDM] Promoting filename" << t.fileName << "->" << promotion->newName
                            << "from Content-Disposition";
    else
        qCInfo(lcDownloads) << "[CDM] Correcting extension" << t.fileName << "->" << promotion->newName
                            << "for" << contentType.value_or(QString());
    t.fileName = promotion->newName;
    notify();
}

platform::Result<QString> CentralDownloadManager::tempDir() const
{
    return m_services.tempDir.read();
}

QString CentralDownloadManager::tempPathFor(const EntryPtr &entry)
{
    // No partial file goes into a temporary folder that is not private.
    const platform::Result<QString> dir = tempDir();
    if (!dir)
        return {};
    // Fixed at the first run: a name promoted later must not lose the partial file.
    if (entry->tempPath.isEmpty()) {
        // Room for the segment parts' endings, so no temporary name passes the file system's limit.
        entry->tempPath = dir.value() + u'/'
                          + storage::FileNaming::temporaryName(QStringLiteral("corvane_") + entry->task.id,
                                                               entry->task.fileName, kTempEndingBytes);
        notify();
    }
    return entry->tempPath;
}

// The one file the six parts of a task write into, beside its partial file.
QString CentralDownloadManager::partsPathFor(const QString &tempPath, const QString &id)
{
    if (tempPath.isEmpty())
        return {};
    return QFileInfo(tempPath).path() + u'/'
           + storage::FileNaming::temporaryName(QStringLiteral("corvane_") + id + QStringLiteral("_seg"), tempPath);
}

// Forgets what the parts of a paused transfer held, and their file.
void CentralDownloadManager::dropHeldParts(const EntryPtr &entry)
{
    if (entry->task.partBytes.isEmpty())
        return;
    entry->task.partBytes.clear();
    if (const QString parts = partsPathFor(entry->tempPath, entry->task.id); !parts.isEmpty())
        discardFile(parts);
}

// A pause of six parts: their file stays, with what each part wrote of its range, and the version
// those bytes are of.
void CentralDownloadManager::keepHeldParts(const EntryPtr &entry, const SegmentRun &run)
{
    DownloadTask &t = entry->task;
    QList<qint64> held;
    for (int i = 0; i < SegmentPlanner::kSegments; ++i)
        held.append(run.written.value(i, -1) >= 0 ? run.written[i] : run.received.value(i, 0));
    t.partBytes = held;
    t.validator = run.validator;
    t.segmented = true;
    t.activeConnections = SegmentPlanner::kSegments;
    t.segmentProgress.clear();
    qint64 sum = 0;
    for (int i = 0; i < SegmentPlanner::kSegments; ++i) {
        sum += held[i];
        const qint64 length = run.bounds.value(i).length();
        t.segmentProgress.append(length > 0 ? clampRound(double(held[i]) / double(length) * 100, 0, 100) : 0);
    }
    t.progress = clampRound(double(sum) / double(run.total) * 99, 0, 99);
    qCInfo(lcDownloads) << "[CDM·Seg] paused" << t.fileName << "keeping" << sum << "of" << run.total << "bytes";
    notify();
}

bool CentralDownloadManager::isStale(const EntryPtr &entry, quint64 generation) const
{
    return entry->generation != generation || !find(entry->task.id);
}

void CentralDownloadManager::failRun(const EntryPtr &entry, const QString &message)
{
    DownloadTask &t = entry->task;
    t.status = DownloadStatus::Failed;
    t.errorMessage = message;
    t.speed = 0;
    notify();
    reportTaskFailure(entry);
    m_services.notices->stopDownload(t.id, false, t.fileName, message);
}

QCoro::Task<void> CentralDownloadManager::sleep(qint64 ms)
{
    ClockDelay pause(ms, this);
    co_await pause;
}

// ---- the single-connection transfer ------------------------------------------------------------

// How one attempt of the single-connection transfer ended.
enum class AttemptEnd { HaveFile,
                        Retry,
                        RetryQuietly,
                        Restart,
                        Fail,
                        Quit };
struct AttemptVerdict {
    AttemptEnd end = AttemptEnd::Fail;
    QString failText;
    // The answer that brought the file said it is empty (a 200 with Content-Length: 0).
    bool saidEmpty = false;
    // The file's answer named the file.
    std::optional<QString> disposition;
};

namespace {

// How a failed request of the single-connection transfer goes on.
AttemptVerdict judgeError(const DownloadTask &t, const HttpError &error)
{
    AttemptVerdict verdict;
    switch (error.code) {
    case HttpError::Code::Cancelled:
        verdict.end = AttemptEnd::Quit;
        break;
    case HttpError::Code::RangeMismatch:
        qCWarning(lcDownloads) << "[CDM] wrong range in the answer for" << t.fileName << "— restarting";
        verdict.end = AttemptEnd::Restart;
        break;
    case HttpError::Code::ConnectTimeout:
    case HttpError::Code::IdleTimeout:
        verdict.end = AttemptEnd::Retry;
        verdict.failText = Failures::kTimedOut;
        break;
    case HttpError::Code::Network:
        verdict.end = AttemptEnd::Retry;
        verdict.failText = Failures::textForTransport(error);
        break;
    case HttpError::Code::HostNotFound:
        verdict.end = AttemptEnd::Retry;
        verdict.failText = Failures::noNetwork();
        break;
    case HttpError::Code::File:
        verdict.end = AttemptEnd::RetryQuietly;
        verdict.failText = Failures::friendlyGenericError(error.message);
        break;
    case HttpError::Code::RedirectRefused:
        qCInfo(lcDownloads).noquote() << "[CDM] redirect refused:" << error.message;
        verdict.failText = Failures::kRedirectRefused;
        break;
    default:
        verdict.failText = Failures::kGeneric;
        break;
    }
    return verdict;
}

// How an answer of the single-connection transfer goes on, from what it said and the file it left.
AttemptVerdict judgeAnswer(const DownloadTask &t, const HttpResponse &response, const QString &temp, qint64 have)
{
    AttemptVerdict verdict;
    const qint64 size = QFileInfo(temp).exists() ? QFileInfo(temp).size() : 0;
    if (response.status >= 500) {
        verdict.end = AttemptEnd::Retry;
        verdict.failText = Failures::serverError();
    } else if (response.status == 416) {
        // Nothing left to send: complete when the server's length is what we hold.
        if (have > 0 && response.contentRange && response.contentRange->total == have
            && (!t.validator || t.validator->total < 0 || t.validator->total == have)) {
            verdict.end = AttemptEnd::HaveFile;
        } else {
            qCWarning(lcDownloads) << "[CDM] the file changed on the server for" << t.fileName
                                   << "— restarting from the start";
            verdict.end = AttemptEnd::Restart;
        }
    } else if (!response.isSuccess()) {
        verdict.failText = Failures::textForStatus(response.status);
    } else {
        if (response.rangeIgnored)
            qCInfo(lcDownloads) << "[CDM] server ignored Range (200 not 206) — restarting" << t.fileName
                                << "from the start";
        const qint64 start = response.status == 206 && !response.rangeIgnored ? have : 0;
        qint64 expected = -1;
        if (response.contentRange && response.contentRange->total >= 0)
            expected = response.contentRange->total;
        else if (response.contentLength >= 0)
            expected = start + response.contentLength;
        if (expected >= 0 && size < expected) {
            qCWarning(lcDownloads) << "[CDM] short read of" << t.fileName << size << "of" << expected;
            verdict.end = AttemptEnd::Retry;
            verdict.failText = Failures::shortBody();
        } else if (expected >= 0 && size > expected) {
            verdict.end = AttemptEnd::Restart;
        } else {
            verdict.end = AttemptEnd::HaveFile;
            verdict.saidEmpty = response.status == 200 && response.contentLength == 0;
            verdict.disposition = optionalHeader(response, "Content-Disposition");
        }
    }
    return verdict;
}

} // namespace

namespace {

// The verdict on an attempt from the refusal of its answer, its outcome and the file it left.
AttemptVerdict judgeAttempt(const DownloadTask &t, AnswerFault fault, const HttpResult &result, const QString &temp,
                            qint64 have)
{
    AttemptVerdict verdict;
    if (fault == AnswerFault::Encoded) {
        qCWarning(lcDownloads) << "[CDM] the server sent" << t.fileName << "in a content coding — refused";
        if (QFileInfo(temp).size() == 0)
            QFile::remove(temp);
        verdict.failText = Failures::kEncodedAnswer;
        return verdict;
    }
    if (fault == AnswerFault::Changed) {
        qCWarning(lcDownloads) << "[CDM] the file changed on the server for" << t.fileName << "— restarting from the start";
        verdict.end = AttemptEnd::Restart;
        return verdict;
    }
    if (fault == AnswerFault::WrongRange) {
        qCWarning(lcDownloads) << "[CDM] a range that was not asked for in the answer for" << t.fileName
                               << "— restarting from the start";
        verdict.end = AttemptEnd::Restart;
        return verdict;
    }
    if (!result.ok())
        return judgeError(t, result.error());
    return judgeAnswer(t, result.value(), temp, have);
}

// The request of one attempt: the rest of what the temporary file holds, of the version it holds.
HttpRequest singleRequest(const DownloadTask &t, const QUrl &url, const QString &temp, qint64 have,
                          const platform::RedirectCheck &mayRedirectTo, const CancelToken &token)
{
    HttpRequest request;
    request.url = url;
    request.headers = transferHeaders(t.headers);
    request.identityEncoding = true;
    request.maxRedirects = 6;
    request.mayRedirectTo = mayRedirectTo;
    request.idleTimeoutMs = 900000;
    request.saveToFile = temp;
    request.fileMode = have > 0 ? HttpRequest::FileMode::Append : HttpRequest::FileMode::Truncate;
    if (have > 0) {
        request.rangeStart = have;
        // The rest of the version we hold, or (a 200) the whole new one.
        if (t.validator && !ifRangeFor(*t.validator).isEmpty())
            request.headers.append({"If-Range", ifRangeFor(*t.validator)});
    }
    request.cancel = token;
    return request;
}

} // namespace

// Waits for the saver and announces the run; false when the run is no longer wanted.
QCoro::Task<bool> CentralDownloadManager::openRun(EntryPtr entry, quint64 generation)
{
    const DownloadTask &t = entry->task;
    if (!m_services.saver->isReady())
        co_await m_services.saver->initialize();
    if (isStale(entry, generation) || t.status == DownloadStatus::Cancelled || t.status == DownloadStatus::Paused)
        co_return false;
    m_services.notices->startDownload(t.id, t.fileName);
    co_return true;
}

// The run's cancel token, held by the entry, and its temporary file; none when there is no
// temporary folder to write into (the run has failed then).
std::optional<CentralDownloadManager::RunStart> CentralDownloadManager::beginRun(const EntryPtr &entry)
{
    RunStart start;
    entry->token = start.token;
    start.temp = tempPathFor(entry);
    if (start.temp.isEmpty()) {
        failRun(entry, Failures::kGeneric);
        return std::nullopt;
    }
    return start;
}

// What the single connection does after an attempt that brought no file: stop (the run has
// ended), try again at once, or try again after a pause.
CentralDownloadManager::AttemptStep CentralDownloadManager::stepAfter(const EntryPtr &entry, const AttemptVerdict &verdict,
                                                                      const QString &temp, int attempt)
{
    DownloadTask &t = entry->task;
    switch (verdict.end) {
    case AttemptEnd::HaveFile:
        return AttemptStep::Stop;
    case AttemptEnd::Quit:
        if (t.status != DownloadStatus::Paused && t.status != DownloadStatus::Cancelled) {
            t.status = DownloadStatus::Cancelled;
            notify();
        }
        return AttemptStep::Stop;
    case AttemptEnd::Restart:
        discardFile(temp);
        t.validator.reset();
        if (attempt == kAttempts) {
            failRun(entry, Failures::kNotResumable);
            return AttemptStep::Stop;
        }
        return AttemptStep::Again;
    case AttemptEnd::Fail:
        failRun(entry, verdict.failText);
        return AttemptStep::Stop;
    case AttemptEnd::Retry:
    case AttemptEnd::RetryQuietly:
        if (attempt == kAttempts) {
            failRun(entry, verdict.failText);
            return AttemptStep::Stop;
        }
        t.speed = 0;
        if (verdict.end == AttemptEnd::Retry) {
            t.errorMessage = Failures::retrying(attempt);
            notify();
        }
        return AttemptStep::Pause;
    }
    return AttemptStep::Stop;
}

QCoro::Task<void> CentralDownloadManager::execute(EntryPtr entry, bool fallback, quint64 generation)
{
    DownloadTask &t = entry->task;
    if (!fallback) {
        auto opening = openRun(entry, generation);
        if (const bool open = co_await opening; !open)
            co_return;
    }
    t.status = DownloadStatus::Downloading;
    notify();
    const std::optional<RunStart> start = beginRun(entry);
    if (!start)
        co_return;
    const QString temp = start->temp;

    const QUrl url(t.url);
    if (url.isLocalFile()) {
        auto adopting = adoptMuxedFile(entry, generation, url);
        co_await adopting;
        co_return;
    }

    std::optional<QString> contentType;
    AttemptVerdict verdict;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        const qint64 have = QFileInfo(temp).exists() ? QFileInfo(temp).size() : 0;
        if (have == 0)
            t.validator.reset(); // nothing held, so no version to keep to
        TransferPtr transfer(
            m_services.http->start(singleRequest(t, url, temp, have, entry->mayRedirectTo, start->token)));
        HttpTransfer *raw = transfer.get();
        // Judged before a byte is written: an answer that does not fit what was asked is refused.
        AnswerFault fault = AnswerFault::None;
        SpeedSample sample;
        qint64 publishMs = Clock::instance().nowMs();
        watchSingleTransfer(entry, raw, have, fault, sample, publishMs);
        const HttpResult result = co_await raw->waitForFinished();
        if (isStale(entry, generation))
            co_return;
        // The type of the bytes in the file, also when the answer that brought them broke off.
        if (raw->hasHeaders() && raw->response().isSuccess())
            contentType = optionalHeader(raw->response(), "Content-Type");
        verdict = judgeAttempt(t, fault, result, temp, have);
        if (verdict.end == AttemptEnd::HaveFile) {
            if (verdict.disposition)
                maybePromoteFilenameFromResponse(entry, verdict.disposition, std::nullopt);
            break;
        }
        const AttemptStep step = stepAfter(entry, verdict, temp, attempt);
        if (step == AttemptStep::Stop)
            co_return;
        if (step == AttemptStep::Pause) {
            co_await sleep(attempt * 2000);
            if (isStale(entry, generation) || t.status == DownloadStatus::Cancelled
                || t.status == DownloadStatus::Paused)
                co_return;
        }
    }
    if (verdict.end != AttemptEnd::HaveFile)
        co_return;
    auto finishing = finishSingle(entry, generation, temp, verdict.saidEmpty, contentType);
    co_await finishing;
}

// A stream the browser page already muxed: taken over as the finished temporary file, but only
// from our own temporary folder.
QCoro::Task<void> CentralDownloadManager::adoptMuxedFile(EntryPtr entry, quint64 generation, QUrl url)
{
    const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    const QString root = QFileInfo(tempDir().valueOr({})).canonicalFilePath();
    if (path.isEmpty() || root.isEmpty() || !path.startsWith(root + QLatin1Char('/'))
        || !QFileInfo(path).isFile()) {
        qCWarning(lcDownloads) << "[CDM] refusing a local file outside the temporary folder";
        failRun(entry, Failures::kGeneric);
        co_return;
    }
    co_await saveAndComplete(entry, generation, path, false);
}

// Follows one attempt's answer: refuses one that does not fit what was asked (fault), keeps the
// version of the bytes it brings and publishes the progress.
void CentralDownloadManager::watchSingleTransfer(const EntryPtr &entry, HttpTransfer *raw, qint64 have, AnswerFault &fault,
                                                 SpeedSample &sample, qint64 &publishMs)
{
    connect(raw, &HttpTransfer::headersReceived, raw, [this, entry, raw, have, &fault] {
        DownloadTask &task = entry->task;
        const HttpResponse &response = raw->response();
        fault = answerFault(raw->request(), response, have > 0 ? task.validator : std::nullopt);
        if (fault != AnswerFault::None) {
            raw->cancel(QStringLiteral("answer_refused"));
            return;
        }
        // This answer's first byte is byte 0 of the file: its version is the one we hold now.
        const bool fromStart = response.isSuccess() && (have == 0 || response.rangeIgnored);
        if (fromStart || (response.isSuccess() && !task.validator)) {
            task.validator = validatorOf(response);
            notify(); // stored with the task, so a resume after a restart keeps to it
        }
    });
    connect(raw, &HttpTransfer::progress, this, [this, entry, raw, have, &sample, &publishMs](qint64 received, qint64 length) {
        DownloadTask &task = entry->task;
        if (!task.isActive())
            return;
        const qint64 now = Clock::instance().nowMs();
        if (auto kbps = sample.update(now, received, 300))
            task.speed = *kbps;
        const qint64 offset = raw->response().rangeIgnored ? 0 : have;
        if (length > 0)
            task.progress = clampRound(double(received + offset) / double(length + offset) * 100, 0, 99);
        if (now - publishMs > 300) {
            publishMs = now;
            notify();
            m_services.notices->updateProgress(task.id, task.fileName, task.progress / 100.0);
        }
    });
}

// The checks of a file the single connection brought, then its save.
QCoro::Task<void> CentralDownloadManager::finishSingle(EntryPtr entry, quint64 generation, QString temp, bool saidEmpty,
                                                       std::optional<QString> contentType)
{
    DownloadTask &t = entry->task;
    if (!QFileInfo::exists(temp)) {
        failRun(entry, Failures::kNoFile);
        co_return;
    }
    const qint64 size = QFileInfo(temp).size();
    const bool media = t.mediaType == QLatin1String("video") || t.mediaType == QLatin1String("audio")
                       || t.mediaType == QLatin1String("image");
    // Any other file may be empty, when the server says so: nothing to check in it.
    if (size == 0 && saidEmpty && !media) {
        co_await saveAndComplete(entry, generation, temp, false);
        co_return;
    }
    if (size < kMinFileBytes) {
        QFile::remove(temp);
        failRun(entry, Failures::kEmpty);
        co_return;
    }
    if (media) {
        if (const auto check = contentCheck(temp, size, t.mediaType, contentType.value_or(QString()))) {
            QFile::remove(temp);
            failRun(entry, *check);
            co_return;
        }
    }
    co_await saveAndComplete(entry, generation, temp, false);
}

QCoro::Task<void> CentralDownloadManager::saveAndComplete(EntryPtr entry, quint64 generation, QString source,
                                                          bool segmented)
{
    DownloadTask &t = entry->task;
    t.status = DownloadStatus::Saving;
    t.progress = 99;
    t.speed = 0;
    notify();
    std::optional<QString> saved = co_await m_services.saver->saveFile(source, t.fileName, t.mediaType == QLatin1String("audio"));
    if (isStale(entry, generation)) {
        // A newer run owns the temporary file now; only our copy is ours to take back.
        if (saved && !saved->isEmpty())
            QFile::remove(*saved);
        co_return;
    }
    QFile::remove(source);
    if (t.status == DownloadStatus::Cancelled) {
        // Cancelled while the copy ran: the user does not want the file.
        if (saved && !saved->isEmpty())
            QFile::remove(*saved);
        co_return;
    }
    if (!saved || saved->isEmpty()) {
        failRun(entry, segmented ? Failures::kSaveFailedSegmented : Failures::kSaveFailed);
        co_return;
    }
    t.status = DownloadStatus::Complete;
    t.progress = 100;
    t.savedPath = saved;
    t.errorMessage.reset();
    t.speed = 0;
    notify();
    maybeAutoOpenTask(entry);
    m_services.notices->stopDownload(t.id, true, t.fileName);
    emit taskCompleted(t.id);
}

// ---- the six-part transfer ------------------------------------------------------------------

// What the HEAD before a six-part transfer learnt of the file.
struct CentralDownloadManager::SegmentProbe {
    bool answered = false; // a plain answer about the file came
    bool supportsRange = false;
    std::optional<qint64> total;
    ResourceValidator version;
};

namespace {

// The HEAD that asks whether the file may come in ranges, and how long it is.
HttpRequest probeRequest(const DownloadTask &t, const platform::RedirectCheck &mayRedirectTo, const CancelToken &token)
{
    HttpRequest probe;
    probe.url = QUrl(t.url);
    probe.method = "HEAD";
    probe.headers = transferHeaders(t.headers);
    probe.identityEncoding = true;
    probe.maxRedirects = 6;
    probe.mayRedirectTo = mayRedirectTo;
    probe.connectTimeoutMs = 15000;
    probe.idleTimeoutMs = 15000;
    probe.cancel = token;
    return probe;
}

// The task goes on over one connection: no parts to show.
void leaveSegments(DownloadTask &t)
{
    t.segmented = false;
    t.activeConnections = 1;
    t.segmentProgress.clear();
}

} // namespace

// Reads the probe's answer into probe; false when it already failed the run.
bool CentralDownloadManager::takeProbeAnswer(const EntryPtr &entry, const HttpResponse &r, SegmentProbe &probe)
{
    const DownloadTask &t = entry->task;
    const auto contentType = optionalHeader(r, "Content-Type");
    if ((t.mediaType == QLatin1String("video") || t.mediaType == QLatin1String("audio")) && contentType
        && ContentTypes::isWebPageContentType(*contentType, false)) {
        failRun(entry, Failures::kWebPageTypeProbe);
        return false;
    }
    maybePromoteFilenameFromResponse(entry, optionalHeader(r, "Content-Disposition"), contentType);
    // A length in a content coding or of an error page is not the file's: such a server gets one
    // connection.
    const RangeProbe read = rangeProbeOf(r);
    probe.answered = read.answered;
    probe.supportsRange = read.supportsRange;
    probe.total = read.total;
    probe.version = read.version;
    return true;
}

// The probe before the parts start; none when the run ended on it (stale, or failed).
QCoro::Task<std::optional<CentralDownloadManager::SegmentProbe>>
CentralDownloadManager::probeSegmented(EntryPtr entry, quint64 generation, CancelToken token)
{
    SegmentProbe probe;
    auto fetching = m_services.http->fetch(probeRequest(entry->task, entry->mayRedirectTo, token));
    const HttpResult result = co_await fetching;
    if (isStale(entry, generation))
        co_return std::nullopt;
    if (result.ok() && result.value().status < 500) {
        if (!takeProbeAnswer(entry, result.value(), probe))
            co_return std::nullopt;
    } else if (!result.ok() && result.error().code == HttpError::Code::RedirectRefused) {
        qCInfo(lcDownloads).noquote() << "[CDM·Seg] redirect refused:" << result.error().message;
        failRun(entry, Failures::kRedirectRefused);
        co_return std::nullopt;
    } else if (!result.ok() && result.error().code != HttpError::Code::Cancelled) {
        qCInfo(lcDownloads).noquote() << "[CDM·Seg] HEAD failed (" << result.error().message
                                      << ") — falling back to single connection";
    } else if (result.ok()) {
        qCInfo(lcDownloads) << "[CDM·Seg] HEAD failed ( status" << result.value().status
                            << ") — falling back to single connection";
    }
    co_return probe;
}

namespace {

// The shared state of the six parts of a task's run, before its ranges are planned.
std::shared_ptr<SegmentRun> newSegmentRun(const platform::RedirectCheck &mayRedirectTo, const QString &output)
{
    auto run = std::make_shared<SegmentRun>();
    run->publishMs = Clock::instance().nowMs();
    run->mayRedirectTo = mayRedirectTo;
    run->wholeBodyPath = output;
    return run;
}

} // namespace

// Wires a run to its task: the whole body taken over one part, and the task's token.
void CentralDownloadManager::attachSegmentRun(const EntryPtr &entry, const std::shared_ptr<SegmentRun> &run,
                                              const CancelToken &token)
{
    run->onWholeBody = [this, entry, run] {
        DownloadTask &task = entry->task;
        qCInfo(lcDownloads) << "[CDM·Seg] server ignored the range of part" << run->wholePart
                            << "(200 not 206) — going on with that answer over one connection for" << task.fileName;
        for (int i = 0; i < SegmentPlanner::kSegments; ++i) {
            if (i != run->wholePart)
                run->received[i] = 0;
        }
        task.validator = run->validator;
        // The whole body starts from byte 0: what the parts held before is not wanted.
        task.partBytes.clear();
        leaveSegments(task);
        notify();
    };
    // Weak: the run's own tokens must not keep it alive through the task's.
    token.onCancelled(this, [weak = std::weak_ptr<SegmentRun>(run)](const QString &reason) {
        if (const auto held = weak.lock())
            held->partsToken.cancel(reason);
    });
}

// The shared state of the six parts, with the one file they write into made at the whole length;
// none when that file could not be made (the run has failed then).
std::shared_ptr<SegmentRun> CentralDownloadManager::startSegmentRun(const EntryPtr &entry, const QString &output,
                                                                    const CancelToken &token, const SegmentProbe &probe)
{
    auto run = newSegmentRun(entry->mayRedirectTo, output);
    attachSegmentRun(entry, run, token);
    // The one file every part writes its range into, at the whole length from the start. Not the
    // task's partial file: a run after this one (a resume, a restart) continues that from its end,
    // and a file whose ranges are only partly written has no such end. It becomes the partial file
    // by a rename once every range is in.
    const QString outputPath = partsPathFor(output, entry->task.id);
    if (const QString made = beginSegmentRun(*run, *probe.total, probe.version, outputPath); !made.isEmpty()) {
        failRun(entry, Failures::friendlyGenericError(made));
        return nullptr;
    }
    return run;
}

// The run that takes up what a paused one held; none when the server no longer serves ranges of
// that version at that length, or the file is gone (the held parts are dropped then, and the task
// starts over on one connection).
std::shared_ptr<SegmentRun> CentralDownloadManager::continueHeldParts(const EntryPtr &entry, const QString &output,
                                                                      const CancelToken &token, const SegmentProbe &probe)
{
    DownloadTask &t = entry->task;
    const qint64 total = t.validator ? t.validator->total : -1;
    // A probe that brought no answer proves nothing: the parts' own answers are checked (If-Range,
    // their version, their range) before a byte is written.
    const bool refused = probe.answered
                         && (!probe.supportsRange || probe.total != total || isOtherVersion(probe.version, *t.validator));
    auto run = newSegmentRun(entry->mayRedirectTo, output);
    if (refused || !t.validator
        || !continueSegmentRun(*run, total, *t.validator, partsPathFor(output, t.id), t.partBytes)) {
        qCWarning(lcDownloads) << "[CDM·Seg] the server no longer serves the held parts of" << t.fileName
                               << "— starting over on one connection";
        dropHeldParts(entry);
        t.validator.reset();
        t.progress = 0;
        return nullptr;
    }
    attachSegmentRun(entry, run, token);
    return run;
}

// Publishes the six parts' progress, the whole and each part's.
std::function<void()> CentralDownloadManager::segmentRefresh(EntryPtr entry, std::shared_ptr<SegmentRun> run)
{
    return [this, entry, run] {
        DownloadTask &task = entry->task;
        if (!task.isActive())
            return;
        qint64 sum = 0;
        for (const qint64 r : run->received)
            sum += r;
        const qint64 now = Clock::instance().nowMs();
        if (auto kbps = run->sample.update(now, sum, 400))
            task.speed = *kbps;
        task.progress = clampRound(double(sum) / double(run->total) * 99, 0, 99);
        for (int i = 0; i < SegmentPlanner::kSegments && run->wholePart < 0; ++i) {
            const qint64 length = run->bounds[i].length();
            task.segmentProgress[i] = length > 0 ? clampRound(double(run->received[i]) / length * 100, 0, 100) : 0;
        }
        if (now - run->publishMs > 400) {
            run->publishMs = now;
            notify();
            m_services.notices->updateProgress(task.id, task.fileName, task.progress / 100.0);
        }
    };
}

// Runs the six parts to their ends.
QCoro::Task<void> CentralDownloadManager::runSegments(EntryPtr entry, quint64 generation, std::shared_ptr<SegmentRun> run)
{
    const DownloadTask &t = entry->task;
    auto running = runSixParts(this, *m_services.http, t.url, transferHeaders(t.headers), run, segmentRefresh(entry, run),
                               [this, entry, generation] {
                                   return isStale(entry, generation)
                                          || entry->task.status == DownloadStatus::Cancelled
                                          || entry->task.status == DownloadStatus::Paused;
                               });
    co_await running;
}

// How the run goes on once every part has stopped. The ranges written in place go with every end
// but success; a whole body that came over one part is in the partial file, as a single
// connection's would be.
CentralDownloadManager::SegmentEnd CentralDownloadManager::judgeSegmentRun(const EntryPtr &entry, quint64 generation,
                                                                           const SegmentRun &run, const QString &output)
{
    DownloadTask &t = entry->task;
    if (isStale(entry, generation)) {
        // A newer run, or none: the parts' file is the task's no more, unless it is kept for a resume.
        if (entry->task.partBytes.isEmpty() || !find(entry->task.id))
            discardFile(run.outputPath);
        return SegmentEnd::Stop;
    }
    if (run.failure) {
        discardFile(run.outputPath);
        t.partBytes.clear();
        failRun(entry, run.failure->message);
        return SegmentEnd::Stop;
    }
    if (run.changed && t.status == DownloadStatus::Downloading) {
        // Parts of two versions must never meet: the new version comes whole, over one connection.
        discardFile(run.outputPath);
        discardFile(output);
        qCWarning(lcDownloads) << "[CDM·Seg] the file changed on the server during" << t.fileName
                               << "— starting over on one connection";
        t.partBytes.clear();
        t.validator.reset();
        leaveSegments(t);
        t.progress = 0;
        notify();
        return SegmentEnd::OneConnection;
    }
    const bool pausing = t.status == DownloadStatus::Paused || entry->resumeWhenStopped;
    if (pausing && run.wholePart < 0) {
        // Each part keeps what it wrote in place; a resume asks for the rest.
        keepHeldParts(entry, run);
        return SegmentEnd::Stop;
    }
    if (run.cancelled || pausing || t.status == DownloadStatus::Cancelled) {
        discardFile(run.outputPath);
        t.partBytes.clear();
        if (!pausing && t.status != DownloadStatus::Cancelled) {
            t.status = DownloadStatus::Cancelled;
            notify();
        }
        return SegmentEnd::Stop;
    }
    return SegmentEnd::Assemble;
}

// Makes the parts' file the task's partial file and checks its length; false when the run failed.
bool CentralDownloadManager::assembleSegments(const EntryPtr &entry, const SegmentRun &run, const QString &output)
{
    DownloadTask &t = entry->task;
    t.status = DownloadStatus::Saving;
    t.progress = 99;
    t.speed = 0;
    notify();
    if (run.wholePart < 0) {
        // Each range was written whole, by its own answer, at its own place.
        if (firstIncompletePart(run)) {
            discardFile(run.outputPath);
            failRun(entry, Failures::kRangeIgnored);
            return false;
        }
        // A rename within the folder: no byte moves.
        discardFile(output);
        if (!QFile::rename(run.outputPath, output)) {
            discardFile(run.outputPath);
            failRun(entry, Failures::kGeneric);
            return false;
        }
    } else {
        // (The whole body is in the partial file; the ranges before it are not wanted.)
        discardFile(run.outputPath);
    }
    const qint64 length = QFileInfo(output).exists() ? QFileInfo(output).size() : -1;
    if (length < kMinFileBytes || length != run.total) {
        // A file of the wrong length is no base to resume from.
        discardFile(output);
        failRun(entry, length < kMinFileBytes ? Failures::kMergeEmpty : Failures::incomplete(length, run.total));
        return false;
    }
    return true;
}

QCoro::Task<void> CentralDownloadManager::executeSegmented(EntryPtr entry, quint64 generation)
{
    DownloadTask &t = entry->task;
    auto opening = openRun(entry, generation);
    if (const bool open = co_await opening; !open)
        co_return;
    const bool held = !t.partBytes.isEmpty();
    t.status = DownloadStatus::Downloading;
    t.segmented = true;
    t.activeConnections = SegmentPlanner::kSegments;
    if (!held)
        t.segmentProgress = QList<int>(SegmentPlanner::kSegments, 0);
    notify();
    const std::optional<RunStart> start = beginRun(entry);
    if (!start)
        co_return;
    const CancelToken token = start->token;
    const QString output = start->temp;

    auto probing = probeSegmented(entry, generation, token);
    const std::optional<SegmentProbe> probe = co_await probing;
    if (!probe || t.status != DownloadStatus::Downloading) {
        if (t.status == DownloadStatus::Failed)
            dropHeldParts(entry); // nobody resumes a failed task's parts
        co_return;
    }
    std::shared_ptr<SegmentRun> run;
    if (held) {
        run = continueHeldParts(entry, output, token, *probe);
        if (!run) {
            leaveSegments(t);
            notify();
            co_await execute(entry, true, generation);
            co_return;
        }
    } else {
        const bool forced = m_services.pathChoice == Services::PathChoice::SixParts && probe->supportsRange
                            && probe->total && *probe->total >= kMinFileBytes * SegmentPlanner::kSegments;
        if (!forced && !SegmentPlanner::suits(probe->supportsRange, probe->total)) {
            qCInfo(lcDownloads).noquote() << "[CDM·Seg] Falling back: supportsRange=" << probe->supportsRange << " size="
                                          << (probe->total ? QString::number(*probe->total) : QStringLiteral("unknown"));
            leaveSegments(t);
            notify();
            co_await execute(entry, true, generation);
            co_return;
        }
        run = startSegmentRun(entry, output, token, *probe);
        if (!run)
            co_return;
    }
    // What a paused run held is the run's now: a pause keeps the new counts.
    t.partBytes.clear();
    entry->partsRunning = true;
    auto running = runSegments(entry, generation, run);
    co_await running;
    entry->partsRunning = false;
    const SegmentEnd end = judgeSegmentRun(entry, generation, *run, output);
    if (std::exchange(entry->resumeWhenStopped, false) && find(entry->task.id)
        && t.status == DownloadStatus::Queued) {
        const bool parts = !t.partBytes.isEmpty();
        if (!parts)
            leaveSegments(t);
        scheduleRun(entry, parts);
        co_return;
    }
    switch (end) {
    case SegmentEnd::Stop:
        co_return;
    case SegmentEnd::OneConnection:
        co_await execute(entry, true, generation);
        co_return;
    case SegmentEnd::Assemble:
        break;
    }
    if (!assembleSegments(entry, *run, output))
        co_return;
    co_await saveAndComplete(entry, generation, output, true);
}

} // namespace corvane::downloads
