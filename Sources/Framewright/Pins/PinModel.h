#pragma once

#include <QObject>

// The state one pin shares with its strip. changed() follows every change of any of the four values.
class PinModel : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    bool hovering() const { return m_hovering; }
    bool locked() const { return m_locked; }
    double opacity() const { return m_opacity; }
    bool adjustingOpacity() const { return m_adjustingOpacity; }

    void setHovering(bool hovering);
    void setLocked(bool locked);
    // Clamped to 0…1.
    void setOpacity(double opacity);
    void setAdjustingOpacity(bool adjusting);

    // Whether the strip shows: while hovered, while the opacity is being dragged, and while the pin is
    // fully transparent (so that it can still be found).
    bool showsStrip() const { return m_hovering || m_adjustingOpacity || m_opacity == 0; }

Q_SIGNALS:
    void changed();

private:
    bool m_hovering = false;
    bool m_locked = false;
    double m_opacity = 1.0;
    bool m_adjustingOpacity = false;
};
