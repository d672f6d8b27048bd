// SoundCloud: the track page resolved into the track object, one of its transcodings chosen and
// the API asked for that transcoding's media URL. The API's client id is found in the site's own
// script bundles, else in the page, else taken from the preferences.

#include "extractors/sitehosts.h"
#include "extractors/sitesupport.h"

#include "platform/prefsstore.h"

#include <QSet>

namespace corvane::extractors {

using namespace site;
using namespace SiteHosts;

namespace {

const QString kClientIdKey = QStringLiteral("extractors.soundcloudClientId");
const QString kDefaultClientId = QStringLiteral("5be2d07c94f1a36e8d2b7f40c91e6a58");


// A request for a URL whose query is already percent-encoded.
SiteRequest encodedGet(const QString &text)
{
    SiteRequest request;
    request.url = QUrl::fromEncoded(text.toUtf8());
    return request;
}

std::optional<QString> clientIdIn(const QString &text)
{
    static const QRegularExpression form = pattern(QStringLiteral("client_id\\s*[:=]\\s*\"([a-zA-Z0-9]{20,})\""));
    return firstGroup(form, text);
}

// The site's track pages name about a dozen script bundles, the one with the id among the last. A
// page that names thousands is not asked of for each (every one is a request of its own): the
// last of them are tried.
constexpr qsizetype kMaxBundlesTried = 16;

// The page's distinct script bundles in the order it names them, the last kMaxBundlesTried of them.
QStringList scriptBundles(const QString &page)
{
    static const QRegularExpression form = pattern(
        QStringLiteral("https://[a-z0-9-]+\\.%1/assets/[\\w./-]+\\.js").arg(QRegularExpression::escape(QLatin1String(kSoundcloudAssetDomain))));
    QStringList urls;
    QSet<QString> seen;
    auto matches = form.globalMatch(page);
    while (matches.hasNext()) {
        QString url = matches.next().captured(0);
        if (!seen.contains(url)) {
            seen.insert(url);
            urls.append(std::move(url));
        }
    }
    if (urls.size() > kMaxBundlesTried)
        urls = urls.mid(urls.size() - kMaxBundlesTried);
    return urls;
}

// The "sound" entry of the page's hydration data.
Json hydratedTrack(const QString &page)
{
    static const QRegularExpression form = pattern(QStringLiteral("window\\.__sc_hydration\\s*=\\s*(\\[.*?\\]);"), true);
    const std::optional<QString> data = firstGroup(form, page);
    if (!data)
        return Json();
    const Json parsed = parseJson(*data);
    for (const Json *entry : objects(parsed.is_discarded() ? nullptr : &parsed)) {
        if (textOr(member(entry, "hydratable"), QString()) == QLatin1String("sound") && isObject(member(entry, "data")))
            return *member(entry, "data");
    }
    return Json();
}

// What the oEmbed answer says of the track; the track object fills in what it leaves out.
struct TrackMeta {
    std::optional<QString> title;
    std::optional<QString> thumbnail;
    std::optional<QString> artist;
};

QCoro::Task<TrackMeta> oembedMeta(Service *service, QString encodedPage)
{
    TrackMeta meta;
    try {
        auto asking = fetchJson(service, encodedGet(QStringLiteral("https://%1/oembed?format=json&url=%2")
                                                        .arg(QLatin1String(kSoundcloudHost), encodedPage)));
        const Json answer = co_await asking;
        meta.title = Service::clean(textOr(member(answer, "title"), QString()));
        meta.thumbnail = text(member(answer, "thumbnail_url"));
        meta.artist = text(member(answer, "author_name"));
    } catch (const std::exception &) {
        // The track object fills these in.
    }
    co_return meta;
}

// The API's client id: the last script bundle that names one, else the page, else the preferences.
QCoro::Task<QString> findClientId(Service *service, QString pageText)
{
    std::optional<QString> clientId;
    // The page and each bundle (up to the body cap) are searched on a worker.
    auto listing = offThread([&pageText] { return scriptBundles(pageText); });
    const QStringList bundles = co_await listing;
    for (auto it = bundles.crbegin(); it != bundles.crend() && !clientId; ++it) {
        try {
            auto loading = fetchText(service, get(*it));
            const QString script = co_await loading;
            auto searching = offThread([&script] { return clientIdIn(script); });
            clientId = co_await searching;
        } catch (const std::exception &) {
            // The next bundle may hold it.
        }
    }
    if (!clientId) {
        auto searching = offThread([&pageText] { return clientIdIn(pageText); });
        clientId = co_await searching;
    }
    if (!clientId)
        clientId = Service::soundcloudClientId();
    co_return *clientId;
}

// The track object from the API's resolver, else from the page's own data; not an object when neither has it.
QCoro::Task<Json> resolveTrack(Service *service, QString encodedPage, QString clientId, QString pageText)
{
    Json track;
    try {
        auto resolving = fetchJson(service, encodedGet(QStringLiteral("https://%1/resolve?url=%2&client_id=%3")
                                                           .arg(QLatin1String(kSoundcloudApiHost), encodedPage,
                                                                uriComponent(clientId))));
        Json answer = co_await resolving;
        if (answer.is_object())
            track = std::move(answer);
    } catch (const std::exception &) {
        // The page's own data may hold the track.
    }
    if (!track.is_object()) {
        // The page's hydration data, up to the body cap, is found and read on a worker.
        auto reading = offThread([&pageText] { return hydratedTrack(pageText); });
        track = co_await reading;
    }
    co_return track;
}

void fillFromTrack(TrackMeta &meta, const Json &track)
{
    if (!meta.title || meta.title->isEmpty())
        meta.title = Service::clean(textOr(member(track, "title"), QString::fromLatin1(Text::kSoundcloudTitle)));
    if (!meta.thumbnail)
        meta.thumbnail = text(member(track, "artwork_url"));
    if (!meta.artist)
        meta.artist = text(path(&track, {"user", "username"}));
}

QString protocolOf(const Json *transcoding) { return textOr(path(transcoding, {"format", "protocol"}), QString()); }

// A progressive transcoding before an HLS one, else the first; null when the track has none.
const Json *chosenTranscoding(const Json &track)
{
    const QList<const Json *> transcodings = objects(member(objectOrNull(member(track, "media")), "transcodings"));
    if (transcodings.isEmpty())
        return nullptr;
    const Json *chosen = nullptr;
    for (const QLatin1String wanted : {QLatin1String("progressive"), QLatin1String("hls")}) {
        for (const Json *transcoding : transcodings) {
            if (!chosen && protocolOf(transcoding) == wanted)
                chosen = transcoding;
        }
    }
    return chosen ? chosen : transcodings.first();
}

ExtractionResult trackResult(const QString &media, const TrackMeta &meta, const QString &extension)
{
    const QString title = meta.title->isEmpty() ? QString::fromLatin1(Text::kSoundcloudTitle) : *meta.title;
    ExtractionResult found = result(media, title, title + QLatin1Char('.') + extension, QStringLiteral("soundcloud"));
    setThumbnail(found, meta.thumbnail);
    if (meta.artist)
        found.insert(QStringLiteral("artist"), *meta.artist);
    else
        found.insertNull(QStringLiteral("artist"));
    found.insert(QStringLiteral("type"), QStringLiteral("audio"));
    found.insert(QStringLiteral("extension"), extension);
    return found;
}

QCoro::Task<Extraction> soundcloudSteps(Service *service, QString url)
{
    const QString page = url.section(QLatin1Char('#'), 0, 0).section(QLatin1Char('?'), 0, 0);
    const QString encodedPage = uriComponent(page);
    auto asking = oembedMeta(service, encodedPage);
    TrackMeta meta = co_await asking;

    auto fetching = fetchText(service, get(page, {{"Referer", homePage(kSoundcloudHost).toUtf8()}}));
    const QString pageText = co_await fetching;
    auto finding = findClientId(service, pageText);
    const QString clientId = co_await finding;
    auto resolving = resolveTrack(service, encodedPage, clientId, pageText);
    const Json track = co_await resolving;
    if (!track.is_object())
        co_return std::nullopt;
    fillFromTrack(meta, track);

    const Json *chosen = chosenTranscoding(track);
    if (!chosen)
        co_return std::nullopt;
    const QString transcodingUrl = textOr(member(chosen, "url"), QString());
    if (transcodingUrl.isEmpty())
        co_return std::nullopt;
    const QString extension = protocolOf(chosen) == QLatin1String("hls") ? QStringLiteral("m4a") : QStringLiteral("mp3");

    auto locating = fetchJson(service, encodedGet(transcodingUrl + QStringLiteral("?client_id=") + uriComponent(clientId)));
    const Json located = co_await locating;
    const QString media = textOr(member(located, "url"), QString());
    if (media.isEmpty())
        co_return std::nullopt;
    co_return trackResult(media, meta, extension);
}

} // namespace

QString MultiPlatformDownloadService::soundcloudClientId()
{
    const std::optional<QString> set = platform::PrefsStore::instance().getString(kClientIdKey);
    return set && !set->trimmed().isEmpty() ? set->trimmed() : kDefaultClientId;
}

QCoro::Task<Service::Extraction> MultiPlatformDownloadService::soundcloud(QString url)
{
    return guarded(QString::fromLatin1(Text::kSoundcloudPrefix), soundcloudSteps(this, std::move(url)));
}

} // namespace corvane::extractors
