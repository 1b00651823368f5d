#include "Framewright/Recording/GIFMaker.h"

#include "FramewrightCore/Gif/GIFEncoder.h"
#include "FramewrightCore/Recording/RecordingOutputSize.h"
#include "Platform/Media/MovieFrameReader.h"

#include <QFileInfo>
#include <QtConcurrent>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

QString GIFMakerError::description() const
{
    const QString text = QStringLiteral("Lumatrope could not make a GIF from this recording.");
    return m_kind == Kind::noFrames || m_reason.isEmpty() ? text : text + QStringLiteral("\n\n") + m_reason;
}

namespace GIFMaker {

namespace {

QString encoderReason(const GIFEncoder::EncoderError &error)
{
    switch (error.kind) {
    case GIFEncoder::EncoderError::Kind::cannotCreate:
        return QStringLiteral("The GIF file could not be created.");
    case GIFEncoder::EncoderError::Kind::wrongFrameSize:
        return QStringLiteral("A frame had the wrong size.");
    case GIFEncoder::EncoderError::Kind::cannotWrite:
        return QStringLiteral("The GIF file could not be written.");
    }
    return {};
}

// Decoded frames handed from the reading thread to the encoding one. The reader runs ahead by at
// most `capacity` frames, so memory stays the same for a take of any length, and both stages run at
// once: the GIF takes little longer than its encoding alone.
class FrameQueue
{
public:
    struct Frame
    {
        std::vector<quint8> pixels; // empty for a repeat of the frame before
        double seconds = 0;
    };

    explicit FrameQueue(size_t bytes) : m_bytes(bytes) { }

    // A buffer to decode into: a returned one when there is one.
    std::vector<quint8> buffer()
    {
        std::lock_guard lock(m_mutex);
        if (m_free.empty())
            return std::vector<quint8>(m_bytes);
        std::vector<quint8> reused = std::move(m_free.back());
        m_free.pop_back();
        return reused;
    }
    void recycle(std::vector<quint8> pixels)
    {
        std::lock_guard lock(m_mutex);
        m_free.push_back(std::move(pixels));
    }

    // Waits for room; false once the encoder has given up.
    bool push(Frame frame)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_abandoned || m_frames.size() < capacity; });
        if (m_abandoned)
            return false;
        m_frames.push_back(std::move(frame));
        m_changed.notify_all();
        return true;
    }
    // The reader's last word: the end of the movie, or why reading failed.
    void close(std::optional<QString> error = std::nullopt)
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_error = std::move(error);
        m_changed.notify_all();
    }
    // Waits for the next frame; none once the reader has closed and every frame is taken.
    std::optional<Frame> pop()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_closed || !m_frames.empty(); });
        if (m_frames.empty())
            return std::nullopt;
        Frame frame = std::move(m_frames.front());
        m_frames.pop_front();
        m_changed.notify_all();
        return frame;
    }
    void abandon()
    {
        std::lock_guard lock(m_mutex);
        m_abandoned = true;
        m_changed.notify_all();
    }
    std::optional<QString> error() const
    {
        std::lock_guard lock(m_mutex);
        return m_error;
    }

private:
    static constexpr size_t capacity = 4;
    const size_t m_bytes;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Frame> m_frames;
    std::vector<std::vector<quint8>> m_free;
    bool m_closed = false;
    bool m_abandoned = false;
    std::optional<QString> m_error;
};

} // namespace

QString gifPath(const QString &moviePath)
{
    const QFileInfo movie(moviePath);
    return movie.dir().filePath(movie.completeBaseName() + QStringLiteral(".gif"));
}

Result make(const QString &moviePath, const RecordingSettings &settings)
{
    QString openError;
    std::unique_ptr<MovieFrameReader> reader = MovieFrameReader::open(moviePath, &openError);
    if (!reader)
        return openError.isEmpty() ? GIFMakerError::noFrames() : GIFMakerError::failed(openError);
    const QSize size = RecordingOutputSize::gif(reader->naturalSize(), settings.gifWidth);
    if (size.isEmpty())
        return GIFMakerError::noFrames();
    const double duration = reader->duration();

    const QString path = gifPath(moviePath);
    GIFEncoder::EncoderError encoderError { GIFEncoder::EncoderError::Kind::cannotCreate, path };
    std::unique_ptr<GIFEncoder> encoder = GIFEncoder::create(path, size.width(), size.height(),
        GIFEncoderOptions(settings.gifOptimise, std::clamp(settings.gifQuality, 0.0, 1.0)), &encoderError);
    if (!encoder)
        return GIFMakerError::failed(encoderReason(encoderError));
    // No partial GIF is ever left behind.
    const auto abandon = [&encoder, &path](GIFMakerError error) -> Result {
        encoder.reset();
        QFile::remove(path);
        return error;
    };

    const size_t bytes = size_t(size.width()) * size_t(size.height()) * 4;
    FrameQueue queue(bytes);
    std::thread readerThread([&queue, &reader, size] {
        for (;;) {
            FrameQueue::Frame frame { queue.buffer(), 0 };
            const MovieFrameReader::Step step = reader->next(size, frame.pixels, &frame.seconds);
            if (step == MovieFrameReader::Step::end)
                return queue.close();
            if (step == MovieFrameReader::Step::failed)
                return queue.close(reader->error());
            // A frame without usable pixels leaves the one before on screen longer.
            if (step == MovieFrameReader::Step::skipped) {
                queue.recycle(std::move(frame.pixels));
                continue;
            }
            // The same picture again needs no pixels: the encoder side shows the ones it holds.
            if (step == MovieFrameReader::Step::repeated)
                queue.recycle(std::exchange(frame.pixels, {}));
            if (!queue.push(std::move(frame)))
                return;
        }
    });
    // Every way out stops the reader first: it uses the reader and the queue on this stack.
    const auto stopReader = [&queue, &readerThread] {
        queue.abandon();
        if (readerThread.joinable())
            readerThread.join();
    };

    // The frame before waits in `pending` until the next frame's time gives its delay.
    std::optional<FrameQueue::Frame> pending;
    while (std::optional<FrameQueue::Frame> frame = queue.pop()) {
        const bool repeat = frame->pixels.empty();
        if (pending) {
            if (const auto failure = encoder->add(pending->pixels, frame->seconds - pending->seconds)) {
                stopReader();
                return abandon(GIFMakerError::failed(encoderReason(*failure)));
            }
            if (repeat) {
                pending->seconds = frame->seconds;
                continue;
            }
            queue.recycle(std::move(pending->pixels));
        } else if (repeat) {
            continue;
        }
        pending = std::move(frame);
    }
    stopReader();
    if (const std::optional<QString> readError = queue.error())
        return abandon(GIFMakerError::failed(*readError));
    if (!pending)
        return abandon(GIFMakerError::noFrames());
    // A frame rate below 1 would make the last frame's least delay endless or negative.
    const double frameLength = 1.0 / std::max(settings.gifFPS, 1);
    if (const auto failure = encoder->add(pending->pixels, std::max(frameLength, duration - pending->seconds)))
        return abandon(GIFMakerError::failed(encoderReason(*failure)));
    if (const auto failure = encoder->finish())
        return abandon(GIFMakerError::failed(encoderReason(*failure)));
    encoder.reset();
    return path;
}

QFuture<Result> makeGIF(const QString &moviePath, const RecordingSettings &settings)
{
    return QtConcurrent::run([moviePath, settings] { return make(moviePath, settings); });
}

} // namespace GIFMaker
