/*
 * Puts two delays on the clock for each flight: one runs landed when the card is due, the other
 * takes the window back once the flight is over. The window is a parked spare that fits the path,
 * or a new one when none does. Afterwards it is parked as a spare until another flight, newer
 * spares or the expiry timer removes it from the list.
 */
#include "Framewright/QuickAccess/ShutterFlights.h"

#include "Framewright/Design/Motion.h"
#include "Framewright/Design/NoticeClock.h"
#include "Framewright/QuickAccess/ShutterFlight.h"

#include <algorithm>
#include <utility>

ShutterFlights::ShutterFlights(NoticeClock &clock, CapturePlatform *platform, QObject *parent)
    : QObject(parent), m_clock(clock), m_platform(platform)
{ }

ShutterFlights::~ShutterFlights()
{
    if (m_spareRemoval)
        m_clock.cancel(m_spareRemoval);
    // A window still in the air is not in this list; its closing callback finds this object gone
    // and closes it.
    for (const QPointer<ShutterFlight> &spare : std::as_const(m_spares))
        delete spare.data();
}

void ShutterFlights::fly(const QImage &image, const QRectF &from, const QRectF &to, std::function<void()> landed)
{
    const bool reduceMotion = Motion::reduceMotion();
    QPointer<ShutterFlight> window;
    if (m_platform) {
        const auto spare = std::find_if(m_spares.begin(), m_spares.end(),
            [&](const QPointer<ShutterFlight> &kept) { return kept && kept->canFly(from, to, reduceMotion); });
        if (spare != m_spares.end()) {
            window = *spare;
            // Taken off the list before it flies, so that neither the expiry timer nor the limit
            // in keepSpare closes it in the air.
            m_spares.erase(spare);
            window->fly(image, from, to, reduceMotion);
        } else {
            window = new ShutterFlight(*m_platform, image, from, to, reduceMotion);
        }
    }
    ++m_inFlight;
    // Landing and closing come at 0.38 s and 0.53 s; with reduced motion both come at 0.06 s, as
    // the flash ends.
    const double landing = reduceMotion ? ShutterFlight::flashSeconds : ShutterFlight::landSeconds;
    const double closing = reduceMotion ? landing : landing + ShutterFlight::closeAfterLanding;
    QPointer<ShutterFlights> self(this);
    m_clock.callAfter(landing, std::move(landed));
    m_clock.callAfter(closing, [self, window] {
        if (!self) {
            if (window)
                window->close();
            return;
        }
        --self->m_inFlight;
        if (window)
            self->keepSpare(window);
    });
}

void ShutterFlights::keepSpare(ShutterFlight *window)
{
    window->park();
    m_spares.removeIf([](const QPointer<ShutterFlight> &spare) { return !spare; });
    m_spares.append(window);
    while (m_spares.size() > sparesKept) {
        if (ShutterFlight *oldest = m_spares.takeFirst())
            oldest->close();
    }
    // Each window parked restarts the wait, so the five seconds count from the last one.
    if (m_spareRemoval)
        m_clock.cancel(m_spareRemoval);
    // Captures in a row reuse them; once they stop, their memory goes back.
    QPointer<ShutterFlights> self(this);
    m_spareRemoval = m_clock.callAfter(spareSeconds, [self] {
        if (!self)
            return;
        self->m_spareRemoval = 0;
        for (const QPointer<ShutterFlight> &spare : std::exchange(self->m_spares, {})) {
            if (spare)
                spare->close();
        }
    });
}

QList<ShutterFlight *> ShutterFlights::spares() const
{
    QList<ShutterFlight *> spares;
    for (const QPointer<ShutterFlight> &spare : m_spares) {
        if (spare)
            spares.append(spare);
    }
    return spares;
}
