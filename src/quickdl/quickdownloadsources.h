#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "platform/canceltoken.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace corvane::extractors {
class MultiPlatformDownloadService;
}
namespace corvane::platform {
class FfmpegRunner;
}
namespace corvane::downloads {
class DownloadService;
class YoutubeDownloadService;
} // namespace corvane::downloads

namespace corvane::quickdl {

// The three sources a quick-download screen asks about a link, and the browser page it hands links
// to. The composition root gives the screen adapters over the shared services; tests give fakes
// whose replies they release.

// The video-site service: metadata, formats and playlists.
class IVideoSiteSource {
public:
    virtual ~IVideoSiteSource() = default;
    virtual QCoro::Task<QVariantMap> fetchVideoInfo(QString link) = 0;
    virtual QCoro::Task<std::optional<QVariantMap>> fetchInstantPreview(QString link) = 0;
    virtual QCoro::Task<std::optional<QVariantMap>> previewPlaylist(QString link) = 0;
    virtual QCoro::Task<QVariantList> resolvePlaylist(QString link) = 0;
    virtual void reset() = 0;
    virtual QCoro::Task<void> reinitialize() = 0;
    // The screen opened: the site may get ready for the first link (the default does nothing).
    virtual void warmUp() {}
    // A fresh muxed 360p stream of the video, or none on any failure.
    virtual QCoro::Task<std::optional<QString>> refreshPreviewUrl(QString videoId);
    // The chosen format downloaded on the device into the temporary folder (a video-only format
    // with the best sound joined to it): the file's path, which the caller saves and deletes.
    // Throws on failure; a cancelled download throws with a text that says "Cancelled".
    using Progress = std::function<void(double fraction)>;
    using Status = std::function<void(const QString &text)>;
    virtual QCoro::Task<QString> downloadStream(bool audioOnly, Progress onProgress, QVariantMap format, QString videoId,
                                                Status onStatusUpdate);
    // Stops every download running now; reset() makes the source take the next one.
    virtual void cancelDownload() {}
};

// The product's extraction service behind the transfer service.
class IExtractionBackend {
public:
    virtual ~IExtractionBackend() = default;
    // cookies: the stored Cookie header of the link's own site, by site key.
    // cancel is the asking analysis's: cancelled, the request and the read of its answer stop at
    // once and nothing is handed back.
    virtual QCoro::Task<QVariantMap> fetchVideoUrl(QString link, QMap<QString, QString> cookies, platform::CancelToken cancel) = 0;
    virtual QCoro::Task<std::optional<QString>> detectMediaType(QString link) = 0;
};

// The screen's own on-device extractor; it goes with the last of the screen and its running run.
class IPageExtractor {
public:
    virtual ~IPageExtractor() = default;
    virtual QCoro::Task<std::optional<QVariantMap>> fetchVideoUrl(QString link) = 0;
    // The picture and sound of a Reddit or Bilibili post fetched and joined into one temporary
    // file: its path, none when there was nothing to fetch, or an error text (a cancel says so).
    struct TwoStreamOutcome {
        std::optional<QString> path;
        std::optional<QString> error;
        bool cancelled = false;
    };
    virtual QCoro::Task<TwoStreamOutcome> downloadTwoStream(QString, bool, std::optional<QVariantMap>, QVariantMap,
                                                            std::function<void(double)>)
    {
        co_return TwoStreamOutcome{std::nullopt, QStringLiteral("not supported"), false};
    }
    virtual void dispose() = 0;
    // Ends the extractions under way, their page reads first: a newer analysis takes over.
    virtual void stopExtractions() {}
    // The service itself, for the two-stream downloads; null for fakes.
    virtual extractors::MultiPlatformDownloadService *service() { return nullptr; }
};

// How the screen opens the in-app browser page.
struct BrowserPageRequest {
    QString initialUrl;
    QString signInCaptureDomain; // set only to sign in
    QStringList failedLinks;
};

class IBrowserOpener {
public:
    virtual ~IBrowserOpener() = default;
    // Completes when the page has closed, with the Cookie header a sign-in page captured, if any.
    virtual QCoro::Task<std::optional<QString>> openBrowserPage(BrowserPageRequest request) = 0;
};

// Adapters over the shared services of the program.
class YoutubeSource : public IVideoSiteSource {
public:
    explicit YoutubeSource(downloads::YoutubeDownloadService &service)
        : m_service(service)
    {
    }
    QCoro::Task<QVariantMap> fetchVideoInfo(QString link) override;
    QCoro::Task<std::optional<QVariantMap>> fetchInstantPreview(QString link) override;
    QCoro::Task<std::optional<QVariantMap>> previewPlaylist(QString link) override;
    QCoro::Task<QVariantList> resolvePlaylist(QString link) override;
    void reset() override;
    QCoro::Task<void> reinitialize() override;
    void warmUp() override;
    QCoro::Task<std::optional<QString>> refreshPreviewUrl(QString videoId) override;
    QCoro::Task<QString> downloadStream(bool audioOnly, Progress onProgress, QVariantMap format, QString videoId,
                                        Status onStatusUpdate) override;
    void cancelDownload() override;

private:
    downloads::YoutubeDownloadService &service() const { return m_service; }
    // Ends this screen's operations on the shared service and opens a new scope for the next.
    void endScope(const QString &reason);
    downloads::YoutubeDownloadService &m_service;
    // The token of the downloads and listings started through here: the service is shared with
    // the other screens (home queue, playlists), whose operations a reset here leaves running.
    platform::CancelToken m_scope;
};

class ServiceBackend : public IExtractionBackend {
public:
    explicit ServiceBackend(downloads::DownloadService &service)
        : m_service(service)
    {
    }
    QCoro::Task<QVariantMap> fetchVideoUrl(QString link, QMap<QString, QString> cookies, platform::CancelToken cancel) override;
    QCoro::Task<std::optional<QString>> detectMediaType(QString link) override;

private:
    downloads::DownloadService &service() const { return m_service; }
    downloads::DownloadService &m_service;
};

class OnDeviceExtractor : public IPageExtractor {
public:
    // ffmpeg joins and converts the two-stream downloads (it outlives the extractor).
    explicit OnDeviceExtractor(const platform::FfmpegRunner &ffmpeg);
    ~OnDeviceExtractor() override;
    QCoro::Task<std::optional<QVariantMap>> fetchVideoUrl(QString link) override;
    QCoro::Task<TwoStreamOutcome> downloadTwoStream(QString site, bool audioOnly, std::optional<QVariantMap> format,
                                                    QVariantMap info, std::function<void(double)> progress) override;
    void dispose() override;
    void stopExtractions() override;
    extractors::MultiPlatformDownloadService *service() override { return m_service.get(); }

private:
    std::unique_ptr<extractors::MultiPlatformDownloadService> m_service;
};

// An extraction result as the screen keeps it: nested maps and lists of maps as plain variants.
QVariantMap toVariantMap(const class QVariant &value);

} // namespace corvane::quickdl
