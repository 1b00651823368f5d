#pragma once

// How many threads the recognition program gets: the processors this process may run on, less one
// for the desktop, at least 1 and at most 8.
namespace ThreadCount {

int recognitionThreads();
int forProcessors(int processors); // the rule, for any count

} // namespace ThreadCount
