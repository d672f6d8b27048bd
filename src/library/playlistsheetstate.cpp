/*
 * Lists the user's playlists as sheet rows and adds a track to the chosen one or to a new one. The
 * base class keeps a copy of the library's shown playlists, replaces it on the library's changed
 * signal and emits rowsChanged(). The two derived sheets decide whether a row is marked, one by
 * file path and the other by track id. Row numbers refer to that copy, and the library must be set
 * through follow() before they are used.
 */
#include "library/playlistsheetstate.h"

#include "i18n/catalogregistry.h"
#include "i18n/mediastrings.h"
#include "library/libraryservice.h"
#include "library/libraryviews.h"
#include "platform/messagebarhost.h"

#include <QJsonObject>

namespace corvane::library {

namespace {

void confirm(const char *key)
{
    platform::MessageBarHost::instance().show(i18n::AudioPlayerStrings::get(QString::fromLatin1(key)), 1000);
}

} // namespace

PlaylistSheetState::PlaylistSheetState(QObject *parent)
    : QObject(parent)
{
}

PlaylistSheetState::PlaylistSheetState(LibraryService &library, QObject *parent)
    : QObject(parent)
{
    follow(library);
}

// For a sheet created by QML with the plain constructor; QML calls this before it assigns
// properties, so the setters find the library in place.
void PlaylistSheetState::classBegin() { follow(storesOf(*this).library); }

// Also runs inside the base constructor, when the derived part does not exist yet, so it fills the
// list without building rows or emitting rowsChanged().
void PlaylistSheetState::follow(LibraryService &library)
{
    m_library = &library;
    library.initialize();
    connect(&library, &LibraryService::changed, this, &PlaylistSheetState::reload);
    m_playlists = library.shownPlaylists();
}

void PlaylistSheetState::reload()
{
    m_playlists = library().shownPlaylists();
    emit rowsChanged();
}

QVariantList PlaylistSheetState::rows() const
{
    // Built anew on each read, because the mark depends on the derived sheet's track as well as on
    // the playlists.
    QVariantList out;
    for (const audio::AudioPlaylist &playlist : m_playlists) {
        out.append(QVariantMap{{QStringLiteral("id"), playlist.id},
                               {QStringLiteral("name"), playlist.name},
                               {QStringLiteral("countText"), countText(playlist)},
                               {QStringLiteral("contains"), holdsTrack(playlist)}});
    }
    return out;
}

QString PlaylistSheetState::countText(const audio::AudioPlaylist &playlist) const
{
    return i18n::catalogText(QStringLiteral("audio_player"), QStringLiteral("tracks_count"), {{QStringLiteral("count"), QString::number(playlist.tracks.size())}});
}

void PlaylistSheetState::setCreating(bool creating)
{
    if (creating == m_creating)
        return;
    m_creating = creating;
    emit creatingChanged();
}

AddToPlaylistSheetState::AddToPlaylistSheetState(QObject *parent)
    : PlaylistSheetState(parent)
{
}

AddToPlaylistSheetState::AddToPlaylistSheetState(LibraryService &library, QObject *parent)
    : PlaylistSheetState(library, parent)
{
}

void AddToPlaylistSheetState::setTrackPath(const QString &path)
{
    if (path == m_trackPath)
        return;
    m_trackPath = path;
    emit trackPathChanged();
    // The playlists are unchanged, but the marks in rows() depend on the path.
    emit rowsChanged();
}

bool AddToPlaylistSheetState::holdsTrack(const audio::AudioPlaylist &playlist) const
{
    // Without a path no row is marked, and toggleRow() does nothing.
    return !m_trackPath.isEmpty() && playlist.trackPaths().contains(m_trackPath);
}

QString AddToPlaylistSheetState::countText(const audio::AudioPlaylist &playlist) const
{
    if (playlist.trackPaths().size() == 1)
        return i18n::AudioPlayerStrings::get(QStringLiteral("track_count_one"));
    return PlaylistSheetState::countText(playlist);
}

void AddToPlaylistSheetState::toggleRow(int row)
{
    if (row < 0 || row >= playlists().size() || m_trackPath.isEmpty())
        return;
    // The playlist as the row showed it; the mark then follows the library's notification.
    const audio::AudioPlaylist playlist = playlists().at(row);
    // The local name hides the member function of the same name, even in its own initializer,
    // hence this->.
    LibraryService &library = this->library();
    // The same test that set the row's mark picks the action, so a marked row removes the path and
    // an unmarked one adds it.
    if (holdsTrack(playlist)) {
        library.removePathFromPlaylist(playlist.id, m_trackPath);
        confirm("track_removed");
    } else {
        // Shown even when the library already held the track in another form.
        library.addPathToPlaylist(playlist.id, m_trackPath);
        confirm("track_added");
    }
}

bool AddToPlaylistSheetState::create(const QString &name)
{
    const QString trimmed = name.trimmed();
    // A name of blanks or a missing track creates nothing and leaves the sheet in its creating
    // state; "  Road " becomes "Road".
    if (trimmed.isEmpty() || m_trackPath.isEmpty())
        return false;
    LibraryService &library = this->library();
    const audio::AudioPlaylist made = library.createPlaylist(trimmed);
    library.addPathToPlaylist(made.id, m_trackPath);
    setCreating(false);
    confirm("playlist_created");
    return true;
}

SearchTrackPlaylistSheetState::SearchTrackPlaylistSheetState(QObject *parent)
    : PlaylistSheetState(parent)
{
}

SearchTrackPlaylistSheetState::SearchTrackPlaylistSheetState(LibraryService &library, QObject *parent)
    : PlaylistSheetState(library, parent)
{
}

QVariantMap SearchTrackPlaylistSheetState::trackValue() const { return m_track ? m_track->toJson().toVariantMap() : QVariantMap(); }

void SearchTrackPlaylistSheetState::setTrackValue(const QVariantMap &track)
{
    const std::optional<audio::LibraryTrack> parsed = audio::LibraryTrack::fromJson(QJsonObject::fromVariantMap(track));
    // A map that does not parse keeps the current track and emits nothing.
    if (parsed)
        setTrack(*parsed);
}

void SearchTrackPlaylistSheetState::setTrack(const audio::LibraryTrack &track)
{
    // Identity is the id alone: a track with the same id but another title counts as the one
    // already set.
    if (m_track && m_track->id() == track.id())
        return;
    m_track = track;
    emit trackChanged();
    emit rowsChanged();
}

bool SearchTrackPlaylistSheetState::holdsTrack(const audio::AudioPlaylist &playlist) const
{
    if (!m_track)
        return false;
    const QString id = m_track->id();
    return std::any_of(playlist.tracks.begin(), playlist.tracks.end(), [&id](const audio::LibraryTrack &t) { return t.id() == id; });
}

// Unlike toggleRow(), this only adds: choosing a marked row does not remove the track.
void SearchTrackPlaylistSheetState::addTo(int row)
{
    if (!m_track || row < 0 || row >= playlists().size())
        return;
    // The library refuses a second track with the same id; the sheet confirms all the same.
    library().addToPlaylist(playlists().at(row).id, *m_track);
    emit added();
    confirm("track_added");
}

bool SearchTrackPlaylistSheetState::createAndAdd(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || !m_track)
        return false;
    LibraryService &library = this->library();
    // The playlist has to exist first, since its new id is what the track is added under.
    const audio::AudioPlaylist made = library.createPlaylist(trimmed);
    library.addToPlaylist(made.id, *m_track);
    // The creating state ends before added() goes out, so directly connected handlers see the
    // sheet already back in its list state.
    setCreating(false);
    emit added();
    confirm("track_added");
    return true;
}

} // namespace corvane::library
