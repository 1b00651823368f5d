#pragma once

#include "Platform/Media/FirstFrameReader.h"

// Reads the first frame through FFmpeg (movies of any container FFmpeg knows, and GIFs). Thread-safe.
class FfmpegFirstFrameReader final : public FirstFrameReader
{
public:
    QImage firstFrame(const QString &path, int maxPixelSize) override;
};

namespace FirstFrameGeometry {
// The size a frame of `size` is shown at (after rotating it by `rotation` degrees, a multiple of 90)
// scaled down to fit `maxPixelSize` on its longer side, each side at least 1.
QSize fittedSize(const QSize &size, int rotation, int maxPixelSize);
// The rotation, in degrees clockwise and a multiple of 90, that shows a frame upright, from the
// counter-clockwise angle of its display matrix.
int uprightRotation(double displayMatrixDegrees);
} // namespace FirstFrameGeometry
