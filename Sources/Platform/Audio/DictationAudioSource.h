#pragma once

#include "FramewrightCore/Notes/DictationError.h"
#include "Platform/Audio/DictationAudio.h"

#include <QObject>

#include <functional>

// The microphone of one dictation run: started once, stopped once.
class DictationAudioSource : public QObject
{
    Q_OBJECT

public:
    // Runs on the capture thread with every captured buffer.
    using BufferHandler = std::function<void(const DictationAudioBuffer &)>;

    using QObject::QObject;

    // Begins capturing and answers at once; started() or failed() follows on this object's thread.
    virtual void start(BufferHandler handler) = 0;
    // Ends capturing. Once it returns the handler runs no more and nothing further is signalled.
    virtual void stop() = 0;

Q_SIGNALS:
    void started();
    // Before started(): the source could not start. After it: capturing ended by itself (the sound
    // server went away).
    void failed(const DictationFailure &failure);
};
