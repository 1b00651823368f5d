#pragma once

#include <QString>

// Why a file handed to the program (an argument, a second start, Open…, the clipboard) cannot be
// added to the library, in words a user can act on: it is gone, a folder, a pipe or device, empty,
// too large, not readable, or holds no picture or movie we can open. Looks at the path without
// opening it, so that a pipe never holds it up.
namespace FileRefusal {

// The reason for a file that failed; sizeLimit is the largest file the program takes.
QString reason(const QString &path, qint64 sizeLimit);
// The reason for a picture that its decoder refused (its header asks too much, or it is damaged).
QString unreadablePicture(const QString &path, const QString &problem);

} // namespace FileRefusal
