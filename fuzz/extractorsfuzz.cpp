// Feeds a page or an answer a site serves to the extractors' readers, on the site client's body cap:
// the generic extractor's scan of a page (the media the page names itself: cards, JSON-LD, media
// elements, data attributes, inline scripts; the media addresses its text names, the manifest it
// points to, the title and picture from its meta tags), an HLS master playlist read into
// formats, and a JSON answer read through the helpers every extractor uses.
#include "quietlog.h"

#include "extractors/multiplatformdownloadservice.h"
#include "extractors/pagemedia.h"
#include "extractors/siteclient.h"
#include "extractors/sitesupport.h"

#include "platform/html.h"

#include <QString>

#include <cstddef>
#include <cstdint>

using namespace corvane::extractors;
using Service = MultiPlatformDownloadService;
using namespace corvane::extractors::site;

namespace {

const QString kPage = QStringLiteral("https://www.example.com/videos/1");

// The generic extractor's scan, step by step.
void scanPage(const QString &body)
{
    const corvane::platform::HtmlDocument document = corvane::platform::HtmlDocument::parse(body);
    (void)findPageMedia(document, QUrl(kPage));
    const MediaFormats harvested = Service::harvestFormats(body, kPage);
    (void)Service::findManifest(body);
    for (const QString &key : {QStringLiteral("og:title"), QStringLiteral("og:image"), QStringLiteral("og:video")})
        (void)Service::ogMeta(document, key);
    (void)Service::twitterMeta(document, QStringLiteral("twitter:title"));
    if (const auto title = document.selectFirst(QStringLiteral("title")))
        (void)Service::clean(title->text());
    for (const auto &format : harvested)
        (void)Service::isMediaUrl(format.text(QStringLiteral("url")));
}

void readJson(const Json &value, int depth)
{
    if (depth > 8)
        return;
    (void)text(&value);
    (void)number(&value);
    (void)rounded(&value);
    for (const Json *object : objects(&value))
        readJson(*object, depth + 1);
    if (value.is_object()) {
        for (const char *key : {"url", "title", "data", "items", "video", "formats"}) {
            if (const Json *inner = member(value, key))
                readJson(*inner, depth + 1);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > size_t(SiteClient::kBodyLimit))
        return 0;
    const QString body = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (size > 0 && (data[0] == '{' || data[0] == '[')) {
        // The extractors drop an answer that does not parse before reading it.
        const Json parsed = parseJson(body);
        if (!parsed.is_discarded())
            readJson(parsed, 0);
        return 0;
    }
    if (size > 0 && data[0] == '#') {
        (void)Service::parseHlsMasterVariants(body, QStringLiteral("https://cdn.example.com/hls/master.m3u8"));
        return 0;
    }
    scanPage(body);
    (void)Service::decodeEscapedUrl(firstGroup(pattern(QStringLiteral("\"(?:url|src)\"\\s*:\\s*\"([^\"]+)\"")), body));
    return 0;
}
