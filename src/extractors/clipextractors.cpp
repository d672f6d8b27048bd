// Extractors of the decentralised video sites (PeerTube, Odysee) and of the short-clip and image
// hosts (Coub, RedGIFs, Streamable, Imgur): the item's id from its link, then the site's public API
// or the item's page.

#include "extractors/sitehosts.h"
#include "extractors/sitesupport.h"

#include <QUrl>

namespace corvane::extractors {

using namespace site;
using namespace SiteHosts;

namespace {


// The host names come as plain char constants, while QString::arg needs a QString, hence this
// wrapper.
QString host(const char *name) { return QString::fromLatin1(name); }

// --- PeerTube ------------------------------------------------------------------------------------

QCoro::Task<Extraction> peertubeSteps(Service *service, QString url)
{
    // The site is whichever server the link names, so scheme and host are taken from the link
    // itself; without a host there is no API to ask.
    const QUrl page(url);
    if (!page.isValid() || page.host().isEmpty())
        co_return std::nullopt;
    // The long form is tried first and the short one after it, so "/videos/watch/ab-1" and
    // "/w/ab-1" both give the id "ab-1".
    static const QRegularExpression longForm = pattern(QStringLiteral("/videos/watch/([a-zA-Z0-9-]+)"));
    static const QRegularExpression shortForm = pattern(QStringLiteral("/w/([a-zA-Z0-9-]+)"));
    std::optional<QString> id = firstGroup(longForm, url);
    if (!id)
        id = firstGroup(shortForm, url);
    if (!id)
        co_return std::nullopt;

    // The three-argument arg() fills the markers in one pass, so a percent sign in an earlier
    // value is not taken for a later marker.
    auto fetching = fetchJson(service, get(QStringLiteral("%1://%2/api/v1/videos/%3").arg(page.scheme(), page.host(), *id)));
    const Json video = co_await fetching;
    // An answer of the wrong shape throws, whereas a link without an id or a video without files
    // returns none. The other JSON-based extractors here keep the same split between failing and
    // finding nothing.
    if (!video.is_object())
        throw ExtractionError(QStringLiteral("The video answer is no object"));
    const QString title = Service::clean(textOr(member(video, "name"), QString::fromLatin1(Text::kPeertubeTitle)));

    // Files may hang directly on the video, under its streaming playlists, or both. The lists hold
    // pointers into video, which therefore has to stay alive and unchanged until the loop below is
    // done.
    QList<const Json *> files = objects(member(video, "files"));
    for (const Json *playlist : objects(member(video, "streamingPlaylists")))
        files += objects(member(playlist, "files"));
    MediaFormats formats;
    for (const Json *file : files) {
        // The download address is preferred, then the plain file address. With neither, an empty
        // string is passed on.
        const QString fileUrl = text(member(file, "fileDownloadUrl")).value_or(textOr(member(file, "fileUrl"), QString()));
        const qint64 height = rounded(member(objectOrNull(member(file, "resolution")), "id"));
        addUnique(formats, format(heightLabel(height), height, fileUrl), true);
    }
    if (formats.isEmpty())
        co_return std::nullopt;
    sortByQuality(formats);
    // The first entry after sorting supplies the main address, so the sort has to come before this
    // line and the empty check before both.
    ExtractionResult found = result(formats.first().text(kUrl), title, title + QStringLiteral(".mp4"), QStringLiteral("peertube"));
    setFormats(found, formats);
    co_return found;
}

// --- Odysee --------------------------------------------------------------------------------------

std::optional<QString> odyseeMedia(const Page &page)
{
    // The sources are tried in a fixed order: meta tags, JSON-LD, a player address anywhere in the
    // page text, then the first video element. The first one that yields a value ends the search,
    // and the caller checks afterwards whether that value can be used.
    for (const char *key : {"og:video", "og:video:secure_url", "og:video:url"}) {
        if (auto value = Service::ogMeta(page.document, QString::fromLatin1(key)))
            return value;
    }
    for (const platform::HtmlElement &script : page.document.select(QStringLiteral("script[type=\"application/ld+json\"]"))) {
        const Json parsed = parseJson(script.text());
        // A block that does not parse is passed over, so one broken script does not hide a later
        // good one.
        if (parsed.is_discarded())
            continue;
        // JSON-LD may be one object or an array of them; of an array the first object counts. If
        // neither gives an object the pointer stays null, the lookup below yields an empty string
        // and the loop moves on.
        const Json *object = nullptr;
        if (parsed.is_array()) {
            const QList<const Json *> elements = objects(&parsed);
            object = elements.isEmpty() ? nullptr : elements.first();
        } else if (parsed.is_object()) {
            object = &parsed;
        }
        const QString candidate = textOr(member(object, "contentUrl"), QString());
        if (!candidate.isEmpty())
            return candidate;
    }
    // The character class has no quote, space or question mark, so the match ends where the
    // address stops in the markup or at its query. Group 0 asks for the whole match, since the
    // pattern captures nothing.
    static const QRegularExpression cdn = pattern(QStringLiteral("https://%1/[\\w.$/-]+").arg(escapedHost(kOdyseePlayerCdn)));
    if (auto found = firstGroup(cdn, page.text, 0))
        return found;
    // The video's own src wins over its first source child; further source elements are not looked
    // at.
    if (const auto video = page.document.selectFirst(QStringLiteral("video"))) {
        if (video->hasAttribute(QStringLiteral("src")))
            return video->attribute(QStringLiteral("src"));
        if (const auto source = video->selectFirst(QStringLiteral("source")); source && source->hasAttribute(QStringLiteral("src")))
            return source->attribute(QStringLiteral("src"));
    }
    return std::nullopt;
}

// Works from the page alone: it is fetched with the site's home page as Referer, the media is
// looked up on a worker, and title and thumbnail are then read from the Open Graph tags.
QCoro::Task<Extraction> odyseeSteps(Service *service, QString url)
{
    auto fetching = fetchPage(service, get(url, {{"Referer", homePage(kOdyseeHost).toUtf8()}}));
    const Page page = co_await fetching;
    // A value the page names but no request could fetch is no media address either.
    // The page's JSON-LD is read on a worker.
    auto reading = offThread([&page] { return page.media(odyseeMedia(page)); });
    // The worker reads page by reference, so page has to live until this await is over; as a local
    // of the coroutine it does.
    const std::optional<QString> media = co_await reading;
    if (!media)
        co_return std::nullopt;
    const std::optional<QString> og = Service::ogMeta(page.document, QStringLiteral("og:title"));
    // An og:title that is present but empty counts as missing, so the default title is used for it
    // too.
    const QString title = Service::clean(og && !og->isEmpty() ? *og : QString::fromLatin1(Text::kOdyseeTitle));
    ExtractionResult found = result(*media, title, title + QStringLiteral(".mp4"), QStringLiteral("odysee"));
    setThumbnail(found, Service::ogMeta(page.document, QStringLiteral("og:image")));
    co_return found;
}

// --- Coub ------------------------------------------------------------------------------------------

QCoro::Task<Extraction> coubSteps(Service *service, QString url)
{
    static const QRegularExpression idForm = pattern(QStringLiteral("%1/view/([A-Za-z0-9]+)").arg(escapedHost(kCoubHost)));
    const std::optional<QString> id = firstGroup(idForm, url);
    if (!id)
        co_return std::nullopt;
    auto fetching = fetchJson(service, get(QStringLiteral("https://%1/api/v2/coubs/%2").arg(host(kCoubHost), *id)));
    const Json item = co_await fetching;
    if (!item.is_object())
        throw ExtractionError(QStringLiteral("The coub answer is no object"));
    const QString title = Service::clean(textOr(member(item, "title"), QString::fromLatin1(Text::kCoubTitle)));
    // The share file is the first choice; the high HTML5 rendition is looked at when the answer
    // has no share file.
    std::optional<QString> media = text(path(&item, {"file_versions", "share", "default"}));
    if (!media)
        media = text(path(&item, {"file_versions", "html5", "video", "high", "url"}));
    if (!media)
        co_return std::nullopt;
    std::optional<QString> thumbnail = text(path(&item, {"picture_versions", "template"}));
    // The picture address is a template with a literal %{version} marker. It has to be filled
    // before use: "a/%{version}_b.jpg" becomes "a/med_b.jpg".
    if (thumbnail)
        thumbnail->replace(QLatin1String("%{version}"), QLatin1String("med"));
    ExtractionResult found = result(*media, title, title + QStringLiteral(".mp4"), QStringLiteral("coub"));
    setThumbnail(found, thumbnail);
    co_return found;
}

// --- RedGIFs ---------------------------------------------------------------------------------------

QCoro::Task<QString> redgifsToken(Service *service)
{
    // The retry count picks the agent, so another attempt can show another one: count 5 gives
    // index 1. The list must hold at least four entries, as at() does not accept an index past the
    // end.
    const QByteArray agent = Service::userAgents().at(int(service->retryCount() % 4)).toUtf8();
    try {
        auto fetching = fetchJson(service, get(QStringLiteral("https://%1/v2/auth/temporary").arg(host(kRedgifsApiHost)),
                                               {{"User-Agent", agent}}));
        const Json answer = co_await fetching;
        co_return textOr(member(answer, "token"), QString());
    } catch (const std::exception &) {
        // Without a token the item is asked for without Authorization.
    }
    // An empty string stands for "no token", whether the request failed or the answer carried
    // none; redgifsSteps tests for exactly that.
    co_return QString();
}

// Two requests in a row: a temporary token, then the item. The token is optional, so its failure
// is swallowed in redgifsToken, while a failing item request leaves this coroutine as an
// exception.
QCoro::Task<Extraction> redgifsSteps(Service *service, QString url)
{
    static const QRegularExpression idForm =
        pattern(QStringLiteral("%1/(?:watch|ifr|i)/([A-Za-z0-9]+)").arg(escapedHost(kRedgifsHost)));
    const std::optional<QString> match = firstGroup(idForm, url);
    if (!match)
        co_return std::nullopt;
    // The link may spell the id in mixed case; the lower-case form goes into both the API address
    // and the file name.
    const QString id = match->toLower();
    auto asking = redgifsToken(service);
    const QString token = co_await asking;

    // The agent is chosen by the same expression as in redgifsToken, so the token and the item are
    // asked for under one agent as long as the retry count has not changed in between.
    platform::HttpHeaders headers{{"User-Agent", Service::userAgents().at(int(service->retryCount() % 4)).toUtf8()}};
    if (!token.isEmpty())
        headers.emplaceBack("Authorization", "Bearer " + token.toUtf8());
    auto fetching = fetchJson(service, get(QStringLiteral("https://%1/v2/gifs/%2").arg(host(kRedgifsApiHost), id), headers));
    const Json answer = co_await fetching;
    if (!answer.is_object())
        throw ExtractionError(QStringLiteral("The item answer is no object"));
    const Json *gif = objectOrNull(member(answer, "gif"));
    if (!gif)
        co_return std::nullopt;
    const Json *urls = objectOrNull(member(gif, "urls"));
    const std::optional<QString> hd = text(member(urls, "hd"));
    const std::optional<QString> sd = text(member(urls, "sd"));
    const std::optional<QString> media = hd ? hd : sd;
    if (!media)
        co_return std::nullopt;
    // Given for the HD file. A missing or zero height falls back below to the label "HD" with
    // 1080, and to 480 for SD.
    const qint64 height = rounded(member(gif, "height"));
    MediaFormats formats;
    if (hd)
        formats.append(format(heightLabel(height, QStringLiteral("HD")), height < 1 ? 1080 : height, *hd));
    // When both entries hold the same address it is listed once. The SD height is estimated as
    // half the HD one, rounded: 1080 gives 540 and 1081 gives 541. HD is appended before SD, so
    // the list needs no sort.
    if (sd && sd != hd)
        formats.append(format(QStringLiteral("SD"), height > 0 ? qint64(std::llround(height / 2.0)) : 480, *sd));
    const QString title = Service::clean(textOr(member(gif, "title"), QString::fromLatin1(Text::kRedgifsTitle)));
    // The file is named after the id here, not after the title as in the other extractors that
    // read a title.
    ExtractionResult found = result(*media, title, id + QStringLiteral(".mp4"), QStringLiteral("redgifs"));
    std::optional<QString> thumbnail = text(member(urls, "poster"));
    if (!thumbnail)
        thumbnail = text(member(urls, "thumbnail"));
    setThumbnail(found, thumbnail);
    setFormats(found, formats);
    co_return found;
}

// --- Streamable --------------------------------------------------------------------------------------

QCoro::Task<Extraction> streamableSteps(Service *service, QString url)
{
    static const QRegularExpression idForm = pattern(QStringLiteral("%1/([A-Za-z0-9]+)").arg(escapedHost(kStreamableHost)));
    const std::optional<QString> id = firstGroup(idForm, url);
    if (!id)
        co_return std::nullopt;
    auto fetching = fetchJson(service, get(QStringLiteral("https://%1/videos/%2").arg(host(kStreamableApiHost), *id)));
    const Json item = co_await fetching;
    if (!item.is_object())
        throw ExtractionError(QStringLiteral("The video answer is no object"));
    const QString title = Service::clean(textOr(member(item, "title"), QString::fromLatin1(Text::kStreamableTitle)));
    // No files entry means there is nothing to offer, but an entry that is not an object is an
    // unexpected answer and throws.
    const Json *files = member(item, "files");
    if (!files)
        co_return std::nullopt;
    if (!files->is_object())
        throw ExtractionError(QStringLiteral("The files entry is no object"));
    // Ties an entry's name in the answer to the height it is listed under. The height comes from
    // this table and is not read from the answer.
    struct Rendition {
        const char *key;
        int height;
    };
    MediaFormats formats;
    for (const Rendition &rendition : {Rendition{"mp4-mobile", 360}, Rendition{"mp4", 480}, Rendition{"mp4-high", 720},
                                       Rendition{"mp4-1080", 1080}}) {
        const Json *file = member(files, rendition.key);
        // A missing rendition is normal and is skipped below when no address is found. One that
        // exists with another type fails the whole extraction.
        if (file && !file->is_object())
            throw ExtractionError(QStringLiteral("The file entry %1 is no object").arg(QLatin1String(rendition.key)));
        const std::optional<QString> fileUrl = text(member(file, "url"));
        if (!fileUrl)
            continue;
        // Protocol-relative addresses cannot be requested as they stand: "//h/a.mp4" gets "https:"
        // put in front, others stay as written.
        const QString absolute = fileUrl->startsWith(QLatin1String("//")) ? QStringLiteral("https:") + *fileUrl : *fileUrl;
        formats.append(format(heightLabel(rendition.height), rendition.height, absolute));
    }
    if (formats.isEmpty())
        co_return std::nullopt;
    sortByQuality(formats);
    ExtractionResult found = result(formats.first().text(kUrl), title, title + QStringLiteral(".mp4"), QStringLiteral("streamable"));
    setThumbnail(found, text(member(item, "thumbnail_url")));
    setFormats(found, formats, 1);
    co_return found;
}

// --- Imgur ---------------------------------------------------------------------------------------------

std::optional<ExtractionResult> imgurFromPage(const Page &page)
{
    // Video beats image: the image tag becomes the result when no http video address is found, and
    // otherwise serves as the thumbnail. Runs on a worker, so it works on the page alone and makes
    // no requests.
    std::optional<QString> video = Service::ogMeta(page.document, QStringLiteral("og:video"));
    if (!video)
        video = Service::ogMeta(page.document, QStringLiteral("og:video:secure_url"));
    video = page.media(video);
    const std::optional<QString> image = page.media(Service::ogMeta(page.document, QStringLiteral("og:image")));
    const std::optional<QString> pageTitle = Service::ogMeta(page.document, QStringLiteral("og:title"));
    auto titled = [&](const char *fallback) {
        return Service::clean(pageTitle && !pageTitle->isEmpty() ? *pageTitle : QString::fromLatin1(fallback));
    };
    if (video && video->startsWith(QLatin1String("http"))) {
        const QString title = titled(Text::kImgurVideoTitle);
        ExtractionResult found = result(*video, title, title + QStringLiteral(".mp4"), QStringLiteral("imgur"));
        setThumbnail(found, image);
        found.insert(QStringLiteral("type"), QStringLiteral("video"));
        return found;
    }
    if (!image || !image->startsWith(QLatin1String("http")))
        return std::nullopt;
    const QString title = titled(Text::kImgurImageTitle);
    // A picture ending in .gif is offered as video under the same name: the last four characters
    // are cut, so "x.gif" becomes "x.mp4". The gif itself stays as the thumbnail.
    if (image->endsWith(QLatin1String(".gif"))) {
        ExtractionResult found = result(image->chopped(4) + QStringLiteral(".mp4"), title, title + QStringLiteral(".mp4"),
                                        QStringLiteral("imgur"));
        setThumbnail(found, image);
        found.insert(QStringLiteral("type"), QStringLiteral("video"));
        return found;
    }
    // The extension is what follows the last dot, up to a query: "x.PNG?1" gives "png". With no
    // extension the last dot is the one in the host, which leaves something like "com/x"; anything
    // over four characters is replaced by "jpg", while "jpeg" just fits.
    QString extension = image->mid(image->lastIndexOf(QLatin1Char('.')) + 1).section(QLatin1Char('?'), 0, 0).toLower();
    if (extension.size() > 4)
        extension = QStringLiteral("jpg");
    ExtractionResult found = result(*image, title, title + QLatin1Char('.') + extension, QStringLiteral("imgur"));
    setThumbnail(found, image);
    found.insert(QStringLiteral("type"), QStringLiteral("image"));
    return found;
}

// The page is tried first because it can give title, thumbnail and type. When it fails or names no
// media, a single item still gets a second chance through its direct file address.
QCoro::Task<Extraction> imgurSteps(Service *service, QString url)
{
    // The album form has to be tried before the single form, which would take the "a" or "gallery"
    // of an album link for the id.
    static const QRegularExpression albumForm =
        pattern(QStringLiteral("%1/(?:gallery|a)/([A-Za-z0-9]+)").arg(escapedHost(kImgurHost)));
    // The id must be followed by a slash, a query, a fragment or the end, so a file link such as
    // "/abc.jpg" does not match.
    static const QRegularExpression singleForm = pattern(QStringLiteral("%1/([A-Za-z0-9]+)(?:/|\\?|#|$)").arg(escapedHost(kImgurHost)));
    std::optional<QString> id = firstGroup(albumForm, url);
    const bool album = id.has_value();
    if (!id)
        id = firstGroup(singleForm, url);
    if (!id)
        co_return std::nullopt;

    // Remembers why the page failed, so that the failure can be logged and the steps after the
    // catch can still run. It stays empty when the page was read but held no media.
    QString pageFailure;
    try {
        const QString pageUrl = QStringLiteral("https://%1/%2%3").arg(host(kImgurHost), album ? QStringLiteral("a/") : QString(), *id);
        auto fetching = fetchPage(service, get(pageUrl, {{"Referer", homePage(kImgurHost).toUtf8()}}));
        const Page page = co_await fetching;
        auto reading = offThread([&page] { return imgurFromPage(page); });
        if (std::optional<ExtractionResult> found = co_await reading)
            co_return found;
    } catch (const std::exception &error) {
        pageFailure = QString::fromUtf8(error.what());
    }
    if (!pageFailure.isEmpty())
        logFailure(QString::fromLatin1(Text::kImgurPagePrefix), pageFailure);
    // An album link ends here, because the probe below tries the id as the name of one video file.
    if (album)
        co_return std::nullopt;

    const QString direct = QStringLiteral("https://%1/%2.mp4").arg(host(kImgurMediaHost), *id);
    auto probing = answersHead(service, direct);
    // The address is built by guess, so it is offered only if the server confirms it.
    const bool found = co_await probing;
    if (!found)
        co_return std::nullopt;
    // With no page to read, the title is the fixed default and the id keeps the file name
    // distinct.
    ExtractionResult video = result(direct, QString::fromLatin1(Text::kImgurVideoTitle),
                                    QStringLiteral("imgur_%1.mp4").arg(*id), QStringLiteral("imgur"));
    video.insert(QStringLiteral("type"), QStringLiteral("video"));
    co_return video;
}


} // namespace

// Each of these public methods hands its steps to guarded together with the site's log prefix. The
// steps take the address by value, so it lives in their own frame across suspensions, while the
// service is a plain pointer and must outlive the run.
QCoro::Task<Service::Extraction> MultiPlatformDownloadService::peertube(QString url)
{
    return guarded(latin(Text::kPeertubePrefix), peertubeSteps(this, std::move(url)));
}

QCoro::Task<Service::Extraction> MultiPlatformDownloadService::odysee(QString url)
{
    return guarded(latin(Text::kOdyseePrefix), odyseeSteps(this, std::move(url)));
}

QCoro::Task<Service::Extraction> MultiPlatformDownloadService::coub(QString url)
{
    return guarded(latin(Text::kCoubPrefix), coubSteps(this, std::move(url)));
}

QCoro::Task<Service::Extraction> MultiPlatformDownloadService::redgifs(QString url)
{
    return guarded(latin(Text::kRedgifsPrefix), redgifsSteps(this, std::move(url)));
}

QCoro::Task<Service::Extraction> MultiPlatformDownloadService::streamable(QString url)
{
    return guarded(latin(Text::kStreamablePrefix), streamableSteps(this, std::move(url)));
}

// A failed page is already caught and logged inside imgurSteps, so an exception that reaches
// guarded here comes from the steps around it, such as the probe.
QCoro::Task<Service::Extraction> MultiPlatformDownloadService::imgur(QString url)
{
    return guarded(latin(Text::kImgurPrefix), imgurSteps(this, std::move(url)));
}

} // namespace corvane::extractors
