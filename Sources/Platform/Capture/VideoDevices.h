#pragma once

#include <QList>
#include <QString>

// The V4L2 video capture devices (cameras), read afresh at every call.
struct VideoDevice
{
    QString id; // the stable /dev/v4l/by-id link where udev made one, else the device node
    QString name; // the driver's card name
    QString node; // /dev/videoN
};

namespace VideoDevices {

// Devices in devFolder that can capture video, in node order; metadata and output nodes are left out.
QList<VideoDevice> list(const QString &devFolder = QStringLiteral("/dev"));

} // namespace VideoDevices
