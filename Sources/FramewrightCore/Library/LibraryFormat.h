#pragma once

#include <QString>

// Texts the library shows for its captures.
namespace LibraryFormat {

// Whole seconds, rounded: "m:ss" below an hour, "h:mm:ss" from an hour on. A length that is not a
// number or is negative reads as 0:00.
QString duration(double seconds);

} // namespace LibraryFormat
