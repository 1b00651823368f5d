/*
 * Translates modifier sets between the stored flags and Qt's, and into names, by walking a single
 * table, so one row serves both directions and the naming.
 */
#include "FramewrightCore/Keys/Modifiers.h"

namespace ModifierKeys {

namespace {

struct Row
{
    Modifier modifier;
    Qt::KeyboardModifier qt;
    const char *name;
};

// In the order shortcuts name them.
constexpr Row rows[] = {
    { Modifier::ctrl, Qt::ControlModifier, "Ctrl" },
    { Modifier::alt, Qt::AltModifier, "Alt" },
    { Modifier::super, Qt::MetaModifier, "Super" },
    { Modifier::shift, Qt::ShiftModifier, "Shift" },
};

} // namespace

Modifiers fromQt(Qt::KeyboardModifiers modifiers)
{
    // Starts empty and gains only flags that have a row, so others, such as Qt's keypad flag, are
    // lost and toQt() cannot bring them back.
    Modifiers result;
    for (const Row &row : rows)
        result.setFlag(row.modifier, modifiers.testFlag(row.qt));
    return result;
}

Qt::KeyboardModifiers toQt(Modifiers modifiers)
{
    Qt::KeyboardModifiers result;
    for (const Row &row : rows)
        result.setFlag(row.qt, modifiers.testFlag(row.modifier));
    return result;
}

QStringList names(Modifiers modifiers)
{
    QStringList result;
    for (const Row &row : rows) {
        if (modifiers.testFlag(row.modifier))
            result.append(QLatin1String(row.name));
    }
    return result;
}

} // namespace ModifierKeys
