/*
 * Gives a set of hot keys its own grabber, passes that grabber's presses on as the group's signal
 * and translates its grab results into the platform's.
 */
#include "Platform/X11/X11HotKeyGroup.h"

#include "Platform/X11/HotKeys/GlobalHotKeyGrabber.h"

X11HotKeyGroup::X11HotKeyGroup(QObject *parent) : HotKeyGroup(parent), m_grabber(new GlobalHotKeyGrabber(this))
{
    connect(m_grabber, &GlobalHotKeyGrabber::pressed, this, &HotKeyGroup::pressed);
}

X11HotKeyGroup::~X11HotKeyGroup() = default;

CapturePlatform::HotKeyGrab X11HotKeyGroup::grab(int id, quint32 keysym, Modifiers modifiers)
{
    switch (m_grabber->grab(id, keysym, modifiers)) {
    case GlobalHotKeyGrabber::Grab::held:
        return CapturePlatform::HotKeyGrab::held;
    case GlobalHotKeyGrabber::Grab::taken:
        return CapturePlatform::HotKeyGrab::taken;
    case GlobalHotKeyGrabber::Grab::impossible:
        return CapturePlatform::HotKeyGrab::impossible;
    }
    // Reached only by a value outside the enumerators above, and answered as a grab that cannot be
    // made.
    return CapturePlatform::HotKeyGrab::impossible;
}

void X11HotKeyGroup::releaseAll()
{
    m_grabber->releaseAll();
}
