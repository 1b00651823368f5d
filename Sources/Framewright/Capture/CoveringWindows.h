#pragma once

#include "Platform/Windows/WindowInfo.h"

#include <QList>
#include <QRect>
#include <QSet>

#include <optional>

// Where other windows cover a window that is about to be grabbed. Without a compositor the X server
// keeps no pixels of a covered part, so the window is brought to the front for the grab and put back
// where it was after it.
namespace CoveringWindows {

struct Raise
{
    quint32 window = 0;
    // The parts of the window that others cover, root coordinates in device pixels: they show the
    // window itself once it is in front and has repainted them.
    QList<QRect> covered;
    // The window it goes back below: the nearest one in front of it in its own layer.
    quint32 below = 0;

    friend bool operator==(const Raise &, const Raise &) = default;
};

// From the window list, front to back. Nothing when no window of the list lies over `window`
// (`ignored` aside: our panels, which are hidden for the grab anyway), or when no window of its own
// layer is in front of it: it is then in front of its layer already, and only windows kept above
// every ordinary one cover it.
std::optional<Raise> raise(const QList<WindowInfo> &frontToBack, quint32 window, const QSet<quint32> &ignored);

} // namespace CoveringWindows
