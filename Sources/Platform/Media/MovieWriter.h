#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

// The movie of a take as it is written: MPEG-4 with one H.264 track (libx264) and any number of AAC
// tracks (FFmpeg's own encoder), in that order. Video times are slots of the frame rate (time base
// 1/fps); audio is written as one contiguous run of 48 kHz frames per track. Every track starts at
// time zero, an AAC track with the encoder's lead-in (1024 frames, 21 ms of near silence) in place of
// its first frames. The file is written in fragments of about a second, each on disk as soon as it is
// complete: a program killed in the middle of a take leaves a movie that plays up to its last
// fragment. Used from one thread.
class MovieWriter
{
public:
    static constexpr int audioSampleRate = 48000;

    struct Setup
    {
        QString path; // created here, private to the user (0600); must not exist yet
        QSize size; // even sides
        int fps = 30; // below 1 counts as 1
        qint64 videoBitRate = 0;
        QList<int> audioChannels; // one entry per AAC track
        QList<int> audioBitRates; // the same length
    };

    // Creates the file and writes the header; nothing, with the reason, when that fails (the file is
    // then removed again).
    static std::unique_ptr<MovieWriter> create(const Setup &setup, QString *error);
    ~MovieWriter();
    MovieWriter(const MovieWriter &) = delete;
    MovieWriter &operator=(const MovieWriter &) = delete;

    int fps() const;

    // One frame at a slot later than the one before; scaled to the movie size when it differs.
    // Format_RGB32 or Format_ARGB32(_Premultiplied).
    bool writeFrame(const QImage &frame, qint64 slot, QString *error);
    // Interleaved float frames appended to a track.
    bool writeAudio(int track, const float *samples, qint64 frames, QString *error);
    bool writeSilence(int track, qint64 frames, QString *error);
    // Every track ends at this frame at the latest, as finish() completes them: frames written past it
    // within the last tenth of a second are left out.
    void endAudioAt(qint64 frames);

    // Drains the encoders and completes the file; the last video frame lasts one slot. A failure
    // leaves the file open: keepWritten() or abandon() then.
    bool finish(QString *error);
    // Whether writing to the file has failed (a full disk, a failing one): nothing more reaches it, and
    // what was written plays up to its last whole fragment.
    bool outputFailed() const;
    // Stops writing and keeps the file as far as it was written, which plays up to its last fragment.
    void keepWritten();
    // Stops writing and removes the file.
    void abandon();

    // Tests make finish() fail before the file is completed, as a full disk would: when the hook
    // answers false, finish() stops there with this writer's file still open.
    static void setBeforeTrailerHookForTesting(std::function<bool()> hook);
    // Tests fill the disk: a write that would take any movie's file past this many bytes writes what
    // fits and fails as write(2) does on a full disk (ENOSPC). Below zero: no limit.
    static void setOutputLimitForTesting(qint64 bytes);
    // Tests hold up the encoding of frames, as a slow encoder would: the hook runs as each frame
    // comes, on the writer's thread.
    static void setBeforeFrameHookForTesting(std::function<void()> hook);

private:
    MovieWriter();
    struct State;
    std::unique_ptr<State> d;
};
