#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace corvane::audio {
class AudioManager;
}

namespace corvane::library {

// The engine's playing queue as the player's queue sheet and inline queue list it: one row per
// published item, the playing one marked. A tap jumps, a drop moves; the rows change only when the
// engine republishes its queue or its index.
class PlayerQueueModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // "Up next · 12", or the empty text.
    Q_PROPERTY(QString countText READ countText NOTIFY countChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
public:
    enum Role { TitleRole = Qt::UserRole + 1,
                ArtistRole,
                PositionRole,
                CurrentRole,
                KeyRole };

    explicit PlayerQueueModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return rowCount(); }
    QString countText() const;
    // The engine's index, or -1 when it lies outside the list.
    int currentIndex() const;

    // The tapped row plays; the returned task is detached.
    Q_INVOKABLE void jumpTo(int row);
    // A drop: the row's old position and the insertion position counted before its removal.
    Q_INVOKABLE void move(int from, int to);

signals:
    void countChanged();
    void currentIndexChanged();

private:
    void reload();
    void handleIndex();

    QPointer<audio::AudioManager> m_mgr;
    int m_shownIndex = -1;
};

} // namespace corvane::library
