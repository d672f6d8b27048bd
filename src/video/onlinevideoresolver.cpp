/*
 * Turns an address into what the online page plays, or into a text for the user. resolve() hands a
 * non-site address straight back; for a site link it makes one client, takes the video id from the
 * link, reads the title, then asks for manifests profile by profile and picks the stream URL from
 * the one it kept. The title is optional and a profile that fails is passed over, but a bad id or
 * a failed last request ends the call with an error text.
 */
#include "video/onlinevideoresolver.h"

#include "platform/clockwait.h"
#include "video/logging.h"
#include "video/mediatext.h"
#include "video/onlinestreams.h"
#include "videosite/site.h"
#include "videosite/sorvex.h"

#include <QObject>
#include <QUrl>

#include <stdexcept>

namespace corvane::video {

IOnlineVideoSite::~IOnlineVideoSite() = default;

namespace {

// The program's video-site client; each call keeps it alive in its own frame past a time-out.
class SorvexOnlineVideoSite : public IOnlineVideoSite {
public:
    QString parseVideoId(const QString &url) override { return videosite::VideoId(url).value(); }

    QCoro::Task<QString> videoTitle(QString videoId) override
    {
        // The frame's own reference lets the request finish even if the site object, and with it
        // m_client, is destroyed while this coroutine is suspended.
        std::shared_ptr<videosite::Sorvex> client = m_client;
        auto getting = client->videos.get(videosite::VideoId(videoId));
        const videosite::Video video = co_await std::move(getting);
        co_return video.title;
    }

    QCoro::Task<videosite::StreamManifest> manifest(QString videoId, std::optional<QString> profile) override
    {
        std::shared_ptr<videosite::Sorvex> client = m_client;
        // Stays unset when no profile is named, which leaves the choice of profiles to the client.
        std::optional<QList<videosite::YoutubeApiClient>> profiles;
        if (profile) {
            // Names other than "IOS" and "ANDROID_VR" end up as the web client, so a new entry in
            // kProfiles needs its own branch here.
            const videosite::YoutubeApiClient chosen = *profile == QLatin1String("IOS")          ? videosite::YoutubeApiClient::ios()
                                                       : *profile == QLatin1String("ANDROID_VR") ? videosite::YoutubeApiClient::androidVr()
                                                                                                 : videosite::YoutubeApiClient::web();
            profiles = QList<videosite::YoutubeApiClient>{chosen};
        }
        auto getting = client->videos.streams.getManifest(videosite::VideoId(videoId), profiles);
        co_return co_await std::move(getting);
    }

    void close() override { m_client->close(); }

private:
    std::shared_ptr<videosite::Sorvex> m_client = std::make_shared<videosite::Sorvex>();
};

// Closes the site when the coroutine's scope ends, whether by co_return, by an exception or by the
// frame being destroyed. It borrows the pointer, which must not be null.
struct SiteCloser {
    IOnlineVideoSite *site;
    ~SiteCloser() { site->close(); }
};

} // namespace

std::unique_ptr<IOnlineVideoSite> makeSorvexOnlineVideoSite() { return std::make_unique<SorvexOnlineVideoSite>(); }

bool OnlineVideoResolver::isYouTubeUrl(const QString &url)
{
    return videosite::site::isSiteLink(url.trimmed());
}

QCoro::Task<platform::Result<ResolvedOnlineVideo, QString>> OnlineVideoResolver::resolve(QString url, OnlineVideoSiteFactory factory)
{
    ResolvedOnlineVideo out;
    out.isYouTube = isYouTubeUrl(url);
    out.streamUrl = url;
    if (!out.isYouTube) {
        out.title = QUrl(url).host();
        co_return out;
    }
    out.title = QStringLiteral("YouTube");
    const std::unique_ptr<IOnlineVideoSite> site = factory ? factory() : makeSorvexOnlineVideoSite();
    // Declared after site, so it is destroyed first and close() still runs on a live object.
    const SiteCloser closer{site.get()};
    QObject context;
    try {
        out.videoId = site->parseVideoId(url);
        // A title that can't be read must not stop playback, so its errors end here and the title
        // stays "YouTube". The id is parsed outside this block: without it nothing can be asked
        // for.
        try {
            auto reading = site->videoTitle(out.videoId);
            const QString title = (co_await std::move(reading)).trimmed();
            if (!title.isEmpty())
                out.title = title;
        } catch (const std::exception &e) {
            qCInfo(lcVideo).noquote() << "online video details:" << e.what();
        }
        out.videoTitle = out.title;
        for (const QString &profile : kProfiles) {
            try {
                auto asking = platform::withTimeout(site->manifest(out.videoId, profile), kProfileTimeoutMs, &context);
                std::optional<videosite::StreamManifest> got = co_await std::move(asking);
                // An empty result means the time ran out; the next profile gets its own full wait.
                if (!got)
                    continue;
                out.manifest = std::move(got);
                // A manifest with neither muxed nor video-only streams is kept but doesn't end the
                // search; a later answer replaces it. If none does, it still counts as an answer
                // and the default request below is skipped.
                if (!out.manifest->muxed().isEmpty() || !out.manifest->videoOnly().isEmpty())
                    break;
            } catch (const std::exception &e) {
                qCInfo(lcVideo).noquote() << "online video profile" << profile << "failed:" << e.what();
            }
        }
        // Reached only when each profile threw or timed out. With three waits of 12 s before it,
        // this fourth one brings the manifest requests to at most about 48 s.
        if (!out.manifest) {
            auto asking = platform::withTimeout(site->manifest(out.videoId, std::nullopt), kProfileTimeoutMs, &context);
            std::optional<videosite::StreamManifest> got = co_await std::move(asking);
            // Thrown so that the outer handler turns it into the user's text, which then ends in
            // ": timed out".
            if (!got)
                throw std::runtime_error("timed out");
            out.manifest = std::move(got);
        }
        // The manifest is set by now, either by the loop or by the default request, which throws
        // when it has none.
        out.streamUrl = OnlineStreams::firstStreamUrl(*out.manifest);
        if (out.streamUrl.isEmpty())
            co_return mediaText("online_play_no_stream");
    } catch (const std::exception &e) {
        co_return mediaText("online_play_yt_error") + QStringLiteral(": ") + QString::fromUtf8(e.what());
    }
    co_return out;
}

} // namespace corvane::video
