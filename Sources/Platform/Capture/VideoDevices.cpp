/*
 * Finds cameras by opening each video node of a folder and asking its driver what the node can do.
 * The by-id links are read first, into a table from real path to link, from which each device then
 * takes its lasting id.
 */
#include "Platform/Capture/VideoDevices.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace VideoDevices {

QList<VideoDevice> list(const QString &devFolder)
{
    QHash<QString, QString> stableNames;
    const QDir byId(devFolder + QStringLiteral("/v4l/by-id"));
    for (const QFileInfo &link : byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const QString target = link.canonicalFilePath();
        // Where several links lead to one node, the first listed wins.
        if (!target.isEmpty() && !stableNames.contains(target))
            stableNames.insert(target, link.absoluteFilePath());
    }

    QStringList nodes = QDir(devFolder).entryList({ QStringLiteral("video*") }, QDir::System | QDir::Files);
    QCollator order;
    // Numeric order puts video2 before video10.
    order.setNumericMode(true);
    std::sort(nodes.begin(), nodes.end(), order);

    QList<VideoDevice> devices;
    for (const QString &node : nodes) {
        const QString path = devFolder + QLatin1Char('/') + node;
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        v4l2_capability caps {};
        const bool known = ::ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0;
        ::close(fd);
        if (!known)
            continue;
        // `capabilities` speaks for the whole physical device, `device_caps` for this node alone;
        // only the latter tells a camera's picture node from its metadata node, so it is preferred
        // where the driver fills it in.
        const quint32 deviceCaps = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
        if (!(deviceCaps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE)))
            continue;
        VideoDevice device;
        device.node = path;
        // Both sides are canonical paths, so they compare equal even if devFolder itself contains
        // a link.
        device.id = stableNames.value(QFileInfo(path).canonicalFilePath(), path);
        device.name = QString::fromUtf8(reinterpret_cast<const char *>(caps.card)).trimmed();
        if (device.name.isEmpty())
            device.name = node;
        devices.append(device);
    }
    return devices;
}

} // namespace VideoDevices
