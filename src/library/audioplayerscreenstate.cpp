/*
 * Holds the state behind an audio player screen and turns its buttons into engine calls. Once the
 * inputs are set, componentComplete copies the engine's present state, subscribes to its signals
 * and hands over the files to play. From then on data flows one way: a button asks the engine, the
 * engine's signals update the cached members, and viewChanged and its siblings make the view read
 * the derived values again. Long engine calls run as coroutines that hold QPointers, since the
 * screen can close while they wait; m_shown and m_mgr gate most handlers. The later parts move the
 * playing file to a locked folder, download or share the track and keep the large-screen panel
 * layout.
 */
#include "library/audioplayerscreenstate.h"

#include "audio/filetitles.h"
#include "audio/widgetaudiosyncservice.h"
#include "channels/methodchannel.h"
#include "i18n/catalogregistry.h"
#include "i18n/mediastrings.h"
#include "library/install.h"
#include "library/libraryservice.h"
#include "library/libraryviews.h"
#include "library/detachedtask.h"
#include "library/logging.h"
#include "library/trackartprovider.h"
#include "platform/clocktext.h"
#include "platform/desktoplayers.h"
#include "platform/labeltext.h"
#include "platform/messagebarhost.h"
#include "storage/screens.h"
#include "library/urlaudiodownloader.h"
#include "platform/sharesheet.h"

#include "platform/prefsstore.h"
#include "uikit/qmltables.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <array>

namespace corvane::library {

namespace {

// The platform's wake lock. The desktop host does not serve it; the calls fail and are ignored.
constexpr QLatin1StringView kWakeLockChannel{"com.tarnwick.corvane/wakelock"};

// Looked up when shown, so the error view speaks the language chosen at that moment.
QString engineMissingText()
{
    return i18n::catalogText(QStringLiteral("audio_player"), QStringLiteral("engine_missing"));
}

// Hashes the displayed file name, not the whole path, so two paths with the same displayed name
// get the same colours. An MD5 digest has 16 bytes, so the reads of bytes 0 to 3 below stay in
// range even for an empty name. It only spreads names over colours.
QByteArray nameDigest(const QString &path)
{
    return QCryptographicHash::hash(audio::FileTitles::displayFileName(path).toUtf8(), QCryptographicHash::Md5);
}

} // namespace

AudioPlayerScreenState::AudioPlayerScreenState(QObject *parent)
    : QObject(parent)
{
    connect(&m_heart, &PlayerHeart::changed, this, &AudioPlayerScreenState::favouriteChanged);
}

AudioPlayerScreenState::~AudioPlayerScreenState()
{
    // componentComplete never ran, so there are no subscriptions, timers or wake lock to undo.
    if (!m_shown)
        return;
    audio::WidgetAudioSyncService::syncManually(m_artUri);
    m_shown = false;
    // QObject drops its connections only in its base destructor, after this class's members are
    // gone. Cutting them here keeps a late signal from running a handler on destroyed members.
    for (const QMetaObject::Connection &connection : std::as_const(m_subscriptions))
        QObject::disconnect(connection);
    m_skipTimer.cancel();
    m_seekTimer.cancel();
    setWakeLock(false);
}

void AudioPlayerScreenState::setFile(const QString &file)
{
    // An equal value emits nothing, so a binding that is evaluated again does not wake the view.
    if (file == m_file)
        return;
    m_file = file;
    emit inputsChanged();
}

void AudioPlayerScreenState::setPlaylist(const QStringList &playlist)
{
    // Set before the comparison, because an empty list counts as given: componentComplete then
    // opens with an empty working list instead of one holding m_file alone.
    m_playlistGiven = true;
    if (playlist == m_playlist)
        return;
    m_playlist = playlist;
    emit inputsChanged();
}

// Takes the list as QML passes it, where undefined or null means "no playlist". That differs from
// an empty list, which goes on to setPlaylist and sets m_playlistGiven.
void AudioPlayerScreenState::setPlaylistValue(const QVariant &playlist)
{
    if (!playlist.isValid() || playlist.isNull()) {
        if (m_playlistGiven) {
            m_playlistGiven = false;
            m_playlist.clear();
            emit inputsChanged();
        }
        return;
    }
    setPlaylist(playlist.toStringList());
}

void AudioPlayerScreenState::setInitialIndex(int index)
{
    if (index == m_initialIndex)
        return;
    m_initialIndex = index;
    emit inputsChanged();
}

// Starts the screen once all inputs are in. The order matters: the engine's state is copied first,
// then the signals are connected, then the held values are run through their handlers, and only
// then does playback start, so that the handlers already see what the start brings about.
void AudioPlayerScreenState::componentComplete()
{
    // Must come before the handlers and startPlayback, which return at once while it is false.
    m_shown = true;
    // The layout comes from the preferences and not from the engine, so it is read even when the
    // engine turns out to be missing.
    loadLargeScreenLayout();
    // Without an engine m_mgr stays null for the life of the screen. The methods below test it and
    // answer with neutral values such as position 0.
    if (!audio::AudioManager::exists()) {
        setError(engineMissingText());
        return;
    }
    m_mgr = &audio::AudioManager::instance();
    // A given playlist wins over the single file. With the file "a.mp3" and no playlist the
    // working list is just "a.mp3"; with neither it is empty.
    if (!m_file.isEmpty())
        m_workingList = m_playlistGiven ? m_playlist : QStringList{m_file};
    else
        m_workingList = m_playlistGiven ? m_playlist : QStringList{};
    m_currentItem = m_mgr->feed().currentItem();
    m_shuffleEnabled = m_mgr->playQueue().shuffleEnabled();
    m_repeatMode = m_mgr->playQueue().repeatMode();
    // The chip shows the speed the engine plays at, which stays from an earlier visit.
    m_speed = m_mgr->speed();
    m_playing = m_mgr->playing();
    m_processingState = m_mgr->player().processingState();
    m_resolving = m_mgr->activity().resolving();
    subscribe();
    // The current item and the playing flag are held values: their handlers run once at once.
    handleCurrentItem();
    handlePlaying(m_playing);
    startPlayback();
    setWakeLock(true);
    audio::WidgetAudioSyncService::syncManually();
}

// Connects the engine, the library, the downloader and the message bar to this object. Each
// connection is kept in m_subscriptions so that the destructor can cut it. It is called once; a
// second call would double the handlers.
void AudioPlayerScreenState::subscribe()
{
    audio::AudioManager *mgr = m_mgr;
    m_subscriptions << connect(mgr, &audio::AudioManager::shuffleChanged, this, [this](bool enabled) {
        m_shuffleEnabled = enabled;
        emit modesChanged();
        emit viewChanged();
    });
    m_subscriptions << connect(mgr, &audio::AudioManager::repeatModeChanged, this, [this](audio::AudioRepeatMode mode) {
        m_repeatMode = mode;
        emit modesChanged();
        emit viewChanged();
    });
    m_subscriptions << connect(mgr, &audio::AudioManager::currentItemChanged, this, &AudioPlayerScreenState::handleCurrentItem);
    m_subscriptions << connect(mgr, &audio::AudioManager::playingChanged, this, &AudioPlayerScreenState::handlePlaying);
    // The heart follows the library: a stored library read on a worker arrives after the screen opens.
    m_subscriptions << connect(&storesOf(*this).library, &LibraryService::changed, &m_heart, &PlayerHeart::load);
    // The index can move on its own signal, so the heart, the cover and the widget are refreshed
    // here as well as in handleCurrentItem. refreshArtwork has to run before the sync, because it
    // sets the m_artUri that is passed on.
    m_subscriptions << connect(mgr, &audio::AudioManager::currentIndexChanged, this, [this] {
        m_heart.load();
        refreshArtwork();
        audio::WidgetAudioSyncService::syncManually(m_artUri);
        emit viewChanged();
    });
    m_subscriptions << connect(mgr, &audio::AudioManager::positionChanged, this, [this] {
        // The first position report after a seek is taken as its completion. The timer is
        // cancelled too, or it could fire later and end the wait of a newer seek.
        if (m_seekPending) {
            m_seekTimer.cancel();
            setSeekPending(false);
        }
        emit positionChanged();
    });
    m_subscriptions << connect(mgr, &audio::AudioManager::playerStateChanged, this,
                               [this](bool playing, platform::ProcessingState state) {
                                   m_playing = playing;
                                   m_processingState = state;
                                   emit viewChanged();
                               });
    m_subscriptions << connect(mgr, &audio::AudioManager::resolvingChanged, this, [this](bool resolving) {
        m_resolving = resolving;
        emit viewChanged();
    });
    UrlAudioDownloader *downloader = &storesOf(*this).downloader;
    m_subscriptions << connect(downloader, &UrlAudioDownloader::progressed, this, [this](const DownloadProgress &progress) {
        // Progress arrives repeatedly for one download. Only the first report of an id changes the
        // set, so the view is refreshed once and not at every step.
        if (progress.inProgress() && !m_downloadingTrackIds.contains(progress.trackId)) {
            m_downloadingTrackIds.insert(progress.trackId);
            emit viewChanged();
        }
    });
    // The id leaves the set on failure as well, so the download can be offered again. On success
    // the path is kept, and currentShareableLocalPath then finds it and turns the button into a
    // share button.
    m_subscriptions << connect(downloader, &UrlAudioDownloader::finished, this, [this](const DownloadResult &result) {
        m_downloadingTrackIds.remove(result.trackId);
        if (result.success && !result.localPath.isEmpty())
            m_downloadedPaths.insert(result.trackId, result.localPath);
        emit viewChanged();
    });
    m_subscriptions << connect(mgr, &audio::AudioManager::autoMixChanged, this, &AudioPlayerScreenState::autoMixChanged);
    m_subscriptions << connect(mgr, &audio::AudioManager::durationChanged, this, &AudioPlayerScreenState::durationChanged);
    m_subscriptions << connect(mgr, &audio::AudioManager::queueChanged, this, &AudioPlayerScreenState::viewChanged);
    // Keeps the id of the bar it shows, so that the handler below can tell this bar's retry button
    // from the actions of other bars.
    m_subscriptions << connect(mgr, &audio::AudioManager::advanceFailed, this, [this] {
        platform::MessageBarHost &bars = platform::MessageBarHost::instance();
        m_failedBar = bars.show(i18n::AudioPlayerChromeStrings::get(QStringLiteral("playback_continue_failed")), 3000,
                                i18n::AudioPlayerChromeStrings::get(QStringLiteral("retry")));
    });
    // The message bar host is shared by the whole program, so this fires for every bar's action.
    // The id must match, and 0 stands for no failure bar shown yet.
    m_subscriptions << connect(&platform::MessageBarHost::instance(), &platform::MessageBarHost::actionTriggered, this, [this](int id) {
        if (id == m_failedBar && m_failedBar != 0 && m_mgr)
            detach(m_mgr->runner().skipToNext(), "skipping to the next item");
    });
}

// Runs on each change of the current item and once from componentComplete. The new item is stored
// before refreshArtwork, which reads it, and its arrival ends the wait of a skip.
void AudioPlayerScreenState::handleCurrentItem()
{
    if (!m_shown || !m_mgr)
        return;
    m_currentItem = m_mgr->feed().currentItem();
    m_skipTimer.cancel();
    setSkipPending(false);
    m_heart.load();
    refreshArtwork();
    // The item's own address goes to the widget when it has one. m_artUri can be empty at this
    // point even so: refreshArtwork leaves it empty when the cover came as bytes or when the
    // address is the app logo.
    const QString itemArt = m_currentItem ? m_currentItem->artUri.toString() : QString();
    audio::WidgetAudioSyncService::syncManually(!itemArt.isEmpty() ? itemArt : m_artUri);
    emit viewChanged();
}

void AudioPlayerScreenState::handlePlaying(bool playing)
{
    if (!m_shown)
        return;
    // Playback that starts is taken as the end of a skip, even if no new item was reported, for
    // example when the skip lands on the same item again.
    if (playing && m_skipPending) {
        m_skipTimer.cancel();
        setSkipPending(false);
    }
    audio::WidgetAudioSyncService::syncManually(m_artUri);
}

void AudioPlayerScreenState::setError(const QString &message)
{
    m_hasError = true;
    m_errorMessage = message;
    emit errorChanged();
}

void AudioPlayerScreenState::clearError()
{
    // Nothing is shown, so nothing is emitted; runStartPlayback calls this on each run.
    if (!m_hasError && m_errorMessage.isEmpty())
        return;
    m_hasError = false;
    m_errorMessage.clear();
    emit errorChanged();
}

void AudioPlayerScreenState::startPlayback() { runStartPlayback(); }

// Decides whether to start the files, keep what already plays or show an error. It has no co_await
// of its own, so it runs to its end before startPlayback returns; only the inner coroutine that
// hands the files to the engine goes on afterwards.
QCoro::Task<void> AudioPlayerScreenState::runStartPlayback()
{
    if (!m_shown)
        co_return;
    if (!m_mgr) {
        // Retry without an engine keeps the error view: the player view needs the engine.
        setError(engineMissingText());
        co_return;
    }
    clearError();
    // An empty first entry means the list names no real file. The whole list is cleared, which
    // lets currentFilePath fall back to m_file.
    const auto dropEmptyFirst = [this] {
        if (!m_workingList.isEmpty() && m_workingList.first().isEmpty()) {
            m_workingList.clear();
            emit workingListChanged();
        }
    };
    // Opened without a file, the screen only shows what the engine is playing and starts nothing.
    if (m_file.isEmpty()) {
        dropEmptyFirst();
        refreshArtwork();
        co_return;
    }
    QStringList existing;
    QList<int> positions; // each existing file's place in the list the screen was opened with
    // Missing files are left out, and the old place of each file that stays is remembered. With A,
    // B, C, D opened and B missing, existing is A, C, D and positions is 0, 2, 3.
    for (qsizetype i = 0; i < m_workingList.size(); ++i) {
        if (!m_workingList.at(i).isEmpty() && QFileInfo::exists(m_workingList.at(i))) {
            existing.append(m_workingList.at(i));
            positions.append(int(i));
        }
    }
    if (existing.isEmpty()) {
        // None of the files exists, but the engine is already playing a queue. The screen then
        // follows that queue instead of covering it with an error.
        if (m_mgr->playQueue().length() > 0 && m_mgr->playing()) {
            dropEmptyFirst();
            refreshArtwork();
            co_return;
        }
        setError(i18n::AudioPlayerChromeStrings::get(QStringLiteral("player_error_failed")));
        co_return;
    }
    m_workingList = existing;
    emit workingListChanged();
    // The file the opener chose starts; only when it is missing does the index fall back to the
    // nearest place in the files that are left.
    int start = int(positions.indexOf(m_initialIndex));
    // In the example above, initial index 2 is found at place 1, which is C. Initial index 1, the
    // missing B, gives -1 and is bounded into 0 to 2, so it stays 1 and also starts C. existing is
    // not empty here, so the upper bound is never below 0.
    if (start < 0)
        start = qBound(0, m_initialIndex, int(existing.size()) - 1);
    // The engine already stands on this file at this place in a queue of the same length. Starting
    // again would throw the listener back to the beginning, so only the view is refreshed. The
    // other entries are not compared.
    if (m_mgr->playQueue().length() == existing.size() && m_mgr->playQueue().currentIndex() == start
        && m_mgr->playQueue().currentFile().value_or(QString()) == existing.at(start)) {
        refreshArtwork();
        emit viewChanged();
        co_return;
    }
    // Handed over without waiting: the screen follows the start through the engine's signals.
    [](QPointer<AudioPlayerScreenState> self, QPointer<audio::AudioManager> mgr, QStringList files, int start) -> QCoro::Task<void> {
        // The failure is carried out of the catch block as plain text, so the checks on the screen
        // and the engine are made once for both outcomes.
        QString failure;
        bool failed = false;
        try {
            co_await mgr->runner().playPlaylist(files, start);
        } catch (const std::exception &e) {
            failed = true;
            failure = QString::fromUtf8(e.what());
        }
        // The screen may have closed during the wait. Nothing of it may be touched before this
        // test.
        if (!self || !self->m_shown)
            co_return;
        // An error counts only when no sound came of it. If the engine plays in spite of the
        // exception, the failure is logged and the player view stays.
        if (failed && !(mgr && mgr->playing())) {
            self->setError(friendlyError(failure));
            co_return;
        }
        if (failed)
            qCWarning(lcLibrary).noquote() << "playPlaylist threw but audio is playing — suppressing error UI:" << failure;
        self->refreshArtwork();
    }(this, m_mgr, existing, start);
    emit viewChanged();
}

// Sorts an engine message by the words in it, with case respected. The first match wins, so
// "Source error: file not found" is reported as not found and not as unsupported; anything
// unmatched gets the general text.
QString AudioPlayerScreenState::friendlyError(const QString &error)
{
    if (error.contains(QLatin1String("not found")) || error.contains(QLatin1String("No such file")))
        return i18n::AudioPlayerChromeStrings::get(QStringLiteral("player_error_not_found"));
    if (error.contains(QLatin1String("format")) || error.contains(QLatin1String("codec"))
        || error.contains(QLatin1String("Source error")) || error.contains(QLatin1String("DataSourceException")))
        return i18n::AudioPlayerChromeStrings::get(QStringLiteral("player_error_unsupported"));
    return i18n::AudioPlayerChromeStrings::get(QStringLiteral("player_error_failed"));
}

// Gives the address the view loads the cover from. A held picture comes first; otherwise only http
// and https addresses pass through. Another scheme yields an empty string, because local covers
// are expected to arrive as a held picture from artPictureFor.
QString AudioPlayerScreenState::artSourceFor(const uikit::Picture &held, const QString &artUri)
{
    if (!held.isNull())
        return held.source();
    const QUrl url(artUri, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        return url.toString(QUrl::FullyEncoded);
    return {};
}

// The counterpart of artSourceFor: embedded bytes and local files become held pictures, while a
// web address gives a null picture and is left for the view to load.
uikit::Picture AudioPlayerScreenState::artPictureFor(const std::optional<QByteArray> &bytes, const QString &artUri)
{
    if (bytes && !bytes->isEmpty())
        return uikit::Picture::hold(*bytes);
    const QUrl url(artUri, QUrl::StrictMode);
    if (url.isValid() && url.isLocalFile())
        return uikit::Picture::file(url.toLocalFile());
    return {};
}

QString AudioPlayerScreenState::artSource() const
{
    uikit::PictureProvider::attachFor(this);
    return artSourceFor(m_art, m_artUri);
}

// Works out the cover again from the current item. Bytes from the feed win over an address. In
// that case m_artUri stays empty, and the later widget syncs pass it on like that.
void AudioPlayerScreenState::refreshArtwork()
{
    if (!m_shown || !m_mgr)
        return;
    const uikit::Picture shown = std::exchange(m_art, {}); // held to the end: the same cover read again keeps its address, which the loader may be asking for now
    m_artUri.clear();
    if (const std::optional<QByteArray> bytes = m_mgr->feed().currentArtBytes(); bytes && !bytes->isEmpty()) {
        m_art = artPictureFor(bytes, {});
        audio::WidgetAudioSyncService::syncManually();
    } else {
        const std::optional<audio::MediaItem> item = m_currentItem ? m_currentItem : m_mgr->feed().currentItem();
        const QString uri = item && !m_mgr->feed().isAppLogoArt(item->artUri) ? item->artUri.toString() : QString(); // the logo's stand-in: the generated cover
        if (!uri.isEmpty()) {
            m_artUri = uri;
            m_art = artPictureFor(std::nullopt, uri);
            audio::WidgetAudioSyncService::syncManually(uri);
        }
    }
    emit artworkChanged();
}

std::optional<audio::LibraryTrack> AudioPlayerScreenState::onlineCurrentTrack() const
{
    if (!m_mgr)
        return std::nullopt;
    const std::optional<audio::LibraryTrack> track = m_mgr->playQueue().currentTrack();
    if (track && !track->isLocalFile())
        return track;
    return std::nullopt;
}

// Names the playing item by the closest source that has a path: the item's extras, with "path"
// before "filePath", then the engine's queue, then the file the screen was opened with. The result
// can still be empty when none of them has one.
QString AudioPlayerScreenState::currentPlayablePath() const
{
    if (m_currentItem) {
        for (const char *key : {"path", "filePath"}) {
            const QString path = m_currentItem->extras.value(QString::fromLatin1(key)).toString();
            if (!path.isEmpty())
                return path;
        }
    }
    if (m_mgr) {
        if (const std::optional<QString> file = m_mgr->playQueue().currentFile(); file && !file->isEmpty())
            return *file;
    }
    return m_file;
}

// Together with setSeekPending this feeds playBusy. The early return matters because several
// places end the wait and only the first should refresh the view.
void AudioPlayerScreenState::setSkipPending(bool pending)
{
    if (pending == m_skipPending)
        return;
    m_skipPending = pending;
    emit viewChanged();
}

void AudioPlayerScreenState::setSeekPending(bool pending)
{
    if (pending == m_seekPending)
        return;
    m_seekPending = pending;
    emit viewChanged();
}

// The button shows as busy until a new item arrives, playback starts or five seconds pass,
// whichever comes first. The timer is the way out when the engine reports nothing, as after a skip
// with no next item.
void AudioPlayerScreenState::onSkipNext()
{
    if (!m_mgr)
        return;
    setSkipPending(true);
    // The old timer goes first. Left running, a press four seconds after another would lose its
    // busy state after one second.
    m_skipTimer.cancel();
    m_skipTimer = platform::Clock::instance().singleShot(5000, this, [this] { setSkipPending(false); });
    detach(m_mgr->runner().skipToNext(), "skipping to the next item");
}

void AudioPlayerScreenState::onSkipPrevious()
{
    if (!m_mgr)
        return;
    setSkipPending(true);
    m_skipTimer.cancel();
    m_skipTimer = platform::Clock::instance().singleShot(5000, this, [this] { setSkipPending(false); });
    detach(m_mgr->runner().skipToPrevious(), "skipping to the previous item");
}

// Unlike the buttons, a swipe first checks that there is somewhere to go, and it sets no pending
// state.
void AudioPlayerScreenState::swipeTo(bool forward)
{
    if (!m_mgr)
        return;
    if (forward && canGoForward())
        detach(m_mgr->runner().skipToNext(), "skipping to the next item");
    else if (!forward && canGoBack())
        detach(m_mgr->runner().skipToPrevious(), "skipping to the previous item");
}

void AudioPlayerScreenState::togglePlayPause()
{
    if (!m_mgr)
        return;
    // Asks the engine directly and not m_playing, which is only as fresh as the last signal.
    if (m_mgr->playing())
        m_mgr->pause();
    else
        detach(m_mgr->play(), "play");
}

// Moves by a signed step and keeps the target inside the track. At 3000 ms a step of -10000 gives
// 0; at 175000 of 180000 ms a step of 10000 gives 180000.
void AudioPlayerScreenState::seekRelative(qint64 deltaMs)
{
    if (!m_mgr)
        return;
    qint64 target = qMax<qint64>(0, m_mgr->position() + deltaMs);
    const qint64 duration = m_mgr->durationClip().effectiveDurationValue().value_or(0);
    // A duration of 0 means it is not known, so there is no upper limit then.
    if (duration > 0 && duration < target)
        target = duration;
    setSeekPending(true);
    m_seekTimer.cancel();
    m_seekTimer = platform::Clock::instance().singleShot(4000, this, [this] { setSeekPending(false); });
    // The lambda captures nothing and takes its values as parameters, because a coroutine copies
    // its parameters into its own frame, while captures would die with the temporary lambda at the
    // first suspension. Only a failed seek ends the wait here; a good one ends with the next
    // position report or after four seconds.
    [](QPointer<AudioPlayerScreenState> self, QPointer<audio::AudioManager> mgr, qint64 target) -> QCoro::Task<void> {
        const platform::Status sought = co_await mgr->seek(target);
        if (!sought.ok() && self && self->m_shown) {
            self->m_seekTimer.cancel();
            self->setSeekPending(false);
        }
    }(this, m_mgr, target);
}

void AudioPlayerScreenState::seekTo(qint64 positionMs)
{
    if (!m_mgr)
        return;
    qint64 target = qMax<qint64>(0, positionMs);
    if (const qint64 duration = durationMs(); duration > 0 && target > duration)
        target = duration;
    m_mgr->seek(target);
}

// Goes through the steps in a ring: 1.0 gives 1.25 and 2.0 gives 0.5. A speed that is not in the
// list has index -1, so it too leads to 0.5. The steps are exact in binary, which is why comparing
// doubles for equality finds them.
double AudioPlayerScreenState::nextSpeed(double speed)
{
    static const QList<double> steps{0.5, 0.75, 1.0, 1.25, 1.5, 2.0};
    const qsizetype at = steps.indexOf(speed);
    return steps.at((at + 1) % steps.size());
}

QString AudioPlayerScreenState::speedText() const
{
    // Whole speeds print without a point, so 1 becomes "1.0x" and 2 becomes "2.0x", while 1.25
    // stays "1.25x".
    QString text = QString::number(m_speed, 'g', 6);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text + QLatin1Char('x');
}

void AudioPlayerScreenState::cycleSpeed()
{
    // Changed here at once, as no speed signal is subscribed to. The chip therefore moves on even
    // without an engine.
    m_speed = nextSpeed(m_speed);
    emit speedChanged();
    if (m_mgr)
        m_mgr->setSpeed(m_speed);
}

void AudioPlayerScreenState::toggleShuffle()
{
    // Only asks for the change. m_shuffleEnabled follows when shuffleChanged comes back, so the
    // button shows what the engine really does.
    if (m_mgr)
        m_mgr->modes().setShuffleEnabled(!m_shuffleEnabled);
}

void AudioPlayerScreenState::cycleRepeatMode()
{
    if (m_mgr)
        m_mgr->modes().cycleRepeatMode();
}

void AudioPlayerScreenState::openLyricsSheet()
{
    if (m_shown)
        emit lyricsSheetRequested();
}

QString AudioPlayerScreenState::addToPlaylistPath() const
{
    // An online item goes into a playlist as its track, by the track's id.
    if (const std::optional<audio::LibraryTrack> online = onlineCurrentTrack())
        return online->id();
    return currentPlayablePath();
}

void AudioPlayerScreenState::openAddToPlaylistSheet()
{
    storesOf(*this).library.initialize();
    const QString path = addToPlaylistPath();
    if (m_shown && !path.isEmpty())
        emit addToPlaylistRequested(path);
}

void AudioPlayerScreenState::openLibrary() { openAudioLibrary(true); }

void AudioPlayerScreenState::downloadOrShare()
{
    const std::optional<audio::LibraryTrack> track = m_mgr ? m_mgr->playQueue().currentTrack() : std::nullopt;
    // shareAction and currentShareableLocalPath read the same track, so the ShareFile case has a
    // path. While a download is running the press does nothing.
    switch (shareAction()) {
    case ShareFile:
        shareCurrentTrack(currentShareableLocalPath(track).value_or(QString()), track);
        break;
    case DownloadTrack:
        if (track)
            downloadCurrentTrack(*track);
        break;
    default:
        break;
    }
}

void AudioPlayerScreenState::setWakeLock(bool on)
{
    // The task is dropped on purpose: a QCoro task starts at once and runs to its end without its
    // handle. It uses nothing of the screen, so the release sent from the destructor may outlive
    // it.
    [](bool on) -> QCoro::Task<void> {
        const channels::MethodReply reply =
            co_await channels::ChannelRegistry::instance().call(kWakeLockChannel, on ? QStringLiteral("acquire") : QStringLiteral("release"));
        Q_UNUSED(reply) // not served on the desktop: the failure is the expected answer
    }(on);
}

// --- Derived values of the player view ---

bool AudioPlayerScreenState::audible() const
{
    // The playing flag alone can be set before any sound is heard. More than 500 ms played or a
    // ready player is taken as the sign that there is sound.
    return m_playing && (positionMs() > 500 || m_processingState == platform::ProcessingState::Ready);
}

bool AudioPlayerScreenState::busy() const
{
    // Sound wins over every sign of loading, so buffering ahead during playback does not bring up
    // the spinner.
    if (audible())
        return false;
    const bool buffering = m_processingState == platform::ProcessingState::Loading
                           || m_processingState == platform::ProcessingState::Buffering;
    // Opened with no file and no list while the engine's queue is empty: the screen is waiting for
    // something to be queued.
    const bool waiting = m_file.isEmpty() && m_workingList.isEmpty() && (!m_mgr || m_mgr->playQueue().length() == 0);
    return buffering || m_resolving || waiting;
}

bool AudioPlayerScreenState::playBusy() const { return !audible() && (busy() || m_skipPending || m_seekPending); }

// Fits the engine's index into the working list, as the two can differ in length: with three
// files, index 5 gives 2 and -1 gives 0. currentFilePath relies on this for its unchecked access.
// An empty list passes the engine's index through as it is.
int AudioPlayerScreenState::viewIndex() const
{
    const int index = m_mgr ? m_mgr->playQueue().currentIndex() : 0;
    if (!m_workingList.isEmpty())
        return qBound(0, index, int(m_workingList.size()) - 1);
    return index;
}

QString AudioPlayerScreenState::currentFilePath() const
{
    return m_workingList.isEmpty() ? m_file : m_workingList.at(viewIndex());
}

bool AudioPlayerScreenState::canGoBack() const
{
    const int length = m_mgr ? m_mgr->playQueue().length() : 0;
    // Whole seconds are compared, so this turns true at 4000 ms and is still false at 3999. Past
    // that point going back is allowed even on the first item.
    const bool fourSecondsPlayed = positionMs() / 1000 > 3;
    // In shuffle the index says nothing about what was played before, so a second item in the
    // queue is enough.
    if (m_shuffleEnabled)
        return fourSecondsPlayed || length > 1;
    return fourSecondsPlayed || viewIndex() > 0 || m_repeatMode == audio::AudioRepeatMode::All;
}

bool AudioPlayerScreenState::canGoForward() const
{
    const int length = m_mgr ? m_mgr->playQueue().length() : 0;
    if (m_shuffleEnabled)
        return length > 1;
    return viewIndex() < length - 1 || m_repeatMode == audio::AudioRepeatMode::All;
}

QString AudioPlayerScreenState::queuePosition() const
{
    const int length = m_mgr ? m_mgr->playQueue().length() : 0;
    // A single item needs no counter. In a queue of 12 the third item, index 2, reads "3 / 12".
    if (length <= 1)
        return {};
    return QStringLiteral("%1 / %2").arg(viewIndex() + 1).arg(length);
}

QString AudioPlayerScreenState::trackTitle() const
{
    const QString title = m_currentItem ? m_currentItem->title.trimmed() : QString();
    // A lone dash counts as no title, just like blank text. The name is then made from the file
    // name without its audio extension.
    if (!title.isEmpty() && title != QStringLiteral("—"))
        return title;
    const QString playable = currentPlayablePath();
    return platform::LabelText::clean(
        audio::FileTitles::withoutAudioExtension(audio::FileTitles::displayFileName(playable.isEmpty() ? currentFilePath() : playable)));
}

QString AudioPlayerScreenState::trackSubtitle() const { return m_currentItem ? m_currentItem->artist.trimmed() : QString(); }

qint64 AudioPlayerScreenState::positionMs() const { return m_mgr ? m_mgr->position() : 0; }

qint64 AudioPlayerScreenState::durationMs() const { return m_mgr ? m_mgr->durationClip().effectiveDurationValue().value_or(0) : 0; }

QString AudioPlayerScreenState::accentPath() const
{
    if (m_mgr) {
        if (const std::optional<QString> file = m_mgr->playQueue().currentFile())
            return *file;
    }
    return m_file;
}

QColor AudioPlayerScreenState::accentColorFor(const QString &path)
{
    const QByteArray digest = nameDigest(path);
    // The bytes are read as unsigned, or values above 127 could make the hue negative. Their sum
    // runs from 0 to 510 and wraps: 200 + 210 = 410 gives hue 50. Saturation and value are fixed,
    // so only the hue differs between files.
    const int hue = (quint8(digest.at(0)) + quint8(digest.at(1))) % 360;
    return QColor::fromHsvF(hue / 360.0, 0.65, 0.90);
}

QColor AudioPlayerScreenState::coverSecondColor(const QString &path)
{
    const QByteArray digest = nameDigest(path);
    // Uses the next two bytes of the same digest, so the second colour varies apart from the first
    // but stays the same for a given name.
    const int hue = (quint8(digest.at(2)) + quint8(digest.at(3))) % 360;
    return QColor::fromHsvF(hue / 360.0, 0.55, 0.65);
}

bool AudioPlayerScreenState::isWideTablet(double width, double height)
{
    // A window 1000 wide and 500 high passes this test by its width, but fails the next one by its
    // height. 800 by 600 passes both, and 600 by 800 fails for being upright.
    const bool tabletOrDesktop = qMin(width, height) >= 600 || width >= 920;
    return tabletOrDesktop && height >= 600 && width > height;
}

QString AudioPlayerScreenState::formatTime(qint64 ms) { return platform::clockText(ms, platform::ClockMinutes::Padded); }

} // namespace corvane::library

namespace corvane::library {

// Without an engine the switch reads as on.
bool AudioPlayerScreenState::autoMix() const { return !m_mgr || m_mgr->crossfade().enabled(); }

void AudioPlayerScreenState::setAutoMix(bool on)
{
    if (m_mgr)
        m_mgr->modes().setAutoMix(on);
}

QString AudioPlayerScreenState::optionsSubject() const
{
    const std::optional<QString> file = m_mgr ? m_mgr->playQueue().currentFile() : std::nullopt;
    return file && !file->isEmpty() ? *file : m_file;
}

QString AudioPlayerScreenState::subjectName(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QString AudioPlayerScreenState::sizeText(qint64 bytes)
{
    const QString catalog = QStringLiteral("audio_player_chrome");
    // Exactly 1048576 bytes still counts in the smaller unit, as 1024. One byte more changes to
    // the larger unit, with 2 passed instead of 1 as the last argument.
    if (bytes > 1048576)
        return i18n::unitText(catalog, QStringLiteral("size_mb"), double(bytes) / 1048576.0, 2);
    return i18n::unitText(catalog, QStringLiteral("size_kb"), double(bytes) / 1024.0, 1);
}

QString AudioPlayerScreenState::fileInfoText(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return i18n::AudioPlayerChromeStrings::get(QStringLiteral("loading"));
    return sizeText(info.size());
}

void AudioPlayerScreenState::showSnack(const QString &message, bool success)
{
    platform::MessageBarHost::instance().show(message, 4000, QString(),
                                              success ? platform::MessageBarHost::Tone::Success : platform::MessageBarHost::Tone::Error);
}

void AudioPlayerScreenState::moveToLocked() { runMoveToLocked(); }

namespace {

// Plays the track queue from one entry, the queue loaded afresh.
QCoro::Task<void> playTracksFrom(QPointer<audio::AudioManager> mgr, QList<audio::LibraryTrack> tracks, int index)
{
    audio::QueueRunner::TrackOptions options;
    options.forceQueueReload = true;
    auto playing = mgr->runner().playTracks(tracks, index, options);
    co_await playing;
}

// The same file takes up again where it was, in the whole queue it played in.
QCoro::Task<void> resumeQueue(QPointer<audio::AudioManager> mgr, AudioPlayerScreenState::PlayedQueue played)
{
    if (played.tracks.isEmpty() && played.files.isEmpty())
        co_return;
    if (!played.tracks.isEmpty()) {
        auto playing = playTracksFrom(mgr, played.tracks, qBound(0, played.index, int(played.tracks.size()) - 1));
        co_await playing;
    } else {
        auto playing = mgr->runner().playPlaylist(played.files, qBound(0, played.index, int(played.files.size()) - 1));
        co_await playing;
    }
    if (mgr) {
        auto seek = mgr->seek(played.positionMs);
        co_await seek;
    }
    if (mgr && !played.wasPlaying)
        mgr->pause();
}

// Where the moved file stands in the track queue: the entry that played when it is the file,
// else its first local entry; -1 when the queue does not hold it.
int movedTrackIndex(const QList<audio::LibraryTrack> &tracks, int playedIndex, const QString &path)
{
    // Compares the path only for local entries; the ref of an online track is not treated as a
    // file path. The played index is tried first because the same file can be in the queue twice.
    const auto isMoved = [&](int i) { return tracks.at(i).isLocalFile() && tracks.at(i).ref == path; };
    if (playedIndex >= 0 && playedIndex < tracks.size() && isMoved(playedIndex))
        return playedIndex;
    for (int i = 0; i < tracks.size(); ++i) {
        if (isMoved(i))
            return i;
    }
    return -1;
}

} // namespace

// Moves the playing file into the vault. The steps are: find the file, ask whether the vault takes
// moves, remember the queue, stop the engine, move, then either play on without the file or put
// the old queue back. The screen or the engine can vanish during any wait, so both are tested
// again after the vault's answers.
QCoro::Task<void> AudioPlayerScreenState::runMoveToLocked()
{
    if (!m_shown || !m_mgr || m_moving)
        co_return;
    // The file that plays, found in the working list by its path: the engine's queue and the
    // working list part after play-next or add-to-queue.
    const QString path = optionsSubject();
    const int p = int(m_workingList.indexOf(path));
    // indexOf gives -1 for a path the working list does not hold, such as an item queued from
    // elsewhere. The index is needed later to remove the entry.
    if (m_workingList.isEmpty() || p < 0 || !QFileInfo(path).isFile()) {
        showSnack(i18n::AudioPlayerChromeStrings::get(QStringLiteral("file_not_found")));
        co_return;
    }
    QPointer<AudioPlayerScreenState> self(this);
    QPointer<audio::AudioManager> mgr = m_mgr;
    // Nothing moves in before a PIN exists; asked before the player lets go of the file.
    storage::PrivateVaultStore &vault = storage::storesOf(*this).vault; // outlives this screen
    auto asking = vault.acceptsMoves();
    const platform::Result<bool> accepts = co_await asking;
    if (!self || !mgr)
        co_return;
    // Only a clear "no" stops here. When the question itself fails the move is still tried, and
    // its own error then tells whether a PIN is missing.
    if (accepts.ok() && !accepts.value()) {
        showSnack(i18n::LockedFolderStrings::get(QStringLiteral("move_needs_pin")));
        emit pinSetupRequested();
        co_return;
    }
    // Taken before the stop, because index, position and playing state must describe the moment
    // the user pressed the button.
    PlayedQueue played;
    played.files = mgr->playQueue().files();
    // Beside a track queue the files list holds only the local entries; the tracks keep the
    // online items, which the move must hand back to the engine too.
    played.tracks = mgr->playQueue().hasTracks() ? mgr->playQueue().tracks() : QList<audio::LibraryTrack>();
    played.index = mgr->playQueue().currentIndex();
    played.positionMs = mgr->position();
    played.wasPlaying = mgr->playing();
    // Set before the stop, so that a second call made while the file is moving returns at the top
    // of this method.
    m_moving = true;
    emit movingChanged();
    try {
        // The player lets go of the file before it moves.
        co_await mgr->stop();
        const platform::Result<QString> moved = co_await vault.moveToLockedFolder(path);
        if (!self || !mgr)
            co_return;
        // Cleared before the result is looked at, so the view is free again while the queue is
        // being reloaded.
        m_moving = false;
        emit movingChanged();
        if (!moved.ok()) {
            qCWarning(lcLibrary) << "move to the locked folder failed:" << moved.error().message;
            const bool noPin = storage::PrivateVaultStore::isNoPin(moved.error());
            showSnack(noPin ? i18n::LockedFolderStrings::get(QStringLiteral("move_needs_pin"))
                            : i18n::GalleryStrings::get(QStringLiteral("failed_move_to_locked")));
            if (noPin)
                emit pinSetupRequested();
            // The file is still in its place, so the whole queue takes up again at the old
            // position, paused if it was paused.
            auto resuming = resumeQueue(mgr, played);
            co_await resuming;
            co_return;
        }
        auto going = playOnWithoutMoved(mgr, played, path, p);
        co_await going;
    } catch (const std::exception &e) {
        qCWarning(lcLibrary) << "AudioPlayerScreen: move to the locked folder failed:" << e.what();
        if (self && m_moving) {
            m_moving = false;
            emit movingChanged();
        }
    }
}

// Carries on after a successful move. The entry leaves the working list and the track queue
// separately, since its place can differ between them: with online items in the queue, the file
// can be at 0 in the list and at 2 among the tracks.
QCoro::Task<void> AudioPlayerScreenState::playOnWithoutMoved(QPointer<audio::AudioManager> mgr, PlayedQueue played,
                                                             QString path, int listIndex)
{
    QPointer<AudioPlayerScreenState> self(this);
    m_workingList.removeAt(listIndex);
    emit workingListChanged();
    const QString done = i18n::GalleryStrings::get(QStringLiteral("file_moved_to_locked"));
    // The track queue goes on without the moved file only; its online items stay.
    QList<audio::LibraryTrack> rest = played.tracks;
    const int gone = movedTrackIndex(rest, played.index, path);
    if (gone >= 0)
        rest.removeAt(gone);
    // That was the last file, so the screen asks to close. Online tracks that remain still play
    // on, and mgr is passed by itself because the engine does not belong to the screen.
    if (m_workingList.isEmpty()) {
        showSnack(done, true);
        emit closeRequested();
        if (gone >= 0 && !rest.isEmpty()) {
            // After the removal the old index points at the track that followed. From five tracks
            // with number 1 moved, play goes on at 1, the former 2; with the last one, 4, moved,
            // four remain and the index becomes 3.
            auto playing = playTracksFrom(mgr, rest, qMin(gone, int(rest.size()) - 1));
            co_await playing;
        }
        co_return;
    }
    if (gone >= 0 && !rest.isEmpty()) {
        auto playing = playTracksFrom(mgr, rest, qMin(gone, int(rest.size()) - 1));
        co_await playing;
    } else {
        // Used when the engine had no track queue or the file was not in it. Here the files of the
        // working list and their index apply, limited in the same way.
        auto playing = mgr->runner().playPlaylist(m_workingList, qMin(listIndex, int(m_workingList.size()) - 1));
        co_await playing;
    }
    // The screen may have closed while the engine loaded the queue.
    if (self)
        showSnack(done, true);
}

} // namespace corvane::library

namespace corvane::library {

// Finds a file on disk for the track: a local track's own path, or for an online one the path
// noted when its download finished on this screen. With no track the engine's current file is
// used. An empty path becomes nullopt, so callers need to test only once.
std::optional<QString> AudioPlayerScreenState::currentShareableLocalPath(const std::optional<audio::LibraryTrack> &track) const
{
    if (track) {
        const QString path = track->isLocalFile() ? track->ref : m_downloadedPaths.value(track->id());
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    }
    const std::optional<QString> file = m_mgr ? m_mgr->playQueue().currentFile() : std::nullopt;
    return file && !file->isEmpty() ? file : std::nullopt;
}

// Chooses what the button does. A file on disk can be shared; an online track without one can be
// downloaded, or shows as downloading while its id is in the set; everything else offers nothing.
// A finished download thus moves the button from Downloading to ShareFile.
int AudioPlayerScreenState::shareAction() const
{
    const std::optional<audio::LibraryTrack> track = m_mgr ? m_mgr->playQueue().currentTrack() : std::nullopt;
    if (currentShareableLocalPath(track))
        return ShareFile;
    if (!track || track->isLocalFile())
        return NoShareAction;
    return m_downloadingTrackIds.contains(track->id()) ? Downloading : DownloadTrack;
}

QString AudioPlayerScreenState::shareTrackId() const
{
    const std::optional<audio::LibraryTrack> track = m_mgr ? m_mgr->playQueue().currentTrack() : std::nullopt;
    return track ? track->id() : QString();
}

QCoro::Task<void> AudioPlayerScreenState::downloadCurrentTrack(audio::LibraryTrack track)
{
    if (track.isLocalFile())
        co_return;
    UrlAudioDownloader &downloader = storesOf(*this).downloader;
    if (!m_shown)
        co_return;
    // Marked before the first progress signal, so the button changes at once and a second press
    // does not queue the track again.
    m_downloadingTrackIds.insert(track.id());
    emit viewChanged();
    // The queue runs on its own; its progress and result come back through its signals.
    downloader.enqueueTrack(track);
    QString title = track.title.value_or(QString()).trimmed();
    if (title.isEmpty())
        title = i18n::AudioPlayerChromeStrings::get(QStringLiteral("queue_unknown_title"));
    platform::MessageBarHost::instance().show(
        i18n::catalogText(QStringLiteral("audio_player_chrome"), QStringLiteral("added_offline_downloading"), {{QStringLiteral("title"), title}}),
        2000);
}

QCoro::Task<void> AudioPlayerScreenState::shareCurrentTrack(QString path, std::optional<audio::LibraryTrack> track)
{
    // The file can have been deleted or moved since its path was noted, so the disk is asked again
    // just before sharing.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        if (m_shown)
            platform::MessageBarHost::instance().show(i18n::AudioPlayerStrings::get(QStringLiteral("url_generic_error")));
        co_return;
    }
    platform::ShareRequest request;
    request.files.append({path, QString()});
    // The subject is set only from a title with visible text; otherwise the request goes out
    // without one.
    if (track && !track->title.value_or(QString()).trimmed().isEmpty())
        request.subject = track->title->trimmed();
    auto sharing = uikit::tableOf<platform::DesktopLayers>(*this).shareSheet.share(std::move(request));
    const platform::ShareOutcome outcome = co_await sharing;
    if (outcome != platform::ShareOutcome::Shared)
        qCDebug(lcLibrary) << "AudioPlayerScreen: the share sheet did not share";
}

} // namespace corvane::library

namespace corvane::library {

namespace {

// The order must match LargeScreenPanel, because loading turns a place in this array into the enum
// value and saving uses the value as the index. These words are what is stored, so changing one
// makes saved settings unknown.
constexpr std::array<QLatin1StringView, 3> kPanelNames{QLatin1StringView("lyrics"), QLatin1StringView("queue"),
                                                       QLatin1StringView("off")};
// Follows the same rule for LargeScreenPanelSide. SideLeading has no name here, as it stands for a
// side that was never chosen.
constexpr std::array<QLatin1StringView, 2> kSideNames{QLatin1StringView("left"), QLatin1StringView("right")};

} // namespace

void AudioPlayerScreenState::loadLargeScreenLayout()
{
    platform::PrefsStore &prefs = platform::PrefsStore::instance();
    const QString panel = prefs.getString(QString(kPanelKey)).value_or(QString());
    const QString side = prefs.getString(QString(kPanelSideKey)).value_or(QString());
    // A missing or unknown value is not found and falls back to the lyrics panel, and for the side
    // to SideLeading. A stored "queue" is at place 1 and becomes the enum value 1.
    const auto panelAt = std::find(kPanelNames.begin(), kPanelNames.end(), panel);
    const auto sideAt = std::find(kSideNames.begin(), kSideNames.end(), side);
    m_panel = panelAt == kPanelNames.end() ? PanelLyrics : LargeScreenPanel(panelAt - kPanelNames.begin());
    m_panelSide = sideAt == kSideNames.end() ? SideLeading : LargeScreenPanelSide(sideAt - kSideNames.begin());
    emit largeScreenLayoutChanged();
}

// Changes either the panel or the side and leaves the other as it is. The number comes from the
// view, so one that matches no action returns before anything is emitted or saved.
void AudioPlayerScreenState::applyLargeScreenLayout(int action)
{
    switch (LargeScreenLayoutAction(action)) {
    case LayoutLyrics:
        m_panel = PanelLyrics;
        break;
    case LayoutQueue:
        m_panel = PanelQueue;
        break;
    case LayoutPlayerOnly:
        m_panel = PanelOff;
        break;
    case LayoutPanelLeft:
        m_panelSide = SideLeft;
        break;
    case LayoutPanelRight:
        m_panelSide = SideRight;
        break;
    default:
        return;
    }
    emit largeScreenLayoutChanged();
    saveLargeScreenLayout();
}

void AudioPlayerScreenState::saveLargeScreenLayout() const
{
    platform::PrefsStore::instance().setString(QString(kPanelKey), QString(kPanelNames.at(m_panel)));
    // The test also guards the lookup: SideLeading has no entry in kSideNames, and at() throws for
    // an index outside the array.
    if (m_panelSide != SideLeading) // a side never chosen keeps following the language
        platform::PrefsStore::instance().setString(QString(kPanelSideKey), QString(kSideNames.at(m_panelSide)));
}

} // namespace corvane::library
