/*
 * Puts the shared video-site, extraction and on-device services behind the interfaces a
 * quick-download screen talks to. Most calls are handed straight on; the work done here is the
 * cancel scope and the change of data form. Extraction results leave as plain variant maps, and a
 * two-stream download turns such maps back into ValueMap before it calls the service.
 * YoutubeSource keeps one cancel token for its downloads and playlist listings, and cancelling,
 * resetting or reinitializing ends that token and starts another.
 */
#include "quickdl/quickdownloadsources.h"

#include "downloads/downloadservice.h"
#include "downloads/failures.h"
#include "downloads/youtubedownloadservice.h"
#include "extractors/multiplatformdownloadservice.h"
#include "extractors/valuemap.h"

#include <algorithm>
#include <stdexcept>

namespace corvane::quickdl {

using extractors::ValueMap;

namespace {

// Walks the value recursively and rebuilds its containers, so a ValueMap holding a QList<ValueMap>
// under "formats" becomes a QVariantMap holding a QVariantList of QVariantMaps.
QVariant plain(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<ValueMap>()) {
        QVariantMap out;
        // Named first: the entries belong to the map, which must outlive the loop.
        const ValueMap map = value.value<ValueMap>();
        for (const auto &[key, v] : map.entries())
            out.insert(key, plain(v));
        return out;
    }
    if (value.metaType() == QMetaType::fromType<QList<ValueMap>>()) {
        QVariantList out;
        for (const ValueMap &m : value.value<QList<ValueMap>>())
            out.append(plain(QVariant::fromValue(m)));
        return out;
    }
    // A map that is already plain is still rebuilt, because a ValueMap can sit deeper inside it; a
    // hash comes out as a QVariantMap.
    if (value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantHash) {
        QVariantMap out;
        const QVariantMap in = value.toMap();
        for (auto it = in.cbegin(); it != in.cend(); ++it)
            out.insert(it.key(), plain(it.value()));
        return out;
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList out;
        for (const QVariant &v : value.toList())
            out.append(plain(v));
        return out;
    }
    // Text, numbers, string lists and invalid values pass through unchanged.
    return value;
}

// The screen's plain map back in the extractors' form: maps as ValueMap, lists of maps as
// QList<ValueMap>.
QVariant valueForm(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantHash) {
        ValueMap out;
        const QVariantMap in = value.toMap();
        for (auto it = in.cbegin(); it != in.cend(); ++it)
            out.insert(it.key(), valueForm(it.value()));
        return QVariant::fromValue(out);
    }
    if (value.typeId() == QMetaType::QVariantList) {
        const QVariantList in = value.toList();
        // std::all_of is true for an empty range, so the emptiness test comes first: an empty list
        // has no element type to go by and is returned as it came.
        const bool allMaps = !in.isEmpty() && std::all_of(in.begin(), in.end(), [](const QVariant &v) {
            return v.typeId() == QMetaType::QVariantMap || v.typeId() == QMetaType::QVariantHash;
        });
        if (allMaps) {
            QList<ValueMap> out;
            for (const QVariant &v : in)
                out.append(valueForm(v).value<ValueMap>());
            return QVariant::fromValue(out);
        }
        // A list made up of text only becomes a QStringList. A mixed list, such as a map beside a
        // string, matches neither case and is returned unchanged, with the maps inside it
        // unconverted.
        bool allText = !in.isEmpty();
        for (const QVariant &v : in)
            allText = allText && v.typeId() == QMetaType::QString;
        if (allText)
            return QVariant(value.toStringList());
    }
    return value;
}

// The argument is wrapped as a QVariantMap, so valueForm() takes its first branch and the value
// read back is a ValueMap, empty for an empty map.
ValueMap toValueMap(const QVariantMap &map)
{
    return valueForm(QVariant(map)).value<ValueMap>();
}

} // namespace

// Input that is no map in either form gives an empty map, not an error.
QVariantMap toVariantMap(const QVariant &value)
{
    return plain(value).toMap();
}

QCoro::Task<QVariantMap> YoutubeSource::fetchVideoInfo(QString link)
{
    co_return co_await service().fetchVideoInfo(link);
}

QCoro::Task<std::optional<QString>> IVideoSiteSource::refreshPreviewUrl(QString)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> YoutubeSource::refreshPreviewUrl(QString videoId)
{
    return service().refreshPreviewUrl(std::move(videoId));
}

QCoro::Task<std::optional<QVariantMap>> YoutubeSource::fetchInstantPreview(QString link)
{
    co_return co_await service().fetchInstantPreview(link);
}

QCoro::Task<std::optional<QVariantMap>> YoutubeSource::previewPlaylist(QString link)
{
    co_return co_await service().previewYouTubePlaylist(link);
}

QCoro::Task<QVariantList> YoutubeSource::resolvePlaylist(QString link)
{
    co_return co_await service().resolveYouTubePlaylist(link, m_scope);
}

QCoro::Task<QString> IVideoSiteSource::downloadStream(bool, Progress, QVariantMap, QString, Status)
{
    // The co_return below is never reached, but it makes this function a coroutine: the exception
    // is kept in the task and thrown where the caller awaits it, not at the call.
    throw std::runtime_error("This source downloads no streams.");
    co_return QString();
}

QCoro::Task<QString> YoutubeSource::downloadStream(bool audioOnly, Progress onProgress, QVariantMap format,
                                                   QString videoId, Status onStatusUpdate)
{
    // Handed on as it stands, so no callback is copied inside an await.
    return service().downloadStream(audioOnly, std::move(onProgress), std::move(format), std::move(videoId),
                                    std::move(onStatusUpdate), m_scope);
}

// Reaches the work that was given m_scope, which is downloadStream() and resolvePlaylist(). The
// video info and preview requests are started without the token, so ending the scope does not
// cancel them.
void YoutubeSource::endScope(const QString &reason)
{
    m_scope.cancel(reason);
    // A cancelled token would end the next download as well, so a fresh one takes its place before
    // anything else starts.
    m_scope = platform::CancelToken();
}

void YoutubeSource::cancelDownload()
{
    endScope(QStringLiteral("User cancelled"));
}

void YoutubeSource::reset()
{
    endScope(QStringLiteral("Reset"));
}

void YoutubeSource::warmUp() { service().warmUp(); }

QCoro::Task<void> YoutubeSource::reinitialize()
{
    // The recovery after a broken connection: this screen's operations end, the other screens'
    // run on, and the requests from now on go out on a new client.
    endScope(QStringLiteral("Reinitializing"));
    auto renewing = service().renewClient();
    co_await renewing;
}

QCoro::Task<QVariantMap> ServiceBackend::fetchVideoUrl(QString link, QMap<QString, QString> cookies, platform::CancelToken cancel)
{
    QCoro::Task<QVariantMap> fetching = service().fetchVideoUrl(link, cookies, cancel);
    QVariantMap answer = co_await std::move(fetching);
    co_return answer;
}

QCoro::Task<std::optional<QString>> ServiceBackend::detectMediaType(QString link)
{
    co_return co_await service().detectMediaType(link);
}

OnDeviceExtractor::OnDeviceExtractor(const platform::FfmpegRunner &ffmpeg)
    : m_service(std::make_unique<extractors::MultiPlatformDownloadService>(ffmpeg))
{
}

// Defined here because the header only declares MultiPlatformDownloadService, and unique_ptr needs
// the complete type to delete it.
OnDeviceExtractor::~OnDeviceExtractor() = default;

QCoro::Task<std::optional<QVariantMap>> OnDeviceExtractor::fetchVideoUrl(QString link)
{
    const auto result = co_await m_service->fetchVideoUrl(link);
    if (!result)
        co_return std::nullopt;
    co_return toVariantMap(QVariant::fromValue(*result));
}

QCoro::Task<IPageExtractor::TwoStreamOutcome> OnDeviceExtractor::downloadTwoStream(QString site, bool audioOnly,
                                                                                   std::optional<QVariantMap> format,
                                                                                   QVariantMap info,
                                                                                   std::function<void(double)> progress)
{
    // Stays empty when the caller names no format, which leaves the choice to the service.
    std::optional<extractors::MediaFormat> chosen;
    if (format)
        chosen = toValueMap(*format);
    const ValueMap media = toValueMap(info);
    const extractors::MultiPlatformDownloadService::ProgressCallback callback = progress;
    // Any site other than the exact text "reddit" goes to the Bilibili download, so callers must
    // pass no third site.
    auto running = site == u"reddit" ? m_service->downloadRedditMedia(audioOnly, chosen, media, callback)
                                     : m_service->downloadBilibiliMedia(audioOnly, chosen, media, callback);
    const extractors::DownloadOutcome outcome = co_await running;
    // Success can still carry an empty path, when there was nothing to fetch, so callers must test
    // path as well as error.
    if (outcome.ok())
        co_return TwoStreamOutcome{outcome.value(), std::nullopt, false};
    const extractors::DownloadFailure &failure = outcome.error();
    // A client's failure is handed on by its code; the detail is the log's.
    const QString error = failure.http ? downloads::Failures::codeFor(*failure.http) : failure.message;
    // The cancelled flag comes from the failure's kind and does not depend on the wording of the
    // error text.
    co_return TwoStreamOutcome{std::nullopt, error, failure.kind == extractors::DownloadFailure::Kind::Cancelled};
}

void OnDeviceExtractor::dispose()
{
    m_service->dispose();
}

void OnDeviceExtractor::stopExtractions() { m_service->stopExtractions(); }

} // namespace corvane::quickdl
