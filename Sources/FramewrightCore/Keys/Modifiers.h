#pragma once

#include <QFlags>
#include <QStringList>
#include <Qt>

// The modifier keys of a shortcut or a key stroke, named for the keys of a Linux keyboard. The values
// are the bits of the stored form of shortcuts, kept exactly as stored: Ctrl is the bit that form calls
// "command", Super the one it calls "control", Alt "option" (the way Qt maps the same four modifiers
// across desktops).
enum class Modifier : quint32 {
    shift = 1u << 17,
    super = 1u << 18,
    alt = 1u << 19,
    ctrl = 1u << 20,
};
Q_DECLARE_FLAGS(Modifiers, Modifier)
Q_DECLARE_OPERATORS_FOR_FLAGS(Modifiers)

namespace ModifierKeys {

// Every modifier (0x1E0000) and every one but Shift (0x1C0000).
inline constexpr Modifiers all = Modifier::shift | Modifier::super | Modifier::alt | Modifier::ctrl;
inline constexpr Modifiers nonShift = Modifier::super | Modifier::alt | Modifier::ctrl;

// The stored bits, and the modifiers of stored bits (other bits dropped).
constexpr quint32 stored(Modifiers modifiers)
{
    return quint32(modifiers.toInt()) & quint32(all.toInt());
}
constexpr Modifiers fromStored(quint64 bits)
{
    return Modifiers::fromInt(int(quint32(bits) & quint32(all.toInt())));
}

Modifiers fromQt(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers toQt(Modifiers modifiers);

// The names of the modifiers present, in the fixed order Ctrl, Alt, Super, Shift.
QStringList names(Modifiers modifiers);

} // namespace ModifierKeys
