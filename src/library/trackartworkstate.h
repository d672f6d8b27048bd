#pragma once

#include "audio/librarytrack.h"
#include "library/libraryviews.h"
#include "uikit/pictureprovider.h"

#include <QByteArray>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace corvane::library {

// What one tile or card of the library lists shows beside its title: for a local file its tags
// (title, artist, cover) and, without a cover, the catalogue's art for it; for an online track
// the catalogue's art, else its site's icon; for a recent play the file's cover or the catalogue's
// art. Loads start when the file or track is set and again when another one is set; an answer for
// an earlier one is dropped.
class TrackArtworkState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // A local file (a file tile).
    Q_PROPERTY(QString file READ file WRITE setFile NOTIFY fileChanged)
    // A library track in its stored form (an online tile, or with recentCard a recent play).
    Q_PROPERTY(QVariantMap track READ track WRITE setTrack NOTIFY trackChanged)
    Q_PROPERTY(bool recentCard READ recentCard WRITE setRecentCard NOTIFY recentCardChanged)
    Q_PROPERTY(bool metadataRead READ metadataRead NOTIFY loaded)
    Q_PROPERTY(QString title READ title NOTIFY loaded)
    Q_PROPERTY(QString artist READ artist NOTIFY loaded)
    // The picture as an image source: the file's own cover, else the catalogue's; empty for none.
    Q_PROPERTY(QString artSource READ artSource NOTIFY loaded)
    Q_PROPERTY(QString siteIconSource READ siteIconSource NOTIFY loaded)
public:
    // The video site's home address, whose icon a video-site track without art shows.
    static constexpr auto kVideoSiteHome = "https://www.youtube.com/";

    // Made by QML: the views' table comes from the engine (classBegin).
    explicit TrackArtworkState(QObject *parent = nullptr);
    explicit TrackArtworkState(LibraryViews views, QObject *parent = nullptr);
    ~TrackArtworkState() override;

    void classBegin() override;
    // Loading starts once every property of the declaration is set.
    void componentComplete() override;

    QString file() const { return m_file; }
    void setFile(const QString &file);
    QVariantMap track() const { return m_trackValue; }
    void setTrack(const QVariantMap &track);
    bool recentCard() const { return m_recentCard; }
    void setRecentCard(bool recentCard);
    bool metadataRead() const { return m_metadataRead; }
    QString title() const { return m_title; }
    QString artist() const { return m_artist; }
    QString artSource() const;
    QString siteIconSource() const;

signals:
    void fileChanged();
    void trackChanged();
    void recentCardChanged();
    void loaded();

private:
    void restart();
    QCoro::Task<void> loadFile(QString path, int generation);
    QCoro::Task<void> loadOnline(audio::LibraryTrack track, int generation);
    QCoro::Task<void> loadRecent(audio::LibraryTrack track, int generation);

    QString m_file;
    QVariantMap m_trackValue;
    std::optional<audio::LibraryTrack> m_track;
    bool m_recentCard = false;
    int m_generation = 0;
    bool m_metadataRead = false;
    QString m_title;
    QString m_artist;
    // The file whose own cover is shown (through the track art provider); empty for none.
    QString m_coverFile;
    // The catalogue's art and the site's icon, held while this tile shows them.
    uikit::Picture m_catalogArtwork;
    uikit::Picture m_siteIcon;
    bool m_complete = false;
    // What the tile reaches of other subsystems; none only for a tile QML has not begun.
    std::optional<LibraryViews> m_views;
};

} // namespace corvane::library
