/*
 * Finds a song's cover and length in the iTunes and Deezer catalogues from an untidy artist and
 * title. Both lookups clean the names into a seed, derive a cache key from it and ask a memory
 * cache before the network. The seed is widened into several query variants, which go to both
 * catalogues, and each hit is scored against the variant that found it. Covers are also kept on
 * disk, where an empty file records a miss; lengths stay in memory. Wipe marks taken around a
 * lookup keep its late answer from refilling the memory caches after the user's data was deleted.
 */
#include "audio/audioartworkservice.h"
#include "audio/audiometadataservice.h"
#include "audio/cataloguehits.h"

#include "audio/filetitles.h"
#include "audio/logging.h"
#include "audio/musiclookups.h"
#include "audio/lookuptext.h"

#include "platform/checkednumbers.h"
#include "platform/clock.h"
#include "platform/datawipe.h"
#include "platform/httpclient.h"
#include "platform/logging.h"
#include "platform/paths.h"
#include "storage/artcache.h"
#include "platform/servicehosts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace corvane::audio {

using lookup::collapse;
using lookup::ecmaRegex;
using lookup::spaced;

namespace {

// Time limits in milliseconds for one catalogue search, first when a cover is wanted and then when
// a length is.
constexpr int kArtworkQueryMs = 6000;
constexpr int kDurationQueryMs = 15000;
constexpr int kImageMs = 8000;
// Counts attempts, not successes: after six candidates that gave no usable picture the lookup ends
// as a miss.
constexpr int kMaxImageDownloads = 6;
// The lengths accepted for a track, 20 seconds to 30 minutes with both ends included. A hit
// outside them is skipped before it is scored.
constexpr qint64 kMinDurationMs = 20000;
constexpr qint64 kMaxDurationMs = 1800000;
// Bounds both a downloaded image and the part of a disk copy that is read, 32 MiB each.
constexpr qint64 kMaxImageBytes = 32 * 1024 * 1024;

const QStringList &noiseWords()
{
    // Compared in lower case and as parts of the bracket's text, not as whole words, so an entry
    // must be written in lower case here to match at all. A short entry reaches far: "edit" also
    // matches inside "edited".
    static const QStringList words{
        QStringLiteral("official"),
        QStringLiteral("video"),
        QStringLiteral("visualizer"),
        QStringLiteral("audio"),
        QStringLiteral("lyrics"),
        QStringLiteral("lyric"),
        QStringLiteral("music"),
        QStringLiteral("mv"),
        QStringLiteral("amv"),
        QStringLiteral("performance"),
        QStringLiteral("clip"),
        QStringLiteral("topic"),
        QStringLiteral("hd"),
        QStringLiteral("4k"),
        QStringLiteral("8k"),
        QStringLiteral("remastered"),
        QStringLiteral("remaster"),
        QStringLiteral("slowed"),
        QStringLiteral("reverb"),
        QStringLiteral("sped up"),
        QStringLiteral("sped-up"),
        QStringLiteral("clean"),
        QStringLiteral("explicit"),
        QStringLiteral("edit"),
        QStringLiteral("version"),
    };
    return words;
}

const QRegularExpression &featuringTail()
{
    // The match runs from the featuring word to the end of the text, so what follows the guest's
    // name goes as well: in "Song ft. Ann live" only "Song" is left.
    static const QRegularExpression re = ecmaRegex(QStringLiteral("\\b(feat\\.?|ft\\.?|featuring)\\b.*$"), true);
    return re;
}

const QRegularExpression &hashtags()
{
    static const QRegularExpression re = ecmaRegex(QStringLiteral("#\\S+"));
    return re;
}

const QRegularExpression &mentions()
{
    static const QRegularExpression re = ecmaRegex(QStringLiteral("@\\S+"));
    return re;
}

// Each bracket group matched by re whose inner text holds a noise word becomes a space.
QString dropNoisyGroups(const QString &text, const QRegularExpression &re)
{
    QString out;
    qsizetype last = 0;
    // The text between matches is copied as it is and a group without noise is put back whole.
    // "Song (Live) (Official Video)" keeps "(Live)" and has its second group replaced by one
    // space, which leaves two spaces at the end for the caller to collapse.
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString inner = m.captured(1).toLower();
        const bool noisy = std::any_of(noiseWords().begin(), noiseWords().end(),
                                       [&](const QString &word) { return inner.contains(word); });
        out += text.mid(last, m.capturedStart() - last);
        out += noisy ? QStringLiteral(" ") : m.captured();
        last = m.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

platform::HttpHeaders catalogueHeaders()
{
    return {{"User-Agent", "Mozilla/5.0 (Android) Corvane/1.0"}, {"Accept", "application/json,image/*,*/*"}};
}

QString describeFailure(const platform::HttpResult &result)
{
    // A request that got no response gives the client's message; any response gives its status. A
    // 200 with an empty body, which downloadImage refuses, is therefore logged as "HTTP 200".
    if (!result.ok())
        return result.error().message;
    return QStringLiteral("HTTP %1").arg(result.value().status);
}

// A lookup failure carried as text to the step that logs it.
struct QueryFailure {
    QString message;
};

} // namespace

QString TrackDurationLookup::toString() const
{
    // Whole seconds by integer division: 215900 ms is shown as 215s.
    return QStringLiteral("TrackDurationLookup(%1s, score=%2, source=%3, variant=%4)")
        .arg(durationMs / 1000)
        .arg(score)
        .arg(catalogue, variant);
}

// A null paths is allowed, and cacheFileFor then uses the shared instance. One that is given is
// kept as a pointer and must outlive the service.
AudioArtworkService::AudioArtworkService(platform::HttpClient &http, const platform::Paths *paths, QObject *parent)
    : QObject(parent)
    , m_http(http)
    , m_paths(paths)
{
    registerHosts();
    // The covers and lengths it holds were looked up for the user's songs.
    platform::DataWipe::instance().registerStore(QStringLiteral("cover lookups"), this, [this] { forgetAll(); });
}

AudioArtworkService::~AudioArtworkService() = default;

void AudioArtworkService::registerHosts()
{
    // The two queries ask for their address by these names, so the defaults have to be in place
    // before the first lookup; the constructor sees to that.
    auto &hosts = platform::ServiceHosts::instance();
    hosts.setDefault(QString::fromLatin1(kItunesService), QUrl(QStringLiteral("https://itunes.apple.com")));
    hosts.setDefault(QString::fromLatin1(kDeezerService), QUrl(QStringLiteral("https://api.deezer.com")));
}

// --- Text rules ---

QString AudioArtworkService::stripBracketNoise(const QString &text)
{
    // An opening bracket without its closing partner matches neither pattern and stays in the
    // text.
    static const QRegularExpression round(QStringLiteral("\\(([^)]*)\\)"));
    static const QRegularExpression square(QStringLiteral("\\[([^\\]]*)\\]"));
    return collapse(dropNoisyGroups(dropNoisyGroups(text, round), square));
}

QString AudioArtworkService::stripFeaturing(const QString &text) { return collapse(spaced(text, featuringTail())); }

QString AudioArtworkService::cleanTitle(const QString &text)
{
    static const QRegularExpression extension(
        QStringLiteral("\\.(mp3|m4a|aac|wav|flac|ogg|opus|wma|mp4|mov|m4v|mkv|webm|avi|3gp|flv)$"),
        QRegularExpression::CaseInsensitiveOption);
    // Any bracketed number at the very end matches, the "(2)" of a copied file as well as a year
    // such as "(2019)".
    static const QRegularExpression copyCounter = ecmaRegex(QStringLiteral("\\s*\\(\\d+\\)\\s*$"));
    // The second word is optional, so a site's name goes alone or together with its companion:
    // "instagram reel" is one match.
    static const QRegularExpression siteWords = ecmaRegex(
        QStringLiteral("\\b(instagram|facebook|tiktok|youtube|twitter|x)\\s*(post|video|clip|reel|story)?\\b"), true);
    static const QRegularExpression download(QStringLiteral("\\bdownload(ing)?\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression edges = ecmaRegex(QStringLiteral("^[\\s,.'\\-]+|[\\s,.'\\-]+$"));
    // The order of the steps matters. The extension is only recognised while it ends the text, so
    // trimming comes first and its removal next. Hashtags and mentions go before underscores
    // become spaces, because "#new_song" is then one match; the other way round "song" would stay
    // behind. The word patterns come after the underscores, since an underscore counts as a word
    // character and "my_download" has no word boundary before "download".
    QString t = text.trimmed();
    t.remove(extension);
    t = FileTitles::stripPictographRunes(t);
    t = spaced(t, hashtags());
    t = spaced(t, mentions());
    t.replace(u'_', u' ');
    t = spaced(t, copyCounter);
    t = spaced(t, siteWords);
    t = spaced(t, download);
    t = stripBracketNoise(t);
    t = spaced(t, featuringTail());
    t = collapse(t);
    // Earlier removals can leave a separator hanging: "Song - #new" has become "Song -" by now,
    // and this brings it to "Song".
    t.remove(edges);
    return t.trimmed();
}

QString AudioArtworkService::cleanArtist(const QString &text)
{
    // Milder than cleanTitle: extensions, site words, underscores and punctuation at the ends are
    // left alone, so a name made of such parts is not emptied.
    QString a = FileTitles::stripPictographRunes(text.trimmed());
    a = spaced(a, hashtags());
    a = spaced(a, mentions());
    a = stripBracketNoise(a);
    a = spaced(a, featuringTail());
    return collapse(a);
}

std::optional<std::pair<QString, QString>> AudioArtworkService::splitArtistTitle(const QString &text)
{
    const QString t = text.trimmed();
    const qsizetype at = t.indexOf(QStringLiteral(" - "));
    // An index of -1 means there is no separator, and the second test refuses one with nothing
    // behind it. "Ann - Sky" has 9 characters and the separator at 3, below the limit of 6, so it
    // splits into "Ann" and "Sky". Only the first separator counts: "Ann - Sky - Live" gives the
    // title "Sky - Live".
    if (at <= 0 || at >= t.size() - 3)
        return std::nullopt;
    const QString artist = t.left(at).trimmed();
    const QString title = t.mid(at + 3).trimmed();
    if (artist.isEmpty() || title.isEmpty())
        return std::nullopt;
    return std::make_pair(artist, title);
}

QStringList AudioArtworkService::tokenize(const QString &text)
{
    // Everything but a-z and 0-9 separates, accented letters included: "Café 24" gives "caf" and
    // "24". Pieces of one character are dropped, and a text wholly in another script gives an
    // empty list.
    static const QRegularExpression separators(QStringLiteral("[^a-z0-9]+"));
    QStringList tokens;
    for (const QString &piece : text.toLower().split(separators, Qt::SkipEmptyParts)) {
        if (piece.size() >= 2)
            tokens.append(piece);
    }
    return tokens;
}

double AudioArtworkService::overlap(const QStringList &x, const QStringList &y)
{
    // Also keeps the division below from meeting an empty set.
    if (x.isEmpty() || y.isEmpty())
        return 0;
    const QSet<QString> distinct(x.begin(), x.end());
    const QSet<QString> other(y.begin(), y.end());
    int shared = 0;
    for (const QString &token : distinct)
        shared += other.contains(token) ? 1 : 0;
    // The share is taken of x, so the order of the arguments matters: with x "blue sky" and y
    // "blue moon river" it is 1/2, with the two exchanged 1/3. Repeated tokens count once.
    return double(shared) / double(distinct.size());
}

std::optional<AudioArtworkService::Seed> AudioArtworkService::normalizeSeed(const QString &artist, const QString &title)
{
    QString t = cleanTitle(title);
    QString a = cleanArtist(artist);
    // The title is split only when no artist is known. An empty artist with "Ann - Sky.mp3" first
    // cleans to "Ann - Sky" and then gives the artist "Ann" and the title "Sky". A given artist is
    // never replaced from the title.
    if (a.isEmpty()) {
        if (const auto split = splitArtistTitle(t)) {
            a = cleanArtist(split->first);
            t = cleanTitle(split->second);
        }
    }
    t = stripBracketNoise(t);
    a = stripFeaturing(a);
    // A seed always has a title, while its artist may be empty; the queries and the scoring then
    // work by title alone. Callers take none as nothing to look up and send no request.
    if (t.isEmpty())
        return std::nullopt;
    return Seed{t, a};
}

QList<AudioArtworkService::QueryVariant> AudioArtworkService::buildVariants(const Seed &seed)
{
    QList<QueryVariant> variants;
    QSet<QString> added;
    const auto add = [&](const QString &title, const QString &artist, const char *label) {
        const QString cleanedTitle = cleanTitle(title);
        const QString cleanedArtist = cleanArtist(artist);
        if (cleanedTitle.isEmpty())
            return;
        // Compared after cleaning and without regard to case, so two variants that come out alike
        // cost one round of requests. The first one added keeps its label.
        const QString key = (cleanedTitle + u'|' + cleanedArtist).toLower();
        if (added.contains(key))
            return;
        added.insert(key);
        variants.append(QueryVariant{cleanedTitle, cleanedArtist, QString::fromLatin1(label)});
    };
    const QString &t = seed.title;
    const QString &a = seed.artist;
    const QString ts = stripBracketNoise(cleanTitle(t));
    const QString ap = stripFeaturing(cleanArtist(a));
    const auto split = splitArtistTitle(t);
    // Variants run from the most specific to the title alone. Their order decides which hits are
    // met first, and so who wins a tie, and how early a length lookup can stop.
    add(t, a, "seed");
    if (!ts.isEmpty() && ts != cleanTitle(t))
        add(ts, a, "title-stripped");
    const bool primaryDiffers = !ap.isEmpty() && ap != cleanArtist(a);
    if (primaryDiffers)
        add(t, ap, "artist-primary");
    if (primaryDiffers && !ts.isEmpty())
        add(ts, ap, "title+artist-primary");
    // For a title that still carries a separator although an artist is known: "Ann - Sky" by "Foo"
    // is also searched as "Sky" by "Foo".
    if (split) {
        const QString splitArtist = a.isEmpty() ? split->first : a;
        add(split->second, splitArtist, "split-title");
        add(stripBracketNoise(split->second), splitArtist, "split-stripped");
    }
    if (!ts.isEmpty())
        add(ts, QString(), "title-only");
    // Often a repeat that the key check drops: "Sky" by "Ann" yields only the seed and the
    // title-only variant, which makes four requests over the two catalogues.
    add(t, QString(), "seed-title-only");
    return variants;
}

int AudioArtworkService::scoreCandidate(const QString &album, const QString &candidateArtist, const QString &candidateTitle,
                                        const QString &queryArtist, const QString &queryTitle)
{
    // Query and candidate go through the same cleaning, so a catalogue's own "(Remastered)" costs
    // no points. Without a usable token in the queried title there is nothing to compare and the
    // score is 0.
    const QStringList qt = tokenize(stripBracketNoise(cleanTitle(queryTitle)));
    if (qt.isEmpty())
        return 0;
    const QStringList qa = tokenize(stripFeaturing(cleanArtist(queryArtist)));
    const QStringList ct = tokenize(stripBracketNoise(cleanTitle(candidateTitle)));
    const QStringList ca = tokenize(stripFeaturing(cleanArtist(candidateArtist)));
    const QStringList al = tokenize(cleanTitle(album));
    const auto closeness = [](const QStringList &x, const QStringList &y, int equal, int contained) {
        const QString a = x.join(u' ');
        const QString b = y.join(u' ');
        if (a == b)
            return equal;
        // Containment is tested on the joined text in either direction, so an extra word at one
        // end still earns the smaller bonus: "blue sky" is contained in "blue sky live".
        return a.contains(b) || b.contains(a) ? contained : 0;
    };
    // An equal title earns 120 + 70 = 190. "blue sky" against "blue sky live" earns 85 + 70 = 155,
    // because both queried tokens are found.
    int score = closeness(qt, ct, 120, 85) + lookup::roundHalfAway(70 * overlap(qt, ct));
    // An equal artist adds 60 + 35 = 95, for 285 with an equal title. Without a queried artist
    // this part is left out, and title and album together reach at most 200.
    if (!qa.isEmpty())
        score += closeness(qa, ca, 60, 35) + lookup::roundHalfAway(35 * overlap(qa, ca));
    if (!al.isEmpty())
        score += lookup::roundHalfAway(10 * overlap(qt, al));
    return score;
}

QString AudioArtworkService::cacheKey(const QString &title, const QString &artist)
{
    // Letter case and outer spaces make no difference to the key. The prefix is part of the hashed
    // text, so changing it gives every song a new key and leaves files stored under the former
    // keys unused.
    const QString text = QStringLiteral("v3|") + title.toLower().trimmed() + u'|' + artist.toLower().trimmed();
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString AudioArtworkService::cacheFileFor(const QString &key) const
{
    const platform::Paths &paths = m_paths ? *m_paths : platform::Paths::instance();
    const QString dir = storage::ArtCache::dir(paths, storage::ArtCache::Folder::Catalogue);
    // Without a folder the path is empty as a whole; joining the parts anyway would name a file at
    // the root of the file system. An empty path counts as no file for the readers.
    return dir.isEmpty() ? QString() : dir + u'/' + key + QStringLiteral(".jpg");
}

// --- Caches ---

void AudioArtworkService::addToMemCache(const QString &key, const std::optional<QByteArray> &bytes)
{
    // Taking the key out first keeps it in the list only once and moves it to the newest end. A
    // read does not move it, so the entry dropped at the limit is the one written longest ago.
    m_memOrder.removeAll(key);
    m_memOrder.append(key);
    m_memCache.insert(key, bytes);
    while (m_memOrder.size() > kMemCacheLimit)
        m_memCache.remove(m_memOrder.takeFirst());
}

void AudioArtworkService::addDurationToCache(const QString &key, const std::optional<TrackDurationLookup> &lookup)
{
    m_durationOrder.removeAll(key);
    m_durationOrder.append(key);
    // None is stored as well: a lookup that found no length is remembered and answers the next
    // question without a request.
    m_durationCache.insert(key, lookup);
    while (m_durationOrder.size() > kMemCacheLimit)
        m_durationCache.remove(m_durationOrder.takeFirst());
}

void AudioArtworkService::forgetAll()
{
    // Each map is cleared together with its order list, because the trimming counts the list
    // alone. The files on disk are not touched here.
    m_memCache.clear();
    m_memOrder.clear();
    m_artworkLookups.clear();
    m_durationCache.clear();
    m_durationOrder.clear();
    m_durationLookups.clear();
}

void AudioArtworkService::persistNegative(const platform::WipeMark &started, const QString &key)
{
    QString error;
    // The empty file is the miss marker: fetchArtworkImpl knows it by its size of 0 and asks no
    // catalogue until it has reached the age of kMissMarkerMs.
    if (!storage::ArtCache::write(started, cacheFileFor(key), {}, &error))
        qCWarning(lcAudioArtwork).noquote() << "negative cache write failed:" << error;
}

// --- Lookups ---

QCoro::Task<std::optional<QByteArray>> AudioArtworkService::fetchArtwork(QString artist, QString title)
{
    const std::optional<Seed> seed = normalizeSeed(artist, title);
    if (!seed)
        co_return std::nullopt;
    const QString key = cacheKey(seed->title, seed->artist);
    // With the music lookups switched off, only what an earlier lookup left on disk; nothing is
    // remembered, so the lookup runs once the switch is on again.
    if (!MusicLookups::allowed()) {
        QCoro::Task<QByteArray> reading = readSmallCopy(cacheFileFor(key));
        QByteArray kept = co_await reading;
        if (kept.isEmpty())
            co_return std::nullopt;
        co_return kept;
    }
    // Presence is tested apart from the value, because a remembered miss is an entry that holds
    // none and must end the lookup too.
    if (const auto hit = m_memCache.constFind(key); hit != m_memCache.constEnd())
        co_return *hit;
    // The service may be destroyed while the lookup is awaited; its cache is touched afterwards
    // only if this pointer still holds.
    QPointer<AudioArtworkService> self(this);
    const Seed found = *seed;
    auto looking = m_artworkLookups.run(key, [this, key, found] { return fetchArtworkImpl(key, found); });
    const platform::WipeMark started;
    const std::optional<QByteArray> bytes = co_await looking;
    if (self && !started.wiped())
        addToMemCache(key, bytes);
    co_return bytes;
}

QCoro::Task<std::optional<QString>> AudioArtworkService::cachedFile(QString artist, QString title)
{
    const std::optional<Seed> seed = normalizeSeed(artist, title);
    if (!seed)
        co_return std::nullopt;
    const QFileInfo file(cacheFileFor(cacheKey(seed->title, seed->artist)));
    // The size test leaves out the empty miss markers, so a path handed out names a file with
    // content. Nothing is requested or written here.
    if (file.isFile() && file.size() > 0)
        co_return file.absoluteFilePath();
    co_return std::nullopt;
}

QCoro::Task<std::optional<TrackDurationLookup>> AudioArtworkService::fetchTrackDurationScored(QString artist, QString title)
{
    const std::optional<Seed> seed = normalizeSeed(artist, title);
    if (!seed)
        co_return std::nullopt;
    const QString key = cacheKey(seed->title, seed->artist);
    // Asked before the switch, unlike in fetchArtwork: a length already in memory is still
    // answered while the music lookups are off.
    if (const auto hit = m_durationCache.constFind(key); hit != m_durationCache.constEnd())
        co_return *hit;
    if (!MusicLookups::allowed())
        co_return std::nullopt;
    QPointer<AudioArtworkService> self(this);
    const Seed asked = *seed;
    auto looking = m_durationLookups.run(key, [this, asked] { return fetchTrackDurationImpl(asked); });
    const platform::WipeMark started;
    const std::optional<TrackDurationLookup> found = co_await looking;
    // Asked before "Delete all data": handed back, not remembered.
    if (self && !started.wiped())
        addDurationToCache(key, found);
    co_return found;
}

// A catalogue's answer to url: the array under field, none when the answer holds no such array; a
// failed request or an answer that is not JSON throws.
QCoro::Task<QJsonArray> AudioArtworkService::catalogueResults(QUrl url, bool forDuration, const char *field)
{
    platform::HttpClient &http = m_http;
    const platform::HttpResult result =
        co_await lookup::getWithin(http, url, catalogueHeaders(), forDuration ? kDurationQueryMs : kArtworkQueryMs, this);
    if (!result.ok() || result.value().status != 200)
        throw QueryFailure{describeFailure(result)};
    const std::optional<QJsonDocument> json = co_await lookup::decodeJson(result.value().body);
    if (!json)
        throw QueryFailure{QStringLiteral("the reply is not JSON")};
    co_return catalogue::resultsOf(*json, field);
}

QCoro::Task<QList<AudioArtworkService::CatalogueHit>> AudioArtworkService::queryItunes(QueryVariant variant, bool forDuration)
{
    // Artist and title are sent as one free text, "Ann Sky" for "Sky" by "Ann". A blank one gives
    // no hits and sends no request.
    const QString term = variant.artist.isEmpty() ? variant.title : variant.artist + u' ' + variant.title;
    if (term.trimmed().isEmpty())
        co_return {};
    QUrl url = platform::ServiceHosts::instance().url(QString::fromLatin1(kItunesService), QStringLiteral("/search"));
    url.setQuery(lookup::formQuery({{QStringLiteral("term"), term},
                                    {QStringLiteral("media"), QStringLiteral("music")},
                                    {QStringLiteral("entity"), QStringLiteral("song")},
                                    {QStringLiteral("limit"), QStringLiteral("8")}}),
                 QUrl::StrictMode);
    const QJsonArray results = co_await catalogueResults(url, forDuration, "results");
    co_return catalogue::itunesHits(results, forDuration);
}

QCoro::Task<QList<AudioArtworkService::CatalogueHit>> AudioArtworkService::queryDeezer(QueryVariant variant, bool forDuration)
{
    const QString track = QStringLiteral("track:\"") + variant.title + u'"';
    // Each part is a quoted field: "Sky" by "Ann" is asked as artist:"Ann" track:"Sky", and
    // without an artist the track part stands alone.
    const QString q = variant.artist.isEmpty() ? track : QStringLiteral("artist:\"") + variant.artist + QStringLiteral("\" ") + track;
    QList<std::pair<QString, QString>> query{{QStringLiteral("q"), q}};
    // A cover search sends no limit, which leaves the number of hits to the service.
    if (forDuration)
        query.append({QStringLiteral("limit"), QStringLiteral("8")});
    QUrl url = platform::ServiceHosts::instance().url(QString::fromLatin1(kDeezerService), QStringLiteral("/search"));
    url.setQuery(lookup::formQuery(query), QUrl::StrictMode);
    const QJsonArray data = co_await catalogueResults(url, forDuration, "data");
    co_return catalogue::deezerHits(data, forDuration);
}

QCoro::Task<std::optional<QByteArray>> AudioArtworkService::downloadImage(QString url)
{
    platform::HttpClient &http = m_http;
    const QUrl target(url, QUrl::StrictMode);
    const platform::HttpResult result = co_await lookup::getWithin(http, target, catalogueHeaders(), kImageMs, this, kMaxImageBytes);
    // Each way of failing is logged and ends in none instead of an exception, so the caller can go
    // on to its next candidate.
    if (result.ok() && result.value().status == 200 && !result.value().body.isEmpty()) {
        // Only a small copy is kept (the largest size a view asks for): an answer may be tens of
        // megabytes, and the tiles showing it hold what this returns. Decoded off the UI thread by
        // the one decoder of outside pictures; what does not decode is dropped.
        QFuture<QByteArray> shrinking =
            QtConcurrent::run([body = result.value().body] { return AudioMetadataService::smallCover(body); });
        QByteArray small = co_await shrinking;
        if (!small.isEmpty())
            co_return small;
        qCWarning(lcAudioArtwork).noquote() << "image from" << platform::redactUrlForLog(target) << "is no picture";
        co_return std::nullopt;
    }
    qCWarning(lcAudioArtwork).noquote() << "image download failed for" << platform::redactUrlForLog(target) << ":"
                                        << describeFailure(result);
    co_return std::nullopt;
}

QCoro::Task<QByteArray> AudioArtworkService::readSmallCopy(QString path)
{
    // A copy written by an earlier version may be a catalogue's whole answer: it is read and made
    // small off the UI thread, as a downloaded one is.
    QFuture<QByteArray> reading = QtConcurrent::run([path] {
        // The worker has its own copy of the path and uses no member, so it can finish even when
        // the service is gone. A missing file and one that cannot be opened both give empty bytes.
        QFile file(path);
        if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
            return QByteArray();
        return AudioMetadataService::smallCover(file.read(kMaxImageBytes));
    });
    QByteArray kept = co_await reading;
    co_return kept;
}

QCoro::Task<std::optional<QByteArray>> AudioArtworkService::fetchArtworkImpl(QString key, Seed seed)
{
    // Taken before the first wait and passed to whichever write ends the lookup, the picture's or
    // the miss marker's, so that the write is tied to the time the lookup began.
    const platform::WipeMark started;
    const QString path = cacheFileFor(key);
    const QFileInfo info(path);
    if (info.exists()) {
        if (info.size() > 0) {
            QCoro::Task<QByteArray> reading = readSmallCopy(path);
            QByteArray kept = co_await reading;
            if (!kept.isEmpty())
                co_return kept;
            qCWarning(lcAudioArtwork).noquote() << "disk copy unreadable or no picture, looked up again";
        } else {
            // The marker's modification time is the time of the miss. One that is old enough falls
            // through to a new lookup.
            const qint64 ageMs = info.lastModified().msecsTo(platform::Clock::instance().now());
            if (ageMs < kMissMarkerMs)
                co_return std::nullopt;
        }
    }

    QList<ArtworkCandidate> candidates;
    QSet<QString> urls;
    for (const QueryVariant &variant : buildVariants(seed)) {
        // iTunes is asked first for each variant. As the sort below is stable, its hit stays ahead
        // of a Deezer hit with the same score from the same variant.
        for (const bool itunes : {true, false}) {
            QList<CatalogueHit> hits;
            QCoro::Task<QList<CatalogueHit>> query = itunes ? queryItunes(variant, false) : queryDeezer(variant, false);
            // A failure inside the query surfaces at this wait. It is logged and costs only this
            // one catalogue and variant; the others are still asked.
            try {
                hits = co_await std::move(query);
            } catch (const QueryFailure &failure) {
                qCWarning(lcAudioArtwork).noquote()
                    << (itunes ? "iTunes" : "Deezer") << "query failed for" << variant.label + u':' << failure.message;
                continue;
            }
            for (const CatalogueHit &hit : std::as_const(hits)) {
                // Scored against the variant that was sent, not the seed, so a hit of a title-only
                // variant is judged without an artist.
                const int score = scoreCandidate(hit.album, hit.artist, hit.title, variant.artist, variant.title);
                // One image address is tried once at most, and it keeps the score of the first hit
                // that reached the minimum.
                if (score < kMinArtworkScore || urls.contains(hit.imageUrl))
                    continue;
                urls.insert(hit.imageUrl);
                candidates.append({(itunes ? QStringLiteral("itunes/") : QStringLiteral("deezer/")) + variant.label,
                                   hit.title, hit.artist, hit.imageUrl, score});
            }
        }
    }
    // The best match is downloaded first, and the loop ends at the first picture that decodes, so
    // further downloads happen only after failures.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const ArtworkCandidate &a, const ArtworkCandidate &b) { return a.score > b.score; });
    for (qsizetype i = 0; i < candidates.size() && i < kMaxImageDownloads; ++i) {
        const ArtworkCandidate &candidate = candidates.at(i);
        const std::optional<QByteArray> bytes = co_await downloadImage(candidate.url);
        if (!bytes)
            continue;
        qCInfo(lcAudioArtwork).noquote() << QStringLiteral("artwork hit via %1 score=%2 title=\"%3\" artist=\"%4\"")
                                                .arg(candidate.source)
                                                .arg(candidate.score)
                                                .arg(candidate.title, candidate.artist);
        // A failed write is only logged: the caller still gets the picture, and fetchArtwork can
        // hold it in memory.
        if (QString error; !storage::ArtCache::write(started, path, *bytes, &error))
            qCWarning(lcAudioArtwork).noquote() << "disk write failed:" << error;
        co_return bytes;
    }
    // Reached without candidates as well as when none of the images tried could be used; both
    // leave a marker.
    persistNegative(started, key);
    co_return std::nullopt;
}

QCoro::Task<std::optional<TrackDurationLookup>> AudioArtworkService::fetchTrackDurationImpl(Seed seed)
{
    // Below the lowest score, so even a hit with 0 is taken as the first best one.
    int bestScore = -1;
    std::optional<qint64> bestDuration;
    QString bestLabel;
    QString bestSource;
    for (const QueryVariant &variant : buildVariants(seed)) {
        for (const bool itunes : {true, false}) {
            QList<CatalogueHit> hits;
            QCoro::Task<QList<CatalogueHit>> query = itunes ? queryItunes(variant, true) : queryDeezer(variant, true);
            try {
                hits = co_await std::move(query);
            } catch (const QueryFailure &failure) {
                qCWarning(lcAudioArtwork).noquote()
                    << (itunes ? "iTunes" : "Deezer") << "duration query failed for" << variant.label + u':' << failure.message;
                continue;
            }
            for (const CatalogueHit &hit : std::as_const(hits)) {
                // Tested before scoring, so a well matching hit without a plausible length cannot
                // displace a weaker one that has it.
                if (!hit.durationMs || *hit.durationMs < kMinDurationMs || *hit.durationMs > kMaxDurationMs)
                    continue;
                const int score = scoreCandidate(hit.album, hit.artist, hit.title, variant.artist, variant.title);
                // Strictly greater: on a tie the earlier variant wins, and within a variant iTunes
                // before Deezer.
                if (score > bestScore) {
                    bestScore = score;
                    bestDuration = hit.durationMs;
                    bestLabel = variant.label;
                    bestSource = itunes ? QStringLiteral("iTunes") : QStringLiteral("Deezer");
                }
            }
        }
        // Checked after both catalogues have answered a variant. An equal title alone gives 190
        // and the search goes on; with an equal artist it is 285, and the requests of the
        // remaining variants are spared.
        if (bestScore >= 200)
            break;
    }
    // The floor applies to the best hit of all variants, so a weak match gives no length rather
    // than a doubtful one. The log line is left out when nothing scored above 0.
    if (bestScore < kDurationFloor || !bestDuration) {
        if (bestScore > 0)
            qCInfo(lcAudioArtwork).noquote()
                << QStringLiteral("duration probe — best match score %1 below floor=%2 (variant %3) for \"%4\" / \"%5\", skipping")
                       .arg(bestScore)
                       .arg(kDurationFloor)
                       .arg(bestLabel, seed.title, seed.artist);
        co_return std::nullopt;
    }
    TrackDurationLookup found{*bestDuration, bestScore, bestSource, bestLabel};
    qCInfo(lcAudioArtwork).noquote() << QStringLiteral("duration match for \"%1\" / \"%2\" (variant %3 via %4) score=%5 → %6s")
                                            .arg(seed.title, seed.artist, bestLabel, bestSource)
                                            .arg(bestScore)
                                            .arg(*bestDuration / 1000);
    co_return found;
}

} // namespace corvane::audio
