/*
 * Keeps the launcher's place as an optional point and fits it to the window each time it is read,
 * so a resize moves the drawn orb without changing the stored place. A drag updates that point,
 * and its end snaps it to a side and stores it. geometryChanged covers places and sizes,
 * stateChanged the flags, including those read from the assistant service.
 */
#include "assistant/osselfloatinghoststate.h"

#include "assistant/osselassistantservice.h"
#include "platform/clock.h"
#include "platform/prefsstore.h"

using namespace Qt::StringLiterals;

namespace corvane::assistant {

namespace {

const QString kPosX = u"ossel_pos_x"_s;
const QString kPosY = u"ossel_pos_y"_s;
const QString kHiddenSession = u"ossel_hidden_session_v1"_s;

// Hiding lasts for one run: the first launcher of a run forgets what the last run stored.
bool g_runStarted = false;

// Both limits of a range, the upper never below the lower.
double bound(double v, double low, double high) { return std::clamp(v, low, std::max(low, high)); }

} // namespace

OsselFloatingHostState::OsselFloatingHostState(QObject *parent)
    : QObject(parent)
{
    // shown and animated read the service directly, so its changes have to be passed on as this
    // object's own.
    connect(&OsselAssistantService::instance(), &OsselAssistantService::changed, this, &OsselFloatingHostState::stateChanged);
    connect(&OsselAssistantService::instance(), &OsselAssistantService::chatSheetRequested, this,
            &OsselFloatingHostState::chatSheetRequested);
    loadPosition();
}

void OsselFloatingHostState::resetRunForTests() { g_runStarted = false; }

void OsselFloatingHostState::loadPosition()
{
    auto &prefs = platform::PrefsStore::instance();
    // exchange returns the old value, so only the first launcher of the process clears the flag;
    // later ones keep a hiding made in this run.
    if (!std::exchange(g_runStarted, true))
        prefs.setBool(kHiddenSession, false);
    m_hidden = prefs.getBool(kHiddenSession).value_or(false);
    const auto x = prefs.getDouble(kPosX);
    const auto y = prefs.getDouble(kPosY);
    // One coordinate alone is ignored, and the default place applies.
    if (x && y)
        m_position = QPointF(*x, *y);
}

void OsselFloatingHostState::persistPosition(QPointF place)
{
    auto &prefs = platform::PrefsStore::instance();
    prefs.setDouble(kPosX, place.x());
    prefs.setDouble(kPosY, place.y());
}

void OsselFloatingHostState::setDouble(double &field, double v)
{
    if (field == v)
        return;
    field = v;
    emit geometryChanged();
}

void OsselFloatingHostState::setWindowWidth(double v) { setDouble(m_width, v); }
void OsselFloatingHostState::setWindowHeight(double v) { setDouble(m_height, v); }
void OsselFloatingHostState::setTopInset(double v) { setDouble(m_top, v); }
void OsselFloatingHostState::setBottomInset(double v) { setDouble(m_bottom, v); }

bool OsselFloatingHostState::shown() const { return OsselAssistantService::instance().enabled() && !m_hidden; }

bool OsselFloatingHostState::animated() const
{
    const auto &service = OsselAssistantService::instance();
    return service.listening() || service.busy() || m_pulsing;
}

QPointF OsselFloatingHostState::defaultPosition() const
{
    const double x = m_width - kOrb - kMargin;
    // At 1280 by 800 without insets the orb starts top right at (1214, 64); at 400 by 800 it
    // starts bottom right at (334, 648).
    const bool large = std::min(m_width, m_height) >= 600;
    const double y = large ? m_top + 64 : m_height - kOrb - m_bottom - 96;
    return {x, y};
}

QPointF OsselFloatingHostState::clampToBounds(QPointF place) const
{
    // A window narrower than the orb and its margins is handled by bound: width 0 gives an upper
    // limit of -66, raised to 10.
    return {bound(place.x(), kMargin, m_width - kOrb - kMargin),
            bound(place.y(), m_top + kMargin, m_height - kOrb - m_bottom - kMargin)};
}

QPointF OsselFloatingHostState::snapToEdge(QPointF place) const
{
    // The orb's centre decides: in a 400-wide window, x 171 goes left to 10 and x 172 goes right
    // to 334.
    const double x = place.x() + kHalf < m_width / 2 ? kMargin : m_width - kOrb - kMargin;
    return {x, bound(place.y(), m_top + kMargin, m_height - kOrb - m_bottom - kMargin)};
}

void OsselFloatingHostState::dragStarted()
{
    m_dragging = true;
    emit stateChanged();
}

void OsselFloatingHostState::dragMoved(double dx, double dy)
{
    // Starts from the drawn place, so overshoot does not add up: at x 10, a move of -20 stores
    // -10, yet a following +5 leads to 15.
    const QPointF from = drawnPlace();
    m_position = QPointF(bound(from.x() + dx, -kHalf, m_width - kHalf), bound(from.y() + dy, m_top, m_height - kOrb));
    emit geometryChanged();
}

void OsselFloatingHostState::dragEnded()
{
    // Without any move the drawn place is snapped, so even then the default becomes a stored
    // place.
    const QPointF snapped = snapToEdge(m_position.value_or(drawnPlace()));
    m_position = snapped;
    m_dragging = false;
    emit geometryChanged();
    emit stateChanged();
    persistPosition(snapped);
}

void OsselFloatingHostState::tapped()
{
    m_pulsing = true;
    const int pulse = ++m_pulse;
    emit stateChanged();
    platform::Clock::instance().singleShot(700, this, [this, pulse] {
        // Only the latest tap's timer ends the pulse: with taps at 0 and 500 ms, the one firing at
        // 700 returns and the one at 1200 stops it.
        if (pulse != m_pulse)
            return;
        m_pulsing = false;
        emit stateChanged();
    });
}

void OsselFloatingHostState::setHiddenForSession()
{
    m_hidden = true;
    emit stateChanged();
    // Stored so that another launcher created in the same run starts hidden too.
    platform::PrefsStore::instance().setBool(kHiddenSession, true);
}

void OsselFloatingHostState::turnAssistantOff() { OsselAssistantService::instance().setEnabled(false); }

} // namespace corvane::assistant
