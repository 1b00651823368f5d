#pragma once

#include <QtGlobal>

#include <optional>

// The one table between the stored key codes and X keysyms.
//
// Stored shortcuts keep their key codes in a fixed space that names the keys of an ANSI keyboard by
// position (0 is the key that types "a", 18 the key that types "1", 122 is F1 …), whatever layout
// is in use. The modifier keys follow the application's modifier mapping (the command key is
// Control, the control key is Super, option is Alt). PC keys that the space has no code for (Print,
// Pause, Scroll Lock) get codes of their own from 0x200 up, so that no existing code changes meaning.
namespace KeySymbols {

// Key codes of the PC keys beyond the fixed space.
inline constexpr int printKeyCode = 0x200;
inline constexpr int pauseKeyCode = 0x201;
inline constexpr int scrollLockKeyCode = 0x202;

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
