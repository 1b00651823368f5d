#include "Platform/Process/MemoryPages.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace MemoryPages {

void populate(const void *address, std::size_t length)
{
    if (!address || length == 0)
        return;
    const long pageSize = sysconf(_SC_PAGESIZE);
    const std::uintptr_t page = pageSize > 0 ? std::uintptr_t(pageSize) : 4096;
    const auto start = std::uintptr_t(address) & ~(page - 1);
    const auto end = std::uintptr_t(address) + length;
    // One call gives every page its memory (kernels from 5.14; older ones refuse the advice). A read of
    // each page follows all the same: under a hypervisor that shadows page tables, a page becomes
    // cheap to touch only once this process has touched it, and shared memory has no common zero page
    // that a read could map instead.
    madvise(reinterpret_cast<void *>(start), end - start, MADV_POPULATE_WRITE);
    const volatile unsigned char *bytes = static_cast<const unsigned char *>(address);
    unsigned char sum = 0;
    for (std::size_t offset = 0; offset < length; offset += page)
        sum ^= bytes[offset];
    (void)sum;
}

} // namespace MemoryPages
