/*
 * Splits one playlist into two row lists, existing local files and online tracks, and turns row
 * actions into navigation and engine calls. The setters and the library's changed signal lead to
 * rebuild(), which refills both lists, raises the revision and emits changed(). Row methods index
 * those lists, so an index holds until the next rebuild. Engine calls run as coroutines the page
 * does not wait for.
 */
#include "library/playlistdetailpagestate.h"

#include "library/libraryviews.h"

#include "audio/audiomanager.h"
#include "i18n/mediastrings.h"
#include "library/libraryservice.h"
#include "library/librarytiles.h"
#include "library/detachedtask.h"
#include "library/logging.h"
#include "platform/appnavigator.h"
#include "platform/messagebarhost.h"

#include <QFileInfo>
#include <QPointer>

namespace corvane::library {

namespace {

audio::AudioManager *engine() { return audio::AudioManager::exists() ? &audio::AudioManager::instance() : nullptr; }

// The engine's answer, then its confirmation while the screen is shown.
void confirm(QPointer<QObject> screen, QCoro::Task<bool> action, const char *key)
{
    // State is passed as parameters, which live in the coroutine's frame; captures would die with
    // the temporary lambda at the end of this statement. The key stays a bare pointer, so it must
    // outlive the wait, as a literal does.
    [](QPointer<QObject> screen, QCoro::Task<bool> action, const char *key) -> QCoro::Task<void> {
        // The screen is tested after the wait: a page destroyed meanwhile leaves the QPointer
        // null, and a late true shows nothing.
        if (co_await std::move(action) && screen)
            platform::MessageBarHost::instance().show(i18n::AudioPlayerChromeStrings::get(QLatin1String(key)), 2000);
    }(std::move(screen), std::move(action), key);
}

} // namespace

PlaylistDetailPageState::PlaylistDetailPageState(QObject *parent)
    : QObject(parent)
{
}

void PlaylistDetailPageState::componentComplete()
{
    // Setters may have rebuilt already, but library changes are followed from here on, hence one
    // more read after connecting.
    connect(&storesOf(*this).library, &LibraryService::changed, this, &PlaylistDetailPageState::rebuild);
    rebuild();
}

void PlaylistDetailPageState::setPlaylistId(const QString &id)
{
    if (m_id == id)
        return;
    m_id = id;
    // Lets the next rebuild that finds the new id take its own snapshot.
    m_haveOpened = false;
    rebuild();
}

void PlaylistDetailPageState::setKnownFiles(const QStringList &files)
{
    if (m_knownFiles == files)
        return;
    m_knownFiles = files;
    rebuild();
}

bool PlaylistDetailPageState::fromLinks() const { return storesOf(*this).library.isFromLinks(m_id); }

void PlaylistDetailPageState::rebuild()
{
    const std::optional<audio::AudioPlaylist> playlist = storesOf(*this).library.playlistFor(m_id);
    QList<audio::LibraryTrack> tracks;
    if (playlist) {
        m_name = storesOf(*this).library.shownName(*playlist);
        tracks = playlist->tracks;
        // Taken once per id, not on later edits. Opened with three tracks, cut to two, then
        // deleted: the page shows two, then three again.
        if (!m_haveOpened) {
            m_haveOpened = true;
            m_openedTracks = tracks;
        }
    } else {
        tracks = m_openedTracks;
    }
    m_local.clear();
    m_online.clear();
    // Each list keeps the playlist's order but numbers its own rows: local A, online B, missing
    // local C, local D give m_local A, D and m_online B, so D is row 1.
    for (const audio::LibraryTrack &track : tracks) {
        if (!track.isLocalFile()) {
            m_online.append(track);
            continue;
        }
        // The known file of exactly that path, else the reference itself; only files that exist.
        const auto known = std::find(m_knownFiles.cbegin(), m_knownFiles.cend(), track.ref);
        const QString file = known != m_knownFiles.cend() ? *known : track.ref;
        if (QFileInfo::exists(file))
            m_local.append(file);
    }
    ++m_revision;
    emit changed();
}

QString PlaylistDetailPageState::fallbackTitle(const QString &path) const { return LibraryTiles::fallbackTitle(path); }

// The unnamed argument is the revision: a QML binding that passes it is evaluated again after a
// rebuild, which refreshes the mark.
bool PlaylistDetailPageState::isFavouritePath(const QString &path, int) const { return storesOf(*this).library.isFavouritePath(path); }

void PlaylistDetailPageState::toggleFavouritePath(const QString &path) { storesOf(*this).library.toggleFavouritePath(path); }

QVariantList PlaylistDetailPageState::onlineTracks() const
{
    QVariantList rows;
    for (const audio::LibraryTrack &track : m_online) {
        const bool youtube = track.kind == audio::LibraryTrackKind::Youtube;
        QString subtitle = track.artist.value_or(QString());
        // Tests for a missing artist, not an empty one: a stored empty string stays as the
        // subtitle.
        if (!track.artist)
            subtitle = youtube ? QStringLiteral("youtube.com") : QUrl(track.ref, QUrl::StrictMode).host();
        rows.append(QVariantMap{{QStringLiteral("id"), track.id()},
                                {QStringLiteral("youtube"), youtube},
                                {QStringLiteral("title"), track.title.value_or(i18n::AudioPlayerStrings::get(youtube ? QStringLiteral("youtube_audio") : QStringLiteral("online_audio")))},
                                {QStringLiteral("subtitle"), subtitle},
                                {QStringLiteral("track"), track.toJson().toVariantMap()}});
    }
    return rows;
}

void PlaylistDetailPageState::openLocal(int index)
{
    if (index < 0 || index >= m_local.size())
        return;
    platform::AppNavigator::instance().pushRoute(platform::Routes::audioPlayer, {{QStringLiteral("file"), m_local.at(index)},
                                                                                 {QStringLiteral("playlist"), m_local},
                                                                                 {QStringLiteral("initialIndex"), index}});
}

void PlaylistDetailPageState::openOnline(int index)
{
    audio::AudioManager *manager = engine();
    if (index < 0 || index >= m_online.size() || !manager)
        return;
    // Online tracks and the chosen row reach the engine through playTracks(), so the route carries
    // no file, an empty list and index 0.
    platform::AppNavigator::instance().pushRoute(platform::Routes::audioPlayer, {{QStringLiteral("file"), QString()},
                                                                                 {QStringLiteral("playlist"), QStringList()},
                                                                                 {QStringLiteral("initialIndex"), 0}});
    detach(manager->runner().playTracks(m_online, index), "playing from a playlist");
}

void PlaylistDetailPageState::playNextLocal(int index)
{
    // The index is checked before the engine is asked; the message then depends on its answer.
    if (audio::AudioManager *manager = engine(); manager && index >= 0 && index < m_local.size())
        confirm(this, manager->runner().playNextFile(m_local.at(index)), "play_next_added");
}

void PlaylistDetailPageState::addLocalToQueue(int index)
{
    if (audio::AudioManager *manager = engine(); manager && index >= 0 && index < m_local.size())
        confirm(this, manager->runner().addFileToQueue(m_local.at(index)), "queue_added");
}

void PlaylistDetailPageState::playNextOnline(int index)
{
    if (audio::AudioManager *manager = engine(); manager && index >= 0 && index < m_online.size())
        confirm(this, manager->runner().playNextTrack(m_online.at(index)), "play_next_added");
}

void PlaylistDetailPageState::addOnlineToQueue(int index)
{
    if (audio::AudioManager *manager = engine(); manager && index >= 0 && index < m_online.size())
        confirm(this, manager->runner().addTrackToQueue(m_online.at(index)), "queue_added");
}

} // namespace corvane::library
