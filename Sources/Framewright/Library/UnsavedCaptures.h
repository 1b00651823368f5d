#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class LibraryHistoryStore;

// Pictures the library could not take (a damaged index, a full disk) wait in "Unsaved Captures" in
// the program's data folder, where a reboot does not reach them (the temporary folder may be cleared
// at every start of the machine), each named by the time it was taken. Once the library takes captures
// again (at the next start, or after the next capture it stores) they go into it, dated as they were
// taken, and leave the folder.
namespace UnsavedCaptures {

// <data home>/com.quillmoor.framewright/Unsaved Captures
QString folder();

// Writes the PNG into the folder, made private (0700) when missing; its path, or nothing. Any thread.
std::optional<QString> keep(const QByteArray &png);

struct Returned
{
    int added = 0; // pictures now in the library
    QStringList errors; // why others stay
};
// Adds every picture of the folder to the library and removes it from the folder once the library
// holds it; a picture the library refuses stays. Cheap when nothing waits. The library's writer only.
Returned bringBack(LibraryHistoryStore &store);

} // namespace UnsavedCaptures
