#pragma once

#include "Platform/Media/SwscaleTarget.h"

#include <QImage>
#include <QSize>

#include <array>
#include <memory>

struct SwsContext;

// Converts decoded video pictures (planar YUV and packed RGB layouts) to 32-bit images with
// libswscale. One converter per stream, used by one thread at a time; it keeps its scaler between
// pictures of the same size and layout.
class PlanarPicture
{
public:
    enum class Layout { yuv420p, yuv422p, yuv444p, nv12, nv21, bgra, rgba, argb, abgr, p010 };

    struct Planes
    {
        std::array<const uchar *, 4> data {};
        std::array<int, 4> strides {};
        QSize size;
        Layout layout = Layout::yuv420p;
        // Limited-range BT.601 unless told otherwise, as decoders hand out most video.
        bool fullRange = false;
        bool bt709 = false;
    };

    PlanarPicture();
    ~PlanarPicture();
    PlanarPicture(const PlanarPicture &) = delete;
    PlanarPicture &operator=(const PlanarPicture &) = delete;

    // A Format_RGB32 image of the picture; null when it cannot be converted.
    QImage toImage(const Planes &planes);

private:
    SwsContext *m_scaler = nullptr;
    SwscaleTarget m_target;
};
