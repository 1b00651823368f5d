#include "Framewright/Shortcuts/ModifierFlags.h"

namespace ModifierFlags {

quint32 fromQt(Qt::KeyboardModifiers modifiers)
{
    quint32 flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= shift;
    if (modifiers & Qt::MetaModifier)
        flags |= control;
    if (modifiers & Qt::AltModifier)
        flags |= option;
    if (modifiers & Qt::ControlModifier)
        flags |= command;
    return flags;
}

Qt::KeyboardModifiers toQt(quint32 flags)
{
    Qt::KeyboardModifiers modifiers;
    if (flags & shift)
        modifiers |= Qt::ShiftModifier;
    if (flags & control)
        modifiers |= Qt::MetaModifier;
    if (flags & option)
        modifiers |= Qt::AltModifier;
    if (flags & command)
        modifiers |= Qt::ControlModifier;
    return modifiers;
}

} // namespace ModifierFlags
