#include "Framewright/App/X11HotKeys.h"

#include "Framewright/Shortcuts/Shortcut.h"
#include "Platform/HotKeys/GlobalHotKeyGrabber.h"
#include "Platform/Keys/KeySymbols.h"

X11HotKeys::X11HotKeys() : m_grabber(new GlobalHotKeyGrabber)
{
    QObject::connect(m_grabber, &GlobalHotKeyGrabber::pressed, m_grabber, [this](int id) {
        if (m_onPress)
            m_onPress(id);
    });
    QObject::connect(m_grabber, &GlobalHotKeyGrabber::keyboardMappingChanged, m_grabber, [this] {
        if (m_onMappingChange)
            m_onMappingChange();
    });
}

X11HotKeys::~X11HotKeys()
{
    delete m_grabber;
}

quint8 X11HotKeys::grabModifiers(quint32 modifierFlags)
{
    quint8 modifiers = 0;
    if (modifierFlags & ModifierFlags::shift)
        modifiers |= GlobalHotKeyGrabber::shift;
    if (modifierFlags & ModifierFlags::command)
        modifiers |= GlobalHotKeyGrabber::control;
    if (modifierFlags & ModifierFlags::option)
        modifiers |= GlobalHotKeyGrabber::alt;
    if (modifierFlags & ModifierFlags::control)
        modifiers |= GlobalHotKeyGrabber::super;
    return modifiers;
}

HotKeyBackend::Grab X11HotKeys::grab(int id, const Shortcut &shortcut)
{
    // A stored key code that names no key (negative, huge, unknown) cannot be grabbed; the others still are.
    const std::optional<quint32> keysym = KeySymbols::keysymForKeyCode(shortcut.keyCode);
    if (!keysym)
        return Grab::impossible;
    switch (m_grabber->grab(id, *keysym, grabModifiers(shortcut.modifiers))) {
    case GlobalHotKeyGrabber::Grab::held:
        return Grab::held;
    case GlobalHotKeyGrabber::Grab::taken:
        return Grab::taken;
    case GlobalHotKeyGrabber::Grab::impossible:
        return Grab::impossible;
    }
    return Grab::impossible;
}

void X11HotKeys::releaseAll()
{
    m_grabber->releaseAll();
}

void X11HotKeys::setOnPress(std::function<void(int)> onPress)
{
    m_onPress = std::move(onPress);
}

void X11HotKeys::setOnMappingChange(std::function<void()> onMappingChange)
{
    m_onMappingChange = std::move(onMappingChange);
}
