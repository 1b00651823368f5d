#include "Platform/Capture/CameraReader.h"

#include "Platform/Capture/CameraPictureScaler.h"
#include "Platform/Media/FfmpegLibrary.h"

#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <pthread.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/version.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/macros.h>
}

// What the reader's thread and its owner share. The owner may go away at any time: it clears
// `receiver` under the lock, and the thread posts to the receiver only under the same lock, so a
// posted frame reaches a live reader or, when the reader is deleted before it is delivered, is
// dropped by Qt with the reader's posted events.
struct CameraReaderShared
{
    std::atomic<bool> stop { false };
    // Wakes the thread from its waits between frames when it is asked to stop; waits under `lock`.
    std::condition_variable wake;
    // One frame at a time waits for the GUI thread; a slow GUI thread drops frames, never piles them up.
    std::atomic<bool> framePending { false };
    std::mutex lock;
    CameraReader *receiver = nullptr;
    QSize frameSize;
    bool mirrored = false;
    int maximumRate = 0;
    CameraReader::Finish finish;

    // Runs call(receiver) on the receiver's thread, when there still is a receiver.
    template<typename Call> void post(Call call)
    {
        const std::lock_guard guard(lock);
        if (receiver)
            QMetaObject::invokeMethod(
                receiver, [target = receiver, call = std::move(call)] { call(target); }, Qt::QueuedConnection);
    }
};

namespace {

using Clock = std::chrono::steady_clock;

// The device inputs (V4L2, and the generated pictures tests use) live in libavdevice, which brings
// some sixty libraries of its own, libavfilter's among them. Linked to the program they would all be
// loaded at every start; so libavdevice is loaded when a camera is first opened, by its fixed name,
// and stays loaded (FFmpeg keeps pointers into it). Nothing when it registered, else the reason.
std::optional<QString> registerDevices()
{
    static const std::optional<QString> outcome = []() -> std::optional<QString> {
        if (QString reason; !ffmpegLibrary().load(&reason))
            return reason;
        static LateLibrary devices(
            QStringLiteral("FFmpeg's device library"), { "libavdevice.so." AV_STRINGIFY(LIBAVDEVICE_VERSION_MAJOR) });
        if (QString reason; !devices.load(&reason))
            return reason;
        auto *registerAll = reinterpret_cast<void (*)()>(devices.find("avdevice_register_all"));
        if (!registerAll)
            return QStringLiteral("FFmpeg's device library has no avdevice_register_all.");
        registerAll();
        return std::nullopt;
    }();
    return outcome;
}

QString errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

int interrupted(void *opaque)
{
    return static_cast<CameraReaderShared *>(opaque)->stop.load() ? 1 : 0;
}

struct Device
{
    AVFormatContext *format = nullptr;
    AVCodecContext *decoder = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;
    int stream = -1;
    AVRational timeBase { 1, 1 };

    ~Device()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
    }

    // Nothing when it opened, else the reason.
    std::optional<QString> open(const CameraInput &input, CameraReaderShared &shared)
    {
        if (const std::optional<QString> failure = registerDevices())
            return failure;
        const AVInputFormat *inputFormat = av_find_input_format(input.format.constData());
        if (!inputFormat)
            return QStringLiteral("FFmpeg has no input device \"%1\".").arg(QString::fromUtf8(input.format));
        format = avformat_alloc_context();
        if (!format)
            return errorText(AVERROR(ENOMEM));
        format->interrupt_callback = { &interrupted, &shared };
        // A camera that stops delivering must never hold the thread: reads come back at once and the
        // loop looks at the stop flag between them.
        format->flags |= AVFMT_FLAG_NONBLOCK;
        if (const int result = avformat_open_input(&format, input.url.constData(), inputFormat, nullptr); result < 0)
            return errorText(result);
        const AVCodec *codec = nullptr;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (stream < 0 || !codec)
            return errorText(stream < 0 ? stream : AVERROR_DECODER_NOT_FOUND);
        decoder = avcodec_alloc_context3(codec);
        if (!decoder)
            return errorText(AVERROR(ENOMEM));
        if (const int result = avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar); result < 0)
            return errorText(result);
        decoder->thread_count = 1;
        if (const int result = avcodec_open2(decoder, codec, nullptr); result < 0)
            return errorText(result);
        timeBase = format->streams[stream]->time_base;
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (!packet || !frame)
            return errorText(AVERROR(ENOMEM));
        return std::nullopt;
    }
};

// Waits until `due` or a stop, whichever comes first: one wake-up for a frame, not a poll.
void waitUntil(CameraReaderShared &shared, Clock::time_point due)
{
    std::unique_lock guard(shared.lock);
    shared.wake.wait_until(guard, due, [&shared] { return shared.stop.load(); });
}

// Waits until a frame is due, so that a generated source plays at its own rate; a camera's frames
// are due as they come. Never waits long for one frame.
void pace(CameraReaderShared &shared, std::optional<std::pair<Clock::time_point, int64_t>> &origin, int64_t pts,
    AVRational timeBase)
{
    if (pts == AV_NOPTS_VALUE)
        return;
    const Clock::time_point now = Clock::now();
    if (!origin) {
        origin = std::make_pair(now, pts);
        return;
    }
    const auto offset = std::chrono::microseconds(av_rescale_q(pts - origin->second, timeBase, { 1, 1000000 }));
    waitUntil(shared, std::min(origin->first + offset, now + std::chrono::milliseconds(200)));
}

// Whether a frame arriving `now` is handed over under the maximum rate, moving `due` on when it is.
// Frames of a camera at the same rate arrive a little early or late: a quarter of the interval early
// still counts, and a late one does not push the ones after it back, while a camera at twice the
// rate gives every other frame.
bool dueUnder(int maximumRate, Clock::time_point now, std::optional<Clock::time_point> &due)
{
    if (maximumRate <= 0)
        return true;
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / maximumRate;
    if (due && now < *due - interval / 4)
        return false;
    due = due ? std::max(*due + interval, now - interval / 2) : now + interval;
    return true;
}

void read(const std::shared_ptr<CameraReaderShared> &shared, const CameraInput &input)
{
    // Listed under its own name where threads are (top -H, a debugger), apart from the encoder's.
    pthread_setname_np(pthread_self(), "camera");
    Device device;
    CameraPictureScaler scaler;
    if (const std::optional<QString> failure = device.open(input, *shared)) {
        if (!shared->stop)
            shared->post([reason = *failure](CameraReader *receiver) { Q_EMIT receiver->failed(reason); });
        return;
    }
    bool delivered = false;
    std::optional<std::pair<Clock::time_point, int64_t>> origin;
    // When the next picture is due under the maximum rate.
    std::optional<Clock::time_point> due;
    while (!shared->stop) {
        const int result = av_read_frame(device.format, device.packet);
        if (result == AVERROR(EAGAIN)) {
            waitUntil(*shared, Clock::now() + std::chrono::milliseconds(5));
            continue;
        }
        if (result < 0) {
            if (shared->stop)
                break;
            if (delivered)
                shared->post([](CameraReader *receiver) { Q_EMIT receiver->lost(); });
            else
                shared->post([reason = errorText(result)](CameraReader *receiver) { Q_EMIT receiver->failed(reason); });
            break;
        }
        const bool ours = device.packet->stream_index == device.stream;
        const int sent = ours ? avcodec_send_packet(device.decoder, device.packet) : AVERROR(EAGAIN);
        av_packet_unref(device.packet);
        if (sent < 0)
            continue;
        while (!shared->stop && avcodec_receive_frame(device.decoder, device.frame) == 0) {
            pace(*shared, origin, device.frame->best_effort_timestamp, device.timeBase);
            delivered = true;
            QSize size;
            bool mirrored = false;
            int maximumRate = 0;
            CameraReader::Finish finish;
            {
                const std::lock_guard guard(shared->lock);
                size = shared->frameSize;
                mirrored = shared->mirrored;
                maximumRate = shared->maximumRate;
                finish = shared->finish;
            }
            const Clock::time_point now = Clock::now();
            if (shared->framePending.load() || size.isEmpty() || !dueUnder(maximumRate, now, due)) {
                av_frame_unref(device.frame);
                continue;
            }
            QImage image = scaler.picture(device.frame, size, mirrored);
            av_frame_unref(device.frame);
            if (image.isNull())
                continue;
            const bool onScreen = finish && finish(image);
            shared->framePending = true;
            shared->post([image = std::move(image), onScreen, weak = std::weak_ptr(shared)](CameraReader *receiver) {
                if (const auto alive = weak.lock())
                    alive->framePending = false;
                Q_EMIT receiver->frameReady(image, onScreen);
            });
        }
    }
}

} // namespace

CameraInput CameraInput::v4l2(const QString &node)
{
    return { QByteArrayLiteral("video4linux2"), node.toLocal8Bit() };
}

CameraReader::CameraReader(CameraInput input, QObject *parent)
    : QObject(parent), m_shared(std::make_shared<CameraReaderShared>()), m_input(std::move(input))
{
    m_shared->receiver = this;
}

CameraReader::~CameraReader()
{
    {
        const std::lock_guard guard(m_shared->lock);
        m_shared->receiver = nullptr;
        m_shared->stop = true;
    }
    m_shared->wake.notify_all();
}

void CameraReader::start()
{
    if (m_started)
        return;
    m_started = true;
    // The thread owns its share of the state and ends by itself once asked to stop, closing the
    // device there; nobody waits for it.
    std::thread([shared = m_shared, input = m_input] { read(shared, input); }).detach();
}

void CameraReader::setFrameSize(QSize size)
{
    const std::lock_guard guard(m_shared->lock);
    m_shared->frameSize = size;
}

void CameraReader::setMirrored(bool mirrored)
{
    const std::lock_guard guard(m_shared->lock);
    m_shared->mirrored = mirrored;
}

void CameraReader::setFinish(Finish finish)
{
    const std::lock_guard guard(m_shared->lock);
    m_shared->finish = std::move(finish);
}

void CameraReader::setMaximumRate(int perSecond)
{
    const std::lock_guard guard(m_shared->lock);
    m_shared->maximumRate = perSecond;
}
