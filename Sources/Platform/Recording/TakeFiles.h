#pragma once

#include <QString>

// The movie a take is written into: in the private temporary folder until the library takes it, where
// a take that never ended (the program was killed, the writer failed) leaves it.
namespace TakeFiles {

// A fresh path for a take's movie in `folder`.
QString newMoviePath(const QString &folder);
// Whether a file name is one that newMoviePath() gives.
bool isMovieName(const QString &fileName);

} // namespace TakeFiles
