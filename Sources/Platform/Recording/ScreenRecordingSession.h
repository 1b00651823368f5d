#pragma once

#include "FramewrightCore/Geometry/CaptureRegion.h"
#include "Platform/Capture/ScreenChangeWatch.h"
#include "Platform/Recording/RecordingOptions.h"
#include "Platform/Recording/RecordingSession.h"

#include <QRect>
#include <QSize>

#include <memory>
#include <variant>

class ScreenGrabber;
struct ScreenDescription;

// Records one area of the X screen into an MPEG-4 movie in the private temporary folder: H.264 video,
// then an AAC track for the microphone and one for the system audio when the options ask for them.
//
// A capture thread grabs the area at the frame rate (MIT-SHM, the pointer drawn in when asked) and
// hands each grab to the writer thread through a queue that holds at most a few frames and drops
// rather than waits. The writer thread owns the movie: it cuts pauses out, snaps frames onto the
// frame-rate grid, places the audio by each track's own sample clock, and finishes the file. The first
// frame is time zero; the last frame is held until the stop.
class ScreenRecordingSession final : public RecordingSession
{
    Q_OBJECT

public:
    // Where the take is grabbed (root pixels) and the movie's pixel size.
    struct Target
    {
        QRect pixels;
        QSize output;
        friend bool operator==(const Target &, const Target &) = default;
    };

    using Created = std::variant<std::unique_ptr<ScreenRecordingSession>, RecordingError>;

    // The area of a region on its screen: clamped into the screen and at least 8 × 8 points.
    static std::optional<Target> target(
        const CaptureRegion &region, const ScreenDescription &screen, const RecordingOptions &options);

    // For a region of a connected display (missingDisplay otherwise).
    static Created create(const CaptureRegion &region, const RecordingOptions &options);
    // For a given area and grabber (tests give fakes); a null grabber means the X server's, watched for
    // changes through the X server too. With a grabber of its own, a caller gives the watch that lets
    // grabs of an unchanged area be skipped, or none to grab every frame.
    static Created create(const Target &target, const RecordingOptions &options, std::shared_ptr<ScreenGrabber> grabber,
        std::unique_ptr<ScreenChangeWatch> changes = nullptr);

    // Loads the movie writer's libraries on a pool thread, so that a take that starts soon after does
    // not wait for them.
    static void prepare();

    ~ScreenRecordingSession() override;

    QString outputPath() const override;
    std::optional<RecordingError> start() override;
    void pause() override;
    void resume() override;
    bool isPaused() const override { return m_paused; }
    void stop(bool discard) override;
    void discardAfterFailedStart() override;
    std::optional<RecordingError> removeOutputFile() override;
    QList<TimedFrame> latestFrames() const override;

    // The monotonic clock the take runs on, in nanoseconds.
    static MediaTime now();

private:
    struct Engine;
    explicit ScreenRecordingSession(std::unique_ptr<Engine> engine);

    std::unique_ptr<Engine> d;
    bool m_paused = false;
    bool m_started = false;
    bool m_stopped = false;
};
