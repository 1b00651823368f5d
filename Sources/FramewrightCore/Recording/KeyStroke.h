#pragma once

#include "FramewrightCore/Keys/Modifiers.h"

#include <QString>

// One key press. The key code is in the model's virtual key-code space; the platform layer maps the
// desktop's key symbols into it.
struct KeyStroke
{
    quint16 keyCode = 0;
    QString characters; // what the key produced, ignoring every modifier but Shift
    Modifiers modifiers;

    // Shift alone does not make a shortcut.
    bool isShortcut() const { return modifiers.testAnyFlags(ModifierKeys::nonShift); }

    friend bool operator==(const KeyStroke &, const KeyStroke &) = default;
};
