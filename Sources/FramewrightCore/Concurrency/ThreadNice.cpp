/*
 * Raises the nice value of the calling thread alone, with a thread-local flag for callers that
 * repeat the request.
 */
#include "FramewrightCore/Concurrency/ThreadNice.h"

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace ThreadNice {

void lowerThisThread(int offset)
{
    // getpriority can return -1 as a valid nice value, so only errno tells a failure.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    if (errno == 0)
        setpriority(PRIO_PROCESS, id_t(gettid()), std::min(19, nice + offset));
}

bool lowerThisThreadOnce(int offset)
{
    thread_local bool lowered = false;
    if (lowered)
        return false;
    lowered = true;
    lowerThisThread(offset);
    return true;
}

} // namespace ThreadNice
