/*
 * Works out which Print-key combinations are grabbed on the display at this moment. detect() turns
 * each candidate shortcut into a keysym with modifiers, puts the whole batch to the platform in
 * one call and maps the answer back to shortcuts. Both tables are built on first use and then
 * shared by reference.
 */
#include "Framewright/Shortcuts/SystemScreenshotKeys.h"

#include "Platform/Capture/CapturePlatform.h"
#include "Platform/Keys/KeySymbols.h"

namespace SystemScreenshotKeys {

const QList<TakeOverKey> &takeOverKeys()
{
    static const QList<TakeOverKey> keys {
        { Shortcut(KeyCode::print, {}), CaptureAction::fullscreen, QStringLiteral("Take a screenshot") },
        { Shortcut(KeyCode::print, Modifier::shift), CaptureAction::area,
            QStringLiteral("Take a screenshot of an area") },
        { Shortcut(KeyCode::print, Modifier::alt), CaptureAction::window,
            QStringLiteral("Take a screenshot of a window") },
    };
    return keys;
}

// The first three entries are the shortcuts of takeOverKeys(). One added there has to be added
// here too, or detect() can never report it.
const QList<Shortcut> &candidates()
{
    static const QList<Shortcut> list {
        Shortcut(KeyCode::print, {}),
        Shortcut(KeyCode::print, Modifier::shift),
        Shortcut(KeyCode::print, Modifier::alt),
        Shortcut(KeyCode::print, Modifier::ctrl),
        Shortcut(KeyCode::print, Modifier::ctrl | Modifier::shift),
        Shortcut(KeyCode::print, Modifier::ctrl | Modifier::alt),
        Shortcut(KeyCode::print, Modifier::super),
        Shortcut(KeyCode::print, Modifier::super | Modifier::shift),
    };
    return list;
}

QSet<Shortcut> detect(CapturePlatform &platform)
{
    using Combination = CapturePlatform::KeyCombination;
    QList<Combination> combinations;
    for (const Shortcut &shortcut : candidates()) {
        if (const auto keysym = KeySymbols::keysymForKeyCode(shortcut.keyCode))
            combinations.append({ *keysym, shortcut.modifiers });
    }
    const QList<Combination> held = platform.heldCombinations(combinations);
    QSet<Shortcut> result;
    // The answer comes in keysyms, so the candidates are translated a second time to match it. One
    // without a keysym was not asked about and is left out.
    for (const Shortcut &shortcut : candidates()) {
        const auto keysym = KeySymbols::keysymForKeyCode(shortcut.keyCode);
        if (keysym && held.contains(Combination { *keysym, shortcut.modifiers }))
            result.insert(shortcut);
    }
    return result;
}

} // namespace SystemScreenshotKeys
