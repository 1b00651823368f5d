#pragma once

#include "FramewrightCore/Keys/KeyCode.h"
#include "FramewrightCore/Keys/Modifiers.h"

#include <QHash>
#include <QKeySequence>
#include <QStringList>

// One key combination: a key code of the stored key-code space (KeyCode) and the modifiers held.
struct Shortcut
{
    int keyCode = 0;
    Modifiers modifiers;

    Shortcut() = default;
    Shortcut(int code, Modifiers held) : keyCode(code), modifiers(held & ModifierKeys::all) { }
    Shortcut(KeyCode code, Modifiers held) : Shortcut(KeyCodes::raw(code), held) { }

    bool operator==(const Shortcut &) const = default;

    // The key codes that may form a shortcut without Ctrl, Alt or Super: the section key, F1 to
    // F20 and Print (the key desktops bind their screenshots to, without modifiers).
    static bool standsAlone(int keyCode);

    // The names of the modifiers present, in the fixed order Ctrl, Alt, Super, Shift.
    static QStringList symbols(Modifiers modifiers);

    // The key's name: the name of a named key ("Return", "F5", "Print"), else the character the
    // key types, upper-cased, else "#" and the key code in decimal.
    QString keyName() const;

    // The key sequence a menu shows and triggers for the shortcut; empty when Qt has no key for it.
    QKeySequence keyEquivalent() const;

    // The shortcut as people read it on this desktop: "Ctrl+Alt+Super+4", "Shift+Print", "F5".
    QString description() const;
    // A window's key sequence (its first combination) in the same words; empty for an empty sequence.
    static QString describe(const QKeySequence &sequence);
};

inline size_t qHash(const Shortcut &shortcut, size_t seed = 0)
{
    return qHashMulti(seed, shortcut.keyCode, ModifierKeys::stored(shortcut.modifiers));
}
