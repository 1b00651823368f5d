#pragma once

#include <array>

// The stored key-code space of shortcuts and key strokes. It names the keys of an ANSI keyboard by
// their position (a is the key that types "a" on a US layout, whatever layout is in use); the values
// are the stored form and never change. PC keys that the space has no code for get codes of their own
// from 0x200 up, so that no existing code changes meaning.
enum class KeyCode : int {
    a = 0,
    s = 1,
    d = 2,
    f = 3,
    h = 4,
    g = 5,
    z = 6,
    x = 7,
    c = 8,
    v = 9,
    section = 10, // the key left of 1 on ISO keyboards
    b = 11,
    q = 12,
    w = 13,
    e = 14,
    r = 15,
    y = 16,
    t = 17,
    digit1 = 18,
    digit2 = 19,
    digit3 = 20,
    digit4 = 21,
    digit6 = 22,
    digit5 = 23,
    equal = 24,
    digit9 = 25,
    digit7 = 26,
    minus = 27,
    digit8 = 28,
    digit0 = 29,
    rightBracket = 30,
    o = 31,
    u = 32,
    leftBracket = 33,
    i = 34,
    p = 35,
    returnKey = 36,
    l = 37,
    j = 38,
    quote = 39,
    k = 40,
    semicolon = 41,
    backslash = 42,
    comma = 43,
    slash = 44,
    n = 45,
    m = 46,
    period = 47,
    tab = 48,
    space = 49,
    grave = 50,
    backspace = 51,
    escape = 53,
    rightCtrl = 54,
    leftCtrl = 55,
    leftShift = 56,
    capsLock = 57,
    leftAlt = 58,
    leftSuper = 59,
    rightShift = 60,
    rightAlt = 61,
    rightSuper = 62,
    f17 = 64,
    keypadDecimal = 65,
    keypadMultiply = 67,
    keypadPlus = 69,
    numLock = 71, // the Clear key's place
    volumeUp = 72,
    volumeDown = 73,
    mute = 74,
    keypadDivide = 75,
    keypadEnter = 76,
    keypadMinus = 78,
    f18 = 79,
    f19 = 80,
    keypadEquals = 81,
    keypad0 = 82,
    keypad1 = 83,
    keypad2 = 84,
    keypad3 = 85,
    keypad4 = 86,
    keypad5 = 87,
    keypad6 = 88,
    keypad7 = 89,
    f20 = 90,
    keypad8 = 91,
    keypad9 = 92,
    yen = 93,
    keypadComma = 95,
    f5 = 96,
    f6 = 97,
    f7 = 98,
    f3 = 99,
    f8 = 100,
    f9 = 101,
    f11 = 103,
    f13 = 105,
    f16 = 106,
    f14 = 107,
    f10 = 109,
    menu = 110,
    f12 = 111,
    f15 = 113,
    insert = 114, // the Help key's place
    home = 115,
    pageUp = 116,
    forwardDelete = 117,
    f4 = 118,
    end = 119,
    f2 = 120,
    pageDown = 121,
    f1 = 122,
    left = 123,
    right = 124,
    down = 125,
    up = 126,
    // PC keys beyond the fixed space.
    print = 0x200,
    pause = 0x201,
    scrollLock = 0x202,
};

namespace KeyCodes {

// F1 … F20, in order.
inline constexpr std::array<KeyCode, 20> functionKeys { KeyCode::f1, KeyCode::f2, KeyCode::f3, KeyCode::f4, KeyCode::f5,
    KeyCode::f6, KeyCode::f7, KeyCode::f8, KeyCode::f9, KeyCode::f10, KeyCode::f11, KeyCode::f12, KeyCode::f13,
    KeyCode::f14, KeyCode::f15, KeyCode::f16, KeyCode::f17, KeyCode::f18, KeyCode::f19, KeyCode::f20 };

// Keypad 0 … 9, in order.
inline constexpr std::array<KeyCode, 10> keypadDigits { KeyCode::keypad0, KeyCode::keypad1, KeyCode::keypad2,
    KeyCode::keypad3, KeyCode::keypad4, KeyCode::keypad5, KeyCode::keypad6, KeyCode::keypad7, KeyCode::keypad8,
    KeyCode::keypad9 };

// The stored number of a key.
constexpr int raw(KeyCode code)
{
    return int(code);
}

} // namespace KeyCodes
