// Feeds what the video site serves to the client's readers: a watch page (HTML with the site's
// configuration and player JSON in its scripts) with its player JSON, like counts and music cards; a
// playlist page and its videos; a search results page and each result; the player JSON itself (an
// input starting "{"), as the player endpoint answers, with every stream's facts; an HLS master
// playlist (an input starting "#"); and a caption track's timed text (an input starting "<?xml" or
// "<timedtext").
// The readers throw on what does not read; the client turns that into a failed lookup.
#include "quietlog.h"
#include "streamreading.h"

#include "videosite/manifests.h"
#include "videosite/playerresponse.h"
#include "videosite/playlists.h"
#include "videosite/videoclient.h"
#include "videosite/watchpage.h"

#include "platform/html.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <exception>

using namespace corvane::videosite;

namespace {

void readPlayer(const PlayerResponse &player)
{
    guarded([&] { (void)player.playabilityStatus(); });
    guarded([&] { (void)player.videoPlayabilityError(); });
    guarded([&] { (void)player.previewVideoId(); });
    guarded([&] { (void)player.videoTitle(); });
    guarded([&] { (void)player.videoAuthor(); });
    guarded([&] { (void)player.videoChannelId(); });
    guarded([&] { (void)player.videoDescription(); });
    guarded([&] { (void)player.videoDuration(); });
    guarded([&] { (void)player.videoViewCount(); });
    guarded([&] { (void)player.videoKeywords(); });
    guarded([&] { (void)player.isLive(); });
    guarded([&] { (void)player.videoUploadDate(); });
    guarded([&] { (void)player.videoPublishDate(); });
    guarded([&] { (void)player.hlsManifestUrl(); });
    guarded([&] { (void)player.dashManifestUrl(); });
    guarded([&] { readStreams(player.muxedStreams()); });
    guarded([&] { readStreams(player.adaptiveStreams()); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Pages of the site run to a few megabytes.
    if (size > 8 * 1024 * 1024)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (size > 0 && data[0] == '{') {
        guarded([&] { readPlayer(PlayerResponse::parse(text)); });
        return 0;
    }
    if (text.startsWith(QLatin1String("<?xml")) || text.startsWith(QLatin1String("<timedtext"))) {
        guarded([&] { (void)ClosedCaptionClient::parseTrack(text); });
        return 0;
    }
    if (size > 0 && data[0] == '#') {
        guarded([&] { readStreams(HlsManifest::parse(text).streams()); });
        return 0;
    }
    const corvane::platform::HtmlDocument document = corvane::platform::HtmlDocument::parse(text);
    guarded([&] {
        const auto page = WatchPage::parse(document, WatchPage::parseCookies(QString()));
        guarded([&] { (void)page->isOk(); });
        guarded([&] { (void)page->isVideoAvailable(); });
        guarded([&] { (void)page->ytCfg(); });
        guarded([&] { (void)page->videoLikeCount(); });
        guarded([&] { (void)page->videoDislikeCount(); });
        guarded([&] { (void)page->initialData().getMusicData(); });
        guarded([&] { readPlayer(page->playerResponse()); });
    });
    guarded([&] {
        const auto playlist = PlaylistPage::parse(document, QStringLiteral("PLfuzz"));
        guarded([&] { (void)playlist->exists(); });
        guarded([&] { (void)playlist->title(); });
        guarded([&] { (void)playlist->author(); });
        guarded([&] { (void)playlist->description(); });
        guarded([&] { (void)playlist->viewCount(); });
        guarded([&] { (void)playlist->videoCount(); });
        guarded([&] { (void)playlist->continuationToken(); });
        guarded([&] { (void)playlist->videos(); });
    });
    guarded([&] {
        const SearchPage search(document);
        for (const SearchResult &result : search.searchContent())
            (void)searchResultLogLine(result);
    });
    return 0;
}
