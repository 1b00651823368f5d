#pragma once

#include <QString>

class Notices;

// A program that ended in the middle of a save leaves a picture whose record never reached the index,
// and a temporary index file; one that ended during a take leaves the take's movie in the private
// temporary folder. At start the one writer tidies the library (the store keeps such pictures, and
// the movies as far as they play, in "Recovered"), brings the captures kept aside before storing there
// too (SafekeptCaptures), logs what it did and tells the user once, with a way to the folder.
namespace RecoveredCaptures {

void sweep(const QString &libraryRoot, Notices &notices);

} // namespace RecoveredCaptures
