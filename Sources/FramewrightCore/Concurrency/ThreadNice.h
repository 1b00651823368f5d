#pragma once

// Lowers the calling thread below the rest of the process (Linux gives each thread its own nice
// value), so that long background work takes only the processor time nothing else wants, and the
// interface thread wins every moment it wakes for. Qt's thread priorities do nothing under the
// default scheduler on Linux.
namespace ThreadNice {

// Adds `offset` to the calling thread's nice value (at most 19). Once per thread is enough.
void lowerThisThread(int offset);
// lowerThisThread, the first time a thread asks; true then. Pool threads that run many tasks call it
// at the start of each.
bool lowerThisThreadOnce(int offset);

} // namespace ThreadNice
