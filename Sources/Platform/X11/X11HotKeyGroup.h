#pragma once

#include "Platform/HotKeys/HotKeyGroup.h"

class GlobalHotKeyGrabber;

// A hot-key group as passive key grabs on an X connection of its own, opened when the group is made:
// the server tells the group's presses to it alone, and releasing them leaves the program's hot keys
// (held on another connection) alone.
class X11HotKeyGroup final : public HotKeyGroup
{
    Q_OBJECT

public:
    explicit X11HotKeyGroup(QObject *parent = nullptr);
    ~X11HotKeyGroup() override;

    CapturePlatform::HotKeyGrab grab(int id, quint32 keysym, Modifiers modifiers) override;
    void releaseAll() override;

private:
    GlobalHotKeyGrabber *m_grabber = nullptr;
};
