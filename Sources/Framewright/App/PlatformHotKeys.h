#pragma once

#include "Framewright/App/HotKeyBackend.h"

#include <QMetaObject>
#include <QPointer>

class CapturePlatform;

// The hot keys as the capture platform holds them (passive grabs on the root window under X11).
class PlatformHotKeys : public HotKeyBackend
{
public:
    explicit PlatformHotKeys(CapturePlatform &platform);
    ~PlatformHotKeys() override;

    Grab grab(int id, const Shortcut &shortcut) override;
    void releaseAll() override;
    void setOnPress(std::function<void(int id)> onPress) override;
    void setOnMappingChange(std::function<void()> onMappingChange) override;

private:
    QPointer<CapturePlatform> m_platform;
    QMetaObject::Connection m_pressed;
    QMetaObject::Connection m_mappingChanged;
    std::function<void(int)> m_onPress;
    std::function<void()> m_onMappingChange;
};
