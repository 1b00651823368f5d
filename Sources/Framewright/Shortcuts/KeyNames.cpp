#include "Framewright/Shortcuts/KeyNames.h"

#include "FramewrightCore/Keys/KeyCode.h"
#include "Platform/Keys/KeySymbols.h"

#include <QHash>

namespace KeyNames {
namespace {

QHash<int, QString> buildNames()
{
    const std::pair<KeyCode, const char *> named[] = {
        { KeyCode::returnKey, "Return" },
        { KeyCode::keypadEnter, "Enter" },
        { KeyCode::tab, "Tab" },
        { KeyCode::space, "Space" },
        { KeyCode::backspace, "Backspace" },
        { KeyCode::forwardDelete, "Delete" },
        { KeyCode::escape, "Esc" },
        { KeyCode::left, "Left" },
        { KeyCode::right, "Right" },
        { KeyCode::up, "Up" },
        { KeyCode::down, "Down" },
        { KeyCode::home, "Home" },
        { KeyCode::end, "End" },
        { KeyCode::pageUp, "Page Up" },
        { KeyCode::pageDown, "Page Down" },
        { KeyCode::insert, "Insert" },
        { KeyCode::menu, "Menu" },
        { KeyCode::numLock, "Num Lock" },
        { KeyCode::print, "Print" },
        { KeyCode::pause, "Pause" },
        { KeyCode::scrollLock, "Scroll Lock" },
        { KeyCode::volumeUp, "Volume Up" },
        { KeyCode::volumeDown, "Volume Down" },
        { KeyCode::mute, "Mute" },
        { KeyCode::leftCtrl, "Ctrl" },
        { KeyCode::rightCtrl, "Ctrl" },
        { KeyCode::leftShift, "Shift" },
        { KeyCode::rightShift, "Shift" },
        { KeyCode::leftAlt, "Alt" },
        { KeyCode::rightAlt, "Alt" },
        { KeyCode::leftSuper, "Super" },
        { KeyCode::rightSuper, "Super" },
        { KeyCode::capsLock, "Caps Lock" },
        // Keypad keys carry "Num" so that they read apart from the main block's keys.
        { KeyCode::keypadDecimal, "Num ." },
        { KeyCode::keypadMultiply, "Num *" },
        { KeyCode::keypadPlus, "Num +" },
        { KeyCode::keypadDivide, "Num /" },
        { KeyCode::keypadMinus, "Num -" },
        { KeyCode::keypadEquals, "Num =" },
        { KeyCode::keypadComma, "Num ," },
    };
    QHash<int, QString> names;
    for (const auto &[code, name] : named)
        names.insert(KeyCodes::raw(code), QLatin1String(name));
    for (size_t digit = 0; digit < KeyCodes::keypadDigits.size(); ++digit)
        names.insert(KeyCodes::raw(KeyCodes::keypadDigits[digit]), QStringLiteral("Num %1").arg(digit));
    for (size_t n = 0; n < KeyCodes::functionKeys.size(); ++n)
        names.insert(KeyCodes::raw(KeyCodes::functionKeys[n]), QStringLiteral("F%1").arg(n + 1));
    return names;
}

} // namespace

std::optional<QString> specialKeyName(int keyCode)
{
    static const QHash<int, QString> names = buildNames();
    const auto it = names.constFind(keyCode);
    if (it == names.cend())
        return std::nullopt;
    return *it;
}

std::optional<QString> character(int keyCode)
{
    const auto keysym = KeySymbols::keysymForKeyCode(keyCode);
    if (!keysym)
        return std::nullopt;
    const auto c = KeySymbols::latinCharacter(*keysym);
    if (!c)
        return std::nullopt;
    return QString(QChar(*c));
}

} // namespace KeyNames
