#pragma once

#include <Qt>

class QKeyEvent;

namespace ModifierKeys {

// The modifiers once a modifier key's press or release has taken effect (the display reports the
// state from before the event).
Qt::KeyboardModifiers after(const QKeyEvent *event);
// Whether the key is a modifier (Caps Lock and AltGr included).
bool isModifier(int key);

} // namespace ModifierKeys
