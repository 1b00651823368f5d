#pragma once

#include <QStringList>

// What the setup window last found: the three facts it shows and the Capture Area shortcut as its key
// caps read ("Ctrl", "Alt", "Super", "4"), empty when Capture Area has no shortcut.
struct SetupStatus
{
    bool screenRecording = false;
    bool accessibility = false;
    bool loginNeedsApproval = false;
    QStringList shortcut;

    bool operator==(const SetupStatus &) const = default;
};
