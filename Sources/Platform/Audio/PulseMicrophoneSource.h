#pragma once

#include "Platform/Audio/DictationAudioSource.h"

#include <memory>

// Records the sound server's default source in its own rate and channels as float samples, in
// fragments of about 4096 frames, on PulseAudio's threaded main loop, which also runs the buffer handler.
// No default source, or a default that is an output's monitor, is no microphone; a server that refuses
// the client is a refused microphone.
class PulseMicrophoneSource : public DictationAudioSource
{
    Q_OBJECT

public:
    static constexpr int fragmentFrames = 4096;

    explicit PulseMicrophoneSource(QObject *parent = nullptr);
    ~PulseMicrophoneSource() override;

    void start(BufferHandler handler) override;
    void stop() override;

private:
    struct State;
    std::unique_ptr<State> d;
};
