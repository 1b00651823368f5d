#pragma once

#include <QString>

// Why a capture failed, as the flows hand it to the application to present.
struct CaptureFailure
{
    QString description; // the sentence shown to the user
    bool accessDenied = false; // the X server refused to let us read the screen
};
