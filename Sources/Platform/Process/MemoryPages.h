#pragma once

#include <cstddef>

namespace MemoryPages {

// Maps every page of fresh memory (shared memory for the X server, a new backing store) into this
// process and touches it, leaving what the pages hold alone. Each page otherwise costs a fault of its
// own when it is first touched: up to tens of microseconds on a virtual machine, a tenth of a second
// for a 4K picture, paid by whichever thread reads it first. Safe while other threads read or write
// the memory; meant for a thread that nothing waits on.
void populate(const void *address, std::size_t length);

} // namespace MemoryPages
