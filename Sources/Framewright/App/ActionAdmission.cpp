/*
 * Turns four flags into one verdict; a capture already under way refuses before the permission
 * counts at all.
 */
#include "Framewright/App/ActionAdmission.h"

namespace ActionAdmission {

Verdict admit(bool busy, bool recordingActive, bool scrollingActive, bool screenCaptureGranted)
{
    if (busy || recordingActive || scrollingActive)
        return Verdict::refuse;
    if (!screenCaptureGranted)
        return Verdict::askPermission;
    return Verdict::run;
}

} // namespace ActionAdmission
