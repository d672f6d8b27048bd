#pragma once

#include "audio/librarytrack.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace corvane::library {

class LibraryService;

// What the two playlist sheets share: one row per library playlist (name, count line, whether it
// holds the sheet's track), rebuilt on every change of the library, and the flag that shows the
// name field for a new playlist in place of the "New Playlist" entry.
class PlaylistSheetState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ANONYMOUS
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(bool hasPlaylists READ hasPlaylists NOTIFY rowsChanged)
    Q_PROPERTY(bool creating READ creating NOTIFY creatingChanged)
public:
    // Made by QML: the library is its engine's (LibraryStores, from classBegin).
    explicit PlaylistSheetState(QObject *parent = nullptr);
    // Made in C++ over this library.
    explicit PlaylistSheetState(LibraryService &library, QObject *parent = nullptr);
    void classBegin() override;
    void componentComplete() override {}

    // Each row: "id", "name", "countText" and "contains".
    QVariantList rows() const;
    bool hasPlaylists() const { return !m_playlists.isEmpty(); }
    bool creating() const { return m_creating; }
    Q_INVOKABLE void startCreating() { setCreating(true); }
    // The view empties its name field with it.
    Q_INVOKABLE void cancelCreating() { setCreating(false); }

signals:
    void rowsChanged();
    void creatingChanged();

protected:
    virtual bool holdsTrack(const audio::AudioPlaylist &) const { return false; }
    virtual QString countText(const audio::AudioPlaylist &playlist) const;
    void setCreating(bool creating);
    // The playlists as the rows show them.
    const QList<audio::AudioPlaylist> &playlists() const { return m_playlists; }
    LibraryService &library() const { return *m_library; }
    void reload();

private:
    void follow(LibraryService &library);

    LibraryService *m_library = nullptr;
    QList<audio::AudioPlaylist> m_playlists;
    bool m_creating = false;
};

// The player's add-to-playlist sheet: puts the track path into a playlist or takes it out again,
// or creates a playlist that receives it at once. The sheet stays open; each step confirms itself
// in a one-second message.
class AddToPlaylistSheetState : public PlaylistSheetState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString trackPath READ trackPath WRITE setTrackPath NOTIFY trackPathChanged)
public:
    explicit AddToPlaylistSheetState(QObject *parent = nullptr);
    explicit AddToPlaylistSheetState(LibraryService &library, QObject *parent = nullptr);

    QString trackPath() const { return m_trackPath; }
    void setTrackPath(const QString &path);
    // Adds the track to the row's playlist, or removes it when the playlist already lists its path.
    Q_INVOKABLE void toggleRow(int row);
    // False, and nothing changes, for a blank name.
    Q_INVOKABLE bool create(const QString &name);

signals:
    void trackPathChanged();

protected:
    bool holdsTrack(const audio::AudioPlaylist &playlist) const override;
    QString countText(const audio::AudioPlaylist &playlist) const override;

private:
    QString m_trackPath;
};

// The search sheet's playlist picker: puts one online hit into a playlist, or into a new one, and
// closes after the add.
class SearchTrackPlaylistSheetState : public PlaylistSheetState {
    Q_OBJECT
    QML_ELEMENT
    // The hit as a library track in its stored form.
    Q_PROPERTY(QVariantMap track READ trackValue WRITE setTrackValue NOTIFY trackChanged)
public:
    explicit SearchTrackPlaylistSheetState(QObject *parent = nullptr);
    explicit SearchTrackPlaylistSheetState(LibraryService &library, QObject *parent = nullptr);

    QVariantMap trackValue() const;
    void setTrackValue(const QVariantMap &track);
    std::optional<audio::LibraryTrack> track() const { return m_track; }
    void setTrack(const audio::LibraryTrack &track);
    Q_INVOKABLE void addTo(int row);
    // False, and nothing changes, for a blank name.
    Q_INVOKABLE bool createAndAdd(const QString &name);

signals:
    void trackChanged();
    // The add went through: the sheet closes.
    void added();

protected:
    bool holdsTrack(const audio::AudioPlaylist &playlist) const override;

private:
    std::optional<audio::LibraryTrack> m_track;
};

} // namespace corvane::library
