#pragma once

#include "Platform/Capture/CapturePlatform.h"

// A few system-wide hot keys that one part of the program holds for a while (a panel's keys while it
// shows), apart from the program's own: grabbing and releasing them leaves every other hot key alone.
// A combination that anyone else holds, the program's hot keys and other groups included, is taken.
// GUI thread.
class HotKeyGroup : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // A press of the combination emits pressed with `id` from now on.
    virtual CapturePlatform::HotKeyGrab grab(int id, quint32 keysym, Modifiers modifiers) = 0;
    // Releases every combination of the group.
    virtual void releaseAll() = 0;

Q_SIGNALS:
    void pressed(int id);
};
