// Douyin (the page's render data) and Bilibili (the view and play-URL APIs: DASH streams with a
// separate sound track, else single FLV files). Both results carry the headers their media hosts
// want.

#include "extractors/sitehosts.h"
#include "extractors/sitesupport.h"

#include <QUrlQuery>

namespace corvane::extractors {

using namespace site;
using namespace SiteHosts;

namespace {


// --- Douyin ----------------------------------------------------------------------------------------

struct DouyinScan {
    std::optional<QString> play;
    MediaFormats formats;
    QString title;
    std::optional<QString> cover;
};

DouyinScan scanDouyin(const QString &page)
{
    static const QRegularExpression render = pattern(QStringLiteral("id=[\\\"']RENDER_DATA[\\\"'][^>]*>([^<]+)"));
    static const QRegularExpression playAddr =
        pattern(QStringLiteral("\"play_addr\"\\s*:\\s*\\{[^}]*\"url_list\"\\s*:\\s*\\[\"([^\"]+)\""));
    static const QRegularExpression downloadAddr =
        pattern(QStringLiteral("\"download_addr\"\\s*:\\s*\\{[^}]*\"url_list\"\\s*:\\s*\\[\"([^\"]+)\""));
    static const QRegularExpression gear = pattern(QStringLiteral(
        "\"gear_?[nN]ame\"\\s*:\\s*\"[^\"]*?_(\\d{3,4})_[^\"]*\"[\\s\\S]{0,600}?\"url_list\"\\s*:\\s*\\[\"([^\"]+)\""));
    static const QRegularExpression desc = pattern(QStringLiteral("\"desc\"\\s*:\\s*\"([^\"]*)\""));
    static const QRegularExpression cover =
        pattern(QStringLiteral("\"cover\"\\s*:\\s*\\{[^}]*\"url_list\"\\s*:\\s*\\[\"([^\"]+)\""));
    static const QRegularExpression rawForms[] = {
        pattern(QStringLiteral("\"playAddr\"\\s*:\\s*\"([^\"]+)\"")),
        pattern(QStringLiteral("\"play_addr\"[^}]*\"url_list\"\\s*:\\s*\\[\"([^\"]+)\"")),
        pattern(QStringLiteral("\"downloadAddr\"\\s*:\\s*\"([^\"]+)\"")),
        pattern(QStringLiteral("\"video_url\"\\s*:\\s*\"(https?:\\\\?/\\\\?/[^\"]+?\\.(?:mp4|m3u8)[^\"]*)\"")),
        pattern(QStringLiteral("(https?:\\\\?/\\\\?/[^\"\\s]+?\\.(?:mp4|m3u8)[^\"\\s]*)")),
    };

    DouyinScan scan;
    scan.title = latin(Text::kDouyinTitle);
    std::optional<QString> data;
    if (const std::optional<QString> encoded = firstGroup(render, page))
        data = decodeUriComponent(*encoded);
    if (data) {
        scan.play = firstGroup(playAddr, *data);
        if (!scan.play)
            scan.play = firstGroup(downloadAddr, *data);
        QList<qint64> heights;
        auto matches = gear.globalMatch(*data);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            const qint64 height = match.captured(1).toLongLong();
            const QString url = Service::decodeEscapedUrl(match.captured(2));
            if (height < 144 || height > 4320 || !url.startsWith(QLatin1String("http")) || heights.contains(height))
                continue;
            heights.append(height);
            addUnique(scan.formats, format(heightLabel(height), height, url), false);
        }
        sortByQuality(scan.formats);
        scan.title = Service::clean(firstGroup(desc, *data).value_or(latin(Text::kDouyinTitle)));
        scan.cover = firstGroup(cover, *data);
    }
    for (const QRegularExpression &form : rawForms) {
        if (scan.play)
            break;
        scan.play = firstGroup(form, page);
    }
    return scan;
}

QCoro::Task<Extraction> douyinSteps(Service *service, QString url)
{
    auto resolving = service->resolveRedirect(url);
    const QString page = co_await resolving;
    const QString referer = homePage(kDouyinHost);
    auto fetching = fetchText(service, get(page, {{"Referer", referer.toUtf8()},
                                                  {"Cookie", "ttwid=1; odin_tt=; passport_csrf_token=;"},
                                                  {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,application/json;q=0.8,*/*;q=0.7"}}));
    const QString text = co_await fetching;
    auto scanning = offThread([&text] { return scanDouyin(text); });
    DouyinScan scan = co_await scanning;
    if (!scan.play && !scan.formats.isEmpty())
        scan.play = scan.formats.first().text(kUrl);
    if (!scan.play)
        co_return std::nullopt;

    // The page's own address is what a relative play address belongs to.
    const std::optional<QString> usable =
        usableMediaUrl(scan.formats.size() > 1 ? scan.formats.first().text(kUrl) : Service::decodeEscapedUrl(scan.play), QUrl(page));
    if (!usable)
        co_return std::nullopt;
    const QString media = *usable;
    const QString title = scan.title.isEmpty() ? latin(Text::kDouyinTitle) : scan.title;
    ExtractionResult found = result(media, title, (scan.title.isEmpty() ? QStringLiteral("douyin_video") : scan.title) + QStringLiteral(".mp4"),
                                    QStringLiteral("douyin"));
    setThumbnail(found, scan.cover ? std::optional(Service::decodeEscapedUrl(scan.cover)) : std::nullopt);
    QString agent;
    for (const auto &[name, value] : service->baseHeaders()) {
        if (name == "User-Agent")
            agent = QString::fromUtf8(value);
    }
    found.insert(QStringLiteral("headers"), ValueMap{{QStringLiteral("User-Agent"), agent}, {QStringLiteral("Referer"), referer}});
    setFormats(found, scan.formats);
    co_return found;
}

// --- Bilibili --------------------------------------------------------------------------------------

ValueMap bilibiliHeaders()
{
    return ValueMap{{QStringLiteral("Referer"), QString::fromLatin1(kBilibiliReferer)},
                    {QStringLiteral("User-Agent"), Service::desktopUserAgent()}};
}

std::optional<QString> streamUrlOf(const Json *stream)
{
    std::optional<QString> url = text(member(stream, "baseUrl"));
    return url ? url : text(member(stream, "base_url"));
}

QStringList backupsOf(const Json *stream)
{
    const Json *list = member(stream, "backupUrl");
    if (!list)
        list = member(stream, "backup_url");
    QStringList out;
    if (isList(list)) {
        for (const Json &element : *list)
            out.append(text(&element).value_or(QString()));
    }
    return out;
}

double bandwidthOf(const Json *stream) { return number(member(stream, "bandwidth")).value_or(0); }

qint64 integerPart(const Json *value, qint64 fallback = 0)
{
    const std::optional<double> n = number(value);
    return n ? qint64(*n) : fallback;
}

bool isAvc(const Json *stream) { return textOr(member(stream, "codecs"), QString()).toLower().startsWith(QLatin1String("avc")); }

const Json *bestAudioOf(const Json &dash)
{
    const Json *bestAudio = nullptr;
    for (const Json *audio : objects(member(dash, "audio"))) {
        if (streamUrlOf(audio) && (!bestAudio || bandwidthOf(audio) > bandwidthOf(bestAudio)))
            bestAudio = audio;
    }
    return bestAudio;
}

// One video stream per stream id, in the order the ids first appear.
struct DashVideos {
    QList<qint64> ids;
    QList<const Json *> chosen;
};

// AVC before other codecs, then the higher bandwidth.
DashVideos chosenVideos(const QList<const Json *> &videos)
{
    DashVideos out;
    for (const Json *video : videos) {
        if (!streamUrlOf(video))
            continue;
        const qint64 id = integerPart(member(video, "id"));
        const qsizetype at = out.ids.indexOf(id);
        if (at < 0) {
            out.ids.append(id);
            out.chosen.append(video);
            continue;
        }
        const Json *current = out.chosen.at(at);
        const bool replace = isAvc(video) != isAvc(current) ? isAvc(video) : bandwidthOf(video) > bandwidthOf(current);
        if (replace)
            out.chosen[at] = video;
    }
    return out;
}

// The quality ids the answer offers and their descriptions, side by side.
struct QualityNames {
    QList<qint64> accepted;
    QStringList descriptions;
};

QualityNames qualityNamesOf(const Json &data)
{
    QualityNames names;
    if (const Json *list = member(data, "accept_quality"); isList(list)) {
        for (const Json &element : *list)
            names.accepted.append(integerPart(&element));
    }
    if (const Json *list = member(data, "accept_description"); isList(list)) {
        for (const Json &element : *list)
            names.descriptions.append(text(&element).value_or(QString()));
    }
    return names;
}

MediaFormat dashFormat(const Json *video, qint64 id, const QualityNames &names, const ValueMap &headers, bool withAudio)
{
    const qint64 height = integerPart(member(video, "height"));
    QString quality = height < 1 ? QStringLiteral("qn%1").arg(id) : QStringLiteral("%1p").arg(height);
    const qsizetype position = names.accepted.indexOf(id);
    if (position >= 0 && position < names.descriptions.size())
        quality = names.descriptions.at(position);
    MediaFormat entry{{QStringLiteral("quality"), quality},
                      {QStringLiteral("qualityNum"), height < 1 ? id : height},
                      {kUrl, streamUrlOf(video).value_or(QString())},
                      {QStringLiteral("backupUrls"), backupsOf(video)},
                      {QStringLiteral("extension"), QStringLiteral("mp4")},
                      {QStringLiteral("codecs"), textOr(member(video, "codecs"), QString())}};
    entry.insert(QStringLiteral("headers"), headers);
    entry.insert(QStringLiteral("streamType"), withAudio ? QStringLiteral("videoOnly") : QStringLiteral("muxed"));
    entry.insert(QStringLiteral("needsMux"), withAudio);
    return entry;
}

// The DASH answer as video formats (one per stream id, AVC preferred, then the higher bandwidth)
// and the best sound track.
Extraction bilibiliFromDash(const Json &dash, const Json &data, const QString &title, const std::optional<QString> &thumbnail,
                            const ValueMap &headers)
{
    const QList<const Json *> videos = objects(member(dash, "video"));
    if (videos.isEmpty())
        return std::nullopt;
    const Json *bestAudio = bestAudioOf(dash);
    const DashVideos picked = chosenVideos(videos);
    if (picked.chosen.isEmpty())
        return std::nullopt;
    const QualityNames names = qualityNamesOf(data);
    const std::optional<QString> audioUrl = bestAudio ? streamUrlOf(bestAudio) : std::nullopt;
    const bool withAudio = audioUrl && !audioUrl->isEmpty();

    MediaFormats formats;
    for (qsizetype i = 0; i < picked.chosen.size(); ++i)
        formats.append(dashFormat(picked.chosen.at(i), picked.ids.at(i), names, headers, withAudio));
    sortByQuality(formats);
    ExtractionResult found = result(formats.first().text(kUrl), title, title + QStringLiteral(".mp4"), QStringLiteral("bilibili"));
    setThumbnail(found, thumbnail);
    setFormats(found, formats, 1);
    found.insert(QStringLiteral("requiresHeaders"), true);
    found.insert(QStringLiteral("headers"), headers);
    found.insert(QStringLiteral("needsMux"), withAudio);
    if (audioUrl)
        found.insert(QStringLiteral("audioUrl"), *audioUrl);
    else
        found.insertNull(QStringLiteral("audioUrl"));
    found.insert(QStringLiteral("audioBackupUrls"), bestAudio ? backupsOf(bestAudio) : QStringList());
    return found;
}

// What the view API says of the video, with the page of a many-page video the link's "p" asks for.
struct BilibiliVideo {
    std::optional<QString> cid;
    QString title;
    std::optional<QString> thumbnail;
    QString bvid;
};

BilibiliVideo bilibiliVideoOf(const Json *data, const QString &url, const std::optional<QString> &bv)
{
    BilibiliVideo video;
    video.cid = text(member(data, "cid"));
    video.title = Service::clean(textOr(member(data, "title"), latin(Text::kBilibiliTitle)));
    video.thumbnail = text(member(data, "pic"));
    video.bvid = text(member(data, "bvid")).value_or(bv.value_or(QString()));

    bool isNumber = false;
    const int page = QUrlQuery(QUrl(url).query()).queryItemValue(QStringLiteral("p")).toInt(&isNumber);
    const Json *pages = member(data, "pages");
    if (isNumber && page > 1 && isList(pages) && !pages->empty()) {
        const Json &entry = (*pages)[std::size_t(qBound(0, page - 1, int(pages->size()) - 1))];
        if (entry.is_object()) {
            if (const std::optional<QString> own = text(member(entry, "cid")))
                video.cid = own;
            const QString part = Service::clean(textOr(member(entry, "part"), QString()));
            if (pages->size() > 1 && !part.isEmpty())
                video.title = Service::clean(video.title + QStringLiteral(" - ") + textOr(member(entry, "part"), QString()));
        }
    }
    return video;
}

// The DASH play answers, the full feature set first; none when neither gives a usable one.
QCoro::Task<Extraction> bilibiliDash(Service *service, QString api, BilibiliVideo video, ValueMap headerSet,
                                     platform::HttpHeaders headers)
{
    for (const int fnval : {4048, 16}) {
        QString failure;
        try {
            auto asking = fetchJson(service, get(api + QStringLiteral("x/player/playurl?bvid=%1&cid=%2&qn=127&fnver=0&fnval=%3&fourk=1&try_look=1").arg(video.bvid, *video.cid, QString::number(fnval)),
                                                 headers));
            const Json answer = co_await asking;
            const Json *playData = objectOrNull(member(answer, "data"));
            const Json *dash = objectOrNull(member(playData, "dash"));
            if (dash) {
                if (Extraction found = bilibiliFromDash(*dash, *playData, video.title, video.thumbnail, headerSet))
                    co_return found;
            }
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        if (!failure.isEmpty())
            logFailure(QStringLiteral("[MPDS/bilibili/dash fnval=%1] ").arg(fnval), failure);
    }
    co_return std::nullopt;
}

// The single FLV files, one request per quality; none when no quality is offered.
QCoro::Task<Extraction> bilibiliFlv(Service *service, QString api, BilibiliVideo video, ValueMap headerSet,
                                    platform::HttpHeaders headers)
{
    struct Code {
        int qn;
        const char *label;
    };
    MediaFormats formats;
    for (const Code &code : {Code{80, "1080p"}, Code{64, "720p"}, Code{32, "480p"}, Code{16, "360p"}}) {
        try {
            auto asking = fetchJson(service, get(api + QStringLiteral("x/player/playurl?bvid=%1&cid=%2&qn=%3&fnval=0&platform=pc").arg(video.bvid, *video.cid, QString::number(code.qn)),
                                                 headers));
            const Json answer = co_await asking;
            const QList<const Json *> files = objects(path(&answer, {"data", "durl"}));
            const std::optional<QString> fileUrl = files.isEmpty() ? std::nullopt : text(member(files.first(), "url"));
            if (!fileUrl)
                continue;
            MediaFormat entry = format(QString::fromLatin1(code.label), code.qn, *fileUrl, QStringLiteral("flv"));
            entry.insert(QStringLiteral("headers"), headerSet);
            entry.insert(QStringLiteral("needsMux"), false);
            formats.append(entry);
        } catch (const std::exception &) {
            // This quality is not offered.
        }
    }
    if (formats.isEmpty())
        co_return std::nullopt;
    ExtractionResult found = result(formats.first().text(kUrl), video.title, video.title + QStringLiteral(".mp4"), QStringLiteral("bilibili"));
    setThumbnail(found, video.thumbnail);
    setFormats(found, formats, 1);
    found.insert(QStringLiteral("requiresHeaders"), true);
    found.insert(QStringLiteral("headers"), headerSet);
    found.insert(QStringLiteral("needsMux"), false);
    co_return found;
}

QCoro::Task<Extraction> bilibiliSteps(Service *service, QString url)
{
    if (url.contains(QLatin1String(kBilibiliShortHost))) {
        auto resolving = service->resolveRedirect(url);
        url = co_await resolving;
    }
    static const QRegularExpression bvForm = pattern(QStringLiteral("/(BV[a-zA-Z0-9]+)"));
    static const QRegularExpression avForm = pattern(QStringLiteral("/av(\\d+)"));
    const std::optional<QString> bv = firstGroup(bvForm, url);
    const std::optional<QString> av = firstGroup(avForm, url);
    if (!bv && !av)
        co_return std::nullopt;
    const ValueMap headerSet = bilibiliHeaders();
    const platform::HttpHeaders headers = Service::toHttpHeaders(headerSet);
    const QString api = homePage(kBilibiliApiHost);

    auto viewing = fetchJson(service, get(api + QStringLiteral("x/web-interface/view?") + (bv ? QStringLiteral("bvid=") + *bv : QStringLiteral("aid=") + *av),
                                          headers));
    const Json view = co_await viewing;
    const Json *data = objectOrNull(member(view, "data"));
    if (!data)
        co_return std::nullopt;
    const BilibiliVideo video = bilibiliVideoOf(data, url, bv);
    if (!video.cid)
        co_return std::nullopt;

    auto dashing = bilibiliDash(service, api, video, headerSet, headers);
    Extraction found = co_await dashing;
    if (found)
        co_return found;
    auto flv = bilibiliFlv(service, api, video, headerSet, headers);
    found = co_await flv;
    co_return found;
}

} // namespace

QCoro::Task<Service::Extraction> MultiPlatformDownloadService::douyin(QString url)
{
    return guarded(latin(Text::kDouyinPrefix), douyinSteps(this, std::move(url)));
}

QCoro::Task<Service::Extraction> MultiPlatformDownloadService::bilibili(QString url)
{
    return guarded(latin(Text::kBilibiliPrefix), bilibiliSteps(this, std::move(url)));
}

} // namespace corvane::extractors
