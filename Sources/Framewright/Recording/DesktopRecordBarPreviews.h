#pragma once

#include "Framewright/Design/Notices.h"
#include "Framewright/Recording/RecordBarMachine.h"
#include "Framewright/Recording/RecordBarPreviews.h"

#include <QPointer>

#include <memory>

class CapturePlatform;

// The record bar's live previews on this desktop: the camera through the live camera bubble and the
// keys through the take's own key strip.
class DesktopRecordBarPreviews : public RecordBarPreviews
{
public:
    // `platform` serves the camera bubbles and outlives them; `notices`: where a camera that cannot be
    // used says so; none keeps quiet.
    DesktopRecordBarPreviews(std::unique_ptr<RecordBarMachine> machine, CapturePlatform &platform, Notices *notices);

    bool cameraAuthorised() const override;
    std::optional<CaptureDevice> camera(const std::optional<QString> &id) const override;
    std::unique_ptr<LiveCameraBubble> makeCameraBubble(
        const CaptureDevice &device, const RecordingSettings &settings, const QRectF &area, int level) override;
    bool keystrokesAllowed() const override;
    std::unique_ptr<LiveKeysPreview> makeKeysPreview(const QRectF &area, const RecordingSettings &settings) override;

private:
    std::unique_ptr<RecordBarMachine> m_machine;
    CapturePlatform &m_platform;
    QPointer<Notices> m_notices;
};

// This machine's cameras and permissions.
class SystemRecordBarMachine : public RecordBarMachine
{
public:
    QList<CameraEntry> cameras() const override;
    bool cameraAuthorised() const override;
    bool keystrokesAllowed() const override;
};
