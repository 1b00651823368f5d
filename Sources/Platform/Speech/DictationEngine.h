#pragma once

#include "FramewrightCore/Notes/DictationError.h"
#include "Platform/Audio/DictationAudio.h"

#include <QObject>

// A speech-to-text engine of one dictation run: started once, fed, then finished or cancelled once.
// Every signal comes on the engine's own thread, in the order the recogniser produced the texts.
class DictationEngine : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The audio the engine takes.
    virtual DictationAudioFormat format() const = 0;
    // Gets ready off this thread and begins; started() or failed() follows.
    virtual void start() = 0;
    // One buffer in format(), from any thread, after started(); never waits for recognition.
    virtual void append(const DictationAudioBuffer &buffer) = 0;
    // Ends the input: the texts still held arrive, then finished(), within finishLimit at the latest.
    virtual void finish() = 0;
    // Stops at once: no further text; finished() follows once the engine has let go of its resources.
    // Also valid before start() and after finish().
    virtual void cancel() = 0;

Q_SIGNALS:
    void started();
    void failed(const DictationFailure &failure);
    // A partial text may be replaced by later ones; a final text is settled.
    void textRecognized(const QString &text, bool isFinal);
    void finished();
};
