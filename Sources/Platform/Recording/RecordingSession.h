#pragma once

#include "FramewrightCore/Recording/MediaTime.h"
#include "Platform/Recording/RecordingError.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// One take's recorder as the take sees it: started once, paused and resumed, stopped once. Everything
// answers at once on the GUI thread; the end of the take arrives as finished().
class RecordingSession : public QObject
{
    Q_OBJECT

public:
    struct Result
    {
        QString path; // the movie; it exists only when the take was kept and error is none
        std::optional<RecordingError> error;
        // Things that went wrong without spoiling the movie (lost samples, a sound stream that failed).
        QStringList warnings;
        qint64 lostSamples = 0;
        // Grabs the encoder could not take in time.
        qint64 droppedFrames = 0;
        bool discarded = false;
    };

    // A recent grab with its time on the take's clock (monotonic nanoseconds).
    struct TimedFrame
    {
        QImage image;
        MediaTime time;
    };

    using QObject::QObject;

    // The movie file of the take.
    virtual QString outputPath() const = 0;
    // Starts capturing; the movie begins with the first frame, which began() announces.
    virtual std::optional<RecordingError> start() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Whether a pause is open, as asked by pause() and resume().
    virtual bool isPaused() const = 0;
    // Ends the take: finishes the movie, or throws it away with discard. finished() follows once.
    virtual void stop(bool discard) = 0;
    // Undoes a session whose start failed or that was never started; leaves no file.
    virtual void discardAfterFailedStart() = 0;
    // Deletes the movie once nobody needs it; a file already gone is no error.
    virtual std::optional<RecordingError> removeOutputFile() = 0;
    // The latest grabs, oldest first.
    virtual QList<TimedFrame> latestFrames() const = 0;

signals:
    void finished(const RecordingSession::Result &result);
    // The first frame is in the movie: what is on screen from now on is recorded. The movie's start
    // can lag its session's by seconds (the encoders opening, FFmpeg loading, a busy machine), so
    // nothing may show the take as running before this.
    void began();
    // The movie cannot be written any further (a full disk): the take has ended where the file did.
    // stop() then brings finished() with the error, and what was written is kept.
    void writingFailed();
    // The take's microphone went away; the take records on without it.
    void microphoneLost(const QString &deviceName);
    // The system audio's stream failed; the take records on without it.
    void systemAudioLost();
};

Q_DECLARE_METATYPE(RecordingSession::Result)
