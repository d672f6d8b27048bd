#pragma once

#include "audio/librarytrack.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace corvane::library {

// One playlist's screen: its local files that exist (first) and its online tracks, re-read from
// the library on every change, so a rename or a deleted file shows at once; after the playlist
// itself is deleted it keeps showing what it was opened with.
class PlaylistDetailPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString playlistId READ playlistId WRITE setPlaylistId NOTIFY changed)
    Q_PROPERTY(QStringList knownFiles READ knownFiles WRITE setKnownFiles NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(bool fromLinks READ fromLinks NOTIFY changed)
    Q_PROPERTY(QStringList localFiles READ localFiles NOTIFY changed)
    Q_PROPERTY(QVariantList onlineTracks READ onlineTracks NOTIFY changed)
    Q_PROPERTY(int revision READ revision NOTIFY changed)
public:
    explicit PlaylistDetailPageState(QObject *parent = nullptr);
    void classBegin() override {}
    void componentComplete() override;

    QString playlistId() const { return m_id; }
    void setPlaylistId(const QString &id);
    QStringList knownFiles() const { return m_knownFiles; }
    void setKnownFiles(const QStringList &files);
    QString name() const { return m_name; }
    bool fromLinks() const;
    QStringList localFiles() const { return m_local; }
    QVariantList onlineTracks() const;

    int revision() const { return m_revision; }
    Q_INVOKABLE QString fallbackTitle(const QString &path) const;
    Q_INVOKABLE bool isFavouritePath(const QString &path, int revision) const;
    Q_INVOKABLE void toggleFavouritePath(const QString &path);
    Q_INVOKABLE void openLocal(int index);
    Q_INVOKABLE void openOnline(int index);
    Q_INVOKABLE void playNextLocal(int index);
    Q_INVOKABLE void addLocalToQueue(int index);
    Q_INVOKABLE void playNextOnline(int index);
    Q_INVOKABLE void addOnlineToQueue(int index);

signals:
    void changed();

private:
    void rebuild();

    QString m_id;
    QStringList m_knownFiles;
    QString m_name;
    QStringList m_local;
    QList<audio::LibraryTrack> m_online;
    bool m_haveOpened = false;
    int m_revision = 0;
    QList<audio::LibraryTrack> m_openedTracks;
};

} // namespace corvane::library
