// Extractors that dig the media out of the data embedded in the item's page: Flickr, Newgrounds,
// Kick and Naver.

#include "extractors/sitehosts.h"
#include "extractors/sitesupport.h"

namespace corvane::extractors {

using namespace site;
using namespace SiteHosts;

namespace {


// A page without a title element gives a null string, which titleOr counts as empty and replaces
// with the fallback.
QString firstTitleElement(const platform::HtmlDocument &document)
{
    const auto element = document.selectFirst(QStringLiteral("title"));
    return element ? element->text() : QString();
}

// A missing title and an empty one both take the fallback. Callers append an extension to the
// cleaned text to form the file name.
QString titleOr(const std::optional<QString> &title, const char *fallback)
{
    return Service::clean(title && !title->isEmpty() ? *title : QString::fromLatin1(fallback));
}

// --- Flickr ------------------------------------------------------------------------------------------

std::optional<ExtractionResult> flickrFromPage(const Page &page)
{
    // The lazy group ends at the first "]" after the key, so it captures a list whose objects hold
    // no arrays of their own. Text that does not parse as a non-empty array sends the loop on to
    // the next script.
    static const QRegularExpression sources = pattern(QStringLiteral("\"videoSources\":\\s*(\\[.*?\\])"), true);
    const std::optional<QString> og = Service::ogMeta(page.document, QStringLiteral("og:title"));
    const std::optional<QString> image = Service::ogMeta(page.document, QStringLiteral("og:image"));
    for (const platform::HtmlElement &script : page.document.select(QStringLiteral("script"))) {
        const std::optional<QString> list = firstGroup(sources, script.text());
        if (!list)
            continue;
        const Json parsed = parseJson(*list);
        if (parsed.is_discarded() || !parsed.is_array() || parsed.empty())
            continue;
        MediaFormats formats;
        bool anyHeight = false;
        const QList<const Json *> elements = objects(&parsed);
        for (auto it = elements.crbegin(); it != elements.crend(); ++it) {
            const QString url = page.media(text(member(*it, "url"))).value_or(QString());
            const qint64 height = rounded(member(*it, "height"));
            // addUnique has to stand first in this condition: it adds the source as a side effect,
            // also when the height is 0. With the operands swapped, sources without a height would
            // never reach the list.
            if (addUnique(formats, format(heightLabel(height), height, url), true) && height > 0)
                anyHeight = true;
        }
        // A list that yields no entry does not end the search, since a later script may hold
        // another one.
        if (formats.isEmpty())
            continue;
        // Without heights the walk order stands, so the last source of the page is the default.
        if (anyHeight)
            sortByQuality(formats);
        const QString title = titleOr(og, Text::kFlickrVideoTitle);
        // The default address is the first entry, so this line must stay after the sort. With
        // heights 360 and 1080 the order that sortByQuality leaves decides which one is handed
        // out.
        ExtractionResult found = result(formats.first().text(kUrl), title, title + QStringLiteral(".mp4"), QStringLiteral("flickr"));
        setThumbnail(found, image);
        setFormats(found, formats);
        return found;
    }
    // Control gets here when no script gave a video, and the page is then read as a photo. The
    // presence of the zoom element alone decides the source: og:image is used when there is no
    // such element, not when its address turns out to be unusable.
    std::optional<QString> photo;
    if (const auto zoom = page.document.selectFirst(QStringLiteral("img[data-zoom-src]")))
        photo = zoom->attribute(QStringLiteral("data-zoom-src"));
    else
        photo = image;
    photo = page.media(photo);
    if (!photo)
        return std::nullopt;
    const QString title = titleOr(og, Text::kFlickrImageTitle);
    ExtractionResult found = result(*photo, title, title + QStringLiteral(".jpg"), QStringLiteral("flickr"));
    // The photo serves as its own thumbnail, in the resolved form rather than as the raw og:image
    // value.
    setThumbnail(found, photo);
    found.insert(QStringLiteral("type"), QStringLiteral("image"));
    return found;
}

// --- Newgrounds ----------------------------------------------------------------------------------------

std::optional<ExtractionResult> newgroundsFromPage(const Page &page)
{
    // Matches a quality key followed by a list of objects: "720p":[{"src":"x"}] captures 720 and
    // x. The "p" is optional, and [^}]*? keeps the src inside the first object of that key's list.
    static const QRegularExpression qualityMap =
        pattern(QStringLiteral("\"(\\d{3,4})p?\"\\s*:\\s*\\[\\s*\\{[^}]*?\"src\"\\s*:\\s*\"([^\"]+)\""));
    static const QRegularExpression sourcesList = pattern(QStringLiteral("\"sources\":\\s*(\\[.*?\\])"), true);
    static const QRegularExpression audioFile = pattern(QStringLiteral("\"fileUrl\":\"([^\"]+\\.mp3[^\"]*)\""));
    const QString pageTitle = firstTitleElement(page.document);
    const std::optional<QString> image = Service::ogMeta(page.document, QStringLiteral("og:image"));

    MediaFormats formats;
    auto matches = qualityMap.globalMatch(page.text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // The pattern accepts any three or four digits, so keys such as "100" or "9000" get this
        // far. The range test drops them before they can pass for a height; 144 and 4320
        // themselves are kept.
        const int height = match.captured(1).toInt();
        if (height < 144 || height > 4320)
            continue;
        // The escapes must be undone before page.media judges the address, because the captured
        // text is still in the page's JSON notation.
        addUnique(formats, format(heightLabel(height), height, page.media(Service::decodeEscapedUrl(match.captured(2))).value_or(QString())),
                  true);
    }
    // The three searches run from richest to poorest, and the first hit returns. A page that has
    // both a quality map and an mp3 therefore yields the video.
    if (!formats.isEmpty()) {
        sortByQuality(formats);
        const QString title = titleOr(pageTitle, Text::kNewgroundsVideoTitle);
        ExtractionResult found = result(formats.first().text(kUrl), title, title + QStringLiteral(".mp4"), QStringLiteral("newgrounds"));
        setThumbnail(found, image);
        setFormats(found, formats);
        return found;
    }
    // Just the last entry of this list is considered. If it is no object or has no usable src,
    // control falls through to the audio search without trying the earlier entries. The result
    // carries one address and no format list.
    if (const std::optional<QString> list = firstGroup(sourcesList, page.text)) {
        const Json parsed = parseJson(*list);
        if (!parsed.is_discarded() && parsed.is_array() && !parsed.empty() && parsed.back().is_object()) {
            const std::optional<QString> media = page.media(text(member(parsed.back(), "src")));
            if (media) {
                const QString title = titleOr(pageTitle, Text::kNewgroundsVideoTitle);
                ExtractionResult found = result(*media, title, title + QStringLiteral(".mp4"), QStringLiteral("newgrounds"));
                setThumbnail(found, image);
                return found;
            }
        }
    }
    if (const std::optional<QString> audio = page.media(unslashed(firstGroup(audioFile, page.text)))) {
        const QString title = titleOr(pageTitle, Text::kNewgroundsAudioTitle);
        // The page writes its JSON with escaped slashes, which no request could use.
        ExtractionResult found = result(*audio, title, title + QStringLiteral(".mp3"), QStringLiteral("newgrounds"));
        found.insert(QStringLiteral("type"), QStringLiteral("audio"));
        return found;
    }
    return std::nullopt;
}

// Shared steps for sites whose media can be read from one page. The reader runs on a worker and
// gets the page by reference; that holds because the page lives in this coroutine's frame, which
// stays suspended until the worker is done. An empty optional from the reader is passed on as
// "nothing found".
QCoro::Task<Extraction> embeddedPageSteps(Service *service, QString url, const char *home,
                                          std::optional<ExtractionResult> (*read)(const Page &))
{
    auto fetching = fetchPage(service, get(url, {{"Referer", homePage(home).toUtf8()}}));
    const Page page = co_await fetching;
    auto reading = offThread([&page, read] { return read(page); });
    co_return co_await reading;
}

// --- Kick and Naver ------------------------------------------------------------------------------------

struct StreamSite {
    const char *home;
    const char *platform;
    const char *fallbackTitle;
    // A pattern whose first group captures the stream address; it is tried before second.
    QString first;
    // Tried when first captures nothing. An address that first captured but page.media refused
    // does not lead here.
    QString second;
    bool hlsFile; // file name ".m3u8" and type "video/m3u8"
};

// The site is held by pointer across several suspensions, so it must outlive the coroutine. The
// callers pass the static objects of kickSite and naverSite; the address of a local or temporary
// would dangle.
QCoro::Task<Extraction> streamPageSteps(Service *service, QString url, const StreamSite *site)
{
    const QString referer = homePage(site->home);
    auto fetching = fetchPage(service, get(url, {{"Referer", referer.toUtf8()}}));
    const Page page = co_await fetching;
    // The page (up to the body cap) and its tree are searched on a worker.
    struct StreamScan {
        // Decides whether the scan succeeded: when it is empty, title and thumbnail were never
        // read and the coroutine ends with no result.
        std::optional<QString> stream;
        QString title;
        std::optional<QString> thumbnail;
    };
    auto scanning = offThread([&page, site] {
        StreamScan scan;
        std::optional<QString> stream = firstGroup(pattern(site->first), page.text);
        if (!stream)
            stream = firstGroup(pattern(site->second), page.text);
        // Slashes are unescaped first, so that page.media sees the address as a request would need
        // it.
        scan.stream = page.media(unslashed(stream));
        if (scan.stream) {
            scan.title = titleOr(Service::ogMeta(page.document, QStringLiteral("og:title")), site->fallbackTitle);
            scan.thumbnail = Service::ogMeta(page.document, QStringLiteral("og:image"));
        }
        return scan;
    });
    const StreamScan scan = co_await scanning;
    if (!scan.stream)
        co_return std::nullopt;
    const QString title = scan.title;
    const QString streamUrl = *scan.stream;
    auto expansion = service->hlsVariantFormats(streamUrl, referer);
    const MediaFormats variants = co_await expansion;
    // The first variant's address is preferred. An empty variant list leaves the stream address
    // found in the page as the result.
    ExtractionResult found = result(variants.isEmpty() ? streamUrl : variants.first().text(kUrl), title,
                                    title + (site->hlsFile ? QStringLiteral(".m3u8") : QStringLiteral(".mp4")),
                                    QString::fromLatin1(site->platform));
    if (site->hlsFile)
        found.insert(QStringLiteral("type"), QStringLiteral("video/m3u8"));
    setThumbnail(found, scan.thumbnail);
    setFormats(found, variants);
    co_return found;
}

// The function-local static is built once, on first use, and keeps its address for the rest of the
// program, which streamPageSteps relies on. The first pattern takes whatever playback_url holds,
// while the second insists on ".m3u8" because "source" is a less specific key.
const StreamSite &kickSite()
{
    static const StreamSite site{kKickHost, "kick", Text::kKickTitle, QStringLiteral("\"playback_url\":\"([^\"]+)\""),
                                 QStringLiteral("\"source\":\"([^\"]+\\.m3u8[^\"]*)\""), true};
    return site;
}

// An HLS address under streamUrl wins, and an mp4 under videoUrl is the second choice. With
// hlsFile false the result gets the ".mp4" name and no type entry.
const StreamSite &naverSite()
{
    static const StreamSite site{kNaverTvHost, "naver", Text::kNaverTitle,
                                 QStringLiteral("\"streamUrl\":\"([^\"]+\\.m3u8[^\"]*)\""),
                                 QStringLiteral("\"videoUrl\":\"(https://[^\"]+\\.mp4[^\"]*)\""), false};
    return site;
}


} // namespace

// The address is moved into the coroutine's by-value parameter, so the running task does not
// depend on the caller's string. Errors thrown by the fetch or the reader leave that task and
// surface in guarded.
QCoro::Task<Service::Extraction> MultiPlatformDownloadService::flickr(QString url)
{
    return guarded(latin(Text::kFlickrPrefix), embeddedPageSteps(this, std::move(url), kFlickrHost, &flickrFromPage));
}

QCoro::Task<Service::Extraction> MultiPlatformDownloadService::newgrounds(QString url)
{
    return guarded(latin(Text::kNewgroundsPrefix), embeddedPageSteps(this, std::move(url), kNewgroundsHost, &newgroundsFromPage));
}

QCoro::Task<Service::Extraction> MultiPlatformDownloadService::kick(QString url)
{
    return guarded(latin(Text::kKickPrefix), streamPageSteps(this, std::move(url), &kickSite()));
}

QCoro::Task<Service::Extraction> MultiPlatformDownloadService::naver(QString url)
{
    return guarded(latin(Text::kNaverPrefix), streamPageSteps(this, std::move(url), &naverSite()));
}

} // namespace corvane::extractors
