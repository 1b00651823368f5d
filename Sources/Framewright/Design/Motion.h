#pragma once

#include <functional>

// Whether the desktop asks for reduced motion (on X11 the XSETTINGS Gtk/EnableAnimations of GNOME, Xfce
// and the other settings daemons), as the display's platform answers it. Asked afresh on every call,
// so a change applies at once. Without an answer handed in, motion is not reduced.
namespace Motion {

bool reduceMotion();
// The program's start hands in the display platform's answer; none to stop asking it.
void follow(std::function<bool()> answer);

} // namespace Motion
