#pragma once

#include "Framewright/Design/Notices.h"
#include "Framewright/Recording/CameraCatalogue.h"
#include "Framewright/Recording/RecordBarPreviews.h"

#include <QPointer>

#include <functional>

// The record bar's live previews on this desktop: the camera through the live camera bubble and the
// keys through the take's own key strip.
class DesktopRecordBarPreviews : public RecordBarPreviews
{
public:
    struct Environment
    {
        std::function<QList<CameraEntry>()> cameras;
        std::function<bool()> cameraAuthorised;
        std::function<bool()> keystrokesAllowed;
        // Where a camera that cannot be used says so; none keeps quiet.
        QPointer<Notices> notices;
    };
    // The machine's cameras and permissions.
    static Environment system(Notices *notices);

    explicit DesktopRecordBarPreviews(Environment environment);

    bool cameraAuthorised() const override;
    std::optional<CaptureDevice> camera(const std::optional<QString> &id) const override;
    std::unique_ptr<LiveCameraBubble> makeCameraBubble(
        const CaptureDevice &device, const RecordingSettings &settings, const QRectF &area, int level) override;
    bool keystrokesAllowed() const override;
    std::unique_ptr<LiveKeysPreview> makeKeysPreview(const QRectF &area, const RecordingSettings &settings) override;

private:
    Environment m_environment;
};
