#pragma once

// The login item the setup window's Open at login switch shows and sets.
class SetupLoginItem
{
public:
    virtual ~SetupLoginItem() = default;

    virtual bool isOn() = 0;
    virtual void set(bool on) = 0;
    // The login item is registered but waits for the user's approval.
    virtual bool needsApproval() = 0;
};
