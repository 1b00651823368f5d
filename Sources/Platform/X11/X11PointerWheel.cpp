/*
 * Turns the wheel through a scroller opened on demand, reporting the pointer's trips to the
 * crossing filter.
 */
#include "Platform/X11/X11PointerWheel.h"

#include "Platform/X11/Input/WheelScroll.h"

X11PointerWheel::X11PointerWheel(std::shared_ptr<XcbConnection> display) : m_display(std::move(display))
{ }

X11PointerWheel::~X11PointerWheel() = default;

bool X11PointerWheel::scrollDown(const QPoint &nativePoint, int notches)
{
    if (!m_scroll) {
        m_scroll = WheelScroll::open(m_display);
        // Capturing `this` holds because m_scroll, declared last, is destroyed before m_crossings.
        if (m_scroll)
            m_scroll->setTripObserver([this](const QPoint &away, const QPoint &back) { m_crossings.trip(away, back); });
    }
    return m_scroll && m_scroll->scrollDown(nativePoint, notches);
}
