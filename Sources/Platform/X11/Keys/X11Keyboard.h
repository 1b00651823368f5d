#pragma once

#include "FramewrightCore/Keys/Modifiers.h"

#include <QList>
#include <QtGlobal>

#include <optional>

// The keyboard as the X server maps it, for the few questions Qt does not answer.
namespace X11Keyboard {

// X modifier masks.
inline constexpr quint16 shiftMask = 0x0001;
inline constexpr quint16 lockMask = 0x0002;
inline constexpr quint16 controlMask = 0x0004;
inline constexpr quint16 mod1Mask = 0x0008; // Alt
inline constexpr quint16 mod2Mask = 0x0010; // Num Lock on common keymaps
inline constexpr quint16 mod4Mask = 0x0040; // Super

// The X modifier mask of the modifiers on common keymaps (Alt on Mod1, Super on Mod4).
quint16 modifierMask(Modifiers modifiers);

// The keysym of an X key code in the first level of the first group: what the key types without
// Shift. Nothing without an X connection or for an unmapped key code.
std::optional<quint32> baseKeysym(quint32 x11KeyCode);

// One key combination as the X server grabs it.
struct Combination
{
    quint32 keysym = 0;
    quint16 modifiers = 0; // X modifier mask
    bool operator==(const Combination &) const = default;
};

// The combinations that some X client holds as a passive grab on the root window, this application
// included. Each is tried with a grab from a short-lived connection of its own, which fails with
// BadAccess exactly when a client already holds it; a grab that succeeds is released at once, so
// nobody's grabs change. Without an X display, nothing is held.
QList<Combination> grabbedCombinations(const QList<Combination> &candidates);

} // namespace X11Keyboard
