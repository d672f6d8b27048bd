/*
 * Keeps the recently played tracks and a play count per artist, and stores both in the
 * preferences. An engine item passes from handleMediaItem through trackFromMediaItem and record to
 * change, which applies it in memory and then saves it, or queues it while the stored history is
 * still being read. finishLoading puts the stored data in place and replays that queue.
 * applyRemoteSync merges remote data only after the load, and m_applyingRemote keeps saves of
 * remote or quiet changes from calling the push callback.
 */
#include "library/playhistoryservice.h"

#include "audio/audiomanager.h"
#include "library/libraryservice_loadend.h"
#include "library/logging.h"
#include "library/mediasyncservice.h"
#include "audio/playhistorykeys.h"
#include "platform/checkednumbers.h"
#include "platform/clock.h"
#include "platform/offthreadread.h"

#include <utility>
#include "platform/prefsstore.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace corvane::library {

namespace {

// Counts and times are stored as JSON numbers, which hold whole numbers exactly up to 2^53; a
// larger one (or one below 0) is no count or time this program wrote.
constexpr qint64 kMaxStoredCount = qint64(1) << 53;

std::optional<qint64> countOf(const QJsonValue &value)
{
    return platform::checked::jsonInt64(value, platform::checked::Fraction::TowardZero, 0, kMaxStoredCount);
}

// A number field: absent or null gives the default, a number in range its integer part, anything
// else none.
std::optional<qint64> readCount(const QJsonObject &object, const QString &key, qint64 absent)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return absent;
    return countOf(value);
}

std::optional<QString> trimmedOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

QJsonObject PlayedEntry::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("track"), track.toJson());
    object.insert(QStringLiteral("at"), double(at));
    object.insert(QStringLiteral("n"), double(n));
    return object;
}

std::optional<PlayedEntry> PlayedEntry::fromJson(const QJsonObject &object)
{
    const QJsonValue track = object.value(QStringLiteral("track"));
    if (!track.isObject())
        return std::nullopt;
    const std::optional<audio::LibraryTrack> parsed = audio::LibraryTrack::fromJson(track.toObject());
    // A missing time reads as 0 and a missing count as 1, so such an entry survives. One that is
    // present but unusable, such as -5 or a string, rejects the whole entry.
    const std::optional<qint64> at = readCount(object, QStringLiteral("at"), 0);
    const std::optional<qint64> n = readCount(object, QStringLiteral("n"), 1);
    if (!parsed || !at || !n)
        return std::nullopt;
    return PlayedEntry{*parsed, *at, *n};
}

StoredHistory readStoredHistory(const QStringList &entries, const QString &affinity)
{
    StoredHistory stored;
    // No more than kMaxRecent are ever saved: a longer list is no list of this program's.
    for (const QString &text : entries.mid(0, PlayHistoryService::kMaxRecent)) {
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        if (!document.isObject())
            continue;
        // Entries are judged one by one: an unreadable one is skipped and the rest keep their
        // order.
        if (std::optional<PlayedEntry> entry = PlayedEntry::fromJson(document.object()))
            stored.recent.append(*entry);
    }
    if (!affinity.isEmpty()) {
        const QJsonDocument document = QJsonDocument::fromJson(affinity.toUtf8());
        const QJsonObject object = document.object();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // Text that is not a JSON object yields an empty one, so the loop does nothing; a
            // single bad count loses only its own artist.
            if (const std::optional<qint64> count = countOf(it.value()))
                stored.artists.insert(it.key(), *count);
        }
    }
    return stored;
}

PlayHistoryService::PlayHistoryService(platform::PrefsStore &prefs, std::function<void()> push, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_push(std::move(push))
{
    Q_ASSERT(m_push);
}

PlayHistoryService::~PlayHistoryService()
{
    // No item may be recorded from here on. Waiters are then told false, on which applyRemoteSync
    // returns before it touches a member.
    QObject::disconnect(m_subscription);
    // A read under way hands nothing back; whoever waits for it hears that the service went.
    m_stop.cancel(QStringLiteral("The play history is gone"));
    if (m_wait)
        m_wait->end(false);
    platform::freeOffThread(std::move(m_artists));
}

// The preferences answer from memory: a small history is loaded before anyone can ask for it; a
// large one is read on a worker, and no caller pushes (or saves) an empty list while it loads.
void PlayHistoryService::ensureLoaded()
{
    if (m_loaded || m_loading)
        return;
    QStringList entries = m_prefs.getStringList(kHistoryKey).value_or(QStringList());
    QString affinity = m_prefs.getString(kAffinityKey).value_or(QString());
    qsizetype chars = affinity.size();
    for (const QString &entry : std::as_const(entries))
        chars += entry.size();
    // The length of both stored values together decides, as one long entry can cost as much to
    // parse as many short ones.
    if (chars <= kReadInlineChars) {
        finishLoading(readStoredHistory(entries, affinity));
        return;
    }
    m_loading = true;
    // A wait left over from before reload() is kept, so those already waiting are answered by the
    // new read.
    if (!m_wait)
        m_wait = std::make_shared<LoadEnd>();
    // The read goes on by itself; nobody waits for the task, only for its end (m_wait).
    QCoro::Task<> reading = readStoredOffThread(m_stop, std::move(entries), std::move(affinity));
}

// The parameters are taken by value because the coroutine outlives the call. The token above all
// must be this read's own: reload() puts a fresh one into m_stop, and a check of the member would
// miss that this read was cancelled.
QCoro::Task<> PlayHistoryService::readStoredOffThread(platform::CancelToken stop, QStringList entries, QString affinity)
{
    auto reading = platform::readOffThread(stop, [entries = std::move(entries), affinity = std::move(affinity)] {
        return readStoredHistory(entries, affinity);
    });
    std::optional<StoredHistory> stored = co_await std::move(reading);
    // Stopped: the service went, or reload() started another read; this one touches nothing.
    if (!stored || stop.isCancelled())
        co_return;
    finishLoading(std::move(*stored));
}

void PlayHistoryService::finishLoading(StoredHistory stored)
{
    const bool wasLoading = m_loading;
    m_loading = false;
    m_loaded = true;
    ++m_revision;
    // This replaces whatever plays made in memory during the read; they are made again below. A
    // track stored with 4 plays and played once meanwhile showed a count of 1 until now and ends
    // at 5, not at 6.
    m_recent = std::move(stored.recent);
    m_artists = std::move(stored.artists);
    // The plays and removals made meanwhile, made again on what was stored, then saved once
    // (pushed unless all that changed was quiet).
    bool changedAny = false;
    bool quiet = true;
    for (const Pending &pending : std::exchange(m_pending, {})) {
        if (pending.make()) {
            changedAny = true;
            // One change that is not quiet is enough for a push: a removal and a play together are
            // pushed, removals alone are not.
            quiet = quiet && pending.quiet;
        }
    }
    if (changedAny) {
        const bool applying = std::exchange(m_applyingRemote, m_applyingRemote || quiet);
        save();
        m_applyingRemote = applying;
    }
    // The member is emptied before the waiters are told, so a later read starts with a wait of its
    // own.
    if (std::shared_ptr<LoadEnd> wait = std::exchange(m_wait, {}))
        wait->end(true);
    // A history read inline was in place before the caller went on, so only a read on a worker has
    // to be announced.
    if (wasLoading)
        emit changed();
}

QCoro::Task<bool> PlayHistoryService::untilLoaded()
{
    // This may finish a small read at once, so m_loading is looked at only afterwards.
    ensureLoaded();
    if (!m_loading)
        return LoadEnd::known(m_loaded);
    return LoadEnd::waitFor(m_wait);
}

void PlayHistoryService::reload()
{
    m_stop.cancel(QStringLiteral("The play history is read again"));
    // The cancelled token stays with the old read, and the new read needs one that is not
    // cancelled. The flags are cleared too, as ensureLoaded() returns early while either is set.
    m_stop = platform::CancelToken();
    m_loaded = false;
    m_loading = false;
    // Changes still waiting for the old read are dropped, not replayed on the newly read history.
    m_pending.clear();
    ++m_revision;
    m_recent.clear();
    platform::freeOffThread(std::exchange(m_artists, {}));
    ensureLoaded();
    emit changed();
}

QCoro::Task<> PlayHistoryService::bootstrap()
{
    ensureLoaded();
    if (audio::AudioManager::exists())
        attach(audio::AudioManager::instance());
    co_return;
}

void PlayHistoryService::attach(audio::AudioManager &engine)
{
    ensureLoaded();
    // Attaching again replaces the earlier connection, so an item is not handled twice and only
    // the latest engine is followed.
    QObject::disconnect(m_subscription);
    m_subscription = connect(&engine, &audio::AudioManager::currentItemChanged, this,
                             [this, engine = &engine] { handleMediaItem(engine->feed().currentItem()); });
    // An item that was already current gave its signal before the connection existed, so it is
    // handled here.
    handleMediaItem(engine.feed().currentItem());
}

void PlayHistoryService::handleMediaItem(const std::optional<audio::MediaItem> &item)
{
    if (!item)
        return;
    const QString id = item->id.trimmed();
    // The same item reported twice in a row counts as one play. Items A, B, A count as three,
    // because only the last recorded id is remembered.
    if (id.isEmpty() || id == m_lastRecordedId)
        return;
    const std::optional<audio::LibraryTrack> track = trackFromMediaItem(*item);
    if (!track)
        return;
    // Set only for an item that gives a track, so one without a kind or reference in between does
    // not make the same track count again.
    m_lastRecordedId = id;
    record(*track);
}

std::optional<audio::LibraryTrack> PlayHistoryService::trackFromMediaItem(const audio::MediaItem &item)
{
    std::optional<audio::LibraryTrackKind> kind = audio::kindFromName(item.extras.value(QStringLiteral("kind")).toString());
    QString ref = item.extras.value(QStringLiteral("url")).toString().trimmed();
    // The extras come first and the id's prefix fills in only what they lack. An item with no
    // extras and the id "yt:abc" becomes a Youtube track with the reference "abc".
    if (!kind || ref.isEmpty()) {
        static const std::pair<QLatin1StringView, audio::LibraryTrackKind> prefixes[] = {
            {QLatin1StringView("yt:"), audio::LibraryTrackKind::Youtube},
            {QLatin1StringView("url:"), audio::LibraryTrackKind::DirectUrl},
            {QLatin1StringView("local:"), audio::LibraryTrackKind::LocalFile},
        };
        for (const auto &[prefix, prefixKind] : prefixes) {
            if (item.id.startsWith(prefix)) {
                if (!kind)
                    kind = prefixKind;
                if (ref.isEmpty())
                    ref = item.id.mid(prefix.size());
                break;
            }
        }
    }
    if (!kind || ref.isEmpty())
        return std::nullopt;
    audio::LibraryTrack track;
    track.kind = *kind;
    track.ref = ref;
    track.title = trimmedOrNone(item.title);
    track.artist = trimmedOrNone(item.artist);
    const QString art = item.artUri.toString();
    // Only web addresses are kept with the track; for any other artwork address the field stays
    // unset.
    if (art.startsWith(QLatin1String("http://")) || art.startsWith(QLatin1String("https://")))
        track.artworkUrl = art;
    return track;
}

void PlayHistoryService::record(const audio::LibraryTrack &track)
{
    // The time is taken now and captured, since the change may run a second time after loading and
    // must then still carry the moment of the play.
    const qint64 now = platform::Clock::instance().now().toMSecsSinceEpoch();
    change(
        [this, track, now] {
            recordAt(track, now);
            return true;
        },
        false);
}

void PlayHistoryService::recordAt(const audio::LibraryTrack &track, qint64 at)
{
    qint64 count = 1;
    const QString id = track.id();
    // The old entry is taken out and its count carried over, so a track appears once, at the
    // front: 4 plays become 5. A track that has dropped off the list starts again at 1.
    for (qsizetype i = 0; i < m_recent.size(); ++i) {
        if (m_recent[i].track.id() == id) {
            count = m_recent[i].n + 1;
            m_recent.removeAt(i);
            break;
        }
    }
    m_recent.prepend(PlayedEntry{track, at, count});
    if (m_recent.size() > kMaxRecent)
        m_recent.resize(kMaxRecent);
    // The artist's count is separate from the list and stays when the track drops off its end.
    // Names that normalise to nothing are not counted.
    const QString artist = normalizeArtist(track.artist.value_or(QString()));
    if (!artist.isEmpty())
        m_artists[artist] += 1;
}

// Applies a change in memory and saves it if it did something. During a read the change also goes
// into the queue, whatever it returned, because a removal may find nothing in memory yet match a
// stored entry. As it can run twice, it must own what it captures and work only on the current
// lists.
void PlayHistoryService::change(std::function<bool()> make, bool quiet)
{
    ensureLoaded();
    const bool changedAny = make();
    if (m_loading) {
        m_pending.append({std::move(make), quiet});
    } else if (changedAny) {
        // Quiet raises the flag just for this save, and the old value is put back afterwards, so a
        // flag that was already set stays set.
        const bool applying = std::exchange(m_applyingRemote, m_applyingRemote || quiet);
        save();
        m_applyingRemote = applying;
    }
    if (changedAny)
        emit changed();
}

void PlayHistoryService::save()
{
    // The revision goes up with each save, as it does when lists are loaded, reloaded or merged.
    ++m_revision;
    QStringList texts;
    texts.reserve(m_recent.size());
    for (const PlayedEntry &entry : std::as_const(m_recent))
        texts.append(QString::fromUtf8(QJsonDocument(entry.toJson()).toJson(QJsonDocument::Compact)));
    m_prefs.setStringList(kHistoryKey, texts);
    QJsonObject artists;
    for (auto it = m_artists.cbegin(); it != m_artists.cend(); ++it)
        artists.insert(it.key(), double(it.value()));
    m_prefs.setString(kAffinityKey, QString::fromUtf8(QJsonDocument(artists).toJson(QJsonDocument::Compact)));
    // The push comes after both values are written, so the callback finds the preferences up to
    // date.
    if (!m_applyingRemote && m_push)
        m_push();
}

QMap<QString, double> PlayHistoryService::normalizedAffinity() const
{
    QMap<QString, double> result;
    qint64 largest = 0;
    // The most played artist gets 1 and the others their share of it: counts of 8 and 2 become 1.0
    // and 0.25. With no count above 0 the result is empty, which also avoids a division by zero.
    for (qint64 count : m_artists)
        largest = std::max(largest, count);
    if (largest <= 0)
        return result;
    for (auto it = m_artists.cbegin(); it != m_artists.cend(); ++it) {
        const QString key = looseArtistKey(it.key());
        if (key.isEmpty())
            continue;
        const double value = double(it.value()) / double(largest);
        // Several stored names can share one loose key; the highest share is kept and they are not
        // added up.
        if (!result.contains(key) || result.value(key) < value)
            result.insert(key, value);
    }
    return result;
}

QJsonObject PlayHistoryService::exportForSync() const
{
    QJsonArray recent;
    for (const PlayedEntry &entry : m_recent)
        recent.append(entry.toJson());
    QJsonObject artists;
    for (auto it = m_artists.cbegin(); it != m_artists.cend(); ++it)
        artists.insert(it.key(), double(it.value()));
    return QJsonObject{{QStringLiteral("recent"), recent}, {QStringLiteral("artists"), artists}};
}

QCoro::Task<> PlayHistoryService::applyRemoteSync(QJsonObject remoteArtists, QJsonArray remoteEntries)
{
    // Merged into the stored history, never into the part of it memory holds while it is read.
    auto loading = untilLoaded();
    const bool loaded = co_await loading;
    if (!loaded)
        co_return;
    // Nothing below suspends, so no other change on this thread's event loop can slip in while the
    // flag is set, and the save does not push remote data back out.
    m_applyingRemote = true;
    bool changedAny = false;
    // By track id, in list order; a later duplicate takes the place of an earlier one.
    QList<PlayedEntry> merged;
    QHash<QString, qsizetype> index;
    for (const PlayedEntry &entry : std::as_const(m_recent)) {
        const QString id = entry.track.id();
        if (index.contains(id)) {
            merged[index.value(id)] = entry;
        } else {
            index.insert(id, merged.size());
            merged.append(entry);
        }
    }
    for (const QJsonValue &element : remoteEntries) {
        if (!element.isObject())
            continue;
        const std::optional<PlayedEntry> remote = PlayedEntry::fromJson(element.toObject());
        if (!remote)
            continue;
        changedAny = true;
        const QString id = remote->track.id();
        if (!index.contains(id)) {
            index.insert(id, merged.size());
            merged.append(*remote);
            continue;
        }
        PlayedEntry &local = merged[index.value(id)];
        // The later play supplies the track, and time and count each take the larger value. Local
        // time 100 with 3 plays and remote time 200 with 2 plays give the remote track, time 200
        // and 3 plays. Counts are not summed, so applying the same data again does not raise them.
        local = PlayedEntry{remote->at > local.at ? remote->track : local.track, std::max(local.at, remote->at),
                            std::max(local.n, remote->n)};
    }
    // Sorting before the cut makes the oldest entries the ones that go. Entries with equal times
    // keep their order, local ones ahead of those added from remote.
    std::stable_sort(merged.begin(), merged.end(), [](const PlayedEntry &a, const PlayedEntry &b) { return a.at > b.at; });
    if (merged.size() > kMaxRecent)
        merged.resize(kMaxRecent);
    ++m_revision;
    m_recent = merged;
    for (auto it = remoteArtists.begin(); it != remoteArtists.end(); ++it) {
        const std::optional<qint64> count = countOf(it.value());
        if (!count)
            continue;
        // Here too the larger count wins: local 5 and remote 7 give 7, while remote 3 leaves 5.
        if (*count > m_artists.value(it.key(), 0)) {
            m_artists.insert(it.key(), *count);
            changedAny = true;
        }
    }
    if (changedAny)
        save();
    m_applyingRemote = false;
    if (changedAny)
        emit changed();
    co_return;
}

QString PlayHistoryService::looseArtistKey(const QString &artist) { return audio::PlayHistoryKeys::looseArtistKey(artist); }

QString PlayHistoryService::normalizeArtist(const QString &artist)
{
    static const QRegularExpression topic(QStringLiteral("\\s*-\\s*topic$"));
    static const QRegularExpression vevo(QStringLiteral("\\s+vevo$"));
    static const QRegularExpression host(QStringLiteral("^[a-z0-9.-]+\\.[a-z]{2,}$"));
    static const QSet<QString> placeholders{
        QStringLiteral("youtube"), QStringLiteral("youtube audio"), QStringLiteral("online audio"),
        QStringLiteral("streaming"), QStringLiteral("vevo"), QStringLiteral("topic"), QStringLiteral("various artists"),
        QStringLiteral("unknown"), QStringLiteral("unknown artist")};
    // The patterns and placeholders below are lower case, so the name is lowered first. "Some Band
    // - Topic" becomes "some band".
    QString name = artist.trimmed().toLower();
    if (name.isEmpty())
        return {};
    name.remove(topic);
    // Removing the topic suffix first exposes a "vevo" in front of it. That word goes only after
    // white space, so "somebandvevo" stays whole.
    name.remove(vevo);
    name = name.trimmed();
    // A bare host name such as "example.com" names a site and not an artist, so it gives an empty
    // result like the placeholders do.
    if (placeholders.contains(name) || host.match(name).hasMatch())
        return {};
    return name;
}

QStringList PlayHistoryService::syncRecords()
{
    ensureLoaded();
    // Each record is named by a prefix and its key, such as "artist:some band". dropSyncRecords
    // builds the same names to find what to remove, so the two must change together.
    QStringList records;
    for (const PlayedEntry &entry : std::as_const(m_recent))
        records.append(QStringLiteral("recent:") + entry.track.id());
    for (auto it = m_artists.cbegin(); it != m_artists.cend(); ++it)
        records.append(QStringLiteral("artist:") + it.key());
    return records;
}

void PlayHistoryService::dropSyncRecords(const QSet<QString> &records)
{
    change(
        [this, records] {
            qsizetype dropped = m_recent.removeIf(
                [&records](const PlayedEntry &entry) { return records.contains(QStringLiteral("recent:") + entry.track.id()); });
            // The iterator moves on either through erase, which returns the next element, or by
            // the increment, never both, so no artist is skipped.
            for (auto it = m_artists.begin(); it != m_artists.end();) {
                if (records.contains(QStringLiteral("artist:") + it.key())) {
                    it = m_artists.erase(it);
                    ++dropped;
                } else {
                    ++it;
                }
            }
            return dropped > 0;
        },
        true);
}

} // namespace corvane::library
