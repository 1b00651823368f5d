#pragma once

// The captures pinned on screen.
class PinController
{
public:
    virtual ~PinController() = default;

    virtual int pinCount() const = 0;
    virtual bool allHidden() const = 0;
    // Hides or shows every pin and records the state.
    virtual void setAllHidden(bool hidden) = 0;
    // Closes the panel of every open pin.
    virtual void closeAll() = 0;
};
