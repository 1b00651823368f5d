/*
 * Builds the list of cameras and picks one from it, pairing the device a choice is matched against
 * with the input to open. A source from the test variable replaces the V4L2 list entirely;
 * choose() then works on whichever list it is given.
 */
#include "Framewright/Recording/CameraCatalogue.h"

namespace CameraCatalogue {

QList<CameraEntry> system()
{
    if (const std::optional<CameraEntry> camera = testSource())
        return { *camera };
    return fromVideoDevices(VideoDevices::list());
}

std::optional<CameraEntry> testSource()
{
    // A test seam: the harness has no camera, so desktop tests name a generated picture here.
    const QString value = qEnvironmentVariable(testSourceVariable);
    return value.isEmpty() ? std::nullopt : testCamera(value);
}

QList<CameraEntry> fromVideoDevices(const QList<VideoDevice> &devices)
{
    QList<CameraEntry> entries;
    for (const VideoDevice &device : devices)
        entries.append({ { device.id, device.name }, CameraInput::v4l2(device.node) });
    return entries;
}

std::optional<CameraEntry> testCamera(const QString &value)
{
    const qsizetype colon = value.indexOf(QLatin1Char(':'));
    // Catches a missing colon (-1), an empty device part and an empty source. Only the first colon
    // splits, so "lavfi:testsrc2=size=320x240:rate=30" gives "lavfi" and
    // "testsrc2=size=320x240:rate=30".
    if (colon <= 0 || colon == value.size() - 1)
        return std::nullopt;
    return CameraEntry { { QStringLiteral("test-camera"), QStringLiteral("Test Camera") },
        { value.left(colon).toUtf8(), value.mid(colon + 1).toUtf8() } };
}

std::optional<CameraEntry> choose(const QList<CameraEntry> &cameras, const std::optional<QString> &id)
{
    QList<CaptureDevice> devices;
    for (const CameraEntry &camera : cameras)
        devices.append(camera.device);
    const std::optional<CaptureDevice> chosen = CaptureDevices::chooseCamera(devices, id);
    if (!chosen)
        return std::nullopt;
    // The choice is made on bare devices, so the input is recovered by finding the first entry
    // with an equal device.
    for (const CameraEntry &camera : cameras) {
        if (camera.device == *chosen)
            return camera;
    }
    return std::nullopt;
}

} // namespace CameraCatalogue
