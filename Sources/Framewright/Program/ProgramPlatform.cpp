/*
 * Passes on the session's platform by reference; the caller owns nothing.
 */
#include "Framewright/Program/ProgramPlatform.h"

#include "Platform/Capture/CapturePlatform.h"

CapturePlatform &programPlatform()
{
    return CapturePlatform::session();
}
