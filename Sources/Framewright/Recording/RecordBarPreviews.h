#pragma once

#include "FramewrightCore/Settings/RecordingSettings.h"
#include "Platform/Recording/CaptureDevices.h"

#include <QRectF>

#include <memory>

class QWidget;

// The live camera picture shown inside the area while it is chosen; the take adopts it when it starts,
// so the picture stays up without a gap. Destroying it stops the camera and closes its window.
class LiveCameraBubble
{
public:
    virtual ~LiveCameraBubble() = default;

    virtual QRectF area() const = 0;
    // Lays the bubble out again, without animation, when the area differs from the one it has.
    virtual void setArea(const QRectF &area) = 0;
    // Reconfigures the running bubble in place: the camera keeps running.
    virtual void apply(CameraShape shape, CameraSize size, bool mirror) = 0;
    virtual void setLevel(int level) = 0;
    virtual QWidget *window() const = 0;
};

// A sample key strip where the keys of the take will show. Destroying it closes its window.
class LiveKeysPreview
{
public:
    virtual ~LiveKeysPreview() = default;

    virtual QRectF area() const = 0;
    // Takes the area as its frame and redraws at once, when it differs from the one it has.
    virtual void setArea(const QRectF &area) = 0;
    // The strip in the look of the settings, at once.
    virtual void setSettings(const RecordingSettings &settings) = 0;
    virtual QWidget *window() const = 0;
};

// What the record bar's model shows over the area while the user chooses it, and what it may show.
// Areas are in global points as the selection reports them (lower-left origin, y upward).
class RecordBarPreviews
{
public:
    // The level of both previews while the area is chosen; a take lowers the bubble to floating.
    static constexpr int choosingLevel = 101;

    virtual ~RecordBarPreviews() = default;

    // Whether the camera may be used now; never asks the user.
    virtual bool cameraAuthorised() const = 0;
    // The camera for a stored choice, or none.
    virtual std::optional<CaptureDevice> camera(const std::optional<QString> &id) const = 0;
    // A running bubble on the device, or nothing when the camera could not be opened.
    virtual std::unique_ptr<LiveCameraBubble> makeCameraBubble(
        const CaptureDevice &device, const RecordingSettings &settings, const QRectF &area, int level)
        = 0;

    // Whether the keys pressed can be watched now; asked only when keystrokes are on.
    virtual bool keystrokesAllowed() const = 0;
    // A preview over the area, on screen at once.
    virtual std::unique_ptr<LiveKeysPreview> makeKeysPreview(const QRectF &area, const RecordingSettings &settings) = 0;
};
