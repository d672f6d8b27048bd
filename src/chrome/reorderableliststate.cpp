#include "reorderableliststate.h"

#include <algorithm>
#include <cmath>

namespace corvane::chrome {

ReorderableListState::ReorderableListState(QObject *parent)
    : QObject(parent)
{
}

void ReorderableListState::setCount(int count)
{
    count = std::max(0, count);
    if (count == m_count)
        return;
    m_count = count;
    // The list changed under a running drag: the held entry may be another one now.
    if (m_dragIndex >= m_count)
        reset();
    emit countChanged();
}

void ReorderableListState::setStep(double step)
{
    if (!std::isfinite(step) || step < 0)
        step = 0;
    if (step == m_step)
        return;
    m_step = step;
    emit stepChanged();
}

int ReorderableListState::gapFor(int from, double offset, double step, int count)
{
    if (from < 0 || from >= count || step <= 0 || !std::isfinite(offset))
        return from;
    const int shift = int(std::lround(offset / step));
    const int gap = from + shift + (shift > 0 ? 1 : 0);
    return std::clamp(gap, 0, count);
}

int ReorderableListState::targetGap() const
{
    return m_dragIndex < 0 ? -1 : gapFor(m_dragIndex, m_offset, m_step, m_count);
}

void ReorderableListState::begin(int index)
{
    if (index < 0 || index >= m_count)
        return;
    m_dragIndex = index;
    m_offset = 0;
    emit dragChanged();
}

void ReorderableListState::dragTo(double offset)
{
    if (m_dragIndex < 0 || !std::isfinite(offset))
        return;
    // Not beyond the list's ends.
    const double least = -m_dragIndex * m_step;
    const double most = (m_count - 1 - m_dragIndex) * m_step;
    m_offset = std::clamp(offset, least, std::max(least, most));
    emit dragChanged();
}

bool ReorderableListState::finish()
{
    if (m_dragIndex < 0)
        return false;
    const int from = m_dragIndex;
    const int gap = targetGap();
    reset();
    // The gaps just before and just after the entry leave it where it is.
    if (gap == from || gap == from + 1)
        return false;
    emit moveRequested(from, gap);
    return true;
}

void ReorderableListState::cancel()
{
    if (m_dragIndex >= 0)
        reset();
}

void ReorderableListState::reset()
{
    m_dragIndex = -1;
    m_offset = 0;
    emit dragChanged();
}

double ReorderableListState::displacement(int index) const
{
    if (m_dragIndex < 0 || index < 0 || index >= m_count)
        return 0;
    if (index == m_dragIndex)
        return m_offset;
    const int gap = targetGap();
    if (gap > m_dragIndex && index > m_dragIndex && index < gap)
        return -m_step;
    if (gap < m_dragIndex && index >= gap && index < m_dragIndex)
        return m_step;
    return 0;
}

} // namespace corvane::chrome
