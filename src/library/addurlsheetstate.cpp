/*
 * Turns a typed or pasted link into library tracks in two steps: a lookup that previews the link,
 * then a confirmation that writes to the From Links playlist. setText classifies the text and
 * clears earlier results, resolve and listPlaylistTracks start coroutines that fill the preview or
 * its entries, and confirm acts on whichever is set. Both lookups take a number from m_generation
 * and drop their answer when that number, the sheet or its open flag has changed since. The
 * lookups and stores must be filled, by the C++ constructor or classBegin, before any of this
 * runs.
 */
#include "library/addurlsheetstate.h"

#include "audio/audiomanager.h"
#include "audio/videositedomains.h"
#include "i18n/catalogregistry.h"
#include "i18n/mediastrings.h"
#include "library/libraryservice.h"
#include "library/logging.h"
#include "library/urlaudiodownloader.h"
#include "platform/clipboard.h"
#include "platform/desktoplayers.h"
#include "platform/messagebarhost.h"
#include "uikit/qmltables.h"
#include "videosite/ids.h"

#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

namespace corvane::library {

using audio::AudioUrlKind;
using audio::AudioUrlService;

namespace {

QString playerText(const char *key) { return i18n::AudioPlayerStrings::get(QString::fromLatin1(key)); }
QString chromeText(const char *key) { return i18n::AudioPlayerChromeStrings::get(QString::fromLatin1(key)); }

// A site track from a link: the video id when one is found, else the link itself.
audio::LibraryTrack siteTrack(const QString &link, const QString &title, const QString &author, const std::optional<QString> &thumbnail,
                              std::optional<qint64> durationMs)
{
    return audio::LibraryTrack::youtube(AddUrlSheetState::extractYouTubeId(link).value_or(link), title, author, thumbnail, durationMs);
}

} // namespace

// The three functions hold a bare pointer to the service, so it must outlive every LinkLookups
// made here.
LinkLookups linksOf(audio::AudioUrlService &links)
{
    audio::AudioUrlService *service = &links;
    return {.resolve = [service](QString link) { return service->resolve(std::move(link)); },
            .previewPlaylist = [service](QString link) { return service->previewPlaylist(std::move(link)); },
            .resolvePlaylist = [service](QString link) { return service->resolvePlaylist(std::move(link)); }};
}

AddUrlSheetState::AddUrlSheetState(QObject *parent)
    : QObject(parent)
{
}

AddUrlSheetState::AddUrlSheetState(LibraryViews views, LibraryStores stores, platform::Clipboard &clipboard, QObject *parent)
    : QObject(parent)
    , m_links(std::move(views.links))
    , m_stores(stores)
    , m_clipboard(&clipboard)
{
}

// QML calls this before it sets any property, so lookups and stores are in place when a bound text
// arrives. What the C++ constructor supplied is kept.
void AddUrlSheetState::classBegin()
{
    if (!m_links)
        m_links = viewsOf(*this).links;
    if (!m_stores)
        m_stores.emplace(storesOf(*this));
}

void AddUrlSheetState::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // A request still out was for the old text: its answer is dropped, and Preview is free again.
    ++m_generation;
    emit textChanged();
    const AudioUrlKind kind = AudioUrlService::classify(text);
    // A preview stands for the text it was made from, so any edit drops it.
    const bool hadPreview = m_resolved || m_playlist;
    // Typing on within one kind, with no preview and nothing running, sends no changed signal for
    // that keystroke.
    if (kind == m_kind && !hadPreview && !m_busy)
        return;
    m_kind = kind;
    m_busy = false;
    m_resolved.reset();
    m_playlist.reset();
    m_entries.clear();
    m_selection.clear();
    m_error.reset();
    emit changed();
}

void AddUrlSheetState::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    emit openChanged();
}

void AddUrlSheetState::setBusy(bool busy)
{
    m_busy = busy;
    emit changed();
}

void AddUrlSheetState::setError(const std::optional<QString> &error)
{
    m_error = error;
    emit changed();
}

QString AddUrlSheetState::playlistSubtitle() const
{
    if (!m_playlist)
        return {};
    // A count of 0 gives the author alone; a count of 12 gives the author, a middle dot and "12
    // tracks".
    if (m_playlist->videoCount < 1)
        return m_playlist->author;
    return m_playlist->author + QStringLiteral(" · ") + QString::number(m_playlist->videoCount) + QStringLiteral(" tracks");
}

// The selection is looked up by source address and not by row, so two entries with the same
// address are ticked together and count once in selectedCount.
QVariantList AddUrlSheetState::entries() const
{
    QVariantList out;
    for (const audio::ResolvedAudio &entry : m_entries) {
        out.append(QVariantMap{{QStringLiteral("title"), entry.title},
                               {QStringLiteral("author"), entry.author},
                               {QStringLiteral("thumbnail"), entry.thumbnailUrl.value_or(QString())},
                               {QStringLiteral("selected"), m_selection.contains(entry.sourceUrl)}});
    }
    return out;
}

void AddUrlSheetState::pasteFromClipboard()
{
    // The clipboard given to the C++ constructor wins; an instance made by QML looks up its
    // engine's at each paste.
    const platform::Clipboard &clipboard = m_clipboard ? *m_clipboard : uikit::tableOf<platform::DesktopLayers>(*this).clipboard;
    const QString text = clipboard.text().trimmed();
    if (!text.isEmpty())
        setText(text);
}

void AddUrlSheetState::resolve() { runResolve(); }

QCoro::Task<void> AddUrlSheetState::runResolve()
{
    // A link that is neither an audio file nor one of the site's videos is said so at once: no
    // wait, and no word of the site being down.
    if (m_kind == AudioUrlKind::Unsupported
        || (m_kind == AudioUrlKind::Youtube && !videosite::VideoId::parseVideoId(m_text.trimmed()))) {
        // A new number makes an earlier request stale, so its answer cannot replace this error.
        ++m_generation;
        m_busy = false;
        m_resolved.reset();
        m_playlist.reset();
        setError(playerText("url_unsupported"));
        co_return;
    }
    QPointer<AddUrlSheetState> self(this);
    m_busy = true;
    m_error.reset();
    emit changed();
    // Copies for the whole run, as the members may change while the lookup waits.
    const QString link = m_text;
    const AudioUrlKind kind = m_kind;
    const quint64 generation = ++m_generation;
    // self is tested first because the sheet may be destroyed during the wait, and the members are
    // read only while it lives. Example: request 4 is out, an edit raises m_generation to 5, and
    // the answer to 4 is dropped.
    const auto stale = [&] { return !self || !m_open || generation != m_generation; };
    std::optional<QString> error;
    try {
        if (kind == AudioUrlKind::YoutubePlaylist) {
            auto previewing = m_links->previewPlaylist(link);
            const audio::YouTubePlaylistInfo info = co_await previewing;
            if (stale())
                co_return;
            // A summary replaces a single track and the other way round, as confirm picks by which
            // one is set. Entries of an earlier listing go too, so the next confirm lists this
            // playlist afresh.
            m_playlist = info;
            m_entries.clear();
            m_selection.clear();
            m_resolved.reset();
        } else {
            auto resolving = m_links->resolve(link);
            const audio::ResolvedAudio resolved = co_await resolving;
            if (stale())
                co_return;
            m_resolved = resolved;
            m_playlist.reset();
        }
        setBusy(false);
        co_return;
    } catch (const audio::YouTubeExtractionException &e) {
        qCWarning(lcLibrary).noquote() << "add_url_sheet: YT extract failed:" << e.message();
        error = playerText("youtube_unavailable");
    } catch (const audio::UnsupportedAudioUrlException &) {
        error = playerText("url_unsupported");
    } catch (const std::exception &) {
        error = playerText("url_generic_error");
    }
    // Shared by the three handlers: the failure of a superseded request shows no error and leaves
    // the busy flag to the newer request.
    if (stale())
        co_return;
    m_busy = false;
    setError(error);
}

void AddUrlSheetState::listPlaylistTracks() { runListPlaylistTracks(); }

// Uses the same counter as the preview, so starting either one voids the other's pending answer.
QCoro::Task<void> AddUrlSheetState::runListPlaylistTracks()
{
    if (!m_playlist)
        co_return;
    QPointer<AddUrlSheetState> self(this);
    m_busy = true;
    m_error.reset();
    emit changed();
    const quint64 generation = ++m_generation;
    const auto stale = [&] { return !self || !m_open || generation != m_generation; };
    std::optional<QString> error;
    try {
        // m_text is still the text the summary came from, because setText drops the summary on any
        // edit.
        auto listing = m_links->resolvePlaylist(m_text);
        const QList<audio::ResolvedAudio> entries = co_await listing;
        if (stale())
            co_return;
        m_entries = entries;
        m_selection.clear();
        for (const audio::ResolvedAudio &entry : entries)
            m_selection.insert(entry.sourceUrl);
        setBusy(false);
        co_return;
    } catch (const audio::YouTubeExtractionException &e) {
        qCWarning(lcLibrary).noquote() << "add_url_sheet: playlist enumerate failed:" << e.message();
        error = playerText("youtube_unavailable");
    } catch (const std::exception &) {
        error = playerText("url_generic_error");
    }
    if (stale())
        co_return;
    m_busy = false;
    setError(error);
}

void AddUrlSheetState::togglePlaylistTrack(int index, bool checked)
{
    if (index < 0 || index >= m_entries.size())
        return;
    if (checked)
        m_selection.insert(m_entries.at(index).sourceUrl);
    else
        m_selection.remove(m_entries.at(index).sourceUrl);
    emit changed();
}

void AddUrlSheetState::selectAllPlaylistTracks()
{
    for (const audio::ResolvedAudio &entry : std::as_const(m_entries))
        m_selection.insert(entry.sourceUrl);
    emit changed();
}

void AddUrlSheetState::clearPlaylistSelection()
{
    m_selection.clear();
    emit changed();
}

void AddUrlSheetState::clearResolved()
{
    m_resolved.reset();
    emit changed();
}

void AddUrlSheetState::clearPlaylist()
{
    m_playlist.reset();
    m_entries.clear();
    m_selection.clear();
    emit changed();
}

// Keeps m_playlist, so the summary stays and the next confirm fetches the entries again;
// clearPlaylist drops the summary as well.
void AddUrlSheetState::clearListing()
{
    m_entries.clear();
    m_selection.clear();
    emit changed();
}

void AddUrlSheetState::confirm()
{
    if (m_playlist)
        confirmPlaylist();
    else if (m_resolved)
        confirmSingle();
}

void AddUrlSheetState::confirmSingle()
{
    const audio::ResolvedAudio &resolved = *m_resolved;
    const audio::LibraryTrack track =
        m_kind == AudioUrlKind::Youtube
            ? siteTrack(resolved.sourceUrl, resolved.title, resolved.author, resolved.thumbnailUrl, resolved.durationMs)
            : audio::LibraryTrack::directUrl(resolved.sourceUrl, resolved.title, resolved.author, resolved.thumbnailUrl, resolved.durationMs);
    LibraryService &library = m_stores->library;
    library.initialize();
    const audio::AudioPlaylist links = library.getOrCreateFromLinksPlaylist();
    // Adds a missing favourite; a track that is one already stays one.
    if (!library.isFavourite(track))
        library.toggleFavourite(track);
    library.addToPlaylist(links.id, track);
    // Favourite and playlist are already written here; a closed sheet skips only the message or
    // the hand-over.
    if (!m_open)
        return;
    emit closeRequested();
    if (isAudioPlaying())
        showKeepPlayingSnack(1, track.title.value_or(QString()));
    else
        emit trackAdded(track.toJson().toVariantMap());
}

// Works in two presses: without entries it only starts the listing, and once they are there it
// adds the ticked ones. Unlike a single track, they are not made favourites.
QCoro::Task<void> AddUrlSheetState::confirmPlaylist()
{
    if (m_entries.isEmpty()) {
        listPlaylistTracks();
        co_return;
    }
    QList<audio::LibraryTrack> tracks;
    // Walks the entries and not the set, since a QSet has no order and the tracks should keep the
    // playlist's.
    for (const audio::ResolvedAudio &entry : std::as_const(m_entries)) {
        if (m_selection.contains(entry.sourceUrl))
            tracks.append(siteTrack(entry.sourceUrl, entry.title, entry.author, entry.thumbnailUrl, std::nullopt));
    }
    if (tracks.isEmpty()) {
        platform::MessageBarHost::instance().show(chromeText("no_tracks_selected"), 2000);
        co_return;
    }
    m_busy = true;
    m_error.reset();
    emit changed();
    LibraryService &library = m_stores->library;
    library.initialize();
    const audio::AudioPlaylist links = library.getOrCreateFromLinksPlaylist();
    for (const audio::LibraryTrack &track : std::as_const(tracks))
        library.addToPlaylist(links.id, track);
    if (!m_open)
        co_return;
    m_busy = false;
    emit changed();
    emit closeRequested();
    if (isAudioPlaying()) {
        showKeepPlayingSnack(int(tracks.size()), tracks.size() == 1 ? tracks.first().title.value_or(QString()) : QString());
        co_return;
    }
    QVariantList out;
    for (const audio::LibraryTrack &track : std::as_const(tracks))
        out.append(track.toJson().toVariantMap());
    emit tracksAdded(out);
}

// On the short domain the path /abc gives abc; elsewhere v=xyz gives xyz, and failing that
// /shorts/abc gives abc. Empty path segments are skipped, so a trailing slash does not matter.
// With no id found, siteTrack keeps the whole link.
std::optional<QString> AddUrlSheetState::extractYouTubeId(const QString &link)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString host = url.host().toLower();
    const QString shortHost = QString(audio::VideoSiteDomains::kTable.shortLinkDomain);
    const QStringList segments = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The dot lets subdomains match, but not a longer domain that merely ends in the same letters.
    if (host == shortHost || host.endsWith(QLatin1Char('.') + shortHost))
        return segments.isEmpty() ? std::nullopt : std::optional<QString>(segments.first());
    const QString v = QUrlQuery(url).queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded);
    if (!v.isEmpty())
        return v;
    if (segments.size() >= 2 && segments.first() == QLatin1String("shorts"))
        return segments.at(1);
    return std::nullopt;
}

bool AddUrlSheetState::isAudioPlaying()
{
    return audio::AudioManager::exists() && audio::AudioManager::instance().playing();
}

void AddUrlSheetState::showKeepPlayingSnack(int count, const QString &title) const
{
    QString text = count == 1 && !title.isEmpty()
                       ? i18n::catalogText(QStringLiteral("audio_player_chrome"), QStringLiteral("track_added_keep_playing"), {{QStringLiteral("title"), title}})
                       : i18n::catalogText(QStringLiteral("audio_player_chrome"), QStringLiteral("tracks_added_keep_playing"), {{QStringLiteral("count"), QString::number(count)}});
    // With 2 active and 3 queued downloads the message gains a part that says 5; with none it
    // stays as it is.
    const DownloadDashboard dashboard = m_stores->downloader.lastDashboard();
    if (dashboard.active + dashboard.queued > 0)
        text += QStringLiteral(" · ")
                + i18n::catalogText(QStringLiteral("audio_player_chrome"), QStringLiteral("downloads_active_count"), {{QStringLiteral("count"), QString::number(dashboard.active + dashboard.queued)}});
    platform::MessageBarHost::instance().show(text, 3000);
}

} // namespace corvane::library
