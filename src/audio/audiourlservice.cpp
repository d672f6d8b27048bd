/*
 * Turns links into playable audio: a link is classified, looked up in a cache with limited
 * lifetimes, and otherwise resolved under the same cache key. A site video is resolved by racing
 * two client profiles for its streams and choosing one stream by codec and bitrate. Lengths
 * learned on the way are kept in memory and in the preferences. Search and radio use the same
 * client interface; their raw videos are filtered, and radio also scores them and spreads them
 * over artists. Several coroutines hold a QPointer across a wait, because the service may be
 * destroyed before they continue.
 */
#include "audio/audiourlservice.h"

#include "audio/audiomanagerinternal.h"
#include "audio/logging.h"
#include "audio/lookuptext.h"
#include "audio/videositedomains.h"
#include "audio/librarytrack.h"
#include "audio/playhistorykeys.h"

#include "i18n/downloadstrings.h"
#include "i18n/mediastrings.h"
#include "platform/checkednumbers.h"
#include "platform/clock.h"
#include "platform/prefsstore.h"

#include "videosite/ids.h"
#include "videosite/json.h"
#include "videosite/site.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace corvane::audio {

using lookup::collapse;
using lookup::ecmaRegex;
using lookup::spaced;

namespace {

// Counts links that warm really tries to resolve, not links it skips. Each try has its own time
// limit, so one warm-up waits about 4 x 20 s = 80 s at worst.
constexpr int kWarmAttempts = 4;
constexpr int kWarmTimeoutMs = 20000;
constexpr int kRadioLength = 19;

// Shared by classify, which tests the lowercased path, and resolveDirect, which cuts the ending
// off the title; an ending added here takes effect in both. Each entry begins with its dot, so a
// path ending in "songmp3" does not count as audio.
const QStringList &directExtensions()
{
    static const QStringList endings{
        QStringLiteral(".mp3"),
        QStringLiteral(".m4a"),
        QStringLiteral(".aac"),
        QStringLiteral(".ogg"),
        QStringLiteral(".flac"),
        QStringLiteral(".wav"),
        QStringLiteral(".opus"),
        QStringLiteral(".wma"),
        QStringLiteral(".m3u8"),
        QStringLiteral(".mp4"),
        QStringLiteral(".m4v"),
        QStringLiteral(".mov"),
        QStringLiteral(".webm"),
        QStringLiteral(".mkv"),
    };
    return endings;
}

using detail::describe;

// An exception_ptr cannot be asked for its type, so the exception is thrown again and caught here.
// The pointer must not be null: rethrowing a null one is undefined, and the callers ask only after
// they have caught something.
bool isYouTubeExtraction(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const YouTubeExtractionException &) {
        return true;
    } catch (...) {
        return false;
    }
}

// Strict mode makes a malformed text invalid instead of letting Qt correct it, so a caller never
// goes on with a link that differs from what was typed.
std::optional<QUrl> parsedLink(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty())
        return std::nullopt;
    return url;
}

qint64 nowWallMs() { return platform::Clock::instance().now().toMSecsSinceEpoch(); }

// The value of a playlist answer's key as text: missing gives fallback, a non-text value fails.
QString mapText(const QVariantMap &map, const char *key, const QString &fallback)
{
    const auto it = map.constFind(QLatin1String(key));
    if (it == map.constEnd() || it->isNull())
        return fallback;
    // QVariant would quietly turn a number into text, so the type is checked first. In
    // resolvePlaylist one item with a wrong type therefore fails the whole list, while a missing
    // value just takes the fallback.
    if (it->typeId() != QMetaType::QString)
        throw std::runtime_error(std::string("the value of \"") + key + "\" is not text");
    return it->toString();
}

// Missing and null both give 0. Numbers are accepted by their type, so a count sent as the text
// "12" throws instead of being converted.
int mapInt(const QVariantMap &map, const char *key)
{
    const auto it = map.constFind(QLatin1String(key));
    if (it == map.constEnd() || it->isNull())
        return 0;
    switch (it->typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return it->toInt();
    default:
        throw std::runtime_error(std::string("the value of \"") + key + "\" is not a number");
    }
}

void logFailure(const char *prefix, const QString &failure) { qCWarning(lcAudioUrls).noquote() << prefix << failure; }

// What the two profile requests of one resolution share: the first manifest with audio wins.
struct ManifestRace {
    platform::SharedCompletion<QList<SiteAudioStream>> done;
    // Web failing while AndroidVr delivers leaves this at 1, and the delivered streams stand. When
    // both fail it reaches 2 and the waiter gets the later failure. The 2 tested in raceProfile
    // has to equal the number of requests resolveYouTube starts, or the waiter could wait forever
    // or fail too early.
    int failures = 0;
};

// resolveYouTube starts this and drops the task, so the outcome travels through race->done and not
// through a return value. The id is a copy and the race is held by a shared pointer, so both stay
// valid when the slower request ends after its caller.
QCoro::Task<void> raceProfile(ISorvex *client, QString videoId, SiteProfile profile, std::shared_ptr<ManifestRace> race)
{
    std::exception_ptr failure;
    QList<SiteAudioStream> streams;
    QCoro::Task<QList<SiteAudioStream>> asking = client->audioStreams(videoId, profile);
    try {
        streams = co_await std::move(asking);
        // An empty list is made a failure, since it would otherwise win the race and shut out the
        // other profile's usable streams.
        if (streams.isEmpty())
            throw YouTubeExtractionException(QStringLiteral("No audio streams available."));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        race->done.complete(streams);
        co_return;
    }
    // The failure that came second ends the race.
    if (++race->failures == 2)
        race->done.fail(failure);
}

} // namespace

QString audioUrlKindText(AudioUrlKind kind)
{
    switch (kind) {
    case AudioUrlKind::DirectAudio:
        return QStringLiteral("AudioUrlKind.directAudio");
    case AudioUrlKind::Youtube:
        return QStringLiteral("AudioUrlKind.youtube");
    case AudioUrlKind::YoutubePlaylist:
        return QStringLiteral("AudioUrlKind.youtubePlaylist");
    case AudioUrlKind::Unsupported:
        return QStringLiteral("AudioUrlKind.unsupported");
    }
    // Reached only by a value that none of the cases covers. Leaving default out of the switch
    // lets the compiler warn when a kind is added without its text.
    return {};
}

// m_text is built from m_message and not from the parameter, which has been moved from by then.
// Members are initialised in the order of their declaration, so m_message has to stay declared
// before m_text.
YouTubeExtractionException::YouTubeExtractionException(QString message)
    : m_message(std::move(message))
    , m_text((QStringLiteral("YouTubeExtractionException: ") + m_message).toUtf8())
{
}

AudioUrlService::AudioUrlService(QObject *parent)
    : AudioUrlService(Services{}, parent)
{
}

AudioUrlService::AudioUrlService(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    // Filled once here so that yt and searchYouTubeMusic can call it without testing for an empty
    // function.
    if (!m_services.makeClient)
        m_services.makeClient = &makeSorvex;
}

AudioUrlService::~AudioUrlService() = default;


platform::PrefsStore &AudioUrlService::prefs() const
{
    return m_services.prefs ? *m_services.prefs : platform::PrefsStore::instance();
}

// The client is made on first use and then kept, so a service that meets just direct links never
// creates one. searchYouTubeMusic does not share it, but makes and closes a client of its own.
ISorvex &AudioUrlService::yt()
{
    if (!m_ytClient)
        m_ytClient = m_services.makeClient();
    return *m_ytClient;
}

// The comparison is strict: an entry whose age equals its lifetime is already stale. Site streams
// and direct links have separate lifetimes, so the flag in the stored audio decides which one
// counts.
bool AudioUrlService::ResolveCacheEntry::isFresh(qint64 nowMs) const
{
    const qint64 lifetime = audio.isYouTube ? kYoutubeLifetimeMs : kDirectLifetimeMs;
    return nowMs - storedAtMs < lifetime;
}

// --- Classification and keys ---

AudioUrlKind AudioUrlService::classify(const QString &link)
{
    const QString trimmed = link.trimmed();
    if (trimmed.isEmpty())
        return AudioUrlKind::Unsupported;
    const std::optional<QUrl> url = parsedLink(trimmed);
    if (!url)
        return AudioUrlKind::Unsupported;
    const QString scheme = url->scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return AudioUrlKind::Unsupported;
    // The site test comes before the file-ending test, so a site link is never taken for a direct
    // file, whatever its path ends in.
    if (videosite::site::isSiteLink(url->toString())) {
        const QString list = QUrlQuery(*url).queryItemValue(QStringLiteral("list"), QUrl::FullyDecoded);
        if (list.isEmpty())
            return AudioUrlKind::Youtube;
        static const QStringList playlistPrefixes{QStringLiteral("PL"), QStringLiteral("UU"), QStringLiteral("LL"), QStringLiteral("FL"),
                                                  QStringLiteral("VL"), QStringLiteral("OL"), QStringLiteral("RD")};
        // A list of a known kind wins even when the link also names a video: v=abc with list=PLxyz
        // is a playlist. With a list value of another kind, such as list=WL, the link counts as
        // the single video. The prefix is compared in upper case, so "plxyz" matches as well.
        return playlistPrefixes.contains(list.left(2).toUpper()) ? AudioUrlKind::YoutubePlaylist : AudioUrlKind::Youtube;
    }
    // Just the path is tested, decoded and in lower case. "/a/Song.MP3?x=1" is direct audio, while
    // "/play?file=song.mp3" is not, because its ending sits in the query.
    const QString path = url->path(QUrl::FullyDecoded).toLower();
    const bool direct = std::any_of(directExtensions().begin(), directExtensions().end(),
                                    [&](const QString &ending) { return path.endsWith(ending); });
    return direct ? AudioUrlKind::DirectAudio : AudioUrlKind::Unsupported;
}

// Gives the various forms of a link to one video the same key, so they share one cache entry and
// one running resolution. A text that does not parse is its own key, and the "yt:" prefix keeps
// video ids apart from the normalised links returned at the end.
QString AudioUrlService::cacheKey(const QString &link)
{
    const QString trimmed = link.trimmed();
    const std::optional<QUrl> url = parsedLink(trimmed);
    if (!url)
        return trimmed;
    if (videosite::site::isSiteLink(url->toString())) {
        if (const std::optional<QString> id = videosite::VideoId::parseVideoId(trimmed))
            return QStringLiteral("yt:") + *id;
        // Second chance for a site link from which no id could be parsed: its raw v value still
        // makes a better key than the whole link, whose other parameters may vary.
        const QString v = QUrlQuery(*url).queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded);
        if (!v.isEmpty())
            return QStringLiteral("yt:") + v;
    }
    return LibraryTrack::normaliseUrl(trimmed);
}

// --- The resolve cache ---

std::optional<ResolvedAudio> AudioUrlService::cached(const QString &link)
{
    const QString key = cacheKey(link);
    const auto it = m_resolveCache.constFind(key);
    if (it == m_resolveCache.constEnd())
        return std::nullopt;
    // Age is tested at lookup, and a stale entry is removed right there. Asking for a link can
    // therefore shrink the cache, also through cachedDurationFor.
    if (!it->isFresh(nowWallMs())) {
        m_resolveCache.remove(key);
        return std::nullopt;
    }
    return it->audio;
}

// Replaces an older entry under the same key and starts its lifetime again from now. The audio is
// handed back so that resolveFresh can store and return in one expression.
ResolvedAudio AudioUrlService::remember(const QString &link, const ResolvedAudio &audio)
{
    m_resolveCache.insert(cacheKey(link), ResolveCacheEntry{audio, nowWallMs()});
    return audio;
}

void AudioUrlService::forget(const QString &link)
{
    // One key serves both removals. Clearing the cache entry alone would leave whatever
    // m_resolutions still holds for this link, and any other form of the same video's link clears
    // the same two places.
    const QString key = cacheKey(link);
    m_resolveCache.remove(key);
    m_resolutions.forget(key);
}

void AudioUrlService::prime(const ResolvedAudio &audio)
{
    // A blank source would be stored under an empty key, and a blank stream would later come out
    // as a cache hit that cannot be played; both are ignored.
    if (audio.sourceUrl.trimmed().isEmpty() || audio.streamUrl.trimmed().isEmpty())
        return;
    remember(audio.sourceUrl, audio);
}

// Answers from the cache alone and never starts a resolution. An empty answer means either that
// nothing fresh is cached or that the cached audio has no known length.
std::optional<qint64> AudioUrlService::cachedDurationFor(const QString &link)
{
    const std::optional<ResolvedAudio> hit = cached(link);
    return hit ? hit->durationMs : std::nullopt;
}

// --- Resolution ---

QCoro::Task<ResolvedAudio> AudioUrlService::resolve(QString link)
{
    const AudioUrlKind kind = classify(link);
    // The kind is tested as well as the hit, because cacheKey ignores the list: a playlist link
    // that names a video has the same key as that video. Without the test it would be answered
    // with the single video instead of going on to resolveFresh, which refuses playlists.
    if (const std::optional<ResolvedAudio> hit = cached(link);
        hit && (kind == AudioUrlKind::DirectAudio || kind == AudioUrlKind::Youtube))
        co_return *hit;
    // Runs under the cache key and not the raw link, so two forms of one video's link count as the
    // same work. The lambda holds its own copy of link and does not depend on this coroutine's
    // frame.
    auto resolving = m_resolutions.run(cacheKey(link), [this, link, kind] { return resolveFresh(link, kind); });
    ResolvedAudio audio = co_await resolving;
    co_return audio;
}

QCoro::Task<ResolvedAudio> AudioUrlService::resolveFresh(QString link, AudioUrlKind kind)
{
    QPointer<AudioUrlService> self(this);
    switch (kind) {
    case AudioUrlKind::DirectAudio:
        co_return remember(link, resolveDirect(link));
    case AudioUrlKind::Youtube: {
        QCoro::Task<ResolvedAudio> resolving = resolveYouTube(link);
        ResolvedAudio audio = co_await std::move(resolving);
        // The link and the audio live in this coroutine's frame and can still be returned once the
        // service is gone; just the write to its cache needs the service alive. The direct case
        // above has no wait and needs no such test.
        if (self)
            remember(link, audio);
        co_return audio;
    }
    case AudioUrlKind::YoutubePlaylist:
    case AudioUrlKind::Unsupported:
        break;
    }
    // Playlists end here like unsupported links: they are read through previewPlaylist and
    // resolvePlaylist. Being thrown inside a coroutine, the exception reaches whoever awaits the
    // task.
    throw UnsupportedAudioUrlException();
}

// Builds the answer from the link's text without any request. The path "/music/My%20Song.mp3" is
// decoded, its last segment is "My Song.mp3", and the title becomes "My Song". A link without a
// path is titled by its host.
ResolvedAudio AudioUrlService::resolveDirect(const QString &link)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    const QStringList segments = url.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
    QString name = segments.isEmpty() ? url.host() : segments.last();
    for (const QString &ending : directExtensions()) {
        if (name.endsWith(ending, Qt::CaseInsensitive)) {
            name.chop(ending.size());
            break;
        }
    }
    // A file named just ".mp3" has nothing left after the ending is cut off, so the host serves as
    // its title too.
    if (name.isEmpty())
        name = url.host();
    ResolvedAudio audio;
    audio.streamUrl = link;
    audio.sourceUrl = link;
    audio.title = name;
    audio.author = url.host();
    return audio;
}

QCoro::Task<ResolvedAudio> AudioUrlService::resolveYouTube(QString link)
{
    std::exception_ptr failure;
    ResolvedAudio audio;
    // Everything that can fail sits in this block, from reading the id to choosing the stream, so
    // callers see a single exception type whatever went wrong.
    try {
        ISorvex *client = &yt();
        const QString videoId = videosite::VideoId(link).value();
        auto race = std::make_shared<ManifestRace>();
        // QCoro tasks begin to run when they are called, so both stream requests and the details
        // request are under way before the first wait. Awaiting each one before starting the next
        // would add up their times.
        raceProfile(client, videoId, SiteProfile::Web, race);
        raceProfile(client, videoId, SiteProfile::AndroidVr, race);
        QCoro::Task<SiteVideo> details = client->video(videoId);
        const QList<SiteAudioStream> streams = co_await race->done.wait();
        // The details are required: if they fail, the resolution fails even though playable
        // streams have been found.
        const SiteVideo video = co_await std::move(details);

        QList<SiteAudioStream> candidates;
        for (const SiteAudioStream &stream : streams) {
            const QString container = stream.container.toLower();
            const QString codec = stream.audioCodec.toLower();
            if (container.contains(QLatin1String("mp4")) || container.contains(QLatin1String("m4a"))
                || codec.contains(QLatin1String("mp4a")) || codec.contains(QLatin1String("aac")))
                candidates.append(stream);
        }
        // MP4 and AAC streams are a preference, not a condition. When the site offers just WebM
        // with Opus, no candidate is left, and the choice is made among all streams.
        if (candidates.isEmpty())
            candidates = streams;
        const SiteAudioStream chosen = pickFastStartAudioStream(candidates);
        // A zero or negative length is treated as unknown, so nothing downstream takes the video
        // for one that has no length.
        const std::optional<qint64> duration = video.durationMs && *video.durationMs > 0 ? video.durationMs : std::nullopt;
        // Stores the length by video id, so a later durationForYouTubeId for this video needs no
        // request of its own.
        primeYouTubeDuration(videoId, duration);
        audio.streamUrl = chosen.url;
        // Keeps the link that was asked for and not the stream's address, because prime files an
        // audio under its sourceUrl and must arrive at the same key as resolve.
        audio.sourceUrl = link;
        audio.title = video.title;
        audio.author = video.author;
        audio.thumbnailUrl = video.thumbnails.highResUrl;
        audio.isYouTube = true;
        audio.durationMs = duration;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString text = describe(failure);
        logFailure("YT extract failed:", text);
        throw YouTubeExtractionException(text);
    }
    co_return audio;
}

// Sorts by rate and takes the lowest one from 96000 to 160000 bit/s, else the lowest of at least
// 64000, else the lowest of all. From 48000, 128000 and 256000 it takes 128000; from 48000, 70000
// and 256000 it takes 70000; from 48000 and 50000 it takes 48000. An unknown rate counts as 0 and
// so can win just when no stream reaches 64000.
SiteAudioStream AudioUrlService::pickFastStartAudioStream(const QList<SiteAudioStream> &streams)
{
    if (streams.isEmpty())
        throw YouTubeExtractionException(QStringLiteral("No audio streams available."));
    QList<SiteAudioStream> pool;
    for (const SiteAudioStream &stream : streams) {
        if (!isHeAacStream(stream))
            pool.append(stream);
    }
    // HE-AAC streams are avoided but not excluded: when there is nothing else they all come back,
    // so the pool is never empty at the final first().
    if (pool.isEmpty())
        pool = streams;
    // The stable sort keeps streams of equal rate in the order the site gave them, so the same
    // list always leads to the same choice.
    std::stable_sort(pool.begin(), pool.end(),
                     [](const SiteAudioStream &a, const SiteAudioStream &b) { return streamBitrateBits(a) < streamBitrateBits(b); });
    for (const SiteAudioStream &stream : std::as_const(pool)) {
        const qint64 bits = streamBitrateBits(stream);
        if (bits >= 96000 && bits <= 160000)
            return stream;
    }
    for (const SiteAudioStream &stream : std::as_const(pool)) {
        if (streamBitrateBits(stream) >= 64000)
            return stream;
    }
    return pool.first();
}

// Uses the most exact source available: bits per second, then kilobits, then the first number in
// the descriptive text. An answer of 0 means unknown.
qint64 AudioUrlService::streamBitrateBits(const SiteAudioStream &stream)
{
    if (stream.bitsPerSecond)
        return *stream.bitsPerSecond;
    // A rate no qint64 holds, or below zero, counts as unknown (0) rather than wrapping to a huge
    // negative rate that sorts first.
    using platform::checked::Fraction;
    if (stream.kiloBitsPerSecond)
        return platform::checked::toInt64(*stream.kiloBitsPerSecond * 1000, Fraction::TowardZero, 0).value_or(0);
    static const QRegularExpression number(QStringLiteral("([0-9]+(?:\\.[0-9]+)?)"));
    const QRegularExpressionMatch m = number.match(stream.bitrateText.toLower());
    if (!m.hasMatch())
        return 0;
    const double value = m.captured(1).toDouble();
    // The text carries no dependable unit, so size decides: a value below 1000 is taken as
    // kilobits and a larger one as bits. "128 kbps" gives 128 x 1000 = 128000, and "128000" stays
    // 128000.
    return platform::checked::toInt64(value >= 1000 ? value : value * 1000, Fraction::Nearest, 0).value_or(0);
}

// In an mp4a codec string, 40.5 is AAC with spectral band replication and 40.29 adds parametric
// stereo. Plain AAC-LC, mp4a.40.2, does not match.
bool AudioUrlService::isHeAacStream(const SiteAudioStream &stream)
{
    const QString codec = stream.audioCodec.toLower();
    return codec.contains(QLatin1String("mp4a.40.5")) || codec.contains(QLatin1String("mp4a.40.29"));
}

// Goes through the links one after another, so warming never runs two resolutions of its own at
// once. Links of another kind and links already cached are passed over without using up an
// attempt.
QCoro::Task<void> AudioUrlService::warm(QStringList links)
{
    int attempts = 0;
    for (const QString &link : std::as_const(links)) {
        if (attempts >= kWarmAttempts)
            break;
        if (classify(link) != AudioUrlKind::Youtube)
            continue;
        if (cached(link))
            continue;
        // Counted before the outcome is known, so failed and timed-out links use up attempts too
        // and a list of dead links cannot keep this running.
        ++attempts;
        QPointer<AudioUrlService> self(this);
        try {
            QCoro::Task<ResolvedAudio> resolving = resolve(link);
            // The result itself is not needed: resolve has already put it into the cache, which is
            // the whole effect wanted here.
            const std::optional<ResolvedAudio> done = co_await platform::withTimeout(std::move(resolving), kWarmTimeoutMs, this);
            Q_UNUSED(done)
        } catch (...) {
            // A failed warm-up leaves the link to be resolved when it is played.
        }
        // The service may have been destroyed during the wait; the next round would call cached
        // and resolve on it.
        if (!self)
            co_return;
    }
}

// --- Video lengths ---

QCoro::Task<std::optional<qint64>> AudioUrlService::durationForYouTubeId(QString videoId)
{
    const QString id = videoId.trimmed();
    if (id.isEmpty())
        co_return std::nullopt;
    // The sources are asked from cheapest to dearest: memory, then the stored preferences, then
    // the site.
    if (const auto known = m_ytDurations.constFind(id); known != m_ytDurations.constEnd())
        co_return *known;
    try {
        const QString stored = prefs().getString(QString::fromLatin1(kDurationsKey)).value_or(QString());
        if (!stored.isEmpty()) {
            const videosite::Json object = videosite::decodeJson(stored);
            // The stored text is foreign input, so its shape is checked step by step. A missing
            // id, a value that is no number, or a number not above 0 leads on to the request
            // below.
            if (object.is_object() && object.contains(videosite::toStd(id)) && object[videosite::toStd(id)].is_number()) {
                const double ms = object[videosite::toStd(id)].get<double>();
                if (ms > 0) {
                    // Copied into memory so that the preferences text is not decoded again for
                    // this id.
                    m_ytDurations.insert(id, qint64(ms));
                    co_return qint64(ms);
                }
            }
        }
    } catch (...) {
        // A stored value that does not read is the same as none.
    }
    std::exception_ptr failure;
    std::optional<qint64> found;
    QPointer<AudioUrlService> self(this);
    try {
        QCoro::Task<SiteVideo> reading = yt().video(videosite::VideoId(id).value());
        const SiteVideo video = co_await std::move(reading);
        if (video.durationMs && *video.durationMs > 0)
            found = video.durationMs;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logFailure("durationForYouTubeId failed for", id + QStringLiteral(": ") + describe(failure));
        // A failure is logged and answered as unknown instead of thrown. Nothing is remembered, so
        // the next call for this id asks the site again.
        co_return std::nullopt;
    }
    // An unknown length is not stored either, because a stored entry would end every later search
    // for it. The self test covers a service destroyed during the request; the caller still gets
    // the length.
    if (found && self) {
        m_ytDurations.insert(id, *found);
        persistYtDuration(id, *found);
    }
    co_return found;
}

void AudioUrlService::primeYouTubeDuration(const QString &videoId, std::optional<qint64> durationMs)
{
    const QString id = videoId.trimmed();
    // The first length known in memory stays. This also spares rewriting the preferences each time
    // the same video is resolved again.
    if (id.isEmpty() || !durationMs || *durationMs <= 0 || m_ytDurations.contains(id))
        return;
    m_ytDurations.insert(id, *durationMs);
    persistYtDuration(id, *durationMs);
}

void AudioUrlService::persistYtDuration(const QString &videoId, qint64 durationMs)
{
    try {
        const QString key = QString::fromLatin1(kDurationsKey);
        // One preference holds the lengths of all videos as a single JSON object, so a change
        // means reading it, adding to it and writing it back whole. Writing just the new pair
        // would lose the others.
        videosite::Json object = videosite::Json::object();
        const QString stored = prefs().getString(key).value_or(QString());
        if (!stored.isEmpty()) {
            try {
                videosite::Json decoded = videosite::decodeJson(stored);
                if (decoded.is_object())
                    object = std::move(decoded);
            } catch (...) {
                // Unreadable: started afresh.
            }
        }
        object[videosite::toStd(videoId)] = durationMs;
        // Runs after the insertion, so the new entry counts towards the limit. Being a loop, it
        // also brings down a stored object that is several entries too long.
        while (object.size() > size_t(kDurationsLimit))
            object.erase(object.begin());
        prefs().setString(key, videosite::encodeJson(object));
    } catch (...) {
        // The persisted copy is a convenience; the length stays known in memory.
    }
}

// --- Playlists ---

QCoro::Task<YouTubePlaylistInfo> AudioUrlService::previewPlaylist(QString link)
{
    const std::optional<QUrl> url = parsedLink(link.trimmed());
    // Any non-empty list value will do here; the prefixes known to classify are not applied. The
    // exception differs from the one for failed requests, so a caller can tell a wrong link from a
    // playlist that could not be read.
    if (!url || QUrlQuery(*url).queryItemValue(QStringLiteral("list")).isEmpty())
        throw UnsupportedAudioUrlException();
    std::exception_ptr failure;
    YouTubePlaylistInfo info;
    try {
        std::optional<QVariantMap> answer;
        if (IPlaylistService *service = m_services.playlists) {
            QCoro::Task<std::optional<QVariantMap>> asking = service->previewYouTubePlaylist(link);
            answer = co_await std::move(asking);
        }
        // Covers two cases: the playlist service had no answer, or no such service was given and
        // nothing was asked.
        if (!answer)
            throw YouTubeExtractionException(QStringLiteral("Playlist unavailable."));
        info.title = mapText(*answer, "title", QString());
        if (info.title.isEmpty())
            info.title = i18n::AudioPlayerStrings::get(QStringLiteral("untitled_playlist"));
        info.author = mapText(*answer, "author", QString());
        info.videoCount = mapInt(*answer, "videoCount");
        info.thumbnailUrl = mapText(*answer, "thumbnail", QString());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // An extraction failure raised above already has its final message and passes through as
        // it is. Other exceptions are logged and converted, so their details reach the caller as
        // text.
        if (isYouTubeExtraction(failure))
            std::rethrow_exception(failure);
        const QString text = describe(failure);
        logFailure("playlist preview failed:", text);
        throw YouTubeExtractionException(text);
    }
    co_return info;
}

QCoro::Task<QList<ResolvedAudio>> AudioUrlService::resolvePlaylist(QString link)
{
    const std::optional<QUrl> url = parsedLink(link.trimmed());
    if (!url || QUrlQuery(*url).queryItemValue(QStringLiteral("list")).isEmpty())
        throw UnsupportedAudioUrlException();
    std::exception_ptr failure;
    QList<ResolvedAudio> items;
    try {
        QList<QVariantMap> answer;
        if (IPlaylistService *service = m_services.playlists) {
            QCoro::Task<QList<QVariantMap>> asking = service->resolveYouTubePlaylist(link);
            answer = co_await std::move(asking);
        }
        for (const QVariantMap &item : std::as_const(answer)) {
            const QString itemUrl = mapText(item, "url", QString());
            // An entry without a link could never be played and is left out. If this leaves
            // nothing, the list is reported as empty or private.
            if (itemUrl.isEmpty())
                continue;
            ResolvedAudio audio;
            // Both links name the video's page, since the entries are listed here and not
            // resolved. An item needs to go through resolve before its streamUrl leads to audio.
            audio.streamUrl = itemUrl;
            audio.sourceUrl = itemUrl;
            audio.title = mapText(item, "title", i18n::QuickDownloadStrings::get(QStringLiteral("untitled_video")));
            audio.author = mapText(item, "author", QString());
            audio.thumbnailUrl = mapText(item, "thumbnail", QString());
            audio.isYouTube = true;
            items.append(audio);
        }
        if (items.isEmpty())
            throw YouTubeExtractionException(QStringLiteral("Playlist is empty or private."));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (isYouTubeExtraction(failure))
            std::rethrow_exception(failure);
        const QString text = describe(failure);
        logFailure("playlist enumerate failed:", text);
        throw YouTubeExtractionException(text);
    }
    co_return items;
}

// --- Music search ---

std::optional<YouTubeMusicSearchResult> AudioUrlService::toMusicSearchResult(const SiteVideo &item)
{
    // A search answer can mix videos with playlists and channels, and those two cannot be played
    // as one track.
    const QString type = item.typeName.toLower();
    if (type.contains(QLatin1String("playlist")) || type.contains(QLatin1String("channel")))
        return std::nullopt;
    const QString id = item.id.trimmed();
    if (id.isEmpty())
        return std::nullopt;
    const QString title = item.title.trimmed();
    if (title.isEmpty())
        return std::nullopt;
    QString author = item.author.trimmed();
    if (author.isEmpty())
        author = item.channelTitle.trimmed();
    // The placeholder matters to the radio as well: cleanRadioSeedArtist maps "youtube" to
    // nothing, so results without an author are not counted as the work of one artist.
    if (author.isEmpty())
        author = QStringLiteral("YouTube");
    YouTubeMusicSearchResult result;
    result.videoId = id;
    result.title = title;
    result.author = author;
    const SiteThumbnails &t = item.thumbnails;
    // Takes the first usable picture, starting with the high resolution, not the maximum one.
    // Values that do not begin with "http", such as a relative address, are passed over.
    for (const QString &candidate : {t.highResUrl, t.maxResUrl, t.standardResUrl, t.mediumResUrl, t.lowResUrl}) {
        if (!candidate.isEmpty() && candidate.startsWith(QLatin1String("http"))) {
            result.thumbnailUrl = candidate;
            break;
        }
    }
    result.durationMs = item.durationMs;
    result.watchUrl = VideoSiteDomains::watchUrl(id);
    return result;
}

// Judges by length and title. Lengths from 25 s to 12 min pass, both ends included: 720000 ms is
// kept and 720001 is not. An unknown length is no reason to reject, so the title alone decides
// then.
bool AudioUrlService::looksNonMusic(const YouTubeMusicSearchResult &result)
{
    if (result.durationMs && (*result.durationMs < 25000 || *result.durationMs > 720000))
        return true;
    static const QStringList phrases{
        QStringLiteral("podcast"),
        QStringLiteral("full movie"),
        QStringLiteral("movie trailer"),
        QStringLiteral("news"),
        QStringLiteral("sermon"),
        QStringLiteral("lecture"),
        QStringLiteral("tutorial"),
        QStringLiteral("documentary"),
        QStringLiteral("full album"),
        QStringLiteral("album playlist"),
        QStringLiteral("official album"),
        QStringLiteral("visual album"),
        QStringLiteral("entire album"),
        QStringLiteral("complete album"),
        QStringLiteral("youtube mix"),
        QStringLiteral("radio mix"),
        QStringLiteral("non stop"),
        QStringLiteral("non-stop"),
        QStringLiteral("megamix"),
        QStringLiteral("mega mix"),
        QStringLiteral("dj mix"),
        QStringLiteral("playlist"),
        QStringLiteral("compilation"),
        QStringLiteral("best of"),
        QStringLiteral("top songs"),
        QStringLiteral("top 100"),
        QStringLiteral("hour mix"),
        QStringLiteral("1 hour"),
        QStringLiteral("2 hours"),
        QStringLiteral("live stream"),
        QStringLiteral("reaction"),
    };
    const QString title = result.title.toLower();
    if (std::any_of(phrases.begin(), phrases.end(), [&](const QString &phrase) { return title.contains(phrase); }))
        return true;
    static const QRegularExpression mixWord(QStringLiteral("(^|[^a-z])mix([^a-z]|$)"));
    static const QRegularExpression remix = ecmaRegex(QStringLiteral("(^|[^a-z])re\\s*mix([^a-z]|$)|remix"));
    // "mix" counts as a word of its own, so "Summer Mix 2020" is rejected and "Mixtape" is not. A
    // remix is a song and stays, also when written "re mix", where the first pattern would match.
    return mixWord.match(title).hasMatch() && !remix.match(title).hasMatch();
}

QCoro::Task<QList<YouTubeMusicSearchResult>> AudioUrlService::searchYouTubeMusic(QString query, int limit)
{
    const QString q = query.trimmed();
    if (q.isEmpty())
        co_return {};
    // This client belongs to the one search and is closed at its end. Using the shared one from yt
    // would close it under a resolution that is still running.
    std::shared_ptr<ISorvex> client(m_services.makeClient().release());
    const QString searchQuery = q + QStringLiteral(" music song official audio");
    std::exception_ptr failure;
    QList<YouTubeMusicSearchResult> results;
    try {
        QList<SiteVideo> page;
        bool firstFailed = false;
        QCoro::Task<QList<SiteVideo>> first = client->search(searchQuery);
        try {
            page = co_await std::move(first);
        } catch (...) {
            firstFailed = true;
        }
        // The second try stands outside the handler because C++ does not allow co_await inside a
        // catch block. If it fails too, the outer handler takes that failure.
        if (firstFailed) {
            QCoro::Task<QList<SiteVideo>> second = client->search(searchQuery);
            page = co_await std::move(second);
        }
        for (const SiteVideo &item : std::as_const(page)) {
            const std::optional<YouTubeMusicSearchResult> result = toMusicSearchResult(item);
            if (!result || looksNonMusic(*result))
                continue;
            results.append(*result);
            if (results.size() >= limit)
                break;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached after success and failure alike, which is why the failure was stored instead of
    // thrown on at once; the client has to be closed before the exception leaves.
    client->close();
    if (failure) {
        const QString message = describe(failure);
        logFailure("YouTube music search failed:", message);
        throw YouTubeExtractionException(message);
    }
    co_return results;
}

// --- Radio ---

QString AudioUrlService::cleanRadioSeedArtist(const QString &artist)
{
    // Removes what channel names add to an artist: "adele - topic" and "adele vevo" both become
    // "adele". A name that is nothing but such a label says nothing about the artist and gives an
    // empty text, which the callers treat as unknown.
    QString a = artist.trimmed();
    if (a.isEmpty())
        return {};
    const QString lower = a.toLower();
    if (lower == QLatin1String("youtube") || lower == QLatin1String("vevo") || lower == QLatin1String("topic"))
        return {};
    static const QRegularExpression topic = ecmaRegex(QStringLiteral("\\s*-\\s*topic$"), true);
    static const QRegularExpression vevo = ecmaRegex(QStringLiteral("\\s+vevo$"), true);
    a.remove(topic);
    a.remove(vevo);
    return a.trimmed();
}

QString AudioUrlService::cleanRadioSeedTitle(const QString &title)
{
    QString t = title.trimmed();
    if (t.isEmpty())
        return {};
    static const QRegularExpression separator = ecmaRegex(QStringLiteral("\\s+[-\u2013\u2014]\\s+"));
    QStringList parts = t.split(separator);
    // The first part is taken to be the artist and dropped, and the rest is joined again: "A - B -
    // C" becomes "B - C". The separator needs space on both sides, so "Anti-Hero" is not split.
    if (parts.size() > 1) {
        parts.removeFirst();
        t = parts.join(QStringLiteral(" - "));
    }
    static const QRegularExpression bracketed(QStringLiteral("\\([^)]*\\)|\\[[^\\]]*\\]"));
    static const QRegularExpression words(QStringLiteral("\\b(official|music|video|audio|lyric|lyrics|visualizer|hd|4k)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    // Cuts from the word to the end of the title. It runs last, after bracketed parts have gone,
    // so a guest named in brackets does not take the text behind the bracket along.
    static const QRegularExpression featuring(QStringLiteral("\\b(feat|ft|with)\\b.*$"), QRegularExpression::CaseInsensitiveOption);
    t = spaced(t, bracketed);
    t = spaced(t, words);
    t.remove(featuring);
    return collapse(t);
}

// Makes a key for comparing artists, not a name to show. Lower case comes first because both
// patterns know just small letters. A name without any a-z or digit gives an empty key, which
// scoring and selection read as unknown artist.
QString AudioUrlService::radioComparableArtist(const QString &artist)
{
    static const QRegularExpression words(QStringLiteral("\\b(official|music|records|recordings|vevo|topic)\\b"));
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    QString a = cleanRadioSeedArtist(artist).toLower();
    a = spaced(a, words);
    a = spaced(a, others);
    return collapse(a);
}

QString AudioUrlService::radioComparableTitle(const QString &title)
{
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    static const QRegularExpression words(QStringLiteral("\\b(remastered|remaster|remix|sped up|slowed|reverb|clean|explicit)\\b"));
    // Punctuation goes before the words are looked for, so that "Sped-Up" has become "sped up" by
    // the time the pattern is tried. Versions of a song that differ just by such words then
    // compare equal.
    QString t = spaced(title.toLower(), others);
    t = spaced(t, words);
    return collapse(t);
}

QStringList AudioUrlService::radioQueriesFor(const QString &artist, const QString &title)
{
    QStringList raw;
    const QString &a = artist;
    const QString &t = title;
    // The order is a ranking, since searchYouTubeMusicRadio gives earlier queries a better rank:
    // those naming both title and artist come first. With both known there are 4 + 3 + 2 = 9
    // queries, with the title alone 3 and with the artist alone 2.
    if (!t.isEmpty() && !a.isEmpty()) {
        raw << QStringLiteral("songs like ") + t + QStringLiteral(" by ") + a << QStringLiteral("same vibe as ") + t + QStringLiteral(" by ") + a
            << QStringLiteral("if you like ") + a + QStringLiteral(" you will love these songs") << a + QStringLiteral(" fans also listen to");
    }
    if (!t.isEmpty()) {
        raw << QStringLiteral("songs like ") + t + QStringLiteral(" different artists") << QStringLiteral("best songs similar to ") + t
            << QStringLiteral("same mood as ") + t + QStringLiteral(" music");
    }
    if (!a.isEmpty())
        raw << QStringLiteral("artists similar to ") + a << a + QStringLiteral(" type music other artists");
    QStringList queries;
    for (const QString &query : std::as_const(raw)) {
        const QString q = collapse(query);
        // Case is ignored, so a repeated query does not cost a second search.
        if (q.size() < 2 || queries.contains(q, Qt::CaseInsensitive))
            continue;
        queries.append(q);
        if (queries.size() == 9)
            break;
    }
    return queries;
}

bool AudioUrlService::looksWeakRadioCandidate(const YouTubeMusicSearchResult &result)
{
    static const QStringList weak{QStringLiteral("karaoke"), QStringLiteral("reaction"), QStringLiteral("cover by"),
                                  QStringLiteral("how to play"), QStringLiteral("instrumental remake"), QStringLiteral("dance challenge"),
                                  QStringLiteral("shorts")};
    const QString title = result.title.toLower();
    return std::any_of(weak.begin(), weak.end(), [&](const QString &word) { return title.contains(word); });
}

bool AudioUrlService::isSameSongAsRadioSeed(const YouTubeMusicSearchResult &result, const QString &seedTitle)
{
    const QString s = radioComparableTitle(cleanRadioSeedTitle(seedTitle));
    // A seed title of one or two characters would be contained in a great many titles, so it is
    // not used to reject anything.
    if (s.size() < 3)
        return false;
    const QString r = radioComparableTitle(cleanRadioSeedTitle(result.title));
    if (r.isEmpty())
        return false;
    if (s == r)
        return true;
    // One title may contain the other, but the shorter needs at least 5 characters. "hello" and
    // "hello live" count as the same song; "love" and "love story" do not, because "love" has 4.
    if (s.contains(r) || r.contains(s))
        return qMin(s.size(), r.size()) >= 5;
    return false;
}

// Starts from the rank and adjusts for length, artist, title and listening habits. A related video
// of rank 0 lasting 200 s, by another artist with an affinity of 0.4, gets 1000 + 35 + 24 + 22 =
// 1081. By the seed's own artist it would get 1000 + 35 - 45 = 990.
int AudioUrlService::radioCandidateScore(const YouTubeMusicSearchResult &result, const QHash<QString, double> &affinity,
                                         const QString &artist, const QString &title, int rank)
{
    int score = 1000 - 12 * rank;
    if (result.durationMs)
        score += *result.durationMs >= 80000 && *result.durationMs <= 450000 ? 35 : -35;
    const QString resultArtist = radioComparableArtist(result.author);
    const QString seedArtist = radioComparableArtist(artist);
    const bool bySeedArtist = !resultArtist.isEmpty() && !seedArtist.isEmpty() && resultArtist == seedArtist;
    if (!resultArtist.isEmpty() && !seedArtist.isEmpty())
        score += bySeedArtist ? -45 : 24;
    // title arrives already cleaned from searchYouTubeMusicRadio, so just the result's title is
    // cleaned here.
    const QString seedTitle = radioComparableTitle(title);
    if (!seedTitle.isEmpty() && radioComparableTitle(cleanRadioSeedTitle(result.title)).contains(seedTitle))
        score -= 90;
    // The seed's artist gets no affinity bonus, since a favourite artist would otherwise win back
    // the 45 points taken above and fill the queue.
    if (!affinity.isEmpty() && !bySeedArtist) {
        // Looked up by looseArtistKey, not by the comparable name used above, so the affinity map
        // has to be built with the same keys.
        const double weight = affinity.value(PlayHistoryKeys::looseArtistKey(result.author), 0.0);
        if (weight > 0)
            score += lookup::roundHalfAway(weight * 55);
    }
    return score;
}

QList<YouTubeMusicSearchResult> AudioUrlService::selectDiversifiedRadioQueue(QList<RadioCandidate> candidates, const QString &artist, int n)
{
    if (candidates.isEmpty())
        return {};
    std::stable_sort(candidates.begin(), candidates.end(), [](const RadioCandidate &a, const RadioCandidate &b) {
        // Equal scores go to the better source rank, and the stable sort keeps the order of
        // arrival after that.
        return a.score != b.score ? a.score > b.score : a.sourceRank < b.sourceRank;
    });
    const QString seedArtist = radioComparableArtist(artist);
    QList<YouTubeMusicSearchResult> picks;
    QSet<QString> pickedIds;
    QHash<QString, int> perArtist;
    // Each round lets an artist have one more song, so variety comes first and repeats just fill
    // gaps. For n = 3 and the order A1, A2, B1 the first round takes A1 and B1, the second A2.
    // With no artist allowed more than three, the queue can end up shorter than n.
    for (int otherCap = 1; otherCap <= 3 && picks.size() < n; ++otherCap) {
        for (const RadioCandidate &candidate : std::as_const(candidates)) {
            if (picks.size() >= n)
                break;
            if (pickedIds.contains(candidate.result.videoId))
                continue;
            const QString key = radioComparableArtist(candidate.result.author);
            // The seed's artist has a fixed cap of 2 in all rounds. Songs whose artist is unknown
            // have an empty key and no cap, so they are not lumped together as one artist.
            const int cap = !key.isEmpty() && key == seedArtist ? 2 : otherCap;
            if (!key.isEmpty() && perArtist.value(key) >= cap)
                continue;
            picks.append(candidate.result);
            pickedIds.insert(candidate.result.videoId);
            if (!key.isEmpty())
                ++perArtist[key];
        }
    }
    return interleaveByArtist(picks);
}

// Takes the first remaining song whose artist differs from the one before, or simply the first
// when there is none. A1, A2, B1, B2 becomes A1, B1, A2, B2. No song is lost, and songs of one
// artist keep their order.
QList<YouTubeMusicSearchResult> AudioUrlService::interleaveByArtist(const QList<YouTubeMusicSearchResult> &list)
{
    if (list.size() < 3)
        return list;
    QList<YouTubeMusicSearchResult> remaining = list;
    QList<YouTubeMusicSearchResult> out;
    // Unset marks the start of the queue; an empty text would not do, because it is also the key
    // of an unknown artist.
    std::optional<QString> lastArtist;
    while (!remaining.isEmpty()) {
        qsizetype pick = 0;
        if (lastArtist) {
            for (qsizetype i = 0; i < remaining.size(); ++i) {
                if (radioComparableArtist(remaining.at(i).author) != *lastArtist) {
                    pick = i;
                    break;
                }
            }
        }
        // Has to be read before takeAt, which removes the song from the list and shifts those
        // behind it.
        lastArtist = radioComparableArtist(remaining.at(pick).author);
        out.append(remaining.takeAt(pick));
    }
    return out;
}

QCoro::Task<QList<YouTubeMusicSearchResult>> AudioUrlService::relatedVideosForSeedVideo(QString seedId, int maximum)
{
    const QString id = seedId.trimmed();
    if (id.isEmpty())
        co_return {};
    QList<YouTubeMusicSearchResult> out;
    std::exception_ptr failure;
    try {
        ISorvex &client = yt();
        std::optional<SiteVideo> seed;
        QCoro::Task<SiteVideo> byId = client.video(id);
        try {
            seed = co_await std::move(byId);
        } catch (...) {
        }
        // A failure by id is swallowed on purpose, and the same video is asked for once more
        // through its page link. If this fails too, the outer handler ends the lookup.
        if (!seed) {
            QCoro::Task<SiteVideo> byLink = client.video(VideoSiteDomains::watchUrl(id));
            seed = co_await std::move(byLink);
        }
        std::optional<QList<SiteVideo>> related;
        bool firstFailed = false;
        QCoro::Task<std::optional<QList<SiteVideo>>> asking = client.relatedVideos(*seed);
        try {
            related = co_await std::move(asking);
        } catch (...) {
            firstFailed = true;
        }
        if (firstFailed) {
            // Once more from the id alone, without the video read above.
            SiteVideo bare;
            bare.id = id;
            QCoro::Task<std::optional<QList<SiteVideo>>> again = client.relatedVideos(bare);
            try {
                related = co_await std::move(again);
            } catch (...) {
                related.reset();
            }
        }
        for (const SiteVideo &item : related.value_or(QList<SiteVideo>())) {
            if (out.size() >= maximum)
                break;
            const std::optional<YouTubeMusicSearchResult> result = toMusicSearchResult(item);
            if (result && !looksNonMusic(*result))
                out.append(*result);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logFailure("related-video radio lookup failed:", describe(failure));
        // Answers with nothing instead of throwing, so the radio goes on with its text queries
        // when related videos cannot be had.
        co_return {};
    }
    co_return out;
}

QCoro::Task<QList<YouTubeMusicSearchResult>> AudioUrlService::searchYouTubeMusicRadio(QHash<QString, double> affinity, QString artist,
                                                                                      QString title, QString seedVideoId)
{
    const QString a = cleanRadioSeedArtist(artist);
    const QString t = cleanRadioSeedTitle(title);
    if (a.isEmpty() && t.isEmpty())
        co_return {};
    // With 19 songs wanted, up to 3 x 19 = 57 related videos are asked for, queries stop at 5 x 19
    // = 95 candidates, and each search may return 38. The surplus gives the artist caps something
    // to choose from.
    const int n = qBound(1, kRadioLength, 50);
    QSet<QString> seen;
    // Marked as seen from the start, so the video the radio starts from is never offered as its
    // own successor.
    if (!seedVideoId.trimmed().isEmpty())
        seen.insert(seedVideoId.trimmed());
    QList<RadioCandidate> candidates;
    const auto offer = [&](const YouTubeMusicSearchResult &result, int rank) {
        if (seen.contains(result.videoId))
            return;
        // Marked before the filters run, so a rejected video is not judged again when a later
        // query finds it. A video found several times also keeps the rank of its first source,
        // which is the best one.
        seen.insert(result.videoId);
        // The same-song test gets the raw title because it cleans its input itself, while the
        // score is given the cleaned artist and title.
        if (looksNonMusic(result) || isSameSongAsRadioSeed(result, title) || looksWeakRadioCandidate(result))
            return;
        candidates.append({result, rank, radioCandidateScore(result, affinity, a, t, rank)});
    };
    QPointer<AudioUrlService> self(this);
    QCoro::Task<QList<YouTubeMusicSearchResult>> relating = relatedVideosForSeedVideo(seedVideoId, 3 * n);
    const QList<YouTubeMusicSearchResult> related = co_await std::move(relating);
    for (const YouTubeMusicSearchResult &result : related)
        offer(result, 0);
    const QStringList queries = radioQueriesFor(a, t);
    // self is tested before every round because each search waits, and the next one is a call on
    // this service. Candidates gathered so far are still used.
    for (qsizetype k = 0; k < queries.size() && self; ++k) {
        if (candidates.size() >= 5 * n)
            break;
        // Related videos have rank 0. The first query has rank 10 and starts at 1000 - 120 = 880
        // points, the third has rank 18 and starts at 784, so later queries need better marks
        // elsewhere to compete.
        const int rank = 10 + 4 * int(k);
        QList<YouTubeMusicSearchResult> found;
        QCoro::Task<QList<YouTubeMusicSearchResult>> searching = searchYouTubeMusic(queries.at(k), qBound(12, 2 * n, 40));
        try {
            found = co_await std::move(searching);
        } catch (...) {
            continue; // a failing query is skipped; its rank stays used up
        }
        for (const YouTubeMusicSearchResult &result : std::as_const(found))
            offer(result, rank);
    }
    co_return selectDiversifiedRadioQueue(candidates, a, n);
}

} // namespace corvane::audio
