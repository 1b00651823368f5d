#pragma once

#include "FramewrightCore/Library/LibraryHistoryStore.h"

#include <QString>
#include <QStringList>

class Notices;

// A program that ended in the middle of a save leaves a picture whose record never reached the index,
// and a temporary index file; one that ended during a take leaves the take's movie in the private
// temporary folder. At start the one writer tidies the library (the store keeps such pictures, and
// the movies as far as they play, in "Recovered"), brings the captures kept aside before storing there
// too (SafekeptCaptures), logs what it did and tells the user once, with a way to the folder.
namespace RecoveredCaptures {

// The files' part: tidies the library and the private temporary folder, logs what it did, and answers
// the paths it kept in "Recovered". Any thread; at start the library runs it on its writer, before any
// save of this run, with a copy of its store, which then holds the index in memory.
QStringList collect(LibraryHistoryStore store);
// Tells the user once, with a way to the folder. GUI thread.
void announce(const QStringList &recovered, Notices &notices);

} // namespace RecoveredCaptures
