#pragma once

// Whether the desktop asks for reduced motion (the XSETTINGS Gtk/EnableAnimations of GNOME, Xfce
// and the other settings daemons). Read afresh on every call, so a change applies at once.
namespace Motion {

bool reduceMotion();

} // namespace Motion
