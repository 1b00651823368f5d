#pragma once

#include "FramewrightCore/Recording/SampleClock.h"

#include <QByteArray>
#include <QString>

#include <memory>

class PulseContext;
struct pa_stream;

// Records one PulseAudio source as interleaved 32-bit float at 48 kHz. Each chunk comes with the
// monotonic-clock time (CLOCK_MONOTONIC, nanoseconds) at which its first frame was captured: the
// clock at arrival less the stream's latency and the data still buffered, smoothed over the stream's
// own sample count. The listener is called on the server connection's loop thread.
class PulseRecordStream
{
public:
    static constexpr int sampleRate = 48000;
    // The monitor of the default output: what the system plays.
    static inline const QByteArray defaultMonitor = QByteArrayLiteral("@DEFAULT_MONITOR@");

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void samplesArrived(const float *samples, qint64 frames, qint64 captureTimeNs) = 0;
        // The source went away (unplugged, its module unloaded) or the server dropped the stream.
        virtual void streamFailed(const QString &reason) = 0;
    };

    PulseRecordStream(std::shared_ptr<PulseContext> pulse, QByteArray source, int channels, Listener *listener);
    ~PulseRecordStream();
    PulseRecordStream(const PulseRecordStream &) = delete;
    PulseRecordStream &operator=(const PulseRecordStream &) = delete;

    // Connects the stream; data flows once the server has set it up. False, with the reason, when the
    // stream cannot be made.
    bool start(QString *error = nullptr);
    // Disconnects; no listener call follows once this returns. Must not be called from the listener.
    void stop();

    const QByteArray &source() const { return m_source; }

private:
    static void readable(pa_stream *stream, size_t bytes, void *userdata);
    static void stateChanged(pa_stream *stream, void *userdata);
    static void moved(pa_stream *stream, void *userdata);

    std::shared_ptr<PulseContext> m_pulse;
    QByteArray m_source;
    int m_channels = 2;
    Listener *m_listener = nullptr;
    pa_stream *m_stream = nullptr;
    SampleClock m_clock;
    bool m_failed = false;
};
