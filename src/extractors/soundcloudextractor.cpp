// SoundCloud: the track page resolved into the track object, one of its transcodings chosen and
// the API asked for that transcoding's media URL. The API's client id is found in the site's own
// script bundles, else in the page, else taken from the preferences.

#include "extractors/sitehosts.h"
#include "extractors/sitesupport.h"

#include "platform/prefsstore.h"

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

QStringList scriptBundles(const QString &page)
{
    static const QRegularExpression form = pattern(
        QStringLiteral("https://[a-z0-9-]+\\.%1/assets/[\\w./-]+\\.js").arg(QRegularExpression::escape(QLatin1String(kSoundcloudAssetDomain))));
    QStringList urls;
    auto matches = form.globalMatch(page);
    while (matches.hasNext()) {
        const QString url = matches.next().captured(0);
        if (!urls.contains(url))
            urls.append(url);
    }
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

QCoro::Task<Extraction> soundcloudSteps(Service *service, QString url)
{
    const QString page = url.section(QLatin1Char('#'), 0, 0).section(QLatin1Char('?'), 0, 0);
    const QString encodedPage = uriComponent(page);
    std::optional<QString> title;
    std::optional<QString> thumbnail;
    std::optional<QString> artist;
    try {
        auto asking = fetchJson(service, encodedGet(QStringLiteral("https://%1/oembed?format=json&url=%2")
                                                        .arg(QLatin1String(kSoundcloudHost), encodedPage)));
        const Json meta = co_await asking;
        title = Service::clean(textOr(member(meta, "title"), QString()));
        thumbnail = text(member(meta, "thumbnail_url"));
        artist = text(member(meta, "author_name"));
    } catch (const std::exception &) {
        // The track object fills these in.
    }

    auto fetching = fetchText(service, get(page, {{"Referer", homePage(kSoundcloudHost).toUtf8()}}));
    const QString pageText = co_await fetching;

    std::optional<QString> clientId;
    const QStringList bundles = scriptBundles(pageText);
    for (auto it = bundles.crbegin(); it != bundles.crend() && !clientId; ++it) {
        try {
            auto loading = fetchText(service, get(*it));
            const QString script = co_await loading;
            clientId = clientIdIn(script);
        } catch (const std::exception &) {
            // The next bundle may hold it.
        }
    }
    if (!clientId)
        clientId = clientIdIn(pageText);
    if (!clientId)
        clientId = Service::soundcloudClientId();

    Json track;
    try {
        auto resolving = fetchJson(service, encodedGet(QStringLiteral("https://%1/resolve?url=%2&client_id=%3")
                                                           .arg(QLatin1String(kSoundcloudApiHost), encodedPage,
                                                                uriComponent(*clientId))));
        Json answer = co_await resolving;
        if (answer.is_object())
            track = std::move(answer);
    } catch (const std::exception &) {
        // The page's own data may hold the track.
    }
    if (!track.is_object())
        track = hydratedTrack(pageText);
    if (!track.is_object())
        co_return std::nullopt;

    if (!title || title->isEmpty())
        title = Service::clean(textOr(member(track, "title"), QString::fromLatin1(Text::kSoundcloudTitle)));
    if (!thumbnail)
        thumbnail = text(member(track, "artwork_url"));
    if (!artist)
        artist = text(path(&track, {"user", "username"}));

    const QList<const Json *> transcodings = objects(member(objectOrNull(member(track, "media")), "transcodings"));
    if (transcodings.isEmpty())
        co_return std::nullopt;
    auto protocolOf = [](const Json *transcoding) { return textOr(path(transcoding, {"format", "protocol"}), QString()); };
    const Json *chosen = nullptr;
    for (const QLatin1String wanted : {QLatin1String("progressive"), QLatin1String("hls")}) {
        for (const Json *transcoding : transcodings) {
            if (!chosen && protocolOf(transcoding) == wanted)
                chosen = transcoding;
        }
    }
    if (!chosen)
        chosen = transcodings.first();
    const QString transcodingUrl = textOr(member(chosen, "url"), QString());
    if (transcodingUrl.isEmpty())
        co_return std::nullopt;
    const QString extension = protocolOf(chosen) == QLatin1String("hls") ? QStringLiteral("m4a") : QStringLiteral("mp3");

    auto locating = fetchJson(service, encodedGet(transcodingUrl + QStringLiteral("?client_id=") + uriComponent(*clientId)));
    const Json located = co_await locating;
    const QString media = textOr(member(located, "url"), QString());
    if (media.isEmpty())
        co_return std::nullopt;

    if (title->isEmpty())
        title = QString::fromLatin1(Text::kSoundcloudTitle);
    ExtractionResult found = result(media, *title, *title + QLatin1Char('.') + extension, QStringLiteral("soundcloud"));
    setThumbnail(found, thumbnail);
    if (artist)
        found.insert(QStringLiteral("artist"), *artist);
    else
        found.insertNull(QStringLiteral("artist"));
    found.insert(QStringLiteral("type"), QStringLiteral("audio"));
    found.insert(QStringLiteral("extension"), extension);
    co_return found;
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
