/*
 * Loads playlist pages and search result pages and turns their JSON into Playlist, Video and
 * search result objects. A page comes either from HTML parsed off the calling thread or from a
 * JSON answer, and its getters follow slash-separated paths into that data. For playlists, the
 * client gets the first page, yields its videos and follows continuation tokens until nothing new
 * arrives. For searches, the results of one page are parsed once, cached in the page and reduced
 * to the videos that name a channel.
 */
#include "videosite/playlists.h"

#include "platform/labeltext.h"
#include "videosite/errors.h"
#include "videosite/offthread.h"
#include "videosite/youtubehttpclient.h"

#include <QSet>

namespace corvane::videosite {

namespace {
// Follows a path such as "stats/0/runs", in which a number picks a list element. A value that is
// not a string is treated like a missing one instead of raising an error.
std::optional<QString> textAt(const Json &object, const QString &path)
{
    const Json *value = GetOrNullMap::getJson(object, path);
    return value && value->is_string() ? std::optional<QString>(fromStd(value->get<std::string>())) : std::nullopt;
}

std::optional<qint64> integerInDigits(const std::optional<QString> &text) { return StringUtility2::parseInt(text); }
} // namespace

// ---- Playlists ----

QString Playlist::url() const { return site::webUrl(QStringLiteral("/playlist"), QStringLiteral("list=") + id.value()).toString(); }

// All values go in with one arg() call, which replaces the markers in a single pass. With chained
// calls, a title containing "%3" would be taken for a marker itself.
QString Playlist::toString() const
{
    return QStringLiteral("Playlist(id: %1, title: %2, author: %3, description: %4, thumbnails: %5, engagement: %6, videoCount: %7)")
        .arg(id.value(), title, author, description, thumbnails.toString(), engagement.toString(),
             videoCount ? QString::number(*videoCount) : QStringLiteral("null"));
}

std::optional<QString> PlaylistVideoItem::id() const { return textAt(m_renderer, QStringLiteral("videoId")); }
QString PlaylistVideoItem::title() const { return platform::LabelText::clean(runsText(m_renderer, QStringLiteral("title")).value_or(QString())); }

// Entries name their author in one of two places; ownerText wins, the byline is the fallback, and
// an entry with neither gives an empty text.
QString PlaylistVideoItem::author() const
{
    if (auto owner = runsText(m_renderer, QStringLiteral("ownerText")))
        return platform::LabelText::clean(*owner);
    return platform::LabelText::clean(runsText(m_renderer, QStringLiteral("shortBylineText")).value_or(QString()));
}

// The first path that leads to a text wins. The last one serves a byline that opens a dialog
// instead of a channel page; it takes the first channel listed there. An empty result makes
// getVideos() leave the entry out.
QString PlaylistVideoItem::channelId() const
{
    for (const char *path : {"ownerText/runs/0/navigationEndpoint/browseEndpoint/browseId",
                             "shortBylineText/runs/0/navigationEndpoint/browseEndpoint/browseId",
                             "shortBylineText/runs/0/navigationEndpoint/showDialogCommand/panelLoadingStrategy/inlineContent/dialogViewModel/customContent/listViewModel/listItems/0/listItemViewModel/rendererContext/commandContext/onTap/innertubeCommand/browseEndpoint/browseId"}) {
        if (auto id = textAt(m_renderer, QString::fromLatin1(path)))
            return *id;
    }
    return {};
}

// Tells an absent videoInfo, which is allowed, from one that is there but has no readable runs,
// which throws. viewCount() and uploadText() both pass that error on.
std::optional<QString> PlaylistVideoItem::videoInfo() const
{
    const Json *info = GetOrNullMap::getJson(m_renderer, QStringLiteral("videoInfo"));
    if (!info)
        return std::nullopt;
    const auto text = runsText(m_renderer, QStringLiteral("videoInfo"));
    if (!text)
        throw StateError(QStringLiteral("A playlist item's videoInfo without runs"));
    return text;
}

std::optional<Duration> PlaylistVideoItem::duration() const
{
    const auto text = textAt(m_renderer, QStringLiteral("lengthText/simpleText"));
    return text ? StringUtility::toDuration(*text) : std::nullopt;
}

// Uses the view count's own field first and only then the part of videoInfo before the bullet:
// from "5 views • 2 days ago" that part is "5 views ". With neither readable the count is 0, so 0
// can also mean unknown.
qint64 PlaylistVideoItem::viewCount() const
{
    if (auto views = integerInDigits(textAt(m_renderer, QStringLiteral("viewCountText/simpleText"))))
        return *views;
    if (const auto info = videoInfo()) {
        if (auto views = integerInDigits(info->split(QStringLiteral("•")).first()))
            return *views;
    }
    return 0;
}

std::optional<QString> PlaylistVideoItem::uploadText() const
{
    const auto info = videoInfo();
    if (!info)
        return std::nullopt;
    const QStringList parts = info->split(QStringLiteral("•"));
    // The second part is returned untrimmed: "5 views • 2 days ago" gives " 2 days ago". A text
    // without a bullet has one part and therefore no upload text.
    return parts.size() > 1 ? std::optional<QString>(parts[1]) : std::nullopt;
}

// A page holds either an HTML document or ready JSON, never both: this factory gives it the
// document, id() the JSON. The getters do not see the difference, as they all read through
// initialDataJson().
std::shared_ptr<const PlaylistPage> PlaylistPage::parse(platform::HtmlDocument document, const QString &playlistId)
{
    return std::shared_ptr<const PlaylistPage>(new PlaylistPage(std::move(document), std::nullopt, playlistId, std::nullopt));
}

// Wraps a JSON answer as a page. The visitor id is kept with it because nextPage() sends it again.
std::shared_ptr<const PlaylistPage> PlaylistPage::id(const QString &playlistId, Json initialData, std::optional<QString> visitorId)
{
    return std::shared_ptr<const PlaylistPage>(new PlaylistPage(std::nullopt, std::move(initialData), playlistId, std::move(visitorId)));
}

namespace {
// Finds the entries in both shapes the data can have: a continuation answer lists them under its
// first action, a first page under its first tab. A null result means neither path exists.
const Json *playlistVideosContent(const Json &data)
{
    if (const Json *items = GetOrNullMap::getJson(data, QStringLiteral("onResponseReceivedActions/0/appendContinuationItemsAction/continuationItems")))
        return items;
    return GetOrNullMap::getJson(data, QStringLiteral("contents/twoColumnBrowseResultsRenderer/tabs/0/tabRenderer/content/sectionListRenderer/contents/0/itemSectionRenderer/contents/0/playlistVideoListRenderer/contents"));
}

// The same two-way search for the layout of search results, here with the first page tried before
// the continuation.
const Json *videosContent(const Json &data)
{
    if (const Json *items = GetOrNullMap::getJson(data, QStringLiteral("contents/twoColumnSearchResultsRenderer/primaryContents/sectionListRenderer/contents")))
        return items;
    return GetOrNullMap::getJson(data, QStringLiteral("onResponseReceivedCommands/0/appendContinuationItemsAction/continuationItems"));
}

// The visitor header is sent even without a visitor id, then with an empty value.
platform::HttpHeaders browseHeaders(const std::optional<QString> &visitor)
{
    return {{"x-youtube-client-name", "1"}, {"x-goog-visitor-id", visitor.value_or(QString()).toUtf8()}};
}
} // namespace

QList<PlaylistVideoItem> PlaylistPage::videos() const
{
    QList<PlaylistVideoItem> items;
    const Json *content = playlistVideosContent(initialDataJson());
    // A page without a video list counts as an empty playlist, not as an error.
    if (!content || !content->is_array())
        return items;
    for (const Json &element : *content) {
        // The order matters: contains() needs to have passed before [] is used, since reading an
        // absent key from constant JSON is not allowed. Elements without the renderer, such as the
        // one carrying the continuation token, are passed over.
        if (element.is_object() && element.contains("playlistVideoRenderer") && !element["playlistVideoRenderer"].is_null())
            items.append(PlaylistVideoItem(element["playlistVideoRenderer"]));
    }
    return items;
}

std::optional<QString> PlaylistPage::title() const
{
    if (const auto title = textAt(initialDataJson(), QStringLiteral("metadata/playlistMetadataRenderer/title")))
        return platform::LabelText::clean(*title);
    return std::nullopt;
}
std::optional<QString> PlaylistPage::description() const { return textAt(initialDataJson(), QStringLiteral("metadata/playlistMetadataRenderer/description")); }

// Depends on position: the owner is expected in the second sidebar item, while the counts in the
// two methods below come from the first one.
std::optional<QString> PlaylistPage::author() const
{
    const auto owner = runsText(initialDataJson(), QStringLiteral("sidebar/playlistSidebarRenderer/items/1/playlistSidebarSecondaryInfoRenderer/videoOwner/videoOwnerRenderer/title"));
    return owner ? std::optional<QString>(platform::LabelText::clean(*owner)) : std::nullopt;
}

// Statistic 0 is read as the number of videos and statistic 1, in viewCount(), as the views. The
// two also differ in form, runs here and simpleText there.
std::optional<qint64> PlaylistPage::videoCount() const
{
    return integerInDigits(textAt(initialDataJson(), QStringLiteral("sidebar/playlistSidebarRenderer/items/0/playlistSidebarPrimaryInfoRenderer/stats/0/runs/0/text")));
}

std::optional<qint64> PlaylistPage::viewCount() const
{
    return integerInDigits(textAt(initialDataJson(), QStringLiteral("sidebar/playlistSidebarRenderer/items/0/playlistSidebarPrimaryInfoRenderer/stats/1/simpleText")));
}

// Works on bare JSON so that nextPage() can inspect an answer before making a page of it. The
// first element with a continuationItemRenderer decides: if no token can be found in it, the
// result is empty and later elements are not tried.
std::optional<QString> PlaylistPage::continuationTokenOf(const Json &data)
{
    const Json *content = videosContent(data);
    // The playlist layout is tried only when the search layout is absent altogether.
    if (!content)
        content = playlistVideosContent(data);
    if (!content || !content->is_array())
        return std::nullopt;
    for (const Json &element : *content) {
        if (!element.is_object() || !element.contains("continuationItemRenderer") || element["continuationItemRenderer"].is_null())
            continue;
        const Json *endpoint = GetOrNullMap::getJson(element, QStringLiteral("continuationItemRenderer/continuationEndpoint"));
        if (!endpoint)
            return std::nullopt;
        if (auto token = textAt(*endpoint, QStringLiteral("continuationCommand/token")))
            return token;
        // Some endpoints wrap several commands in one. The first that has a continuationCommand
        // supplies the token, and the others are ignored.
        const Json *commands = GetOrNullMap::getJson(*endpoint, QStringLiteral("commandExecutorCommand/commands"));
        if (commands && commands->is_array()) {
            for (const Json &command : *commands) {
                if (command.is_object() && command.contains("continuationCommand") && !command["continuationCommand"].is_null())
                    return textAt(command, QStringLiteral("continuationCommand/token"));
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> PlaylistPage::continuationToken() const { return continuationTokenOf(initialDataJson()); }

std::optional<QString> PlaylistPage::visitorData() const
{
    return textAt(initialDataJson(), QStringLiteral("responseContext/webResponseContextExtensionData/ytConfigData/visitorData"));
}

// Searches two nested lists: first the service named GFEEDBACK, then its parameter whose key is
// browse_id. With params holding key "browse_id" and value "X1" the result is "X1". Once the
// service is found, the search ends there, with or without a match.
std::optional<QString> PlaylistPage::browseId() const
{
    const Json *services = GetOrNullMap::getJson(initialDataJson(), QStringLiteral("responseContext/serviceTrackingParams"));
    if (!services || !services->is_array())
        return std::nullopt;
    for (const Json &service : *services) {
        // Comparing an empty optional with a text yields unequal, so an entry that names no
        // service is skipped like one with another name.
        if (textAt(service, QStringLiteral("service")) != QStringLiteral("GFEEDBACK"))
            continue;
        const Json *params = GetOrNullMap::getJson(service, QStringLiteral("params"));
        if (!params || !params->is_array())
            return std::nullopt;
        for (const Json &param : *params) {
            if (textAt(param, QStringLiteral("key")) == QStringLiteral("browse_id"))
                return textAt(param, QStringLiteral("value"));
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// Only an alert of type ERROR in first place marks a playlist as missing; a page without alerts,
// or with another kind of alert first, exists.
bool PlaylistPage::exists() const
{
    return textAt(initialDataJson(), QStringLiteral("alerts/0/alertRenderer/type")) != QStringLiteral("ERROR");
}

// Loads the first page in up to two steps. The HTML page is enough when it reports no error;
// otherwise its browse id is posted to the site and the JSON answer becomes the page. Both steps
// form one attempt, so a repeated attempt starts again with the HTML.
QCoro::Task<std::shared_ptr<const PlaylistPage>> PlaylistPage::get(YoutubeHttpClient *client, const QString &playlistId)
{
    using PagePtr = std::shared_ptr<const PlaylistPage>;
    // The closure must stay in this named local while its task runs. A coroutine lambda reads its
    // captures from the closure object and does not copy them into its own frame, so a temporary
    // closure would leave client and playlistId dangling after the first suspension.
    const std::function<QCoro::Task<PagePtr>()> attempt = [client, playlistId]() -> QCoro::Task<PagePtr> {
        const QString html = co_await client->getString(
            site::webUrl(QStringLiteral("/playlist"), QStringLiteral("list=%1&hl=en&persist_hl=1").arg(playlistId)));
        // The HTML is parsed off this thread; the getters can be used from here on.
        PagePtr page = parse(co_await parseHtmlOffThread(client, html), playlistId);
        if (page->exists())
            co_return page;
        const auto browse = page->browseId();
        // Without a browse id there is nothing left to ask for, so the attempt fails.
        if (!browse)
            throw StateError(QStringLiteral("The playlist page neither exists nor names a browse id"));
        Json data = Json::object();
        data["browseId"] = toStd(*browse);
        // The visitor id comes from the page just read; it goes into this request and is stored in
        // the new page for the ones that follow.
        const auto visitor = page->visitorData();
        Json answer = co_await client->sendPost(data, browseHeaders(visitor));
        co_return id(playlistId, std::move(answer), visitor);
    };
    QCoro::Task<PagePtr> retried = retry<PagePtr>(client, attempt);
    auto awaited = co_await retried;
    co_return awaited;
}

// Returns a null pointer when there is no further page, which is what ends the loop in
// getVideos(). The page must stay alive until the task is done, because its members are read again
// after the request.
QCoro::Task<std::shared_ptr<const PlaylistPage>> PlaylistPage::nextPage(YoutubeHttpClient *client) const
{
    const auto token = continuationToken();
    if (!token || token->isEmpty())
        co_return std::shared_ptr<const PlaylistPage>();
    Json answer = co_await client->sendContinuation(*token, browseHeaders(m_visitorId));
    const auto next = continuationTokenOf(answer);
    // An answer that offers the token just used would lead back to itself. It is treated as the
    // end, and its entries are not returned.
    if (next && *next == *token)
        co_return std::shared_ptr<const PlaylistPage>();
    // Handing the visitor id on keeps it the same for all pages that follow.
    co_return id(m_playlistId, std::move(answer), m_visitorId);
}

namespace {
Playlist playlistFromPage(const PlaylistId &id, const PlaylistPage &page)
{
    const QList<PlaylistVideoItem> videos = page.videos();
    // The playlist is pictured by its first video. An empty playlist, or a first entry without an
    // id, falls back to the playlist's own id.
    const QString thumbnailId = videos.isEmpty() ? id.value() : videos.first().id().value_or(id.value());
    return Playlist{id,
                    page.title().value_or(QString()),
                    page.author().value_or(QString()),
                    page.description().value_or(QString()),
                    ThumbnailSet(thumbnailId),
                    Engagement{page.viewCount().value_or(0), {}, {}},
                    page.videoCount()};
}

// The caller has already checked the id and the channel and passes them in, so that neither is
// looked up again. The thumbnails are derived from the video id, not read from the entry.
Video videoFromItem(const PlaylistVideoItem &item, const QString &videoIdText, const QString &channel)
{
    const VideoId videoId(videoIdText);
    QString description;
    if (const Json *snippet = GetOrNullMap::getList(item.renderer(), "descriptionSnippet"))
        description = RunsParser::parseRuns(*snippet);
    // Kept in a variable because it is used twice: once parsed as a date and once as the raw text
    // beside it.
    const auto upload = item.uploadText();
    return Video{.id = videoId, .title = item.title(), .author = item.author(), .channelId = ChannelId(channel), .uploadDate = StringUtility2::toDateTime(upload), .uploadDateRaw = upload, .publishDate = std::nullopt, .description = description, .duration = item.duration(), .thumbnails = ThumbnailSet(videoId.value()), .keywords = {}, .engagement = Engagement{item.viewCount(), {}, {}}, .isLive = false, .musicData = {}, .watchPage = nullptr};
}
} // namespace

// The argument is taken by value, since a coroutine's frame holds its own copy of such a parameter
// and can still read it after a suspension.
QCoro::Task<Playlist> PlaylistClient::get(QString idOrUrl)
{
    const PlaylistId id(idOrUrl);
    const auto page = co_await PlaylistPage::get(m_client, id.value());
    co_return playlistFromPage(id, *page);
}

// Yields videos one at a time, and requests the next page only after the consumer has taken
// everything from the current one. It ends when there is no next page or when a page brings no id
// that was not seen before.
QCoro::AsyncGenerator<Video> PlaylistClient::getVideos(QString idOrUrl)
{
    const PlaylistId id = PlaylistId::fromString(idOrUrl);
    QSet<QString> seen;
    // The number of distinct ids known before the current page.
    qsizetype count = 0;
    std::shared_ptr<const PlaylistPage> page = co_await PlaylistPage::get(m_client, id.value());
    while (page) {
        const QList<PlaylistVideoItem> items = page->videos();
        for (const PlaylistVideoItem &item : items) {
            const auto videoIdText = item.id();
            // An entry without an id stops the whole run with an error, whereas one without a
            // channel is merely left out further down.
            if (!videoIdText)
                throw StateError(QStringLiteral("A playlist entry without videoId"));
            if (seen.contains(*videoIdText))
                continue;
            // The id is recorded before the channel is checked. A page whose new entries all lack
            // a channel therefore still counts as progress, and the loop goes on to the next page.
            seen.insert(*videoIdText);
            const QString channel = item.channelId();
            if (channel.isEmpty())
                continue;
            Video video = videoFromItem(item, *videoIdText, channel);
            co_yield video;
        }
        // Guards against pages that repeat themselves. If page one brings 100 ids, the set has 100
        // against a count of 0 and the loop continues; if page two brings the same 100, the set
        // equals the count and the loop ends. An empty first page ends it at once, 0 against 0.
        if (seen.size() == count)
            break;
        count = seen.size();
        // The old page is replaced only after nextPage() has finished, so it stays alive while
        // that coroutine is still using it.
        page = co_await page->nextPage(m_client);
    }
}

// ---- Search ----

namespace {
// A missing list gives no thumbnails, but an entry without height or width throws. The url is
// compulsory only with needUrl; without it, an entry lacking a url is kept with the prefix alone
// as its address.
QList<Thumbnail> thumbnailsAt(const Json *list, bool needUrl, const QString &prefix = {})
{
    QList<Thumbnail> out;
    if (!list || !list->is_array())
        return out;
    for (const Json &entry : *list) {
        const auto height = GetOrNullMap::getInt(entry, "height");
        const auto width = GetOrNullMap::getInt(entry, "width");
        const auto url = GetOrNullMap::getString(entry, "url");
        if (!height || !width || (needUrl && !url))
            throw StateError(QStringLiteral("A thumbnail entry without url, height or width"));
        out.append(Thumbnail{QUrl(prefix + url.value_or(QString())), *height, *width});
    }
    return out;
}

// Unwraps a value that a result cannot do without. The what text names the missing field in the
// error message.
QString required(const std::optional<QString> &value, const char *what)
{
    if (!value)
        throw StateError(QStringLiteral("A search result without %1").arg(QLatin1String(what)));
    return *value;
}

// The id, title, owner and the owner's endpoint are compulsory and throw when absent. The
// remaining fields fall back to empty, 0 or false, so a sparse result still gets through.
SearchVideo parseVideo(const Json &r)
{
    SearchVideo video{VideoId(required(textAt(r, QStringLiteral("videoId")), "videoId")), {}, {}, {}, {}, 0, {}, {}, false, {}};
    video.title = platform::LabelText::clean(required(runsText(r, QStringLiteral("title")), "title"));
    video.author = platform::LabelText::clean(required(runsText(r, QStringLiteral("ownerText")), "ownerText"));
    video.description = runsText(r, QStringLiteral("detailedMetadataSnippets/0/snippetText")).value_or(QString());
    video.duration = textAt(r, QStringLiteral("lengthText/simpleText")).value_or(QString());
    // The count stands in simpleText for ordinary videos: "1,234 views" leaves "1234". When that
    // yields no digits, the first run is tried, the form in which the number and its wording are
    // separate pieces.
    QString views = StringUtility::stripNonDigits(textAt(r, QStringLiteral("viewCountText/simpleText")).value_or(QString()));
    if (views.isEmpty())
        views = StringUtility::stripNonDigits(textAt(r, QStringLiteral("viewCountText/runs/0/text")).value_or(QString()));
    video.viewCount = StringUtility2::parseInt(views).value_or(0);
    video.thumbnails = thumbnailsAt(GetOrNullMap::getJson(r, QStringLiteral("thumbnail/thumbnails")), true);
    video.uploadDate = textAt(r, QStringLiteral("publishedTimeText/simpleText"));
    // In the form with runs, the second one holds the wording: "1,234" followed by " watching"
    // marks a live video. Trimming is needed because of the blank in front.
    video.isLive = textAt(r, QStringLiteral("viewCountText/runs/1/text")).value_or(QString()).trimmed() == QLatin1String("watching");
    const Json *endpoint = GetOrNullMap::getJson(r, QStringLiteral("ownerText/runs/0/navigationEndpoint"));
    if (!endpoint)
        throw StateError(QStringLiteral("A search result without its owner's endpoint"));
    // The owner's link leads either straight to a channel or to a dialog, whose first listed
    // channel is then taken. If the link is of another kind, the id stays empty and a warning is
    // logged; videosOf() leaves such a result out.
    if (endpoint->contains("browseEndpoint")) {
        video.channelId = required(textAt(*endpoint, QStringLiteral("browseEndpoint/browseId")), "browseId");
    } else if (endpoint->contains("showDialogCommand")) {
        video.channelId = required(textAt(*endpoint, QStringLiteral("showDialogCommand/panelLoadingStrategy/inlineContent/dialogViewModel/customContent/listViewModel/listItems/0/listItemViewModel/rendererContext/commandContext/onTap/innertubeCommand/browseEndpoint/browseId")), "browseId");
    } else {
        qCWarning(lcVideoSiteSearch) << "Could not parse channelId from search result";
    }
    return video;
}

// Serves radioRenderer as well as playlistRenderer, so a change here affects both kinds.
SearchPlaylist parsePlaylist(const Json &r)
{
    SearchPlaylist playlist{PlaylistId(required(textAt(r, QStringLiteral("playlistId")), "playlistId")), {}, 0, {}};
    playlist.title = platform::LabelText::clean(required(textAt(r, QStringLiteral("title/simpleText")), "title"));
    playlist.videoCount = StringUtility2::parseInt(runsText(r, QStringLiteral("videoCountText"))).value_or(0);
    // No thumbnails at all is acceptable, but a list that is there and empty is an error. Only its
    // first element is read, which holds the pictures in their various sizes.
    if (const Json *thumbnails = GetOrNullMap::getJson(r, QStringLiteral("thumbnails"))) {
        if (thumbnails->is_array() && thumbnails->empty())
            throw StateError(QStringLiteral("A playlist result with an empty thumbnails list"));
        playlist.thumbnails = thumbnailsAt(GetOrNullMap::getJson(r, QStringLiteral("thumbnails/0/thumbnails")), true);
    }
    return playlist;
}

// Reads the same four fields from the lockup layout, where they lie on other paths. This form is
// stricter: the badge and the image sources must be there.
SearchPlaylist parseLockupPlaylist(const Json &r)
{
    SearchPlaylist playlist{PlaylistId(required(textAt(r, QStringLiteral("contentId")), "contentId")), {}, 0, {}};
    playlist.title = platform::LabelText::clean(required(textAt(r, QStringLiteral("metadata/lockupMetadataViewModel/title/content")), "title"));
    const QString badge = required(textAt(r, QStringLiteral("contentImage/collectionThumbnailViewModel/primaryThumbnail/thumbnailViewModel/overlays/0/thumbnailOverlayBadgeViewModel/thumbnailBadges/0/thumbnailBadgeViewModel/text")), "badge");
    // The badge must exist but need not hold a number; a text from which no number can be read
    // gives 0.
    playlist.videoCount = StringUtility2::parseInt(badge).value_or(0);
    const Json *sources = GetOrNullMap::getJson(r, QStringLiteral("contentImage/collectionThumbnailViewModel/primaryThumbnail/thumbnailViewModel/image/sources"));
    if (!sources)
        throw StateError(QStringLiteral("A playlist lockup without image sources"));
    playlist.thumbnails = thumbnailsAt(sources, true);
    return playlist;
}

SearchChannel parseChannel(const Json &r)
{
    // Starts the video count at -1, which stands for unknown and keeps it apart from a channel
    // with 0 videos.
    SearchChannel channel{ChannelId(required(textAt(r, QStringLiteral("channelId")), "channelId")), {}, {}, -1, {}};
    channel.name = platform::LabelText::clean(required(textAt(r, QStringLiteral("title/simpleText")), "title"));
    channel.description = runsText(r, QStringLiteral("descriptionSnippet")).value_or(QString());
    if (const Json *runs = GetOrNullMap::getJson(r, QStringLiteral("videoCountText/runs"))) {
        // Absent runs leave the count at -1, whereas runs that are present but empty, or not a
        // list, throw. This check also makes the read of element 0 below meaningful.
        if (!runs->is_array() || runs->empty())
            throw StateError(QStringLiteral("A channel result with empty video-count runs"));
        channel.videoCount = StringUtility2::parseInt(textAt(*runs, QStringLiteral("0/text")).value_or(QString())).value_or(-1);
    }
    // The prefix adds the scheme to addresses that arrive without one, and a missing url is
    // tolerated here, unlike for videos and playlists.
    channel.thumbnails = thumbnailsAt(GetOrNullMap::getJson(r, QStringLiteral("thumbnail/thumbnails")), false, QStringLiteral("https:"));
    return channel;
}

QString thumbnailsText(const QList<Thumbnail> &thumbnails)
{
    QStringList parts;
    for (const Thumbnail &thumbnail : thumbnails)
        parts << thumbnail.toString();
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
}
} // namespace

// Gives the three kinds of result one common style; absent upload dates are written as null.
QString searchResultLogLine(const SearchResult &result)
{
    if (const auto *v = std::get_if<SearchVideo>(&result))
        return QStringLiteral("SearchResult.video(id: %1, title: %2, author: %3, description: %4, duration: %5, viewCount: %6, thumbnails: %7, uploadDate: %8, isLive: %9, channelId: %10)")
            .arg(v->id.value(), v->title, v->author, v->description, v->duration, QString::number(v->viewCount), thumbnailsText(v->thumbnails),
                 v->uploadDate.value_or(QStringLiteral("null")), v->isLive ? QStringLiteral("true") : QStringLiteral("false"))
            .arg(v->channelId);
    if (const auto *p = std::get_if<SearchPlaylist>(&result))
        return QStringLiteral("SearchResult.playlist(id: %1, title: %2, videoCount: %3, thumbnails: %4)")
            .arg(p->id.value(), p->title, QString::number(p->videoCount), thumbnailsText(p->thumbnails));
    // After the two tests above only a channel is expected. std::get throws
    // std::bad_variant_access for anything else, so a new kind of result needs its own branch
    // before this line.
    const auto &c = std::get<SearchChannel>(result);
    return QStringLiteral("SearchResult.channel(id: %1, name: %2, description: %3, videoCount: %4, thumbnails: %5)")
        .arg(c.id.value(), c.name, c.description, QString::number(c.videoCount), thumbnailsText(c.thumbnails));
}

QUrl SearchPage::searchUrl(const QString &query, const SearchFilter &filter)
{
    // A plus sign in the query has already become %2B when the blanks are turned into plus signs,
    // so the two cannot be confused: "a+b c" becomes "a%2Bb+c".
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(query)).replace(QStringLiteral("%20"), QStringLiteral("+"));
    // The encoded query is full of percent signs. Passing both values in one arg() call keeps an
    // escape such as %26 from being read as a marker.
    return site::webUrl(QStringLiteral("/results"), QStringLiteral("search_query=%1&sp=%2").arg(encoded, filter.code));
}

QCoro::Task<std::shared_ptr<const SearchPage>> SearchPage::get(YoutubeHttpClient *client, const QString &query, const SearchFilter &filter)
{
    using PagePtr = std::shared_ptr<const SearchPage>;
    const QUrl url = searchUrl(query, filter);
    // The address is built once and captured by value, so every attempt requests the same page. As
    // with playlists, the closure has to live in a named local until the task has ended.
    const std::function<QCoro::Task<PagePtr>()> attempt = [client, url]() -> QCoro::Task<PagePtr> {
        const QString html = co_await client->getString(url);
        co_return std::make_shared<const SearchPage>(co_await parseHtmlOffThread(client, html));
    };
    QCoro::Task<PagePtr> retried = retry<PagePtr>(client, attempt);
    auto awaited = co_await retried;
    co_return awaited;
}

// Parses the results on the first call and returns the cached list afterwards. The reference stays
// valid as long as the page does.
const QList<SearchResult> &SearchPage::searchContent() const
{
    if (m_content)
        return *m_content;
    const Json &root = initialDataJson();
    const Json *items = nullptr;
    // Separates two cases: a path that leads nowhere gives null and thus an empty result list,
    // while a value that is there but is not a list throws.
    const auto listAt = [&](const QString &path) -> const Json * {
        const Json *value = GetOrNullMap::getJson(root, path);
        if (value && !value->is_array())
            throw InvalidTypeError(QStringLiteral("Invalid type: %1 should be of type List").arg(jsonKindName(*value)));
        return value;
    };
    // The top-level key alone picks the layout. If contents is present but its inner path is not,
    // the continuation layout is not tried and the page has no results.
    if (root.contains("contents") && !root["contents"].is_null())
        items = listAt(QStringLiteral("contents/twoColumnSearchResultsRenderer/primaryContents/sectionListRenderer/contents/0/itemSectionRenderer/contents"));
    else if (root.contains("onResponseReceivedCommands") && !root["onResponseReceivedCommands"].is_null())
        items = listAt(QStringLiteral("onResponseReceivedCommands/0/appendContinuationItemsAction/continuationItems/0/itemSectionRenderer/contents"));
    QList<SearchResult> results;
    if (items) {
        const auto present = [](const Json &item, const char *key) { return item.contains(key) && !item[key].is_null(); };
        // Items of a kind not listed below are dropped silently. One that is recognised but
        // incomplete throws out of its parser and ends the reading of the whole page.
        for (const Json &item : *items) {
            if (!item.is_object())
                continue;
            if (present(item, "videoRenderer"))
                results.append(parseVideo(item["videoRenderer"]));
            else if (present(item, "radioRenderer") || present(item, "playlistRenderer"))
                results.append(parsePlaylist(present(item, "radioRenderer") ? item["radioRenderer"] : item["playlistRenderer"]));
            else if (present(item, "channelRenderer"))
                results.append(parseChannel(item["channelRenderer"]));
            else if (present(item, "lockupViewModel") && textAt(item["lockupViewModel"], QStringLiteral("contentType")) == QStringLiteral("LOCKUP_CONTENT_TYPE_PLAYLIST"))
                results.append(parseLockupPlaylist(item["lockupViewModel"]));
        }
    }
    // Reached only when every item has been read, so a failure never leaves half a list in the
    // cache.
    m_content = results;
    return *m_content;
}

namespace {
// Reduces mixed results to videos in page order. Playlists and channels are dropped, as are videos
// whose channel id stayed empty in parseVideo().
VideoSearchList videosOf(const SearchPage &page)
{
    VideoSearchList videos;
    for (const SearchResult &result : page.searchContent()) {
        const auto *item = std::get_if<SearchVideo>(&result);
        if (!item || item->channelId.isEmpty())
            continue;
        // The search result keeps duration and upload date as text; they are converted only here,
        // with the raw date stored beside the parsed one. Thumbnails are derived from the id, not
        // taken from the result's own list.
        videos.append(Video{.id = item->id, .title = item->title, .author = item->author, .channelId = ChannelId(item->channelId), .uploadDate = StringUtility2::toDateTime(item->uploadDate), .uploadDateRaw = item->uploadDate, .publishDate = std::nullopt, .description = item->description, .duration = StringUtility::toDuration(item->duration), .thumbnails = ThumbnailSet(item->id.value()), .keywords = {}, .engagement = Engagement{item->viewCount, {}, {}}, .isLive = item->isLive, .musicData = {}, .watchPage = nullptr});
    }
    return videos;
}
} // namespace

// Returns the videos of the first results page only. The query and filter are taken by value
// because SearchPage::get() receives them by reference and they must last while it is awaited. The
// worker's closure holds its own shared pointer to the page, which keeps the page alive until the
// reading is over.
QCoro::Task<VideoSearchList> SearchClient::search(QString query, SearchFilter filter)
{
    QCoro::Task<std::shared_ptr<const SearchPage>> getting = SearchPage::get(m_client, query, filter);
    const std::shared_ptr<const SearchPage> page = co_await getting;
    // A results page holds megabytes of page data: its results are read on a worker too, and
    // dropped when the client stops meanwhile. The page is this call's alone.
    QCoro::Task<VideoSearchList> reading = readOffThread(m_client->readStop(), m_client->closeToken(), [page] { return videosOf(*page); });
    VideoSearchList videos = co_await reading;
    co_return videos;
}

} // namespace corvane::videosite
