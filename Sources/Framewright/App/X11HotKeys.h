#pragma once

#include "Framewright/App/HotKeyBackend.h"

#include <QtGlobal>

class GlobalHotKeyGrabber;

// The hot keys as passive grabs on the root window of the X server ($DISPLAY).
class X11HotKeys : public HotKeyBackend
{
public:
    X11HotKeys();
    ~X11HotKeys() override;

    Grab grab(int id, const Shortcut &shortcut) override;
    void releaseAll() override;
    void setOnPress(std::function<void(int id)> onPress) override;
    void setOnMappingChange(std::function<void()> onMappingChange) override;

private:
    GlobalHotKeyGrabber *m_grabber;
    std::function<void(int)> m_onPress;
    std::function<void()> m_onMappingChange;
};
