#include "Platform/X11/DisplayConnection.h"

#include "Platform/X11/XcbConnection.h"

namespace DisplayConnection {

std::shared_ptr<XcbConnection> open(const QByteArray &displayName)
{
    return XcbConnection::open(displayName);
}

} // namespace DisplayConnection
