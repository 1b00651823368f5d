#pragma once

#include <QSize>
#include <QString>

#include <memory>
#include <optional>
#include <span>

struct AVFrame;
struct MovieFrameReaderState;

// Reads the picture of a movie frame after frame, in order, each frame scaled into a buffer the
// caller keeps and reuses. Nothing but the decoder's own frames (a few in flight and the last one
// shown) is held between calls, so a long movie costs no more memory than a short one.
//
// next() does it all on one thread. For speed the work also comes in two halves that may run on two
// threads at once: decode() on one, prepare() and scale() on the other; each half is used by one
// thread at a time.
class MovieFrameReader
{
public:
    enum class Step {
        frame, // the buffer holds the next frame
        repeated, // the next frame shows exactly the picture of the last `frame`; the buffer is unchanged
        skipped, // a frame could not be turned into pixels; the buffer is unchanged
        end, // the movie has no more frames
        failed, // reading or decoding failed
    };

    // One decoded frame, still in the decoder's own memory until it is let go.
    class Decoded
    {
    public:
        Decoded() = default;
        ~Decoded();
        Decoded(Decoded &&other) noexcept;
        Decoded &operator=(Decoded &&other) noexcept;
        Decoded(const Decoded &) = delete;
        Decoded &operator=(const Decoded &) = delete;

        double seconds() const { return m_seconds; } // the presentation time

    private:
        friend class MovieFrameReader;
        AVFrame *m_frame = nullptr;
        double m_seconds = 0;
    };

    // Nothing, with the reason, when the file has no picture stream FFmpeg can decode.
    static std::unique_ptr<MovieFrameReader> open(const QString &path, QString *error = nullptr);
    ~MovieFrameReader();
    MovieFrameReader(const MovieFrameReader &) = delete;
    MovieFrameReader &operator=(const MovieFrameReader &) = delete;

    // The stored frame size and the length of the movie in seconds (0 when unknown).
    QSize naturalSize() const;
    double duration() const;

    // Decodes the next frame and scales it to `size` as red, green, blue and an opaque fourth byte
    // per pixel, rows from the top, into `rgba` (size.width × size.height × 4 bytes). seconds is the
    // frame's presentation time.
    Step next(QSize size, std::span<quint8> rgba, double *seconds);
    // Why the last step failed.
    QString error() const;

    // The decoding half: the next frame into `frame`; frame, end or failed.
    Step decode(Decoded &frame);
    // The scaling half. Whether a decoded frame shows a new picture at `size` (frame), exactly the
    // picture last scaled (repeated) or none that can be scaled (skipped)...
    Step prepare(const Decoded &frame, QSize size);
    // ...and, for a new picture, scaling it into `rgba` as next() does; false when that fails.
    bool scale(const Decoded &frame, QSize size, std::span<quint8> rgba);

private:
    MovieFrameReader();
    std::unique_ptr<MovieFrameReaderState> d;
};
