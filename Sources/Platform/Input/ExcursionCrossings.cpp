#include "Platform/Input/ExcursionCrossings.h"

void ExcursionCrossings::trip(const QPoint &away, const QPoint &back)
{
    m_trip = Trip { away, back };
    m_left.clear();
}

void ExcursionCrossings::clear()
{
    m_trip.reset();
    m_left.clear();
}

bool ExcursionCrossings::drops(quint32 window, bool leaving, const QPoint &root)
{
    if (!m_trip || m_trip->away == m_trip->back)
        return false;
    if (leaving) {
        if (root != m_trip->away)
            return false;
        m_left.insert(window);
        return true;
    }
    // Only a window the trip left is entered again by it; the same window may hear of both through
    // the core protocol and XInput 2, so it is remembered until the next trip.
    return root == m_trip->back && m_left.contains(window);
}
