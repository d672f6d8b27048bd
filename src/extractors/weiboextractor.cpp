// The redirect resolver that short and share links go through, and Weibo: its short links, the
// post's JSON from the mobile API, and the stream keys of the post page as the fallback.

#include "extractors/sitehosts.h"
#include "extractors/sitesupport.h"

namespace corvane::extractors {

using namespace site;
using namespace SiteHosts;

namespace {


// The first run of three or four digits, 0 without one.
qint64 digitsIn(const QString &text)
{
    // "mp4_720p" gives 720, as the lone 4 is too short to match. Of five digits the first four are
    // taken, so "12345" gives 1234.
    static const QRegularExpression run = pattern(QStringLiteral("(\\d{3,4})"));
    return firstGroup(run, text).value_or(QStringLiteral("0")).toLongLong();
}

// A missing address adds nothing. The label is used when the height is unknown (0); otherwise the
// name is built from the number, such as "720p".
void addWeibo(MediaFormats &formats, const std::optional<QString> &url, qint64 number, const QString &label)
{
    if (!url)
        return;
    addUnique(formats, format(number > 0 ? QStringLiteral("%1p").arg(number) : label, number, *url), true);
}

// Collects formats from three places in the answer. std::nullopt means none had an address, and
// weiboSteps then turns to the post page.
std::optional<ExtractionResult> fromMobileAnswer(const Json &answer)
{
    const Json *data = objectOrNull(member(answer, "data"));
    const Json *info = objectOrNull(member(data, "page_info"));
    // The same block is accepted under either spelling of its key.
    if (!info)
        info = objectOrNull(member(data, "pageInfo"));
    const Json *media = objectOrNull(member(info, "media_info"));
    const QString original = QStringLiteral("Original");

    MediaFormats formats;
    for (const Json *entry : objects(member(media, "playback_list"))) {
        const Json *play = objectOrNull(member(entry, "play_info"));
        if (!play)
            continue;
        // The stated height wins. Without one, the digits of the label count, and a label such as
        // "HD" gives 0 and so the name "Original".
        const qint64 number = member(play, "height") ? rounded(member(play, "height"))
                                                     : digitsIn(textOr(member(play, "quality_label"), QString()));
        addWeibo(formats, text(member(play, "url")), number, original);
    }
    if (const Json *urls = objectOrNull(member(info, "urls"))) {
        // Here the key itself carries the quality, so the height is read from its digits.
        for (auto it = urls->begin(); it != urls->end(); ++it)
            addWeibo(formats, text(&it.value()), digitsIn(QString::fromStdString(it.key())), original);
    }
    // These two fields come without a height, so 720 and 360 are assigned.
    addWeibo(formats, text(member(media, "stream_url_hd")), 720, original);
    addWeibo(formats, text(member(media, "stream_url")), 360, original);
    if (formats.isEmpty())
        return std::nullopt;
    // Has to come before formats.first() is read below, as that entry becomes the result's main
    // address.
    sortByQuality(formats);

    std::optional<QString> title = text(member(data, "status_title"));
    if (!title)
        title = text(member(info, "title"));
    if (!title)
        title = text(member(data, "text"));
    // The cleaned title also serves as the file name, with ".mp4" added.
    const QString cleaned = Service::clean(title.value_or(QString::fromLatin1(Text::kWeiboTitle)));
    ExtractionResult found = result(formats.first().text(kUrl), cleaned, cleaned + QStringLiteral(".mp4"), QStringLiteral("weibo"));
    std::optional<QString> thumbnail = text(member(info, "page_pic"));
    if (!thumbnail)
        thumbnail = text(member(media, "cover"));
    setThumbnail(found, thumbnail);
    setFormats(found, formats);
    return found;
}

// base: the address the page was asked at, which its relative media addresses resolve against.
std::optional<ExtractionResult> fromPostPage(const QString &page, const QUrl &base)
{
    struct Key {
        const char *name;
        int number;
    };
    MediaFormats formats;
    // Nothing is sorted afterwards, so this order, from 720 down to 360, decides which address
    // comes first and becomes the main one.
    for (const Key &key : {Key{"mp4_720_mp4", 720}, Key{"stream_url_hd", 720}, Key{"mp4_hd_mp4", 480}, Key{"mp4_ld_mp4", 360},
                           Key{"stream_url", 360}}) {
        // Matches the quoted key followed directly by a colon and a quoted value, and takes the
        // text up to the next quote.
        const QRegularExpression form = pattern(QStringLiteral("\"%1\":\"([^\"]+)\"").arg(QLatin1String(key.name)));
        if (const std::optional<QString> url = usableMediaUrl(unslashed(firstGroup(form, page)), base))
            addUnique(formats, format(QStringLiteral("%1p").arg(key.number), key.number, *url), false);
    }
    if (formats.isEmpty())
        return std::nullopt;
    static const QRegularExpression ogTitle = pattern(QStringLiteral("\"og:title\"\\s+content=\"([^\"]+)\""));
    const QString title = Service::clean(firstGroup(ogTitle, page).value_or(QString::fromLatin1(Text::kWeiboTitle)));
    ExtractionResult found = result(formats.first().text(kUrl), title, title + QStringLiteral(".mp4"), QStringLiteral("weibo"));
    setFormats(found, formats);
    return found;
}

// Tries the mobile API when a post id can be found, and the post page otherwise or when the API
// yields nothing.
QCoro::Task<Extraction> weiboSteps(Service *service, QString url)
{
    // The host is escaped so that its dots match only dots.
    static const QRegularExpression shortLink =
        pattern(QStringLiteral("^https?://%1/").arg(QRegularExpression::escape(QLatin1String(kWeiboShortHost))), false, true);
    if (shortLink.match(url).hasMatch()) {
        auto resolving = service->resolveRedirect(url);
        // The resolved address replaces the short one for everything below: the id search, the
        // page request and the base for relative addresses.
        url = co_await resolving;
    }
    // Ten or more digits after a slash count as a post number, so "/1234567890" matches and
    // "/12345" does not. The mblogid form is the second choice.
    static const QRegularExpression postNumber = pattern(QStringLiteral("/(\\d{10,})"));
    static const QRegularExpression postName = pattern(QStringLiteral("mblogid=([A-Za-z0-9]+)"));
    std::optional<QString> id = firstGroup(postNumber, url);
    if (!id)
        id = firstGroup(postName, url);

    if (id) {
        QString failure;
        // An error in here is logged and not passed on, so the page is still tried. An answer that
        // is an object but holds no formats also goes on to the page, with no log line.
        try {
            const QString mobile = homePage(kWeiboMobileHost);
            auto fetching = fetchJson(service, get(mobile + QStringLiteral("statuses/show?id=") + *id,
                                                   {{"User-Agent", kAndroidUserAgent},
                                                    {"Accept", "application/json"},
                                                    {"Referer", mobile.toUtf8()}}));
            const Json answer = co_await fetching;
            if (!answer.is_object())
                throw ExtractionError(QStringLiteral("The post answer is no object"));
            if (std::optional<ExtractionResult> found = fromMobileAnswer(answer))
                co_return found;
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        if (!failure.isEmpty())
            logFailure(QString::fromLatin1(Text::kWeiboMobilePrefix), failure);
    }

    // Outside the try block: an error from here on leaves the coroutine and reaches guarded() in
    // weibo().
    auto fetching = fetchText(service, get(url, {{"Referer", homePage(kWeiboHost).toUtf8()}, {"Cookie", "XSRF-TOKEN=; WBStorage="}}));
    const QString page = co_await fetching;
    // The lambda refers to page and url in this coroutine's frame. That holds because the frame
    // stays alive until the task has been awaited below.
    auto reading = offThread([&page, &url] { return fromPostPage(page, QUrl(url)); });
    co_return co_await reading;
}

} // namespace

// Gives back the address the response finally came from, or the given one when both requests
// throw, so callers need not handle a network error.
QCoro::Task<QString> MultiPlatformDownloadService::resolveRedirect(QString url)
{
    SiteRequest head = get(url);
    head.method = "HEAD";
    try {
        auto asking = fetch(this, head);
        const platform::HttpResponse response = co_await asking;
        // Returned percent-encoded, so the text can be searched and requested again as it is.
        co_return response.url.toString(QUrl::FullyEncoded);
    } catch (const std::exception &) {
        // Some hosts refuse HEAD: ask again with GET.
    }
    try {
        auto asking = fetch(this, get(url));
        const platform::HttpResponse response = co_await asking;
        co_return response.url.toString(QUrl::FullyEncoded);
    } catch (const std::exception &) {
        // Neither answered: the link stays as given.
    }
    co_return url;
}

// Not a coroutine itself: it hands on the task from guarded(). The url is moved into the frame of
// weiboSteps, which may change it while resolving.
QCoro::Task<Service::Extraction> MultiPlatformDownloadService::weibo(QString url)
{
    return guarded(QString::fromLatin1(Text::kWeiboPrefix), weiboSteps(this, std::move(url)));
}

} // namespace corvane::extractors
