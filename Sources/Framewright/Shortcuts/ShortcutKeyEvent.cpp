#include "Framewright/Shortcuts/ShortcutKeyEvent.h"

#include "Platform/Capture/CapturePlatform.h"
#include "Platform/Keys/FirstPresses.h"
#include "Platform/Keys/KeySymbols.h"

#include <QKeyEvent>

namespace {

// The modifier a modifier key itself contributes; none for other keys.
Modifiers modifierOfKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Shift:
        return Modifier::shift;
    case Qt::Key_Control:
        return Modifier::ctrl;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return Modifier::alt;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return Modifier::super;
    default:
        return {};
    }
}

std::optional<int> keyCodeOf(const QKeyEvent &event, CapturePlatform *platform)
{
    // The key's own keysym, not the one Shift or Num Lock turned it into, so that Shift+4 is the "4"
    // key and not "$".
    if (platform && event.nativeScanCode() != 0) {
        if (const auto keysym = platform->baseKeysym(event.nativeScanCode())) {
            if (const auto code = KeySymbols::keyCodeForKeysym(*keysym))
                return code;
        }
    }
    if (event.nativeVirtualKey() != 0) {
        if (const auto code = KeySymbols::keyCodeForKeysym(event.nativeVirtualKey()))
            return code;
    }
    if (const auto keysym = KeySymbols::keysymForQtKey(event.key(), event.modifiers() & Qt::KeypadModifier))
        return KeySymbols::keyCodeForKeysym(*keysym);
    return std::nullopt;
}

} // namespace

std::optional<ShortcutKeyEvent> ShortcutKeyEvent::from(const QKeyEvent &event, CapturePlatform *platform)
{
    const bool press = event.type() == QEvent::KeyPress;
    if (!press && event.type() != QEvent::KeyRelease)
        return std::nullopt;
    ShortcutKeyEvent result;
    result.modifiers = ModifierKeys::fromQt(event.modifiers());
    // Qt does not mark every repeat of a held key as one on X11.
    result.isRepeat = press ? !FirstPresses::isFirstPress(event) : event.isAutoRepeat();
    if (const Modifiers own = modifierOfKey(event.key())) {
        // Whether the event's modifiers already count the key itself differs between platforms;
        // the key's own press or release settles it.
        result.kind = Kind::modifiersChanged;
        result.modifiers = press ? (result.modifiers | own) : (result.modifiers & ~own);
        return result;
    }
    if (!press)
        return std::nullopt;
    result.kind = Kind::keyDown;
    result.keyCode = keyCodeOf(event, platform);
    return result;
}
