#pragma once

class QKeyEvent;

// A person's key presses on the program's own windows, told apart from the presses of a held key.
// X11 repeats a held key as a release and a press that Qt does not always mark as a repeat, so a
// command that destroys or discards something asks here before it acts: it acts once per press,
// whatever the server's key repeat.
namespace KeyPresses {

// Asks the X server to repeat held keys on the program's connection as presses alone, with one
// release when the key goes up (XKB's detectable auto-repeat), and watches every key event that
// reaches the program. Call once the application exists; without X11 nothing is watched.
void watch();
// Whether the server repeats held keys for the program as presses alone.
bool repeatsAreDetectable();

// Whether a key press is a new press of its key, not its key repeating while held. A press that did
// not come from the X server (one the program sends itself) answers by Qt's own repeat flag.
bool isFirstPress(const QKeyEvent &event);

} // namespace KeyPresses
