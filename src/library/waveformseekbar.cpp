/*
 * Turns coarse playback events into a smoothly moving position, and that position plus user
 * gestures into the bars of a seek display. The first class keeps an anchor, a position with the
 * clock time at which it held, and the frame tick extrapolates from it until the next event moves
 * it. The second stores what the view sets, lets a drag's preview override the real progress, and
 * signals a seek on commit without moving its own position. Its tick advances a phase that the bar
 * computation reads for the ripple and the sweep.
 */
#include "library/waveformseekbar.h"

#include "audio/audiomanager.h"
#include "platform/clock.h"

#include <QCryptographicHash>
#include <QVariantMap>

#include <cmath>
#include <numbers>

namespace corvane::library {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

QColor mix(const QColor &a, const QColor &b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QColor neutral(bool dark) { return dark ? QColor(Qt::white) : QColor(0x1F, 0x29, 0x37); }

} // namespace

// --- SmoothProgressState ---

SmoothProgressState::SmoothProgressState(QObject *parent)
    : QObject(parent)
    , m_mgr(audio::AudioManager::exists() ? &audio::AudioManager::instance() : nullptr)
    , m_anchorAtUs(nowUs())
{
    if (!m_mgr)
        return;
    // Positions are held in microseconds while the engine speaks milliseconds; a negative value
    // counts as 0.
    m_shownUs = m_anchorUs = std::max<qint64>(0, m_mgr->position()) * 1000;
    m_durationUs = std::max<qint64>(0, m_mgr->durationClip().effectiveDurationValue().value_or(0)) * 1000;
    m_playing = m_mgr->activity().playbackActive();
    connect(m_mgr, &audio::AudioManager::positionChanged, this, [this](qint64 ms) { onPosition(ms * 1000); });
    connect(m_mgr, &audio::AudioManager::durationChanged, this, [this](qint64 ms) {
        onDuration(ms >= 0 ? std::optional<qint64>(ms * 1000) : std::nullopt);
    });
    connect(m_mgr, &audio::AudioManager::playbackActiveChanged, this, &SmoothProgressState::onPlaying);
    connect(m_mgr, &audio::AudioManager::currentIndexChanged, this, &SmoothProgressState::onIndex);
}

qint64 SmoothProgressState::nowUs() { return platform::Clock::instance().nowMs() * 1000; }

void SmoothProgressState::onPosition(qint64 positionUs)
{
    const qint64 now = nowUs();
    // The old item's late events after a switch.
    if (now < m_guardUntilUs && m_shownUs <= 500000 && positionUs > 2000000)
        return;
    // Shown position and anchor move together, so the next tick continues from this report. During
    // the guard, with 0.3 s shown, a report of 183 s is dropped but one of 1 s gets here; once
    // more than 0.5 s is shown, nothing is dropped.
    m_anchorUs = m_shownUs = std::max<qint64>(0, positionUs);
    m_anchorAtUs = now;
    emit positionChanged();
}

void SmoothProgressState::onDuration(std::optional<qint64> durationUs)
{
    // No duration is stored as 0, which means unknown: positions are then not capped.
    m_durationUs = std::max<qint64>(0, durationUs.value_or(0));
    if (m_durationUs > 0) {
        if (m_shownUs >= m_durationUs)
            m_shownUs = 0;
        if (m_anchorUs >= m_durationUs)
            m_anchorUs = 0;
        m_anchorAtUs = nowUs();
    }
    emit positionChanged();
}

void SmoothProgressState::onPlaying(bool active)
{
    const bool was = m_playing;
    m_playing = active;
    if (active) {
        // Restamps the anchor so that the time spent paused is not counted as played.
        m_anchorAtUs = nowUs();
    } else {
        // Interpolated time is given up on a pause: the display returns to the last anchored
        // position.
        m_shownUs = m_anchorUs;
        emit positionChanged();
    }
    if (was != active)
        emit runningChanged();
}

void SmoothProgressState::onIndex()
{
    m_anchorUs = m_shownUs = 0;
    m_anchorAtUs = nowUs();
    m_guardUntilUs = m_anchorAtUs + kGuardMs * 1000;
    emit positionChanged();
}

void SmoothProgressState::tick()
{
    if (!m_playing)
        return;
    // Computed from the anchor, not added up per frame, so skipped frames cause no drift: an
    // anchor of 10 s stamped 250 ms ago gives 10.25 s.
    qint64 candidate = m_anchorUs + (nowUs() - m_anchorAtUs);
    if (m_durationUs > 0 && m_durationUs < candidate)
        candidate = m_durationUs;
    if (candidate == m_shownUs)
        return;
    m_shownUs = candidate;
    emit positionChanged();
}

void SmoothProgressState::setPositionImmediately(qint64 positionMs)
{
    qint64 us = std::max<qint64>(0, positionMs) * 1000;
    if (m_durationUs > 0 && m_durationUs < us)
        us = m_durationUs;
    // The anchor moves as well; otherwise the next tick would pull the display back to the old
    // position.
    m_anchorUs = m_shownUs = us;
    m_anchorAtUs = nowUs();
    emit positionChanged();
}

// --- WaveformSeekBarState ---

void WaveformSeekBarState::setSeedPath(const QString &path)
{
    if (path == m_seedPath)
        return;
    m_seedPath = path;
    m_seed = seedOf(path);
    emit changed();
}

void WaveformSeekBarState::setPositionMs(qint64 ms)
{
    if (ms == m_positionMs)
        return;
    m_positionMs = ms;
    emit changed();
}

void WaveformSeekBarState::setDurationMs(qint64 ms)
{
    if (ms == m_durationMs)
        return;
    m_durationMs = ms;
    emit changed();
}

void WaveformSeekBarState::setAccent(const QColor &color)
{
    if (color == m_accent)
        return;
    m_accent = color;
    emit changed();
}

void WaveformSeekBarState::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit changed();
}

void WaveformSeekBarState::setPlaying(bool playing)
{
    if (playing == m_playing)
        return;
    // Read before the flag changes, to detect the ticking starting. A zero last time makes the
    // first tick add no phase; if busy already keeps it ticking, the animation runs on
    // undisturbed.
    const bool was = shouldTick();
    m_playing = playing;
    if (!was && shouldTick())
        m_lastElapsed = 0;
    emit changed();
}

void WaveformSeekBarState::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    const bool was = shouldTick();
    m_busy = busy;
    if (!was && shouldTick())
        m_lastElapsed = 0;
    emit changed();
}

double WaveformSeekBarState::fraction() const
{
    if (m_preview)
        return *m_preview;
    if (m_durationMs < 1)
        return 0.0;
    return std::clamp(double(m_positionMs) / double(m_durationMs), 0.0, 1.0);
}

double WaveformSeekBarState::fractionFromDx(double dx, double width)
{
    // Written as a negation so that NaN is refused along with zero and negative widths.
    if (!(width > 0))
        return 0.0;
    return std::clamp(dx / width, 0.0, 1.0);
}

int WaveformSeekBarState::seedOf(const QString &path)
{
    // The first four bytes of a digest: the same in every run, unlike qHash.
    const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Md5);
    return int(quint32(quint8(digest[0])) << 24 | quint32(quint8(digest[1])) << 16 | quint32(quint8(digest[2])) << 8
               | quint32(quint8(digest[3])));
}

double WaveformSeekBarState::shape(int i, int seed)
{
    const double t = double(i) / 79.0 * kTwoPi;
    const double s = double(seed);
    // The weights add up to 1, so the wave stays within -1 and 1 and the height within 0.15 and 1;
    // a wave of 0 gives 0.575.
    const double wave = 0.55 * std::sin(1.7 * t + 0.013 * s) + 0.3 * std::sin(3.1 * t + 0.027 * s) + 0.15 * std::sin(5.3 * t + 0.041 * s);
    return std::clamp((wave + 1) / 2 * 0.85 + 0.15, 0.0, 1.0);
}

QColor WaveformSeekBarState::heatColor(double h, double a, const QColor &accent, bool dark)
{
    // Played bars fade away from the playhead: with a = 0.5, alpha is 0.95 at h = 0.5 and 0.4 at h
    // = 0.
    if (h <= a) {
        const double c = a > 0 ? (a - h) / a : 0.0;
        return withAlpha(accent, std::clamp(0.95 - 0.55 * c, 0.4, 1.0));
    }
    // A short blend just ahead of the playhead softens the edge: 0.025 ahead mixes accent and
    // neutral half and half.
    if (h - a < 0.05)
        return mix(withAlpha(neutral(dark), 0.32), withAlpha(accent, 0.85), (0.05 - (h - a)) / 0.05);
    const double c = a < 1 ? (h - a) / (1 - a) : 0.0;
    return withAlpha(neutral(dark), std::clamp(0.55 - 0.3 * c, 0.18, 0.55));
}

void WaveformSeekBarState::previewSeek(double x, double width)
{
    if (!(width > 0) || m_durationMs <= 0)
        return;
    m_preview = fractionFromDx(x, width);
    emit changed();
    emit previewed(millisecondsForFraction(*m_preview));
}

void WaveformSeekBarState::commitSeek()
{
    if (!m_preview || m_durationMs <= 0)
        return;
    // The signal goes out while the preview still holds, so a directly connected handler can set
    // the new position before fraction() falls back on it.
    const double ms = millisecondsForFraction(*m_preview);
    emit seekRequested(ms);
    m_preview.reset();
    emit changed();
}

void WaveformSeekBarState::cancelSeek()
{
    if (!m_preview)
        return;
    m_preview.reset();
    emit changed();
}

void WaveformSeekBarState::tapAt(double x, double width)
{
    previewSeek(x, width);
    commitSeek();
}

void WaveformSeekBarState::tick(double elapsedSeconds)
{
    if (!shouldTick())
        return;
    const double dt = m_lastElapsed == 0 ? 0.0 : elapsedSeconds - m_lastElapsed;
    m_lastElapsed = elapsedSeconds;
    // 0.6 turns a second: a frame of 1/60 s adds a hundredth of a turn. Whole turns are taken off
    // later, which leaves the sines and cosines in bars() unchanged.
    m_phase += dt * 0.6 * kTwoPi;
    if (m_phase > 1000 * kTwoPi)
        m_phase -= 1000 * kTwoPi;
    emit changed();
}

QVariantList WaveformSeekBarState::bars(double width, double height) const
{
    QVariantList out;
    const double a = fraction();
    const double mid = height / 2;
    Q_UNUSED(mid)
    const QColor dim = m_dark ? withAlpha(Qt::white, 0.16) : withAlpha(QColor(0x1F, 0x29, 0x37), 0.2);
    // Centre of the busy sweep, going from 0 to 1 and back once per turn of the phase.
    const double b = (1 - std::cos(m_phase)) / 2;
    for (int i = 0; i < kBars; ++i) {
        double value = shape(i, m_seed);
        // Tapers five bars at either end symmetrically: factor 0.4 for bars 0 and 79, 0.88 for
        // bars 4 and 75.
        if (i < 5)
            value *= 0.4 + 0.6 * i / 5.0;
        else if (i >= 75)
            value *= 0.4 + 0.6 * (79 - i) / 5.0;
        const double h = double(i) / 79.0;
        double glow = 0;
        if (m_busy) {
            glow = std::max(0.0, 1 - std::abs(h - b) / 0.22);
            value = std::clamp(value + 0.2 * glow, 0.1, 1.0);
        }
        if (m_playing) {
            value = std::clamp(value + 0.06 * std::sin(0.18 * i + m_phase), 0.1, 1.0);
            // Bars stand 1/79, about 0.0127, apart, so this lifts the one or two bars nearest the
            // playhead.
            if (std::abs(h - a) < 0.01)
                value = std::clamp(value + 0.1, 0.0, 1.0);
        }
        const QColor color = m_busy ? mix(dim, withAlpha(m_accent, 0.9), glow) : heatColor(h, a, m_accent, m_dark);
        // The 80 bars take 2.6 each, 208 together, and the rest is shared among 79 gaps. Bar 0 is
        // centred at 1.3 and bar 79 at width - 1.3; below a width of 208 the bars overlap.
        const double x = i * ((width - 208) / 79.0 + 2.6) + 1.3;
        // "half" is in the canvas's units, "height" the relative value: a full bar on a height of
        // 50 reaches 23 either side of the middle.
        out.append(QVariantMap{{QStringLiteral("x"), x},
                               {QStringLiteral("half"), value * 0.92 * height / 2},
                               {QStringLiteral("height"), value},
                               {QStringLiteral("color"), color}});
    }
    return out;
}

} // namespace corvane::library
