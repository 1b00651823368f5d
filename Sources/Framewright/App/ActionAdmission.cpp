#include "Framewright/App/ActionAdmission.h"

namespace ActionAdmission {

bool isCapture(CaptureAction action, bool recordingActive)
{
    switch (action) {
    case CaptureAction::area:
    case CaptureAction::previous:
    case CaptureAction::fullscreen:
    case CaptureAction::window:
    case CaptureAction::scrolling:
    case CaptureAction::timer:
    case CaptureAction::ocr:
    case CaptureAction::pin:
    case CaptureAction::areaCopy:
    case CaptureAction::areaSave:
    case CaptureAction::areaEdit:
    case CaptureAction::areaSnap:
        return true;
    case CaptureAction::recording:
        return !recordingActive;
    default:
        return false;
    }
}

Verdict admit(bool busy, bool recordingActive, bool scrollingActive, bool screenCaptureGranted)
{
    if (busy || recordingActive || scrollingActive)
        return Verdict::refuse;
    if (!screenCaptureGranted)
        return Verdict::askPermission;
    return Verdict::run;
}

} // namespace ActionAdmission
