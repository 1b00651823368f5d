#include "Framewright/Design/Motion.h"

#include "Platform/Desktop/XSettings.h"

namespace Motion {

bool reduceMotion()
{
    return XSettings::reduceMotion();
}

} // namespace Motion
