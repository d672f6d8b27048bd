/*
 * Adapts the video-site client to the seam's plain types. Each request awaits the client and
 * copies the result into Site structs, while an exception from the client passes through to the
 * caller. A converted video carries its original record in an opaque handle, which lets the
 * related-videos request skip a second read.
 */
#include "audio/videositeclient.h"

#include "videosite/sorvex.h"

namespace corvane::audio {

ISorvex::~ISorvex() = default;
IPlaylistService::~IPlaylistService() = default;

namespace {

// typeName and channelTitle keep their defaults here, and durationMs stays unset when the site
// gives no duration, so callers can tell unknown from zero.
SiteVideo fromVideo(const videosite::Video &video)
{
    SiteVideo out;
    out.id = video.id.value();
    out.title = video.title;
    out.author = video.author;
    if (video.duration)
        out.durationMs = qint64(std::chrono::duration_cast<std::chrono::milliseconds>(*video.duration).count());
    out.thumbnails = SiteThumbnails{video.thumbnails.highResUrl(), video.thumbnails.maxResUrl(), video.thumbnails.standardResUrl(),
                                    video.thumbnails.mediumResUrl(), video.thumbnails.lowResUrl()};
    // A shared copy, so the record outlives the video passed in and copies of the SiteVideo share
    // it.
    out.handle = std::make_shared<const videosite::Video>(video);
    return out;
}

videosite::YoutubeApiClient profileOf(SiteProfile profile)
{
    return profile == SiteProfile::Web ? videosite::YoutubeApiClient::web() : videosite::YoutubeApiClient::androidVr();
}

// The program's video-site client behind the seam.
class SorvexImpl : public ISorvex {
public:
    QCoro::Task<QList<SiteAudioStream>> audioStreams(QString videoId, SiteProfile profile) override
    {
        const QList<videosite::YoutubeApiClient> profiles{profileOf(profile)};
        auto getting = m_client.videos.streams.getManifest(videosite::VideoId(videoId), profiles);
        const videosite::StreamManifest manifest = co_await std::move(getting);
        QList<SiteAudioStream> streams;
        for (const videosite::StreamInfo &info : manifest.audioOnly()) {
            SiteAudioStream stream;
            stream.url = info.url.toString(QUrl::FullyEncoded);
            stream.container = info.container.name;
            stream.audioCodec = info.audioCodec;
            // A bit rate of zero or less leaves both numbers unset rather than reporting 0; the
            // text form is filled either way.
            if (info.bitrate.bitsPerSecond > 0) {
                stream.bitsPerSecond = info.bitrate.bitsPerSecond;
                stream.kiloBitsPerSecond = info.bitrate.kiloBitsPerSecond();
            }
            stream.bitrateText = info.bitrate.toString();
            streams.append(stream);
        }
        co_return streams;
    }

    QCoro::Task<SiteVideo> video(QString idOrUrl) override
    {
        auto getting = m_client.videos.get(idOrUrl);
        const videosite::Video video = co_await std::move(getting);
        co_return fromVideo(video);
    }

    QCoro::Task<std::optional<QList<SiteVideo>>> relatedVideos(SiteVideo video) override
    {
        // The cast from void is unchecked: a non-null handle must come from fromVideo, or the
        // memory is read as the wrong type.
        std::shared_ptr<const videosite::Video> record = std::static_pointer_cast<const videosite::Video>(video.handle);
        // Without a handle the video is read again by id, which costs one more request.
        if (!record) {
            auto reading = m_client.videos.get(video.id);
            record = std::make_shared<const videosite::Video>(co_await std::move(reading));
        }
        auto listing = m_client.videos.getRelatedVideos(*record);
        const std::optional<videosite::RelatedVideosList> related = co_await std::move(listing);
        // None is kept apart from an empty list, which is returned when the site answers with no
        // entries.
        if (!related)
            co_return std::nullopt;
        QList<SiteVideo> out;
        for (const videosite::Video &item : *related)
            out.append(fromVideo(item));
        co_return out;
    }

    QCoro::Task<QList<SiteVideo>> search(QString query) override
    {
        auto searching = m_client.search.search(query, videosite::SearchFilter::videos());
        const videosite::VideoSearchList found = co_await std::move(searching);
        QList<SiteVideo> out;
        for (const videosite::Video &item : found)
            out.append(fromVideo(item));
        co_return out;
    }

    void close() override { m_client.close(); }

private:
    videosite::Sorvex m_client;
};

} // namespace

std::unique_ptr<ISorvex> makeSorvex() { return std::make_unique<SorvexImpl>(); }

} // namespace corvane::audio
