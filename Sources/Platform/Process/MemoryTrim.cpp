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

void returnLargeBlocksAtOnce()
{
    // A fixed threshold also stops glibc from raising it after each freed large block, which is what
    // lets 10 MB stills pile up in the arenas.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    mallopt(M_ARENA_MAX, 4);
}

} // namespace MemoryTrim
