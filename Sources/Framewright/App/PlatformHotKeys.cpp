/*
 * Carries hot keys between the capture platform and the two callbacks set here. grab() turns a
 * stored key code into a keysym before it asks the platform, and presses and mapping changes come
 * back as signals that are handed on if a callback is set. The platform may go first, so it is
 * held by a QPointer and checked before each grab or release.
 */
#include "Framewright/App/PlatformHotKeys.h"

#include "Framewright/Shortcuts/Shortcut.h"
#include "Platform/Capture/CapturePlatform.h"
#include "Platform/Keys/KeySymbols.h"

PlatformHotKeys::PlatformHotKeys(CapturePlatform &platform) : m_platform(&platform)
{
    // The context of both connections is the platform, so they do not end with this object. The
    // lambdas capture this, which is why the destructor has to cut them.
    m_pressed = QObject::connect(&platform, &CapturePlatform::hotKeyPressed, &platform, [this](int id) {
        if (m_onPress)
            m_onPress(id);
    });
    m_mappingChanged = QObject::connect(&platform, &CapturePlatform::keyboardMappingChanged, &platform, [this] {
        if (m_onMappingChange)
            m_onMappingChange();
    });
}

PlatformHotKeys::~PlatformHotKeys()
{
    QObject::disconnect(m_pressed);
    QObject::disconnect(m_mappingChanged);
    // The grabs end with their owner, as they did when it held its own grabber.
    if (m_platform)
        m_platform->unregisterHotKeys();
}

HotKeyBackend::Grab PlatformHotKeys::grab(int id, const Shortcut &shortcut)
{
    // A stored key code that names no key (negative, huge, unknown) cannot be grabbed; the others still are.
    const std::optional<quint32> keysym = KeySymbols::keysymForKeyCode(shortcut.keyCode);
    if (!keysym || !m_platform)
        return Grab::impossible;
    switch (m_platform->registerHotKey(id, *keysym, shortcut.modifiers)) {
    case CapturePlatform::HotKeyGrab::held:
        return Grab::held;
    case CapturePlatform::HotKeyGrab::taken:
        return Grab::taken;
    case CapturePlatform::HotKeyGrab::impossible:
        return Grab::impossible;
    }
    // Reached only by a value outside the three cases.
    return Grab::impossible;
}

void PlatformHotKeys::releaseAll()
{
    if (m_platform)
        m_platform->unregisterHotKeys();
}

void PlatformHotKeys::setOnPress(std::function<void(int)> onPress)
{
    m_onPress = std::move(onPress);
}

void PlatformHotKeys::setOnMappingChange(std::function<void()> onMappingChange)
{
    m_onMappingChange = std::move(onMappingChange);
}
