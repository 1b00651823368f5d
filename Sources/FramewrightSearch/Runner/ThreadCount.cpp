#include "FramewrightSearch/Runner/ThreadCount.h"

#include <QThread>

#include <algorithm>
#include <sched.h>

namespace ThreadCount {

int forProcessors(int processors)
{
    return std::clamp(processors - 1, 1, 8);
}

int recognitionThreads()
{
    // The affinity mask, not the machine's count: a container or taskset may allow fewer.
    cpu_set_t set;
    CPU_ZERO(&set);
    const int processors = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : QThread::idealThreadCount();
    return forProcessors(processors);
}

} // namespace ThreadCount
