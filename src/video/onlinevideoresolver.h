#pragma once

#include "platform/result.h"
#include "videosite/streams.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace corvane::video {

// What the resolution uses of the video-site client, so tests give it a fake; the program's own is
// the videosite Sorvex. Calls may throw the client's errors.
class IOnlineVideoSite {
public:
    virtual ~IOnlineVideoSite();
    // The 11-character id of a link, or the client's argument error.
    virtual QString parseVideoId(const QString &url) = 0;
    virtual QCoro::Task<QString> videoTitle(QString videoId) = 0;
    // Only the profile named ("IOS", "ANDROID_VR", "WEB"); none: the client's default profiles.
    virtual QCoro::Task<videosite::StreamManifest> manifest(QString videoId, std::optional<QString> profile) = 0;
    virtual void close() = 0;
};
using OnlineVideoSiteFactory = std::function<std::unique_ptr<IOnlineVideoSite>()>;
std::unique_ptr<IOnlineVideoSite> makeSorvexOnlineVideoSite();

// A URL made ready for the online page: the stream to play and what the page shows of it.
struct ResolvedOnlineVideo {
    QString title;
    QString streamUrl;
    bool isYouTube = false;
    std::optional<videosite::StreamManifest> manifest;
    QString videoId;
    QString videoTitle;
};

// The resolution of a play-from-URL address: a direct address plays as it is, titled by its host; a
// video-site page asks the profiles IOS, ANDROID_VR and WEB in turn (12 s each) for a manifest with
// streams, then the default profiles when none answered, and starts on the widest muxed stream (else
// the widest video-only one). The client lives for one call and is closed on every path.
class OnlineVideoResolver {
public:
    static constexpr int kProfileTimeoutMs = 12000;
    static inline const QStringList kProfiles{QStringLiteral("IOS"), QStringLiteral("ANDROID_VR"), QStringLiteral("WEB")};

    static bool isYouTubeUrl(const QString &url);
    // The stream, or the text the user is shown.
    static QCoro::Task<platform::Result<ResolvedOnlineVideo, QString>> resolve(QString url, OnlineVideoSiteFactory factory = {});
};

} // namespace corvane::video
