#include "library/trackartworkstate.h"

#include "audio/audiometadataservice.h"
#include "library/trackartprovider.h"
#include "platform/paths.h"

#include <QJsonObject>
#include <QPointer>

namespace corvane::library {

namespace {

bool hasBytes(const std::optional<QByteArray> &bytes) { return bytes && !bytes->isEmpty(); }

// The catalogue's art through the tile's views; none for a tile without them.
QCoro::Task<std::optional<QByteArray>> catalogueArt(std::optional<LibraryViews> views, QString artist, QString title)
{
    if (!views)
        co_return std::nullopt;
    // The tile may go while the art loads: the call is held here.
    const ArtworkLookup lookup = views->artwork;
    auto asking = lookup(std::move(artist), std::move(title));
    co_return co_await asking;
}

} // namespace

ArtworkLookup artworkOf(audio::AudioArtworkService &catalogue)
{
    return [&catalogue](QString artist, QString title) { return catalogue.fetchArtwork(std::move(artist), std::move(title)); };
}

TrackArtworkState::TrackArtworkState(QObject *parent)
    : QObject(parent)
{
}

TrackArtworkState::TrackArtworkState(LibraryViews views, QObject *parent)
    : QObject(parent)
    , m_views(std::move(views))
{
}

void TrackArtworkState::classBegin()
{
    if (!m_views)
        m_views.emplace(uikit::tableOf<LibraryViews>(*this));
}

TrackArtworkState::~TrackArtworkState() = default;

void TrackArtworkState::componentComplete()
{
    m_complete = true;
    restart();
}

QString TrackArtworkState::artSource() const
{
    if (!m_coverFile.isEmpty())
        return TrackArtProvider::sourceFor(m_coverFile);
    uikit::PictureProvider::attachFor(this);
    return m_catalogArtwork.source();
}

QString TrackArtworkState::siteIconSource() const
{
    uikit::PictureProvider::attachFor(this);
    return m_siteIcon.source();
}

void TrackArtworkState::setFile(const QString &file)
{
    if (m_file == file)
        return;
    m_file = file;
    emit fileChanged();
    restart();
}

void TrackArtworkState::setTrack(const QVariantMap &value)
{
    const std::optional<audio::LibraryTrack> track = audio::LibraryTrack::fromJson(QJsonObject::fromVariantMap(value));
    m_trackValue = value;
    emit trackChanged();
    // Only another track (id, reference or kind) loads again; new texts of the same one do not.
    const bool same = track && m_track && track->id() == m_track->id() && track->ref == m_track->ref && track->kind == m_track->kind;
    m_track = track;
    if (!same)
        restart();
}

void TrackArtworkState::setRecentCard(bool recentCard)
{
    if (m_recentCard == recentCard)
        return;
    m_recentCard = recentCard;
    emit recentCardChanged();
    restart();
}

void TrackArtworkState::restart()
{
    if (!m_complete)
        return;
    const int generation = ++m_generation;
    if (!m_file.isEmpty()) {
        // A file tile drops what the previous file showed at once.
        m_metadataRead = false;
        m_title.clear();
        m_artist.clear();
        m_coverFile.clear();
        m_catalogArtwork = {};
        m_siteIcon = {};
        emit loaded();
        loadFile(m_file, generation);
        return;
    }
    if (!m_track)
        return;
    if (m_recentCard) {
        // The card's art belongs to its current track only.
        m_coverFile.clear();
        m_catalogArtwork = {};
        emit loaded();
        loadRecent(*m_track, generation);
        return;
    }
    if (!m_track->isLocalFile())
        loadOnline(*m_track, generation);
}

QCoro::Task<void> TrackArtworkState::loadFile(QString path, int generation)
{
    QPointer<TrackArtworkState> self(this);
    const audio::AudioMetadata metadata = co_await self->m_views->tags.read(path);
    if (!self || self->m_generation != generation)
        co_return;
    self->m_metadataRead = true;
    self->m_title = metadata.title;
    self->m_artist = metadata.artist;
    if (hasBytes(metadata.picture))
        self->m_coverFile = path;
    emit self->loaded();
    // A locked song's title and artist are not sent to any catalogue.
    if (hasBytes(metadata.picture) || platform::Paths::instance().keepsNoTraces(path))
        co_return;
    // The catalogue is asked by the tags alone: a file without a title tag is not looked up, and
    // an artist the file name gave is not sent (the name may say what the user never tagged).
    if (metadata.titleFromFileName)
        co_return;
    const QString artist = metadata.artistFromFileName ? QString() : metadata.artist;
    const std::optional<QByteArray> art = co_await catalogueArt(self->m_views, artist, metadata.title);
    if (!self || self->m_generation != generation)
        co_return;
    self->m_catalogArtwork = uikit::Picture::hold(art.value_or(QByteArray()));
    emit self->loaded();
}

QCoro::Task<void> TrackArtworkState::loadOnline(audio::LibraryTrack track, int generation)
{
    QPointer<TrackArtworkState> self(this);
    const QString title = track.title.value_or(QString()).trimmed();
    const QString artist = track.artist.value_or(QString()).trimmed();
    std::optional<QByteArray> art;
    if (!title.isEmpty())
        art = co_await catalogueArt(m_views, artist, title);
    if (!self || self->m_generation != generation)
        co_return;
    std::optional<QByteArray> icon;
    if (!hasBytes(art) && self->m_views) {
        const QString site = track.kind == audio::LibraryTrackKind::Youtube ? QString::fromLatin1(kVideoSiteHome) : track.ref;
        try {
            // The tile may go while the icon loads: the call is held here.
            const auto lookup = self->m_views->siteIcon;
            auto asking = lookup(site);
            icon = co_await asking;
        } catch (const std::exception &) {
            icon.reset();
        }
        if (!self || self->m_generation != generation)
            co_return;
    }
    self->m_catalogArtwork = uikit::Picture::hold(art.value_or(QByteArray()));
    self->m_siteIcon = uikit::Picture::hold(icon.value_or(QByteArray()));
    emit self->loaded();
}

QCoro::Task<void> TrackArtworkState::loadRecent(audio::LibraryTrack track, int generation)
{
    QPointer<TrackArtworkState> self(this);
    QString title = track.title.value_or(QString()).trimmed();
    QString artist = track.artist.value_or(QString()).trimmed();
    if (track.isLocalFile()) {
        const audio::AudioMetadata metadata = co_await self->m_views->tags.read(track.ref);
        if (!self || self->m_generation != generation)
            co_return;
        if (hasBytes(metadata.picture)) {
            self->m_coverFile = track.ref;
            emit self->loaded();
            co_return;
        }
        // A local play is asked about by its file's tags, as a file tile is.
        if (metadata.titleFromFileName)
            co_return;
        title = metadata.title;
        artist = metadata.artistFromFileName ? QString() : metadata.artist;
    }
    if (title.isEmpty() || (track.isLocalFile() && platform::Paths::instance().keepsNoTraces(track.ref)))
        co_return;
    const std::optional<QByteArray> art = co_await catalogueArt(self->m_views, artist, title);
    if (!self || self->m_generation != generation)
        co_return;
    self->m_catalogArtwork = uikit::Picture::hold(art.value_or(QByteArray()));
    emit self->loaded();
}

} // namespace corvane::library
