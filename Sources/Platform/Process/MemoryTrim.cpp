#include "Platform/Process/MemoryTrim.h"

#include "Platform/Process/LargeImageMemory.h"

#include <malloc.h>

namespace MemoryTrim {

void releaseFreeMemory()
{
    LargeImageMemory::releaseKept();
    // glibc trims every arena, not only the main one, so the encoder threads' arenas shrink too.
    malloc_trim(0);
}

void tuneAllocator()
{
    // A fixed threshold also stops glibc from raising it after each freed large block, which is what
    // lets 10 MB stills pile up in the arenas.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    mallopt(M_ARENA_MAX, 4);
}

void mergeFreedBlocksAtOnce()
{
    // With few arenas, the GUI thread shares its arena with workers that free many small blocks (a
    // stitch, an encode). In fast bins those pile up unmerged until the next larger request merges
    // them all at once: at the GUI thread's next allocation of a kilobyte, tens of milliseconds. No
    // fast bins: each free merges its block then, on the thread that frees it. The per-thread cache
    // still takes the common small churn.
    mallopt(M_MXFAST, 0);
}

} // namespace MemoryTrim
