#pragma once

#include "Platform/Capture/CameraReader.h"
#include "Platform/Capture/VideoDevices.h"
#include "Platform/Recording/CaptureDevices.h"

#include <QList>

#include <optional>

// A camera the bubble can open: the entry of the menus and what the reader opens for it.
struct CameraEntry
{
    CaptureDevice device;
    CameraInput input;
};

// The cameras of this machine for the live bubble. The stored choice only ever picks one of the
// listed entries; it never names what is opened.
namespace CameraCatalogue {

// The environment variable through which desktop tests put a generated picture in place of the
// machine's cameras (there is no camera in the test harness), as "<input device>:<what it opens>",
// e.g. "lavfi:testsrc2=size=320x240:rate=30". Read only by testSource().
inline constexpr char testSourceVariable[] = "FW_TEST_CAMERA_SOURCE";

// The V4L2 cameras, or, when the test variable is set, only the camera it describes.
QList<CameraEntry> system();
// The camera the test variable describes; none outside tests.
std::optional<CameraEntry> testSource();
// One entry per video capture device.
QList<CameraEntry> fromVideoDevices(const QList<VideoDevice> &devices);
// The test camera a value of the test variable describes; none for a value without a device part.
std::optional<CameraEntry> testCamera(const QString &value);
// The camera for a stored choice: that camera, else the first.
std::optional<CameraEntry> choose(const QList<CameraEntry> &cameras, const std::optional<QString> &id);

} // namespace CameraCatalogue
