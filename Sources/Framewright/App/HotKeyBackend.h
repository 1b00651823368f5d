#pragma once

#include <functional>

struct Shortcut;

// Where the application's hot keys are held: the X server in the program, a fake in tests.
class HotKeyBackend
{
public:
    enum class Grab {
        held, // the combination reports presses from now on
        taken, // another client holds it
        impossible, // no server, or no key for the combination
    };

    virtual ~HotKeyBackend() = default;

    // A press of the combination reports id.
    virtual Grab grab(int id, const Shortcut &shortcut) = 0;
    virtual void releaseAll() = 0;
    // Called with the id of each press.
    virtual void setOnPress(std::function<void(int id)> onPress) = 0;
    // Called when the keyboard mapping changed and the grabs have to be made again.
    virtual void setOnMappingChange(std::function<void()> onMappingChange) = 0;
};
