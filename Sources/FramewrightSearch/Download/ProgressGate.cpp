/*
 * Measures each update against the last admitted one; a refused update leaves that time unchanged.
 */
#include "FramewrightSearch/Download/ProgressGate.h"

bool ProgressGate::admit(double seconds, bool final)
{
    if (!final && m_last && seconds - *m_last < m_interval)
        return false;
    m_last = seconds;
    return true;
}
