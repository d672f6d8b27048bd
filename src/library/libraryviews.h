#pragma once

#include "audio/audioartworkservice.h"
#include "audio/audiolyricsservice.h"
#include "audio/audiometadataservice.h"
#include "audio/audiourlservice.h"
#include "audio/sleeptimerservice.h"
#include "library/libraryservice.h"
#include "library/playhistoryservice.h"
#include "library/recommendationfeed.h"
#include "library/urlaudiodownloader.h"
#include "platform/canceltoken.h"
#include "platform/required.h"
#include "uikit/qmltables.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace corvane::library {

// The music search and the radio of the library's page and search sheet, and the warming of the
// links they may play next.
struct OnlineMusic {
    platform::Required<QCoro::Task<QList<audio::YouTubeMusicSearchResult>>(QString query)> search;
    platform::Required<QCoro::Task<QList<audio::YouTubeMusicSearchResult>>(QHash<QString, double> affinity, QString artist,
                                                                           QString title, QString seedVideoId)>
        radio;
    platform::Required<void(QStringList watchUrls)> warm;
};

// The music of the audio link service links (which must outlive every state given it).
OnlineMusic musicOf(audio::AudioUrlService &links);

// A track's lyrics; gone is cancelled when the asker no longer waits for the answer.
using LyricsLookup = platform::Required<QCoro::Task<audio::AudioLyricsResult>(QString artist, QString title, std::optional<qint64> durationMs,
                                                                              bool force, platform::CancelToken gone)>;

// The lyrics of the lyrics service (which must outlive every state given it).
LyricsLookup lyricsOf(audio::AudioLyricsService &service);

// A song's art from the music catalogues by its artist (may be empty) and title; none when they
// have none.
using ArtworkLookup = platform::Required<QCoro::Task<std::optional<QByteArray>>(QString artist, QString title)>;

// The art of the catalogue service (which must outlive every state given it).
ArtworkLookup artworkOf(audio::AudioArtworkService &catalogue);

// The add-from-link sheet's lookups: one link's track, a video-site playlist's summary, and its
// entries.
struct LinkLookups {
    platform::Required<QCoro::Task<audio::ResolvedAudio>(QString link)> resolve;
    platform::Required<QCoro::Task<audio::YouTubePlaylistInfo>(QString link)> previewPlaylist;
    platform::Required<QCoro::Task<QList<audio::ResolvedAudio>>(QString link)> resolvePlaylist;
};

// The lookups of the audio link service links (which must outlive every state given it).
LinkLookups linksOf(audio::AudioUrlService &links);

// What the library's views that QML makes reach of other subsystems, attached to the engine that
// makes them (attachViews); a state made in C++ is given it.
struct LibraryViews {
    // A site's icon, from the browser's icon service; none for a site without one (or with
    // pictures off).
    platform::Required<QCoro::Task<std::optional<QByteArray>>(QString url)> siteIcon;
    OnlineMusic music;
    LyricsLookup lyrics;
    ArtworkLookup artwork;
    LinkLookups links;
    // The for-you feed the page's home and the search sheet show and refresh (outlives the engine).
    RecommendationFeed &recommendations;
    // The tag reader of local tracks, the audio engine's too (outlives the engine).
    audio::AudioMetadataService &tags;
};

// The table of the engine that made state (a wiring fault of the program when it has none).
inline LibraryViews viewsOf(const QObject &state) { return uikit::tableOf<LibraryViews>(state); }

// The library views this engine makes reach their neighbours through views.
inline void attachViews(QQmlEngine &engine, LibraryViews views) { uikit::attachTable(engine, std::move(views)); }

// The stores the library's views that QML makes show and change: the library, the play history,
// the offline download queue and the sleep timer (all outlive the engine), attached to the engine that makes them
// (attachStores).
struct LibraryStores {
    LibraryService &library;
    PlayHistoryService &history;
    // The offline download queue the program's library was installed with.
    UrlAudioDownloader &downloader;
    // The player's sleep timer, which its sheet shows and sets.
    audio::SleepTimerService &sleepTimer;
};

// The stores of the engine that made state (a wiring fault of the program when it has none).
inline LibraryStores storesOf(const QObject &state) { return uikit::tableOf<LibraryStores>(state); }

// The library views this engine makes show the stores in stores.
inline void attachStores(QQmlEngine &engine, LibraryStores stores) { uikit::attachTable(engine, stores); }

} // namespace corvane::library
