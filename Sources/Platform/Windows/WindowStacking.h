#pragma once

#include <QtGlobal>

#include <optional>

// Restacking a window of ours that the window manager does not manage (override-redirect) among
// the windows it does. Nothing happens where the program does not run on X11.
namespace WindowStacking {

// The child of the root window that holds `window`: the window manager's frame round it, or the
// window itself where nothing frames it; nothing when the window is gone.
std::optional<quint32> topLevel(quint32 window);

// Puts our unmanaged `window` just below the top-level window that holds `other`, so that `other`
// shows above it whatever the window manager stacks `other` in. Answers whether it was sent.
bool placeBelow(quint32 window, quint32 other);

} // namespace WindowStacking
