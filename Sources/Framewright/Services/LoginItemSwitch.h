#pragma once

// The login item behind every Open at login switch: the setup window's and the General pane's.
class LoginItemSwitch
{
public:
    virtual ~LoginItemSwitch() = default;

    // Read afresh on every call.
    virtual bool isOn() = 0;
    virtual void set(bool on) = 0;
    // The login item is registered but waits for the user's approval.
    virtual bool needsApproval() = 0;
};
