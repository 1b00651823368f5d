#pragma once

#include <functional>

class QKeyEvent;

// Whether a key press on the program's own windows is a new press of its key, not its key repeating
// while held: a command that destroys or discards something asks here before it acts, so that it acts
// once per press whatever the key repeat. The display's platform may know better than the event's own
// repeat flag (X11 repeats a held key as presses Qt does not always mark); the program's start hands its
// answer in. Without one, the event's flag answers.
namespace FirstPresses {

bool isFirstPress(const QKeyEvent &event);
// The program's start hands in the display platform's answer; none to go back to the event's flag.
void follow(std::function<bool(const QKeyEvent &)> answer);

} // namespace FirstPresses
