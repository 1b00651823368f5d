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
#include <optional>
#include <span>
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

// The three stages of a conversion, each on a thread of its own: decoding the movie, scaling its
// pictures, encoding the GIF. Their costs change places over a take: while the screen moves the
// encoder is slowest, while it rests the encoder merely lengthens a delay and waits for the decoder.
// So the reading side runs several frames ahead while the encoder is busy and the encoder lives on
// them when the screen comes to rest; every queue is bounded, so memory is the same for a take of
// any length. The GIF's pixels live in a few buffers: the frame the encoder holds until the next
// frame's time gives its delay, the frames scaled ahead, and the frame being scaled. The scaler
// tells the encoder a frame's time before it scales the frame, so the encoder writes the frame
// before while the next one is scaled.
class FramePipe
{
public:
    struct Event
    {
        enum class Kind {
            time, // the next frame starts here; with `repeat` it shows the picture before again
            pixels, // the picture of the frame last timed is ready in `buffer`
            end, // no more frames: the movie's end, or, with `error`, a failure
        };
        Kind kind = Kind::end;
        double seconds = 0;
        bool repeat = false;
        int buffer = -1;
        std::optional<QString> error;
    };

    explicit FramePipe(size_t frameBytes)
        : m_frameBytes(frameBytes)
        , m_buffers(std::clamp(aheadBytes / std::max<size_t>(frameBytes, 1), minBuffers, maxBuffers))
        , m_free(m_buffers.size(), true)
    { }

    // None for a frame whose pixels never came, which the encoder refuses as the wrong size.
    std::span<quint8> buffer(int index)
    {
        return index >= 0 && size_t(index) < m_buffers.size() ? std::span<quint8>(m_buffers[size_t(index)])
                                                              : std::span<quint8>();
    }

    // Decoder to scaler; false once the encoder has given up.
    bool handOver(MovieFrameReader::Decoded frame)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_abandoned || m_decoded.size() < decodedCapacity; });
        if (m_abandoned)
            return false;
        m_decoded.push_back(std::move(frame));
        m_changed.notify_all();
        return true;
    }
    void decodingEnded(std::optional<QString> error)
    {
        std::lock_guard lock(m_mutex);
        m_decodingEnded = true;
        m_decodingError = std::move(error);
        m_changed.notify_all();
    }
    // The next decoded frame; none at the end, with the decoder's error when it failed, or once
    // the encoder has given up.
    std::optional<MovieFrameReader::Decoded> takeDecoded(std::optional<QString> *error)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_abandoned || !m_decoded.empty() || m_decodingEnded; });
        if (m_abandoned || m_decoded.empty()) {
            *error = m_decodingError;
            return std::nullopt;
        }
        std::optional<MovieFrameReader::Decoded> frame = std::move(m_decoded.front());
        m_decoded.pop_front();
        m_changed.notify_all();
        return frame;
    }

    // Scaler to encoder; false once the encoder has given up.
    bool post(Event event)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_abandoned || m_events.size() < eventCapacity; });
        if (m_abandoned)
            return false;
        m_events.push_back(std::move(event));
        m_changed.notify_all();
        return true;
    }
    // A buffer to scale into, waiting for the encoder to let one go; -1 once it has given up.
    int freeBuffer()
    {
        std::unique_lock lock(m_mutex);
        const auto free = [this] { return std::find(m_free.begin(), m_free.end(), true); };
        m_changed.wait(lock, [this, &free] { return m_abandoned || free() != m_free.end(); });
        if (m_abandoned)
            return -1;
        const auto found = free();
        *found = false;
        const auto index = size_t(found - m_free.begin());
        lock.unlock();
        // A buffer is made when first needed, by the scaler: fresh memory is slow to touch, which
        // here overlaps the encoding instead of delaying the first frame, and the buffers further
        // along are only made once the scaler gets that far ahead. The buffer is the scaler's alone
        // until it is posted.
        if (m_buffers[index].empty())
            m_buffers[index].resize(m_frameBytes);
        return int(index);
    }

    // The encoder's side.
    Event next()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_events.empty(); });
        Event event = std::move(m_events.front());
        m_events.pop_front();
        m_changed.notify_all();
        return event;
    }
    void release(int buffer)
    {
        std::lock_guard lock(m_mutex);
        m_free[size_t(buffer)] = true;
        m_changed.notify_all();
    }
    void abandon()
    {
        std::lock_guard lock(m_mutex);
        m_abandoned = true;
        m_decoded.clear();
        m_changed.notify_all();
    }

private:
    // Time events of a still screen carry no pixels: the scaler runs through a rest this far ahead.
    static constexpr size_t eventCapacity = 32;
    // Each a full-size picture in the decoder's memory, ahead of the scaler.
    static constexpr size_t decodedCapacity = 4;
    // The scaled pictures ahead cost at most about this much, but never fewer buffers than the
    // overlap needs (the one held, one ready, one being scaled) nor more than make up for a burst.
    static constexpr size_t aheadBytes = size_t(12) << 20;
    static constexpr size_t minBuffers = 3;
    static constexpr size_t maxBuffers = 8;
    const size_t m_frameBytes;
    std::vector<std::vector<quint8>> m_buffers;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<MovieFrameReader::Decoded> m_decoded;
    bool m_decodingEnded = false;
    std::optional<QString> m_decodingError;
    std::deque<Event> m_events;
    std::vector<bool> m_free;
    bool m_abandoned = false;
};

void decodeAll(MovieFrameReader &reader, FramePipe &pipe)
{
    for (;;) {
        MovieFrameReader::Decoded frame;
        switch (reader.decode(frame)) {
        case MovieFrameReader::Step::end:
            return pipe.decodingEnded(std::nullopt);
        case MovieFrameReader::Step::failed:
            return pipe.decodingEnded(reader.error());
        default:
            break;
        }
        if (!pipe.handOver(std::move(frame)))
            return;
    }
}

void scaleAll(MovieFrameReader &reader, FramePipe &pipe, QSize size)
{
    using Event = FramePipe::Event;
    for (;;) {
        std::optional<QString> error;
        const std::optional<MovieFrameReader::Decoded> frame = pipe.takeDecoded(&error);
        if (!frame) {
            pipe.post(Event { Event::Kind::end, 0, false, -1, std::move(error) });
            return;
        }
        const MovieFrameReader::Step step = reader.prepare(*frame, size);
        // A frame without usable pixels leaves the one before on screen longer.
        if (step == MovieFrameReader::Step::skipped)
            continue;
        // The same picture again needs no pixels: the encoder shows the ones it holds.
        const bool repeat = step == MovieFrameReader::Step::repeated;
        if (!pipe.post(Event { Event::Kind::time, frame->seconds(), repeat, -1, std::nullopt }))
            return;
        if (repeat)
            continue;
        const int buffer = pipe.freeBuffer();
        if (buffer < 0)
            return;
        // The frame before has been given this frame's time already, so a frame that cannot be
        // scaled now can no longer be left out: the conversion fails instead.
        if (!reader.scale(*frame, size, pipe.buffer(buffer))) {
            pipe.post(Event { Event::Kind::end, 0, false, -1, QStringLiteral("A frame could not be scaled.") });
            return;
        }
        if (!pipe.post(Event { Event::Kind::pixels, 0, false, buffer, std::nullopt }))
            return;
    }
}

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
    if (!encoder) {
        // The file may exist already when writing its header failed: nothing of it stays.
        if (encoderError.kind == GIFEncoder::EncoderError::Kind::cannotWrite)
            QFile::remove(path);
        return GIFMakerError::failed(encoderReason(encoderError));
    }
    // No partial GIF is ever left behind.
    const auto abandon = [&encoder, &path](GIFMakerError error) -> Result {
        encoder.reset();
        QFile::remove(path);
        return error;
    };

    FramePipe pipe(size_t(size.width()) * size_t(size.height()) * 4);
    std::thread decoder([&reader, &pipe] { decodeAll(*reader, pipe); });
    std::thread scaler([&reader, &pipe, size] { scaleAll(*reader, pipe, size); });
    // Every way out stops both threads first: they use the reader and the pipe on this stack.
    const auto stopThreads = [&pipe, &decoder, &scaler] {
        pipe.abandon();
        decoder.join();
        scaler.join();
    };

    // The frame before waits in `pending` until the next frame's time gives its delay.
    struct Pending
    {
        int buffer = -1;
        double seconds = 0;
    };
    std::optional<Pending> pending;
    std::optional<QString> readError;
    for (;;) {
        FramePipe::Event event = pipe.next();
        if (event.kind == FramePipe::Event::Kind::end) {
            readError = std::move(event.error);
            break;
        }
        if (event.kind == FramePipe::Event::Kind::pixels) {
            if (pending)
                pending->buffer = event.buffer;
            continue;
        }
        if (pending) {
            if (const auto failure = encoder->add(pipe.buffer(pending->buffer), event.seconds - pending->seconds)) {
                stopThreads();
                return abandon(GIFMakerError::failed(encoderReason(*failure)));
            }
            if (event.repeat) {
                pending->seconds = event.seconds;
                continue;
            }
            if (pending->buffer >= 0)
                pipe.release(pending->buffer);
        } else if (event.repeat) {
            continue;
        }
        pending = Pending { -1, event.seconds };
    }
    stopThreads();
    if (readError)
        return abandon(GIFMakerError::failed(*readError));
    if (!pending)
        return abandon(GIFMakerError::noFrames());
    // A frame rate below 1 would make the last frame's least delay endless or negative.
    const double frameLength = 1.0 / std::max(settings.gifFPS, 1);
    if (const auto failure
        = encoder->add(pipe.buffer(pending->buffer), std::max(frameLength, duration - pending->seconds)))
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
