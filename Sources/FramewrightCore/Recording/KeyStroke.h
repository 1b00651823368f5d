#pragma once

#include <QFlags>
#include <QString>

// The modifiers of a key press in the model's own bits, the same bits stored shortcuts use. On this
// desktop command is Ctrl, control is Super, option is Alt and shift is Shift.
enum class KeyModifier : quint32 {
    control = 1,
    option = 2,
    shift = 4,
    command = 8,
};
Q_DECLARE_FLAGS(KeyModifiers, KeyModifier)
Q_DECLARE_OPERATORS_FOR_FLAGS(KeyModifiers)

// One key press. The key code is in the model's virtual key-code space; the platform layer maps the
// desktop's key symbols into it.
struct KeyStroke
{
    quint16 keyCode = 0;
    QString characters; // what the key produced, ignoring every modifier but Shift
    KeyModifiers modifiers;

    // Shift alone does not make a shortcut.
    bool isShortcut() const
    {
        return modifiers.testAnyFlags(KeyModifier::control | KeyModifier::option | KeyModifier::command);
    }

    friend bool operator==(const KeyStroke &, const KeyStroke &) = default;
};
