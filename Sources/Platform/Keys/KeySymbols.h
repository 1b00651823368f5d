#pragma once

#include <QtGlobal>

#include <optional>

// The one table between the stored key codes (KeyCode) and X keysyms. The modifier keys follow the
// application's modifier mapping (Modifier: Ctrl, Alt, Super, Shift).
namespace KeySymbols {

// The X keysym of a key code; nothing for a code that no key has.
std::optional<quint32> keysymForKeyCode(int keyCode);

// The key code of an X keysym as a key event reports it. Letters count in either case and keypad
// keys count in their Num Lock form, so that the code is the same whatever Shift or Num Lock do.
std::optional<int> keyCodeForKeysym(quint32 keysym);

// The X keysym of a Qt key (Qt::Key values), for key events that carry no native keysym.
// `keypad` is whether Qt::KeypadModifier was set. Nothing for keys without a keysym.
std::optional<quint32> keysymForQtKey(int qtKey, bool keypad);

// The Qt key (a Qt::Key value, with Qt::KeypadModifier for keypad keys) of an X keysym, for
// QKeySequence; nothing when Qt has no key for it.
std::optional<int> qtKeyForKeysym(quint32 keysym);

// The character that the keysym types without modifiers, when it is a printable Latin-1
// character (letters in lower case); nothing otherwise.
std::optional<char16_t> latinCharacter(quint32 keysym);

} // namespace KeySymbols
