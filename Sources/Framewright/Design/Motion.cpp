#include "Framewright/Design/Motion.h"

#include "Platform/X11/Desktop/XSettings.h"

namespace Motion {

bool reduceMotion()
{
    return XSettings::reduceMotion();
}

} // namespace Motion
