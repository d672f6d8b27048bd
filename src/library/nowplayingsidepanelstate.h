#pragma once

#include "uikit/pictureprovider.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace corvane::library {

// The split library layout's now-playing column: what the engine plays (artwork, title, artist,
// elapsed and total time), its three controls and the way into the full-screen player, which then
// attaches to the playback in progress. Keeps nothing of its own but the picture it shows: it
// follows the engine.
class NowPlayingSidePanelState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasItem READ hasItem NOTIFY itemChanged)
    Q_PROPERTY(QString title READ title NOTIFY itemChanged)
    Q_PROPERTY(QString artist READ artist NOTIFY itemChanged)
    Q_PROPERTY(QString artSource READ artSource NOTIFY itemChanged)
    Q_PROPERTY(double fraction READ fraction NOTIFY timesChanged)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY timesChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY timesChanged)
    Q_PROPERTY(bool playbackActive READ playbackActive NOTIFY activeChanged)
public:
    explicit NowPlayingSidePanelState(QObject *parent = nullptr);

    bool hasItem() const;
    QString title() const;
    QString artist() const;
    QString artSource() const;
    double fraction() const;
    QString elapsedText() const { return fmt(m_positionMs); }
    QString totalText() const { return fmt(m_durationMs); }
    bool playbackActive() const { return m_active; }

    Q_INVOKABLE void previous();
    Q_INVOKABLE void playPause();
    Q_INVOKABLE void next();
    Q_INVOKABLE void openFullPlayer();

    // 0:00, 5:07; from an hour on 1:02:03.
    static QString fmt(qint64 ms);

signals:
    void itemChanged();
    void timesChanged();
    void activeChanged();

private:
    qint64 m_positionMs = 0;
    qint64 m_durationMs = 0;
    bool m_active = false;
    mutable uikit::Picture m_art;
};

} // namespace corvane::library
