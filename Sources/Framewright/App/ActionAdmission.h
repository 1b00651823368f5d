#pragma once

#include "Framewright/Shortcuts/CaptureAction.h"

// The admission of a capture action.
namespace ActionAdmission {

enum class Verdict {
    run, // admitted: the capture starts
    refuse, // silently: another capture holds the screen, a recording or a scrolling capture runs
    askPermission, // screen capture is not granted: the permission window opens instead
};

// The checks in their order: busy, recording, scrolling, permission.
Verdict admit(bool busy, bool recordingActive, bool scrollingActive, bool screenCaptureGranted);

} // namespace ActionAdmission
