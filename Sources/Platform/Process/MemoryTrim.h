#pragma once

// Gives the memory that the allocator keeps after large, short-lived work (4K stills, encoder
// buffers in the arenas of worker threads) back to the system.
namespace MemoryTrim {

void releaseFreeMemory();

} // namespace MemoryTrim
