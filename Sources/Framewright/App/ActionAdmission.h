#pragma once

#include "Framewright/Shell/CaptureAction.h"

// Which actions are captures that must be admitted first, and the admission itself.
namespace ActionAdmission {

// area, previous, fullscreen, window, scrolling, timer, ocr, pin, areaCopy, areaSave, areaEdit,
// areaSnap, and recording while no recording runs (during one it stops the recording instead).
bool isCapture(CaptureAction action, bool recordingActive);

enum class Verdict {
    run, // admitted: the capture starts
    refuse, // silently: another capture holds the screen, a recording or a scrolling capture runs
    askPermission, // screen capture is not granted: the permission window opens instead
};

// The checks in their order: busy, recording, scrolling, permission.
Verdict admit(bool busy, bool recordingActive, bool scrollingActive, bool screenCaptureGranted);

} // namespace ActionAdmission
