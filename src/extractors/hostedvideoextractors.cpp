// Extractors of four video hosts: BitChute and Rumble read the video page, Rutube its play-options
// API, VK the per-quality links of its mobile page first and of the desktop page after.

#include "extractors/sitehosts.h"
#include "extractors/sitesupport.h"

namespace corvane::extractors {

using namespace site;
using namespace SiteHosts;

namespace {


// --- BitChute --------------------------------------------------------------------------------------

std::optional<ExtractionResult> bitchuteFromPage(const Page &page)
{
    std::optional<QString> media;
    // The three names are tried in this order, and the first tag found ends the search.
    for (const char *key : {"og:video", "og:video:url", "og:video:secure_url"}) {
        media = Service::ogMeta(page.document, QString::fromLatin1(key));
        if (media)
            break;
    }
    // Without such a tag the raw page text is searched for a direct file address; group 0 takes
    // the whole match, since the pattern has no groups.
    if (!media) {
        static const QRegularExpression seed =
            pattern(QStringLiteral("https://seed\\d+\\.%1/[\\w./-]+\\.mp4").arg(escapedHost(kBitchuteDomain)));
        media = firstGroup(seed, page.text, 0);
    }
    // The last resort is the player element, then an mp4 source element. The check at the top of
    // the loop makes it do nothing when an address was found earlier.
    for (const char *selector : {"#player video, video", "source[type=\"video/mp4\"]"}) {
        if (media)
            break;
        if (const auto element = page.document.selectFirst(QString::fromLatin1(selector)); element && element->hasAttribute(QStringLiteral("src")))
            media = element->attribute(QStringLiteral("src"));
    }
    // Whichever step found the address, it passes through page.media here, and without a usable
    // result there is no extraction.
    media = page.media(media);
    if (!media)
        return std::nullopt;
    std::optional<QString> title = Service::ogMeta(page.document, QStringLiteral("og:title"));
    // An empty title is treated like a missing one at each step: an empty og:title leads to the
    // h1, an empty h1 to the title element, and an empty title element to the fixed default below.
    for (const char *selector : {"h1.page-title", "title"}) {
        if (title && !title->isEmpty())
            break;
        if (const auto element = page.document.selectFirst(QString::fromLatin1(selector)))
            title = element->text();
    }
    const QString cleaned = Service::clean(title && !title->isEmpty() ? *title : latin(Text::kBitchuteTitle));
    ExtractionResult found = result(*media, cleaned, cleaned + QStringLiteral(".mp4"), QStringLiteral("bitchute"));
    setThumbnail(found, Service::ogMeta(page.document, QStringLiteral("og:image")));
    return found;
}

QCoro::Task<Extraction> bitchuteSteps(Service *service, QString url)
{
    // Video and embed links are both rewritten to the video page, so "/embed/Ab12" is fetched as
    // "/video/Ab12/". A URL without a recognisable id is fetched as it was given.
    static const QRegularExpression idForm = pattern(QStringLiteral("%1/(?:video|embed)/([A-Za-z0-9]+)").arg(escapedHost(kBitchuteDomain)));
    if (const std::optional<QString> id = firstGroup(idForm, url))
        url = QStringLiteral("https://%1/video/%2/").arg(QLatin1String(kBitchuteHost), *id);
    auto fetching = fetchPage(service, get(url, {{"Referer", homePage(kBitchuteHost).toUtf8()}}));
    const Page page = co_await fetching;
    co_return bitchuteFromPage(page);
}

// --- Rumble ------------------------------------------------------------------------------------------

struct RumbleScan {
    QString title;
    std::optional<QString> thumbnail;
    // When this list is filled, single and hls stay unset: scanRumble looks for them only if it
    // found no formats.
    MediaFormats formats;
    std::optional<QString> single;
    std::optional<QString> hls;
};

// base: the address the page was asked at, which its relative media addresses resolve against.
RumbleScan scanRumble(const QString &page, const QUrl &base)
{
    static const QRegularExpression title = pattern(QStringLiteral("\"title\":\"([^\"]+)\""));
    static const QRegularExpression thumbnail = pattern(QStringLiteral("\"thumbnail\":\"([^\"]+)\""));
    // Matches entries such as "720":{"url":"...mp4..."}, where group 1 is the height and group 2
    // the address, including a query after ".mp4".
    static const QRegularExpression progressive = pattern(QStringLiteral("\"(\\d{3,4})\":\\{\"url\":\"([^\"]+?\\.mp4[^\"]*)\""));
    static const QRegularExpression sized = pattern(QStringLiteral("\"mp4\":\\{\"url\":\"([^\"]+)\".*?\"meta\":\\{\"size\":(\\d+),\"bitrate\""), true);
    static const QRegularExpression plain = pattern(QStringLiteral("\"mp4\":\\{\"url\":\"([^\"]+)\""));
    static const QRegularExpression hls = pattern(QStringLiteral("\"hls\":\"([^\"]+\\.m3u8[^\"]*)\""));
    RumbleScan scan;
    // The title is always set, with a fixed default when the page has none, because the file names
    // are built from it.
    scan.title = Service::clean(firstGroup(title, page).value_or(latin(Text::kRumbleTitle)));
    // This text is cut straight out of the page's JSON without a JSON parser, so its escaped
    // slashes have to be undone here, as for the media addresses below.
    if (const std::optional<QString> found = firstGroup(thumbnail, page))
        scan.thumbnail = unslash(*found);
    auto matches = progressive.globalMatch(page);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const int height = match.captured(1).toInt();
        // The pattern accepts every key of three or four digits, so this range drops numbers that
        // are no plausible height: "720" stays, "100" and "9999" go.
        if (height < 144 || height > 4320)
            continue;
        addUnique(scan.formats, format(heightLabel(height), height, usableMediaUrl(unslash(match.captured(2)), base).value_or(QString())),
                  false);
    }
    sortByQuality(scan.formats);
    // The mp4 entry with size and bitrate details is preferred over a bare one.
    if (scan.formats.isEmpty()) {
        scan.single = firstGroup(sized, page);
        if (!scan.single)
            scan.single = firstGroup(plain, page);
        // The playlist is searched for only when neither mp4 pattern matched the page.
        if (scan.single)
            scan.single = usableMediaUrl(unslash(*scan.single), base);
        else if (const std::optional<QString> master = firstGroup(hls, page))
            scan.hls = usableMediaUrl(unslash(*master), base);
    }
    return scan;
}

QCoro::Task<Extraction> rumbleSteps(Service *service, QString url)
{
    auto fetching = fetchText(service, get(url));
    const QString page = co_await fetching;
    // The worker reads page and url by reference from this coroutine's frame, so neither may be
    // changed or moved before the scan has been awaited.
    auto scanning = offThread([&page, &url] { return scanRumble(page, QUrl(url)); });
    const RumbleScan scan = co_await scanning;
    const QString platform = QStringLiteral("rumble");
    if (!scan.formats.isEmpty()) {
        // The formats were sorted during the scan, and the head of that list becomes the main
        // address.
        ExtractionResult found = result(scan.formats.first().text(kUrl), scan.title, scan.title + QStringLiteral(".mp4"), platform);
        setThumbnail(found, scan.thumbnail);
        setFormats(found, scan.formats);
        co_return found;
    }
    // A single file has no list of qualities, so the result goes out without formats.
    if (scan.single) {
        ExtractionResult found = result(*scan.single, scan.title, scan.title + QStringLiteral(".mp4"), platform);
        setThumbnail(found, scan.thumbnail);
        co_return found;
    }
    if (!scan.hls)
        co_return std::nullopt;
    // The playlist request carries the host's home page as Referer rather than the address of the
    // video page.
    auto expansion = service->hlsVariantFormats(*scan.hls, homePage(kRumbleHost));
    const MediaFormats variants = co_await expansion;
    // An empty expansion leaves the playlist address itself as the media URL. The file name and
    // the type say m3u8 in both cases.
    ExtractionResult found = result(variants.isEmpty() ? *scan.hls : variants.first().text(kUrl), scan.title,
                                    scan.title + QStringLiteral(".m3u8"), platform);
    found.insert(QStringLiteral("type"), QStringLiteral("video/m3u8"));
    setThumbnail(found, scan.thumbnail);
    setFormats(found, variants);
    co_return found;
}

// --- Rutube --------------------------------------------------------------------------------------------

QCoro::Task<Extraction> rutubeSteps(Service *service, QString url)
{
    static const QRegularExpression idForm = pattern(QStringLiteral("%1/video/([A-Za-z0-9]+)").arg(escapedHost(kRutubeHost)));
    const std::optional<QString> id = firstGroup(idForm, url);
    // The API is addressed by id, so a URL without one ends here before any request is made.
    if (!id)
        co_return std::nullopt;
    const QString origin = QStringLiteral("https://") + QLatin1String(kRutubeHost);
    SiteRequest request;
    // uriComponent has already percent-encoded the origin for the query, so the finished address
    // is read as encoded text.
    request.url = QUrl::fromEncoded(QStringLiteral("%1/api/play/options/%2/?no_404=true&referer=%3&pver=v2")
                                        .arg(origin, *id, uriComponent(origin))
                                        .toUtf8());
    auto fetching = fetchJson(service, request);
    const Json options = co_await fetching;
    // An answer of the wrong shape is raised as an error, while an object without a balancer or
    // without a stream counts as nothing found.
    if (!options.is_object())
        throw ExtractionError(QStringLiteral("The play options are no object"));
    const QString title = Service::clean(textOr(member(options, "title"), latin(Text::kRutubeTitle)));
    const Json *balancer = objectOrNull(member(options, "video_balancer"));
    if (!balancer)
        co_return std::nullopt;
    const std::optional<QString> m3u8 = text(member(balancer, "m3u8"));
    // The HLS address wins, and "default" is used only when it is missing. From here on m3u8 also
    // decides whether variants are expanded, which file ending is used and which type is set: with
    // only "default" the result is an mp4 without variants.
    const std::optional<QString> stream = m3u8 ? m3u8 : text(member(balancer, "default"));
    if (!stream)
        co_return std::nullopt;
    MediaFormats variants;
    if (m3u8) {
        auto expansion = service->hlsVariantFormats(*m3u8, homePage(kRutubeHost));
        variants = co_await expansion;
    }
    // stream equals m3u8 when that is set, so a failed expansion still leaves the playlist address
    // to play.
    ExtractionResult found = result(variants.isEmpty() ? *stream : variants.first().text(kUrl), title,
                                    title + (m3u8 ? QStringLiteral(".m3u8") : QStringLiteral(".mp4")), QStringLiteral("rutube"));
    setThumbnail(found, text(member(options, "thumbnail_url")));
    found.insert(QStringLiteral("type"), m3u8 ? QStringLiteral("video/m3u8") : QStringLiteral("video/mp4"));
    setFormats(found, variants, 1);
    co_return found;
}

// --- VK ------------------------------------------------------------------------------------------------

struct VkScan {
    MediaFormats formats;
    QString title;
    std::optional<QString> thumbnail;
    // Filled only when no per-quality link was usable.
    std::optional<QString> hls;
};

// The content of the page's first <meta> tag that names property and then a content. Each tag is
// looked at once, up to its own ">": a page of unclosed tags naming the property again and again is
// read in one pass (one expression over the whole page took seconds on a few hundred kilobytes).
std::optional<QString> metaContent(const QString &page, const QString &property)
{
    // This expression depends on the property and is built on each call, unlike the content
    // expression, which is built once. The property is escaped so that its characters match
    // literally.
    const QRegularExpression named = pattern(QStringLiteral("property=[\"']%1[\"']").arg(QRegularExpression::escape(property)));
    static const QRegularExpression content = pattern(QStringLiteral("content=[\"']([^\"']+)[\"']"));
    for (qsizetype at = page.indexOf(QLatin1String("<meta")); at >= 0;) {
        qsizetype end = page.indexOf(u'>', at);
        // A tag that is never closed runs to the end of the page, which also makes the next search
        // find nothing and ends the loop.
        if (end < 0)
            end = page.size();
        const QString tag = page.mid(at, end - at);
        if (const QRegularExpressionMatch name = named.match(tag); name.hasMatch()) {
            // The search for the content starts behind the property name. A tag without a content
            // there is passed over, and the next one is tried.
            if (const QRegularExpressionMatch value = content.match(tag, name.capturedEnd()); value.hasMatch())
                return value.captured(1);
        }
        // Continuing from the end of this tag, not from just behind its start, is what keeps the
        // scan to a single pass.
        at = page.indexOf(QLatin1String("<meta"), end);
    }
    return std::nullopt;
}

// base: the address the page was asked at, which its relative media addresses resolve against.
VkScan scanVk(const QString &page, const QUrl &base)
{
    struct Row {
        const char *key;
        int height;
    };
    VkScan scan;
    for (const Row &row : {Row{"url1080", 1080}, Row{"url720", 720}, Row{"url480", 480}, Row{"url360", 360}, Row{"url240", 240}}) {
        const QString key = QLatin1String(row.key);
        // Two spellings are tried for each height: the JSON form "url720":"..." first, then the
        // script form url720: '...', which allows either quote and spaces after the colon.
        std::optional<QString> found = firstGroup(pattern(QLatin1Char('"') + key + QStringLiteral("\":\"([^\"]+)\"")), page);
        if (!found)
            found = firstGroup(pattern(key + QStringLiteral(":\\s*['\"]([^'\"]+)['\"]")), page);
        // A height whose link is missing or unusable is left out, so each entry in the list has an
        // address.
        if (const std::optional<QString> usable = usableMediaUrl(unslashed(found), base))
            scan.formats.append(format(heightLabel(row.height), row.height, *usable));
    }
    sortByQuality(scan.formats);
    static const QRegularExpression titleElement = pattern(QStringLiteral("<title>([^<]+)</title>"));
    static const QRegularExpression hls = pattern(QStringLiteral("\"hls\":\"([^\"]+\\.m3u8[^\"]*)\""));
    // og:title comes first, then the title element, then the fixed default.
    std::optional<QString> title = metaContent(page, QStringLiteral("og:title"));
    if (!title)
        title = firstGroup(titleElement, page);
    scan.title = Service::clean(title.value_or(latin(Text::kVkTitle)));
    scan.thumbnail = metaContent(page, QStringLiteral("og:image"));
    // The playlist is only a fallback, so its search is skipped when at least one direct link was
    // kept.
    if (scan.formats.isEmpty()) {
        scan.hls = usableMediaUrl(unslashed(firstGroup(hls, page)), base);
    }
    return scan;
}

QString vkMobileCandidate(const QString &url)
{
    for (const char *domain : kVkDomains) {
        const QRegularExpression start = pattern(QStringLiteral("^https?://(?:www\\.)?%1").arg(escapedHost(domain)), false, true);
        const QRegularExpressionMatch match = start.match(url);
        if (match.hasMatch())
            return QStringLiteral("https://m.") + QLatin1String(domain) + url.mid(match.capturedEnd(0));
    }
    return url;
}

QCoro::Task<Extraction> vkCandidate(Service *service, QString candidate, bool mobile)
{
    platform::HttpHeaders headers{{"Referer", homePage(kVkHost).toUtf8()}};
    // The mobile page is asked for with an Android user agent; the desktop request adds no user
    // agent of its own.
    if (mobile)
        headers.emplaceBack("User-Agent", kAndroidUserAgent);
    auto fetching = fetchText(service, get(candidate, headers));
    const QString page = co_await fetching;
    // As in rumbleSteps, the worker borrows page and candidate from this frame, so both must stay
    // untouched until the await is over.
    auto scanning = offThread([&page, &candidate] { return scanVk(page, QUrl(candidate)); });
    const VkScan scan = co_await scanning;
    if (!scan.formats.isEmpty()) {
        ExtractionResult found = result(scan.formats.first().text(kUrl), scan.title, scan.title + QStringLiteral(".mp4"), QStringLiteral("vk"));
        setThumbnail(found, scan.thumbnail);
        setFormats(found, scan.formats, 1);
        co_return found;
    }
    if (!scan.hls)
        co_return std::nullopt;
    auto expansion = service->hlsVariantFormats(*scan.hls, homePage(kVkHost));
    const MediaFormats variants = co_await expansion;
    // The formats are empty on this path, so the address comes from the first variant, or from the
    // playlist itself when the expansion gave none.
    ExtractionResult found = result(variants.isEmpty() ? *scan.hls : variants.first().text(kUrl), scan.title,
                                    scan.title + QStringLiteral(".m3u8"), QStringLiteral("vk"));
    setThumbnail(found, scan.thumbnail);
    found.insert(QStringLiteral("type"), QStringLiteral("video/m3u8"));
    setFormats(found, variants);
    co_return found;
}

QCoro::Task<Extraction> vkSteps(Service *service, QString url)
{
    // The order matters: the first candidate that yields a result ends the search, so the link as
    // given is fetched only after the mobile form brought nothing.
    const QStringList candidates{vkMobileCandidate(url), url};
    for (const QString &candidate : candidates) {
        const bool mobile = candidate.contains(QLatin1String(kVkMobileMarker));
        QString failure;
        // An exception from one candidate must not end the whole attempt, so it is turned into
        // text here and the loop goes on to the next candidate.
        try {
            auto trying = vkCandidate(service, candidate, mobile);
            if (Extraction found = co_await trying)
                co_return found;
        } catch (const std::exception &error) {
            // The message is copied because the exception object is gone once the handler ends,
            // and the logging happens after it.
            failure = QString::fromUtf8(error.what());
        }
        // A candidate that simply found nothing leaves failure empty and is not logged.
        if (!failure.isEmpty())
            logFailure(QStringLiteral("[MPDS/vk] candidate %1: ").arg(mobile ? QStringLiteral("mobile") : QStringLiteral("desktop")), failure);
    }
    // When both candidates fail, the caller gets an empty result and no exception; the reasons are
    // only in the log.
    co_return std::nullopt;
}

} // namespace

// This and the three methods below follow one pattern: the URL is moved into the steps coroutine,
// which takes it by value and so keeps its own copy across its awaits, and guarded wraps those
// steps with the prefix of the host.
QCoro::Task<Service::Extraction> MultiPlatformDownloadService::bitchute(QString url)
{
    return guarded(latin(Text::kBitchutePrefix), bitchuteSteps(this, std::move(url)));
}

QCoro::Task<Service::Extraction> MultiPlatformDownloadService::rumble(QString url)
{
    return guarded(latin(Text::kRumblePrefix), rumbleSteps(this, std::move(url)));
}

QCoro::Task<Service::Extraction> MultiPlatformDownloadService::rutube(QString url)
{
    return guarded(latin(Text::kRutubePrefix), rutubeSteps(this, std::move(url)));
}

QCoro::Task<Service::Extraction> MultiPlatformDownloadService::vk(QString url)
{
    return guarded(latin(Text::kVkPrefix), vkSteps(this, std::move(url)));
}

} // namespace corvane::extractors
