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
    // With few arenas, the GUI thread shares its arena with workers that free many small blocks (a
    // stitch, an encode). In fast bins those pile up unmerged until the next larger request merges
    // them all at once: at the GUI thread's next allocation of a kilobyte, tens of milliseconds. No
    // fast bins: each free merges its block then, on the thread that frees it. The per-thread cache
    // still takes the common small churn.
    mallopt(M_MXFAST, 0);
    // Freeing a block below the mmap threshold at the top of a heap gave the top back to the system
    // whenever more than 128 KiB lay free there, so each preview strip or frame-sized buffer was
    // faulted in and zapped again, on whichever thread freed it. The trim after each capture returns
    // what is left (releaseFreeMemory).
    mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
}

} // namespace MemoryTrim
