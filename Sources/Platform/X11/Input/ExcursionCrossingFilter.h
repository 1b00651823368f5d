#pragma once

#include "Platform/Input/ExcursionCrossings.h"

#include <QAbstractNativeEventFilter>
#include <QMutex>

// Drops, before Qt sees them, the crossing events that the program's own pointer trips cause on its
// windows (see ExcursionCrossings). Qt answers every entry into a window with trips to the X server
// to read the scrolling devices again, and right after a wheel step the server is busy with the page
// that scrolls: the GUI thread would wait for it at every step. Installed on the application for its
// lifetime, GUI thread; trips are announced from any thread.
class ExcursionCrossingFilter : public QAbstractNativeEventFilter
{
public:
    ExcursionCrossingFilter();
    ~ExcursionCrossingFilter() override;
    ExcursionCrossingFilter(const ExcursionCrossingFilter &) = delete;
    ExcursionCrossingFilter &operator=(const ExcursionCrossingFilter &) = delete;

    // Announced before the pointer moves.
    void trip(const QPoint &away, const QPoint &back);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    QMutex m_lock;
    ExcursionCrossings m_crossings;
    quint8 m_xinputOpcode = 0;
    bool m_installed = false;
};
