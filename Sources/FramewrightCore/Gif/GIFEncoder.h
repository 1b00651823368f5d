#pragma once

#include "FramewrightCore/Gif/GIFEncoderOptions.h"

#include <QRect>
#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <vector>

// Writes an animated GIF89a file frame by frame: every frame gets its own palette, frames reach the
// file one call late so that a repeat can still be merged into the one before, and with
// optimisation each later frame is only the rectangle that changed. One task at a time.
class GIFEncoder
{
public:
    // Carries no message of its own: the caller words the failure.
    struct EncoderError
    {
        enum class Kind {
            cannotCreate, // the size is out of range, or the file cannot be created or opened
            wrongFrameSize, // a frame's byte count is not width × height × 4
            cannotWrite, // a write or the final close failed (a full disk, a vanished file)
        };
        Kind kind;
        QString path; // cannotCreate, cannotWrite
        qint64 expected = 0; // wrongFrameSize
        qint64 got = 0; // wrongFrameSize

        static EncoderError cannotCreate(const QString &path) { return { Kind::cannotCreate, path }; }
        static EncoderError wrongFrameSize(qint64 expected, qint64 got)
        {
            return { Kind::wrongFrameSize, QString(), expected, got };
        }
        static EncoderError cannotWrite(const QString &path) { return { Kind::cannotWrite, path }; }
        friend bool operator==(const EncoderError &, const EncoderError &) = default;
    };

    // Creates (replacing) the file and writes the header. Width and height must lie in 1...65535.
    // Null, with *error set when given, when that fails.
    static std::unique_ptr<GIFEncoder> create(
        const QString &path, int width, int height, const GIFEncoderOptions &options, EncoderError *error = nullptr);
    ~GIFEncoder(); // closes the file; without finish() it lacks its last frame and trailer

    GIFEncoder(const GIFEncoder &) = delete;
    GIFEncoder &operator=(const GIFEncoder &) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }
    const GIFEncoderOptions &options() const { return m_options; }

    // One frame of width × height × 4 bytes (red, green, blue, alpha; rows from the top) shown for
    // `delay` seconds (a delay that is not finite counts as 0). A wrong size changes nothing. After
    // a write has failed every call answers cannotWrite; the caller removes the partial file.
    [[nodiscard]] std::optional<EncoderError> add(std::span<const quint8> rgba, double delay);

    // Writes the last frame and the trailer and closes the file. The encoder is not used after it.
    [[nodiscard]] std::optional<EncoderError> finish();

private:
    GIFEncoder(const QString &path, int fd, int width, int height, const GIFEncoderOptions &options);

    bool writeAll(std::span<const quint8> bytes);
    bool writeFrame(std::span<const quint8> frame, double delay);
    QRect changedRect(std::span<const quint8> frame);
    void closeFile();

    QString m_path;
    int m_fd = -1;
    int m_width = 0;
    int m_height = 0;
    GIFEncoderOptions m_options;
    int m_tolerance = 0;

    // Red, green and blue last written for every pixel (the fourth byte is never read); empty
    // before the first frame is written.
    std::vector<quint8> m_reference;
    std::vector<quint8> m_pending;
    double m_pendingDelay = 0;
    bool m_hasPending = false;
    double m_delayCarry = 0; // hundredths of a second carried into the next frame's delay
    bool m_failed = false;

    // Scratch reused from frame to frame.
    std::vector<quint8> m_changed;
    std::vector<quint32> m_colors;
    std::vector<quint8> m_indices;
    std::vector<quint8> m_frameBytes;
};
