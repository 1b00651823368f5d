#pragma once

// The annotation editor's windows, as far as the shell asks about them.
class EditorWindows
{
public:
    virtual ~EditorWindows() = default;

    // Whether an editor window is visible or minimised: work the user holds.
    virtual bool anyOpen() const = 0;
};
