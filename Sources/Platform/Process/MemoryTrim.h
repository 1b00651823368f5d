#pragma once

// Gives the memory that the allocator keeps after large, short-lived work (4K stills, encoder
// buffers in the arenas of worker threads, the pictures' memory kept for the next grab) back to the
// system.
namespace MemoryTrim {

void releaseFreeMemory();

// Has blocks of a megabyte and more mapped on their own, so that a freed still or encoder buffer
// goes back to the system at once instead of staying in the arena of the worker that made it, and
// caps the number of arenas the program's many short-lived worker threads can leave behind. Called
// once, first thing in main().
void tuneAllocator();

// From now on each freed small block is merged as it is freed, never many at once in a later
// allocation (see the definition). Called once the launch is done: its many short allocations are
// quicker with glibc's fast bins, and no capture runs before then.
void mergeFreedBlocksAtOnce();

} // namespace MemoryTrim
