/*
 * Hands the shared X connection, which may be null, to a new X11 backend that the caller owns.
 */
#include "Platform/Capture/CapturePlatformFactory.h"

#include "Platform/X11/X11CapturePlatform.h"

namespace CapturePlatformFactory {

std::unique_ptr<CapturePlatform> forSession(std::shared_ptr<XcbConnection> display)
{
    return std::make_unique<X11CapturePlatform>(std::move(display));
}

} // namespace CapturePlatformFactory
