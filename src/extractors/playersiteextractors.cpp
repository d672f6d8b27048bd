// Dailymotion (player metadata, else the embed page's HLS master), Vimeo (oEmbed, then the player
// page's progressive renditions or HLS master) and Reddit (the post's JSON: hosted videos with
// derived renditions and a separate sound file, cross-posts, linked files and galleries).

#include "extractors/sitehosts.h"
#include "extractors/sitesupport.h"

namespace corvane::extractors {

using namespace site;
using namespace SiteHosts;

namespace {


// --- Dailymotion -------------------------------------------------------------------------------------

struct DailymotionState {
    // May be set even though the metadata read failed later on. The embed page's title fills it
    // only when it is still missing.
    std::optional<QString> title;
    std::optional<QString> thumbnail;
    // The default address. While it is empty the embed page is still worth asking, and if it stays
    // empty the extraction has no result.
    std::optional<QString> stream;
    // Filled together with stream: both stages add an entry whenever they set the default address.
    MediaFormats formats;
};

// Reads the metadata document into state; throws on a document of the wrong shape.
void readDailymotionMetadata(const Json &meta, DailymotionState &state)
{
    // The title goes straight into state, ahead of the shape checks, so it survives a later throw.
    // Streams and formats are gathered in locals and stored at the very end, so a document that
    // fails halfway leaves no partial list.
    state.title = text(member(meta, "title"));
    const Json *posters = member(meta, "posters");
    if (posters && !posters->is_object())
        throw ExtractionError(QStringLiteral("posters is no object"));
    // Posters are tried from 720 to 480, and the document's own thumbnail_url is the last resort.
    state.thumbnail = text(member(posters, "720"));
    if (!state.thumbnail)
        state.thumbnail = text(member(posters, "480"));
    if (!state.thumbnail)
        state.thumbnail = text(member(meta, "thumbnail_url"));
    const Json *qualities = member(meta, "qualities");
    if (qualities && !qualities->is_object())
        throw ExtractionError(QStringLiteral("qualities is no object"));
    struct Key {
        const char *name;
        int number;
    };
    MediaFormats formats;
    std::optional<QString> stream;
    // The keys run from highest to lowest, and the first one with a usable entry also becomes the
    // default stream. If just "720" and "480" have entries, both are listed and the 720 address is
    // the default.
    for (const Key &key : {Key{"1080", 1080}, Key{"720", 720}, Key{"480", 480}, Key{"380", 380}, Key{"240", 240}}) {
        std::optional<QString> hls;
        std::optional<QString> mp4;
        for (const Json *entry : objects(member(qualities, key.name))) {
            const QString url = textOr(member(entry, "url"), QString());
            if (url.isEmpty())
                continue;
            const QString type = textOr(member(entry, "type"), QString());
            // Either the declared type or the address is enough to classify an entry. The first
            // match of each kind is kept, and an entry that fits neither is ignored.
            if (!hls && (type.contains(QLatin1String("mpegurl")) || url.contains(QLatin1String(".m3u8"))))
                hls = url;
            if (!mp4 && (type.contains(QLatin1String("mp4")) || url.contains(QLatin1String(".mp4"))))
                mp4 = url;
        }
        // A direct file beats a playlist of the same quality, whichever the document lists first.
        const std::optional<QString> chosen = mp4 ? mp4 : hls;
        if (!chosen)
            continue;
        if (!stream)
            stream = chosen;
        // Key "1080" becomes the label "1080p" with height 1080. The container is judged from the
        // chosen address, not from the declared type, so the two cannot drift apart when the type
        // is missing.
        formats.append(format(QString::fromLatin1(key.name) + QLatin1Char('p'), key.number, *chosen,
                              chosen->contains(QLatin1String(".m3u8")) ? QStringLiteral("m3u8") : QStringLiteral("mp4")));
    }
    state.stream = stream;
    state.formats = formats;
}

// What the player's embed page names: its HLS master (usable from the page) and its title.
struct EmbedScan {
    std::optional<QString> master;
    std::optional<QString> title;
};

// Works purely on its arguments and its constant patterns, so it can run on a worker while the
// calling coroutine waits.
EmbedScan scanDailymotionEmbed(const QString &page, const QUrl &embed)
{
    static const QRegularExpression hlsKey = pattern(QStringLiteral("\"hls\":\\s*\"([^\"]+\\.m3u8[^\"]*)\""));
    static const QRegularExpression urlKey = pattern(QStringLiteral("\"url\":\"([^\"]+\\.m3u8[^\"]*)\""));
    static const QRegularExpression titleKey = pattern(QStringLiteral("\"title\":\\s*\"([^\"]+)\""));
    EmbedScan scan;
    // The "hls" key is the specific one and goes first; a plain "url" key counts when "hls"
    // captured nothing.
    scan.master = firstGroup(hlsKey, page);
    if (!scan.master)
        scan.master = firstGroup(urlKey, page);
    // Unescaping comes before the check, with the embed page's address given as context. A refused
    // address leaves master empty, which the caller treats as a page without a stream.
    scan.master = usableMediaUrl(unslashed(scan.master), embed);
    scan.title = firstGroup(titleKey, page);
    return scan;
}

// Runs two stages that share one state. An exception in either is turned into a log line instead
// of ending the extraction, so a failed metadata request still leads to the embed page, and a
// failure of both gives an empty result.
QCoro::Task<Extraction> dailymotionSteps(Service *service, QString url)
{
    static const QRegularExpression idForm =
        pattern(QStringLiteral("(?:video|%1|/)([a-zA-Z0-9]{6,})").arg(escapedHost(kDailymotionShortHost)));
    const std::optional<QString> id = firstGroup(idForm, url);
    if (!id)
        co_return std::nullopt;
    // The paths below are appended without a separator, so this has to end in a slash. The same
    // text is sent as the Referer.
    const QString home = homePage(kDailymotionHost);
    DailymotionState state;

    QString failure;
    try {
        auto asking = fetchText(service, get(home + QStringLiteral("player/metadata/video/") + *id,
                                             {{"Referer", home.toUtf8()}, {"Cookie", "ff=off; client_type=website"}}));
        const QString body = co_await asking;
        auto parsing = readJson(service, body);
        const std::optional<Json> meta = co_await parsing;
        if (!meta)
            throw HttpFailure(platform::HttpError::Code::Cancelled, 0, QStringLiteral("the answer's read was stopped"));
        // An answer that is valid JSON but no object is not an error: state stays empty, nothing
        // is logged, and the embed page is asked next.
        if (meta->is_object())
            readDailymotionMetadata(*meta, state);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
        // Title and thumbnail read before the error are kept on purpose of the later result; the
        // empty stream is what sends control to the embed page.
        state.stream.reset();
        state.formats.clear();
    }
    if (!failure.isEmpty())
        logFailure(QStringLiteral("[MPDS/dailymotion/metadata] "), failure);

    if (!state.stream) {
        // Without this, the metadata stage's message would be logged a second time under the embed
        // tag whenever the embed stage succeeds.
        failure.clear();
        try {
            const QString embed = home + QStringLiteral("embed/video/") + *id;
            auto asking = fetchText(service, get(embed, {{"Referer", home.toUtf8()}}));
            const QString page = co_await asking;
            // The embed page (up to the body cap) is searched on a worker.
            auto scanning = offThread([&page, &embed] { return scanDailymotionEmbed(page, QUrl(embed)); });
            const EmbedScan scan = co_await scanning;
            std::optional<QString> master = scan.master;
            if (master) {
                const QString masterUrl = *master;
                auto expansion = service->hlsVariantFormats(masterUrl, home);
                const MediaFormats variants = co_await expansion;
                // With variants, the first one is the default and all are listed. Without them the
                // master itself becomes the sole entry, labelled "auto" and given height 720 so
                // that it still has a number to sort by.
                if (!variants.isEmpty()) {
                    state.formats += variants;
                    state.stream = variants.first().text(kUrl);
                } else {
                    state.formats.append(format(QStringLiteral("auto"), 720, masterUrl, QStringLiteral("m3u8")));
                    state.stream = masterUrl;
                }
            }
            if (!state.title)
                state.title = scan.title;
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        if (!failure.isEmpty())
            logFailure(QStringLiteral("[MPDS/dailymotion/embed] "), failure);
    }
    if (!state.stream)
        co_return std::nullopt;

    const QString title = Service::clean(state.title.value_or(latin(Text::kDailymotionTitle)));
    // The default address was chosen earlier, so this sort changes the order of the list but not
    // which stream is handed out.
    sortByQuality(state.formats);
    // Looks at the final address, whichever stage supplied it, and drives both the file extension
    // and the type, so the two agree.
    const bool hls = state.stream->contains(QLatin1String(".m3u8"));
    ExtractionResult found = result(*state.stream, title, title + (hls ? QStringLiteral(".m3u8") : QStringLiteral(".mp4")),
                                    QStringLiteral("dailymotion"));
    setThumbnail(found, state.thumbnail);
    found.insert(QStringLiteral("type"), hls ? QStringLiteral("video/m3u8") : QStringLiteral("video/mp4"));
    if (state.formats.isEmpty()) {
        found.insertNull(QStringLiteral("formats"));
        found.insertNull(QStringLiteral("allFormats"));
    } else {
        setFormats(found, state.formats, 1);
    }
    co_return found;
}

// --- Vimeo -------------------------------------------------------------------------------------------

QCoro::Task<Extraction> vimeoSteps(Service *service, QString url)
{
    // Accepts the number directly after the host or after "video/": paths "/123456" and
    // "/video/123456" both give 123456. Other paths give no id, and the coroutine ends before any
    // request.
    static const QRegularExpression idForm = pattern(QStringLiteral("%1/(?:video/)?(\\d+)").arg(escapedHost(kVimeoHost)));
    const std::optional<QString> id = firstGroup(idForm, url);
    if (!id)
        co_return std::nullopt;
    std::optional<QString> title;
    std::optional<QString> thumbnail;
    try {
        SiteRequest oembed;
        // The page address is encoded as a component so that its own "?" and "&" stay inside the
        // url parameter. The assembled text is thus already encoded, which is why it goes through
        // fromEncoded.
        oembed.url = QUrl::fromEncoded(
            QStringLiteral("https://%1/api/oembed.json?url=%2").arg(QLatin1String(kVimeoHost), uriComponent(url)).toUtf8());
        auto asking = fetchJson(service, oembed);
        const Json answer = co_await asking;
        title = text(member(answer, "title"));
        thumbnail = text(member(answer, "thumbnail_url"));
    } catch (const std::exception &) {
        // The player page still gives the streams.
    }
    // The title stays as the site gives it; whoever saves the file makes its name safe.
    const QString name = title.value_or(latin(Text::kVimeoTitle));

    const QUrl player(QStringLiteral("https://%1/video/%2").arg(QLatin1String(kVimeoPlayerHost), *id));
    // Unlike the oEmbed request, this one stands outside a try block: without the player page
    // there is no stream, so its failure leaves the coroutine and surfaces in guarded.
    auto fetching = fetchText(service, get(player.toString(), {{"Referer", homePage(kVimeoHost).toUtf8()}}));
    const QString page = co_await fetching;
    struct VimeoScan {
        MediaFormats formats;
        // Searched for when formats stayed empty, so the two are never both filled. Both empty
        // means that the page named no usable stream.
        std::optional<QString> hls;
    };
    // The worker borrows page and player from the coroutine's frame, which outlives it because the
    // scan is awaited right below. The static patterns are built once, on the first scan, and
    // reused by later ones.
    auto scanning = offThread([&page, &player] {
        static const QRegularExpression progressive = pattern(QStringLiteral("\"progressive\":\\s*(\\[.*?\\])"), true);
        // The gap before "url" is lazy, so this takes the first .m3u8 address after the cdns
        // object opens, whatever default_cdn names. The looser pattern below instead requires the
        // url to come before the first closing brace after "hls".
        static const QRegularExpression cdnHls = pattern(
            QStringLiteral("\"hls\":\\{\"default_cdn\":\"[^\"]+\",\"cdns\":\\{\"[^\"]+\":.*?\"url\":\"([^\"]+\\.m3u8[^\"]*)\""), true);
        static const QRegularExpression anyHls = pattern(QStringLiteral("\"hls\":[^}]*\"url\":\"([^\"]+\\.m3u8[^\"]*)\""), true);
        VimeoScan scan;
        if (const std::optional<QString> list = firstGroup(progressive, page)) {
            const Json parsed = parseJson(*list);
            // A list that does not parse, or that has no usable address, leaves formats empty and
            // so opens the way to the HLS search.
            if (!parsed.is_discarded() && parsed.is_array()) {
                for (const Json &element : parsed) {
                    const std::optional<QString> url = usableMediaUrl(text(member(element, "url")), player);
                    if (!url)
                        continue;
                    const qint64 height = rounded(member(element, "height"));
                    // A rendition without a height is a file of unknown height.
                    scan.formats.append(format(heightLabel(height), height, *url));
                }
                sortByQuality(scan.formats);
            }
        }
        if (scan.formats.isEmpty()) {
            scan.hls = firstGroup(cdnHls, page);
            if (!scan.hls)
                scan.hls = firstGroup(anyHls, page);
            scan.hls = usableMediaUrl(scan.hls, player);
        }
        return scan;
    });
    const VimeoScan scan = co_await scanning;
    if (!scan.formats.isEmpty()) {
        ExtractionResult found = result(scan.formats.first().text(kUrl), name, name + QStringLiteral(".mp4"), QStringLiteral("vimeo"));
        setThumbnail(found, thumbnail);
        setFormats(found, scan.formats, 1);
        co_return found;
    }
    if (!scan.hls)
        co_return std::nullopt;
    // The master is returned as it is, without being expanded into variants, so this result has a
    // type but no format list.
    ExtractionResult found = result(*scan.hls, name, name + QStringLiteral(".m3u8"), QStringLiteral("vimeo"));
    setThumbnail(found, thumbnail);
    found.insert(QStringLiteral("type"), QStringLiteral("video/m3u8"));
    co_return found;
}

// --- Reddit ------------------------------------------------------------------------------------------

ValueMap redditVideoHeaders() { return ValueMap{{QStringLiteral("User-Agent"), Service::desktopUserAgent()}}; }

// Finds the separate sound file of a hosted video. The names are appended directly, so folder must
// end in a slash. An empty optional means that neither the probes nor the manifest gave one.
QCoro::Task<std::optional<QString>> redditAudioUrl(Service *service, QString folder, std::optional<QString> dashUrl, ValueMap headerSet)
{
    const platform::HttpHeaders headers = Service::toHttpHeaders(headerSet);
    // Probes run one after another, and the first name that answers wins, so the order is the
    // preference: if both the 128 and the 64 file exist, the 128 one is returned. A video without
    // sound costs all six requests.
    for (const char *name : {"DASH_AUDIO_256.mp4", "DASH_AUDIO_128.mp4", "DASH_AUDIO_64.mp4", "DASH_audio.mp4", "DASH_AUDIO.mp4", "audio"}) {
        const QString candidate = folder + QLatin1String(name);
        auto probing = answersHead(service, candidate, headers);
        const bool found = co_await probing;
        if (found)
            co_return candidate;
    }
    // The manifest costs a full download, so it is read after every probe has missed.
    if (!dashUrl || dashUrl->isEmpty())
        co_return std::nullopt;
    try {
        auto fetching = fetchText(service, get(*dashUrl, headers));
        const QString manifest = co_await fetching;
        // The manifest (up to the body cap) is searched on a worker.
        auto scanning = offThread([&manifest] {
            // The attribute value need only begin with "audio", so mimeType="audio/mp4" matches as
            // well as contentType="audio". If no such set is found, the second pattern takes the
            // first DASH_AUDIO mp4 name in the text.
            static const QRegularExpression adaptation = pattern(
                QStringLiteral("<AdaptationSet[^>]*(?:contentType|mimeType)=\"audio[^>]*>.*?<BaseURL>([^<]+)</BaseURL>"), true);
            static const QRegularExpression named = pattern(QStringLiteral("(DASH_AUDIO[^\"<]*\\.mp4)"));
            std::optional<QString> found = firstGroup(adaptation, manifest);
            if (!found)
                found = firstGroup(named, manifest);
            return found;
        });
        const std::optional<QString> reference = co_await scanning;
        // A manifest may name the file relative to its folder: "DASH_AUDIO_128.mp4" is appended to
        // folder, while a reference that starts with "http" is returned unchanged.
        if (reference && !reference->isEmpty())
            co_return reference->startsWith(QLatin1String("http")) ? *reference : folder + *reference;
    } catch (const std::exception &) {
        // No manifest to read: no sound file.
    }
    co_return std::nullopt;
}

// The parameters are taken by value, so the coroutine owns the video object and the texts across
// its suspensions.
QCoro::Task<ExtractionResult> buildRedditResult(Service *service, Json video, QString title, QVariant thumbnail)
{
    const ValueMap headers = redditVideoHeaders();
    const std::optional<QString> fallback = text(member(video, "fallback_url"));
    const std::optional<QString> dash = text(member(video, "dash_url"));
    static const QRegularExpression playlistName = pattern(QStringLiteral("DASHPlaylist\\.mpd.*"));
    // The playlist name and everything after it are cut off: "…/abc/DASHPlaylist.mpd?a=1" leaves
    // "…/abc/", with the slash that the names appended below need.
    std::optional<QString> folder;
    if (dash)
        folder = QString(*dash).remove(playlistName);
    const std::optional<QString> hls = text(member(video, "hls_url"));

    MediaFormats formats;
    if (fallback) {
        // A video without a height is listed as 720p.
        const qint64 height = member(video, "height") ? rounded(member(video, "height"), 720) : 720;
        MediaFormat entry = format(QStringLiteral("%1p").arg(height), height, *fallback);
        entry.insert(QStringLiteral("headers"), headers);
        formats.append(entry);
    }
    if (folder) {
        // These addresses are built from a naming scheme and not requested here, so an entry is no
        // proof that the file exists. Height 480 gives folder plus "DASH_480.mp4".
        for (const int height : {1080, 720, 480, 360, 240}) {
            MediaFormat entry = format(QStringLiteral("%1p").arg(height), height, *folder + QStringLiteral("DASH_%1.mp4").arg(height));
            entry.insert(QStringLiteral("headers"), headers);
            formats.append(entry);
        }
    }
    sortByQuality(formats);
    // The sound file is looked for beside the fallback file first. The DASH folder steps in when
    // there is no fallback address or no directory can be cut from it.
    std::optional<QString> audioFolder = Service::redditBaseDir(fallback);
    if (!audioFolder)
        audioFolder = folder;
    std::optional<QString> audio;
    if (audioFolder) {
        auto searching = redditAudioUrl(service, *audioFolder, dash, headers);
        audio = co_await searching;
    }
    const bool withAudio = audio && !audio->isEmpty();
    // The sound lives in its own file, so every rendition is marked as silent and in need of
    // muxing. If no sound file was found, the entries stay unmarked and are offered as complete
    // files.
    if (withAudio) {
        for (MediaFormat &entry : formats) {
            entry.insert(QStringLiteral("streamType"), QStringLiteral("videoOnly"));
            entry.insert(QStringLiteral("needsMux"), true);
        }
    }
    ExtractionResult found = result(fallback ? *fallback : hls.value_or(QString()), title, title + QStringLiteral(".mp4"),
                                    QStringLiteral("reddit"));
    found.insert(QStringLiteral("thumbnail"), thumbnail);
    // Only a boolean counts; a missing or differently typed flag is reported as true. This is the
    // site's own statement and is independent of withAudio, which says whether a sound file was
    // actually found.
    const Json *hasAudio = member(video, "has_audio");
    found.insert(QStringLiteral("hasAudio"), hasAudio && hasAudio->is_boolean() ? hasAudio->get<bool>() : true);
    if (formats.isEmpty()) {
        found.insertNull(QStringLiteral("formats"));
        found.insertNull(QStringLiteral("allFormats"));
    } else {
        found.insert(QStringLiteral("formats"), formats);
        found.insert(QStringLiteral("allFormats"), formats);
    }
    // A missing HLS or DASH address is written as an explicit null, so both keys exist in every
    // result built here.
    if (hls)
        found.insert(QStringLiteral("hlsUrl"), *hls);
    else
        found.insertNull(QStringLiteral("hlsUrl"));
    if (dash)
        found.insert(QStringLiteral("dashUrl"), *dash);
    else
        found.insertNull(QStringLiteral("dashUrl"));
    if (withAudio) {
        found.insert(QStringLiteral("needsMux"), true);
        found.insert(QStringLiteral("requiresHeaders"), true);
        found.insert(QStringLiteral("headers"), headers);
        found.insert(QStringLiteral("audioUrl"), *audio);
    }
    co_return found;
}

// Also serves as the null check for its callers: when it is true, media.reddit_video is an object,
// so redditSteps may dereference that path without testing it again.
bool isHostedVideo(const Json *post)
{
    const Json *flag = member(post, "is_video");
    return flag && flag->is_boolean() && flag->get<bool>() && isObject(path(post, {"media", "reddit_video"}));
}

// A thumbnail that is not text becomes an invalid QVariant, which is still inserted under the
// thumbnail key.
QVariant thumbnailValue(const Json *post)
{
    const Json *value = member(post, "thumbnail");
    if (const std::optional<QString> shown = text(value))
        return *shown;
    return QVariant();
}

// Tries hosted video, cross-post, linked file and gallery in that order and returns at the first
// that fits. A reply that is no array gives an empty result, while an array without a post object
// is thrown as an error.
QCoro::Task<Extraction> redditSteps(Service *service, QString url)
{
    static const QRegularExpression share = pattern(QStringLiteral("%1/(?:r|u|user)/[^/]+/s/").arg(escapedHost(kRedditDomain)));
    // Short links and share links do not contain the post's path, so they must be resolved before
    // ".json" can be appended.
    if (url.contains(QLatin1String(kRedditShortHost)) || share.match(url).hasMatch()) {
        auto resolving = service->resolveRedirect(url);
        url = co_await resolving;
    }
    static const QRegularExpression trailing = pattern(QStringLiteral("/+$"));
    // The query and the trailing slashes go first so that the suffix lands on the path:
    // "/comments/abc/title/?x=1" becomes "/comments/abc/title.json". An address that already ends
    // in ".json" is left alone.
    QString jsonUrl = url.section(QLatin1Char('?'), 0, 0).remove(trailing);
    if (!jsonUrl.endsWith(QLatin1String(".json")))
        jsonUrl += QStringLiteral(".json");
    auto fetching = fetchJson(service, get(jsonUrl, {{"User-Agent", "Corvane/1.0"}}));
    const Json reply = co_await fetching;
    if (!reply.is_array())
        co_return std::nullopt;
    // The emptiness test must come first, because front() on an empty array is undefined
    // behaviour. The post is the data object of the first child in the first listing.
    const Json *children = reply.empty() ? nullptr : path(&reply.front(), {"data", "children"});
    const Json *post = isList(children) && !children->empty() ? member(children->front(), "data") : nullptr;
    if (!post || !post->is_object())
        throw ExtractionError(QStringLiteral("The post is no object"));
    const QString title = Service::clean(textOr(member(post, "title"), latin(Text::kRedditTitle)));
    const QVariant thumbnail = thumbnailValue(post);

    if (isHostedVideo(post)) {
        auto building = buildRedditResult(service, *path(post, {"media", "reddit_video"}), title, thumbnail);
        co_return co_await building;
    }
    const Json *crossposts = member(post, "crosspost_parent_list");
    // Just the first parent is examined. The video comes from the parent, but title and thumbnail
    // stay those of the cross-post itself.
    if (isList(crossposts) && !crossposts->empty() && isHostedVideo(&crossposts->front())) {
        auto building = buildRedditResult(service, *path(&crossposts->front(), {"media", "reddit_video"}), title, thumbnail);
        co_return co_await building;
    }
    if (const std::optional<QString> linked = text(member(post, "url_overridden_by_dest")); linked && Service::isMediaUrl(*linked)) {
        ExtractionResult found = result(*linked, title, title + QStringLiteral(".mp4"), QStringLiteral("reddit"));
        found.insert(QStringLiteral("thumbnail"), thumbnail);
        co_return found;
    }
    if (const Json *metadata = objectOrNull(member(post, "media_metadata"))) {
        QList<ValueMap> items;
        for (auto it = metadata->begin(); it != metadata->end(); ++it) {
            if (!it->is_object())
                continue;
            const Json *source = objectOrNull(member(*it, "s"));
            std::optional<QString> chosen = text(member(source, "mp4"));
            // The type has to be settled before the fallbacks below fill chosen; afterwards a gif
            // could no longer be told from an mp4. An item with neither counts as an image, also
            // when its address comes from the previews.
            const QString type = chosen ? QStringLiteral("video") : text(member(source, "gif")) ? QStringLiteral("gif")
                                                                                                : QStringLiteral("image");
            if (!chosen)
                chosen = text(member(source, "gif"));
            if (!chosen)
                chosen = text(member(source, "u"));
            if (!chosen) {
                // Without a source address the last preview stands in; an item that lacks this too
                // is left out of the gallery.
                const Json *previews = member(*it, "p");
                if (isList(previews) && !previews->empty())
                    chosen = text(member(previews->back(), "u"));
            }
            if (!chosen)
                continue;
            // The addresses arrive HTML-escaped, so "a=1&amp;b=2" is turned back into "a=1&b=2"
            // before it is used in a request.
            items.append(ValueMap{{kUrl, QString(*chosen).replace(QLatin1String("&amp;"), QLatin1String("&"))},
                                  {QStringLiteral("type"), type}});
        }
        // The first item doubles as the main address, which is why an empty list must not get
        // inside. With no items the post ends as nothing found.
        if (!items.isEmpty()) {
            ExtractionResult found = result(items.first().text(kUrl), title, title + QStringLiteral(".mp4"), QStringLiteral("reddit"));
            found.insert(QStringLiteral("thumbnail"), thumbnail);
            found.insert(QStringLiteral("mediaItems"), items);
            found.insert(QStringLiteral("isGallery"), true);
            co_return found;
        }
    }
    co_return std::nullopt;
}

} // namespace

std::optional<QString> MultiPlatformDownloadService::redditBaseDir(const std::optional<QString> &url)
{
    if (!url || url->isEmpty())
        return std::nullopt;
    const QString path = url->section(QLatin1Char('?'), 0, 0);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash <= 8)
        return std::nullopt;
    return path.left(slash + 1);
}

QCoro::Task<Service::Extraction> MultiPlatformDownloadService::dailymotion(QString url)
{
    return guarded(latin(Text::kDailymotionPrefix), dailymotionSteps(this, std::move(url)));
}

QCoro::Task<Service::Extraction> MultiPlatformDownloadService::vimeo(QString url)
{
    return guarded(latin(Text::kVimeoPrefix), vimeoSteps(this, std::move(url)));
}

// The by-value address moves into the coroutine, which may later overwrite it with the resolved
// one without touching the caller's string.
QCoro::Task<Service::Extraction> MultiPlatformDownloadService::reddit(QString url)
{
    return guarded(latin(Text::kRedditPrefix), redditSteps(this, std::move(url)));
}

} // namespace corvane::extractors
