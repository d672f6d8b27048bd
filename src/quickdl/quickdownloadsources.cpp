#include "quickdl/quickdownloadsources.h"

#include "downloads/downloadservice.h"
#include "downloads/youtubedownloadservice.h"
#include "extractors/multiplatformdownloadservice.h"
#include "extractors/valuemap.h"

namespace corvane::quickdl {

using extractors::ValueMap;

namespace {

QVariant plain(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<ValueMap>()) {
        QVariantMap out;
        for (const auto &[key, v] : value.value<ValueMap>().entries())
            out.insert(key, plain(v));
        return out;
    }
    if (value.metaType() == QMetaType::fromType<QList<ValueMap>>()) {
        QVariantList out;
        for (const ValueMap &m : value.value<QList<ValueMap>>())
            out.append(plain(QVariant::fromValue(m)));
        return out;
    }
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
    return value;
}

} // namespace

QVariantMap toVariantMap(const QVariant &value)
{
    return plain(value).toMap();
}

downloads::YoutubeDownloadService &YoutubeSource::service() const
{
    return m_service ? *m_service : downloads::YoutubeDownloadService::instance();
}

QCoro::Task<QVariantMap> YoutubeSource::fetchVideoInfo(QString link)
{
    co_return co_await service().fetchVideoInfo(link);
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
    co_return co_await service().resolveYouTubePlaylist(link);
}

void YoutubeSource::reset()
{
    service().reset();
}

QCoro::Task<void> YoutubeSource::reinitialize()
{
    co_await service().reinitialize();
}

downloads::DownloadService &ServiceBackend::service() const
{
    return m_service ? *m_service : downloads::DownloadService::instance();
}

QCoro::Task<QVariantMap> ServiceBackend::fetchVideoUrl(QString link, QMap<QString, QString> cookies)
{
    co_return co_await service().fetchVideoUrl(link, cookies);
}

QCoro::Task<std::optional<QString>> ServiceBackend::detectMediaType(QString link)
{
    co_return co_await service().detectMediaType(link);
}

OnDeviceExtractor::OnDeviceExtractor() : m_service(std::make_unique<extractors::MultiPlatformDownloadService>()) {}

OnDeviceExtractor::~OnDeviceExtractor() = default;

QCoro::Task<std::optional<QVariantMap>> OnDeviceExtractor::fetchVideoUrl(QString link)
{
    const auto result = co_await m_service->fetchVideoUrl(link);
    if (!result)
        co_return std::nullopt;
    co_return toVariantMap(QVariant::fromValue(*result));
}

void OnDeviceExtractor::dispose()
{
    m_service->dispose();
}

} // namespace corvane::quickdl
