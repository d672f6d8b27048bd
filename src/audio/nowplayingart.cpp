/*
 * Builds the now-playing record of a track: a minimal one at once from its name or fields, and a
 * full one with tags and cover after some waiting. The cover of a local file is looked for in
 * memory, then in the disk cache, then in the sources findArt goes through; an online track tries
 * its own picture link first and then a lookup by artist and title. When neither path yields a
 * cover, the app's logo is tried. The maps in memory are emptied together by forgetAll, and
 * several coroutines watch the context through a guarded pointer and return early once it is gone.
 */
#include "audio/nowplayingart.h"

#include "audio/audiomanagerinternal.h"
#include "audio/filetitles.h"
#include "audio/lookuptext.h"
#include "audio/videositedomains.h"
#include "i18n/mediastrings.h"
#include "platform/datawipe.h"
#include "platform/ffmpegrunner.h"
#include "platform/httpclient.h"
#include "platform/logging.h"
#include "platform/paths.h"
#include "storage/artcache.h"
#include "storage/thumbnailservice.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>

namespace corvane::audio {

using detail::describe;

namespace {

constexpr int kRemoteArtMs = 8000;
// Eight times the default limit of getWithin (4 MiB), as a picture can be far larger than a text
// reply.
constexpr qint64 kMaxRemoteArtBytes = 32 * 1024 * 1024;

// Gives text of any length a name of 40 hex digits, which fits in a file name whatever characters
// the text holds.
QString sha1Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// An empty file that opens gives an empty array, not nullopt; error is set just when the open
// fails.
std::optional<QByteArray> readWhole(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    return file.readAll();
}

bool writeWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    QFile file(path);
    // The flush is part of the test because write may only fill a buffer, so a full disk can show
    // up here first. A failed write can leave a partial file behind.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// A title that changes when its media extension is taken off still looks like a file name.
bool endsWithMediaExtension(const QString &title) { return FileTitles::withoutMediaExtension(title) != title; }

QString sizeText(const std::optional<QByteArray> &bytes)
{
    // "null" in the log stands for a remembered miss, which differs from a cover of 0 bytes.
    return bytes ? QString::number(bytes->size()) + u'b' : QStringLiteral("null");
}

} // namespace

// --- Minimal and full items ---

NowPlayingArt::NowPlayingArt(Sources sources, QObject *context)
    : m_sources(std::move(sources))
    , m_context(context)
    , m_thumbnailService(m_sources.ffmpeg ? std::make_unique<storage::ThumbnailService>(
                             *m_sources.ffmpeg, storage::ThumbnailService::diskCacheDir(*m_sources.paths))
                                          : nullptr)
    , m_wipeOwner(std::make_unique<QObject>())
{
    // The callback captures this object, and it is registered with m_wipeOwner, which this object
    // owns.
    platform::DataWipe::instance().registerStore(QStringLiteral("now-playing covers"), m_wipeOwner.get(), [this] { forgetAll(); });
}

NowPlayingArt::~NowPlayingArt() = default;

void NowPlayingArt::forgetAll()
{
    // m_appLogoArtUri stays: it points to the app's own picture and tells nothing about what was
    // played.
    m_artBytesByPath.clear();
    m_remoteArtUriByUrl.clear();
    m_remoteArtLookups.clear();
}

MediaItem NowPlayingArt::minimalItem(const QString &file)
{
    MediaItem item;
    item.id = file;
    item.title = FileTitles::deriveTitleFromFilename(file);
    // The last flag marks the title as a guess from the file name; buildItem replaces it once a
    // title has come from the tags.
    item.extras = {{QStringLiteral("filePath"), file},
                   {QStringLiteral("path"), file},
                   {QStringLiteral("kind"), QStringLiteral("file")},
                   {QLatin1String(MediaItem::kTitleFromFileName), true}};
    return item;
}

MediaItem NowPlayingArt::minimalItemForTrack(const LibraryTrack &track)
{
    const QString id = track.id();
    if (track.isLocalFile()) {
        // Starts from the file's minimal record, so the title is the one derived from the file
        // name, not the track's own. The id stays the path when the track has none, whereas the
        // trackId extra is stored even when empty, and the kind changes from "file" to
        // "localFile".
        MediaItem item = minimalItem(track.ref);
        if (!id.isEmpty())
            item.id = id;
        item.extras.insert(QStringLiteral("trackId"), id);
        item.extras.insert(QStringLiteral("url"), track.ref);
        item.extras.insert(QStringLiteral("kind"), QStringLiteral("localFile"));
        return item;
    }
    MediaItem item;
    item.id = id;
    const QString title = track.title.value_or(QString()).trimmed();
    const QString artist = track.artist.value_or(QString()).trimmed();
    const bool direct = track.kind == LibraryTrackKind::DirectUrl;
    // A missing title and one of blanks alone both end up empty after the trimming, and get a
    // general text that depends on the kind of track.
    item.title = !title.isEmpty() ? title : i18n::AudioPlayerStrings::get(direct ? QStringLiteral("online_audio") : QStringLiteral("youtube_audio"));
    if (!artist.isEmpty()) {
        item.artist = artist;
    } else if (direct) {
        const QUrl url(track.ref, QUrl::StrictMode);
        // A link that does not parse strictly has no host to show, so a fixed word takes its
        // place.
        item.artist = url.isValid() ? url.host() : QStringLiteral("Streaming");
    } else {
        item.artist = VideoSiteDomains::kTable.mainDomain;
    }
    item.extras = {{QStringLiteral("trackId"), id}, {QStringLiteral("url"), track.ref}, {QStringLiteral("kind"), kindName(track.kind)}};
    return item;
}

QCoro::Task<MediaItem> NowPlayingArt::buildItem(QString file)
{
    // Starting from the minimal record means an early return after either of the first two waits
    // still hands back a usable id and title.
    MediaItem item = minimalItem(file);
    // The engine may be gone when a read ends (tests make one per case): nothing more is asked of it.
    QPointer<QObject> self(m_context);
    const AudioMetadata tags = co_await m_sources.readTags(file);
    if (!self)
        co_return item;
    // A blank title tag leaves both the derived title and its flag as they are, so the two keep
    // matching.
    if (!tags.title.trimmed().isEmpty()) {
        item.title = tags.title.trimmed();
        item.extras.insert(QLatin1String(MediaItem::kTitleFromFileName), tags.titleFromFileName);
    }
    item.artist = tags.artist;
    item.extras.insert(QLatin1String(MediaItem::kArtistFromFileName), tags.artistFromFileName);
    // The length comes from currentDuration and not from the tags, and it is read after the wait
    // for them.
    item.durationMs = m_sources.currentDuration();
    const std::optional<QUrl> art = co_await artUriForFile(file);
    if (!self)
        co_return item;
    if (art)
        item.artUri = *art;
    else if (const std::optional<QUrl> logo = co_await appLogoArtUri())
        item.artUri = *logo;
    co_return item;
}

QCoro::Task<std::optional<QUrl>> NowPlayingArt::artUriForFile(QString file)
{
    // A locked file's cover is never written anywhere: its record shows the app's logo.
    if (m_sources.paths->keepsNoTraces(file))
        co_return std::nullopt;
    QPointer<QObject> self(m_context);
    // Taken before the search and handed to the write, so that data deleted while the search ran
    // can be told from data deleted earlier.
    const platform::WipeMark started;
    const std::optional<QByteArray> art = co_await extractArt(file);
    if (!art || !self)
        co_return std::nullopt;
    // extractArt tries to write this same file, so it is normally there by now. The write below
    // serves the other cases, such as a cover taken from memory after the file was removed, or a
    // first write that failed.
    const QString cacheFile = artworkCacheFileForPath(file);
    const QFileInfo cached(cacheFile);
    if (cached.isFile() && cached.size() > 0)
        co_return QUrl::fromLocalFile(cacheFile);
    QString error;
    if (!storage::ArtCache::write(started, cacheFile, *art, &error)) {
        qCWarning(lcAudio).noquote() << "artwork cache re-write failed:" << error;
        co_return std::nullopt;
    }
    co_return QUrl::fromLocalFile(cacheFile);
}

QCoro::Task<MediaItem> NowPlayingArt::buildItemForTrack(LibraryTrack track)
{
    const MediaItem minimal = minimalItemForTrack(track);
    if (track.isLocalFile()) {
        MediaItem item = co_await buildItem(track.ref);
        // buildItem has set the path as id, so the track's id is put back, and the track's extras
        // go in after those from the tags.
        item.id = minimal.id;
        item.takeExtras(minimal.extras);
        co_return item;
    }
    MediaItem item;
    item.id = minimal.id;
    item.title = minimal.title;
    item.artist = minimal.artist;
    item.extras = minimal.extras;
    // The track's stored fields are passed, not the shown ones: an untitled track sends an empty
    // title here, not the general text that minimalItemForTrack put in its place.
    if (const std::optional<QUrl> art = co_await resolveArtworkUriForTrack(track.artist.value_or(QString()).trimmed(),
                                                                           track.artworkUrl, track.title.value_or(QString()).trimmed()))
        item.artUri = *art;
    else if (const std::optional<QUrl> logo = co_await appLogoArtUri())
        item.artUri = *logo;
    co_return item;
}

// --- Cover art of a local file ---

QString NowPlayingArt::artworkCacheFileForPath(const QString &path) const
{
    return storage::ArtCache::fileForPath(*m_sources.paths, path);
}

std::optional<QByteArray> NowPlayingArt::readSidecarArtwork(const QString &file)
{
    const qsizetype dot = file.lastIndexOf(u'.');
    // For "music/song.flac" the base is "music/song", so "music/song.jpg" is tried first and
    // "music/song.webp" last. Without a dot, or with one as the first character, the extension is
    // added to the whole path.
    const QString base = dot <= 0 ? file : file.left(dot);
    for (const char *extension : {".jpg", ".jpeg", ".png", ".webp"}) {
        const QString candidate = base + QLatin1String(extension);
        const QFileInfo info(candidate);
        if (!info.isFile() || info.size() == 0)
            continue;
        QString error;
        if (std::optional<QByteArray> bytes = readWhole(candidate, &error))
            return bytes;
        qCWarning(lcAudio).noquote() << "sidecar artwork read failed for" << candidate << ":" << error;
        // Missing and empty images are passed over, but the first one with content decides: if it
        // cannot be read, the remaining extensions are not tried.
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> NowPlayingArt::cleanTitleForItunesSearch(const QString &text)
{
    static const QRegularExpression hashtags = lookup::ecmaRegex(QStringLiteral("#\\S+"));
    static const QRegularExpression mentions = lookup::ecmaRegex(QStringLiteral("@\\S+"));
    static const QRegularExpression copyCounter = lookup::ecmaRegex(QStringLiteral("\\s*\\(\\d+\\)\\s*$"));
    static const QRegularExpression edges = lookup::ecmaRegex(QStringLiteral("^[,.\\-\\s']+|[,.\\-\\s']+$"));
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    QString t = FileTitles::stripPictographRunes(FileTitles::withoutMediaExtension(text.trimmed()));
    // Tags and mentions become a space instead of vanishing, so the words on either side do not
    // run together.
    t = lookup::spaced(t, hashtags);
    t = lookup::spaced(t, mentions);
    // With "video_My_Song (2)" at this point, the counter goes first, then the prefix "video_",
    // and the underscore left over becomes a space, which gives "My Song".
    t.remove(copyCounter);
    const QString lower = t.toLower();
    // The comparison runs on the lower-case copy while the cut is made in t, which keeps its
    // capitals. One prefix at most is removed: "video song x" becomes "song x".
    for (const char *prefix : {"instagram post ", "ig post ", "tiktok ", "download ", "video ", "video_", "song ", "song_"}) {
        if (lower.startsWith(QLatin1String(prefix))) {
            t = t.mid(qsizetype(qstrlen(prefix)));
            break;
        }
    }
    // Done before collapse, so that a run of underscores also shrinks to one space.
    t.replace(u'_', u' ');
    t = lookup::collapse(t);
    t.remove(edges);
    t = t.trimmed();
    // Two characters or fewer, or digits alone, are too vague to search for: "ab" and "2024" both
    // give nothing.
    if (t.size() <= 2 || digits.match(t).hasMatch())
        return std::nullopt;
    return t;
}

QCoro::Task<std::optional<QByteArray>> NowPlayingArt::extractArt(QString file)
{
    const QString name = FileTitles::displayFileName(file);
    // Nothing of a locked file is remembered, in memory or on disk.
    const bool keep = !m_sources.paths->keepsNoTraces(file);
    // A stored nullopt counts as a hit too, so a file found to have no cover is not searched again
    // until forgetAll clears the map.
    if (const auto it = m_artBytesByPath.constFind(file); it != m_artBytesByPath.constEnd()) {
        qCDebug(lcAudio).noquote() << QStringLiteral("[art] \"%1\" → memory-cache (%2)").arg(name, sizeText(*it));
        co_return *it;
    }
    QPointer<QObject> self(m_context);
    // Left empty for a locked file, which makes the disk lookup below skip it.
    const QString cacheFile = keep ? artworkCacheFileForPath(file) : QString();
    if (const QFileInfo cached(cacheFile); !cacheFile.isEmpty() && cached.isFile() && cached.size() > 0) {
        QString error;
        if (std::optional<QByteArray> bytes = readWhole(cacheFile, &error)) {
            m_artBytesByPath.insert(file, bytes);
            qCDebug(lcAudio).noquote() << QStringLiteral("[art] \"%1\" → disk-cache (%2b)").arg(name).arg(bytes->size());
            co_return bytes;
        }
        // An unreadable cache file is not the end: the search below goes on as if there were none,
        // and may write the file anew.
        qCWarning(lcAudio).noquote() << "per-path art cache read failed:" << error;
    }

    // Set just before the search, whose waits can be long enough for the user to delete all data
    // meanwhile.
    const platform::WipeMark started;
    const FoundArt found = co_await findArt(file);
    if (!self)
        co_return std::nullopt;
    const std::optional<QByteArray> art = found.bytes;
    // A cover found for a file played before "Delete all data" is shown, but not remembered.
    if (keep && !started.wiped())
        m_artBytesByPath.insert(file, art);
    if (!art) {
        qCDebug(lcAudio).noquote() << QStringLiteral("[art] \"%1\" → app-logo-fallback (every source returned null)").arg(name);
        co_return std::nullopt;
    }
    qCDebug(lcAudio).noquote() << QStringLiteral("[art] \"%1\" → %2 (%3b)").arg(name, found.source).arg(art->size());
    QString error;
    // A failed write loses the disk copy alone; the cover is still returned and stays in memory.
    if (keep && !storage::ArtCache::write(started, cacheFile, *art, &error))
        qCWarning(lcAudio).noquote() << "per-path art cache write failed:" << error;
    co_return art;
}

// Goes from the file outward: the embedded picture, a frame of a video, an image next to the file,
// and the catalogue last. The first one with content wins, so nothing is sent out for a file that
// has a cover of its own. The label in the result is used for the log.
QCoro::Task<NowPlayingArt::FoundArt> NowPlayingArt::findArt(QString file)
{
    QPointer<QObject> self(m_context);
    const AudioMetadata tags = co_await m_sources.readTags(file);
    if (!self)
        co_return FoundArt{};
    if (tags.picture && !tags.picture->isEmpty())
        co_return FoundArt{tags.picture, QStringLiteral("embedded-tag")};
    // Without ffmpeg among the sources the constructor made no thumbnail service, and a video goes
    // straight on to the image next to it.
    if (m_thumbnailService && storage::ThumbnailService::isVideoFile(file)) {
        std::optional<QByteArray> frame = co_await m_thumbnailService->getVideoThumbnail(file);
        if (!self)
            co_return FoundArt{};
        if (frame && !frame->isEmpty())
            co_return FoundArt{frame, QStringLiteral("video-thumbnail")};
    }
    if (std::optional<QByteArray> sidecar = readSidecarArtwork(file))
        co_return FoundArt{sidecar, QStringLiteral("sidecar-image")};
    // A locked song's title and artist are not sent to any catalogue.
    if (m_sources.paths->keepsNoTraces(file))
        co_return FoundArt{};
    FoundArt fetched = co_await fetchCatalogueArt(tags);
    co_return fetched;
}

QCoro::Task<NowPlayingArt::FoundArt> NowPlayingArt::fetchCatalogueArt(AudioMetadata tags)
{
    struct Candidate {
        QString artist;
        QString label;
        QString title;
    };
    // Only what the file's tags say is sent: without a title tag nothing is asked, and an artist
    // taken from the file name stays here.
    if (tags.titleFromFileName)
        co_return FoundArt{};
    // Collects the questions in order of preference, then asks them one at a time until one brings
    // a picture. For the title "Artist - Song" without an artist tag, the list holds the whole
    // title, the split pair, and both again in cleaned form; the repeats are dropped below, which
    // leaves two requests.
    QList<Candidate> candidates;
    // An artist guessed from the file name counts as none, which also allows the title to be
    // split.
    const QString tagArtist = tags.artistFromFileName ? QString() : tags.artist.trimmed();
    const QString tagTitle = tags.title.trimmed();
    const auto addSplit = [&](const QString &title, const char *label) {
        if (!tagArtist.isEmpty() || !title.contains(QStringLiteral(" - ")))
            return;
        // The first separator decides: "A - B - C" gives the artist "A" and the title "B - C". The
        // 3 below is the length of the separator.
        const qsizetype at = title.indexOf(QStringLiteral(" - "));
        const QString artist = title.left(at).trimmed();
        const QString rest = title.mid(at + 3).trimmed();
        if (!artist.isEmpty() && !rest.isEmpty())
            candidates.append({artist, QString::fromLatin1(label), rest});
    };
    // A title that still ends like a media file is not asked for as it stands, but its cleaned
    // form may be.
    if (!tagTitle.isEmpty() && !endsWithMediaExtension(tagTitle))
        candidates.append({tagArtist, QStringLiteral("metadata"), tagTitle});
    addSplit(tagTitle, "split-raw");
    const std::optional<QString> cleaned = cleanTitleForItunesSearch(tags.title);
    if (cleaned) {
        candidates.append({tagArtist, QStringLiteral("cleaned"), *cleaned});
        addSplit(*cleaned, "split-cleaned");
    }
    QPointer<QObject> self(m_context);
    QSet<QString> tried;
    for (const Candidate &candidate : std::as_const(candidates)) {
        // Lower case on both sides, so candidates that differ in capitals alone are asked once.
        const QString key = candidate.title.toLower() + u'|' + candidate.artist.toLower();
        if (tried.contains(key))
            continue;
        tried.insert(key);
        std::exception_ptr failure;
        std::optional<QByteArray> found;
        QCoro::Task<std::optional<QByteArray>> asking = m_sources.fetchArtwork(candidate.artist, candidate.title);
        try {
            found = co_await std::move(asking);
        } catch (...) {
            // Kept for later, so that the context is tested before anything else happens. A
            // failure then costs just this candidate, and the next one is tried.
            failure = std::current_exception();
        }
        if (!self)
            co_return FoundArt{};
        if (failure) {
            qCWarning(lcAudio).noquote() << QStringLiteral("iTunes fetch [%1] failed for \"%2\"/\"%3\": %4")
                                                .arg(candidate.label, candidate.title, candidate.artist, describe(failure));
            continue;
        }
        if (found && !found->isEmpty()) {
            qCInfo(lcAudio).noquote() << QStringLiteral("artwork resolved via iTunes [%1] title=\"%2\" artist=\"%3\"")
                                             .arg(candidate.label, candidate.title, candidate.artist);
            co_return FoundArt{found, QStringLiteral("itunes-") + candidate.label};
        }
    }
    co_return FoundArt{};
}

// --- Artwork of an online track ---

QCoro::Task<std::optional<QUrl>> NowPlayingArt::resolveArtworkUriForTrack(QString artist, std::optional<QString> artworkUrl, QString title)
{
    std::exception_ptr failure;
    std::optional<QUrl> uri;
    try {
        // The track's own link comes first; the lookup by artist and title runs when there is no
        // link or it gave no file.
        if (artworkUrl && !artworkUrl->trimmed().isEmpty()) {
            QCoro::Task<std::optional<QUrl>> caching = cacheRemoteArtwork(artworkUrl->trimmed());
            uri = co_await std::move(caching);
        }
        if (!uri) {
            QCoro::Task<std::optional<QString>> looking = m_sources.cachedArtworkFile(artist, title);
            std::optional<QString> cached = co_await std::move(looking);
            if (!cached) {
                QCoro::Task<std::optional<QByteArray>> fetching = m_sources.fetchArtwork(artist, title);
                const std::optional<QByteArray> bytes = co_await std::move(fetching);
                if (bytes) {
                    // The record needs a file address, not bytes, so a successful fetch is
                    // followed by a second question for the cached file. If that still finds none,
                    // the result is empty.
                    QCoro::Task<std::optional<QString>> again = m_sources.cachedArtworkFile(artist, title);
                    cached = co_await std::move(again);
                }
            }
            if (cached)
                uri = QUrl::fromLocalFile(*cached);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure in any of these steps is logged and counts as no cover, so buildItemForTrack goes
    // on to the logo instead of failing.
    if (failure) {
        qCWarning(lcAudio).noquote() << QStringLiteral("track artwork fallback failed for \"%1\": %2").arg(title, describe(failure));
        co_return std::nullopt;
    }
    co_return uri;
}

QCoro::Task<std::optional<QUrl>> NowPlayingArt::cacheRemoteArtwork(QString link)
{
    if (const auto known = m_remoteArtUriByUrl.constFind(link); known != m_remoteArtUriByUrl.constEnd())
        co_return *known;
    // Other schemes are turned away before a lookup starts, and such a link is not remembered.
    if (!link.startsWith(QLatin1String("http://")) && !link.startsWith(QLatin1String("https://")))
        co_return std::nullopt;
    auto caching = m_remoteArtLookups.run(link, [this, link] { return downloadRemoteArtwork(link); });
    std::optional<QUrl> uri = co_await caching;
    co_return uri;
}

QCoro::Task<std::optional<QUrl>> NowPlayingArt::downloadRemoteArtwork(QString link)
{
    QPointer<QObject> self(m_context);
    const QString folder = storage::ArtCache::dir(*m_sources.paths, storage::ArtCache::Folder::Remote);
    // The result has to be a file, so without a folder to hold it nothing is requested.
    if (folder.isEmpty())
        co_return std::nullopt;
    const QString file = folder + u'/' + sha1Hex(link) + QStringLiteral(".img");
    // The name depends on the link alone, so a picture saved in an earlier session is used again
    // without a request. An empty file does not count and is fetched anew.
    if (const QFileInfo cached(file); cached.isFile() && cached.size() > 0) {
        const QUrl uri = QUrl::fromLocalFile(file);
        m_remoteArtUriByUrl.insert(link, uri);
        co_return uri;
    }
    const QUrl url(link, QUrl::StrictMode);
    // Marks the time before the request, so the write can take into account a deletion that
    // happens during the download.
    const platform::WipeMark started;
    const platform::HttpResult result = co_await lookup::getWithin(*m_sources.http, url, {}, kRemoteArtMs, m_context, kMaxRemoteArtBytes);
    if (!self)
        co_return std::nullopt;
    if (!result.ok()) {
        qCWarning(lcAudio).noquote() << "remote art cache failed for" << platform::redactUrlForLog(url) << ":" << result.error().message;
        co_return std::nullopt;
    }
    // Any answer but a picture is not remembered, so the next time asks again.
    if (result.value().status != 200 || result.value().body.isEmpty())
        co_return std::nullopt;
    QString error;
    if (!storage::ArtCache::write(started, file, result.value().body, &error)) {
        qCWarning(lcAudio).noquote() << "remote art cache failed for" << platform::redactUrlForLog(url) << ":" << error;
        // The picture is at hand here, but the caller can use nothing except a file address, so a
        // failed write counts as no cover. As the link is not remembered, a later call tries
        // again.
        co_return std::nullopt;
    }
    const QUrl uri = QUrl::fromLocalFile(file);
    m_remoteArtUriByUrl.insert(link, uri);
    co_return uri;
}

QCoro::Task<std::optional<QUrl>> NowPlayingArt::appLogoArtUri()
{
    // Copies: a coroutine's co_return of a member would move it out.
    if (m_appLogoArtUri) {
        const std::optional<QUrl> known = m_appLogoArtUri;
        co_return known;
    }
    // Under the private temporary root, never under a fixed name in the shared temporary folder.
    const platform::Result<QString> root = m_sources.paths->tempRoot();
    if (!root) {
        qCWarning(lcAudio).noquote() << "app-logo fallback unavailable:" << root.error().message;
        co_return std::nullopt;
    }
    const QString copy = root.value() + QStringLiteral("/notif_app_logo.png");
    QFile asset(m_sources.appLogoAsset);
    if (!asset.open(QIODevice::ReadOnly)) {
        // Only a build without the shell's images lacks it: no cover of last resort there.
        qCInfo(lcAudio).noquote() << "app-logo fallback unavailable:" << asset.errorString();
        co_return std::nullopt;
    }
    const QByteArray bytes = asset.readAll();
    // The copy is rewritten when its size differs, as after a write that was cut short. The size
    // of a missing file reads as 0, so the separate test for existence is what catches it when the
    // asset is empty as well.
    if (QFileInfo(copy).size() != bytes.size() || !QFileInfo::exists(copy)) {
        QString error;
        if (!writeWhole(copy, bytes, &error)) {
            qCWarning(lcAudio).noquote() << "app-logo fallback write failed:" << error;
            co_return std::nullopt;
        }
    }
    const QUrl uri = QUrl::fromLocalFile(copy);
    // Set on success alone, so a call that failed earlier does not keep the next one from trying
    // again.
    m_appLogoArtUri = uri;
    co_return uri;
}

} // namespace corvane::audio
