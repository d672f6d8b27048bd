/*
 * Turns a video site's stream manifest into the list of qualities to choose from and picks an
 * entry of it. buildStreamList() puts streams with sound first and adds video-only ones for the
 * heights still lacking, each paired with one audio stream. preferredStreamIndex() then maps the
 * quality setting to an index in that list, while firstStreamUrl() works on the manifest directly.
 */
#include "video/onlinestreams.h"

#include "videosite/streams.h"

#include <algorithm>

namespace corvane::video::OnlineStreams {

namespace {

using videosite::StreamInfo;

QList<StreamInfo> widestFirst(QList<StreamInfo> streams)
{
    std::stable_sort(streams.begin(), streams.end(),
                     [](const StreamInfo &a, const StreamInfo &b) { return a.videoResolution.width > b.videoResolution.width; });
    return streams;
}

QString labelOf(const StreamInfo &stream) { return QString::number(stream.videoResolution.height) + QLatin1Char('p'); }

bool isAvc(const StreamInfo &stream) { return stream.videoCodec.toLower().contains(QLatin1String("avc")); }

} // namespace

QList<StreamOption> buildStreamList(const videosite::StreamManifest &manifest)
{
    QList<StreamOption> out;
    QList<StreamInfo> audio = manifest.audioOnly();
    std::stable_sort(audio.begin(), audio.end(),
                     [](const StreamInfo &a, const StreamInfo &b) { return a.bitrate.bitsPerSecond > b.bitrate.bitsPerSecond; });
    // The audio stream with the highest bit rate serves every video-only option. Without one the
    // URL stays empty, and OnlineAudioSidecar::ensureFor() starts no player for such an option.
    const QString audioUrl = audio.isEmpty() ? QString() : audio.first().url.toString(QUrl::FullyEncoded);

    for (const StreamInfo &stream : widestFirst(manifest.muxed()))
        out.append({labelOf(stream), stream.url.toString(QUrl::FullyEncoded), false, {}, int(stream.videoResolution.height)});

    // One video-only stream per height: AVC before any other codec, then the higher bit rate.
    QList<StreamInfo> kept;
    for (const StreamInfo &stream : manifest.videoOnly()) {
        const auto same = std::find_if(kept.begin(), kept.end(), [&](const StreamInfo &k) {
            return k.videoResolution.height == stream.videoResolution.height;
        });
        if (same == kept.end()) {
            kept.append(stream);
            continue;
        }
        // An AVC stream at 2 Mbit/s replaces another codec's at 5 Mbit/s; on equal codec standing
        // and equal rate the earlier one stays.
        const bool better = (isAvc(stream) && !isAvc(*same))
                            || (isAvc(stream) == isAvc(*same) && stream.bitrate.bitsPerSecond > same->bitrate.bitsPerSecond);
        if (better)
            *same = stream;
    }
    for (const StreamInfo &stream : widestFirst(kept)) {
        const QString label = labelOf(stream);
        // A height already offered with sound needs no second player. Muxed 360 and 720 with
        // video-only 720 and 1080 give 720p, 360p, 1080p, so the list as a whole is not sorted by
        // height.
        if (std::any_of(out.begin(), out.end(), [&](const StreamOption &o) { return o.label == label; }))
            continue;
        out.append({label, stream.url.toString(QUrl::FullyEncoded), true, audioUrl, int(stream.videoResolution.height)});
    }
    return out;
}

// Takes the tallest stream that fits, else the shortest one above the limit: of 720, 360 and 1440,
// a limit of 1080 gives index 0 and a limit of 240 gives index 1. Equal heights keep the earlier
// entry. An empty list also gives 0, so callers must check for that before indexing.
int bestStreamIndexForHeight(const QList<StreamOption> &streams, int height)
{
    int best = -1;
    for (int i = 0; i < streams.size(); ++i) {
        if (streams[i].height <= height && (best < 0 || streams[i].height > streams[best].height))
            best = i;
    }
    if (best >= 0)
        return best;
    for (int i = 0; i < streams.size(); ++i) {
        if (streams[i].height > 0 && (best < 0 || streams[i].height < streams[best].height))
            best = i;
    }
    return best < 0 ? 0 : best;
}

std::optional<int> preferredQualityHeight(const QString &setting)
{
    if (setting == QLatin1String("1080"))
        return 1080;
    if (setting == QLatin1String("2160"))
        return 2160;
    return std::nullopt;
}

// No value means that no preference applies, which differs from index 0: another site, an empty
// list, or a setting other than the two known heights.
std::optional<int> preferredStreamIndex(const QList<StreamOption> &streams, bool isYouTube, const QString &setting)
{
    if (!isYouTube || streams.isEmpty())
        return std::nullopt;
    const std::optional<int> height = preferredQualityHeight(setting);
    if (!height)
        return std::nullopt;
    return bestStreamIndexForHeight(streams, *height);
}

QString firstStreamUrl(const videosite::StreamManifest &manifest)
{
    // Streams with sound win even over a wider video-only one; the result is empty when the
    // manifest has neither kind.
    const QList<StreamInfo> muxed = widestFirst(manifest.muxed());
    if (!muxed.isEmpty())
        return muxed.first().url.toString(QUrl::FullyEncoded);
    const QList<StreamInfo> videoOnly = widestFirst(manifest.videoOnly());
    return videoOnly.isEmpty() ? QString() : videoOnly.first().url.toString(QUrl::FullyEncoded);
}

} // namespace corvane::video::OnlineStreams
