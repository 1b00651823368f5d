#pragma once

#include <QString>

namespace Theme {

// "px": the unit of the sizes the read-outs and fields show. They count Qt's device-independent pixels,
// which is what a pixel means to a user of this desktop.
inline QString sizeUnit()
{
    return QStringLiteral("px");
}

} // namespace Theme
