#include "Platform/Process/MemoryTrim.h"

#include <malloc.h>

namespace MemoryTrim {

void releaseFreeMemory()
{
    // glibc trims every arena, not only the main one, so the encoder threads' arenas shrink too.
    malloc_trim(0);
}

} // namespace MemoryTrim
