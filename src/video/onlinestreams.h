#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace corvane::videosite {
class StreamManifest;
}

namespace corvane::video {

// One entry of the online page's quality list.
struct StreamOption {
    QString label; // "720p"; empty for the retry entry
    QString url;
    bool videoOnly = false;
    QString audioUrl; // the best audio-only stream, for video-only entries
    int height = 0;

    bool operator==(const StreamOption &) const = default;
};

// The online page's choice of streams from a video-site manifest: the list it offers (muxed entries
// widest first, then video-only entries of the heights no muxed stream has, one per height with AVC
// preferred), the entry for a preferred height and the stream a resolution starts on.
namespace OnlineStreams {

QList<StreamOption> buildStreamList(const videosite::StreamManifest &manifest);
// The greatest height not above h (the earliest of equal ones), else the smallest height above 0,
// else 0.
int bestStreamIndexForHeight(const QList<StreamOption> &streams, int height);
// 1080 for "1080", 2160 for "2160", none for "auto" (or anything else).
std::optional<int> preferredQualityHeight(const QString &setting);
std::optional<int> preferredStreamIndex(const QList<StreamOption> &streams, bool isYouTube, const QString &setting);
// The widest muxed stream's URL, else the widest video-only one's; empty when there is neither.
QString firstStreamUrl(const videosite::StreamManifest &manifest);

} // namespace OnlineStreams

} // namespace corvane::video
