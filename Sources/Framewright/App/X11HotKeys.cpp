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

HotKeyBackend::Grab X11HotKeys::grab(int id, const Shortcut &shortcut)
{
    // A stored key code that names no key (negative, huge, unknown) cannot be grabbed; the others still are.
    const std::optional<quint32> keysym = KeySymbols::keysymForKeyCode(shortcut.keyCode);
    if (!keysym)
        return Grab::impossible;
    switch (m_grabber->grab(id, *keysym, shortcut.modifiers)) {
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
