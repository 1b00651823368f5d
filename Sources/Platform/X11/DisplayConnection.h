#pragma once

#include <QByteArray>

#include <memory>

class XcbConnection;

// One connection of our own to the X server, opened without naming XCB, so that the application can
// make it once and hand it to the readers that share it: the screen grabber, the window list and the
// capture app lookup. (The hot keys keep a connection of their own: their grabs must not wait behind
// anybody's reads.)
namespace DisplayConnection {

// Nothing when no X server answers.
std::shared_ptr<XcbConnection> open(const QByteArray &displayName = {});

} // namespace DisplayConnection
