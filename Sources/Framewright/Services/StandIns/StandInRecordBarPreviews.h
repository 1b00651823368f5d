#pragma once

#include "Framewright/Recording/RecordBarPreviews.h"

// Plain stand-ins of the live camera bubble and the keystroke preview until the real overlays are
// built: a round plate that names the camera, and a strip of sample key caps, each in the area.
class StandInRecordBarPreviews : public RecordBarPreviews
{
public:
    bool cameraAuthorised() const override;
    std::optional<CaptureDevice> camera(const std::optional<QString> &id) const override;
    std::unique_ptr<LiveCameraBubble> makeCameraBubble(
        const CaptureDevice &device, const RecordingSettings &settings, const QRectF &area, int level) override;
    bool keystrokesAllowed() const override;
    std::unique_ptr<LiveKeysPreview> makeKeysPreview(const QRectF &area, const RecordingSettings &settings) override;
};
