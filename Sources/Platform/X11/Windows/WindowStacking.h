#pragma once

#include <QtGlobal>

#include <optional>

// Restacking top-level windows: a window of ours that the window manager does not manage
// (override-redirect) among the windows it does, and any managed window through the window manager.
// Nothing happens where the program does not run on X11.
namespace WindowStacking {

// The child of the root window that holds `window`: the window manager's frame round it, or the
// window itself where nothing frames it; nothing when the window is gone.
std::optional<quint32> topLevel(quint32 window);

// Puts our unmanaged `window` just below the top-level window that holds `other`, so that `other`
// shows above it whatever the window manager stacks `other` in. Answers whether it was sent.
bool placeBelow(quint32 window, quint32 other);

// Asks the window manager, as a pager does (_NET_RESTACK_WINDOW), to restack the managed client
// `window`, ours or another application's: just below the client window `below`, or above every
// window of its layer when there is none. Answers whether the request was sent.
bool restack(quint32 window, std::optional<quint32> below);

} // namespace WindowStacking
