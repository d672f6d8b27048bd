#include "media/mediadetectionservice.h"

#include "media/logging.h"
#include "media/mediamessage.h"

#include "downloads/platformdownloadservice.h"
#include "storage/filenaming.h"
#include "webview/urlrules.h"
#include "webview/webviewtypes.h"

using namespace Qt::StringLiterals;

namespace corvane::media {

namespace {

QString pathSuffix(const QUrl &url)
{
    return storage::FileNaming::extensionOf(url.path());
}

QUrl withoutFragment(QUrl url)
{
    url.setFragment(QString());
    return url;
}

} // namespace

MediaDetectionService::MediaDetectionService(QObject *parent)
    : QObject(parent)
{
}

std::optional<QString> MediaDetectionService::detectPlatformFromUrl(const QString &url)
{
    // The site table of page downloads; the cookie jar is not needed to read it.
    static const downloads::PlatformDownloadService table(nullptr, nullptr);
    return table.detectPlatformFromUrl(url);
}

MediaKind MediaDetectionService::classify(const QUrl &url, const QString &contentType)
{
    if (url.scheme() == "blob"_L1)
        return MediaKind::Blob;
    const QString type = contentType.section(u';', 0, 0).trimmed().toLower();
    const QString suffix = pathSuffix(url);
    // Segments of a stream are not media to offer: the playlist that lists them is.
    if (suffix == ".ts"_L1 || suffix == ".m4s"_L1 || type == "video/mp2t"_L1 || type == "video/iso.segment"_L1)
        return MediaKind::None;
    if (suffix == ".m3u8"_L1 || type.contains("mpegurl"_L1))
        return MediaKind::Hls;
    if (suffix == ".mpd"_L1 || type == "application/dash+xml"_L1)
        return MediaKind::Dash;
    static const QStringList videoSuffixes{u".mp4"_s, u".webm"_s, u".mov"_s, u".m4v"_s, u".mkv"_s, u".ogv"_s,
                                           u".flv"_s, u".3gp"_s};
    static const QStringList audioSuffixes{u".mp3"_s, u".m4a"_s, u".aac"_s, u".ogg"_s, u".opus"_s, u".flac"_s,
                                           u".wav"_s, u".weba"_s};
    if (videoSuffixes.contains(suffix) || type.startsWith("video/"_L1))
        return MediaKind::Video;
    if (audioSuffixes.contains(suffix) || type.startsWith("audio/"_L1))
        return MediaKind::Audio;
    return MediaKind::None;
}

int MediaDetectionService::priorityOf(MediaKind kind)
{
    switch (kind) {
    case MediaKind::Hls:
    case MediaKind::Dash:
        return 4;
    case MediaKind::Video:
        return 3;
    case MediaKind::Audio:
        return 2;
    case MediaKind::Blob:
        return 1;
    case MediaKind::None:
        break;
    }
    return 0;
}

void MediaDetectionService::resetDetection()
{
    if (!m_current)
        return;
    m_current.reset();
    emit currentMediaChanged();
}

void MediaDetectionService::handlePageStarted(const QUrl &url)
{
    m_pageUrl = url;
    resetDetection();
    if (!m_requests.isEmpty()) {
        m_requests.clear();
        emit requestsChanged();
    }
}

bool MediaDetectionService::fromThisPage(const QUrl &messagePage) const
{
    return m_pageUrl.isEmpty() || withoutFragment(messagePage) == withoutFragment(m_pageUrl);
}

bool MediaDetectionService::handleChannelMessage(const webview::ChannelMessage &message)
{
    const std::optional<MediaMessage> decoded = decodeMediaMessage(message.payload, message.pageUrl);
    if (!decoded)
        return false;
    if (decoded->event == MediaMessage::Event::UrlChanged) {
        // The view's own address is what counts; the payload only says that it moved.
        const QUrl now = message.pageUrl;
        if (!now.isValid() || withoutFragment(now) == withoutFragment(m_pageUrl))
            return false;
        m_pageUrl = now;
        resetDetection();
        emit pageUrlChanged(now);
        return true;
    }
    if (m_pageUrl.isEmpty())
        m_pageUrl = message.pageUrl;
    // A late message of the page this tab has left.
    if (!fromThisPage(message.pageUrl))
        return false;
    // The app's own scanner page shows the camera, never something to download.
    if (webview::UrlRules::isInternalScannerUrl(message.pageUrl.toString()))
        return false;
    const QUrl &url = decoded->url;
    if (url.isEmpty())
        return false;
    if (decoded->event == MediaMessage::Event::Request) {
        if (classify(url, decoded->contentType) == MediaKind::None || url.scheme() == "blob"_L1)
            return false;
        addRequest({url, decoded->contentType, decoded->method});
        return offer(url, QString(), false, QString(), decoded->contentType);
    }
    if (decoded->event == MediaMessage::Event::MediaDetected)
        return offer(url, decoded->type, url.scheme() == "blob"_L1, decoded->mediaId, decoded->contentType);
    return false;
}

void MediaDetectionService::handleInterceptedRequest(const QUrl &url, const QString &method)
{
    if (classify(url, QString()) == MediaKind::None || url.scheme() == "blob"_L1
        || webview::UrlRules::isInternalScannerUrl(m_pageUrl.toString()))
        return;
    addRequest({url, QString(), method.toUpper()});
    offer(url, QString(), false, QString(), QString());
}

void MediaDetectionService::addRequest(const InterceptedRequest &request)
{
    for (const auto &r : std::as_const(m_requests)) {
        if (r.url == request.url) {
            if (r.contentType.isEmpty() && !request.contentType.isEmpty()) {
                m_requests.removeOne(r);
                break;
            }
            return;
        }
    }
    m_requests.append(request);
    while (m_requests.size() > kMaxRequests)
        m_requests.removeFirst();
    emit requestsChanged();
}

bool MediaDetectionService::offer(const QUrl &url, const QString &type, bool isBlob, const QString &mediaId,
                                  const QString &contentType)
{
    MediaKind kind = classify(url, contentType.isEmpty() ? type : contentType);
    if (kind == MediaKind::None) {
        // A media element's source needs no telling suffix: the element says what it is.
        if (type.isEmpty())
            return false;
        kind = type.contains("audio"_L1, Qt::CaseInsensitive) ? MediaKind::Audio : MediaKind::Video;
    }
    MediaInfo info;
    info.url = url;
    info.type = type.isEmpty() ? (kind == MediaKind::Audio ? u"audio"_s : u"video"_s) : type;
    info.isBlob = isBlob;
    info.mediaId = mediaId;
    info.kind = kind;
    info.priority = priorityOf(kind);
    // The first of equal priority stays: a master playlist comes before the variants it lists.
    if (m_current && (m_current->priority >= info.priority))
        return false;
    qCDebug(lcMedia) << "media detected" << int(kind);
    m_current = info;
    emit currentMediaChanged();
    return true;
}

} // namespace corvane::media
