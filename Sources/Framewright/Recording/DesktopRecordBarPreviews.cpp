#include "Framewright/Recording/DesktopRecordBarPreviews.h"

#include "Framewright/Design/Notices.h"
#include "Framewright/Permissions/PermissionKind.h"
#include "Framewright/Recording/CameraBubble.h"
#include "Framewright/Recording/KeystrokePreview.h"

DesktopRecordBarPreviews::Environment DesktopRecordBarPreviews::system(Notices *notices)
{
    Environment environment;
    environment.cameras = [] { return CameraCatalogue::system(); };
    environment.cameraAuthorised
        = [] { return CameraCatalogue::testSource() || PermissionKinds::isGranted(PermissionKind::camera); };
    environment.keystrokesAllowed = [] { return PermissionKinds::isGranted(PermissionKind::keystrokes); };
    environment.notices = notices;
    return environment;
}

DesktopRecordBarPreviews::DesktopRecordBarPreviews(Environment environment) : m_environment(std::move(environment))
{ }

bool DesktopRecordBarPreviews::cameraAuthorised() const
{
    return m_environment.cameraAuthorised && m_environment.cameraAuthorised();
}

std::optional<CaptureDevice> DesktopRecordBarPreviews::camera(const std::optional<QString> &id) const
{
    if (!m_environment.cameras)
        return std::nullopt;
    if (const std::optional<CameraEntry> entry = CameraCatalogue::choose(m_environment.cameras(), id))
        return entry->device;
    return std::nullopt;
}

std::unique_ptr<LiveCameraBubble> DesktopRecordBarPreviews::makeCameraBubble(
    const CaptureDevice &device, const RecordingSettings &settings, const QRectF &area, int level)
{
    const QList<CameraEntry> cameras = m_environment.cameras ? m_environment.cameras() : QList<CameraEntry>();
    for (const CameraEntry &camera : cameras) {
        if (camera.device.id == device.id)
            return std::make_unique<CameraBubble>(
                camera.device, camera.input, settings, area, level, m_environment.notices.data());
    }
    // The camera went away between the menu and now.
    if (m_environment.notices)
        m_environment.notices->show(QStringLiteral("Camera unavailable"), CameraBubble::unavailableText(device.name),
            QStringLiteral("video.slash"));
    return nullptr;
}

bool DesktopRecordBarPreviews::keystrokesAllowed() const
{
    return m_environment.keystrokesAllowed && m_environment.keystrokesAllowed();
}

std::unique_ptr<LiveKeysPreview> DesktopRecordBarPreviews::makeKeysPreview(
    const QRectF &area, const RecordingSettings &settings)
{
    return std::make_unique<KeystrokePreview>(area, settings);
}
