#pragma once

// What the quiet installation reads of the desktop at each tick: whether the user is away and whether
// the library window is open, which the relaunch after the installation opens again.
class QuietUpdateDesktop
{
public:
    virtual ~QuietUpdateDesktop() = default;

    // Seconds since the user's last input.
    virtual double idleSeconds() const = 0;
    virtual bool screenLocked() const = 0;
    virtual bool libraryWindowOpen() const = 0;
};
