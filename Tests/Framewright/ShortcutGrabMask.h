#pragma once

// The X modifier mask a passive key grab uses for a shortcut: what the tests that grab keys themselves,
// as another client would, need of a Shortcut. The program itself grabs through the capture platform.

#include "Framewright/Shortcuts/Shortcut.h"
#include "Platform/X11/Keys/X11Keyboard.h"

inline quint16 x11GrabModifiers(const Shortcut &shortcut)
{
    return X11Keyboard::modifierMask(shortcut.modifiers);
}
