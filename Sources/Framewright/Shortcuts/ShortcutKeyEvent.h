#pragma once

#include "FramewrightCore/Keys/Modifiers.h"

#include <QtGlobal>

#include <optional>

class CapturePlatform;
class QKeyEvent;

// A key event as the shortcut recorder reads it.
struct ShortcutKeyEvent
{
    enum class Kind { keyDown, modifiersChanged };
    Kind kind = Kind::keyDown;
    std::optional<int> keyCode; // the stored key code of the key; nothing for a key without one
    Modifiers modifiers; // held after the event
    bool isRepeat = false;

    // Reads a Qt key press or release. A press or release of a modifier key reports the modifiers
    // held after it; any other press is a key down. Nothing for other events (a plain key release).
    // `platform` names the key a native event was typed on; without one (offscreen) the event's own
    // key speaks for it.
    static std::optional<ShortcutKeyEvent> from(const QKeyEvent &event, CapturePlatform *platform = nullptr);
};
