/*
 * Supplies the record bar with a live camera bubble and a live keystroke preview, and answers
 * whether each is permitted. DesktopRecordBarPreviews asks its RecordBarMachine for cameras and
 * permissions, and SystemRecordBarMachine answers from the camera catalogue and the granted
 * permissions. A camera is first chosen as a CaptureDevice and looked up again by id when its
 * bubble is made, so it can be missing by then.
 */
#include "Framewright/Recording/DesktopRecordBarPreviews.h"

#include "Framewright/Design/Notices.h"
#include "Framewright/Permissions/PermissionKind.h"
#include "Framewright/Recording/CameraBubble.h"
#include "Framewright/Recording/KeystrokePreview.h"

QList<CameraEntry> SystemRecordBarMachine::cameras() const
{
    return CameraCatalogue::system();
}

bool SystemRecordBarMachine::cameraAuthorised() const
{
    // A test source counts as authorised without the camera permission being looked at.
    return CameraCatalogue::testSource() || PermissionKinds::isGranted(PermissionKind::camera);
}

bool SystemRecordBarMachine::keystrokesAllowed() const
{
    return PermissionKinds::isGranted(PermissionKind::keystrokes);
}

DesktopRecordBarPreviews::DesktopRecordBarPreviews(
    std::unique_ptr<RecordBarMachine> machine, CapturePlatform &platform, Notices *notices)
    : m_machine(std::move(machine)), m_platform(platform), m_notices(notices)
{ }

bool DesktopRecordBarPreviews::cameraAuthorised() const
{
    return m_machine->cameraAuthorised();
}

std::optional<CaptureDevice> DesktopRecordBarPreviews::camera(const std::optional<QString> &id) const
{
    if (const std::optional<CameraEntry> entry = CameraCatalogue::choose(m_machine->cameras(), id))
        return entry->device;
    return std::nullopt;
}

// Reads the camera list afresh and matches on the id, because the bubble needs the entry's input
// as well as its device. Returns null when no id matches, so callers must handle that.
std::unique_ptr<LiveCameraBubble> DesktopRecordBarPreviews::makeCameraBubble(
    const CaptureDevice &device, const RecordingSettings &settings, const QRectF &area, int level)
{
    const QList<CameraEntry> cameras = m_machine->cameras();
    for (const CameraEntry &camera : cameras) {
        if (camera.device.id == device.id)
            return std::make_unique<CameraBubble>(
                camera.device, camera.input, settings, area, level, m_platform, m_notices.data());
    }
    // The camera went away between the menu and now.
    if (m_notices)
        m_notices->show(QStringLiteral("Camera unavailable"), CameraBubble::unavailableText(device.name),
            QStringLiteral("video.slash"));
    return nullptr;
}

bool DesktopRecordBarPreviews::keystrokesAllowed() const
{
    return m_machine->keystrokesAllowed();
}

std::unique_ptr<LiveKeysPreview> DesktopRecordBarPreviews::makeKeysPreview(
    const QRectF &area, const RecordingSettings &settings)
{
    return std::make_unique<KeystrokePreview>(area, settings);
}
