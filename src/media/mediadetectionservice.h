#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace corvane::webview {
struct ChannelMessage;
}

namespace corvane::media {

// What kind of thing a sighting is, from its address and content type (never from the page's word).
enum class MediaKind { None,
                       Hls,
                       Dash,
                       Video,
                       Audio,
                       Blob };

// The media the page in a tab plays or loads, as the pill and the download sheet show it.
struct MediaInfo {
    QUrl url;
    QString type; // as the page gave it ("video", "audio", "video/mp4"), may be empty
    bool isBlob = false;
    QString mediaId;
    int priority = 0; // ours: streams over files over audio over blobs
    MediaKind kind = MediaKind::None;
    friend bool operator==(const MediaInfo &, const MediaInfo &) = default;
};

// One request of the page that looked like media: from the page's fetch and XHR observer (with its
// content type) or from the profile's request interceptor (address only).
struct InterceptedRequest {
    QUrl url;
    QString contentType;
    QString method;
    friend bool operator==(const InterceptedRequest &, const InterceptedRequest &) = default;
};

// Media detection of one browser page: reads the media channel's messages (mediaDetected,
// urlChanged, request) and the interceptor's sightings, classifies them, keeps the current media
// (the highest priority wins) and a bounded list of media requests. Everything from the page is
// page data: checked, sized and resolved against the view's own address. A main-frame navigation
// clears it.
class MediaDetectionService : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxRequests = 200;

    explicit MediaDetectionService(QObject *parent = nullptr);

    std::optional<MediaInfo> currentMedia() const { return m_current; }
    QList<InterceptedRequest> interceptedRequests() const { return m_requests; }
    QUrl pageUrl() const { return m_pageUrl; }

    // The site key of an address ("youtube", "instagram", ...) from the page-download site table.
    static std::optional<QString> detectPlatformFromUrl(const QString &url);
    static MediaKind classify(const QUrl &url, const QString &contentType);
    static int priorityOf(MediaKind kind);

    // Clears the current media and its priority (the request list stays).
    void resetDetection();

    // A main-frame navigation started: everything of the old page goes.
    void handlePageStarted(const QUrl &url);
    // A message of the media channel; false when it was refused.
    bool handleChannelMessage(const webview::ChannelMessage &message);
    // A request the profile's interceptor saw for this page.
    void handleInterceptedRequest(const QUrl &url, const QString &method);

signals:
    void currentMediaChanged();
    void requestsChanged();
    // The page moved to another address without a navigation (history API).
    void pageUrlChanged(const QUrl &url);

private:
    bool offer(const QUrl &url, const QString &type, bool isBlob, const QString &mediaId, const QString &contentType);
    void addRequest(const InterceptedRequest &request);
    bool fromThisPage(const QUrl &messagePage) const;

    QUrl m_pageUrl;
    std::optional<MediaInfo> m_current;
    QList<InterceptedRequest> m_requests;
};

} // namespace corvane::media
