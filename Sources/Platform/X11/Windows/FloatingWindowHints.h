#pragma once

#include <QByteArrayList>
#include <QtGlobal>

#include <optional>

class QWindow;

// The EWMH hints that make a top-level window a floating panel: present on every workspace
// (sticky, desktop 0xFFFFFFFF), left out of taskbars and pagers, and kept above ordinary windows.
// On anything but X11 these calls do nothing and the queries answer nothing.
namespace FloatingWindowHints {

// Applies the hints to the window's native window (which is created if need be). Before the window
// is mapped the properties are written directly; once it is mapped the window manager is asked
// through client messages, as EWMH requires. Call it before every show: a window manager drops
// _NET_WM_STATE when a window is withdrawn.
// `below` keeps the window under ordinary windows instead (_NET_WM_STATE_BELOW): the desktop covers.
enum class Stacking { above, below };
void apply(QWindow *window, Stacking stacking = Stacking::above);
// The same for a native window that has never been mapped, without asking the server anything: no
// window manager has seen it yet, and Qt adds its own states to the property when it maps it.
void applyBeforeFirstMap(QWindow *window, Stacking stacking = Stacking::above);

// Waits, at most timeoutMs, until the window manager has let go of a window that was hidden: its
// WM_STATE is gone or Withdrawn. Showing a window again before that races the window manager's
// tidying up, which can erase the new hints or leave the window unmanaged. Answers whether the
// window is withdrawn (true at once for a window that was never managed or without X11).
bool waitUntilWithdrawn(QWindow *window, int timeoutMs);

// Whether a compositing manager owns the _NET_WM_CM_S0 selection, so that translucent windows
// are blended with what lies beneath them.
bool compositorRunning();

// Asks the window manager to activate the (mapped) window, as a pager does: a request that names an
// application as its source is weighed against the user's last input elsewhere, and a window that a
// global hot key opened would lose that weighing.
void requestActivation(QWindow *window);

// The window manager's _NET_ACTIVE_WINDOW; nothing when unknown or none.
std::optional<quint32> activeWindow();

// Asks the window manager to give the window the focus (_NET_ACTIVE_WINDOW), as an application does.
void activate(quint32 window);

// The atom names in a window's _NET_WM_STATE.
QByteArrayList netWmState(quint32 window);

// A window's _NET_WM_DESKTOP; nothing when unset.
std::optional<quint32> netWmDesktop(quint32 window);

} // namespace FloatingWindowHints
