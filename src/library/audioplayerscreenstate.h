#pragma once

#include "audio/audiomanager.h"
#include "library/libraryviews.h"
#include "library/playerheart.h"
#include "platform/clock.h"
#include "uikit/pictureprovider.h"

#include <QColor>
#include <QObject>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

namespace corvane::library {

// The full-screen audio player's state: it hands the engine a new queue of files or keeps the one
// playing, follows the engine's signals, and turns the controls into engine calls. Leaving the screen
// never stops playback. The opener sets file, playlist (absent: just the file) and initialIndex; an
// empty file shows whatever the engine plays.
class AudioPlayerScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString file READ file WRITE setFile NOTIFY inputsChanged)
    // A list of paths; undefined (or never set) means: just the file.
    Q_PROPERTY(QVariant playlist READ playlistValue WRITE setPlaylistValue NOTIFY inputsChanged)
    Q_PROPERTY(int initialIndex READ initialIndex WRITE setInitialIndex NOTIFY inputsChanged)
    Q_PROPERTY(QStringList workingList READ workingList NOTIFY workingListChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorChanged)
    Q_PROPERTY(double speed READ speed NOTIFY speedChanged)
    Q_PROPERTY(QString speedText READ speedText NOTIFY speedChanged)
    Q_PROPERTY(bool isFavourite READ isFavourite NOTIFY favouriteChanged)
    Q_PROPERTY(bool shuffleEnabled READ shuffleEnabled NOTIFY modesChanged)
    Q_PROPERTY(int repeatMode READ repeatMode NOTIFY modesChanged)
    Q_PROPERTY(QString artSource READ artSource NOTIFY artworkChanged)
    Q_PROPERTY(QString trackTitle READ trackTitle NOTIFY viewChanged)
    Q_PROPERTY(QString trackSubtitle READ trackSubtitle NOTIFY viewChanged)
    Q_PROPERTY(QString currentFile READ currentFilePath NOTIFY viewChanged)
    Q_PROPERTY(QString queuePosition READ queuePosition NOTIFY viewChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY viewChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY viewChanged)
    Q_PROPERTY(bool playBusy READ playBusy NOTIFY viewChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY viewChanged)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY viewChanged)
    Q_PROPERTY(QColor accentColor READ accentColor NOTIFY viewChanged)
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY positionChanged)
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY durationChanged)
    // The options sheet: the crossfade flag as the engine has it, and a move to the locked folder
    // under way (the progress dialog).
    Q_PROPERTY(bool autoMix READ autoMix NOTIFY autoMixChanged)
    Q_PROPERTY(bool moving READ moving NOTIFY movingChanged)
    // The action row's last slot: none, share, an offline download under way, or download.
    Q_PROPERTY(int shareAction READ shareAction NOTIFY viewChanged)
    Q_PROPERTY(QString shareTrackId READ shareTrackId NOTIFY viewChanged)
    // The wide layout's side panel and the side it sits on, as the listener last chose them.
    Q_PROPERTY(int largeScreenPanel READ largeScreenPanel NOTIFY largeScreenLayoutChanged)
    Q_PROPERTY(int largeScreenPanelSide READ largeScreenPanelSide NOTIFY largeScreenLayoutChanged)
public:
    enum ShareAction { NoShareAction,
                       ShareFile,
                       Downloading,
                       DownloadTrack };
    Q_ENUM(ShareAction)
    enum LargeScreenPanel { PanelLyrics,
                            PanelQueue,
                            PanelOff };
    Q_ENUM(LargeScreenPanel)
    enum LargeScreenPanelSide { SideLeft,
                                SideRight,
                                SideLeading }; // leading: none chosen, the side the text starts on
    Q_ENUM(LargeScreenPanelSide)
    // The layout menu's choices: a panel, or a side for it.
    enum LargeScreenLayoutAction { LayoutLyrics,
                                   LayoutQueue,
                                   LayoutPlayerOnly,
                                   LayoutPanelLeft,
                                   LayoutPanelRight };
    Q_ENUM(LargeScreenLayoutAction)
    static constexpr QLatin1StringView kPanelKey{"audio_player_large_screen_panel_v1"};
    static constexpr QLatin1StringView kPanelSideKey{"audio_player_large_screen_panel_side_v1"};
    explicit AudioPlayerScreenState(QObject *parent = nullptr);
    ~AudioPlayerScreenState() override;

    void classBegin() override {}
    // Set-up, once the opener's values are in.
    void componentComplete() override;

    QString file() const { return m_file; }
    void setFile(const QString &file);
    QStringList playlist() const { return m_playlist; }
    void setPlaylist(const QStringList &playlist);
    QVariant playlistValue() const { return m_playlistGiven ? QVariant(m_playlist) : QVariant(); }
    void setPlaylistValue(const QVariant &playlist);
    int initialIndex() const { return m_initialIndex; }
    void setInitialIndex(int index);

    QStringList workingList() const { return m_workingList; }
    bool hasError() const { return m_hasError; }
    QString errorMessage() const { return m_errorMessage; }
    double speed() const { return m_speed; }
    QString speedText() const;
    bool isFavourite() const { return m_heart.isFavourite(); }
    bool shuffleEnabled() const { return m_shuffleEnabled; }
    int repeatMode() const { return int(m_repeatMode); }
    QString artSource() const;
    QString trackTitle() const;
    QString trackSubtitle() const;
    QString queuePosition() const;
    bool playing() const { return m_playing; }
    bool audible() const;
    bool busy() const;
    bool playBusy() const;
    bool canGoBack() const;
    bool canGoForward() const;
    QColor accentColor() const { return accentColorFor(accentPath()); }
    qint64 positionMs() const;
    qint64 durationMs() const;
    bool skipPending() const { return m_skipPending; }
    bool seekPending() const { return m_seekPending; }
    // The working list's file at the current index, else the opening file.
    QString currentFilePath() const;
    int viewIndex() const;

    // Starts a new queue or keeps the engine's; also the error view's Retry.
    Q_INVOKABLE void startPlayback();
    QCoro::Task<void> runStartPlayback();
    Q_INVOKABLE void toggleFavourite() { m_heart.toggle(); }
    Q_INVOKABLE void onSkipNext();
    Q_INVOKABLE void onSkipPrevious();
    // The artwork's swipes: straight to the engine, without the busy loader.
    Q_INVOKABLE void swipeTo(bool forward);
    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void seekRelative(qint64 deltaMs);
    // The seek area lets go at a position.
    Q_INVOKABLE void seekTo(qint64 positionMs);
    Q_INVOKABLE void cycleSpeed();
    Q_INVOKABLE void toggleShuffle();
    Q_INVOKABLE void cycleRepeatMode();
    // Ask the view for the lyrics sheet and for the add-to-playlist sheet (for addToPlaylistPath).
    Q_INVOKABLE void openLyricsSheet();
    Q_INVOKABLE void openAddToPlaylistSheet();
    // The track path the add-to-playlist sheet is about: the online track's id, else the playable path.
    QString addToPlaylistPath() const;
    Q_INVOKABLE void openLibrary();
    Q_INVOKABLE void downloadOrShare();

    bool autoMix() const;
    Q_INVOKABLE void setAutoMix(bool on);
    bool moving() const { return m_moving; }
    // The file the options sheet is about: the engine's file, else the one the screen opened with.
    Q_INVOKABLE QString optionsSubject() const;
    // The subject's name as the sheet's header shows it (the text after the last "/").
    Q_INVOKABLE static QString subjectName(const QString &path);
    // The file-information line: the size of the file, or "Loading…" while it is not known.
    Q_INVOKABLE static QString fileInfoText(const QString &path);
    // 1,048,576 bytes read "1024.0 KB", one more "1.00 MB".
    static QString sizeText(qint64 bytes);
    // Moves the playing file into the locked folder; the player lets go of it first and takes it
    // up again where it was when the move fails, else goes on with the files that are left.
    Q_INVOKABLE void moveToLocked();
    QCoro::Task<void> runMoveToLocked();
    // The queue that played when a move began: what a failed move plays again.
    struct PlayedQueue {
        QStringList files;
        QList<audio::LibraryTrack> tracks;
        int index = -1;
        qint64 positionMs = 0;
        bool wasPlaying = false;
    };

    int shareAction() const;
    QString shareTrackId() const;
    // The local copy of the track (or, without one, of the engine's file) that can be shared.
    std::optional<QString> currentShareableLocalPath(const std::optional<audio::LibraryTrack> &track) const;
    QCoro::Task<void> downloadCurrentTrack(audio::LibraryTrack track);
    QCoro::Task<void> shareCurrentTrack(QString path, std::optional<audio::LibraryTrack> track);

    int largeScreenPanel() const { return int(m_panel); }
    int largeScreenPanelSide() const { return int(m_panelSide); }
    void loadLargeScreenLayout(); // the stored panel and side (unknown or missing values: lyrics, leading)
    // The layout menu's selection: sets the panel or the side, then stores both (a side once chosen).
    Q_INVOKABLE void applyLargeScreenLayout(int action);
    void saveLargeScreenLayout() const;

    // The local path of what plays ("" for an online track).
    QString currentPlayablePath() const;

    // One of three messages for a start failure's text.
    static QString friendlyError(const QString &error);
    // Wide: a tablet-sized or desktop window at least 600 high and wider than high.
    static bool isWideTablet(double width, double height);
    // 03:07 under an hour, 1:02:05 from one.
    static QString formatTime(qint64 ms);
    // The player's coloured message bar: green with a lock on success, dark red otherwise.
    static void showSnack(const QString &message, bool success = false);
    // The per-file colour: the hue from the MD5 of the file name (the text after the last "/" or
    // "\"), saturation 0.65, value 0.90.
    static QColor accentColorFor(const QString &path);
    // The generated cover's second colour (from the digest's third and fourth bytes).
    static QColor coverSecondColor(const QString &path);
    // The picture for the artwork square: the art held for the playing file or the artwork file
    // (a cover the program keeps, whose bytes came from outside), both served by the picture
    // provider within its limits, else an http(s) artwork URI; "" for the generated cover.
    static QString artSourceFor(const uikit::Picture &held, const QString &artUri);
    // The picture a screen holds for the art: the bytes, else the file of a file: artwork URI.
    static uikit::Picture artPictureFor(const std::optional<QByteArray> &bytes, const QString &artUri);
    // The next speed after the given one (0.5 after 2.0 and after any speed not in the list).
    static double nextSpeed(double speed);

signals:
    void inputsChanged();
    void workingListChanged();
    void errorChanged();
    void speedChanged();
    void favouriteChanged();
    void modesChanged();
    void artworkChanged();
    void viewChanged();
    void positionChanged();
    void durationChanged();
    void autoMixChanged();
    void movingChanged();
    // The last file went into the locked folder: the screen closes.
    void closeRequested();
    // Moving to the locked folder waits for a PIN: the screen sets one up, then moves again.
    void pinSetupRequested();
    void lyricsSheetRequested();
    void addToPlaylistRequested(const QString &trackPath);
    void largeScreenLayoutChanged();

private:
    // After a move: the working list and the queue go on without the moved file.
    QCoro::Task<void> playOnWithoutMoved(QPointer<audio::AudioManager> mgr, PlayedQueue played, QString path, int listIndex);
    void subscribe();
    void handleCurrentItem();
    void handlePlaying(bool playing);
    void refreshArtwork();
    void setError(const QString &message);
    void clearError();
    void setWakeLock(bool on);
    void setSkipPending(bool pending);
    void setSeekPending(bool pending);
    QString accentPath() const;
    std::optional<audio::LibraryTrack> onlineCurrentTrack() const;

    QPointer<audio::AudioManager> m_mgr;
    bool m_shown = false;
    PlayerHeart m_heart{{[this]() -> LibraryService & { return storesOf(*this).library; }, [this] { return m_shown; }, [this] { return onlineCurrentTrack(); }, [this] { return currentPlayablePath(); }}};
    QString m_file;
    QStringList m_playlist;
    bool m_playlistGiven = false;
    int m_initialIndex = 0;
    QStringList m_workingList;
    bool m_hasError = false;
    QString m_errorMessage;
    double m_speed = 1.0;
    bool m_shuffleEnabled = false;
    audio::AudioRepeatMode m_repeatMode = audio::AudioRepeatMode::Off;
    uikit::Picture m_art;
    QString m_artUri;
    std::optional<audio::MediaItem> m_currentItem;
    bool m_skipPending = false;
    platform::TimerHandle m_skipTimer;
    bool m_seekPending = false;
    platform::TimerHandle m_seekTimer;
    bool m_moving = false;
    QSet<QString> m_downloadingTrackIds;
    QHash<QString, QString> m_downloadedPaths;
    bool m_playing = false;
    platform::ProcessingState m_processingState = platform::ProcessingState::Idle;
    bool m_resolving = false;
    int m_failedBar = 0;
    QList<QMetaObject::Connection> m_subscriptions;
    LargeScreenPanel m_panel = PanelLyrics;
    LargeScreenPanelSide m_panelSide = SideLeading;
};

// The player's colours and labels for views that draw them without a state of their own (the
// generated cover, the time labels): `PlayerLook.accentFor(path)`, ...
class PlayerLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QColor accentFor(const QString &path) const { return AudioPlayerScreenState::accentColorFor(path); }
    Q_INVOKABLE QColor coverSecondColor(const QString &path) const { return AudioPlayerScreenState::coverSecondColor(path); }
    Q_INVOKABLE QString formatTime(qint64 ms) const { return AudioPlayerScreenState::formatTime(ms); }
    Q_INVOKABLE bool isWideTablet(double width, double height) const
    {
        return AudioPlayerScreenState::isWideTablet(width, height);
    }
};

} // namespace corvane::library
