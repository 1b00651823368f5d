#include "Platform/Keys/KeySymbols.h"

#include <Qt>

#include <array>

namespace KeySymbols {
namespace {

struct Entry
{
    int keyCode;
    quint32 keysym;
};

// Key code → keysym. Printable keys carry the keysym of the character that the key types without
// modifiers on a US layout (equal to its Latin-1 code).
constexpr std::array table {
    // Letters, digits and punctuation of the main block.
    Entry { 0, 'a' },
    Entry { 1, 's' },
    Entry { 2, 'd' },
    Entry { 3, 'f' },
    Entry { 4, 'h' },
    Entry { 5, 'g' },
    Entry { 6, 'z' },
    Entry { 7, 'x' },
    Entry { 8, 'c' },
    Entry { 9, 'v' },
    Entry { 10, 0xa7 /* section */ },
    Entry { 11, 'b' },
    Entry { 12, 'q' },
    Entry { 13, 'w' },
    Entry { 14, 'e' },
    Entry { 15, 'r' },
    Entry { 16, 'y' },
    Entry { 17, 't' },
    Entry { 18, '1' },
    Entry { 19, '2' },
    Entry { 20, '3' },
    Entry { 21, '4' },
    Entry { 22, '6' },
    Entry { 23, '5' },
    Entry { 24, '=' },
    Entry { 25, '9' },
    Entry { 26, '7' },
    Entry { 27, '-' },
    Entry { 28, '8' },
    Entry { 29, '0' },
    Entry { 30, ']' },
    Entry { 31, 'o' },
    Entry { 32, 'u' },
    Entry { 33, '[' },
    Entry { 34, 'i' },
    Entry { 35, 'p' },
    Entry { 37, 'l' },
    Entry { 38, 'j' },
    Entry { 39, '\'' },
    Entry { 40, 'k' },
    Entry { 41, ';' },
    Entry { 42, '\\' },
    Entry { 43, ',' },
    Entry { 44, '/' },
    Entry { 45, 'n' },
    Entry { 46, 'm' },
    Entry { 47, '.' },
    Entry { 49, ' ' },
    Entry { 50, '`' },
    Entry { 93, 0xa5 /* yen */ },
    // Editing and navigation.
    Entry { 36, 0xff0d /* Return */ },
    Entry { 48, 0xff09 /* Tab */ },
    Entry { 51, 0xff08 /* BackSpace */ },
    Entry { 53, 0xff1b /* Escape */ },
    Entry { 114, 0xff63 /* Insert: the Help key's place */ },
    Entry { 115, 0xff50 /* Home */ },
    Entry { 116, 0xff55 /* Prior */ },
    Entry { 117, 0xffff /* Delete */ },
    Entry { 119, 0xff57 /* End */ },
    Entry { 121, 0xff56 /* Next */ },
    Entry { 123, 0xff51 /* Left */ },
    Entry { 124, 0xff53 /* Right */ },
    Entry { 125, 0xff54 /* Down */ },
    Entry { 126, 0xff52 /* Up */ },
    Entry { 110, 0xff67 /* Menu */ },
    // Modifiers, in the application's mapping (command is Control, control is Super, option is Alt).
    Entry { 55, 0xffe3 /* Control_L */ },
    Entry { 54, 0xffe4 /* Control_R */ },
    Entry { 56, 0xffe1 /* Shift_L */ },
    Entry { 60, 0xffe2 /* Shift_R */ },
    Entry { 57, 0xffe5 /* Caps_Lock */ },
    Entry { 58, 0xffe9 /* Alt_L */ },
    Entry { 61, 0xffea /* Alt_R */ },
    Entry { 59, 0xffeb /* Super_L */ },
    Entry { 62, 0xffec /* Super_R */ },
    // Function keys F1 … F20.
    Entry { 122, 0xffbe },
    Entry { 120, 0xffbf },
    Entry { 99, 0xffc0 },
    Entry { 118, 0xffc1 },
    Entry { 96, 0xffc2 },
    Entry { 97, 0xffc3 },
    Entry { 98, 0xffc4 },
    Entry { 100, 0xffc5 },
    Entry { 101, 0xffc6 },
    Entry { 109, 0xffc7 },
    Entry { 103, 0xffc8 },
    Entry { 111, 0xffc9 },
    Entry { 105, 0xffca },
    Entry { 107, 0xffcb },
    Entry { 113, 0xffcc },
    Entry { 106, 0xffcd },
    Entry { 64, 0xffce },
    Entry { 79, 0xffcf },
    Entry { 80, 0xffd0 },
    Entry { 90, 0xffd1 },
    // Keypad.
    Entry { 65, 0xffae /* KP_Decimal */ },
    Entry { 67, 0xffaa /* KP_Multiply */ },
    Entry { 69, 0xffab /* KP_Add */ },
    Entry { 71, 0xff7f /* Num_Lock: the Clear key's place */ },
    Entry { 75, 0xffaf /* KP_Divide */ },
    Entry { 76, 0xff8d /* KP_Enter */ },
    Entry { 78, 0xffad /* KP_Subtract */ },
    Entry { 81, 0xffbd /* KP_Equal */ },
    Entry { 95, 0xffac /* KP_Separator */ },
    Entry { 82, 0xffb0 },
    Entry { 83, 0xffb1 },
    Entry { 84, 0xffb2 },
    Entry { 85, 0xffb3 },
    Entry { 86, 0xffb4 },
    Entry { 87, 0xffb5 },
    Entry { 88, 0xffb6 },
    Entry { 89, 0xffb7 },
    Entry { 91, 0xffb8 },
    Entry { 92, 0xffb9 },
    // Media keys.
    Entry { 72, 0x1008ff13 /* XF86AudioRaiseVolume */ },
    Entry { 73, 0x1008ff11 /* XF86AudioLowerVolume */ },
    Entry { 74, 0x1008ff12 /* XF86AudioMute */ },
    // PC keys beyond the fixed space.
    Entry { printKeyCode, 0xff61 /* Print */ },
    Entry { pauseKeyCode, 0xff13 /* Pause */ },
    Entry { scrollLockKeyCode, 0xff14 /* Scroll_Lock */ },
};

// Keysyms that a key event may report for a key of the table besides the table's own.
constexpr std::array aliases {
    Entry { 48, 0xfe20 /* ISO_Left_Tab, Shift+Tab */ },
    Entry { 82, 0xff9e /* KP_Insert */ },
    Entry { 83, 0xff9c /* KP_End */ },
    Entry { 84, 0xff99 /* KP_Down */ },
    Entry { 85, 0xff9b /* KP_Next */ },
    Entry { 86, 0xff96 /* KP_Left */ },
    Entry { 87, 0xff9d /* KP_Begin */ },
    Entry { 88, 0xff98 /* KP_Right */ },
    Entry { 89, 0xff95 /* KP_Home */ },
    Entry { 91, 0xff97 /* KP_Up */ },
    Entry { 92, 0xff9a /* KP_Prior */ },
    Entry { 65, 0xff9f /* KP_Delete */ },
    Entry { printKeyCode, 0xff15 /* Sys_Req, Alt+Print */ },
    Entry { pauseKeyCode, 0xff6b /* Break, Ctrl+Pause */ },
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
        if (entry.keyCode == keyCode)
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
            return entry.keyCode;
    }
    for (const Entry &entry : aliases) {
        if (entry.keysym == keysym)
            return entry.keyCode;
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
