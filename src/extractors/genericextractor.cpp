// The generic page extractor and the page operations every site extractor shares.

#include "extractors/logging.h"
#include "extractors/multiplatformdownloadservice.h"
#include "extractors/pagemedia.h"
#include "extractors/sitesupport.h"

#include "platform/httpbodytext.h"
#include "platform/logging.h"
#include "storage/filenaming.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>

namespace corvane::extractors {

namespace {

using Json = platform::OrderedJson;

// The key under which both results and single formats keep their address; the address of the best
// format is read back through it.
const QString kUrl = QStringLiteral("url");

// Every page scan reads at most this many matches of one harvest pattern.
constexpr int kMatchesPerPattern = 201;

// What JavaScript counts as white space (\s and String.prototype.trim).
const QString kSpaceClass = QStringLiteral(
    "[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]");

// Both ends go in one remove() call, since it drops every match of the two alternatives. The
// explicit class also covers U+FEFF, which QString::trimmed leaves in place.
QString jsTrim(const QString &text)
{
    static const QRegularExpression ends(QStringLiteral("^%1+|%1+$").arg(kSpaceClass));
    QString out = text;
    return out.remove(ends);
}

// A value a page step found, or none when it is missing or blank.
std::optional<QString> nonBlank(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    const QString trimmed = jsTrim(*value);
    if (trimmed.isEmpty())
        return std::nullopt;
    // The trimmed text is returned, not the original, so callers need not trim again.
    return trimmed;
}

// Keeps a missing attribute apart from one that is present but empty: the first gives none, the
// second an empty string.
std::optional<QString> attributeIfPresent(const platform::HtmlElement &element, const QString &name)
{
    if (!element.hasAttribute(name))
        return std::nullopt;
    return element.attribute(name);
}

// The two numbers are capture groups of the pattern. They are stored per pattern because a page
// may write the quality before the address or after it.
struct HarvestPattern {
    QRegularExpression pattern;
    int urlGroup;
    int labelGroup; // 0: none
};

// The order of the list matters: harvestFormats keeps the first find of an address, so the earlier
// pattern decides its label. The list is built once, and the initialisation of a local static is
// thread-safe, which worker threads need.
const QList<HarvestPattern> &harvestPatterns()
{
    static const QList<HarvestPattern> patterns = [] {
        const auto ci = QRegularExpression::CaseInsensitiveOption;
        const auto cs = QRegularExpression::NoPatternOption;
        auto make = [](const char *pattern, QRegularExpression::PatternOptions options, int url, int label) {
            QRegularExpression expression(QString::fromLatin1(pattern), options);
            return HarvestPattern{expression, url, label};
        };
        // Between address and label the patterns allow a limited gap without a closing brace,
        // which keeps a pair within one object and bounds the search. For a "720p" key followed by
        // its address, the third pattern has the label in group 1 and the address in group 2,
        // hence the arguments 2, 1.
        return QList<HarvestPattern>{
            make(R"re([{,]\s*["']?(?:file|src|url|videoUrl|video_url|mp4Url|contentUrl)["']?\s*:\s*["']([^"']+?\.(?:mp4|webm|mov|m4v)[^"']*)["'][^}]{0,240}?["']?(?:label|quality|res|size|height)["']?\s*:\s*["']?(\d{3,4}p?))re",
                 ci, 1, 2),
            make(R"re(["']?(?:label|quality|res|size|height)["']?\s*:\s*["']?(\d{3,4})p?["']?[^}]{0,240}?["']?(?:file|src|url|videoUrl|video_url|mp4Url|contentUrl)["']?\s*:\s*["']([^"']+?\.(?:mp4|webm|mov|m4v)[^"']*)["'])re",
                 ci, 2, 1),
            make(R"re(["'](\d{3,4})p["']\s*:\s*\[?\s*["'](https?:[^"']+)["'])re", cs, 2, 1),
            make(R"re(quality_(\d{3,4})p?\s*[:=]\s*["']([^"']+)["'])re", ci, 2, 1),
            make(R"re(setVideoUrlHigh\s*\(\s*["']([^"']+)["'])re", ci, 1, 0),
            make(R"re(setVideoUrlLow\s*\(\s*["']([^"']+)["'])re", ci, 1, 0),
            make(R"re("videoUrl"\s*:\s*"([^"]+)"[^}]{0,200}?"quality"\s*:\s*"?(\d{3,4}))re", ci, 1, 2),
            make(R"re("quality"\s*:\s*"?(\d{3,4})[^}]{0,200}?"videoUrl"\s*:\s*"([^"]+)")re", ci, 2, 1),
            make(R"re("url"\s*:\s*"([^"]+?\.mp4[^"]*)"\s*,\s*"quality"\s*:\s*"?(\d{3,4}))re", ci, 1, 2),
            make(R"re("quality"\s*:\s*"?(\d{3,4})p?"?\s*,\s*"url"\s*:\s*"([^"]+?\.mp4[^"]*)")re", ci, 2, 1),
            make(R"re("(?:mp4Url|videoUrl|mediaUrl|downloadUrl|fileUrl|contentUrl)"\s*:\s*"(https?:[^"]+?\.(?:mp4|webm|m4v)[^"]*)")re",
                 ci, 1, 0),
        };
    }();
    return patterns;
}

// Advertising networks whose links a page's scripts carry beside its media.
const QStringList &adLabels()
{
    // Matched as substrings of the lower-cased address, so the entries must be lower case. The
    // trailing dot leaves subdomain and top-level domain open.
    static const QStringList labels = {QStringLiteral("doubleclick."), QStringLiteral("googlesyndication."),
                                       QStringLiteral("exoclick."), QStringLiteral("trafficjunky.")};
    return labels;
}

// Gives a height from 144 to 4320, or 0 for unknown. The label is trusted first; an absent or
// out-of-range number in it sends the search on to the address.
int heightIn(const QString &label, const QString &url)
{
    auto inRange = [](int height) { return height >= 144 && height <= 4320; };
    static const QRegularExpression digits(QStringLiteral("(\\d{3,4})"));
    const QRegularExpressionMatch fromLabel = digits.match(label);
    const int labelled = fromLabel.hasMatch() ? fromLabel.captured(1).toInt() : 0;
    if (inRange(labelled))
        return labelled;
    static const QRegularExpression urlForms[] = {
        QRegularExpression(QStringLiteral("(\\d{3,4})[pP][./\\-_]")),
        QRegularExpression(QStringLiteral("[_\\-/](\\d{3,4})\\.(?:mp4|webm|mov)"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("/(\\d{3,4})p?/")),
    };
    // The first form that matches decides, even if its number is out of range: "/clip_720p.mp4"
    // gives 720 through the first form, "/clip_5000.mp4" matches the second and gives 0.
    for (const QRegularExpression &form : urlForms) {
        const QRegularExpressionMatch match = form.match(url);
        if (match.hasMatch()) {
            const int height = match.captured(1).toInt();
            return inRange(height) ? height : 0;
        }
    }
    return 0;
}

// Highest first, with unknown heights (0) at the end. The sort is stable, so formats of equal
// height keep the order in which they were found.
void sortByQuality(MediaFormats &formats)
{
    std::stable_sort(formats.begin(), formats.end(), [](const MediaFormat &a, const MediaFormat &b) {
        return a.integer(QStringLiteral("qualityNum")) > b.integer(QStringLiteral("qualityNum"));
    });
}

// What one read of a page gave: steps 3 to 7 of the generic extractor, done off the UI thread.
struct PageScan {
    // None means the page has no media; title and thumbnail are then left unset, because scanPage
    // stops before reading them.
    std::optional<QString> media;
    // Filled even when the media came from the markup, as it also supplies the list of qualities.
    MediaFormats harvested;
    QString title;
    std::optional<QString> thumbnail;
};

// A string gives its bare content, while dump() would put quotes around it. Other types give their
// JSON text, so 12 becomes "12", and null counts as missing.
std::optional<QString> jsonText(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

} // namespace

namespace {

// The widest candidate of a srcset ("a.mp4 480w, b.mp4 1080w"), or the first without widths.
std::optional<QString> widestOfSrcset(const QString &srcset)
{
    std::optional<QString> best;
    // Starts below zero so that a candidate without a width, which counts as 0, can still be
    // chosen. Only a larger size replaces it, so the first of equals stays.
    double bestSize = -1;
    for (const QString &candidate : srcset.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = candidate.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.isEmpty())
            continue;
        double size = 0;
        if (parts.size() > 1) {
            const QString descriptor = parts.at(1);
            // The unit is the last character and is cut off: "480w" gives 480 and "2x" gives 2.
            // Text that is no number gives 0.
            size = descriptor.left(descriptor.size() - 1).toDouble();
        }
        if (size > bestSize) {
            bestSize = size;
            best = parts.first();
        }
    }
    return best;
}

} // namespace

// Goes from tags that state the media outright to looser hints, and returns the first hit.
// Candidates from tags, JSON-LD and attributes pass through usable(), so an address that cannot be
// used falls through to the next source instead of ending the search.
std::optional<QString> findPageMedia(const platform::HtmlDocument &document, const QUrl &pageUrl)
{
    using Service = MultiPlatformDownloadService;
    // Relative addresses are the page's own, or its <base href>'s.
    const QUrl base = site::documentBase(document, pageUrl);
    const auto usable = [&base](const std::optional<QString> &written) { return site::usableMediaUrl(written, base); };
    // Open Graph and Twitter cards.
    for (const char *key : {"og:video", "og:video:secure_url", "og:video:url"}) {
        if (auto value = usable(Service::ogMeta(document, QString::fromLatin1(key))))
            return value;
    }
    if (auto value = usable(Service::twitterMeta(document, QStringLiteral("twitter:player:stream"))))
        return value;
    // JSON-LD.
    for (const platform::HtmlElement &script : document.select(QStringLiteral("script[type=\"application/ld+json\"]"))) {
        const Json value = site::parseJson(script.text());
        // Blocks whose top level is an array are passed over here; their text is still seen by the
        // plain script search at the end.
        if (value.is_discarded() || !value.is_object())
            continue;
        const auto contentUrl = value.find("contentUrl");
        if (contentUrl == value.end())
            continue;
        // contentUrl may hold something other than a string; its JSON text is then tested like any
        // other candidate.
        if (auto text = usable(jsonText(*contentUrl)))
            return text;
    }
    // The first video element: its src, or its sources' src or srcset.
    if (const auto video = document.selectFirst(QStringLiteral("video"))) {
        if (auto src = usable(attributeIfPresent(*video, QStringLiteral("src"))))
            return src;
        for (const platform::HtmlElement &source : video->select(QStringLiteral("source"))) {
            if (auto src = usable(attributeIfPresent(source, QStringLiteral("src"))))
                return src;
            if (const auto srcset = attributeIfPresent(source, QStringLiteral("srcset"))) {
                if (auto widest = usable(widestOfSrcset(*srcset)))
                    return widest;
            }
        }
    }
    // Data attributes that name a media file.
    for (const platform::HtmlElement &element : document.select(QStringLiteral("[data-video-src],[data-src],[data-url]"))) {
        std::optional<QString> value;
        // The first usable attribute stands for the element. It must then also look like media,
        // because data-src is widely used for lazily loaded images as well.
        for (const char *name : {"data-video-src", "data-src", "data-url"}) {
            value = usable(attributeIfPresent(element, QString::fromLatin1(name)));
            if (value)
                break;
        }
        if (value && Service::isMediaUrl(*value))
            return value;
    }
    // Inline scripts.
    static const QRegularExpression inScript(QStringLiteral("(https?://\\S+\\.(?:mp4|webm|m3u8|mov)(?:\\?\\S*)?)"),
                                             QRegularExpression::CaseInsensitiveOption);
    // Takes in each script element, the JSON-LD ones included, and reads it as plain text. The
    // pattern demands http or https, so the match is absolute and the base address is not needed.
    for (const platform::HtmlElement &script : document.select(QStringLiteral("script"))) {
        const QRegularExpressionMatch match = inScript.match(script.text());
        if (match.hasMatch())
            return match.captured(1);
    }
    return std::nullopt;
}

namespace {

// The work on a page that can take long: parsing, the search of the markup and the pattern scan of
// the raw text. It runs on a worker thread, so it takes its input as parameters and touches no
// service object.
PageScan scanPage(const QString &body, const QString &pageUrl, const platform::HtmlParseStop &stop)
{
    using Service = MultiPlatformDownloadService;
    PageScan scan;
    const platform::HtmlDocument document = platform::HtmlDocument::parse(body, stop);
    scan.media = findPageMedia(document, QUrl(pageUrl));
    scan.harvested = Service::harvestFormats(body, pageUrl);
    // The markup has the first say, then the best harvested format, which is the first one since
    // the list comes sorted, and last a bare manifest address in the text.
    if (!scan.media) {
        if (!scan.harvested.isEmpty())
            scan.media = scan.harvested.first().text(kUrl);
        else
            scan.media = Service::findManifest(body);
    }
    if (!scan.media)
        return scan;
    if (scan.media->startsWith(QLatin1String("//")))
        scan.media = QStringLiteral("https:") + *scan.media;

    // Open Graph, then Twitter card, then the title element. Blank values are treated as missing,
    // so an empty tag does not block the next source.
    std::optional<QString> title = nonBlank(Service::ogMeta(document, QStringLiteral("og:title")));
    if (!title)
        title = nonBlank(Service::twitterMeta(document, QStringLiteral("twitter:title")));
    if (!title) {
        if (const auto element = document.selectFirst(QStringLiteral("title")))
            title = nonBlank(element->text());
    }
    // May come out empty, both when no title was found and when cleaning leaves nothing usable.
    scan.title = Service::clean(title.value_or(QString()));
    scan.thumbnail = Service::ogMeta(document, QStringLiteral("og:image"));
    return scan;
}

// The page's bytes are decoded on the worker too: the charset is the server's choice, and some
// take half a second for a page at the body limit.
QCoro::Task<PageScan> scanPageOffThread(platform::HttpResponse response, QString pageUrl, platform::HtmlParseStop stop)
{
    // The job owns the response and the address and has its own copy of the stop, so it depends on
    // nothing in this coroutine's frame while it runs.
    QFuture<PageScan> scanning = QtConcurrent::run([response = std::move(response), pageUrl = std::move(pageUrl), stop] {
        return scanPage(platform::httpBodyText(response, stop), pageUrl, stop);
    });
    PageScan scan = co_await scanning;
    co_return scan;
}

// Types whose body a page parse can read: text, JSON, XML, scripts and playlists.
bool isTextualType(const QByteArray &contentType)
{
    // Parameters are cut off first: "Text/HTML; charset=utf-8" is compared as "text/html". A
    // missing type counts as readable, so a server that sends none still has its page scanned.
    const QString type = QString::fromLatin1(contentType).section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (type.isEmpty() || type.startsWith(QLatin1String("text/")))
        return true;
    // Covers the structured types by suffix, for example application/ld+json and
    // application/xhtml+xml.
    if (type.endsWith(QLatin1String("+json")) || type.endsWith(QLatin1String("+xml")))
        return true;
    static const QStringList textual = {
        QStringLiteral("application/json"),
        QStringLiteral("application/xml"),
        QStringLiteral("application/javascript"),
        QStringLiteral("application/x-javascript"),
        QStringLiteral("application/ecmascript"),
        QStringLiteral("application/x-mpegurl"),
        QStringLiteral("application/vnd.apple.mpegurl"),
    };
    return textual.contains(type);
}

// Failure texts can contain addresses, so they are redacted here, at the one place the generic
// extractor's failures pass through.
void logGenericFailure(const QString &text) { logLine(QStringLiteral("[MPDS/generic] ") + platform::redactUrlsInText(text)); }

// The answer's head decides whether the body is read at all: a media file is the answer itself,
// and a body no page parse can read (an archive, an installer) is not fetched.
enum class Head { Read,
                  Media,
                  Unreadable,
                  Refused };

// Filled by the handler in decideOnHead and read by generic() once the transfer has ended. Read is
// also what remains if no head ever arrived; refusedStatus has a meaning only with Refused.
struct HeadDecision {
    Head head = Head::Read;
    int refusedStatus = 0;
};

// Watches the head of the transfer's answer and stops the transfer once the head has decided.
std::shared_ptr<HeadDecision> decideOnHead(platform::HttpTransfer *watched)
{
    // Shared between the handler and the caller, so it stays valid whichever of them goes first.
    // The transfer is the connection's context object, so the handler goes away with it.
    auto decision = std::make_shared<HeadDecision>();
    QObject::connect(watched, &platform::HttpTransfer::headersReceived, watched, [watched, decision] {
        const platform::HttpResponse &response = watched->response();
        // Success is tested first, so an error answer with a media type is still Refused. Media
        // comes before the text test, which would otherwise class a video as Unreadable.
        if (!response.isSuccess()) {
            decision->head = Head::Refused;
            decision->refusedStatus = response.status;
        } else if (MultiPlatformDownloadService::isMediaContentType(QString::fromLatin1(response.header("content-type")))) {
            decision->head = Head::Media;
        } else if (!isTextualType(response.header("content-type"))) {
            decision->head = Head::Unreadable;
        } else {
            // The one branch that leaves the transfer running; the three others go on to the
            // cancel below.
            return;
        }
        watched->cancel(QStringLiteral("Decided on the response head"));
    });
    return decision;
}

// A link whose answer is a media file: the file itself, named by the link's last segment.
ExtractionResult mediaFileResult(const QString &pageUrl)
{
    // Takes the last path segment without its query: "/a/clip.mp4?x=1" gives "clip.mp4". split()
    // returns at least one element, so last() and first() have something to return.
    const QString name = pageUrl.split(QLatin1Char('/')).last().split(QLatin1Char('?')).first();
    return ExtractionResult{{kUrl, pageUrl},
                            {QStringLiteral("title"), name},
                            {QStringLiteral("filename"), name},
                            {QStringLiteral("platform"), QStringLiteral("generic")}};
}

// Builds the answer for a scanned page. media and formats are passed apart from the scan because
// generic() may have replaced both with the variants of a playlist.
ExtractionResult pageResult(const PageScan &scan, const QString &media, const MediaFormats &formats)
{
    ExtractionResult result;
    result.insert(kUrl, media);
    result.insert(QStringLiteral("title"), scan.title);
    // The extension follows the chosen address: an HLS playlist is named .m3u8, anything else
    // .mp4.
    result.insert(QStringLiteral("filename"),
                  scan.title + (media.toLower().contains(QLatin1String(".m3u8")) ? QStringLiteral(".m3u8") : QStringLiteral(".mp4")));
    result.insert(QStringLiteral("platform"), QStringLiteral("generic"));
    if (scan.thumbnail)
        result.insert(QStringLiteral("thumbnail"), *scan.thumbnail);
    else
        result.insertNull(QStringLiteral("thumbnail"));
    // A single format would offer no choice beyond the main address, so the list is left out. With
    // two or more, both keys receive the same list.
    if (formats.size() > 1) {
        result.insert(QStringLiteral("formats"), formats);
        result.insert(QStringLiteral("allFormats"), formats);
    }
    return result;
}

} // namespace

// Starts the request, lets the head decide whether the body is worth reading, scans the page on a
// worker, and expands an HLS playlist when the page itself gave no choice of qualities. Problems
// with the answer are logged and end in none.
QCoro::Task<MultiPlatformDownloadService::Extraction> MultiPlatformDownloadService::generic(QString pageUrl)
{
    platform::HttpRequest request;
    request.url = QUrl(pageUrl);
    request.headers = baseHeaders();
    // Released with deleteLater, not delete: the coroutine may be resumed from one of the
    // transfer's own signals, and the object must survive until that call has returned.
    std::unique_ptr<platform::HttpTransfer, void (*)(platform::HttpTransfer *)> transfer(
        m_client->start(m_client->prepare(request)), [](platform::HttpTransfer *t) { t->deleteLater(); });

    // The handler has to be connected before the first await, since the head may arrive as soon as
    // the event loop runs again.
    const std::shared_ptr<HeadDecision> decision = decideOnHead(transfer.get());
    auto waiting = transfer->waitForFinished();
    co_await waiting;

    // The decision is read before any failure, because stopping on the head cancels the transfer.
    // Checked the other way round, a media link would look like a failed request.
    switch (decision->head) {
    case Head::Media:
        co_return mediaFileResult(pageUrl);
    case Head::Unreadable:
        co_return std::nullopt;
    case Head::Refused:
        logGenericFailure(QStringLiteral("Status %1 from %2").arg(decision->refusedStatus).arg(platform::redactUrlForLog(pageUrl)));
        co_return std::nullopt;
    case Head::Read:
        break;
    }
    // Reached when the head asked for the body, or no head came at all, so this catches the
    // transfers that broke off by themselves.
    if (const std::optional<HttpFailure> failure = SiteClient::failureOf(*transfer)) {
        logGenericFailure(failure->message());
        co_return std::nullopt;
    }

    // Taken before the scan and handed to the worker, so the same stop that ends the parsing is
    // tested again afterwards.
    const platform::HtmlParseStop stop = m_client->parseStop();
    auto scanning = scanPageOffThread(transfer->response(), pageUrl, stop);
    const PageScan scan = co_await scanning;
    // Stopped while the page was read (closed, or a newer extraction): nothing more is asked.
    if (stop.stopped() || !scan.media)
        co_return std::nullopt;

    QString media = *scan.media;
    MediaFormats formats = scan.harvested;
    // Asking for the playlist costs another request, so it is done only when the page offered at
    // most one format and the media is an HLS address.
    if (formats.size() <= 1 && media.toLower().contains(QLatin1String(".m3u8"))) {
        auto expansion = hlsVariantFormats(media, pageUrl);
        const MediaFormats variants = co_await expansion;
        // Fewer than two variants bring no choice, and the page's own address and formats stay.
        // Otherwise both are replaced together, so that the main address is the first of the
        // listed formats.
        if (variants.size() >= 2) {
            formats = variants;
            media = variants.first().text(kUrl);
        }
    }

    co_return pageResult(scan, media, formats);
}

// Runs the patterns over the raw text, not the parsed document, so it also finds addresses inside
// scripts and JSON. Each find goes through add, which normalises, filters and labels it.
MediaFormats MultiPlatformDownloadService::harvestFormats(const QString &text, const QString &pageUrl)
{
    // Tested against the lower-cased address. The extension must end the address or stand before a
    // query, so "a.ts?x" is dropped and "a.mp4" stays.
    static const QRegularExpression skipped(
        QStringLiteral("\\.(ts|m4s|frag|cmfv|init|vtt|srt|ttml|jpg|jpeg|png|webp|gif|svg|css|js|json|ico)(\\?|$)"));
    // Pieces of a stream are not offered as files: "/seg-12" and "/chunk3" match, while
    // "/segment1" does not, because the digits must follow directly or after one separator.
    static const QRegularExpression numberedSegment(QStringLiteral("/(seg|chunk|frag)[-_]?\\d+"));
    const QUrl page(pageUrl);

    MediaFormats formats;
    // Addresses already taken, searched linearly. Eleven patterns with at most 201 matches each
    // keep it to 2211 entries or fewer.
    QStringList seen;
    auto add = [&](const QString &found, const QString &label) {
        // Relative forms are the page's; without a page only an http(s) address is of use.
        const std::optional<QString> usable = site::usableMediaUrl(decodeEscapedUrl(found), pageUrl.isEmpty() ? QUrl() : page);
        if (!usable)
            return;
        const QString url = *usable;
        const QString lower = url.toLower();
        if (skipped.match(lower).hasMatch() || numberedSegment.match(lower).hasMatch())
            return;
        for (const QString &ad : adLabels()) {
            if (lower.contains(ad))
                return;
        }
        // Compared after decoding, so an escaped and a plain spelling of one address count as the
        // same. The first find stays, with its label.
        if (seen.contains(url))
            return;
        seen.append(url);
        const int height = heightIn(label, url);
        const bool stream = lower.contains(QLatin1String(".m3u8")) || lower.contains(QLatin1String(".mpd"));
        MediaFormat format;
        // A height of 0 has no number to show: a stream is then called "Auto" and a file
        // "Original". The 0 is also stored as qualityNum, which sorts it last.
        format.insert(QStringLiteral("quality"), height >= 1 ? QStringLiteral("%1p").arg(height)
                                                 : stream    ? QStringLiteral("Auto")
                                                             : QStringLiteral("Original"));
        format.insert(QStringLiteral("qualityNum"), height);
        format.insert(kUrl, url);
        // The .mpd test has to come first, because stream is true for both kinds of manifest.
        format.insert(QStringLiteral("extension"), lower.contains(QLatin1String(".mpd")) ? QStringLiteral("mpd")
                                                   : stream                              ? QStringLiteral("m3u8")
                                                                                         : QStringLiteral("mp4"));
        // Fixed values for each harvested format; the media itself is not inspected.
        format.insert(QStringLiteral("streamType"), QStringLiteral("muxed"));
        format.insert(QStringLiteral("hasAudio"), true);
        formats.append(format);
    };

    for (const HarvestPattern &harvest : harvestPatterns()) {
        int taken = 0;
        auto matches = harvest.pattern.globalMatch(text);
        // Matches are looked up as the iterator advances, so the limit bounds the work as well as
        // the result. Matches that add turns down count towards it too.
        while (matches.hasNext() && taken < kMatchesPerPattern) {
            const QRegularExpressionMatch match = matches.next();
            ++taken;
            if (match.capturedStart(harvest.urlGroup) < 0)
                continue;
            // Group 0 has to be kept out here: captured(0) is the whole match, and heightIn would
            // read a height from any digits in it.
            const QString label = harvest.labelGroup > 0 ? match.captured(harvest.labelGroup) : QString();
            add(match.captured(harvest.urlGroup), label);
        }
    }
    sortByQuality(formats);
    return formats;
}

// An HLS manifest anywhere in the text wins over a DASH one, even if the DASH address comes
// earlier, since the forms are tried one after the other over the whole text.
std::optional<QString> MultiPlatformDownloadService::findManifest(const QString &text)
{
    static const QRegularExpression forms[] = {
        QRegularExpression(QStringLiteral("https?:[^\"'\\s\\\\<>]+?\\.m3u8[^\"'\\s\\\\<>]*"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("https?:[^\"'\\s\\\\<>]+?\\.mpd[^\"'\\s\\\\<>]*"), QRegularExpression::CaseInsensitiveOption),
    };
    for (const QRegularExpression &form : forms) {
        const QRegularExpressionMatch match = form.match(text);
        if (!match.hasMatch())
            continue;
        const QString url = decodeEscapedUrl(match.captured(0));
        if (url.startsWith(QLatin1String("http")))
            return url;
        return std::nullopt;
    }
    return std::nullopt;
}

QString MultiPlatformDownloadService::decodeEscapedUrl(const std::optional<QString> &text)
{
    if (!text)
        return {};
    QString out = *text;
    out.replace(QLatin1String("\\u002F"), QLatin1String("/"));
    out.replace(QLatin1String("\\/"), QLatin1String("/"));
    out.replace(QLatin1String("\\u0026"), QLatin1String("&"));
    out.replace(QLatin1String("&amp;"), QLatin1String("&"));
    // Must follow the replacements above. Dropping the backslashes earlier would leave "u0026" in
    // the address where an ampersand belongs.
    out.remove(QLatin1Char('\\'));
    // If percent-decoding yields nothing, the text is kept as it stands.
    if (std::optional<QString> decoded = site::decodeUriComponent(out))
        out = *decoded;
    // Done after the decoding, so that leading slashes written as %2F%2F are completed as well.
    if (out.startsWith(QLatin1String("//")))
        out.prepend(QLatin1String("https:"));
    return out;
}

// Returns the base part of the storage name, without an extension. A title that cleans to exactly
// the fallback name cannot be told from an unusable one and also gives an empty string.
QString MultiPlatformDownloadService::clean(const QString &title)
{
    // The storage's one policy for names; a title that keeps nothing usable is no title.
    const storage::FileNaming::SplitName name = storage::FileNaming::named(title, QString(), storage::MediaType::Document);
    return name == storage::FileNaming::fallbackName(storage::MediaType::Document) ? QString() : name.base;
}

// Looks for the property attribute first and then, through twitterMeta, for the same key in a name
// attribute, as some pages write it. A tag with empty content gives an empty string, not none, so
// callers that need text must test for it.
std::optional<QString> MultiPlatformDownloadService::ogMeta(const platform::HtmlDocument &document, const QString &key)
{
    const QList<platform::HtmlElement> metas = document.select(QStringLiteral("meta"));
    for (const platform::HtmlElement &meta : metas) {
        if (meta.hasAttribute(QStringLiteral("property")) && meta.attribute(QStringLiteral("property")) == key) {
            if (meta.hasAttribute(QStringLiteral("content")))
                return meta.attribute(QStringLiteral("content"));
            // The first tag with the property settles that search; without a content attribute it
            // leads to the name lookup, not to a later tag with the same property.
            break;
        }
    }
    return twitterMeta(document, key);
}

std::optional<QString> MultiPlatformDownloadService::twitterMeta(const platform::HtmlDocument &document, const QString &key)
{
    for (const platform::HtmlElement &meta : document.select(QStringLiteral("meta"))) {
        // The first tag with this name decides: if it has no content the answer is none, even when
        // another one follows.
        if (meta.hasAttribute(QStringLiteral("name")) && meta.attribute(QStringLiteral("name")) == key)
            return attributeIfPresent(meta, QStringLiteral("content"));
    }
    return std::nullopt;
}

// A loose test on the whole address, not just its extension: "video" or "stream" anywhere is
// enough, so "/video/12" passes.
bool MultiPlatformDownloadService::isMediaUrl(const QString &text)
{
    const QString lower = text.toLower();
    for (const char *mark : {".mp4", ".webm", ".m3u8", ".mov", ".avi", ".mp3", "video", "stream"}) {
        if (lower.contains(QLatin1String(mark)))
            return true;
    }
    return false;
}

// Video and audio types are matched by prefix, so parameters after them do no harm. The generic
// binary type counts as media too, but must be the entire value.
bool MultiPlatformDownloadService::isMediaContentType(const QString &contentType)
{
    const QString lower = contentType.toLower();
    return lower.startsWith(QLatin1String("video/")) || lower.startsWith(QLatin1String("audio/"))
           || lower == QLatin1String("application/octet-stream");
}

} // namespace corvane::extractors
