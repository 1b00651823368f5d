#include "Framewright/Shortcuts/SystemScreenshotKeys.h"

#include "Platform/Keys/KeySymbols.h"
#include "Platform/Keys/X11Keyboard.h"

namespace SystemScreenshotKeys {

const QList<TakeOverKey> &takeOverKeys()
{
    static const QList<TakeOverKey> keys {
        { Shortcut(KeySymbols::printKeyCode, 0), CaptureAction::fullscreen, QStringLiteral("Take a screenshot") },
        { Shortcut(KeySymbols::printKeyCode, ModifierFlags::shift), CaptureAction::area,
            QStringLiteral("Take a screenshot of an area") },
        { Shortcut(KeySymbols::printKeyCode, ModifierFlags::option), CaptureAction::window,
            QStringLiteral("Take a screenshot of a window") },
    };
    return keys;
}

const QList<Shortcut> &candidates()
{
    using namespace ModifierFlags;
    static const QList<Shortcut> list {
        Shortcut(KeySymbols::printKeyCode, 0),
        Shortcut(KeySymbols::printKeyCode, shift),
        Shortcut(KeySymbols::printKeyCode, option),
        Shortcut(KeySymbols::printKeyCode, command),
        Shortcut(KeySymbols::printKeyCode, command | shift),
        Shortcut(KeySymbols::printKeyCode, command | option),
        Shortcut(KeySymbols::printKeyCode, control),
        Shortcut(KeySymbols::printKeyCode, control | shift),
    };
    return list;
}

QSet<Shortcut> detect()
{
    QList<X11Keyboard::Combination> combinations;
    for (const Shortcut &shortcut : candidates()) {
        if (const auto keysym = KeySymbols::keysymForKeyCode(shortcut.keyCode))
            combinations.append({ *keysym, shortcut.x11Modifiers() });
    }
    const QList<X11Keyboard::Combination> held = X11Keyboard::grabbedCombinations(combinations);
    QSet<Shortcut> result;
    for (const Shortcut &shortcut : candidates()) {
        const auto keysym = KeySymbols::keysymForKeyCode(shortcut.keyCode);
        if (keysym && held.contains(X11Keyboard::Combination { *keysym, shortcut.x11Modifiers() }))
            result.insert(shortcut);
    }
    return result;
}

} // namespace SystemScreenshotKeys
