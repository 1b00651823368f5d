#pragma once

#include <Qt>
#include <QtGlobal>

// The modifier bits of a stored shortcut, in the stored form's own encoding. On this system the
// command bit is the Control key, the control bit is the Super key, option is Alt and shift is
// Shift, the way Qt maps the same four modifiers across desktops.
namespace ModifierFlags {

inline constexpr quint32 shift = 1u << 17;
inline constexpr quint32 control = 1u << 18; // Super
inline constexpr quint32 option = 1u << 19; // Alt
inline constexpr quint32 command = 1u << 20; // Ctrl
inline constexpr quint32 mask = shift | control | option | command; // 0x1E0000
inline constexpr quint32 nonShift = control | option | command; // 0x1C0000

quint32 fromQt(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers toQt(quint32 flags);

} // namespace ModifierFlags
