// The two extractors that serve whole groups of sites (adult video sites and news sites): each
// reads the page and leaves the finding to the format harvest, the manifest search and the HLS
// variant expansion.

#include "extractors/sitehosts.h"
#include "extractors/sitesupport.h"
#include "platform/origins.h"

#include <QUrl>

namespace corvane::extractors {

using namespace site;

namespace {

// Turns a page from either group of sites into one extraction result. groupSteps fetches the page
// text, and scanGroupPage reads it on a worker and hands everything back in one GroupScan.
// Harvested formats decide the result when there are some; otherwise a manifest found in the page
// is expanded through hlsVariantFormats. The two entry points at the end run the same steps and
// differ in the error prefix and in the flag, which picks the request headers, the referer and the
// platform label.
struct GroupScan {
    MediaFormats harvested;
    std::optional<QString> manifest;
    QString title;
    std::optional<QString> thumbnail;
};

GroupScan scanGroupPage(const QString &body, const QString &pageUrl, const platform::HtmlParseStop &stop)
{
    GroupScan scan;
    scan.harvested = Service::harvestFormats(body, pageUrl);
    const platform::HtmlDocument document = platform::HtmlDocument::parse(body, stop);
    std::optional<QString> title = Service::ogMeta(document, QStringLiteral("og:title"));
    // An empty og:title counts as missing, so the title element still gets its chance.
    if (!title || title->isEmpty()) {
        title.reset();
        if (const auto element = document.selectFirst(QStringLiteral("title")))
            title = element->text();
    }
    scan.title = title ? Service::clean(*title) : QString();
    scan.thumbnail = Service::ogMeta(document, QStringLiteral("og:image"));
    // The manifest search runs only when the harvest is empty, so a scan never holds both
    // harvested formats and a manifest.
    if (scan.harvested.isEmpty())
        scan.manifest = Service::findManifest(body);
    return scan;
}

// The page's origin, none when the URL has none.
std::optional<QString> originOf(const QString &url)
{
    const QString origin = platform::webOrigin(QUrl(url));
    if (origin.isEmpty())
        return std::nullopt;
    return origin;
}

QCoro::Task<Extraction> groupSteps(Service *service, QString url, bool tube)
{
    SiteRequest request = get(url);
    std::optional<QString> referer;
    if (tube) {
        // Only the origin goes out as Referer here, not the path of the page; a URL without an
        // origin sends no Referer at all.
        referer = originOf(url);
        request.headers.emplaceBack("User-Agent", Service::desktopUserAgent().toUtf8());
        if (referer)
            request.headers.emplaceBack("Referer", referer->toUtf8());
    } else {
        // For this group the full page URL is the referer, and it is used only for the manifest
        // request further down; the page request itself does not set one.
        referer = url;
    }
    // A site's own error page still carries its player.
    request.acceptStatus = [](int status) { return status > 0 && status < 500; };
    auto fetching = fetchText(service, request);
    const QString body = co_await fetching;
    if (body.isEmpty())
        co_return std::nullopt;

    const platform::HtmlParseStop stop = service->client().parseStop();
    auto scanning = offThread([body, url, stop] { return scanGroupPage(body, url, stop); });
    const GroupScan scan = co_await scanning;
    // A stopped scan may have read only part of the page, so its result is dropped before anything
    // is built from it.
    if (stop.stopped())
        co_return std::nullopt;
    const QString platform = tube ? QStringLiteral("tube") : QStringLiteral("news");

    if (!scan.harvested.isEmpty()) {
        ExtractionResult found = result(scan.harvested.first().text(QStringLiteral("url")), scan.title,
                                        scan.title + QStringLiteral(".mp4"), platform);
        setThumbnail(found, scan.thumbnail);
        setFormats(found, scan.harvested, 1);
        co_return found;
    }
    if (!scan.manifest)
        co_return std::nullopt;
    auto expansion = service->hlsVariantFormats(*scan.manifest, referer);
    const MediaFormats variants = co_await expansion;
    // The expansion comes back empty when the playlist cannot be fetched or has no usable
    // variants; the manifest's own address then stands in as the media URL.
    ExtractionResult found = result(variants.isEmpty() ? *scan.manifest : variants.first().text(QStringLiteral("url")),
                                    scan.title, scan.title + QStringLiteral(".mp4"), platform);
    setThumbnail(found, scan.thumbnail);
    setFormats(found, variants);
    co_return found;
}

} // namespace

QCoro::Task<Service::Extraction> MultiPlatformDownloadService::tube(QString url)
{
    return guarded(QString::fromLatin1(SiteHosts::Text::kTubePrefix), groupSteps(this, std::move(url), true));
}

QCoro::Task<Service::Extraction> MultiPlatformDownloadService::news(QString url)
{
    return guarded(QString::fromLatin1(SiteHosts::Text::kNewsPrefix), groupSteps(this, std::move(url), false));
}

} // namespace corvane::extractors
