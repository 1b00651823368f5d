/*
 * Turns raw screen data into full descriptions. The primary is moved to the front before anything
 * is computed, because its geometry is the reference for each screen's model frame.
 */
#include "Platform/Screens/ScreenDescription.h"

#include "Platform/Screens/DisplayIdentifier.h"
#include "Platform/Screens/GlobalCoordinates.h"

#include <cmath>

QList<ScreenDescription> describeScreens(const QList<ScreenInput> &screens)
{
    QList<ScreenInput> ordered = screens;
    // Index 0 stands when no screen is marked; with several marked, the first wins.
    qsizetype primaryIndex = 0;
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        if (ordered[i].primary) {
            primaryIndex = i;
            break;
        }
    }
    if (!ordered.isEmpty())
        ordered.move(primaryIndex, 0);

    QList<ScreenDescription> result;
    if (ordered.isEmpty())
        return result;
    const QRectF primary = ordered.first().geometry;
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        const ScreenInput &in = ordered[i];
        ScreenDescription d;
        d.displayID = displayIdentifier(in.name);
        d.name = in.name;
        d.geometry = in.geometry;
        // A NaN, infinite, zero or negative ratio counts as 1.
        d.scale = (std::isfinite(in.devicePixelRatio) && in.devicePixelRatio > 0) ? in.devicePixelRatio : 1.0;
        // Without a native rectangle, 1280 × 720 points at 1.5 give 1920 × 1080 pixels.
        if (in.nativeGeometry.isValid()) {
            d.nativeGeometry = in.nativeGeometry;
        } else {
            // Qt keeps the corner at its device-pixel position and divides only the size.
            d.nativeGeometry = QRect(in.geometry.topLeft(),
                QSize(int(std::round(in.geometry.width() * d.scale)), int(std::round(in.geometry.height() * d.scale))));
        }
        d.frame = GlobalCoordinates::toModel(QRectF(in.geometry), primary);
        // Set by position, not copied from the input, so exactly one screen is primary.
        d.primary = (i == 0);
        result.append(d);
    }
    return result;
}
