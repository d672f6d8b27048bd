/*
 * Finds time-stamped lyrics for a title and turns them into subtitle cues. The title is stripped
 * of file and release noise and reordered into a query, one search is sent, and its JSON answer is
 * read on a worker until a result yields cues. Cancellation, an empty query and a failed request
 * end in no value, just like a search without a hit; the log is where some of them differ.
 */
#include "video/lrclyricsservice.h"

#include "platform/deadline.h"
#include "platform/httpclient.h"
#include "platform/lyricslimits.h"
#include "video/cappedfetch.h"
#include "platform/servicehosts.h"
#include "video/logging.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>

namespace corvane::video {

namespace {

constexpr auto kInsensitive = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

// A match becomes a blank and not nothing, so the words on either side do not run together.
// cleanTitle() collapses the surplus blanks at its end.
QString replaceAll(QString text, const QRegularExpression &re) { return text.replace(re, QStringLiteral(" ")); }

} // namespace

void LrcLyricsService::registerHost()
{
    platform::ServiceHosts::instance().setDefault(kService, QUrl(QStringLiteral("https://lrclib.net")));
}

QString LrcLyricsService::cleanTitle(const QString &title)
{
    static const QRegularExpression extension(QStringLiteral("\\.(mp4|mkv|webm|mov|m4v|avi|mp3|m4a|opus|flac)$"), kInsensitive);
    static const QRegularExpression dotsAndUnderscores(QStringLiteral("[._]+"));
    static const QRegularExpression brackets(QStringLiteral("\\[[^\\]]*\\]|\\([^)]*\\)|\\{[^}]*\\}"));
    static const QList<QRegularExpression> noise = [] {
        // The last pattern takes a guest credit up to the next separator: "Singer feat. Guest -
        // Song" becomes "Singer - Song", with the dash kept for splitArtistTrack().
        const char *patterns[] = {
            "official\\s+(?:music\\s+)?(?:video|audio|lyrics?|visualizer)",
            "lyrics?(?:\\s+video)?",
            "1080p",
            "720p",
            "480p",
            "2160p",
            "4k",
            "hd",
            "uhd",
            "web-?dl",
            "web-?rip",
            "bluray",
            "x264",
            "x265",
            "hevc",
            "(?:ft|feat)\\.?\\s+[^|\u00B7\\-\u2013\u2014]+",
        };
        QList<QRegularExpression> out;
        // The word boundaries keep "hd" from being cut out of "birthday".
        for (const char *p : patterns)
            out.append(QRegularExpression(QStringLiteral("\\b(?:") + QString::fromUtf8(p) + QStringLiteral(")\\b"), kInsensitive));
        return out;
    }();
    static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);

    QString text = SubtitleFormats::trimmed(title);
    if (text.isEmpty())
        return {};
    // The extension must go before the dots: once they are blanks, its pattern finds no dot to
    // match. "Artist_-_Song (Live) 1080p.mkv" loses ".mkv", then the underscores, the bracket and
    // "1080p", and ends as "Artist - Song".
    text = replaceAll(text, extension);
    text = replaceAll(text, dotsAndUnderscores);
    text = replaceAll(text, brackets);
    for (const QRegularExpression &re : noise)
        text = replaceAll(text, re);
    return SubtitleFormats::trimmed(text.replace(spaces, QStringLiteral(" ")));
}

std::optional<std::pair<QString, QString>> LrcLyricsService::splitArtistTrack(const QString &cleanedTitle)
{
    // Blanks are required on both sides, so "Semi-Final - Intro" splits into "Semi-Final" and
    // "Intro". Only the first separator splits; later ones stay in the track.
    static const QRegularExpression separator(QStringLiteral("\\s+[-\u2013\u2014|\u00B7~]\\s+"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = separator.match(cleanedTitle);
    if (!m.hasMatch())
        return std::nullopt;
    const QString artist = SubtitleFormats::trimmed(QStringView(cleanedTitle).left(m.capturedStart()));
    const QString track = SubtitleFormats::trimmed(QStringView(cleanedTitle).mid(m.capturedEnd()));
    if (artist.isEmpty() || track.isEmpty())
        return std::nullopt;
    return std::make_pair(artist, track);
}

QString LrcLyricsService::queryFor(const QString &title)
{
    const QString cleaned = cleanTitle(title);
    if (cleaned.isEmpty())
        return {};
    // The track is put before the artist: "Artist - Song" is searched as "Song Artist".
    if (const auto split = splitArtistTrack(cleaned))
        return split->second + QLatin1Char(' ') + split->first;
    return cleaned;
}

CueList LrcLyricsService::parseLrc(const QString &text)
{
    static const QRegularExpression tag(QStringLiteral("\\[([0-9]{1,2}):([0-9]{1,2})(?:\\.([0-9]{1,3}))?\\]"));
    // Text past the limits gives an empty list, as does text without tags. cuesFromAnswer() makes
    // the same check beforehand to be able to report the reason.
    if (!platform::lyricsPastLimits(text).isEmpty())
        return {};
    struct Timed {
        qint64 ms;
        QString text;
    };
    QList<Timed> lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        QList<qint64> times;
        qsizetype lastEnd = -1;
        for (QRegularExpressionMatchIterator it = tag.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // The fraction is padded on the right: "5" is 500 ms, "05" is 50 ms, "34" is 340 ms.
            const QString fraction = m.captured(3).leftJustified(3, QLatin1Char('0'));
            // "[01:02.5]" gives 60000 + 2000 + 500 = 62500 ms.
            times.append(m.capturedView(1).toLongLong() * 60000 + m.capturedView(2).toLongLong() * 1000
                         + fraction.toLongLong());
            lastEnd = m.capturedEnd();
        }
        if (times.isEmpty())
            continue;
        // Only what follows the last tag is sung text; words before or between tags are dropped.
        const QString sung = SubtitleFormats::trimmed(QStringView(line).mid(lastEnd));
        // A timed line without words makes no cue, so the cue before it lasts until the next sung
        // line.
        if (sung.isEmpty())
            continue;
        // A chorus tagged "[00:10.00][00:50.00]" becomes two entries with the same words.
        for (const qint64 ms : std::as_const(times))
            lines.append({ms, sung});
    }
    // Repeated tags put entries out of time order, and each cue's end is taken from its successor.
    // The stable sort keeps lines of equal time in the order of the text.
    std::stable_sort(lines.begin(), lines.end(), [](const Timed &a, const Timed &b) { return a.ms < b.ms; });
    CueList cues;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The last line has no successor and is shown for 5 seconds. The cues are filled in
        // microseconds, hence the factor 1000.
        const qint64 end = i + 1 < lines.size() ? lines[i + 1].ms : lines[i].ms + 5000;
        cues.append({lines[i].ms * 1000, end * 1000, lines[i].text});
    }
    return cues;
}

std::optional<CueList> LrcLyricsService::cuesFromAnswer(const QByteArray &body, QString *error)
{
    const auto fail = [error](const QString &why) -> std::optional<CueList> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const platform::Result<QString> text = SubtitleFormats::decodeUtf8(body);
    if (!text.ok())
        return fail(QStringLiteral("the answer is not UTF-8"));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text.value().toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isArray())
        return fail(QStringLiteral("the answer is not a JSON array"));
    const QJsonArray results = doc.array();
    // Only the first eight results are looked at, and those skipped count among them.
    for (qsizetype i = 0; i < qMin<qsizetype>(8, results.size()); ++i) {
        if (!results[i].isObject())
            continue;
        const QJsonValue synced = results[i].toObject().value(QStringLiteral("syncedLyrics"));
        if (synced.isNull() || synced.isUndefined())
            continue;
        // A value of another type rejects the whole answer, while null, missing or blank lyrics
        // only pass on to the next result.
        if (!synced.isString())
            return fail(QStringLiteral("syncedLyrics is neither text nor null"));
        const QString lrc = SubtitleFormats::trimmed(synced.toString());
        if (lrc.isEmpty())
            continue;
        // Past the bounds: said, and the next result is read.
        if (const QString past = platform::lyricsPastLimits(lrc); !past.isEmpty()) {
            if (error)
                *error = past;
            continue;
        }
        if (CueList cues = parseLrc(lrc); !cues.isEmpty())
            return cues;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<CueList>> LrcLyricsService::fetchByTitle(platform::HttpClient &http, QString title, platform::CancelToken cancel)
{
    const QString query = queryFor(title);
    if (query.isEmpty() || cancel.isCancelled())
        co_return std::nullopt;
    // Repeated here, so that a lookup does not depend on install() having run.
    registerHost();
    QUrl url = platform::ServiceHosts::instance().url(kService, QStringLiteral("/api/search"));
    // One key, the blanks written as "+".
    url.setQuery(QStringLiteral("q=") + QString::fromLatin1(QUrl::toPercentEncoding(query, " ")).replace(QLatin1Char(' '), QLatin1Char('+')));
    platform::HttpRequest request;
    request.url = url;
    request.headers = {{"accept", "application/json"}, {"user-agent", "Corvane/1.0 (lyrics-lookup)"}};
    // Connecting and the response head share one limit here: the client times the head only.
    request.connectTimeoutMs = 10000;
    // The transfer's own token: the asker's cancel and the whole answer's deadline both end it.
    QObject context;
    // A deadline cancels this token alone, so other work that hangs on the asker's token goes on.
    platform::CancelToken transfer;
    cancel.onCancelled(&context, [transfer](const QString &why) mutable { transfer.cancel(why); });
    request.cancel = transfer;
    auto fetching = platform::withDeadline(fetchCapped(http, request, kMaxBodyBytes), kAnswerDeadlineMs, &context, transfer);
    const std::optional<CappedFetch> fetched = co_await std::move(fetching);
    // Tested before the result, since a cancelled transfer can come back as a failure too and
    // would be logged as one.
    if (cancel.isCancelled())
        co_return std::nullopt;
    if (!fetched) {
        qCInfo(lcVideo).noquote() << "LrcLyricsService.fetchByTitle error: no whole answer within" << kAnswerDeadlineMs << "ms";
        co_return std::nullopt;
    }
    const platform::HttpResult &result = fetched->result;
    if (!result.ok()) {
        qCInfo(lcVideo).noquote() << "LrcLyricsService.fetchByTitle error:" << result.error().message;
        co_return std::nullopt;
    }
    if (result.value().status != 200)
        co_return std::nullopt;
    const QByteArray body = result.value().body;
    // Up to kMaxBodyBytes of JSON and lyrics: read on a worker.
    QFuture<std::pair<std::optional<CueList>, QString>> reading = QtConcurrent::run([body] {
        QString why;
        std::optional<CueList> read = cuesFromAnswer(body, &why);
        return std::make_pair(std::move(read), why);
    });
    const auto [cues, error] = co_await reading;
    if (cancel.isCancelled())
        co_return std::nullopt;
    // The reason can be set alongside good cues, when an overlong result was passed over before a
    // usable one.
    if (!error.isEmpty())
        qCInfo(lcVideo).noquote() << "LrcLyricsService.fetchByTitle error:" << error;
    co_return cues;
}

} // namespace corvane::video
