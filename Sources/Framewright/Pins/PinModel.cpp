/*
 * Stores a pin's shared state and emits changed() only when a value really differs, after storing
 * it, so a listener reads the new value.
 */
#include "Framewright/Pins/PinModel.h"

#include <algorithm>

void PinModel::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    Q_EMIT changed();
}

void PinModel::setLocked(bool locked)
{
    if (locked == m_locked)
        return;
    m_locked = locked;
    Q_EMIT changed();
}

void PinModel::setOpacity(double opacity)
{
    // Clamped before comparing, so setting 1.5 on a fully opaque pin emits nothing.
    const double clamped = std::clamp(opacity, 0.0, 1.0);
    if (clamped == m_opacity)
        return;
    m_opacity = clamped;
    Q_EMIT changed();
}

void PinModel::setAdjustingOpacity(bool adjusting)
{
    if (adjusting == m_adjustingOpacity)
        return;
    m_adjustingOpacity = adjusting;
    Q_EMIT changed();
}
