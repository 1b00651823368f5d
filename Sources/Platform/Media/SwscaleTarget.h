#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>

struct AVFrame;
struct SwsContext;

// Where libswscale writes a 32-bit picture before it reaches the caller's memory. Its vector code
// writes whole blocks of pixels, so a row whose width is not a multiple of the block is written past
// its end, the last row's included: straight into an image's own rows, that overwrites the heap
// after it. Here it writes into rows of FFmpeg's own allocation, 64-byte aligned, wider than the
// picture by more than a block and with slack after the last row; only the picture's bytes are
// copied out. The buffer is kept between pictures of one size. Used by one thread at a time.
class SwscaleTarget
{
public:
    SwscaleTarget();
    ~SwscaleTarget();
    SwscaleTarget(const SwscaleTarget &) = delete;
    SwscaleTarget &operator=(const SwscaleTarget &) = delete;

    // The whole of `source` through `scaler`, whose output is `size` pixels of the 32-bit
    // AVPixelFormat `format`, into `target`: rows of size.width() * 4 bytes, `targetStride` apart.
    // The frame's way honours the scaler's threads.
    bool scale(
        SwsContext *scaler, const AVFrame *source, QSize size, int format, uchar *target, qsizetype targetStride);
    bool scale(SwsContext *scaler, const std::uint8_t *const planes[], const int strides[], int sourceHeight,
        QSize size, int format, uchar *target, qsizetype targetStride);

    // The same into an image of the output's size (a 32-bit format whose bytes match `format`).
    bool scale(SwsContext *scaler, const AVFrame *source, int format, QImage &target);
    bool scale(SwsContext *scaler, const std::uint8_t *const planes[], const int strides[], int sourceHeight,
        int format, QImage &target);

private:
    bool prepare(QSize size, int format);
    void copyOut(QSize size, uchar *target, qsizetype targetStride) const;

    AVFrame *m_frame = nullptr;
    QSize m_size;
    int m_format = -1;
};
