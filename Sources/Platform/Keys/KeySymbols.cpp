#include "Platform/Keys/KeySymbols.h"

#include "FramewrightCore/Keys/KeyCode.h"

#include <Qt>

#include <array>

namespace KeySymbols {
namespace {

struct Entry
{
    KeyCode keyCode;
    quint32 keysym;
};

// Key code → keysym. Printable keys carry the keysym of the character that the key types without
// modifiers on a US layout (equal to its Latin-1 code).
constexpr std::array table {
    // Letters, digits and punctuation of the main block.
    Entry { KeyCode::a, 'a' },
    Entry { KeyCode::s, 's' },
    Entry { KeyCode::d, 'd' },
    Entry { KeyCode::f, 'f' },
    Entry { KeyCode::h, 'h' },
    Entry { KeyCode::g, 'g' },
    Entry { KeyCode::z, 'z' },
    Entry { KeyCode::x, 'x' },
    Entry { KeyCode::c, 'c' },
    Entry { KeyCode::v, 'v' },
    Entry { KeyCode::section, 0xa7 /* section */ },
    Entry { KeyCode::b, 'b' },
    Entry { KeyCode::q, 'q' },
    Entry { KeyCode::w, 'w' },
    Entry { KeyCode::e, 'e' },
    Entry { KeyCode::r, 'r' },
    Entry { KeyCode::y, 'y' },
    Entry { KeyCode::t, 't' },
    Entry { KeyCode::digit1, '1' },
    Entry { KeyCode::digit2, '2' },
    Entry { KeyCode::digit3, '3' },
    Entry { KeyCode::digit4, '4' },
    Entry { KeyCode::digit6, '6' },
    Entry { KeyCode::digit5, '5' },
    Entry { KeyCode::equal, '=' },
    Entry { KeyCode::digit9, '9' },
    Entry { KeyCode::digit7, '7' },
    Entry { KeyCode::minus, '-' },
    Entry { KeyCode::digit8, '8' },
    Entry { KeyCode::digit0, '0' },
    Entry { KeyCode::rightBracket, ']' },
    Entry { KeyCode::o, 'o' },
    Entry { KeyCode::u, 'u' },
    Entry { KeyCode::leftBracket, '[' },
    Entry { KeyCode::i, 'i' },
    Entry { KeyCode::p, 'p' },
    Entry { KeyCode::l, 'l' },
    Entry { KeyCode::j, 'j' },
    Entry { KeyCode::quote, '\'' },
    Entry { KeyCode::k, 'k' },
    Entry { KeyCode::semicolon, ';' },
    Entry { KeyCode::backslash, '\\' },
    Entry { KeyCode::comma, ',' },
    Entry { KeyCode::slash, '/' },
    Entry { KeyCode::n, 'n' },
    Entry { KeyCode::m, 'm' },
    Entry { KeyCode::period, '.' },
    Entry { KeyCode::space, ' ' },
    Entry { KeyCode::grave, '`' },
    Entry { KeyCode::yen, 0xa5 /* yen */ },
    // Editing and navigation.
    Entry { KeyCode::returnKey, 0xff0d /* Return */ },
    Entry { KeyCode::tab, 0xff09 /* Tab */ },
    Entry { KeyCode::backspace, 0xff08 /* BackSpace */ },
    Entry { KeyCode::escape, 0xff1b /* Escape */ },
    Entry { KeyCode::insert, 0xff63 /* Insert: the Help key's place */ },
    Entry { KeyCode::home, 0xff50 /* Home */ },
    Entry { KeyCode::pageUp, 0xff55 /* Prior */ },
    Entry { KeyCode::forwardDelete, 0xffff /* Delete */ },
    Entry { KeyCode::end, 0xff57 /* End */ },
    Entry { KeyCode::pageDown, 0xff56 /* Next */ },
    Entry { KeyCode::left, 0xff51 /* Left */ },
    Entry { KeyCode::right, 0xff53 /* Right */ },
    Entry { KeyCode::down, 0xff54 /* Down */ },
    Entry { KeyCode::up, 0xff52 /* Up */ },
    Entry { KeyCode::menu, 0xff67 /* Menu */ },
    // Modifiers, in the application's mapping (command is Control, control is Super, option is Alt).
    Entry { KeyCode::leftCtrl, 0xffe3 /* Control_L */ },
    Entry { KeyCode::rightCtrl, 0xffe4 /* Control_R */ },
    Entry { KeyCode::leftShift, 0xffe1 /* Shift_L */ },
    Entry { KeyCode::rightShift, 0xffe2 /* Shift_R */ },
    Entry { KeyCode::capsLock, 0xffe5 /* Caps_Lock */ },
    Entry { KeyCode::leftAlt, 0xffe9 /* Alt_L */ },
    Entry { KeyCode::rightAlt, 0xffea /* Alt_R */ },
    Entry { KeyCode::leftSuper, 0xffeb /* Super_L */ },
    Entry { KeyCode::rightSuper, 0xffec /* Super_R */ },
    // Function keys F1 … F20.
    Entry { KeyCode::f1, 0xffbe },
    Entry { KeyCode::f2, 0xffbf },
    Entry { KeyCode::f3, 0xffc0 },
    Entry { KeyCode::f4, 0xffc1 },
    Entry { KeyCode::f5, 0xffc2 },
    Entry { KeyCode::f6, 0xffc3 },
    Entry { KeyCode::f7, 0xffc4 },
    Entry { KeyCode::f8, 0xffc5 },
    Entry { KeyCode::f9, 0xffc6 },
    Entry { KeyCode::f10, 0xffc7 },
    Entry { KeyCode::f11, 0xffc8 },
    Entry { KeyCode::f12, 0xffc9 },
    Entry { KeyCode::f13, 0xffca },
    Entry { KeyCode::f14, 0xffcb },
    Entry { KeyCode::f15, 0xffcc },
    Entry { KeyCode::f16, 0xffcd },
    Entry { KeyCode::f17, 0xffce },
    Entry { KeyCode::f18, 0xffcf },
    Entry { KeyCode::f19, 0xffd0 },
    Entry { KeyCode::f20, 0xffd1 },
    // Keypad.
    Entry { KeyCode::keypadDecimal, 0xffae /* KP_Decimal */ },
    Entry { KeyCode::keypadMultiply, 0xffaa /* KP_Multiply */ },
    Entry { KeyCode::keypadPlus, 0xffab /* KP_Add */ },
    Entry { KeyCode::numLock, 0xff7f /* Num_Lock: the Clear key's place */ },
    Entry { KeyCode::keypadDivide, 0xffaf /* KP_Divide */ },
    Entry { KeyCode::keypadEnter, 0xff8d /* KP_Enter */ },
    Entry { KeyCode::keypadMinus, 0xffad /* KP_Subtract */ },
    Entry { KeyCode::keypadEquals, 0xffbd /* KP_Equal */ },
    Entry { KeyCode::keypadComma, 0xffac /* KP_Separator */ },
    Entry { KeyCode::keypad0, 0xffb0 },
    Entry { KeyCode::keypad1, 0xffb1 },
    Entry { KeyCode::keypad2, 0xffb2 },
    Entry { KeyCode::keypad3, 0xffb3 },
    Entry { KeyCode::keypad4, 0xffb4 },
    Entry { KeyCode::keypad5, 0xffb5 },
    Entry { KeyCode::keypad6, 0xffb6 },
    Entry { KeyCode::keypad7, 0xffb7 },
    Entry { KeyCode::keypad8, 0xffb8 },
    Entry { KeyCode::keypad9, 0xffb9 },
    // Media keys.
    Entry { KeyCode::volumeUp, 0x1008ff13 /* XF86AudioRaiseVolume */ },
    Entry { KeyCode::volumeDown, 0x1008ff11 /* XF86AudioLowerVolume */ },
    Entry { KeyCode::mute, 0x1008ff12 /* XF86AudioMute */ },
    // PC keys beyond the fixed space.
    Entry { KeyCode::print, 0xff61 /* Print */ },
    Entry { KeyCode::pause, 0xff13 /* Pause */ },
    Entry { KeyCode::scrollLock, 0xff14 /* Scroll_Lock */ },
};

// Keysyms that a key event may report for a key of the table besides the table's own.
constexpr std::array aliases {
    Entry { KeyCode::tab, 0xfe20 /* ISO_Left_Tab, Shift+Tab */ },
    Entry { KeyCode::keypad0, 0xff9e /* KP_Insert */ },
    Entry { KeyCode::keypad1, 0xff9c /* KP_End */ },
    Entry { KeyCode::keypad2, 0xff99 /* KP_Down */ },
    Entry { KeyCode::keypad3, 0xff9b /* KP_Next */ },
    Entry { KeyCode::keypad4, 0xff96 /* KP_Left */ },
    Entry { KeyCode::keypad5, 0xff9d /* KP_Begin */ },
    Entry { KeyCode::keypad6, 0xff98 /* KP_Right */ },
    Entry { KeyCode::keypad7, 0xff95 /* KP_Home */ },
    Entry { KeyCode::keypad8, 0xff97 /* KP_Up */ },
    Entry { KeyCode::keypad9, 0xff9a /* KP_Prior */ },
    Entry { KeyCode::keypadDecimal, 0xff9f /* KP_Delete */ },
    Entry { KeyCode::print, 0xff15 /* Sys_Req, Alt+Print */ },
    Entry { KeyCode::pause, 0xff6b /* Break, Ctrl+Pause */ },
};

struct QtEntry
{
    int qtKey;
    quint32 keysym;
};

constexpr std::array qtSpecials {
    QtEntry { Qt::Key_Escape, 0xff1b },
    QtEntry { Qt::Key_Tab, 0xff09 },
    QtEntry { Qt::Key_Backtab, 0xfe20 },
    QtEntry { Qt::Key_Backspace, 0xff08 },
    QtEntry { Qt::Key_Return, 0xff0d },
    QtEntry { Qt::Key_Insert, 0xff63 },
    QtEntry { Qt::Key_Delete, 0xffff },
    QtEntry { Qt::Key_Pause, 0xff13 },
    QtEntry { Qt::Key_Print, 0xff61 },
    QtEntry { Qt::Key_SysReq, 0xff15 },
    QtEntry { Qt::Key_Home, 0xff50 },
    QtEntry { Qt::Key_End, 0xff57 },
    QtEntry { Qt::Key_Left, 0xff51 },
    QtEntry { Qt::Key_Up, 0xff52 },
    QtEntry { Qt::Key_Right, 0xff53 },
    QtEntry { Qt::Key_Down, 0xff54 },
    QtEntry { Qt::Key_PageUp, 0xff55 },
    QtEntry { Qt::Key_PageDown, 0xff56 },
    QtEntry { Qt::Key_Shift, 0xffe1 },
    QtEntry { Qt::Key_Control, 0xffe3 },
    QtEntry { Qt::Key_Meta, 0xffeb },
    QtEntry { Qt::Key_Super_L, 0xffeb },
    QtEntry { Qt::Key_Super_R, 0xffec },
    QtEntry { Qt::Key_Alt, 0xffe9 },
    QtEntry { Qt::Key_CapsLock, 0xffe5 },
    QtEntry { Qt::Key_NumLock, 0xff7f },
    QtEntry { Qt::Key_ScrollLock, 0xff14 },
    QtEntry { Qt::Key_Menu, 0xff67 },
    QtEntry { Qt::Key_VolumeUp, 0x1008ff13 },
    QtEntry { Qt::Key_VolumeDown, 0x1008ff11 },
    QtEntry { Qt::Key_VolumeMute, 0x1008ff12 },
};

constexpr std::array qtKeypad {
    QtEntry { Qt::Key_Enter, 0xff8d },
    QtEntry { Qt::Key_Asterisk, 0xffaa },
    QtEntry { Qt::Key_Plus, 0xffab },
    QtEntry { Qt::Key_Comma, 0xffac },
    QtEntry { Qt::Key_Minus, 0xffad },
    QtEntry { Qt::Key_Period, 0xffae },
    QtEntry { Qt::Key_Slash, 0xffaf },
    QtEntry { Qt::Key_Equal, 0xffbd },
};

constexpr quint32 functionKeyF1 = 0xffbe;
constexpr quint32 functionKeyF35 = 0xffe0;
constexpr quint32 keypadZero = 0xffb0;

bool isUpperLatin1Letter(quint32 c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 0xc0 && c <= 0xde && c != 0xd7);
}

} // namespace

std::optional<quint32> keysymForKeyCode(int keyCode)
{
    for (const Entry &entry : table) {
        if (KeyCodes::raw(entry.keyCode) == keyCode)
            return entry.keysym;
    }
    return std::nullopt;
}

std::optional<int> keyCodeForKeysym(quint32 keysym)
{
    if (isUpperLatin1Letter(keysym))
        keysym += 0x20;
    for (const Entry &entry : table) {
        if (entry.keysym == keysym)
            return KeyCodes::raw(entry.keyCode);
    }
    for (const Entry &entry : aliases) {
        if (entry.keysym == keysym)
            return KeyCodes::raw(entry.keyCode);
    }
    return std::nullopt;
}

std::optional<quint32> keysymForQtKey(int qtKey, bool keypad)
{
    if (keypad) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return keypadZero + quint32(qtKey - Qt::Key_0);
        for (const QtEntry &entry : qtKeypad) {
            if (entry.qtKey == qtKey)
                return entry.keysym;
        }
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return functionKeyF1 + quint32(qtKey - Qt::Key_F1);
    for (const QtEntry &entry : qtSpecials) {
        if (entry.qtKey == qtKey)
            return entry.keysym;
    }
    if (qtKey == Qt::Key_Enter)
        return 0xff8d;
    if (qtKey >= 0x20 && qtKey <= 0xff) {
        const auto c = quint32(qtKey);
        return isUpperLatin1Letter(c) ? c + 0x20 : c;
    }
    return std::nullopt;
}

std::optional<int> qtKeyForKeysym(quint32 keysym)
{
    if (keysym >= keypadZero && keysym <= keypadZero + 9)
        return int(Qt::KeypadModifier) | (Qt::Key_0 + int(keysym - keypadZero));
    for (const QtEntry &entry : qtKeypad) {
        if (entry.keysym == keysym)
            return int(Qt::KeypadModifier) | entry.qtKey;
    }
    if (keysym >= functionKeyF1 && keysym <= functionKeyF35)
        return Qt::Key_F1 + int(keysym - functionKeyF1);
    for (const QtEntry &entry : qtSpecials) {
        if (entry.keysym == keysym)
            return entry.qtKey;
    }
    if (const auto c = latinCharacter(keysym)) {
        // Qt names letters by their capital.
        const quint32 lower = *c;
        const bool letter = (lower >= 'a' && lower <= 'z') || (lower >= 0xe0 && lower <= 0xfe && lower != 0xf7);
        return int(letter ? lower - 0x20 : lower);
    }
    return std::nullopt;
}

std::optional<char16_t> latinCharacter(quint32 keysym)
{
    if ((keysym >= 0x21 && keysym <= 0x7e) || (keysym >= 0xa1 && keysym <= 0xff)) {
        const quint32 c = isUpperLatin1Letter(keysym) ? keysym + 0x20 : keysym;
        return char16_t(c);
    }
    return std::nullopt;
}

} // namespace KeySymbols
