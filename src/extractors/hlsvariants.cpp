// HLS master playlists: each variant stream that carries its own sound becomes a format.

#include "extractors/logging.h"
#include "extractors/multiplatformdownloadservice.h"
#include "extractors/sitesupport.h"

#include "platform/hlsattributes.h"
#include "platform/httpbodytext.h"
#include "platform/logging.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace corvane::extractors {

namespace {

// Expands an HLS master playlist into a list of formats, one per picture height. hlsVariantFormats
// fetches the playlist and passes the response to a worker, where parseHlsMasterVariants pairs
// each variant tag with its address, keeps the best one per height and sorts them. The helpers
// below read numbers out of the tag attributes and give 0 for text they cannot use. A failed
// request, a stopped read and a playlist without usable variants all end in an empty list, so a
// caller needs its own fallback, such as the playlist address.
bool isDigits(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A whole number as an attribute writes it; 0 for anything else.
qint64 wholeNumber(QStringView text)
{
    // ok starts as false and stays so when the digit check fails, so a sign or a space, as in
    // "+720", gives 0. A run of digits too long for 64 bits also gives 0, because toLongLong then
    // clears ok.
    bool ok = false;
    const qint64 value = isDigits(text) ? text.toLongLong(&ok) : 0;
    return ok ? value : 0;
}

// The height of a RESOLUTION value ("1280x720"); 0 unless both sides are whole numbers.
qint64 heightOf(const QString &resolution)
{
    const qsizetype x = resolution.indexOf(u'x');
    // For "1280x720" the x is at index 4, "1280" passes the digit check and "720" is returned.
    // "x720" gives 0 because its left side is empty.
    return x < 0 || !isDigits(QStringView(resolution).left(x)) ? 0 : wholeNumber(QStringView(resolution).mid(x + 1));
}

// Playlist addresses can appear in error texts, so each message passes through the redaction
// before it is logged.
void logHlsFailure(const QString &text) { logLine(QStringLiteral("[MPDS/hls] ") + platform::redactUrlsInText(text)); }

} // namespace

QCoro::Task<MediaFormats> MultiPlatformDownloadService::hlsVariantFormats(QString url, std::optional<QString> referer)
{
    // The test covers the whole URL in lower case, so the ending may also sit before a query; any
    // other address returns without a request.
    if (!url.toLower().contains(QLatin1String(".m3u8")))
        co_return MediaFormats();
    platform::HttpResponse response;
    try {
        SiteRequest request;
        request.url = QUrl(url);
        request.headers = baseHeaders(referer);
        auto sending = site::fetch(this, request);
        // Only an ExtractionError becomes an empty list here; other exceptions travel on to the
        // caller.
        response = co_await sending;
    } catch (const ExtractionError &error) {
        logHlsFailure(error.message());
        co_return MediaFormats();
    }
    // A master playlist can be as large as any page: decoded and read on a worker, and given up
    // when the service stops its reads (closed, or a newer extraction).
    const platform::HtmlParseStop stop = m_client->parseStop();
    // The closure owns the response and copies of the URL and the stop handle, so the worker does
    // not depend on this coroutine's locals.
    auto parsing = site::offThread([response = std::move(response), url, stop] {
        const QString text = platform::httpBodyText(response, stop);
        return stop.stopped() ? MediaFormats() : parseHlsMasterVariants(text, url);
    });
    MediaFormats variants = co_await parsing;
    // The stop can also come after the worker's last check, so it is looked at once more before
    // the variants are handed out.
    co_return stop.stopped() ? MediaFormats() : variants;
}

MediaFormats MultiPlatformDownloadService::parseHlsMasterVariants(const QString &text, const QString &playlistUrl)
{
    if (!text.contains(QLatin1String("#EXT-X-STREAM-INF")))
        return {};
    // Separate audio renditions: the variants carry no sound of their own.
    if (text.contains(QLatin1String("#EXT-X-MEDIA:TYPE=AUDIO")))
        return {};

    QStringList lines = text.split(QLatin1Char('\n'));
    // Trimming also removes the carriage return of CRLF playlists, which would otherwise end up at
    // the end of an address.
    for (QString &line : lines)
        line = line.trimmed();
    const QUrl base(playlistUrl);

    struct Variant {
        qint64 height;
        qint64 bandwidth;
        QString url;
    };
    QList<Variant> kept; // one per height, in the order heights were first met
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &tag = lines.at(i);
        if (!tag.startsWith(QLatin1String("#EXT-X-STREAM-INF")))
            continue;
        QString uri;
        // The address is the next line that is neither blank nor starts with "#", so comments and
        // other tags may stand in between.
        for (qsizetype j = i + 1; j < lines.size(); ++j) {
            if (!lines.at(j).isEmpty() && !lines.at(j).startsWith(QLatin1Char('#'))) {
                uri = lines.at(j);
                break;
            }
        }
        if (uri.isEmpty())
            continue;
        if (!uri.startsWith(QLatin1String("http"))) {
            // A relative address needs the playlist's own URL to resolve against; without one the
            // variant is dropped.
            if (!base.isValid() || playlistUrl.isEmpty())
                continue;
            uri = base.resolved(QUrl(uri)).toString(QUrl::FullyEncoded);
            if (!uri.startsWith(QLatin1String("http")))
                continue;
        }
        const QHash<QString, QString> attributes = platform::hlsTagAttributes(tag);
        // A variant without a readable RESOLUTION gets height 0, and all of those share one entry.
        const Variant variant{heightOf(attributes.value(QStringLiteral("RESOLUTION"))),
                              wholeNumber(attributes.value(QStringLiteral("BANDWIDTH"))), uri};
        // With 720 lines at bandwidth 1500000 and then 2500000, the second replaces the first in
        // place. On equal bandwidth the earlier one stays.
        const auto same = std::find_if(kept.begin(), kept.end(), [&](const Variant &v) { return v.height == variant.height; });
        if (same == kept.end())
            kept.append(variant);
        else if (same->bandwidth < variant.bandwidth)
            *same = variant;
    }
    // Callers take the first format as the main address, so the tallest must lead; height 0 sorts
    // to the end and is labelled "Auto".
    std::stable_sort(kept.begin(), kept.end(), [](const Variant &a, const Variant &b) {
        return a.height != b.height ? a.height > b.height : a.bandwidth > b.bandwidth;
    });

    MediaFormats formats;
    for (const Variant &variant : std::as_const(kept)) {
        MediaFormat format;
        format.insert(QStringLiteral("quality"),
                      variant.height > 0 ? QStringLiteral("%1p").arg(variant.height) : QStringLiteral("Auto"));
        format.insert(QStringLiteral("qualityNum"), variant.height);
        format.insert(QStringLiteral("url"), variant.url);
        format.insert(QStringLiteral("extension"), QStringLiteral("m3u8"));
        format.insert(QStringLiteral("streamType"), QStringLiteral("muxed"));
        format.insert(QStringLiteral("hasAudio"), true);
        format.insert(QStringLiteral("bitrate"), variant.bandwidth);
        formats.append(format);
    }
    return formats;
}

} // namespace corvane::extractors
