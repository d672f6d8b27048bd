/*
 * Finds caption cues for a video by trying sources in a fixed order and keeping the first that
 * gives any. The two entry calls each make a client through the factory, read an id from the input
 * where there is one, load that video's captions, then search by title and finally look for
 * lyrics. Both go through loadCuesWithClient, which reads the client's caption track first and the
 * timed-text endpoint second. Waits on the client run through within(), so a time-out is an
 * exception like the client's own errors. The helpers catch these and report an empty result,
 * which lets the next source have its turn.
 */
#include "video/youtubesubtitleservice.h"

#include "platform/clockwait.h"
#include "platform/httpclient.h"
#include "video/cappedfetch.h"
#include "video/logging.h"
#include "video/lrclyricsservice.h"
#include "videosite/site.h"
#include "videosite/sorvex.h"

#include <QFuture>
#include <QObject>
#include <QRegularExpression>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace corvane::video {

// The class's one virtual that is not pure, defined outside the header; makeSorvexCaptionSite
// hands out base pointers, so deletion has to go through it.
ICaptionSite::~ICaptionSite() = default;

namespace {

// The program's video-site client. Each call keeps the client alive in its own frame, so a call that
// outlives its time-out still finds it (closed) when it resumes.
class SorvexCaptionSite : public ICaptionSite {
public:
    // The id comes by value here and in the calls below: the coroutine frame then owns its copy,
    // where a reference could dangle once the call has suspended.
    QCoro::Task<QString> videoTitle(QString videoId) override
    {
        std::shared_ptr<videosite::Sorvex> client = m_client;
        auto getting = client->videos.get(videosite::VideoId(videoId));
        const videosite::Video video = co_await std::move(getting);
        co_return video.title;
    }

    // Copies the hits into plain CaptionSiteVideo values, in the site's order, which
    // searchVideoCandidates later uses to rank them. The url goes along as a second place to read
    // the id from.
    QCoro::Task<QList<CaptionSiteVideo>> searchVideos(QString query) override
    {
        std::shared_ptr<videosite::Sorvex> client = m_client;
        auto searching = client->search.getVideos(query);
        const videosite::VideoSearchList found = co_await std::move(searching);
        QList<CaptionSiteVideo> out;
        for (const videosite::Video &video : found)
            out.append({video.id.value(), video.title, video.url()});
        co_return out;
    }

    QCoro::Task<videosite::ClosedCaptionManifest> captionManifest(QString videoId) override
    {
        std::shared_ptr<videosite::Sorvex> client = m_client;
        auto getting = client->videos.closedCaptions.getManifest(videosite::VideoId(videoId));
        co_return co_await std::move(getting);
    }

    QCoro::Task<videosite::ClosedCaptionTrack> captionTrack(videosite::ClosedCaptionTrackInfo track) override
    {
        std::shared_ptr<videosite::Sorvex> client = m_client;
        auto getting = client->videos.closedCaptions.get(track);
        co_return co_await std::move(getting);
    }

    // May run twice for one client, from the cancel handler and again from SiteCloser, and may run
    // while a call is still suspended.
    void close() override { m_client->close(); }

private:
    // Shared rather than owned outright, because a suspended call's copy can outlast this object.
    std::shared_ptr<videosite::Sorvex> m_client = std::make_shared<videosite::Sorvex>();
};

// Closes the client however the entry call ends.
struct SiteCloser {
    // Not owned. The closer must be declared after the unique_ptr that owns the site, so that it
    // is destroyed first and close() still has an object to act on.
    ICaptionSite *site;
    ~SiteCloser() { site->close(); }
};

// Awaits the task for at most ms and turns the empty optional of a time-out into an exception.
// Callers thus need a single catch for both a slow site and a failing one.
template <typename T>
QCoro::Task<T> within(QCoro::Task<T> task, qint64 ms, QObject *context)
{
    auto waiting = platform::withTimeout(std::move(task), ms, context);
    std::optional<T> value = co_await std::move(waiting);
    if (!value)
        throw std::runtime_error("timed out");
    co_return std::move(*value);
}

QString errorText(const std::exception &e) { return QString::fromUtf8(e.what()); }

// One character of a video id. Patterns add their own {11}, since ids are matched as runs of
// exactly eleven such characters.
const QString kIdChars = QStringLiteral("[A-Za-z0-9_-]");

// A search hit with its rank. Scores compare only within one search, as they depend on its query
// and on the hit's position.
struct Candidate {
    QString id;
    QString title;
    int score = 0;
};

// The search hits worth trying, best first.
QCoro::Task<QList<Candidate>> searchVideoCandidates(ICaptionSite *site, QString query, QObject *context)
{
    QList<Candidate> out;
    try {
        auto searching = within(site->searchVideos(query), YouTubeSubtitleService::kSearchMs, context);
        const QList<CaptionSiteVideo> found = co_await std::move(searching);
        static const QRegularExpression idRun(kIdChars + QStringLiteral("{11}"));
        QSet<QString> taken;
        // Hits without a readable id and repeated ids are passed over and do not count towards the
        // cap of twelve or the position penalty.
        for (const CaptionSiteVideo &video : found) {
            QString id;
            if (const QRegularExpressionMatch m = idRun.match(video.id); m.hasMatch())
                id = m.captured(0);
            else if (const std::optional<QString> fromUrl = YouTubeSubtitleService::extractVideoId(video.url))
                id = *fromUrl;
            if (id.isEmpty() || taken.contains(id))
                continue;
            taken.insert(id);
            // An untitled hit borrows the query, so a candidate has a label to show; callers pass
            // only a non-empty query.
            const QString title = video.title.trimmed().isEmpty() ? query : video.title.trimmed();
            // The number of hits already kept is taken off, from 0 for the first to 11 for the
            // twelfth. With titles scoring 35 and 35 in places one and four, the results are 35
            // and 32, so the site's own order decides between near equals, while one more shared
            // word (20, plus the 5 not lost) outweighs any position.
            out.append({id, title, YouTubeSubtitleService::titleScore(query, title) - int(out.size())});
            // Twelve are ranked although callers try at most eight or six, so a good title low in
            // the site's order can still move up into reach.
            if (out.size() >= 12)
                break;
        }
        // Stable, so equal scores keep the order the site gave.
        std::stable_sort(out.begin(), out.end(), [](const Candidate &a, const Candidate &b) { return a.score > b.score; });
    } catch (const std::exception &e) {
        qCInfo(lcVideo).noquote() << "_YouTubeSubtitleService._searchVideoCandidates error:" << errorText(e);
        // A failure, time-out included, reads as no hits; callers need no error path of their own.
        out.clear();
    }
    co_return out;
}

// The captions of one video in the language (English when it has none), else the timed text.
QCoro::Task<CueList> loadCuesWithClient(platform::HttpClient &http, ICaptionSite *site, QString language, QString videoId, QObject *context)
{
    try {
        auto reading = within(site->captionManifest(videoId), YouTubeSubtitleService::kManifestMs, context);
        const videosite::ClosedCaptionManifest manifest = co_await std::move(reading);
        QList<videosite::ClosedCaptionTrackInfo> tracks = manifest.getByLanguage(language);
        // English stands in only when the language has no track at all. A track that exists but
        // turns out empty leads to the timed text instead.
        if (tracks.isEmpty() && language != QLatin1String("en"))
            tracks = manifest.getByLanguage(QStringLiteral("en"));
        if (!tracks.isEmpty()) {
            auto downloading = within(site->captionTrack(tracks.first()), YouTubeSubtitleService::kTrackMs, context);
            const videosite::ClosedCaptionTrack track = co_await std::move(downloading);
            CueList cues;
            for (const videosite::ClosedCaption &caption : track.captions) {
                const QString text = caption.text.trimmed();
                if (text.isEmpty())
                    continue;
                // The counts go in unscaled, so the caption's tick has to be the microsecond, the
                // unit parseTimedTextXml fills cues with. The end is absolute: offset 1000000 with
                // duration 500000 ends at 1500000.
                cues.append({qint64(caption.offset.count()), qint64((caption.offset + caption.duration).count()), text});
            }
            // A track of blank captions counts as none, and control falls through to the timed
            // text below.
            if (!cues.isEmpty())
                co_return cues;
        }
    } catch (const std::exception &e) {
        qCInfo(lcVideo).noquote() << "_YouTubeSubtitleService manifest error:" << errorText(e);
    }
    // Placed after the handler rather than inside it, because C++ does not allow co_await in a
    // catch block. It is reached after an error, without a track and with an empty one alike.
    try {
        auto timed = YouTubeSubtitleService::loadCuesViaTimedText(http, language, videoId);
        CueList cues = co_await std::move(timed);
        co_return cues;
    } catch (const std::exception &e) {
        qCInfo(lcVideo).noquote() << "_YouTubeSubtitleService timedtext error:" << errorText(e);
    }
    co_return CueList{};
}

// Tries the best candidates one after another and stops at the first with English cues, so later
// videos cost no requests. The match carries the id and title of the video found, not the title
// asked for.
QCoro::Task<std::optional<YouTubeCaptionMatch>> searchTitleAndLoadCaptions(platform::HttpClient &http, ICaptionSite *site, QString title,
                                                                           QObject *context)
{
    const QString cleaned = YouTubeSubtitleService::cleanSearchQuery(title);
    // A title made only of noise, such as "Lyrics 1080p", cleans to nothing, and there is then
    // nothing to search for.
    if (cleaned.isEmpty())
        co_return std::nullopt;
    auto searching = searchVideoCandidates(site, cleaned, context);
    const QList<Candidate> candidates = co_await std::move(searching);
    for (qsizetype i = 0; i < qMin<qsizetype>(8, candidates.size()); ++i) {
        auto loading = loadCuesWithClient(http, site, QStringLiteral("en"), candidates[i].id, context);
        CueList cues = co_await std::move(loading);
        if (!cues.isEmpty())
            co_return YouTubeCaptionMatch{candidates[i].id, candidates[i].title, std::move(cues), CaptionSourceKind::Youtube};
    }
    co_return std::nullopt;
}

// The video's title, or fallback when it cannot be read in time.
QCoro::Task<QString> labelFor(ICaptionSite *site, QString videoId, QString fallback, qint64 ms, QObject *context)
{
    // A failed or slow title is not logged and does not stop the caption lookup; the caller's
    // title serves instead. The result is empty only when that fallback is empty too.
    try {
        auto reading = within(site->videoTitle(videoId), ms, context);
        const QString title = (co_await std::move(reading)).trimmed();
        if (!title.isEmpty())
            co_return title;
    } catch (const std::exception &) {
    }
    co_return fallback;
}

} // namespace

std::unique_ptr<ICaptionSite> makeSorvexCaptionSite() { return std::make_unique<SorvexCaptionSite>(); }

namespace {

// Reduces a match to its label and cues for the page. The id and the source kind are dropped here,
// so only the label can still show that the cues are lyrics.
QCoro::Task<std::optional<std::pair<QString, CueList>>> pageMatch(platform::HttpClient &http, CaptionSiteFactory site, QString title, QString input,
                                                                  platform::CancelToken cancel)
{
    auto loading = YouTubeSubtitleService::loadCuesFromInputOrTitle(http, std::move(site), std::move(title), std::move(input), std::move(cancel));
    std::optional<YouTubeCaptionMatch> match = co_await std::move(loading);
    if (!match)
        co_return std::nullopt;
    co_return std::make_pair(match->title, match->cues);
}

} // namespace

PageCaptionLoader YouTubeSubtitleService::pageCaptions(platform::HttpClient &http, CaptionSiteFactory site)
{
    // The loader keeps a bare pointer to http, which must outlive both the loader and any task it
    // started. The lambda is a plain function that passes copies to the pageMatch coroutine; were
    // it a coroutine itself, its captures would live in the closure and could be gone on resuming.
    return [http = &http, site = std::move(site)](QString title, QString input, platform::CancelToken cancel) {
        return pageMatch(*http, site, std::move(title), std::move(input), std::move(cancel));
    };
}

// Goes from the strictest form to the loosest: the whole text as an id, an id after a link marker,
// then the first run of eleven id characters anywhere. The id is judged by its shape alone;
// whether such a video exists shows only when its captions are asked for.
std::optional<QString> YouTubeSubtitleService::extractVideoId(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    static const QRegularExpression whole(QStringLiteral("^") + kIdChars + QStringLiteral("{11}$"));
    if (whole.match(trimmed).hasMatch())
        return trimmed;
    // Must come before the bare run, which takes the leftmost fit: in
    // "playlist_id/embed/abcdefghijk" this gives "abcdefghijk", while the bare run would give
    // "playlist_id". The host is escaped so that its dots match only dots.
    const QRegularExpression marked(QStringLiteral("(?:v=|") + QRegularExpression::escape(videosite::site::shortLinkHost())
                                    + QStringLiteral("/|embed/|shorts/)(") + kIdChars + QStringLiteral("{11})"));
    if (const QRegularExpressionMatch m = marked.match(trimmed); m.hasMatch())
        return m.captured(1);
    static const QRegularExpression run(kIdChars + QStringLiteral("{11}"));
    if (const QRegularExpressionMatch m = run.match(trimmed); m.hasMatch())
        return m.captured(0);
    return std::nullopt;
}

// Strips a file name or title down to the words worth searching for. "My_Song.[HD].1080p.x264.mkv"
// loses its extension, then becomes "My Song [HD] 1080p x264", then "My Song". The result may be
// empty, which callers check before searching.
QString YouTubeSubtitleService::cleanSearchQuery(const QString &text)
{
    constexpr auto ci = QRegularExpression::CaseInsensitiveOption;
    static const QRegularExpression links(QStringLiteral("https?://\\S+"), ci);
    static const QRegularExpression extension(QStringLiteral("\\.(mp4|mkv|webm|mov|m4v|avi|mp3|m4a)$"), ci);
    static const QRegularExpression dots(QStringLiteral("[._]+"));
    static const QRegularExpression brackets(QStringLiteral("\\[[^\\]]*\\]|\\([^)]*\\)|\\{[^}]*\\}"));
    // Matched as whole words, so "hd" inside a longer word stays. Built once, on the first call.
    static const QList<QRegularExpression> noise = [] {
        const char *patterns[] = {"official\\s+video", "official\\s+music\\s+video", "lyrics?", "1080p", "720p", "480p",
                                  "2160p", "4k", "hd", "uhd", "web-?dl", "web-?rip", "bluray", "x264", "x265", "hevc",
                                  "aac", "mp3", "m4a", "corvane", "download"};
        QList<QRegularExpression> out;
        for (const char *p : patterns)
            out.append(QRegularExpression(QStringLiteral("\\b") + QString::fromLatin1(p) + QStringLiteral("\\b"),
                                          QRegularExpression::CaseInsensitiveOption));
        return out;
    }();
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QString blank = QStringLiteral(" ");
    QString out = text;
    // The order matters. Links and the extension need their dots, so they go before dots become
    // spaces. Underscores must be spaces before the noise words are matched, since a regular
    // expression counts "_" as a word character and "song_1080p" would have no boundary before
    // "1080p".
    out.replace(links, blank).replace(extension, blank).replace(dots, blank).replace(brackets, blank);
    for (const QRegularExpression &re : noise)
        out.replace(re, blank);
    return out.replace(spaces, blank).trimmed();
}

// Lower-cased words of the cleaned text, in order and with repeats; single characters are dropped
// as too common to tell titles apart.
QStringList YouTubeSubtitleService::tokens(const QString &text)
{
    QStringList out;
    for (const QString &word : cleanSearchQuery(text).toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word.size() >= 2)
            out.append(word);
    }
    return out;
}

// Rewards shared words and charges for query words the title lacks; extra title words cost only
// through length. For "Blue Sky Song" against "Blue Sky (Official Video)", two words are shared
// and one is missing, and the raw lengths 13 and 25 differ by 12: 40 - 5 - 1 = 34. The score can
// be negative.
int YouTubeSubtitleService::titleScore(const QString &query, const QString &title)
{
    const QStringList q = tokens(query);
    const QStringList t = tokens(title);
    // Sets, so a word repeated in either text counts once.
    const QSet<QString> qs(q.begin(), q.end());
    const QSet<QString> ts(t.begin(), t.end());
    if (qs.isEmpty() || ts.isEmpty())
        return 0;
    int shared = 0;
    for (const QString &token : qs)
        shared += ts.contains(token) ? 1 : 0;
    const int missing = int(qs.size()) - shared;
    return 20 * shared - 5 * missing - int(std::abs(title.size() - query.size()) / 12);
}

QCoro::Task<CueList> YouTubeSubtitleService::loadCuesViaTimedText(platform::HttpClient &http, QString language, QString videoId)
{
    videosite::site::registerDefaults();
    // Written tracks are asked for before the automatic ones (kind=asr), and the wanted language
    // before English within each kind. For "fr" that is fr, en, fr asr, en asr; for "en" the two
    // English repeats are left out and two requests remain.
    QStringList queries{QStringLiteral("lang=%1&v=%2").arg(language, videoId)};
    if (language != QLatin1String("en"))
        queries.append(QStringLiteral("lang=en&v=%1").arg(videoId));
    queries.append(QStringLiteral("lang=%1&kind=asr&v=%2").arg(language, videoId));
    if (language != QLatin1String("en"))
        queries.append(QStringLiteral("lang=en&kind=asr&v=%1").arg(videoId));
    for (const QString &query : std::as_const(queries)) {
        platform::HttpRequest request;
        request.url = videosite::site::webUrl(QStringLiteral("/api/timedtext"), query);
        request.headers = {{"user-agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0 Safari/537.36"},
                           {"accept", "text/xml,application/xml,*/*"}};
        // The client times connecting and the answer's head as one wait.
        request.connectTimeoutMs = kTimedTextMs;
        auto fetching = fetchCapped(http, request, kMaxTimedTextBytes);
        const CappedFetch fetched = co_await std::move(fetching);
        const platform::HttpResult &result = fetched.result;
        // A failed request, another status or undecodable bytes ends only this attempt; the next
        // query is still tried.
        if (!result.ok() || result.value().status != 200)
            continue;
        const platform::Result<QString> text = SubtitleFormats::decodeUtf8(result.value().body);
        if (!text.ok())
            continue;
        // A hostile answer is up to the size cap; read it on a worker, not the UI thread.
        QFuture<CueList> parsing = QtConcurrent::run([xml = text.value()] { return parseTimedTextXml(xml); });
        CueList cues = co_await parsing;
        if (!cues.isEmpty())
            co_return cues;
    }
    co_return CueList{};
}

// Collects several choices where loadCuesFromInputOrTitle stops at the first: the video named by
// the input comes first, then search hits by rank, then lyrics. The candidates are loaded one at a
// time.
QCoro::Task<QList<YouTubeCaptionMatch>> YouTubeSubtitleService::searchCaptionCandidates(platform::HttpClient &http, CaptionSiteFactory makeSite, QString title,
                                                                                        QString input, QString language, bool allowLyrics,
                                                                                        platform::CancelToken cancel)
{
    title = title.trimmed();
    input = input.trimmed();
    QList<YouTubeCaptionMatch> matches;
    if ((title.isEmpty() && input.isEmpty()) || !makeSite)
        co_return matches;
    // Lives in the coroutine frame and is declared before the site, so it is still there while the
    // client is closed and destroyed. The waits and the cancel handler are tied to it.
    QObject context;
    const std::unique_ptr<ICaptionSite> site = makeSite();
    if (!site)
        co_return matches;
    const SiteCloser closer{site.get()};
    // Closing the client is how cancelling reaches its calls. The handler holds a bare pointer,
    // valid only while this frame owns the site.
    cancel.onCancelled(&context, [open = site.get()](const QString &) { open->close(); });
    try {
        const std::optional<QString> id = extractVideoId(input);
        if (id) {
            auto labelling = labelFor(site.get(), *id, title, kHubVideoDetailsMs, &context);
            const QString label = co_await std::move(labelling);
            auto loading = loadCuesWithClient(http, site.get(), language, *id, &context);
            CueList cues = co_await std::move(loading);
            if (!cues.isEmpty())
                matches.append({*id, label.isEmpty() ? *id : label, std::move(cues), CaptionSourceKind::Youtube});
        }
        // Typed text wins over the title unless it held an id. A link with the title "Blue Sky"
        // searches for "Blue Sky"; a link alone is itself the search text, which cleaning then
        // empties, so no search is made.
        const QString searchText = !input.isEmpty() && (!id || title.isEmpty()) ? input : title;
        if (!searchText.isEmpty() && matches.size() < kHubMatches) {
            const QString cleaned = cleanSearchQuery(searchText);
            if (!cleaned.isEmpty()) {
                auto searching = searchVideoCandidates(site.get(), cleaned, &context);
                const QList<Candidate> candidates = co_await std::move(searching);
                // Bounds the candidates tried as well as the matches kept: if two of the first six
                // have no captions, the seventh is not tried in their place.
                for (qsizetype i = 0; i < qMin<qsizetype>(kHubMatches, candidates.size()) && matches.size() < kHubMatches; ++i) {
                    const Candidate &candidate = candidates[i];
                    // The input's own video often turns up in the search as well; once listed, it
                    // is not loaded again.
                    if (std::any_of(matches.begin(), matches.end(), [&](const YouTubeCaptionMatch &m) { return m.videoId == candidate.id; }))
                        continue;
                    auto loading = loadCuesWithClient(http, site.get(), language, candidate.id, &context);
                    CueList cues = co_await std::move(loading);
                    if (!cues.isEmpty())
                        matches.append({candidate.id, candidate.title, std::move(cues), CaptionSourceKind::Youtube});
                }
            }
        }
        const QString lyricsText = !searchText.isEmpty() ? searchText : input;
        // Lyrics are added on top of the video matches, even when those are already six, so the
        // list can reach seven. The token is passed on because closing the site does not stop
        // requests made through http.
        if (allowLyrics && !lyricsText.isEmpty()) {
            auto fetching = LrcLyricsService::fetchByTitle(http, lyricsText, cancel);
            std::optional<CueList> lyrics = co_await std::move(fetching);
            if (lyrics && !lyrics->isEmpty())
                matches.append({id.value_or(QString()), lyricsText, std::move(*lyrics), CaptionSourceKind::Lyrics});
        }
    } catch (const std::exception &e) {
        qCInfo(lcVideo).noquote() << "searchCaptionCandidates error:" << errorText(e);
    }
    // Declared outside the try block, so matches gathered before an error are still returned.
    co_return matches;
}

// Returns the first source that gives cues. Without an id that is a title search, then lyrics;
// with one, the video itself comes before both. Captions are asked for in English throughout.
QCoro::Task<std::optional<YouTubeCaptionMatch>> YouTubeSubtitleService::loadCuesFromInputOrTitle(platform::HttpClient &http, CaptionSiteFactory makeSite,
                                                                                                 QString title, QString input, platform::CancelToken cancel)
{
    title = title.trimmed();
    input = input.trimmed();
    if ((title.isEmpty() && input.isEmpty()) || !makeSite)
        co_return std::nullopt;
    QObject context;
    const std::unique_ptr<ICaptionSite> site = makeSite();
    if (!site)
        co_return std::nullopt;
    const SiteCloser closer{site.get()};
    cancel.onCancelled(&context, [open = site.get()](const QString &) { open->close(); });
    // Marks lyrics in the title, as the page's loader passes on no source kind.
    const QString note = QStringLiteral("\U0001F3B5 ");
    try {
        const std::optional<QString> id = extractVideoId(input);
        if (!id) {
            const QString text = !input.isEmpty() ? input : title;
            auto searching = searchTitleAndLoadCaptions(http, site.get(), text, &context);
            if (std::optional<YouTubeCaptionMatch> found = co_await std::move(searching))
                co_return found;
            auto fetching = LrcLyricsService::fetchByTitle(http, text, cancel);
            std::optional<CueList> lyrics = co_await std::move(fetching);
            if (lyrics && !lyrics->isEmpty())
                co_return YouTubeCaptionMatch{QString(), note + text, std::move(*lyrics), CaptionSourceKind::Lyrics};
            co_return std::nullopt;
        }
        auto labelling = labelFor(site.get(), *id, title, kOnlineVideoDetailsMs, &context);
        const QString label = co_await std::move(labelling);
        auto loading = loadCuesWithClient(http, site.get(), QStringLiteral("en"), *id, &context);
        CueList cues = co_await std::move(loading);
        if (!cues.isEmpty())
            co_return YouTubeCaptionMatch{*id, label.isEmpty() ? *id : label, std::move(cues), CaptionSourceKind::Youtube};
        // Neither the site nor the caller gave a title, so there is nothing to search by.
        if (label.isEmpty())
            co_return std::nullopt;
        // The video itself had no cues, so others with the same title are tried. A match found
        // here carries the other video's id, whereas the lyrics below keep the id from the input.
        auto searching = searchTitleAndLoadCaptions(http, site.get(), label, &context);
        if (std::optional<YouTubeCaptionMatch> found = co_await std::move(searching))
            co_return found;
        auto fetching = LrcLyricsService::fetchByTitle(http, label, cancel);
        std::optional<CueList> lyrics = co_await std::move(fetching);
        if (lyrics && !lyrics->isEmpty())
            co_return YouTubeCaptionMatch{*id, note + label, std::move(*lyrics), CaptionSourceKind::Lyrics};
    } catch (const std::exception &e) {
        qCInfo(lcVideo).noquote() << "_YouTubeSubtitleService.loadCuesFromInputOrTitle error:" << errorText(e);
    }
    co_return std::nullopt;
}

} // namespace corvane::video
