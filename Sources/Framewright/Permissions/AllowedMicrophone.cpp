/*
 * Checks the microphone permission before looking up a device, so without it the stored choice is
 * not even considered.
 */
#include "Framewright/Permissions/AllowedMicrophone.h"

#include "Framewright/Permissions/PermissionKind.h"

namespace AllowedMicrophone {

std::optional<CaptureDevice> find(const std::optional<QString> &id)
{
    if (!PermissionKinds::isGranted(PermissionKind::microphone))
        return std::nullopt;
    return CaptureDevices::microphone(id);
}

} // namespace AllowedMicrophone
