#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace corvane::audio {
class AudioManager;
}

namespace corvane::library {

// The player's shown position: the main player's coarse position events, interpolated on every
// display frame while playback is active. After a queue index change the old item's late position
// events are dropped for 1400 ms. The seek area's time labels and waveform read it; a drag sets it
// at once. The view drives tick() from its frame animation while `running`.
class SmoothProgressState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY positionChanged)
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY positionChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
public:
    static constexpr qint64 kGuardMs = 1400;

    // Follows the engine when it exists (a test feeds the handlers itself otherwise).
    explicit SmoothProgressState(QObject *parent = nullptr);

    qint64 positionMs() const { return m_shownUs / 1000; }
    qint64 positionUs() const { return m_shownUs; }
    qint64 durationMs() const { return m_durationUs / 1000; }
    bool running() const { return m_playing; }

    void onPosition(qint64 positionUs);
    void onDuration(std::optional<qint64> durationUs);
    void onPlaying(bool active);
    void onIndex();
    Q_INVOKABLE void tick();
    // While dragging and after a seek: the shown position at once.
    Q_INVOKABLE void setPositionImmediately(qint64 positionMs);

signals:
    void positionChanged();
    void runningChanged();

private:
    static qint64 nowUs();

    QPointer<audio::AudioManager> m_mgr;
    qint64 m_anchorUs = 0;
    qint64 m_anchorAtUs = 0;
    qint64 m_durationUs = 0;
    bool m_playing = false;
    qint64 m_shownUs = 0;
    qint64 m_guardUntilUs = 0;
};

// The waveform seek bar: 80 bars of a shape fixed by the item's path, coloured by progress,
// rippling while playing and swept while busy. A tap seeks on touch; a drag previews and seeks on
// release; a cancelled drag seeks nothing. The view paints `bars` and calls the gesture handlers.
class WaveformSeekBarState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString seedPath READ seedPath WRITE setSeedPath NOTIFY changed)
    Q_PROPERTY(qint64 positionMs READ positionMs WRITE setPositionMs NOTIFY changed)
    Q_PROPERTY(qint64 durationMs READ durationMs WRITE setDurationMs NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY changed)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)
    Q_PROPERTY(bool playing READ playing WRITE setPlaying NOTIFY changed)
    Q_PROPERTY(bool busy READ busy WRITE setBusy NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    Q_PROPERTY(bool ticking READ shouldTick NOTIFY changed)
    // Rows {x, half, color} for a canvas of the given size: call bars(width, height).
public:
    static constexpr int kBars = 80;

    explicit WaveformSeekBarState(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    QString seedPath() const { return m_seedPath; }
    void setSeedPath(const QString &path);
    qint64 positionMs() const { return m_positionMs; }
    void setPositionMs(qint64 ms);
    qint64 durationMs() const { return m_durationMs; }
    void setDurationMs(qint64 ms);
    QColor accent() const { return m_accent; }
    void setAccent(const QColor &color);
    bool dark() const { return m_dark; }
    void setDark(bool dark);
    bool playing() const { return m_playing; }
    void setPlaying(bool playing);
    bool busy() const { return m_busy; }
    void setBusy(bool busy);
    bool shouldTick() const { return m_playing || m_busy; }
    double fraction() const;
    std::optional<double> previewFraction() const { return m_preview; }
    double phase() const { return m_phase; }

    static double fractionFromDx(double dx, double width);
    double millisecondsForFraction(double f) const { return f * double(m_durationMs); }
    // A stable seed of a path (the same in every run).
    static int seedOf(const QString &path);
    // The base height of bar i for a seed.
    static double shape(int i, int seed);
    // The colour of the bar at h for progress a.
    static QColor heatColor(double h, double a, const QColor &accent, bool dark);

    Q_INVOKABLE void previewSeek(double x, double width);
    Q_INVOKABLE void commitSeek();
    Q_INVOKABLE void cancelSeek();
    // A tap: preview at the point, then commit at once.
    Q_INVOKABLE void tapAt(double x, double width);
    // Each frame while playing or busy, with the frame source's elapsed time.
    Q_INVOKABLE void tick(double elapsedSeconds);
    Q_INVOKABLE QVariantList bars(double width, double height) const;

signals:
    void changed();
    // While dragging: the milliseconds under the finger.
    void previewed(double ms);
    // A tap, or a drag's end: the milliseconds to seek to.
    void seekRequested(double ms);

private:
    QString m_seedPath;
    int m_seed = 0;
    qint64 m_positionMs = 0;
    qint64 m_durationMs = 0;
    QColor m_accent{QStringLiteral("#E53935")};
    bool m_dark = true;
    bool m_playing = false;
    bool m_busy = false;
    std::optional<double> m_preview;
    double m_phase = 0;
    double m_lastElapsed = 0;
};

} // namespace corvane::library
