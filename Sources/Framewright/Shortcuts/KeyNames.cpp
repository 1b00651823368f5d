#include "Framewright/Shortcuts/KeyNames.h"

#include "Platform/Keys/KeySymbols.h"

#include <QHash>

namespace KeyNames {
namespace {

// The key codes of F1 … F20, in order.
constexpr int functionKeys[]
    = { 122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113, 106, 64, 79, 80, 90 };

QHash<int, QString> buildNames()
{
    QHash<int, QString> names {
        { 36, QStringLiteral("Return") },
        { 76, QStringLiteral("Enter") },
        { 48, QStringLiteral("Tab") },
        { 49, QStringLiteral("Space") },
        { 51, QStringLiteral("Backspace") },
        { 117, QStringLiteral("Delete") },
        { 53, QStringLiteral("Esc") },
        { 123, QStringLiteral("Left") },
        { 124, QStringLiteral("Right") },
        { 126, QStringLiteral("Up") },
        { 125, QStringLiteral("Down") },
        { 115, QStringLiteral("Home") },
        { 119, QStringLiteral("End") },
        { 116, QStringLiteral("Page Up") },
        { 121, QStringLiteral("Page Down") },
        { 114, QStringLiteral("Insert") },
        { 110, QStringLiteral("Menu") },
        { 71, QStringLiteral("Num Lock") },
        { KeySymbols::printKeyCode, QStringLiteral("Print") },
        { KeySymbols::pauseKeyCode, QStringLiteral("Pause") },
        { KeySymbols::scrollLockKeyCode, QStringLiteral("Scroll Lock") },
        { 72, QStringLiteral("Volume Up") },
        { 73, QStringLiteral("Volume Down") },
        { 74, QStringLiteral("Mute") },
        { 55, QStringLiteral("Ctrl") },
        { 54, QStringLiteral("Ctrl") },
        { 56, QStringLiteral("Shift") },
        { 60, QStringLiteral("Shift") },
        { 58, QStringLiteral("Alt") },
        { 61, QStringLiteral("Alt") },
        { 59, QStringLiteral("Super") },
        { 62, QStringLiteral("Super") },
        { 57, QStringLiteral("Caps Lock") },
        // Keypad keys carry "Num" so that they read apart from the main block's keys.
        { 65, QStringLiteral("Num .") },
        { 67, QStringLiteral("Num *") },
        { 69, QStringLiteral("Num +") },
        { 75, QStringLiteral("Num /") },
        { 78, QStringLiteral("Num -") },
        { 81, QStringLiteral("Num =") },
        { 95, QStringLiteral("Num ,") },
    };
    constexpr int keypadDigits[] = { 82, 83, 84, 85, 86, 87, 88, 89, 91, 92 };
    for (int digit = 0; digit < 10; ++digit)
        names.insert(keypadDigits[digit], QStringLiteral("Num %1").arg(digit));
    for (int n = 0; n < 20; ++n)
        names.insert(functionKeys[n], QStringLiteral("F%1").arg(n + 1));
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
