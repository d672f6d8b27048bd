/*
 * Finds lyrics for a track through a web lookup, with a cache in the preferences store. A lookup
 * cleans the title and artist, joins a running lookup for the same track or starts one, and counts
 * who still waits so that the last to leave can stop it. The lookup answers from the cache where
 * it may; otherwise it sends a series of ever looser queries, turns each reply into results and
 * scores them against the cleaned title, artist and duration. The best result, or the miss, is
 * stored with a lifetime under a key made from the cleaned names, so cleaning has to come before
 * any use of the key.
 */
#include "audio/audiolyricsservice.h"

#include "audio/logging.h"
#include "audio/musiclookups.h"
#include "audio/lookuptext.h"
#include "audio/videositedomains.h"

#include "platform/checkednumbers.h"
#include "platform/clock.h"
#include "platform/httpclient.h"
#include "platform/logging.h"
#include "platform/lyricslimits.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>
#include <cmath>

namespace corvane::audio {

using lookup::collapse;
using lookup::ecmaRegex;
using lookup::spaced;

namespace {

// Handed to getWithin for each request on its own, so a lookup of several variants can run for
// much longer than this.
constexpr int kQueryMs = 15000;

// Goes by value, not by spelling: 3.0 passes, while 3.5 and the string "3" do not.
bool isInteger(const QJsonValue &value) { return value.isDouble() && std::floor(value.toDouble()) == value.toDouble(); }

// A positive count of seconds or milliseconds from an answer, in milliseconds; none when it is no
// positive number or its milliseconds would not fit 64 bits.
std::optional<qint64> positiveMs(const QJsonValue &value, qint64 msPerUnit)
{
    // Written as a negated "greater than" so that a NaN is refused too; a test for <= 0 would let
    // it through.
    if (!value.isDouble() || !(value.toDouble() > 0))
        return std::nullopt;
    // A duration of 215 with msPerUnit 1000 gives 215000. The cache passes 1, as its durations are
    // in milliseconds already.
    const std::optional<qint64> whole = platform::checked::jsonInt64(value);
    return whole ? platform::checked::multiply(*whole, msPerUnit) : std::nullopt;
}

// Lets a field hold the wrong JSON type without losing the record: a number such as 1999 becomes
// "1999". 17 significant digits are enough to tell any two doubles apart. Null, missing, array and
// object values all become an empty text.
QString textOf(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

platform::HttpHeaders lyricsHeaders() { return {{"Accept", "application/json"}, {"User-Agent", "Corvane/1.0 audio-lyrics"}}; }

// The trimmed artist unless it is blank or host-like, then the trimmed title, joined by a space.
QString joinQuery(const QString &artist, const QString &title)
{
    const QString a = artist.trimmed();
    const QString head = a.isEmpty() || AudioLyricsService::looksLikeHostOrSource(a) ? QString() : a;
    // The outer trim takes away the leading space that an empty head leaves behind.
    return (head + u' ' + title.trimmed()).trimmed();
}

// The record as a result, or none for one without any lyrics that is not instrumental.
std::optional<AudioLyricsResult> resultFromMap(const QJsonObject &record, const QString &title, const QString &artist)
{
    const QString synced = textOf(record.value(QLatin1String("syncedLyrics"))).trimmed();
    const QString plain = textOf(record.value(QLatin1String("plainLyrics"))).trimmed();
    // Only a JSON true counts; 1 or "true" leaves the record non-instrumental, and so dropped when
    // it has no lyrics.
    const bool instrumental = record.value(QLatin1String("instrumental")) == QJsonValue(true);
    if (synced.isEmpty() && plain.isEmpty() && !instrumental)
        return std::nullopt;
    AudioLyricsResult result;
    const QJsonValue trackName = record.value(QLatin1String("trackName"));
    const QJsonValue artistName = record.value(QLatin1String("artistName"));
    const QJsonValue albumName = record.value(QLatin1String("albumName"));
    // The fallback to the queried title and artist is for a missing or null field only; a field
    // that holds an empty string stays empty.
    result.title = trackName.isUndefined() || trackName.isNull() ? title : textOf(trackName);
    result.artist = artistName.isUndefined() || artistName.isNull() ? artist : textOf(artistName);
    result.album = albumName.isUndefined() || albumName.isNull() ? QString() : textOf(albumName);
    result.durationMs = positiveMs(record.value(QLatin1String("duration")), 1000);
    result.plainLyrics = plain;
    result.syncedLyricsRaw = synced;
    // Can come out empty although the raw text is not, when no line has a time tag or the text is
    // past the lyrics limits.
    result.syncedLines = AudioLyricsService::parseSyncedLyrics(synced);
    result.isInstrumental = instrumental;
    result.status = AudioLyricsStatus::Loaded;
    return result;
}

} // namespace

// These spellings are also the stored form: toJson writes them and fromJson matches them. Changing
// one makes readCache drop the records saved under the old spelling.
QString lyricsStatusName(AudioLyricsStatus status)
{
    switch (status) {
    case AudioLyricsStatus::Loaded:
        return QStringLiteral("loaded");
    case AudioLyricsStatus::NotFound:
        return QStringLiteral("notFound");
    case AudioLyricsStatus::NetworkError:
        return QStringLiteral("networkError");
    case AudioLyricsStatus::MissingMetadata:
        return QStringLiteral("missingMetadata");
    }
    return {};
}

AudioLyricsResult AudioLyricsResult::empty(const QString &artist, AudioLyricsStatus status, const QString &title)
{
    AudioLyricsResult result;
    result.title = title;
    result.artist = artist;
    result.status = status;
    return result;
}

// The parsed lines are left out because fromJson makes them again from the raw text. The record
// has no lifetime yet; writeCache adds it.
QJsonObject AudioLyricsResult::toJson(qint64 savedAtMs) const
{
    return QJsonObject{
        {QStringLiteral("savedAtMs"), savedAtMs},
        {QStringLiteral("title"), title},
        {QStringLiteral("artist"), artist},
        {QStringLiteral("album"), album},
        {QStringLiteral("plainLyrics"), plainLyrics},
        {QStringLiteral("syncedLyricsRaw"), syncedLyricsRaw},
        {QStringLiteral("isInstrumental"), isInstrumental},
        {QStringLiteral("durationMs"), durationMs ? QJsonValue(*durationMs) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("status"), lyricsStatusName(status)},
    };
}

// Tolerant of missing fields, which become empty or unset, but not of a status it cannot match:
// that gives none, and readCache then removes the record.
std::optional<AudioLyricsResult> AudioLyricsResult::fromJson(const QJsonObject &object)
{
    AudioLyricsResult result;
    result.title = textOf(object.value(QLatin1String("title")));
    result.artist = textOf(object.value(QLatin1String("artist")));
    result.album = textOf(object.value(QLatin1String("album")));
    result.plainLyrics = textOf(object.value(QLatin1String("plainLyrics")));
    result.syncedLyricsRaw = textOf(object.value(QLatin1String("syncedLyricsRaw")));
    result.syncedLines = AudioLyricsService::parseSyncedLyrics(result.syncedLyricsRaw);
    result.isInstrumental = object.value(QLatin1String("isInstrumental")) == QJsonValue(true);
    const QJsonValue duration = object.value(QLatin1String("durationMs"));
    // Passes over the null that toJson writes for an unknown duration, and drops a fractional one
    // instead of rounding it.
    if (isInteger(duration))
        result.durationMs = positiveMs(duration, 1);
    const QString status = textOf(object.value(QLatin1String("status")));
    // A new status has to be added to this list as well, or its stored records will never be read
    // back.
    for (AudioLyricsStatus candidate : {AudioLyricsStatus::Loaded, AudioLyricsStatus::NotFound, AudioLyricsStatus::NetworkError,
                                        AudioLyricsStatus::MissingMetadata}) {
        if (lyricsStatusName(candidate) == status) {
            result.status = candidate;
            return result;
        }
    }
    return std::nullopt;
}

AudioLyricsService::AudioLyricsService(platform::HttpClient &http, platform::PrefsStore *prefs, QObject *parent)
    : QObject(parent)
    , m_http(http)
    , m_prefs(prefs)
{
    registerHosts();
}

AudioLyricsService::~AudioLyricsService() = default;

// queryVariant asks ServiceHosts for its address under this same service name, so the default has
// to be set before the first lookup; the constructor sees to that.
void AudioLyricsService::registerHosts()
{
    platform::ServiceHosts::instance().setDefault(QString::fromLatin1(kLrclibService), QUrl(QStringLiteral("https://lrclib.net")));
}

// A null store given to the constructor means the shared instance, looked up at each call.
platform::PrefsStore &AudioLyricsService::prefs() const { return m_prefs ? *m_prefs : platform::PrefsStore::instance(); }

// --- LRC ---

QList<SyncedLyricLine> AudioLyricsService::parseSyncedLyrics(const QString &text)
{
    // Holds one entry per time tag, not per text line: "[00:12.5][01:02.50]Hello" yields "Hello"
    // at 12500 and again at 62500.
    QList<SyncedLyricLine> lines;
    // The limits are checked before any pattern runs, so an oversized text costs no matching; it
    // gives no lines, as a blank one does.
    if (text.trimmed().isEmpty() || !platform::lyricsPastLimits(text).isEmpty())
        return lines;
    // Minutes take one to three digits, seconds exactly two, and the fraction may follow a dot or
    // a colon. Tags such as [ar:Name] do not match, so a line with nothing else is skipped below.
    static const QRegularExpression tag(QStringLiteral("\\[(\\d{1,3}):(\\d{2})(?:[\\.:](\\d{1,3}))?\\]"));
    static const QRegularExpression breaks(QStringLiteral("\\r\\n|\\n|\\r"));
    for (const QString &line : text.split(breaks)) {
        QList<qint64> times;
        for (auto it = tag.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // Padding on the right reads the digits as a decimal fraction: "5" becomes 500 ms and
            // "05" becomes 050, that is 50 ms. Reading the bare digits would give 5 ms for both.
            const QString fraction = m.captured(3).leftJustified(3, u'0');
            times.append(m.captured(1).toLongLong() * 60000 + m.captured(2).toLongLong() * 1000
                         + (m.capturedLength(3) > 0 ? fraction.toLongLong() : 0));
        }
        if (times.isEmpty())
            continue;
        // All tags are cut out, also those between words. A line with tags alone is kept with
        // empty words, so a timed pause survives.
        QString words = line;
        words.remove(tag);
        words = words.trimmed();
        for (qint64 time : std::as_const(times))
            lines.append({time, words});
    }
    // The sort has to be stable: the step below chooses between lines of equal time by their order
    // in the text.
    std::stable_sort(lines.begin(), lines.end(), [](const SyncedLyricLine &a, const SyncedLyricLine &b) { return a.timeMs < b.timeMs; });
    QList<SyncedLyricLine> collapsed;
    for (const SyncedLyricLine &line : std::as_const(lines)) {
        // One line is left per time, the first that has words. With "", "Hello" and "Bonjour" all
        // at 10000, "Hello" takes the place of the empty line and "Bonjour" is dropped.
        if (!collapsed.isEmpty() && collapsed.last().timeMs == line.timeMs) {
            if (collapsed.last().text.isEmpty() && !line.text.isEmpty())
                collapsed.last() = line;
            continue;
        }
        collapsed.append(line);
    }
    return collapsed;
}

// --- Text rules ---

QString AudioLyricsService::cleanTitle(const QString &text)
{
    // Handles file paths as well as plain titles: "music/Band%20A%20-%20Song.mp3" becomes "Band A
    // - Song". The result may be empty, as for "(Official Video)", and callers have to allow for
    // that.
    static const QRegularExpression extension(QStringLiteral("\\.(mp3|m4a|aac|wav|flac|ogg|opus|mp4|m4v|mov|webm|mkv)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression underscores(QStringLiteral("_+"));
    // The bracket has to begin with one of these words, and anything may follow it up to the
    // closing bracket: "(Official Video 2020)" goes, "(Acoustic)" stays.
    static const QRegularExpression roundNoise(
        QStringLiteral("\\((official|music|lyric|lyrics|audio|video|visualizer|performance|live|hd|4k)[^)]*\\)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression squareNoise(
        QStringLiteral("\\[(official|music|lyric|lyrics|audio|video|visualizer|performance|live|hd|4k)[^\\]]*\\]"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression phrases(
        QStringLiteral("\\b(official music video|official video|official audio|lyrics video|lyric video|visualizer)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression youtubeTail = ecmaRegex(QStringLiteral("\\s+-\\s+YouTube$"), true);
    // The path is cut before decoding, so an encoded slash (%2F) within the name does not split
    // it.
    QString piece = text.trimmed().section(u'/', -1);
    // Well-formed percent-encoding is decoded; anything else stays as it is.
    static const QRegularExpression badPercent(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
    // A single "%" without two hex digits after it, as in "100% Love", means the text was not
    // percent-encoded, and none of it is decoded.
    if (!piece.contains(badPercent)) {
        const QByteArray decoded = QByteArray::fromPercentEncoding(piece.toUtf8());
        const QString utf8 = QString::fromUtf8(decoded);
        // Bytes that are not valid UTF-8 turn into replacement characters and no longer encode
        // back to the same bytes. In that case, as with a lone "%E9", the undecoded text is kept.
        if (utf8.toUtf8() == decoded)
            piece = utf8;
    }
    piece.remove(extension);
    // Underscores go before the noise patterns: the phrases are spelled with spaces, and \b counts
    // an underscore as part of a word, so "Song_official_video" would otherwise keep its tail.
    piece = collapse(spaced(piece, underscores));
    piece = spaced(piece, roundNoise);
    piece = spaced(piece, squareNoise);
    piece = spaced(piece, phrases);
    piece.remove(youtubeTail);
    return collapse(piece);
}

// Goes further than cleanTitle: whatever its words, a bracketed part is removed, and so is a
// featuring note up to the next hyphen or the end. The result can be empty, which buildVariants
// checks for.
QString AudioLyricsService::stripBracketNoise(const QString &text)
{
    static const QRegularExpression round(QStringLiteral("\\([^)]*\\)"));
    static const QRegularExpression square(QStringLiteral("\\[[^\\]]*\\]"));
    static const QRegularExpression featuring = ecmaRegex(QStringLiteral("\\s*(?:feat\\.?|ft\\.?|featuring)\\s+[^-]*(?=$|-)"), true);
    static const QRegularExpression trailingHyphen = ecmaRegex(QStringLiteral("\\s*-\\s*$"));
    QString t = cleanTitle(text);
    t = spaced(t, round);
    t = spaced(t, square);
    t = spaced(t, featuring);
    t = collapse(t);
    // Removing a bracket can leave its separator behind: "Song - [Remix]" is "Song -" at this
    // point and ends as "Song".
    t.remove(trailingHyphen);
    return t.trimmed();
}

// A blank text is not host-like, so callers that care about blanks test for them on their own.
bool AudioLyricsService::looksLikeHostOrSource(const QString &text)
{
    const QString t = text.toLower().trimmed();
    if (t.isEmpty())
        return false;
    // These labels count only as the whole text; an artist whose name merely contains "streaming"
    // is kept.
    if (t == QLatin1String("streaming") || t == QLatin1String("online audio") || t == QLatin1String("youtube audio"))
        return true;
    const auto &site = VideoSiteDomains::kTable;
    // The text is in lower case by now and the search is case-sensitive, so the table's domains
    // have to be in lower case to match.
    return t.contains(site.mainDomain) || t.contains(site.shortLinkDomain) || t.contains(QLatin1String("http://"))
           || t.contains(QLatin1String("https://")) || t.endsWith(QLatin1String(".com")) || t.endsWith(QLatin1String(".net"))
           || t.endsWith(QLatin1String(".org"));
}

// A host-like name becomes empty, the same as no artist, and queryVariant then sends the free-text
// search alone.
QString AudioLyricsService::cleanArtist(const QString &text)
{
    const QString a = collapse(text.trimmed());
    return looksLikeHostOrSource(a) ? QString() : a;
}

// Returns the artist without guests, "Band A feat. Singer B" giving "Band A", or an empty text
// when nothing was taken off. A difference in case, spacing or quotes alone does not count, so
// buildVariants adds no needless query.
QString AudioLyricsService::stripFeaturing(const QString &artist)
{
    if (artist.trimmed().isEmpty())
        return {};
    static const QRegularExpression bracketed = ecmaRegex(
        QStringLiteral("\\s*(?:\\(|\\[)?\\s*(?:feat\\.?|ft\\.?|featuring)\\s+[^)\\]]*(?:\\)|\\])?\\s*"), true);
    static const QRegularExpression joined = ecmaRegex(QStringLiteral("\\s*(?:&|and|,)\\s+(?:feat\\.?|ft\\.?|featuring)\\s+.*"), true);
    QString p = spaced(artist, bracketed);
    p = spaced(p, joined);
    p = collapse(p);
    if (p.isEmpty() || normalize(p) == normalize(artist))
        return {};
    return p;
}

std::optional<std::pair<QString, QString>> AudioLyricsService::splitArtistTitle(const QString &text)
{
    const QString t = cleanTitle(text);
    if (t.isEmpty())
        return std::nullopt;
    for (const QString &separator : {QStringLiteral(" - "), QStringLiteral(" \u2014 "), QStringLiteral(" \u2013 ")}) {
        const qsizetype at = t.indexOf(separator);
        // Covers both a separator that is not there (-1) and one at the very start, which leaves
        // no artist.
        if (at <= 0)
            continue;
        const QString artist = t.left(at).trimmed();
        const QString title = t.mid(at + separator.size()).trimmed();
        // Guards against cutting a title at a chance dash. "Band A - Song" splits, as 6 is no more
        // than 2 * 4; "Some Long Band Name - Hi" does not, as 19 is more than 2 * 2. A refused
        // split moves on to the next kind of dash.
        if (artist.size() >= 2 && title.size() >= 2 && artist.size() <= 2 * title.size())
            return std::make_pair(artist, title);
    }
    return std::nullopt;
}

QString AudioLyricsService::normalize(const QString &text)
{
    QString t = text.toLower().trimmed();
    // Straight and curly apostrophes are dropped, so "Don't" compares equal in either spelling.
    for (char16_t quote : {u'\'', u'\u2019', u'`', u'\u00B4'})
        t.remove(QChar(quote));
    return collapse(t);
}

// For comparison only: "Déjà Vu!" becomes "deja vu". normalize puts the text in lower case first,
// which is why the table needs no capitals.
QString AudioLyricsService::normalizeAggressive(const QString &text)
{
    static const std::pair<QStringView, char16_t> folds[] = {
        {u"áàâäã", u'a'},
        {u"éèêë", u'e'},
        {u"íìîï", u'i'},
        {u"óòôöõ", u'o'},
        {u"úùûü", u'u'},
        {u"ñ", u'n'},
        {u"ç", u'c'},
    };
    QString t = normalize(text);
    for (QChar &c : t) {
        for (const auto &[from, to] : folds) {
            if (from.contains(c))
                c = QChar(to);
        }
    }
    // Runs after the folding, since it removes every character but ASCII letters, digits,
    // underscores and white space; before it, "é" would vanish instead of becoming "e".
    static const QRegularExpression others = ecmaRegex(QStringLiteral("[^A-Za-z0-9_\\s]"));
    t.remove(others);
    return collapse(t);
}

// The order matters, because fetchLyricsInternal asks in this order and may stop early: variants
// as close as possible to the given names come first, the ones stripped of their artist last.
QList<AudioLyricsService::QueryVariant> AudioLyricsService::buildVariants(const QString &artist, const QString &title)
{
    QList<QueryVariant> variants;
    QSet<QString> added;
    // Cleans before comparing, so variants that differ only in noise or case are asked once. Title
    // "Song" with artist "youtube audio" ends as one variant: the artist is cleaned away and the
    // title-only ones repeat the seed.
    const auto add = [&](const QString &t, const QString &a, const char *label) {
        const QString cleanedTitle = cleanTitle(t);
        const QString cleanedArtist = cleanArtist(a);
        if (cleanedTitle.isEmpty())
            return;
        const QString key = cleanedTitle.toLower() + u'|' + cleanedArtist.toLower();
        if (added.contains(key))
            return;
        added.insert(key);
        variants.append({cleanedTitle, cleanedArtist, QString::fromLatin1(label)});
    };
    const QString &t = title;
    const QString &a = artist;
    const QString ts = stripBracketNoise(t);
    const auto split = splitArtistTitle(t);
    const QString p = stripFeaturing(a);
    add(t, a, "seed");
    if (!ts.isEmpty() && ts != cleanTitle(t))
        add(ts, a, "title-stripped");
    // With no artist and the title "Band A - Song [Remix]", the split adds "Song [Remix]" and then
    // "Song", both by "Band A". An artist given by the caller takes precedence over the split one.
    if (split) {
        const QString splitArtist = a.isEmpty() ? split->first : a;
        add(split->second, splitArtist, "split-title");
        add(stripBracketNoise(split->second), splitArtist, "split-stripped");
    }
    // Without this test the two variants below would only repeat those already built with the full
    // artist.
    const bool primaryDiffers = !p.isEmpty() && p != cleanArtist(a);
    if (primaryDiffers)
        add(t, p, "artist-primary");
    if (primaryDiffers && !ts.isEmpty())
        add(ts, p, "title+artist-primary");
    if (!ts.isEmpty())
        add(ts, QString(), "title-only");
    add(t, QString(), "seed-title-only");
    if (split)
        add(split->second, QString(), "split-title-only");
    return variants;
}

// Adds up to 120 for the title, 80 for the artist, 30 for the duration and 20 for synced lyrics,
// 250 at most. Nothing is subtracted: a part that is unknown or does not fit just earns nothing.
// The 200 in fetchLyricsInternal and the margin of 30 in isStrictlyBetter are set against this
// scale, so change them together.
int AudioLyricsService::scoreCandidate(const AudioLyricsResult &result, const QString &queryTitle, const QString &queryArtist,
                                       std::optional<qint64> queryDurationMs)
{
    int score = 0;
    const QString q = normalize(queryTitle);
    const QString r = normalize(result.title);
    // Both sides need text, as an empty string is contained in every other and would earn the
    // points for a partial match.
    if (!q.isEmpty() && !r.isEmpty()) {
        if (q == r)
            score += 120;
        else if (q.contains(r) || r.contains(q))
            score += q.size() < 4 && r.size() > 3 * q.size() ? 30 : 60;
        else if (normalizeAggressive(queryTitle) == normalizeAggressive(result.title))
            score += 90;
    }
    const QString qa = normalize(queryArtist);
    const QString ra = normalize(result.artist);
    if (!qa.isEmpty() && !ra.isEmpty()) {
        if (qa == ra)
            score += 80;
        else if (qa.contains(ra) || ra.contains(qa))
            score += 40;
        else if (normalizeAggressive(queryArtist) == normalizeAggressive(result.artist))
            score += 60;
    }
    // Compared in whole seconds, cut and not rounded: 215900 against 221000 is 215 against 221, a
    // difference of 6, which earns 15. Durations under a second count as unknown.
    if (queryDurationMs && result.durationMs && *queryDurationMs >= 1000 && *result.durationMs >= 1000) {
        const qint64 difference = qAbs(*queryDurationMs / 1000 - *result.durationMs / 1000);
        if (difference <= 5)
            score += 30;
        else if (difference <= 15)
            score += 15;
    }
    if (result.hasSyncedLyrics())
        score += 20;
    return score;
}

// Scores up to 30 apart count as close, and the kind of lyrics then decides before the score does:
// a synced record at 150 replaces an unsynced one at 175. The best score can therefore go down
// during a lookup. On a full tie the earlier record stays.
bool AudioLyricsService::isStrictlyBetter(const AudioLyricsResult &candidate, int candidateScore,
                                          const std::optional<AudioLyricsResult> &best, int bestScore)
{
    if (!best)
        return true;
    if (candidateScore > bestScore + 30)
        return true;
    if (candidateScore < bestScore - 30)
        return false;
    if (candidate.hasSyncedLyrics() != best->hasSyncedLyrics())
        return candidate.hasSyncedLyrics();
    if (candidate.hasPlainLyrics() != best->hasPlainLyrics())
        return candidate.hasPlainLyrics();
    if (!candidate.isInstrumental && best->isInstrumental)
        return true;
    return candidateScore > bestScore;
}

// Expects names that are cleaned already; fetchLyrics and fetchLyricsInternal both build the key
// from the same pair and so arrive at the same one. The duration is not part of it, so lookups
// that differ only in duration share one entry. Changing the format leaves stored entries unfound.
QString AudioLyricsService::cacheKey(const QString &title, const QString &artist)
{
    const QByteArray text = (artist.toLower() + u'|' + title.toLower()).toUtf8();
    QByteArray encoded = text.toBase64(QByteArray::Base64UrlEncoding);
    // Without the padding, the encoded part holds only letters, digits, "-" and "_".
    encoded.replace('=', QByteArray());
    return QString::fromLatin1(kCachePrefix) + QString::fromLatin1(encoded);
}

// --- Cache ---

std::optional<AudioLyricsResult> AudioLyricsService::readCache(const QString &key)
{
    const std::optional<QString> stored = prefs().getString(key);
    if (!stored || stored->isEmpty())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject record = document.object();
    // A record with a time or a lifetime out of range, or an outcome this program does not write, is
    // dropped and asked again; a record without a lifetime keeps the found one.
    using platform::checked::Fraction;
    const std::optional<qint64> savedAtMs =
        platform::checked::jsonInt64(record.value(QLatin1String("savedAtMs")), Fraction::Refuse, 1);
    const QJsonValue ttl = record.value(QLatin1String("ttlMs"));
    const std::optional<qint64> ttlMs = ttl.isUndefined() || ttl.isNull()
                                            ? std::optional<qint64>(kFoundTtlMs)
                                            : platform::checked::jsonInt64(ttl, Fraction::Refuse, 0, kFoundTtlMs);
    std::optional<AudioLyricsResult> result = AudioLyricsResult::fromJson(record);
    const qint64 nowMs = platform::Clock::instance().now().toMSecsSinceEpoch();
    // The three tests for a value come first, so the subtraction reads only times that are there.
    // Removing the record makes the next read a plain miss.
    if (!savedAtMs || !ttlMs || !result || nowMs - *savedAtMs > *ttlMs) {
        prefs().remove(key);
        return std::nullopt;
    }
    return result;
}

// The lifetime is stored with the record, so a later change of the constants does not alter
// entries already written. It must not be above kFoundTtlMs, or readCache refuses the record.
void AudioLyricsService::writeCache(const QString &key, const AudioLyricsResult &result, qint64 ttlMs)
{
    QJsonObject record = result.toJson(platform::Clock::instance().now().toMSecsSinceEpoch());
    record.insert(QStringLiteral("ttlMs"), ttlMs);
    prefs().setString(key, QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
}

// --- Lookup ---

QCoro::Task<AudioLyricsResult> AudioLyricsService::fetchLyrics(QString artist, QString title, std::optional<qint64> durationMs,
                                                               bool forceRefresh, platform::CancelToken gone)
{
    // A title made of noise alone ends here without a request, and the answer carries the names as
    // the caller gave them.
    const QString t = cleanTitle(title);
    const QString a = cleanArtist(artist);
    if (t.isEmpty())
        co_return AudioLyricsResult::empty(artist, AudioLyricsStatus::MissingMetadata, title);
    const QString key = cacheKey(t, a);
    std::shared_ptr<Waiting> waiting;
    // Captures waiting by reference, so it may run only while run or restart is being called. If
    // it was not called, waiting is still null, which tells that this caller has joined a running
    // lookup.
    const auto start = [this, key, t, a, durationMs, forceRefresh, &waiting] {
        waiting = std::make_shared<Waiting>();
        m_waiting.insert(key, waiting);
        return fetchLyricsInternal(t, a, durationMs, forceRefresh, waiting->stop);
    };
    auto fetching = forceRefresh ? m_lookups.restart(key, start) : m_lookups.run(key, start);
    if (!waiting)
        waiting = m_waiting.value(key);
    if (!waiting) // the lookup ended before its first suspension
        waiting = std::make_shared<Waiting>();
    // Each caller counts once, and its own flag keeps it from being counted off twice or after its
    // lookup has ended.
    ++waiting->count;
    auto left = std::make_shared<bool>(false);
    QPointer<AudioLyricsService> self(this);
    // The caller's token only counts the caller off; it does not stop the lookup while others
    // wait, and the co_await below still ends with the lookup. The guarded pointer is there
    // because the service may be gone when this runs.
    gone.onCancelled(this, [self, key, waiting, left](const QString &) {
        if (*left)
            return;
        *left = true;
        if (--waiting->count > 0)
            return;
        // Reaches the running request, as this token is passed down through fetchLyricsInternal
        // and queryVariant to getWithin.
        waiting->stop.cancel(QStringLiteral("no one waits for these lyrics"));
        // Whoever asks next starts afresh.
        if (self && self->m_waiting.value(key) == waiting) {
            self->m_waiting.remove(key);
            self->m_lookups.forget(key);
        }
    });
    std::optional<AudioLyricsResult> result;
    std::exception_ptr failure;
    try {
        AudioLyricsResult got = co_await fetching;
        result.emplace(std::move(got));
    } catch (...) {
        // Held back so that the entry in m_waiting is cleared on failure too, then thrown again
        // below.
        failure = std::current_exception();
    }
    *left = true;
    // The service may have been destroyed during the wait, so self is tested before the member is
    // touched.
    if (self && m_waiting.value(key) == waiting)
        m_waiting.remove(key);
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(*result);
}

QCoro::Task<AudioLyricsService::Outcome> AudioLyricsService::queryVariant(QueryVariant variant, std::optional<qint64> durationMs,
                                                                          platform::CancelToken stop)
{
    // Gathers the records of up to three requests, from strict to loose: the exact lookup, the
    // search by fields and the free-text search. Without an artist only the last is sent.
    Outcome outcome;
    QList<std::pair<QString, QList<std::pair<QString, QString>>>> requests;
    if (!variant.artist.isEmpty()) {
        QList<std::pair<QString, QString>> get{{QStringLiteral("track_name"), variant.title},
                                               {QStringLiteral("artist_name"), variant.artist}};
        // Sent in whole seconds, 215400 as "215"; anything under a second would become 0 and is
        // left out.
        if (durationMs && *durationMs >= 1000)
            get.append({QStringLiteral("duration"), QString::number(*durationMs / 1000)});
        requests.append({QStringLiteral("/api/get"), get});
        requests.append({QStringLiteral("/api/search"),
                         {{QStringLiteral("track_name"), variant.title}, {QStringLiteral("artist_name"), variant.artist}}});
    }
    requests.append({QStringLiteral("/api/search"), {{QStringLiteral("q"), joinQuery(variant.artist, variant.title)}}});

    platform::HttpClient &http = m_http;
    for (const auto &[path, parameters] : std::as_const(requests)) {
        if (stop.isCancelled())
            break;
        QList<std::pair<QString, QString>> kept;
        for (const auto &[name, value] : parameters) {
            if (!value.trimmed().isEmpty())
                kept.append({name, value.trimmed()});
        }
        QUrl url = platform::ServiceHosts::instance().url(QString::fromLatin1(kLrclibService), path);
        url.setQuery(lookup::formQuery(kept), QUrl::StrictMode);
        const platform::HttpResult result = co_await lookup::getWithin(http, url, lyricsHeaders(), kQueryMs, this, lookup::kMaxReplyBytes, stop);
        // A failure does not end the variant; the next request may still succeed. The error is
        // kept either way, but it matters only if no record is accepted in the end.
        if (!result.ok()) {
            qCWarning(lcAudioLyrics).noquote() << "query failed for" << platform::redactUrlForLog(url) << ":" << result.error().message;
            outcome.error = result.error().message;
            continue;
        }
        const int status = result.value().status;
        // Means the track is not known there and is no error, so a lookup that meets nothing else
        // ends as NotFound instead of NetworkError.
        if (status == 404)
            continue;
        if (status == 429) {
            outcome.error = QStringLiteral("HTTP 429 (rate limited)");
            // Keeps fetchLyricsInternal from starting another variant; the remaining requests of
            // this one are still sent.
            outcome.rateLimited = true;
            continue;
        }
        if (status < 200 || status > 299) {
            outcome.error = QStringLiteral("HTTP %1").arg(status);
            continue;
        }
        const std::optional<QJsonDocument> json = co_await lookup::decodeJson(result.value().body);
        if (!json) {
            qCWarning(lcAudioLyrics).noquote() << "query failed for" << platform::redactUrlForLog(url) << ": the reply is not JSON";
            outcome.error = QStringLiteral("the reply is not JSON");
            continue;
        }
        QList<QJsonObject> records;
        // A reply may be a list of records or a single one; both become a list here, and list
        // elements that are not objects are skipped.
        if (json->isArray()) {
            for (const QJsonValue &element : json->array()) {
                if (element.isObject())
                    records.append(element.toObject());
            }
        } else if (json->isObject()) {
            records.append(json->object());
        }
        // Each record's synced lyrics are read under their own bounds; a reply of many records holds
        // up to the reply's cap of them, so they are read on a worker.
        QFuture<QList<AudioLyricsResult>> reading = QtConcurrent::run([records, title = variant.title, artist = variant.artist] {
            QList<AudioLyricsResult> read;
            for (const QJsonObject &record : records) {
                if (std::optional<AudioLyricsResult> parsed = resultFromMap(record, title, artist))
                    read.append(*parsed);
            }
            return read;
        });
        // Added only after the wait, by the coroutine and not the worker, and in reply order,
        // which decides between equal records later.
        outcome.records += co_await reading;
    }
    co_return outcome;
}

QCoro::Task<AudioLyricsResult> AudioLyricsService::fetchLyricsInternal(QString title, QString artist, std::optional<qint64> durationMs,
                                                                       bool forceRefresh, platform::CancelToken stop)
{
    const QString key = cacheKey(title, artist);
    // The music lookups switched off: what is kept is all there is, and nothing is stored, so the
    // track is looked up once the switch is on again.
    if (!MusicLookups::allowed()) {
        // Read even on a forced refresh, because this test comes before the one for forceRefresh.
        std::optional<AudioLyricsResult> cached = readCache(key);
        co_return cached ? *cached : AudioLyricsResult::empty(artist, AudioLyricsStatus::NotFound, title);
    }
    if (!forceRefresh) {
        // Stored misses and network errors are returned as well, so a failed track is not asked
        // again until its entry runs out or a refresh is forced.
        if (std::optional<AudioLyricsResult> cached = readCache(key))
            co_return *cached;
    }
    const QList<QueryVariant> variants = buildVariants(artist, title);
    qCInfo(lcAudioLyrics).noquote() << QStringLiteral("trying %1 variants for \"%2\" / \"%3\"").arg(variants.size()).arg(title, artist);
    std::optional<QString> lastError;
    bool rateLimited = false;
    std::optional<AudioLyricsResult> best;
    int bestScore = -1;
    for (const QueryVariant &variant : variants) {
        if (rateLimited)
            break;
        const Outcome outcome = co_await queryVariant(variant, durationMs, stop);
        // No one waits any more: nothing more is asked, and a part-way outcome is not stored.
        if (stop.isCancelled())
            co_return AudioLyricsResult::empty(artist, AudioLyricsStatus::NetworkError, title);
        if (outcome.error)
            lastError = outcome.error;
        rateLimited = rateLimited || outcome.rateLimited;
        for (const AudioLyricsResult &record : outcome.records) {
            // Measured against the names of the whole lookup, not those of the variant, so a loose
            // query cannot make its own loose hits look exact.
            const int score = scoreCandidate(record, title, artist, durationMs);
            if (score < kMinScore)
                continue;
            if (isStrictlyBetter(record, score, best, bestScore)) {
                best = record;
                bestScore = score;
            }
        }
        // Stops once further variants can hardly do better: equal title and artist with synced
        // lyrics make 120 + 80 + 20 = 220. A title that is only contained reaches 60 + 80 + 30 +
        // 20 = 190 at most, and without an artist the top is 170, so in both cases the remaining
        // variants are asked.
        if (best && best->hasSyncedLyrics() && bestScore >= 200) {
            qCInfo(lcAudioLyrics).noquote() << QStringLiteral("early-exit match score=%1 variant=%2 → \"%3\" / \"%4\"")
                                                   .arg(bestScore)
                                                   .arg(variant.label, best->title, best->artist);
            break;
        }
    }
    AudioLyricsResult result;
    if (best) {
        result = *best;
        qCInfo(lcAudioLyrics).noquote() << QStringLiteral("best match score=%1 synced=%2 → \"%3\" / \"%4\"")
                                               .arg(bestScore)
                                               .arg(best->hasSyncedLyrics() ? QStringLiteral("true") : QStringLiteral("false"),
                                                    best->title, best->artist);
    } else {
        // A single failed request is enough to report NetworkError here, since the track might
        // have been found by it.
        result = AudioLyricsResult::empty(artist, lastError ? AudioLyricsStatus::NetworkError : AudioLyricsStatus::NotFound, title);
        qCInfo(lcAudioLyrics).noquote() << QStringLiteral("no match accepted for \"%1\" / \"%2\" (lastError=%3, rateLimited=%4)")
                                               .arg(title, artist, lastError.value_or(QStringLiteral("null")),
                                                    rateLimited ? QStringLiteral("true") : QStringLiteral("false"));
    }
    // Whatever is not Loaded gets the lifetime for misses, network errors included. A cancelled
    // lookup has returned before this point and leaves the cache as it was.
    writeCache(key, result, result.status == AudioLyricsStatus::Loaded ? kFoundTtlMs : kMissTtlMs);
    co_return result;
}

} // namespace corvane::audio
