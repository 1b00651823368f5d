#pragma once

#include <QString>

namespace LibraryLocation {

// The library folder: the folder named by FRAMEWRIGHT_LIBRARY_ROOT when it is set and not empty,
// otherwise "Framewright" in $XDG_DATA_HOME (default ~/.local/share). Read by whoever makes the
// library store; the store itself reads no environment.
QString rootPath();

} // namespace LibraryLocation
