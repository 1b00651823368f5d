/*
 * Checks for denied screen access before it shows any alert, so a missing permission takes
 * precedence even over an unrelated error, such as a missing window.
 */
#include "Framewright/Capture/CaptureErrorPresenter.h"

#include "Framewright/Capture/CaptureError.h"
#include "Framewright/Services/AppEnvironment.h"

void CaptureErrorPresenter::present(const CaptureError &error)
{
    if (error.isAccessDenial() || !m_environment.isGranted(PermissionKind::screenRecording)) {
        m_environment.showPermissionWindow(PermissionKind::screenRecording);
        return;
    }
    m_environment.showMissableAlert(QStringLiteral("Lumatrope couldn't finish"), error.description());
}
