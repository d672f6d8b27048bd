#pragma once

#include "audio/audiourlservice.h"
#include "audio/librarytrack.h"
#include "library/libraryviews.h"

#include <QObject>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

namespace corvane::platform {
class Clipboard;
}

namespace corvane::library {

// The add-from-link sheet's state: recognises the kind of the pasted link as it is typed, previews
// it (one track, or a video-site playlist and then its entries to pick from), and on confirmation
// puts the track or the picked entries into "From Links". It then asks to close and hands the new
// tracks to the library page, unless audio plays, which keeps playing with a short message instead.
class AddUrlSheetState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // Whether the sheet is shown: answers that arrive after it closed change nothing.
    Q_PROPERTY(bool open READ open WRITE setOpen NOTIFY openChanged)
    Q_PROPERTY(int kind READ kind NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasResolved READ hasResolved NOTIFY changed)
    Q_PROPERTY(QString resolvedTitle READ resolvedTitle NOTIFY changed)
    Q_PROPERTY(QString resolvedAuthor READ resolvedAuthor NOTIFY changed)
    Q_PROPERTY(QString resolvedThumbnail READ resolvedThumbnail NOTIFY changed)
    Q_PROPERTY(bool hasPlaylist READ hasPlaylist NOTIFY changed)
    Q_PROPERTY(QString playlistTitle READ playlistTitle NOTIFY changed)
    Q_PROPERTY(QString playlistSubtitle READ playlistSubtitle NOTIFY changed)
    Q_PROPERTY(QString playlistThumbnail READ playlistThumbnail NOTIFY changed)
    // Each entry: "title", "author", "thumbnail" and "selected".
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
public:
    // In the order of audio::AudioUrlKind.
    enum Kind { DirectAudio,
                Youtube,
                YoutubePlaylist,
                Unsupported };
    Q_ENUM(Kind)

    // Made by QML: the lookups and the stores are its engine's (LibraryViews and LibraryStores,
    // from classBegin), and so is the clipboard it pastes from (platform::DesktopLayers).
    explicit AddUrlSheetState(QObject *parent = nullptr);
    // Made in C++ over the lookups of these views and these stores, pasting from clipboard.
    AddUrlSheetState(LibraryViews views, LibraryStores stores, platform::Clipboard &clipboard, QObject *parent = nullptr);

    void classBegin() override;
    void componentComplete() override {}

    QString text() const { return m_text; }
    void setText(const QString &text);
    bool open() const { return m_open; }
    void setOpen(bool open);
    int kind() const { return int(m_kind); }
    bool busy() const { return m_busy; }
    QString errorText() const { return m_error.value_or(QString()); }
    bool hasResolved() const { return m_resolved.has_value(); }
    QString resolvedTitle() const { return m_resolved ? m_resolved->title : QString(); }
    QString resolvedAuthor() const { return m_resolved ? m_resolved->author : QString(); }
    QString resolvedThumbnail() const { return m_resolved ? m_resolved->thumbnailUrl.value_or(QString()) : QString(); }
    bool hasPlaylist() const { return m_playlist.has_value(); }
    QString playlistTitle() const { return m_playlist ? m_playlist->title : QString(); }
    QString playlistSubtitle() const;
    QString playlistThumbnail() const { return m_playlist ? m_playlist->thumbnailUrl : QString(); }
    QVariantList entries() const;
    int selectedCount() const { return int(m_selection.size()); }

    // The clipboard's text, trimmed, into the field (nothing for a blank clipboard).
    Q_INVOKABLE void pasteFromClipboard();
    // Preview: the track, or the playlist's summary.
    Q_INVOKABLE void resolve();
    QCoro::Task<void> runResolve();
    Q_INVOKABLE void listPlaylistTracks();
    QCoro::Task<void> runListPlaylistTracks();
    Q_INVOKABLE void togglePlaylistTrack(int index, bool checked);
    Q_INVOKABLE void selectAllPlaylistTracks();
    Q_INVOKABLE void clearPlaylistSelection();
    // The cards' Cancel buttons.
    Q_INVOKABLE void clearResolved();
    Q_INVOKABLE void clearPlaylist();
    Q_INVOKABLE void clearListing();
    Q_INVOKABLE void confirm();

    // The video id of a site link: the short link's first path segment, else "v", else the id
    // after "shorts/".
    static std::optional<QString> extractYouTubeId(const QString &link);
    // True while the engine's main player plays.
    static bool isAudioPlaying();
    void showKeepPlayingSnack(int count, const QString &title) const;

signals:
    void textChanged();
    void openChanged();
    void changed();
    void closeRequested();
    // The tracks in their stored form, for the library page.
    void trackAdded(const QVariantMap &track);
    void tracksAdded(const QVariantList &tracks);

private:
    void confirmSingle();
    QCoro::Task<void> confirmPlaylist();
    void setBusy(bool busy);
    void setError(const std::optional<QString> &error);

    QString m_text;
    bool m_open = false;
    audio::AudioUrlKind m_kind = audio::AudioUrlKind::Unsupported;
    bool m_busy = false;
    std::optional<QString> m_error;
    std::optional<audio::ResolvedAudio> m_resolved;
    std::optional<audio::YouTubePlaylistInfo> m_playlist;
    QList<audio::ResolvedAudio> m_entries;
    QSet<QString> m_selection;
    // Bumped by every edit and every request, so an answer for an older text changes nothing.
    quint64 m_generation = 0;
    std::optional<LinkLookups> m_links;
    std::optional<LibraryStores> m_stores;
    // Null as QML makes it: its engine's.
    platform::Clipboard *m_clipboard = nullptr;
};

} // namespace corvane::library
