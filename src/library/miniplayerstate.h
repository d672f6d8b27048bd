#pragma once

#include "uikit/pictureprovider.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace corvane::audio {
class AudioManager;
}

namespace corvane::library {

// The process-wide link between the main navigation's anchor slot and its home pill: whether the
// user closed the player there (final for the process) and which item is the slot. The main
// navigation's mini player and drag layer read it; nothing else does.
class MiniPlayerLink : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool mainNavDismissed READ mainNavDismissed NOTIFY mainNavDismissedChanged)
    // The anchor-only slot while one is in the screen (an item of the view).
    Q_PROPERTY(QObject *anchor READ anchor WRITE setAnchor NOTIFY anchorChanged)
public:
    static MiniPlayerLink &instance();
    static MiniPlayerLink *create(QQmlEngine *, QJSEngine *);

    bool mainNavDismissed() const { return m_mainNavDismissed; }
    // Only tests set it back; the views only dismiss.
    void setMainNavDismissed(bool dismissed);
    Q_INVOKABLE void dismissMainNav() { setMainNavDismissed(true); }
    QObject *anchor() const { return m_anchor; }
    void setAnchor(QObject *anchor);
    // The slot lets go of the link only when it still holds it.
    Q_INVOKABLE void releaseAnchor(QObject *anchor);

signals:
    void mainNavDismissedChanged();
    void anchorChanged();

private:
    explicit MiniPlayerLink(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
    bool m_mainNavDismissed = false;
    QPointer<QObject> m_anchor;
};

// What every now-playing bar shows of the engine: the current item, the busy rule, the queue
// position and the progress; a bar's controls call the engine through it. The views of the mini
// player and the home pill each hold one.
class NowPlayingBarState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasEngine READ hasEngine CONSTANT)
    Q_PROPERTY(bool hasItem READ hasItem NOTIFY itemChanged)
    Q_PROPERTY(QString itemId READ itemId NOTIFY itemChanged)
    // "—" for an empty title.
    Q_PROPERTY(QString title READ title NOTIFY itemChanged)
    Q_PROPERTY(QString artist READ artist NOTIFY itemChanged)
    // A file or http(s) artwork address; "" for the placeholder.
    Q_PROPERTY(QString artSource READ artSource NOTIFY itemChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(bool canPrevious READ canPrevious NOTIFY queueChanged)
    Q_PROPERTY(bool canNext READ canNext NOTIFY queueChanged)
    Q_PROPERTY(bool shuffleEnabled READ shuffleEnabled NOTIFY modesChanged)
    Q_PROPERTY(int repeatMode READ repeatMode NOTIFY modesChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY progressChanged)
public:
    explicit NowPlayingBarState(QObject *parent = nullptr);

    bool hasEngine() const { return !m_mgr.isNull(); }
    bool hasItem() const;
    QString itemId() const;
    QString title() const;
    QString artist() const;
    QString artSource() const;
    bool playing() const { return m_playing; }
    bool busy() const;
    bool canPrevious() const;
    bool canNext() const;
    bool shuffleEnabled() const;
    int repeatMode() const;
    double progress() const { return progressOf(m_positionMs, m_durationMs); }
    qint64 durationMs() const { return m_durationMs; }

    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();
    Q_INVOKABLE void rewind();
    Q_INVOKABLE void fastForward();
    Q_INVOKABLE void toggleShuffle();
    Q_INVOKABLE void cycleRepeatMode();
    Q_INVOKABLE void stop();
    // A tap or drag at x on a progress line of the given width seeks there at once.
    Q_INVOKABLE void seekAt(double x, double width);
    // The full player, attached to the playback in progress.
    Q_INVOKABLE void openFullPlayer();
    // A horizontal swipe over the titles, released after distance px at velocity px/s: asks for
    // the previous item (distance >= 0) or the next; answers whether it stepped.
    Q_INVOKABLE bool finishSwipe(double distance, double velocity);

    // clamp(position / duration, 0, 1) from 1 ms of duration on, else 0.
    static double progressOf(qint64 positionMs, qint64 durationMs);
    // The seek target of a tap at x on a line of the given width; none when either is not positive.
    static std::optional<qint64> seekTargetFor(double x, double width, qint64 durationMs);
    // http(s) artwork addresses pass; anything else is the placeholder ("") (an artwork file is
    // held and served by the picture provider).
    static QString artAddress(const QString &uri);

signals:
    void itemChanged();
    void stateChanged();
    void queueChanged();
    void modesChanged();
    void progressChanged();

private:
    QPointer<audio::AudioManager> m_mgr;
    bool m_playing = false;
    int m_processingState = 0;
    qint64 m_positionMs = 0;
    qint64 m_durationMs = 0;
    // The artwork file the bar shows, held while it does.
    mutable uikit::Picture m_art;
};

// The mini player's own rule: shown when the engine has an item, unless the user closed it in the
// main navigation (for the process) or swiped this item's bar away (until another item plays).
class MiniPlayerState : public NowPlayingBarState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool inMainNavigation READ inMainNavigation WRITE setInMainNavigation NOTIFY visibilityChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY visibilityChanged)
public:
    explicit MiniPlayerState(QObject *parent = nullptr);

    bool inMainNavigation() const { return m_inMainNavigation; }
    void setInMainNavigation(bool on);
    bool shown() const;

    // The close button: in the main navigation it hides the player there for the process,
    // elsewhere it stops playback and the bar stays.
    Q_INVOKABLE void close();
    // The swipe-down dismissal: the bar of this item goes; the close action, or a stop.
    Q_INVOKABLE void dismiss();

signals:
    void visibilityChanged();

private:
    bool m_inMainNavigation = false;
    QString m_dismissedId;
    bool m_dismissed = false;
};

// The home pill's place and size: its home is just above the anchor slot's bottom centre and the
// drag offset moves it from there, within ranges that follow the window and the expansion.
class DraggableHomeAudioPillState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY geometryChanged)
    Q_PROPERTY(double windowHeight READ windowHeight WRITE setWindowHeight NOTIFY geometryChanged)
    Q_PROPERTY(double topInset READ topInset WRITE setTopInset NOTIFY geometryChanged)
    Q_PROPERTY(bool expanded READ expanded NOTIFY geometryChanged)
    Q_PROPERTY(double pillWidth READ pillWidth NOTIFY geometryChanged)
    Q_PROPERTY(double pillHeight READ pillHeight NOTIFY geometryChanged)
    Q_PROPERTY(double rangeX READ rangeX NOTIFY geometryChanged)
    Q_PROPERTY(double rangeY READ rangeY NOTIFY geometryChanged)
    // The shown offset (the stored one clamped into the ranges).
    Q_PROPERTY(double offsetX READ offsetX NOTIFY geometryChanged)
    Q_PROPERTY(double offsetY READ offsetY NOTIFY geometryChanged)
public:
    explicit DraggableHomeAudioPillState(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    double windowWidth() const { return m_w; }
    void setWindowWidth(double w);
    double windowHeight() const { return m_h; }
    void setWindowHeight(double h);
    double topInset() const { return m_top; }
    void setTopInset(double t);
    bool expanded() const { return m_expanded; }
    double pillWidth() const { return widthFor(m_w); }
    double pillHeight() const { return m_expanded ? 138 : 88; }
    double rangeX() const { return m_rangeX; }
    double rangeY() const { return m_rangeY; }
    double offsetX() const { return clampX(m_x); }
    double offsetY() const { return clampY(m_y); }
    double storedX() const { return m_x; }
    double storedY() const { return m_y; }

    // A pan update by (dx, dy).
    Q_INVOKABLE void drag(double dx, double dy);
    // The pan's end with the horizontal release velocity: stays, or snaps to a side.
    Q_INVOKABLE void finishDrag(double velocityX);
    Q_INVOKABLE void toggleExpanded();

    static double widthFor(double windowWidth);

signals:
    void geometryChanged();

private:
    void rebuild();
    double clampX(double x) const { return std::clamp(x, -m_rangeX, m_rangeX); }
    double clampY(double y) const { return std::clamp(y, -m_rangeY, 0.0); }

    double m_w = 0;
    double m_h = 0;
    double m_top = 0;
    bool m_expanded = false;
    double m_rangeX = 0;
    double m_rangeY = 0;
    double m_x = 0;
    double m_y = 0;
};

// Opens the full player so that it attaches to what the engine plays: an empty file and list for a
// track queue, else the engine's file, its file queue and index.
void openPlayerOnPlayback();

} // namespace corvane::library
