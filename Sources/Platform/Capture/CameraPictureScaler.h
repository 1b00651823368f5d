#pragma once

#include "Platform/Media/SwscaleTarget.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <memory>
#include <vector>

struct AVFrame;
struct CameraPictureMemory;
struct SwsContext;

// Turns a decoded camera frame into the bubble's picture: cut to the bubble's proportions (the
// picture fills it, cut at the long sides), scaled to its pixel size, mirrored when asked, in the
// format the bubble paints. Keeps its working buffers from frame to frame; one thread at a time.
class CameraPictureScaler
{
public:
    CameraPictureScaler() = default;
    CameraPictureScaler(const CameraPictureScaler &) = delete;
    CameraPictureScaler &operator=(const CameraPictureScaler &) = delete;
    ~CameraPictureScaler();

    // A null image when the frame cannot be converted. The frame's cropping fields are used up.
    QImage picture(AVFrame *frame, QSize size, bool mirrored);

private:
    bool withLibyuv(const AVFrame *frame, QImage &image, bool mirrored);
    bool withSwscale(const AVFrame *frame, QImage &image, bool mirrored);

    SwsContext *m_scaler = nullptr;
    SwscaleTarget m_swscaleTarget;
    std::vector<std::uint8_t> m_converted; // a frame brought to 4:2:0 at its own size
    std::vector<std::uint8_t> m_scaled[2];
    std::vector<std::uint8_t> m_mirrored;
    // The memory of the pictures handed out, back once nobody holds them.
    std::shared_ptr<CameraPictureMemory> m_memory;
};
