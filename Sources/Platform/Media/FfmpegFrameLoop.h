#pragma once

#include <QImage>
#include <QString>

#include <memory>
#include <optional>

struct FfmpegFrameLoopState;

// Decodes a movie or an animated GIF frame after frame and starts over at its end, for a picture that
// plays in a loop without sound. Used by one thread at a time.
class FfmpegFrameLoop
{
public:
    struct Frame
    {
        QImage image; // scaled down to fit the size given at opening
        double seconds = 0; // when the frame is due, from the start of the file
    };

    // Nothing when the file has no picture stream FFmpeg can decode.
    static std::unique_ptr<FfmpegFrameLoop> open(const QString &path, int maxPixelSize);
    ~FfmpegFrameLoop();

    // The next frame, after the last one the first again; nothing when no frame can be decoded at all.
    std::optional<Frame> next();

private:
    FfmpegFrameLoop();
    std::optional<Frame> decode();
    bool rewind();

    std::unique_ptr<FfmpegFrameLoopState> m_state;
    int m_maxPixelSize = 0;
};
